// A query made from scratch inside the kernel's program and carried through its file:
// two DEMO tables chosen in the tables dialog and joined in the join key dialog, executed,
// saved, closed and opened again. The reopened query must be the same query (its SELECT)
// with the same rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

// The SELECT the ShowQuery dialog must show, both before the save and after the reopen.
constexpr char kSelect[] =
    "SELECT ALL DEPARTMENTS.DEPTNO, NAME, LOCATION, EMPNO, LASTNAME, FIRSTNAME, EMPLOYEES.DEPTNO, MANAGER, "
    "HIRED, SALARY, PHONE FROM DEPARTMENTS, EMPLOYEES WHERE EMPLOYEES.DEPTNO = DEPARTMENTS.DEPTNO";

std::string ShowQueryAnswer() {
  return std::string("answer dialog ShowQuery\n  expect 10 \"") + kSelect + "\"\n  press ok\nend\nmenu 6928\n";
}

TEST(QueryRoundTripInKernel, ANewJoinedQueryComesBackFromItsFileWithTheSameSelectAndRows) {
  std::string build = Env("ORVEK_BUILD_DIR");
  if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
  std::string tmp = Env("ORVEK_TEST_TMP") + "/round_trip";
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  std::string script =
      "answer dialog QueryData\n"
      "  pick 70 DEPARTMENTS\n"
      "  press 100\n"
      "  pick 70 EMPLOYEES\n"
      "  press 100\n"
      "  press ok\n"
      "end\n"
      "# the join key dialog proposes the join of the two tables (its columns: see the SELECT)\n"
      "answer dialog JoinKey\n"
      "  expect 110 EMPLOYEES\n"
      "  expect 111 DEPARTMENTS\n"
      "  press ok\n"
      "end\n"
      "# the statistics before the first execution, new and reopened: execute\n"
      "answer dialog QUERYESTIMATE 2\n"
      "  press ok\n"
      "end\n"
      "new Abfrage DEMO SYSADM\n"
      "assert-window class:Orvek:Table\n"
      "write-rows before.tsv\n" +
      ShowQueryAnswer() +
      "# the file dialog takes names as the program's current folder sees them\n"
      "answer dialog FILEDIALOG\n"
      "  set 100 \"" + tmp + "/joined.jqt\"\n"
      "  press ok\n"
      "end\n"
      "menu 4369\n"
      "# saved: closing asks nothing\n"
      "menu 4385\n"
      "assert-documents 0\n"
      "open joined.jqt\n"
      "assert-documents 1\n"
      "assert-window class:Orvek:Table\n"
      "write-rows after.tsv\n" +
      ShowQueryAnswer() +
      "# unchanged since it was opened: closing asks nothing\n"
      "menu 4385\n"
      "assert-documents 0\n";
  std::string log;
  ASSERT_EQ(orvek_test::RunKernelScript(tmp, "round_trip.txt", script, &log), 0) << log;

  std::string before = Read(tmp + "/before.tsv"), after = Read(tmp + "/after.tsv");
  EXPECT_EQ(before.rfind("DEPARTMENTS.DEPTNO\tNAME\tLOCATION\tEMPNO\tLASTNAME", 0), 0u) << before;
  // Every row pairs an employee with the department of the same number.
  std::istringstream rows(before);
  std::string line;
  std::getline(rows, line);
  int count = 0;
  while (std::getline(rows, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    ASSERT_GE(fields.size(), 7u) << line;
    EXPECT_EQ(fields[0], fields[6]) << line;
    ++count;
  }
  EXPECT_GT(count, 1);
  EXPECT_EQ(after, before);
}

}  // namespace
