// SELECT texts generated from query definitions, run on SQLite and on PostgreSQL
// through the kernel's calls, and their rows compared with the expected ones.
#include "query/select_gen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/win/automation.h"
#include "query/column_titles.h"
#include "query/conditions.h"
#include "query/join_keys.h"
#include "query/qrydoc.h"
#include "query/tests/fake/fake_kernel.h"
#include "query/tests/server_names.h"
#include "tests/support/api_fixture.h"

namespace {

using orvek_test::ApiTest;

// Copies the block's text and leaves the block to the caller to free. A null handle gives
// "<null>", which keeps a failed build apart from one that returned an empty text.
std::string Text(HGLOBAL block) {
  if (!block) return "<null>";
  std::string s = static_cast<const char*>(GlobalLock(block));
  GlobalUnlock(block);
  return s;
}

// A query definition under construction; frees what it built.
struct Definition {
  QryQueryFields q;
  // The query fields only point to these two handles, so the column descriptions and the effective
  // select list that a build makes end up here, where the destructor finds them.
  Handle16<HGLOBAL> arrays{nullptr}, effective{nullptr};
  std::vector<HEXPR> expressions;

  // PostgreSQL reports the fixture's unquoted names in lower case; the lists of a query
  // hold names as the server lists them.
  bool lower = false;
  std::string N(std::string name) const { return qrytest::ServerName(std::move(name), lower); }
  // Set pairs for lists that alternate a name with something else, such as a sort direction or a
  // column title. Those second items must keep their spelling on PostgreSQL too.
  HGLOBAL Names(std::initializer_list<const char*> items, bool pairs = false) const {
    return qrytest::ServerNames(items, lower, pairs);
  }

