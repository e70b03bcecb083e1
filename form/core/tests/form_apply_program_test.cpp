// Edits applied through the program, on a copy of DEMO and on a PostgreSQL copy of its
// tables: department 20's employees edited in DEPTEMP's table window are written exactly,
// the status line tells the counts and the form stays on department 20; a row another
// connection changed meanwhile is asked about before anything is written; a new employee
// whose EMPNO exists is refused and kept; a customer's NOTES (a long text) is written, from
// its form's field and from a table window's cell, with a plain column of the row too;
// moving to another department or closing the form with edits pending asks first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

// DEMO's tables as the PostgreSQL copy has them (EMPLOYEES comes with the sample).
constexpr char kPgTables[] =
    "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(30) NOT NULL, LOCATION VARCHAR(30));"
    "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
    "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);";

constexpr char kPgDatabase[] = "formapply";
constexpr char kPgExpected[] = "formapply_expected";

// Keys that put a value into a table window cell clicked at X Y (of the sample's layout:
// rows 17 pixels apart from y 30, the salary the last column at x 390).
std::string Cell(int x, int y, const std::string& text) {
  return "click object:EMPLOYEES " + std::to_string(x) + " " + std::to_string(y) + "\nkey F2\ntype \"" + text +
         "\"\nkey Enter\n";
}

class FormApplyProgram : public formtest::ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    formtest::ProgramTest::SetUp();
    if (IsSkipped()) return;
    const std::string demo = build + "/samples/demo.sqlite";
    std::string ini;
    if (pg()) {
      std::string rows;
      for (const char* table : {"EMPLOYEES", "DEPARTMENTS", "CUSTOMERS"})
        rows += orvek_test::ShellOutput("sqlite3 '" + demo + "' '.mode insert " + table + "' 'SELECT * FROM " +
                                        table + "'");
      ASSERT_NO_FATAL_FAILURE(MakePostgresSample(kPgDatabase, kPgTables + rows, &ini));
      for (const char* kind : {"DEPTEMP", "CUSTOMERS"})
        ASSERT_NO_FATAL_FAILURE(MakePostgresForm(kind, std::string(kind) + ".JFM"));
      ini += "OTHER=postgres:" + orvek_test::PgServer::Shared().ConnInfo(kPgDatabase) + "\n";
    } else {
      db_ = tmp + "/demo.sqlite";
      std::filesystem::copy_file(demo, db_);
      // Employee 1011's orders are his no longer (they would keep him). A connection
      // commits only while no other one reads the file, unless it has a write-ahead log:
      // the form's reads stay open, and another connection's change must get through.
      ASSERT_EQ(Sql("UPDATE ORDERS SET EMPNO = NULL WHERE EMPNO = 1011; PRAGMA journal_mode=WAL;"), "wal\n");
      ini = "[Databases]\nDEMO=sqlite:" + db_ + "\nOTHER=sqlite:" + db_ + "\n";
      for (const char* kind : {"DEPTEMP", "CUSTOMERS"})
        std::filesystem::copy_file(build + "/samples/forms/" + kind + ".JFM", tmp + "/" + kind + ".JFM");
    }
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
  }

  // What the server's client answers to QUERY, rows as "a|b" lines; on the expected copy
  // when asked.
  std::string Sql(const std::string& query, bool expected = false) {
    if (!pg())
      return orvek_test::ShellOutput("sqlite3 '" + (expected ? tmp + "/expected.sqlite" : db_) + "' \"" + query +
                                     "\" 2>&1");
    std::string where = orvek_test::PgServer::Shared().ConnInfo(expected ? kPgExpected : kPgDatabase);
    return orvek_test::ShellOutput("psql -X -q -A -t -d '" + where + "' -c \"" + query + "\" 2>&1");
  }

  // A copy of the database as it is now, with STATEMENTS run on it: what the program is to make.
  void MakeExpected(const std::string& statements) {
    if (!pg()) {
      std::filesystem::copy_file(db_, tmp + "/expected.sqlite");
      ASSERT_EQ(Sql(statements, true), "");
      return;
    }
    auto& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.Psql(std::string("DROP DATABASE IF EXISTS ") + kPgExpected + "; CREATE DATABASE " +
                            kPgExpected + " TEMPLATE " + kPgDatabase + ";"));
    ASSERT_TRUE(server.Psql(statements, kPgExpected));
  }

  std::string Open(const std::string& form) const {
    return (pg() ? formtest::kPostgresLogin : "") + std::string("open ") + form + "\n";
  }
  // Another connection changes the database and commits; the form is active again.
  std::string OtherCommits(const std::string& sql) const {
    return std::string("new SQL OTHER ") + (pg() ? "postgres" : "SYSADM") + "\ntype \"" + sql +
           " COMMIT;\"\nmenu \"SQL/Alle SQL-Anweisungen ausf\xC3\xBChren\"\nkey Ctrl+F6\n";
  }
  // A table name as the status line shows it: PostgreSQL's are lower case.
  std::string Name(std::string upper) const {
    if (pg())
      for (char& c : upper) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return upper;
  }

  void Run(const std::string& script) {
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "apply.script", script, &log), 0) << log;
  }

  std::string db_;
};

