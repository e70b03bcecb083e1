// Validation rules: a typed value against the rule of its field (the reason on the status
// line), the colour rules, and the unique and must-exist checks over a row cache's pending
// rows on SQLite (rows by ROWID) and PostgreSQL (rows by the form's update key), an edited
// row not counting itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/toolslib/toolslib.h"
#include "form/runtime/tests/write_fixture.h"
#include "tests/support/api_fixture.h"

namespace {

// Runs the field rules on form objects in two surroundings. Rules needs no server: each case puts
// rule and value set properties on a field, calls the check and reads the answer, the status line
// or the colours. KeyChecks builds a CUST table, a form bound to it and a row cache over a running
// statement, then types into cached rows and runs the check that precedes an apply. Answers to
// message boxes are queued before a check and the boxes shown are read after it. WIN.INI settings
// and the fixture's message hook are shared state, so tests that change them put them back.
void SetText(char (&field)[40], const char* text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, sizeof field - 1);
}

// A value set block of a list of values.
std::string ValueList(std::initializer_list<std::string> values) {
  // The block is the head, then the values each with its closing zero, then one more zero that
  // ends the list. {"10", "20"} adds 3 + 3 + 1 = 7 bytes after the head; an empty list adds just
  // the final zero.
  std::string block(sizeof(ValueSetHead), '\0');
  ValueSetHead head{VALUESET_LIST, 0, -1};
  std::memcpy(block.data(), &head, sizeof head);
  for (const std::string& v : values) block += v + '\0';
  return block + '\0';
}

struct Rules : formtest::FormFixture {
  formtest::GermanDateFormats dates;
  void SetUp() override {
    FormFixture::SetUp();
    // A null key removes the whole [intl] section, so separators written by an earlier test do not
    // carry over into this one.
    WriteProfileString("intl", nullptr, nullptr);  // the German settings
  }
  // The field hangs under the form with its type and rules set. The tests that loop over cases
  // destroy it at the end of each round, so rules and sets of one case cannot reach the next.
  FormObject* Field(BYTE type, const ValidationRules& rules) {
    FormObject* o = Add("Datenfeld", form);
    o->dataType = type;
    FomSetProp(o, FOMP_VALIDATION, &rules, sizeof rules);
    return o;
  }
};

