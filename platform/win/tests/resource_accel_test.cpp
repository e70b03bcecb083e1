// LoadAccelerators and TranslateAccelerator: which key messages become which
// WM_COMMAND, with the modifiers held, and when a matching key sends nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/tests/test_window_class.h"

namespace {

// Runs TranslateAccelerator against one real window whose procedure records each WM_COMMAND in a
// global vector. The fixture creates the window, loads the ReportAccel table and sets which
// modifiers count as held; the tests then pass hand-built messages straight to the call, without a
// message loop, and compare its result with what was recorded. For menu items, a replaceable query
// callback logs its arguments and returns a preset answer. These globals outlive a test, so they
// have to be cleared before a count is read.
std::vector<MSG> commands;

// The tests read the vector right after translating, with no message pump between, so a command
// must be sent directly to count; a posted one would not be there yet.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) commands.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Accelerators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTestClass(
        {.lpfnWndProc = RecordingProc, .hInstance = GetModuleHandle(nullptr), .lpszClassName = "AccelTestWindow"}));
    hwnd = CreateWindow("AccelTestWindow", "Accel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                        nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    accel = LoadAccelerators(GetModuleHandle(nullptr), "ReportAccel");
    ASSERT_NE(accel, nullptr);
    Hold(false, false, false);
    // Drops whatever window creation recorded, so counts start from zero.
    commands.clear();
  }
  void TearDown() override {
    Hold(false, false, false);
    // The query is set without naming a window, so it would stay in force for the next test if it
    // were not reset here.
    win::SetAcceleratorMenuQuery(nullptr);
    DestroyWindow(hwnd);
  }

  // Reads the whole key table first so that only the three modifier entries change. The high bit,
  // 0x80, marks a key as down.
  static void Hold(bool shift, bool ctrl, bool alt) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  int Translate(UINT message, WPARAM key, LPARAM lParam = 0) {
    MSG msg{hwnd, message, key, lParam, 0, {0, 0}};
    return TranslateAccelerator(hwnd, accel, &msg);
  }

  HWND hwnd = nullptr;
  HACCEL accel = nullptr;
};

// Bit 29 of a key message's lParam, set while Alt is held.
constexpr LPARAM kAlt = 0x20000000;

TEST_F(Accelerators, KeyMessagesBecomeTheFirstMatchingCommand) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool shift, ctrl, alt;
    int command;  // 0: not translated
  };
  // Modifiers come from the key table set by Hold, except that Alt may also come from lParam: the
  // second Alt+F4 row holds nothing, yet kAlt alone must give 16. Ctrl+C as a character is 'C'
  // minus 0x40, so 0x43 becomes 0x03. VK_DELETE sent as WM_CHAR is 0x2E, a full stop, and so must
  // not match the Delete entry.
  const Case cases[] = {
      {"Delete: the first of two entries", WM_KEYDOWN, VK_DELETE, 0, false, false, false, 4},
      {"Shift+Delete", WM_KEYDOWN, VK_DELETE, 0, true, false, false, 8},
      {"Ctrl+Delete has no entry", WM_KEYDOWN, VK_DELETE, 0, false, true, false, 0},
      {"Alt+F4 as the system key it is", WM_SYSKEYDOWN, VK_F4, kAlt, false, false, true, 16},
      {"Alt+F4 known only from lParam", WM_SYSKEYDOWN, VK_F4, kAlt, false, false, false, 16},
      {"F4 without Alt", WM_KEYDOWN, VK_F4, 0, false, false, false, 0},
      {"Ctrl+Insert", WM_KEYDOWN, VK_INSERT, 0, false, true, false, 7},
      {"Ctrl+Shift+Insert needs exactly Ctrl", WM_KEYDOWN, VK_INSERT, 0, true, true, false, 0},
      {"Ctrl+1 from a digit key", WM_KEYDOWN, '1', 0, false, true, false, 23},
      {"Ctrl+Shift+F10", WM_KEYDOWN, VK_F10, 0, true, true, false, 60},
      {"Ctrl+C as a control character", WM_CHAR, 0x03, 0, false, true, false, 52},
      {"Ctrl+C as a key: ASCII entries want characters", WM_KEYDOWN, 'C', 0, false, true, false, 0},
      {"a", WM_CHAR, 'a', 0, false, false, false, 1000},
      {"A is another character", WM_CHAR, 'A', 0, true, false, false, 1001},
      {"Alt+x", WM_SYSCHAR, 'x', kAlt, false, false, true, 1002},
      {"x without Alt", WM_CHAR, 'x', 0, false, false, false, 0},
      {"a with Alt is not a", WM_SYSCHAR, 'a', kAlt, false, false, true, 0},
      {"a virtual key is no character", WM_CHAR, VK_DELETE, 0, false, false, false, 0},
      {"key up", WM_KEYUP, VK_DELETE, 0, false, false, false, 0},
      {"another message", WM_COMMAND, VK_DELETE, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hold(c.shift, c.ctrl, c.alt);
    commands.clear();
    EXPECT_EQ(Translate(c.message, c.key, c.lParam), c.command ? 1 : 0);
    if (c.command) {
      // Must stop the test on failure, because the next lines index the first element.
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].hwnd, hwnd);
      EXPECT_EQ(commands[0].wParam, WPARAM(c.command));
      EXPECT_EQ(commands[0].lParam, MAKELPARAM(0, 1));  // no control, notification 1
    } else {
      EXPECT_TRUE(commands.empty());
    }
  }
}

