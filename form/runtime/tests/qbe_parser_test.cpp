// Query-by-example conditions: typed texts read into condition entries or refused with the
// offending range, under German and English number settings; and the conditions as the
// SELECT builder writes and binds them, with the rows they find on SQLite and PostgreSQL.
#include "form/runtime/qbe_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/runtime/sqle_statement.h"
#include "platform/toolslib/toolslib.h"
#include "tests/support/api_fixture.h"

namespace {

using V = std::vector<std::string>;

// "kind|value|operator|connector" per entry, or "error code start length".
std::string Parsed(BYTE type, const std::string& text) {
  // Starts zeroed, because the check after a successful parse expects the code to be 0.
  QbeError error{};
  QbeConditionList list = QbeParseCondition(text.c_str(), &error, type);
  // A null list is the sign of a refusal; only then are the code and the range of the error
  // meaningful here.
  if (!list)
    return "error " + std::to_string(error.code) + " " + std::to_string(error.start) + " " +
           std::to_string(error.length);
  std::string out;
  EXPECT_EQ(error.code, 0);
  for (SHORT i = 0; i < static_cast<SHORT>(HIWORD(FormArrayInfo(list))); ++i) {
    auto* c = static_cast<SqleCondition*>(FormArrayAt(list, i));
    EXPECT_EQ(c->form, 1);
    // The number in front is the kind of the value as it was typed, not the column's type: "42"
    // for a character column gives 3, as a number does. Entries are separated by semicolons.
    out += (i ? ";" : "") + std::to_string(c->dataType) + "|" + c->value + "|" + c->op + "|" + c->connector;
  }
  // The list belongs to the caller. The texts were copied into the result before, so nothing
  // points into it any more.
  QbeFreeConditionList(list);
  return out;
}

// The expected text has the format that Parsed returns, for entries and errors alike.
struct Case {
  BYTE type;
  std::string text;
  std::string expected;
};

void Expect(const std::vector<Case>& cases) {
  // The type is a BYTE, which a stream would print as a character, hence the int.
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.type, c.text), c.expected) << int(c.type) << " " << c.text;
}

class QbeParse : public ::testing::Test {
 protected:
  void SetUp() override {
    // Moves the configuration under the test's temporary directory before the profile is first
    // written.
    setenv("ORVEK_CONFIG_HOME", (orvek_test::TestTmp() + "/config").c_str(), 1);
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
    ToolsIntlInfo intl;
    ToolsGetIntlInfo(&intl);
  }
  // Removes the separators a test may have set, so that the next test starts from the defaults
  // again.
  void TearDown() override {
    WriteProfileString("intl", nullptr, nullptr);
    ToolsIntlInfo intl;
    ToolsGetIntlInfo(&intl);
  }
};

