// A query's rows exported as a user exports them (Bearbeiten › Kopieren nach..., a file
// type, a name) into dBASE and CSV files, on SQLite and on PostgreSQL; the files are read
// by the programs users open them with: every record python3-dbfread reads equals the
// row the engine's own tool prints for the same SELECT, with the column types and
// decimals of the source; every CSV line Python's csv module and sqlite3 .import read
// holds the cells the result table shows. The files come back through the catalog's
// Tabelle anlegen as new tables with the same rows; a damaged file is refused with one
// message and leaves no table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using orvek_test::Env;
using orvek_test::ReadFile;
using orvek_test::ShellOutput;

// The records of a dBASE file as dbfread reads them, one line each, fields separated by
// "|": NULL as empty, dates as YYYY-MM-DD, numbers with the field's decimals; a first
// line of the field names, types and decimals.
std::string DbfRecords(const fs::path& file) {
  std::ofstream(file.string() + ".py")
      << "import sys, dbfread\n"
         "t = dbfread.DBF(sys.argv[1], encoding='cp858', char_decode_errors='strict')\n"
         "print('|'.join('%s:%s:%d' % (f.name, f.type, f.decimal_count) for f in t.fields))\n"
         "def text(f, v):\n"
         "    if v is None: return ''\n"
         "    if f.type == 'N' and f.decimal_count: return '%.*f' % (f.decimal_count, v)\n"
         "    if f.type == 'D': return v.isoformat()\n"
         "    return str(v)\n"
         "for r in t:\n"
         "    print('|'.join(text(f, r[f.name]) for f in t.fields))\n";
  return ShellOutput("/usr/bin/python3 '" + file.string() + ".py' '" + file.string() + "' 2>&1");
}

// The lines of a CSV file as Python's csv module reads it (Windows-1252), cells
// separated by a tab.
std::string CsvCells(const fs::path& file) {
  std::ofstream(file.string() + ".py")
      << "import sys, csv\n"
         "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
         "    for row in csv.reader(f): print('\\t'.join(row))\n";
  return ShellOutput("/usr/bin/python3 '" + file.string() + ".py' '" + file.string() + "' 2>&1");
}

// The shown rows of a write-rows file without its heading line.
std::string WithoutHeading(const std::string& rows) {
  size_t end = rows.find('\n');
  return end == std::string::npos ? "" : rows.substr(end + 1);
}

class ExportThroughProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!fs::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP");
    fs::remove_all(tmp_);
    fs::create_directories(tmp_ / "config");
  }

  void Register(const std::string& name, const std::string& where) {
    std::ofstream(tmp_ / "config" / "ORVEK.INI", std::ios::app) << "[Databases]\n" << name << "=" << where << "\n";
  }

  // A new query of the table, executed; its rows as shown, then exported to both files.
  // With `longValues`, the CSV filter refuses the rows (it takes no long values) and the
  // user is told so; no CSV file is left.
  // `then` goes on in the same session.
  int ExportQuery(const std::string& table, const std::string& database, const std::string& user, std::string* log,
                  bool longValues = false, const std::string& then = "") {
    fs::remove(tmp_ / "out.dbf");
    fs::remove(tmp_ / "out.dbt");
    fs::remove(tmp_ / "out.csv");
    std::string script =
        "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
        "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\n"
        "new Abfrage " + database + " " + user + "\n"
        "menu 6912\nwait idle\n"
        "write-rows shown.tsv\n"
        "answer dialog FILEDIALOG\n  pick 102 \"dBASE-Datei (*.DBF)\"\n  set 100 \"" + (tmp_ / "out.dbf").string() +
        "\"\n  press ok\nend\n"
        "menu \"Bearbeiten/Kopieren nach...\"\n"
        "answer dialog FILEDIALOG\n  pick 102 \"CSV-Datei (*.CSV)\"\n  set 100 \"" + (tmp_ / "out.csv").string() +
        "\"\n  press ok\nend\n" +
        (longValues ? "answer messagebox \"nicht alle Spalten\" ok\n" : "") +
        "menu \"Bearbeiten/Kopieren nach...\"\n" + then;
    return orvek_test::RunProgramScript(tmp_, "export.txt", script, log);
  }

  // A new table of the catalog made from a file (Tabelle anlegen, "Von >>", Datei, the
  // file and its type), named `name`.
  static std::string ImportLines(const fs::path& file, const std::string& type, const std::string& name) {
    return "answer dialog GetTableInfo\n  press 100\n  press 33\n  press 101\n  set 10 " + name +
           "\n  press ok\nend\n"
           "answer dialog FILEDIALOG\n  pick 102 \"" + type + "\"\n  set 100 \"" + file.string() +
           "\"\n  press ok\nend\n"
           "menu 7434\n";
  }
  // A damaged file offered the same way: the user is told once, the dialog stays open and
  // is cancelled.
  static std::string DamagedImportLines(const fs::path& file, const std::string& name) {
    return "answer messagebox \"DBF Library Error\" ok\n"
           "answer dialog GetTableInfo\n  press 100\n  press 33\n  press 101\n  set 10 " + name +
           "\n  press ok\n  press cancel\nend\n"
           "answer dialog FILEDIALOG\n  pick 102 \"dBASE-Datei (*.DBF)\"\n  set 100 \"" + file.string() +
           "\"\n  press ok\nend\n"
           "menu 7434\nassert-messagebox \"read error\"\n";
  }
  // A dBASE header that promises records the file does not hold.
  void WriteDamagedTable() {
    std::string bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[4] = 100;               // 100 records
    bytes[8] = 65, bytes[10] = 11;  // header 65 bytes, records 11 bytes
    std::string field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C', field[16] = 10;
    std::ofstream(tmp_ / "damaged.dbf", std::ios::binary) << bytes << field << '\r' << " Anna     ";
  }

  // The CSV file as the user sees the rows, read by Python's csv module and by sqlite3.
  void ExpectCsvHoldsTheShownCells() {
    std::string shown = WithoutHeading(ReadFile(tmp_ / "shown.tsv"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(CsvCells(tmp_ / "out.csv"), shown);
    // sqlite3 takes the first line for the column names, so it is given one.
    std::string heading = ReadFile(tmp_ / "shown.tsv").substr(0, ReadFile(tmp_ / "shown.tsv").find('\n'));
    for (char& c : heading)
      if (c == '\t') c = ',';
    std::ofstream(tmp_ / "named.csv") << heading << "\r\n" << ReadFile(tmp_ / "out.csv");
    fs::remove(tmp_ / "imported.db");
    std::string imported = ShellOutput("sqlite3 -batch -separator '\t' '" + (tmp_ / "imported.db").string() +
                                  "' '.import --csv " + (tmp_ / "named.csv").string() + " T' 'SELECT * FROM T' 2>&1 | iconv -f cp1252 -t utf-8");
    EXPECT_EQ(imported, shown);
  }

  std::string build_;
  fs::path tmp_;
};

TEST_F(ExportThroughProgram, SqliteRowsGoToDbaseAndCsvFilesAndComeBackAsNewTables) {
  std::string demo = (tmp_ / "demo.sqlite").string();
  fs::copy_file(build_ + "/samples/demo.sqlite", demo);
  Register("DEMOCOPY", "sqlite:" + demo);
  std::ofstream(tmp_ / "config" / "ORVEK.INI", std::ios::app) << "[Vorno]\nKatalogInitialMode=2\n";
  WriteDamagedTable();
  // The query stays open while the catalog makes the tables in the same file.
  std::string imports = "new Katalog DEMOCOPY SYSADM\n" +
                        ImportLines(tmp_ / "out.dbf", "dBASE-Datei (*.DBF)", "FROMDBF") +
                        ImportLines(tmp_ / "out.csv", "CSV-Datei (*.CSV)", "FROMCSV") +
                        DamagedImportLines(tmp_ / "damaged.dbf", "DAMAGED");
  std::string log;
  ASSERT_EQ(ExportQuery("EMPLOYEES", "DEMOCOPY", "SYSADM", &log, false, imports), 0) << log;
  std::string want =
      "EMPNO:N:0|LASTNAME:C:0|FIRSTNAME:C:0|DEPTNO:N:0|MANAGER:N:0|HIRED:D:0|SALARY:N:2|PHONE:C:0\n" +
      ShellOutput("sqlite3 -batch -noheader '" + demo +
             "' \"SELECT EMPNO, LASTNAME, ifnull(FIRSTNAME, ''), ifnull(DEPTNO, ''), ifnull(MANAGER, ''), "
             "ifnull(HIRED, ''), iif(SALARY IS NULL, '', printf('%.2f', SALARY)), ifnull(PHONE, '') "
             "FROM EMPLOYEES ORDER BY EMPNO\"");
  EXPECT_EQ(DbfRecords(tmp_ / "out.dbf"), want);
  ExpectCsvHoldsTheShownCells();
  // The tables made from the files hold the same rows: the dBASE one with its types, the
  // CSV one as the texts that were shown.
  auto rows = [&](const std::string& select) {
    return ShellOutput("sqlite3 -batch -noheader '" + demo + "' \"" + select + "\" 2>&1");
  };
  EXPECT_EQ(rows("SELECT CAST(EMPNO AS INTEGER), LASTNAME, FIRSTNAME, CAST(DEPTNO AS INTEGER), CAST(MANAGER AS INTEGER), "
                 "HIRED, SALARY, PHONE FROM FROMDBF ORDER BY 1"),
            rows("SELECT EMPNO, LASTNAME, FIRSTNAME, DEPTNO, MANAGER, HIRED, SALARY, PHONE FROM EMPLOYEES ORDER BY 1"));
  std::string shown = WithoutHeading(ReadFile(tmp_ / "shown.tsv"));
  EXPECT_EQ(ShellOutput("sqlite3 -batch -noheader -separator '\t' '" + demo +
                        "' 'SELECT * FROM FROMCSV ORDER BY rowid'"),
            shown);
  EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE name = 'DAMAGED'"), "0\n") << "nothing of a damaged file";
}

TEST_F(ExportThroughProgram, PostgresRowsGoToDbaseAndCsvFilesAndComeBackAsNewTables) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS export; CREATE DATABASE export;"));
  // Texts with umlauts, ß and the euro sign, which the dBASE file holds in its code page;
  // the notes are long values, which go to the memo file.
  ASSERT_TRUE(server.Psql(
      "CREATE TABLE goods (id INTEGER PRIMARY KEY, name VARCHAR(20), price NUMERIC(9,2), since DATE);\n"
      "INSERT INTO goods VALUES (1, 'M\xC3\xBC" "hle \xE2\x82\xAC', 12.50, '2024-02-29'),"
      " (2, NULL, -0.05, NULL), (3, 'Stra\xC3\x9F" "e', 1234567.89, '1999-12-31');\n"
      "CREATE TABLE notes (id INTEGER PRIMARY KEY, note TEXT);\n"
      "INSERT INTO notes VALUES (1, 'Gr\xC3\xB6\xC3\x9F" "e 20 \xE2\x82\xAC'), (2, NULL), (3, 'erste\nzweite');\n",
      "export"));
  Register("PGEXPORT", "postgres:" + server.ConnInfo("export"));
  std::string psql = "psql -X -q -At -F '|' '" + server.ConnInfo("export") + "' -c ";
  // dbfread gives field names as the file holds them: upper-case.
  std::ofstream(tmp_ / "config" / "ORVEK.INI", std::ios::app) << "[Vorno]\nKatalogInitialMode=2\n";
  // The query stays open while the catalog makes the tables.
  std::string imports = "new Katalog PGEXPORT postgres\n" +
                        ImportLines(tmp_ / "out.dbf", "dBASE-Datei (*.DBF)", "fromdbf") +
                        ImportLines(tmp_ / "out.csv", "CSV-Datei (*.CSV)", "fromcsv");
  std::string log;
  ASSERT_EQ(ExportQuery("public.goods", "PGEXPORT", "postgres", &log, false, imports), 0) << log;
  EXPECT_EQ(DbfRecords(tmp_ / "out.dbf"),
            "ID:N:0|NAME:C:0|PRICE:N:2|SINCE:D:0\n" +
                ShellOutput(psql + "\"SELECT id, coalesce(name, ''), price, coalesce(since::text, '') FROM goods ORDER BY id\""));
  ExpectCsvHoldsTheShownCells();
  // The new tables: the dBASE one typed as the file (its texts CHAR, padded by the
  // server), the CSV one the texts that were shown.
  auto unpadded = [](std::string rows) {
    for (size_t at; (at = rows.find(" |")) != std::string::npos || (at = rows.find(" \n")) != std::string::npos;)
      rows.erase(at, 1);
    return rows;
  };
  EXPECT_EQ(unpadded(ShellOutput(psql + "\"SELECT * FROM fromdbf ORDER BY 1\"")),
            ShellOutput(psql + "\"SELECT * FROM goods ORDER BY 1\""));
  std::string shown = WithoutHeading(ReadFile(tmp_ / "shown.tsv"));
  for (char& c : shown)
    if (c == '\t') c = '|';
  EXPECT_EQ(ShellOutput(psql + "\"SELECT * FROM fromcsv ORDER BY 1\""), shown);

  ASSERT_EQ(ExportQuery("public.notes", "PGEXPORT", "postgres", &log, true,
                        "new Katalog PGEXPORT postgres\n" + ImportLines(tmp_ / "out.dbf", "dBASE-Datei (*.DBF)", "frommemo")),
            0)
      << log;
  EXPECT_EQ(ShellOutput(psql + "\"SELECT * FROM frommemo ORDER BY 1\""), ShellOutput(psql + "\"SELECT * FROM notes ORDER BY 1\""));
  EXPECT_TRUE(fs::exists(tmp_ / "out.dbt")) << "the memo file takes the table's case";
  std::string notes = DbfRecords(tmp_ / "out.dbf");
  // A memo value keeps its line break; the tool prints it as is.
  EXPECT_EQ(notes, "ID:N:0|NOTE:M:0\n" + ShellOutput(psql + "\"SELECT id, coalesce(note, '') FROM notes ORDER BY id\""));
  EXPECT_FALSE(fs::exists(tmp_ / "out.csv"));
}

}  // namespace
