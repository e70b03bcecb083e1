// The writing classes on SQLite and on PostgreSQL: each UPDATE, INSERT and DELETE text the
// classes build from a row cache, paired with what it did to the table's rows. SQLite
// finds rows by ROWID, PostgreSQL by the form's stored two-column key; a row without key
// is refused; a text written into a row stays a value; values typed as the program's
// settings write them bind as numbers and dates.
#include "form/runtime/tests/write_fixture.h"

namespace {

using V = std::vector<std::string>;
using formtest::Owner;
using formtest::List;
class Write : public formtest::WriteFixture {};

TEST_P(Write, UpdateSetsTheChangedCellsOnlyOfTheRowItAddresses) {
  Owner query, writer;
  SqleStatement* source = Source(&query);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SqleFetchRow(source, 1));
  // A text that would end the statement if it were pasted stays the value it is.
  const char* injection = "Bob'; DELETE FROM PAIRS; --";
  Type(source, 1, "NAME", injection);
  Type(source, 1, "SALARY", "1.234,50");
  SqleStatement* update = Writer("UPDATE", &writer, source);
  ASSERT_TRUE(update);
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 1), 1);
  ASSERT_TRUE(SqleSend(update, SQLEM_BUILDTEXT, 0, 0));
  EXPECT_EQ(Text(update), "UPDATE " + Table() + " SET  " + N("NAME") + " = :1,  " + N("SALARY") + " = :2" + Where(3));
  ASSERT_TRUE(SqleSend(update, SQLEM_DESCRIBE, 0, 0)) << LastError(a_);
  ASSERT_TRUE(SqleSend(update, SQLEM_BIND, 0, 1));
  ASSERT_TRUE(SqleSend(update, SQLEM_EXECUTE, 0, 0));
  ASSERT_TRUE(SqleSend(update, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Stored(), (V{"1|x|Ada|100|2020-01-02", std::string("1|y|") + injection + "|1234.5|2021-03-04",
                        "2|x|Cy|300|NULL"}));
}

// A form that stores no key for the table writes its rows by the key its query found in
// the catalog, the key the form was let edit by (the pass would stop without a word).
TEST_P(Write, WithoutAStoredKeyTheQuerysKeyAddressesTheRow) {
  if (!pg()) GTEST_SKIP() << "SQLite finds rows by ROWID";
  Owner query, writer;
  writer.keyless = true;
  SqleStatement* source = Source(&query);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SqleFetchRow(source, 2));
  Type(source, 2, "NAME", "Dee");
  SqleStatement* update = Writer("UPDATE", &writer, source);
  ASSERT_TRUE(update);
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 2), 1);
  ASSERT_TRUE(SqleSend(update, SQLEM_BUILDTEXT, 0, 0));
  EXPECT_EQ(Text(update), "UPDATE public.pairs SET  name = :1" + Where(2));
  ASSERT_TRUE(SqleRunSteps(update, SQLE_STEPS_DESCRIBE | SQLE_STEPS_BINDEXECUTE, 2)) << LastError(a_);
  ASSERT_TRUE(SqleSend(update, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Stored(), (V{"1|x|Ada|100|2020-01-02", "1|y|Bob|200|2021-03-04", "2|x|Dee|300|NULL"}));
}

