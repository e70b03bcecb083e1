// The SQL form of expressions. Every formula of the table runs in a SELECT, a WHERE and
// a GROUP BY on an in-memory SQLite database and on a private PostgreSQL server, and must
// give what the evaluator gives for the same row. Also the PostgreSQL text of the rules
// that differ between the servers, the expanded text (flag 0), and lists and ranges as
// the query pastes them.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>

#include "platform/exprlib/tests/test_support.h"
#include "tests/support/pg_server.h"

namespace {

using xevtest::ContextTest;

// Row: AMOUNT 12.5, NAME 'Meier', BORN 1970-05-17 (the fixture's items give the same).
const char* const kFormulas[] = {
    "1 + 2 * 3",
    "7 / 2",
    "-Amount + 2",
    "Amount * 1.19",
    "(Amount - 2) * -(3 - 1)",
    "Name || '-' || Amount",
    "'It''s ' || Name",
    "Born + 31",
    "Born - 17",
    "DATE '1970-06-17' - Born",
    "21.12.2026 14:30 + 1",
    "Name || ' ' || Born",
    "Amount > 10 AND Name = 'Meier'",
    "Amount < 10 OR Name <> 'Meier'",
    "NOT Amount = 12.5",
    "(Amount > 1) + (Amount > 2)",
    "Name LIKE 'M_i%'",
    "Amount IN (1, 12.5)",
    "Amount NOT BETWEEN 10 AND 20",
    "Born BETWEEN 01.01.1970 AND DATE '1970-12-31'",
    "Name IS NULL",
    "Amount IS NOT NULL",
    "CASE WHEN Amount > 20 THEN 'big' WHEN Amount > 10 THEN 'mid' END",
    "Upper(Name) || Lower(Name)",
    "Length(Name)",
    "Substr(Name, 2, 3) || Substr(Name, 4)",
    "Left(Name, 2) || Right(Name, 2) || Right(Name, 0)",
    "'[' || Trim('  a b  ') || LTrim(' a') || RTrim('a ') || ']'",
    "Replace('a-b-c', '-', '+')",
    "Position('ei', Name) * 10 + Position('x', Name)",
    "Abs(-3.25)",
    "Round(Amount / 3, 2)",
    "Round(-2.5)",
    "Trunc(-2.99) + Trunc(2.555, 2)",
    "Floor(-2.5) * 10 + Ceil(2.5)",
    "Mod(-7, 3)",
    "Sign(-4) + Sign(0) * 10",
    "Year(Born) * 10000 + Month(Born) * 100 + Day(Born)",
    "Hour(21.12.2026 14:30) * 100 + Minute(21.12.2026 14:30) + Second(21.12.2026 14:30:07)",
    "Weekday(21.12.2026) * 10 + Weekday(DATE '2026-12-27')",
    "MakeDate(2024, 2, 29)",
    "AddMonths(DATE '2024-01-31', 1)",
    "AddMonths(Born, -13)",
    "ToText(Amount) || ToText(Born)",
    "ToNumber(' 42.5 ') + 1",
    "ToNumber('abc')",
    "ToDate('1970-05-17') - Born",
    "IfNull(Amount, 0) + 1",
    "IfNull(NULL, Name)",
};

// A value the server gave, shown as ContextTest::Eval shows the evaluator's.
std::string Shown(bool null, const std::string& text, WORD type) {
  // Shown must agree with ContextTest::Show, which puts a text buffer in quotes without a check
  // for NULL. A NULL text from the server therefore has to appear as '' here, while a NULL number
  // or date appears as NULL.
  if (null) return type == XEV_TEXT ? "''" : "NULL";
  if (type == XEV_TEXT) return "'" + text + "'";
  // A server gives a plain date as ten characters, while the evaluator's side is always printed
  // with a time of day. So 1970-06-17 becomes 1970-06-17 00:00:00, and a longer text that has its
  // time already passes unchanged.
  if (type == XEV_DATE) return text.size() == 10 ? text + " 00:00:00" : text;
  return text;
}

// Texts and dates must match to the character; only numbers get a tolerance, because the servers
// differ in scale and in binary rounding. For 7 / 2 PostgreSQL may give 3.5000000000000000 against
// the evaluator's 3.5: the strings differ, the parsed values do not. The tolerance is relative
// above 1 and an absolute 1e-9 below it.
bool SameValue(const std::string& a, const std::string& b, WORD type) {
  if (a == b) return true;
  if (type != XEV_NUMBER) return false;
  char* end = nullptr;
  double x = strtod(a.c_str(), &end);
  // Both strings must be numbers to their last character. NULL or an "(SQL error" text stops
  // strtod at once, so neither can pass as 0.
  if (*end) return false;
  double y = strtod(b.c_str(), &end);
  if (*end) return false;
  return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
}

// A server holding the fixture's row in a table T.
class ServerRowTest : public ContextTest {
 protected:
  // The first column of the first row of a SELECT, shown as the evaluator shows values.
  virtual std::string Query(const std::string& sql, WORD type) = 0;

