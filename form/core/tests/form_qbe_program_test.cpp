// Query by example through the program on the EMPLOYEES sample form, on a copy of DEMO and
// on a PostgreSQL copy: conditions typed into the fields after Abfrage (7216) find only the
// matching rows once the query runs (7218); a date finds that day; a condition that does
// not parse keeps the focus with its text selected and the reason on the status line; a
// text shaped like SQL is a value and matches nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

struct Case {
  const char* what;
  std::string typed;     // lines typing the conditions
  std::string expected;  // lines checking what the query found
};

std::string Empno(const std::string& number) { return "assert-text object:EMPNO \"" + number + "\"\n"; }
std::string Type(const char* field, const std::string& text) {
  std::string quoted;
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return std::string("click object:") + field + " 5 5\ntype \"" + quoted + "\"\n";
}
// The rows found, first to last: each a move to the next (on the last row the moves
// further on are grayed).
std::string Found(const std::vector<std::string>& numbers) {
  std::string lines = Empno(numbers.front());
  for (size_t i = 1; i < numbers.size(); ++i) lines += "menu 7236\n" + Empno(numbers[i]);
  return lines;
}

struct FormQbeProgram : formtest::ProgramTest {
  void Run(const std::string& ini, const std::string& login, const Case& c) {
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    std::string script = login + "open EMPLOYEES.JFM\nmenu 7216\n" + c.typed + c.expected;
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(tmp, "qbe.script", script, &log), 0) << c.what << "\n" << log;
  }
  // The cases, with the rows each finds in the database given.
  static std::vector<Case> Cases(const std::vector<std::string>& keAbove3000, const std::string& hired) {
    return {
        {"a number and a pattern", Type("SALARY", "> 3000") + Type("LASTNAME", "Ke%") + "menu 7218\n",
         Found(keAbove3000)},
        {"a date", Type("HIRED", "11.4.2010") + "menu 7218\n", Found({hired})},
        {"a syntax error", Type("LASTNAME", "(") + "click object:EMPNO 5 5\n",
         // The reason shown, the focus kept on the text, selected: typing replaces it.
         "assert-status \"Syntaxfehler\"\ntype \"Mo%\"\nassert-text object:LASTNAME \"Mo%\"\nmenu 7218\n" +
             Empno("1002")},
        {"a text shaped like SQL", Type("LASTNAME", "\"x' OR 'a'='a\"") + "menu 7218\n", Empno("")},
    };
  }
};

TEST_F(FormQbeProgram, ConditionsOnDemo) {
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  CopyDemoSample();
  for (const Case& c : Cases({"1013", "1025", "1037", "1049"}, "1001"))
    Run("[Databases]\nDEMO=sqlite:" + tmp + "/demo.sqlite\n", "", c);
}

TEST_F(FormQbeProgram, ConditionsOnAPostgresCopy) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formqbe",
      "INSERT INTO EMPLOYEES (EMPNO, LASTNAME, HIRED, SALARY) VALUES (1001, 'Keller 1', '2010-04-11', 2237.25),"
      " (1002, 'Moreau 2', '2010-07-17', 2374.50), (1013, 'Keller 13', '2013-06-18', 3881.25),"
      " (1025, 'Keller 25', '2016-08-25', 5525.25);",
      &ini));
  for (const Case& c : Cases({"1013", "1025"}, "1001")) Run(ini, formtest::kPostgresLogin, c);
}

}  // namespace
