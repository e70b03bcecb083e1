// A query (and, on SQLite, a table document) over more rows than its result table holds,
// exported as a user exports it (Bearbeiten › Kopieren nach...) to dBASE and CSV files, on
// SQLite and on PostgreSQL:
// the export ends with the box that says how many of the result's rows the file holds,
// and the file holds those rows (counted by Python's csv module and by dbfread). An
// export of a result the table holds whole ends without that box (any box nobody answers
// fails the script).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using orvek_test::Env;
using orvek_test::ShellOutput;

constexpr int kCap = 32753;  // the rows a query's table holds

class CappedExportThroughProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!fs::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP");
    fs::remove_all(tmp_);
    fs::create_directories(tmp_ / "config");
  }

  void Register(const std::string& name, const std::string& where) {
    std::ofstream(tmp_ / "config" / "ORVEK.INI", std::ios::app) << "[Databases]\n" << name << "=" << where << "\n";
  }

  // A new query of the view, executed and exported to a dBASE and a CSV file; `answers`
  // come before the exports (the boxes they are to answer), `then` after them.
  int ExportView(const std::string& view, const std::string& database, const std::string& user,
                 const std::string& answers, const std::string& then, std::string* log) {
    for (const char* name : {"out.dbf", "out.dbt", "out.csv"}) fs::remove(tmp_ / name);
    std::string script =
        "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
        "answer dialog QueryData\n  pick 70 \"" + view + "\"\n  press 100\n  press ok\nend\n"
        "new Abfrage " + database + " " + user + "\n"
        "menu 6912\nwait idle\n" + answers +
        "answer dialog FILEDIALOG\n  pick 102 \"dBASE-Datei (*.DBF)\"\n  set 100 \"" + (tmp_ / "out.dbf").string() +
        "\"\n  press ok\nend\n"
        "menu \"Bearbeiten/Kopieren nach...\"\n"
        "answer dialog FILEDIALOG\n  pick 102 \"CSV-Datei (*.CSV)\"\n  set 100 \"" + (tmp_ / "out.csv").string() +
        "\"\n  press ok\nend\n"
        "menu \"Bearbeiten/Kopieren nach...\"\n" + then;
    return orvek_test::RunProgramScript(tmp_, "export.txt", script, log);
  }

  // The boxes of a capped export: the query's own notice once it counts the result, and
  // the export's for each file, each asserted with the figures and the file's name.
  std::string CappedAnswers(long rows) const {
    std::string of = std::to_string(kCap) + " von " + std::to_string(rows) + " Zeilen des Ergebnisses";
    return "answer messagebox \"Das Ergebnis enth\xC3\xA4lt " + std::to_string(rows) + " Zeilen\" ok\n"
           "answer messagebox \"" + of + "\" ok 2\n";
  }
  std::string AssertCapped(long rows) const {
    std::string of = std::to_string(kCap) + " von " + std::to_string(rows) + " Zeilen des Ergebnisses wurden in die Datei";
    return "assert-messagebox \"" + of + " \"\"" + (tmp_ / "out.dbf").string() + "\"\"\"\n"
           "assert-messagebox \"" + of + " \"\"" + (tmp_ / "out.csv").string() + "\"\"\"\n";
  }

  // The records of each file: their number, the first and the last, one line each file.
  std::string Records() {
    std::ofstream(tmp_ / "count.py")
        << "import sys, csv, dbfread\n"
           "t = list(dbfread.DBF(sys.argv[1]))\n"
           "print(len(t), int(t[0]['I']), int(t[-1]['I']))\n"
           "with open(sys.argv[2], newline='') as f: c = list(csv.reader(f))\n"
           "print(len(c), c[0][0], c[-1][0])\n";
    return ShellOutput("/usr/bin/python3 '" + (tmp_ / "count.py").string() + "' '" + (tmp_ / "out.dbf").string() +
                       "' '" + (tmp_ / "out.csv").string() + "' 2>&1");
  }

  std::string build_;
  fs::path tmp_;
};

TEST_F(CappedExportThroughProgram, SqliteFilesHoldTheRowsTheExportSaysOfTheResultsRows) {
  std::string db = (tmp_ / "big.sqlite").string();
  ShellOutput("sqlite3 '" + db +
              "' 'CREATE VIEW BIG AS WITH RECURSIVE n(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM n WHERE I < 40000) "
              "SELECT I FROM n; CREATE VIEW SMALL AS SELECT I FROM BIG WHERE I <= 100;'");
  Register("BIGDB", "sqlite:" + db);
  std::string log;
  ASSERT_EQ(ExportView("SMALL", "BIGDB", "SYSADM", "", "", &log), 0) << log;
  EXPECT_EQ(Records(), "100 1 100\n100 1 100\n");
  ASSERT_EQ(ExportView("BIG", "BIGDB", "SYSADM", CappedAnswers(40000), AssertCapped(40000), &log), 0) << log;
  EXPECT_EQ(Records(), "32753 1 32753\n32753 1 32753\n");

  // The table document of a table that large says the same of its exports.
  ShellOutput("sqlite3 '" + db + "' 'CREATE TABLE ROWS40K (I INTEGER PRIMARY KEY); INSERT INTO ROWS40K SELECT I FROM BIG;'");
  for (const char* name : {"out.dbf", "out.dbt", "out.csv"}) fs::remove(tmp_ / name);
  std::string script = "answer messagebox \"Die Tabelle hat  40000 Zeilen\" ok\n"
                       "answer messagebox \"32753 von 40000 Zeilen des Ergebnisses\" ok 2\n"
                       "command Tabelle BIGDB/ROWS40K\nwait idle\n"
                       "answer dialog FILEDIALOG\n  pick 102 \"dBASE-Datei (*.DBF)\"\n  set 100 \"" +
                       (tmp_ / "out.dbf").string() + "\"\n  press ok\nend\n"
                       "menu \"Bearbeiten/Kopieren nach...\"\n"
                       "answer dialog FILEDIALOG\n  pick 102 \"CSV-Datei (*.CSV)\"\n  set 100 \"" +
                       (tmp_ / "out.csv").string() + "\"\n  press ok\nend\n"
                       "menu \"Bearbeiten/Kopieren nach...\"\n" + AssertCapped(40000);
  ASSERT_EQ(orvek_test::RunProgramScript(tmp_, "table.txt", script, &log), 0) << log;
  EXPECT_EQ(Records(), "32753 1 32753\n32753 1 32753\n");
}

TEST_F(CappedExportThroughProgram, PostgresFilesHoldTheRowsTheExportSaysOfTheResultsRows) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS capped; CREATE DATABASE capped;"));
  ASSERT_TRUE(server.Psql("CREATE VIEW big AS SELECT generate_series(1, 40000) AS i;\n"
                          "CREATE VIEW small AS SELECT i FROM big WHERE i <= 100;\n",
                          "capped"));
  Register("PGCAPPED", "postgres:" + server.ConnInfo("capped"));
  std::string log;
  ASSERT_EQ(ExportView("public.small", "PGCAPPED", "postgres", "", "", &log), 0) << log;
  EXPECT_EQ(Records(), "100 1 100\n100 1 100\n");
  ASSERT_EQ(ExportView("public.big", "PGCAPPED", "postgres", CappedAnswers(40000), AssertCapped(40000), &log), 0) << log;
  EXPECT_EQ(Records(), "32753 1 32753\n32753 1 32753\n");
}

}  // namespace
