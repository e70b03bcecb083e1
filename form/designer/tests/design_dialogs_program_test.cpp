// The design dialogs through the program, on the sample form EMPLOYEES.JFM on a copy of
// DEMO and on PostgreSQL. In design mode: three fields marked by a click and two clicks
// with Shift take a colour and right alignment in one "EditDisplay", and a fourth is
// hidden; SALARY must stay below 10000 and turns red above 5000 ("VerifyData");
// JAHRESGEHALT shows the name of the department DEPTNO names ("DefineLookup"); DEPTNO gets
// a pick list of the employees' departments ("EditObjProp", "DataSet", "Column") and EMPNO
// a counter; the design gets a password ("PREFERENCES"). Saved and opened again: the
// design asks for the password and refuses a wrong one; data entry gives a new row the
// next number, offers the departments in the pick list, fills the department's name and
// refuses a salary of 20000 with the rule's message; the file holds no text of the
// password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

constexpr char kPassword[] = "Geheim7";

struct DesignDialogsProgram : formtest::ProgramTest {
  void Run(const std::string& script) {
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "design.script", script, &log), 0) << log;
  }
  std::string Text(const std::string& file) {
    std::ifstream in(tmp + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // LOGIN answers a server database's login at each open; DEPARTMENTS is the table as the
  // lookup dialog offers it. The pick list takes the numbers of the employees' departments.
  std::string Design(const std::string& login, const std::string& departments) {
    return login +
           "open EMPLOYEES.JFM\n"
           "click object:LASTNAME 5 5\n"
           "click object:FIRSTNAME 5 5 shift\n"
           "click object:SALARY 5 5 shift\n"
           "answer dialog EditDisplay\n"
           "  pick 181 Rot\n"
           "  check 32 1\n"
           "  press ok\n"
           "end\n"
           "menu 7242\n"
           "click object:HIRED 5 5\n"
           "answer dialog EditDisplay\n"
           "  check 133 1\n"
           "  press ok\n"
           "end\n"
           "menu 7242\n"
           "click object:SALARY 5 5\n"
           "answer dialog VerifyData\n"
           "  set 10 10000\n"
           "  set 15 5000\n"
           "  pick 181 Rot\n"
           "  press ok\n"
           "end\n"
           "menu 7250\n"
           "click object:JAHRESGEHALT 5 5\n"
           "answer dialog DefineLookup\n"
           "  pick 180 " + departments + "\n"
           "  pick 182 DEPTNO\n"
           "  pick 183 NAME\n"
           "  pick 181 DEPTNO\n"
           "  press ok\n"
           "end\n"
           "menu 7252\n"
           "click object:DEPTNO 5 5\n"
           "answer dialog Column\n"
           "  pick 180 EMPLOYEES\n"
           "  pick 181 DEPTNO\n"
           "  press ok\n"
           "end\n"
           "answer dialog DataSet\n"
           "  check 31 1\n"
           "  press 101\n"
           "  press ok\n"
           "end\n"
           "answer dialog EditObjProp\n"
           "  check 141 1\n"
           "  press 100\n"
           "  press ok\n"
           "end\n"
           "menu 7248\n"
           "click object:EMPNO 5 5\n"
           "answer dialog EditObjProp\n"
           "  set 10 1\n"
           "  set 11 1\n"
           "  press ok\n"
           "end\n"
           "menu 7248\n"
           "answer dialog PREFERENCES\n"
           "  check 132 1\n"
           "  set 10 " + kPassword + "\n"
           "  press ok\n"
           "end\n"
           "menu 7210\n"
           "menu Datei/Speichern\n"
           "menu Datei/Schlie\xC3\x9F" "en\n"
           "assert-documents 0\n";
  }

  // A wrong password keeps the design closed: the form opens for data entry. There a new
  // row counts on, the pick list offers the departments, a department number fills its
  // name and a salary above the limit is refused; the right password opens the design.
  std::string DataEntry(const std::string& login, const std::string& next, const std::string& name) {
    return login +
           "answer dialog Designmodus\n"
           "  set 10 falsch\n"
           "  press ok\n"
           "end\n"
           "answer messagebox \"nicht korrekt\" ok\n"
           "open EMPLOYEES.JFM\n"
           "assert-documents 1\n"
           "assert-messagebox \"Das Pa\xC3\x9Fwort f\xC3\xBCr den Designmodus ist nicht korrekt!\"\n"
           "menu 7186\n"
           "menu 7222\n"
           "assert-text object:EMPNO \"" + next + "\"\n"
           "click object:DEPTNO 5 5\n"
           "key Space\n"
           "wait idle\n"
           "dialog class:Orvek:InfoWindow pick 1 10\n"
           "dialog class:Orvek:InfoWindow pick 1 20\n"
           "dialog class:Orvek:InfoWindow pick 1 30\n"
           "type 20\n"
           "click object:LASTNAME 5 5\n"
           "assert-text object:JAHRESGEHALT \"" + name + "\"\n"
           "click object:SALARY 5 5\n"
           "type 20000\n"
           "click object:LASTNAME 5 5\n"
           "assert-status \"Die Werte m\xC3\xBCssen kleiner als 10000 sein.\"\n"
           "answer messagebox \"anwenden/ignorieren\" no\n"
           "answer dialog Designmodus\n"
           "  set 10 " + kPassword + "\n"
           "  press ok\n"
           "end\n"
           "menu 7192\n"
           "menu 7194\n"
           "menu Datei/Schlie\xC3\x9F" "en\n"
           "assert-documents 0\n";
  }

  void ExpectNoPasswordText() {
    std::string file = formtest::FileBytes(tmp + "/EMPLOYEES.JFM");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.find(kPassword), std::string::npos);
  }
};

TEST_F(DesignDialogsProgram, Demo) {
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n";
  CopyDemoSample();
  std::string highest =
      orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' 'SELECT MAX(EMPNO) FROM EMPLOYEES;'");
  Run(Design("", "DEPARTMENTS") + DataEntry("", std::to_string(std::stoi(highest) + 1), "Sales"));
  ExpectNoPasswordText();
}

TEST_F(DesignDialogsProgram, Postgres) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "design_dialogs",
      "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(20), LOCATION VARCHAR(20));"
      "INSERT INTO DEPARTMENTS VALUES (10, 'Management', 'Harbour Street'), (20, 'Sales', 'Harbour Street'),"
      " (30, 'Warehouse', 'Mill Lane');"
      "INSERT INTO EMPLOYEES (EMPNO, LASTNAME, DEPTNO, SALARY) VALUES (7, 'Adler', 10, 5000), (3, 'Berg', 20, 4000),"
      " (5, 'Clausen', 30, 4500);"));
  Run(Design(formtest::kPostgresLogin, "public.departments") + DataEntry(formtest::kPostgresLogin, "8", "Sales"));
  ExpectNoPasswordText();
}

}  // namespace
