// The column dialog "Column" and the lookup dialog "DefineLookup" on the sample forms
// EMPLOYEES and DEPTEMP in design mode: what each offers and stores for its Part's edge
// cases, answered through the scripting hook.
#include <functional>
#include <string>
#include <vector>

#include "form/designer/tests/attribute_dialogs_fixture.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/lookups.h"

namespace {

using formtest::au::AnswerDialog;
using formtest::au::AnswerMessageBox;
using formtest::au::DialogEnded;
using formtest::au::PickRow;
using formtest::au::PressButton;
using formtest::au::SetCheck;
using formtest::au::SetFieldText;
using Texts = std::vector<std::string>;

// Builds a table and column reference as the binding property holds it: both names
// zero-terminated, then a closing zero. EMPLOYEES and PHONE give 9 + 1 + 5 + 2 = 17 bytes. The
// zeros are appended as single characters, because a string literal would end at the first one.
std::string Ref(const char* table, const char* column) { return std::string(table) + '\0' + column + '\0' + '\0'; }

// Text typed into the column combo's edit, as the user types it.
void TypeColumn(HWND g, const char* text) {
  // Setting the text is followed by the edit notification, sent by hand, so that the dialog looks
  // the name up again and updates OK.
  SetFieldText(g, 181, text);
  HWND combo = GetDlgItem(g, 181);
  // The parameters are packed the 16-bit way: the control id in wParam, the control's handle in
  // the low word of lParam and the notification in the high word. SendMessage returns after the
  // dialog has handled it, so OK can be checked at once.
  SendMessage(g, WM_COMMAND, 181, MAKELONG(HandleToWord(combo), CBN_EDITCHANGE));
}

// Adds the way through the tool palette to the fixture, for the case in which the column dialog
// takes a choice already made there.
class ColumnDialogs : public formtest::AttributeDialogs {
 protected:
  // The palette's column choice of a new data field, the column picked in its list.
  void ChooseInPalette(const char* column) {
    // Sent only while the palette is not shown; the idle run after it lets the window come up
    // before its controls are used.
    if (!(d->flagsA & FORMA_PALETTE)) SendMessage(w, WM_COMMAND, 7184, 0);
    formtest::au::RunUntilIdle();
    ASSERT_TRUE(d->toolPalette && IsWindow(d->toolPalette));
    HWND tools = GetDlgItem(d->toolPalette, PALC_OBJECTTOOLS);
    RECT r;
    GetClientRect(tools, &r);
    // The tools stand four to a row, so a quarter of the client width is one cell. With a width of
    // 100 a cell is 25, and the click lands at 2 + 12 = 14 in both directions, inside the first
    // tool.
    int width = (r.right - r.left) / 4;
    formtest::au::ClickWindow(tools, 2 + width / 2, 2 + width / 2);  // "Daten&feld"
    formtest::au::RunUntilIdle();
    HWND list = GetDlgItem(d->toolPalette, 70);
    // The start index -1 searches the list from the top, for the whole string and not a prefix.
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(column));
    // Fails for LB_ERR, which is -1, and for row 0 as well. The assertion leaves just this helper;
    // the calling case goes on.
    ASSERT_GT(at, 0);
    // Index -1 addresses all rows of a multiple-selection list, so the wanted column ends up as
    // the sole selection.
    SendMessage(list, LB_SETSEL, FALSE, -1);
    SendMessage(list, LB_SETSEL, TRUE, at);
  }
};

