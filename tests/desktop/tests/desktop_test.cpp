// The program in its desktop window, as a user meets it: under Xvfb the window manager
// (played by x_probe) resizes the window and the frame fills the new screen pixel for
// pixel as the headless screen of that size shows it, or at scale 2 with every pixel a
// square of four; text goes both ways between the program and the desktop clipboard as
// UTF-8; the window's title follows the frame's; the close button with a changed query
// open asks to save it, and "Ja" saves it before the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Image {
  int width = 0, height = 0;
  long differing = -1;  // pixels that differ from the other image; -1 when not comparable
};

// `a` against `b` enlarged `scale` times, each pixel of `b` a square of `a`'s pixels.
Image Compare(const fs::path& a, const fs::path& b, int scale = 1) {
  orvek_test::PngPixels pa = orvek_test::ReadPng(a), pb = orvek_test::ReadPng(b);
  return Image{pa.width, pa.height, orvek_test::DifferingPixels(pa, pb, scale)};
}

// Runs a script headless in `work` with its own configuration; true when it passed.
bool RunScript(const fs::path& work, const std::string& name, const std::string& text, const std::string& env = "") {
  std::ofstream(work / name) << text;
  std::string orvek = (fs::path(std::getenv("ORVEK_BUILD_DIR")) / "bin" / "orvek").string();
  std::string cmd = orvek_test::InSessionFolder(work) +
                    "ORVEK_NO_KEYRING=1 ORVEK_BACKEND=headless " + env + " timeout 60 '" + orvek +
                    "' --script " + name + " >" + name + ".log 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST(Desktop, TheWindowIsTheScreenAndClosingItAsksToSave) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path work = fs::path(std::getenv("ORVEK_TEST_TMP")) / "desktop";
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::path query = work / "emp.jqt";
  // DEMO's rows with a name beyond ASCII, in a copy the session may change.
  fs::path build = std::getenv("ORVEK_BUILD_DIR");
  fs::copy_file(build / "samples" / "demo.sqlite", work / "desk.sqlite");
  std::string update = "sqlite3 '" + (work / "desk.sqlite").string() +
                       "' \"UPDATE EMPLOYEES SET LASTNAME = 'M\xC3\xBCller 1' WHERE EMPNO = 1001\"";
  ASSERT_EQ(std::system(update.c_str()), 0);
  std::ofstream(work / "config" / "ORVEK.INI") << "[Databases]\nDESK=sqlite:" << (work / "desk.sqlite").string()
                                               << "\n";
  ASSERT_TRUE(RunScript(work, "make_query.txt",
                        "answer dialog QueryData\n  pick 70 EMPLOYEES\n  press 100\n  press ok\nend\n"
                        "answer dialog QUERYESTIMATE\n  press ok\nend\n"
                        "new Abfrage DESK SYSADM\n"
                        "answer dialog FILEDIALOG\n  set 100 \"" + query.string() + "\"\n  press ok\nend\n"
                        "menu 4369\nmenu 4385\nassert-documents 0\n"))
      << Read(work / "make_query.txt.log");
  std::string saved = Read(query);
  ASSERT_FALSE(saved.empty());
  // The headless screen of the size the window is given, with the frame as it starts.
  ASSERT_TRUE(RunScript(work, "reference.txt", "wait idle\nscreenshot reference.png\n", "ORVEK_SCREEN=900x640"))
      << Read(work / "reference.txt.log");
  ASSERT_TRUE(RunScript(work, "half.txt", "wait idle\nscreenshot half.png\n", "ORVEK_SCREEN=450x320"))
      << Read(work / "half.txt.log");

  std::string play = (fs::path(std::getenv("ORVEK_SOURCE_DIR")) / "tests/desktop/play_desktop.sh").string();
  std::string cmd = orvek_test::InSessionFolder(work) +
                    "ORVEK_NO_KEYRING=1 timeout 120 " + orvek_test::UnderX("-screen 0 1280x1024x24") + "sh '" + play + "' '" +
                    (build / "bin" / "orvek").string() + "' '" + orvek_test::XProbe() + "' '" +
                    query.string() + "' >play.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Read(work / "play.log");

  Image shown = Compare(work / "desktop.png", work / "reference.png");
  EXPECT_EQ(shown.width, 900);
  EXPECT_EQ(shown.height, 640);
  EXPECT_EQ(shown.differing, 0) << "the window shows the screen at 1:1, as the headless screen of its size";
  EXPECT_EQ(Read(work / "edit.txt"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 20 \xE2\x82\xAC")
      << "desktop text pasted into the file name and copied back out";
  std::string row = Read(work / "row.txt");
  EXPECT_EQ(row.rfind("1001\tM\xC3\xBCller 1\tBen\t20\t\t", 0), 0u) << "a copied row as UTF-8: " << row;
  EXPECT_EQ(Read(work / "title.txt"), "Orvek - [Abfrage - EMP.JQT]\n");
  EXPECT_EQ(Read(work / "asked.txt"), "asked\n") << "the close button ended the program without asking";
  EXPECT_EQ(Read(work / "exit.txt"), "0\n");
  EXPECT_NE(Read(query), saved) << "the change was not saved";
  // The next start, at scale 2, finds the frame as the user left it (maximised) and the
  // window resized to 900 x 640 shows a screen of 450 x 320, crisp.
  Image scaled = Compare(work / "scaled.png", work / "half.png", 2);
  EXPECT_EQ(scaled.width, 900);
  EXPECT_EQ(scaled.height, 640);
  EXPECT_EQ(scaled.differing, 0) << "each screen pixel a 2 x 2 square, as the headless screen of half the size";
  EXPECT_EQ(Read(work / "exit2.txt"), "0\n");
  // The screen and the frame are kept as the user left them.
  std::string win = Read(work / "config" / "WIN.INI"), ini = Read(work / "config" / "ORVEK.INI");
  EXPECT_NE(win.find("Screen=450x320"), std::string::npos) << win;
  EXPECT_NE(ini.find("Placement="), std::string::npos) << ini;
  EXPECT_NE(ini.find(",3"), std::string::npos) << "kept maximised: " << ini;
}

}  // namespace
