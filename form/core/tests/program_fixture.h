// The fixture of the form's tests through the program: a folder of the test's own with a
// configuration folder, the DEMO sample form copied into it, or a PostgreSQL copy of DEMO's
// EMPLOYEES with the lower-case sample form written for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace formtest {

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a server database without a stored login answers at each open.
inline const char kPostgresLogin[] = "answer dialog LOGIN\n  press ok\nend\n";

struct ProgramTest : ::testing::Test {
  std::string build, tmp;

  void SetUp() override {
    build = orvek_test::Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp = orvek_test::Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
  }

  // The rows of a write-rows file in the test's folder, each its fields.
  std::vector<std::vector<std::string>> Rows(const std::string& file) {
    std::ifstream in(tmp + "/" + file);
    std::vector<std::vector<std::string>> out;
    std::string line;
    std::getline(in, line);  // the headings
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::stringstream s(line);
      for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
      out.push_back(fields);
    }
    return out;
  }

  // The run ribbon's buttons among IDS that a write-text listing shows disabled.
  std::vector<int> Disabled(const std::string& listing, std::vector<int> ids) {
    std::ifstream in(tmp + "/" + listing);
    std::vector<int> out;
    bool ribbon = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("FormRibbon") != std::string::npos) ribbon = line.find("id=20001") != std::string::npos;
      for (int id : ids)
        if (ribbon && line.find(" id=" + std::to_string(id) + " ") != std::string::npos &&
            line.find("[disabled]") != std::string::npos)
          out.push_back(id);
    }
    return out;
  }

  void CopyDemoSample() {
    std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
  }

  // Database `name` on the suite's server with DEMO's EMPLOYEES table and the statements
  // `more` after it, named PGDEMO in the test's ORVEK.INI (its text in *ini), and the
  // lower-case sample form EMPLOYEES.JFM on it in the test's folder. Call it inside
  // ASSERT_NO_FATAL_FAILURE.
  void MakePostgresSample(const std::string& name, const std::string& more = "", std::string* ini = nullptr) {
    auto& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + ";"));
    ASSERT_TRUE(server.Psql("CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, "
                            "FIRSTNAME VARCHAR(20), DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, "
                            "SALARY DECIMAL(9,2), PHONE CHAR(6));" +
                                more,
                            name));
    std::string text = "[Databases]\nPGDEMO=postgres:" + server.ConnInfo(name) + "\n";
    std::ofstream(tmp + "/config/ORVEK.INI") << text;
    if (ini) *ini = text;
    ASSERT_NO_FATAL_FAILURE(MakeSampleForm("EMPLOYEES", "PGDEMO", "postgres", true));
  }

  // The sample form KIND (make_sample_form's --form) on DATABASE as USER, written as
  // KIND.JFM into the test's folder; `lowerCase` for a PostgreSQL copy. The database is
  // looked up in the test's ORVEK.INI.
  void MakeSampleForm(const std::string& kind, const std::string& database, const std::string& user,
                      bool lowerCase) {
    std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                       "/bin/make_sample_form' '" + tmp + "/" + kind + ".JFM' " + database + " " + user +
                       (lowerCase ? " --lower" : "") + " --form " + kind;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
  }

  // Another lower-case sample form (KIND of make_sample_form) on PGDEMO, as FILE in the
  // test's folder; after MakePostgresSample.
  void MakePostgresForm(const std::string& kind, const std::string& file) {
    std::string make = "ORVEK_BACKEND=headless ORVEK_CONFIG_HOME='" + tmp + "/config' '" + build +
                       "/bin/make_sample_form' '" + tmp + "/" + file + "' PGDEMO postgres --lower --form " + kind;
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
};

}  // namespace formtest
