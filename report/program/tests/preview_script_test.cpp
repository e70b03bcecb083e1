// The preview in rptview as a user drives it, headless and in its window under Xvfb: a
// report linked to a CSV file written by sqlite3 from DEMO, previewed, walked with the
// page commands and the preview's buttons, printed from the preview; the printout holds
// the linked file's rows and no others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;
using orvek_test::ShellOutput;

// Headless, and on a display: the program's SDL window under Xvfb.
class PreviewScript : public ::testing::TestWithParam<bool> {};

// The parameter chooses the backend: true runs rptview through SDL under Xvfb, false headless.
// Both run the same script and face the same checks on the printed PDF.
TEST_P(PreviewScript, ALinkedReportIsPreviewedPagedAndPrintedFromThePreview) {
  bool display = GetParam();
  if (!orvek_test::HaveProgram("pdftotext") || !orvek_test::HaveProgram("sqlite3")) GTEST_SKIP() << "pdftotext and sqlite3 are needed (scripts/setup)";
  if (display && !orvek_test::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/setup)";
  fs::path work = fs::path(Env("ORVEK_TEST_TMP")) / (display ? "preview_script_x" : "preview_script");
  // Emptied first, since a PDF or screenshot left by an earlier run would satisfy the checks
  // below. Each backend has its own folder, so neither sees the other's output.
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::create_directories(work / "out");
  std::string db = Env("ORVEK_BUILD_DIR") + "/samples/demo.sqlite";
  // The sample report's columns, of one department only.
  const std::string select =
      "SELECT e.DEPTNO, d.NAME, e.LASTNAME, e.FIRSTNAME, e.SALARY FROM EMPLOYEES e JOIN DEPARTMENTS d "
      "ON d.DEPTNO = e.DEPTNO WHERE e.DEPTNO = 20 ORDER BY e.LASTNAME";
  ASSERT_EQ(std::system(("sqlite3 -csv '" + db + "' \"" + select + "\" > '" + (work / "dept20.csv").string() + "'").c_str()), 0);
  // One name per line, read from the database and not from the CSV file, as the expected content
  // of the printout; the next query gives the names that must stay out of it.
  std::string inside = ShellOutput("sqlite3 '" + db + "' \"SELECT LASTNAME FROM EMPLOYEES WHERE DEPTNO = 20\"");
  std::string outside = ShellOutput("sqlite3 '" + db + "' \"SELECT LASTNAME FROM EMPLOYEES WHERE DEPTNO <> 20\"");
  // With no names the loop over them would check nothing and pass.
  ASSERT_FALSE(inside.empty());

  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before rptview starts. The literal is split before "ffnen" because a hex escape takes every
  // hex digit that follows: \xB6ff would be read as one number. Each answer block stands before
  // the command or click that opens its dialog.
  std::ofstream(work / "preview.txt")
      << "# Test data first: the link dialog then offers no name.\n"
         "menu 57\n"
         "answer dialog \"Dateiverkn\xC3\xBCpfung \xC3\xB6" "ffnen - Unbenannt\"\n"
         "  set 1152 \"" << (work / "dept20.csv").string() << "\"\n"
         "  press ok\n"
         "end\n"
         "menu 56\n"
         "menu 21\n"
         "assert-window class:Orvek:Preview21\n"
         "# Last, previous, and go to page 1.\n"
         "menu 24\n"
         "menu 98\n"
         "answer dialog RDXDLGGG\n"
         "  set 300 1\n"
         "  press ok\n"
         "end\n"
         "menu 105\n"
         "click \"zoom|0x00c0c0c0\" 5 5\n"
         "wait idle\n"
         "click \"zoom|0x00c0c0c0\" 5 5\n"
         "wait idle\n"
         "screenshot preview.png\n"
         "answer dialog RPXDLGPR\n"
         "  press ok\n"
         "end\n"
         "click \"printer|0x00808080\" 5 5\n"
         "wait idle\n"
         "click \"close|0x00808080\" 5 5\n"
         "wait idle\n";
  fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
  // Either branch ends by opening a single quote, which closes after "/bin/rptview".
  std::string command = orvek_test::InSessionFolder(work) +
                        "ORVEK_OUTPUT_DIR='" + (work / "out").string() + "' " +
                        (display ? "ORVEK_BACKEND=sdl timeout 120 " + orvek_test::UnderX("-screen 0 1280x1024x24") + "'"
                                 : "ORVEK_BACKEND=headless timeout 120 '") +
                        Env("ORVEK_BUILD_DIR") + "/bin/rptview' --script preview.txt '" + sample.string() +
                        "' > log.txt 2>&1";
  // A failed script gives rptview a non-zero status, and a hang ends after 120 seconds with
  // timeout's own; both stop the test here and show the log.
  int rc = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFile(work / "log.txt");
  EXPECT_TRUE(fs::exists(work / "preview.png"));

  fs::path pdf;
  for (auto& e : fs::directory_iterator(work / "out"))
    if (e.path().extension() == ".pdf") pdf = e.path();
  ASSERT_FALSE(pdf.empty()) << "nothing was printed";
  std::string text = ShellOutput("pdftotext -layout '" + pdf.string() + "' -");
  std::istringstream names(inside);
  for (std::string name; std::getline(names, name);) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
  std::istringstream others(outside);
  for (std::string name; std::getline(others, name);) {
    // The search matches parts of words, so a name contained in the department's list proves
    // nothing: "Ander" would be found inside a rightly printed "Anderson".
    if (inside.find(name) != std::string::npos) continue;
    EXPECT_EQ(text.find(name), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PreviewScript, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Xvfb" : "Headless"; });

}  // namespace
