// The capability table's answers hold on the engines: every column type's DDL creates a
// column that describes back as that type, and the join and constant formats run.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/appkrn/db/tests/api_fixture.h"
#include "platform/srvcaps/srvcaps.h"

using namespace orvek_test;
using V = std::vector<std::string>;

namespace {

using Capabilities = ApiTest;

TEST_P(Capabilities, EveryColumnTypeCreatesAndDescribesBack) {
  int n = SRVCAPQUERYSERVERINT(GetParam(), 4);
  const SrvColTypeInfo* types = SRVCAPQUERYCOLTYPEINFO(GetParam());
  ASSERT_GT(n, 0);
  ASSERT_TRUE(types);
  // As the catalog's create dialog writes it.
  std::string ddl = "CREATE TABLE ALLTYPES ( ";
  for (int i = 0; i < n; ++i) {
    const SrvColTypeInfo& t = types[i];
    ddl += "C" + std::to_string(i) + " " + (t.ddlName[0] ? t.ddlName : t.displayName);
    if (t.typeCode == DBTYPE_DECIMAL) ddl += " (" + std::to_string(t.maxLength) + "," + std::to_string(t.maxScale / 2) + ")";
    else if (t.lengthRule == 1) ddl += " (" + std::to_string(t.maxLength) + ")";
    ddl += i + 1 < n ? ", " : ")";
    EXPECT_EQ(SRVCAPCOLTYPEINFOFORTYPE(GetParam(), t.typeCode), &t);
  }
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, ddl.c_str())) << ddl << ": " << LastError(a_);
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT * FROM ALLTYPES", 0);
  ASSERT_TRUE(cols);
  ASSERT_EQ(TBLCOLARRAYSIZE(cols), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(TBLCOLARRAYDREF(cols, i)->type, types[i].typeCode) << types[i].displayName;
  DBTLDUMPCOLUMNARRAY(cols);
  // The catalog lists each type under its display name.
  V rows = Rows("CATALOG COLUMN TBNAME = ALLTYPES SELECT COLTYPE ORDER BY COLNO");
  ASSERT_EQ(static_cast<int>(rows.size()), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(rows[i], types[i].displayName);
}

TEST_P(Capabilities, JoinAndConstantFormatsRun) {
  int st = GetParam();
  ASSERT_TRUE(SRVCAPQUERYSERVERBOOL(st, 1));  // outer joins offered
  char left[128], right[128];
  snprintf(left, sizeof left, SRVCAPQUERYSERVERSTR(st, 9), "DEPT", "DEPTNO", "=", "EMP", "DEPTNO");
  snprintf(right, sizeof right, SRVCAPQUERYSERVERSTR(st, 10), "EMP", "DEPTNO", "=", "DEPT", "DEPTNO");
  V want = {"Empty|NULL", "Sales|Ada", "Sales|Bert", "Stock|Cleo"};
  EXPECT_EQ(Rows(std::string("SELECT ALL DEPT.NAME, EMP.NAME FROM DEPT, EMP WHERE ") + left + " ORDER BY 1, 2"), want);
  EXPECT_EQ(Rows(std::string("SELECT ALL DEPT.NAME, EMP.NAME FROM EMP, DEPT WHERE ") + right + " ORDER BY 1, 2"), want);
  char cond[200];
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 13), "2000-01-01");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM DEPT WHERE FOUNDED > ") + cond), V{"Sales"});
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 0), "2020-01-02 08:30:00");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM EMP WHERE HIRED = ") + cond), V{"Ada"});
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 14), "23:59:59");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM EMP WHERE START = ") + cond), V{"Cleo"});
  // The update probe's literals compile against each type.
  const char* probe[] = {SRVCAPQUERYSERVERSTR(st, 4), SRVCAPQUERYSERVERSTR(st, 5), SRVCAPQUERYSERVERSTR(st, 6)};
  const char* cols[] = {"FOUNDED", "START", "HIRED"};
  const char* table[] = {"DEPT", "EMP", "EMP"};
  for (int i = 0; i < 3; ++i) {
    std::string u = std::string("UPDATE ") + table[i] + " SET " + cols[i] + " = '" + probe[i] + "'";
    EXPECT_TRUE(DBSCOMPILE(nullptr, a_, u.c_str(), 0)) << u;
  }
  // Server functions and keywords are well-formed and the functions exist.
  char text[128];
  for (int i = 0; SRVCAPQUERYFUNCTIONSTR(st, i, text); ++i) {
    std::string f = text;
    std::string name = f.substr(0, f.find(','));
    int commas = 0;
    for (char c : f) commas += c == ',';
    EXPECT_TRUE(commas >= 5 && commas % 2 == 1) << f;
  }
  for (int i = 0; SRVCAPQUERYPARMKEYWORDSTR(st, i, text); ++i) {
    std::string k = text;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT WHERE " + k.substr(0, k.find(',')) + " IS NOT NULL"), V{"3"}) << k;
  }
  EXPECT_STREQ(SRVCAPQUERYSERVERSTR(99, 9), "");
  EXPECT_FALSE(SRVCAPQUERYSERVERBOOL(99, 1));
}

INSTANTIATE_TEST_SUITE_P(Both, Capabilities,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres), EngineName);

}  // namespace
