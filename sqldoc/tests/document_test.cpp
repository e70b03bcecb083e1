// The SQL window inside the kernel on DEMO (read only): a DDE client that initiates,
// executes the window's items and requests its rows through the kernel's DDE server; the
// SQL aid window that pastes names; the result's titles, row cap and the tables it
// reads; the edit token kept when the user cancels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_resource.h"
#include "tests/support/dde_client.h"

namespace {

namespace au = win::automation;

// Fixture that gives a test a kernel with the SQLPAD module and a visible frame, and takes both
// down afterwards. A test opens its document through NewWindow, drives it with the messages and
// commands a user or the kernel would send, and reads the outcome back from windows, menus and
// recorded message boxes.
class SqlDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    // Set before the module is loaded and the frame created, so code that reads these variables
    // during start-up already sees the test's values. The last argument 1 replaces a value
    // inherited from the shell.
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    // A failed ASSERT here skips the test body, but gtest still runs TearDown, which is why
    // TearDown checks that there is a frame before destroying it.
    ASSERT_TRUE(appkrn::LoadDocumentModule("SQLPAD"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
  }
  void TearDown() override {
    for (HWND w : appkrn::Documents()) {
      // Clears the editor's modify flag before the close, so text changed by a test does not count
      // as an unsaved edit. Documents without this control are closed as they are.
      if (HWND editor = GetDlgItem(w, IDC_SQL_EDITOR)) SendMessage(editor, EM_SETMODIFY, 0, 0);
      SendMessage(w, KDM_CLOSE, 0, 0);
    }
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearMessageBoxes();
    // Comes last because the window procedures live in the module: the documents and the frame
    // must be gone before its code is unloaded.
    appkrn::UnloadModules();
  }

  // Opens a new document on DEMO as SYSADM and puts `text` into its editor without executing it.
  // Returns null when the window could not be created.
  HWND NewWindow(const char* text) {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", "");
    if (w) SetWindowText(GetDlgItem(w, IDC_SQL_EDITOR), text);
    au::RunUntilIdle();
    return w;
  }
  // Window word 0 holds the result table's handle as a 16-bit word; 0, meaning no result yet,
  // comes back as null.
  static HWND TableOf(HWND w) { return WordToHandle<HWND>(GetWindowWord(w, 0)); }
  // The title of a result column is the text of a window of its own, so the table is asked for
  // that window first. Titles over 79 characters would be cut by the buffer.
  static std::string Heading(HWND table, int index) {
    char text[80] = "";
    GetWindowText(reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, index | 0x8000, 0)), text,
                  sizeof text);
    return text;
  }
};

TEST_F(SqlDocument, ADdeClientRunsTheStatementsSelectsRowsAndGetsThem) {
  HWND w = NewWindow("SELECT CUSTNO, CITY FROM CUSTOMERS WHERE CUSTNO <= 4 ORDER BY CUSTNO;");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(TableOf(w), nullptr);
  ddetest::DdeClient client;
  // The initiate of a window without a result runs its statements once.
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), "SQL1");
  ASSERT_NE(client.server(), nullptr);
  HWND table = TableOf(w);
  ASSERT_NE(table, nullptr);

  // DDE row numbers start at 1 and the table's at 0: SelectRows(2,4) selects table rows 1, 2 and 3
  // and leaves row 0 alone.
  client.Execute("[SelectRows(2,4)]");
  for (LONG row : {1L, 2L, 3L}) EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_SELECTED, row)) << row;
  EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_SELECTED, 0));
  // Row 3 for DDE is table row 2; its neighbour, table row 3, must stay selected.
  client.Execute("[DeSelectRows(3,3)]");
  EXPECT_FALSE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_SELECTED, 2));
  EXPECT_TRUE(SendMessage(table, TBLM_TESTROWFLAGS, ROW_SELECTED, 3));
  // The reply is not limited to the selection: customer 1 is in table row 0, which was never
  // selected, yet its line is expected in the data. Columns are separated by tabs and rows by CR
  // LF.
  client.Request(CF_TEXT, LINKGETDDETEXT(LINKTEXT_ITEM));
  const std::vector<std::string>& events = client.Events();
  ASSERT_EQ(events.size(), 4u);
  // Tests only the beginning of the text; whatever follows the prefix is left open.
  EXPECT_EQ(events[0].rfind("ack initiate ", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "ack yes commands");
  EXPECT_EQ(events[2], "ack yes commands");
  EXPECT_NE(events[3].find("1\tBrenning\r\n2\tCalder"), std::string::npos) << events[3];
  EXPECT_NE(events[3].find("4\t"), std::string::npos) << events[3];
  // An item the window does not have is refused.
  EXPECT_EQ(client.Execute("[Nonsense]"), "ack no commands");
}

