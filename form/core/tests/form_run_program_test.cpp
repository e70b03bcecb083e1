// The sample form opened for data entry through the program, on DEMO and on a PostgreSQL
// copy: it opens browsing on the first employee with the salary and the hiring date in the
// program's formats, and the fields follow the moves to the next, previous and last row.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_placeholders.h"
#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {


// Data entry needs every service of its switch; a form that must open in it is refused
// until then.
bool DataEntryBuilt() {
  for (const FormPlaceholder* p = FormPlaceholders(); p->name; ++p)
    if (!std::strcmp(p->name, "FrtUpdateFieldStates") || !std::strcmp(p->name, "FrtListTableWindows")) return false;
  return true;
}

struct FormRunProgram : formtest::ProgramTest {
  void SetUp() override {
    if (!DataEntryBuilt()) GTEST_SKIP() << "data entry is not built yet";
    ProgramTest::SetUp();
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
  CopyDemoSample();
  Run("", "open EMPLOYEES.JFM\n" + Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7236\n" +
              Row("1002", "Moreau 2", "17.07.2010", "2.374,5") + "menu 7234\n" +
              Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7238\n" + "assert-text object:EMPNO \"1060\"\n");
}

TEST_F(FormRunProgram, TheSampleFormBrowsesAPostgresCopy) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formrun",
      "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL),"
      " (1002, 'Moreau 2', 'Clara', 30, 1001, '2010-07-17', 2374.50, NULL),"
      " (1003, 'Novak 3', NULL, 40, 1001, '2010-10-22', 12511.75, '200033');",
      &ini));
  std::string login = formtest::kPostgresLogin;
  Run(ini, login + "open EMPLOYEES.JFM\n" + Row("1001", "Keller 1", "11.04.2010", "2.237,25") + "menu 7236\n" +
               Row("1002", "Moreau 2", "17.07.2010", "2.374,5") + "menu 7238\n" +
               Row("1003", "Novak 3", "22.10.2010", "12.511,75") + "menu 7234\n" +
               "assert-text object:EMPNO \"1002\"\n");
}

}  // namespace
