// The SELECT class on SQLite and on PostgreSQL: the texts it builds from definitions paired
// with the rows they return, values bound and never pasted, the privileges and update key
// it settles for the owner and for roles with less, views found read-only by the probe;
// and the fetching of its rows: moves, the 32752-row cap, rows another user deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/tests/stand_in_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_resource.h"
#include "form/runtime/sqle_catalog.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "tests/support/api_fixture.h"

namespace {

using orvek_test::ApiTest;
using V = std::vector<std::string>;

// A definition the owner callback hands out.
struct Def {
  // The cases fill this struct by position, as in {false, List({emp}), List({...}), "", "",
  // {Cond(...)}}, so the order of the fields up to conditions must stay as it is. The fields
  // behind it are filled by Create and by the owner callback.
  bool distinct = false;
  std::string tables, columns, order, text;  // double-NUL lists, or a whole text
  // Plain copies for the test to write down; the statement never sees this vector, since Create
  // copies it into array.
  std::vector<SqleCondition> conditions;
  // The form array handed to the statement. It comes from the fixture's heap and goes with it;
  // null when there are no conditions, and then the callback leaves the definition's condition
  // fields alone.
  FormArray array = nullptr;
  // Counts SQLEN_DEFINITIONTAKEN, the statement's notice that it has finished with the lent
  // strings.
  int taken = 0;
  V longs;  // "column=value/length" of each long value loaded
  int rowChanges = 0;
};

// Each item gets its own NUL and the list one more, so {"a", "b"} becomes the five bytes a, NUL,
// b, NUL, NUL. An empty list is a single NUL and therefore not an empty string, which matters
// where the callback tests order.empty().
std::string List(const V& items) {
  std::string out;
  for (const std::string& i : items) out += i + '\0';
  return out + '\0';
}

// Plays the form's part for a statement: data is the Def given to Create, and the notification
// decides what p1 and p2 point to. The definition receives pointers into the Def's own strings,
// not copies, so the Def must stay unmoved and unchanged for as long as the statement may still
// ask or read.
LRESULT DefinitionOwner(SqleStatement*, LPARAM data, WORD notification, LPARAM p1, LPARAM p2) {
  auto* def = reinterpret_cast<Def*>(data);
  if (notification == SQLEN_DEFINITIONTAKEN) ++def->taken;
  if (notification == SQLEN_BINDCOLUMN) return 1;
  if (notification == SQLEN_ROWCHANGED) ++def->rowChanges;
  // p1 is the loaded block and p2 the column's name. The text is taken by the block's size and not
  // up to a NUL, so a closing NUL is recorded too: "short note" arrives as 11 bytes.
  if (notification == SQLEN_LONGLOADED) {
    auto* block = reinterpret_cast<const char*>(p1);
    def->longs.push_back(std::string(reinterpret_cast<const char*>(p2)) + "=" +
                         std::string(block, JMEMSIZE(reinterpret_cast<void*>(p1))));
    return 1;
  }
  // SQLEN_DEFINITIONTAKEN and SQLEN_ROWCHANGED end here as well: they are counted above and
  // answered with 0.
  if (notification != SQLEN_GETDEFINITION) return 0;
  auto* out = reinterpret_cast<SqleDefinition*>(p1);
  out->distinct = def->distinct;
  out->tables = def->tables.data();
  out->tablesLength = static_cast<WORD>(def->tables.size());
  // A whole text goes out with the table list alone; columns, order and conditions stay unset. Its
  // length includes the closing NUL, so a text of 36 characters is given as 37.
  if (!def->text.empty()) {
    out->fullText = 1;
    out->text = def->text.c_str();
    out->textLength = static_cast<WORD>(def->text.size() + 1);
    return 1;
  }
  out->columns = def->columns.data();
  out->columnsLength = static_cast<WORD>(def->columns.size());
  // Without an order the pointer and length stay as the statement set them, instead of pointing at
  // an empty list.
  if (!def->order.empty()) {
    out->order = def->order.data();
    out->orderLength = static_cast<WORD>(def->order.size());
  }
  // The length is that of the conditions plus 4 bytes, so two conditions give 4 + 2 *
  // sizeof(SqleCondition). It must be worked out from the same vector that filled the array.
  if (def->array) {
    out->conditions = def->array;
    out->conditionsLength = static_cast<WORD>(4 + def->conditions.size() * sizeof(SqleCondition));
  }
  return 1;
}

// Makes a condition of form 1, a column compared with a typed value. The connector stands before
// its own condition: with AND on the first and OR on the second, the ungrouped text reads "first
// OR second". For a comparison of two columns the tests change form to 2, name the other table in
// table2 and put its column into value.
SqleCondition Cond(const std::string& table, const std::string& column, const char* op, const char* value,
                    BYTE type, const char* connector = "AND") {
  SqleCondition c{};
  c.form = 1;
  c.dataType = type;
  lstrcpyn(c.table, table.c_str(), sizeof c.table);
  lstrcpyn(c.column, column.c_str(), sizeof c.column);
  lstrcpyn(c.value, value, sizeof c.value);
  lstrcpyn(c.op, op, sizeof c.op);
  lstrcpyn(c.connector, connector, sizeof c.connector);
  return c;
}

// Runs each test on both engines over ApiTest's tables. It keeps a list of the statements and
// connections it hands out, so that a test that stops at a failed ASSERT still leaves nothing
// open.
class Select : public ApiTest {
 protected:
  void SetUp() override {
    // The base fixture must come first, as the statements below run on its cursor a_.
    ApiTest::SetUp();
    // A null key removes the whole section, so separators and date order set elsewhere cannot
    // change how " 1.000,50" and "03.02.2001" are read.
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
    ToolsIntlInfo intl;
    ToolsGetIntlInfo(&intl);
    // ORDERTOTALS is a grouped view, which takes no updates, and VISITS a table without a primary
    // key: the two cases in which the statement finds no update key.
    for (const char* sql : {"CREATE VIEW ORDERTOTALS AS SELECT DEPTNO, COUNT(*) AS N FROM EMP GROUP BY DEPTNO",
                            "CREATE TABLE VISITS (WHO VARCHAR(20), SEEN DATE)",
                            "INSERT INTO VISITS VALUES ('Ada', '2020-01-01')"})
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql)) << sql << ": " << LastError(a_);
    // Without the commit the new view and table would stay invisible to other sessions on
    // PostgreSQL, such as the ones Connect opens.
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    heap_ = FormHeapCreate(4096);
    connection_ = Connect(pg() ? "postgres" : "SYSADM");
  }
  void TearDown() override {
    // Statements go before the connections they run on, and both before the heap that holds their
    // condition arrays. The base fixture, which holds the database, is closed last.
    for (SqleStatement* s : statements_) SqleDestroyStatement(s);
    for (WORD c : connections_) SqleRemoveConnection(c);
    if (heap_) FormHeapDestroy(heap_);
    ApiTest::TearDown();
  }
  WORD Connect(const std::string& user, const std::string& database = "TESTDB") {
    SqleConnectionInfo login{};
    lstrcpyn(login.database, database.c_str(), sizeof login.database);
    lstrcpyn(login.user, user.c_str(), sizeof login.user);
    WORD id = SqleAddConnection(&login);
    connections_.push_back(id);
    return id;
  }
  // Names as the server lists them: PostgreSQL keeps unquoted names in lower case.
  std::string N(std::string name) const {
    // The cast is needed because tolower is undefined for a negative char.
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::string Creator() const { return pg() ? "public" : "SYSADM"; }
  // Gives "SYSADM.EMP" on SQLite and "public.emp" on PostgreSQL for "EMP". The creator is already
  // in the server's spelling, so only the table's name goes through N.
  std::string T(const std::string& table) const { return Creator() + "." + N(table); }

  // Copies the conditions into a form array, then creates a "SELECT" statement that asks
  // DefinitionOwner for the rest. Nothing is built or run yet; that is left to SqleRun. A
  // connection of 0 means the fixture's own, and an owner makes the statement part of a form,
  // which brings in the row id and the form's catalogue.
  SqleStatement* Create(Def* def, WORD connection = 0, FormObject* owner = nullptr, WORD flags = 0) {
    if (!def->conditions.empty()) {
      def->array = FormArrayCreate(heap_, sizeof(SqleCondition), static_cast<SHORT>(def->conditions.size()));
      for (size_t i = 0; i < def->conditions.size(); ++i)
        *static_cast<SqleCondition*>(FormArrayAt(def->array, static_cast<SHORT>(i))) = def->conditions[i];
    }
    SqleStatementDesc d{nullptr, flags, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(def), DefinitionOwner,
                        connection ? connection : connection_, "SELECT", owner};
    SqleStatement* s = SqleCreateStatement(&d);
    // A refused statement is not recorded, so the list holds no nulls, and the caller gets the
    // null to check.
    if (s) statements_.push_back(s);
    return s;
  }
  void Destroy(SqleStatement* s) {
    // Taken off the list first, or TearDown would destroy it a second time. The statement must
    // come from Create and still be on the list, since erasing end() is undefined.
    statements_.erase(std::find(statements_.begin(), statements_.end(), s));
    EXPECT_TRUE(SqleDestroyStatement(s));
  }
  static std::string Text(SqleStatement* s) {
    LPCSTR text = SqleSelectText(s);
    // A statement whose text was refused has none; the marker lets the tests compare that like any
    // other text.
    return text ? text : "<none>";
  }
  // A fetched value as the form shows it: the fetch turns it into display text in place.
  static std::string Shown(const TblColumn* c) { return reinterpret_cast<const char*>(c->buffer); }
  // Reads the whole result from the first row on and joins a row's columns with "|", as in
  // "Ada|Sales". The column array is fetched once, because each move writes the new row into the
  // same buffers. The statement must have been executed, and it is left on its last row.
  static V RowsOf(SqleStatement* s) {
    V rows;
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    for (BOOL more = SqleFetchFirst(s); more; more = SqleFetchNext(s)) {
      std::string row;
      for (int i = 0; i < TBLCOLARRAYSIZE(columns); ++i) row += (i ? "|" : "") + Shown(TBLCOLARRAYDREF(columns, i));
      rows.push_back(row);
    }
    return rows;
  }

  FormHeap heap_ = nullptr;
  WORD connection_ = 0;
  std::vector<WORD> connections_;
  std::vector<SqleStatement*> statements_;
};

