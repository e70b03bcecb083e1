// Lookups on SQLite and PostgreSQL: only a change of the source field runs one; a matching
// row fills the field; a miss empties it or gives it the default text and reports by beep,
// status line and message box in that order; a failed query only reports; the new-rows
// view keeps a value by word 396; the source's value is bound, never pasted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/tests/stand_in_classes.h"
#include "form/runtime/lookups.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/automation.h"
#include "tests/support/api_fixture.h"

namespace {

namespace automation = win::automation;
using orvek_test::ApiTest;

// Fixture with a small form of three fields, run once on each engine. A test adjusts the shared
// descriptor, puts a value in the source with Type, calls Run, and then reads the target's window
// text or counts the store messages in the log.
class Lookups : public ApiTest {
 protected:
  FormDocument document{};
  FormObject* root = nullptr;
  FormObject* form = nullptr;
  FormObject* source = nullptr;  // EMPNO
  FormObject* other = nullptr;   // DEPTNO, no lookup's source
  FormObject* target = nullptr;  // NAME, filled from EMP.NAME
  HWND host = nullptr;
  // The source and target objects point straight at these two buffers, so they must outlive the
  // objects; TearDown destroys the object tree while the fixture still exists.
  char sourceValue[64] = "";
  char targetValue[64] = "";
  // Both the FOMM_GETLOOKUP answer and Run take their settings from here, so a test has to change
  // it before it calls Run.
  LookupDesc desc{};

  // The order matters: the document needs its connection before the form is given the document,
  // and both the host window and the form must exist before Field hangs a child window and an
  // object on them.
  void SetUp() override {
    ApiTest::SetUp();
    formtest::RegisterStandInClasses();
    ASSERT_TRUE(SqleInit(FormModuleInstance()));
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, pg() ? "postgres" : "SYSADM", sizeof login.user);
    document.connection = SqleAddConnection(&login);
    ASSERT_TRUE(document.connection);
    host = CreateWindow("EDIT", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    document.documentWindow = host;
    root = FomCreateObject("BaseForm", nullptr, FALSE);
    form = FomCreateObject("Form", root, FALSE);
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
    source = Field("EMPNO", DBTYPE_INTEGER, sourceValue);
    other = Field("DEPTNO", DBTYPE_SMALLINT, nullptr);
    target = Field("NAME", DBTYPE_VARCHAR, targetValue);
    lstrcpyn(desc.table, ((pg() ? "public." : "SYSADM.") + N("EMP")).c_str(), sizeof desc.table);
    lstrcpyn(desc.resultColumn, N("NAME").c_str(), sizeof desc.resultColumn);
    lstrcpyn(desc.matchColumn, N("EMPNO").c_str(), sizeof desc.matchColumn);
    lstrcpy(desc.sourceField, "EMPNO");
    // The hook speaks for the target alone and returns false for any other object or message. It
    // captures the fixture and hands out a pointer to its descriptor, so it must be removed before
    // the fixture goes away.
    formtest::Answer() = [this](FormObject* o, UINT message, LPARAM, LPARAM, LRESULT* answer) {
      if (message != FOMM_GETLOOKUP || o != target) return false;
      *answer = reinterpret_cast<LRESULT>(&desc);
      return true;
    };
    automation::ClearBeeps();
    automation::ClearMessageBoxes();
    STRGWRITETEXT(nullptr, nullptr, STRG_STATUS, "", 0, 0, 0);
  }
  // The hook goes first because it refers to this fixture, then the objects, their host window and
  // the connection. The null checks matter because a failed ASSERT in SetUp still leads here with
  // later members unset.
  void TearDown() override {
    formtest::Answer() = nullptr;
    formtest::Logging() = false;
    automation::ClearAnswers();
    if (root) FomDestroyObject(root);
    if (host) DestroyWindow(host);
    if (document.connection) SqleRemoveConnection(document.connection);
    ApiTest::TearDown();
  }
  // PostgreSQL folds unquoted identifiers to lower case, so there "EMPNO" becomes "empno"; SQLite
  // gets the name unchanged. The cast to unsigned char keeps tolower defined for characters above
  // 127.
  std::string N(std::string name) const {
    if (pg())
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  }
  // A run-mode field window; `value` is its value text (0: unbound).
  FormObject* Field(const char* name, BYTE type, char* value) {
    FormObject* o = FomCreateObject("Datenfeld", form, FALSE);
    FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
    o->dataType = type;
    o->value = value;
    char cls[32] = "";
    EXPECT_TRUE(JFEDGETDRAWITEMCLASS(JFED_KIND_FIELD, 0, 0, cls));
    JFEDCREATEPARAMS cp{JFED_KIND_FIELD, JFED_CP_RUNMODE, nullptr};
    o->window = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host, nullptr, nullptr, &cp);
    // Window and object must know each other: o->window leads one way, this call the other.
    FetSetWindowObject(o->window, o);
    return o;
  }
  void Bind(FormObject* o, const char* column) {
    // The names are NUL-terminated and a further NUL ends the list: EMP and NAME give 4 + 5 + 1 =
    // 10 bytes. The size is passed explicitly because a string length would stop at the first NUL.
    std::string binding = N("EMP") + '\0' + N(column) + '\0' + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
  }
  // The source typed: its value and its window's text and modified mark.
  void Type(const char* text, BOOL modified = TRUE) {
    lstrcpyn(sourceValue, text, sizeof sourceValue);
    SetWindowText(source->window, text);
    // Set last, so that the mark is what the caller asked for whatever the change of text did to
    // it.
    JFEDSETWINDOWMODIFIEDFLAG(source->window, modified, 0);
  }
  // The entry is built afresh from the descriptor on each call. A result of 1 is expected in every
  // case, including a field that is not the source, a miss and a failed query, so tests must look
  // at the effects instead.
  void Run(FormObject* changed) {
    LookupEntry entry{target, desc};
    EXPECT_EQ(FrtRunLookup(form, &entry, changed), 1);
  }
  static std::string TextOf(FormObject* o) {
    char text[256] = "";
    GetWindowText(o->window, text, sizeof text);
    return text;
  }
  // Counts what was logged since the last clear, so a test clears the log and switches logging on
  // just around Run.
  int Stores() const {
    int n = 0;
    for (const formtest::Sent& s : formtest::Log()) n += s.object == target && s.message == FOMM_STOREVALUE;
    return n;
  }
};

