// Query-by-example mode on a form of the real field, check-box and list classes over
// stand-in controls: conditions collected into entries for the statements, checked when a
// field is left, set from a DDE execute item, and the subclasses of the mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_module.h"
#include "form/core/tests/class_fixture.h"
#include "form/runtime/qbe_parser.h"
#include "form/runtime/sqle_statement.h"
#include "platform/toolslib/toolslib.h"

namespace {

using namespace formtest;
using V = std::vector<std::string>;

// Checks query-by-example mode on a form built in memory. Field and Bound make an object with a
// column binding and, if given, a condition; Condition reads the stored condition back, and
// Selections reads from the message log which text ranges a window was told to select. SetUp sets
// only the mode's flag in the document, so a test that needs the subclassed windows calls
// QbeEnterMode itself.
struct QbeMode : ClassFixture {
  void SetUp() override {
    ClassFixture::SetUp();
    // A null key deletes the whole intl section, so the defaults apply. Wherever these tests write
    // the profile, ToolsGetIntlInfo follows; its filled struct is not read here, so the call
    // matters only for its effect.
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
    ToolsIntlInfo intl;
    ToolsGetIntlInfo(&intl);
    document.flagsA = FORMA_QBE;
    document.form = form;
    document.documentWindow = documentWindow;
  }
  FormObject* Field(LPCSTR name, BYTE type, LPCSTR condition = nullptr) {
    return Bound(Make("Datenfeld", FormDataField, kEdit, name), name, type, condition);
  }
  // The binding is a list of zero-terminated strings, table then column, closed by one more zero.
  // Because of the zeros inside, its length is passed explicitly: for CITY 10 + 1 + 4 + 1 + 1 = 17
  // bytes.
  FormObject* Bound(FormObject* o, LPCSTR column, BYTE type, LPCSTR condition) {
    std::string binding = std::string("SYSADM.EMP") + '\0' + column + '\0' + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
    o->dataType = type;
    if (condition) FomSetProp(o, FOMP_QBETEXT, condition, static_cast<SHORT>(std::strlen(condition) + 1));
    return o;
  }
  static std::string Condition(FormObject* o) {
    char text[256] = "";
    return FomGetProp(o, FOMP_QBETEXT, text, sizeof text) ? text : "<none>";
  }
  // The selections sent to a window: "start-end" each.
  static V Selections(HWND w) {
    V out;
    // EM_SETSEL carries its range packed in lParam, start in the low word and end in the high
    // word. A refused "Verkauf" therefore reads "0-7", the end lying behind the last character.
    for (const msgrec::Logged& l : msgrec::Log())
      if (l.hwnd == w && l.msg == EM_SETSEL)
        out.push_back(std::to_string(LOWORD(l.lParam)) + "-" + std::to_string(HIWORD(l.lParam)));
    return out;
  }
};

TEST_F(QbeMode, ConditionsCollectedIntoEntriesForTheStatements) {
  Field("LASTNAME", DBTYPE_VARCHAR, "Ke% OR Mi%");
  Field("SALARY", DBTYPE_DECIMAL, "> 3.000,50");
  Field("HIRED", DBTYPE_DATE, "11.4.2010");
  Field("EMPTY", DBTYPE_VARCHAR);
  FormObject* bad = Field("DEPTNO", DBTYPE_INTEGER, "Verkauf");
  // A list box's text is one value and is not split like typed text: the blank in this one makes
  // no second condition, and the single quote in the next opens no quoted text.
  FormObject* list = Bound(Make("Auswahlliste", FormListBox, kList, "CITY"), "CITY", DBTYPE_VARCHAR, "Bad T\xF6lz");
  Bound(Make("Auswahlliste", FormListBox, kList, "STREET"), "STREET", DBTYPE_VARCHAR, "O'Neil-Weg");
  (void)list;
  FormArray array = QbeCollectConditions(form);
  ASSERT_TRUE(array);
  V entries;
  // The high word of FormArrayInfo is the number of entries.
  for (SHORT i = 0; i < static_cast<SHORT>(HIWORD(FormArrayInfo(array))); ++i) {
    auto* c = static_cast<SqleCondition*>(FormArrayAt(array, i));
    entries.push_back(std::to_string(c->origin) + "|" + std::to_string(c->form) + "|" + std::to_string(c->dataType) +
                      "|" + c->table + "|" + c->column + "|" + c->value + "|" + c->op + "|" + c->connector);
  }
  // Entries follow the order in which the objects were made, and one field can give several. The
  // third number is the column's data type: SALARY has 7 here, while QbeParseCondition alone marks
  // a number with 3. EMPTY has no condition and adds nothing.
  EXPECT_EQ(entries, (V{"2|1|4|SYSADM.EMP|LASTNAME|Ke%|LIKE|AND", "2|1|4|SYSADM.EMP|LASTNAME|Mi%|LIKE|OR",
                        "2|1|7|SYSADM.EMP|SALARY|3.000,50|>|AND", "2|1|8|SYSADM.EMP|HIRED|11.4.2010|=|AND",
                        "2|1|4|SYSADM.EMP|CITY|Bad T\xF6lz|=|AND", "2|1|4|SYSADM.EMP|STREET|O'Neil-Weg|=|AND"}));
  QbeFreeConditionList(array);
  // The field whose condition does not parse is left out, its text selected.
  EXPECT_EQ(Selections(bad->window), V{"0-7"});
  // A null form gives a null array, not an empty one.
  EXPECT_EQ(QbeCollectConditions(nullptr), nullptr);
}

TEST_F(QbeMode, AFieldLeftKeepsOnlyAConditionThatParses) {
  FormObject* name = Field("LASTNAME", DBTYPE_VARCHAR);
  FormObject* salary = Field("SALARY", DBTYPE_DECIMAL, "> 5");
  // The cases build on each other, since a refused text leaves what an earlier row stored: "(Ke%"
  // keeps the "Ke%" of the row before, and "abc" keeps the "> 5" set above. An empty text is
  // accepted and removes the condition.
  struct Case {
    FormObject* field;
    const char* typed;
    BOOL answer;
    std::string kept;
    V selected;
  } cases[] = {
      {name, "Ke%", TRUE, "Ke%", {}},
      {name, "(Ke%", FALSE, "Ke%", {"0-1"}},  // refused: the focus stays, the last good one kept
      {salary, "abc", FALSE, "> 5", {"0-3"}},
      {salary, "1,5 OR 2", TRUE, "1,5 OR 2", {}},
      {salary, "", TRUE, "<none>", {}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a selection made for an earlier refusal is not counted again.
    msgrec::Log().clear();
    SetWindowText(c.field->window, c.typed);
    EXPECT_EQ(QBEVALIDATEUSEREDIT(c.field->window, 0, 0), c.answer) << c.typed;
    EXPECT_EQ(Condition(c.field), c.kept) << c.typed;
    EXPECT_EQ(Selections(c.field->window), c.selected) << c.typed;
  }
}

TEST_F(QbeMode, CheckBoxStandsForItsCheckedValueAndTheRightButtonClears) {
  FormObject* check = Bound(Make("Umschaltkästchen", FormCheckBox, kButton, "ACTIVE"), "ACTIVE", DBTYPE_CHAR, nullptr);
  // The 9 is the eight characters of the value and the terminating zero.
  FomSetProp(check, FOMP_CHECKEDVALUE, "Ja bitte", 9);
  // Taken before the mode is entered, to show below that entering replaces the window procedure
  // and leaving puts this one back.
  auto original = GetWindowLongPtr(check->window, GWLP_WNDPROC);
  QbeEnterMode(form);
  EXPECT_NE(GetWindowLongPtr(check->window, GWLP_WNDPROC), original);
  SendMessage(check->window, BM_SETCHECK, 1, 0);
  // The condition is formed from the check state by this call, so each BM_SETCHECK in this test is
  // followed by one.
  EXPECT_TRUE(QBEVALIDATEUSEREDIT(check->window, 0, 0));
  // The value is stored in quotes because it contains a blank; unquoted it would be read as two
  // words and so two conditions. The collected entry below has the value without them.
  EXPECT_EQ(Condition(check), "AND = 'Ja bitte'");
  FormArray array = QbeCollectConditions(form);
  ASSERT_TRUE(array);
  auto* c = static_cast<SqleCondition*>(FormArrayAt(array, 0));
  EXPECT_EQ(std::string(c->column) + " " + c->op + " " + c->value, "ACTIVE = Ja bitte");
  QbeFreeConditionList(array);
  // The right button removes the condition and the check mark together, with no validating call in
  // between.
  SendMessage(check->window, WM_RBUTTONDOWN, 0, 0);
  EXPECT_EQ(Condition(check), "<none>");
  EXPECT_EQ(SendMessage(check->window, BM_GETCHECK, 0, 0), 0);
  SendMessage(check->window, BM_SETCHECK, 1, 0);
  QBEVALIDATEUSEREDIT(check->window, 0, 0);
  SendMessage(check->window, BM_SETCHECK, 0, 0);
  QBEVALIDATEUSEREDIT(check->window, 0, 0);
  EXPECT_EQ(Condition(check), "<none>");
  QbeLeaveMode(form);
  EXPECT_EQ(GetWindowLongPtr(check->window, GWLP_WNDPROC), original);
}

TEST_F(QbeMode, DdeItemSetsAConditionThatParsesAndRunsTheQuery) {
  FormObject* name = Field("LASTNAME", DBTYPE_VARCHAR);
  FormObject* salary = Field("SALARY", DBTYPE_DECIMAL, "> 5");
  // The fields keep their conditions from row to row. The unknown name in the last row is checked
  // through LASTNAME, which must still hold the condition of the second row.
  struct Case {
    const char* item;
    FormObject* field;
    std::string kept;
  } cases[] = {
      {"[SetQBEText(LASTNAME,Ke%)]", name, "Ke%"},
      {"[SetQBEText(LASTNAME,'A, B' OR C)]", name, "'A, B' OR C"},
      {"[SetQBEText(SALARY,(3))]", salary, "> 5"},  // does not parse: left as it was
      {"[SetQBEText(NOSUCH,Ke%)]", name, "'A, B' OR C"},
  };
  for (const Case& c : cases) {
    QbeSetTextFromDde(&document, c.item);
    EXPECT_EQ(Condition(c.field), c.kept) << c.item;
    MSG msg{};
    // The command is posted, not sent, and it comes for refused conditions and unknown fields as
    // well. PM_REMOVE takes it out of the queue, so the next case can't pass on an old message.
    ASSERT_TRUE(PeekMessage(&msg, documentWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << c.item;
    EXPECT_EQ(msg.wParam, 7218u) << c.item;  // the form has no run ribbon: the command of its button 103
  }
}

}  // namespace

namespace {

WORD Word(FormObject* o, WORD id) {
  // Preset to a value no step expects, so a property that is not written can't pass for 0 or 1.
  WORD value = 0xFFFF;
  FomGetProp(o, id, &value, sizeof value);
  return value;
}

TEST_F(QbeMode, CommandsEnterTheModeAndLeaveItWithOrWithoutTheConditions) {
  Field("LASTNAME", DBTYPE_VARCHAR);
  document.flagsA = 0;  // run mode, browsing
  // Each step starts in the mode the step before left, so the same command 7216 enters the mode
  // and, given again, leaves it.
  struct Step {
    WORD command;
    bool inMode;
    WORD apply;  // the form's apply-conditions word afterwards
  } steps[] = {
      {7216, true, 0},   // enter
      {7216, false, 0},  // leave: the current row shown again, no conditions
      {7216, true, 0},
      {7218, false, 1},  // run the query with the conditions
  };
  for (const Step& s : steps) {
    FormDocCommand(documentWindow, &document, s.command, 0);
    // The mode is recorded twice, as a flag of the document and as a property of the form, and
    // both must agree after each command.
    EXPECT_EQ((document.flagsA & FORMA_QBE) != 0, s.inMode) << s.command;
    EXPECT_EQ(Word(form, FOMP_QBEMODE), s.inMode ? 1 : 0) << s.command;
    EXPECT_EQ(Word(form, FOMP_QBEAPPLY), s.apply) << s.command;
  }
  document.flagsA = FORMA_DESIGN;
  EXPECT_FALSE(FormCommandHandled(7216, &document));  // run mode only
}

}  // namespace
