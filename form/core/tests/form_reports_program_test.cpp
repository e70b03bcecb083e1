// Reports from the sample form through the program, on DEMO and on a PostgreSQL copy of
// it: the sample report added to the form's report list and opened from its menu in the
// designer (a second pair on the same file refused); a tabular report of two fields opened as a temporary report, saved under a
// name and opened again; the report from the form opened with the form's fields. No
// generated file is left in the private temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FormReports : ::testing::Test {
  std::string build, tmp;
  void SetUp() override {
    build = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp = Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::filesystem::copy_file(build + "/samples/reports/EMPLOYEES.JRP", tmp + "/EMPLOYEES.JRP");
  }

  void RunSteps(const std::string& login, const std::string& lastName, const std::string& salary) {
    std::string script =
        login + "open EMPLOYEES.JFM\n"
        // A second pair on the same file is refused, naming the file.
        "answer messagebox \"existiert bereits\" ok\n"
        "answer dialog ReportList\n"
        "  set 10 Mitarbeiter\n"
        "  set 11 \"" + tmp + "/EMPLOYEES.JRP\"\n"
        "  press 100\n"
        "  set 10 Andere\n"
        "  press 100\n"
        "  press ok\n"
        "end\n"
        "menu 7204\n"
        "assert-messagebox \"Der Wert '" + tmp + "/EMPLOYEES.JRP' existiert bereits\"\n"
        "menu 7379\n"
        "assert-documents 2\n"
        "assert-window class:Orvek:ReportDoc\n"
        "menu 4385\n"
        "assert-documents 1\n"
        "answer dialog Summary\n"
        "  pick 180 " + lastName + "\n"
        "  press 100\n"
        "  pick 180 " + salary + "\n"
        "  press 100\n"
        "  press ok\n"
        "end\n"
        "menu 7202\n"
        "assert-documents 2\n"
        "assert-text active Bericht1\n"
        "answer dialog FILEDIALOG\n"
        "  set 100 \"" + tmp + "/SUMMARY.JRP\"\n"
        "  press ok\n"
        "end\n"
        "menu 4353\n"
        "menu 4385\n"
        "assert-documents 1\n"
        "open SUMMARY.JRP\n"
        "assert-documents 2\n"
        "assert-window class:Orvek:ReportDoc\n"
        "menu 4385\n"
        // The summary left design mode for data entry; the report from the form is a
        // design-menu command.
        "menu 7192\n"
        "menu 7200\n"
        "assert-documents 2\n"
        "assert-text active Bericht2\n"
        // Generated and never saved: closing asks, and No lets it go.
        "answer messagebox Bericht2 no\n"
        "menu 4385\n"
        "assert-documents 1\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "reports.script", script, &log), 0) << log;
    std::string saved = Bytes(tmp + "/SUMMARY.JRP");
    EXPECT_NE(saved.find(lastName), std::string::npos);
    EXPECT_NE(saved.find(salary), std::string::npos);
    std::filesystem::path temp = tmp + "/config/temp";
    ASSERT_TRUE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
};

TEST_F(FormReports, OnDemo) {
  std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
  RunSteps("", "LASTNAME", "SALARY");
}

TEST_F(FormReports, OnAPostgresCopy) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formreports; CREATE DATABASE formreports;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, "
                          "FIRSTNAME VARCHAR(20), DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, "
                          "SALARY DECIMAL(9,2), PHONE CHAR(6));",
                          "formreports"));
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" << server.ConnInfo("formreports")
                                           << "\n";
  std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                     "/bin/make_sample_form' '" + tmp + "/EMPLOYEES.JFM' PGDEMO postgres --lower";
  ASSERT_EQ(std::system(make.c_str()), 0);
  RunSteps("answer dialog LOGIN\n  press ok\nend\n", "LASTNAME", "SALARY");
}

}  // namespace
