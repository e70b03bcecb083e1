// Catalog changes inside the kernel's program, on SQLite and on a private PostgreSQL
// server: a table created column by column with a unique index, a label and a comment,
// checked in the server's own catalogue; a typed name that is no identifier refused; a
// table an open document uses cannot be dropped, a free one is dropped; the catalog
// window lists the change; the command line opens a catalog window; a view is changed to
// another query's statement, and a wrong statement keeps the old view.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_database.h"
#include "tests/support/shell.h"

namespace {

using orvek_test::Env;

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

// The parameter picks the engine, true for PostgreSQL and false for SQLite, so the body of each
// test runs once per engine. SetUp brings the database back to the same tables first; a test then
// runs kernel scripts and checks the outcome by assertions inside the script, by files the script
// wrote into tmp_, or by asking the engine's own client. Expectations that differ between the
// engines branch on pg().
class CatalogChanges : public ::testing::TestWithParam<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    build_ = Env("ORVEK_BUILD_DIR");
    // GTEST_SKIP returns from SetUp at once and the test body is not run, so db_ stays unmade and
    // nothing below may be relied on in that case.
    if (!std::filesystem::exists(build_ + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    // The two engines get separate directories because their scripts write files of the same
    // names, such as tables.txt.
    tmp_ = Env("ORVEK_TEST_TMP") + (pg() ? "/pg" : "/sqlite");
    // The tests count on these contents: OLDTAB has the single row (1, 'x'), and T1 has 700 rows
    // in which A and B are unique, C is A % 100 and D is NULL. Row 700 is thus 700, 'b700', 0,
    // NULL. OLDTAB.B and T1.B share the type VARCHAR(10), which the test of the view with
    // dependents needs.
    const char* setup = "CREATE TABLE OLDTAB (A INTEGER PRIMARY KEY, B VARCHAR(10)); INSERT INTO OLDTAB VALUES (1, 'x');"
                        "CREATE TABLE KEEP (A INTEGER PRIMARY KEY);"
                        "CREATE TABLE T1 (A INTEGER PRIMARY KEY, B VARCHAR(10), C SMALLINT, D VARCHAR(5));"
                        "CREATE UNIQUE INDEX T1_B ON T1 (B);"
                        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 700) "
                        "INSERT INTO T1 SELECT I, 'b' || I, I % 100, NULL FROM N;";
    // The drops clear what an earlier test may have left, so a test that creates a table or view
    // under a new name has to add it here. Views go before the tables they read, and V2 before V1,
    // because PostgreSQL refuses to drop an object that others depend on. A failure here is fatal,
    // so the test body does not run on a half-made database.
    ASSERT_TRUE(db_.Make(tmp_, pg(),
                         "DROP VIEW IF EXISTS V2; DROP VIEW IF EXISTS V1; DROP TABLE IF EXISTS OLDTAB; DROP TABLE IF EXISTS KEEP; DROP TABLE IF EXISTS NEUE;"
                         "DROP TABLE IF EXISTS T1; DROP TABLE IF EXISTS T2; DROP TABLE IF EXISTS DIENST;",
                         setup))
        << db_.error();
    std::string definition = db_.definition();
    user_ = db_.user();
    login_ = db_.login();
    // Both streams are temporaries, closed and flushed at the end of their statement, so the files
    // are complete before a script starts the kernel. An ofstream creates no directories: tmp_ and
    // its config directory have to exist by now.
    std::ofstream(tmp_ + "/config/ORVEK.INI") << "[Databases]\nSCRATCH=" << definition << "\n";
    // The scripts write a list of tables directly after opening a catalog window, with no answer
    // for a choice of what to browse, and so depend on KatalogInitialMode being set here.
    std::ofstream(tmp_ + "/orvek.ini") << "[Options]\nWorkingPath=" << tmp_ << "/work\n[Vorno]\nKatalogInitialMode=2\n";
  }

