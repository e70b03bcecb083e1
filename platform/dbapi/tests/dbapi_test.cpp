// DBAPI on the kernel's cursors: command types, bind counts, binds, plans and texts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dbapi/dbapi.h"
#include "platform/win/exports.h"
#include "platform/win/win_kernel.h"
#include "tests/support/api_fixture.h"

using namespace orvek_test;

namespace {

using Dbapi = ApiTest;

// Drives the DBAPI calls on a cursor that DBSCOMPILE has prepared, and compares what they report
// with the SQL that went in. The parameterised tests run once for each database engine listed at
// the end, whereas the export test needs no database and runs once. The bind test also executes
// its statement and reads the row back, which shows that both interfaces work on the same cursor.
TEST_P(Dbapi, CommandTypesAndBindCounts) {
  // The first statement has ':5' inside a quoted text, which must not count as a bind. The UPDATE
  // names :2 before :1 and still has two.
  struct { const char* sql; int type, binds; } cases[] = {
      {"SELECT NAME FROM EMP WHERE EMPNO = :1 AND NAME <> ':5'", DBCMD_SELECT, 1},
      {"INSERT INTO LOG (MSG, AT) VALUES (:1, :2)", DBCMD_INSERT, 2},
      {"UPDATE EMP SET NAME = :2 WHERE EMPNO = :1", DBCMD_UPDATE, 2},
      {"DELETE FROM LOG", DBCMD_DELETE, 0},
      {"COMMIT", DBCMD_COMMIT, 0},
      {"ROLLBACK", DBCMD_ROLLBACK, 0},
      {"CREATE INDEX LOG_AT ON LOG (AT)", DBCMD_CREATE, 0},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(DBSCOMPILE(nullptr, a_, c.sql, 0)) << c.sql;
    // Starting at 99 shows that an expected count of 0 was really written.
    BYTE type = 0, binds = 99;
    EXPECT_EQ(DbapiGetCommandType(a_, &type), 0);
    EXPECT_EQ(DbapiGetBindCount(a_, &binds), 0);
    EXPECT_EQ(type, c.type) << c.sql;
    EXPECT_EQ(binds, c.binds) << c.sql;
  }
  BYTE t;
  // Cursor 0 has no compiled statement to report on.
  EXPECT_NE(DbapiGetCommandType(0, &t), 0);
}

TEST_P(Dbapi, BindsThroughTheSameCursor) {
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "INSERT INTO LOG (MSG, AT) VALUES (:1, :2)", 0));
  DbNumber d;
  ASSERT_TRUE(NumFromDateTime(2021, 3, 4, 0, 0, 0, 0, &d));
  EXPECT_EQ(DbapiBindByNumber(a_, 1, "via dbapi", 0, 0, DBBIND_TEXT), 0);
  EXPECT_EQ(DbapiBindByNumber(a_, 2, d.data, d.len, 0, DBBIND_DATE), 0);
  // The statement has two binds, so number 3 must be refused, and the refusal must not keep the
  // statement from executing afterwards.
  EXPECT_NE(DbapiBindByNumber(a_, 3, "x", 0, 0, DBBIND_TEXT), 0);
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_));
  EXPECT_EQ(Rows("SELECT MSG, AT FROM LOG WHERE MSG = 'via dbapi'"), std::vector<std::string>{"via dbapi|2021-03-04"});
}

TEST_P(Dbapi, PlansAndErrorTexts) {
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, "SELECT * FROM EMP WHERE NAME = :1", 0));
  char plan[2048];
  ASSERT_EQ(DbapiGetPlan(a_, plan, sizeof plan), 0);
  EXPECT_NE(strchr(plan, '\n'), nullptr);
  char tiny[8];
  ASSERT_EQ(DbapiGetPlan(a_, tiny, sizeof tiny), 0);
  // Exactly 7 characters show that a long plan is cut to the buffer and still terminated.
  EXPECT_EQ(strlen(tiny), 7u);
  char text[DBAPI_ERRORTEXT_SIZE];
  // 12345 has no text of its own and takes the general message.
  for (int code : {DBERR_PASTEND, DBERR_NOTFOUND, DBERR_DUPLICATE, DBERR_ROWCHANGED, DBERR_LOCKED, 12345}) {
    ASSERT_EQ(DbapiGetErrorText(code, text), 0);
    EXPECT_GT(strlen(text), 5u) << code;
  }
}

TEST(DbapiExports, FoundByOrdinalAndName) {
  HINSTANCE lib = LoadLibrary("dbapi");
  ASSERT_TRUE(lib);
  EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(13)), win::AsFarProc(&DbapiGetCommandType));
  EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(26)), win::AsFarProc(&DbapiGetErrorText));
  // The lower-case name must find DbapiGetPlan, so lookup by name ignores case.
  EXPECT_EQ(GetProcAddress(lib, "dbapigetplan"), win::AsFarProc(&DbapiGetPlan));
  FreeLibrary(lib);
}

INSTANTIATE_TEST_SUITE_P(Both, Dbapi, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         EngineName);

}  // namespace
