// Field states in run mode, over a stand-in SELECT on the suite's PostgreSQL server (whose
// connection has no stable row ids, so key columns may not change): browse and
// query-by-example modes, key columns, column privileges, lookups, a query without a
// row; the focus to the first editable field; and the bottom message filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "form/core/form_internal.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/sqle_statement.h"
#include "platform/win/automation.h"
#include "tests/support/pg_server.h"

namespace {

// StandInSelect answers from this array and from g_access. SetUp fills it from the described
// SELECT; TearDown frees it and sets it to null again, so no later test sees a stale handle.
HTBLCOLARRAY g_columns = nullptr;
BYTE g_access = 0;

// Only the column array and the access byte are answered here; everything else goes to the default
// class procedure. Both globals are read at the moment of the question, so a test can change them
// between two calls of FrtUpdateFieldStates without making a new statement.
LRESULT StandInSelect(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case SQLEM_CREATE: return 1;
    case SQLEM_GETCOLUMNS: return reinterpret_cast<LRESULT>(g_columns);
    case SQLEM_GETACCESS: return g_access;
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}
LRESULT Owner(SqleStatement*, LPARAM, WORD, LPARAM, LPARAM) { return 0; }

struct FieldStates : formtest::FormFixture {
  WORD connection = 0;
  DBCURSOR cursor = 0;
  SqleStatement* statement = nullptr;
  HWND host = nullptr;
  // Read by the answer function when the message arrives, so a case can switch it long after SetUp
  // installed that function.
  bool lookup = false;

  void SetUp() override {
    FormFixture::SetUp();
    orvek_test::PgServer& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.ok()) << server.error();
    // The DROP comes first because a database left by an earlier run would make the CREATE fail.
    ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS formrt_states; CREATE DATABASE formrt_states;"));
    ASSERT_TRUE(server.Psql("CREATE TABLE emp (empno INTEGER PRIMARY KEY, name VARCHAR(20), salary DECIMAL(8,2));",
                            "formrt_states"));
    std::string config = std::getenv("ORVEK_CONFIG_HOME") ? std::getenv("ORVEK_CONFIG_HOME") : "/tmp";
    // A fresh checkout has no configuration folder yet: without it the database is unknown.
    std::filesystem::create_directories(config);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before SqleInit and the connection need it.
    std::ofstream(config + "/ORVEK.INI") << "[Databases]\nSTATES=postgres:" << server.ConnInfo("formrt_states") << "\n";
    ASSERT_TRUE(SqleInit(FormModuleInstance()));
    SqleConnectionInfo login{};
    lstrcpy(login.database, "STATES");
    lstrcpy(login.user, "postgres");
    connection = SqleAddConnection(&login);
    ASSERT_NE(connection, 0);
    ASSERT_EQ(SqleGetConnectionInfo(connection, 0), 1);  // no stable row ids
    cursor = SqleOpenCursor(connection, this, 0);
    ASSERT_TRUE(cursor);
    // Describing this list fixes the indexes the tests use: 0 is EMPNO, 1 NAME, 2 SALARY.
    g_columns = DBTLSELECTDESCRIBE(nullptr, cursor, "SELECT empno, name, salary FROM emp", 0);
    ASSERT_TRUE(g_columns);
    const char* names[] = {"EMP.EMPNO", "EMP.NAME", "EMP.SALARY"};
    for (int i = 0; i < 3; ++i) {
      TblColumn* c = TBLCOLARRAYDREF(g_columns, i);
      // The described name is wiped before the qualified one is written, so nothing of it remains
      // behind the new terminator. Table and column are the same pair that Field puts into a
      // binding.
      std::memset(c->name, 0, sizeof c->name);
      lstrcpy(c->name, names[i]);
    }
    SqleClassDesc cls{nullptr, "STATESELECT", StandInSelect, 1, 1, 0, 0};
    // The class has to be registered before SqleCreateStatement asks for it by its name.
    SqleRegisterClass(&cls);
    SqleStatementDesc d{nullptr, 0, SQLE_SOURCE_FORM, 0, Owner, connection, "STATESELECT", nullptr};
    statement = SqleCreateStatement(&d);
    ASSERT_TRUE(statement);
    form->statement = statement;
    document.flagsA &= ~FORMA_DESIGN;
    host = CreateWindow("EDIT", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    document.documentWindow = host;  // where queued object messages go
    // Returning false leaves a message unanswered. A lookup is reported only while the fixture's
    // switch is on.
    formtest::Answer() = [this](FormObject*, UINT message, LPARAM, LPARAM, LRESULT* answer) {
      if (message != FOMM_GETLOOKUP || !lookup) return false;
      *answer = 1;
      return true;
    };
  }
  void TearDown() override {
    // Queued object messages are flushed while the form, its fields and the host window still
    // exist.
    FomFlushMessages(nullptr);
    // The form lets go of the statement before it is destroyed, so the fixture's own teardown
    // never meets a dangling pointer.
    form->statement = nullptr;
    if (statement) SqleDestroyStatement(statement);
    if (g_columns) DBTLDUMPCOLUMNARRAY(g_columns);
    g_columns = nullptr;
    if (connection) SqleRemoveConnection(connection);
    FormFixture::TearDown();
    // The host is the parent of the field windows and the document's window, so it goes after the
    // form's teardown.
    if (host) DestroyWindow(host);
  }
  FormObject* Field(const char* column, WORD kind = JFED_KIND_FIELD) {
    FormObject* o = Add(kind == JFED_KIND_FIELD ? "Datenfeld" : "Optionsfeld", form);
    std::string binding = std::string("EMP") + '\0' + column + '\0';
    // The added 1 takes in the string's own terminator as the closing empty entry: "EMP", zero,
    // "NAME", zero are 9 bytes, and 10 are stored.
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size() + 1));
    char cls[32] = "";
    EXPECT_TRUE(JFEDGETDRAWITEMCLASS(kind, 0, 0, cls));
    JFEDCREATEPARAMS cp{kind, JFED_CP_RUNMODE, nullptr};
    o->window = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, host, nullptr, nullptr, &cp);
    // The link is needed in both directions: the object knows its window, and the message filter,
    // which is handed only a window, can get back to the object.
    FetSetWindowObject(o->window, o);
    return o;
  }
  static TblColumn* Column(int i) { return TBLCOLARRAYDREF(g_columns, i); }
  // Reads the style of the edit itself, apart from the object's flag, so a test notices when only
  // one of the two was changed.
  static bool EditReadOnly(FormObject* o) { return (GetWindowLong(o->window, GWL_STYLE) & ES_READONLY) != 0; }
};