// Each case is built, compared as text and then run, so a text that looks right but means
// something else fails on its rows. Selected columns carry the creator (SYSADM.EMP.NAME), while
// WHERE and ORDER BY use table and column alone (EMP.NAME).
TEST_P(Select, TextsPairedWithTheirRows) {
  std::string emp = T("EMP"), dept = T("DEPT"), log = T("LOG");
  std::string E = N("EMP"), D = N("DEPT");
  auto col = [&](const std::string& t, const char* c) { return N(t) + "." + N(c); };
  std::string full = Creator() + "." + col("EMP", "NAME");
  struct Case {
    const char* what;
    Def def;
    // Builds the text as for rows shown in a table window, which puts every condition after the
    // first into one pair of brackets.
    bool grouped;
    std::string text;
    V rows;
  } cases[] = {
      {"distinct", {true, List({log}), List({col("LOG", "MSG")})}, false,
       "SELECT DISTINCT " + Creator() + "." + col("LOG", "MSG") + " FROM " + log, {"one"}},
      {"all", {false, List({log}), List({col("LOG", "MSG")})}, false,
       "SELECT ALL " + Creator() + "." + col("LOG", "MSG") + " FROM " + log, {"one", "one"}},
      {"an order column not selected is appended",
       {false, List({emp}), List({col("EMP", "NAME")}), List({col("EMP", "EMPNO"), "DESC"})}, false,
       "SELECT ALL " + full + ", " + N("EMPNO") + " FROM " + emp + " ORDER BY " + col("EMP", "EMPNO") + " DESC",
       {"Dora|4", "Cleo|3", "Bert|2", "Ada|1"}},
      {"an empty value is NULL",
       {false, List({emp}), List({col("EMP", "NAME")}), "", "", {Cond(E, N("DEPTNO"), "=", "", 2)}}, false,
       "SELECT ALL " + full + " FROM " + emp + " WHERE " + col("EMP", "DEPTNO") + "   IS NULL", {"Dora"}},
      {"two tables joined by a column condition, ordered by both",
       {false, List({emp, dept}), List({col("EMP", "NAME"), col("DEPT", "NAME")}),
        List({col("DEPT", "NAME"), "ASC", col("EMP", "NAME"), "ASC"}), "",
        {[&] {
          // Form 2 compares with another column: value holds that column's name and table2 its
          // table, so nothing is bound. Dora has no department, so the join leaves her out of the
          // expected rows.
          SqleCondition c = Cond(E, N("DEPTNO"), "=", "", 2);
          c.form = 2;
          lstrcpyn(c.table2, D.c_str(), sizeof c.table2);
          lstrcpyn(c.value, N("DEPTNO").c_str(), sizeof c.value);
          return c;
        }()}},
       false,
       "SELECT ALL " + full + ", " + Creator() + "." + col("DEPT", "NAME") + " FROM " + emp + ", " + dept + " WHERE " +
           col("EMP", "DEPTNO") + " = " + col("DEPT", "DEPTNO") + " ORDER BY " + col("DEPT", "NAME") + " ASC, " +
           col("EMP", "NAME") + " ASC",
       {"Ada|Sales", "Bert|Sales", "Cleo|Stock"}},
      // In a visible table window the join to the master row stays apart from the rest.
      {"four predicates grouped",
       {false, List({emp}), List({col("EMP", "NAME")}), List({col("EMP", "NAME"), "ASC"}), "",
        {Cond(E, N("DEPTNO"), "=", "10", 2), Cond(E, N("NAME"), "=", "Ada", 4, "OR"),
         Cond(E, N("NAME"), "=", "Cleo", 4, "OR"), Cond(E, N("NAME"), "=", "Bert", 4, "OR")}},
       true,
       "SELECT ALL " + full + " FROM " + emp + " WHERE " + col("EMP", "DEPTNO") + " = :1 AND (" + col("EMP", "NAME") +
           " = :2 OR " + col("EMP", "NAME") + " = :3 OR " + col("EMP", "NAME") + " = :4) ORDER BY " +
           col("EMP", "NAME") + " ASC",
       {"Ada", "Bert"}},
      {"the same predicates ungrouped",
       {false, List({emp}), List({col("EMP", "NAME")}), List({col("EMP", "NAME"), "ASC"}), "",
        {Cond(E, N("DEPTNO"), "=", "10", 2), Cond(E, N("NAME"), "=", "Ada", 4, "OR"),
         Cond(E, N("NAME"), "=", "Cleo", 4, "OR"), Cond(E, N("NAME"), "=", "Bert", 4, "OR")}},
       false,
       "SELECT ALL " + full + " FROM " + emp + " WHERE " + col("EMP", "DEPTNO") + " = :1 OR " + col("EMP", "NAME") +
           " = :2 OR " + col("EMP", "NAME") + " = :3 OR " + col("EMP", "NAME") + " = :4 ORDER BY " +
           col("EMP", "NAME") + " ASC",
       {"Ada", "Bert", "Cleo"}},
      {"a number typed with the program's separators",
       {false, List({dept}), List({col("DEPT", "NAME")}), "", "", {Cond(D, N("BUDGET"), "=", " 1.000,50", 7)}}, false,
       "SELECT ALL " + Creator() + "." + col("DEPT", "NAME") + " FROM " + dept + " WHERE " + col("DEPT", "BUDGET") +
           " = :1",
       {"Sales"}},
      {"a date typed as the program writes it",
       {false, List({dept}), List({col("DEPT", "NAME")}), "", "", {Cond(D, N("FOUNDED"), "<", "03.02.2001", 8)}},
       false,
       "SELECT ALL " + Creator() + "." + col("DEPT", "NAME") + " FROM " + dept + " WHERE " + col("DEPT", "FOUNDED") +
           " < :1",
       {"Empty"}},
      {"a quoted value with a quote in it",
       {false, List({emp}), List({col("EMP", "NAME")}), "", "", {Cond(E, N("NAME"), "=", "  \"Ada\"", 4)}}, false,
       "SELECT ALL " + full + " FROM " + emp + " WHERE " + col("EMP", "NAME") + " = :1", {"Ada"}},
      {"a value that would be SQL finds nothing",
       {false, List({emp}), List({col("EMP", "NAME")}), "", "", {Cond(E, N("NAME"), "=", "x' OR '1'='1", 4)}}, false,
       "SELECT ALL " + full + " FROM " + emp + " WHERE " + col("EMP", "NAME") + " = :1", {}},
      {"a whole text", {false, List({emp}), "", "", "SELECT NAME FROM EMP WHERE EMPNO = 2"}, false,
       "SELECT NAME FROM EMP WHERE EMPNO = 2", {"Bert"}},
  };
  for (Case& c : cases) {
    SqleStatement* s = Create(&c.def);
    ASSERT_TRUE(s) << c.what;
    // The id is set just while the text is built and put back to 0 before the describe, so the
    // later steps don't work with a cache that isn't there. The brackets change the result: DEPTNO
    // = 10 AND (Ada OR Cleo OR Bert) gives Ada and Bert, while the ungrouped OR chain gives Cleo
    // too.
    if (c.grouped) s->cacheId = 77;  // rows shown in a visible table window
    EXPECT_EQ(SqleRun(s, SQLE_STEP_BUILDTEXT), 1) << c.what;
    s->cacheId = 0;
    // The comparison is exact, blanks included: the NULL case expects three of them before IS
    // NULL.
    EXPECT_EQ(Text(s), c.text) << c.what;
    // Run apart from the first step so that the text is checked before the server sees it, and can
    // be shown if the server refuses it.
    EXPECT_EQ(SqleRun(s, SQLE_STEP_DESCRIBE | SQLE_STEP_BIND | SQLE_STEP_EXECUTE), 1) << c.what << ": " << Text(s);
    // The rows also show what was bound behind ":1": " 1.000,50" finds the budget 1000.50, and the
    // name typed with leading blanks and double quotes finds plain Ada.
    EXPECT_EQ(RowsOf(s), c.rows) << c.what;
    // One notice over all the steps: the definition is taken while the text is built and not asked
    // for again by the describe or the execute.
    EXPECT_EQ(c.def.taken, 1) << c.what;
    Destroy(s);
  }
}