// Each case gets a new field with only rule 0 filled. 99.999,50 reads as 99999.5 and so lies
// within 0 to 100000. With a limit of 50 and the set {10, 20}, 30 meets the limit but not the set,
// while 20,0 meets both. Empty values, empty lists and long text pass whatever the rule says.
TEST_F(Rules, ATypedValueAgainstTheFieldsRuleWithItsReason) {
  const char* ready = "Fertig";
  struct Case {
    const char* name;
    BYTE type;
    WORD tests;
    const char *below, *above, *low, *high;
    bool list;  // a value set {10, 20}; with `emptyList` an empty one
    bool emptyList;
    const char* value;
    bool passes;
    // The expected text is in the Windows code page. One literal is split right after \xDF because
    // the letter e that follows would be read as a further hex digit.
    const char* status;
  } cases[] = {
      {"equal to the BELOW limit", DBTYPE_INTEGER, RULE_BELOW, "10", "", "", "", false, false, "10", false,
       "Die Werte m\xFCssen kleiner als 10 sein."},
      {"below the limit", DBTYPE_INTEGER, RULE_BELOW, "10", "", "", "", false, false, "9", true, ready},
      {"the low range bound", DBTYPE_DECIMAL, RULE_RANGE, "", "", "0", "100000", false, false, "0", true, ready},
      {"the high range bound", DBTYPE_DECIMAL, RULE_RANGE, "", "", "0", "100000", false, false, "100000", true, ready},
      {"in range with the settings' separators", DBTYPE_DECIMAL, RULE_RANGE, "", "", "0", "100000", false, false,
       "99.999,50", true, ready},
      {"above the range", DBTYPE_DECIMAL, RULE_RANGE, "", "", "0", "100000", false, false, "200000", false,
       "Die Werte m\xFCssen zwischen 0 und 100000 liegen."},
      {"text not above", DBTYPE_VARCHAR, RULE_ABOVE, "", "M", "", "", false, false, "A", false,
       "Die Werte m\xFCssen gr\xF6\xDF" "er als M sein."},
      {"text above", DBTYPE_VARCHAR, RULE_ABOVE, "", "M", "", "", false, false, "N", true, ready},
      {"below the limit, outside the set", DBTYPE_INTEGER, RULE_BELOW | RULE_VALUESET, "50", "", "", "", true, false,
       "30", false, "Die eingegebenen Werte gen\xFCgen nicht den Bedingungen f\xFCr dieses Objekt."},
      {"below the limit, in the set", DBTYPE_INTEGER, RULE_BELOW | RULE_VALUESET, "50", "", "", "", true, false,
       "20,0", true, ready},
      {"an empty list", DBTYPE_VARCHAR, RULE_VALUESET, "", "", "", "", true, true, "anything", true, ready},
      {"long text and a range", DBTYPE_LONGVARCHAR, RULE_RANGE, "", "", "a", "b", false, false, "zzz", true, ready},
      {"an empty value", DBTYPE_INTEGER, RULE_RANGE, "", "", "1", "2", false, false, "", true, ready},
      // Day 400 (@: a day number in the settings' date form) is after day 367 although its
      // stored form is the shorter one.
      {"dates in the order of days", DBTYPE_DATE, RULE_BELOW, "@367", "", "", "", false, false, "@400", false,
       "Die Werte m\xFCssen kleiner als @367 sein."},
      {"a date before the limit", DBTYPE_DATE, RULE_BELOW, "@367", "", "", "", false, false, "@340", true, ready},
      {"an unreadable limit is NULL", DBTYPE_INTEGER, RULE_ABOVE, "", "x", "", "", false, false, "-5", true, ready},
  };
  // Swaps the first "@ddd" for the date that day number shows as, and returns a text without @ as
  // it is. Exactly three digits are expected, since four characters are replaced: in "kleiner als
  // @367 sein." only "@367" goes.
  auto day = [](std::string text) {
    size_t at = text.find('@');
    if (at == std::string::npos) return text;
    DbNumber n;
    NumFromInt64(std::stoi(text.substr(at + 1, 3)), &n);
    char shown[40] = "";
    EXPECT_TRUE(FrtFormatTypedValue(DBTYPE_DATE, &n, sizeof n, nullptr, shown, sizeof shown));
    return text.replace(at, 4, shown);
  };
  for (const Case& c : cases) {
    ValidationRules rules{};
    rules.rules[0].flags = c.tests;
    // Only this limit passes through day(); an @ in the above, low or high column of the table
    // would be taken literally.
    SetText(rules.rules[0].below, day(c.below).c_str());
    SetText(rules.rules[0].above, c.above);
    SetText(rules.rules[0].low, c.low);
    SetText(rules.rules[0].high, c.high);
    FormObject* o = Field(c.type, rules);
    // Without this property a case has no set at all, which differs from the case whose list is
    // present but empty.
    if (c.list) {
      std::string set = c.emptyList ? ValueList({}) : ValueList({"10", "20"});
      FomSetProp(o, FOMP_VALUESET, set.data(), static_cast<SHORT>(set.size()));
    }
    // Takes and drops a flag left from earlier, so that the same call after the check tells of
    // this case alone.
    FomClsTakeHintSuppression();
    // A known text goes in first. A passing case expects "Fertig", which shows that the check
    // itself writes the status line on success too and does not just leave it alone.
    STRGWRITETEXT(nullptr, nullptr, STRG_STATUSTEXT, "before", 0, 0, 0);
    EXPECT_EQ(FrtCheckValueRules(o, day(c.value).c_str(), 0) != 0, c.passes) << c.name;
    EXPECT_EQ(appkrn::StatusText(), day(c.status)) << c.name;
    // The reason stays: the field that gets the focus next writes no hint over it.
    EXPECT_EQ(FomClsTakeHintSuppression() != 0, !c.passes) << c.name;
    FomDestroyObject(o);
  }
}

