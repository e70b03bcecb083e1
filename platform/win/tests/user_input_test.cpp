// Input through the automation API: mouse routing, activation on click, double clicks,
// keys and characters, chords, key state; and the hook chain.
#include <string>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace automation = win::automation;

// Focus on click, as controls do; records characters.
static std::string g_typed;
// The message is logged before SetFocus is called, so WM_LBUTTONDOWN stands ahead of the
// WM_KILLFOCUS and WM_SETFOCUS it causes. The expected sequences rely on this order.
static LRESULT CALLBACK ClickFocusProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT r = LoggingProc(h, m, w, l);
  if (m == WM_LBUTTONDOWN) SetFocus(h);
  if (m == WM_CHAR) g_typed += static_cast<char>(w);
  return r;
}

class InputTest : public UserTest {
 protected:
  // Both classes share one procedure and differ only in CS_DBLCLKS, so a difference in
  // double-click behaviour between them comes from the class style.
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = ClickFocusProc, .lpszClassName = "ClickFocus"}));
    ASSERT_TRUE(RegisterTestClass({.style = CS_DBLCLKS, .lpfnWndProc = ClickFocusProc, .lpszClassName = "ClickFocusDbl"}));
    g_typed.clear();
    automation::ClearBeeps();
  }
  // A frame at (100,100) whose client area starts at (104,123), with an edit-like
  // child at client (10,10) of 100 x 20.
  void MakeFrame(LPCSTR childClass = "ClickFocus") {
    frame = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    edit = CreateWindow(childClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, frame,
                        WordToHandle<HMENU>(5), nullptr, nullptr);
    // Works off the messages of creation and activation, which Clear then drops, so a test sees
    // just the input it makes itself. The frame is left active and holds the focus.
    automation::RunUntilIdle();
    Clear();
  }
  HWND frame = nullptr, edit = nullptr;
};

// Returns copies in log order and leaves the log as it is. Tests that want Sequence to see the
// filtered list assign the result back to Log().
static std::vector<Logged> Only(std::initializer_list<UINT> msgs) {
  std::vector<Logged> out;
  for (auto& l : Log())
    for (UINT m : msgs)
      if (l.msg == m) out.push_back(l);
  return out;
}

TEST_F(InputTest, ClickOnAChildOfTheActiveWindow) {
  MakeFrame();
  // The point is in the edit's client area. The edit sits at (10,10) in the frame, so the same
  // click is (13,14) for the frame, as WM_PARENTNOTIFY reports below.
  automation::ClickWindow(edit, 3, 4);
  automation::RunUntilIdle();
  EXPECT_TRUE(Sequence({{WM_MOUSEMOVE, edit},
                        {WM_PARENTNOTIFY, frame, WPARAM(WM_LBUTTONDOWN)},
                        {WM_LBUTTONDOWN, edit, MK_LBUTTON},
                        {WM_KILLFOCUS, frame},
                        {WM_SETFOCUS, edit},
                        {WM_LBUTTONUP, edit, 0}}));
  const Logged* down = nullptr;
  for (auto& l : Log())
    if (l.msg == WM_LBUTTONDOWN) down = &l;
  ASSERT_TRUE(down);
  EXPECT_EQ(down->lParam, MAKELPARAM(3, 4));  // client coordinates
  // Index 1 is the WM_PARENTNOTIFY of the sequence checked above; a message added before it would
  // shift this.
  const Logged& notify = Log()[1];
  EXPECT_EQ(notify.lParam, MAKELPARAM(13, 14));  // in the parent's client area
}

