// The designer's preferences as a user of the report program sets them: chosen in the
// dialog, they land in WIN.INI section "Pageloom" of the configuration folder; Cancel
// leaves the file as it was.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "report/engine/rpteng.h"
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
    // The programs name the test's files by a drive letter for its folder: their full
    // names fit a file's record however deep the build folder lies.
    setenv("ORVEK_DRIVE_W", work_.c_str(), 1);
  }

  void TearDown() override { unsetenv("ORVEK_DRIVE_W"); }

  // rptview --script on a copy of the sample report; the exit status, its output in *log.
  int RunScript(const std::string& script, std::string* log) {
    std::ofstream(work_ / "run.script") << script;
    fs::path sample = work_ / "EMPLOYEES.JRP";
    if (!fs::exists(sample))
      fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", sample);
    std::string command = orvek_test::InSessionFolder(work_) +
                          "ORVEK_OUTPUT_DIR='" + (work_ / "out").string() + "' timeout 120 '" +
                          Env("ORVEK_BUILD_DIR") + "/bin/rptview' --script run.script 'W:\\EMPLOYEES.JRP' >run.log 2>&1";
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

// The weights of the report's fields that are not background texts, as a saved report
// file holds them.
std::vector<LONG> FieldWeights(const fs::path& file) {
  std::vector<LONG> weights;
  HINSTANCE engineLibrary = LoadLibrary("RPTENG");
  HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  OFSTRUCT of{};
  HFILE f = OpenFile(file.string().c_str(), &of, OF_READ);
  if (engine && f != HFILE_ERROR && SendMessage(engine, RPXM_LOADREPORT, static_cast<WPARAM>(f), reinterpret_cast<LPARAM>(&of))) {
    static std::vector<WORD> ids;
    ids.clear();
    RpxEnumParams params{RPXK_FIELD, [](HWND, WORD id, WORD, WORD) -> BOOL { ids.push_back(id); return TRUE; }, 0};
    SendMessage(engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&params));
    for (WORD id : ids) {
      RpxFieldInfo info{};
      SendMessage(engine, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&info));
      if (!(info.flags & 1)) weights.push_back(info.font.lfWeight);
    }
  }
  if (engine) DestroyWindow(engine);
  if (reinterpret_cast<uintptr_t>(engineLibrary) >= 32) FreeLibrary(engineLibrary);
  return weights;
}

TEST_F(DialogsProgramTest, FieldsFormattedInTheDialogAreSavedBold) {
  std::vector<LONG> before = FieldWeights(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP");
  ASSERT_FALSE(before.empty());
  ASSERT_NE(std::count(before.begin(), before.end(), 700), static_cast<long>(before.size()));
  std::string log;
  // Select all, the fields dialog with Bold on, Save.
  ASSERT_EQ(RunScript("menu 33\n"
                      "answer dialog \"Felder formatieren\"\n"
                      "  check 500 1\n"
                      "  press ok\n"
                      "end\n"
                      "menu 14\n"
                      "menu 31\n",
                      &log),
            0)
      << log;
  std::vector<LONG> after = FieldWeights("W:\\EMPLOYEES.JRP");
  EXPECT_EQ(after, std::vector<LONG>(before.size(), 700));
}

}  // namespace