TEST_F(SqlDocument, TheAidListsTablesAndColumnsAndPastesANameAtTheCaret) {
  HWND w = NewWindow("SELECT  FROM CUSTOMERS;");
  ASSERT_NE(w, nullptr);
  HWND editor = GetDlgItem(w, IDC_SQL_EDITOR);
  // Offset 7 lies between the two blanks after SELECT, so pasting CITY there gives "SELECT CITY
  // FROM" with one blank on each side.
  SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(7, 7));
  SendMessage(w, WM_COMMAND, IDM_SQL_AID, 0);
  au::RunUntilIdle();
  HWND aid = FindWindow("Orvek:SqlAid20", nullptr);
  ASSERT_NE(aid, nullptr);
  ASSERT_TRUE(IsWindowVisible(aid));
  char caption[80];
  GetWindowText(aid, caption, sizeof caption);
  EXPECT_STREQ(caption, "SQL-Hilfe - DEMO");
  HWND tables = GetDlgItem(aid, IDC_SQLAID_TABLES), columns = GetDlgItem(aid, IDC_SQLAID_COLUMNS);
  int customers = static_cast<int>(SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>("CUSTOMERS")));
  ASSERT_GE(customers, 0) << "the tables of DEMO are listed";
  SendMessage(tables, LB_SETCURSEL, customers, 0);
  // LB_SETCURSEL sends no notification to the parent, so the test sends the one a user's click
  // would cause. The columns are looked up only after it. The control id is in wParam, the list's
  // handle and the code in lParam.
  SendMessage(aid, WM_COMMAND, IDC_SQLAID_TABLES, MAKELPARAM(HandleToWord(tables), LBN_SELCHANGE));
  int city = static_cast<int>(
      SendMessage(columns, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("CITY")));
  ASSERT_GE(city, 0);
  SendMessage(columns, LB_SETCURSEL, city, 0);
  SendMessage(aid, WM_COMMAND, IDC_SQLAID_COLUMNS, MAKELPARAM(HandleToWord(columns), LBN_DBLCLK));
  char text[80];
  GetWindowText(editor, text, sizeof text);
  EXPECT_STREQ(text, "SELECT CITY FROM CUSTOMERS;");
  // The aid is placed right-aligned below the editor.
  RECT er, ar;
  GetWindowRect(editor, &er);
  GetWindowRect(aid, &ar);
  RECT ec;
  GetClientRect(editor, &ec);
  // The lower edge of the editor's client area, converted to screen coordinates because
  // GetWindowRect reports the aid's position in those.
  POINT bottom = {0, ec.bottom};
  ClientToScreen(editor, &bottom);
  EXPECT_EQ(ar.top, bottom.y);
  // Shown again it is hidden; the menu's check mark follows.
  SendMessage(w, WM_COMMAND, IDM_SQL_AID, 0);
  EXPECT_FALSE(IsWindowVisible(aid));
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, IDM_SQL_AID, "aid");
  SendMessage(w, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_FALSE(GetMenuState(menu, IDM_SQL_AID, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
}

// An embedded object: only a new one is made; it updates instead of saving under a name,
// is named EMBEDDED, and serves nobody through KRNEXECUTE.
TEST_F(SqlDocument, AnEmbeddedDocumentUpdatesInsteadOfSavingAs) {
  HINSTANCE module = LoadLibrary("SQLPAD");
  auto createOle = win::ProcAs<KRNCREATEOLEDOCPROC>(GetProcAddress(module, "KRNCREATEOLEDOC"));
  auto execute = win::ProcAs<KRNEXECUTEPROC>(GetProcAddress(module, "KRNEXECUTE"));
  ASSERT_TRUE(createOle && execute);
  DocOpenInfo open{};
  std::strcpy(open.database, "DEMO");
  std::strcpy(open.user, "SYSADM");
  OleOpenInfo ole{};
  MDICREATESTRUCT mdi{};
  char className[21];
  std::strcpy(className, "Orvek:SqlDoc20");
  mdi.szClass = className;
  mdi.szTitle = "";
  EXPECT_EQ(createOle(appkrn::MdiClient(), &open, &mdi, &ole), nullptr) << "an existing object is not read";
  // The same structures are used again after the refused call; isNew, zero until here, is what
  // turns the refusal into a new window.
  ole.isNew = 1;
  ole.object = 0x1234;
  HWND w = createOle(appkrn::MdiClient(), &open, &mdi, &ole);
  ASSERT_NE(w, nullptr);
  au::RunUntilIdle();
  char name[130] = "";
  // The answer 0 marks a document that has a name; an untitled one answers 1.
  EXPECT_EQ(SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name)), 0);
  EXPECT_STREQ(name, "EMBEDDED");
  // The menu is read from the frame, so the document has to be the active MDI child first.
  SendMessage(appkrn::MdiClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
  au::RunUntilIdle();
  HMENU menu = GetMenu(appkrn::FrameWindow());
  char text[40] = "";
  GetMenuString(menu, IDM_SQL_SAVE, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Aktualisieren");
  // GetMenuState answers -1 for an item that does not exist, so this tells a removed item from a
  // disabled one.
  EXPECT_EQ(GetMenuState(menu, IDM_SQL_SAVEAS, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no save as";
  EXPECT_EQ(execute(w, 0, &open), 0);
}

// A file saved from a maximized window opens maximized, and restores to the rectangle the
// window had before it was maximized.
TEST_F(SqlDocument, AMaximizedWindowReopensMaximizedWithItsNormalRectangle) {
  HWND w = NewWindow("SELECT CUSTNO FROM CUSTOMERS;");
  ASSERT_NE(w, nullptr);
  MoveWindow(w, 30, 40, 400, 300, TRUE);
  // Taken before maximizing and in screen coordinates, as is `after`, so the two compare directly
  // as long as the frame stays put.
  RECT before;
  GetWindowRect(w, &before);
  SendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  au::RunUntilIdle();
  ASSERT_TRUE(IsZoomed(w));
  std::string file = std::string(getenv("ORVEK_TEST_TMP")) + "/MAXIMIZED.JSD";
  SendMessage(w, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(file.c_str()));
  ASSERT_TRUE(std::filesystem::exists(file));
  // The first window is closed before the file is opened, so the placement of the second has to
  // come from the file.
  SendMessage(w, KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  HWND again = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", file.c_str());
  ASSERT_NE(again, nullptr);
  au::RunUntilIdle();
  EXPECT_TRUE(IsZoomed(again));
  char text[64] = "";
  GetWindowText(GetDlgItem(again, IDC_SQL_EDITOR), text, sizeof text);
  EXPECT_STREQ(text, "SELECT CUSTNO FROM CUSTOMERS;");
  SendMessage(appkrn::MdiClient(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(again), 0);
  au::RunUntilIdle();
  RECT after;
  GetWindowRect(again, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(SqlDocument, ResultTitlesAreUniqueAndExpressionsAreFormulas) {
  HWND w = NewWindow("SELECT CUSTNO, CUSTNO, CUSTNO, CREDIT * 2, COUNT(*) FROM CUSTOMERS GROUP BY CUSTNO, CREDIT;");
  SendMessage(w, WM_COMMAND, IDM_SQL_EXECUTE, 0);
  HWND table = TableOf(w);
  ASSERT_NE(table, nullptr);
  // Repeated names are numbered from 2. Expressions have a count of their own: CREDIT * 2 is the
  // fourth column but the first formula, hence Formel1.
  const char* expected[] = {"CUSTNO", "CUSTNO2", "CUSTNO3", "Formel1", "Formel2"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Heading(table, i), expected[i]) << i;
}

TEST_F(SqlDocument, TheResultKnowsTheTablesItReads) {
  HWND w = NewWindow(
      "SELECT C.CUSTNO FROM SYSADM.CUSTOMERS C WHERE C.CUSTNO IN (SELECT CUSTNO FROM ORDERS) ORDER BY 1;");
  SendMessage(w, WM_COMMAND, IDM_SQL_EXECUTE, 0);
  ASSERT_NE(TableOf(w), nullptr);
  // A name without an owner matches as the connected user's table, so CUSTOMERS and
  // SYSADM.CUSTOMERS both answer 1, while the same table name under OTHER answers 0.
  auto uses = [&](const char* name) { return SendMessage(w, KDM_USESTABLE, 0, reinterpret_cast<LPARAM>(name)); };
  EXPECT_EQ(uses("SYSADM.CUSTOMERS"), 1);
  EXPECT_EQ(uses("SYSADM.ORDERS"), 1) << "the subquery after WHERE reads the user's ORDERS";
  EXPECT_EQ(uses("CUSTOMERS"), 1);
  EXPECT_EQ(uses("SYSADM.PRODUCTS"), 0);
  EXPECT_EQ(uses("OTHER.CUSTOMERS"), 0);
}

TEST_F(SqlDocument, ARowCountAboveTheCapIsReportedAndCut) {
  // The recursion produces the numbers 1 to 40000 without reading a table, which is more than the
  // cap of 32753 rows (SQL_ROWLIMIT).
  HWND w = NewWindow(
      "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 40000) SELECT I FROM N;");
  // The answer is registered before the command because a message box would otherwise wait inside
  // SendMessage.
  au::AnswerMessageBox("40000", IDOK);
  SendMessage(w, WM_COMMAND, IDM_SQL_EXECUTE, 0);
  HWND table = TableOf(w);
  ASSERT_NE(table, nullptr);
  // Checked before the messages are run until idle, as the background fetch could otherwise have
  // added rows.
  EXPECT_LT(SendMessage(table, TBLM_GETROWCOUNT, 0, 0), 1000) << "the rows are not all read to show the first ones";
  auto count = win::ProcAs<LONG (*)(HWND)>(GetProcAddress(appkrn::DocType(0)->instance, "SQLCOUNTROWSPROC"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(table), 32753);
  bool shown = false;
  for (const auto& box : au::MessageBoxesShown())
    shown |= box.text.find("Die Ergebnismenge hat 40000 Zeilen") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(SqlDocument, CancellingTheReleaseOfPendingChangesKeepsTheToken) {
  // Sets the column to itself: no value changes, but as a non-SELECT statement it takes the edit
  // token and leaves changes pending.
  HWND w = NewWindow("UPDATE CUSTOMERS SET CITY = CITY WHERE CUSTNO = 1;");
  SendMessage(w, WM_COMMAND, IDM_SQL_EXECUTE, 0);
  ASSERT_EQ(appkrn::EditTokenHolder("DEMO"), w);
  au::AnswerMessageBox("Datenverlust", IDCANCEL);
  // The three releases build on each other: Cancel answers 2 and keeps token and changes, No rolls
  // back and answers 1, and the last finds no token and answers 0. The window is thus left with
  // nothing pending for TearDown.
  EXPECT_EQ(SendMessage(w, KDM_RELEASEEDITTOKEN, 0, 0), 2);
  EXPECT_EQ(appkrn::EditTokenHolder("DEMO"), w);
  au::AnswerMessageBox("Datenverlust", IDNO);
  EXPECT_EQ(SendMessage(w, KDM_RELEASEEDITTOKEN, 0, 0), 1) << "rolled back";
  EXPECT_EQ(SendMessage(w, KDM_RELEASEEDITTOKEN, 0, 0), 0) << "no longer held";
}

}  // namespace
