// The link palette on DEMO: made hidden with its link window and filled with the tables;
// a double click on a name adds the table (the first as master), a press released where
// it began only selects, a name dragged onto the link window is added there and one
// dropped elsewhere is not; the column list shows the selected table's columns; Esc
// leaves the palette open, and the palette goes with its window; the drags' cursors; the
// palette as it looks with a table's columns shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "tests/support/screen_reference.h"
#include "tests/support/shell.h"

namespace {

namespace au = win::automation;

class LinkPalette : public ::testing::Test {
 protected:
  HWND parent = nullptr, link = nullptr, palette = nullptr, tables = nullptr;
  WORD connection = 0;

  void SetUp() override {
    std::string tmp = orvek_test::Env("ORVEK_TEST_TMP") + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << orvek_test::Env("ORVEK_BUILD_DIR")
                                             << "/samples/demo.sqlite\n";
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PaletteTestParent";
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
    parent = CreateWindow("PaletteTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr,
                          nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "DEMO", sizeof login.database);
    lstrcpyn(login.user, "SYSADM", sizeof login.user);
    connection = SqleAddConnection(&login);
    ASSERT_NE(connection, 0);
    link = CreateWindow("Vorno:LnkCtrl", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 600, 500, parent,
                        reinterpret_cast<HMENU>(90), nullptr, nullptr);
    ASSERT_NE(link, nullptr);
    SendMessage(link, LNKM_SETCONNECTION, connection, 0);
    palette = LnkHeaderOf(link)->palette;
    ASSERT_NE(palette, nullptr);
    SendMessage(link, LNKM_FILLPALETTE, 0, 0);
    tables = GetDlgItem(palette, 70);
  }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
    if (connection) SqleRemoveConnection(connection);
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
  }
  LinkMasterTable* M() { return LnkHeaderOf(link)->master; }
  // The list point of a table name.
  POINT PointOf(const char* name) {
    LRESULT at = SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    EXPECT_GE(at, 0) << name;
    RECT r{};
    SendMessage(tables, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r));
    return POINT{static_cast<SHORT>(r.left + 5), static_cast<SHORT>((r.top + r.bottom) / 2)};
  }
  // A press on the name; the pointer then moves to `to` (list coordinates) and goes up.
  void Drag(const char* name, POINT to) {
    POINT from = PointOf(name);
    PostMessage(tables, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(to.x, to.y));
    PostMessage(tables, WM_LBUTTONUP, 0, MAKELONG(to.x, to.y));
    SendMessage(tables, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(from.x, from.y));
  }
  // A point of the link window's area in the list's coordinates.
  POINT OverLink() {
    POINT p{200, 200};
    ClientToScreen(link, &p);
    ScreenToClient(tables, &p);
    return p;
  }
};

TEST_F(LinkPalette, ItIsMadeHiddenWithTheTables) {
  EXPECT_FALSE(IsWindowVisible(palette));
  EXPECT_GE(SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("EMPLOYEES")), 0);
  DestroyWindow(link);
  EXPECT_FALSE(IsWindow(palette));
}

