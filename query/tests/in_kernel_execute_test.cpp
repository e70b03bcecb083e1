// Queries on DEMO executed inside the kernel's program, driven by scripts: the result
// table with its columns, rows fetched in the background on the table's timer while the
// user pages through them, the end of a result of 48,000 rows (the row cap and its
// message), and the window's menu commands. A preloaded stand-in chooses the tables of
// the new query (the tables dialog is not part of these runs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

class QueryInKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP");
    std::filesystem::create_directories(tmp_);
    // Background fetch is on in these runs.
    std::ofstream(tmp_ + "/orvek.ini") << "[Vorno]\nQueryBkgdFetching=1\nQueryAutoEstimate=0\n";
  }

  // Runs a script with the tables the new query gets; the exit code, with the program's
  // output in `log`. The tables are chosen in the tables dialog of the new query.
  int Run(const std::string& name, const std::string& tables, const std::string& script, std::string* log) {
    std::string file = tmp_ + "/" + name;
    std::string answer = "answer dialog QueryData\n";
    for (size_t at = 0; at <= tables.size();) {
      size_t comma = std::min(tables.find(',', at), tables.size());
      answer += "  pick 70 " + tables.substr(at, comma - at) + "\n  press 100\n";
      at = comma + 1;
    }
    answer += "  press ok\nend\n";
    // Tables without joins: the join key dialog is left, the cross join kept.
    if (tables.find(',') != std::string::npos)
      answer += "answer dialog JoinKey\n  press cancel\nend\nanswer messagebox \"Nicht alle\" ok\n";
    return orvek_test::RunKernelScript(tmp_, name, answer + script, log, tmp_ + "/orvek.ini");
  }

  std::string Read(const std::string& name) {
    std::ifstream in(tmp_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string build_, tmp_;
};

TEST_F(QueryInKernel, ANewQueryExecutesAndPagesWhileTheBackgroundFetchRunsToTheEndOfTheResult) {
  std::string log;
  EXPECT_EQ(Run("page.txt", "CUSTOMERS,PRODUCTS",
                "new Abfrage DEMO SYSADM\n"
                "assert-documents 1\n"
                "assert-text active \"Abfrage - DEMO:Abfrg1\"\n"
                "assert-window class:Orvek:Table\n"
                "write-text first.txt active\n"
                "wait 750\n"
                "key PageDown\n"
                "wait 750\n"
                "key PageDown\n"
                "wait 750\n"
                "answer messagebox \"Das Ergebnis\" ok\n"
                "key Ctrl+End\n"
                "assert-messagebox \"48000 Zeilen. 32.767 Zeilen werden angezeigt.\"\n"
                "key Up\n"
                "key Down\n"
                "screenshot end.png\n"
                "# the new query is changed: leaving asks whether to save it\n"
                "answer messagebox \"nderungen speichern unter\" no\n"
                "menu 4385\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  std::string tree = Read("first.txt");
  EXPECT_NE(tree.find("Orvek:TableHeading \"CUSTNO\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("Orvek:TableHeading \"INSTOCK\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(tmp_ + "/end.png"));
}

TEST_F(QueryInKernel, TheWindowsMenuCommandsRun) {
  std::string log;
  EXPECT_EQ(Run("menus.txt", "EMPLOYEES",
                "new Abfrage DEMO SYSADM\n"
                "assert-window class:Orvek:Table\n"
                "# views, no duplicates, automatic execution, executing again\n"
                "menu 4929\n"
                "menu 4913\n"
                "menu 6926\n"
                "menu 6932\n"
                "menu 6912\n"
                "assert-window class:Orvek:Table\n"
                "# select all, copy, copy all\n"
                "menu 4705\n"
                "menu 4641\n"
                "menu 4689\n"
                "menu 6933\n"
                "# the query changed: closing asks whether to save it\n"
                "answer messagebox \"nderungen speichern unter\" no\n"
                "menu 4385\n"
                "assert-messagebox \"Abfrg1\"\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
}

}  // namespace
