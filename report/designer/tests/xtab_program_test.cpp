// Crosstabs as a user makes them in the report program: `rptview --script` opens a
// report, Report > Crosstabs... defines one in the definition dialog and the report is
// saved; the crosstab read back from the file, run on DEMO's rows, shows SQLite's sums.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"
#include "report/run/tests/run_fixture.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::ReadFile;

// Joins two processes through one report file: the engine of RunTest builds and later reads the
// report in this process, while rptview changes it in a child process. All files of a test lie
// under work_.
class XtabProgramTest : public RunTest {
 protected:
  // Leftovers of an earlier run are removed first, so that a report or log found in work_ surely
  // comes from this test. The config folder must exist before the program starts.
  void SetUp() override {
    RunTest::SetUp();
    work_ = fs::path(Env("ORVEK_TEST_TMP")) / "program";
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
  }

  // Writes the script, runs rptview on the report through the shell and hands back its exit
  // status. The relative names xtab.txt, err.txt and out.txt rely on InSessionFolder making work_
  // the current folder. The error output is filled in on success too, for the failure message of
  // the caller.
  int RunProgram(const std::string& script, const fs::path& report, std::string* err) {
    std::ofstream(work_ / "xtab.txt") << script;
    std::string command = orvek_test::InSessionFolder(work_) +
                          "timeout 120 '" + Env("ORVEK_BUILD_DIR") + "/bin/rptview' --script xtab.txt '" +
                          report.string() + "' 2>err.txt >out.txt";
    int rc = std::system(command.c_str());
    *err = ReadFile(work_ / "err.txt");
    // A shell that was ended by a signal has no exit status; it answers -1, which cannot be
    // mistaken for the program's 0.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // Adds a formula under a name to the report's context. The parser's error and type are dropped,
  // so a mistake in the text is not reported here.
  WORD Named(const char* name, const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, name, &error, &type));
  }

  fs::path work_;
};