  // The tests take 0 as a script that ran through with its answers and assertions met. The log is
  // an output, printed when that expectation fails.
  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunKernelScript(tmp_, name, script, log, tmp_ + "/orvek.ini");
  }

  // What the server's own client says.
  std::string Server(const std::string& sqliteCommand, const std::string& psqlCommand) {
    std::string out;
    // EXPECT is used because an ASSERT macro returns without a value and cannot stand in a
    // function that returns a string. After a failure the output is still handed back, and the
    // caller's own checks run on it.
    EXPECT_EQ(db_.Client(sqliteCommand, psqlCommand, false, &out), 0) << out;
    return out;
  }

  // Rows only, fields separated by "|", as both clients can write them.
  std::string Rows(const std::string& sqliteQuery, const std::string& pgQuery) {
    std::string out;
    EXPECT_EQ(db_.Client(sqliteQuery, pgQuery, true, &out), 0) << out;
    return out;
  }

  // Expected names are written in upper case and turned into the spelling the engine stores.
  // PostgreSQL folds unquoted names to lower case, so NEUE is looked for there as neue.
  std::string Name(const std::string& upper) const { return db_.Name(upper); }

  orvek_test::ScratchDatabase db_;
  std::string build_, tmp_, user_, login_;
};

// The answers stand before the menu command that opens the dialogs, since they must be waiting
// when a dialog appears. The first two columns are each taken with 102 and followed by 100 for the
// next one; betrag is followed by ok alone, which shows that ok also takes the column still being
// edited. The apostrophe in O'Brien checks that the comment is quoted correctly on its way into
// SQL.
const char kCreate[] =
    "answer dialog GetTableInfo\n"
    "  set 10 neue\n"
    "  set 11 Neuigkeiten\n"
    "  press ok\n"
    "end\n"
    "answer dialog CreateNewTable\n"
    "  set 11 id\n"
    "  pick 111 INTEGER\n"
    "  check 50 1\n"
    "  check 51 1\n"
    "  press 102\n"
    "  press 100\n"
    "  set 11 name\n"
    "  pick 111 VARCHAR\n"
    "  set 12 20\n"
    "  set 16 \"von O'Brien\"\n"
    "  press 102\n"
    "  press 100\n"
    "  set 11 betrag\n"
    "  pick 111 DECIMAL\n"
    "  set 13 9\n"
    "  set 14 2\n"
    "  press ok\n"
    "end\n"
    "menu 7434\n";

TEST_P(CatalogChanges, ATableIsCreatedWithItsUniqueIndexAndCommentsAndListedInTheCatalog) {
  std::string log;
  ASSERT_EQ(Run("create.txt", "new Katalog SCRATCH " + user_ + "\n" + kCreate + "write-rows tables.txt\n", &log), 0)
      << log;
  // write-rows separates cells with tabs, so the tab after the name makes the match end with the
  // cell: a table called NEUE2 would not satisfy it.
  EXPECT_NE(Read(tmp_ + "/tables.txt").find(Name("NEUE") + "\t"), std::string::npos) << Read(tmp_ + "/tables.txt");
  if (!pg()) {
    std::string schema = Server(".schema NEUE", "");
    // SQLite keeps the text of a CREATE statement as it was issued, so this pins the generated DDL
    // down to its spaces. A harmless change of spacing in the generator has to be repeated here.
    EXPECT_NE(schema.find("CREATE TABLE NEUE ( ID INTEGER NOT NULL , NAME VARCHAR (20), BETRAG DECIMAL (9,2))"),
              std::string::npos)
        << schema;
    // The statement is matched in two pieces, before and after the index name, because the test
    // does not fix the name the catalog chooses for it.
    EXPECT_NE(schema.find("CREATE UNIQUE INDEX"), std::string::npos) << schema;
    EXPECT_NE(schema.find("ON NEUE (ID)"), std::string::npos) << schema;
    // SQLite has no column comments of its own; the remark is found in the table ORVEK_LABELS
    // instead. The double quotes around NEUE still give a string, because SQLite reads a
    // double-quoted word that matches no column as a literal.
    std::string remarks = Server("SELECT COLNAME, REMARKS FROM ORVEK_LABELS WHERE TBNAME = \"NEUE\" ORDER BY 1;", "");
    EXPECT_NE(remarks.find("NAME|von O'Brien"), std::string::npos) << remarks;
  } else {
    std::string table = Server("", "\\d neue");
    // psql pads the first column to its widest entry, here six characters for the heading Column
    // and for betrag, so id is followed by five spaces. A longer column name in the script would
    // change the padding and break the match.
    EXPECT_NE(table.find("id     | integer"), std::string::npos) << table;
    EXPECT_NE(table.find("not null"), std::string::npos) << table;
    EXPECT_NE(table.find("character varying(20)"), std::string::npos) << table;
    EXPECT_NE(table.find("numeric(9,2)"), std::string::npos) << table;
    EXPECT_NE(table.find("UNIQUE, btree (id)"), std::string::npos) << table;
    // The run of quotes is the shell's way to put an apostrophe into a single-quoted argument; the
    // server receives col_description('neue'::regclass, 2). The 2 is the position of the column
    // name, the one given a comment.
    std::string comment = Server("", "SELECT col_description('\"'\"'neue'\"'\"'::regclass, 2)");
    EXPECT_NE(comment.find("von O'Brien"), std::string::npos) << comment;
  }
}

