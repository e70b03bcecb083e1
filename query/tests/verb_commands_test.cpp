// The commands that DDE clients and verbs reach — select rows, deselect rows, change
// condition — with their values from a DDE item or asked in the value pair dialog, the
// query's own clipboard formats, and the preferences dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "query/conditions.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "query/tests/qry_fixture.h"

namespace {

using namespace qrytest;
namespace au = win::automation;

// Copies the text with its terminating zero into a new movable global block. The caller owns the
// returned handle and has to free it.
HGLOBAL Text(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  return h;
}

// Every condition built here compares a column of EMPLOYEES with a value by "=". The record starts
// zeroed, and both operands are handles to separately created texts, not characters inside the
// record.
QueryCondition ValueCondition(const char* column, const char* value, BYTE valueType) {
  QueryCondition c{};
  c.leftKind = QOPND_COLUMN;
  c.rightKind = QOPND_VALUE;
  c.valueType = valueType;
  std::strcpy(c.leftTable, "EMPLOYEES");
  std::strcpy(c.op, "=");
  c.leftOperand = QryCondTextCreate(column);
  c.rightOperand = QryCondTextCreate(value);
  return c;
}

// Each test starts from the module state set in SetUp, calls Query for a window with an executed
// query, issues a command, and reads the outcome back from the table or the document.
class VerbCommands : public ShownQueryModule {
 protected:
  void SetUp() override {
    ShownQueryModule::SetUp();
    qryModule.prefs.backgroundFetch = 0;
    au::ClearAnswers();
  }

  // The document is filled in by hand: the server type comes from the open connection and
  // EMPLOYEES is the only table. All of this has to be in place before the execute command is sent
  // at the end.
  HWND Query() {
    HWND window = NewWindow();
    MoveWindow(window, 0, 0, 500, 300, TRUE);
    ShowWindow(window, SW_SHOW);
    QueryDocument* doc = QryDocumentOf(window);
    WORD serverType = 0;
    DBSGETINFO(window, doc->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    doc->tables = StrBlock({"EMPLOYEES"});
    doc->complete = 1;
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 2));
    return window;
  }

  // Returns zero-based row numbers, while the commands count from one. Only rows 0 to 11 are
  // looked at, so a selection further down would go unnoticed.
  static std::vector<LONG> Selected(HWND window) {
    std::vector<LONG> rows;
    HWND table = QryTableOf(window);
    for (LONG row = 0; row < 12; ++row)
      if (SendMessage(table, TBLM_TESTROWFLAGS, ROW_SELECTED, row)) rows.push_back(row);
    return rows;
  }

  // A command as the DDE server child hands an executed item over.
  static void Item(HWND window, WORD command, const std::string& item) {
    // The handle travels in the high word of lParam, hence the narrowing to a word. The text stays
    // owned by this helper and is freed once the command has returned.
    HGLOBAL text = Text(item);
    QryRowSelectionCommand(window, QryDocumentOf(window), command, MAKELPARAM(0, HandleToWord(text)));
    GlobalFree(text);
  }

};

TEST_F(VerbCommands, SelectRowsMarksTheRowsFromTheFirstToTheLastCountedFromOne) {
  HWND window = Query();
  ASSERT_NE(QryTableOf(window), nullptr);
  // A range whose first row lies after its last selects nothing, rather than being swapped into 3
  // to 5.
  Item(window, IDM_QRY_SELECTROWS, "[SelectRows(5,3)]");
  EXPECT_TRUE(Selected(window).empty());
  Item(window, IDM_QRY_SELECTROWS, "[SelectRows(3,5)]");
  EXPECT_EQ(Selected(window), (std::vector<LONG>{2, 3, 4}));
  // Row 4 counted from one is index 3, so the earlier selection 2, 3, 4 loses only its middle row.
  Item(window, IDM_QRY_DESELECTROWS, "[DeSelectRows(4,4)]");
  EXPECT_EQ(Selected(window), (std::vector<LONG>{2, 4}));
}

TEST_F(VerbCommands, TheValuePairDialogAsksUntilBothValuesAreGiven) {
  HWND window = Query();
  // Emptied so that the box check below sees only messages raised by this command.
  Kernel().messages.clear();
  std::string caption, first, second;
  au::AnswerDialog("OLECMD", [&](HWND d) {
    char text[64];
    GetWindowText(d, text, sizeof text);
    caption = text;
    first = au::FieldText(d, IDC_PAIR_FIRSTLABEL);
    second = au::FieldText(d, IDC_PAIR_SECONDLABEL);
    au::SetFieldText(d, IDC_PAIR_FIRST, "2");
    // The first OK comes with the second value still empty: it brings up the IDS_QRY_TWOVALUES box
    // and the dialog stays open, so the second value can be entered and OK pressed again.
    au::PressButton(d, IDOK);
    au::SetFieldText(d, IDC_PAIR_SECOND, "3");
    au::PressButton(d, IDOK);
  });
  // A verb posts its command without values: the user gives them.
  SendMessage(window, WM_COMMAND, IDM_QRY_SELECTROWS, 0);
  EXPECT_EQ(caption, "Select Rows");
  EXPECT_EQ(first, "Ab Zeile:");
  EXPECT_EQ(second, "Bis Zeile:");
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_TWOVALUES});
  EXPECT_EQ(Selected(window), (std::vector<LONG>{1, 2}));
}

