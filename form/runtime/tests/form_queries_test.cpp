// The form's queries on SQLite and PostgreSQL: fetched values as the form shows them (the
// program's number and date formats, NULL empty), one column described on its own, and
// the definition a form object gives its statement: the order list leaves out a sort entry
// whose field is gone, a missing list fails the definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/core/tests/form_fixture.h"
#include "form/runtime/form_queries.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "tests/support/api_fixture.h"

namespace {

using orvek_test::ApiTest;

// Owns the bytes the definition points into, so it has to outlive the statement that uses it.
struct Text {
  std::string tables, columns;
};

// Accepts every column binding without keeping the buffer, since the test reads values through the
// column array. No order list is given, and all other notifications get 0.
LRESULT TextOwner(SqleStatement*, LPARAM data, WORD code, LPARAM p1, LPARAM) {
  auto* t = reinterpret_cast<Text*>(data);
  if (code == SQLEN_BINDCOLUMN) return 1;
  if (code != SQLEN_GETDEFINITION) return 0;
  auto* def = reinterpret_cast<SqleDefinition*>(p1);
  def->tables = t->tables.data();
  // The length counts the zeros inside and at the end of the list: "public.emp" has 10 characters
  // and is passed as 12.
  def->tablesLength = static_cast<WORD>(t->tables.size());
  def->columns = t->columns.data();
  def->columnsLength = static_cast<WORD>(t->columns.size());
  return 1;
}

class Queries : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // A null key removes the whole section, so earlier settings cannot change the separators in
    // the expected texts.
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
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
  // PostgreSQL folds unquoted names to lower case, so its catalogue knows these tables and columns
  // only that way.
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::string T(const std::string& table) const { return (pg() ? "public." : "SYSADM.") + N(table); }
  // Each item ends in a zero and one more zero closes the list; an empty list is that single zero.
  static std::string List(std::initializer_list<std::string> items) {
    std::string out;
    for (const std::string& i : items) out += i + '\0';
    return out + '\0';
  }
  WORD connection_ = 0;
};

TEST_P(Queries, FetchedValuesShowInTheProgramsFormats) {
  Text text{List({T("EMP")}), List({})};
  std::vector<std::string> names = {"EMPNO", "DEPTNO", "SALARY", "HIRED", "START", "NAME"};
  // List({}) left one zero in the string. Without the clear, the column list would start with an
  // empty entry and seem to end there.
  text.columns.clear();
  for (const std::string& n : names) text.columns += N("EMP") + "." + N(n) + '\0';
  text.columns += '\0';
  SqleStatementDesc d{nullptr, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&text), TextOwner, connection_,
                      "SELECT", nullptr};
  SqleStatement* s = SqleCreateStatement(&d);
  ASSERT_TRUE(s);
  ASSERT_TRUE(SqleRun(s, SQLE_STEPS_REQUERY));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  // Reads the columns' own buffers, which each fetch fills again, so the result is the row fetched
  // last.
  auto row = [&] {
    std::string out;
    for (int i = 0; i < TBLCOLARRAYSIZE(columns); ++i)
      out += (i ? "|" : "") + std::string(reinterpret_cast<const char*>(TBLCOLARRAYDREF(columns, i)->buffer));
    return out;
  };
  ASSERT_TRUE(SqleFetchFirst(s));
  EXPECT_EQ(row(), "1|10|2.500,25|02.01.2020 08:30:00|08:30:00|Ada");
  // Rows count from 0, so row 3 is the fourth one, with EMPNO 4.
  ASSERT_TRUE(SqleFetchRow(s, 3));  // Dora: NULL numbers and dates show empty
  // Six columns give five bars; the four empty places are DEPTNO, SALARY, HIRED and START.
  EXPECT_EQ(row(), "4||||" + std::string("|Dora"));
  EXPECT_FALSE(SqleFormatFetchedRow(nullptr));
  SqleDestroyStatement(s);
}

TEST_P(Queries, AColumnDescribedOnItsOwn) {
  std::string known = T("EMP") + '\0' + N("NAME") + '\0' + '\0';
  TblColumn column{};
  // Neither a statement nor an owner is needed here: the connection and the two names are enough.
  ASSERT_TRUE(SqleDescribeColumn(nullptr, nullptr, known.c_str(), connection_, &column));
  EXPECT_EQ(column.type, DBTYPE_VARCHAR);
  std::string unknown = T("EMP") + '\0' + N("NOSUCH") + '\0' + '\0';
  EXPECT_FALSE(SqleDescribeColumn(nullptr, nullptr, unknown.c_str(), connection_, &column));
  // A name is an identifier, never SQL: a column named like a statement finds nothing.
  std::string hostile = T("EMP") + '\0' + "NAME FROM EMP; DROP TABLE EMP --" + '\0' + '\0';
  EXPECT_FALSE(SqleDescribeColumn(nullptr, nullptr, hostile.c_str(), connection_, &column));
  // Counting the rows would fail if the text in the column name had been run and had dropped the
  // table.
  EXPECT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "SELECT COUNT(*) FROM EMP"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Queries, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         [](const auto& info) { return info.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL"; });

// The definition from the object's lists.
using Definition = formtest::FormFixture;

TEST_F(Definition, FromTheObjectsListsWithTheSortEntriesThatNameAField) {
  FormObject* name = Add("Datenfeld", form, "Name");
  FomSetProp(name, FOMP_BINDING, "SYSADM.EMP\0NAME\0", 17);
  SqleDefinition def{};
  // Asks the form's owner procedure directly, with no statement. The test adds one list after
  // another and asks again, so each refusal can be put down to the list still absent.
  auto ask = [&] { return FrtQueryOwnerProc(nullptr, reinterpret_cast<LPARAM>(form), SQLEN_GETDEFINITION,
                                            reinterpret_cast<LPARAM>(&def), SQLE_DEFINE_TEXT); };
  EXPECT_EQ(ask(), 0);  // no table list
  FomSetProp(form, FOMP_QUERYDEF, "SYSADM.EMP\0", 12);
  FomSetProp(form, FOMP_COLUMNLIST, "EMP.NAME\0", 10);
  EXPECT_EQ(ask(), 0);  // no third block
  WORD levels[] = {0, 2};
  FomSetProp(form, FOMP_TABLELEVELS, levels, sizeof levels);
  // An entry is the direction, a tab and the name of a form object. Sizeof takes in the literal's
  // own terminator, which closes the list.
  const char sort[] = "DESC\tName\0ASC\tGone\0";
  FomSetProp(form, FOMP_SORTLIST, sort, sizeof sort);
  ASSERT_EQ(ask(), 1);
  EXPECT_STREQ(def.tables, "SYSADM.EMP");
  ASSERT_TRUE(def.order);
  // Built with the length, because the zeros between the entries would end a plain C string after
  // the first one.
  std::string order(def.order, def.orderLength);
  char ref[FOM_COLUMNREFSIZE] = "";
  FomGetQualifiedColumnRef(name, ref);
  // The stored "DESC, Name" comes out turned round: first the field's qualified column, then the
  // direction, then the closing zero. "Gone" names no object and leaves no trace, not even its
  // direction.
  EXPECT_EQ(order, std::string(ref) + '\0' + "DESC" + '\0' + '\0');
  // Tells the owner that the definition has been read. The order text is not touched after this
  // call, as its buffer belongs to the owner's side.
  FrtQueryOwnerProc(nullptr, reinterpret_cast<LPARAM>(form), SQLEN_DEFINITIONTAKEN, reinterpret_cast<LPARAM>(&def), 0);
}

}  // namespace