  // Stores the addresses of its own members in q, so a Definition has to stay where it was
  // constructed; a copy would still point into the first one.
  Definition(DBCURSOR cursor, int serverType) {
    lower = serverType == DBSRV_POSTGRES;
    q.connectionCursor = cursor;
    q.serverType = serverType;
    q.database = "TESTDB";
    q.tableColumnArrays = &arrays;
    q.effectiveSelectList = &effective;
  }
  // Condition arrays hold operand handles of their own and so go through QryCondArrayFree, not
  // plain GlobalFree. The expression context goes last, because formula, list and range operands
  // were parsed in it.
  ~Definition() {
    for (HGLOBAL* h : {&q.tables, &q.selectedColumns, &q.sortList, &q.groupColumns, &q.joinRecords, &q.whereGroups,
                       &q.havingGroups})
      if (*h) GlobalFree(*h);
    QryCondArrayFree(q.whereConditions);
    QryCondArrayFree(q.havingConditions);
    QryFreeTableColumns(q);
    if (effective) GlobalFree(effective);
    if (q.exprContext) XEVDESTROYEC(q.exprContext);
  }
  // Call this first: Formula, and Where with a formula, list or range, all parse in the context
  // made here from the table list.
  void Tables(std::initializer_list<const char*> t) {
    q.tables = Names(t);
    q.exprContext = QryCreateExprContext(nullptr, q, true, true);
    ASSERT_TRUE(q.exprContext);
  }
  void Columns(std::initializer_list<const char*> c) { q.selectedColumns = Names(c); }
  // Takes column and direction in turn, for example "EMP.EMPNO", "DESC".
  void Sort(std::initializer_list<const char*> s) { q.sortList = Names(s, true); }
  void Group(std::initializer_list<const char*> g) { q.groupColumns = Names(g); }
  // Parses the text under the given name in the query's context. Where later looks the formula up
  // by that name, so it has to be defined before a condition uses it.
  HEXPR Formula(const char* name, const char* text) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(q.exprContext, text, name, &error, nullptr);
    EXPECT_TRUE(e) << text << ": " << error.message;
    return e;
  }
  void Join(const char* lt, const char* lc, const char* op, const char* rt, const char* rc, WORD leftOuter = 0,
            WORD rightOuter = 0, WORD connector = 0) {
    // The high word of the dimensions is the number of records, which is also the index of the one
    // about to be added. With two joins present, n is 2 and the insert at -1 appends the third.
    int n = q.joinRecords ? HIWORD(QryArrayGetDims(q.joinRecords)) : 0;
    // Inserting may give back another handle, so the result must replace the stored one before the
    // record is locked.
    q.joinRecords = q.joinRecords ? QryArrayInsert(q.joinRecords, -1) : QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
    auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(q.joinRecords, n));
    j->leftOuter = leftOuter;
    j->rightOuter = rightOuter;
    j->connector = connector;
    strcpy(j->leftTable, N(lt).c_str());
    strcpy(j->leftColumn, N(lc).c_str());
    strcpy(j->op, op);
    strcpy(j->rightTable, N(rt).c_str());
    strcpy(j->rightColumn, N(rc).c_str());
    QryArrayUnlock(q.joinRecords);
  }
  // left: "T.C" or a formula name with "()"; right by kind.
  void Where(const char* left, const char* op, WORD rightKind, const char* right, BYTE valueType = 0,
             WORD connector = 0, bool having = false, WORD dateConstant = 0) {
    // HAVING conditions have the same record layout but live in a list of their own; the reference
    // lets the rest of the method serve both.
    HGLOBAL& list = having ? q.havingConditions : q.whereConditions;
    int n = list ? HIWORD(QryArrayGetDims(list)) : 0;
    list = list ? QryArrayInsert(list, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, n));
    std::string l = N(left);
    // A name ending in "()" refers to a formula: the two characters are cut off, so "Doubled()" is
    // looked up as "Doubled". Anything else is split at the table name and stored as table and
    // column text.
    if (QryIsFormulaName(l)) {
      c->leftKind = QOPND_FORMULA;
      c->leftOperand = HandleToWord(XEVHEXPFROMNAME(q.exprContext, l.substr(0, l.size() - 2).c_str()));
    } else {
      c->leftKind = QOPND_COLUMN;
      std::string t, col;
      QrySplitTableColumn(l, t, col);
      strcpy(c->leftTable, t.c_str());
      c->leftOperand = QryCondTextCreate(col.c_str());
    }
    c->rightKind = rightKind;
    c->valueType = valueType;
    // The connector joins this condition to the next one: 1 gives OR, 0 gives AND. On the last
    // condition it has no effect.
    c->connector = connector;
    c->dateConstant = dateConstant;
    strcpy(c->op, op);
    if (rightKind == QOPND_COLUMN) {
      std::string t, col;
      QrySplitTableColumn(N(right), t, col);
      strcpy(c->rightTable, t.c_str());
      c->rightOperand = QryCondTextCreate(col.c_str());
    } else if (rightKind == QOPND_VALUE) {
      // A value is stored exactly as given. It doesn't go through N(), which would change the case
      // of the data on PostgreSQL.
      c->rightOperand = QryCondTextCreate(right);
    } else {
      EXPRERROR error{};
      // Lists and ranges such as "1, 2, 3" or "-100 AND 3000" are parsed into an expression, and
      // the condition keeps its handle as a word.
      HEXPR e = XEVPARSESTRING(q.exprContext, right, nullptr, &error, nullptr);
      EXPECT_TRUE(e) << right << ": " << error.message;
      c->rightOperand = HandleToWord(e);
    }
    QryArrayUnlock(list);
  }
  // Adds a pair of parentheses around the conditions first to last, both counted from 0 and
  // inclusive. Groups may nest: (0, 2), (3, 4) and (0, 4) give ((a b c) AND (d e)).
  void Group(WORD first, WORD last, bool having = false) {
    HGLOBAL& groups = having ? q.havingGroups : q.whereGroups;
    int n = groups ? HIWORD(QryArrayGetDims(groups)) : 0;
    groups = groups ? QryArrayInsert(groups, -1) : QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
    auto* g = static_cast<ConditionGroup*>(QryArrayLock(groups, n));
    g->first = first;
    g->last = last;
    QryArrayUnlock(groups);
  }
};

// Each expected row has its columns joined by "|", with NULL written out. Rows are compared in
// order, so a case with several rows should normally sort them.
struct Case {
  const char* name;
  std::function<void(Definition&)> build;
  std::vector<std::string> rows;
  const char* sqliteText;  // the generated text on SQLite, or null
};

