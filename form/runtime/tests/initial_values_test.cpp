// Initial values of a new row on SQLite and PostgreSQL: counters from the column's maximum
// (the start when it is larger, a typed number counted over, an unreadable increment
// counting 1), constants, the previous row and today's date.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_table.h"
#include "form/runtime/tests/write_fixture.h"
#include "tests/support/api_fixture.h"

namespace {

// The form query's owner of the writing classes' fixture: tables and columns as given.
using formtest::Owner;
using formtest::OwnerProc;

// Builds a counter rule: the bytes 2 and 0, start and increment as zero-ended texts, then a zeroed
// tail of 2 bytes and one DbNumber. The prefix needs its explicit length, since its second byte is
// a zero.
std::string CounterRule(const char* start, const char* increment) {
  std::string block("\2\0", 2);
  block += std::string(start) + '\0' + increment + '\0';
  return block + std::string(2 + sizeof(DbNumber), '\0');
}

// The bytes 1 and 0, then one zero-ended text. Fixed texts and the special words for the previous
// row and today's date use this same form; only the text tells them apart.
std::string ValueRule(const char* text) { return std::string("\1\0", 2) + text + '\0'; }

class InitialValues : public orvek_test::ApiTest {
 protected:
  // A member, so it is in place before SetUp runs and lasts until the fixture is gone.
  formtest::GermanDateFormats dates_;
  void SetUp() override {
    ApiTest::SetUp();
    WriteProfileString("intl", nullptr, nullptr);
    appkrn::table::RegisterTableClasses();
    ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "CREATE TABLE LINES (LINENO SMALLINT, NOTE VARCHAR(20), DAY DATE)"));
    // Committed so that the form layer's own connection can see the new table.
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    host_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, pg() ? "postgres" : "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
    formtest::RegisterStandInClasses();
  }
  void TearDown() override {
    // The statement has to go before the connection it runs on is removed.
    Close();
    SqleRemoveConnection(connection_);
    DestroyWindow(host_);
    CacheTerminate();
    ApiTest::TearDown();
  }
  // Takes down one form and its query. Each pointer is tested and then set to null, so Open can
  // call it before anything exists and TearDown can call it again.
  void Close() {
    // The form gives up the statement first, as it outlives it by a few lines.
    if (form_) form_->statement = nullptr;
    if (source_) SqleDestroyStatement(source_);
    source_ = nullptr;
    if (root_) FomDestroyObject(root_);
    root_ = form_ = nullptr;
  }
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::string Table() const { return pg() ? "public.lines" : "SYSADM.LINES"; }
  // The table holds the line numbers; the form's query over it runs with its row cache.
  void Open(const std::vector<int>& numbers) {
    Close();
    // Rows of the case before would otherwise raise the column's maximum.
    ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM LINES"));
    for (int n : numbers)
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, ("INSERT INTO LINES (LINENO) VALUES (" + std::to_string(n) + ")").c_str()));
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    root_ = FomCreateObject("BaseForm", nullptr, FALSE);
    form_ = FomCreateObject("Form", root_, FALSE);
    // A fresh document for each case, so no state of the previous form is carried over.
    document_ = FormDocument{};
    document_.connection = connection_;
    document_.documentWindow = host_;
    FomSendMessage(form_, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document_), 0);
    std::string table = Table();
    FomSetProp(form_, FOMP_TABLE, table.c_str(), static_cast<SHORT>(table.size() + 1));
    // The statement description holds a pointer to owner_, which is why the lists live in the
    // fixture and not in this method.
    owner_.tables = table + '\0' + '\0';
    owner_.columns = N("LINES.LINENO") + '\0' + N("LINES.NOTE") + '\0' + N("LINES.DAY") + '\0' + '\0';
    SqleStatementDesc d{host_, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&owner_), OwnerProc, connection_,
                        "SELECT", form_};
    source_ = SqleCreateStatement(&d);
    ASSERT_TRUE(source_);
    ASSERT_TRUE(SqleRun(source_, SQLE_STEPS_RUN));
    // The cache is laid over a query that has already run. Its id is read from the statement
    // afterwards, and the form gets the statement only when both are ready.
    ASSERT_TRUE(CacheCreate(source_, nullptr, 0));
    CacheRestart(source_->cacheId);
    form_->statement = source_;
  }
  FormObject* Field(const char* column, BYTE type, const std::string& rule) {
    FormObject* o = FomCreateObject("Datenfeld", form_, FALSE);
    o->dataType = type;
    std::string binding = Table() + '\0' + N(column) + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size() + 1));
    // No 1 is added here, unlike for the binding: the rule's size already covers its own zeros.
    FomSetProp(o, FOMP_INITVALUE, rule.data(), static_cast<SHORT>(rule.size()));
    char cls[32] = "";
    EXPECT_TRUE(JFEDGETDRAWITEMCLASS(JFED_KIND_FIELD, 0, 0, cls));
    JFEDCREATEPARAMS cp{JFED_KIND_FIELD, JFED_CP_RUNMODE, nullptr};
    o->window = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host_, nullptr, nullptr, &cp);
    FetSetWindowObject(o->window, o);
    return o;
  }
  // A row added as the form adds one: appended, then given its initial values.
  std::string NewRow(FormObject* field) {
    // The current row has to be read before the new one is added, because adding a row makes that
    // one current.
    LONG previous = static_cast<LONG>(CacheSendTable(source_->cacheId, TBLM_GETCURROW, 0, 0));
    EXPECT_NE(CacheAddRow(source_->cacheId), 0);
    FrtSetInitialValues(form_, previous);
    char text[64] = "";
    // The text comes from the field's window, so the test checks what the user would see, not the
    // cached cell.
    GetWindowText(field->window, text, sizeof text);
    return text;
  }
  void Type(LONG row, const char* text) {
    ASSERT_TRUE(CacheMoveToRow(source_->cacheId, row));
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source_, SQLEM_GETCOLUMNS, 0, 0));
    int i = DBTLFINDCOLUMN(columns, N("LINES.LINENO").c_str());
    // The index is checked before it is used to reach into the column array.
    ASSERT_GE(i, 0);
    WORD colno = TBLCOLARRAYDREF(columns, i)->colno;
    ASSERT_TRUE(CacheSetCell(source_->cacheId, row, colno, text, 0, 0));
    // Setting the cell does not by itself stand for a user's change, so the mark is set as well.
    // Note the order of arguments: column before row here, row before column in CacheSetCell.
    CacheSetCellModified(source_->cacheId, colno, row, DBTYPE_SMALLINT, TRUE);
  }

  HWND host_ = nullptr;
  WORD connection_ = 0;
  FormDocument document_{};
  FormObject *root_ = nullptr, *form_ = nullptr;
  Owner owner_;
  SqleStatement* source_ = nullptr;
};