TEST_F(InputTest, ClickActivatesAnInactiveWindow) {
  MakeFrame();
  HWND other = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "other");
  // Both windows are created at the same place. Moving this one to (600,400) uncovers the frame,
  // which ends at (400,300), so the click can reach the edit.
  MoveWindow(other, 600, 400, 100, 100, TRUE);
  automation::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), other);
  Clear();
  Logging() = true;
  automation::ClickWindow(edit, 1, 1);
  automation::RunUntilIdle();
  Log() = Only({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN});
  EXPECT_TRUE(Sequence({{WM_MOUSEACTIVATE, edit},
                        {WM_MOUSEACTIVATE, frame},  // the child asks its parent by default
                        {WM_ACTIVATE, other, WA_INACTIVE},
                        {WM_ACTIVATE, frame, WA_CLICKACTIVE},
                        {WM_LBUTTONDOWN, edit}}));
  EXPECT_EQ(GetActiveWindow(), frame);
  // Activation alone would not put the focus here; ClickFocusProc sets it when the button message
  // arrives.
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(InputTest, ClickThenTypeGoesToTheClickedWindow) {
  MakeFrame();
  // Nothing pumped in between: the keys follow the focus the click sets.
  automation::ClickWindow(edit, 2, 2);
  automation::TypeText("aB1!\xE4");
  automation::PressChord("Ctrl+S");
  automation::PressKey(VK_RETURN);
  automation::TypeText("x\r\ny\n");
  automation::RunUntilIdle();
  // Ctrl+S arrives as 0x13, S being the 19th letter, and Return as \r. In the last text both
  // "\r\n" and the lone "\n" become a single \r, giving "x\ry\r".
  EXPECT_EQ(g_typed, std::string("aB1!\xE4\x13\rx\ry\r"));
}

TEST_F(InputTest, SystemKeysAndKeyState) {
  MakeFrame();
  SetFocus(edit);
  Clear();
  automation::PressChord("Alt+F");
  automation::RunUntilIdle();
  // Plain key messages are kept in the filter too, so an Alt chord wrongly delivered as ordinary
  // keys would show up in the sequence.
  Log() = Only({WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  EXPECT_TRUE(Sequence({{WM_SYSKEYDOWN, edit, VK_MENU},
                        {WM_SYSKEYDOWN, edit, 'F'},
                        {WM_SYSCHAR, edit, 'f'},
                        {WM_SYSKEYUP, edit, 'F'},
                        {WM_SYSKEYUP, edit, VK_MENU}}));
  // Index 1 is the press of F, because the log was replaced by the filtered list above.
  EXPECT_TRUE(Log()[1].lParam & (1L << 29));  // Alt in the key data

  // GetKeyState follows the messages retrieved, GetAsyncKeyState the events queued.
  automation::KeyDown(VK_SHIFT);
  // The press is queued but not yet retrieved, so the two functions disagree until RunUntilIdle
  // takes the message out.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  automation::RunUntilIdle();
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  automation::KeyUp(VK_SHIFT);
  automation::RunUntilIdle();
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // Caps Lock toggles.
  automation::PressKey(VK_CAPITAL);
  automation::RunUntilIdle();
  // The low bit is the toggle, the high bit tested above is whether the key is held. After a full
  // press and release only the toggle remains.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  g_typed.clear();
  automation::TypeText("x");
  automation::RunUntilIdle();
  EXPECT_EQ(g_typed, "X");
  // The toggle outlasts the key press, so a second press is needed to turn it off again.
  automation::PressKey(VK_CAPITAL);
  automation::RunUntilIdle();
  // A chord with an unknown key name is reported by the return value, which KeysToCharacters
  // asserts on for each of its rows.
  EXPECT_FALSE(automation::PressChord("Ctrl+Nonsense"));
}

// The first row meets all conditions, and each further row breaks one: the class style, the time
// or the place.
TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  struct Case {
    const char* name;
    LPCSTR cls;
    DWORD pause;
    int dx;
    UINT second;
  } cases[] = {
      {"CS_DBLCLKS, quick, same place", "ClickFocusDbl", 100, 0, WM_LBUTTONDBLCLK},
      {"without CS_DBLCLKS", "ClickFocus", 100, 0, WM_LBUTTONDOWN},
      {"too slow", "ClickFocusDbl", 600, 0, WM_LBUTTONDOWN},
      {"too far", "ClickFocusDbl", 100, 5, WM_LBUTTONDOWN},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous row's windows and log entries, so the two presses counted below belong
    // to this row.
    Cleanup();
    MakeFrame(c.cls);
    automation::ClickWindow(edit, 10, 10);
    automation::RunUntilIdle();
    // The virtual clock makes the pause exact without real waiting: 100 counts as quick, 600 as
    // too slow.
    win::detail::AdvanceVirtualClock(c.pause);
    // With dx 5 the second click lands at x 15 instead of 10. That is still inside the edit, which
    // is 100 wide, so it is the distance that matters and not a change of window.
    automation::ClickWindow(edit, 10 + c.dx, 10);
    automation::RunUntilIdle();
    auto presses = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1].msg, c.second);
  }
  // After a double click the next press starts again.
  Cleanup();
  MakeFrame("ClickFocusDbl");
  automation::DoubleClickWindow(edit, 1, 1);
  automation::ClickWindow(edit, 1, 1);
  automation::RunUntilIdle();
  auto presses = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  // DoubleClickWindow gives a press and a double click, the single click a third entry. A third
  // press in quick succession must not count as the second half of another pair.
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[1].msg, UINT(WM_LBUTTONDBLCLK));
  EXPECT_EQ(presses[2].msg, UINT(WM_LBUTTONDOWN));
}