TEST_P(Write, InsertListsTheColumnsAndBindsEveryValue) {
  Owner query, writer;
  SqleStatement* source = Source(&query);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SqleFetchRow(source, 0));
  LONG row = CacheAddRow(source->cacheId);
  ASSERT_NE(row, 0);
  for (auto [column, text] : {std::pair{"A", "3"}, {"B", "z"}, {"NAME", "Dee"}, {"SALARY", "2.000,25"},
                              {"HIRED", "05.06.2022"}})
    Type(source, row, column, text);
  SqleStatement* insert = Writer("INSERT", &writer, source);
  ASSERT_TRUE(insert);
  ASSERT_TRUE(SqleRunSteps(insert, SQLE_STEPS_DESCRIBE, 0));
  EXPECT_EQ(Text(insert), "INSERT INTO " + Table() + " (" + N("A") + ", " + N("B") + ", " + N("NAME") + ", " +
                              N("SALARY") + ", " + N("HIRED") + ") VALUES (:1, :2, :3, :4, :5)");
  ASSERT_TRUE(SqleSend(insert, SQLEM_BIND, 0, row));
  ASSERT_TRUE(SqleSend(insert, SQLEM_EXECUTE, 0, 0));
  ASSERT_TRUE(SqleSend(insert, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Stored().back(), "3|z|Dee|2000.25|2022-06-05");

  // The same key again: not unique, shown as the first new row; an empty key column is
  // refused before anything runs.
  win::automation::AnswerMessageBox("nicht eindeutig", IDOK);
  EXPECT_TRUE(SqleSend(insert, SQLEM_BIND, 0, row));
  EXPECT_FALSE(SqleSend(insert, SQLEM_EXECUTE, 0, 0));
  Type(source, row, "B", "");
  win::automation::AnswerMessageBox("darf nicht NULL sein", IDOK);
  EXPECT_FALSE(SqleSend(insert, SQLEM_BIND, 0, row));
  DBSROLLBACK(nullptr, static_cast<DBCURSOR>(SqleSend(insert, SQLEM_GETCURSOR, 0, 0)));
  auto& shown = win::automation::MessageBoxesShown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Fehler. Daten in Zeile 1 sind nicht eindeutig");
  EXPECT_EQ(shown[1].text, "Fehler. Spalte " + N("B") + " darf nicht NULL sein.");
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_P(Write, DeleteRemovesTheRowItReReads) {
  Owner query, writer;
  SqleStatement* source = Source(&query);
  ASSERT_TRUE(source);
  SqleStatement* del = Writer("DELETE", &writer, source);
  ASSERT_TRUE(del);
  EXPECT_EQ(SqleSend(del, SQLEM_CHECKROW, 0, 2), 1);
  ASSERT_TRUE(SqleRunSteps(del, SQLE_STEPS_DESCRIBE | SQLE_STEPS_BINDEXECUTE, 2)) << LastError(a_);
  EXPECT_EQ(Text(del), "DELETE FROM " + Table() + Where(1));
  ASSERT_TRUE(SqleSend(del, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Stored(), (V{"1|x|Ada|100|2020-01-02", "1|y|Bob|200|2021-03-04"}));
}

TEST_P(Write, ARowChangedByAnotherUserIsAskedAbout) {
  UseWal();
  Owner query, writer;
  SqleStatement* source = Source(&query);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SqleFetchRow(source, 0));
  ASSERT_TRUE(SqleFetchRow(source, 2));
  ASSERT_TRUE(OtherExec("UPDATE PAIRS SET NAME = 'Ada Lovelace' WHERE A = 1 AND B = 'x'"));
  ASSERT_TRUE(OtherExec("UPDATE PAIRS SET NAME = 'Cyrus' WHERE A = 2"));
  SqleStatement* update = Writer("UPDATE", &writer, source);
  ASSERT_TRUE(update);
  win::automation::AnswerMessageBox("anderen Benutzer aktualisiert", IDYES);
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 0), 0x10000);  // Yes: this row is skipped
  win::automation::AnswerMessageBox("anderen Benutzer aktualisiert", IDNO);
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 2), 0);  // No: the pass stops
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 1), 1);  // a row nobody else changed
  auto& shown = win::automation::MessageBoxesShown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "SQL-Datenbankwarnung");
  EXPECT_EQ(shown[1].text, "Fehler. Die Daten in Zeile 3 wurden von einem anderen Benutzer aktualisiert. Fortfahren?");
}

TEST_P(Write, SourcesThatCannotBeWrittenAreRefused) {
  Owner twoTables, writer;
  std::string other = pg() ? "public.other" : "SYSADM.OTHER";
  SqleStatement* joined = Source(&twoTables, List({Table(), other}));
  ASSERT_TRUE(joined);
  SqleStatement* update = Writer("UPDATE", &writer, joined);
  EXPECT_FALSE(SqleSend(update, SQLEM_BUILDTEXT, 0, 0));
  SqleStatement* del = Writer("DELETE", &writer, joined);
  EXPECT_FALSE(SqleSend(del, SQLEM_BUILDTEXT, 0, 0));
  if (!pg()) return;
  // Without a row identifier a table needs its key: a key of no columns writes nothing.
  Owner query, keyless;
  keyless.key = Key(true);
  SqleStatement* source = Source(&query);
  SqleStatement* noKey = Writer("DELETE", &keyless, source);
  EXPECT_FALSE(SqleSend(noKey, SQLEM_BUILDTEXT, 0, 0));
  EXPECT_EQ(Stored().size(), 3u);
}

