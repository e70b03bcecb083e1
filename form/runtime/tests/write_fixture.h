// The writing classes' fixture: the PAIRS table (a two-column key) on either engine, a
// form query over it with its row cache, and writing statements of a class over that query.
// SQLite finds rows by ROWID, PostgreSQL by the form's stored key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/tests/stand_in_classes.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "tests/support/api_fixture.h"

namespace formtest {
using orvek_test::ApiTest;
using V = std::vector<std::string>;

struct Owner {
  std::string tables, columns;
  SqleStatement* source = nullptr;  // for the writing statements
  std::string key;                  // their stored key section
  bool keyless = false;             // none at all (a form that stores no keys)
};

inline LRESULT OwnerProc(SqleStatement*, LPARAM data, WORD notification, LPARAM p1, LPARAM p2) {
  auto* owner = reinterpret_cast<Owner*>(data);
  if (notification == SQLEN_BINDCOLUMN) return 1;
  if (notification != SQLEN_GETDEFINITION) return 0;
  if (p2 == SQLE_DEFINE_SOURCE) {
    auto* def = reinterpret_cast<SqleSourceDefinition*>(p1);
    def->source = owner->source;
    def->storedKey = owner->key.empty() ? nullptr : owner->key.data();
    def->storedKeyLength = static_cast<WORD>(owner->key.size());
    return 1;
  }
  auto* def = reinterpret_cast<SqleDefinition*>(p1);
  def->tables = owner->tables.data();
  def->tablesLength = static_cast<WORD>(owner->tables.size());
  def->columns = owner->columns.data();
  def->columnsLength = static_cast<WORD>(owner->columns.size());
  return 1;
}

inline std::string List(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& i : items) out += i + '\0';
  return out + '\0';
}

class WriteFixture : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
    appkrn::table::RegisterTableClasses();
    for (const char* sql :
         {"CREATE TABLE PAIRS (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL, NAME VARCHAR(60), "
          "SALARY DECIMAL(10,2), HIRED DATE, PRIMARY KEY (A, B))",
          "INSERT INTO PAIRS VALUES (1, 'x', 'Ada', 100, '2020-01-02')",
          "INSERT INTO PAIRS VALUES (1, 'y', 'Bob', 200, '2021-03-04')",
          "INSERT INTO PAIRS VALUES (2, 'x', 'Cy', 300, NULL)", "CREATE TABLE OTHER (A INTEGER)"})
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql)) << sql << ": " << LastError(a_);
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    window_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, pg() ? "postgres" : "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
    win::automation::ClearMessageBoxes();
  }
  void TearDown() override {
    for (auto it = statements_.rbegin(); it != statements_.rend(); ++it) SqleDestroyStatement(*it);
    SqleRemoveConnection(connection_);
    if (root_) FomDestroyObject(root_);
    DestroyWindow(window_);
    CacheTerminate();
    win::automation::ClearAnswers();
    ApiTest::TearDown();
  }
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::string Table() const { return pg() ? "public.pairs" : "SYSADM.PAIRS"; }
  // The form's stored key of PAIRS: (A, B), or none at all.
  std::string Key(bool none = false) const {
    if (none) return std::string("\0\0", 2);
    return std::string("\2\0", 2) + Table() + '\0' + N("A") + '\0' + Table() + '\0' + N("B") + '\0';
  }

  // The form query over PAIRS (or the tables given) with its row cache, run.
  SqleStatement* Source(Owner* owner, std::string tables = "", std::string columns = "") {
    owner->tables = tables.empty() ? List({Table()}) : tables;
    std::string t = N("PAIRS") + ".";
    owner->columns =
        columns.empty() ? List({t + N("A"), t + N("B"), t + N("NAME"), t + N("SALARY"), t + N("HIRED")}) : columns;
    // A form's query: it selects the row identifier first where the server has one.
    if (!form_) {
      formtest::RegisterStandInClasses();
      root_ = FomCreateObject("BaseForm", nullptr, FALSE);
      form_ = FomCreateObject("Form", root_, FALSE);
    }
    SqleStatementDesc d{window_, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(owner), OwnerProc, connection_,
                        "SELECT", form_};
    SqleStatement* s = SqleCreateStatement(&d);
    EXPECT_TRUE(s);
    if (!s) return nullptr;
    statements_.push_back(s);
    EXPECT_TRUE(SqleRun(s, SQLE_STEPS_RUN));
    EXPECT_TRUE(CacheCreate(s, nullptr, 0));
    CacheRestart(s->cacheId);
    return s;
  }
  // A writing statement of the class over the source: given as owner data where rows have
  // a row identifier, else through the owner's definition with the stored key.
  SqleStatement* Writer(const char* className, Owner* owner, SqleStatement* source) {
    owner->source = source;
    if (owner->key.empty() && pg() && !owner->keyless) owner->key = Key();
    WORD flags = pg() ? 0 : SQLEF_SOURCEGIVEN;
    LPARAM data = pg() ? reinterpret_cast<LPARAM>(owner) : reinterpret_cast<LPARAM>(source);
    SqleStatementDesc d{window_, flags, SQLE_SOURCE_FORM, data, pg() ? OwnerProc : SQLEDEFOBJECTPROC, connection_,
                        className, nullptr};
    SqleStatement* s = SqleCreateStatement(&d);
    EXPECT_TRUE(s) << className;
    if (s) {
      statements_.push_back(s);
      SqleAttachCache(s, source->cacheId);
    }
    return s;
  }
  WORD Colno(SqleStatement* source, const char* name) {
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
    std::string full = N("PAIRS") + "." + N(name);
    int i = DBTLFINDCOLUMN(columns, full.c_str());
    EXPECT_GE(i, 0) << full;
    return i < 0 ? 0 : TBLCOLARRAYDREF(columns, i)->colno;
  }
  // A cell the user typed.
  void Type(SqleStatement* source, LONG row, const char* column, const char* text) {
    ASSERT_TRUE(CacheMoveToRow(source->cacheId, row));
    WORD colno = Colno(source, column);
    ASSERT_TRUE(CacheSetCell(source->cacheId, row, colno, text, 0, 0));
    CacheSetCellModified(source->cacheId, colno, row, DBTYPE_VARCHAR, TRUE);
  }
  static std::string Text(SqleStatement* s) {
    LPCSTR text = SqleWriteText(s);
    if (!text) text = SqleInsertDeleteText(s);
    return text ? text : "<none>";
  }
  V Stored() { return Rows("SELECT A, B, NAME, SALARY, HIRED FROM PAIRS ORDER BY A, B", b_); }
  std::string Where(int first) const {
    if (!pg()) return " WHERE  ROWID = :" + std::to_string(first);
    return " WHERE public.pairs.a = :" + std::to_string(first) + " AND public.pairs.b = :" + std::to_string(first + 1);
  }

  HWND window_ = nullptr;
  FormObject *root_ = nullptr, *form_ = nullptr;
  WORD connection_ = 0;
  std::vector<SqleStatement*> statements_;
};

}  // namespace formtest