TEST_P(CatalogChanges, ATypedNameThatIsNoIdentifierIsRefusedAndNothingIsExecuted) {
  std::string log;
  // The message box is answered twice, once for each refused name. That the script can set field
  // 10 again after ok shows that the dialog stays open after a refusal. The first name carries a
  // whole DROP statement, so KEEP still being there afterwards shows that the typed text never
  // reached the server as SQL.
  ASSERT_EQ(Run("refuse.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer messagebox \"ungültig\" ok 2\n"
                "answer dialog GetTableInfo\n"
                "  set 10 \"x;DROP TABLE KEEP\"\n"
                "  press ok\n"
                "  set 10 \"o'x\"\n"
                "  press ok\n"
                "  press cancel\n"
                "end\n"
                "menu 7434\n"
                "assert-messagebox \"Der Name ist ungültig.\"\n",
                &log),
            0)
      << log;
  std::string tables = Server(".tables", "\\dt");
  EXPECT_NE(tables.find(Name("KEEP")), std::string::npos) << tables;
}

TEST_P(CatalogChanges, ATableAnOpenDocumentUsesCannotBeDroppedAFreeOneIs) {
  std::string log;
  // PostgreSQL's tables belong to the schema "public", not to the user.
  std::string listed = pg() ? "public.oldtab" : "OLDTAB";
  // The same answer serves both scripts, so the only difference between the failing and the
  // successful drop is the table document open on OLDTAB in the first.
  std::string pickOld = "answer dialog Delete\n  pick 70 " + listed + "\n  press ok\nend\n";
  // The table window on OLDTAB keeps its OK button grayed: the answer cannot press it.
  EXPECT_NE(Run("in_use.txt",
                "new Katalog SCRATCH " + user_ + "\ncommand Tabelle SCRATCH/OLDTAB" + login_ + "\n" +
                    "answer messagebox \"bestätigen\" ok\n" + pickOld + "menu 7446\n",
                &log),
            0)
      << log;
  // A failed script alone could have other causes; the table must also still exist on the server.
  EXPECT_NE(Server(".tables", "\\dt").find(Name("OLDTAB")), std::string::npos);
  ASSERT_EQ(Run("drop.txt",
                "new Katalog SCRATCH " + user_ + "\nanswer messagebox \"bestätigen\" ok\n" + pickOld +
                    "menu 7446\nassert-status \"Fertig!\"\nwrite-rows tables.txt\n",
                &log),
            0)
      << log;
  std::string tables = Server(".tables", "\\dt");
  EXPECT_EQ(tables.find(Name("OLDTAB")), std::string::npos) << tables;
  EXPECT_NE(tables.find(Name("KEEP")), std::string::npos) << tables;
  // A name missing from the file means something only because the ASSERT above made sure that the
  // script ran to its end, write-rows included.
  EXPECT_EQ(Read(tmp_ + "/tables.txt").find(Name("OLDTAB")), std::string::npos) << "the catalog window refreshed";
}

TEST_P(CatalogChanges, TheCommandLineOpensACatalogWindowAndRefusesALineWithoutOption) {
  std::string log;
  // The database is typed in lower case and still found, as the title shows SCRATCH. The second
  // command has no option and is refused; the count of one document proves that it opened no
  // window beside the first.
  ASSERT_EQ(Run("command.txt",
                "command Katalog -t scratch" + login_ + " indexes\n"
                "assert-text active \"Katalog - SCRATCH: Indexkatalog\"\n"
                "answer messagebox \"Option kann\" ok\n"
                "command Katalog scratch\n"
                "assert-messagebox \"Die Option kann im Befehl nicht gefunden werden.\"\n"
                "assert-documents 1\n",
                &log),
            0)
      << log;
}