// A row whose only change is its long column has no main statement: the forced bind
// writes the column by a statement of its own, addressed as every row is.
TEST_P(Write, ALongOnlyRowIsWrittenByTheForcedBind) {
  Owner query, writer;
  query.tables = List({pg() ? "public.emp" : "SYSADM.EMP"});
  std::string t = N("EMP") + ".";
  query.columns = List({t + N("EMPNO"), t + N("NAME"), t + N("NOTES")});
  SqleStatement* source = Source(&query, query.tables, query.columns);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SqleFetchRow(source, 1));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
  int notes = DBTLFINDCOLUMN(columns, (t + N("NOTES")).c_str());
  ASSERT_GE(notes, 0);
  WORD colno = TBLCOLARRAYDREF(columns, notes)->colno;
  const char note[] = "written alone";
  ASSERT_TRUE(CacheSetCell(source->cacheId, 1, colno, note, sizeof note - 1, 1));
  CacheSetCellModified(source->cacheId, colno, 1, DBTYPE_LONGVARCHAR, TRUE);
  std::string emp = pg() ? "public.emp" : "SYSADM.EMP";
  writer.key = std::string("\1\0", 2) + emp + '\0' + N("EMPNO") + '\0';
  SqleStatement* update = Writer("UPDATE", &writer, source);
  ASSERT_TRUE(update);
  EXPECT_EQ(SqleSend(update, SQLEM_CHECKROW, 0, 1), 1);
  EXPECT_FALSE(SqleSend(update, SQLEM_BUILDTEXT, 0, 0));  // no ordinary cell changed
  ASSERT_TRUE(SqleSend(update, SQLEM_BIND, 1, 1));
  ASSERT_TRUE(SqleSend(update, SQLEM_EXECUTE, 0, 0));
  ASSERT_TRUE(SqleSend(update, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Rows("SELECT EMPNO, CAST(NOTES AS VARCHAR(40)) FROM EMP ORDER BY EMPNO", b_),
            (V{"1|short note", "2|written alone", "3|NULL", "4|NULL"}));
  // SQLite describes the row identifier of a table with an integer key under the key's
  // name: it is still no column to insert.
  SqleStatement* insert = Writer("INSERT", &writer, source);
  ASSERT_TRUE(SqleSend(insert, SQLEM_BUILDTEXT, 0, 0));
  EXPECT_EQ(Text(insert),
            "INSERT INTO " + emp + " (" + N("EMPNO") + ", " + N("NAME") + ", " + N("NOTES") + ") VALUES (:1, :2, :3)");
}

