// A query built entirely through its dialogs inside the kernel's program, on SQLite and
// on a private PostgreSQL server: two tables with an outer join, row conditions on a
// text, a number and a date column typed as a user types them (the text with a quote, a
// semicolon and "--"), grouping with an aggregate formula and a group condition, and a
// sort. Saved, closed and opened again, it must give the rows of the same SELECT written
// by hand, run by the server's own client.
#include <gtest/gtest.h>

#include <cctype>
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

using orvek_test::Env;

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Rows as lines of tab-separated cells; a cell that is a number is compared as one.
std::vector<std::vector<std::string>> Rows(const std::string& text, bool skipHeading) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && skipHeading) {
      first = false;
      continue;
    }
    first = false;
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) {
      char* end = nullptr;
      double number = std::strtod(cell.c_str(), &end);
      if (!cell.empty() && end && *end == '\0') {
        char formatted[64];
        std::snprintf(formatted, sizeof formatted, "%.2f", number);
        cell = formatted;
      }
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

constexpr char kTables[] =
    "CREATE TABLE DEPTS (DEPTNO INTEGER PRIMARY KEY, DNAME VARCHAR(20));"
    "CREATE TABLE STAFF (DEPTNO INTEGER, EMPNO INTEGER PRIMARY KEY, NAME VARCHAR(30), SALARY DECIMAL(9,2), "
    "HIRED DATE);"
    "INSERT INTO DEPTS VALUES (10, 'Sales'), (20, 'Research'), (30, 'Empty'), (40, 'Archive');"
    "INSERT INTO STAFF VALUES (10, 1, 'Keller', 2500, '2021-03-15'), (10, 2, 'O''Brien; --', 3000, '2022-01-01'),"
    " (10, 3, 'Moreau', 1500, '2021-05-01'), (20, 4, 'Schmidt', 4000, '2019-12-31'),"
    " (20, 5, 'Weber', 2600, '2020-06-30'), (40, 6, 'Lang', 2100, '2023-01-01');";

// What the dialogs build, written by hand.
constexpr char kHandWritten[] =
    "SELECT D.DNAME, SUM(S.SALARY) FROM DEPTS D LEFT OUTER JOIN STAFF S ON S.DEPTNO = D.DEPTNO "
    "WHERE S.NAME <> 'O''Brien; --' AND S.SALARY > 2000 AND S.HIRED >= DATE '2020-01-01' "
    "GROUP BY D.DNAME HAVING SUM(S.SALARY) > 2300 ORDER BY D.DNAME DESC";

class QueryDialogsInKernel : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP") + (GetParam() ? "/dialogs_pg" : "/dialogs_sqlite");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string databases;
    if (GetParam()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql(std::string("DROP TABLE IF EXISTS STAFF; DROP TABLE IF EXISTS DEPTS;") + kTables));
      // The kernel's stored login opens the saved query again.
      databases = "QDLG=postgres:" + server.ConnInfo() + "\n[Logins]\nQDLG=postgres";
      user_ = "postgres x";
      client_ = "psql '" + server.ConnInfo() + "' -At -F '\t' -c ";
    } else {
      std::string file = tmp_ + "/qdlg.db";
      std::ofstream(tmp_ + "/schema.sql") << kTables;
      ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + tmp_ + "/schema.sql'").c_str()), 0);
      databases = "QDLG=sqlite:" + file;
      user_ = "SYSADM";
      // SQLite keeps dates as ISO texts and knows no DATE literal.
      client_ = "sqlite3 -separator '\t' '" + file + "' ";
    }
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\n" << databases << "\n";
    std::ofstream(tmp_ + "/orvek.ini") << "[Vorno]\nQueryAutoEstimate=0\n";
  }

  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(tmp_, name, script, log, tmp_ + "/orvek.ini");
  }

  std::string HandWrittenRows() {
    std::string sql = kHandWritten;
    if (!GetParam()) sql.replace(sql.find("DATE '"), 5, "");
    return Capture(client_ + "\"" + sql + "\"");
  }

  // PostgreSQL lists the names as it folds them.
  std::string Name(std::string s) const {
    if (GetParam())
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // A table as the tables dialog lists it: PostgreSQL's are of the schema "public".
  std::string Table(const std::string& upper) const { return GetParam() ? "public." + Name(upper) : upper; }

  std::string build_, tmp_, user_, client_;
};

// The SELECT the dialogs built, as the SQL dialog shows it on SQLite: every typed value a
// literal of its column's type, the quote doubled, the outer join marked on the optional
// side.
std::string ShownSelect(bool sqlite) {
  return sqlite ? "  expect 10 \"SELECT ALL DNAME, (SUM(SALARY)) FROM STAFF, DEPTS WHERE STAFF.DEPTNO(+) = "
                  "DEPTS.DEPTNO AND (NOT STAFF.NAME = 'O''Brien; --' AND STAFF.SALARY > 2000 AND STAFF.HIRED >= "
                  "'2020-01-01') GROUP BY DNAME HAVING SUM(SALARY) > 2300 ORDER BY DNAME DESC\"\n"
                : "";
}

