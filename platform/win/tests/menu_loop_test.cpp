// The menu loop as the owner sees it: message sequences for the menu bar (keyboard and
// mouse) and TrackPopupMenu, the message-filter hook inside the loop, and the item calls
// the loop depends on (templates, ChangeMenu, states); a bar wrapping into rows and
// pop-ups in columns.
#include <gtest/gtest.h>

#include "platform/win/automation_menu.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace a = win::automation;

// A template: "&File" {"&Open" 101, "&Save" 102 grayed, separator, "E&xit" 103},
// "&Edit" {"&Copy\tCtrl+C" 201}.
std::vector<BYTE> MenuTemplate() {
  std::vector<BYTE> t = {0, 0, 0, 0};
  auto word = [&](WORD w) { t.push_back(w & 0xFF), t.push_back(w >> 8); };
  auto text = [&](const char* s) {
    for (; *s; ++s) t.push_back(static_cast<BYTE>(*s));
    t.push_back(0);
  };
  word(MF_POPUP), text("&File");
  word(0), word(101), text("&Open");
  word(MF_GRAYED), word(102), text("&Save");
  word(0), word(0), text("");
  word(MF_END), word(103), text("E&xit");
  word(MF_POPUP | MF_END), text("&Edit");
  word(MF_END), word(201), text("&Copy\tCtrl+C");
  return t;
}

struct MenuMsg {
  UINT msg;
  WPARAM wParam;
  WORD flags;  // LOWORD(lParam) for WM_MENUSELECT
};

bool IsMenuMessage(UINT m) {
  return m == WM_INITMENU || m == WM_INITMENUPOPUP || m == WM_MENUSELECT || m == WM_COMMAND ||
         m == WM_SYSCOMMAND || m == WM_MENUCHAR;
}

std::vector<MenuMsg> MenuLog() {
  std::vector<MenuMsg> v;
  for (auto& l : Log())
    if (IsMenuMessage(l.msg))
      v.push_back({l.msg, l.wParam, l.msg == WM_MENUSELECT ? LOWORD(l.lParam) : WORD(0)});
  return v;
}

// The menu messages in order; a WM_MENUSELECT's flags are compared without MF_MOUSESELECT
// unless the row asks for the menu's end (0xFFFF).
::testing::AssertionResult MenuSequence(const std::vector<MenuMsg>& want) {
  std::vector<Expect> expected;
  for (const MenuMsg& m : want) {
    Expect e{m.msg, nullptr, m.wParam};
    if (m.msg == WM_MENUSELECT) {
      e.lParam = m.flags;
      e.lParamMask = m.flags == 0xFFFF ? 0xFFFF : 0x7FFF;
    }
    expected.push_back(e);
  }
  return Sequence(expected, [](const Logged& l) { return IsMenuMessage(l.msg); });
}

class MenuLoopTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    auto t = MenuTemplate();
    menu = LoadMenuIndirect(t.data());
    ASSERT_TRUE(menu);
    file = GetSubMenu(menu, 0);
    edit = GetSubMenu(menu, 1);
    frame = CreateWindow(kLogClass, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                         nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(frame);
    SetActiveWindow(frame);
    a::RunUntilIdle();
    Clear();
  }
  HMENU menu = nullptr, file = nullptr, edit = nullptr;
  HWND frame = nullptr;
  WPARAM W(HMENU h) { return reinterpret_cast<WPARAM>(h); }
};

TEST_F(MenuLoopTest, TemplateLoadsItemsStatesAndTexts) {
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));  // a pop-up
  EXPECT_EQ(GetMenuItemID(file, 2), 0u);                      // separator
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) >> 8, 4u);  // a pop-up's item count
  char buf[32];
  EXPECT_EQ(GetMenuString(menu, 201, buf, sizeof buf, MF_BYCOMMAND), 12);
  EXPECT_STREQ(buf, "&Copy\tCtrl+C");
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  // A damaged template: a text without its end.
  std::vector<BYTE> bad = {0, 0, 0, 0, 0x80, 0, 101, 0, 'A'};
  bad.resize(0x10000 + 16, 'A');
  EXPECT_EQ(LoadMenuIndirect(bad.data()), nullptr);
  std::vector<BYTE> version = {1, 0, 0, 0};
  EXPECT_EQ(LoadMenuIndirect(version.data()), nullptr);
}