// A column PostgreSQL fills itself (an identity column) is left out of the INSERT, as
// SQLite's row identifier is: the server numbers the new row.
TEST_P(Write, InsertLeavesAnIdentityColumnToTheServer) {
  if (!pg()) GTEST_SKIP() << "SQLite's own row identifier is the case above";
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_,
                                "CREATE TABLE TICKETS (ID INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                                "NAME VARCHAR(20))"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  Owner query, writer;
  SqleStatement* source = Source(&query, List({"public.tickets"}), List({"tickets.id", "tickets.name"}));
  ASSERT_TRUE(source);
  LONG row = CacheAddRow(source->cacheId);
  ASSERT_NE(row, 0);
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
  WORD name = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, "tickets.name"))->colno;
  ASSERT_TRUE(CacheSetCell(source->cacheId, row, name, "Tick", 0, 0));
  writer.key = std::string("\1\0", 2) + "public.tickets" + '\0' + "id" + '\0';
  SqleStatement* insert = Writer("INSERT", &writer, source);
  ASSERT_TRUE(SqleRunSteps(insert, SQLE_STEPS_DESCRIBE, 0)) << LastError(a_);
  EXPECT_EQ(Text(insert), "INSERT INTO public.tickets (name) VALUES (:1)");
  ASSERT_TRUE(SqleRunSteps(insert, SQLE_STEPS_BINDEXECUTE, row));
  ASSERT_TRUE(SqleSend(insert, SQLEM_COMMIT, 0, 0));
  EXPECT_EQ(Rows("SELECT ID, NAME FROM TICKETS", b_), V{"1|Tick"});
  // Kernel side: only with a cursor and the table's name is the column the server's.
  int conversion = 0;
  EXPECT_EQ(DBTLISIDENTCOLUMN(nullptr, GetParam(), "public.tickets.id", &conversion, a_), 1);
  EXPECT_EQ(DBTLISIDENTCOLUMN(nullptr, GetParam(), "tickets.name", &conversion, a_), 0);
  EXPECT_EQ(DBTLISIDENTCOLUMN(nullptr, GetParam(), "id", &conversion, a_), 0);
  EXPECT_EQ(DBTLISIDENTCOLUMN(nullptr, GetParam(), "tickets.id", &conversion, 0), 0);
}

// Values typed as the form shows them, bound to ":1" and read back from the server.
TEST_P(Write, TypedValuesBindAsNumbersAndDates) {
  struct Case {
    BYTE type;
    const char* typed;
    const char* picture;
    const char* read;  // nullptr: the bind fails
  } cases[] = {
      {DBTYPE_DECIMAL, "1.234,50", "", "1234.5"},
      {DBTYPE_DECIMAL, "#.##0,00 DM", "#.##0,00 DM", nullptr},  // not a number
      {DBTYPE_DECIMAL, "", "", "NULL"},
      {DBTYPE_DATE, "05.06.2022", "", "2022-06-05"},
      {DBTYPE_DATETIME, "10:30:00", "hh:mm:ss", "1900-01-01 10:30:00"},  // a time alone: 1 January 1900
      {DBTYPE_VARCHAR, "O'Neil", "", "O'Neil"},
  };
  for (const Case& c : cases) {
    TblColumn column{};
    BYTE buffer[256] = {};
    lstrcpyn(reinterpret_cast<char*>(buffer), c.typed, sizeof buffer);
    column.buffer = buffer;
    column.bufSize = sizeof buffer;
    column.type = c.type;
    lstrcpyn(column.name, "V", sizeof column.name);
    lstrcpyn(column.name + 2, c.picture, sizeof column.name - 2);
    // SQLite keeps a date as the text it was given; a cast would make it a number.
    bool asGiven = !pg() && c.type >= DBTYPE_DATE;
    std::string sql = asGiven ? std::string("SELECT :1") : std::string("SELECT CAST(:1 AS ") +
                      (c.type == DBTYPE_DECIMAL ? "DECIMAL(10,2)" : c.type == DBTYPE_VARCHAR ? "VARCHAR(20)"
                       : c.type == DBTYPE_DATE ? "DATE" : "TIMESTAMP") + ")";
    ASSERT_TRUE(DBSCOMPILE(nullptr, a_, sql.c_str(), 0)) << sql << LastError(a_);
    WORD number = 1;
    BOOL bound = SqleBindValue(nullptr, a_, &column, SQLE_BIND_DISPLAY, &number);
    if (!c.read) {
      EXPECT_FALSE(bound) << c.typed;
      EXPECT_EQ(number, 1) << c.typed;
      continue;
    }
    ASSERT_TRUE(bound) << c.typed;
    EXPECT_EQ(number, 2);
    HTBLCOLARRAY out = DBTLDESCRIBE(nullptr, a_, 1);
    ASSERT_TRUE(out) << LastError(a_);
    ASSERT_TRUE(DBTLPREPARE(nullptr, a_, out, 0));
    ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << c.typed << ": " << LastError(a_);
    ASSERT_EQ(DBSFETCH(nullptr, a_), 0) << c.typed;
    EXPECT_EQ(Value(TBLCOLARRAYDREF(out, 0)), c.read) << c.typed;
    DBTLDUMPCOLUMNARRAY(out);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Write, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
