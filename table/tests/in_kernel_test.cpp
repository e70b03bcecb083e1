// The catalog and table documents inside the kernel's program, driven by scripts, on
// SQLite (DEMO) and on a private PostgreSQL server: a catalog window lists the tables,
// a table window opens EMPLOYEES in browse and in edit mode, both answer the kernel's
// menus, the layout of a table window is kept between runs, and a table without a key
// on PostgreSQL opens browse only and says why.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

// Each test hands scripts to the kernel program and then checks the files it leaves. Settings pass
// from one Run to the next through the work directory under tmp_, which SetUp empties before each
// test.
class CatalogAndTableInKernel : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    // Without the built program the test is skipped, not failed. GTEST_SKIP leaves SetUp at once,
    // and gtest then does not run the test body.
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP") + (GetParam() ? "/pg" : "/sqlite");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_);
    // WorkingPath decides where the TBLINFO and CATINFO files appear that the tests read back.
    std::string ini = "[Options]\nWorkingPath=" + tmp_ + "/work\n[Vorno]\nKatalogInitialMode=2\n";
    std::filesystem::create_directories(tmp_ + "/work");
    if (GetParam()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      // The tables may be left from an earlier test on the same server, so they are dropped first.
      // The primary key on EMPNO matters: without a key the table would open for browsing only.
      ASSERT_TRUE(server.Psql(
          "DROP TABLE IF EXISTS EMPLOYEES; DROP TABLE IF EXISTS NOTES;"
          "CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, SALARY DECIMAL(9,2));"
          "INSERT INTO EMPLOYEES VALUES (1001, 'Keller', 2237.25), (1002, 'Moreau', 2374.5);"
          "CREATE TABLE NOTES (TITLE VARCHAR(30));"
          "INSERT INTO NOTES VALUES ('first');"));
      std::filesystem::create_directories(tmp_ + "/config");
      std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" + server.ConnInfo() + "\n";
      db_ = "PGDEMO";
      // The leading blank belongs to the value, so scripts can append login_ unconditionally:
      // "PGDEMO/EMPLOYEES postgres/x" here, and plain "DEMO/EMPLOYEES" on SQLite, where it stays
      // empty.
      login_ = " postgres/x";
    } else {
      db_ = "DEMO";
    }
    std::ofstream(tmp_ + "/orvek.ini") << ini;
  }

  // Returns 0 when the script ran through with its assertions met. The log is filled for the
  // failure message, and every run of a test uses the same orvek.ini.
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(tmp_, name, script, log, tmp_ + "/orvek.ini");
  }

  // PostgreSQL lists the names as it folds them.
  std::string Name(const std::string& upper) const {
    std::string s = upper;
    // Characters other than letters pass unchanged, so a whole header such as "EMPNO\tLASTNAME"
    // can be given at once. The cast is needed because tolower is undefined for negative char
    // values.
    if (GetParam())
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string build_, tmp_, db_, login_;
};

