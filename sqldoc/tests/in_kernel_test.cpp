// The SQL document inside the kernel's program, driven by scripts, on SQLite and on a
// private PostgreSQL server: statements typed, executed at the caret and all at once,
// results read from the table, errors shown where they are, the transaction committed,
// files saved and opened again, data sections bound row by row, two windows on a file.
// The database is named DEMO in both runs; each run gets its own copy of the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/appkrn/db/engine.h"
#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

// getenv returns null for an unset variable, and building a std::string from null is undefined, so
// an unset variable comes back as an empty string.
std::string Env(const char* variable) {
  const char* v = std::getenv(variable);
  return v ? v : "";
}

// The parameter of the suite: each test runs once per value. It selects the database that SetUp
// creates and, where the engines differ, the column types and error texts that a test expects.
enum class Engine { Sqlite, Postgres };

// Closes the window without saving its text; `commit` answers whether the open work is
// committed first.
std::string CloseWithoutSaving(bool commit) {
  // The answers stand before the menu command because the boxes open while that command runs. The
  // text begins without a line break and ends with one, so a script it is appended to must have
  // finished its own last line.
  return std::string("answer messagebox \"Möglicher Datenverlust\" ") + (commit ? "yes" : "no") +
         "\nanswer messagebox gespeichert no\nmenu 4385\nassert-documents 0\n";
}

// SetUp executes these in order, so the CREATE has to stay first. The tests count on exactly the
// rows 1 to 3: 4, 10 and 11 are free for their INSERTs, and an UPDATE of 99 finds nothing. A new
// row here would change those expectations.
const char* const kTable[] = {
    "CREATE TABLE CUSTOMERS (CUSTNO INTEGER NOT NULL PRIMARY KEY, COMPANY VARCHAR(40), CITY VARCHAR(30), "
    "CREDIT DECIMAL(9,2), SINCE DATE)",
    "INSERT INTO CUSTOMERS VALUES (1, 'Bluefield', 'Brenning', 731.5, '2005-03-14')",
    "INSERT INTO CUSTOMERS VALUES (2, 'Cedar Works', 'Calder', 1462.5, '2005-03-27')",
    "INSERT INTO CUSTOMERS VALUES (3, 'Dunmore', 'Dovefield', 2193.5, '2005-04-09')",
};

