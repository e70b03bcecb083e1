// The statement layer inside the kernel, on a copy of DEMO and on the suite's private
// PostgreSQL server: two form documents on one database share one connection id; reloading
// their tables with rebuild builds each form's catalogue (EMPLOYEES' columns, privileges
// and key as the server has them); a SELECT of this layer on that connection opens on a
// scroll cursor and moves through its rows; and once both forms are closed the database
// is free again: the server lists no session on it, sqlite3 can write the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/support/pg_server.h"

namespace {

namespace au = win::automation;

// The SELECT's owner: EMPNO and LASTNAME of EMPLOYEES in EMPNO order, the buffers kept.
struct Query {
  std::string tables, columns, order;
  std::map<std::string, const char*> buffers;
};

LRESULT QueryOwner(SqleStatement* s, LPARAM data, WORD notification, LPARAM p1, LPARAM p2) {
  auto* q = reinterpret_cast<Query*>(data);
  if (notification == SQLEN_GETDEFINITION) {
    auto* d = reinterpret_cast<SqleDefinition*>(p1);
    d->tables = q->tables.data();
    d->tablesLength = static_cast<WORD>(q->tables.size());
    d->columns = q->columns.data();
    d->columnsLength = static_cast<WORD>(q->columns.size());
    d->order = q->order.data();
    d->orderLength = static_cast<WORD>(q->order.size());
    return 1;
  }
  if (notification == SQLEN_BINDCOLUMN) {
    q->buffers[reinterpret_cast<LPCSTR>(p2)] = reinterpret_cast<const char*>(p1);
    return 1;
  }
  return SQLEDEFOBJECTPROC(s, data, notification, p1, p2);
}

std::string List(std::vector<std::string> items) {
  std::string out;
  for (const std::string& i : items) out += i + '\0';
  return out + '\0';
}

class FormConnections : public formtest::FormInFrame, public ::testing::WithParamInterface<bool> {
 protected:
  bool pg() const { return GetParam(); }
  std::string Name(std::string upper) const {
    if (pg())
      for (char& c : upper) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return upper;
  }

  void SetUp() override {
    build = getenv("ORVEK_BUILD_DIR");
    tmp = std::string(getenv("ORVEK_TEST_TMP")) + (pg() ? "/pg" : "/sqlite");
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::string form = build + "/samples/forms/EMPLOYEES.JFM";
    if (pg()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formrt_sessions; CREATE DATABASE formrt_sessions;"));
      ASSERT_TRUE(server.Psql("CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, "
                              "FIRSTNAME VARCHAR(20), DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, "
                              "SALARY DECIMAL(9,2), PHONE CHAR(6)); INSERT INTO EMPLOYEES (EMPNO, LASTNAME) VALUES "
                              "(3, 'Cleve'), (1, 'Adler'), (2, 'Berg');",
                              "formrt_sessions"));
      std::ofstream(tmp + "/config/ORVEK.INI")
          << "[Databases]\nPGDEMO=postgres:" << server.ConnInfo("formrt_sessions") << "\n";
      form = tmp + "/made.JFM";
      std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                         "/bin/make_sample_form' '" + form + "' PGDEMO postgres --lower";
      ASSERT_EQ(std::system(make.c_str()), 0);
      au::AnswerDialog("LOGIN", [](HWND d) { au::PressButton(d, IDOK); }, -1);
    } else {
      std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
      std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n";
    }
    std::filesystem::copy_file(form, tmp + "/A.JFM");
    std::filesystem::copy_file(form, tmp + "/B.JFM");
    FormInFrame::SetUp();
  }
  std::string ConfigHome() override { return tmp + "/config"; }
  HWND MakeDocument() override { return Open("A.JFM"); }
  HWND Open(const char* file) {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/" + file).c_str());
    au::RunUntilIdle();
    return w;
  }