TEST_F(MenuLoopTest, ChangeMenuOperationsAndItemCalls) {
  // Insert before 103, change it, delete it, append; the operation bits are not item bits.
  EXPECT_TRUE(ChangeMenu(menu, 103, "&Print", 104, MF_INSERT));
  EXPECT_EQ(GetMenuItemID(file, 3), 104u);
  EXPECT_TRUE(ChangeMenu(menu, 104, "P&rint...", 105, MF_CHANGE));
  EXPECT_EQ(GetMenuItemID(file, 3), 105u);
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION) & (MF_OWNERDRAW | MF_HILITE), 0u);
  EXPECT_TRUE(ChangeMenu(menu, 105, nullptr, 0, MF_DELETE));
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_TRUE(ChangeMenu(edit, 0, "&Paste", 202, MF_APPEND));
  EXPECT_EQ(GetMenuItemID(edit, 1), 202u);
  EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION) & MF_OWNERDRAW, 0u);
  // Previous states are answered.
  EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(menu, 101, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 101, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), static_cast<UINT>(-1));
  // RemoveMenu leaves the pop-up alive, DeleteMenu destroys it.
  EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(edit));
  EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit"));
  EXPECT_EQ(GetSubMenu(menu, 0), edit);
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(edit));
}

TEST_F(MenuLoopTest, KeyboardSequenceThroughTheBar) {
  a::PressKey(VK_MENU);
  a::PressKey(VK_RIGHT);   // Edit
  a::PressKey(VK_LEFT);    // back to File
  a::PressKey(VK_DOWN);    // opens File, Open selected
  a::PressKey(VK_DOWN);    // Save (grayed, still selectable)
  a::PressKey(VK_RETURN);  // nothing: grayed
  a::PressKey(VK_DOWN);    // past the separator: Exit
  a::PressKey(VK_RETURN);
  a::RunUntilIdle();
  EXPECT_TRUE(MenuSequence({
      {WM_SYSCOMMAND, SC_KEYMENU, 0},
      {WM_INITMENU, W(menu), 0},
      {WM_MENUSELECT, W(file), MF_POPUP | MF_HILITE},
      {WM_MENUSELECT, W(edit), MF_POPUP | MF_HILITE},
      {WM_MENUSELECT, W(file), MF_POPUP | MF_HILITE},
      {WM_INITMENUPOPUP, W(file), 0},
      {WM_MENUSELECT, 101, MF_HILITE},
      {WM_MENUSELECT, 102, MF_GRAYED | MF_HILITE},
      {WM_MENUSELECT, 103, MF_HILITE},
      {WM_MENUSELECT, 0, 0xFFFF},
      {WM_COMMAND, 103, 0},
  }));
}

TEST_F(MenuLoopTest, MnemonicsAndMenuChar) {
  a::PressChord("Alt+E");
  a::TypeChar('c');
  a::RunUntilIdle();
  auto got = MenuLog();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().msg, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(got.back().wParam, 201u);
  Clear();
  // A letter no item has: WM_MENUCHAR, a beep, and the loop goes on until Escape.
  a::ClearBeeps();
  a::PressChord("Alt+F");
  a::TypeChar('q');
  a::PressKey(VK_ESCAPE);
  a::PressKey(VK_ESCAPE);
  a::RunUntilIdle();
  got = MenuLog();
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](auto& m) { return m.msg == WM_MENUCHAR && m.wParam == 'q'; }));
  EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](auto& m) { return m.msg == WM_COMMAND; }));
  EXPECT_EQ(a::Beeps().size(), 1u);
  EXPECT_FALSE(win::automation::QuitCode());
}

TEST_F(MenuLoopTest, MouseClickOnTheBarThenOnAnItem) {
  RECT wr;
  GetWindowRect(frame, &wr);
  int barY = wr.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 4;
  a::Click(wr.left + GetSystemMetrics(SM_CXFRAME) + 12, barY);  // File
  // When the loop waits, the pop-up is a window below the bar: click its first item.
  HWND popup = nullptr;
  a::WhenIdle([&] {
    popup = a::FindFirst({.className = std::string("#32768")});
    RECT pr;
    GetWindowRect(popup, &pr);
    a::Click(pr.left + 20, pr.top + 1 + GetSystemMetrics(SM_CYMENU) / 2);
  });
  a::RunUntilIdle();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(MenuSequence({
      {WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, 0},
      {WM_INITMENU, W(menu), 0},
      {WM_MENUSELECT, W(file), MF_POPUP | MF_HILITE},
      {WM_INITMENUPOPUP, W(file), 0},
      {WM_MENUSELECT, 101, MF_HILITE},
      {WM_MENUSELECT, 0, 0xFFFF},
      {WM_COMMAND, 101, 0},
  }));
  EXPECT_FALSE(IsWindow(popup));
}

