// The sample form opened for data entry through the program, on DEMO and on a PostgreSQL
// copy: it opens browsing on the first employee with the salary and the hiring date in the
// program's formats, and the fields follow the moves to the next, previous and last row.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_placeholders.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

// Data entry needs every service of its switch; a form that must open in it is refused
// until then.
bool DataEntryBuilt() {
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    if (!std::strcmp(p->name, "FrtUpdateFieldStates") || !std::strcmp(p->name, "FrtListTableWindows")) return false;
  return true;
}

struct FormRunProgram : ::testing::Test {
  std::string build, tmp;
  void SetUp() override {
    build = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    if (!DataEntryBuilt()) GTEST_SKIP() << "data entry is not built yet";
    tmp = Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
  }
  // Every field of a row: number, name, hiring date, salary.
  static std::string Row(const char* number, const char* name, const char* hired, const char* salary) {
    return std::string("assert-text object:EMPNO \"") + number + "\"\n" + "assert-text object:LASTNAME \"" + name +
           "\"\n" + "assert-text object:HIRED \"" + hired + "\"\n" + "assert-text object:SALARY \"" + salary + "\"\n";
  }
  void Run(const std::string& ini, const std::string& script) {
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "run.script", script, &log), 0) << log;
  }
};

TEST_F(FormRunProgram, TheSampleFormBrowsesDemo) {
  std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
  Run("", "open EMPLOYEES.JFM\n" + Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7236\n" +
              Row("1002", "Moreau 2", "17.07.2010", "2.374,5") + "menu 7234\n" +
              Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7238\n" + "assert-text object:EMPNO \"1060\"\n");
}

TEST_F(FormRunProgram, TheSampleFormBrowsesAPostgresCopy) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formrun; CREATE DATABASE formrun;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, "
                          "FIRSTNAME VARCHAR(20), DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, "
                          "SALARY DECIMAL(9,2), PHONE CHAR(6));"
                          "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL),"
                          " (1002, 'Moreau 2', 'Clara', 30, 1001, '2010-07-17', 2374.50, NULL),"
                          " (1003, 'Novak 3', NULL, 40, 1001, '2010-10-22', 12511.75, '200033');",
                          "formrun"));
  std::string ini = "[Databases]\nPGDEMO=postgres:" + server.ConnInfo("formrun") + "\n";
  std::ofstream(tmp + "/config/ORVEK.INI") << ini;
  std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                     "/bin/make_sample_form' '" + tmp + "/EMPLOYEES.JFM' PGDEMO postgres --lower";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string login = "answer dialog LOGIN\n  press ok\nend\n";
  Run(ini, login + "open EMPLOYEES.JFM\n" + Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7236\n" +
               Row("1002", "Moreau 2", "17.07.2010", "2.374,5") + "menu 7238\n" +
               Row("1003", "Novak 3", "22.10.2010", "12.511,75") + "menu 7234\n" +
               "assert-text object:EMPNO \"1002\"\n");
}

}  // namespace