  std::string build, tmp;
};

TEST_P(FormConnections, TwoFormsShareAConnectionAndLeaveTheDatabaseFree) {
  HWND a = w, b = Open("B.JFM");
  ASSERT_TRUE(a && b);
  FormDocument* da = FormDocumentOf(a);
  FormDocument* db = FormDocumentOf(b);
  ASSERT_TRUE(da && db && da->form && db->form);
  ASSERT_NE(da->connection, 0);
  EXPECT_EQ(da->connection, db->connection);

  const std::string employees = Name("EMPLOYEES");
  for (FormDocument* d : {da, db}) {
    d->catalog = SqleFreeCatalog(d->catalog);
    ASSERT_TRUE(FrtReloadFormTables(d->documentWindow, TRUE));
    ASSERT_NE(d->catalog, nullptr);
    const SqleCatalogTable* t = SqleGetCatalogTable(d->catalog, employees.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columnCount, 8);
    EXPECT_EQ(t->access, 0x7F);  // a name without creator: every right
    EXPECT_EQ(t->readOnly, 0);
    EXPECT_EQ(SqleGetColumnInfo(d->catalog, employees.c_str(), "SALARY", SQLE_COLINFO_TYPE), DBTYPE_DECIMAL);
    EXPECT_EQ(SqleGetColumnInfo(d->catalog, employees.c_str(), "LASTNAME", SQLE_COLINFO_FLAGS) & TCF_NOTNULL,
              TCF_NOTNULL);
    LONG keyFlags = SqleGetColumnInfo(d->catalog, employees.c_str(), "EMPNO", SQLE_COLINFO_FLAGS) & TCF_KEY2;
    if (pg()) {
      // No row identifier: the primary key is the update key.
      ASSERT_NE(t->updateKey, nullptr);
      ASSERT_EQ(HIWORD(QryArrayGetDims(t->updateKey)), 1);
      EXPECT_STRCASEEQ(static_cast<const char*>(QryArrayLock(t->updateKey, 0)) + TDOC_KEYNAMEOFFSET, "EMPLOYEES.EMPNO");
      QryArrayUnlock(t->updateKey);
      EXPECT_EQ(keyFlags, TCF_KEY2);
    } else {
      EXPECT_EQ(t->updateKey, nullptr);  // rows are written by their ROWID
      EXPECT_EQ(keyFlags, 0);
    }
  }

  // A bound object takes the column's type and, for a text, its width: the length a typed
  // text is cut to. A DECIMAL(9,2)'s "1234567.89" keeps every digit (not cut to 2).
  struct Bound {
    const char* column;
    BYTE type, length;
  } bound[] = {{"SALARY", DBTYPE_DECIMAL, 0}, {"LASTNAME", DBTYPE_VARCHAR, 30}, {"PHONE", DBTYPE_CHAR, 6},
               {"HIRED", DBTYPE_DATE, 0}};
  for (const Bound& c : bound) {
    FormObject* column = FomCreateObject("Tabellenspalte", da->form, FALSE);
    ASSERT_NE(column, nullptr);
    FrtBindColumnType(column, employees.c_str(), Name(c.column).c_str());
    EXPECT_EQ(column->dataType, c.type) << c.column;
    EXPECT_EQ(column->columnLength, c.length) << c.column;
    FomDestroyObject(column);
  }

  // A SELECT of the layer on the forms' connection, in EMPNO order.
  const std::string empno = employees + "." + Name("EMPNO"), lastname = employees + "." + Name("LASTNAME");
  Query q{List({employees}), List({empno, lastname}), List({empno, "ASC"}), {}};
  SqleStatementDesc desc{a, 0, SQLE_SOURCE_AUX, reinterpret_cast<LPARAM>(&q), QueryOwner, da->connection,
                         "SELECT", da->form};
  SqleStatement* s = SqleCreateStatement(&desc);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(SqleRun(s, SQLE_STEPS_RUN));
  const char* lastnames = q.buffers[lastname];
  ASSERT_NE(lastnames, nullptr);
  std::vector<std::string> names;
  for (BOOL row = SqleFetchFirst(s); row; row = SqleFetchNext(s)) names.emplace_back(lastnames);
  if (pg()) {
    EXPECT_EQ(names, (std::vector<std::string>{"Adler", "Berg", "Cleve"}));
  } else {
    EXPECT_GT(names.size(), 2u);
  }
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(SqleFetchFirst(s));
  EXPECT_EQ(std::string(lastnames), names.front());
  EXPECT_TRUE(SqleDestroyStatement(s));

  SendMessage(a, KDM_CLOSE, 0, 0);
  SendMessage(b, KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  EXPECT_TRUE(appkrn::Documents().empty());
  if (pg()) {
    EXPECT_TRUE(orvek_test::PgServer::Shared().Psql(
        "DO $$ BEGIN IF (SELECT count(*) FROM pg_stat_activity WHERE datname = 'formrt_sessions') > 0 THEN "
        "RAISE EXCEPTION 'a session is left'; END IF; END $$;"))
        << "a session of the closed forms is left on the server";
  } else {
    std::string write = "sqlite3 '" + tmp + "/demo.sqlite' 'UPDATE EMPLOYEES SET PHONE = PHONE' 2>&1";
    EXPECT_EQ(std::system(write.c_str()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FormConnections, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
