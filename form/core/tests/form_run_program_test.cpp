// The sample forms opened for data entry through the program, on DEMO and on a PostgreSQL
// copy: EMPLOYEES opens browsing on the first employee with the salary and the hiring date
// in the program's formats, and the fields follow the moves to the next, previous and last
// row; EMPTABLE's table window gives every employee; CUSTOMERS shows its long NOTES; a form
// over a table of 40,000 rows stops at the 32,752nd and says so (message 67); a long value
// edited in a table window takes the file commands of the Edit menu, and the current row
// keeps its long value while further rows are fetched.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/form_placeholders.h"
#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "platform/win/win.h"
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
  std::vector<std::string> Lines(const std::string& file) {
    std::istringstream in(formtest::FileBytes(tmp + "/" + file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The last row reached is the 32,752nd, after message 67 names the table's rows; the
  // fields are the objects `id` and `name`.
  static std::string ToTheLastOfManyRows(const std::string& id, const std::string& name) {
    return "open SCRATCH.JFM\nassert-text object:" + id + " \"1\"\n"
           "answer messagebox \"40000 Zeilen\" ok\nmenu 7238\n"
           "assert-messagebox \"Die Tabelle hat 40000 Zeilen.\"\n"
           "assert-text object:" + id + " \"32752\"\nassert-text object:" + name + " \"Zeile 32752\"\n";
  }
};

// The text of customer 25's NOTES in DEMO: a long value past the 255 of a short text.
std::string LongNotes() {
  std::string notes = "Long-standing customer. ";
  for (int i = 0; i < 150; ++i) notes += "Deliveries go to the side entrance; call ahead. ";
  return notes;
}

std::string Moves(int count) {
  std::string moves;
  for (int i = 0; i < count; ++i) moves += "menu 7236\n";
  return moves;
}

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

TEST_F(FormRunProgram, TheTableWindowAndTheLongTextsOfDemo) {
  for (const char* kind : {"EMPTABLE", "CUSTOMERS"})
    std::filesystem::copy_file(build + "/samples/forms/" + kind + ".JFM", tmp + "/" + kind + ".JFM");
  Run("", "open EMPTABLE.JFM\nwrite-rows rows.txt object:EMPLOYEES\n"
          "open CUSTOMERS.JFM\nassert-text object:CUSTNO \"1\"\nassert-text object:NOTES \"\"\n" +
              Moves(4) + "assert-text object:NOTES \"Prefers deliveries in the morning.\"\n" + Moves(20) +
              "assert-text object:CUSTNO \"25\"\nassert-text object:NOTES \"" + LongNotes() + "\"\n");
  std::vector<std::string> rows = Lines("rows.txt");
  ASSERT_EQ(rows.size(), 61u);  // the headings and the sixty employees
  EXPECT_EQ(rows[0], "Nummer\tName\tVorname\tAbteilung\tEintritt\tGehalt");
  EXPECT_EQ(rows[1], "1001\tKeller 1\tBen\t20\t11.04.2010\t2.237,25");
  EXPECT_EQ(rows[60], "1060\tBrandt 60\tDario\t10\t11.12.2025\t2.320");
}

TEST_F(FormRunProgram, TheTableWindowAndTheLongTextsOfAPostgresCopy) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formruntables",
      "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL),"
      " (1002, 'Moreau 2', NULL, 30, 1001, '2010-07-17', 2374.50, NULL);"
      "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
      "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);"
      "INSERT INTO CUSTOMERS VALUES (1, 'Bluefield Supplies 1', NULL, 'FR', 731.5, '2005-03-14', NULL),"
      " (25, 'Bluefield Supplies 25', NULL, 'FR', 18275.5, '2005-08-17', '" + LongNotes() + "');",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("EMPTABLE", "PGDEMO", "postgres", true));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTOMERS", "PGDEMO", "postgres", true));
  std::string login = formtest::kPostgresLogin;
  Run(ini, login + "open EMPTABLE.JFM\nwrite-rows rows.txt object:EMPLOYEES\n" + login +
               "open CUSTOMERS.JFM\nassert-text object:CUSTNO \"1\"\nassert-text object:NOTES \"\"\n" + Moves(1) +
               "assert-text object:CUSTNO \"25\"\nassert-text object:NOTES \"" + LongNotes() + "\"\n");
  std::vector<std::string> rows = Lines("rows.txt");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "1001\tKeller 1\tBen\t20\t11.04.2010\t2.237,25");
  EXPECT_EQ(rows[2], "1002\tMoreau 2\t\t30\t17.07.2010\t2.374,5");
}