// The values of a set are kept as the designer typed them; a value typed in data entry
// matches one by the value it stands for, whatever its decimals or accepted date form.
TEST_F(Rules, ValueSetEntriesMatchByValueNotByText) {
  // 1,5 and 1,50 both stand for 1.5 and match with or without a display format, whereas 1,51 does
  // not. For the VARCHAR case the same two texts are compared as characters and differ.
  struct Case {
    const char* decimal;  // the settings' decimal separator; nullptr the German default
    BYTE type;
    const char* picture;  // the field's display format
    std::initializer_list<std::string> set;
    const char* value;
    bool passes;
  } cases[] = {
      {nullptr, DBTYPE_DECIMAL, "#,##0.00", {"1,5", "2"}, "1,50", true},
      {nullptr, DBTYPE_DECIMAL, "#,##0.00", {"1,5", "2"}, "2,00", true},
      {nullptr, DBTYPE_DECIMAL, nullptr, {"1,5", "2"}, "1,50", true},
      {nullptr, DBTYPE_DECIMAL, "#,##0.00", {"1,5", "2"}, "1,51", false},
      {".", DBTYPE_DECIMAL, "#,##0.00", {"1.5", "2"}, "1.50", true},
      {".", DBTYPE_DECIMAL, nullptr, {"1.5", "2"}, "2.0", true},
      {".", DBTYPE_DECIMAL, "#,##0.00", {"1.5", "2"}, "1.60", false},
      {nullptr, DBTYPE_DATE, nullptr, {"29.02.2024"}, "2024-02-29", true},
      {nullptr, DBTYPE_DATE, nullptr, {"29.02.2024"}, "28.02.2024", false},
      {nullptr, DBTYPE_VARCHAR, nullptr, {"1,5"}, "1,50", false},  // text stays text
  };
  const char* picture = nullptr;
  // The hook reads picture by reference, so a case only has to assign it before the check. It
  // answers the display format message, with null where the case has no format, and leaves other
  // messages to the default handling.
  formtest::Answer() = [&](FormObject*, UINT message, LPARAM, LPARAM, LRESULT* answer) {
    if (message != FOMM_GETDISPLAYFORMAT) return false;
    return *answer = reinterpret_cast<LRESULT>(picture), true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.decimal ? c.decimal : ",") + " " + c.value);
    picture = c.picture;
    // A null value deletes the key and brings back the German default. The grouping sign changes
    // along with the decimal sign, as otherwise the point would serve as both.
    WriteProfileString("intl", "sDecimal", c.decimal);
    WriteProfileString("intl", "sThousand", c.decimal ? "," : nullptr);
    ToolsIntlInfo intl{};
    // Called so that the settings just written are read again; the conversions in the check follow
    // them.
    ToolsGetIntlInfo(&intl);
    ValidationRules rules{};
    rules.rules[0].flags = RULE_VALUESET;
    FormObject* o = Field(c.type, rules);
    std::string set = ValueList(c.set);
    FomSetProp(o, FOMP_VALUESET, set.data(), static_cast<SHORT>(set.size()));
    EXPECT_EQ(FrtCheckValueRules(o, c.value, 0) != 0, c.passes);
    FomDestroyObject(o);
  }
  // The hook refers to a local variable of this test and must go before that variable does. The
  // settings are then reset and read again for the tests that follow.
  formtest::Answer() = nullptr;
  WriteProfileString("intl", nullptr, nullptr);
  ToolsIntlInfo intl{};
  ToolsGetIntlInfo(&intl);
}

// Rules are tried in order and the first one met gives the text colour. B and A are in the set of
// rule 1 and turn red; Z is not, but is above X and turns blue through rule 2; M meets neither and
// gets the class default 7,7,7, not the 1,2,3 stored on the field.
TEST_F(Rules, TheFirstColourRuleMetColoursTheFieldElseTheClassDefault) {
  ValidationRules rules{};
  rules.rules[1].flags = RULE_VALUESET;  // the allowed values
  rules.rules[1].color = RGB(255, 0, 0);
  rules.rules[2].flags = RULE_ABOVE;
  SetText(rules.rules[2].above, "X");
  rules.rules[2].color = RGB(0, 0, 255);
  FormObject* o = Field(DBTYPE_VARCHAR, rules);
  std::string set = ValueList({"A", "B"});
  // The value set belongs to rule 1, so its property number is offset by the rule's index.
  FomSetProp(o, FOMP_VALUESET + 1, set.data(), static_cast<SHORT>(set.size()));
  FomColors colors{RGB(1, 2, 3), RGB(9, 9, 9)};
  FomSetProp(o, FOMP_COLORS, &colors, sizeof colors);
  o->window = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::vector<COLORREF> set_;
  // Stands in for the control: it supplies the class default and records each text colour sent,
  // while checking that the field's own background 9,9,9 goes along unchanged.
  formtest::Answer() = [&](FormObject*, UINT message, LPARAM p1, LPARAM, LRESULT* answer) {
    if (message == FOMM_GETDEFTEXTCOLOR) return *answer = RGB(7, 7, 7), true;
    if (message != FOMM_SETCOLORS) return false;
    auto* pair = reinterpret_cast<const FomColors*>(p1);
    set_.push_back(pair->text);
    EXPECT_EQ(pair->background, RGB(9, 9, 9));
    return *answer = 1, true;
  };
  for (const char* value : {"B", "Z", "M", "A"}) FrtApplyRuleColor(o, value);
  EXPECT_EQ(set_, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255), RGB(7, 7, 7), RGB(255, 0, 0)}));
  // The test made this window itself, so it destroys it and clears the handle, leaving the object
  // with no reference to a window that is gone.
  DestroyWindow(o->window);
  o->window = nullptr;
}