TEST_P(InitialValues, CountersFromTheColumnsMaximum) {
  // With 3 and 7 stored, a start of 100 is above the maximum and is given out itself, then 101. A
  // start of 5 is below it, so counting goes on from 7 with 8 and 9. A step of 10 over 7 gives 17
  // and 27.
  struct Case {
    const char* name;
    std::vector<int> stored;
    const char *start, *increment;
    const char* typed;  // into the first stored row's number, before the new rows
    std::vector<std::string> given;
  } cases[] = {
      {"an empty table", {}, "1", "1", nullptr, {"1", "2", "3"}},
      {"a start over the maximum", {3, 7}, "100", "1", nullptr, {"100", "101"}},
      {"a start below the maximum", {3, 7}, "5", "1", nullptr, {"8", "9"}},
      {"an increment that is no number", {7}, "1", "x", nullptr, {"8", "9"}},
      {"a number the user typed", {7}, "1", "1", "50", {"51", "52"}},
      {"a step of ten", {7}, "1", "10", nullptr, {"17", "27"}},
  };
  for (const Case& c : cases) {
    Open(c.stored);
    FormObject* lineNo = Field("LINENO", DBTYPE_SMALLINT, CounterRule(c.start, c.increment));
    // Typed before the first new row: the counter then goes on from the unsaved 50 in the cache,
    // not from the stored 7, and gives 51.
    if (c.typed) Type(0, c.typed);
    std::vector<std::string> given;
    for (size_t i = 0; i < c.given.size(); ++i) given.push_back(NewRow(lineNo));
    EXPECT_EQ(given, c.given) << c.name;
  }
  // Reset (after an apply or a requery): the next number comes from the table again.
  Open({7});
  FormObject* lineNo = Field("LINENO", DBTYPE_SMALLINT, CounterRule("1", "1"));
  EXPECT_EQ(NewRow(lineNo), "8");
  EXPECT_EQ(NewRow(lineNo), "9");
  // Written past the form, which has counted up to 9 and would go on with 10.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO LINES (LINENO) VALUES (20)"));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // After the reset the maximum is read again: it is 20 now, so the next number is 21.
  FrtResetCounters(form_);
  EXPECT_EQ(NewRow(lineNo), "21");
}

TEST_P(InitialValues, ConstantsThePreviousRowAndToday) {
  Open({});
  FormObject* note = Field("NOTE", DBTYPE_VARCHAR, ValueRule("Vorherige Zeile"));
  FormObject* day = Field("DAY", DBTYPE_DATE, ValueRule("System Datum"));
  std::string today[2];
  // Formats today's date with the program's own routine, so the comparison does not depend on a
  // date layout written into the test.
  auto now = [] {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    DbNumber n{};
    NumFromDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0, 0, &n);
    char text[40] = "";
    FrtFormatTypedValue(DBTYPE_DATE, &n, sizeof n, nullptr, text, sizeof text);
    return std::string(text);
  };
  today[0] = now();
  // This one call gives both fields their values; the date is then read from its own window.
  EXPECT_EQ(NewRow(note), "");  // no row before the first
  char shown[40] = "";
  GetWindowText(day->window, shown, sizeof shown);
  today[1] = now();  // the day may turn meanwhile
  EXPECT_TRUE(shown == today[0] || shown == today[1]) << shown;
  // The last four characters of the date are taken as the year, which holds for day.month.year. A
  // two-digit year in the field would not contain them.
  EXPECT_NE(std::string(shown).find(today[1].substr(today[1].size() - 4)), std::string::npos);  // four-digit year
  // The next row takes the text of the one before; a constant stays as it is.
  LONG first = static_cast<LONG>(CacheSendTable(source_->cacheId, TBLM_GETCURROW, 0, 0));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source_, SQLEM_GETCOLUMNS, 0, 0));
  WORD noteColumn = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, N("LINES.NOTE").c_str()))->colno;
  // The text goes into the cell of the row before, not into the field. The quotes in it must
  // arrive unchanged in the next row.
  ASSERT_TRUE(CacheSetCell(source_->cacheId, first, noteColumn, "Lieferung 'A'", 0, 0));
  EXPECT_EQ(NewRow(note), "Lieferung 'A'");
  std::string constant = ValueRule("Eilt: 'sofort'");
  // The rule is replaced on the live field. The next new row follows the new rule, though the row
  // before it holds another text.
  FomSetProp(note, FOMP_INITVALUE, constant.data(), static_cast<SHORT>(constant.size()));
  EXPECT_EQ(NewRow(note), "Eilt: 'sofort'");
}

INSTANTIATE_TEST_SUITE_P(Engines, InitialValues, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         [](const auto& info) { return info.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