// The same definitions run on both servers. The expected texts apply to SQLite alone; where there
// is none, only the rows are checked.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"one table, every column",
       [](Definition& d) {
         // No columns are selected, so the select list is filled with every column of the table.
         // With a single table the names need no prefix.
         d.Tables({"DEPT"});
         d.Sort({"DEPTNO", "ASC"});
       },
       {"10|Sales|1000.5|2001-02-03", "20|Stock|NULL|NULL", "30|Empty|0|1999-12-31"},
       "SELECT ALL DEPTNO, NAME, BUDGET, FOUNDED FROM DEPT ORDER BY DEPTNO ASC"},
      {"inner join, a shared column name qualified, a unique one bare",
       [](Definition& d) {
         d.Tables({"EMP", "DEPT"});
         // NAME exists in both tables and keeps its prefix, while EMPNO belongs to EMP alone and
         // loses it. The sort list keeps the spelling it was given, hence EMP.EMPNO in ORDER BY.
         d.Columns({"EMP.NAME", "DEPT.NAME", "EMP.EMPNO"});
         d.Join("EMP", "DEPTNO", "=", "DEPT", "DEPTNO");
         d.Sort({"EMP.EMPNO", "DESC"});
       },
       {"Cleo|Stock|3", "Bert|Sales|2", "Ada|Sales|1"},
       "SELECT ALL EMP.NAME, DEPT.NAME, EMPNO FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO ORDER BY EMP.EMPNO DESC"},
      {"three tables, joins and conditions joined by AND in parentheses",
       [](Definition& d) {
         d.Tables({"EMP", "DEPT", "LOG"});
         d.Columns({"EMP.NAME", "MSG"});
         d.Join("EMP", "DEPTNO", "=", "DEPT", "DEPTNO");
         // A negated operator moves its NOT in front of the whole comparison: "NOT =" becomes NOT
         // DEPT.FOUNDED = LOG.AT.
         d.Join("DEPT", "FOUNDED", "NOT =", "LOG", "AT");
         // The connector 1 makes an OR with the next condition. AND binds tighter than OR, so
         // without the parentheses the join would apply to the first condition only.
         d.Where("EMP.SALARY", ">", QOPND_VALUE, "100", 3, 1);
         d.Where("EMP.NAME", "=", QOPND_VALUE, "Bert", 4);
         d.q.noDuplicates = 1;
         d.Sort({"EMP.NAME", "ASC"});
       },
       {"Ada|one", "Bert|one"},
       "SELECT DISTINCT EMP.NAME, MSG FROM EMP, DEPT, LOG WHERE EMP.DEPTNO = DEPT.DEPTNO AND NOT DEPT.FOUNDED = "
       "LOG.AT AND (EMP.SALARY > 100 OR EMP.NAME = 'Bert') ORDER BY EMP.NAME ASC"},
      {"every comparison operator on values",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Columns({"NAME"});
         d.Where("EMP.EMPNO", "NOT =", QOPND_VALUE, "4", 3);
         d.Where("EMP.EMPNO", ">", QOPND_VALUE, "0", 3);
         d.Where("EMP.EMPNO", "NOT >", QOPND_VALUE, "3", 3);
         // Type 3 is treated as a number: the quotes around 9 are dropped and the text compares
         // with a bare 9.
         d.Where("EMP.EMPNO", "<", QOPND_VALUE, "'9'", 3);
         d.Where("EMP.EMPNO", "NOT <", QOPND_VALUE, "1", 3);
         d.Where("EMP.EMPNO", ">=", QOPND_VALUE, "2", 3);
         d.Where("EMP.EMPNO", "<=", QOPND_VALUE, "3", 3);
         d.Where("EMP.NAME", "NOT LIKE", QOPND_VALUE, "C%", 4);
         // The null tests take no right operand. Neither "ignored" here nor the column in the next
         // condition may appear in the generated text.
         d.Where("EMP.CODE", "IS NULL", QOPND_VALUE, "ignored", 5);
         d.Where("EMP.NAME", "IS NOT NULL", QOPND_COLUMN, "EMP.CODE");
       },
       {"Bert"},
       "SELECT ALL NAME FROM EMP WHERE NOT EMP.EMPNO = 4 AND EMP.EMPNO > 0 AND NOT EMP.EMPNO > 3 AND EMP.EMPNO < 9 "
       "AND NOT EMP.EMPNO < 1 AND EMP.EMPNO >= 2 AND EMP.EMPNO <= 3 AND EMP.NAME NOT LIKE 'C%' AND EMP.CODE IS NULL "
       " AND EMP.NAME IS NOT NULL "},
      {"equal, LIKE and a column on the right, in nested groups",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Columns({"NAME"});
         d.Where("EMP.NAME", "LIKE", QOPND_VALUE, "A%", 4, 1);
         // The quote inside the value is doubled, giving 'O''Neil', so it stays part of the text.
         d.Where("EMP.NAME", "=", QOPND_VALUE, "O'Neil", 4, 1);
         d.Where("EMP.EMPNO", "=", QOPND_VALUE, "4", 3, 0);
         d.Where("EMP.EMPNO", "=", QOPND_COLUMN, "EMP.DEPTNO", 0, 1);
         d.Where("EMP.NAME", "IS NOT NULL", QOPND_VALUE, "");
         d.Group(0, 2);
         d.Group(3, 4);
         // This outer group spans the two before it and shares a boundary with each, which tests
         // that parentheses opening or closing at the same condition nest correctly.
         d.Group(0, 4);
         d.Sort({"NAME", "ASC"});
       },
       {"Ada", "Dora"},
       "SELECT ALL NAME FROM EMP WHERE ((EMP.NAME LIKE 'A%' OR EMP.NAME = 'O''Neil' OR EMP.EMPNO = 4) AND ( "
       "EMP.EMPNO = EMP.DEPTNO OR EMP.NAME IS NOT NULL )) ORDER BY NAME ASC"},
      {"lists and ranges, negated and plain",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Columns({"NAME"});
         // The first list admits 1, 2 and 3, and the negated list and range both remove 2, which
         // leaves Ada and Cleo. Operands are printed from the parsed expression, so -100 comes
         // back as (-100).
         d.Where("EMP.EMPNO", "IN", QOPND_LIST, "1, 2, 3");
         d.Where("EMP.EMPNO", "NOT IN", QOPND_LIST, "2, 9");
         d.Where("EMP.SALARY", "BETWEEN", QOPND_RANGE, "-100 AND 3000");
         d.Where("EMP.EMPNO", "NOT BETWEEN", QOPND_RANGE, "2 AND 2");
         d.Sort({"NAME", "ASC"});
       },
       {"Ada", "Cleo"},
       "SELECT ALL NAME FROM EMP WHERE EMP.EMPNO IN (1, 2, 3) AND NOT EMP.EMPNO IN (2, 9) AND EMP.SALARY BETWEEN "
       "(-100) AND 3000 AND NOT EMP.EMPNO BETWEEN 2 AND 2 ORDER BY NAME ASC"},
      {"dates typed as constants",
       [](Definition& d) {
         d.Tables({"DEPT"});
         d.Columns({"NAME"});
         // The two dates are typed in different forms; "3.2.2001" is read as day, month, year,
         // that is 2001-02-03. Empty (1999-12-31) meets the first condition, Sales the second, and
         // Stock has no date and meets neither.
         d.Where("DEPT.FOUNDED", "<", QOPND_VALUE, "2000-06-01", DBTYPE_DATE, 1, false, 1);
         d.Where("DEPT.FOUNDED", "=", QOPND_VALUE, "3.2.2001", DBTYPE_DATE, 0, false, 1);
       },
       {"Sales", "Empty"}, nullptr},
      {"date-time and time constants",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Columns({"NAME"});
         d.Where("EMP.HIRED", ">", QOPND_VALUE, "2000-01-01 00:00:00", DBTYPE_DATETIME, 0, false, 1);
         d.Where("EMP.START", "<", QOPND_VALUE, "09:00:00", DBTYPE_TIME, 0, false, 1);
       },
       {"Ada"}, nullptr},
      {"formulas in the select list, the conditions and the sort by position",
       [](Definition& d) {
         d.Tables({"EMP"});
         // A formula is written out in the select list and the conditions, but sorting by it uses
         // its position, here 2. Ada's 5000.5 comes from a salary of 2500.25, so it is above 0 and
         // not below the salary.
         d.Formula("Doubled", "SALARY * 2");
         d.Columns({"NAME", "Doubled()"});
         d.Where("Doubled()", ">", QOPND_VALUE, "0", 3, 0);
         d.Where("Doubled()", "NOT <", QOPND_COLUMN, "EMP.SALARY");
         d.Sort({"Doubled()", "DESC"});
       },
       {"Ada|5000.5"},
       "SELECT ALL NAME, ((SALARY * 2)) FROM EMP WHERE (SALARY * 2) > 0 AND NOT (SALARY * 2) < EMP.SALARY ORDER BY 2 "
       "DESC"},
      {"grouping with HAVING and a sort by a grouped formula",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Formula("Staff", "Count(EMPNO)");
         d.Columns({"DEPTNO", "Staff()"});
         d.Group({"EMP.DEPTNO"});
         d.Where("EMP.DEPTNO", "IS NOT NULL", QOPND_VALUE, "");
         // The having flag puts this condition behind GROUP BY, where the counted formula may be
         // used; the one before it filters single rows in WHERE.
         d.Where("Staff()", ">=", QOPND_VALUE, "1", 3, 0, true);
         d.Sort({"Staff()", "DESC", "DEPTNO", "ASC"});
       },
       // The group column joins the select list behind the selected ones.
       {"10|2|10", "20|1|20"},
       "SELECT ALL DEPTNO, (COUNT(EMPNO)), DEPTNO FROM EMP WHERE EMP.DEPTNO IS NOT NULL  GROUP BY EMP.DEPTNO HAVING "
       "COUNT(EMPNO) >= 1 ORDER BY 2 DESC, DEPTNO ASC"},
      {"values can not add SQL of their own",
       [](Definition& d) {
         d.Tables({"EMP"});
         d.Columns({"NAME"});
         // Both values lead to the same literal: the outer double quotes of the second are removed
         // and each inner single quote is doubled. No employee has such a name, so no row comes
         // back.
         d.Where("EMP.NAME", "=", QOPND_VALUE, "x' OR 'a'='a", 4, 1);
         d.Where("EMP.NAME", "=", QOPND_VALUE, "\"x' OR 'a'='a\"", 4);
       },
       {}, "SELECT ALL NAME FROM EMP WHERE EMP.NAME = 'x'' OR ''a''=''a' OR EMP.NAME = 'x'' OR ''a''=''a'"},
  };
  return cases;
}

