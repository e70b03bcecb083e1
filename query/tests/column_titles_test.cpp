// The titles list rebuilt from the headings of a result table: one pair per result
// column, qualified as the lookup qualifies, sized with room for each title.
#include "query/column_titles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation_dialog.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "query/tests/server_names.h"
#include "tests/support/api_fixture.h"

std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

// A result table as far as the titles see it: a heading window per column.
LRESULT CALLBACK TableProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == TBLM_GETCOLUMNWINDOW && (w & 0x8000)) return reinterpret_cast<LRESULT>(GetDlgItem(h, int(w & 0x7FFF) + 1));
  return DefWindowProc(h, m, w, l);
}

class ColumnTitles : public qrytest::ServerNamesTest {
 protected:
};

TEST_P(ColumnTitles, RebuiltFromTheHeadingsOfEveryResultColumn) {
  QueryDocument doc{};
  doc.connectionCursor = a_;
  doc.serverType = WORD(DBCNSERVERTYPEFROMCURSOR(a_));
  doc.tables = Names({"EMP", "DEPT"});
  doc.selectedColumns = Names({"EMP.NAME", "SALARY"});
  doc.sortList = Names({"DEPT.NAME", "ASC"}, true);  // joins the select list behind the chosen ones
  doc.columnTitles = Names({"OLD", "Old"});
  HGLOBAL select = QryBuildSelect(nullptr, &doc, TRUE, TRUE, TRUE);
  ASSERT_TRUE(select);
  doc.resultColumns = DBTLSELECTDESCRIBE(nullptr, a_, static_cast<LPCSTR>(GlobalLock(select)), 0);
  GlobalUnlock(select);
  GlobalFree(select);
  ASSERT_TRUE(doc.resultColumns);
  ASSERT_EQ(TBLCOLARRAYSIZE(doc.resultColumns), 3);

  WNDCLASS wc{};
  wc.lpfnWndProc = TableProc;
  wc.lpszClassName = "QryTitlesTable";
  RegisterClass(&wc);
  HWND table = CreateWindow("QryTitlesTable", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  const char* headings[] = {"Employee", "", "A heading of more than thirty-seven characters"};
  for (int i = 0; i < 3; ++i)
    CreateWindow("STATIC", headings[i], WS_CHILD, 0, 0, 10, 10, table, reinterpret_cast<HMENU>(uintptr_t(i + 1)),
                 nullptr, nullptr);

  HGLOBAL titles = QryRebuildTitles(table, &doc);
  ASSERT_TRUE(titles);
  EXPECT_EQ(HGLOBAL(doc.columnTitles), titles);
  std::vector<std::string> expected = {N("EMP.NAME"), "Employee", N("EMP.SALARY"), " ", N("DEPT.NAME"), headings[2]};
  EXPECT_EQ(QryStrBlockStrings(titles), expected);
  DWORD reserved = 1;
  for (size_t i = 0; i < expected.size(); i += 2)
    reserved += DWORD(expected[i].size() + 2 + std::max<size_t>(expected[i + 1].size() + 1, 37));
  EXPECT_GE(GlobalSize(titles), reserved);

  // The lookup finds them by the bare name where it is unique.
  QryDocumentFields fields(&doc);
  std::string title;
  EXPECT_TRUE(QryColumnTitle(nullptr, fields.fields(), titles, N("SALARY").c_str(), title));
  EXPECT_EQ(title, " ");
  EXPECT_TRUE(QryColumnTitle(nullptr, fields.fields(), titles, N("DEPT.NAME").c_str(), title));
  EXPECT_EQ(title, headings[2]);

  DestroyWindow(table);
  DBTLDUMPCOLUMNARRAY(doc.resultColumns);
  QryFreeTableColumns(fields.fields());
  for (Handle16<HGLOBAL>* h : {&doc.tables, &doc.selectedColumns, &doc.sortList, &doc.columnTitles,
                               &doc.effectiveSelectList})
    if (*h) GlobalFree(*h);
}

TEST_P(ColumnTitles, FailedDescriptionReportsItsErrorAndTriesAgainNextTime) {
  QueryDocument doc{};
  doc.connectionCursor = a_;
  doc.serverType = WORD(DBCNSERVERTYPEFROMCURSOR(a_));
  doc.tables = Names({"EMP", "NOSUCH"});
  qryModule.creationFailed = FALSE;
  QryDocumentFields fields(&doc);
  std::string table = "x";
  int error = 0;
  // The refused statement goes to the user with the place of the error.
  namespace au = win::automation;
  au::ClearDialogs();
  std::string shown;
  au::AnswerDialog("ErrPos", [&](HWND d) {
    shown = au::FieldText(d, 10);
    au::PressButton(d, IDOK);
  });
  EXPECT_FALSE(QryResolveColumnTable(nullptr, fields.fields(), "NAME", table, false, &error));
  for (char& c : shown) c = char(toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(shown.find("NOSUCH"), std::string::npos) << shown;
  EXPECT_EQ(table, "");
  EXPECT_NE(error, 0);
  EXPECT_TRUE(qryModule.creationFailed);
  qryModule.creationFailed = FALSE;
  // The failed table keeps no array, so the next resolution describes it again.
  ASSERT_TRUE(*fields.fields().tableColumnArrays);
  auto* slots = static_cast<WORD*>(QryArrayLock(*fields.fields().tableColumnArrays, 1));
  EXPECT_EQ(*slots, 0);
  QryArrayUnlock(*fields.fields().tableColumnArrays);
  QryFreeTableColumns(fields.fields());
  GlobalFree(doc.tables);
}

INSTANTIATE_TEST_SUITE_P(Both, ColumnTitles,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