TEST_P(CatalogChanges, AModifyWidensAndRetypesColumnsAddsAndDropsOneAndKeepsEveryRow) {
  // The rows are read before the change and compared as text afterwards, with CC in the place of
  // C. The values 0 to 99 print alike as SMALLINT and INTEGER, so the two texts must be identical.
  std::string before = Rows("SELECT A, B, C FROM T1 ORDER BY A;", "SELECT a, b, c FROM t1 ORDER BY a");
  // Guards the later comparison: two empty results would be equal too.
  ASSERT_NE(before.find("700"), std::string::npos) << before;
  std::string log;
  // Each step picks a column, edits its fields and applies them with 102: B grows from 10 to 30
  // characters, and C becomes cc of type INTEGER. 101 drops D, which asks for confirmation by the
  // box answered with yes, and 100 starts the new column e.
  ASSERT_EQ(Run("modify.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer dialog GetModifyInfo\n  pick 70 " + std::string(pg() ? "public.t1" : "T1") + "\n  press ok\nend\n"
                "answer dialog ModifyTable\n"
                "  pick 70 " + Name("B") + "\n  set 12 30\n  press 102\n"
                "  pick 70 " + Name("C") + "\n  pick 111 INTEGER\n  set 11 cc\n  press 102\n"
                "  pick 70 " + Name("D") + "\n  press 101\n"
                "  press 100\n  set 11 e\n  pick 111 VARCHAR\n  set 12 8\n  press 102\n"
                "  press ok\n"
                "end\n"
                "answer messagebox \"Spalte " + Name("D") + "\" yes\n"
                "menu 7440\n"
                "assert-status \"Fertig!\"\n",
                &log),
            0)
      << log;
  EXPECT_EQ(Rows("SELECT A, B, CC FROM T1 ORDER BY A;", "SELECT a, b, cc FROM t1 ORDER BY a"), before)
      << "every row is kept";
  if (!pg()) {
    std::string schema = Server(".schema T1", "");
    // The closing parenthesis after E VARCHAR (8) belongs to the pattern: it shows that E is the
    // last column and that D is gone from between CC and E.
    EXPECT_NE(schema.find("B VARCHAR (30), CC INTEGER, E VARCHAR (8))"), std::string::npos) << schema;
    // SQLite's ALTER TABLE cannot change a column's type, and dropping a table takes its indexes
    // along, so the index surviving a retyped column is checked for itself.
    EXPECT_NE(schema.find("CREATE UNIQUE INDEX T1_B ON T1 (B)"), std::string::npos) << "the index is kept: " << schema;
  } else {
    std::string table = Server("", "\\d t1");
    EXPECT_NE(table.find("character varying(30)"), std::string::npos) << table;
    EXPECT_NE(table.find(" cc     | integer"), std::string::npos) << table;
    EXPECT_NE(table.find(" e      | character varying(8)"), std::string::npos) << table;
    // Absence proves something only if the padding in the pattern is right; the match for e just
    // above, with the same one-letter width, confirms it.
    EXPECT_EQ(table.find(" d      |"), std::string::npos) << table;
    EXPECT_NE(table.find("t1_b"), std::string::npos) << table;
  }
}

TEST_P(CatalogChanges, ATableIsRenamedFromTheColumnDialog) {
  std::string log;
  // 104 opens the rename dialog from within ModifyTable, and its answer is found by dialog name,
  // not by the order of the blocks. ModifyTable is then cancelled, so the test also shows that the
  // rename takes effect on its own ok and is not undone by that cancel.
  ASSERT_EQ(Run("rename.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer dialog GetModifyInfo\n  pick 70 " + std::string(pg() ? "public.t1" : "T1") + "\n  press ok\nend\n"
                "answer dialog ModifyTable\n  press 104\n  press cancel\nend\n"
                "answer dialog RenameTable\n  set 10 t2\n  press ok\nend\n"
                "menu 7440\n"
                "write-rows tables.txt\n",
                &log),
            0)
      << log;
  std::string tables = Server(".tables", "\\dt");
  EXPECT_NE(tables.find(Name("T2")), std::string::npos) << tables;
  // Both commands list no indexes, so the index T1_B, which contains the old table name, cannot
  // disturb this check.
  EXPECT_EQ(tables.find(Name("T1")), std::string::npos) << tables;
  EXPECT_NE(Read(tmp_ + "/tables.txt").find(Name("T2") + "\t"), std::string::npos) << Read(tmp_ + "/tables.txt");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM T2;", "SELECT COUNT(*) FROM t2"), "700\n");
}