TEST_F(FieldStates, EachFieldIsDecidedFromModeAccessAndColumn) {
  // One row of the decision table. With access 0x05, SALARY flagged TCF_UPDATABLE stays editable,
  // while NAME without that flag becomes read-only. Access 0 locks a field, yet in
  // query-by-example mode the same access leaves it open.
  struct Case {
    const char* name;
    WORD mode;  // FORMA_BROWSE, FORMA_QBE
    BYTE access;
    int column;  // 0 EMPNO, 1 NAME, 2 SALARY
    WORD columnFlags;
    bool lookup, found, decide;
    bool readOnly;  // FOMF_READONLY and the edit's read-only style afterwards
  } cases[] = {
      {"full access", 0, 0x7F, 1, 0, false, true, true, false},
      {"browse", FORMA_BROWSE, 0x7F, 1, 0, false, true, true, true},
      {"browse, not decided", FORMA_BROWSE, 0x7F, 1, 0, false, true, false, false},
      {"no access", 0, 0, 1, 0, false, true, true, true},
      {"query by example without access", FORMA_QBE, 0, 1, 0, false, true, true, false},
      {"key column without row ids", 0, 0x7F, 0, TCF_KEY2, false, true, true, true},
      {"update right on some columns: this one", 0, 0x05, 2, TCF_UPDATABLE, false, true, true, false},
      {"update right on some columns: not this one", 0, 0x05, 1, 0, false, true, true, true},
      {"column that may not be edited", 0, 0x7F, 1, TCF_READONLY, false, true, true, true},
      {"lookup", 0, 0x7F, 1, 0, true, true, true, true},
      {"no row", 0, 0x7F, 1, 0, false, false, true, true},
  };
  for (const Case& c : cases) {
    // Only the two mode bits are replaced; the remaining document flags, among them the cleared
    // design flag, carry over from case to case.
    document.flagsA = static_cast<WORD>((document.flagsA & ~(FORMA_BROWSE | FORMA_QBE)) | c.mode);
    g_access = c.access;
    // All three columns are reset, so a flag from the previous case cannot decide this one.
    for (int i = 0; i < 3; ++i) Column(i)->flags = 0;
    Column(c.column)->flags = c.columnFlags;
    lookup = c.lookup;
    statement->firstFetchFound = c.found ? 1 : 0;
    const char* names[] = {"EMPNO", "NAME", "SALARY"};
    // A new field for each case starts without the last one's state. Otherwise "browse, not
    // decided" would inherit the read-only state that "browse" has just set.
    FormObject* o = Field(names[c.column]);
    FrtUpdateFieldStates(form, c.decide);
    EXPECT_EQ(FomTestFlags(o, FOMF_READONLY) != 0, c.readOnly) << c.name;
    EXPECT_EQ(EditReadOnly(o), c.readOnly) << c.name;
    FomDestroyObject(o);
  }

  // A column the statement layer marked is left as it is, read-only or not.
  document.flagsA &= ~(FORMA_BROWSE | FORMA_QBE);
  // Without access an unmarked NAME turns read-only, as the "no access" case shows; so an editable
  // field after the update is due to TCF_MARK alone.
  g_access = 0;
  statement->firstFetchFound = 1;
  Column(1)->flags = TCF_MARK;
  FormObject* kept = Field("NAME");
  FomSetFlags(kept, FOMF_READONLY, FALSE);
  FrtUpdateFieldStates(form, TRUE);
  EXPECT_FALSE(FomTestFlags(kept, FOMF_READONLY));
}

