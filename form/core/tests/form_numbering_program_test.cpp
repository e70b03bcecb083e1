// Several windows on one form file through the program, on DEMO and on a PostgreSQL copy:
// numbered in their captions, the first closed and the others moving down, and only the
// new number 1 holding a DDE server.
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

struct FormNumbering : ::testing::Test {
  std::string build, tmp;
  void SetUp() override {
    build = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp = Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
  }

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
    std::string tree = Bytes(tmp + "/tree.txt");
    size_t first = tree.find("\"Form - EMPLOYEES.JFM:1\""), second = tree.find("\"Form - EMPLOYEES.JFM:2\"");
    size_t server = tree.find("Orvek:DDEServer");
    ASSERT_NE(server, std::string::npos) << tree;
    EXPECT_EQ(tree.find("Orvek:DDEServer", server + 1), std::string::npos) << tree;
    EXPECT_TRUE(first < server && (second < first || second > server)) << tree;
  }
};

TEST_F(FormNumbering, OnDemo) {
  std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
  RunSteps();
}

TEST_F(FormNumbering, OnAPostgresCopy) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formnumbers; CREATE DATABASE formnumbers;"));
  ASSERT_TRUE(server.Psql("CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, "
                          "FIRSTNAME VARCHAR(20), DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, "
                          "SALARY DECIMAL(9,2), PHONE CHAR(6));",
                          "formnumbers"));
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" << server.ConnInfo("formnumbers")
                                           << "\n";
  std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                     "/bin/make_sample_form' '" + tmp + "/EMPLOYEES.JFM' PGDEMO postgres --lower";
  ASSERT_EQ(std::system(make.c_str()), 0);
  RunSteps("answer dialog LOGIN\n  press ok\nend\n");
}

}  // namespace