TEST_P(CatalogChanges, ANewTableDocumentHasItsTableCreatedByTheCatalogAndAnOpenCatalogWindowListsIt) {
  std::string log;
  // The catalog window is opened first so that it is already there when the table document has its
  // table created; hence two documents. After menu 4385 the catalog window is the active one, and
  // the second write-rows writes its list instead of the new table.
  ASSERT_EQ(Run("service.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer dialog GetTableInfo\n  set 10 dienst\n  press ok\nend\n"
                "answer dialog CreateNewTable\n  set 11 id\n  pick 111 INTEGER\n  press ok\nend\n"
                // Without a key, PostgreSQL's rows have no identity: declining to name
                // unique columns, the new table only browses.
                + std::string(pg() ? "answer dialog PrimaryKey\n  press cancel\nend\n"
                                     "answer messagebox \"nur zum Blättern\" yes\n" : "") +
                "new Tabelle SCRATCH " + user_ + "\n"
                "assert-documents 2\n"
                "assert-text active \"Tabelle - " + (pg() ? "(Nur Blättern) - " : "") + "SCRATCH:" + Name("DIENST") + "\"\n"
                "write-rows columns.txt\n"
                "menu 4385\n"
                "write-rows tables.txt\n",
                &log),
            0)
      << log;
  // The new table is empty, so the file holds just the line of column headings.
  EXPECT_EQ(Read(tmp_ + "/columns.txt"), Name("ID") + "\n");
  // The open catalog windows are rebuilt on the embedded engine's databases.
  if (!pg()) {
    EXPECT_NE(Read(tmp_ + "/tables.txt").find("DIENST\t"), std::string::npos) << Read(tmp_ + "/tables.txt");
  }
  EXPECT_NE(Server(".schema DIENST", "\\d dienst").find(pg() ? "integer" : "ID INTEGER"), std::string::npos);
}

TEST_P(CatalogChanges, AnIndexIsCreatedWithItsColumnsInOrderAndDirectionsAndDropped) {
  std::string table = pg() ? "public.t1" : "T1";
  std::string log;
  // Menu 7428 switches the window to the list of indexes, so that write-rows writes those. B is
  // taken and removed again by 102; then C goes in descending and A ascending. C alone repeats, as
  // in rows 1, 101 and 201, but together with the key A each pair is unique, so a unique index can
  // be built over the 700 rows.
  ASSERT_EQ(Run("index.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "menu 7428\n"
                "answer dialog CreateNewIndex\n"
                "  set 10 t1_cb\n  pick 110 " + table + "\n"
                // A column taken and the list emptied again leaves no trace in the index.
                "  pick 70 " + Name("B") + "\n  press 100\n  press 102\n"
                "  pick 70 " + Name("C") + "\n  check 31 1\n  press 100\n"
                "  pick 70 " + Name("A") + "\n  check 30 1\n  press 100\n"
                "  check 50 1\n  press ok\n"
                "end\n"
                "menu 7438\n"
                "write-rows indexes.txt\n",
                &log),
            0)
      << log;
  EXPECT_NE(Read(tmp_ + "/indexes.txt").find(Name("T1_CB") + "\t"), std::string::npos) << Read(tmp_ + "/indexes.txt");
  std::string schema = Server(".schema T1", "\\d t1");
  // psql prints DESC but leaves out ASC, the default direction, so the column a stands bare where
  // SQLite's stored statement says A ASC.
  EXPECT_NE(schema.find(pg() ? "\"t1_cb\" UNIQUE, btree (c DESC, a)" : "CREATE UNIQUE INDEX T1_CB ON T1 (C DESC, A ASC)"),
            std::string::npos)
      << schema;
  ASSERT_EQ(Run("drop_index.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer dialog DeleteIndex\n  pick 110 " + table + "\n  pick 70 " + Name("T1_CB") +
                    "\n  press 100\n  press ok\nend\n"
                "answer messagebox \"bestätigen\" ok\n"
                "menu 7450\n",
                &log),
            0)
      << log;
  schema = Server(".schema T1", "\\d t1");
  EXPECT_EQ(schema.find(Name("T1_CB")), std::string::npos) << schema;
  // T1_B is not part of the text T1_CB, so this check and the one before it cannot be satisfied by
  // the same index.
  EXPECT_NE(schema.find(Name("T1_B")), std::string::npos) << "the other index stays: " << schema;
}

