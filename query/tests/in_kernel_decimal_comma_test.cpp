// Numbers typed in a query's conditions with the decimal comma the program shows (the
// German settings, no WIN.INI): a value "1,5" and a list "1,5; 2,5" on a decimal column
// find the rows that hold 1.5 and 2.5, on SQLite and on a private PostgreSQL server; the
// list saved in the query file reads back as written and finds the same rows.
#include <gtest/gtest.h>

#include <cctype>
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

constexpr char kTables[] =
    "CREATE TABLE PRICES (ID INTEGER PRIMARY KEY, AMOUNT DECIMAL(6,2));"
    "INSERT INTO PRICES VALUES (1, 1.5), (2, 2.5), (3, 15), (4, 0.15), (5, 1.05);";

// The first cell of every row of a write-rows file, its heading left out.
std::vector<std::string> Ids(const std::string& file) {
  std::vector<std::string> ids;
  std::istringstream in(orvek_test::ReadFile(file));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (!line.empty()) ids.push_back(line.substr(0, line.find('\t')));
  return ids;
}

class DecimalCommaInKernel : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP") + (GetParam() ? "/comma_pg" : "/comma_sqlite");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string databases;
    if (GetParam()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql(std::string("DROP TABLE IF EXISTS PRICES;") + kTables));
      databases = "QCOMMA=postgres:" + server.ConnInfo() + "\n[Logins]\nQCOMMA=postgres";
      user_ = "postgres x";
    } else {
      std::string file = tmp_ + "/comma.db";
      std::ofstream(tmp_ + "/schema.sql") << kTables;
      ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + tmp_ + "/schema.sql'").c_str()), 0);
      databases = "QCOMMA=sqlite:" + file;
      user_ = "SYSADM";
    }
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\n" << databases << "\n";
    std::ofstream(tmp_ + "/orvek.ini") << "[Vorno]\nQueryAutoEstimate=0\n";
  }

  std::string Table() const { return GetParam() ? "public.prices" : "PRICES"; }
  std::string Amount() const { return GetParam() ? "amount" : "AMOUNT"; }

  // A new query on the table with one condition on the amount: the operator reached by
  // steps on the picker, the typed value.
  std::string QueryWith(int operatorSteps, const std::string& value) const {
    std::string steps;
    for (int i = 0; i < operatorSteps; ++i) steps += "  click 90 60 49\n";
    return "answer dialog QueryData\n  pick 70 " + Table() + "\n  press 100\n  press ok\nend\n"
           "new Abfrage QCOMMA " + user_ + "\n"
           "answer dialog Where\n  pick 110 " + Table() + "\n  pick 70 " + Amount() + "\n" + steps +
           "  set 10 \"" + value + "\"\n  press ok\nend\nmenu 6920\nmenu 6912\n";
  }

  std::string tmp_, user_;
};

TEST_P(DecimalCommaInKernel, ATypedDecimalCommaFindsTheRowsOfThatNumber) {
  std::string script = QueryWith(0, "1,5") + "write-rows value.tsv\nanswer messagebox Abfrg1 no\nmenu 4385\n" +
                       // IN is the eleventh operator.
                       QueryWith(10, "1,5; 2,5") + "write-rows list.tsv\n"
                       "answer dialog FILEDIALOG\n  set 100 \"" + tmp_ + "/list.jqt\"\n  press ok\nend\n"
                       "menu 4369\nmenu 4385\nassert-documents 0\n"
                       "open list.jqt\nmenu 6912\nwrite-rows reopened.tsv\nmenu 4385\n";
  std::string log;
  ASSERT_EQ(orvek_test::RunKernelScript(tmp_, "comma.txt", script, &log, tmp_ + "/orvek.ini"), 0) << log;
  EXPECT_EQ(Ids(tmp_ + "/value.tsv"), std::vector<std::string>({"1"}));
  EXPECT_EQ(Ids(tmp_ + "/list.tsv"), std::vector<std::string>({"1", "2"}));
  EXPECT_EQ(Ids(tmp_ + "/reopened.tsv"), std::vector<std::string>({"1", "2"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, DecimalCommaInKernel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
