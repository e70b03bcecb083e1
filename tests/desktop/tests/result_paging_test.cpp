// A query's result table paged through with Page Down, on SQLite and on PostgreSQL:
// moving past the rows fetched so far fetches on, so that paging reaches the last of 60
// rows, and the table's limit of 32,753 rows of a larger result (with the notice of its
// size), showing the table as Ctrl+End (which counts the rows) shows it there, one scroll
// bar thumb included.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;

class ResultPaging : public ::testing::TestWithParam<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    if (!fs::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    folder_ = orvek_test::FreshSessionFolder(pg() ? "paging-pg" : "paging-sqlite");
    const std::string tables =
        "CREATE TABLE EMPLOYEES (EMPNO INTEGER, LASTNAME VARCHAR(20));"
        "WITH RECURSIVE C(I) AS (SELECT 1001 UNION ALL SELECT I + 1 FROM C WHERE I < 1060) "
        "INSERT INTO EMPLOYEES SELECT I, 'Name ' || I FROM C;"
        "CREATE TABLE BIG (N INTEGER, T VARCHAR(20));"
        "WITH RECURSIVE C(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM C WHERE I < 32999) "
        "INSERT INTO BIG SELECT I, 'row ' || I FROM C;";
    std::string definition;
    if (pg()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS paging; CREATE DATABASE paging;"));
      ASSERT_TRUE(server.Psql(tables, "paging"));
      definition = "postgres:" + server.ConnInfo("paging");
      user_ = "postgres";
    } else {
      std::string file = (folder_ / "paging.db").string();
      ASSERT_EQ(std::system(("sqlite3 '" + file + "' \"" + tables + "\"").c_str()), 0);
      definition = "sqlite:" + file;
      user_ = "SYSADM";
    }
    std::ofstream(folder_ / "config" / "ORVEK.INI") << "[Databases]\nPAGING=" << definition << "\n";
  }

  // A new query on the table, executed, then `moves`, and a picture of its result table.
  void Picture(const std::string& table, const std::string& moves, const std::string& png) {
    std::string script = "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
                         "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\n"
                         "new Abfrage PAGING " + user_ + "\nmenu 6912\n" + moves +
                         "screenshot " + png + " class:Orvek:Table\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunProgramScript(folder_, png + ".txt", script, &log), 0) << log;
  }

  void ExpectPagingReachesTheEnd(const std::string& table, int pages) {
    // Paging onto the limit of a larger result tells of its size as Ctrl+End does.
    std::string down = "answer messagebox Zeilen ok\n";
    for (int i = 0; i < pages; ++i) down += "key PageDown\n";
    Picture(table, down, "paged.png");
    // A result above the limit is counted with a notice of its size.
    Picture(table, "answer messagebox Zeilen ok\nkey Down\nkey Ctrl+End\nkey Home\n", "end.png");
    orvek_test::PngPixels paged = orvek_test::ReadPng((folder_ / "paged.png").string());
    orvek_test::PngPixels end = orvek_test::ReadPng((folder_ / "end.png").string());
    ASSERT_GT(paged.width, 0);
    EXPECT_EQ(orvek_test::DifferingPixels(paged, end), 0)
        << "paging stopped short of the last row: " << folder_ / "paged.png" << " and " << folder_ / "end.png";
  }

  std::string Table(const std::string& name) const { return pg() ? "public." + Lower(name) : name; }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  fs::path folder_;
  std::string user_;
};

TEST_P(ResultPaging, PageDownReachesTheLastOfSixtyRows) { ExpectPagingReachesTheEnd(Table("EMPLOYEES"), 10); }

TEST_P(ResultPaging, PageDownReachesTheLimitOfALargerResult) { ExpectPagingReachesTheEnd(Table("BIG"), 1300); }

INSTANTIATE_TEST_SUITE_P(Servers, ResultPaging, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
