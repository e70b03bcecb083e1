// A query's rows exported as a user exports them (Bearbeiten › Kopieren nach..., a file
// type, a name) into a Paradox table, an Excel sheet and 1-2-3 sheets, on SQLite and on
// PostgreSQL: pxlib's own reader finds every record the engine's tool prints for the same
// SELECT, and gnumeric's ssconvert reads every sheet's cells as the same values, dates
// included. The Paradox table and the Excel sheet come back through the catalog's
// Tabelle anlegen as new tables with the same rows.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using orvek_test::Env;
using orvek_test::ShellOutput;

// The records of a Paradox table as pxlib reads them, one line each, fields separated
// by "|": blank as empty, numbers as the shortest text, dates as YYYY-MM-DD.
std::string ParadoxRecords(const fs::path& file) {
  std::string out;
  pxdoc_t* doc = PX_new();
  if (PX_open_file(doc, file.c_str()) < 0) return "(pxlib cannot open the table)";
  int fields = PX_get_num_fields(doc);
  std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
  for (int r = 0; r < PX_get_num_records(doc); ++r) {
    if (!PX_get_record(doc, r, record.data())) return out + "(unreadable record)";
    char* at = record.data();
    for (int i = 0; i < fields; ++i) {
      pxfield_t* f = PX_get_field(doc, i);
      bool blank = true;
      for (int k = 0; k < f->px_flen; ++k) blank = blank && !at[k];
      char text[300] = "";
      if (!blank) {
        if (f->px_ftype == pxfAlpha) {
          char* value = nullptr;
          if (PX_get_data_alpha(doc, at, f->px_flen, &value) > 0) std::snprintf(text, sizeof text, "%s", value), doc->free(doc, value);
        } else if (f->px_ftype == pxfShort) {
          short s = 0;
          PX_get_data_short(doc, at, f->px_flen, &s);
          std::snprintf(text, sizeof text, "%d", s);
        } else if (f->px_ftype == pxfNumber || f->px_ftype == pxfCurrency) {
          double d = 0;
          PX_get_data_double(doc, at, f->px_flen, &d);
          std::snprintf(text, sizeof text, "%.15g", d);
        } else if (f->px_ftype == pxfDate) {
          int32_t days = 0;
          std::memcpy(&days, at, 4);  // big-endian with the sign bit flipped
          uint32_t u = __builtin_bswap32(static_cast<uint32_t>(days)) ^ 0x80000000u;
          int y = 0, m = 0, d = 0;
          PX_SdnToGregorian(static_cast<long>(static_cast<int32_t>(u)) + 1721425, &y, &m, &d);
          std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        }
      }
      out += (i ? "|" : "") + std::string(text);
      at += f->px_flen;
    }
    out += "\n";
  }
  PX_close(doc);
  PX_delete(doc);
  return out;
}

// The cells of a sheet as ssconvert reads them, one line per row, cells separated by "|".
std::string SheetCells(const fs::path& file, const std::string& importer = "") {
  std::string csv = file.string() + ".csv";
  fs::remove(csv);
  ShellOutput("ssconvert " + importer + " -T Gnumeric_stf:stf_assistant -O 'separator=| quoting-mode=never' '" + file.string() + "' '" + csv +
              "' 2>&1");
  return orvek_test::ReadFile(csv);
}

class ParadoxSheetExport : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!fs::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP");
    fs::remove_all(tmp_);
    fs::create_directories(tmp_ / "config");
  }
  void Register(const std::string& name, const std::string& where) {
    std::ofstream(tmp_ / "config" / "ORVEK.INI", std::ios::app)
        << "[Databases]\n" << name << "=" << where << "\n[Vorno]\nKatalogInitialMode=2\n";
  }
  // A new query of the table, executed, and its rows exported to each file; `then` goes
  // on in the same session.
  int ExportQuery(const std::string& table, const std::string& database, const std::string& user, std::string* log,
                  const std::string& then) {
    std::string script =
        "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
        "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\n"
        "new Abfrage " + database + " " + user + "\n"
        "menu 6912\nwait idle\n";
    for (const auto& [type, file] : kFiles) {
      fs::remove(tmp_ / file);
      script += "answer dialog FILEDIALOG\n  pick 102 \"" + std::string(type) + "\"\n  set 100 \"" +
                (tmp_ / file).string() + "\"\n  press ok\nend\n"
                "menu \"Bearbeiten/Kopieren nach...\"\n";
    }
    return orvek_test::RunProgramScript(tmp_, "export.txt", script + then, log);
  }
  static std::string ImportLines(const fs::path& file, const std::string& type, const std::string& name) {
    return "answer dialog GetTableInfo\n  press 100\n  press 33\n  press 101\n  set 10 " + name +
           "\n  press ok\nend\n"
           "answer dialog FILEDIALOG\n  pick 102 \"" + type + "\"\n  set 100 \"" + file.string() +
           "\"\n  press ok\nend\n"
           "menu 7434\n";
  }
  // The sheets' cells against rows ("|" between fields, dates as YYYY/MM/DD, as ssconvert
  // shows them).
  void ExpectSheetsHold(const std::string& rows) {
    EXPECT_EQ(SheetCells(tmp_ / "out.xls"), rows);
    EXPECT_EQ(SheetCells(tmp_ / "out.wks"), rows);
    EXPECT_EQ(SheetCells(tmp_ / "out.wk1"), rows);
  }

  static constexpr std::pair<const char*, const char*> kFiles[] = {
      {"Paradox-Tabelle (*.DB)", "out.db"},
      {"Excel-Tabelle (*.XLS)", "out.xls"},
      {"Lotus 1-2-3 1.0 (*.WKS)", "out.wks"},
      {"Lotus 1-2-3 2.0 (*.WK1)", "out.wk1"},
  };
  std::string build_;
  fs::path tmp_;
};