// Clicks on the operator picker between the two lists step to the next operator.
std::string NextOperator(int steps) {
  std::string out;
  for (int i = 0; i < steps; ++i) out += "  click 90 60 49\n";
  return out;
}

TEST_P(QueryDialogsInKernel, AQueryBuiltInItsDialogsGivesTheRowsOfTheSameSelectWrittenByHand) {
  std::string log;
  std::string script =
      "answer dialog QueryData\n"
      "  pick 70 " + Table("STAFF") + "\n"
      "  press 100\n"
      "  pick 70 " + Table("DEPTS") + "\n"
      "  press 100\n"
      "  check 31 1\n"
      "  press ok\n"
      "end\n"
      "# the proposed join DEPTNO = DEPTNO; the staff side becomes the optional one\n"
      "answer dialog JoinKey\n"
      "  expect 110 " + Table("STAFF") + "\n"
      "  click 90 4 8\n"
      "  press 102\n"
      "  press ok\n"
      "end\n"
      "new Abfrage QDLG " + user_ + "\n"
      "assert-window class:Orvek:Table\n"
      "# three row conditions, each typed as a user types it\n"
      "answer dialog Where\n"
      "  pick 110 " + Table("STAFF") + "\n"
      "  pick 70 NAME\n" + NextOperator(1) +
      "  set 10 \"O'Brien; --\"\n"
      "  press 103\n"
      "  press 102\n"
      "  pick 70 SALARY\n" + NextOperator(1) +
      "  set 10 2000\n"
      "  press 103\n"
      "  press 102\n"
      "  pick 70 HIRED\n" + NextOperator(4) +
      "  set 10 1.1.2020\n"
      "  press 103\n"
      "  press ok\n"
      "end\n"
      "menu 6920\n"
      "# grouped by the department's name; a total made in the grouping dialog, above 2300\n"
      "answer dialog Where\n"
      "  pick 50 Formeln\n"
      "  pick 70 TOTAL()\n" + NextOperator(2) +
      "  set 10 2300\n"
      "  press ok\n"
      "end\n"
      "answer dialog XEVBUILDER\n"
      "  set 101 TOTAL\n"
      "  set 102 SUM(" + Name("SALARY") + ")\n"
      "  press ok\n"
      "end\n"
      "answer dialog GROUPDATA\n"
      "  pick 110 " + Table("DEPTS") + "\n"
      "  pick 70 DNAME\n"
      "  press 100\n"
      "  press 106\n"
      "  press 109\n"
      "  press ok\n"
      "end\n"
      "menu 6924\n"
      "answer dialog SelList\n"
      "  pick 111 Formeln\n"
      "  pick 70 TOTAL()\n"
      "  press 100\n"
      "  press ok\n"
      "end\n"
      "menu 6918\n"
      "answer dialog OrdData\n"
      "  pick 110 " + Table("DEPTS") + "\n"
      "  pick 70 DNAME\n"
      "  press 100\n"
      "  press 31\n"
      "  press ok\n"
      "end\n"
      "menu 6922\n"
      "menu 6912\n"
      "# the statistics of the grouped query, and the server's plan of its SELECT\n"
      "answer dialog ShowPlan\n"
      "  press ok\n"
      "end\n"
      "answer dialog QUERYESTIMATE\n"
      "  press 104\n"
      "  press cancel\n"
      "end\n"
      "menu 6913\n"
      "write-rows built.tsv\n"
      "answer dialog ShowQuery\n" + ShownSelect(!GetParam()) +
      "  press ok\n"
      "end\n"
      "menu 6928\n"
      "answer dialog FILEDIALOG\n"
      "  set 100 \"" + tmp_ + "/built.jqt\"\n"
      "  press ok\n"
      "end\n"
      "menu 4369\n"
      "menu 4385\n"
      "assert-documents 0\n"
      "open built.jqt\n"
      "assert-window class:Orvek:Table\n"
      "# a remote database's query executes on request\n"
      "menu 6912\n"
      "write-rows reopened.tsv\n"
      "menu 4385\n"
      "assert-documents 0\n";
  ASSERT_EQ(Run("build.txt", script, &log), 0) << log;
  auto expected = Rows(HandWrittenRows(), false);
  ASSERT_EQ(expected.size(), 2u) << HandWrittenRows();
  std::string built = Read(tmp_ + "/built.tsv"), reopened = Read(tmp_ + "/reopened.tsv");
  EXPECT_EQ(Rows(built, true), expected) << built;
  EXPECT_EQ(Rows(reopened, true), expected) << reopened;
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryDialogsInKernel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
