// Edits in a table window applied to the database, through the program on SQLite and on
// a private PostgreSQL server, each result read back with the server's own client:
// updates, deletes and inserts in one apply; a row another connection changed since it
// was read is reported and the user's value stays; a row the server refuses takes back
// the whole apply and leaves every edit pending; after a server restart the next apply
// connects again and applies the edits the window kept.
// Rows travel to and from files: copied into a CSV file that Python's csv module reads,
// and a CSV file's rows inserted into a table the catalog made for a new table window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/scratch_database.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

class TableEdits : public ::testing::TestWithParam<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    tmp_ = Env("ORVEK_TEST_TMP") + (pg() ? "/pg" : "/sqlite");
    const char* setup =
        "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20) NOT NULL, AMOUNT DECIMAL(9,2));"
        "INSERT INTO T VALUES (1, 'a', 1.5); INSERT INTO T VALUES (2, 'b', 2); INSERT INTO T VALUES (3, 'c', 3);";
    ASSERT_TRUE(db_.Make(tmp_, pg(), "DROP TABLE IF EXISTS T; DROP TABLE IF EXISTS IMPORTED;", setup)) << db_.error();
    std::string definition = db_.definition();
    login_ = db_.login();
    user_ = db_.user();
    // A second name of the same database: its documents have connections of their own,
    // as another user's would be.
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\nSCRATCH=" << definition << "\nOTHER=" << definition
                                              << "\n";
    std::ofstream(tmp_ + "/orvek.ini") << "[Options]\nWorkingPath=" << tmp_ << "/work\n";
  }

  int Run(const std::string& script, std::string* log, int seconds = 0) {
    return orvek_test::RunKernelScript(tmp_, "script" + std::to_string(++runs_) + ".txt", script, log,
                                       tmp_ + "/orvek.ini", seconds);
  }

  // The table's rows as the server's client lists them: "ID|NAME|AMOUNT" lines.
  std::string Rows() {
    std::string query = "SELECT ID, NAME, AMOUNT FROM T ORDER BY ID;", out;
    EXPECT_EQ(db_.Client(query, query, true, &out), 0) << out;
    return out;
  }

  std::string Name(const std::string& upper) const { return db_.Name(upper); }

  // Rows 4 to `last` (name "n4", amount 4, ...) after the three of the set-up.
  void AddRowsUpTo(int last) {
    std::string n = std::to_string(last);
    std::string fill = pg() ? "INSERT INTO T SELECT i, 'n' || i, i FROM generate_series(4, " + n + ") i;"
                            : "WITH RECURSIVE s(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM s WHERE i < " + n +
                                  ") INSERT INTO T SELECT i, 'n' || i, i FROM s;";
    if (pg()) {
      ASSERT_TRUE(orvek_test::PgServer::Shared().Psql(fill));
    } else {
      ASSERT_EQ(std::system(("sqlite3 '" + tmp_ + "/scratch.db' \"" + fill + "\"").c_str()), 0);
    }
  }

  std::string Open() const { return "command Tabelle SCRATCH/T" + login_ + "\n"; }
  // Another connection runs statements (and commits when asked).
  std::string OtherChanges(const std::string& sql, bool commit = true) const {
    return "new SQL OTHER " + user_ + "\ntype \"" + sql + (commit ? " COMMIT;" : "") +
           "\"\nmenu \"SQL/Alle SQL-Anweisungen ausführen\"\n";
  }

  orvek_test::ScratchDatabase db_;
  std::string build_, tmp_, login_, user_;
  int runs_ = 0;
};

// Keys that change the NAME of the first row: to the first row, one cell right, type.
const char kEditFirstName[] = "key Ctrl+Home\nkey Right\ntype mine\nkey Enter\n";