// Outer joins: the marked side is the optional one.
const std::vector<Case>& OuterCases() {
  // Kept apart from Cases() because the test that runs them is skipped when the server's join
  // format marks the other column.
  static const std::vector<Case> cases = {
      {"outer join: the department side optional",
       [](Definition& d) {
         d.Tables({"EMP", "DEPT"});
         d.Columns({"EMP.NAME", "DEPT.NAME"});
         // The right mark makes DEPT optional, so Dora, who has no matching department, still
         // appears with NULL. The sort column is already selected and adds nothing to the rows.
         d.Join("EMP", "DEPTNO", "=", "DEPT", "DEPTNO", 0, 1);
         d.Sort({"EMP.NAME", "ASC"});
       },
       {"Ada|Sales", "Bert|Sales", "Cleo|Stock", "Dora|NULL"}, nullptr},
      {"outer join: the employee side optional",
       [](Definition& d) {
         d.Tables({"EMP", "DEPT"});
         d.Columns({"DEPT.NAME", "EMP.NAME"});
         // The left mark makes EMP optional and keeps the department without staff. DEPT.DEPTNO is
         // sorted by but not selected, so it joins the select list and shows up as the third
         // value.
         d.Join("EMP", "DEPTNO", "=", "DEPT", "DEPTNO", 1, 0);
         d.Sort({"DEPT.DEPTNO", "ASC", "EMP.NAME", "ASC"});
       },
       {"Sales|Ada|10", "Sales|Bert|10", "Stock|Cleo|20", "Empty|NULL|30"}, nullptr},
  };
  return cases;
}