TEST_F(InputTest, SwappedButtons) {
  MakeFrame();
  // Returns the previous setting, so FALSE here and TRUE on the call that restores it.
  EXPECT_FALSE(SwapMouseButton(TRUE));
  automation::ClickWindow(edit, 1, 1);  // the physical left button
  automation::RunUntilIdle();
  // Restored before the results are checked, and only after the click has been worked off, because
  // the setting is not tied to a window and would carry over into other tests.
  EXPECT_TRUE(SwapMouseButton(FALSE));
  EXPECT_TRUE(Only({WM_LBUTTONDOWN}).empty());
  EXPECT_EQ(Only({WM_RBUTTONDOWN}).size(), 1u);
}

TEST_F(InputTest, CaptureTakesTheMouseAnywhere) {
  MakeFrame();
  SetCapture(edit);
  // Both ends lie outside the edit, so it can receive these messages only through the capture.
  automation::Drag(300, 300, 900, 700);
  automation::RunUntilIdle();
  auto moves = Only({WM_MOUSEMOVE, WM_LBUTTONUP});
  ASSERT_FALSE(moves.empty());
  for (auto& m : moves) EXPECT_EQ(m.hwnd, edit);
  // Client coordinates of the capture window, even far outside it.
  POINT origin{0, 0};
  ClientToScreen(edit, &origin);
  // By the position given at MakeFrame the edit's client area starts at (114,133) on the screen,
  // so the last message carries (786,567).
  EXPECT_EQ(moves.back().lParam, MAKELPARAM(900 - origin.x, 700 - origin.y));
  EXPECT_TRUE(Only({WM_SETCURSOR}).empty());
  // Given up before the wheel is turned, so that the focus and not the capture decides who gets
  // it.
  ReleaseCapture();
  // The wheel turns for the focus window wherever the mouse is.
  SetFocus(edit);
  Clear();
  automation::Wheel(5, 5, -120);
  automation::RunUntilIdle();
  auto wheel = Only({WM_MOUSEWHEEL});
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].hwnd, edit);
  // The high word is unsigned; without the cast a delta of -120 would read as 65416.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[0].wParam)), -120);
}

