// Several windows on one form file through the program, on DEMO and on a PostgreSQL copy:
// numbered in their captions, the first closed and the others moving down, and only the
// new number 1 holding a DDE server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {


struct FormNumbering : formtest::ProgramTest {

  void RunSteps(const std::string& login = "") {
    std::string open = login + "open EMPLOYEES.JFM\n";
    std::string script = open + open + open +
                         "assert-text active \"Form - EMPLOYEES.JFM:3\"\n"
                         "key Ctrl+F6\n"
                         "key Ctrl+F6\n"
                         "assert-text active \"Form - EMPLOYEES.JFM:1\"\n"
                         "menu Datei/Schlie\xC3\x9F" "en\n"
                         "assert-documents 2\n"
                         "assert-window \"Form - EMPLOYEES.JFM:1\"\n"
                         "assert-window \"Form - EMPLOYEES.JFM:2\"\n"
                         "write-text " + tmp + "/tree.txt\n";
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "numbering.script", script, &log), 0) << log;
    // The one DDE server is the child of the window that became number 1.
    std::string tree = formtest::FileBytes(tmp + "/tree.txt");
    size_t first = tree.find("\"Form - EMPLOYEES.JFM:1\""), second = tree.find("\"Form - EMPLOYEES.JFM:2\"");
    size_t server = tree.find("Orvek:DDEServer");
    ASSERT_NE(server, std::string::npos) << tree;
    EXPECT_EQ(tree.find("Orvek:DDEServer", server + 1), std::string::npos) << tree;
    EXPECT_TRUE(first < server && (second < first || second > server)) << tree;
  }
};

TEST_F(FormNumbering, OnDemo) {
  CopyDemoSample();
  RunSteps();
}

TEST_F(FormNumbering, OnAPostgresCopy) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample("formnumbers"));
  RunSteps(formtest::kPostgresLogin);
}

}  // namespace