TEST_P(CatalogAndTableInKernel, ACatalogWindowListsTheTablesAndATableWindowBrowsesAndEdits) {
  std::string log;
  std::string user = GetParam() ? "postgres" : "SYSADM";
  // Menu 4385 closes the active window, which the document counts follow from 2 to 1 to 0. Menu
  // 7428 switches the catalog to the indexes and 7424 back to the tables.
  ASSERT_EQ(Run("open.txt",
                "new Katalog " + db_ + " " + user + "\n"
                "assert-documents 1\n"
                "assert-text active \"Katalog - " + db_ + ": Tabellenkatalog\"\n"
                "write-rows catalog.txt\n"
                "# the indexes, then back to the tables\n"
                "menu 7428\n"
                "assert-text active \"Katalog - " + db_ + ": Indexkatalog\"\n"
                "menu 7424\n"
                "command Tabelle " + db_ + "/EMPLOYEES" + login_ + "\n"
                "assert-documents 2\n"
                "write-rows employees.txt\n"
                "# browse, edit, browse; copying all rows\n"
                "menu 6418\n"
                "menu 6416\n"
                "menu 4689\n"
                "menu 4913\n"
                "menu 4385\n"
                "assert-documents 1\n"
                "menu 4385\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  std::string catalog = Read(tmp_ + "/catalog.txt");
  // Searching backwards from position 0 can only match at the start, so this checks that the file
  // begins with the header line.
  EXPECT_EQ(catalog.rfind(Name("TBNAME\tCREATOR\tCOLCOUNT\tTYPE\n"), 0), 0u) << catalog;
  // The tab after the name ends the cell, so a longer name that merely starts with EMPLOYEES does
  // not count.
  EXPECT_NE(catalog.find(Name("EMPLOYEES") + "\t"), std::string::npos) << catalog;
  std::string rows = Read(tmp_ + "/employees.txt");
  EXPECT_NE(rows.find(Name("EMPNO\tLASTNAME")), std::string::npos) << rows;
  EXPECT_NE(rows.find("1001\tKeller"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("ROWID"), std::string::npos) << "the row id stays hidden: " << rows;
  EXPECT_TRUE(std::filesystem::exists(tmp_ + "/work/TBLINFO.IDX"));
  EXPECT_TRUE(std::filesystem::exists(tmp_ + "/work/CATINFO.DAT"));
}

TEST_P(CatalogAndTableInKernel, ASecondWindowOnTheTableOnlyBrowsesAndTheLayoutIsKeptBetweenRuns) {
  std::string log;
  // Joined twice in the first script, this line opens two windows on one table. The second gets
  // ":2" and the browse-only mark in its caption. Once it is closed the first is active again, and
  // menu 4929 switches that one to form view before it closes.
  std::string open = "command Tabelle " + db_ + "/EMPLOYEES" + login_ + "\n";
  ASSERT_EQ(Run("first.txt",
                open + open +
                    "assert-text active \"Tabelle - (Nur Blättern) - " + db_ + ":" + Name("EMPLOYEES") + ":2\"\n"
                    "# the second window cannot edit\n"
                    "answer messagebox \"nicht\" ok 0\n"
                    "menu 4385\n"
                    "assert-text active \"Tabelle - " + db_ + ":" + Name("EMPLOYEES") + "\"\n"
                    "menu 4929\n"
                    "menu 4385\n",
                &log),
            0)
      << log;
  // The first window's record: the data file's signature, then its header with the form
  // view flag the user chose.
  std::string data = Read(tmp_ + "/work/TBLINFO.DAT");
  std::string index = Read(tmp_ + "/work/TBLINFO.IDX");
  EXPECT_EQ(data.substr(0, 4), "TA2O");
  ASSERT_EQ(index.substr(0, 4), "TA2O");
  // The entry of window "0" (entries of 139 bytes: in use, offset, size, identifier, ...).
  size_t offset = 0;
  // Entries start at byte 6, and a cut-off last one is not read. Comparing two bytes, "0" and its
  // terminator, keeps an identifier like "01" from matching. The offset is low byte first: bytes
  // 16 and 1 give 16 + 256 = 272. The casts prevent sign extension.
  for (size_t e = 6; e + 139 <= index.size(); e += 139)
    if (index[e] == 1 && index.compare(e + 8, 2, std::string("0\0", 2)) == 0)
      offset = static_cast<unsigned char>(index[e + 2]) | static_cast<unsigned char>(index[e + 3]) << 8;
  // The signature fills bytes 0 to 3, so no record can start below 4. The same check catches an
  // offset still 0 because no entry was found.
  ASSERT_GE(offset, 4u);
  // Guards the direct access to data[offset] below.
  ASSERT_GE(data.size(), offset + 40);
  // Only the bit of value 2 tells form view from table view, so the other flags in the byte are
  // masked out.
  EXPECT_EQ(data[offset] & 2, 2) << "form view";
  // The second run restores the record and saves it into the same slot.
  ASSERT_EQ(Run("second.txt", open + "write-text tree.txt active\nmenu 4913\nmenu 4385\n", &log), 0) << log;
  // The plain caption, without ":2" or the browse-only mark, shows that the second run's window is
  // again the first on the table.
  std::string tree = Read(tmp_ + "/tree.txt");
  EXPECT_NE(tree.find("Tabelle - " + db_ + ":" + Name("EMPLOYEES")), std::string::npos) << tree;
  std::string again = Read(tmp_ + "/work/TBLINFO.DAT");
  // An appended record would make the file longer. Equal size also means the offset taken from the
  // first run's index can be used on the new data.
  EXPECT_EQ(again.size(), data.size()) << "the slot is reused";
  EXPECT_EQ(again[offset] & 2, 0) << "table view again";
}

TEST_P(CatalogAndTableInKernel, DamagedSettingsFilesAreLeftBehindAndWrittenAnewOnTheNextSave) {
  // The files are damaged before the program first runs. CATINFO.DAT is deliberately not among
  // them, so the run has to create it.
  for (const char* name : {"/work/TBLINFO.IDX", "/work/TBLINFO.DAT", "/work/CATINFO.IDX"})
    std::ofstream(tmp_ + name) << "garbage that is no settings file";
  std::string log;
  ASSERT_EQ(Run("damaged.txt",
                "new Katalog " + db_ + " " + (GetParam() ? "postgres" : "SYSADM") + "\n"
                "command Tabelle " + db_ + "/EMPLOYEES" + login_ + "\n"
                "write-rows rows.txt\n"
                "menu 4385\nmenu 4385\nassert-documents 0\n",
                &log),
            0)
      << log;
  // The rows must still arrive: unreadable settings may not keep the table from opening.
  EXPECT_NE(Read(tmp_ + "/rows.txt").find("Keller"), std::string::npos);
  // "/work/" is six characters long, so name[6] is the first letter of the file name: T expects
  // the signature to begin with "TA", C with "CA". The garbage begins with "ga" and would fail.
  for (const char* name : {"/work/TBLINFO.IDX", "/work/TBLINFO.DAT", "/work/CATINFO.IDX", "/work/CATINFO.DAT"})
    EXPECT_EQ(Read(tmp_ + name).substr(0, 2), name[6] == 'T' ? "TA" : "CA") << name;
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogAndTableInKernel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

// This runs on PostgreSQL alone, since on SQLite the row id can stand in for a missing key. It
// uses no fixture and so prepares its own directory and settings.
TEST(TableInKernelPostgres, AKeylessTableOpensBrowseOnlyWhenTheUserNamesNoUniqueColumns) {
  std::string build = Env("ORVEK_BUILD_DIR");
  if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  // The name is unquoted and therefore stored in lower case, which is why the caption expected
  // below ends in "keyless".
  ASSERT_TRUE(server.Psql("DROP TABLE IF EXISTS KEYLESS; CREATE TABLE KEYLESS (TITLE VARCHAR(30));"
                          "INSERT INTO KEYLESS VALUES ('first');"));
  std::string tmp = Env("ORVEK_TEST_TMP") + "/keyless";
  std::filesystem::create_directories(tmp);
  std::filesystem::create_directories(tmp + "/config");
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" + server.ConnInfo() + "\n";
  std::ofstream(tmp + "/orvek.ini") << "[Options]\n";
  std::string log;
  // Both answers are registered before the command that raises the questions. Cancelling
  // PrimaryKey names no unique columns, which leads to the message box, and its yes opens the
  // window for browsing only.
  ASSERT_EQ(orvek_test::RunKernelScript(tmp, "s.txt",
                                        "answer dialog PrimaryKey\n  press cancel\nend\n"
                                        "answer messagebox \"nur zum Blättern\" yes\n"
                                        "command Tabelle PGDEMO/KEYLESS postgres/x\n"
                                        "assert-messagebox \"nur zum Blättern\"\n"
                                        "assert-text active \"Tabelle - (Nur Blättern) - PGDEMO:keyless\"\n"
                                        "write-rows rows.txt\n",
                                        &log, tmp + "/orvek.ini"),
            0)
      << log;
  // Browse only restricts editing, not reading, so the row has to be there.
  EXPECT_NE(Read(tmp + "/rows.txt").find("first"), std::string::npos);
}

}  // namespace