TEST_F(InputTest, NonClientClicksAndDisabledWindows) {
  MakeFrame();
  // The frame starts at y 100 and its client area at 123, so y 110 hits the caption. Default
  // handling of the press runs the move loop, which swallows the release, and one message of the
  // three is left.
  automation::Click(200, 110);  // the caption: the move loop takes the release
  automation::RunUntilIdle();
  auto nc = Only({WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_LBUTTONDOWN});
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].msg, UINT(WM_NCLBUTTONDOWN));
  EXPECT_EQ(nc[0].wParam, WPARAM(HTCAPTION));
  EXPECT_EQ(nc[0].lParam, MAKELPARAM(200, 110));  // screen coordinates
  // A disabled window takes no clicks; the default WM_SETCURSOR beeps.
  EnableWindow(frame, FALSE);
  Clear();
  automation::ClickWindow(edit, 1, 1);
  automation::RunUntilIdle();
  EXPECT_TRUE(Only({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  // SetUp cleared the beeps, so the count covers the whole test, including the caption click,
  // which must not beep.
  EXPECT_EQ(automation::Beeps().size(), 1u);
  // Enabled again so that in the next step the edit is the one disabled window.
  EnableWindow(frame, TRUE);
  // A disabled child passes the click to its parent.
  EnableWindow(edit, FALSE);
  Clear();
  automation::ClickWindow(edit, 1, 1);
  automation::RunUntilIdle();
  auto downs = Only({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, frame);
}

TEST_F(InputTest, KeysToCharacters) {
  MakeFrame();
  SetFocus(edit);
  // Ctrl with a letter gives its place in the alphabet: A is 1, Z is 26 or 0x1A. Alt+X types
  // nothing here because its character comes as WM_SYSCHAR, which ClickFocusProc does not record.
  struct Case {
    const char* chord;
    const char* typed;  // empty: no character
  } cases[] = {
      {"A", "a"},         {"Shift+A", "A"},   {"Shift+1", "!"},  {"Shift+0", ")"},
      {"Ctrl+A", "\x01"}, {"Ctrl+Z", "\x1A"}, {"Esc", "\x1B"},  {"Tab", "\t"},
      {"Backspace", "\b"}, {"Space", " "},     {"Left", ""},      {"F1", ""},
      {"Del", ""},        {"Alt+X", ""},      {"Shift+/", "?"},  {"Ctrl+Alt+A", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.chord);
    g_typed.clear();
    ASSERT_TRUE(automation::PressChord(c.chord));
    automation::RunUntilIdle();
    EXPECT_EQ(g_typed, c.typed);
  }
  // Keys and characters both ways through VkKeyScan.
  EXPECT_EQ(VkKeyScan('a'), UINT('A'));
  // The low byte is the key and the high byte the shift state, with 1 for Shift: 'A' gives 0x141.
  EXPECT_EQ(VkKeyScan('A'), UINT('A') | 0x100);
  EXPECT_EQ(VkKeyScan('?'), UINT(VK_OEM_2) | 0x100);
  // Both bytes are 0xFF when no key matches. TypeText still delivers 0xE4 in the typing test
  // above, so it does not depend on a match here.
  EXPECT_EQ(VkKeyScan(0xE4), 0xFFFFu);  // no key on this layout
}

TEST_F(InputTest, KeysWithoutAFocusGoToTheActiveWindowAsSystemKeys) {
  MakeFrame();
  // Takes the focus from every window but leaves the frame active, which is the state under test.
  SetFocus(nullptr);
  Clear();
  automation::PressKey('Q');
  automation::RunUntilIdle();
  auto keys = Only({WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR});
  // Two entries mean a system key and its character without a WM_KEYDOWN, although Alt is not
  // held.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].msg, UINT(WM_SYSKEYDOWN));
  EXPECT_EQ(keys[0].hwnd, frame);
  EXPECT_EQ(keys[1].msg, UINT(WM_SYSCHAR));
}

using InputDeathTest = InputTest;

TEST_F(InputDeathTest, WaitingForWhatCannotArriveEndsTheProgram) {
  // Headless, no timer, nothing posted: GetMessage could only hang.
  MakeFrame();
  // Empties the queue first; a message still pending would let GetMessage return instead of ending
  // the process.
  automation::RunUntilIdle();
  // The statement runs in a process of its own, so the exit does not end the test run. Both the
  // exit code and the text on standard error must match.
  EXPECT_EXIT(
      {
        MSG m;
        GetMessage(&m, nullptr, 0, 0);
      },
      ::testing::ExitedWithCode(3), "nothing can arrive");
}

// The hit test is answered before logging and stays out of the log. Everything else is logged, so
// a click that wrongly reached this window would appear under its handle.
static LRESULT CALLBACK TransparentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCHITTEST) return HTTRANSPARENT;
  return LoggingProc(h, m, w, l);
}

TEST_F(InputTest, TransparentWindowsPassTheMouseToWhatLiesBeneath) {
  MakeFrame();
  WNDCLASS wc{};
  wc.lpfnWndProc = TransparentProc;
  wc.lpszClassName = "Transparent";
  ASSERT_TRUE(RegisterClass(&wc));
  // A transparent sibling above the edit, over the same place.
  HWND glass = CreateWindow("Transparent", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, frame,
                            nullptr, nullptr, nullptr);
  // The glass must be above the edit for the test to mean anything. The click at (5,5) in the edit
  // is (15,15) in the frame, inside the 200 x 100 glass.
  BringWindowToTop(glass);
  Clear();
  automation::ClickWindow(edit, 5, 5);
  automation::RunUntilIdle();
  auto downs = Only({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, edit);
  // A class cannot be unregistered while one of its windows exists, so the window goes first.
  DestroyWindow(glass);
  UnregisterClass("Transparent", nullptr);
}

// ---- Hooks ----

static std::string g_hookTrail;
// Each procedure hands its own handle to CallNextHookEx to continue the chain after itself, so
// these must be set before a message is filtered.
static HHOOK g_first, g_second;
static LRESULT CALLBACK FirstHook(int code, WPARAM w, LPARAM l) {
  g_hookTrail += "first;";
  return CallNextHookEx(g_first, code, w, l);
}
// There are three outcomes: 1 consumes the message; 0 lets the caller go on with the message but
// ends the chain here; otherwise the next hook decides. Both early returns keep FirstHook from
// running.
static LRESULT CALLBACK SecondHook(int code, WPARAM w, LPARAM l) {
  g_hookTrail += "second;";
  auto* msg = reinterpret_cast<MSG*>(l);
  if (code == MSGF_MENU && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    msg->wParam = VK_ESCAPE;  // rewritten in place
    return 0;
  }
  if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) return 1;
  return CallNextHookEx(g_second, code, w, l);
}

TEST_F(InputTest, MessageFilterChain) {
  g_first = SetWindowsHookEx(WH_MSGFILTER, FirstHook, nullptr, nullptr);
  // A hook installed later goes in front, so SecondHook sees each message before FirstHook.
  g_second = SetWindowsHookEx(WH_MSGFILTER, SecondHook, nullptr, nullptr);
  ASSERT_TRUE(g_first && g_second);
  MSG msg{nullptr, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  g_hookTrail.clear();
  EXPECT_TRUE(CallMsgFilter(&msg, MSGF_DIALOGBOX));  // consumed by the newest hook
  EXPECT_EQ(g_hookTrail, "second;");
  g_hookTrail.clear();
  // FALSE tells the caller to go on with the message, which now holds VK_ESCAPE instead of VK_F1.
  EXPECT_FALSE(CallMsgFilter(&msg, MSGF_MENU));
  EXPECT_EQ(msg.wParam, WPARAM(VK_ESCAPE));
  g_hookTrail.clear();
  // Neither condition in SecondHook matches this message, so it travels the whole chain and both
  // names appear in the trail.
  msg.message = WM_MENUSELECT;
  EXPECT_FALSE(CallMsgFilter(&msg, MSGF_MENU));
  EXPECT_EQ(g_hookTrail, "second;first;");
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  // The handle is no longer installed, so removing it a second time fails.
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  g_hookTrail.clear();
  CallMsgFilter(&msg, MSGF_MENU);
  EXPECT_EQ(g_hookTrail, "first;");
  UnhookWindowsHookEx(g_first);
  EXPECT_FALSE(CallMsgFilter(&msg, MSGF_MENU));
}

static HHOOK g_oldNext;
static LRESULT CALLBACK OldStyleHook(int code, WPARAM w, LPARAM l) {
  g_hookTrail += "old;";
  // DefHookProc takes the address of the stored next hook, so g_oldNext must stay valid for as
  // long as this hook is installed.
  return DefHookProc(code, w, l, &g_oldNext);
}

TEST_F(InputTest, OldStyleHooksChainThroughDefHookProc) {
  g_first = SetWindowsHookEx(WH_MSGFILTER, FirstHook, nullptr, nullptr);
  // Returns the hook that was at the head before, not a handle for the new one. That is why
  // removal below names the type and the procedure.
  g_oldNext = SetWindowsHook(WH_MSGFILTER, OldStyleHook);
  EXPECT_EQ(g_oldNext, g_first);
  MSG msg{};
  g_hookTrail.clear();
  CallMsgFilter(&msg, MSGF_DIALOGBOX);
  EXPECT_EQ(g_hookTrail, "old;first;");
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, OldStyleHook));
  UnhookWindowsHookEx(g_first);
}