TEST_P(Lookups, OnlyAChangeOfTheSourceRunsItAndAMatchFillsTheField) {
  Type("2");
  Run(other);  // DEPTNO is no lookup's source
  EXPECT_EQ(TextOf(target), "");
  Run(source);
  EXPECT_EQ(TextOf(target), "Bert");
  Type("3");
  Run(source);
  EXPECT_EQ(TextOf(target), "Cleo");
  // A value is bound, never pasted: the text matches no row and changes nothing.
  lstrcpy(desc.matchColumn, N("NAME").c_str());
  // The match column is now a text column, so the source has to be a text field too. Pasted into
  // the SQL, the value below would make the condition true for every row and fill the target;
  // bound, it misses and the "Cleo" from before is emptied.
  source->dataType = DBTYPE_VARCHAR;
  Type("x' OR 'a'='a");
  Run(source);
  EXPECT_EQ(TextOf(target), "");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM EMP"), std::vector<std::string>{"4"});
}

// Three fields are asked for a lookup and one answers, hence one entry. The entry points into the
// array, so it is read before the array is freed, which is the caller's job.
TEST_P(Lookups, TheFormsLookupsAreCollectedWithTheirFields) {
  FormDependencies record{};
  EXPECT_EQ(FrtCollectLookups(form, &record), 1);
  ASSERT_TRUE(record.lookups);
  ASSERT_EQ(HIWORD(FormArrayInfo(record.lookups)), 1);
  auto* entry = static_cast<LookupEntry*>(FormArrayAt(record.lookups, 0));
  EXPECT_EQ(entry->field, target);
  EXPECT_STREQ(entry->desc.sourceField, "EMPNO");
  FormArrayFree(record.lookups);
}

