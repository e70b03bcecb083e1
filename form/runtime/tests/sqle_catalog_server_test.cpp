// The catalogue and the SELECT class together on the suite's private PostgreSQL server,
// over tables of two creators (office.customers and sales.regions): the catalogue describes
// each table with its own statement, so each entry's columns are its own table's; and a
// SELECT over both tables writes each column reference with the creator of its own table
// (a reference to regions under office would not describe at all).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "form/core/form_internal.h"
#include "form/runtime/sqle_catalog.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/automation.h"
#include "tests/support/pg_server.h"

namespace {

std::string List(std::vector<std::string> items) {
  std::string out;
  for (const std::string& i : items) out += i + '\0';
  return out + '\0';
}

struct Definition {
  std::string tables, columns;
};

LRESULT Owner(SqleStatement* s, LPARAM data, WORD notification, LPARAM p1, LPARAM p2) {
  if (notification == SQLEN_GETDEFINITION) {
    auto* def = reinterpret_cast<const Definition*>(data);
    auto* d = reinterpret_cast<SqleDefinition*>(p1);
    d->tables = def->tables.data();
    d->tablesLength = static_cast<WORD>(def->tables.size());
    d->columns = def->columns.data();
    d->columnsLength = static_cast<WORD>(def->columns.size());
    return 1;
  }
  if (notification == SQLEN_BINDCOLUMN) return 1;
  return SQLEDEFOBJECTPROC(s, data, notification, p1, p2);
}

struct TwoCreators : ::testing::Test {
  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    std::filesystem::create_directories(tmp + "/config");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    auto& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formrt_creators; CREATE DATABASE formrt_creators;"));
    ASSERT_TRUE(server.Psql("CREATE SCHEMA office; CREATE SCHEMA sales;"
                            "CREATE TABLE office.customers (custno INTEGER PRIMARY KEY, company VARCHAR(40) NOT NULL,"
                            " region SMALLINT);"
                            "CREATE TABLE sales.regions (region SMALLINT PRIMARY KEY, name VARCHAR(20), share DECIMAL(5,2));"
                            "INSERT INTO office.customers VALUES (1, 'Nord AG', 7), (2, 'Sued GmbH', 8);"
                            "INSERT INTO sales.regions VALUES (7, 'Nord', 1.5), (8, 'Sued', 2.25);",
                            "formrt_creators"));
    std::ofstream(tmp + "/config/ORVEK.INI")
        << "[Databases]\nCREATORS=postgres:" << server.ConnInfo("formrt_creators") << "\n";
    // A name written under the wrong creator fails the test, not the run.
    win::automation::AnswerMessageBox("does not exist", IDOK, -1);
    ASSERT_TRUE(SqleInit(FormModuleInstance()));
    SqleConnectionInfo login{};
    lstrcpy(login.database, "CREATORS");
    lstrcpy(login.user, "postgres");
    connection = SqleAddConnection(&login);
    ASSERT_NE(connection, 0);
  }
  void TearDown() override {
    catalog = SqleFreeCatalog(catalog);
    SqleRemoveConnection(connection);
    win::automation::ClearAnswers();
    win::automation::ClearMessageBoxes();
  }
  WORD connection = 0;
  FormCatalog* catalog = nullptr;
};

TEST_F(TwoCreators, EachTableDescribedUnderItsOwnCreator) {
  ASSERT_TRUE(SqleBuildCatalog(nullptr, &catalog, nullptr, "office.customers\0sales.regions\0", connection));
  struct Case {
    const char *table, *column;
    LONG type;
  } cases[] = {
      {"office.customers", "company", DBTYPE_VARCHAR}, {"sales.regions", "share", DBTYPE_DECIMAL},
      {"sales.regions", "region", DBTYPE_SMALLINT},    {"office.customers", "share", 0},
      {"sales.regions", "company", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SqleGetColumnInfo(catalog, c.table, c.column, SQLE_COLINFO_TYPE), c.type) << c.table << " " << c.column;
  // Each table's key is its own primary key, named as its columns are.
  for (const char* table : {"office.customers", "sales.regions"}) {
    HGLOBAL key = SqleGetTableUpdateKey(catalog, table);
    ASSERT_NE(key, nullptr) << table;
    EXPECT_EQ(HIWORD(QryArrayGetDims(key)), 1) << table;
  }
  EXPECT_EQ(SqleGetColumnInfo(catalog, "sales.regions", "region", SQLE_COLINFO_FLAGS) & TCF_KEY2, TCF_KEY2);
  EXPECT_EQ(SqleGetColumnInfo(catalog, "office.customers", "region", SQLE_COLINFO_FLAGS) & TCF_KEY2, 0);
}

TEST_F(TwoCreators, AColumnReferenceTakesTheCreatorOfItsOwnTable) {
  Definition def{List({"office.customers", "sales.regions"}), List({"customers.company", "regions.name"})};
  SqleStatementDesc desc{nullptr, SQLEF_KEEPNAMES, SQLE_SOURCE_AUX, reinterpret_cast<LPARAM>(&def), Owner, connection,
                         "SELECT", nullptr};
  SqleStatement* s = SqleCreateStatement(&desc);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SqleRun(s, SQLE_STEPS_REQUERY));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  ASSERT_TRUE(columns);
  ASSERT_EQ(TBLCOLARRAYSIZE(columns), 2);
  EXPECT_EQ(TBLCOLARRAYDREF(columns, 1)->type, DBTYPE_VARCHAR);
  int rows = 0;
  for (BOOL row = SqleFetchFirst(s); row; row = SqleFetchNext(s)) ++rows;
  EXPECT_EQ(rows, 4);  // the cross product: no join condition was given
  EXPECT_TRUE(SqleDestroyStatement(s));
}

}  // namespace
