// Reports from the sample form through the program, on DEMO and on a PostgreSQL copy of
// it: the sample report added to the form's report list and opened from its menu in the
// designer (a second pair on the same file refused); a tabular report of two fields opened as a temporary report, saved under a
// name and opened again; the report from the form opened with the form's fields. No
// generated file is left in the private temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {


struct FormReports : formtest::ProgramTest {
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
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
    std::string saved = formtest::FileBytes(tmp + "/SUMMARY.JRP");
    EXPECT_NE(saved.find(lastName), std::string::npos);
    EXPECT_NE(saved.find(salary), std::string::npos);
    std::filesystem::path temp = tmp + "/config/temp";
    ASSERT_TRUE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
};

TEST_F(FormReports, OnDemo) {
  CopyDemoSample();
  RunSteps("", "LASTNAME", "SALARY");
}

TEST_F(FormReports, OnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("formreports"));
  RunSteps(formtest::kPostgresLogin, "LASTNAME", "SALARY");
}

}  // namespace