TEST_F(QbeParse, TextsReadIntoConditionsOrRefusedWhereTheyFail) {
  std::string numbers;
  // One number more than a condition text may hold. Each takes two characters, so the 101st starts
  // at 100 * 2 = 200, which is the range the refusal "122 200 1" names.
  for (int i = 0; i < 101; ++i) numbers += "1 ";
  // Words that follow each other without operator or connector become conditions of their own with
  // = and AND. So x' OR '1'='1 reads as x, the quoted " OR ", 1, the quoted "=" and 1: five
  // values, and no OR connector. A range counts from the start of the whole text and includes
  // quotes: in "5 OR 'x'" it is 5 and 3. Where something is still expected at the end, the length
  // is 0, as in "abc AND" with 7 and 0.
  Expect({
      // Texts: a wildcard makes LIKE; LIKE without one gets "%" behind, with a connector too.
      {DBTYPE_VARCHAR, "abc", "4|abc|=|AND"},
      {DBTYPE_VARCHAR, "ab%", "4|ab%|LIKE|AND"},
      {DBTYPE_VARCHAR, "LIKE ab", "4|ab%|LIKE|AND"},
      {DBTYPE_VARCHAR, "like a_b", "4|a_b|like|AND"},
      {DBTYPE_VARCHAR, "Ke% or LIKE Mi", "4|Ke%|LIKE|AND;4|Mi%|LIKE|or"},
      {DBTYPE_VARCHAR, "M*", "4|M*|=|AND"},
      {DBTYPE_CHAR, "42", "3|42|=|AND"},
      // Numbers, connectors and operators as typed, minus signs before the number.
      {DBTYPE_INTEGER, "> 5 AND < 10", "3|5|>|AND;3|10|<|AND"},
      {DBTYPE_INTEGER, "5 OR 7", "3|5|=|AND;3|7|=|OR"},
      {DBTYPE_INTEGER, "-5 or >= - 5 And != -6", "3|-5|=|AND;3|-5|>=|or;3|-6|!=|And"},
      {DBTYPE_DECIMAL, "1.234,50", "3|1.234,50|=|AND"},
      {DBTYPE_DECIMAL, "1,5 OR ,5", "3|1,5|=|AND;3|,5|=|OR"},
      // Quoted texts lose their quotes; a doubled quote stands for one; SQL in a value stays
      // a value.
      {DBTYPE_VARCHAR, "'O''Neil'", "4|O'Neil|=|AND"},
      {DBTYPE_VARCHAR, "\"x' OR 'a'='a\"", "4|x' OR 'a'='a|=|AND"},
      {DBTYPE_VARCHAR, "x' OR '1'='1", "4|x|=|AND;4| OR |=|AND;3|1|=|AND;4|=|=|AND;3|1|=|AND"},
      {DBTYPE_VARCHAR, "''", "4||=|AND"},
      // Letters beyond ASCII belong to the word; other such characters are words of their own.
      {DBTYPE_VARCHAR, "M\xFCller", "4|M\xFCller|=|AND"},
      {DBTYPE_VARCHAR, "'M\xFCller L\xFC'", "4|M\xFCller L\xFC|=|AND"},
      {DBTYPE_VARCHAR, "\xA7x", "4|\xA7|=|AND;4|x|=|AND"},
      // Dates and times.
      {DBTYPE_DATE, "11.4.2010", "8|11.4.2010|=|AND"},
      {DBTYPE_DATE, ">= 1.4.2010 AND < 1. Mai 2010", "8|1.4.2010|>=|AND;8|1. Mai 2010|<|AND"},
      {DBTYPE_DATETIME, "11.4.2010 10:30", "8|11.4.2010 10:30|=|AND"},
      {DBTYPE_TIME, "< 10:30", "8|10:30|<|AND"},
      // Refusals with the range of the offending text.
      {DBTYPE_INTEGER, "abc", "error 127 0 3"},
      {DBTYPE_DATE, "5 OR 'x'", "error 127 5 3"},
      {DBTYPE_VARCHAR, "(abc)", "error 109 0 1"},
      {DBTYPE_VARCHAR, "a, b", "error 109 1 1"},
      {DBTYPE_INTEGER, "> < 5", "error 109 2 1"},
      {DBTYPE_INTEGER, "<> 5", "error 109 1 1"},
      {DBTYPE_INTEGER, "- > 5", "error 109 2 1"},
      {DBTYPE_VARCHAR, "'abc", "error 109 0 1"},
      {DBTYPE_VARCHAR, "abc AND", "error 109 7 0"},
      {DBTYPE_VARCHAR, "  ", "error 109 2 0"},
      {DBTYPE_DATE, "31.2.2010", "error 123 0 9"},
      {DBTYPE_DATE, ">= 11.4.2010 AND 31.2.2010", "error 123 17 9"},
      {DBTYPE_VARCHAR, std::string(254, 'a'), "4|" + std::string(254, 'a') + "|=|AND"},
      {DBTYPE_VARCHAR, "x " + std::string(255, 'a'), "error 112 2 255"},
      {DBTYPE_INTEGER, numbers, "error 122 200 1"},
  });
}

// The separators decide what a number is. "1,5" is one and a half under the German settings; here
// the comma separates thousands, is not followed by three digits, and is refused at position 1.
// "1,234.5" passes.
TEST_F(QbeParse, NumbersFollowTheSettings) {
  WriteProfileString("intl", "sDecimal", ".");
  WriteProfileString("intl", "sThousand", ",");
  ToolsIntlInfo intl;
  ToolsGetIntlInfo(&intl);
  Expect({
      {DBTYPE_DECIMAL, "1.5", "3|1.5|=|AND"},
      {DBTYPE_DECIMAL, "1,234.5", "3|1,234.5|=|AND"},
      {DBTYPE_DECIMAL, "1,5", "error 109 1 1"},
  });
}