TEST_F(VerbCommands, ChangeConditionReplacesTheValuesThatFitTheirColumn) {
  HWND window = Query();
  QueryDocument* doc = QryDocumentOf(window);
  // The low word is the number of records, the high word the size of one.
  HGLOBAL list = QryArrayCreate(MAKELONG(3, sizeof(QueryCondition)));
  const QueryCondition records[] = {ValueCondition("LASTNAME", "100", DBTYPE_VARCHAR),
                                    ValueCondition("SALARY", "100", DBTYPE_DECIMAL),
                                    ValueCondition("LASTNAME", "Keller", DBTYPE_VARCHAR)};
  for (int i = 0; i < 3; ++i) {
    *static_cast<QueryCondition*>(QryArrayLock(list, i)) = records[i];
    QryArrayUnlock(list);
  }
  doc->whereConditions = list;
  // Only the conditions whose value is exactly the old text change, and a text that is
  // no number leaves the number column's condition as it was.
  Item(window, IDM_QRY_CHANGECONDITION, "[ChangeCondition(100,O'Hara; --)]");
  std::vector<std::string> values;
  for (int i = 0; i < 3; ++i) {
    // The text is copied into a string while the record is still locked.
    values.push_back(QryCondText(static_cast<QueryCondition*>(QryArrayLock(doc->whereConditions, i))->rightOperand));
    QryArrayUnlock(doc->whereConditions);
  }
  // The first record matches 100 and takes the text. SALARY matches too but cannot hold a
  // non-number, and Keller never matched.
  EXPECT_EQ(values, (std::vector<std::string>{"O'Hara; --", "100", "Keller"}));
  EXPECT_EQ(doc->resultOutOfDate, 1);
  // The new text reaches the SQL as one literal.
  HGLOBAL text = QryRenderFormat(window, doc, CF_TEXT);
  ASSERT_NE(text, nullptr);
  std::string select = static_cast<const char*>(GlobalLock(text));
  GlobalUnlock(text);
  GlobalFree(text);
  EXPECT_NE(select.find("LASTNAME = 'O''Hara; --'"), std::string::npos) << select;
}

TEST_F(VerbCommands, TheQueryDefinitionOnTheClipboardKeepsThePasswordOff) {
  HWND window = Query();
  QueryDocument* doc = QryDocumentOf(window);
  HGLOBAL block = QryRenderFormat(window, doc, qryModule.queryDefFormat);
  ASSERT_NE(block, nullptr);
  auto* clip = static_cast<QueryDefClip*>(GlobalLock(block));
  EXPECT_STREQ(clip->database, "DEMO");
  EXPECT_EQ(clip->password[0], '\0');
  ASSERT_NE(static_cast<HGLOBAL>(clip->selectList), nullptr);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(clip->selectList))).rfind("SELECT ALL", 0), 0u);
  GlobalUnlock(clip->selectList);
  // The block holds handles to further blocks, which freeing it would not release. They go first,
  // while the block is still locked and readable.
  for (HGLOBAL part : {HGLOBAL(clip->selectList), HGLOBAL(clip->from)})
    if (part) GlobalFree(part);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(VerbCommands, PreferencesRefuseAFetchLimitBelowOneAndWriteWhatWasChosen) {
  std::string ini = TestTmp() + "/prefs.ini";
  // A file left by an earlier run could otherwise supply the values checked below.
  std::remove(ini.c_str());
  lstrcpyn(qryModule.iniPath, ini.c_str(), sizeof qryModule.iniPath);
  qryModule.prefs.maxPushValues = 0;
  HWND window = Query();
  Kernel().messages.clear();
  int pushAll = -1;
  au::AnswerDialog("PREFER", [&](HWND d) {
    pushAll = int(SendDlgItemMessage(d, IDC_PREF_PSHALL, BM_GETCHECK, 0, 0));
    au::PressButton(d, IDC_PREF_FETCHMAX);
    // A limit of 0 is refused with a box and the dialog stays open; the second OK, with all rows
    // chosen, is the one that writes -1.
    au::SetFieldText(d, IDC_PREF_FETCHLIMIT, "0");
    au::PressButton(d, IDOK);
    au::PressButton(d, IDC_PREF_FETCHALL);
    au::PressButton(d, IDOK);
  });
  SendMessage(window, WM_COMMAND, IDM_QRY_PREFERENCES, 0);
  EXPECT_EQ(pushAll, 1);  // 0 values on a button press reads as all of them
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{IDS_QRY_BADFETCHLIMIT});
  // The default of 7 differs from the expected 1, so a key that was never written fails the check.
  EXPECT_EQ(GetPrivateProfileInt("Vorno", "QueryBkgdFetching", 7, ini.c_str()), 1u);
  char limit[12] = {};
  GetPrivateProfileString("Vorno", "QueryFetchLimit", "", limit, sizeof limit, ini.c_str());
  EXPECT_STREQ(limit, "-1");
  EXPECT_EQ(QryDocumentOf(window)->modified, 1);
  // The path is module-wide state and is cleared for later tests. The checks above use EXPECT,
  // which carries on after a failure, so a failed one does not skip this line.
  qryModule.iniPath[0] = '\0';
}

}  // namespace