  // Every formula of the table gives there what the evaluator gives, and can be pasted into
  // WHERE and GROUP BY as the query does.
  void ExpectEveryFormulaAsEvaluated() {
    for (const char* f : kFormulas) {
      HEXPR e = Parse(f);
      // A formula that does not parse ends this function and with it the rest of the table; a
      // wrong value below is only recorded and the loop goes on.
      ASSERT_NE(e, nullptr) << f;
      WORD type = XEVGETEXPRESSIONDATATYPE(ctx, e);
      // Both sides come from the same parsed expression, so a difference lies between evaluating
      // and running the SQL, not in the parsing. Amount * 1.19, for example, has to come to 14.875
      // on either side.
      std::string mine = Eval(e), sql = Sql(e);
      std::string theirs = Query("SELECT " + sql + " FROM T", type);
      EXPECT_TRUE(SameValue(mine, theirs, type)) << f << "\n  " << sql << "\n  " << mine << " vs " << theirs;
      // The condition holds for any value, NULL included, so the count says nothing about the
      // result. It shows that the server accepts the text as an operand inside a WHERE, which
      // fails if the text lacks the parentheses it needs there.
      EXPECT_EQ(Query("SELECT count(*) FROM T WHERE " + sql + " IS NULL OR " + sql + " IS NOT NULL",
                      XEV_NUMBER), "1") << sql;
      // One row makes one group whatever its key, so a count of 1 again means only that the text
      // is accepted in this place.
      EXPECT_EQ(Query("SELECT count(*) FROM T GROUP BY " + sql, XEV_NUMBER), "1") << sql;
      XEVDESTROYEXP(ctx, e);
    }
  }
};

class SqliteTextTest : public ServerRowTest {
 protected:
  // ContextTest::SetUp passes this to XEVCREATEEC, so the override decides the dialect that Sql
  // writes.
  WORD Server() const override { return XEV_SERVER_SQLITE; }
  void SetUp() override {
    ContextTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Names stand unquoted because SQLite compares them without regard to case: Amount in the
    // generated text finds AMOUNT. BORN is ISO text, the form that strftime and julianday in the
    // generated SQL can read.
    Exec("CREATE TABLE T (AMOUNT NUMERIC, NAME TEXT, BORN TEXT)");
    Exec("INSERT INTO T VALUES (12.5, 'Meier', '1970-05-17')");
  }
  void TearDown() override {
    // Query finalizes its statement before it returns, so none is left open that would make
    // sqlite3_close refuse.
    sqlite3_close(db);
    ContextTest::TearDown();
  }
  // The ASSERT leaves only Exec itself; SetUp carries on with its next statement after a failure.
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  // An error or a missing row comes back as text in parentheses instead of stopping the test. The
  // comparison in the caller then fails and prints the server's message next to the formula.
  std::string Query(const std::string& sql, WORD type) override {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      return std::string("(SQL error: ") + sqlite3_errmsg(db) + ")";
    std::string out = "(no row)";
    if (sqlite3_step(st) == SQLITE_ROW) {
      bool null = sqlite3_column_type(st, 0) == SQLITE_NULL;
      // The text belongs to the statement and is gone after sqlite3_finalize, so Shown has to copy
      // it into a string first. For NULL the column pointer is null, hence the empty string in its
      // place.
      out = Shown(null, null ? "" : reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), type);
    }
    sqlite3_finalize(st);
    return out;
  }

  sqlite3* db = nullptr;
};

TEST_F(SqliteTextTest, EveryFormulaGivesTheEvaluatorsValueOnSqlite) {
  ExpectEveryFormulaAsEvaluated();
}