// ---- Checks before an apply, on both servers ----

// The form query's owner of the writing classes' fixture: tables and columns as given.
using formtest::Owner;
using formtest::OwnerProc;

// Runs its tests once per engine. Table and column names go through Table() and N(), since the two
// servers spell them differently.
class KeyChecks : public orvek_test::ApiTest {
 protected:
  formtest::GermanDateFormats dates_;
  void SetUp() override {
    ApiTest::SetUp();
    WriteProfileString("intl", nullptr, nullptr);
    appkrn::table::RegisterTableClasses();
    for (const char* sql : {"CREATE TABLE CUST (CUSTNO SMALLINT NOT NULL PRIMARY KEY, COMPANY VARCHAR(30), CITY VARCHAR(30))",
                            "INSERT INTO CUST VALUES (1, 'Acme', NULL)", "INSERT INTO CUST VALUES (2, 'Bolt', NULL)"})
      ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, sql)) << sql << ": " << LastError(a_);
    // The form gets a connection of its own below, which sees the two rows only once they are
    // committed.
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    ASSERT_TRUE(SqleInit(GetModuleHandle("FRMDOC")));
    window_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, pg() ? "postgres" : "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
    formtest::RegisterStandInClasses();
    root_ = FomCreateObject("BaseForm", nullptr, FALSE);
    form_ = FomCreateObject("Form", root_, FALSE);
    // The form is given the address of this member, so the document has to last as long as the
    // form; it is filled before the message is sent.
    document_.connection = connection_;
    document_.documentWindow = window_;
    FomSendMessage(form_, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document_), 0);
    // The form's stored update keys: CUST's is CUSTNO.
    key_ = std::string("\1\0", 2) + Table() + '\0' + N("CUSTNO") + '\0' + '\0';
    // The block holds zeros inside, so its length is passed explicitly. On SQLite it reads \1 \0
    // SYSADM.CUST \0 CUSTNO \0 \0; the first two bytes need the counted string constructor, as a
    // plain literal would stop at the zero.
    FomSetProp(form_, FOMP_INITVALUE, key_.data(), static_cast<SHORT>(key_.size()));
    // Both lists end with an extra zero after the last entry. The statement reaches them through
    // the owner's address in the descriptor, so they are filled before it is created.
    owner_.tables = Table() + '\0' + '\0';
    owner_.columns = N("CUST.CUSTNO") + '\0' + N("CUST.COMPANY") + '\0' + N("CUST.CITY") + '\0' + '\0';
    SqleStatementDesc d{window_, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&owner_), OwnerProc, connection_,
                        "SELECT", form_};
    source_ = SqleCreateStatement(&d);
    ASSERT_TRUE(source_);
    // The order matters: the statement runs, the cache is created on it and restarted, and only
    // then is a row fetched. The tests address rows by the cache id this leaves in source_.
    ASSERT_TRUE(SqleRun(source_, SQLE_STEPS_RUN));
    ASSERT_TRUE(CacheCreate(source_, nullptr, 0));
    CacheRestart(source_->cacheId);
    ASSERT_TRUE(SqleFetchRow(source_, 1));
    // Drops boxes shown during the setup, so Shown() lists only those of the test itself.
    win::automation::ClearMessageBoxes();
  }
  // Takes things down in reverse: the statement goes before its connection, and the form objects
  // before the window. The null tests matter because TearDown also runs when an assertion has
  // stopped SetUp halfway.
  void TearDown() override {
    formtest::Answer() = nullptr;
    if (source_) SqleDestroyStatement(source_);
    SqleRemoveConnection(connection_);
    if (root_) FomDestroyObject(root_);
    DestroyWindow(window_);
    CacheTerminate();
    win::automation::ClearAnswers();
    ApiTest::TearDown();
  }
  // PostgreSQL folds unquoted names to lower case, so CUST.CITY is looked up there as cust.city.
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::string Table() const { return pg() ? "public.cust" : "SYSADM.CUST"; }
  // Takes the column in upper case, since the type is chosen before N() changes the spelling. The
  // binding is table and column, each closed by a zero; size() + 1 also counts the string's own
  // terminator as the end of the list.
  FormObject* Field(const char* column, BYTE rule) {
    FormObject* o = FomCreateObject("Datenfeld", form_, FALSE);
    o->dataType = std::string(column) == "CUSTNO" ? DBTYPE_SMALLINT : DBTYPE_VARCHAR;
    std::string binding = Table() + '\0' + N(column) + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size() + 1));
    ValidationRules rules{};
    rules.flags = rule;
    FomSetProp(o, FOMP_VALIDATION, &rules, sizeof rules);
    return o;
  }
  // Finds a column by its qualified name and returns the number the cache uses for it. An unknown
  // name fails the test and yields 0.
  WORD Colno(const char* name) {
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source_, SQLEM_GETCOLUMNS, 0, 0));
    int i = DBTLFINDCOLUMN(columns, N(std::string("CUST.") + name).c_str());
    EXPECT_GE(i, 0) << name;
    return i < 0 ? 0 : TBLCOLARRAYDREF(columns, i)->colno;
  }
  // Imitates typing: makes the row current, stores the text, then marks the cell as modified,
  // since the unique check passes over cells without that mark. The row stays current afterwards,
  // which some tests use to have a different row current during the check.
  void Type(LONG row, const char* column, const char* text) {
    ASSERT_TRUE(CacheMoveToRow(source_->cacheId, row));
    WORD colno = Colno(column);
    ASSERT_TRUE(CacheSetCell(source_->cacheId, row, colno, text, 0, 0));
    CacheSetCellModified(source_->cacheId, colno, row, DBTYPE_VARCHAR, TRUE);
  }
  bool Rejected(LONG row) { return CacheSendTable(source_->cacheId, TBLM_TESTROWFLAGS, ROW_REJECTED, row) != 0; }
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& box : win::automation::MessageBoxesShown()) out.push_back(box.text);
    return out;
  }
  BOOL Check() { return FrtCheckRowsBeforeApply(form_, source_->cacheId); }

  HWND window_ = nullptr;
  WORD connection_ = 0;
  FormDocument document_{};
  FormObject *root_ = nullptr, *form_ = nullptr;
  std::string key_;
  Owner owner_;
  SqleStatement* source_ = nullptr;
};