TEST_P(Select, RefusesWhatItCannotWriteSafely) {
  std::string emp = T("EMP");
  // The operator is written into the text and cannot be bound like a value, so anything but a
  // known operator must stop the build. An empty one is refused too, and no part of a text is left
  // behind.
  for (const char* op : {"= 1 OR 1 =", "; DROP", ""}) {
    Def def{false, List({emp}), List({N("EMP") + "." + N("NAME")}), "", "", {Cond(N("EMP"), N("NAME"), op, "Ada", 4)}};
    SqleStatement* s = Create(&def);
    EXPECT_EQ(SqleRun(s, 0x35), 0) << op;
    EXPECT_EQ(Text(s), "<none>") << op;
  }
  // A definition needs both a column list and a table list; either one missing fails the run.
  Def noColumns{false, List({emp})};
  EXPECT_EQ(SqleRun(Create(&noColumns), 0x35), 0);
  Def noTables{false, "", List({"NAME"})};
  EXPECT_EQ(SqleRun(Create(&noTables), 0x35), 0);
  // Stages refuse to run out of turn.
  Def def{false, List({emp}), List({N("EMP") + "." + N("NAME")})};
  SqleStatement* s = Create(&def);
  // No text has been built yet, so there is nothing to describe.
  EXPECT_EQ(SqleSend(s, SQLEM_DESCRIBE, 0, 0), 0);
  // The mask 0x35 takes a statement from its definition to an executed query, ready to fetch.
  EXPECT_EQ(SqleRun(s, 0x35), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_EXECUTE, 0, 0), 0);  // executed already
  EXPECT_EQ(SqleSend(s, SQLEM_DESCRIBE, 0, 0), 0);  // described already
  EXPECT_EQ(SqleRun(s, 0x30), 1);                   // prepared again, it runs again
}