TEST_F(ParadoxSheetExport, SqliteRowsGoToParadoxAndSheetFilesAndComeBack) {
  std::string demo = (tmp_ / "demo.sqlite").string();
  fs::copy_file(build_ + "/samples/demo.sqlite", demo);
  Register("DEMOCOPY", "sqlite:" + demo);
  std::string imports = "new Katalog DEMOCOPY SYSADM\n" +
                        ImportLines(tmp_ / "out.db", "Paradox-Tabelle (*.DB)", "FROMPDX") +
                        ImportLines(tmp_ / "out.xls", "Excel-Tabelle (*.XLS)", "FROMXLS");
  std::string log;
  ASSERT_EQ(ExportQuery("EMPLOYEES", "DEMOCOPY", "SYSADM", &log, imports), 0) << log;
  auto rows = [&](const std::string& select) {
    return ShellOutput("sqlite3 -batch -noheader '" + demo + "' \"" + select + "\" 2>&1");
  };
  const std::string employees =
      "SELECT EMPNO, LASTNAME, ifnull(FIRSTNAME, ''), ifnull(DEPTNO, ''), ifnull(MANAGER, ''), ifnull(HIRED, ''), "
      "ifnull(SALARY, ''), ifnull(PHONE, '') FROM EMPLOYEES ORDER BY EMPNO";
  EXPECT_EQ(ParadoxRecords(tmp_ / "out.db"), rows(employees));
  std::string slashed = employees;
  slashed.replace(slashed.find("ifnull(HIRED, '')"), 17, "replace(ifnull(HIRED, ''), '-', '/')");
  ExpectSheetsHold(rows(slashed));
  // The Paradox table comes back typed (its numbers as floats); the sheet as texts in the
  // kernel's columns.
  const std::string typed = "SELECT CAST(EMPNO AS INTEGER), LASTNAME, ifnull(FIRSTNAME, ''), ifnull(DEPTNO, ''), "
                            "ifnull(CAST(MANAGER AS INTEGER), ''), ifnull(HIRED, ''), ifnull(printf('%.2f', SALARY), ''), "
                            "ifnull(PHONE, '') FROM ";
  EXPECT_EQ(rows(typed + "FROMPDX ORDER BY 1"), rows(typed + "EMPLOYEES ORDER BY 1"));
  EXPECT_EQ(rows("SELECT COLUMN2 FROM FROMXLS ORDER BY CAST(COLUMN1 AS INTEGER)"),
            rows("SELECT LASTNAME FROM EMPLOYEES ORDER BY EMPNO"));
}

TEST_F(ParadoxSheetExport, PostgresRowsGoToParadoxAndSheetFilesAndComeBack) {
  auto& server = orvek_test::PgServer::Shared();
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS pdxexport; CREATE DATABASE pdxexport;"));
  // Prices a double holds exactly: ssconvert shows every digit of a double.
  ASSERT_TRUE(server.Psql(
      "CREATE TABLE goods (id INTEGER PRIMARY KEY, name VARCHAR(20), price NUMERIC(9,2), since DATE);\n"
      "INSERT INTO goods VALUES (1, 'M\xC3\xBC" "hle', 12.50, '2024-02-29'),"
      " (2, NULL, -0.25, NULL), (3, 'Stra\xC3\x9F" "e', 1234567.75, '1900-03-01');\n",
      "pdxexport"));
  Register("PGEXPORT", "postgres:" + server.ConnInfo("pdxexport"));
  std::string psql = "psql -X -q -At -F '|' '" + server.ConnInfo("pdxexport") + "' -c ";
  std::string imports = "new Katalog PGEXPORT postgres\n" +
                        ImportLines(tmp_ / "out.db", "Paradox-Tabelle (*.DB)", "frompdx");
  std::string log;
  ASSERT_EQ(ExportQuery("public.goods", "PGEXPORT", "postgres", &log, imports), 0) << log;
  std::string goods = ShellOutput(psql + "\"SELECT id, coalesce(name, ''), coalesce(trim_scale(price)::text, ''), "
                                         "coalesce(since::text, '') FROM goods ORDER BY id\"");
  // The Paradox table holds OEM texts, the sheets' readers show them as they were.
  std::string oem = goods;
  for (auto [utf8, cp850] : {std::pair<std::string, std::string>{"\xC3\xBC", "\x81"}, {"\xC3\x9F", "\xE1"}})
    for (size_t at; (at = oem.find(utf8)) != std::string::npos;) oem.replace(at, utf8.size(), cp850);
  EXPECT_EQ(ParadoxRecords(tmp_ / "out.db"), oem);
  ExpectSheetsHold(ShellOutput(psql + "\"SELECT id, coalesce(name, ''), coalesce(trim_scale(price)::text, ''), "
                                      "coalesce(replace(since::text, '-', '/'), '') FROM goods ORDER BY id\""));
  // The new table: typed as the Paradox table (texts CHAR, padded by the server; numbers
  // floats).
  EXPECT_EQ(ShellOutput(psql + "\"SELECT id::integer, coalesce(rtrim(name), ''), coalesce(trim_scale(price::numeric)::text, ''), "
                               "coalesce(since::text, '') FROM frompdx ORDER BY 1\" 2>&1"),
            goods);
}

}  // namespace