class SelectGen : public ApiTest {
 public:
  void Run(const std::vector<Case>& cases);

 protected:
  // Asks the open cursor for its server type, so each definition matches the server that the
  // current parameter selected.
  int ServerType() { return DBCNSERVERTYPEFROMCURSOR(a_); }
};

void RunCases(SelectGen* test, const std::vector<Case>& cases);

TEST_P(SelectGen, GeneratedTextsGiveTheExpectedRows) { RunCases(this, Cases()); }

TEST_P(SelectGen, OuterJoinsKeepTheRowsOfTheOtherSide) {
  // A left mark makes the left table optional, so its condition marks the left column.
  std::string leftOuter = SRVCAPQUERYSERVERSTR(ServerType(), 9);
  // "%s.%s" fills offsets 0 to 4, so a mark on the left column starts at exactly 5. A mark
  // elsewhere, or none at all, skips the test.
  if (leftOuter.find("(+)") != 5)
    GTEST_SKIP() << "the server's left-outer join format \"" << leftOuter
                 << "\" marks the right column; outer joins come out reversed until it reads \"%s.%s(+) %s %s.%s\"";
  RunCases(this, OuterCases());
}

void RunCases(SelectGen* test, const std::vector<Case>& cases) { test->Run(cases); }

void SelectGen::Run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh definition for each case keeps tables, conditions and handles from leaking into the
    // next one.
    Definition d(a_, ServerType());
    c.build(d);
    HGLOBAL select = QryBuildSelect(nullptr, &d.q, TRUE, TRUE, TRUE);
    std::string text = Text(select);
    // Freed before the assertion, because a fatal failure leaves the method at once, along with
    // all remaining cases.
    if (select) GlobalFree(select);
    ASSERT_NE(text, "<null>");
    // On PostgreSQL the names come out in lower case, so there only the rows are compared.
    if (c.sqliteText && !pg()) {
      EXPECT_EQ(text, c.sqliteText);
    }
    EXPECT_EQ(Rows(text), c.rows) << text;
  }
}

