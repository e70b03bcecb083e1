// The format lists "FORMAT", the validation "VerifyData" and the object information
// "ObjectInfo" on the sample form EMPLOYEES in design mode: what each shows and stores for
// its Part's edge cases, answered through the scripting hook.
#include <functional>
#include <string>
#include <vector>

#include "form/designer/tests/attribute_dialogs_fixture.h"
#include "form/runtime/field_rules.h"

namespace {

using formtest::au::AnswerDialog;
using formtest::au::AnswerMessageBox;
using formtest::au::DialogEnded;
using formtest::au::PickRow;
using formtest::au::PickRowIndex;
using formtest::au::PressButton;
using formtest::au::SetCheck;
using formtest::au::SetFieldText;
using Texts = std::vector<std::string>;

// Packs the texts as zero-terminated strings closed by one more zero, the layout the form's list
// properties are compared in. {"AA", "BB"} gives the seven bytes AA\0BB\0\0; an empty vector gives
// a single zero byte, which differs from the "" that Prop returns for an absent property.
std::string List(const Texts& texts) {
  std::string list;
  for (const std::string& t : texts) list.append(t).push_back('\0');
  list.push_back('\0');
  return list;
}

using AttributeDialogs = formtest::AttributeDialogs;

// Pictures are checked as number or date pictures, masks are taken as they are; OK stores
// the list into the form.
TEST_F(AttributeDialogs, FormatList) {
  // One dialog run. An empty before leaves the property absent, and result is the dialog's return
  // value, 1 after OK and 0 after Cancel. The scripts capture nothing: Rows, Text, Checked and the
  // other helpers they call are static members of the fixture. A script that needs d or w has to
  // capture this.
  struct Case {
    const char* what;
    WORD property;
    Texts before;
    std::function<void(HWND)> script;
    int result;
    Texts after;
  } cases[] = {
      {"a picture neither check takes is refused with message 61", FOMP_FORMATLIST, {},
       [](HWND g) {
         // With no text typed and no entry selected, none of the three buttons has anything to act
         // on.
         EXPECT_FALSE(Enabled(g, 100) || Enabled(g, 101) || Enabled(g, 102));
         // The answer is registered before the press, because the message box opens while the
         // press is being handled.
         AnswerMessageBox("Zeichenkettenformat", IDOK);
         SetFieldText(g, 10, "!!!");
         PressButton(g, 100);
         EXPECT_TRUE(BoxShown("Das Zeichenkettenformat ist ung\xFCltig."));
         EXPECT_TRUE(Rows(g, 70, false).empty());
         // EM_GETSEL returns the start in the low word and the end in the high word, so 0 and 3
         // mean that all of "!!!" is selected, ready to be typed over.
         EXPECT_EQ(SendDlgItemMessage(g, 10, EM_GETSEL, 0, 0), MAKELONG(0, 3));
         // One picture for each check: the first passes as a number, the second as a date.
         for (const char* good : {"#,##0.00", "dd.mm.yyyy"}) {
           SetFieldText(g, 10, good);
           PressButton(g, 100);
         }
         PressButton(g, IDOK);
       },
       1, {"#,##0.00", "dd.mm.yyyy"}},
      {"an input mask is taken whatever it says", FOMP_MASKLIST, {"AA"},
       [](HWND g) {
         SetFieldText(g, 10, "xyz");
         PressButton(g, 100);
         // The new entry goes behind "AA" and becomes the selected row, index 1, which is why the
         // delete button is enabled next.
         EXPECT_EQ(Selected(g, 70, false), 1);
         EXPECT_TRUE(Enabled(g, 102));
         PressButton(g, IDOK);
       },
       1, {"AA", "xyz"}},
      {"deleting the only entry disables Löschen, its text selected", FOMP_MASKLIST, {"AA"},
       [](HWND g) {
         PickRow(g, 70, "AA");
         PressButton(g, 102);
         EXPECT_FALSE(Enabled(g, 102));
         EXPECT_EQ(Text(g, 10), "AA");
         EXPECT_EQ(SendDlgItemMessage(g, 10, EM_GETSEL, 0, 0), MAKELONG(0, 2));
         // The deleted text stays in the edit field, so it can be added again at once.
         EXPECT_TRUE(Enabled(g, 100));
         PressButton(g, IDOK);
       },
       1, {}},
      {"Ändern replaces in place; Cancel stores nothing", FOMP_MASKLIST, {"A", "B", "C"},
       [](HWND g) {
         PickRow(g, 70, "B");
         SetFieldText(g, 10, "X");
         PressButton(g, 101);
         // "X" takes index 1, where "B" stood; the neighbours keep their places.
         EXPECT_EQ(Rows(g, 70, false), (Texts{"A", "X", "C"}));
         PressButton(g, IDCANCEL);
       },
       0, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts without the property, so a list stored by the case before cannot show up
    // in this one.
    FomDeleteProp(d->form, c.property);
    if (!c.before.empty()) SetProp(d->form, c.property, List(c.before));
    AnswerDialog("FORMAT", c.script);
    EXPECT_EQ(FetShowFormatDialog(w, d, c.property), c.result);
    // OK on an emptied list stores one zero byte, List({}), while a cancelled dialog over an
    // absent property has to leave it absent, which Prop reads as "".
    EXPECT_EQ(Prop(d->form, c.property), c.before.empty() && !c.result ? "" : List(c.after));
  }
}

// The validation block of a field: its rule's limits checking their tests, the colour
// rules kept while the user moves between them, what the column itself demands.
TEST_F(AttributeDialogs, Validation) {
  // before fills a zeroed block that is stored ahead of the dialog; after inspects the field once
  // the dialog has returned, also when it was cancelled.
  struct Case {
    const char* what;
    const char* field;
    std::function<void(ValidationRules*)> before;  // 0: no block
    std::function<void(HWND)> script;
    int result;
    std::function<void(FormObject*)> after;
  } cases[] = {
      {"a field of a NOT NULL column is required, and cannot be made otherwise", "LASTNAME", nullptr,
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 130));
         EXPECT_FALSE(Enabled(g, 130));
         EXPECT_TRUE(Enabled(g, 131));
         EXPECT_EQ(Rows(g, 180, true).front(), "[Unformatiert]");
         // Row 0 stands for no input mask; the form's masks follow it.
         EXPECT_EQ(Selected(g, 180, true), 0);
         EXPECT_EQ(Rows(g, 181, true).size(), 8u);
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         ValidationRules r{};
         ASSERT_EQ(FomGetProp(o, FOMP_VALIDATION, &r, sizeof r), static_cast<int>(sizeof r));
         EXPECT_EQ(r.flags, VRF_REQUIRED);
         // rules[0] holds the value limits of fields 10 and up; rules[1] and rules[2] are the two
         // colour rules.
         EXPECT_EQ(r.rules[0].flags, 0);
       }},
      {"a salary below 10000, and a colour above 5000", "SALARY", nullptr,
       [](HWND g) {
         EXPECT_FALSE(Checked(g, 130));
         SetFieldText(g, 10, "10000");
         EXPECT_TRUE(Checked(g, 134));  // typing a limit chose its test
         // Button 100 follows check box 137: it is disabled until the box is set.
         EXPECT_FALSE(Enabled(g, 100));
         SetCheck(g, 137, 1);
         EXPECT_TRUE(Enabled(g, 100));
         SetCheck(g, 137, 0);
         SetFieldText(g, 15, "5000");
         EXPECT_TRUE(Checked(g, 139));
         PickRow(g, 181, "Rot");
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         ValidationRules r{};
         ASSERT_EQ(FomGetProp(o, FOMP_VALIDATION, &r, sizeof r), static_cast<int>(sizeof r));
         EXPECT_EQ(r.rules[0].flags, RULE_BELOW);
         EXPECT_STREQ(r.rules[0].below, "10000");
         EXPECT_EQ(r.rules[1].flags, RULE_ABOVE);
         EXPECT_STREQ(r.rules[1].above, "5000");
         // Picking the row "Rot" stores the colour value itself, not the row number.
         EXPECT_EQ(r.rules[1].color, static_cast<DWORD>(RGB(255, 0, 0)));
       }},
      {"moving to the second colour rule and back keeps the first's edits", "SALARY", nullptr,
       [](HWND g) {
         // Buttons 30 and 31 switch the colour rule that fields 14 to 17 show. Both rules share
         // these controls, so the dialog must save the shown rule before it loads the other.
         EXPECT_TRUE(Checked(g, 30));
         SetFieldText(g, 14, "100");
         PressButton(g, 31);
         EXPECT_EQ(Text(g, 14), "");
         EXPECT_FALSE(Checked(g, 138));
         SetFieldText(g, 16, "1");
         SetFieldText(g, 17, "2");
         PressButton(g, 30);
         EXPECT_EQ(Text(g, 14), "100");
         EXPECT_TRUE(Checked(g, 138));
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         ValidationRules r{};
         FomGetProp(o, FOMP_VALIDATION, &r, sizeof r);
         // The rule shown last is stored counting from 0: button 30 gives 0 and button 31 gives 1.
         EXPECT_EQ(r.shownColorRule, 0);
         EXPECT_STREQ(r.rules[1].below, "100");
         EXPECT_EQ(r.rules[2].flags, RULE_RANGE);
         EXPECT_STREQ(r.rules[2].high, "2");
       }},
      {"a limit that is no number keeps the dialog open", "SALARY", nullptr,
       [](HWND g) {
         AnswerMessageBox("Datentyp", IDOK);
         SetFieldText(g, 11, "abc");
         PressButton(g, IDOK);
         EXPECT_TRUE(BoxShown("entsprechen nicht dem Datentyp"));
         // The refused OK leaves the dialog running, so the script has to cancel it before the
         // call can return 0.
         EXPECT_FALSE(DialogEnded(g));
         PressButton(g, IDCANCEL);
       },
       0, [](FormObject* o) { EXPECT_FALSE(FomHasProp(o, FOMP_VALIDATION)); }},
      {"a rule colour outside the list is kept, the stored mask shown",
       "SALARY",
       [](ValidationRules* r) {
         r->shownColorRule = 1;
         // A colour that matches no row of the list. The combo then reports -1, and OK must keep
         // the stored value instead of taking one from the missing selection.
         r->rules[2].color = 0x123456;
         r->flags = VRF_INPUTMASK | VRF_MUSTEXIST;
         lstrcpyn(r->inputMask, "BB", sizeof r->inputMask);
       },
       [](HWND g) {
         EXPECT_TRUE(Checked(g, 31));
         EXPECT_EQ(Selected(g, 181, true), -1);
         // Row 0 is the unformatted entry, "AA" is row 1 and "BB" row 2.
         EXPECT_EQ(Selected(g, 180, true), 2);
         EXPECT_TRUE(Checked(g, 132));
         SetCheck(g, 131, 1);  // unique and must exist exclude each other
         EXPECT_FALSE(Checked(g, 132));
         PressButton(g, IDOK);
       },
       1,
       [](FormObject* o) {
         ValidationRules r{};
         FomGetProp(o, FOMP_VALIDATION, &r, sizeof r);
         EXPECT_EQ(r.rules[2].color, 0x123456u);
         EXPECT_EQ(r.flags, VRF_INPUTMASK | VRF_UNIQUE);
         EXPECT_STREQ(r.inputMask, "BB");
       }},
  };
  // Set once for all cases, since the mask combo is filled from the form's list and not from the
  // field.
  SetProp(d->form, FOMP_MASKLIST, List({"AA", "BB"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormObject* o = Current(c.field);
    // Several cases use SALARY, so the block stored by one is removed before the next.
    FomDeleteProp(o, FOMP_VALIDATION);
    if (c.before) {
      ValidationRules r{};
      c.before(&r);
      FomSetProp(o, FOMP_VALIDATION, &r, sizeof r);
    }
    AnswerDialog("VerifyData", c.script);
    EXPECT_EQ(FetShowVerifyDialog(w, d, 55, 56), c.result);
    c.after(o);
  }
}

// The hidden flags of the form's objects: what the box shows for each entry, and OK
// changing exactly the objects whose box the user left changed.
TEST_F(AttributeDialogs, ObjectInfo) {
  // Finds an object's row by its name and the tab behind it, looking only at the start of the row.
  // The tab keeps a name from matching a longer one that begins with it. Returns -1 when no row
  // fits.
  auto index = [](HWND g, const std::string& name) {
    Texts rows = Rows(g, 70, false);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(name + "\t", 0) == 0) return static_cast<int>(i);
    return -1;
  };
  // The row finder is handed to each script as a parameter, so the scripts need no capture.
  struct Case {
    const char* what;
    Texts hiddenBefore;
    std::function<void(HWND, const std::function<int(HWND, const std::string&)>&)> script;
    int result;
    Texts hiddenAfter;
  } cases[] = {
      {"hiding one object and showing another", {"SALARY"},
       [](HWND g, const auto& at) {
         EXPECT_FALSE(Enabled(g, IDOK));
         EXPECT_EQ(Selected(g, 70, false), 0);
         // The check box belongs to the selected row: moving to another row loads that object's
         // flag, and the change made to SALARY has to survive the move.
         PickRowIndex(g, 70, at(g, "SALARY"));
         EXPECT_TRUE(Checked(g, 130));
         SetCheck(g, 130, 0);
         PickRowIndex(g, 70, at(g, "LASTNAME"));
         EXPECT_FALSE(Checked(g, 130));
         SetCheck(g, 130, 1);
         EXPECT_TRUE(Enabled(g, IDOK));
         PressButton(g, IDOK);
       },
       1, {"LASTNAME"}},
      {"a box toggled twice leaves OK enabled and changes nothing", {"SALARY"},
       [](HWND g, const auto& at) {
         PickRowIndex(g, 70, at(g, "SALARY"));
         SetCheck(g, 130, 0);
         SetCheck(g, 130, 1);
         EXPECT_TRUE(Enabled(g, IDOK));
         PressButton(g, IDOK);
       },
       1, {"SALARY"}},
      {"Cancel changes nothing", {},
       [](HWND g, const auto& at) {
         PickRowIndex(g, 70, at(g, "EMPNO"));
         SetCheck(g, 130, 1);
         PressButton(g, IDCANCEL);
       },
       0, {}},
  };
  // The objects that are reset and checked. The hidden ones are collected in this order, so a
  // hiddenAfter with several names must list them the same way.
  const Texts names{"EMPNO", "LASTNAME", "SALARY", "Bild1", "BeschriftungSALARY"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left behind, such as the hidden LASTNAME of the first one.
    for (const std::string& n : names) FomSetFlags(Object(n.c_str()), FOMF_HIDDEN, FALSE);
    for (const std::string& n : c.hiddenBefore) FomSetFlags(Object(n.c_str()), FOMF_HIDDEN, TRUE);
    // Captures c and index by reference, which holds because the dialog runs inside the call
    // below, within the same pass of the loop.
    AnswerDialog("ObjectInfo", [&](HWND g) {
      EXPECT_GE(index(g, "Bild1"), 0);  // every object, not only data fields
      c.script(g, index);
    });
    EXPECT_EQ(FetShowObjectInfoDialog(w, d), c.result);
    Texts hidden;
    for (const std::string& n : names)
      if (FomTestFlags(Object(n.c_str()), FOMF_HIDDEN)) hidden.push_back(n);
    EXPECT_EQ(hidden, c.hiddenAfter);
  }
}

}  // namespace