// The filter hook sees each message of the loop with MSGF_MENU, and the WM_MENUSELECTs;
// it may turn F1 into Escape in place.
std::vector<std::pair<int, UINT>> g_hooked;
UINT g_lastSelected = 0;
LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam) {
  auto* m = reinterpret_cast<MSG*>(lParam);
  g_hooked.push_back({code, m->message});
  if (code == MSGF_MENU && m->message == WM_MENUSELECT) g_lastSelected = LOWORD(m->wParam);
  if (code == MSGF_MENU && m->message == WM_KEYDOWN && m->wParam == VK_F1) m->wParam = VK_ESCAPE;
  return 0;
}

TEST_F(MenuLoopTest, FilterHookInTheBarLoopAndInTrackPopupMenu) {
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, Filter, nullptr, nullptr);
  g_hooked.clear();
  a::PressKey(VK_MENU);
  a::PressKey(VK_DOWN);
  a::PressKey(VK_F1);      // becomes Escape: the pop-up closes
  a::PressKey(VK_ESCAPE);  // leaves the bar
  a::RunUntilIdle();
  EXPECT_EQ(g_lastSelected, 0u);  // the closing WM_MENUSELECT
  bool sawKey = false, sawSelect = false;
  for (auto& [code, msg] : g_hooked) {
    EXPECT_EQ(code, MSGF_MENU);
    sawKey |= msg == WM_KEYDOWN;
    sawSelect |= msg == WM_MENUSELECT;
  }
  EXPECT_TRUE(sawKey && sawSelect);
  auto log = MenuLog();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](auto& m) { return m.msg == WM_COMMAND; }));
  // Exactly one pop-up was opened and closed by the rewritten key.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& m) { return m.msg == WM_INITMENUPOPUP; }), 1);

  // TrackPopupMenu: same hook, keyboard choice, command posted to the owner.
  Clear();
  g_hooked.clear();
  a::PressKey(VK_DOWN);
  a::PressKey(VK_DOWN);
  a::PressKey(VK_RETURN);
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 50, 50, 0, frame, nullptr));
  a::RunUntilIdle();
  ASSERT_FALSE(g_hooked.empty());
  EXPECT_EQ(g_hooked.front().first, MSGF_MENU);
  // The second Down wraps round to the same single item: no second WM_MENUSELECT.
  EXPECT_TRUE(MenuSequence({
      {WM_INITMENU, W(edit), 0},
      {WM_INITMENUPOPUP, W(edit), 0},
      {WM_MENUSELECT, 201, MF_HILITE},
      {WM_MENUSELECT, 0, 0xFFFF},
      {WM_COMMAND, 201, 0},
  }));
  UnhookWindowsHookEx(hook);
}

TEST_F(MenuLoopTest, SystemMenuByAltSpaceSendsSysCommand) {
  a::PressChord("Alt+Space");
  a::TypeChar('m');  // Sy&mbol
  a::RunUntilIdle();
  auto log = MenuLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().msg, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(log.back().wParam, static_cast<WPARAM>(SC_MINIMIZE));
  EXPECT_TRUE(IsIconic(frame));
  // Restore is enabled now, Minimize grayed, when the system menu opens again.
  HMENU sys = GetSystemMenu(frame, FALSE);
  SetActiveWindow(frame);
  a::PressKey(VK_ESCAPE);
  a::PressKey(VK_ESCAPE);
  SendMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  a::RunUntilIdle();
  EXPECT_EQ(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

}  // namespace

namespace {

using namespace usertest;
namespace a = win::automation;

class MenuAutomationTest : public MenuLoopTest {};

// Grays Exit whenever the File pop-up opens.
LRESULT CALLBACK GrayingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wParam), 103, MF_GRAYED);
  return LoggingProc(hwnd, msg, wParam, lParam);
}