// Names from the catalogue are names, whatever they hold: each query shows exactly its
// table's row, nothing else runs, and upper-case names work on PostgreSQL as made.
TEST_P(SelectGen, HostileNamesAreQuotedAsNamesOnBothServers) {
  // Each name is held twice: in Windows-1252 for the query lists and in UTF-8 for the statements
  // that create the table. For example, \xD6 in the first is \xC3\x96 in the second.
  struct Hostile {
    const char* table;   // Windows-1252, as the lists hold it
    const char* column;
    const char* tableUtf8, *columnUtf8;
  };
  const Hostile names[] = {
      {"sp ace", "it's", "sp ace", "it's"},
      {"a\"b", "f(x)", "a\"b", "f(x)"},
      {"t; DROP TABLE canary", "name FROM canary --", "t; DROP TABLE canary", "name FROM canary --"},
      {"ORDERS", "lo_create(4242) AS x", "ORDERS", "lo_create(4242) AS x"},
      {"GR\xD6SSE", "Ma\xDF", "GR\xC3\x96SSE", "Ma\xC3\x9F"},
      {"select", "from", "select", "from"},
  };
  // Builds a quoted SQL name, doubling each double quote inside it: a"b becomes "a""b". The test
  // does this itself, so the tables don't depend on the quoting being tested.
  auto quoted = [](const char* name) {
    std::string q = "\"";
    for (const char* p = name; *p; ++p) q += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return q + "\"";
  };
  // A bystander table that two of the names below mention. Its row must still be there at the end,
  // which shows that no part of a name ran as a statement.
  ASSERT_TRUE(OtherExec("CREATE TABLE canary (word VARCHAR(10))"));
  ASSERT_TRUE(OtherExec("INSERT INTO canary VALUES ('alive')"));
  int n = 0;
  for (const Hostile& h : names) {
    ++n;
    ASSERT_TRUE(OtherExec("CREATE TABLE " + quoted(h.tableUtf8) + " (id INTEGER, " + quoted(h.columnUtf8) +
                          " VARCHAR(20))"));
    // Each table gets one row with its own number, so a query that reached a different table would
    // return a different row.
    ASSERT_TRUE(OtherExec("INSERT INTO " + quoted(h.tableUtf8) + " VALUES (" + std::to_string(n) + ", 'row of " +
                          std::to_string(n) + "')"));
  }
  n = 0;
  for (const Hostile& h : names) {
    ++n;
    SCOPED_TRACE(h.table);
    Definition d(a_, ServerType());
    // These tables were created with quoted names, which PostgreSQL keeps in their original case,
    // so the lists must not turn them to lower case.
    d.lower = false;  // the names exactly as made
    d.Tables({h.table});
    std::string column = std::string(h.table) + "." + h.column;
    // The temporary string lives until the end of this statement, long enough for Names to build
    // the list from its pointer.
    d.Columns({(std::string(h.table) + ".id").c_str(), column.c_str()});
    // Together with the select list, FROM and the sort, this condition puts the column name in
    // every clause where it has to be quoted.
    d.Where(column.c_str(), "IS NOT NULL", QOPND_VALUE, "");
    d.Sort({column.c_str(), "ASC"});
    HGLOBAL select = QryBuildSelect(nullptr, &d.q, TRUE, TRUE, TRUE);
    std::string text = Text(select);
    if (select) GlobalFree(select);
    ASSERT_NE(text, "<null>");
    EXPECT_EQ(Rows(text), std::vector<std::string>{std::to_string(n) + "|row of " + std::to_string(n)}) << text;
  }
  EXPECT_EQ(Rows("SELECT word FROM canary"), std::vector<std::string>{"alive"});
  if (pg()) {
    // Had the column named "lo_create(4242) AS x" run as a call, it would have made a large
    // object; a count of 0 shows that it didn't.
    EXPECT_EQ(Rows("SELECT count(*) FROM pg_largeobject_metadata"), std::vector<std::string>{"0"});
  }
}

