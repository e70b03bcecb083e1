// Queries on databases of shapes users have (computed view columns, decimals with a
// scale, long texts with Windows-1252 characters, a keyless table with duplicate and
// all-NULL rows, on PostgreSQL quoted upper-case names), run through the program by
// scripts: every cell the result table shows equals what the engines' own tools print
// for the same SELECT (sqlite3 and psql), numbers with their scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

std::string Env(const char* variable) {
  const char* v = std::getenv(variable);
  return v ? v : "";
}

std::string ReadFile(const std::string& path) { return orvek_test::ReadFile(path); }

std::string Output(const std::string& command) { return orvek_test::ShellOutput(command); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The shapes, in each engine's dialect (UTF-8; the texts hold characters of
// Windows-1252 beyond Latin-1's letters: the dash, the quotes, the euro sign).
const char kRows[] =
    "INSERT INTO LEDGER VALUES (1, 'Kasse', 25.00, 1.25, 1234.57, 'Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 "
    "\xE2\x80\x9EZitat\xE2\x80\x9C 20 \xE2\x82\xAC');\n"
    "INSERT INTO LEDGER VALUES (2, 'Kasse', 1234.5, 0.0001, 0.1, 'erste Zeile\nzweite Zeile');\n"
    "INSERT INTO LEDGER VALUES (3, 'Bank', 0.1, 2.5, 0.5, NULL);\n"
    "INSERT INTO LEDGER VALUES (4, 'Bank', -7, NULL, NULL, '');\n"
    "INSERT INTO LOOSE VALUES ('a', 1), ('a', 1), (NULL, NULL), (NULL, NULL), ('b', 2);\n";

// The parameter: background fetching off (0) or on (1).
class RealDatabase : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    background_ = GetParam();
    build_ = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    // Numbers as the engines' tools write them: a decimal point, no grouping.
    std::ofstream(tmp_ + "/config/WIN.INI") << "[intl]\nsDecimal=.\nsThousand=,\n";
    std::ofstream(tmp_ + "/orvek.ini") << "[Vorno]\nQueryBkgdFetching=" << background_ << "\n";
  }

  void Register(const std::string& name, const std::string& where) {
    std::ofstream(tmp_ + "/config/ORVEK.INI", std::ios::app) << "[Databases]\n" << name << "=" << where << "\n";
  }

  // A new query on the table, executed (a server's queries do not run by themselves),
  // the window with the focus then, and its rows.
  static std::string QueryLines(const std::string& table, const std::string& database, const std::string& user,
                                const std::string& file) {
    return "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\nnew Abfrage " +
           database + " " + user + "\nmenu 6912\nwrite-text \"focus-" + file + "\" focus\nwait 750\nwait 750\n"
           "write-rows \"" + file + "\"\n";
  }

  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(tmp_, name, script, log, tmp_ + "/orvek.ini");
  }

  // The rows of a result file without its heading line, in the engines' form (the
  // script writes a tab inside a cell as \t; the fixture has none).
  std::vector<std::string> Shown(const std::string& file, std::string* heading, bool sorted) {
    std::vector<std::string> lines = Lines(ReadFile(tmp_ + "/" + file));
    if (lines.empty()) return lines;
    *heading = lines.front();
    lines.erase(lines.begin());
    if (sorted) std::sort(lines.begin(), lines.end());
    return lines;
  }
  static std::vector<std::string> Reference(const std::string& output, bool sorted) {
    std::vector<std::string> lines = Lines(output);
    if (sorted) std::sort(lines.begin(), lines.end());
    return lines;
  }

  struct Check {
    const char* table;    // as the tables dialog lists it
    const char* heading;  // the result table's headings (UTF-8)
    const char* select;   // the same rows for the engine's tool; long texts as their first line
    bool sorted;          // a keyless table's rows come in no order
  };
  // One script makes a query of each table; each one's rows are compared with the tool's.
  void CompareAll(const std::vector<Check>& checks, const std::string& database, const std::string& user,
                  const std::string& tool) {
    // The statistics offered before each first execution: execute.
    std::string script = "answer dialog QUERYESTIMATE -1\n  press ok\nend\n";
    for (const Check& c : checks) script += QueryLines(c.table, database, user, std::string(c.table) + ".txt");
    std::string log;
    ASSERT_EQ(Run(database + ".script", script, &log), 0) << log;
    for (const Check& c : checks) {
      SCOPED_TRACE(c.table);
      std::string heading;
      std::vector<std::string> shown = Shown(std::string(c.table) + ".txt", &heading, c.sorted);
      EXPECT_EQ(heading, c.heading);
      EXPECT_EQ(ReadFile(tmp_ + "/focus-" + c.table + ".txt").rfind("Orvek:Table ", 0), 0u)
          << "the new result table has the keys";
      std::ofstream(tmp_ + "/reference.sql") << c.select << ";\n";
      std::vector<std::string> want = Reference(Output(tool + " < '" + tmp_ + "/reference.sql'"), c.sorted);
      ASSERT_FALSE(want.empty()) << c.select;
      EXPECT_EQ(shown, want);
    }
  }

  std::string build_, tmp_;
  int background_ = 0;
};