// A nonzero result drops the key. The key data in l is not examined, so the release of F2 is eaten
// like the press.
static LRESULT CALLBACK EatF2(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION && w == VK_F2) return 1;
  return CallNextHookEx(nullptr, code, w, l);
}
// The structure is the one the retrieving call hands out, so a change made here reaches the window
// procedure.
static LRESULT CALLBACK RewriteGetMessage(int code, WPARAM w, LPARAM l) {
  auto* msg = reinterpret_cast<MSG*>(l);
  if (msg->message == WM_USER) msg->wParam = 99;
  return 0;
}
// Other messages are sent while the queue runs; testing for WM_USER + 1 keeps them out of the
// trail.
static LRESULT CALLBACK WatchSends(int code, WPARAM w, LPARAM l) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  if (cwp->message == WM_USER + 1) g_hookTrail += "sent:" + std::to_string(cwp->wParam) + ";";
  return 0;
}

TEST_F(InputTest, KeyboardGetMessageAndCallWndProcHooks) {
  MakeFrame();
  SetFocus(edit);
  HHOOK kb = SetWindowsHookEx(WH_KEYBOARD, EatF2, nullptr, nullptr);
  HHOOK gm = SetWindowsHookEx(WH_GETMESSAGE, RewriteGetMessage, nullptr, nullptr);
  HHOOK cw = SetWindowsHookEx(WH_CALLWNDPROC, WatchSends, nullptr, nullptr);
  Clear();
  automation::PressKey(VK_F2);
  automation::PressKey(VK_F3);
  // Posted after the keys but retrieved before them, since posted messages come ahead of keyboard
  // input. That is why it is keys[0] below.
  PostMessage(edit, WM_USER, 1, 0);
  g_hookTrail.clear();
  // The hook runs within this call, so the trail is complete before the queue is touched.
  SendMessage(edit, WM_USER + 1, 7, 0);
  automation::RunUntilIdle();
  auto keys = Only({WM_KEYDOWN, WM_USER});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wParam, 99u);  // the posted message, changed by the hook
  EXPECT_EQ(keys[1].wParam, WPARAM(VK_F3));  // F2 never arrived
  EXPECT_EQ(g_hookTrail, "sent:7;");
  // These hooks are not tied to the test's windows, so left in place they would go on changing the
  // input of later tests.
  UnhookWindowsHookEx(kb);
  UnhookWindowsHookEx(gm);
  UnhookWindowsHookEx(cw);
}

}  // namespace