TEST_F(XtabProgramTest, ACrosstabDefinedInTheProgramIsSavedAndRunsOnDemo) {
  // The report: DEMO's employees as inputs and the formulas the crosstab is made of.
  NewReport();
  AddInput("DEPTNO", RPXTYPE_NUMBER);
  AddInput("HIRED", RPXTYPE_DATE);
  AddInput("SALARY", RPXTYPE_NUMBER);
  // Employees without a department are put under 0, just as IFNULL(DEPTNO, 0) does in the query
  // that gives the expected sums.
  Named("Abteilung", "IfNull(DEPTNO, 0)");
  Named("Jahr", "Year(HIRED)");
  Named("Gehalt", "SALARY + 0");
  fs::path report = work_ / "XTAB.JRP";
  // The engine takes a Windows path, while the program's command line gets the host's own path to
  // the same file.
  std::string windowsPath = win::WindowsPath(report.string());
  ASSERT_NE(Send(RPXM_SAVEREPORT, 0, windowsPath.c_str()), 0);

  std::string err;
  // The answers stand before the menu commands because they must be waiting when a command opens
  // its dialog. The definition dialog opens on the columns, so Jahr is added first; the two checks
  // between the picks change the view to rows and then to the cell, where Abteilung and Gehalt go.
  ASSERT_EQ(RunProgram("answer dialog RDXDLGEX\n"
                       "  set 307 Gehalt_je_Jahr\n"
                       "  pick 308 Jahr()\n"
                       "  press 310\n"
                       "  check 318 1\n"
                       "  pick 308 Abteilung()\n"
                       "  press 310\n"
                       "  check 316 1\n"
                       "  pick 308 Gehalt()\n"
                       "  press 310\n"
                       "  press ok\n"
                       "end\n"
                       "answer dialog RDXDLGXT\n"
                       "  check 306 1\n"
                       "  press 304\n"
                       "  press 1\n"
                       "end\n"
                       "menu 99\n"
                       "menu 31\n",
                       report, &err),
            0)
      << err;
  // Changed step by step in the wizard: the matrix total is added on the summaries page.
  ASSERT_EQ(RunProgram("answer dialog RDXDLGQX1\n  press 326\nend\n"
                       "answer dialog RDXDLGQX2\n  press 326\nend\n"
                       "answer dialog RDXDLGQX3\n  press 326\nend\n"
                       "answer dialog RDXDLGQX4\n  press 326\nend\n"
                       "answer dialog RDXDLGQX5\n  check 303 1\n  press 326\nend\n"
                       "answer dialog RDXDLGQX6\n  expect 307 Gehalt_je_Jahr\n  press ok\nend\n"
                       "answer dialog RDXDLGXT\n  pick 301 Gehalt_je_Jahr\n  press 303\n  press 1\nend\n"
                       "menu 99\n"
                       "menu 31\n",
                       report, &err),
            0)
      << err;

  // The saved report, read back here, has the crosstab; a field shows it after a run.
  Send(RPXM_DELETEOBJECT, Instance()->reportId);
  // The report in memory was deleted first: it never held the crosstab, and the lookup below must
  // speak of the loaded report alone.
  OFSTRUCT of{};
  HFILE file = OpenFile(windowsPath.c_str(), &of, OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_NE(Send(RPXM_LOADREPORT, static_cast<WPARAM>(file), &of), 0);
  WORD x = static_cast<WORD>(Send(RPXM_FINDXTAB, 0, "Gehalt_je_Jahr"));
  ASSERT_NE(x, 0);
  // The matrix total was chosen only in the second run, so this value shows that the wizard's
  // change reached the file as well.
  EXPECT_EQ(Send(RPXM_GETXTABSUMMARY, x), 4);
  Send(RPXM_SETXTABSUMMARY, x, 0);  // the table compared below has no total row
  // The columns must follow the order in which the inputs were added: DEPTNO, HIRED, SALARY.
  source_.rows = DemoRows("SELECT DEPTNO, HIRED, SALARY FROM EMPLOYEES ORDER BY EMPNO",
                          {RPXTYPE_NUMBER, RPXTYPE_DATE, RPXTYPE_NUMBER});
  ASSERT_NE(AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Gehalt_je_Jahr", 0, 6000, -1), 0);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  // The pages are run to the end so that each row has been counted before the crosstab's text is
  // read.
  while (Send(RPXM_NEXTPAGE)) {
  }
  std::string text = Eval("Gehalt_je_Jahr");
  std::map<std::string, std::string> want;  // "dept/year" -> sum, as the default picture shows it
  for (const Row& r : DemoRows("SELECT IFNULL(DEPTNO, 0), strftime('%Y', HIRED), printf('%.2f', SUM(SALARY)) "
                               "FROM EMPLOYEES GROUP BY 1, 2",
                               std::vector<WORD>(3, RPXTYPE_STRING)))
    want[*r[0].text + "/" + *r[1].text] = *r[2].text;
  // Rows: the years heading, the "Sum" heading, then one line per department.
  std::vector<std::string> lines;
  // Splits at CR LF: "a\r\nb" gives "a" with at moved to 3, then "b". A closing CR LF adds no
  // empty line, since at then equals the size.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  ASSERT_GE(lines.size(), 3u) << text;
  // Splits a line at its tabs and keeps empty cells, so that positions stay true: "10\t\t5" gives
  // "10", "" and "5".
  auto cells = [](const std::string& line) {
    std::vector<std::string> out;
    for (size_t c = 0;;) {
      size_t tab = line.find('\t', c);
      out.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
      if (tab == std::string::npos) return out;
      c = tab + 1;
    }
  };
  // Brings both sides to one form: "1250,50" and "1250.50" become "1250.5", "3000.00" becomes
  // "3000", and "300" without a decimal sign keeps its zeros. The number must have no thousands
  // separators, as they would be taken for decimal signs.
  auto plain = [](std::string s) {
    for (char& ch : s)
      if (ch == ',') ch = '.';
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
  };
  std::vector<std::string> years = cells(lines[0]);
  size_t compared = 0;
  for (size_t l = 2; l < lines.size(); ++l) {
    std::vector<std::string> row = cells(lines[l]);
    ASSERT_EQ(row.size(), years.size()) << lines[l];
    for (size_t y = 1; y < row.size(); ++y) {
      auto it = want.find(plain(row[0]) + "/" + years[y]);
      EXPECT_EQ(plain(row[y]), it == want.end() ? "" : plain(it->second)) << row[0] << "/" << years[y];
      if (it != want.end()) ++compared;
    }
  }
  // The loop above checks only cells that the table has. This count also catches a department or
  // year missing from it.
  EXPECT_EQ(compared, want.size());
}

}  // namespace
