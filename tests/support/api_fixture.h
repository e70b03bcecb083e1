// A registered test database on either engine, reached through the kernel's calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/numlib/numlib.h"
#include "tests/support/db_fixture.h"

namespace orvek_test {

// Errors seen by the kernel's error filter during a test.
inline std::vector<int>& SeenErrors() {
  static std::vector<int> v;
  return v;
}
// Messages the tests ask for (DBSERRORMSG) go to stderr instead of a box.
inline void ErrorToStderr(HWND, const char* message) { fprintf(stderr, "database error: %s\n", message); }
inline BOOL RecordError(HWND, DBCURSOR, int code) {
  SeenErrors().push_back(code);
  return TRUE;
}

class ApiTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    setenv("ORVEK_CONFIG_HOME", (TestTmp() + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    target_ = MakeFixture(GetParam(), "api");
    std::string def = (GetParam() == appkrn::db::kServerSqlite ? "sqlite:" : "postgres:") + target_.where;
    ASSERT_TRUE(DBSADDDATABASE(nullptr, "TESTDB", "TESTDB", def.c_str()));
    DBSERRORTOGGLE(0);
    appkrn::db::SetErrorBoxHook(ErrorToStderr);
    SeenErrors().clear();
    DBSSETERRORHANDLER(nullptr, RecordError);
    ASSERT_TRUE(Connect(&a_));
    ASSERT_TRUE(Connect(&b_));
  }
  void TearDown() override {
    if (a_) DBSDISCONNECT(a_);
    if (b_) DBSDISCONNECT(b_);
    DBSSETERRORHANDLER(nullptr, nullptr);
    appkrn::db::SetErrorBoxHook(nullptr);
  }
  bool pg() const { return GetParam() == appkrn::db::kServerPostgres; }
  // Another user writing while a query of ours is half read needs WAL on SQLite (in the
  // rollback journal a reader keeps writers out): the file is switched, as its owner may.
  void UseWal() {
    if (pg()) return;
    DBSDISCONNECT(a_);
    DBSDISCONNECT(b_);
    a_ = b_ = 0;
    ASSERT_TRUE(OtherExec("PRAGMA journal_mode=WAL"));
    ASSERT_TRUE(Connect(&a_));
    ASSERT_TRUE(Connect(&b_));
  }
  bool Connect(DBCURSOR* c) { return DBCNCONNECT(nullptr, c, "TESTDB", pg() ? "postgres" : "SYSADM", ""); }
  // Another user: a connection of its own, outside the kernel.
  std::unique_ptr<appkrn::db::Connection> Other() { return OpenTarget(target_); }
  bool OtherExec(const std::string& sql) {
    auto c = Other();
    appkrn::db::DbError err;
    bool ok = c && c->Exec(sql, err);
    EXPECT_TRUE(ok) << sql << ": " << err.message;
    return ok;
  }
  // A column record's value as text ("NULL" for none).
  static std::string Value(const TblColumn* c) {
    if (c->valueLen == 0xFFFF) return "NULL";
    if (c->type == DBTYPE_VARCHAR || c->type == DBTYPE_CHAR || c->type == DBTYPE_LONGVARCHAR)
      return reinterpret_cast<const char*>(c->buffer);
    const DbNumber* n = reinterpret_cast<const DbNumber*>(c->buffer);
    if (c->type >= DBTYPE_DATE) {
      int y, mo, d, h, mi, s, us;
      if (!NumToDateTime(n, &y, &mo, &d, &h, &mi, &s, &us)) return "BADDATE";
      char b[40];
      if (c->type == DBTYPE_DATE) snprintf(b, sizeof b, "%04d-%02d-%02d", y, mo, d);
      else if (c->type == DBTYPE_TIME) snprintf(b, sizeof b, "%02d:%02d:%02d", h, mi, s);
      else snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      return b;
    }
    char b[NUM_TEXT_MAX];
    return NumToText(n, b, sizeof b) ? b : "BADNUMBER";
  }
  // Every row of a SELECT as "v1|v2|...", through compile, describe and fetch.
  std::vector<std::string> Rows(const std::string& sql, DBCURSOR c = 0) {
    if (!c) c = a_;
    std::vector<std::string> rows;
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, c, sql.c_str(), 1);
    EXPECT_TRUE(cols) << sql << ": " << LastError(c);
    if (!cols) return rows;
    EXPECT_TRUE(DBTLPREPARE(nullptr, c, cols, 0));
    EXPECT_TRUE(DBSEXECUTE(nullptr, c)) << sql << ": " << LastError(c);
    int n = TBLCOLARRAYSIZE(cols);
    while (DBSFETCH(nullptr, c) == 0) {
      std::string r;
      for (int i = 0; i < n; ++i) r += (i ? "|" : "") + Value(TBLCOLARRAYDREF(cols, i));
      rows.push_back(r);
    }
    DBTLDUMPCOLUMNARRAY(cols);
    return rows;
  }
  static std::string LastError(DBCURSOR c) {
    DBSERRORMSG(nullptr, c);  // the message, on stderr
    int code = 0, pos = -1;
    DBSERROR(nullptr, c, &code);
    DBSERRORPOS(nullptr, c, &pos);
    return "error " + std::to_string(code) + " at " + std::to_string(pos);
  }
  EngineTarget target_;
  DBCURSOR a_ = 0, b_ = 0;
};

}  // namespace orvek_test