// Department 20, being edited, its first employee's (Keller's) salary typed.
const std::string kEditKeller = "menu 7236\nassert-text object:DEPTNO \"20\"\nmenu 7186\n" + Cell(390, 30, "1.234,50");
// The user focuses the department's location: its hint (none) takes the status line over.
const std::string kFocusEmptiesStatus = "click object:LOCATION 5 5\nassert-status \"\"\n";
const std::string kEmployees = "SELECT EMPNO, LASTNAME, DEPTNO, CAST(SALARY * 100 AS INTEGER) FROM EMPLOYEES ORDER BY EMPNO";

// A salary typed in German format, a detail row whose DEPTNO comes from the master, another
// employee (Vogel, the third row) deleted: the database then holds exactly these changes.
// The status line tells the last pass's count until the user moves the focus (the sample's
// fields have no hint: focused, they empty it), and the form is still on department 20, so
// that the next department after it is 30.
TEST_P(FormApplyProgram, DetailEdits) {
  ASSERT_NO_FATAL_FAILURE(MakeExpected(
      "UPDATE EMPLOYEES SET SALARY = 1234.5 WHERE EMPNO = 1001; DELETE FROM EMPLOYEES WHERE EMPNO = 1011; "
      "INSERT INTO EMPLOYEES (EMPNO, LASTNAME, DEPTNO) VALUES (4711, 'Neumann', 20);"));
  Run(Open("DEPTEMP.JFM") + kEditKeller +
      "click object:EMPLOYEES 60 64\n"
      "menu 7228\n"
      // The new row starts in its first column shown.
      "menu 7224\n"
      "key F2\ntype \"4711\"\n"
      "key Tab\nkey F2\ntype \"Neumann\"\n"
      "key Tab\n"
      // The apply focuses the first field, here focused already.
      "click object:NAME 5 5\n"
      "menu 7212\n"
      "wait idle\n"
      "assert-status \"1 Zeile(n) wurden in " + Name("EMPLOYEES") + " eingef\xC3\xBCgt\"\n" + kFocusEmptiesStatus +
      "assert-text object:DEPTNO \"20\"\n"
      "menu 7236\n"
      "assert-text object:DEPTNO \"30\"\n");
  std::string got = Sql(kEmployees);
  EXPECT_EQ(got, Sql(kEmployees, true));
  EXPECT_NE(got.find("1001|Keller 1|20|123450\n"), std::string::npos) << got;
}

// Keller's and Petrov's salaries typed while another connection renames Keller: the apply
// asks about Keller's row first. No writes nothing and keeps both typed values; Yes passes
// over Keller's row and writes Petrov's, and Keller's row, kept, comes back as the other
// connection left it with the salary typed, which the next apply writes alone. The other
// connection's name stands either way.
TEST_P(FormApplyProgram, ChangedByOther) {
  const struct {
    const char* answer;
    const char* salaries;  // Keller's and Petrov's in the database afterwards
    const char* before;    // the script's lines before the apply
    const char* after;     // and after it
  } cases[] = {
      // Nothing written: the status line says no more that rows are being written.
      {"no", "223725\n292250\n", "", "assert-status \"\"\n"},
      // The apply wrote a row: the one passed over is offered to be kept.
      {"yes", "123450\n300000\n", "answer dialog ApplyEditsConflict\n  press ok\nend\n",
       "write-rows kept.txt object:EMPLOYEES\nmenu 7212\nwait idle\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    if (&c != cases) {
      ASSERT_NO_FATAL_FAILURE(SetUp());  // a fresh copy for each
    }
    Run(Open("DEPTEMP.JFM") + kEditKeller + Cell(390, 47, "3.000") +
        OtherCommits("UPDATE EMPLOYEES SET LASTNAME = 'Theirs' WHERE EMPNO = 1001;") +
        "answer messagebox \"anderen Benutzer aktualisiert\" " + c.answer + "\n" + c.before +
        "menu 7212\n"
        "wait idle\n" + c.after +
        "assert-messagebox \"Die Daten in Zeile 1 wurden von einem anderen Benutzer aktualisiert\"\n"
        "write-rows rows.txt object:EMPLOYEES\n");
    EXPECT_EQ(Sql("SELECT CAST(SALARY * 100 AS INTEGER) FROM EMPLOYEES WHERE EMPNO IN (1001, 1006) ORDER BY EMPNO"),
              c.salaries);
    EXPECT_EQ(Sql("SELECT LASTNAME FROM EMPLOYEES WHERE EMPNO = 1001"), "Theirs\n");
    if (std::string(c.answer) == "no") {
      auto rows = Rows("rows.txt");
      ASSERT_GE(rows.size(), 2u);
      EXPECT_EQ(rows[0].back(), "1.234,50");
      EXPECT_EQ(rows[1].back(), "3.000");
    } else {
      bool kept = false;
      for (const auto& r : Rows("kept.txt")) kept |= r.size() > 2 && r[0] == "1001" && r[1] == "Theirs" && r.back() == "1.234,50";
      EXPECT_TRUE(kept);
    }
  }
}