TEST_P(CatalogChanges, AViewFromASavedQueryHasTheQuerysRows) {
  std::string log;
  std::string query = tmp_ + "/q1.jqt";
  // The file dialog is answered twice with the same path: first to save the query from its window,
  // later to give the catalog the query from which it makes the view. The view is then opened as a
  // table document, so its rows pass through the same export as those of the query window.
  ASSERT_EQ(Run("view.txt",
                "answer dialog QueryData\n  pick 70 " + std::string(pg() ? "public.t1" : "T1") +
                    "\n  press 100\n  press ok\nend\n"
                    "answer dialog QUERYESTIMATE 2\n  press ok\nend\n"
                    "new Abfrage SCRATCH " + user_ + "\n"
                    "write-rows query.tsv\n"
                    "answer dialog FILEDIALOG\n  set 100 \"" + query + "\"\n  press ok\nend\n"
                    "menu 4369\n"
                    "menu 4385\n"
                    "new Katalog SCRATCH " + user_ + "\n"
                    "answer dialog FILEDIALOG\n  set 100 \"" + query + "\"\n  press ok\nend\n"
                    "answer dialog CreateNewView\n  set 10 v1\n  press ok\nend\n"
                    "menu 7436\n"
                    "command Tabelle SCRATCH/V1" + login_ + "\n"
                    "write-rows view.tsv\n",
                &log),
            0)
      << log;
  std::string view = Read(tmp_ + "/view.tsv");
  // This is the last of the 700 rows, so finding it shows that the window read the view to its end
  // and not just a first screenful.
  EXPECT_NE(view.find("\n700\tb700\t"), std::string::npos) << view;
  if (pg()) {
    // A query on a remote database runs only when asked: its SELECT (every row of the
    // table) is compared through the server instead of the query window.
    EXPECT_EQ(Rows("", "SELECT * FROM v1 ORDER BY a"), Rows("", "SELECT a, b, c, d FROM t1 ORDER BY a"));
  } else {
    EXPECT_EQ(view, Read(tmp_ + "/query.tsv"));
  }
  EXPECT_NE(Server(".schema V1", "\\d v1").find(pg() ? "View \"public.v1\"" : "CREATE VIEW V1"), std::string::npos);
}

TEST_P(CatalogChanges, AViewIsChangedToAnotherQuerysStatementAndAWrongOneKeepsTheView) {
  // Other columns than the new statement's: PostgreSQL cannot replace it in place.
  Server("CREATE VIEW V1 AS SELECT A, C FROM T1 WHERE A <= 2;", "CREATE VIEW V1 AS SELECT A, C FROM T1 WHERE A <= 2");
  std::string view = pg() ? "public.v1" : "V1", query = tmp_ + "/q2.jqt";
  // The same answer saves the query in the first script and chooses it again for the view, so it
  // appears once for each file dialog.
  std::string choose = "answer dialog FILEDIALOG\n  set 100 \"" + query + "\"\n  press ok\nend\n";
  std::string log;
  // Before 101 the field shows the view's present statement; 101 puts the saved query's statement
  // in its place, and ok carries out the change.
  ASSERT_EQ(Run("modify.txt",
                "answer dialog QueryData\n  pick 70 " + std::string(pg() ? "public.oldtab" : "OLDTAB") +
                    "\n  press 100\n  press ok\nend\n"
                    "answer dialog QUERYESTIMATE 2\n  press ok\nend\n"
                    "new Abfrage SCRATCH " + user_ + "\n" + choose + "menu 4369\nmenu 4385\n"
                    "new Katalog SCRATCH " + user_ + "\n" + choose +
                    "answer dialog ModifyView\n  pick 110 " + view + "\n" +
                    // The catalogue's text of the view is shown where the user may read it.
                    (pg() ? "" : "  expect 12 \"SELECT A, C FROM T1 WHERE A <= 2\"\n") +
                    "  press 101\n  press ok\nend\n"
                    "menu 7442\n",
                &log),
            0)
      << log;
  // This is the only row of OLDTAB. The old view would have given two rows, 1|1 and 2|2, so the
  // result shows that the statement was really replaced.
  EXPECT_EQ(Rows("SELECT * FROM V1", "SELECT * FROM v1"), "1|x\n");
  // A statement the server refuses: its error is shown, the dialog keeps the text, and
  // the view stays as it was (the drop before it is rolled back).
  ASSERT_EQ(Run("wrong.txt",
                "new Katalog SCRATCH " + user_ + "\n" + choose +
                    "answer messagebox \"syntax error\" ok\n"
                    "answer dialog ModifyView\n  pick 110 " + view + "\n"
                    "  set 12 \"SELECT A, FROM OLDTAB\"\n  press ok\n"
                    "  expect 12 \"SELECT A, FROM OLDTAB\"\n  press cancel\nend\n"
                    "menu 7442\n"
                    "assert-messagebox \"syntax error\"\n",
                &log),
            0)
      << log;
  // The row is still that of the view as changed by the first script. Had the drop before the
  // refused CREATE stayed in force, there would be no V1 to select from.
  EXPECT_EQ(Rows("SELECT * FROM V1", "SELECT * FROM v1"), "1|x\n");
}