TEST_P(Select, ColumnsFoundAndGivenTheirFormat) {
  Def def{false, List({T("DEPT")}), List({N("DEPT") + "." + N("NAME"), N("DEPT") + "." + N("BUDGET")})};
  SqleStatement* s = Create(&def);
  std::string budget = N("DEPT") + "." + N("BUDGET");
  auto name = reinterpret_cast<LPARAM>(budget.c_str());
  auto format = reinterpret_cast<LPARAM>("#.##0,00");
  // The format is stored with the described column, so before the describe there is no place for
  // it and the answer is 0.
  EXPECT_EQ(SqleSend(s, SQLEM_SETCOLUMNFORMAT, name, format), 0);  // not described yet
  ASSERT_EQ(SqleRun(s, SQLE_STEPS_DESCRIBE), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_SETCOLUMNFORMAT, name, format), 1);
  EXPECT_EQ(SqleSend(s, SQLEM_SETCOLUMNFORMAT, reinterpret_cast<LPARAM>("DEPT.NOSUCH"), format), 0);
  TblColumn copy{};
  // The column is copied into the caller's TblColumn, and the answer is the address of that copy.
  EXPECT_EQ(SqleSend(s, SQLEM_FINDCOLUMN, name, reinterpret_cast<LPARAM>(&copy)), reinterpret_cast<LPARAM>(&copy));
  EXPECT_EQ(copy.name, budget);
  // The format lies in the name buffer itself, behind the name's NUL: "DEPT.BUDGET" has 11
  // characters, so the format starts at offset 12. Code that rewrites or clears the whole name
  // field loses the format with it.
  EXPECT_STREQ(copy.name + budget.size() + 1, "#.##0,00");
  EXPECT_EQ(copy.type, DBTYPE_DECIMAL);
  // The order list comes back as a copy of its own.
  EXPECT_EQ(SqleSend(s, SQLEM_GETORDERCOPY, 0, 0), 0);
}