// SetUp gives each test a folder of its own with settings and a newly filled database. A test then
// drives the program through Run, reads what the script wrote through Read, and uses RowsSeenLater
// when it matters whether a change was committed and not just visible in the window that made it.
class SqlInKernel : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body as well. The check
    // comes first, so a skipped test creates neither folder nor database.
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    // Short folders: a document's path holds at most 128 characters.
    tmp_ = Env("ORVEK_TEST_TMP") + "/t" + std::to_string(++counter_);
    // The counter starts again in every process, so an earlier run may have left a folder of this
    // name. Its demo.sqlite would already hold CUSTOMERS and the CREATE TABLE would fail. Creating
    // config also creates tmp_ itself, which must exist before SQLite can put a file there.
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string definition;
    appkrn::db::DbError err;
    std::unique_ptr<appkrn::db::Connection> c;
    if (GetParam() == Engine::Sqlite) {
      definition = "sqlite:" + tmp_ + "/demo.sqlite";
      c = appkrn::db::OpenSqlite(tmp_ + "/demo.sqlite", true, err);
    } else {
      auto& pg = orvek_test::PgServer::Shared();
      // A failed ASSERT in SetUp ends it and keeps the test body from running, so no script starts
      // against a half-prepared database.
      ASSERT_TRUE(pg.ok()) << pg.error();
      // The process id keeps test processes that run side by side apart, the counter the tests
      // within one process. Process 1234567 in its third test gets sqlt_34567_3.
      std::string db = "sqlt_" + std::to_string(::getpid() % 100000) + "_" + std::to_string(counter_);
      // Process ids come round again, and the remainder makes equal names likelier still, so a
      // database left under this name is dropped before the new one is created.
      ASSERT_TRUE(pg.Psql("DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db + ";"));
      definition = "postgres:" + pg.ConnInfo(db);
      c = appkrn::db::OpenPostgres(pg.ConnInfo(db), "", "", err);
    }
    ASSERT_TRUE(c) << err.message;
    // The connection is a local of SetUp and is closed when SetUp returns, so the test itself
    // holds no connection while the scripts run.
    for (const char* sql : kTable) ASSERT_TRUE(c->Exec(sql, err)) << sql << ": " << err.message;
    // The same name goes into the settings, into the "new SQL DEMO" line of the scripts and into
    // the login dialog's expected user, so it is chosen in one place. [Logins] must remain the
    // last section of the settings: the login test removes it by cutting the file off there. The
    // temporary stream closes at the end of the statement, so the file is complete before a script
    // starts.
    user_ = GetParam() == Engine::Sqlite ? "SYSADM" : "postgres";
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\nDEMO=" << definition << "\n[Logins]\nDEMO=" << user_
                                              << "\n";
  }

  // Runs a script; the exit code, with the program's output in `log`.
  int Run(const std::string& name, const std::string& script, std::string* log) {
    // Every run of a test uses the same folder, so a later script finds the settings, the saved
    // documents and the SQLite database as the earlier one left them.
    return orvek_test::RunKernelScript(tmp_, name, script, log, "", 120);
  }

  // A file that was not written reads as an empty string. A check that something is absent would
  // then pass by itself, so pair it with one that looks for a row that must be there.
  std::string Read(const std::string& name) {
    std::ifstream in(tmp_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The rows of a SELECT as another SQL window sees them after a new start.
  std::string RowsSeenLater(const std::string& select) {
    std::string log;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string. The SELECT is placed between the script's double quotes, so a double
    // quote inside it would have to be doubled. The close expects no question about open work,
    // since a SELECT alone leaves none.
    EXPECT_EQ(Run("later.txt",
                  "new SQL DEMO " + user_ + "\ntype \"" + select + "\"\nkey Ctrl+S\nwrite-rows later.rows\n" +
                      "answer messagebox gespeichert no\nmenu 4385\nassert-documents 0\n",
                  &log),
              0)
        << log;
    return Read("later.rows");
  }

  // Static, because gtest builds a new fixture object for each test. An ordinary member would
  // restart at 0 and give all tests the same folder and database name.
  static int counter_;
  std::string build_, tmp_, user_;
};
int SqlInKernel::counter_ = 0;

TEST_P(SqlInKernel, AnUpdateAndASelectRunTogetherAreCommittedSavedAndReopened) {
  std::string log;
  // The run over all statements leaves the SELECT selected, and typing would replace it; Ctrl+End
  // moves the caret behind it before COMMIT is added. Both closes come without prepared answers:
  // the text has been saved, and the COMMIT, which the reopened file executes as its last
  // statement, leaves no work open.
  ASSERT_EQ(Run("main.txt",
                "new SQL DEMO " + user_ + "\n"
                "assert-text active \"SQL - DEMO:SQL1\"\n"
                "type \"UPDATE CUSTOMERS SET CITY = 'Xtown' WHERE CUSTNO = 1;\"\n"
                "key Enter\n"
                "type \"SELECT CUSTNO, CITY FROM CUSTOMERS WHERE CUSTNO <= 2 ORDER BY CUSTNO;\"\n"
                "menu \"SQL/Alle SQL-Anweisungen ausführen\"\n"
                "assert-window class:Orvek:Table\n"
                "write-rows first.rows\n"
                "# the run leaves the last statement selected\n"
                "key Ctrl+End\n"
                "key Enter\n"
                "type \"COMMIT;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig!\"\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + tmp_ + "/TWO.JSD\"\n  press ok\nend\n"
                "menu 4369\n"
                "assert-text active \"SQL - TWO.JSD\"\n"
                "menu 4385\n"
                "assert-documents 0\n"
                "open TWO.JSD\n"
                "assert-text active \"SQL - TWO.JSD\"\n"
                "menu \"SQL/Alle SQL-Anweisungen ausführen\"\n"
                "write-rows again.rows\n"
                "menu 4385\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  std::string first = Read("first.rows");
  EXPECT_NE(first.find("1\tXtown"), std::string::npos) << first;
  EXPECT_NE(first.find("2\tCalder"), std::string::npos) << first;
  // Rows are not part of what is typed, so they can only come from executing the reopened text.
  // The COMMIT runs after the SELECT there, so this also expects the table to keep the SELECT's
  // rows past a later statement.
  EXPECT_EQ(Read("again.rows"), first) << "the reopened file holds both statements";
  EXPECT_NE(RowsSeenLater("SELECT CITY FROM CUSTOMERS WHERE CUSTNO = 1;").find("Xtown"), std::string::npos)
      << "the COMMIT made the change last";
}

TEST_P(SqlInKernel, ClosingWithPendingChangesAsksAndRollsBackOnNo) {
  std::string log;
  // Two separate questions come up on closing: whether to commit the open DELETE and whether to
  // save the text. Both are answered no in advance, and assert-messagebox afterwards checks the
  // wording of a box that is already closed.
  ASSERT_EQ(Run("pending.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"DELETE FROM CUSTOMERS WHERE CUSTNO = 3;\"\n"
                "key Ctrl+S\n"
                "answer messagebox \"Möglicher Datenverlust\" no\n"
                "answer messagebox gespeichert no\n"
                "menu 4385\n"
                "assert-messagebox \"Nicht gepeicherte Änderungen in SQL1\"\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  // The line break in front ties the 3 to the start of a line, so a 3 elsewhere in the output does
  // not count.
  EXPECT_NE(RowsSeenLater("SELECT CUSTNO FROM CUSTOMERS WHERE CUSTNO = 3;").find("\n3"), std::string::npos)
      << "the DELETE was rolled back";
}

TEST_P(SqlInKernel, AnErrorIsShownWithTheDatabasesTextAndItsPlaceSelected) {
  const bool pg = GetParam() == Engine::Postgres;
  const std::string syntax = "Datenbankfehler. Die SQL-Anweisung ist fehlerhaft.";
  // One failing statement with what each engine should make of it. Quotes in native are doubled
  // because the text goes inside a quoted script argument, where two stand for one. PostgreSQL
  // folds unquoted names to lower case, hence nosuch there and NOSUCH on SQLite.
  struct Case {
    std::string statement;
    std::string message;  // the document's words
    std::string native;   // the database's own
    std::string marked;   // the editor's text once "#" replaced the selection
  } cases[] = {
      // The statement stops short: its last word is where it went wrong.
      {"UPDATE CUSTOMERS SET CITY = 'x' WHERE;", syntax, pg ? "syntax error at end of input" : "incomplete input",
       "UPDATE CUSTOMERS SET CITY = 'x' #;"},
      {"SELECT CUSTNO, NOSUCH FROM CUSTOMERS;", syntax,
       pg ? "column \"\"nosuch\"\" does not exist" : "no such column: NOSUCH", "SELECT CUSTNO, # FROM CUSTOMERS;"},
      // A SELECT that compiles but fails as it runs: no place (the caret stays), and no
      // empty table as if it had found nothing.
      {pg ? "SELECT 1 / (CUSTNO - 1) FROM CUSTOMERS;" : "SELECT abs(-9223372036854775807 - CUSTNO) FROM CUSTOMERS;",
       pg ? "Datenbankfehler." : syntax, pg ? "division by zero" : "integer overflow", ""},
  };
  // Taken by reference and not const, because an empty marked is filled in below. The statements
  // all fail and change nothing, so the cases can share one database.
  for (Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // With no place to select, the caret stays behind the typed statement and the "#" lands after
    // its semicolon. Both run-time failures come from the row with CUSTNO 1: on PostgreSQL 1 - 1
    // makes the divisor 0; on SQLite -9223372036854775807 - 1 is the smallest 64-bit integer,
    // whose absolute value does not fit.
    if (c.marked.empty()) c.marked = c.statement + "#";
    std::string log;
    // Typing "#" makes the selection visible to the script: it replaces whatever is selected, so
    // the editor's text afterwards shows which word was marked. It has to come after the box is
    // answered and the status line checked. The box must hold both the document's sentence and the
    // database's own text.
    ASSERT_EQ(Run("error.txt",
                  "new SQL DEMO " + user_ + "\n"
                  "type \"" + c.statement + "\"\n"
                  "answer messagebox \"SQL-Aktivität Fehler\" ok\n"
                  "key Ctrl+S\n"
                  "assert-messagebox \"" + c.message + "\"\n"
                  "assert-messagebox \"" + c.native + "\"\n"
                  "assert-status \"Datenbankfehler.\"\n"
                  "type \"#\"\n"
                  "assert-text class:EDIT \"" + c.marked + "\"\n" +
                  CloseWithoutSaving(false),
                  &log),
              0)
        << log;
  }
}

TEST_P(SqlInKernel, TheStatusLineNamesTheRowsChangedAndThatTheyWaitForCommit) {
  // Expected after every statement while work is open, even after the UPDATE that finds no row and
  // the SELECT, because the earlier changes still wait. Only the ROLLBACK makes it disappear.
  const std::string waits = " Die Änderungen werden erst mit COMMIT festgeschrieben.";
  std::string log;
  // The counts 2, 1 and 0 cover the German plural and singular: 2 Zeilen, 1 Zeile, 0 Zeilen. A
  // SELECT reports no count at all.
  ASSERT_EQ(Run("status.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"UPDATE CUSTOMERS SET CITY = 'Y' WHERE CUSTNO <= 2;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig! 2 Zeilen geändert." + waits + "\"\n"
                "menu 7686\n"
                "type \"DELETE FROM CUSTOMERS WHERE CUSTNO = 3;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig! 1 Zeile gelöscht." + waits + "\"\n"
                "menu 7686\n"
                "type \"UPDATE CUSTOMERS SET CITY = 'Z' WHERE CUSTNO = 99;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig! 0 Zeilen geändert." + waits + "\"\n"
                "menu 7686\n"
                "type \"SELECT CUSTNO FROM CUSTOMERS;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig!" + waits + "\"\n"
                "menu 7686\n"
                "type \"INSERT INTO CUSTOMERS (CUSTNO, COMPANY) VALUES (4, 'Elm');\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig! 1 Zeile eingefügt." + waits + "\"\n"
                "menu 7686\n"
                "type \"ROLLBACK;\"\n"
                "key Ctrl+S\n"
                "assert-status \"Fertig!\"\n"
                "# nothing waits any more: the window closes without the question of text 43\n"
                "answer messagebox gespeichert no\nmenu 4385\nassert-documents 0\n",
                &log),
            0)
      << log;
  // The rows as they were: the ROLLBACK took every change back.
  std::string rows = RowsSeenLater("SELECT CUSTNO, CITY FROM CUSTOMERS ORDER BY CUSTNO;");
  // Row 1 with its old city shows the UPDATE undone, row 3 the DELETE, and the missing row 4 the
  // INSERT. The last check would also pass on an empty result; the first two rule that out.
  EXPECT_NE(rows.find("1\tBrenning"), std::string::npos) << rows;
  EXPECT_NE(rows.find("3\tDovefield"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("\n4\t"), std::string::npos) << rows;
}

TEST_P(SqlInKernel, ExecuteAllStopsAtAFailingStatementAndSaysWhich) {
  std::string log;
  // The status counts statements from 1, so the unknown table is the second. Only one answer for
  // the error box is prepared, for the first Ctrl+A; the second run, with errors skipped, has to
  // reach the SELECT without another.
  ASSERT_EQ(Run("stop.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"UPDATE CUSTOMERS SET CITY = 'One' WHERE CUSTNO = 1;\"\n"
                "key Enter\n"
                "type \"UPDATE NOSUCHTABLE SET X = 1;\"\n"
                "key Enter\n"
                "type \"UPDATE CUSTOMERS SET CITY = 'Three' WHERE CUSTNO = 3;\"\n"
                "key Enter\n"
                "type \"SELECT CUSTNO, CITY FROM CUSTOMERS ORDER BY CUSTNO;\"\n"
                "answer messagebox Datenbankfehler ok\n"
                "key Ctrl+A\n"
                "assert-status \"Ausführung bei der 2. SQL-Anweisung abgebrochen\"\n"
                "# with errors skipped the run goes on to the end\n"
                "menu \"SQL/Fehler übergehen\"\n"
                "key Ctrl+A\n"
                "write-rows skipped.rows\n" +
                CloseWithoutSaving(false),
                &log),
            0)
      << log;
  std::string rows = Read("skipped.rows");
  // PostgreSQL refuses further statements in a transaction after an error until it is rolled back,
  // at least to a savepoint. Seeing both One and Three there means the failing statement in
  // between did not take the others with it.
  EXPECT_NE(rows.find("1\tOne"), std::string::npos) << rows;
  EXPECT_NE(rows.find("3\tThree"), std::string::npos) << rows;
}

TEST_P(SqlInKernel, ADataSectionInsertsItsRowsThroughBindVariables) {
  std::string log;
  // A line with a backslash opens the data and a line with a slash ends it. Quotes are doubled
  // twice, once for the script and once for the data row: the editor receives 10,"O'Neil;
  // ""Sons""",Köln,"12,5",24.12.2020, and the second value becomes O'Neil; "Sons". The quotes also
  // keep the semicolon from ending anything and the decimal comma of 12,5 from splitting the
  // value.
  ASSERT_EQ(Run("data.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"INSERT INTO CUSTOMERS (CUSTNO, COMPANY, CITY, CREDIT, SINCE) VALUES (:1, :2, :3, :4, :5)\"\n"
                "key Enter\n"
                "type \"\\\"\n"
                "key Enter\n"
                "type \"$datatypes NUMERIC, CHARACTER, CHARACTER, NUMERIC, DATE\"\n"
                "key Enter\n"
                "type \"10,\"\"O'Neil; \"\"\"\"Sons\"\"\"\"\"\",Köln,\"\"12,5\"\",24.12.2020\"\n"
                "key Enter\n"
                "type \"11,Plain,, ,not a date\"\n"
                "key Enter\n"
                "type \"/\"\n"
                "key Enter\n"
                "type \"SELECT CUSTNO, COMPANY, CITY, CREDIT, SINCE FROM CUSTOMERS WHERE CUSTNO >= 10 ORDER BY CUSTNO;\"\n"
                "key Ctrl+A\n"
                "write-rows data.rows\n" +
                CloseWithoutSaving(true),
                &log),
            0)
      << log;
  std::string rows = Read("data.rows");
  // The credit comes back as 12,50 because the column has two decimals, and the date in the same
  // German form in which it was typed.
  EXPECT_NE(rows.find("10\tO'Neil; \"Sons\"\tKöln\t12,50\t24.12.2020"), std::string::npos) << rows;
  // The empty city, the blank credit and the date that does not parse are NULL.
  EXPECT_NE(rows.find("11\tPlain\t\t\t\n"), std::string::npos) << rows;
  // The only result row is the count, and it starts a line: the two rows 10 and 11. It is read
  // after a new start, so it depends on the yes to the commit question.
  EXPECT_NE(RowsSeenLater("SELECT COUNT(*) FROM CUSTOMERS WHERE CUSTNO >= 10;").find("\n2"), std::string::npos)
      << "the rows were committed when the window closed";
}

TEST_P(SqlInKernel, DataSectionsBindTimesStampsLongValuesAndShortOrLongRows) {
  appkrn::db::DbError err;
  const bool pg = GetParam() == Engine::Postgres;
  std::string log;
  // The long column is LONG VARCHAR on SQLite and text on PostgreSQL.
  std::string create = std::string("CREATE TABLE EVENTS (ID INTEGER, AT TIME, STAMP TIMESTAMP, BODY ") +
                       (pg ? "TEXT" : "LONG VARCHAR") + ")";
  // $long takes the value from the lines that follow, up to the line with two slashes. The keyword
  // is written $DataTypes here and $datatypes in the test before, so its case must not matter. The
  // refused DELETE names ID 1, and the SELECT after it still has to find that row.
  ASSERT_EQ(Run("events.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"" + create + ";\"\n"
                "key Ctrl+S\n"
                "menu 7686\n"
                "type \"INSERT INTO EVENTS (ID, AT, STAMP, BODY) VALUES (:1, :2, :3, :4)\"\n"
                "key Enter\n"
                "type \"\\\"\nkey Enter\n"
                "type \"$DataTypes NUMERIC, TIME, TIMESTAMP, CHARACTER\"\nkey Enter\n"
                "type \"1,13:45:10,24.12.2020 18:30:00,$long\"\nkey Enter\n"
                "type \"first line\"\nkey Enter\n"
                "type \"second line\"\nkey Enter\n"
                "type \"//\"\nkey Enter\n"
                "# a time alone, and a row with fewer values than binds: the rest are NULL\n"
                "type \"2,07:05:00\"\nkey Enter\n"
                "# more values than binds: the extra ones are not bound\n"
                "type \"3, , ,three,extra\"\nkey Enter\n"
                "type \"/\"\nkey Enter\n"
                "key Ctrl+A\n"
                "assert-status \"3 Zeilen wurden eingefügt. Die Änderungen werden erst mit COMMIT festgeschrieben.\"\n"
                "# values are only for INSERT and UPDATE\n"
                "menu 7686\n"
                "type \"DELETE FROM EVENTS WHERE ID = :1\"\nkey Enter\n"
                "type \"\\\"\nkey Enter\ntype \"1\"\nkey Enter\ntype \"/\"\nkey Enter\n"
                "answer messagebox Bindevariablen ok\n"
                "key Ctrl+A\n"
                "assert-messagebox \"Für diese SQL-Anweisung werden Bindevariablen nicht unterstützt\"\n"
                "menu 7686\n"
                "type \"SELECT ID, AT, STAMP, BODY FROM EVENTS ORDER BY ID;\"\n"
                "key Ctrl+S\n"
                "write-rows events.rows\n" +
                CloseWithoutSaving(true),
                &log),
            0)
      << log;
  std::string rows = Read("events.rows");
  // The match stops before BODY, since that value contains a line break of its own; its length is
  // checked further down instead.
  EXPECT_NE(rows.find("1\t13:45:10\t24.12.2020 18:30:00"), std::string::npos) << rows;
  EXPECT_NE(rows.find("2\t07:05:00\t\t"), std::string::npos) << rows;
  EXPECT_NE(rows.find("3\t\t\tthree"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("extra"), std::string::npos) << rows;
  // The long value: its two lines joined by a line break.
  EXPECT_NE(RowsSeenLater("SELECT LENGTH(BODY) FROM EVENTS WHERE ID = 1;").find("\n23"),
            std::string::npos);
}

TEST_P(SqlInKernel, TheFileKeepsTheViewAndDescriptionAndOpensFromTheCommandLine) {
  std::string log;
  std::string file = tmp_ + "/VIEWS.JSD";
  // F4 changes the view before the file is saved, so the saved view differs from the one a new
  // window starts with. The second FILEDESCRIPTION answer is the check on reading: it expects the
  // description stored in the file and cancels, so that the dialog itself changes nothing.
  ASSERT_EQ(Run("views.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"SELECT CUSTNO, CITY FROM CUSTOMERS ORDER BY CUSTNO;\"\n"
                "key Ctrl+S\n"
                "key F4\n"
                "answer dialog FILEDESCRIPTION\n  set 101 \"Customers by number\"\n  press ok\nend\n"
                "menu 7688\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + file + "\"\n  press ok\nend\n"
                "menu 4369\n"
                "menu 4385\n"
                "assert-documents 0\n"
                "command SQL " + file + "\n"
                "assert-text active \"SQL - VIEWS.JSD\"\n"
                "answer dialog FILEDESCRIPTION\n  expect 101 \"Customers by number\"\n  press cancel\nend\n"
                "menu 7688\n"
                "# back to the table view: a change the close asks about\n"
                "key Ctrl+S\n"
                "key F3\n"
                "answer messagebox gespeichert no\n"
                "menu 4385\n"
                "assert-messagebox \"Aktuelle Änderungen werden gespeichert\"\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  // The view word of the file's record 3 is the mask view.
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as the
  // declaration of a function. These iterators also deliver every byte, where formatted reading
  // would skip white space.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Past the 432-byte header there must be room for at least one record head: a tag of two bytes
  // and a length of four.
  ASSERT_GT(bytes.size(), 432u + 6u);
  size_t at = 432;
  std::string view;
  while (at + 6 <= bytes.size()) {
    // A plain char may be signed, and a byte from 0x80 up would then spread ones over the whole
    // tag, so each byte is made unsigned before the two are joined, low byte first.
    uint16_t tag = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    uint32_t length = 0;
    // Copied and not read through a pointer, because a record can begin at an odd offset after a
    // text of odd length.
    std::memcpy(&length, bytes.data() + at + 2, 4);
    if (tag == 3) view = bytes.substr(at + 6, length);
    // Tag 2 is the end record; what follows it is not looked at.
    if (tag == 2) break;
    at += 6 + length;
  }
  // The length 2 is given because the text would otherwise end at its zero byte. The two bytes are
  // the word 1, low byte first.
  EXPECT_EQ(view, std::string("\1\0", 2));
}

TEST_P(SqlInKernel, TwoWindowsOnOneFileAreNumberedAndRenumbered) {
  std::string log;
  // Ctrl+F6 moves to window 1 so that the older window closes, the one with the DDE server. That
  // leaves window 2 to lose its number and take the server over. The two trees record the windows
  // before and after.
  ASSERT_EQ(Run("two.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"SELECT CUSTNO FROM CUSTOMERS;\"\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + tmp_ + "/BERICHT.JSD\"\n  press ok\nend\n"
                "menu 4369\n"
                "open BERICHT.JSD\n"
                "assert-documents 2\n"
                "assert-text active \"SQL - BERICHT.JSD:2\"\n"
                "assert-window \"SQL - BERICHT.JSD:1\"\n"
                "write-text two.tree\n"
                "# the first window closes: the second becomes the only one, with the server\n"
                "key Ctrl+F6\n"
                "assert-text active \"SQL - BERICHT.JSD:1\"\n"
                "menu 4385\n"
                "assert-documents 1\n"
                "assert-text active \"SQL - BERICHT.JSD\"\n"
                "write-text one.tree\n"
                "menu 4385\n"
                "assert-documents 0\n",
                &log),
            0)
      << log;
  // Only the first window on the file serves DDE.
  std::string two = Read("two.tree"), one = Read("one.tree");
  size_t first = two.find("\"SQL - BERICHT.JSD:1\""), second = two.find("\"SQL - BERICHT.JSD:2\"");
  // These stop the test before the lambda runs: with a caption missing, at would be npos and at +
  // 1 would wrap round to 0 and search from the beginning.
  ASSERT_NE(first, std::string::npos) << two;
  ASSERT_NE(second, std::string::npos) << two;
  // True if a DDE server is listed after this caption and before the next SQL document. For the
  // last document no next one is found and next is npos, the largest value, so any server behind
  // the caption counts.
  auto serverAfter = [&](size_t at) {
    size_t next = two.find("Orvek:SqlDoc20", at + 1);
    size_t server = two.find("Orvek:DDEServer", at);
    return server != std::string::npos && server < next;
  };
  EXPECT_TRUE(serverAfter(first)) << two;
  EXPECT_FALSE(serverAfter(second)) << two;
  EXPECT_NE(one.find("Orvek:DDEServer"), std::string::npos) << "the server moved to the remaining window\n" << one;
}

// A saved SQL file of a server database whose login is not stored opens after the login
// dialog, the file's user offered, instead of not at all; nothing is stored unasked.
TEST_P(SqlInKernel, ASavedFileOfADatabaseWithoutAStoredLoginOpensAfterTheLoginDialog) {
  if (GetParam() == Engine::Sqlite) GTEST_SKIP() << "SQLite files need no login";
  std::string log;
  std::string file = tmp_ + "/LOGIN.JSD";
  // This first run still has the stored login and only serves to produce the file, which carries
  // the database and the user.
  ASSERT_EQ(Run("save.txt",
                "new SQL DEMO " + user_ + "\n"
                "type \"SELECT CITY FROM CUSTOMERS WHERE CUSTNO = 2;\"\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + file + "\"\n  press ok\nend\n"
                "menu 4369\nmenu 4385\nassert-documents 0\n",
                &log),
            0)
      << log;
  // The login goes from the settings; the database stays.
  std::string ini = Read("config/ORVEK.INI");
  // The settings are already in ini when this stream empties the file. Cutting at [Logins] keeps
  // [Databases] before it, so DEMO can still be found and only its login is missing.
  std::ofstream(tmp_ + "/config/ORVEK.INI") << ini.substr(0, ini.find("[Logins]"));
  // The two expect lines check what the dialog offers before OK is pressed: the database and the
  // user. Executing the statements afterwards shows that the login led to a working connection and
  // not just to an open window.
  ASSERT_EQ(Run("open.txt",
                "answer dialog LOGIN\n  expect 100 DEMO\n  expect 101 " + user_ + "\n  press ok\nend\n"
                "open LOGIN.JSD\n"
                "assert-text active \"SQL - LOGIN.JSD\"\n"
                "menu \"SQL/Alle SQL-Anweisungen ausführen\"\n"
                "write-rows reopened.rows\n"
                "menu 4385\nassert-documents 0\n",
                &log),
            0)
      << log;
  EXPECT_NE(Read("reopened.rows").find("Calder"), std::string::npos) << Read("reopened.rows");
  EXPECT_EQ(Read("config/ORVEK.INI").find("[Logins]"), std::string::npos) << "a login kept unasked";
}

// The function names the variants, so a report shows SQLite or PostgreSQL in place of an index.
// gtest accepts only letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Engines, SqlInKernel, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
