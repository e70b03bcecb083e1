// The value list "ValueList", the data set "DataSet" and the list filler on the sample
// form EMPLOYEES in design mode: what each dialog shows and stores for its Part's edge
// cases, answered through the scripting hook.
#include <functional>
#include <string>
#include <vector>

#include "form/designer/tests/attribute_dialogs_fixture.h"
#include "form/runtime/field_rules.h"

namespace {

using formtest::au::PickRow;
using formtest::au::PressButton;
using formtest::au::SetFieldText;

constexpr WORD kRuleSet = FOMP_VALUESET;  // the value set of rule 0

// A value set block: a source 2 list of the values, or a source 1 column.
std::string ValueSet(const std::vector<std::string>& values, SHORT maxRows = 0, WORD distinct = 0) {
  // The head's fields run source, distinct, maxRows, while the parameters take maxRows before
  // distinct, so ValueSet({"A"}, 5) sets the maximum and leaves distinct 0.
  ValueSetHead head{VALUESET_LIST, distinct, maxRows};
  std::string block(reinterpret_cast<const char*>(&head), sizeof head);
  for (const std::string& v : values) block.append(v).push_back('\0');
  // An empty string closes the list: {"A", "B"} becomes the head and "A\0B\0\0". An empty value in
  // the middle would therefore end the list early for StoredValues.
  block.push_back('\0');
  return block;
}
std::string ColumnSet(const std::string& table, const std::string& column, SHORT maxRows, WORD distinct) {
  ValueSetHead head{VALUESET_TABLE, distinct, maxRows};
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + table + '\0' + column + '\0' + '\0';
}
// The values of a stored list, the head checked.
std::vector<std::string> StoredValues(const std::string& block) {
  std::vector<std::string> values;
  // A block without a head or with another source comes back as a marker text, so a failed
  // comparison shows what was found. A missing property thus differs from a stored list without
  // values, which gives an empty vector.
  if (block.size() < sizeof(ValueSetHead)) return {"<no block>"};
  ValueSetHead head;
  std::memcpy(&head, block.data(), sizeof head);
  if (head.source != VALUESET_LIST) return {"<source " + std::to_string(head.source) + ">"};
  // Ends at the empty string or at the block's end, whichever comes first. After the head,
  // "A\0B\0\0" is read at 0 and 2; the zero at 4 stops the loop.
  for (size_t at = sizeof head; at < block.size() && block[at];) {
    values.emplace_back(block.c_str() + at);
    at += values.back().size() + 1;
  }
  return values;
}
ValueSetHead HeadOf(const std::string& block) {
  // A block too short for a head leaves distinct 0xFFFF and maxRows 0, values the checks below do
  // not expect, so a missing property cannot pass as a stored one.
  ValueSetHead head{0xFFFF, 0xFFFF, 0};
  if (block.size() >= sizeof head) std::memcpy(&head, block.data(), sizeof head);
  return head;
}

using ListDialogs = formtest::AttributeDialogs;

// The value list's buttons keep their rules while values are added, changed, moved and
// deleted; OK stores the list as source 2 in the order shown; a value the field's type
// refuses is not taken.
TEST_F(ListDialogs, ValueList) {
  using Texts = std::vector<std::string>;
  // Every script closes the dialog itself with IDOK or IDCANCEL; result is what the dialog call
  // then returns, 1 or 0. In this dialog 10 is the text, 70 the list, 100 Neu, 101 Ändern, 102
  // Löschen, 103 up and 104 down.
  struct Case {
    const char* what;
    const char* field;
    Texts before;  // stored before
    std::function<void(HWND)> script;
    int result;
    Texts after;
  } cases[] = {
      {"a text that differs only in case is listed", "LASTNAME", {"Abc"},
       [](HWND g) {
         SetFieldText(g, 10, "ABC");
         EXPECT_FALSE(Enabled(g, 100));
         EXPECT_FALSE(Enabled(g, 101));  // nothing selected
         SetFieldText(g, 10, "Abd");
         EXPECT_TRUE(Enabled(g, 100));
         PressButton(g, IDCANCEL);
       },
       0, {"Abc"}},
      {"deleting the last of three selects the new last", "LASTNAME", {"A", "B", "C"},
       [](HWND g) {
         EXPECT_FALSE(Enabled(g, 102) || Enabled(g, 103) || Enabled(g, 104));
         PickRow(g, 70, "C");
         EXPECT_TRUE(Enabled(g, 103));
         EXPECT_FALSE(Enabled(g, 104));
         PressButton(g, 102);
         // Row 2 is gone, so the selection falls back to row 1 and the text field follows it. B is
         // now the last row, hence up stays enabled and down does not.
         EXPECT_EQ(Selected(g, 70, false), 1);
         EXPECT_EQ(Text(g, 10), "B");
         EXPECT_TRUE(Enabled(g, 102) && Enabled(g, 103));
         EXPECT_FALSE(Enabled(g, 104));
         PressButton(g, IDOK);
       },
       1, {"A", "B"}},
      {"deleting the only value disables Löschen and the arrows", "LASTNAME", {"A"},
       [](HWND g) {
         PickRow(g, 70, "A");
         PressButton(g, 102);
         EXPECT_FALSE(Enabled(g, 102) || Enabled(g, 103) || Enabled(g, 104));
         EXPECT_EQ(Text(g, 10), "A");
         EXPECT_EQ(SendDlgItemMessage(g, 10, EM_GETSEL, 0, 0), MAKELONG(0, 1));
         EXPECT_TRUE(Enabled(g, 100));
         // OK on the emptied list still stores a head: with the property gone StoredValues would
         // give "<no block>", not the empty vector expected here.
         PressButton(g, IDOK);
       },
       1, {}},
      {"the arrows move the selected value one place", "LASTNAME", {"A", "B", "C"},
       [](HWND g) {
         PickRow(g, 70, "C");
         PressButton(g, 103);
         EXPECT_EQ(Rows(g, 70, false), (std::vector<std::string>{"A", "C", "B"}));
         EXPECT_EQ(Selected(g, 70, false), 1);
         PressButton(g, 103);
         EXPECT_FALSE(Enabled(g, 103));
         // The second move up made C, A, B of A, C, B and left up with nowhere to go; one move
         // down restores A, C, B.
         PressButton(g, 104);
         PressButton(g, IDOK);
       },
       1, {"A", "C", "B"}},
      {"Neu appends, Ändern replaces in place", "LASTNAME", {"A", "B"},
       [](HWND g) {
         SetFieldText(g, 10, "X");
         PressButton(g, 100);
         EXPECT_EQ(Selected(g, 70, false), 2);
         PickRow(g, 70, "A");
         SetFieldText(g, 10, "Y");
         PressButton(g, 101);
         PressButton(g, IDOK);
       },
       1, {"Y", "B", "X"}},
      {"a value the field's type refuses is not taken", "SALARY", {},
       [](HWND g) {
         formtest::au::AnswerMessageBox("Datentyp", IDOK);
         SetFieldText(g, 10, "abc");
         PressButton(g, 100);
         EXPECT_TRUE(BoxShown("entsprechen nicht dem Datentyp"));
         EXPECT_TRUE(Rows(g, 70, false).empty());
         SetFieldText(g, 10, "1500");
         PressButton(g, 100);
         PressButton(g, IDOK);
       },
       1, {"1500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormObject* o = Current(c.field);
    // Cases share LASTNAME, so what the case before stored has to go first.
    FomDeleteProp(o, kRuleSet);
    if (!c.before.empty()) SetProp(o, kRuleSet, ValueSet(c.before));
    formtest::au::AnswerDialog("ValueList", c.script);
    EXPECT_EQ(FetShowValueListDialog(w, kRuleSet, d), c.result);
    std::string stored = Prop(o, kRuleSet);
    if (c.before.empty() && c.result == 0)
      EXPECT_EQ(stored, "");
    else
      EXPECT_EQ(StoredValues(stored), c.after);
  }
}

// The data set dialog's source, limit and distinct settings, the status it shows, and
// Cancel giving back the property as it was before (also what a sub-dialog stored).
TEST_F(ListDialogs, DataSet) {
  // The check is a function because the cases look at different things: the raw property, its
  // values or its head. It runs after Cancel too. In this dialog 30 is Werte and 31 Spalte, 32
  // Alle and 33 Maximal with its number in 10; 130 is distinct and 90 the status.
  struct Case {
    const char* what;
    std::string before;  // the property before ("" none)
    std::function<void(HWND)> script;
    int result;
    std::function<void(const std::string&)> after;
  } cases[] = {
      {"a new pick list starts with Werte, Alle and distinct, nothing specified", "",
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 30) && Checked(g, 32) && Checked(g, 130));
         EXPECT_FALSE(Checked(g, 31) || Checked(g, 33));
         EXPECT_EQ(Text(g, 90), "Keine Liste spezifiziert");
         EXPECT_FALSE(Enabled(g, IDOK));
         EXPECT_FALSE(Enabled(g, 32) || Enabled(g, 10));  // only for a column
         PressButton(g, IDOK);                            // disabled: nothing happens
         EXPECT_FALSE(formtest::au::DialogEnded(g));
         PressButton(g, IDCANCEL);
       },
       0, [](const std::string& p) { EXPECT_EQ(p, ""); }},
      {"a stored value list shown under Spalte is no list, and stays stored", ValueSet({"A", "B"}),
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 30));
         EXPECT_EQ(Text(g, 90), "Werteliste spezifiziert");
         EXPECT_TRUE(Enabled(g, IDOK));
         // The status and OK depend on whether the stored block matches the source chosen.
         // Switching to Spalte leaves the stored list alone, so switching back to Werte finds A
         // and B again.
         PressButton(g, 31);
         EXPECT_EQ(Text(g, 90), "Keine Liste spezifiziert");
         EXPECT_FALSE(Enabled(g, IDOK));
         PressButton(g, 30);
         PressButton(g, IDOK);
       },
       1, [](const std::string& p) { EXPECT_EQ(StoredValues(p), (std::vector<std::string>{"A", "B"})); }},
      {"Maximal for a column takes only a number up to 32767", ColumnSet("EMPLOYEES", "LASTNAME", -1, 1),
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 31) && Checked(g, 32));
         // A stored maximum of -1 means all rows, so Alle is checked, yet the field offers 50.
         EXPECT_EQ(Text(g, 10), "50");
         EXPECT_EQ(Text(g, 90), "Spaltenliste spezifiziert");
         // Empty text is no number, and 40000 exceeds 32767, the largest SHORT. Each press gets
         // its own answer, and the dialog has to stay open for the next try.
         for (const char* wrong : {"", "40000"}) {
           formtest::au::AnswerMessageBox("Angabe", IDOK);
           SetFieldText(g, 10, wrong);
           EXPECT_TRUE(Checked(g, 33));  // typing chose Maximal
           PressButton(g, IDOK);
           EXPECT_FALSE(formtest::au::DialogEnded(g)) << wrong;
         }
         EXPECT_TRUE(BoxShown("Die Angabe ist ung\xFCltig!"));
         SetFieldText(g, 10, "20");
         formtest::au::SetCheck(g, 130, 0);
         PressButton(g, IDOK);
       },
       1,
       [](const std::string& p) {
         ValueSetHead head = HeadOf(p);
         EXPECT_EQ(head.source, VALUESET_TABLE);
         EXPECT_EQ(head.maxRows, 20);
         EXPECT_EQ(head.distinct, 0);
       }},
      {"an unreadable maximum of a value list is stored as all", ValueSet({"A"}, 5),
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 33));
         EXPECT_EQ(Text(g, 10), "5");
         EXPECT_FALSE(Enabled(g, 10));
         // WM_SETTEXT changes a disabled field too, which typing could not. Under Werte the
         // unreadable "x" does not hold OK back as a wrong number does for a column; the maximum
         // falls to -1, all rows.
         SendMessage(GetDlgItem(g, 10), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
         PressButton(g, IDOK);
       },
       1, [](const std::string& p) { EXPECT_EQ(HeadOf(p).maxRows, -1); }},
      {"Cancel after a new value list removes it again", "",
       [](HWND g) {
         // Answered in advance, since pressing 100 opens this dialog from within the outer one.
         // The number 100 means two things here: in g it opens the value list, in v it is Neu.
         formtest::au::AnswerDialog("ValueList", [](HWND v) {
           SetFieldText(v, 10, "Neu");
           PressButton(v, 100);
           PressButton(v, IDOK);
         });
         PressButton(g, 100);
         EXPECT_EQ(Text(g, 90), "Werteliste spezifiziert");
         EXPECT_TRUE(Enabled(g, IDOK));
         // The inner OK had already stored the list in the property, so Cancel has to delete it to
         // get back to none.
         PressButton(g, IDCANCEL);
       },
       0, [](const std::string& p) { EXPECT_EQ(p, ""); }},
      {"Cancel gives back the list a column choice replaced", ValueSet({"A"}),
       [](HWND g) {
         formtest::au::AnswerDialog("Column", [](HWND c) {
           PickRow(c, 181, "FIRSTNAME");
           PressButton(c, IDOK);
         });
         // Choosing a column overwrites the stored list and switches the source to Spalte. Cancel
         // has to bring back the old block; StoredValues accepts it only if the source is a list
         // again.
         PressButton(g, 101);
         EXPECT_TRUE(Checked(g, 31));
         EXPECT_EQ(Text(g, 90), "Spaltenliste spezifiziert");
         PressButton(g, IDCANCEL);
       },
       0, [](const std::string& p) { EXPECT_EQ(StoredValues(p), (std::vector<std::string>{"A"})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormObject* o = Current("LASTNAME");
    FomDeleteProp(o, FOMP_PICKLIST);
    if (!c.before.empty()) SetProp(o, FOMP_PICKLIST, c.before);
    formtest::au::AnswerDialog("DataSet", c.script);
    // The property number comes last here, while FetShowValueListDialog takes it before the
    // document.
    EXPECT_EQ(FetShowDataSetDialog(w, d, FOMP_PICKLIST), c.result);
    c.after(Prop(o, FOMP_PICKLIST));
  }
}

// The preview and the run-time lists: typed values in their order, a column's values from
// the database (distinct, at most the limit), nothing without the property.
TEST_F(ListDialogs, FillListFromProp) {
  FormObject* o = Current("LASTNAME");
  // Created without LBS_SORT, so the rows keep the order they were added in; a sorting list would
  // turn Zeta, Alpha round.
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, w, nullptr, nullptr, nullptr);
  auto filled = [&](const std::string& block) {
    FomDeleteProp(o, FOMP_PICKLIST);
    if (!block.empty()) SetProp(o, FOMP_PICKLIST, block);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    BOOL answer = FetFillListFromProp(list, d, o, FOMP_PICKLIST, 0);
    std::vector<std::string> rows = ControlRows(list, false);
    // A FALSE answer becomes a first row, so one comparison checks both the answer and the rows.
    if (!answer) rows.insert(rows.begin(), "<not filled>");
    return rows;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(filled(""), Texts{"<not filled>"});
  EXPECT_EQ(filled(ValueSet({"Zeta", "Alpha"})), (Texts{"Zeta", "Alpha"}));
  Texts departments = filled(ColumnSet("EMPLOYEES", "DEPTNO", -1, 1));
  EXPECT_EQ(departments, (Texts{"10", "20", "30", "40", "50"}));
  // The limit cuts the five departments to the first two. This block stays on the field and is
  // what the preview below shows.
  EXPECT_EQ(filled(ColumnSet("EMPLOYEES", "DEPTNO", 2, 1)), (Texts{"10", "20"}));
  EXPECT_FALSE(FetFillListFromProp(nullptr, d, o, FOMP_PICKLIST, 0));
  // The preview shows the same.
  formtest::au::AnswerDialog("DataSet", [](HWND g) {
    // Cut off above the preview until it is asked for.
    auto previewShown = [g] {
      RECT client, list;
      GetClientRect(g, &client);
      GetWindowRect(GetDlgItem(g, 70), &list);
      POINT top{list.left, list.top};
      ScreenToClient(g, &top);
      return top.y < client.bottom;
    };
    EXPECT_FALSE(previewShown());
    PressButton(g, 102);
    EXPECT_TRUE(previewShown());
    EXPECT_FALSE(Enabled(g, 102));
    EXPECT_EQ(Rows(g, 70, false), (std::vector<std::string>{"10", "20"}));
    PressButton(g, IDCANCEL);
  });
  EXPECT_EQ(FetShowDataSetDialog(w, d, FOMP_PICKLIST), 0);
  DestroyWindow(list);
}

}  // namespace