// A view other views are made of keeps them: changed in place where its columns stay.
TEST_P(CatalogChanges, AViewWithDependentsIsChangedInPlace) {
  // PostgreSQL will not drop V1 while V2 reads it, and replaces a view in place only if the
  // existing columns keep their names, order and types. T1 and OLDTAB both offer A INTEGER and B
  // VARCHAR(10), so the new statement fits; a change to either table in SetUp can break this.
  Server("CREATE VIEW V1 AS SELECT A, B FROM T1 WHERE A <= 2; CREATE VIEW V2 AS SELECT A FROM V1;",
         "CREATE VIEW V1 AS SELECT A, B FROM T1 WHERE A <= 2; CREATE VIEW V2 AS SELECT A FROM V1");
  std::string view = pg() ? "public.v1" : "V1", query = tmp_ + "/q3.jqt";
  std::string choose = "answer dialog FILEDIALOG\n  set 100 \"" + query + "\"\n  press ok\nend\n";
  std::string log;
  ASSERT_EQ(Run("inplace.txt",
                "answer dialog QueryData\n  pick 70 " + std::string(pg() ? "public.oldtab" : "OLDTAB") +
                    "\n  press 100\n  press ok\nend\n"
                    "answer dialog QUERYESTIMATE 2\n  press ok\nend\n"
                    "new Abfrage SCRATCH " + user_ + "\n" + choose + "menu 4369\nmenu 4385\n"
                    "new Katalog SCRATCH " + user_ + "\n" + choose +
                    "answer dialog ModifyView\n  pick 110 " + view + "\n  press 101\n  press ok\nend\n"
                    "menu 7442\n",
                &log),
            0)
      << log;
  EXPECT_EQ(Rows("SELECT * FROM V1", "SELECT * FROM v1"), "1|x\n");
  // V2 was not touched itself, yet its rows went from 1 and 2 to 1 alone: it still reads V1 and
  // sees the new statement.
  EXPECT_EQ(Rows("SELECT * FROM V2", "SELECT * FROM v2"), "1\n");
}

TEST_P(CatalogChanges, TheSortDialogOrdersTheBrowseTable) {
  std::string log;
  // 102 empties the list of sort columns first, so that TBNAME, made descending by 31 before 100
  // takes it, is the only one.
  ASSERT_EQ(Run("sort.txt",
                "new Katalog SCRATCH " + user_ + "\n"
                "answer dialog OrderData\n"
                "  press 102\n  pick 70 " + Name("TBNAME") + "\n  check 31 1\n  press 100\n  press ok\n"
                "end\n"
                "menu 7452\n"
                "write-rows sorted.txt\n",
                &log),
            0)
      << log;
  std::string rows = Read(tmp_ + "/sorted.txt");
  // The line break before and the tab after the name tie the match to a whole first cell, so T1 is
  // not found inside another name. The positions in the text then stand for the order of the rows.
  size_t t1 = rows.find("\n" + Name("T1") + "\t"), keep = rows.find("\n" + Name("KEEP") + "\t");
  ASSERT_NE(t1, std::string::npos) << rows;
  ASSERT_NE(keep, std::string::npos) << rows;
  // Ascending order would put KEEP before T1, so the comparison fails if the direction is lost.
  EXPECT_LT(t1, keep) << "descending by name: " << rows;
}

// The second argument gives the instances readable names, so a test filter ending in /SQLite or
// /PostgreSQL runs one engine alone.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogChanges, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
