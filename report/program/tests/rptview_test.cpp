// rptview as a user runs it: "/p" prints a report unattended to the default printer (the
// PDF printer) and ends with status 0 only when the job was written, the text of the PDF
// read back by pdftotext; a missing or damaged report file ends with a message and a
// non-zero status, and leaves no printout. A report named on the command line opens in
// the design window, headless under a script and on an X display (Xvfb), where F1 in an
// open menu opens help for the highlighted item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;
using orvek_test::ShellOutput;

class RptviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short folder: a report's full path must fit the 128 bytes a file's record holds.
    work_ = fs::path(Env("ORVEK_TEST_TMP")) /
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 12);
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
    fs::create_directories(work_ / "out");
  }

  // Runs rptview with the arguments; the exit status, its standard error in *err. `shell`
  // runs first in the same shell (limits).
  int Run(const std::string& args, std::string* err, const std::string& shell = "") {
    std::string command = shell + orvek_test::InSessionFolder(work_) +
                          "ORVEK_OUTPUT_DIR='" + (work_ / "out").string() + "' timeout 120 '" +
                          Env("ORVEK_BUILD_DIR") + "/bin/rptview' " + args + " 2>err.txt >out.txt";
    int rc = std::system(command.c_str());
    *err = ReadFile(work_ / "err.txt");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  std::vector<fs::path> Printouts() {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(work_ / "out"))
      if (e.path().extension() == ".pdf") out.push_back(e.path());
    return out;
  }

  std::string PrintedText() {
    std::vector<fs::path> pdfs = Printouts();
    if (pdfs.size() != 1) return "<" + std::to_string(pdfs.size()) + " printouts>";
    return ShellOutput("pdftotext -layout '" + pdfs[0].string() + "' -");
  }

  fs::path work_;
};

// A DEMO number as the report's ToText shows it, in the program's number format as the
// detail rows show theirs: a decimal comma, no trailing zeros after it.
std::string Shown(std::string number) {
  size_t point = number.find('.');
  if (point != std::string::npos) {
    number[point] = ',';
    while (number.back() == '0') number.pop_back();
    if (number.back() == ',') number.pop_back();
  }
  return number;
}

// A report file of version 1.02: a report header with one line and one field, its
// records as that version writes them (the line and the field of the older kinds).
std::string OlderReport() {
  struct Record {
    std::string b;
    Record(uint16_t type, size_t size) : b(size, '\0') {
      Word(0, static_cast<uint16_t>(size));
      Word(4, type);
    }
    Record& Word(size_t at, uint16_t v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>(v >> 8);
      return *this;
    }
    Record& Text(size_t at, const std::string& t) {
      b.replace(at, t.size(), t);
      return *this;
    }
  };
  Record header(1, 36);
  header.Text(6, "ZKVRPX").Word(14, 102);
  const uint16_t page[6] = {8260, 10990, 1000, 1000, 1000, 1000};
  for (int i = 0; i < 6; ++i) header.Word(16 + 2 * i, page[i]);
  header.b[28] = 0x20;
  Record context(10, 18);
  Record level(5, 30);
  level.Word(6, RPXLEVEL_REPORT);
  Record block(6, 28);
  block.Word(6, 0).Word(10, 300);  // the report level's header
  Record line(7, 36);
  line.Word(18, 250).Word(20, 1);
  Record field(8, 120);
  field.Word(6, 0).Word(8, 6000).Word(10, 1).Word(16, 0xFFFF).Word(14, 100).Text(38, "Arial");
  return header.b + context.b + level.b + block.b + line.b + field.b;
}

