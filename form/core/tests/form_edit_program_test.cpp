// Forms switched to edit mode through the program, on DEMO and on a PostgreSQL copy: the
// DEPTEMP sample's table window follows its department, Edit enables the row commands, the
// run ribbon's moves follow the first, a new and the last row, Edit is refused while a SQL
// document edits the database (message 411), forms on a view or on a table without a key
// stay browsing, and a new employee's typed key reaches its INSERT. Edits applied are
// form_apply_program_test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/tests/program_fixture.h"
#include "tests/support/shell.h"

namespace {

struct FormEditProgram : formtest::ProgramTest {
  void Run(const std::string& ini, const std::string& script) {
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "edit.script", script, &log), 0) << log;
  }
  void CopyDemoForm(const std::string& kind) {
    std::filesystem::copy_file(build + "/samples/forms/" + kind + ".JFM", tmp + "/" + kind + ".JFM");
  }
  void ExpectDepartmentTwenty(const std::string& file, size_t count) {
    auto rows = Rows(file);
    EXPECT_EQ(rows.size(), count);
    for (const auto& r : rows) {
      ASSERT_GE(r.size(), 4u);
      EXPECT_EQ(r[3], "20") << r[0];
    }
  }
};

const std::vector<int> kRowButtons = {105, 106, 114, 115};
const std::vector<int> kMoves = {107, 108, 109, 110};

TEST_F(FormEditProgram, DetailFollowsItsDepartment) {
  CopyDemoForm("DEPTEMP");
  Run("", "open DEPTEMP.JFM\n"
          "assert-text object:DEPTNO \"10\"\n"
          "menu 7236\n"
          "assert-text object:DEPTNO \"20\"\n"
          "assert-text object:NAME \"Sales\"\n"
          "write-rows d20.txt object:EMPLOYEES\n"
          "write-text browse.txt active\n"
          "click \"Edit|0x00ff00ff\" 5 5\n"
          "wait idle\n"
          "write-text edit.txt active\n");
  ExpectDepartmentTwenty("d20.txt", 12);
  // Browsing, nothing is added or deleted; editing, the form's rows are (the table window's
  // only once it is the data source), and there is nothing to apply yet.
  EXPECT_EQ(Disabled("browse.txt", kRowButtons), kRowButtons);
  EXPECT_EQ(Disabled("edit.txt", {105, 114, 118, 100, 101}), (std::vector<int>{100, 101}));
}

TEST_F(FormEditProgram, MovesFollowTheRow) {
  CopyDemoSample();
  Run("", "open EMPLOYEES.JFM\n"
          "write-text first.txt active\n"
          "menu 7238\n"
          "write-text last.txt active\n"
          "menu 7232\n"
          "click \"Edit|0x00ff00ff\" 5 5\n"
          // The button the mouse went over says on the status line what it does.
          "assert-status \"In den Bearbeitungsmodus wechseln\"\n"
          "menu 7222\n"
          "assert-text object:EMPNO \"\"\n"
          "write-text new.txt active\n");
  EXPECT_EQ(Disabled("first.txt", kMoves), (std::vector<int>{107, 108}));
  EXPECT_EQ(Disabled("last.txt", kMoves), (std::vector<int>{109, 110}));
  EXPECT_EQ(Disabled("new.txt", {107, 108}), (std::vector<int>{108}));
}

TEST_F(FormEditProgram, RefusedWhileSqlEdits) {
  CopyDemoForm("DEPTEMP");
  Run("", "new SQL DEMO SYSADM\n"
          "type \"UPDATE DEPARTMENTS SET LOCATION = 'Pier' WHERE DEPTNO = 40;\"\n"
          "key Ctrl+S\n"
          "open DEPTEMP.JFM\n"
          "answer messagebox Datenverlust cancel\n"
          "answer messagebox \"Bearbeitungen sind nicht\" ok\n"
          "click \"Edit|0x00ff00ff\" 5 5\n"
          "wait idle\n"
          "assert-messagebox \"Beenden Sie zuerst die aktuell editierbare Aktivit\xC3\xA4t\"\n"
          "write-text refused.txt active\n");
  EXPECT_EQ(Disabled("refused.txt", {105, 114}), (std::vector<int>{105, 114}));
}