TEST_F(LinkPalette, DoubleClickAddsTheTable) {
  LRESULT at = SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DEPARTMENTS"));
  SendMessage(tables, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessage(palette, WM_COMMAND, 70, MAKELONG(HandleToWord(tables), LBN_DBLCLK));
  ASSERT_TRUE(M());
  EXPECT_STREQ(M()->name, "DEPARTMENTS");
  at = SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("EMPLOYEES"));
  SendMessage(tables, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessage(palette, WM_COMMAND, 70, MAKELONG(HandleToWord(tables), LBN_DBLCLK));
  ASSERT_EQ(M()->dependentCount, 1);
  EXPECT_STREQ(LnkDependent(M(), 0)->name, "EMPLOYEES");
}

TEST_F(LinkPalette, OnlyANameDroppedOnTheLinkWindowIsAdded) {
  Drag("DEPARTMENTS", PointOf("DEPARTMENTS"));  // released where it began: selected only
  EXPECT_FALSE(M());
  EXPECT_EQ(SendMessage(tables, LB_GETCURSEL, 0, 0),
            SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DEPARTMENTS")));
  POINT outside{-300, -300};
  ClientToScreen(parent, &outside);
  ScreenToClient(tables, &outside);
  Drag("DEPARTMENTS", outside);
  EXPECT_FALSE(M());
  Drag("DEPARTMENTS", OverLink());
  ASSERT_TRUE(M());
  EXPECT_STREQ(M()->name, "DEPARTMENTS");
}

// While a name is dragged the program goes on handling what is not mouse input: a
// message posted before the pointer moves is handled (here it moves the pointer over the
// link window and lets go), so the drag never spins without input.
TEST_F(LinkPalette, ADragHandlesOtherMessagesWhileItWaits) {
  static HWND list;
  static POINT over;
  list = tables;
  over = OverLink();
  WNDCLASS wc{};
  wc.lpszClassName = "DragTestRelay";
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_USER + 1) return DefWindowProc(w, m, wp, lp);
    PostMessage(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(over.x, over.y));
    PostMessage(list, WM_LBUTTONUP, 0, MAKELONG(over.x, over.y));
    return 0;
  };
  WNDCLASS probe;
  if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
  HWND relay = CreateWindow("DragTestRelay", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  PostMessage(relay, WM_USER + 1, 0, 0);
  POINT from = PointOf("DEPARTMENTS");
  SendMessage(tables, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(from.x, from.y));
  DestroyWindow(relay);
  ASSERT_TRUE(M());
  EXPECT_STREQ(M()->name, "DEPARTMENTS");
}

// The drags' cursors are the module's own, one for a place that takes the drop and one for
// a place that does not.
TEST_F(LinkPalette, TheDragCursorsAreTheModules) {
  HINSTANCE module = GetModuleHandle("FRMDOC");
  HCURSOR item = LoadCursor(module, "DragItem"), noDrop = LoadCursor(module, "NoDropItem");
  ASSERT_TRUE(item && noDrop);
  EXPECT_NE(item, noDrop);
  EXPECT_NE(item, LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(LinkPalette, ColumnListShowsTheSelectedTablesColumnsAndEscKeepsThePalette) {
  HWND columns = GetDlgItem(palette, 71);
  LRESULT at = SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DEPARTMENTS"));
  SendMessage(tables, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  HWND tools = GetDlgItem(palette, 150);
  SendMessage(tools, TBXM_SELECT, 2, MAKELONG(1, 1));
  EXPECT_EQ(SendMessage(columns, LB_GETCOUNT, 0, 0), 3);
  EXPECT_GE(SendMessage(columns, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("LOCATION")), 0);
  EXPECT_EQ(SendMessage(tools, TBXM_GETSEL, 0, 0), 0xFFFF);  // the tool is released again
  SendMessage(palette, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(palette));
}

// The palette placed at its window's bottom right and shown, with DEPARTMENTS planned, then
// picked and its columns listed.
TEST_F(LinkPalette, ItLooksRight) {
  SendMessage(link, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), 0);
  SendMessage(link, LNKM_PLACEPALETTE, 0, 0);
  SendMessage(link, LNKM_SHOWPALETTE, 1, 0);
  LRESULT at = SendMessage(tables, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("DEPARTMENTS"));
  SendMessage(tables, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessage(palette, WM_COMMAND, 70, MAKELONG(HandleToWord(tables), LBN_DBLCLK));
  ASSERT_TRUE(M());
  SendMessage(GetDlgItem(palette, 150), TBXM_SELECT, 2, MAKELONG(1, 1));
  RedrawWindow(palette, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  au::RunUntilIdle();
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(palette), "form/designer/tests/screen_ref", "link_palette");
}

}  // namespace
