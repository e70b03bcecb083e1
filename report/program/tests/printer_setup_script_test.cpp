// The printer chosen in the report program's printer set-up is the report's: the next
// print goes to it (the text printer instead of the default PDF printer), and changing
// the orientation there says that it is the report's to set; a specific printer chosen
// stays the report's until the default printer is chosen again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;

TEST(PrinterSetupScript, ThePrinterChosenInTheSetUpPrintsTheNextJob) {
  fs::path work = fs::path(Env("ORVEK_TEST_TMP")) / "printer_setup_script";
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::create_directories(work / "out");
  std::ofstream(work / "setup.txt")
      << "# Another printer and the other orientation; the hint says whose that is.\n"
         "answer messagebox \"Seitenorientierung wurde ge\xC3\xA4ndert\" ok\n"
         "answer dialog Druckereinrichtung\n"
         "  check 0x0423 1\n"
         "  pick 0x0470 \"Orvek Text an FILE:\"\n"
         "  check 0x0421 1\n"
         "  press ok\n"
         "end\n"
         "menu 62\n"
         "assert-messagebox \"Diese Einstellungen gelten nicht f\xC3\xBCr diesen Bericht\"\n"
         "# Printed from the preview, on the text printer's paper.\n"
         "answer messagebox \"Papiergr\xC3\xB6\xC3\x9F" "e des Druckers\" no\n"
         "menu 21\n"
         "answer dialog RPXDLGPR\n"
         "  press ok\n"
         "end\n"
         "click \"printer|0x00808080\" 5 5\n"
         "wait idle\n";
  fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
  std::string command = orvek_test::InSessionFolder(work) + "ORVEK_OUTPUT_DIR='" + (work / "out").string() +
                        "' ORVEK_BACKEND=headless timeout 120 '" + Env("ORVEK_BUILD_DIR") +
                        "/bin/rptview' --script setup.txt '" + sample.string() + "' > log.txt 2>&1";
  int rc = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFile(work / "log.txt");
  fs::path text, pdf;
  for (auto& e : fs::directory_iterator(work / "out")) {
    if (e.path().extension() == ".txt") text = e.path();
    if (e.path().extension() == ".pdf") pdf = e.path();
  }
  EXPECT_TRUE(pdf.empty()) << "the default printer printed: " << pdf;
  ASSERT_FALSE(text.empty()) << "nothing was printed";
  EXPECT_NE(ReadFile(text).find("Total"), std::string::npos) << ReadFile(text).substr(0, 400);
}

// A specific printer chosen in the set-up is the report's own: saved with it, it prints
// there on the next start although the default printer is another; choosing the default
// printer again makes the report follow the default.
TEST(PrinterSetupScript, ASpecificPrinterChosenStaysTheReportsUntilTheDefaultIsChosen) {
  fs::path work = fs::path(Env("ORVEK_TEST_TMP")) / "printer_setup_choice";
  fs::remove_all(work);
  fs::create_directories(work / "config");
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work / "EMPLOYEES.JRP");
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.CSV", work / "EMPLOYEES.CSV");
  auto run = [&](const std::string& args, const std::string& out) {
    fs::create_directories(work / out);
    std::string command = orvek_test::InSessionFolder(work) + "ORVEK_OUTPUT_DIR='" + (work / out).string() +
                          "' ORVEK_BACKEND=headless timeout 120 '" + Env("ORVEK_BUILD_DIR") + "/bin/rptview' " + args +
                          " EMPLOYEES.JRP > " + out + ".log 2>&1";
    int rc = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFile(work / (out + ".log"));
  };
  // What a print wrote: "txt" from the text printer, "pdf" from the default PDF printer.
  auto printed = [&](const std::string& out) {
    std::string kinds;
    for (auto& e : fs::directory_iterator(work / out)) kinds += e.path().extension().string();
    return kinds;
  };
  auto setUp = [&](const std::string& name, const std::string& choice) {
    std::ofstream(work / name) << "answer dialog Druckereinrichtung\n" << choice << "  press ok\nend\n"
                                  "menu 62\nmenu 31\n";
    run("--script " + name, name + ".out");
  };
  // Printed from the preview; the text printer's smaller paper is taken as it is.
  auto print = [&](const std::string& out) {
    std::ofstream(work / (out + ".txt")) << "answer messagebox \"Papiergr\xC3\xB6\xC3\x9F" "e des Druckers\" no\n"
                                            "menu 21\nanswer dialog RPXDLGPR\n  press ok\nend\n"
                                            "click \"printer|0x00808080\" 5 5\nwait idle\n";
    run("--script " + out + ".txt", out);
    return printed(out);
  };
  setUp("specific.txt", "  check 0x0423 1\n  pick 0x0470 \"Orvek Text an FILE:\"\n");
  EXPECT_EQ(print("fixed"), ".txt");
  setUp("default.txt", "  check 0x0422 1\n");
  EXPECT_EQ(print("following"), ".pdf");
}

}  // namespace