using RealSqlite = RealDatabase;
using RealPostgres = RealDatabase;

TEST_P(RealSqlite, EveryCellEqualsWhatSqlite3Prints) {
  std::string db = tmp_ + "/real.db";
  std::string fixture =
      "CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, ACCOUNT VARCHAR(20), AMOUNT DECIMAL(12,2), RATE DECIMAL(10,4), "
      "W FLOAT, NOTE LONG VARCHAR);\n"
      "CREATE TABLE LOOSE (A VARCHAR(10), B INTEGER);\n" +
      std::string(kRows) +
      "CREATE VIEW BALANCE AS SELECT ACCOUNT, SUM(AMOUNT) - SUM(RATE) AS DIFF, SUM(W) * 3 AS WW, COUNT(*) AS N "
      "FROM LEDGER GROUP BY ACCOUNT;\n";
  std::ofstream(tmp_ + "/fixture.sql") << fixture;
  ASSERT_EQ(std::system(("sqlite3 '" + db + "' < '" + tmp_ + "/fixture.sql'").c_str()), 0);
  Register("REAL", "sqlite:" + db);
  const std::vector<Check> checks = {
      {"LEDGER", "ID\tACCOUNT\tAMOUNT\tRATE\tW\tNOTE",
       "SELECT ID, ACCOUNT, iif(AMOUNT IS NULL, NULL, printf('%.2f', AMOUNT)), "
       "iif(RATE IS NULL, NULL, printf('%.4f', RATE)), W, "
       "substr(NOTE, 1, instr(NOTE || char(10), char(10)) - 1) FROM LEDGER ORDER BY ID",
       false},
      {"BALANCE", "ACCOUNT\tDIFF\tWW\tN", "SELECT * FROM BALANCE", true},
      {"LOOSE", "A\tB", "SELECT * FROM LOOSE", true},
  };
  CompareAll(checks, "REAL", "SYSADM", "sqlite3 -batch -noheader -separator '\t' '" + db + "'");
}

INSTANTIATE_TEST_SUITE_P(Fetch, RealSqlite, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "InTheBackground" : "AsShown"; });

TEST_P(RealPostgres, EveryCellEqualsWhatPsqlPrints) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  std::string name = "real" + std::to_string(background_);
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + ";"));
  std::string fixture =
      "CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, ACCOUNT VARCHAR(20), AMOUNT DECIMAL(12,2), RATE DECIMAL(10,4), "
      "W FLOAT, NOTE TEXT);\n"
      "CREATE TABLE LOOSE (A VARCHAR(10), B INTEGER);\n" +
      std::string(kRows) +
      // A computed NUMERIC carries its scale only when the view declares one.
      "CREATE VIEW BALANCE AS SELECT ACCOUNT, CAST(SUM(AMOUNT) - SUM(RATE) AS NUMERIC(14,4)) AS DIFF, "
      "SUM(W) * 3 AS WW, COUNT(*) AS N FROM LEDGER GROUP BY ACCOUNT;\n"
      "CREATE TABLE \"ORDERS\" (\"ID\" INTEGER, \"GR\xC3\x96SSE\" VARCHAR(10), \"Preis\" DECIMAL(8,2));\n"
      "INSERT INTO \"ORDERS\" VALUES (1, 'XL', 9.90), (2, NULL, 10);\n";
  ASSERT_TRUE(server.Psql(fixture, name));
  std::string conninfo = server.ConnInfo(name);
  Register("PGREAL", "postgres:" + conninfo);
  const std::vector<Check> checks = {
      {"public.ledger", "id\taccount\tamount\trate\tw\tnote",
       "SELECT id, account, amount, rate, w, split_part(note, E'\\n', 1) FROM ledger ORDER BY id", false},
      {"public.balance", "account\tdiff\tww\tn", "SELECT * FROM balance", true},
      {"public.loose", "a\tb", "SELECT * FROM loose", true},
      {"public.ORDERS", "ID\tGR\xC3\x96SSE\tPreis", "SELECT * FROM \"ORDERS\" ORDER BY \"ID\"", false},
  };
  CompareAll(checks, "PGREAL", "postgres", "psql -X -q -At -F '\t' '" + conninfo + "'");
  // Nothing was created in the database by connecting.
  EXPECT_EQ(Output("psql -X -At '" + conninfo + "' -c \"SELECT count(*) FROM pg_namespace WHERE nspname = 'sysadm'\""),
            "0\n");
}