TEST_F(MenuAutomationTest, ByCommandByPathAndPopupAnswers) {
  EXPECT_TRUE(a::ChooseMenuCommand(frame, 201));
  a::RunUntilIdle();
  EXPECT_TRUE(MenuSequence({
      {WM_INITMENU, W(menu), 0},
      {WM_MENUSELECT, W(edit), MF_POPUP | MF_HILITE},
      {WM_INITMENUPOPUP, W(edit), 0},
      {WM_MENUSELECT, 201, MF_HILITE},
      {WM_MENUSELECT, 0, 0xFFFF},
      {WM_COMMAND, 201, 0},
  }));
  Clear();
  EXPECT_TRUE(a::ChooseMenuPath(frame, "file/open"));
  EXPECT_FALSE(a::ChooseMenuPath(frame, "File/Save"));    // grayed
  EXPECT_FALSE(a::ChooseMenuPath(frame, "File/Nothing"));
  EXPECT_TRUE(a::ChooseMenuPath(frame, "Edit/Copy"));      // text after the tab left out
  a::RunUntilIdle();
  auto log = MenuLog();
  std::vector<WPARAM> commands;
  for (auto& m : log)
    if (m.msg == WM_COMMAND) commands.push_back(m.wParam);
  EXPECT_EQ(commands, (std::vector<WPARAM>{101, 201}));
  // A state set in WM_INITMENUPOPUP counts.
  SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GrayingProc));
  EXPECT_FALSE(a::ChooseMenuCommand(frame, 103));
  // System menu by path goes out as WM_SYSCOMMAND.
  Clear();
  EXPECT_TRUE(a::ChooseMenuPath(frame, "System/Vollbild"));
  a::RunUntilIdle();
  EXPECT_TRUE(IsZoomed(frame));
  // TrackPopupMenu answered in advance.
  Clear();
  a::AnswerPopupMenu(201);
  EXPECT_TRUE(TrackPopupMenu(edit, 0, 10, 10, 0, frame, nullptr));
  a::RunUntilIdle();
  log = MenuLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().msg, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(log.back().wParam, 201u);
  EXPECT_NE(a::DumpMenu(menu).find("\"E&xit\" id=103 [grayed]"), std::string::npos);
}

TEST_F(MenuAutomationTest, PathsFoldAccentedLettersAsAsciiOnes) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 301, "\xD6&ffnen\tCtrl+O");
  AppendMenu(popup, MF_STRING, 302, "Gr\xF6\xDF" "e");
  AppendMenu(popup, MF_STRING, 303, "\x8C" "uvre \xC0 \xC9t\xE9");
  AppendMenu(popup, MF_STRING, 304, "\x8A" "ablone \x9F");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Datei");
  SetMenu(frame, bar);
  struct Case {
    const char* path;
    WPARAM command;  // 0: no item
  } cases[] = {
      {"datei/\xF6" "ffnen", 301},
      {"DATEI/GR\xD6\xDF" "E", 302},
      {"Datei/\x9C" "UVRE \xE0 \xE9T\xC9", 303},
      {"Datei/\x9A" "ablone \xFF", 304},
      {"Datei/Offnen", 0},   // a letter is not its accented form
      {"Datei/Grosse", 0},
  };
  for (const auto& c : cases) {
    Clear();
    EXPECT_EQ(a::ChooseMenuPath(frame, c.path), c.command != 0) << c.path;
    a::RunUntilIdle();
    std::vector<WPARAM> commands;
    for (auto& m : MenuLog())
      if (m.msg == WM_COMMAND) commands.push_back(m.wParam);
    EXPECT_EQ(commands, c.command ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{}) << c.path;
  }
  SetMenu(frame, menu);
  DestroyMenu(bar);
}

}  // namespace

namespace {

// A bar of eight pop-ups, each with one command (id 300 + position).
HMENU EightPopups(UINT breakAt = 0) {
  const char* names[] = {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Window", "&Help"};
  HMENU bar = CreateMenu();
  for (UINT i = 0; i < 8; ++i) {
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_STRING, 300 + i, "&Go");
    AppendMenu(bar, MF_POPUP | (i == breakAt && breakAt ? MF_MENUBREAK : 0), reinterpret_cast<UINT_PTR>(p), names[i]);
  }
  return bar;
}

// Rows of the window's menu bar, from where its client area starts.
int BarRows(HWND hwnd) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  int band = origin.y - wr.top - GetSystemMetrics(SM_CYFRAME) -
             (GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER)) - GetSystemMetrics(SM_CYBORDER);
  return band / GetSystemMetrics(SM_CYMENU);
}