TEST_F(FieldStates, FocusClearingAndTheBottomFilter) {
  g_access = 0x7F;
  statement->firstFetchFound = 1;
  FormObject* key = Field("EMPNO");
  FormObject* option = Field("SALARY", JFED_KIND_OPTION);
  FormObject* name = Field("NAME");
  // On a connection without stable row ids this flag makes the first field read-only, so the focus
  // has to pass over it.
  Column(0)->flags = TCF_KEY2;
  FrtUpdateFieldStates(form, TRUE);
  ASSERT_TRUE(FomTestFlags(key, FOMF_READONLY));
  FrtFocusFirstField(form);  // not the key, not the option button that is not set
  EXPECT_EQ(GetFocus(), name->window);
  (void)option;

  SetWindowText(name->window, "Meier");
  JFEDSETWINDOWMODIFIEDFLAG(name->window, TRUE, 0);
  // Text, modified mark and this flag are set by hand, so that the two clearing calls below have
  // something to remove.
  FomSetFlags(name, FOMF_TEXTCURRENT, TRUE);
  FrtClearValueFlags(form);
  EXPECT_FALSE(FomTestFlags(name, FOMF_TEXTCURRENT));
  FrtClearModified(form);
  EXPECT_FALSE(FrtIsFieldModified(name));

  LRESULT result = 7;
  SetWindowText(name->window, "");
  EXPECT_TRUE(FETMSGFILTERBOTTOM(&result, name->window, WM_KEYDOWN, VK_SPACE, 0));  // opens the pick list
  FomQueuedMessage queued{};
  // The filter does not open the list itself: the request waits as a queued message for the
  // field's object.
  EXPECT_TRUE(FomTakeMessage(&queued, name, FOMM_OPENPICKLIST, FOMM_OPENPICKLIST, TRUE));
  // The character that follows the same key press is swallowed too, so no blank lands in the empty
  // field.
  EXPECT_TRUE(FETMSGFILTERBOTTOM(&result, name->window, WM_CHAR, ' ', 0));
  SetWindowText(name->window, "x");
  EXPECT_FALSE(FETMSGFILTERBOTTOM(&result, name->window, WM_CHAR, ' ', 0));  // a blank is typed
  EXPECT_FALSE(FETMSGFILTERBOTTOM(&result, name->window, WM_CHAR, 'a', 0));
  // In design mode the same blank in the same empty field is passed on.
  document.flagsA |= FORMA_DESIGN;
  SetWindowText(name->window, "");
  EXPECT_FALSE(FETMSGFILTERBOTTOM(&result, name->window, WM_CHAR, ' ', 0));
}

TEST(FormWindowFilter, WmCloseDoesNothing) {
  char cls[32] = "";
  ASSERT_TRUE(JFEDGETDRAWITEMCLASS(JFED_KIND_FORM, 0, 0, cls));
  JFEDCREATEPARAMS cp{JFED_KIND_FORM, JFED_CP_RUNMODE, nullptr};
  HWND w = CreateWindow(cls, "", WS_OVERLAPPED, 0, 0, 80, 20, nullptr, nullptr, nullptr, &cp);
  ASSERT_TRUE(w);
  // Any value but 0 will do: the check for 0 below then proves that the filter wrote the result.
  LRESULT result = 7;
  EXPECT_TRUE(FETMSGFILTERBOTTOM(&result, w, WM_CLOSE, 0, 0));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(FETMSGFILTERBOTTOM(&result, w, WM_PAINT, 0, 0));
  EXPECT_FALSE(FETMSGFILTERBOTTOM(&result, w, WM_NCCREATE, 0, 0));
  // DestroyWindow sends no WM_CLOSE, so it ends the window although the filter swallows that
  // message.
  DestroyWindow(w);
}

}  // namespace
