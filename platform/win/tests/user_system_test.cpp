// System values: colours, metrics, cursors, FlashWindow; the demo host on a screen size
// given by ORVEK_SCREEN.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;

// Compares system-wide values, and the window behaviour that rests on them, with fixed
// expectations: colours, metrics, cursors and the state of a caption. Tables of index and value
// are walked in a loop that prints the index on a mismatch, so one wrong entry does not hide the
// others. Where messages matter, the windows are made first, Clear drops what their creation
// logged, and Sequence then checks what the call under test caused. Colours and class words
// outlive a single window, so the tests that change them put them back.
TEST_F(UserTest, DefaultColoursAndSetSysColors) {
  struct Case {
    int index;
    COLORREF colour;
  } cases[] = {{COLOR_WINDOW, RGB(255, 255, 255)},      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
               {COLOR_BTNFACE, RGB(192, 192, 192)},     {COLOR_BTNSHADOW, RGB(128, 128, 128)},
               {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},   {COLOR_APPWORKSPACE, RGB(255, 255, 255)},
               {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_GRAYTEXT, RGB(128, 128, 128)}};
  for (auto& c : cases) EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
  // An index outside the table answers 0, which is also the value of black, so the result alone
  // cannot tell the two apart.
  EXPECT_EQ(GetSysColor(99), 0u);

  HWND top = Overlapped();
  HWND child = Child(top, 1);
  Clear();
  int which[] = {COLOR_BTNFACE};
  COLORREF grey[] = {RGB(200, 200, 200)};
  SetSysColors(1, which, grey);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(200, 200, 200));
  // Every top-level window hears of it; children are told by their parents.
  EXPECT_TRUE(Sequence({{WM_SYSCOLORCHANGE, top}}));
  (void)child;
  // Puts back the 192 grey that the table above expects, so the change does not outlast this test.
  COLORREF back[] = {RGB(192, 192, 192)};
  SetSysColors(1, which, back);
}

TEST_F(UserTest, MetricsAtNinetySixDpi) {
  // The values hang together: the full-screen client height is the screen less one caption, 768 -
  // 20 = 748.
  struct Case {
    int index;
    int value;
  } cases[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768},  {SM_CYCAPTION, 20},
               {SM_CXBORDER, 1},    {SM_CXFRAME, 4},     {SM_CXVSCROLL, 17},
               {SM_CYHSCROLL, 17},  {SM_CYMENU, 18},     {SM_CXICON, 32},
               {SM_CXHTHUMB, 17},   {SM_CXDLGFRAME, 4},  {SM_CXDOUBLECLK, 4},
               {SM_CYFULLSCREEN, 748}, {SM_DBCSENABLED, 0}};
  for (auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(UserTest, StandardCursorsAndClassCursor) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_TRUE(arrow && wait);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);  // not a standard shape
  EXPECT_TRUE(LoadIcon(nullptr, IDI_APPLICATION));
  // The default WM_SETCURSOR sets the class cursor over the client area.
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetClassWord(h, GCW_HCURSOR, HandleToWord(wait));
  // Starts from a different cursor, so that finding wait afterwards proves the message set it.
  SetCursor(arrow);
  EXPECT_TRUE(SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), wait);
  // Clearing the class word leaves the current cursor alone, which is why the next call still
  // answers wait.
  SetClassWord(h, GCW_HCURSOR, 0);
  EXPECT_EQ(SetCursor(arrow), wait);
}

TEST_F(UserTest, FlashWindowTogglesTheCaption) {
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The results below depend on the window starting out active.
  ASSERT_EQ(GetActiveWindow(), h);
  Clear();
  EXPECT_TRUE(FlashWindow(h, TRUE));    // was shown active
  EXPECT_FALSE(FlashWindow(h, TRUE));   // was flashed to inactive
  EXPECT_TRUE(FlashWindow(h, TRUE));
  EXPECT_FALSE(FlashWindow(h, FALSE));  // restored to its real state
  EXPECT_TRUE(Sequence({{WM_NCACTIVATE, h, 0},
                        {WM_NCACTIVATE, h, 1},
                        {WM_NCACTIVATE, h, 0},
                        {WM_NCACTIVATE, h, 1}}));
}


}  // namespace