TEST(QbeDde, ItemSplitAtTheFirstComma) {
  std::string field, condition;
  // Only the first comma separates, so those inside the condition stay in it. Just the closing
  // ")]" of the item is taken off, and the bracket that ends the IN list remains.
  ASSERT_TRUE(QbeSplitDdeItem("[SetQBEText(LASTNAME,IN ('A','B'))]", &field, &condition));
  EXPECT_EQ(field, "LASTNAME");
  EXPECT_EQ(condition, "IN ('A','B')");
  // An item without its closing ")]" is still split; one without a comma, as below, is refused.
  ASSERT_TRUE(QbeSplitDdeItem("[SetQBEText(LASTNAME,Ke%", &field, &condition));
  EXPECT_EQ(condition, "Ke%");
  EXPECT_FALSE(QbeSplitDdeItem("[SetQBEText(LASTNAME)]", &field, &condition));
}

// The parsed conditions as the collector hands them to the SELECT builder: the column's
// table, name and data type filled in.
struct Definition {
  // Each text is a zero-separated list made by List. The statement gets pointers to them, so a
  // Definition must outlive the statement that uses it.
  std::string tables, columns, order;
  FormArray conditions = nullptr;
};

// Puts a zero behind each item and one more behind the last. STAFF.NAME and ASC give 10 + 1 + 3 +
// 1 + 1 = 16 bytes, so readers need the string's size, not strlen.
std::string List(const V& items) {
  std::string out;
  for (const std::string& i : items) out += i + '\0';
  return out + '\0';
}

// Answers the statement's questions to its owner. The data parameter is the Definition passed in
// the statement's description, and for SQLEN_GETDEFINITION p1 is the structure to fill. Other
// notifications get 0, except the binding of a column, which gets 1.
LRESULT Owner(SqleStatement*, LPARAM data, WORD notification, LPARAM p1, LPARAM) {
  if (notification == SQLEN_BINDCOLUMN) return 1;
  if (notification != SQLEN_GETDEFINITION) return 0;
  auto* d = reinterpret_cast<Definition*>(data);
  auto* out = reinterpret_cast<SqleDefinition*>(p1);
  out->tables = d->tables.data();
  out->tablesLength = static_cast<WORD>(d->tables.size());
  out->columns = d->columns.data();
  out->columnsLength = static_cast<WORD>(d->columns.size());
  out->order = d->order.data();
  out->orderLength = static_cast<WORD>(d->order.size());
  out->conditions = d->conditions;
  // This is the size of the array's memory block, not the number of conditions.
  out->conditionsLength = static_cast<WORD>(FormHeapBlockSize(d->conditions));
  return 1;
}

class QbeQuery : public orvek_test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
    ToolsIntlInfo intl;
    ToolsGetIntlInfo(&intl);
    for (const char* sql : {"CREATE TABLE STAFF (NAME VARCHAR(20), SALARY DECIMAL(9,2), HIRED DATE)",
                            "INSERT INTO STAFF VALUES ('Miller', 3500, '2010-04-11')",
                            "INSERT INTO STAFF VALUES ('Meyer', 1234.5, '2011-01-03')",
                            "INSERT INTO STAFF VALUES ('O''Neil', 1.5, '2009-12-31')",
                            "INSERT INTO STAFF VALUES ('Kent', 2800, '2010-04-11')"})
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql)) << sql << ": " << LastError(a_);
    // The statements under test run over a connection of their own, added below, so the rows must
    // be committed before they can be found there.
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, pg() ? "postgres" : "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
  }
  void TearDown() override {
    SqleRemoveConnection(connection_);
    ApiTest::TearDown();
  }
  // PostgreSQL folds unquoted names to lower case, and the table is created with unquoted names,
  // so the expected names must be folded too. The cast to unsigned char keeps tolower defined for
  // characters above 127.
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  WORD connection_ = 0;
};