// The form gives its token up when a SQL document needs it and has nothing to apply: it
// browses again.
TEST_F(FormEditProgram, GivesTheTokenToASqlDocument) {
  CopyDemoForm("DEPTEMP");
  Run("", "open DEPTEMP.JFM\n"
          "click \"Edit|0x00ff00ff\" 5 5\n"
          "write-text editing.txt class:Orvek:FormDoc\n"
          "new SQL DEMO SYSADM\n"
          "type \"UPDATE DEPARTMENTS SET LOCATION = 'Pier' WHERE DEPTNO = 40;\"\n"
          "key Ctrl+S\n"
          "assert-status \"Fertig! 1 Zeile ge\xC3\xA4ndert. Die \xC3\x84nderungen werden erst mit COMMIT festgeschrieben.\"\n"
          "write-text browsing.txt class:Orvek:FormDoc\n");
  EXPECT_EQ(Disabled("editing.txt", {105}), std::vector<int>{});
  EXPECT_EQ(Disabled("browsing.txt", {105}), std::vector<int>{105});
}

TEST_F(FormEditProgram, AViewStaysBrowsing) {
  CopyDemoForm("ORDERTOTALS");
  Run("", "open ORDERTOTALS.JFM\nwrite-text view.txt active\n");
  EXPECT_EQ(Disabled("view.txt", {118}), std::vector<int>{118});
}

TEST_F(FormEditProgram, PostgresDetailAndNoKey) {
  std::string ini;
  std::string employees;
  for (int i = 1; i <= 6; ++i)
    employees += std::string(i > 1 ? "," : "") + " (" + std::to_string(1000 + i) + ", 'Name " + std::to_string(i) +
                 "', NULL, " + (i % 2 ? "20" : "30") + ", NULL, '2010-04-11', 2000.50, NULL)";
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formedit",
      "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(30) NOT NULL, LOCATION VARCHAR(30));"
      "INSERT INTO DEPARTMENTS VALUES (20, 'Sales', 'Harbour Street'), (30, 'Warehouse', 'Mill Lane');"
      "INSERT INTO EMPLOYEES VALUES" + employees + ";"
      "CREATE TABLE VISITS (CUSTNO INTEGER, VISITED DATE, REMARK VARCHAR(40));"
      "INSERT INTO VISITS VALUES (1, '2020-01-02', 'erster Besuch');",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakePostgresForm("DEPTEMP", "DEPTEMP.JFM"));
  ASSERT_NO_FATAL_FAILURE(MakePostgresForm("VISITS", "VISITS.JFM"));
  std::string login = formtest::kPostgresLogin;
  Run(ini, login + "open DEPTEMP.JFM\n"
                   "assert-text object:DEPTNO \"20\"\n"
                   "write-rows d20.txt object:EMPLOYEES\n"
                   "click \"Edit|0x00ff00ff\" 5 5\n"
                   "wait idle\n"
                   "write-text edit.txt active\n"
                   "menu Datei/Schlie\xC3\x9F" "en\n" +
                   login + "open VISITS.JFM\nwrite-text visits.txt active\n");
  ExpectDepartmentTwenty("d20.txt", 3);
  EXPECT_EQ(Disabled("edit.txt", {105, 118}), std::vector<int>{});
  EXPECT_EQ(Disabled("visits.txt", {118}), std::vector<int>{118});
}

}  // namespace

// A new row's typed key reaches its INSERT, though SQLite names the row id the form's select
// leads with after EMPNO (its INTEGER PRIMARY KEY); the row is applied with the focus still
// in the last field.
TEST_F(FormEditProgram, NewEmployeeIsInserted) {
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  CopyDemoSample();
  Run("[Databases]\nDEMO=sqlite:" + tmp + "/demo.sqlite\n",
      "open EMPLOYEES.JFM\n"
      "menu 7186\n"
      "menu 7222\n"
      "click object:EMPNO 5 5\n"
      "type \"4711\"\n"
      "click object:LASTNAME 5 5\n"
      "type \"Neumann\"\n"
      "menu 7212\n"
      "wait idle\n");
  EXPECT_EQ(orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' \"SELECT EMPNO || '/' || LASTNAME FROM EMPLOYEES "
                                    "WHERE EMPNO = 4711\""),
            "4711/Neumann\n");
}
