// The design view in the report program as a user works it: the sample report opened,
// a field typed in place into its detail band, the detail collapsed by its caption's
// arrow and the report saved; the saved file is read back through the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;

class CanvasProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(Env("ORVEK_TEST_TMP")) / "program";
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
    for (const char* f : {"EMPLOYEES.JRP", "EMPLOYEES.CSV"})
      fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports" / f, work_ / f);
  }
  // Runs rptview on the report with a script; the exit status, its output in *log.
  int Run(const std::string& script, std::string* log) {
    std::ofstream(work_ / "s.txt") << script;
    std::string command = orvek_test::InSessionFolder(work_) +
                          "timeout 120 '" + Env("ORVEK_BUILD_DIR") + "/bin/rptview' --script s.txt EMPLOYEES.JRP >log.txt 2>&1";
    int rc = std::system(command.c_str());
    *log = ReadFile(work_ / "log.txt");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The screen rectangle of the first window line of the tree that matches.
  static bool Rect(const std::string& tree, const std::string& pattern, RECT* r) {
    std::smatch m;
    if (!std::regex_search(tree, m, std::regex(pattern + R"([^\n]*\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\))"))) return false;
    *r = RECT{static_cast<SHORT>(std::stoi(m[1])), static_cast<SHORT>(std::stoi(m[2])), static_cast<SHORT>(std::stoi(m[3])),
              static_cast<SHORT>(std::stoi(m[4]))};
    return true;
  }
  fs::path work_;
};

TEST_F(CanvasProgramTest, AFieldTypedIntoTheDetailAndACollapsedBlockAreSaved) {
  std::string log;
  ASSERT_EQ(Run("write-text tree.txt\n", &log), 0) << log;
  std::string tree = ReadFile(work_ / "tree.txt");
  // The detail block is slot (0, 1): its band is the canvas child with id 11, its
  // caption the line before it.
  RECT canvas, detail, caption;
  ASSERT_TRUE(Rect(tree, R"(Orvek:Report:Designer21 "" id=1003)", &canvas)) << tree;
  ASSERT_TRUE(Rect(tree, R"(Orvek:Report:Block21 "" id=11 )", &detail)) << tree;
  size_t at = tree.find("Orvek:Report:Block21 \"\" id=11 ");
  size_t captionAt = tree.rfind("Orvek:Report:Caption21", at);
  ASSERT_TRUE(Rect(tree.substr(captionAt), "Orvek:Report:Caption21", &caption));
  ASSERT_GT(detail.bottom - detail.top, 20) << "the detail has two lines";
  // A point of the detail's second (empty) line, and the caption's arrow, in canvas
  // client coordinates.
  int x = (detail.left + detail.right) / 2 - canvas.left, y = detail.bottom - 6 - canvas.top;
  int ax = caption.left + 3 - canvas.left, ay = caption.top + 3 - canvas.top;

  std::string script = "click class:Orvek:Report:Designer21 " + std::to_string(x) + " " + std::to_string(y) +
                       "\n"
                       "type \"'Hallo'\"\n"
                       "key Enter\n"
                       "write-text edited.txt\n"
                       "click class:Orvek:Report:Designer21 " +
                       std::to_string(ax) + " " + std::to_string(ay) +
                       "\n"
                       "write-text collapsed.txt\n"
                       "menu File/Save\n";
  ASSERT_EQ(Run(script, &log), 0) << log;
  EXPECT_NE(ReadFile(work_ / "edited.txt").find("Orvek:Report:Item21 \"Hallo\""), std::string::npos)
      << ReadFile(work_ / "edited.txt");
  RECT collapsed;
  ASSERT_TRUE(Rect(ReadFile(work_ / "collapsed.txt"), R"(Orvek:Report:Block21 "" id=11 )", &collapsed));
  EXPECT_EQ(collapsed.bottom, collapsed.top);

  // The saved report has the new field in its detail and the detail collapsed.
  setenv("ORVEK_CONFIG_HOME", (work_ / "config").c_str(), 1);
  HINSTANCE engineLib = LoadLibrary("RPTENG");
  HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  std::string file = win::WindowsPath((work_ / "EMPLOYEES.JRP").string());
  ASSERT_EQ(SendMessage(engine, RPXM_OPENREPORTFILE, 0, reinterpret_cast<LPARAM>(file.c_str())), 1);
  WORD report = 0;
  RpxReportInfo info{};
  for (WORD id = 1; id < 4000 && !report; ++id)
    if (SendMessage(engine, RPXM_GETREPORTINFO, id, reinterpret_cast<LPARAM>(&info))) report = id;
  ASSERT_NE(report, 0);
  bool found = false;
  WORD detailBlock = 0;
  for (WORD id = 1; id < 4000; ++id) {
    RpxKindInfo kind{};
    if (!SendMessage(engine, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind))) continue;
    if (kind.kind == RPXK_BLOCK) {
      RpxBlockInfo b{};
      SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&b));
      if (b.levelNumber == RPXLEVEL_DETAIL && b.blockKind == RPXBLOCK_DETAIL) detailBlock = id;
    } else if (kind.kind == RPXK_FIELD) {
      RpxFieldInfo f{};
      SendMessage(engine, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&f));
      char text[64] = {};
      XEVGETEXPRESSIONTEXT(WordToHandle<HEXPRCTX>(info.exprContext), WordToHandle<HEXPR>(f.expr), sizeof text, text);
      if (std::strcmp(text, "'Hallo'") == 0) {
        found = true;
        DWORD where = static_cast<DWORD>(SendMessage(engine, RPXM_GETFIELDLINE, id, 0));
        RpxBlockInfo b{};
        SendMessage(engine, RPXM_GETBLOCKINFO, LOWORD(where), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(b.levelNumber, RPXLEVEL_DETAIL);
        RpxLineInfo line{};
        SendMessage(engine, RPXM_GETLINEINFO, HIWORD(where), reinterpret_cast<LPARAM>(&line));
        EXPECT_EQ(line.number, 2) << "the field went into the line clicked";
      }
    }
  }
  EXPECT_TRUE(found);
  ASSERT_NE(detailBlock, 0);
  EXPECT_EQ(SendMessage(engine, RPXM_GETSHOWN, detailBlock, 0), 0);
  DestroyWindow(engine);
  FreeLibrary(engineLib);
}

}  // namespace