// While a table window's pane edits a long value, "Kopieren nach..." writes that value (not
// the form's rows), "Einfügen aus..." puts a file's text at the caret, and Undo, Select All
// and Cut act on the pane's text (not on the table's rows). `down` moves from the first row to
// the customer whose NOTES say "Prefers deliveries in the morning.".
struct LongValueFiles {
  std::string script, copied;
};
LongValueFiles LongValueFileCommands(const std::string& folder, const std::string& login, int down) {
  std::ofstream(folder + "/add.txt") << "From a file. ";
  std::string windowsFolder = win::WindowsPath(folder);
  std::string script = login + "open CUSTTABLE.JFM\nclick \"Edit|0x00ff00ff\" 5 5\n"
                       "click object:CUSTOMERS 10 30\nkey Right\nkey Right\n";
  for (int i = 0; i < down; ++i) script += "key Down\n";
  script += "key F2\nassert-text focus \"Prefers deliveries in the morning.\"\n"
            "answer dialog \"In Datei kopieren\"\n  set 1152 \"" + windowsFolder + "\\notes.txt\"\n  press ok\nend\n"
            "menu 4721\nkey Ctrl+Home\n"
            "answer dialog \"Aus Datei einf\xC3\xBCgen\"\n  set 1152 \"" + windowsFolder + "\\add.txt\"\n  press ok\nend\n"
            "menu 4791\nassert-text focus \"From a file. Prefers deliveries in the morning.\"\n"
            // Undo takes back what was typed in the pane, and its item says it can: the text
            // the last menu command left is the one the path is found by.
            "type \"X\"\nmenu 4609\nassert-text focus \"From a file. Prefers deliveries in the morning.\"\n"
            "type \"Y\"\nmenu \"Bearbeiten/Bearbeiten widerrufen\"\n"
            "assert-text focus \"From a file. Prefers deliveries in the morning.\"\n"
            // The other Edit commands are the pane's too: its text, not the table's rows.
            "menu 4705\nmenu 4625\nassert-text focus \"\"\n";
  return {script, folder + "/notes.txt"};
}

TEST_F(FormRunProgram, LongValueFilesDemo) {
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "DEMO", "SYSADM", false));
  LongValueFiles files = LongValueFileCommands(tmp, "", 4);
  Run("", files.script);
  EXPECT_EQ(formtest::FileBytes(files.copied), "Prefers deliveries in the morning.");
}

TEST_F(FormRunProgram, LongValueFilesPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formrunlong",
      "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
      "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);"
      "INSERT INTO CUSTOMERS VALUES (1, 'Bluefield Supplies 1', NULL, 'FR', 731.5, '2005-03-14', NULL),"
      " (5, 'Foxglove Works 5', NULL, 'DE', 3655.5, '2005-04-01', 'Prefers deliveries in the morning.');",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "PGDEMO", "postgres", true));
  LongValueFiles files = LongValueFileCommands(tmp, formtest::kPostgresLogin, 1);
  Run(ini, files.script);
  EXPECT_EQ(formtest::FileBytes(files.copied), "Prefers deliveries in the morning.");
}

// The current row of a table window keeps its long value while the rows a page further
// down are fetched: customer 10 is current, and its NOTES are read back after a page down
// and up (each fetched row's value had freed the current row's block).
std::string CurrentLongValueWhileFetching(const std::string& login) {
  std::string script = login + "open CUSTTABLE.JFM\nclick \"Edit|0x00ff00ff\" 5 5\n"
                       "click object:CUSTOMERS 10 30\nkey Right\nkey Right\n";
  for (int i = 0; i < 9; ++i) script += "key Down\n";
  return script + "key PageDown\nkey PageUp\nkey F2\nassert-text focus \"Prefers deliveries in the morning.\"\n";
}

TEST_F(FormRunProgram, CurrentLongValueWhileFetchingDemo) {
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "DEMO", "SYSADM", false));
  Run("", CurrentLongValueWhileFetching(""));
}

TEST_F(FormRunProgram, CurrentLongValueWhileFetchingPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formrunfetchlong",
      "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
      "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);"
      "INSERT INTO CUSTOMERS SELECT i, 'Firma ' || i, NULL, 'DE', 100, '2005-03-14', "
      "CASE WHEN i % 5 = 0 THEN 'Prefers deliveries in the morning.' END FROM generate_series(1, 40) AS i;",
      &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("CUSTTABLE", "PGDEMO", "postgres", true));
  Run(ini, CurrentLongValueWhileFetching(formtest::kPostgresLogin));
}

TEST_F(FormRunProgram, ManyRowsStopAtTheLastAFormHoldsOnSqlite) {
  std::string file = tmp + "/scratch.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE SCRATCH (ID INTEGER PRIMARY KEY, NAME VARCHAR(20));"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                         "INSERT INTO SCRATCH SELECT i, 'Zeile ' || i FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::string ini = "[Databases]\nSCRATCH=sqlite:" + file + "\n";
  std::ofstream(tmp + "/config/ORVEK.INI") << ini;
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("SCRATCH", "SCRATCH", "SYSADM", false));
  Run(ini, ToTheLastOfManyRows("ID", "NAME"));
}

TEST_F(FormRunProgram, ManyRowsStopAtTheLastAFormHoldsOnPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("formrunmany",
                                             "CREATE TABLE SCRATCH (ID INTEGER PRIMARY KEY, NAME VARCHAR(20));"
                                             "INSERT INTO SCRATCH SELECT i, 'Zeile ' || i FROM generate_series(1, 40000) AS i;",
                                             &ini));
  ASSERT_NO_FATAL_FAILURE(MakeSampleForm("SCRATCH", "PGDEMO", "postgres", true));
  Run(ini, formtest::kPostgresLogin + ToTheLastOfManyRows("ID", "NAME"));
}

}  // namespace