TEST_F(RptviewTest, TheSampleReportPrintsEveryDepartmentWithItsTotal) {
  if (!orvek_test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  std::string err;
  fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
  ASSERT_EQ(Run("/p '" + sample.string() + "'", &err), 0) << err;
  EXPECT_EQ(err, "");
  std::string text = PrintedText();
  std::string db = Env("ORVEK_BUILD_DIR") + "/samples/demo.sqlite";
  std::string departments = ShellOutput(
      "sqlite3 -separator '|' '" + db +
      "' \"SELECT d.DEPTNO, d.NAME, printf('%.2f', SUM(e.SALARY)), COUNT(*) FROM EMPLOYEES e JOIN DEPARTMENTS d "
      "ON d.DEPTNO = e.DEPTNO GROUP BY d.DEPTNO ORDER BY d.DEPTNO\"");
  size_t lastAt = 0;
  int groups = 0;
  for (size_t at = 0; at < departments.size();) {
    size_t end = departments.find('\n', at);
    std::string row = departments.substr(at, end - at);
    at = end == std::string::npos ? departments.size() : end + 1;
    std::vector<std::string> f;
    for (size_t p = 0, q; p <= row.size(); p = q + 1) {
      q = row.find('|', p);
      if (q == std::string::npos) q = row.size();
      f.push_back(row.substr(p, q - p));
    }
    ASSERT_EQ(f.size(), 4u) << row;
    size_t head = text.find("Department " + f[0] + ": " + f[1]);
    size_t total = text.find("Total " + f[1] + ": " + Shown(f[2]));
    EXPECT_NE(head, std::string::npos) << f[1];
    EXPECT_NE(total, std::string::npos) << f[1] << " " << Shown(f[2]);
    // Departments come in order, each total after its heading.
    EXPECT_GT(head, lastAt);
    EXPECT_GT(total, head);
    lastAt = total;
    ++groups;
  }
  EXPECT_EQ(groups, 5);
  std::string grand = ShellOutput("sqlite3 '" + db + "' \"SELECT printf('%.2f', SUM(SALARY)) FROM EMPLOYEES\"");
  grand.pop_back();
  EXPECT_NE(text.find("Grand total: " + Shown(grand)), std::string::npos) << Shown(grand);
}

TEST_F(RptviewTest, AReportSavedByAProgramPrints) {
  if (!orvek_test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
  // The report is built and saved through the engine, as any client of it does.
  setenv("ORVEK_CONFIG_HOME", (work_ / "config").c_str(), 1);
  HINSTANCE engineLib = LoadLibrary("RPTENG");
  HWND engine = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  RpxPageRecord page{8260, 10990, 1000, 1000, 1000, 1000};
  WORD id = static_cast<WORD>(SendMessage(engine, RPXM_NEWREPORT, 0, reinterpret_cast<LPARAM>(&page)));
  ASSERT_NE(id, 0);
  SendMessage(engine, RPXM_CREATEDEFAULTBANDS, 0, 0);
  RpxReportInfo info{};
  SendMessage(engine, RPXM_GETREPORTINFO, id, reinterpret_cast<LPARAM>(&info));
  EXPRERROR error{};
  WORD type = 0;
  WORD expr = HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(info.exprContext), "'Printed unattended: ' || ToText(6 * 7)",
                                          "", &error, &type));
  ASSERT_NE(expr, 0) << error.message;
  // The report header's block: the first block of level 9 that is a header.
  WORD header = 0;
  for (WORD b = 1; b < 200 && !header; ++b) {
    RpxBlockInfo bi{};
    RpxKindInfo k{};
    if (SendMessage(engine, RPXM_GETKIND, b, reinterpret_cast<LPARAM>(&k)) && k.kind == RPXK_BLOCK &&
        SendMessage(engine, RPXM_GETBLOCKINFO, b, reinterpret_cast<LPARAM>(&bi)) && bi.levelNumber == RPXLEVEL_REPORT &&
        bi.blockKind == 0)
      header = b;
  }
  ASSERT_NE(header, 0);
  RpxLineCreate lc{header, 0, 0, 0, 0};
  WORD line = static_cast<WORD>(SendMessage(engine, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&lc)));
  RpxFieldCreate fc{line, 0, 0, 5000, 0, expr, "", 0, 0, {}, 0};
  ASSERT_NE(SendMessage(engine, RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&fc)), 0);
  std::string file = win::WindowsPath((work_ / "SAVED.JRP").string());
  ASSERT_EQ(SendMessage(engine, RPXM_SAVEREPORT, 0, reinterpret_cast<LPARAM>(file.c_str())), 1);
  DestroyWindow(engine);
  FreeLibrary(engineLib);

  std::string err;
  ASSERT_EQ(Run("/P SAVED.JRP", &err), 0) << err;
  EXPECT_NE(PrintedText().find("Printed unattended: 42"), std::string::npos) << PrintedText();
}

