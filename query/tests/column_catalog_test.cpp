// The column catalogue: listing a table's columns, table names, formula texts of result
// columns.
#include "query/column_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/str_block.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "tests/support/api_fixture.h"

namespace {

// Checks the catalogue functions against real descriptions from both SQLite and PostgreSQL, apart
// from the name comparison, which needs no connection. The Catalog fixture opens no cache itself:
// it gives q empty handles and a table list of EMP and DEPT, and the calls under test fill in the
// rest. Tests add an expression context or selected columns where needed. TearDown frees the
// context, caches and table list, while selected columns and results are freed by the test that
// made them.
TEST(ColumnCatalog, SameTableIgnoresTheUsersOwnOwner) {
  QryQueryFields q;
  q.user = "SYSADM";
  EXPECT_TRUE(QrySameTable(q, "SYSADM.EMP", "EMP"));
  // The owner is compared without regard to case, so sysadm matches the user SYSADM.
  EXPECT_TRUE(QrySameTable(q, "sysadm.EMP", "EMP"));
  EXPECT_FALSE(QrySameTable(q, "OTHER.EMP", "EMP"));
  EXPECT_FALSE(QrySameTable(q, "EMP", "DEPT"));
}

class Catalog : public orvek_test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    q.connectionCursor = a_;
    q.serverType = DBCNSERVERTYPEFROMCURSOR(a_);
    q.tableColumnArrays = &arrays;
    q.effectiveSelectList = &effective;
    q.tables = QryStrBlockAppend(QryStrBlockAppend(QryStrBlockCreate(), N("EMP").c_str()), N("DEPT").c_str());
  }
  void TearDown() override {
    if (q.exprContext) XEVDESTROYEC(q.exprContext);
    QryFreeTableColumns(q);
    GlobalFree(q.tables);
    if (effective) GlobalFree(effective);
    ApiTest::TearDown();
  }
  // PostgreSQL folds unquoted names to lower case, so expected names are lowered for it and left
  // alone for SQLite. The cast matters because tolower is undefined for negative char values.
  std::string N(std::string s) {
    if (pg())
      for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
  }
  QryQueryFields q;
  // q holds only pointers to these handles, so they live in the fixture beside it.
  Handle16<HGLOBAL> arrays{nullptr}, effective{nullptr};
};

TEST_P(Catalog, ListsTheColumnsTheFlagsKeep) {
  HWND list = CreateWindow("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  auto items = [&] {
    std::vector<std::string> out;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char b[80] = "";
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(b));
      out.push_back(N(b));
    }
    return out;
  };
  ASSERT_EQ(QryListTableColumns(list, nullptr, q, N("DEPT").c_str(), false, 0), 0);
  EXPECT_EQ(items(), (std::vector<std::string>{N("DEPTNO"), N("NAME"), N("BUDGET"), N("FOUNDED")}));
  // The list still holds the four DEPT rows here; the count of 8 below shows that a new listing
  // replaces them instead of adding to them.
  ASSERT_EQ(QryListTableColumns(list, nullptr, q, N("EMP").c_str(), false, QRY_LIST_NOLONG | QRY_LIST_NOSYSTEM), 0);
  std::vector<std::string> emp = items();
  EXPECT_EQ(emp.size(), 8u);  // NOTES, the long column, left out
  EXPECT_EQ(std::count(emp.begin(), emp.end(), N("NOTES")), 0);
  // LOG is not in q.tables, and the listing is expected to refuse it with -1.
  EXPECT_EQ(QryListTableColumns(list, nullptr, q, "LOG", false, 0), -1);
  DestroyWindow(list);
}

TEST_P(Catalog, FormulaColumnsOfTheResultGetTheirText) {
  q.exprContext = QryCreateExprContext(nullptr, q, true, true);
  ASSERT_TRUE(q.exprContext);
  EXPRERROR error{};
  // Defines the formula Raised in the context, which lets the select list below use it as
  // Raised().
  ASSERT_TRUE(XEVPARSESTRING(q.exprContext, "SALARY + 1", "Raised", &error, nullptr)) << error.message;
  q.selectedColumns = QryStrBlockAppend(QryStrBlockAppend(QryStrBlockCreate(), N("EMP.NAME").c_str()), "Raised()");
  HGLOBAL select = QryBuildSelect(nullptr, &q, TRUE, TRUE, TRUE);
  ASSERT_TRUE(select);
  HTBLCOLARRAY result = DBTLSELECTDESCRIBE(nullptr, a_, static_cast<LPCSTR>(GlobalLock(select)), 0);
  GlobalUnlock(select);
  GlobalFree(select);
  ASSERT_TRUE(result);
  QryAttachFormulaTexts(q, result, effective);
  // Column 0 is the plain EMP.NAME and gets no text; column 1 is the formula and does.
  EXPECT_FALSE(TBLCOLARRAYDREF(result, 0)->formulaText);
  HGLOBAL text = TBLCOLARRAYDREF(result, 1)->formulaText;
  ASSERT_TRUE(text);
  EXPECT_EQ(N(static_cast<const char*>(GlobalLock(text))), N("((SALARY + 1))"));
  GlobalUnlock(text);
  GlobalFree(text);
  // The text was freed just above, so the pointer is cleared before the array is dumped and no
  // stale handle stays in it.
  TBLCOLARRAYLOCK(result, 1)->formulaText = nullptr;
  TBLCOLARRAYUNLOCK(result);
  DBTLDUMPCOLUMNARRAY(result);
  GlobalFree(q.selectedColumns);
}

TEST_P(Catalog, ContextOfADocumentLeadsBackToIt) {
  QueryDocument doc{};
  doc.connectionCursor = a_;
  doc.serverType = WORD(q.serverType);
  // The block destroys the context and ends the field view before the borrowed table list is taken
  // out of doc.
  doc.tables = q.tables;
  {
    QryDocumentFields fields(&doc);
    HEXPRCTX context = QryCreateExprContext(nullptr, fields.fields(), true, false);
    ASSERT_TRUE(context);
    EXPECT_EQ(XEVGETUSERLONG(context), reinterpret_cast<LPARAM>(&doc));
    XEVDESTROYEC(context);
  }
  doc.tables = nullptr;  // the fixture's
}

INSTANTIATE_TEST_SUITE_P(Both, Catalog, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