// Access byte, read-only word, update key and column marks by login, table and server.
TEST_P(Select, PrivilegesAndUpdateKey) {
  struct Case {
    const char* login;  // PostgreSQL roles; "" the owner
    const char* table;
    BYTE access;
    WORD readOnly;
    V key;             // the update key's names
    V updatableCols;   // columns marked updatable by the column rights
  };
  // The owner has all the bits, 0x7F, and the view lacks bit 2, which leaves 0x7D, and is
  // read-only. VISITS has no key on either server and still isn't read-only, so a missing key
  // alone doesn't settle that word. EMP reports a key on PostgreSQL but none on SQLite.
  std::vector<Case> cases = {{"", "EMP", 0x7F, 0, pg() ? V{"emp.empno"} : V{}, {}},
                             {"", "ORDERTOTALS", 0x7F & ~2, 1, {}, {}},
                             {"", "VISITS", 0x7F, 0, {}, {}}};
  if (pg()) {
    // Roles belong to the whole PostgreSQL server and not to one database, so they can be left
    // over from an earlier run and are dropped first. The second argument cuts the database's name
    // out of the connection string: in "host=h dbname=t1 user=u" it starts at 14 and ends at the
    // blank at 16, giving "t1".
    ASSERT_TRUE(orvek_test::PgServer::Shared().Psql(
        "DROP ROLE IF EXISTS seller; DROP ROLE IF EXISTS payroll; CREATE ROLE seller LOGIN; CREATE ROLE payroll LOGIN;"
        "GRANT SELECT ON emp TO seller; GRANT SELECT, UPDATE (salary) ON emp TO payroll;",
        target_.where.substr(target_.where.find("dbname=") + 7,
                             target_.where.find(' ', target_.where.find("dbname=")) - target_.where.find("dbname=") - 7)));
    // Everything from the user on is cut off, so that the login name given to Connect decides the
    // role.
    std::string conninfo = target_.where.substr(0, target_.where.find(" user="));
    ASSERT_TRUE(DBSADDDATABASE(nullptr, "ROLES", "ROLES", ("postgres:" + conninfo).c_str()));
    // With SELECT alone the access is 1 and the table read-only, though its key is still found.
    cases.push_back({"seller", "EMP", 1, 1, {"emp.empno"}, {}});
    // The right to update one column is enough for bit 4 and for a table that isn't read-only;
    // which column it is shows in the column marks.
    cases.push_back({"payroll", "EMP", 1 | 4, 0, {"emp.empno"}, {"emp.salary"}});
  }
  for (const Case& c : cases) {
    WORD connection = c.login[0] ? Connect(c.login, "ROLES") : connection_;
    // A whole text still comes with its table list, which tells the catalogue step whose rights
    // and key to look up.
    Def def{false, List({T(c.table)}), "", "", "SELECT * FROM " + T(c.table)};
    SqleStatement* s = Create(&def, connection);
    ASSERT_TRUE(s);
    EXPECT_EQ(SqleRun(s, SQLE_STEPS_CATALOG), 1) << c.login << " " << c.table;
    EXPECT_EQ(SqleSend(s, SQLEM_GETACCESS, 0, 0), c.access) << c.login << " " << c.table;
    EXPECT_EQ(SqleSend(s, SQLEM_ISREADONLY, 0, 0), c.readOnly) << c.login << " " << c.table;
    V key;
    if (auto list = reinterpret_cast<HGLOBAL>(SqleSend(s, SQLEM_GETUPDATEKEY, 0, 0))) {
      // The high word of the dimensions is the number of key columns. Each entry is locked, its
      // name copied out from behind the offset, and unlocked before the next one.
      for (int k = 0; k < HIWORD(QryArrayGetDims(list)); ++k) {
        key.push_back(static_cast<const char*>(QryArrayLock(list, k)) + TDOC_KEYNAMEOFFSET);
        QryArrayUnlock(list);
      }
    }
    EXPECT_EQ(key, c.key) << c.login << " " << c.table;
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    V updatable;
    for (int i = 0; columns && i < TBLCOLARRAYSIZE(columns); ++i) {
      const TblColumn* col = TBLCOLARRAYDREF(columns, i);
      // The marks are collected for a login that has bit 4 but not 0x40. Among these cases that is
      // payroll alone, with access 5; the owner, the view and seller are passed over and expect an
      // empty list.
      if ((col->flags & TCF_UPDATABLE) && (c.access & 4) && !(c.access & 0x40) && c.access != 0x7F)
        updatable.push_back(col->name);
      // A column named in the update key must carry both key marks, since code that reads the
      // columns has just the flags to go by.
      if (!key.empty() && std::find(key.begin(), key.end(), col->name) != key.end()) {
        EXPECT_EQ(col->flags & (TCF_KEY1 | TCF_KEY2), TCF_KEY1 | TCF_KEY2) << col->name;
      }
    }
    EXPECT_EQ(updatable, c.updatableCols) << c.login;
    Destroy(s);
  }
}

