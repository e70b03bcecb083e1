// While a modal dialog is up, the window around it shows what it showed before: in a
// session played with real X input under Xvfb, the pixels of the windows under the
// dialog, outside its frame, are those of a screenshot taken before it came up. Where
// the windows lie comes from the window tree (write-text) of the same steps played
// headless on a screen of the same size, which the desktop window shows pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The rectangle of the first window of `cls` in a write-text tree; empty when none.
Box WindowOfClass(const std::string& tree, const std::string& cls) {
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, cls.size() + 1, cls + " ") != 0) continue;
    Box b;
    if (std::sscanf(line.c_str() + line.rfind(" ("), " (%d,%d)-(%d,%d)", &b.left, &b.top, &b.right, &b.bottom) == 4)
      return b;
  }
  return {};
}

// The active dialog: its caption is the longest run of the active caption colour, and its
// frame, of that colour, runs down from the caption's left end; with the dark line
// around the frame.
Box ActiveDialog(const orvek_test::PngPixels& shot) {
  constexpr uint32_t kActive = 0x000080;
  int bestRun = 0, left = 0, right = 0, row = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0, run = 0; x < shot.width; ++x) {
      run = shot.At(x, y) == kActive ? run + 1 : 0;
      if (run > bestRun) bestRun = run, left = x - run + 1, right = x + 1, row = y;
    }
  if (bestRun < 100) return {};  // no dialog's caption
  int top = row, bottom = row;
  while (top > 0 && shot.At(left, top - 1) == kActive) --top;
  while (bottom + 1 < shot.height && shot.At(left, bottom + 1) == kActive) ++bottom;
  return {left - 1, top - 1, right + 1, bottom + 2};
}

// The pixels of `area` outside the dialog of `during` that differ from `before`; -1 when
// the shots cannot be compared or `during` shows no dialog.
long ChangedAroundTheDialog(const orvek_test::PngPixels& before, const orvek_test::PngPixels& during,
                            const Box& area) {
  if (!before.width || before.width != during.width || before.height != during.height) return -1;
  Box dialog = ActiveDialog(during);
  if (dialog.right <= dialog.left) return -1;
  long changed = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) changed += !dialog.Holds(x, y) && before.At(x, y) != during.At(x, y);
  return changed;
}

class ModalScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
    folder_ = orvek_test::FreshSessionFolder("modal_screens");
  }

  // The window tree after `script`, played headless on the desktop's screen size.
  std::string TreeAfter(const std::string& name, const std::string& script) {
    std::string log;
    EXPECT_EQ(orvek_test::RunKernelScript(folder_, name + ".orv",
                                          "wait idle\n" + script + "write-text " + name + ".txt\n", &log),
              0)
        << log;
    return orvek_test::ReadFile(folder_ / (name + ".txt"));
  }

  // A query on EMPLOYEES saved as `file`, whose statistics show when it runs.
  void MakeQuery(const fs::path& file) {
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(folder_, "make_query.orv",
                                          "answer dialog QueryData\n  pick 70 EMPLOYEES\n  press 100\n  press ok\nend\n"
                                          "answer dialog QUERYESTIMATE\n  press ok\nend\n"
                                          "new Abfrage DEMO SYSADM\n"
                                          "answer dialog FILEDIALOG\n  set 100 \"" + file.string() + "\"\n  press ok\nend\n"
                                          "menu 4369\nmenu 4385\nassert-documents 0\n",
                                          &log),
              0)
        << log;
  }

  void Play(const fs::path& query) {
    std::string play = Env("ORVEK_SOURCE_DIR") + "/tests/desktop/play_modal_screens.sh";
    std::string env = orvek_test::InSessionFolder(folder_) + "ORVEK_NO_KEYRING=1 QUERY_FILE='" + query.string() + "' ";
    ASSERT_EQ(std::system(orvek_test::PlayUnderX(env, play, Env("ORVEK_BUILD_DIR") + "/bin/orvek").c_str()), 0)
        << orvek_test::ReadFile(folder_ / "play.log");
    EXPECT_EQ(orvek_test::ReadFile(folder_ / "exit.txt"), "0\n");
  }

  orvek_test::PngPixels Shot(const std::string& name) { return orvek_test::ReadPng((folder_ / name).string()); }

  fs::path folder_;
};

TEST_F(ModalScreens, TheWindowsUnderADialogKeepTheirPixels) {
  // The headless screen is the desktop's: 1024 x 768.
  std::string start = TreeAfter("start", "");
  Box workspace = WindowOfClass(start, "MDICLIENT");
  ASSERT_GT(workspace.right, workspace.left) << start;
  std::string sql = TreeAfter("sql", "new SQL DEMO SYSADM\ntype \"SELECT * FROM EMPLOYEES;\"\n"
                                     "menu \"SQL/SQL-Anweisung ausführen\"\n");
  Box grid = WindowOfClass(sql, "Orvek:Table");
  ASSERT_GT(grid.right, grid.left) << sql;
  fs::path query = folder_ / "emp.jqt";
  MakeQuery(query);
  Play(query);
  // A query opened again shows its statistics before it runs, and its window once it has
  // run, where it was kept: until then the frame shows what it showed, no scroll bars.
  EXPECT_EQ(ChangedAroundTheDialog(Shot("empty.png"), Shot("statistics.png"), workspace), 0)
      << "the workspace beside a query's statistics";
  EXPECT_EQ(ChangedAroundTheDialog(Shot("empty.png"), Shot("new_table.png"), workspace), 0)
      << "the workspace beside the dialog of a new table";
  // The result grid beside the Save dialog: its columns at the left, its rows below.
  EXPECT_EQ(ChangedAroundTheDialog(Shot("result.png"), Shot("save.png"), grid), 0) << "the SQL document's result grid";
}

}  // namespace