// Binding a field and naming a pick list's column: the column offered first, the conflicts
// that keep the dialog open, Löschen, and the palette's choice taken without asking.
TEST_F(ColumnDialogs, Column) {
  // One run of the dialog. prepare is optional and runs after the object has become current. For a
  // cancelled binding case the loop compares with the saved binding instead of after.
  struct Case {
    const char* what;
    const char* field;
    WORD property;
    std::function<void()> prepare;
    std::function<void(HWND)> script;
    int result;
    std::string after;  // the property after
  } cases[] = {
      {"an unbound field is offered the form's table and the first free column", "JAHRESGEHALT", FOMP_BINDING,
       nullptr,
       [](HWND g) {
         EXPECT_EQ(Rows(g, 180, true), Texts{"EMPLOYEES"});
         EXPECT_EQ(Text(g, 181), "PHONE");
         EXPECT_TRUE(Enabled(g, IDOK));
         EXPECT_FALSE(Enabled(g, 100));
         PressButton(g, IDOK);
       },
       1, Ref("EMPLOYEES", "PHONE")},
      {"a column name not in the list leaves OK disabled", "JAHRESGEHALT", FOMP_BINDING, nullptr,
       [](HWND g) {
         TypeColumn(g, "NOSUCH");
         EXPECT_FALSE(Enabled(g, IDOK));
         // The press on the disabled button must have no effect, which the check for an open
         // dialog confirms.
         PressButton(g, IDOK);
         EXPECT_FALSE(DialogEnded(g));
         TypeColumn(g, "SALARY");
         EXPECT_TRUE(Enabled(g, IDOK));
         PressButton(g, IDCANCEL);
       },
       0, ""},
      {"a column another field shows keeps the dialog open when the conflict stands", "JAHRESGEHALT", FOMP_BINDING,
       nullptr,
       [](HWND g) {
         // Registered before OK is pressed, because the conflict dialog opens inside the handling
         // of that press.
         AnswerDialog("ColumnConflict", [](HWND c) { PressButton(c, IDCANCEL); });
         PickRow(g, 181, "LASTNAME");
         PressButton(g, IDOK);
         EXPECT_FALSE(DialogEnded(g));
         PressButton(g, IDCANCEL);
       },
       0, ""},
      {"Löschen removes the binding", "SALARY", FOMP_BINDING, nullptr,
       [](HWND g) {
         EXPECT_EQ(Text(g, 181), "SALARY");
         EXPECT_TRUE(Enabled(g, 100));
         AnswerMessageBox("wirklich l\xF6schen", IDYES);
         // Confirmed deletion closes the dialog by itself with result 1; no OK follows.
         PressButton(g, 100);
       },
       1, ""},
      {"the palette's pending choice is bound without asking", "JAHRESGEHALT", FOMP_BINDING,
       [this] {
         // The order matters: the palette list must hold the selection before the flag tells the
         // column dialog to take it. The loop checks afterwards that the flag has been used up.
         ChooseInPalette("PHONE");
         d->flagsB |= FORMB_TAKESELECTION;
       },
       [](HWND) {}, 1, Ref("EMPLOYEES", "PHONE")},
      {"a pick list starts at the column the object shows", "MANAGER", FOMP_PICKLIST, nullptr,
       [](HWND g) {
         EXPECT_EQ(Text(g, 181), "MANAGER");
         PickRow(g, 181, "EMPNO");
         // The pick list stores six bytes, the first of them 1, ahead of the reference: 6 + 9 + 1
         // + 5 + 2 = 23 bytes for EMPLOYEES and EMPNO.
         PressButton(g, IDOK);
       },
       1, std::string("\x01\0\0\0\0\0", 6) + Ref("EMPLOYEES", "EMPNO")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormObject* o = Current(c.field);
    // Kept for two uses: the expected value after a cancelled dialog, and the restore at the end
    // of the pass.
    std::string binding = Prop(o, FOMP_BINDING);
    // Only the other property is cleared. The binding has to stay, since the pick list case starts
    // from the column it names.
    if (c.property != FOMP_BINDING) FomDeleteProp(o, c.property);
    if (c.prepare) c.prepare();
    AnswerDialog("Column", c.script);
    EXPECT_EQ(FetShowColumnDialog(w, d, c.property), c.result);
    EXPECT_EQ(Prop(o, c.property), c.result || c.property != FOMP_BINDING ? c.after : binding);
    EXPECT_FALSE(d->flagsB & FORMB_TAKESELECTION);
    // A new binding also gives the field a data type and marks the document as changed; a removed
    // one is left out of this check.
    if (c.property == FOMP_BINDING && c.result && !c.after.empty()) {
      EXPECT_NE(o->dataType, 0);
      EXPECT_TRUE(d->flagsA & FORMA_MODIFIED);
    }
    // Put the sample back for the next case.
    if (c.property == FOMP_BINDING) {
      // An unbound field gets its property deleted, not stored with no bytes, so that it counts as
      // unbound in the next case.
      if (binding.empty())
        FomDeleteProp(o, FOMP_BINDING);
      else
        SetProp(o, FOMP_BINDING, binding);
    }
  }
}

// On a form of two tables a field of the page is offered only the master; a column of the
// table window only the table it shows.
class ColumnDialogsTwoTables : public formtest::AttributeDialogs {
  // MakeDocument builds the file path from this name, so the inherited SetUp opens the other
  // sample without further changes.
  const char* Sample() const override { return "DEPTEMP"; }
};

TEST_F(ColumnDialogsTwoTables, TablesOffered) {
  // An empty binding means the dialog is expected to leave the field's binding as it was.
  struct Case {
    const char* object;
    Texts tables;
    const char* column;  // picked, then OK
    std::string binding;
  } cases[] = {
      {"NAME", {"DEPARTMENTS"}, "LOCATION", ""},  // LOCATION is shown already: the conflict stands
      {"LASTNAME", {"EMPLOYEES"}, "PHONE", Ref("EMPLOYEES", "PHONE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    FormObject* o = Current(c.object);
    std::string before = Prop(o, FOMP_BINDING);
    // Registered for both cases, though only NAME runs into the conflict.
    AnswerDialog("ColumnConflict", [](HWND g) { PressButton(g, IDCANCEL); });
    AnswerDialog("Column", [&](HWND g) {
      EXPECT_EQ(Rows(g, 180, true), c.tables);
      PickRow(g, 181, c.column);
      PressButton(g, IDOK);
      // After the conflict on LOCATION the dialog is still open and must be cancelled; for
      // LASTNAME the OK has ended it already.
      if (!DialogEnded(g)) PressButton(g, IDCANCEL);
    });
    FetShowColumnDialog(w, d, FOMP_BINDING);
    EXPECT_EQ(Prop(o, FOMP_BINDING), c.binding.empty() ? before : c.binding);
  }
  // Drops the conflict answer that the LASTNAME case did not use, so it cannot reach a later
  // dialog.
  formtest::au::ClearAnswers();
}

// The lookup of a field: the no-match action as stored and as typed, the type an unbound
// field takes from the result column, a bound field that does not fit, Löschen.
TEST_F(ColumnDialogs, Lookup) {
  // Builds a complete lookup of the department's name by DEPTNO; the cases vary the no-match
  // action and its default text. Action 0 shows as button 30 and action 3 as button 33.
  auto stored = [](WORD action, const char* text) {
    LookupDesc l{};
    lstrcpyn(l.table, "DEPARTMENTS", sizeof l.table);
    lstrcpyn(l.matchColumn, "DEPTNO", sizeof l.matchColumn);
    lstrcpyn(l.resultColumn, "NAME", sizeof l.resultColumn);
    lstrcpyn(l.sourceField, "DEPTNO", sizeof l.sourceField);
    l.missAction = action;
    lstrcpyn(l.defaultText, text, sizeof l.defaultText);
    // None of the scripts touches this value, so finding it again after OK shows that the dialog
    // edits the stored lookup rather than building a new one.
    l.newRowsFill = 1;
    return l;
  };
  // hasBefore is needed because before holds a value in every case; an empty one would otherwise
  // be stored as a lookup.
  struct Case {
    const char* what;
    const char* field;
    bool hasBefore;
    LookupDesc before;
    std::function<void(HWND)> script;
    int result;
    std::function<void(FormObject*)> after;
  } cases[] = {
      {"Verwenden with a default text stays so when confirmed again", "JAHRESGEHALT", true, stored(3, "keine"),
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 33));
         EXPECT_EQ(Text(g, 10), "keine");
         EXPECT_EQ(Text(g, 90), "JAHRESGEHALT");
         // The combo reports a row number, so the name is read from the rows at that index.
         EXPECT_EQ(Rows(g, 183, true)[Selected(g, 183, true)], "NAME");
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         LookupDesc l{};
         FomGetProp(o, FOMP_LOOKUP, &l, sizeof l);
         EXPECT_EQ(l.missAction, LOOKUP_MISS_DEFAULT);
         EXPECT_STREQ(l.defaultText, "keine");
         EXPECT_EQ(l.newRowsFill, 1);  // kept
       }},
      {"Nicht übernehmen with a default text stays so, until a text is typed", "JAHRESGEHALT", true,
       stored(0, "keine"),
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 30));
         SetFieldText(g, 10, "andere");
         EXPECT_TRUE(Checked(g, 33));
         // Typing has switched the action to 33; choosing 30 again must leave the typed text
         // alone, so both the empty action and "andere" are stored.
         SetCheck(g, 30, 1);
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         LookupDesc l{};
         FomGetProp(o, FOMP_LOOKUP, &l, sizeof l);
         EXPECT_EQ(l.missAction, LOOKUP_MISS_EMPTY);
         EXPECT_STREQ(l.defaultText, "andere");
       }},
      {"an unbound field takes the type of a DATE result column", "JAHRESGEHALT", false, {},
       [](HWND g) {
         EXPECT_FALSE(Enabled(g, 100));
         // The table comes first, because combos 182 and 183 offer the columns of the table picked
         // here.
         PickRow(g, 180, "EMPLOYEES");
         PickRow(g, 182, "EMPNO");
         PickRow(g, 183, "HIRED");
         PickRow(g, 181, "EMPNO");
         PressButton(g, IDOK);
       },
       1, [](FormObject* o) { EXPECT_EQ(o->dataType, 8); }},
      {"the department's name for the DEPTNO field", "JAHRESGEHALT", false, {},
       [](HWND g) {
         PickRow(g, 180, "DEPARTMENTS");
         EXPECT_EQ(Rows(g, 182, true), (Texts{"DEPTNO", "NAME", "LOCATION"}));
         PickRow(g, 182, "DEPTNO");
         PickRow(g, 183, "NAME");
         PickRow(g, 181, "DEPTNO");
         SetCheck(g, 131, 1);
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         LookupDesc l{};
         ASSERT_EQ(FomGetProp(o, FOMP_LOOKUP, &l, sizeof l), static_cast<int>(sizeof l));
         EXPECT_STREQ(l.table, "DEPARTMENTS");
         EXPECT_STREQ(l.matchColumn, "DEPTNO");
         EXPECT_STREQ(l.resultColumn, "NAME");
         EXPECT_STREQ(l.sourceField, "DEPTNO");
         EXPECT_EQ(l.reportFlags, LOOKUP_REPORT_STATUS);
         EXPECT_TRUE(o->dataType == 4 || o->dataType == 5) << int(o->dataType);  // described
       }},
      {"a bound field whose type does not fit keeps the dialog open", "HIRED", false, {},
       [](HWND g) {
         // HIRED is a bound date field and LASTNAME a text column, so OK is refused with a message
         // box that needs its answer in advance.
         AnswerMessageBox("Datentyp", IDOK);
         PickRow(g, 180, "EMPLOYEES");
         PickRow(g, 183, "LASTNAME");
         PressButton(g, IDOK);
         EXPECT_TRUE(BoxShown("entsprechen nicht dem Datentyp"));
         EXPECT_FALSE(DialogEnded(g));
         PressButton(g, IDCANCEL);
       },
       0, [](FormObject* o) { EXPECT_FALSE(FomHasProp(o, FOMP_LOOKUP)); }},
      {"Löschen removes the lookup", "JAHRESGEHALT", true, stored(0, ""),
       [](HWND g) {
         AnswerMessageBox("wirklich l\xF6schen", IDYES);
         PressButton(g, 100);
       },
       1, [](FormObject* o) { EXPECT_FALSE(FomHasProp(o, FOMP_LOOKUP)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormObject* o = Current(c.field);
    FomDeleteProp(o, FOMP_LOOKUP);
    if (c.hasBefore) FomSetProp(o, FOMP_LOOKUP, &c.before, sizeof c.before);
    // An unbound field keeps the type taken from an earlier result column, for example 8 after the
    // HIRED case. Clearing it makes each case show the type it sets itself; a bound field keeps
    // its own.
    if (!FomHasProp(o, FOMP_BINDING)) o->dataType = 0;
    AnswerDialog("DefineLookup", c.script);
    EXPECT_EQ(FetShowLookupDialog(w, d), c.result);
    c.after(o);
  }
}

}  // namespace