// A new employee of department 20 under Petrov's EMPNO, besides Keller's salary: the
// database refuses the row (220, the first new row), the insert pass asks whether to go on
// (229), and after Keller's salary is written the refused row is offered to be kept and
// stays pending.
TEST_P(FormApplyProgram, ExistingKey) {
  Run(Open("DEPTEMP.JFM") + kEditKeller +
      "menu 7224\n"
      "key F2\ntype \"1006\"\n"
      "key Tab\nkey F2\ntype \"Doppelt\"\n"
      "key Tab\n"
      "answer messagebox \"nicht eindeutig\" ok\n"
      "answer messagebox \"Einf\xC3\xBCgens\" no\n"
      "answer dialog ApplyEditsConflict\n  press ok\nend\n"
      "menu 7212\n"
      "wait idle\n"
      "assert-messagebox \"Fehler. Daten in Zeile 1 sind nicht eindeutig\"\n"
      "assert-messagebox \"W\xC3\xA4hrend des Einf\xC3\xBCgens trat ein Fehler auf. Fortfahren?\"\n"
      "write-text kept.txt active\n");
  EXPECT_EQ(Sql("SELECT LASTNAME, CAST(SALARY * 100 AS INTEGER) FROM EMPLOYEES WHERE EMPNO IN (1001, 1006) ORDER BY EMPNO"),
            "Keller 1|123450\nPetrov 6|292250\n");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM EMPLOYEES WHERE LASTNAME = 'Doppelt'"), "0\n");
  // Something is left to apply: the refused row.
  EXPECT_EQ(Disabled("kept.txt", {100}), std::vector<int>{});
}

// The first customer's NOTES (a long text) typed, alone and with the city: the database
// holds them afterwards.
TEST_P(FormApplyProgram, CustomerNotes) {
  const struct {
    const char* name;
    const char* city;  // typed too, or nullptr
    const char* row;   // the first customer's CITY and NOTES afterwards
  } cases[] = {
      {"notes alone", nullptr, "Brenning|Ruft montags an\n"},
      {"notes and city", "Neustadt", "Neustadt|Ruft montags an\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      ASSERT_NO_FATAL_FAILURE(SetUp());  // a fresh copy for each
    }
    std::string city = c.city ? "click object:CITY 5 5\nkey Home\nkey Shift+End\ntype \"" + std::string(c.city) + "\"\n" : "";
    Run(Open("CUSTOMERS.JFM") +
        "menu 7186\n"
        "click object:NOTES 5 5\n"
        "type \"Ruft montags an\"\n" +
        city +
        "click object:COUNTRY 5 5\n"
        "menu 7212\n"
        "wait idle\n"
        "assert-status \"1 Zeile(n) wurden in " + Name("CUSTOMERS") + " aktualisiert\"\n");
    EXPECT_EQ(Sql("SELECT CITY, NOTES FROM CUSTOMERS WHERE CUSTNO = 1"), c.row);
  }
}

// The first customer's NOTES typed in CUSTTABLE's table window, alone and with the company
// typed in the same row: the database holds them afterwards.
TEST_P(FormApplyProgram, CustomerNotesInATableWindow) {
  const struct {
    const char* name;
    const char* company;  // typed too, or nullptr
    const char* row;      // the first customer's COMPANY and NOTES afterwards
  } cases[] = {
      {"notes alone", nullptr, "Bluefield Supplies 1|Ruft montags an\n"},
      {"notes and company", "Neufirma", "Neufirma|Ruft montags an\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      ASSERT_NO_FATAL_FAILURE(SetUp());  // a fresh copy for each
    }
    if (pg())
      ASSERT_NO_FATAL_FAILURE(MakePostgresForm("CUSTTABLE", "CUSTTABLE.JFM"));
    else
      ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "DEMO", "SYSADM", false));
    std::string company =
        c.company ? "key Left\nkey F2\ntype \"" + std::string(c.company) + "\"\nkey Enter\n" : "";
    Run(Open("CUSTTABLE.JFM") +
        "menu 7186\n"
        "click object:CUSTOMERS 10 30\nkey Right\nkey Right\nkey F2\n"
        "type \"Ruft montags an\"\n"
        // Another row takes the pane's value into the first row's cell.
        "click object:CUSTOMERS 10 47\nclick object:CUSTOMERS 10 30\nkey Right\nkey Right\n" + company +
        "menu 7212\n"
        "wait idle\n");
    EXPECT_EQ(Sql("SELECT COMPANY, NOTES FROM CUSTOMERS WHERE CUSTNO = 1"), c.row);
  }
}

