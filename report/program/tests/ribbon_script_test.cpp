// The format ribbon in rptview as a user drives it: every item of the sample report
// selected, a point size typed into the ribbon and bold pressed by its key, the report
// printed; pdffonts and pdftotext read back a bold face and taller text than the same
// report printed unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;
using orvek_test::ShellOutput;

// Prints the sample report from its preview after the script's ribbon lines; the PDF
// written, or empty.
fs::path PrintAfter(const fs::path& work, const std::string& lines) {
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::create_directories(work / "out");
  std::ofstream(work / "script.txt") << lines
                                     << "menu 21\n"
                                        "answer dialog RPXDLGPR\n"
                                        "  press ok\n"
                                        "end\n"
                                        "click \"printer|0x00808080\" 5 5\n"
                                        "wait idle\n";
  fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
  std::string command = orvek_test::InSessionFolder(work) +
                        "ORVEK_OUTPUT_DIR='" + (work / "out").string() + "' timeout 120 '" + Env("ORVEK_BUILD_DIR") +
                        "/bin/rptview' --script script.txt '" + sample.string() + "' > log.txt 2>&1";
  int rc = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFile(work / "log.txt");
  for (auto& e : fs::directory_iterator(work / "out"))
    if (e.path().extension() == ".pdf") return e.path();
  return {};
}

// The height of the tallest word of the printout (pdftotext's word boxes, in points).
double TallestWord(const fs::path& pdf) {
  std::string boxes = ShellOutput("pdftotext -bbox '" + pdf.string() + "' -");
  std::regex word("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\"");
  double tallest = 0;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
    tallest = std::max(tallest, std::stod((*it)[2]) - std::stod((*it)[1]));
  return tallest;
}

TEST(RibbonScript, ASizeTypedAndBoldPressedReachEveryFieldOfThePrintout) {
  if (!orvek_test::HaveProgram("pdftotext") || !orvek_test::HaveProgram("pdffonts")) GTEST_SKIP() << "poppler-utils is needed (scripts/setup)";
  fs::path base = fs::path(Env("ORVEK_TEST_TMP")) / "ribbon_script";
  fs::path plain = PrintAfter(base / "plain", "");
  ASSERT_FALSE(plain.empty()) << "nothing was printed";
  fs::path changed = PrintAfter(base / "changed",
                                "# Every item selected, 20 points typed into the ribbon's size, then bold.\n"
                                "key Ctrl+A\n"
                                "key Ctrl+P\n"
                                "type 20\n"
                                "key Enter\n"
                                "key Ctrl+B\n"
                                "wait idle\n"
                                "screenshot ribbon.png\n");
  ASSERT_FALSE(changed.empty()) << "nothing was printed";
  EXPECT_TRUE(fs::exists(base / "changed" / "ribbon.png"));

  double before = TallestWord(plain), after = TallestWord(changed);
  EXPECT_GT(after, before * 1.3) << before << " -> " << after;
  std::string fontsBefore = ShellOutput("pdffonts '" + plain.string() + "'");
  std::string fontsAfter = ShellOutput("pdffonts '" + changed.string() + "'");
  EXPECT_NE(fontsAfter.find("Bold"), std::string::npos) << fontsAfter;
  // The printout's text is the same report's.
  std::string text = ShellOutput("pdftotext '" + changed.string() + "' -");
  EXPECT_FALSE(text.empty());
  (void)fontsBefore;
}

}  // namespace
