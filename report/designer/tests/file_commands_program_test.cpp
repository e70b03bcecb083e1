// The file and edit commands as a user reaches them in the report program: a report
// opened, every item of it deleted, saved under a new name and opened again, driven by
// `rptview --script`; the files are then read back through an engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "report/engine/rpteng.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;

std::vector<WORD>& Found() {
  static std::vector<WORD> ids;
  return ids;
}
BOOL CALLBACK Collect(HWND, WORD id, WORD, WORD) {
  Found().push_back(id);
  return TRUE;
}

class FileCommandsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(Env("ORVEK_TEST_TMP")) / "file-commands-program";
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
    sample_ = fs::path(Env("ORVEK_BUILD_DIR")) / "samples" / "reports";
    // A drive letter for the test's folder: the full names of its files fit a file's
    // record however deep the build folder lies.
    setenv("ORVEK_DRIVE_W", work_.c_str(), 1);
  }
  void TearDown() override { unsetenv("ORVEK_DRIVE_W"); }
  int RunScript(const std::string& script, const std::string& report, std::string* log) {
    win::ReplaceFileContents((work_ / "edit.txt").string(), script);
    std::string command = orvek_test::InSessionFolder(work_) +
                          "ORVEK_OUTPUT_DIR='" + work_.string() + "' timeout 120 '" + Env("ORVEK_BUILD_DIR") +
                          "/bin/rptview' --script edit.txt " + report + " >edit.log 2>&1";
    int rc = std::system(command.c_str());
    *log = ReadFile(work_ / "edit.log");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The fields of a report file as an engine reads it; -1 when it does not load.
  int FieldsOf(const fs::path& file) {
    setenv("ORVEK_CONFIG_HOME", (work_ / "config").c_str(), 1);
    HINSTANCE library = LoadLibrary("RPTENG");
    HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    OFSTRUCT of{};
    HFILE handle = OpenFile(win::WindowsPath(file.string()).c_str(), &of, OF_READ);
    int fields = -1;
    if (engine && handle != HFILE_ERROR && SendMessage(engine, RPXM_LOADREPORT, handle, reinterpret_cast<LPARAM>(&of))) {
      Found().clear();
      RpxEnumParams params{RPXK_FIELD, &Collect, 0};
      SendMessage(engine, RPXM_ENUMOBJECTS, 0, reinterpret_cast<LPARAM>(&params));
      fields = static_cast<int>(Found().size());
    }
    if (engine) DestroyWindow(engine);
    FreeLibrary(library);
    return fields;
  }
  fs::path work_, sample_;
};

TEST_F(FileCommandsProgramTest, AReportChangedSavedUnderANewNameAndOpenedAgain) {
  if (!fs::exists(sample_ / "EMPLOYEES.JRP")) GTEST_SKIP() << "the sample report is made by the build";
  for (const char* name : {"EMPLOYEES.JRP", "EMPLOYEES.CSV"}) fs::copy_file(sample_ / name, work_ / name);
  std::string original = ReadFile(work_ / "EMPLOYEES.JRP");
  ASSERT_GT(FieldsOf(work_ / "EMPLOYEES.JRP"), 0);

  std::string log;
  int rc = RunScript(
      "# Every item deleted, the report saved under a new name and opened again.\n"
      "menu \"Edit/Select All\"\n"
      "menu \"Edit/Clear\"\n"
      "answer dialog \"Speichern unter\"\n"
      "  set 1152 CHANGED.JRP\n"
      "  press ok\n"
      "end\n"
      "menu \"File/Save As...\"\n"
      "answer dialog \"\xC3\x96" "ffnen\"\n"
      "  set 1152 CHANGED.JRP\n"
      "  press ok\n"
      "end\n"
      "menu \"File/Open...\"\n"
      "# A report is there again: Select All is offered only with one in design.\n"
      "menu \"Edit/Select All\"\n",
      "EMPLOYEES.JRP", &log);
  ASSERT_EQ(rc, 0) << log;
  ASSERT_TRUE(fs::exists(work_ / "CHANGED.JRP")) << log;
  EXPECT_EQ(FieldsOf(work_ / "CHANGED.JRP"), 0) << "the deleted items stay deleted in the saved file";
  EXPECT_EQ(ReadFile(work_ / "EMPLOYEES.JRP"), original) << "the opened file is left as it was";
}

}  // namespace
