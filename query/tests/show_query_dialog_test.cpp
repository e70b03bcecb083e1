// The SQL text dialog: the generated SELECT in a caption naming the query, an edit that
// typing, pasting and deleting leave alone, and a copy button that follows the selection.
#include "query/show_query_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/win/automation_dialog.h"
#include "query/join_keys.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "query/tests/fake/fake_kernel.h"
#include "query/tests/server_names.h"
#include "tests/support/api_fixture.h"

namespace {

namespace automation = win::automation;

// Puts a two-table join into a document directly in memory, so each test reaches the dialog
// without a query window or the tables dialog. Every name goes through N, because the same tests
// run on both servers.
class ShowQueryDialog : public qrytest::ServerNamesTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    qrytest::Kernel().Reset();
    automation::ClearAnswers();
    doc_.connectionCursor = a_;
    doc_.serverType = WORD(DBCNSERVERTYPEFROMCURSOR(a_));
    strcpy(doc_.database, "TESTDB");
    // With fileName left empty, this number ends the caption: "TESTDB:Abfrg3".
    doc_.untitledNumber = 3;
    HGLOBAL tables = QryStrBlockCreate();
    for (const char* t : {"EMP", "DEPT"}) tables = QryStrBlockAppend(tables, N(t).c_str());
    doc_.tables = tables;
    doc_.selectedColumns = QryStrBlockAppend(QryStrBlockCreate(), N("EMP.NAME").c_str());
    // The low word is the number of records and the high word the size of one, so record 0 exists
    // at once and can be filled.
    HGLOBAL joins = QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
    auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, 0));
    strcpy(j->leftTable, N("EMP").c_str());
    strcpy(j->leftColumn, N("DEPTNO").c_str());
    strcpy(j->op, "=");
    strcpy(j->rightTable, N("DEPT").c_str());
    strcpy(j->rightColumn, N("DEPTNO").c_str());
    QryArrayUnlock(joins);
    doc_.joinRecords = joins;
  }
  // Frees whatever handles the document holds at the end, so a test that replaces one must free
  // the old handle itself and may leave null behind. The column lists go through the fields view
  // before the base fixture is torn down.
  void TearDown() override {
    for (Handle16<HGLOBAL>* h : {&doc_.tables, &doc_.selectedColumns, &doc_.joinRecords, &doc_.effectiveSelectList})
      if (*h) GlobalFree(*h);
    QryDocumentFields fields(&doc_);
    QryFreeTableColumns(fields.fields());
    ApiTest::TearDown();
  }
  // The script runs while QryShowSqlDialog is active. Without `ran`, a dialog that never opened
  // would skip every check in the script and the test could still pass.
  int Run(std::function<void(HWND)> script) {
    bool ran = false;
    automation::AnswerDialog("ShowQuery", [&](HWND d) {
      ran = true;
      script(d);
    });
    int result = QryShowSqlDialog(nullptr, &doc_);
    EXPECT_TRUE(ran) << "the dialog was not shown";
    return result;
  }
  static bool CopyEnabled(HWND d) { return IsWindowEnabled(GetDlgItem(d, IDC_SQL_COPY)); }
  // Gives an empty string when the clipboard can't be opened or holds no text. The handle belongs
  // to the clipboard, so the text is copied before unlocking and the handle is not freed.
  static std::string Clipboard() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
      GlobalUnlock(static_cast<HGLOBAL>(h));
    }
    CloseClipboard();
    return text;
  }

  QueryDocument doc_{};
};

TEST_P(ShowQueryDialog, ShowsTheSelectReadOnlyAndCopiesTheSelection) {
  // Only the names change case: PostgreSQL expects "SELECT ALL emp.name FROM emp, dept WHERE
  // emp.deptno = dept.deptno".
  std::string expected = "SELECT ALL " + N("EMP.NAME") + " FROM " + N("EMP, DEPT") + " WHERE " +
                         N("EMP.DEPTNO = DEPT.DEPTNO");
  int result = Run([&](HWND d) {
    EXPECT_EQ(automation::FieldText(d, IDC_SQL_TEXT), expected);
    char caption[200];
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "SQL - Anweisung TESTDB:Abfrg3");
    HWND edit = GetDlgItem(d, IDC_SQL_TEXT);
    SetFocus(edit);
    // An empty selection at position 0 must leave copying disabled. It also gives Delete a
    // character to take, the "S", if the edit allowed it.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
    EXPECT_FALSE(CopyEnabled(d));
    automation::TypeText("xy");
    automation::PressKey(VK_BACK);
    automation::PressKey(VK_DELETE);
    automation::PressChord("Shift+Insert");
    SendMessage(edit, WM_PASTE, 0, 0);
    automation::RunUntilIdle();
    EXPECT_EQ(automation::FieldText(d, IDC_SQL_TEXT), expected);
    // Selecting with the keyboard still works, and enables the copy button.
    for (int i = 0; i < 6; ++i) automation::PressChord("Shift+Right");
    automation::RunUntilIdle();
    // Six steps from position 0 give start 0 in the low word and end 6 in the high word. The end
    // is exclusive, so the selection is "SELECT".
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 6));
    EXPECT_TRUE(CopyEnabled(d));
    EXPECT_TRUE(automation::PressButton(d, IDC_SQL_COPY));
    EXPECT_TRUE(automation::PressButton(d, IDOK));
  });
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(Clipboard(), "SELECT");
}

TEST_P(ShowQueryDialog, CaptionNamesTheFileAndHelpHasItsTopic) {
  strcpy(doc_.fileName, "C:\\ORVEK\\QUERIES\\STAFF.JQT");
  // Static because the help callback below is a plain function pointer and can't capture a local.
  static DWORD context = 0;
  int result = Run([&](HWND d) {
    char caption[200];
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "SQL - Anweisung STAFF.JQT");
    SendMessage(d, KDM_HELP, 0, reinterpret_cast<LPARAM>(+[](WORD command, WORD, DWORD c) -> BOOL {
                  // Any command other than 1 stores 0, so the check after the dialog fails for a
                  // wrong command as well as for a wrong topic.
                  context = command == 1 ? c : 0;
                  return TRUE;
                }));
    EXPECT_TRUE(automation::PressButton(d, IDCANCEL));
  });
  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(context, 12304u);
}

TEST_P(ShowQueryDialog, QueryThatCannotBeBuiltShowsNoDialog) {
  HGLOBAL tables = QryStrBlockAppend(QryStrBlockCreate(), "NOSUCH");
  GlobalFree(doc_.tables);
  doc_.tables = tables;
  GlobalFree(doc_.selectedColumns);
  // The old block is already freed; null keeps TearDown from freeing it again.
  doc_.selectedColumns = nullptr;
  automation::AnswerMessageBox("Tabelle/Ansicht", IDOK);
  automation::AnswerDialog("ShowQuery", [](HWND d) { ADD_FAILURE() << "shown"; });
  EXPECT_EQ(QryShowSqlDialog(nullptr, &doc_), FALSE);
  // The answer for the dialog was never used and is still waiting, so it is dropped here.
  automation::ClearAnswers();
}

INSTANTIATE_TEST_SUITE_P(Both, ShowQueryDialog,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