TEST_F(Accelerators, AMatchIsConsumedWithoutACommandWhenTheWindowCannotTakeIt) {
  EnableWindow(hwnd, FALSE);
  // The result is 1 although nothing is sent: a matched key counts as handled, so a message loop
  // would not go on to translate it as ordinary input.
  EXPECT_EQ(Translate(WM_KEYDOWN, VK_DELETE), 1);
  EXPECT_TRUE(commands.empty());
  // Undone before the capture case, which would otherwise pass merely because the window is
  // disabled.
  EnableWindow(hwnd, TRUE);

  SetCapture(hwnd);
  EXPECT_EQ(Translate(WM_KEYDOWN, VK_DELETE), 1);
  EXPECT_TRUE(commands.empty());
  ReleaseCapture();

  // A key that is no menu item still works while the window is iconic.
  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(hwnd));
  EXPECT_EQ(Translate(WM_KEYDOWN, VK_DELETE), 1);
  // The two cases above left the vector empty, so this one command comes from the minimized
  // window.
  EXPECT_EQ(commands.size(), 1u);
}

struct MenuCall {
  HWND hwnd;
  UINT command;
  bool highlight;
};
std::vector<MenuCall> menuCalls;
// Set before translating; FakeMenu returns it whatever command it is asked about.
win::AccelMenuState menuAnswer;

win::AccelMenuState FakeMenu(HWND hwnd, UINT command, bool highlight) {
  menuCalls.push_back({hwnd, command, highlight});
  return menuAnswer;
}

TEST_F(Accelerators, TheWindowsMenuDecidesForItsItems) {
  win::SetAcceleratorMenuQuery(FakeMenu);
  struct Case {
    win::AccelMenuState state;
    bool iconic;
    bool sent;
  };
  const Case cases[] = {
      {win::AccelMenuState::Enabled, false, true},
      {win::AccelMenuState::Disabled, false, false},
      {win::AccelMenuState::Enabled, true, false},  // a menu item of an iconic window
      {win::AccelMenuState::NotInMenu, true, true},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number: the units digit is 1 for an iconic window, the rest is
    // the state.
    SCOPED_TRACE(int(c.state) * 10 + c.iconic);
    ShowWindow(hwnd, c.iconic ? SW_MINIMIZE : SW_RESTORE);
    menuAnswer = c.state;
    menuCalls.clear();
    commands.clear();
    // The key is consumed in each row; only whether a command follows depends on the menu's answer
    // and the iconic state.
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_DELETE), 1);
    EXPECT_EQ(commands.size(), c.sent ? 1u : 0u);
    // The menu is asked exactly once, even when the window is iconic or the command is not in the
    // menu.
    ASSERT_EQ(menuCalls.size(), 1u);
    EXPECT_EQ(menuCalls[0].hwnd, hwnd);
    EXPECT_EQ(menuCalls[0].command, 4u);
    EXPECT_TRUE(menuCalls[0].highlight);
  }
  // The last row leaves the window minimized.
  ShowWindow(hwnd, SW_RESTORE);
  menuAnswer = win::AccelMenuState::Enabled;
  menuCalls.clear();
  EXPECT_EQ(Translate(WM_KEYDOWN, VK_F5), 1);
  ASSERT_EQ(menuCalls.size(), 1u);
  EXPECT_FALSE(menuCalls[0].highlight);  // NOINVERT
}

TEST_F(Accelerators, TablesAreSharedAndMissingOnesAreNull) {
  // Names match without regard to case, and loading a table again gives the same handle.
  EXPECT_EQ(LoadAccelerators(GetModuleHandle(nullptr), "reportaccel"), accel);
  HACCEL data = LoadAccelerators(GetModuleHandle(nullptr), "Data");
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, accel);
  EXPECT_EQ(LoadAccelerators(GetModuleHandle(nullptr), "NoSuchTable"), nullptr);
  EXPECT_EQ(LoadAccelerators(GetModuleHandle(nullptr), "DataMenu"), nullptr);  // a menu, not a table
  MSG msg{hwnd, WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(hwnd, nullptr, &msg), 0);
  EXPECT_EQ(TranslateAccelerator(hwnd, accel, nullptr), 0);
  // The table of the sample deliverable: Ctrl+S arrives as the character 0x13.
  Hold(false, true, false);
  msg = MSG{hwnd, WM_CHAR, 0x13, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(hwnd, data, &msg), 1);
  // Also shows that the two calls with a null argument sent nothing, since the vector was last
  // cleared in SetUp.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 4737u);
}

}  // namespace