// The full question, compared exactly, so a test also proves which column and row are named. Row 0
// of the cache is "Zeile 1" here, and added rows are counted apart as "Neue Zeile 1".
std::string NotUnique(const std::string& where) {
  return "Es mu\xDF ein eindeutiger Wert eingegeben werden f\xFCr: " + where + ". Fortfahren mit Speichern?";
}

TEST_P(KeyChecks, UniqueOverEditedRowsLeavesTheRowItself) {
  Field("COMPANY", VRF_UNIQUE);
  std::string ref = N("CUST.COMPANY");
  EXPECT_TRUE(Check());  // nothing pending
  // Row 1 retyped with its own company: the row does not count itself, nor is a cell that
  // was not modified tested.
  Type(0, "COMPANY", "Acme");
  EXPECT_TRUE(Check());
  EXPECT_TRUE(Shown().empty());
  // A key changed as well: the row is still left out as the database holds it.
  Type(0, "CUSTNO", "7");
  // The stored row still has CUSTNO 1. Where rows are told apart by key, leaving out 7 instead
  // would find the stored row 1 as a second Acme.
  EXPECT_TRUE(Check());
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(Rejected(0));
  // Another row's company: asked, answered No, the apply stops with the row marked.
  Type(1, "COMPANY", "Acme");
  // Queued before the check, because the box opens inside it. The answer is picked by a fragment
  // of the question.
  win::automation::AnswerMessageBox("eindeutiger Wert", IDNO);
  EXPECT_FALSE(Check());
  EXPECT_EQ(Shown(), std::vector<std::string>{NotUnique("Spalte " + ref + ", Zeile 2")});
  EXPECT_TRUE(Rejected(1));
  // A text that would change the question if it were pasted is one value, found nowhere.
  Type(1, "COMPANY", "x' OR 'a'='a");
  EXPECT_TRUE(Check());
  // The mark set by the refused check is gone once the new value has passed.
  EXPECT_FALSE(Rejected(1));
}

