// The capability table's answers hold on the engines: every column type's DDL creates a
// column that describes back as that type, and the join and constant formats run.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/exprlib/exprlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "tests/support/api_fixture.h"

using namespace orvek_test;
using V = std::vector<std::string>;

namespace {

using Capabilities = ApiTest;

// A name is quoted only where the server would read it as something else.
TEST(QuoteName, EachServerQuotesWhatItWouldReadOtherwise) {
  struct {
    const char* name;
    const char* sqlite;
    const char* pg;
  } cases[] = {
      {"orders", "orders", "orders"},
      {"ORDERS", "ORDERS", "\"ORDERS\""},
      {"gr\xD6sse", "gr\xD6sse", "gr\xD6sse"},  // PostgreSQL folds ASCII letters only
      {"GR\xD6SSE", "GR\xD6SSE", "\"GR\xD6SSE\""},
      {"_x$1", "_x$1", "_x$1"},
      {"1st", "\"1st\"", "\"1st\""},
      {"sp ace", "\"sp ace\"", "\"sp ace\""},
      {"a\"b", "\"a\"\"b\"", "\"a\"\"b\""},
      {"it's", "\"it's\"", "\"it's\""},
      {"select", "\"select\"", "\"select\""},
      {"Order", "\"Order\"", "\"Order\""},
      {"f(x)", "\"f(x)\"", "\"f(x)\""},
      {"", "\"\"", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SrvQuotedName(1, c.name), c.sqlite) << c.name;
    EXPECT_EQ(SrvQuotedName(2, c.name), c.pg) << c.name;
  }
  EXPECT_EQ(SrvQuotedPath(2, "public.ORDERS.id"), "public.\"ORDERS\".id");
  char small[4];
  EXPECT_EQ(SRVCAPQUOTENAME(2, "ORDERS", small, sizeof small), -1);
}

TEST_P(Capabilities, EveryColumnTypeCreatesAndDescribesBack) {
  int n = SRVCAPQUERYSERVERINT(GetParam(), 4);
  const SrvColTypeInfo* types = SRVCAPQUERYCOLTYPEINFO(GetParam());
  ASSERT_GT(n, 0);
  ASSERT_TRUE(types);
  // As the catalog's create dialog writes it.
  std::string ddl = "CREATE TABLE ALLTYPES ( ";
  for (int i = 0; i < n; ++i) {
    const SrvColTypeInfo& t = types[i];
    ddl += "C" + std::to_string(i) + " " + (t.ddlName[0] ? t.ddlName : t.displayName);
    if (t.typeCode == DBTYPE_DECIMAL) ddl += " (" + std::to_string(t.maxLength) + "," + std::to_string(t.maxScale / 2) + ")";
    else if (t.lengthRule == 1) ddl += " (" + std::to_string(t.maxLength) + ")";
    ddl += i + 1 < n ? ", " : ")";
    EXPECT_EQ(SRVCAPCOLTYPEINFOFORTYPE(GetParam(), t.typeCode), &t);
  }
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, ddl.c_str())) << ddl << ": " << LastError(a_);
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, a_, "SELECT * FROM ALLTYPES", 0);
  ASSERT_TRUE(cols);
  ASSERT_EQ(TBLCOLARRAYSIZE(cols), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(TBLCOLARRAYDREF(cols, i)->type, types[i].typeCode) << types[i].displayName;
  DBTLDUMPCOLUMNARRAY(cols);
  // The catalog lists each type under its display name.
  V rows = Rows("CATALOG COLUMN TBNAME = ALLTYPES SELECT COLTYPE ORDER BY COLNO");
  ASSERT_EQ(static_cast<int>(rows.size()), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(rows[i], types[i].displayName);
}

TEST_P(Capabilities, JoinAndConstantFormatsRun) {
  int st = GetParam();
  ASSERT_TRUE(SRVCAPQUERYSERVERBOOL(st, 1));  // outer joins offered
  char left[128], right[128];
  // String 9 serves a join whose left table is the optional side, string 10 one whose right
  // table is: either way EMP is optional here and every department is kept.
  snprintf(left, sizeof left, SRVCAPQUERYSERVERSTR(st, 9), "EMP", "DEPTNO", "=", "DEPT", "DEPTNO");
  snprintf(right, sizeof right, SRVCAPQUERYSERVERSTR(st, 10), "DEPT", "DEPTNO", "=", "EMP", "DEPTNO");
  V want = {"Empty|NULL", "Sales|Ada", "Sales|Bert", "Stock|Cleo"};
  EXPECT_EQ(Rows(std::string("SELECT ALL DEPT.NAME, EMP.NAME FROM DEPT, EMP WHERE ") + left + " ORDER BY 1, 2"), want);
  EXPECT_EQ(Rows(std::string("SELECT ALL DEPT.NAME, EMP.NAME FROM EMP, DEPT WHERE ") + right + " ORDER BY 1, 2"), want);
  char cond[200];
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 13), "2000-01-01");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM DEPT WHERE FOUNDED > ") + cond), V{"Sales"});
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 0), "2020-01-02 08:30:00");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM EMP WHERE HIRED = ") + cond), V{"Ada"});
  snprintf(cond, sizeof cond, SRVCAPQUERYSERVERSTR(st, 14), "23:59:59");
  EXPECT_EQ(Rows(std::string("SELECT NAME FROM EMP WHERE START = ") + cond), V{"Cleo"});
  // The update probe's literals compile against each type.
  const char* probe[] = {SRVCAPQUERYSERVERSTR(st, 4), SRVCAPQUERYSERVERSTR(st, 5), SRVCAPQUERYSERVERSTR(st, 6)};
  const char* cols[] = {"FOUNDED", "START", "HIRED"};
  const char* table[] = {"DEPT", "EMP", "EMP"};
  for (int i = 0; i < 3; ++i) {
    std::string u = std::string("UPDATE ") + table[i] + " SET " + cols[i] + " = '" + probe[i] + "'";
    EXPECT_TRUE(DBSCOMPILE(nullptr, a_, u.c_str(), 0)) << u;
  }
  // Server functions and keywords are well-formed and the functions exist.
  char text[128];
  for (int i = 0; SRVCAPQUERYFUNCTIONSTR(st, i, text); ++i) {
    std::string f = text;
    std::string name = f.substr(0, f.find(','));
    int commas = 0;
    for (char c : f) commas += c == ',';
    EXPECT_TRUE(commas >= 5 && commas % 2 == 1) << f;
  }
  for (int i = 0; SRVCAPQUERYPARMKEYWORDSTR(st, i, text); ++i) {
    std::string k = text;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DEPT WHERE " + k.substr(0, k.find(',')) + " IS NOT NULL"), V{"3"}) << k;
  }
  EXPECT_STREQ(SRVCAPQUERYSERVERSTR(99, 9), "");
  EXPECT_FALSE(SRVCAPQUERYSERVERBOOL(99, 1));
}