TEST_F(MenuLoopTest, BarWrapsIntoRowsAndTheClientAreaFollows) {
  struct Case {
    const char* what;
    int width;
    UINT breakAt;
    bool moreThanOneRow;
  } cases[] = {
      {"wide", 700, 0, false},
      {"narrow", 160, 0, true},
      {"wide with MF_MENUBREAK", 700, 5, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = CreateWindow(kLogClass, "wrap", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 0, 0, c.width, 300,
                          nullptr, EightPopups(c.breakAt), nullptr, nullptr);
    ASSERT_TRUE(w);
    int rows = BarRows(w);
    EXPECT_EQ(rows > 1, c.moreThanOneRow);
    if (c.breakAt) {
      EXPECT_EQ(rows, 2);
    }
    // AdjustWindowRect counts one row, as its callers expect; the client is smaller by
    // the rows past the first.
    RECT one = {0, 0, 100, 100};
    AdjustWindowRect(&one, WS_OVERLAPPEDWINDOW | WS_VSCROLL, TRUE);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.bottom, 300 - (one.bottom - one.top - 100) - (rows - 1) * GetSystemMetrics(SM_CYMENU));
    // The last row is menu across its width, also above the vertical scroll bar.
    RECT wr;
    GetWindowRect(w, &wr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    int lastRowY = origin.y - GetSystemMetrics(SM_CYBORDER) - GetSystemMetrics(SM_CYMENU) / 2;
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(wr.right - GetSystemMetrics(SM_CXFRAME) - 2, lastRowY)),
              HTMENU);
    if (c.breakAt) {
      // The item after the break starts the second row: a click there opens its pop-up.
      SetActiveWindow(w);
      a::RunUntilIdle();
      Clear();
      a::Click(wr.left + GetSystemMetrics(SM_CXFRAME) + 6, lastRowY);
      a::WhenIdle([] { a::PressKey(VK_ESCAPE), a::PressKey(VK_ESCAPE); });
      a::RunUntilIdle();
      bool opened = false;
      for (auto& m : MenuLog())
        if (m.msg == WM_INITMENUPOPUP) opened = reinterpret_cast<HMENU>(m.wParam) == GetSubMenu(GetMenu(w), 5);
      EXPECT_TRUE(opened);
    }
    DestroyWindow(w);
  }
}

TEST_F(MenuLoopTest, RowsComeAndGoWithTheWidthAndWithDrawMenuBar) {
  HWND w = CreateWindow(kLogClass, "wrap", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 300, nullptr,
                        EightPopups(), nullptr, nullptr);
  int narrowRows = BarRows(w);
  ASSERT_GT(narrowRows, 1);
  Clear();
  MoveWindow(w, 0, 0, 700, 300, TRUE);
  EXPECT_EQ(BarRows(w), 1);
  RECT cr;
  GetClientRect(w, &cr);
  bool sized = false;
  for (auto& l : Log())
    if (l.hwnd == w && l.msg == WM_SIZE) sized = HIWORD(l.lParam) == cr.bottom;
  EXPECT_TRUE(sized);
  // Items added to the bar take another row once DrawMenuBar is called.
  HMENU bar = GetMenu(w);
  for (int i = 0; i < 6; ++i) AppendMenu(bar, MF_STRING, 400 + i, "&Another");
  EXPECT_EQ(BarRows(w), 1);
  DrawMenuBar(w);
  EXPECT_EQ(BarRows(w), 2);
  for (int i = 0; i < 6; ++i) DeleteMenu(bar, 400 + i, MF_BYCOMMAND);
  DrawMenuBar(w);
  EXPECT_EQ(BarRows(w), 1);
  DestroyWindow(w);
}

TEST_F(MenuLoopTest, PopupColumnsFromMenuBreaks) {
  HMENU p = CreatePopupMenu();
  AppendMenu(p, MF_STRING, 1, "&A");
  AppendMenu(p, MF_STRING, 2, "&B");
  AppendMenu(p, MF_STRING | MF_MENUBREAK, 3, "&C");
  AppendMenu(p, MF_STRING, 4, "&D");
  AppendMenu(p, MF_STRING | MF_MENUBARBREAK, 5, "&E");
  struct Case {
    const char* what;
    std::vector<UINT> keys;  // 0: a click on the last column's first item
    WPARAM command;
  } cases[] = {
      {"down, right twice, left, down", {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 4},
      {"right past the last column stays", {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}, 5},
      {"down runs through the columns", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 3},
      {"mouse", {0}, 5},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    RECT pr{};
    a::WhenIdle([&] {
      HWND popup = a::FindFirst({.className = std::string("#32768")});
      GetWindowRect(popup, &pr);
      for (UINT k : c.keys) {
        if (k) a::PressKey(k);
        else a::Click(pr.right - 4, pr.top + 1 + GetSystemMetrics(SM_CYMENU) / 2);
      }
    });
    EXPECT_TRUE(TrackPopupMenu(p, TPM_LEFTALIGN, 50, 50, 0, frame, nullptr));
    a::RunUntilIdle();
    // As tall as its longest column, with a border.
    EXPECT_EQ(pr.bottom - pr.top, 2 * GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYBORDER));
    WPARAM command = 0;
    for (auto& m : MenuLog())
      if (m.msg == WM_COMMAND) command = m.wParam;
    EXPECT_EQ(command, c.command);
  }
  DestroyMenu(p);
}

}  // namespace