// A number is written bare only if the whole value is one: "-1.5e3" stays as it is, "0 OR 1=1"
// becomes a quoted text. With the date flag a readable date is rewritten as year-month-day, and
// anything else is quoted as it stands.
TEST(SelectGenValues, ValuesStandAsOneValue) {
  struct {
    const char* value;
    int type;
    bool date;
    const char* sql;
  } cases[] = {
      {"42", 3, false, "42"},
      {"'42'", 3, false, "42"},
      {"-1.5e3", 7, false, "-1.5e3"},
      {"0 OR 1=1", 3, false, "'0 OR 1=1'"},
      {"O'Neil", 4, false, "'O''Neil'"},
      {"3.2.2001", DBTYPE_DATE, true, "'2001-02-03'"},
      {"x' OR 'a'='a", DBTYPE_DATETIME, true, "'x'' OR ''a''=''a'"},
      {"2001-02-03", DBTYPE_DATE, false, "'2001-02-03'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QryValueSqlText(DBSRV_SQLITE, c.value, c.type, c.date), c.sql) << c.value;
  EXPECT_EQ(QryValueSqlText(DBSRV_POSTGRES, "3.2.2001", DBTYPE_DATE, true), "DATE '2001-02-03'");
}

TEST_P(SelectGen, BuildsFromTheDocumentRecord) {
  QueryDocument doc{};
  Definition d(a_, ServerType());
  doc.tables = d.Names({"EMP", "DEPT"});
  doc.selectedColumns = d.Names({"EMP.NAME", "DEPT.NAME"});
  doc.connectionCursor = a_;
  doc.serverType = WORD(ServerType());
  strcpy(doc.database, "TESTDB");
  // The definition here supplies names and cleanup; the build reads the document record. Sharing
  // the handles lets the destructor free both lists, so the test must not free them itself.
  d.q.tables = doc.tables;  // freed by the definition
  d.q.selectedColumns = doc.selectedColumns;
  HGLOBAL select = QryBuildSelect(nullptr, &doc, TRUE, TRUE, TRUE);
  EXPECT_EQ(Text(select), "SELECT ALL " + d.N("EMP.NAME, DEPT.NAME") + " FROM " + d.N("EMP, DEPT"));
  if (select) GlobalFree(select);
  // The document keeps what the build made.
  EXPECT_TRUE(doc.tableColumnArrays);
  ASSERT_TRUE(doc.effectiveSelectList);
  // Positions in the block count from 1, so the second selected column is at 2.
  EXPECT_EQ(QryStrBlockIndex(doc.effectiveSelectList, d.N("DEPT.NAME").c_str()), 2);
  // Hands what the build stored in the document over to the definition, whose destructor then
  // frees it.
  d.arrays = doc.tableColumnArrays;
  d.effective = doc.effectiveSelectList;
}

// Generating asks nothing of the database: once the columns are resolved, the clauses
// come out the same with the connection gone and no table description kept.
TEST_P(SelectGen, TextIsGeneratedFromTheResolvedColumnsAlone) {
  Definition d(a_, ServerType());
  d.Tables({"EMP", "DEPT"});
  d.Columns({"EMP.NAME", "DEPT.NAME", "EMP.EMPNO"});
  d.Join("EMP", "DEPTNO", "=", "DEPT", "DEPTNO");
  d.Where("EMP.SALARY", ">", QOPND_VALUE, "100", 3);
  d.Sort({"EMP.EMPNO", "DESC", "DEPT.BUDGET", "ASC"});
  auto take = [](HGLOBAL block) {
    std::string s = Text(block);
    if (block) GlobalFree(block);
    return s;
  };
  // The reference text is built while the connection is still there; the clauses built later must
  // add up to it exactly, spaces included.
  std::string whole = take(QryBuildSelect(nullptr, &d.q, TRUE, TRUE, TRUE));
  QrySelectColumns columns;
  ASSERT_TRUE(QryResolveSelectColumns(nullptr, &d.q, &columns));
  // Three selected columns and DEPT.BUDGET, which is only sorted by. EMP.EMPNO is in the sort list
  // too but already selected, so it isn't added again.
  EXPECT_EQ(columns.effective.size(), 4u);  // the sort column joins the select list
  QryFreeTableColumns(d.q);
  // From here on there is neither a cursor nor a column description, so the clause builders can
  // work only from the resolved columns and the lists in q.
  d.q.connectionCursor = 0;
  std::string parts = take(QryBuildSelectList(&d.q, columns)) + take(QryBuildFrom(&d.q, FALSE)) +
                      take(QryBuildWhere(&d.q, FALSE)) + take(QryBuildOrderBy(&d.q));
  EXPECT_EQ(parts, whole);
  EXPECT_NE(whole.find(d.N("BUDGET")), std::string::npos) << whole;
}

TEST_P(SelectGen, MissingTableFailsTheBuild) {
  Definition d(a_, ServerType());
  // Sets the list directly instead of calling Tables(), which would also create an expression
  // context and assert that this worked.
  d.q.tables = d.Names({"EMP", "NOSUCH"});
  d.Columns({"NOSUCH.X"});
  win::automation::ClearMessageBoxes();
  qrytest::Kernel().messages.clear();
  // Prepares the answers before the first build, as each of the two builds is expected to raise
  // one message.
  win::automation::AnswerMessageBox("Tabelle/Ansicht", IDOK, 2);
  EXPECT_EQ(QryBuildSelect(nullptr, &d.q, TRUE, TRUE, TRUE), nullptr);
  // The second definition has no valid table at all, while the first mixes one with the missing
  // one; both must fail with the same message.
  Definition all(a_, ServerType());
  all.q.tables = all.Names({"NOSUCH"});
  EXPECT_EQ(QryBuildSelect(nullptr, &all.q, TRUE, TRUE, TRUE), nullptr);
  // The message goes through the kernel's text service: the recording kernel of these
  // tests, or the real one, which shows it in a message box.
  std::vector<std::pair<std::string, UINT>> shown;
  for (const auto& m : win::automation::MessageBoxesShown()) shown.push_back({m.text, m.style});
  for (const auto& m : qrytest::Kernel().messages)
    if (m.kind != 2) shown.push_back({m.insert, m.style});  // 2: the status line
  // Exactly one message per build, whichever of the two ways it was shown.
  ASSERT_EQ(shown.size(), 2u);
  // The expected text is in Windows-1252, where \xE4 is the German a-umlaut. The escape ends there
  // because the l after it isn't a hex digit.
  std::string expected = "Diese Abfrage bezieht sich auf die Tabelle/Ansicht " + d.N("NOSUCH") +
                         ". Die Datenbank TESTDB enth\xE4lt diese Tabelle/Ansicht nicht.";
  EXPECT_EQ(shown[0].first, expected);
  EXPECT_EQ(shown[1].first, expected);
  EXPECT_EQ(shown[0].second & MB_ICONHAND, UINT(MB_ICONHAND));
}

TEST_P(SelectGen, ColumnResolutionAndTypes) {
  Definition d(a_, ServerType());
  d.q.tables = d.Names({"EMP", "DEPT"});
  std::string table;
  // The return value tells whether the name is unambiguous, not whether it was found. NAME is in
  // both tables and gives false, SALARY gives true with EMP, and the unknown NOWHERE gives true
  // with an empty table, so callers must check the table as well.
  EXPECT_FALSE(QryResolveColumnTable(nullptr, d.q, d.N("NAME").c_str(), table, false, nullptr));
  EXPECT_EQ(table, "");
  EXPECT_TRUE(QryResolveColumnTable(nullptr, d.q, d.N("SALARY").c_str(), table, false, nullptr));
  EXPECT_EQ(table, d.N("EMP"));
  EXPECT_TRUE(QryResolveColumnTable(nullptr, d.q, "NOWHERE", table, false, nullptr));
  EXPECT_EQ(table, "");
  EXPECT_TRUE(QryColumnTable(nullptr, d.q, d.N("DEPT.NAME").c_str(), table));
  EXPECT_EQ(table, d.N("DEPT"));
  struct {
    const char* table;
    const char* column;
    // Type 0 stands for a column that can't be found: NOWHERE is in no table, and LOG isn't among
    // this query's tables.
    int type;
  } types[] = {{"EMP", "EMPNO", 3}, {"EMP", "DEPTNO", 3}, {"EMP", "SALARY", 3}, {"EMP", "RATE", 3},
               {"EMP", "NAME", 4},  {"EMP", "CODE", 4},   {"EMP", "HIRED", 10}, {"DEPT", "FOUNDED", 8},
               {"EMP", "NOTES", 6}, {"EMP", "NOWHERE", 0}, {"LOG", "MSG", 0}};
  for (const auto& t : types) EXPECT_EQ(QryColumnDataType(nullptr, d.q, d.N(t.table).c_str(), d.N(t.column).c_str()), t.type) << t.column;

  // The title list alternates qualified column and title.
  HGLOBAL titles = d.Names({"EMP.NAME", "Employee", "DEPT.NAME", "Department"}, true);
  std::string title;
  EXPECT_TRUE(QryColumnTitle(nullptr, d.q, titles, d.N("EMP.NAME").c_str(), title));
  EXPECT_EQ(title, "Employee");
  EXPECT_TRUE(QryColumnTitle(nullptr, d.q, titles, d.N("DEPT.NAME").c_str(), title));
  EXPECT_EQ(title, "Department");
  EXPECT_FALSE(QryColumnTitle(nullptr, d.q, titles, d.N("NAME").c_str(), title));  // ambiguous
  GlobalFree(titles);

  Definition one(a_, ServerType());
  one.q.tables = one.Names({"EMP"});
  // With a single table no name can be ambiguous, so the answer comes without reading the table's
  // columns, as the next check shows.
  EXPECT_TRUE(QryColumnIsUnique(nullptr, one.q, one.N("NAME").c_str(), nullptr));
  EXPECT_FALSE(*one.q.tableColumnArrays) << "one table needs no description";
  HGLOBAL t2 = one.Names({"EMP.NAME", "Name"}, true);
  // The list holds "EMP.NAME" but the bare NAME still finds its title, since EMP is the only table
  // it can belong to.
  EXPECT_TRUE(QryColumnTitle(nullptr, one.q, t2, one.N("NAME").c_str(), title));
  EXPECT_EQ(title, "Name");
  GlobalFree(t2);
}

// Runs each TEST_P of this suite once per server. SelectGenValues is a plain TEST and runs once,
// as it needs no connection.
INSTANTIATE_TEST_SUITE_P(Both, SelectGen, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