// A column takes the creator of its own table, not the first table's.
TEST_P(Select, ColumnsOfTablesOfTwoCreators) {
  if (!pg()) GTEST_SKIP() << "on SQLite another creator is another file";
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "CREATE SCHEMA sales"));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "CREATE TABLE sales.regions (deptno SMALLINT, region VARCHAR(10))"));
  // Department 20 is Cleo's, so the join can return one row and no other.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO sales.regions VALUES (20, 'Nord')"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  SqleCondition join = Cond("emp", "deptno", "=", "deptno", 2);
  join.form = 2;
  lstrcpyn(join.table2, "regions", sizeof join.table2);
  Def def{false, List({"public.emp", "sales.regions"}), List({"emp.name", "regions.region"}), "", "", {join}};
  SqleStatement* s = Create(&def);
  ASSERT_EQ(SqleRun(s, 0x35), 1) << Text(s);
  // The select list takes "public" for emp and "sales" for regions; the join condition keeps the
  // two-part names, which PostgreSQL resolves through the tables in FROM.
  EXPECT_EQ(Text(s),
            "SELECT ALL public.emp.name, sales.regions.region FROM public.emp, sales.regions WHERE emp.deptno = "
            "regions.deptno");
  EXPECT_EQ(RowsOf(s), V{"Cleo|Nord"});
}

// Lookups and counters take the connection's shared cursor for their rows; it goes with
// them, and the next statement that needs it connects another.
TEST_P(Select, ALookupRunsOnTheSharedCursor) {
  for (int round = 0; round < 2; ++round) {
    Def def{false, List({T("EMP")}), List({N("EMP") + "." + N("NAME")}), "", "",
            {Cond(N("EMP"), N("EMPNO"), "=", "3", 1)}};
    SqleStatement* s = Create(&def, 0, nullptr, SQLEF_SHAREDSCROLL);
    ASSERT_EQ(SqleRun(s, 0x35), 1) << round;
    EXPECT_EQ(RowsOf(s), V{"Cleo"}) << round;
    // Destroyed inside the loop, so that the second round starts with no statement holding the
    // shared cursor.
    Destroy(s);
  }
}

// Where the server keeps a catalogue cache the rights are read with the form's cache
// template over the kernel's relation: exactly the five columns the CATALOG text reads,
// the names bound.
TEST_P(Select, ThePrivilegeCacheTemplateReadsTheFiveRights) {
  char text[512] = "";
  ASSERT_TRUE(LISTBUILDCACHESELECTSTRING(nullptr, a_, GetModuleHandle("FRMDOC"), LISTCACHE_PRIVILEGES,
                                         IDS_FRT_PRIVCACHE, text, sizeof text));
  ASSERT_TRUE(DBSCOMPILE(nullptr, a_, text, 0)) << text << ": " << LastError(a_);
  // The describe returns an array that belongs to the caller, hence the dump after counting its
  // columns.
  HTBLCOLARRAY described = DBTLDESCRIBE(nullptr, a_, 0);
  EXPECT_EQ(TBLCOLARRAYSIZE(described), 5);
  DBTLDUMPCOLUMNARRAY(described);
  std::string creator = pg() ? "public" : "SYSADM", table = N("EMP");
  // Parameters count from 1: the creator, then the table. Both strings are named variables because
  // they must still be there when the statement is executed.
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 1, creator.c_str(), 0, DBBIND_TEXT));
  ASSERT_TRUE(DBSBINDBYNUMBER(nullptr, a_, 2, table.c_str(), 0, DBBIND_TEXT));
  ASSERT_TRUE(DBSEXECUTE(nullptr, a_)) << LastError(a_);
  char rights[5][4] = {};
  // The output columns also count from 1 and are bound after the execute and before the fetch,
  // which writes into these buffers.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(DBSSETSELECT(nullptr, a_, i + 1, DBBIND_TEXT, rights[i], sizeof rights[i]));
  ASSERT_EQ(DBSFETCH(nullptr, a_), 0);
  // The five one-character rights run together: a blank first, then G four times.
  EXPECT_EQ(std::string(rights[0]) + rights[1] + rights[2] + rights[3] + rights[4], " GGGG");
  // DBSFETCH answers 0 for a row and 1 at the end, so this makes sure the names match exactly one
  // row.
  EXPECT_EQ(DBSFETCH(nullptr, a_), 1);
}