TEST_F(SqliteTextTest, ListsRangesAndNamedFormulasAsTheQueryPastesThem) {
  // Neither form is a value by itself, so the SQL text has no parentheses around the whole and the
  // query supplies what IN and BETWEEN need. With Amount 12.5 the list matches by its second
  // entry, and the range runs from 10 to 25.
  HEXPR list = Parse("1, Amount, 3");
  HEXPR range = Parse("10 AND Amount * 2");
  EXPECT_EQ(Sql(list), "1, Amount, 3");
  EXPECT_EQ(Sql(range), "10 AND (Amount * 2)");
  EXPECT_EQ(Query("SELECT count(*) FROM T WHERE AMOUNT IN (" + Sql(list) + ")", XEV_NUMBER), "1");
  EXPECT_EQ(Query("SELECT count(*) FROM T WHERE AMOUNT BETWEEN " + Sql(range), XEV_NUMBER), "1");
  // The named formula is registered before the one that calls it. Twice() is then replaced by its
  // own text in parentheses, so that the + 1 outside cannot bind into it.
  Parse("Amount * 2", "Twice");
  HEXPR user = Parse("Twice() + 1");
  EXPECT_EQ(Sql(user), "((Amount * 2) + 1)");
  char expanded[128];
  XEVGETEXTENDEDTEXT(ctx, user, XEV_EXT_EXPANDED, sizeof expanded, expanded);
  EXPECT_STREQ(expanded, "(Amount * 2) + 1");
  // 18 is the number of characters in "((Amount * 2) + 1)" without the closing zero, so a caller
  // has to add one byte for the buffer.
  EXPECT_EQ(XEVGETEXTENDEDTEXTLENGTH(ctx, user, XEV_EXT_SQL), 18);
}

// Parameter keywords are the server's own words: written as they are, typed as given.
TEST_F(SqliteTextTest, ParameterKeywordsStandAsTheServerWritesThem) {
  EXPRITEM keyword{};
  keyword.kind = XEV_KEYWORD;
  keyword.type = XEV_DATE;
  strcpy(keyword.name, "CURRENT_DATE");
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(ctx, &keyword));
  // The formula writes the keyword in small letters and the SQL below has the spelling of the
  // registered item, so the lookup ignores case and the output follows the item.
  HEXPR e = Parse("Year(current_date) - Year(Born)");
  EXPECT_EQ(Sql(e), "(CAST(strftime('%Y', CURRENT_DATE) AS INTEGER) - CAST(strftime('%Y', Born) AS INTEGER))");
  // The value depends on the year in which the test runs, so only the absence of an error is
  // checked. rfind with position 0 returns 0 exactly when the result begins with "(SQL", the start
  // of Query's error text.
  EXPECT_NE(Query("SELECT " + Sql(e) + " FROM T", XEV_NUMBER).rfind("(SQL", 0), 0u);
  EXPECT_FALSE(XEVISEXPRESSIONSIMPLEINPUT(ctx, Parse("CURRENT_DATE")));
}

TEST_F(SqliteTextTest, DateConstantsFollowTheServersPicturesAndWraps) {
  HEXPR d = Parse("21.12.2026 + 1");
  // The CASE keeps the kind of the operand: '2026-12-21' has ten characters, so the sum is written
  // as a date only, while a longer text would get the picture with the time.
  EXPECT_EQ(Sql(d), "strftime(CASE WHEN length('2026-12-21') > 10 THEN '%Y-%m-%d %H:%M:%S' ELSE "
                    "'%Y-%m-%d' END, julianday('2026-12-21') + 1)");
  XEVSETDATEPICTURE(ctx, "dd.MM.yyyy", "yyyy-MM-dd'T'HH:mm", "HH.mm");
  // The arguments stand for date, date with time, and time. The date wrap brings its own quotes,
  // the null one leaves the plain quoted literal, and the time wrap has no quotes, which is why
  // TIME(07.05) below shows none.
  XEVSETDATECONVERT(ctx, "{d '%s'}", nullptr, "TIME(%s)", 1);
  EXPECT_EQ(Sql(Parse("21.12.2026")), "{d '21.12.2026'}");
  EXPECT_EQ(Sql(Parse("21.12.2026 07:05")), "'2026-12-21T07:05'");
  // The three quotes open a literal part and put one quote into it, giving the text 2026'x, and
  // SQL needs that quote doubled. The null pictures change nothing: the time further down still
  // follows HH.mm.
  XEVSETDATEPICTURE(ctx, nullptr, "yyyy'''x", nullptr);
  EXPECT_EQ(Sql(Parse("21.12.2026 07:05")), "'2026''x'");
  EXPECT_EQ(Sql(Parse("TIME '07:05'")), "TIME(07.05)");
}

class PostgresTextTest : public ContextTest {
 protected:
  // These tests compare SQL text only, so they need a context for the dialect but no running
  // server.
  WORD Server() const override { return XEV_SERVER_POSTGRES; }
};