// Another session ends the query's connection (as a server restart would) between two
// Executes: the second one makes the connection again, says so once, and shows the same
// rows; the query stays open with its edits.
TEST_P(RealPostgres, ALostConnectionComesBackOnTheNextExecute) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  std::string name = "lost" + std::to_string(background_);
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + ";"
                          "DO $$ BEGIN CREATE ROLE killer LOGIN SUPERUSER; EXCEPTION WHEN duplicate_object THEN "
                          "NULL; END $$;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, ACCOUNT VARCHAR(20), AMOUNT DECIMAL(12,2), "
                          "RATE DECIMAL(10,4), W FLOAT, NOTE TEXT);\nCREATE TABLE LOOSE (A VARCHAR(10), B INTEGER);\n" +
                              std::string(kRows),
                          name));
  Register("PGLOST", "postgres:" + server.ConnInfo(name));
  std::string script =
      "answer dialog QUERYESTIMATE -1\n  press ok\nend\n" +
      QueryLines("public.ledger", "PGLOST", "postgres", "before.txt") +
      "new SQL PGLOST killer\n"
      "type \"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'postgres' AND "
      "datname = current_database();\"\n"
      "menu \"SQL/Alle SQL-Anweisungen ausf\xC3\xBChren\"\n"
      "key Ctrl+F6\n"
      "answer messagebox wiederhergestellt ok\n"
      "menu 6912\nwait 750\nwait 750\n"
      "write-rows after.txt\n"
      "assert-messagebox \"Die Verbindung zur Datenbank PGLOST war unterbrochen und wurde wiederhergestellt.\"\n"
      "assert-documents 2\n";
  std::string log;
  ASSERT_EQ(Run("lost.script", script, &log), 0) << log;
  std::string before = ReadFile(tmp_ + "/before.txt");
  EXPECT_NE(before.find("Kasse"), std::string::npos) << before;
  EXPECT_EQ(ReadFile(tmp_ + "/after.txt"), before);
}

// A saved query of a server database whose login is not stored opens after the login
// dialog, the file's user offered, and shows the rows it showed; nothing is stored.
TEST_P(RealPostgres, ASavedQueryReopensAfterTheLoginDialog) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  std::string name = "login" + std::to_string(background_);
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + ";"));
  ASSERT_TRUE(server.Psql("CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, ACCOUNT VARCHAR(20), AMOUNT DECIMAL(12,2), "
                          "RATE DECIMAL(10,4), W FLOAT, NOTE TEXT);\nCREATE TABLE LOOSE (A VARCHAR(10), B INTEGER);\n" +
                              std::string(kRows),
                          name));
  Register("PGLOGIN", "postgres:" + server.ConnInfo(name));
  std::string script = "answer dialog QUERYESTIMATE -1\n  press ok\nend\n" +
                       QueryLines("public.ledger", "PGLOGIN", "postgres", "before.txt") +
                       "answer dialog FILEDIALOG\n  set 100 \"" + tmp_ + "/LEDGER.JQT\"\n  press ok\nend\n"
                       "menu 4369\nmenu 4385\nassert-documents 0\n"
                       "answer dialog LOGIN\n  expect 100 PGLOGIN\n  expect 101 postgres\n  press ok\nend\n"
                       "open LEDGER.JQT\nassert-documents 1\n"
                       "menu 6912\nwait 750\nwait 750\nwrite-rows after.txt\n";
  std::string log;
  ASSERT_EQ(Run("login.script", script, &log), 0) << log;
  std::string before = ReadFile(tmp_ + "/before.txt");
  EXPECT_NE(before.find("Kasse"), std::string::npos) << before;
  EXPECT_EQ(ReadFile(tmp_ + "/after.txt"), before);
  EXPECT_FALSE(std::filesystem::exists(tmp_ + "/config/logins")) << "a login kept unasked";
  EXPECT_EQ(ReadFile(tmp_ + "/config/ORVEK.INI").find("Logins"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Fetch, RealPostgres, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "InTheBackground" : "AsShown"; });

}  // namespace