// On SQLite rows are written back by the row id, which a form's own query selects first.
TEST_P(Select, RowIdComesFirstWhereTheServerHasOne) {
  formtest::RegisterStandInClasses();
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = FomCreateObject("Form", root, FALSE);
  Def def{false, List({T("VISITS")}), List({N("VISITS") + "." + N("WHO")})};
  // The form passed as owner is what makes the statement select the row id; the same definition
  // without an owner returns its own columns alone.
  SqleStatement* s = Create(&def, 0, form);
  ASSERT_EQ(SqleRun(s, SQLE_STEPS_RUN), 1) << Text(s);
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  if (pg()) {
    EXPECT_EQ(TBLCOLARRAYSIZE(columns), 1);
    EXPECT_EQ(SqleSend(s, SQLEM_GETUPDATEKEY, 0, 0), 0);  // no key, no row id
  } else {
    // The definition names one column, so the second one is the row id put in front. With it the
    // rows can be written back, and VISITS isn't read-only though it has no key.
    ASSERT_EQ(TBLCOLARRAYSIZE(columns), 2);
    EXPECT_STRCASEEQ(TBLCOLARRAYDREF(columns, 0)->name, "VISITS.ROWID");
    EXPECT_EQ(SqleSend(s, SQLEM_ISREADONLY, 0, 0), 0);
  }
  EXPECT_EQ(RowsOf(s).size(), 1u);
  Destroy(s);

  // A table the form's catalogue knows as read-only is selected without the row id; the
  // catalogue answers for its access and marks.
  FormCatalog* catalog = nullptr;
  ASSERT_TRUE(SqleBuildCatalog(form, &catalog, nullptr, List({T("ORDERTOTALS")}).c_str(), connection_));
  FormDocument document{};
  document.catalog = catalog;
  // The form reaches the catalogue through its document, so this must come before the statement is
  // run.
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  Def totals{false, List({T("ORDERTOTALS")}), List({N("ORDERTOTALS") + "." + N("DEPTNO")})};
  s = Create(&totals, 0, form);
  ASSERT_EQ(SqleRun(s, SQLE_STEPS_RUN), 1) << Text(s);
  // No ROWID at the front, unlike the text for VISITS on SQLite.
  EXPECT_EQ(Text(s), "SELECT ALL " + Creator() + "." + N("ORDERTOTALS") + "." + N("DEPTNO") + " FROM " + T("ORDERTOTALS"));
  EXPECT_EQ(SqleSend(s, SQLEM_GETACCESS, 0, 0), 0x7F & ~2);
  Destroy(s);
  // The form lets go of the document before the catalogue is freed and the local document ends;
  // otherwise it would keep a pointer to both.
  FomSendMessage(form, FOMM_SETDOCUMENT, 0, 0);
  SqleFreeCatalog(catalog);
  FomDestroyObject(root);
}

// SQLite describes the leading ROWID under the name of EMP's INTEGER PRIMARY KEY; it has a
// name of its own, so that a lookup of EMP.EMPNO finds the key's column and not the row id.
TEST_P(Select, ALookupByNameNeverFindsTheRowId) {
  formtest::RegisterStandInClasses();
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = FomCreateObject("Form", root, FALSE);
  std::string empno = N("EMP") + "." + N("EMPNO");
  Def def{false, List({T("EMP")}), List({N("EMP") + "." + N("NAME"), empno}), List({empno, "ASC"})};
  SqleStatement* s = Create(&def, 0, form);
  ASSERT_EQ(SqleRun(s, SQLE_STEPS_RUN), 1) << Text(s);
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  // The key's position is 1 on PostgreSQL (NAME, EMPNO) and 2 on SQLite, where the row id moves
  // both columns up by one.
  int key = pg() ? 1 : 2;
  ASSERT_EQ(TBLCOLARRAYSIZE(columns), key + 1);
  if (!pg()) {
    EXPECT_STRCASEEQ(TBLCOLARRAYDREF(columns, 0)->name, "EMP.ROWID");
  }
  TblColumn found{};
  ASSERT_EQ(SqleSend(s, SQLEM_FINDCOLUMN, reinterpret_cast<LPARAM>(empno.c_str()), reinterpret_cast<LPARAM>(&found)),
            reinterpret_cast<LPARAM>(&found));
  // Compared by column number, because the values can't tell the two apart: in SQLite an INTEGER
  // PRIMARY KEY is the row id.
  EXPECT_EQ(found.colno, TBLCOLARRAYDREF(columns, key)->colno);
  ASSERT_TRUE(SqleFetchFirst(s));
  EXPECT_EQ(Shown(TBLCOLARRAYDREF(columns, key)), "1");
  Destroy(s);
  FomDestroyObject(root);
}

