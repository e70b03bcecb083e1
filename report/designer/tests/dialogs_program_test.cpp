// The designer's preferences as a user of the report program sets them: chosen in the
// dialog, they land in WIN.INI section "Pageloom" of the configuration folder; Cancel
// leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;

class DialogsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(Env("ORVEK_TEST_TMP")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
    fs::create_directories(work_ / "out");
  }

  // rptview --script on the sample report; the exit status, its output in *log.
  int RunScript(const std::string& script, std::string* log) {
    std::ofstream(work_ / "run.script") << script;
    fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
    std::string command = "cd '" + work_.string() + "' && ORVEK_CONFIG_HOME='" + (work_ / "config").string() +
                          "' ORVEK_OUTPUT_DIR='" + (work_ / "out").string() + "' timeout 120 '" +
                          Env("ORVEK_BUILD_DIR") + "/bin/rptview' --script run.script '" + sample.string() +
                          "' >run.log 2>&1";
    int rc = std::system(command.c_str());
    *log = ReadFile(work_ / "run.log");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // The [Pageloom] lines of WIN.INI.
  std::string Section() {
    std::string ini = ReadFile(work_ / "config" / "WIN.INI"), out;
    size_t at = ini.find("[Pageloom]");
    if (at == std::string::npos) return out;
    size_t end = ini.find("\n[", at + 1);
    out = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  fs::path work_;
};

TEST_F(DialogsProgramTest, PreferencesChosenInTheDialogAreKeptInWinIni) {
  std::string log;
  ASSERT_EQ(RunScript("answer dialog Voreinstellungen\n"
                      "  press 308\n"
                      "  check 303 1\n"
                      "  check 301 0\n"
                      "  press ok\n"
                      "end\n"
                      "menu 74\n",
                      &log),
            0)
      << log;
  EXPECT_EQ(Section(), "[Pageloom]\nPageOutline=1\nBlockGaps=0\nUnits=1");

  ASSERT_EQ(RunScript("answer dialog Voreinstellungen\n"
                      "  press 307\n"
                      "  check 303 0\n"
                      "  press cancel\n"
                      "end\n"
                      "menu 74\n",
                      &log),
            0)
      << log;
  EXPECT_EQ(Section(), "[Pageloom]\nPageOutline=1\nBlockGaps=0\nUnits=1");
}

}  // namespace