// The query's reading of a server function or keyword text into an item record: the
// name, then value type, item class, argument count, two reserved words, then (kind,
// type) per argument as long as text remains.
EXPRITEM ItemFromText(const char* text, WORD kind) {
  EXPRITEM item{};
  item.kind = kind;
  char token[XEV_MAX_NAME + 1];
  int pos = ToolsNextToken(text, ",", ",", token, sizeof token);
  snprintf(item.name, sizeof item.name, "%s", token);
  WORD numbers[5 + 2 * XEV_MAX_ARGS] = {};
  int count = 0;
  for (int step; count < static_cast<int>(std::size(numbers)) &&
                 (step = ToolsNextToken(text + pos, ",", ",", token, sizeof token)) != 0;
       pos += step)
    numbers[count++] = static_cast<WORD>(ToolsTextToInt(token));
  item.type = numbers[0];
  if (kind == XEV_FUNCTION) {
    item.itemClass = numbers[1];
    item.argCount = numbers[2];
    item.flags[0] = numbers[3];
    item.flags[1] = numbers[4];
    for (int a = 0; a < XEV_MAX_ARGS; ++a) item.args[a] = {numbers[5 + 2 * a], numbers[6 + 2 * a], 0};
  }
  return item;
}

// A query's expression context over DEPT, built from the server's own lists: every
// function and keyword is taken, and formulas using them run as the SQL written for
// the server.
TEST_P(Capabilities, ServerFunctionsAndKeywordsServeTheExpressionLibrary) {
  int st = GetParam();
  HEXPRCTX ctx = XEVCREATEEC(nullptr, nullptr, nullptr, static_cast<WORD>(SRVCAPQUERYSERVERINT(st, 3)));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(SRVCAPQUERYSERVERINT(st, 3) & XEV_SERVER_MASK, st == 1 ? XEV_SERVER_SQLITE : XEV_SERVER_POSTGRES);
  char text[128];
  int functions = 0, keywords = 0;
  for (; SRVCAPQUERYFUNCTIONSTR(st, functions, text); ++functions) {
    EXPRITEM item = ItemFromText(text, XEV_FUNCTION);
    EXPECT_TRUE(XEVADDEXPRESSIONITEM(ctx, &item)) << text;
  }
  for (; SRVCAPQUERYPARMKEYWORDSTR(st, keywords, text); ++keywords) {
    EXPRITEM item = ItemFromText(text, XEV_KEYWORD);
    EXPECT_TRUE(XEVADDEXPRESSIONITEM(ctx, &item)) << text;
  }
  EXPECT_GT(functions, 10);
  EXPECT_GE(keywords, 3);
  const std::pair<const char*, WORD> columns[] = {
      {"DEPTNO", XEV_NUMBER}, {"NAME", XEV_TEXT}, {"BUDGET", XEV_NUMBER}, {"FOUNDED", XEV_DATE}};
  for (auto [name, type] : columns) {
    EXPRITEM item{};
    item.kind = XEV_NAMEDITEM;
    item.type = type;
    // Items are the catalogue's names, exact: PostgreSQL lists the fixture's in lower
    // case; the formulas name them without regard to case.
    snprintf(item.name, sizeof item.name, "%s", name);
    if (st == 2)
      for (char* p = item.name; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    ASSERT_TRUE(XEVADDEXPRESSIONITEM(ctx, &item));
  }
  struct Case {
    const char* formula;
    WORD type;
    const char* clause;  // "SELECT" (the formula as the column) or "WHERE" (its value as the condition)
    V rows;
  };
  const Case cases[] = {
      {"UPPER(NAME) || '-' || LENGTH(NAME)", XEV_TEXT, "SELECT", {"SALES-5", "STOCK-5", "EMPTY-5"}},
      {"SUBSTR(REPLACE(LOWER(NAME), 'e', 'E'), 2, 3)", XEV_TEXT, "SELECT", {"alE", "toc", "mpt"}},
      {"COALESCE(NAME, 'none') || TRIM('  x ')", XEV_TEXT, "SELECT", {"Salesx", "Stockx", "Emptyx"}},
      {"ROUND(COALESCE(BUDGET, -1), 0) + ABS(-2)", XEV_NUMBER, "SELECT", {"1003", "1", "2"}},
      {"COUNT(NAME) * 100 + SUM(DEPTNO) + AVG(DEPTNO)", XEV_NUMBER, "SELECT", {"380"}},
      {"MIN(FOUNDED)", XEV_DATE, "SELECT", {"1999-12-31"}},
      {"MAX(NAME)", XEV_TEXT, "SELECT", {"Stock"}},
      {"FOUNDED < CURRENT_DATE AND CURRENT_DATE - FOUNDED > 1000", XEV_NUMBER, "WHERE", {"Sales", "Empty"}},
  };
  for (const Case& c : cases) {
    EXPRERROR error{};
    WORD type = 0xFFFF;
    HEXPR e = XEVPARSESTRING(ctx, c.formula, nullptr, &error, &type);
    ASSERT_TRUE(e) << c.formula << ": " << error.message;
    EXPECT_EQ(type, c.type) << c.formula;
    char sql[1000];
    ASSERT_GT(XEVGETEXTENDEDTEXT(ctx, e, XEV_EXT_SQL, sizeof sql, sql), 0) << c.formula;
    std::string select = std::string(c.clause) == "WHERE"
                             ? std::string("SELECT NAME FROM DEPT WHERE ") + sql + " = 1 ORDER BY DEPTNO"
                             : std::string("SELECT ") + sql + " FROM DEPT" +
                                   (XEVISAGGREGATEUSED(ctx, e) ? "" : " ORDER BY DEPTNO");
    EXPECT_EQ(Rows(select), c.rows) << c.formula << "\n" << select;
  }
  // A keyword only one server has is a name the other does not know.
  EXPRERROR error{};
  HEXPR user = XEVPARSESTRING(ctx, "USER || ''", nullptr, &error, nullptr);
  if (pg()) {
    ASSERT_TRUE(user) << error.message;
    char sql[200];
    XEVGETEXTENDEDTEXT(ctx, user, XEV_EXT_SQL, sizeof sql, sql);
    EXPECT_EQ(Rows(std::string("SELECT ") + sql + " FROM DEPT WHERE DEPTNO = 10"), V{"postgres"});
  } else {
    EXPECT_FALSE(user);
    EXPECT_EQ(error.code, XEVERR_UNKNOWNNAME);
  }
  XEVDESTROYEC(ctx);
}

INSTANTIATE_TEST_SUITE_P(Both, Capabilities,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres), EngineName);

}  // namespace