// A form counts and moves to row 32752 at most; a larger result is reported with its count.
TEST_P(Select, MovesThroughAResultCappedAtTheFormsRows) {
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "CREATE TABLE BIG (N INTEGER)"));
  // The values run from 0 to 39999 and are read in ascending order, so the value in a row equals
  // its row number.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_,
                                pg() ? "INSERT INTO BIG SELECT generate_series(0, 39999)"
                                     : "INSERT INTO BIG WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                                       "WHERE x < 39999) SELECT x FROM c"))
      << LastError(a_);
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  Def def{false, List({T("BIG")}), List({N("BIG") + "." + N("N")}), List({N("BIG") + "." + N("N"), "ASC"})};
  SqleStatement* s = Create(&def);
  ASSERT_EQ(SqleRun(s, 0x35), 1);
  auto value = [&] { return Shown(TBLCOLARRAYDREF(reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)), 0)); };
  win::automation::ClearMessageBoxes();
  // The answer must be in place before the fetch that raises the message.
  win::automation::AnswerMessageBox("40000", IDOK, 3);
  ASSERT_TRUE(SqleFetchLast(s));
  // Rows count from 0, so the last of 32752 rows is number 32751.
  EXPECT_EQ(SqleSend(s, SQLEM_GETROW, 0, 0), 32751);
  EXPECT_EQ(value(), "32751");
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text, "Die Tabelle hat 40000 Zeilen. 32767 werden angezeigt.");
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].caption, "Form Dokument Fehler");
  // Row 32752 itself is counted before it is fetched.
  win::automation::ClearMessageBoxes();
  // Setting lastRow to -1 makes the statement forget its last row, so the next fetch has to count
  // again and shows the message once more.
  s->lastRow = -1;
  EXPECT_TRUE(SqleFetchRow(s, SQLE_MAXROW));
  EXPECT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(SqleSend(s, SQLEM_GETLASTROW, 0, 0), SQLE_MAXROW);
  win::automation::ClearAnswers();
  win::automation::ClearMessageBoxes();
  EXPECT_GT(def.rowChanges, 0);
  Destroy(s);

  // Past the end the statement stays on its row and knows its last one.
  Def emp{false, List({T("EMP")}), List({N("EMP") + "." + N("NAME")}), List({N("EMP") + "." + N("EMPNO"), "ASC"})};
  s = Create(&emp);
  ASSERT_EQ(SqleRun(s, 0x35), 1);
  EXPECT_TRUE(SqleFetchFirst(s));
  EXPECT_EQ(SqleGetInfo(s, 5), 1);  // the first fetch found a row
  // Moving back from row 0 succeeds and stays there, so a loop over SqleFetchPrevious can't wait
  // for FALSE to find the start.
  EXPECT_TRUE(SqleFetchPrevious(s));  // row 0 again
  EXPECT_EQ(SqleSend(s, SQLEM_GETROW, 0, 0), 0);
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 2, 0), 0);  // probed: row 3 is there
  EXPECT_TRUE(SqleFetchRow(s, 3));
  EXPECT_EQ(SqleSend(s, SQLEM_ISLASTROW, 3, 0), 1);  // probed: no row 4
  // EMP has the rows 0 to 3. The failed move leaves the row number and the buffers on Dora, and
  // the count is the last row plus one.
  EXPECT_FALSE(SqleFetchNext(s));
  EXPECT_EQ(SqleSend(s, SQLEM_GETROW, 0, 0), 3);
  EXPECT_EQ(SqleSend(s, SQLEM_GETLASTROW, 0, 0), 3);
  EXPECT_EQ(value(), "Dora");
  EXPECT_EQ(SqleCountRows(s, nullptr), 4);
  Def none{false, List({T("EMP")}), List({N("EMP") + "." + N("NAME")}), "", "", {Cond(N("EMP"), N("NAME"), "=", "Nobody", 4)}};
  SqleStatement* empty = Create(&none);
  ASSERT_EQ(SqleRun(empty, 0x35), 1);
  // In an empty result the first and the last row both fail, and no message or row is left to rely
  // on but the FALSE.
  EXPECT_FALSE(SqleFetchLast(empty));
  EXPECT_FALSE(SqleFetchFirst(empty));
  EXPECT_EQ(SqleGetInfo(empty, 5), 0);
  // While a call is running, counting and fetching refuse at once instead of starting a second
  // call on the same cursor. A count of 0 can therefore mean a busy statement as well as an empty
  // result.
  s->busy = 1;  // a database call on its cursor is running
  EXPECT_EQ(SqleCountRows(s, nullptr), 0);
  EXPECT_FALSE(SqleFetchFirst(s));
  s->busy = 0;
}

TEST_P(Select, ARowAnotherUserDeletedReadsWithStatus3) {
  // In SQLite's write-ahead mode another connection can delete and commit while this one still has
  // its result open.
  UseWal();
  Def def{false, List({T("EMP")}), List({N("EMP") + "." + N("NAME"), N("EMP") + "." + N("NOTES")}),
          List({N("EMP") + "." + N("EMPNO"), "ASC"})};
  SqleStatement* s = Create(&def);
  ASSERT_EQ(SqleRun(s, 0x35), 1);
  int status = -1;
  ASSERT_TRUE(SqleFetchCursorRow(s, nullptr, 0, &status, FALSE));
  EXPECT_EQ(status, DBFETCH_OK);
  ASSERT_TRUE(SqleFetchCursorRow(s, nullptr, 2, &status, FALSE));
  ASSERT_TRUE(OtherExec("DELETE FROM EMP WHERE EMPNO = 3"));
  // Row 2 is Cleo, number 3, read once before the delete and once after. The fetch of the deleted
  // row still returns TRUE, so a caller must look at the status and not just at the result.
  ASSERT_TRUE(SqleFetchCursorRow(s, nullptr, 2, &status, FALSE));
  EXPECT_EQ(status, DBFETCH_DELETED);
  // Long values are read into blocks of their own, an empty one into a single byte.
  std::string notes = N("EMP") + "." + N("NOTES") + "=";
  // Three fetches, three loads: Ada's note, Cleo's empty one, and an empty one again for the
  // deleted row.
  EXPECT_EQ(def.longs, (V{notes + "short note" + std::string(1, '\0'), notes + std::string(1, '\0'),
                          notes + std::string(1, '\0')}));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  auto* cell = reinterpret_cast<const LongCell*>(TBLCOLARRAYDREF(columns, 1)->buffer);
  // The length is 0 although the block has one byte, so an empty value is told by the length and
  // not by a missing block.
  EXPECT_EQ(cell->length, 0);
  ASSERT_TRUE(SqleFetchCursorRow(s, nullptr, 0, &status, FALSE));
  // The cell taken before this fetch is still the one in use: its length changes to 11, the ten
  // characters of "short note" and the NUL.
  EXPECT_EQ(cell->length, 11);
}

// Each TEST_P above runs once per engine, and pg() tells the test which of the two it is on.
INSTANTIATE_TEST_SUITE_P(Engines, Select, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