TEST_P(TableEdits, UpdatesDeletesAndInsertsAreWrittenInOneApply) {
  std::string log;
  ASSERT_EQ(Run(Open() + kEditFirstName +
                    "# the current row is now the second: clear marks it deleted\n"
                    "menu 4673\n"
                    "menu 6420\n"
                    "type 7\nkey Tab\ntype \"neu sieben\"\nkey Tab\ntype 7.25\nkey Enter\n"
                    "# a new row left empty holds nothing to write\n"
                    "menu 6420\n"
                    "menu 6424\n"
                    "write-rows after.txt\n",
                &log),
            0)
      << log;
  std::string rows = Rows();
  EXPECT_EQ(rows, pg() ? "1|mine|1.50\n3|c|3.00\n7|neu sieben|7.25\n" : "1|mine|1.5\n3|c|3\n7|neu sieben|7.25\n");
  // The window reads the rows anew: what it shows is what the database holds.
  std::string shown = Read(tmp_ + "/after.txt");
  EXPECT_NE(shown.find("1\tmine"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\tb\t"), std::string::npos) << shown;
  EXPECT_NE(shown.find("7\tneu sieben"), std::string::npos) << shown;
}

TEST_P(TableEdits, ARowAnotherConnectionChangedIsReportedAndTheTypedValueStays) {
  std::string log;
  ASSERT_EQ(Run(Open() + kEditFirstName + OtherChanges("UPDATE T SET NAME = 'theirs' WHERE ID = 1;") +
                    "key Ctrl+F6\n"
                    "assert-text active \"Tabelle - SCRATCH:" + std::string(pg() ? "t" : "T") + "\"\n"
                    "answer messagebox \"durch anderen Benutzer aktualisiert\" yes\n"
                    "answer messagebox \"nicht angewendet\" ok\n"
                    "menu 6424\n"
                    "assert-messagebox \"Daten in Zeile 1 wurden durch anderen Benutzer aktualisiert\"\n"
                    "write-rows kept.txt\n",
                &log),
            0)
      << log;
  EXPECT_EQ(Rows().substr(0, 9), "1|theirs|") << "the other connection's value stands";
  EXPECT_NE(Read(tmp_ + "/kept.txt").find("1\tmine"), std::string::npos) << Read(tmp_ + "/kept.txt");
}

// Past the pass's first row the rows are re-read a page at a time (on SQLite only those
// something else may have changed since they were read): another user's change or delete
// is reported at the first and last row of a page, in its middle and at the pass's last
// row, each edit stays, and nothing is half applied; on SQLite with and without WAL.
TEST_P(TableEdits, OtherUsersChangesAreReportedWhereverTheyLieInThePass) {
  ASSERT_NO_FATAL_FAILURE(AddRowsUpTo(50));
  std::string before = Rows();
  for (const char* journal : {"DELETE", "WAL"}) {
    if (pg() && std::string(journal) == "WAL") break;
    SCOPED_TRACE(journal);
    if (!pg()) {
      std::string reset = "PRAGMA journal_mode=" + std::string(journal) + "; DELETE FROM T; INSERT INTO T VALUES "
                          "(1, 'a', 1.5), (2, 'b', 2), (3, 'c', 3);";
      ASSERT_EQ(std::system(("sqlite3 '" + tmp_ + "/scratch.db' \"" + reset + "\" >/dev/null").c_str()), 0);
      ASSERT_NO_FATAL_FAILURE(AddRowsUpTo(50));
    }
    // Rows 1 to 45 get new names; the first is written alone, then pages of 32 and 12.
    std::string edits = "key Ctrl+Home\nkey Right\n";
    for (int id = 1; id <= 45; ++id) edits += "type e" + std::to_string(id) + "\nkey Enter\n";
    edits += "key Ctrl+End\n";  // every row read: the query's read ends, the other user may write
    std::string log;
    ASSERT_EQ(Run(Open() + edits +
                      OtherChanges("UPDATE T SET NAME = 'theirs' WHERE ID IN (2, 33, 40, 45); DELETE FROM T WHERE ID = 34;") +
                      "key Ctrl+F6\n"
                      "answer messagebox \"durch anderen Benutzer aktualisiert\" yes 4\n"
                      "answer messagebox \"von anderem Benutzer gelöscht\" yes\n"
                      "answer messagebox \"nicht angewendet\" ok\n"
                      "menu 6424\n"
                      "assert-messagebox \"Daten in Zeile 2 wurden durch anderen Benutzer aktualisiert\"\n"
                      "assert-messagebox \"Daten in Zeile 33 wurden durch anderen Benutzer aktualisiert\"\n"
                      "assert-messagebox \"Daten in Zeile 34 wurden von anderem Benutzer gelöscht\"\n"
                      "assert-messagebox \"Daten in Zeile 40 wurden durch anderen Benutzer aktualisiert\"\n"
                      "assert-messagebox \"Daten in Zeile 45 wurden durch anderen Benutzer aktualisiert\"\n"
                      "write-rows kept.txt\n",
                  &log, 60),
              0)
        << log;
    // The other user's changes alone: none of the 40 rows without a conflict was kept.
    std::string rows = Rows();
    EXPECT_EQ(rows.find("|e"), std::string::npos) << rows;
    EXPECT_NE(rows.find("40|theirs|"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("\n34|"), std::string::npos) << rows;
    std::string kept = Read(tmp_ + "/kept.txt");
    for (const char* mine : {"2\te2\t", "3\te3\t", "39\te39\t", "40\te40\t", "45\te45\t"})
      EXPECT_NE(kept.find(mine), std::string::npos) << mine << "\n" << kept;
  }
}

// Deleting rows past the pass's first: a row another user changed keeps its place and
// its value wherever it lies in a re-read page; the others go.
TEST_P(TableEdits, ARowAnotherUserChangedIsNotDeletedWhereverItLiesInThePass) {
  ASSERT_NO_FATAL_FAILURE(AddRowsUpTo(50));
  std::string marks = "key Ctrl+Home\n";
  for (int id = 1; id <= 40; ++id) marks += "menu 4673\nkey Down\n";
  marks += "key Ctrl+End\n";
  std::string log;
  ASSERT_EQ(Run(Open() + marks + OtherChanges("UPDATE T SET NAME = 'theirs' WHERE ID IN (2, 20, 40);") +
                    "key Ctrl+F6\n"
                    "answer messagebox \"nicht gelöscht werden\" yes 3\n"
                    "menu 6424\n"
                    "assert-messagebox \"Daten in Zeile 20 wurden durch anderem Benutzer aktualisiert\"\n",
                &log),
            0)
      << log;
  std::string rows = Rows();
  std::string ids;
  for (size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) ids += rows.substr(at, rows.find('|', at) - at) + " ";
  EXPECT_EQ(ids.substr(0, 12), "2 20 40 41 4") << rows;
  EXPECT_NE(rows.find("20|theirs|"), std::string::npos) << rows;
}

TEST_P(TableEdits, ARefusedRowTakesBackTheWholeApplyAndEveryEditStaysPending) {
  std::string log;
  ASSERT_EQ(Run(Open() + kEditFirstName +
                    "menu 6420\n"
                    "type 3\nkey Tab\ntype doppelt\nkey Enter\n"
                    "answer messagebox \"nicht eindeutig\" ok\n"
                    "answer messagebox \"Bearbeitungen weiter anwenden\" yes\n"
                    "answer messagebox \"nicht angewendet\" ok\n"
                    "menu 6424\n"
                    "assert-messagebox \"Daten in Zeile 1 sind nicht eindeutig\"\n"
                    "write-rows pending.txt\n",
                &log),
            0)
      << log;
  EXPECT_EQ(Rows(), pg() ? "1|a|1.50\n2|b|2.00\n3|c|3.00\n" : "1|a|1.5\n2|b|2\n3|c|3\n") << "nothing half applied";
  EXPECT_NE(Read(tmp_ + "/pending.txt").find("1\tmine"), std::string::npos) << Read(tmp_ + "/pending.txt");
}

TEST_P(TableEdits, AfterARefusedApplyTheKeptEditsAreAppliedOnceTheUserMendsTheRow) {
  std::string log;
  ASSERT_EQ(Run(Open() + kEditFirstName +
                    "menu 6420\n"
                    "type 3\nkey Tab\ntype doppelt\nkey Enter\n"
                    "answer messagebox \"nicht eindeutig\" ok\n"
                    "answer messagebox \"Bearbeitungen weiter anwenden\" no\n"
                    "answer messagebox \"nicht angewendet\" ok\n"
                    "menu 6424\n"
                    "# the new row is still last: its key mended, the apply goes through\n"
                    "key Ctrl+End\nkey Home\ntype 8\nkey Enter\n"
                    "menu 6424\n",
                &log),
            0)
      << log;
  EXPECT_EQ(Rows(), pg() ? "1|mine|1.50\n2|b|2.00\n3|c|3.00\n8|doppelt|\n" : "1|mine|1.5\n2|b|2\n3|c|3\n8|doppelt|\n");
}

// The server restarted while the program waited for another server's statement: the
// table window's next apply connects again, says so, and applies the edit the window kept.
TEST_P(TableEdits, AfterAServerRestartTheNextApplyConnectsAgainAndAppliesTheEdits) {
  if (!pg()) GTEST_SKIP() << "a file database has no server to restart";
  // A second server holds the program in a statement while the first one restarts.
  std::unique_ptr<orvek_test::PgServer, void (*)(orvek_test::PgServer*)> waiting(
      orvek_test::PgServer::StartPrivate(), [](orvek_test::PgServer* s) {
        s->Stop();
        delete s;
      });
  ASSERT_TRUE(waiting->ok()) << waiting->error();
  std::ofstream(tmp_ + "/config/ORVEK.INI", std::ios::app) << "WAITING=postgres:" << waiting->ConnInfo() << "\n";
  std::string wait = OtherChanges("SELECT pg_sleep(600);", false);
  wait.replace(0, std::string("new SQL OTHER").size(), "new SQL WAITING");
  std::string script = Open() + kEditFirstName + "answer messagebox \"canceling statement\" ok 3\n" + wait +
                       "key Ctrl+F6\n"
                       "answer messagebox wiederhergestellt ok\n"
                       "menu 6424\n"
                       "assert-messagebox \"war unterbrochen und wurde wiederhergestellt\"\n"
                       "write-rows after.txt\n";
  std::string log;
  int rc = -1;
  std::atomic<bool> ended{false};
  std::thread session([&] {
    rc = Run(script, &log, 120);
    ended = true;
  });
  const std::string sleeping = "FROM pg_stat_activity WHERE wait_event = 'PgSleep'";
  bool held = false;
  while (!held && !ended) {
    held = waiting->Psql("DO $$ BEGIN IF NOT EXISTS (SELECT 1 " + sleeping + ") THEN RAISE 'not yet'; END IF; END $$;");
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(held) << "the program never waited for the other server";
  EXPECT_TRUE(orvek_test::PgServer::Shared().Restart());
  EXPECT_TRUE(waiting->Psql("SELECT pg_cancel_backend(pid) " + sleeping + ";"));
  session.join();
  ASSERT_EQ(rc, 0) << log;
  EXPECT_EQ(Rows(), "1|mine|1.50\n2|b|2.00\n3|c|3.00\n");
  EXPECT_NE(Read(tmp_ + "/after.txt").find("1\tmine"), std::string::npos) << Read(tmp_ + "/after.txt");
}

using TableExchange = TableEdits;

// The lines of a CSV file as Python's csv module reads them, cells separated by "|".
std::string CsvCells(const std::string& file) {
  std::ofstream(file + ".py") << "import sys, csv\n"
                                 "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                 "    for row in csv.reader(f): print('|'.join(row))\n";
  std::string out = file + ".cells";
  std::system(("/usr/bin/python3 '" + file + ".py' '" + file + "' >'" + out + "' 2>&1").c_str());
  return Read(out);
}

TEST_P(TableExchange, RowsAreCopiedIntoACsvFileWithPendingEditsAppliedFirst) {
  std::string log;
  std::string file = tmp_ + "/rows.csv";
  ASSERT_EQ(Run(Open() + kEditFirstName +
                    "answer messagebox \"vor Abschluß dieser Aktion anwenden\" yes\n"
                    "answer dialog FILEDIALOG\n  expect 100 " + std::string(pg() ? "t" : "T") + "\n  pick 102 \"CSV-Datei (*.CSV)\"\n  set 100 \"" + file +
                    "\"\n  press ok\nend\n"
                    "menu 4721\n",
                &log),
            0)
      << log;
  // Every row once, without the window's hidden row id, in the order the server gives.
  std::string cells = "\n" + CsvCells(file);
  for (const char* row : {"\n1|mine|", "\n2|b|", "\n3|c|"}) EXPECT_NE(cells.find(row), std::string::npos) << cells;
  EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), 4) << cells;
  EXPECT_EQ(Rows().substr(0, 7), "1|mine|") << "applied before the copy";
}

TEST_P(TableExchange, ACsvFilesRowsGoIntoTheTableTheCatalogMadeForANewTableWindow) {
  std::string file = tmp_ + "/import.csv";
  std::ofstream(file) << "11,Keller\n12,\"Moreau, Anne\"\n13,Öhman\n";
  std::string log;
  ASSERT_EQ(Run("answer dialog GetTableInfo\n  set 10 imported\n  press ok\nend\n"
                "answer dialog CreateNewTable\n"
                "  set 11 id\n  pick 111 INTEGER\n  check 50 1\n  check 51 1\n  press 102\n  press 100\n"
                "  set 11 name\n  pick 111 VARCHAR\n  set 12 20\n  press ok\nend\n"
                "new Tabelle SCRATCH " + user_ + "\n"
                "answer dialog FILEDIALOG\n  pick 102 \"CSV-Datei (*.CSV)\"\n  set 100 \"" + file + "\"\n  press ok\nend\n"
                "menu 4791\n"
                "write-rows imported.txt\n",
                &log),
            0)
      << log;
  std::string query = "SELECT ID, NAME FROM IMPORTED ORDER BY ID;", rows;
  ASSERT_EQ(db_.Client(query, query, true, &rows), 0) << rows;
  EXPECT_EQ(rows, "11|Keller\n12|Moreau, Anne\n13|\xc3\x96hman\n");
  EXPECT_NE(Read(tmp_ + "/imported.txt").find("12\tMoreau, Anne"), std::string::npos) << Read(tmp_ + "/imported.txt");
}

using TableChecks = TableEdits;

TEST_P(TableChecks, ACellIsCheckedWhenLeftAndCancelRestoresItsValue) {
  std::string log;
  ASSERT_EQ(Run(Open() +
                    "key Ctrl+Home\nkey Right\n"
                    "# emptied although it must hold a value\n"
                    "answer messagebox \"Daten werden benötigt in " + Name("NAME") + "\" cancel\n"
                    "type x\nkey Backspace\nkey Enter\n"
                    "key Up\nkey Right\n"
                    "answer messagebox \"Ungültiges Zahlenformat in " + Name("AMOUNT") + "\" cancel\n"
                    "type abc\nkey Enter\n"
                    "key Up\n"
                    "type \"7,5\"\nkey Enter\n"
                    "write-rows checked.txt\n"
                    "menu 6424\n",
                &log),
            0)
      << log;
  std::string shown = Read(tmp_ + "/checked.txt");
  EXPECT_NE(shown.find("1\ta\t7,50\n"), std::string::npos) << "restored, and the number in its own form: " << shown;
  EXPECT_EQ(Rows().substr(0, 10), pg() ? "1|a|7.50\n2" : "1|a|7.5\n2|");
}

TEST_P(TableChecks, TheSortDialogOrdersTheRows) {
  std::string log;
  ASSERT_EQ(Run(Open() +
                    "answer dialog OrdData\n  pick 70 " + std::string(pg() ? "name" : "NAME") +
                    "\n  press 100\n  check 31 1\n  press 100\n  press ok\nend\n"
                    "menu 6428\n"
                    "write-rows sorted.txt\n",
                &log),
            0)
      << log;
  std::string sorted = Read(tmp_ + "/sorted.txt");
  size_t c = sorted.find("\tc\t"), b = sorted.find("\tb\t"), a = sorted.find("\ta\t");
  EXPECT_TRUE(c < b && b < a && a != std::string::npos) << sorted;
}

TEST_P(TableChecks, TheFetchLimitOfThePreferencesIsCheckedAndKept) {
  std::string log;
  ASSERT_EQ(Run(Open() +
                    "answer messagebox \"Der gültige Bereich ist von 1 bis 32767\" ok\n"
                    "answer dialog Preferences\n  check 38 1\n  set 10 0\n  press ok\n"
                    "  set 10 32767\n  press ok\nend\n"
                    "menu 6434\n"
                    "assert-messagebox \"Der gültige Bereich\"\n",
                &log),
            0)
      << log;
  std::string ini = Read(tmp_ + "/orvek.ini");
  EXPECT_NE(ini.find("DataFetchLimit=32767"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DataBkgdFetching=1"), std::string::npos) << ini;
  // The next window fetches at most so many rows: here, with a limit of 2, two.
  std::ofstream(tmp_ + "/orvek.ini") << "[Options]\nWorkingPath=" << tmp_ << "/work\n[Vorno]\nDataBkgdFetching=1\n"
                                     << "DataFetchLimit=2\n";
  ASSERT_EQ(Run(Open() + "key Ctrl+Home\nkey Ctrl+End\nwrite-rows limited.txt\n", &log), 0) << log;
  std::string limited = Read(tmp_ + "/limited.txt");
  EXPECT_EQ(std::count(limited.begin(), limited.end(), '\n'), 3) << limited;
}

TEST_P(TableChecks, UniqueColumnsTheUserNamesLetAKeylessTableBeEdited) {
  if (!pg()) GTEST_SKIP() << "every SQLite table has its row id";
  ASSERT_TRUE(orvek_test::PgServer::Shared().Psql(
      "DROP TABLE IF EXISTS KEYLESS; CREATE TABLE KEYLESS (CODE INTEGER, TITLE VARCHAR(30));"
      "INSERT INTO KEYLESS VALUES (1, 'first'), (2, 'second');"));
  std::string log;
  // Without a key the window asks for unique columns as it opens: declined, it opens
  // browse only (or not at all); named later, the rows can be changed.
  ASSERT_EQ(Run("answer dialog PrimaryKey\n  press cancel\nend\n"
                "answer messagebox \"nur zum Blättern\" no\n"
                "answer messagebox \"kann nicht geöffnet werden\" ok\n"
                "command Tabelle SCRATCH/KEYLESS" + login_ + "\n"
                "assert-documents 0\n"
                "answer dialog PrimaryKey\n  press cancel\nend\n"
                "answer messagebox \"nur zum Blättern\" yes\n"
                "command Tabelle SCRATCH/KEYLESS" + login_ + "\n"
                "assert-text active \"Tabelle - (Nur Blättern) - SCRATCH:keyless\"\n"
                "answer dialog PrimaryKey\n  pick 70 code\n  press 100\n  press ok\nend\n"
                "menu 6430\n"
                "assert-text active \"Tabelle - SCRATCH:keyless\"\n"
                "menu 4385\nassert-documents 0\n"
                "answer dialog PrimaryKey\n  pick 70 code\n  press 100\n  press ok\nend\n"
                "command Tabelle SCRATCH/KEYLESS" + login_ + "\n"
                "assert-text active \"Tabelle - SCRATCH:keyless\"\n"
                "menu 6418\n"
                "key Ctrl+Home\nkey Right\ntype changed\nkey Enter\n"
                "menu 6424\n",
                &log),
            0)
      << log;
  std::string rows;
  ASSERT_EQ(db_.Client("", "SELECT CODE, TITLE FROM KEYLESS ORDER BY CODE;", true, &rows), 0) << rows;
  EXPECT_EQ(rows, "1|changed\n2|second\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, TableChecks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

// A result of more rows than a window holds says so, whether the user asks for its end
// (Ctrl+End) or reaches the cap by fetching on (every row read, as a long scroll or an
// export would): in a table window and in a query's result.
TEST(TableRowCap, AResultOfMoreRowsThanAWindowHoldsSaysSoAndShowsTheFirst32753) {
  std::string build = Env("ORVEK_BUILD_DIR");
  if (!std::filesystem::exists(build + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
  std::string tmp = Env("ORVEK_TEST_TMP") + "/cap";
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp + "/config");
  ASSERT_EQ(std::system(("sqlite3 '" + tmp + "/big.db' \"CREATE TABLE BIG (ID INTEGER PRIMARY KEY);"
                         "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 40000) "
                         "INSERT INTO BIG SELECT I FROM N;\"").c_str()),
            0);
  std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nBIG=sqlite:" << tmp << "/big.db\n";
  const std::string openTable = "command Tabelle BIG/BIG\n";
  const std::string newQuery = "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
                               "answer dialog QueryData\n  pick 70 \"BIG\"\n  press 100\n  press ok\nend\n"
                               "new Abfrage BIG SYSADM\nmenu 6912\n";
  // The background fetch's ticks (750 ms, 5 rows each) up to the cap, on the script's clock.
  const std::string fetchedInTheBackground = "wait 5000000\n";
  const std::string tableBox = "Die Tabelle hat  40000 Zeilen", queryBox = "Das Ergebnis enth\xC3\xA4lt 40000 Zeilen";
  struct Case {
    const char* name;
    bool background;
    std::string open, reach, box;
  } cases[] = {
      {"table, Ctrl+End", false, openTable, "key Ctrl+Home\nkey Ctrl+End\n", tableBox},
      {"table, fetched to the cap", false, openTable, "write-rows all.txt\nwait idle\n", tableBox},
      {"query, fetched to the cap", false, newQuery, "write-rows all.txt\nwait idle\n", queryBox},
      {"query, fetched in the background", true, newQuery, fetchedInTheBackground, queryBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(tmp + "/orvek.ini") << "[Options]\n[Vorno]\nQueryBkgdFetching=" << c.background
                                      << "\nDataBkgdFetching=" << c.background << "\n";
    std::filesystem::remove(tmp + "/rows.txt");
    std::ofstream(tmp + "/s.txt") << "answer messagebox \"32.767 Zeilen\" ok\n" << c.open << c.reach
                                  << "assert-messagebox \"" << c.box << "\"\n"
                                  << "write-rows rows.txt\n";
    std::string command = "ORVEK_CONFIG_HOME='" + tmp + "/config' ORVEK_NO_KEYRING=1 '" + build +
                          "/bin/orvek' --ini '" + tmp + "/orvek.ini' --script '" + tmp + "/s.txt' >'" + tmp +
                          "/log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Read(tmp + "/log");
    std::string rows = Read(tmp + "/rows.txt");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 32753 + 1);
    EXPECT_NE(rows.find("\n32753\n"), std::string::npos);
  }
}

// The records of a dBASE file as python3-dbfread reads them, fields separated by "|".
std::string DbfRecords(const std::string& file) {
  std::ofstream(file + ".py") << "import sys, dbfread\n"
                                 "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                                 "    print('|'.join(str(v) for v in r.values()))\n";
  std::string out = file + ".records";
  std::system(("/usr/bin/python3 '" + file + ".py' '" + file + "' >'" + out + "' 2>&1").c_str());
  return Read(out);
}

TEST_P(TableExchange, LongValuesAreReadFromTheDatabaseForAFileAndKeptByAnEditOfTheirRow) {
  std::string setup = "CREATE TABLE MEMOS (ID INTEGER PRIMARY KEY, TITLE VARCHAR(20), BODY " +
                      std::string(pg() ? "TEXT" : "LONG VARCHAR") +
                      "); INSERT INTO MEMOS VALUES (1, 'eins', 'Ein langer Text, der in keine Zelle passt.');";
  ASSERT_TRUE(db_.Exec("DROP TABLE IF EXISTS MEMOS;", setup));
  std::string file = tmp_ + "/memos.dbf";
  std::string log;
  ASSERT_EQ(Run("command Tabelle SCRATCH/MEMOS" + login_ + "\n"
                "key Ctrl+Home\nkey Right\ntype zwei\nkey Enter\n"
                "menu 6424\n"
                "answer dialog FILEDIALOG\n  pick 102 \"dBASE-Datei (*.DBF)\"\n  set 100 \"" + file + "\"\n  press ok\nend\n"
                "menu 4721\n",
                &log),
            0)
      << log;
  EXPECT_EQ(DbfRecords(file), "1|zwei|Ein langer Text, der in keine Zelle passt.\n");
  std::string query = "SELECT TITLE, BODY FROM MEMOS;", rows;
  ASSERT_EQ(db_.Client(query, query, true, &rows), 0) << rows;
  EXPECT_EQ(rows, "zwei|Ein langer Text, der in keine Zelle passt.\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, TableExchange, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

INSTANTIATE_TEST_SUITE_P(Engines, TableEdits, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
