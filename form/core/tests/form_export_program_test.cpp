// The form's rows copied into a file through the program (Bearbeiten › Kopieren nach...,
// the file dialog answered with a CSV file), on a copy of DEMO and on a PostgreSQL copy:
// the departments form over its employees writes every department with each of its
// employees, and a department without employees once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

struct FormExportProgram : formtest::ProgramTest {
  void Run(const std::string& ini, const std::string& script) {
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << ini << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "run.script", script, &log), 0) << log;
  }
  // The script: the form opened, 4721 with the file dialog answered by a CSV file.
  // The file name proposed is the first table's, at most 8 characters.
  static std::string CopyToCsv(const std::string& before, const std::string& proposed) {
    return before +
           "open DEPTEMP.JFM\n"
           "answer dialog FILEDIALOG\n"
           "  expect 100 " + proposed + "\n"
           "  set 100 DEPTEMP.CSV\n"
           "  pick 102 \"CSV-Datei (*.CSV)\"\n"
           "  press ok\n"
           "end\n"
           "menu 4721\n";
  }
  // The lines of the written file.
  std::vector<std::string> Lines() {
    std::ifstream in(tmp + "/DEPTEMP.CSV", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
};

// The fields of a line the CSV filter wrote: separated by commas, each quoted.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The department number and the employee number of each line (the first and fourth fields).
std::vector<std::string> Pairs(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::vector<std::string> f = Fields(line);
    out.push_back(f[0] + "/" + (f.size() > 3 ? f[3] : ""));
  }
  return out;
}

TEST_F(FormExportProgram, DepartmentsWithTheirEmployeesOnDemo) {
  std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
  std::filesystem::copy_file(build + "/samples/forms/DEPTEMP.JFM", tmp + "/DEPTEMP.JFM");
  ASSERT_EQ(std::system(("sqlite3 '" + tmp + "/demo.sqlite' \"INSERT INTO DEPARTMENTS VALUES (60, 'Research', NULL)\"").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(Run("[Databases]\nDEMO=sqlite:" + tmp + "/demo.sqlite\n", CopyToCsv("", "DEPARTME")));
  std::vector<std::string> pairs = Pairs(Lines());
  // Each employee once, under the department the table says; the new department once, empty.
  std::string expected = orvek_test::ShellOutput("sqlite3 '" + tmp + "/demo.sqlite' \"SELECT D.DEPTNO || '/' || "
                                                  "COALESCE(E.EMPNO, '') FROM DEPARTMENTS D LEFT JOIN EMPLOYEES E ON "
                                                  "E.DEPTNO = D.DEPTNO\"");
  std::vector<std::string> want;
  std::stringstream s(expected);
  for (std::string line; std::getline(s, line);) want.push_back(line);
  std::vector<std::string> got = pairs;
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), "60/"), 1);
  EXPECT_EQ(pairs.size(), 61u);
}

TEST_F(FormExportProgram, DepartmentsWithTheirEmployeesOnPostgres) {
  std::string ini;
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "formexport",
      "CREATE TABLE DEPARTMENTS (DEPTNO SMALLINT PRIMARY KEY, NAME VARCHAR(30) NOT NULL, LOCATION VARCHAR(30));"
      "INSERT INTO DEPARTMENTS VALUES (10, 'Management', 'Harbour Street'), (20, 'Sales', NULL), (30, 'Research', NULL);"
      "INSERT INTO EMPLOYEES (EMPNO, LASTNAME, DEPTNO) VALUES (1001, 'Keller', 10), (1002, 'Moreau', 20),"
      " (1003, 'Novak', 10);",
      &ini));
  std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                     "/bin/make_sample_form' '" + tmp + "/DEPTEMP.JFM' PGDEMO postgres --lower --form DEPTEMP";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(Run(ini, CopyToCsv(formtest::kPostgresLogin, "departme")));
  std::vector<std::string> pairs = Pairs(Lines());
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"10/1001", "10/1003", "20/1002", "30/"}));
}

}  // namespace