TEST_P(Lookups, AMissStoresByItsActionAndReportsInOrder) {
  struct Case {
    const char* name;
    const char* typed;      // the source's value: no employee of that number, or none
    WORD action, flags;
    const char* before;     // the target's text
    const char* message;    // the descriptor's text
    const char* after;
    int stores;
    const char* status;     // status line afterwards
    bool box;
  } cases[] = {
      {"action 0 on an empty field stores nothing", "99", LOOKUP_MISS_EMPTY, 0, "", "", "", 0, "", false},
      {"action 0 on a field showing text empties it", "99", LOOKUP_MISS_EMPTY, 0, "Old", "", "", 1, "", false},
      {"action 3 stores the default text", "99", LOOKUP_MISS_DEFAULT, 0, "Old", "", "(unbekannt)", 1, "", false},
      {"a numeric source without a value finds no row", "", LOOKUP_MISS_DEFAULT, 0, "Old", "", "(unbekannt)", 1, "",
       false},
      {"an empty source is no miss to report", "", LOOKUP_MISS_EMPTY, LOOKUP_REPORT_BEEP | LOOKUP_REPORT_STATUS, "Old",
       "", "", 1, "", false},
      {"the status line with the descriptor's text", "99", LOOKUP_MISS_EMPTY, LOOKUP_REPORT_STATUS, "", "Kein Mitarbeiter",
       "", 0, "Kein Mitarbeiter", false},
      {"all three reports, text 144 when none is given", "99", LOOKUP_MISS_EMPTY,
       LOOKUP_REPORT_BEEP | LOOKUP_REPORT_STATUS | LOOKUP_REPORT_BOX, "", "", "", 0, "Werte anzeigen fehlgeschlagen.",
       true},
  };
  // Descriptor, windows, focus and reports are shared by all rows, so each pass sets them again
  // and no row depends on the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desc.missAction = c.action;
    desc.reportFlags = c.flags;
    lstrcpy(desc.defaultText, "(unbekannt)");
    lstrcpy(desc.message, c.message);
    SetWindowText(target->window, c.before);
    Type(c.typed);
    // The focus starts in a field that takes no part, so that a move to the source can be told
    // from no move at all.
    SetFocus(other->window);
    automation::ClearBeeps();
    automation::ClearMessageBoxes();
    STRGWRITETEXT(nullptr, nullptr, STRG_STATUS, "", 0, 0, 0);
    // When the box is up, the beep and the status line have been given already.
    size_t beepsAtBox = 0;
    std::string statusAtBox;
    bool boxUp = false;
    // Run does not return while the box is up, so the answer must be arranged beforehand. The
    // action notes what has been reported so far and then posts IDOK to close the box; if it finds
    // no box, boxUp stays false and the check below fails.
    if (c.box) automation::WhenIdle([&] {  // one action, taken in the box's wait
      HWND box = automation::FindFirst({std::nullopt, std::string("Form Dokument Fehler")});
      if (!box) return;
      boxUp = true;
      beepsAtBox = automation::Beeps().size();
      statusAtBox = appkrn::StatusText();
      PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    formtest::Log().clear();
    formtest::Logging() = true;
    Run(source);
    formtest::Logging() = false;
    EXPECT_EQ(TextOf(target), c.after);
    EXPECT_EQ(Stores(), c.stores);
    // The beep asked for comes first (the box sounds one of its own).
    EXPECT_EQ(!automation::Beeps().empty() && automation::Beeps().front() == 0,
              (c.flags & LOOKUP_REPORT_BEEP) != 0 && *c.typed);
    EXPECT_EQ(appkrn::StatusText(), c.status);
    EXPECT_EQ(boxUp, c.box);
    if (c.box) {
      // At least one rather than exactly one, because the box may have sounded its own beep by
      // then.
      EXPECT_GE(beepsAtBox, 1u);
      EXPECT_EQ(statusAtBox, "Werte anzeigen fehlgeschlagen.");
    }
    // A reported miss leaves the focus in the source field.
    EXPECT_EQ(GetFocus(), c.flags && *c.typed ? source->window : other->window);
  }
}

// The miss action is still 0, which would empty "Old" on a miss. Text, store count and focus all
// staying as they were is what tells a failed query from a query without a row.
TEST_P(Lookups, AFailedQueryOnlyReports) {
  lstrcpy(desc.table, "SYSADM.NOSUCH");
  desc.reportFlags = LOOKUP_REPORT_BEEP | LOOKUP_REPORT_STATUS;
  SetWindowText(target->window, "Old");
  Type("2");
  SetFocus(other->window);
  formtest::Log().clear();
  formtest::Logging() = true;
  Run(source);
  formtest::Logging() = false;
  EXPECT_EQ(TextOf(target), "Old");
  EXPECT_EQ(Stores(), 0);
  EXPECT_EQ(automation::Beeps().size(), 1u);
  EXPECT_EQ(appkrn::StatusText(), "Werte anzeigen fehlgeschlagen.");
  EXPECT_EQ(GetFocus(), other->window);
}

// Employee 2 is Bert, so "Zoe" stands for a differing value and "Bert" for the same one. The
// existing value is put in the target's value buffer, not its window, and the outcome is judged by
// the number of stores.
TEST_P(Lookups, TheNewRowsViewKeepsAValueByWord396) {
  Bind(target, "NAME");
  document.flagsA |= FORMA_DETAILROW;
  struct Case {
    const char* name;
    WORD fill;
    const char* value;
    BOOL sourceModified;
    int stores;
  } cases[] = {
      {"0: an empty field is filled", 0, "", FALSE, 1},
      {"0: a field with a value is kept", 0, "Zoe", FALSE, 0},
      {"0: ... unless the source is still modified", 0, "Zoe", TRUE, 1},
      {"1: a value that differs is replaced", 1, "Zoe", FALSE, 1},
      {"1: the same value is left", 1, "Bert", FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desc.newRowsFill = c.fill;
    lstrcpy(targetValue, c.value);
    Type("2", c.sourceModified);
    formtest::Log().clear();
    formtest::Logging() = true;
    Run(source);
    formtest::Logging() = false;
    EXPECT_EQ(Stores(), c.stores);
  }
  // Outside the view a bound field is filled only while the source is modified.
  document.flagsA &= ~FORMA_DETAILROW;
  // The target's value is still "Bert" and the fill word still 1, while employee 3 is Cleo. Inside
  // the view that difference would cause a store; here the unmodified source prevents it.
  Type("3", FALSE);
  formtest::Log().clear();
  formtest::Logging() = true;
  Run(source);
  formtest::Logging() = false;
  EXPECT_EQ(Stores(), 0);
}

TEST_P(Lookups, ALongResultIsStoredAsALongValueAlsoWhereNoPictureCanBeMade) {
  lstrcpy(desc.resultColumn, N("NOTES").c_str());
  Type("1");
  for (BYTE type : {FOMT_FIELD, FOMT_PICTURE}) {
    SCOPED_TRACE(type);
    target->type = type;  // "short note" is no picture: the picture takes the long value
    target->dataType = DBTYPE_LONGVARCHAR;
    formtest::Log().clear();
    formtest::Logging() = true;
    Run(source);
    formtest::Logging() = false;
    // Must stop the test on failure: with no store in the log the loop below would check nothing
    // and pass.
    ASSERT_EQ(Stores(), 1);
    for (const formtest::Sent& sent : formtest::Log()) {
      if (sent.object != target || sent.message != FOMM_STOREVALUE) continue;
      EXPECT_EQ(LOWORD(sent.p2), 3);
    }
    EXPECT_EQ(TextOf(target), "short note");
  }
  // The object was created as a Datenfeld, so its type is put back before TearDown destroys it.
  target->type = FOMT_FIELD;
}

INSTANTIATE_TEST_SUITE_P(Engines, Lookups, ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
