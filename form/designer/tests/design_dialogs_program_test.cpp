// The design dialogs through the program, on the sample form EMPLOYEES.JFM on a copy of
// DEMO and on PostgreSQL: a counter on EMPNO and a design password set in design mode,
// the form saved and opened again; the design asks for the password and refuses a wrong
// one, data entry gives a new row the next number, and the file holds no text of the
// password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

  // LOGIN answers a server database's login at each open; NEXT is the number a new row
  // gets.
  std::string Script(const std::string& login, const std::string& next) {
    return login +
           "open EMPLOYEES.JFM\n"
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
           "assert-documents 0\n" +
           // A wrong password keeps the design closed: the form opens for data entry.
           login +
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
           // The right one opens it; the new row is let go.
           "answer dialog Designmodus\n"
           "  set 10 " + kPassword + "\n"
           "  press ok\n"
           "end\n"
           "answer messagebox \"anwenden/ignorieren\" no\n"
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
  Run(Script("", std::to_string(std::stoi(highest) + 1)));
  ExpectNoPasswordText();
}

TEST_F(DesignDialogsProgram, Postgres) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "design_dialogs", "INSERT INTO EMPLOYEES (EMPNO, LASTNAME, DEPTNO, SALARY) VALUES (7, 'Adler', 10, 5000);"));
  Run(Script(formtest::kPostgresLogin, "8"));
  ExpectNoPasswordText();
}

}  // namespace