TEST_P(KeyChecks, AnEditedRowIsTestedOnlyForTheCellsItChanged) {
  Field("COMPANY", VRF_UNIQUE);
  // Another user's row already shares row 1's company: testing it would ask.
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "INSERT INTO CUST VALUES (3, 'Acme', NULL)")) << LastError(a_);
  // The row arrives after the cache was filled, so only a query to the server can find it.
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // Its city alone changed, then another row made current (its company changed).
  Type(0, "CITY", "Neustadt");
  Type(1, "COMPANY", "Zeta");
  EXPECT_TRUE(Check());
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(Rejected(0));
  // Its company retyped as it was, while another row is current: tested, and the other
  // user's row found.
  Type(0, "COMPANY", "Acme");
  // Row 0 is no longer current when the check runs, yet its company is still tested. Row 1 brings
  // no box: its company is still the unique Zeta, so one question is expected.
  Type(1, "CITY", "Calder");
  win::automation::AnswerMessageBox("eindeutiger Wert", IDNO);
  EXPECT_FALSE(Check());
  EXPECT_EQ(Shown(), std::vector<std::string>{NotUnique("Spalte " + N("CUST.COMPANY") + ", Zeile 1")});
}

// Yes lets the check succeed as a whole, but the duplicate keeps its rejected mark. Zeta is found
// nowhere, so the second new row brings no question and no mark.
TEST_P(KeyChecks, NewRowsAnsweredYesStayMarkedWhileTheOthersGoOn) {
  Field("COMPANY", VRF_UNIQUE);
  LONG duplicate = CacheAddRow(source_->cacheId);
  Type(duplicate, "CUSTNO", "3");
  Type(duplicate, "COMPANY", "Bolt");
  LONG fresh = CacheAddRow(source_->cacheId);
  Type(fresh, "CUSTNO", "4");
  Type(fresh, "COMPANY", "Zeta");
  win::automation::AnswerMessageBox("eindeutiger Wert", IDYES);
  EXPECT_TRUE(Check());
  EXPECT_EQ(Shown(), std::vector<std::string>{NotUnique("Spalte " + N("CUST.COMPANY") + ", Neue Zeile 1")});
  EXPECT_TRUE(Rejected(duplicate));
  EXPECT_FALSE(Rejected(fresh));
}

TEST_P(KeyChecks, MustExistFindsTheValueOrAsks) {
  Field("CUSTNO", VRF_MUSTEXIST);
  LONG row = CacheAddRow(source_->cacheId);
  Type(row, "CUSTNO", "2");
  EXPECT_TRUE(Check());
  EXPECT_TRUE(Shown().empty());
  for (const char* missing : {"9", ""}) {  // an empty cell searches "= NULL": no row
    // Each round expects exactly one box, so those of the round before are dropped first.
    win::automation::ClearMessageBoxes();
    Type(row, "CUSTNO", missing);
    win::automation::AnswerMessageBox("bereits bestehender Wert", IDNO);
    EXPECT_FALSE(Check()) << missing;
    ASSERT_EQ(Shown().size(), 1u) << missing;
    EXPECT_NE(Shown()[0].find("Spalte " + N("CUST.CUSTNO") + ", Neue Zeile 1"), std::string::npos);
  }
}

// Calls the set check directly on a field that has no rule flags. Here the block names a table and
// a column in place of listing values, and the answer comes from the rows of CUST. The last text
// would turn a quoted comparison into one true for any row if it were pasted in; its refusal shows
// that it is compared as one value.
TEST_P(KeyChecks, AValueSetFromATableColumn) {
  FormObject* o = Field("COMPANY", 0);
  std::string block(sizeof(ValueSetHead), '\0');
  ValueSetHead head{VALUESET_TABLE, 0, -1};
  std::memcpy(block.data(), &head, sizeof head);
  block += Table() + '\0' + N("COMPANY") + '\0';
  FomSetProp(o, FOMP_VALUESET, block.data(), static_cast<SHORT>(block.size()));
  EXPECT_TRUE(FrtCheckValueSet(o, "Bolt", FOMP_VALUESET));
  EXPECT_FALSE(FrtCheckValueSet(o, "Nobody", FOMP_VALUESET));
  EXPECT_FALSE(FrtCheckValueSet(o, "' OR ''='", FOMP_VALUESET));
}

// The lambda names the instances, so reports show SQLite or PostgreSQL in place of an index.
INSTANTIATE_TEST_SUITE_P(Engines, KeyChecks, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         [](const auto& info) { return info.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