// CUSTTABLE's company column is unique. The first customer's own company retyped, or one
// no customer has, is written without a question; the next customer's is asked about
// (answered No: nothing is written).
TEST_P(FormApplyProgram, UniqueCompanyInATableWindow) {
  const struct {
    const char* typed;
    bool asked;
    const char* company;  // the first customer's afterwards
  } cases[] = {
      {"Bluefield Supplies 1", false, "Bluefield Supplies 1\n"},
      {"Neufirma", false, "Neufirma\n"},
      {"Bluefield Supplies 121", true, "Bluefield Supplies 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (&c != cases) {
      ASSERT_NO_FATAL_FAILURE(SetUp());  // a fresh copy for each
    }
    if (pg())
      ASSERT_NO_FATAL_FAILURE(MakePostgresForm("CUSTTABLE", "CUSTTABLE.JFM"));
    else
      ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "DEMO", "SYSADM", false));
    Run(Open("CUSTTABLE.JFM") + "menu 7186\nclick object:CUSTOMERS 10 30\nkey Right\nkey F2\ntype \"" + c.typed +
        "\"\nkey Enter\n" + (c.asked ? "answer messagebox \"eindeutiger Wert\" no\n" : "") +
        "menu 7212\nwait idle\n" + (c.asked ? "assert-messagebox \"Fortfahren mit Speichern?\"\n" : ""));
    EXPECT_EQ(Sql("SELECT COMPANY FROM CUSTOMERS WHERE CUSTNO = 1"), c.company);
  }
}

// Moving on from department 20, or closing the form, with Keller's salary typed and not
// applied asks first: Yes applies and goes on, No drops the edit and goes on, Cancel stays
// with the typed value. A move goes on from department 20 either way; after Yes the status
// line tells the count until the user moves the focus.
TEST_P(FormApplyProgram, PendingEditsAsk) {
  const struct {
    const char* action;
    const char* answer;
    const char* salary;  // Keller's in the database afterwards
    std::string after;   // what the script checks then
  } cases[] = {
      {"menu 7236", "yes", "123450\n",
       "assert-text object:DEPTNO \"30\"\nassert-status \"1 Zeile(n) wurden in " + Name("EMPLOYEES") +
           " aktualisiert\"\n" + kFocusEmptiesStatus},
      {"menu 7236", "no", "223725\n", "assert-text object:DEPTNO \"30\"\n"},
      {"menu 7236", "cancel", "223725\n", "assert-text object:DEPTNO \"20\"\nwrite-rows rows.txt object:EMPLOYEES\n"},
      {"menu Datei/Schlie\xC3\x9F" "en", "yes", "123450\n", "assert-documents 0\n"},
      {"menu Datei/Schlie\xC3\x9F" "en", "no", "223725\n", "assert-documents 0\n"},
      {"menu Datei/Schlie\xC3\x9F" "en", "cancel", "223725\n", "assert-documents 1\nwrite-rows rows.txt object:EMPLOYEES\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.answer);
    if (&c != cases) {
      ASSERT_NO_FATAL_FAILURE(SetUp());  // a fresh copy for each
    }
    Run(Open("DEPTEMP.JFM") + kEditKeller + "answer messagebox \"zuerst die\" " + c.answer + "\n" + c.action +
        "\nwait idle\n" + c.after);
    EXPECT_EQ(Sql("SELECT CAST(SALARY * 100 AS INTEGER) FROM EMPLOYEES WHERE EMPNO = 1001"), c.salary);
    if (std::string(c.answer) == "cancel") {
      auto rows = Rows("rows.txt");
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows[0].back(), "1.234,50");
    }
  }
  if (pg()) return;
  // A box the script leaves unanswered fails the run instead of waiting.
  std::string log;
  EXPECT_NE(orvek_test::RunKernelScript(tmp, "unanswered.script", Open("DEPTEMP.JFM") + kEditKeller + "menu 7238\n",
                                        &log, "", 60),
            0);
  EXPECT_NE(log.find("nothing answers the message box"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Servers, FormApplyProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