class PostgresRunTest : public ServerRowTest {
 protected:
  WORD Server() const override { return XEV_SERVER_POSTGRES; }
  void SetUp() override {
    ServerRowTest::SetUp();
    auto& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.ok()) << server.error();
    conn = PQconnectdb(server.ConnInfo().c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    // Shown recognises a plain date by its ten characters, as in 1970-05-17; another DateStyle
    // would break that and the comparison with the evaluator.
    Exec("SET DateStyle = ISO, YMD");
    // Dropping a table that does not exist raises a notice, and this setting keeps it out of the
    // test output.
    Exec("SET client_min_messages = warning");
    Exec("DROP TABLE IF EXISTS T");
    // The items' names exactly, as a table made with quoted names has them.
    Exec("CREATE TABLE T (\"Amount\" NUMERIC, \"Name\" TEXT, \"Born\" DATE)");
    Exec("INSERT INTO T VALUES (12.5, 'Meier', DATE '1970-05-17')");
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at an ASSERT, and conn is still null if the server did
    // not start.
    if (conn) PQfinish(conn);
    ServerRowTest::TearDown();
  }
  void Exec(const char* sql) {
    PGresult* r = PQexec(conn, sql);
    // PGRES_COMMAND_OK is the status of a statement without a result set, so a SELECT has to go
    // through Query. EXPECT instead of ASSERT lets PQclear run after a failure too.
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn);
    PQclear(r);
  }
  std::string Query(const std::string& sql, WORD type) override {
    PGresult* r = PQexec(conn, sql.c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) out = std::string("(SQL error: ") + PQerrorMessage(conn) + ")";
    else if (PQntuples(r) == 0) out = "(no row)";
    else out = Shown(PQgetisnull(r, 0, 0), PQgetvalue(r, 0, 0), type);
    // PQgetvalue points into the result, so this may come only after out holds its copy. For NULL
    // libpq returns an empty string there, so no separate guard is needed as on SQLite.
    PQclear(r);
    return out;
  }
  PGconn* conn = nullptr;
};

TEST_F(PostgresRunTest, EveryFormulaGivesTheEvaluatorsValueOnPostgres) {
  ExpectEveryFormulaAsEvaluated();
}

TEST_F(PostgresTextTest, FormulasInPostgresSql) {
  // A condition used as a value becomes 1 or 0 by two WHEN branches; when it is unknown neither
  // applies and the result is NULL. Inside a CASE the bare condition is enough, and a number there
  // is compared with 0. The cast in 7 / 2 prevents integer division, which would give 3, and the
  // difference of two dates is turned from seconds into days by 86400.
  struct {
    const char* formula;
    const char* sql;
  } cases[] = {
      {"7 / 2", "(CAST(7 AS NUMERIC) / 2)"},
      {"Amount > 10 AND Name = 'x'", "CASE WHEN ((\"Amount\" > 10) AND (\"Name\" = 'x')) THEN 1 WHEN NOT ((\"Amount\" > 10) AND (\"Name\" = 'x')) THEN 0 END"},
      {"CASE WHEN Amount AND 1 THEN 'y' END", "CASE WHEN ((\"Amount\" <> 0) AND (1 <> 0)) THEN 'y' END"},
      {"(Amount > 1) + 1", "((CASE WHEN (\"Amount\" > 1) THEN 1 WHEN NOT (\"Amount\" > 1) THEN 0 END) + 1)"},
      {"Name || Amount", "(\"Name\" || CAST(\"Amount\" AS TEXT))"},
      {"Born + 1", "(CAST(\"Born\" AS TIMESTAMP) + 1 * INTERVAL '1 day')"},
      {"Born - DATE '2026-01-01'", "(EXTRACT(EPOCH FROM (CAST(\"Born\" AS TIMESTAMP) - CAST((DATE '2026-01-01') AS TIMESTAMP))) / 86400)"},
      {"21.12.2026 14:30", "TIMESTAMP '2026-12-21 14:30:00'"},
      {"TIME '08:15'", "TIME '08:15:00'"},
      {"Name IS NULL", "CASE WHEN (\"Name\" IS NULL OR \"Name\" = '') THEN 1 WHEN NOT (\"Name\" IS NULL OR \"Name\" = '') THEN 0 END"},
      {"Round(Amount, 2)", "round(CAST(\"Amount\" AS NUMERIC), CAST(2 AS INTEGER))"},
      {"Substr(Name, 2)", "substr(\"Name\", CAST(2 AS INTEGER))"},
      {"Year(Born)", "CAST(EXTRACT(YEAR FROM \"Born\") AS INTEGER)"},
      {"CASE WHEN Amount THEN 'y' ELSE 'n' END", "CASE WHEN (\"Amount\" <> 0) THEN 'y' ELSE 'n' END"},
      {"Today() - 1", "(CAST(CURRENT_DATE AS TIMESTAMP) - 1 * INTERVAL '1 day')"},
      {"\"Amount\" * 2", "(\"Amount\" * 2)"},
  };
  for (auto& c : cases) {
    HEXPR e = Parse(c.formula);
    EXPECT_EQ(Sql(e), c.sql) << c.formula;
  }
}

}  // namespace