TEST_F(RptviewTest, AMissingOrDamagedFileEndsWithAMessageAndNoPrintout) {
  win::ReplaceFileContents((work_ / "DAMAGED.JRP").string(), "ZKVRPX but not a report\n");
  struct Case {
    std::string args;
    const char* says;
  } cases[] = {
      {"/p MISSING.JRP", "MISSING.JRP\" cannot be opened"},
      {"/p DAMAGED.JRP", "KW_NOTREPFILE"},
      {"/p", "no report file is named"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_NE(Run(c.args, &err), 0) << c.args;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.args << ": " << err;
    EXPECT_TRUE(Printouts().empty()) << c.args;
  }
}

// A disk that fills while the job is written: the program's files may grow to so many
// 512-byte blocks and no further (the write past it fails as one on a full disk does).
TEST_F(RptviewTest, APrintThatCannotBeWrittenFailsAndLeavesNoFile) {
  fs::path sample = fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP";
  std::string err;
  ASSERT_EQ(Run("/p '" + sample.string() + "'", &err), 0) << err;  // the settings files exist now
  fs::remove_all(work_ / "out");
  fs::create_directories(work_ / "out");
  for (int blocks : {2, 16}) {  // the first write fails, or one on the way
    EXPECT_EQ(Run("/p '" + sample.string() + "'", &err, "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; "), 1)
        << blocks;
    EXPECT_NE(err.find(" could not be written: File too large"), std::string::npos) << blocks << ": " << err;
    EXPECT_TRUE(fs::is_empty(work_ / "out")) << blocks;  // neither a printout nor its temporary file
  }
}

// A report of the older version is converted when it is saved; printing it says so on
// standard error and prints.
TEST_F(RptviewTest, AnOlderReportPrintsWithANoteThatItWillBeConverted) {
  win::ReplaceFileContents((work_ / "OLD.JRP").string(), OlderReport());
  std::string err;
  ASSERT_EQ(Run("/p OLD.JRP", &err), 0) << err;
  EXPECT_NE(err.find("rptview: note: "), std::string::npos) << err;
  EXPECT_NE(err.find("Version 1.02 nach Version 1.03"), std::string::npos) << err;
  EXPECT_EQ(Printouts().size(), 1u);
}

// The sample report on a CSV file of `rows` rows (the first half in department 10, the
// rest in 20, each salary 1), on pages `height` thousandths of an inch high: saved as
// work/name. True when the report was written.
bool SampleOnRows(const fs::path& work, const std::string& name, long rows, WORD height) {
  std::string csv;
  for (long i = 0; i < rows; ++i)
    csv += (i < rows / 2 ? "10,Management," : "20,Research,") + std::string("\"Name ") + std::to_string(i) + "\",X,1\n";
  if (!win::ReplaceFileContents((work / "ROWS.CSV").string(), csv)) return false;
  HINSTANCE lib = LoadLibrary("RPTENG");
  HWND engine = CreateWindow(RPX_CLASSNAME, "ZKVRPX", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  OFSTRUCT of{};
  std::string sample = (fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP").string();
  HFILE f = OpenFile(sample.c_str(), &of, OF_READ);
  bool ok = engine && f != HFILE_ERROR &&
            SendMessage(engine, RPXM_LOADREPORT, static_cast<WPARAM>(f), reinterpret_cast<LPARAM>(&of));
  std::string link = win::WindowsPath((work / "ROWS.CSV").string());
  BYTE record[146] = {};
  std::memcpy(record + 2, link.c_str(), std::min(link.size(), sizeof record - 3));
  RpxPageSizeRecord page{8260, height};
  if (ok) SendMessage(engine, RPXM_SETLINK, 0, reinterpret_cast<LPARAM>(record));
  ok = ok && SendMessage(engine, RPXM_SETPAGESIZE, 0, reinterpret_cast<LPARAM>(&page)) &&
       SendMessage(engine, RPXM_SAVEREPORT, 0, reinterpret_cast<LPARAM>(win::WindowsPath((work / name).string()).c_str()));
  if (engine) DestroyWindow(engine);
  if (reinterpret_cast<uintptr_t>(lib) >= 32) FreeLibrary(lib);
  return ok;
}

// A report of more pages than a 16-bit page number holds prints to its end: the grand
// total on the last page, the pages numbered on.
TEST_F(RptviewTest, AReportOfMorePagesThanAWordCountsPrintsToItsEndWithItsTotals) {
  if (!orvek_test::HaveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo and pdftotext are needed (scripts/setup)";
  const long rows = 70000;
  ASSERT_TRUE(SampleOnRows(work_, "BIG.JRP", rows, 2100));
  std::string err;
  ASSERT_EQ(Run("/p BIG.JRP", &err), 0) << err;
  std::vector<fs::path> pdfs = Printouts();
  ASSERT_EQ(pdfs.size(), 1u);
  std::string info = ShellOutput("pdfinfo '" + pdfs[0].string() + "'");
  size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  long pages = std::stol(info.substr(at + 6));
  EXPECT_GT(pages, 65536);
  std::string last = ShellOutput("pdftotext -layout -f " + std::to_string(pages) + " -l " + std::to_string(pages) +
                                 " '" + pdfs[0].string() + "' -");
  EXPECT_NE(last.find("Page " + std::to_string(pages)), std::string::npos) << last;
  EXPECT_NE(last.find("Grand total: " + std::to_string(rows)), std::string::npos) << last;
  fs::remove_all(work_ / "out");  // some 50 MB
}

// A report in a folder so deep that its full name does not fit a file's record: a script
// on it ends at once, saying so, instead of running on an empty report in its place; a
// drive letter for the folder makes the name short enough.
TEST_F(RptviewTest, AScriptOnAReportWhoseNameIsTooLongSaysSoAndADriveLetterOpensIt) {
  fs::path deep = work_ / std::string(100, 'd');
  fs::create_directories(deep);
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", deep / "EMPLOYEES.JRP");
  win::ReplaceFileContents((work_ / "s.txt").string(), "menu 33\nmenu 14\n");
  win::ReplaceFileContents((work_ / "answer.txt").string(),
                           "answer dialog \"Felder formatieren\"\n  press cancel\nend\nmenu 33\nmenu 14\n");
  std::string err, report = "'" + (deep / "EMPLOYEES.JRP").string() + "'";
  EXPECT_EQ(Run("--script s.txt " + report, &err), 2);
  EXPECT_NE(err.find("cannot be opened: its full name is longer than 127 characters"), std::string::npos) << err;
  EXPECT_EQ(Run("--script answer.txt 'W:\\EMPLOYEES.JRP'", &err, "export ORVEK_DRIVE_W='" + deep.string() + "'; "), 0)
      << err;
}

// Save As onto a report the user may not change: the box names that file, and it stays.
TEST_F(RptviewTest, SaveAsOntoAReadOnlyReportNamesIt) {
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work_ / "EMPLOYEES.JRP");
  win::ReplaceFileContents((work_ / "KEPT.JRP").string(), "the old report");
  fs::permissions(work_ / "KEPT.JRP", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  win::ReplaceFileContents((work_ / "s.txt").string(),
                           "answer dialog \"Speichern unter\"\n"
                           "  set 1152 KEPT.JRP\n"
                           "  press ok\n"
                           "end\n"
                           "answer messagebox KEPT.JRP yes\n"
                           "answer messagebox KW_SAVEREADONLY ok\n"
                           "menu \"File/Save As...\"\n"
                           "assert-messagebox \"KEPT.JRP ist schreibgesch\xC3\xBCtzt; sie wird nicht ersetzt.\"\n");
  std::string err;
  EXPECT_EQ(Run("--script s.txt EMPLOYEES.JRP", &err), 0) << err;
  EXPECT_EQ(ReadFile(work_ / "KEPT.JRP"), "the old report");
}

// Exit asks to save only a report the user changed: one only previewed and printed, or
// shown in the other mode than the one it was stored in, ends without a question.
TEST_F(RptviewTest, ExitAsksNothingForAReportThatWasOnlyLookedAt) {
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work_ / "EMPLOYEES.JRP");
  struct Case {
    const char* name;
    const char* script;
    const char* ended;  // what the script's last line met
  } cases[] = {
      {"previewed and printed",
       "menu 21\n"
       "answer dialog RPXDLGPR\n  press ok\nend\n"
       "click \"printer|0x00808080\" 5 5\n"
       "wait idle\n"
       "menu 16\n",
       "line 7: menu 16: the program ended"},
      // Saved while previewing, the report opens in the preview next time.
      {"saved in the preview", "menu 21\nmenu 31\nmenu 16\n", "line 3: menu 16: the program ended"},
      {"stored for the preview, shown in design", "assert-window class:Orvek:Preview21\nmenu 20\nmenu 16\n",
       "line 3: menu 16: the program ended"},
      // A change is still asked about.
      {"changed", "menu 20\nmenu 63\nmenu 16\n", "nothing answers the message box \"Berichtsdatei speichern: \xC3\x84nderungen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::ReplaceFileContents((work_ / "s.txt").string(), c.script);
    std::string err;
    EXPECT_EQ(Run("--script s.txt EMPLOYEES.JRP", &err), 1) << err;
    EXPECT_NE(err.find(c.ended), std::string::npos) << err;
  }
}

TEST_F(RptviewTest, AScriptMeetsTheReportInTheDesignWindowAndTheAboutBox) {
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work_ / "EMPLOYEES.JRP");
  win::ReplaceFileContents((work_ / "s.txt").string(),
                           "assert-text frame \"Folioframe - EMPLOYEES.JRP\"\n"
                           "write-text tree.txt\n"
                           "answer dialog ABOUT\n"
                           "  expect 109 Folioframe\n"
                           "  press ok\n"
                           "end\n"
                           "menu \"Help/About Palvex...\"\n"
                           // Help > Index opens the help file beside the program at its first topic.
                           "menu \"Help/Index...\"\n"
                           "assert-text class:Orvek:Help \"Hilfe - Index\"\n");
  std::string err;
  ASSERT_EQ(Run("--script s.txt EMPLOYEES.JRP", &err), 0) << err;
  std::string tree = ReadFile(work_ / "tree.txt");
  // The report's blocks and fields are in the design view.
  EXPECT_NE(tree.find("Orvek:Report:Item21 \"Employees by Department\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("Orvek:Report:Item21 \"SALARY\""), std::string::npos) << tree;
  EXPECT_TRUE(Printouts().empty());
}

TEST_F(RptviewTest, OnAnXDisplayTheWindowShowsTheReportAndAltF4EndsTheProgram) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work_ / "EMPLOYEES.JRP");
  std::string play = Env("ORVEK_SOURCE_DIR") + "/report/program/tests/play_rptview.sh";
  std::string command = orvek_test::InSessionFolder(work_) +
                        "timeout 120 " + orvek_test::UnderX("-screen 0 1280x1024x24") + "sh '" + play + "' '" + Env("ORVEK_BUILD_DIR") +
                        "/bin/rptview' EMPLOYEES.JRP 'Folioframe - EMPLOYEES.JRP' '" + orvek_test::XProbe() + "' >x.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(work_ / "x.log");
  EXPECT_EQ(ReadFile(work_ / "title.txt"), "Folioframe - EMPLOYEES.JRP\n");
  EXPECT_FALSE(fs::exists(work_ / "alive.txt"));
  EXPECT_EQ(ReadFile(work_ / "exit.txt"), "0\n");
}

TEST_F(RptviewTest, F1InAnOpenMenuClosesItAndOpensHelpForTheHighlightedItem) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::copy_file(fs::path(Env("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", work_ / "EMPLOYEES.JRP");
  // File opens with New highlighted; Down moves to Open... (22), whose help is asked for.
  win::ReplaceFileContents((work_ / "s.txt").string(),
                           "key Alt+F\n"
                           "assert-text class:Orvek:Help \"Hilfe - Hilfe\"\n"
                           "assert-text class:EDIT \"Es gibt kein Hilfethema 22.\"\n");
  std::string play = Env("ORVEK_SOURCE_DIR") + "/report/program/tests/play_menu_help.sh";
  std::string command = orvek_test::InSessionFolder(work_) +
                        "timeout 120 " + orvek_test::UnderX("-screen 0 1280x1024x24") + "sh '" + play + "' '" + Env("ORVEK_BUILD_DIR") +
                        "/bin/rptview' s.txt EMPLOYEES.JRP 'Folioframe - EMPLOYEES.JRP' '" + orvek_test::XProbe() +
                        "' >x.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(work_ / "x.log");
  EXPECT_EQ(ReadFile(work_ / "exit.txt"), "0\n") << ReadFile(work_ / "err.txt");
}

}  // namespace