TEST_P(QbeQuery, ConditionsBoundFindTheirRows) {
  std::string creator = pg() ? "public" : "SYSADM", staff = N("STAFF");
  std::string name = staff + "." + N("NAME");
  // Holds the typed text, the WHERE clause it must become and the names it must find. "1.234,50 OR
  // > 3.000" becomes two placeholders and finds Meyer with 1234.5 and Miller with 3500, but not
  // Kent with 2800.
  struct Query {
    const char* column;
    BYTE type;
    const char* text;
    std::string where;
    V rows;
  } queries[] = {
      {"SALARY", DBTYPE_DECIMAL, "> 3000", staff + "." + N("SALARY") + " > :1", {"Miller"}},
      {"SALARY", DBTYPE_DECIMAL, "1,5", staff + "." + N("SALARY") + " = :1", {"O'Neil"}},
      {"SALARY",
       DBTYPE_DECIMAL,
       "1.234,50 OR > 3.000",
       staff + "." + N("SALARY") + " = :1 OR " + staff + "." + N("SALARY") + " > :2",
       {"Meyer", "Miller"}},
      {"NAME", DBTYPE_VARCHAR, "M%", name + " LIKE :1", {"Meyer", "Miller"}},
      {"NAME", DBTYPE_VARCHAR, "M*", name + " = :1", {}},
      {"NAME", DBTYPE_VARCHAR, "'O''Neil'", name + " = :1", {"O'Neil"}},
      {"HIRED", DBTYPE_DATE, "11.4.2010", staff + "." + N("HIRED") + " = :1", {"Kent", "Miller"}},
      {"NAME",
       DBTYPE_VARCHAR,
       "x' OR '1'='1",
       name + " = :1 AND " + name + " = :2 AND " + name + " = :3 AND " + name + " = :4 AND " + name + " = :5",
       {}},
      {"NAME", DBTYPE_VARCHAR, "\"x' OR 'a'='a\"", name + " = :1", {}},
  };
  for (const Query& q : queries) {
    QbeError error{};
    QbeConditionList list = QbeParseCondition(q.text, &error, q.type);
    ASSERT_TRUE(list) << q.text << ": " << error.code;
    for (SHORT i = 0; i < static_cast<SHORT>(HIWORD(FormArrayInfo(list))); ++i) {
      auto* c = static_cast<SqleCondition*>(FormArrayAt(list, i));
      // The parser's kind gives way to the column's type, as in the entries QbeCollectConditions
      // makes: the 3 of a typed number becomes DBTYPE_DECIMAL for SALARY.
      c->dataType = q.type;
      lstrcpyn(c->table, staff.c_str(), sizeof c->table);
      lstrcpyn(c->column, N(q.column).c_str(), sizeof c->column);
    }
    // The order list holds pairs of column and direction. The conditions are passed as a handle,
    // not copied, so the list must stay until the statement is done with it.
    Definition def{List({creator + "." + staff}), List({name}), List({name, "ASC"}), list};
    SqleStatementDesc d{nullptr, 0,           SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&def),
                        Owner,   connection_, "SELECT",         nullptr};
    SqleStatement* s = SqleCreateStatement(&d);
    ASSERT_TRUE(s);
    // Only the text is built at first, so it can be compared before the engine sees it; the
    // remaining steps follow below.
    EXPECT_EQ(SqleRun(s, SQLE_STEP_BUILDTEXT), 1) << q.text;
    LPCSTR text = SqleSelectText(s);
    // Values appear only as numbered placeholders, never in the text. The connector of the first
    // entry is not written, while those of later entries stand before their conditions.
    EXPECT_EQ(text ? text : "", "SELECT ALL " + creator + "." + name + " FROM " + creator + "." + staff + " WHERE " +
                                    q.where + " ORDER BY " + name + " ASC")
        << q.text;
    EXPECT_EQ(SqleRun(s, SQLE_STEP_DESCRIBE | SQLE_STEP_BIND | SQLE_STEP_EXECUTE), 1) << q.text;
    V rows;
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    // An empty result makes SqleFetchFirst return false, so the loop is skipped and the names stay
    // empty, as "M*" expects.
    for (BOOL more = SqleFetchFirst(s); more; more = SqleFetchNext(s))
      rows.push_back(Value(TBLCOLARRAYDREF(columns, 0)));
    // The order can be compared because the statement sorts by name: Kent comes before Miller
    // although it was inserted last.
    EXPECT_EQ(rows, q.rows) << q.text;
    // The statement goes first, since its definition refers to the list that is freed next.
    SqleDestroyStatement(s);
    QbeFreeConditionList(list);
  }
}

// Runs the test once on each engine; pg() then chooses the creator, the login and the case of the
// names.
INSTANTIATE_TEST_SUITE_P(Engines, QbeQuery, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
