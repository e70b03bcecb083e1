// The queue: retrieval order, filters, sent messages, broadcast and timers.
#include <string>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace automation = win::automation;

TEST_F(UserTest, RetrievalOrderPostedInputPaintTimer) {
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  automation::RunUntilIdle();
  SetTimer(h, 1, 10, nullptr);
  automation::AdvanceClock(0);
  // The timer is due, a paint is pending, a key is waiting and two messages are posted;
  // the posted ones were posted last.
  InvalidateRect(h, nullptr, TRUE);
  SetFocus(h);
  automation::PressKey('A');
  win::detail::AdvanceVirtualClock(10);
  PostMessage(h, WM_USER + 1, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  Clear();
  std::vector<UINT> order;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_PAINT) ValidateRect(h, nullptr);
    if (m.message == WM_TIMER) KillTimer(h, 1);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_KEYUP, WM_PAINT,
                                      WM_TIMER}));
}

TEST_F(UserTest, PeekFiltersByExactWindowAndRange) {
  HWND top = Overlapped();
  HWND child = Child(top, 1);
  PostMessage(child, WM_USER, 1, 0);
  PostMessage(top, WM_USER + 5, 2, 0);
  PostMessage(top, WM_COMMAND, 3, 0);
  MSG m;
  // The parent's filter does not take its child's messages.
  ASSERT_TRUE(PeekMessage(&m, top, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, top, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, top, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // PM_NOREMOVE leaves it; a later PM_REMOVE takes the same message.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // WM_QUIT comes through any filter, and GetMessage answers FALSE for it.
  PostQuitMessage(4);
  ASSERT_TRUE(PeekMessage(&m, top, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 4u);
  // Messages posted to a window that goes away go with it; asking for that window's
  // messages afterwards is an error, not a wait.
  PostMessage(child, WM_USER, 0, 0);
  DestroyWindow(child);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, child, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessage(&m, child, 0, 0), -1);
}

TEST_F(UserTest, PostedMessagesKeepTheirOrderAndTime) {
  HWND h = Overlapped();
  for (WPARAM i = 0; i < 3; ++i) {
    PostMessage(h, WM_COMMNOTIFY, i, 0);
    PostMessage(h, WM_COMMAND, 10 + i, 0);
  }
  Clear();
  automation::RunUntilIdle();
  std::vector<WPARAM> got;
  for (auto& l : Log()) got.push_back(l.wParam);
  EXPECT_EQ(got, (std::vector<WPARAM>{0, 10, 1, 11, 2, 12}));
  DWORD before = GetTickCount();
  win::detail::AdvanceVirtualClock(25);
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, h, 0, 0));
  EXPECT_EQ(m.time, before + 25);
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), before + 25);
}

// A sends to B, B sends back to A, A updates C, C's WM_PAINT sends to A: every call
// completes inside the one that made it.
static HWND g_a, g_b, g_c;
static std::string g_trail;
static LRESULT CALLBACK NestingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  char me = h == g_a ? 'A' : h == g_b ? 'B' : 'C';
  if (m == WM_USER) {
    g_trail += std::string("<") + me + std::to_string(w);
    LRESULT r = 0;
    if (me == 'A' && w == 0) r = SendMessage(g_b, WM_USER, 1, 0) + 1;
    if (me == 'B') r = SendMessage(g_a, WM_USER, 2, 0) + 10;
    if (me == 'A' && w == 2) {
      InvalidateRect(g_c, nullptr, FALSE);
      UpdateWindow(g_c);
      r = 100;
    }
    if (me == 'A' && w == 3) r = 1000;
    g_trail += std::string(">") + me;
    return r;
  }
  if (m == WM_PAINT && me == 'C') {
    g_trail += "<Cpaint";
    SendMessage(g_a, WM_USER, 3, 0);
    ValidateRect(h, nullptr);
    g_trail += ">C";
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(UserTest, ReentrantSendMessage) {
  WNDCLASS wc{};
  wc.lpfnWndProc = NestingProc;
  wc.lpszClassName = "Nesting";
  ASSERT_TRUE(RegisterClass(&wc));
  auto make = [] {
    return CreateWindow("Nesting", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                        nullptr, nullptr);
  };
  g_a = make();
  g_b = make();
  g_c = make();
  automation::RunUntilIdle();
  g_trail.clear();
  EXPECT_EQ(SendMessage(g_a, WM_USER, 0, 0), 111);
  EXPECT_EQ(g_trail, "<A0<B1<A2<Cpaint<A3>A>C>A>B>A");
  EXPECT_FALSE(InSendMessage());
}

// A posted WM_CLOSE comes from the queue; DefWindowProc's answer destroys the window, so
// its WM_DESTROY and WM_NCDESTROY are sent from inside the default procedure. Whether
// the window is active (and so deactivated first) depends on the windows before it.
TEST_F(UserTest, PostedCloseDestroysFromTheDefaultProcedure) {
  HWND h = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  automation::RunUntilIdle();
  Clear();
  SendMessage(h, WM_USER, 1, 2);
  PostMessage(h, WM_CLOSE, 0, 0);
  automation::RunUntilIdle();
  EXPECT_TRUE(Sequence({
      {WM_USER, h, 1, 2, ~LPARAM(0), kSent},
      {WM_CLOSE, h, 0, 0, ~LPARAM(0), kPosted},
      {WM_WINDOWPOSCHANGING, h, std::nullopt, std::nullopt, ~LPARAM(0), kSent | kDefProc, true},
      {WM_WINDOWPOSCHANGED, h, std::nullopt, std::nullopt, ~LPARAM(0), kSent | kDefProc, true},
      {WM_KILLFOCUS, h, std::nullopt, std::nullopt, ~LPARAM(0), kAnyFlags, true},
      {WM_NCACTIVATE, h, std::nullopt, std::nullopt, ~LPARAM(0), kAnyFlags, true},
      {WM_ACTIVATE, h, WA_INACTIVE, std::nullopt, ~LPARAM(0), kAnyFlags, true},
      {WM_ACTIVATEAPP, h, std::nullopt, std::nullopt, ~LPARAM(0), kAnyFlags, true},
      {WM_DESTROY, h, std::nullopt, std::nullopt, ~LPARAM(0), kSent | kDefProc},
      {WM_NCDESTROY, h, std::nullopt, std::nullopt, ~LPARAM(0), kSent | kDefProc},
  }));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, BroadcastReachesTopLevelWindowsOnly) {
  HWND visible = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND hidden = CreateWindow(kLogClass, "engine", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
  HWND child = Child(visible, 3);
  Clear();
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  int toVisible = 0, toHidden = 0, toChild = 0;
  for (auto& l : Log()) {
    if (l.msg != WM_WININICHANGE) continue;
    toVisible += l.hwnd == visible;
    toHidden += l.hwnd == hidden;
    toChild += l.hwnd == child;
  }
  EXPECT_EQ(toVisible, 1);
  EXPECT_EQ(toHidden, 1);
  EXPECT_EQ(toChild, 0);
  Clear();
  PostMessage(HWND_BROADCAST, WM_USER, 0, 0);
  automation::RunUntilIdle();
  int posted = 0;
  for (auto& l : Log()) posted += l.msg == WM_USER;
  EXPECT_EQ(posted, 2);
}

// ---- Timers ----

static std::vector<std::string> g_timerLog;
static void CALLBACK TimerProc(HWND h, UINT msg, UINT id, DWORD time) {
  g_timerLog.push_back("proc" + std::to_string(id) + "@" + std::to_string(time));
}

static LRESULT CALLBACK TimerWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER) {
    g_timerLog.push_back("win" + std::to_string(w) + "@" + std::to_string(GetTickCount()));
    // Timer 3 runs once: killed from inside its own handler.
    if (w == 3) KillTimer(h, 3);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(UserTest, TimersFireInOrderOnTheVirtualClock) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TimerWindowProc;
  wc.lpszClassName = "TimerWindow";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("TimerWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr);
  DWORD t0 = GetTickCount();
  g_timerLog.clear();
  EXPECT_EQ(SetTimer(h, 1, 500, nullptr), 1u);
  EXPECT_EQ(SetTimer(h, 2, 300, nullptr), 2u);
  EXPECT_EQ(SetTimer(h, 3, 200, nullptr), 3u);
  automation::AdvanceClock(1000);
  auto at = [&](const char* what, DWORD dt) { return std::string(what) + "@" + std::to_string(t0 + dt); };
  EXPECT_EQ(g_timerLog, (std::vector<std::string>{at("win3", 200), at("win2", 300), at("win1", 500),
                                                 at("win2", 600), at("win2", 900),
                                                 at("win1", 1000)}));
  // Replacing a timer restarts it; KillTimer of an unknown id fails.
  g_timerLog.clear();
  SetTimer(h, 1, 50, nullptr);
  EXPECT_TRUE(KillTimer(h, 2));
  EXPECT_FALSE(KillTimer(h, 2));
  automation::AdvanceClock(120);
  EXPECT_EQ(g_timerLog, (std::vector<std::string>{at("win1", 1050), at("win1", 1100)}));
  // Destroying the window ends its timers.
  DestroyWindow(h);
  g_timerLog.clear();
  automation::AdvanceClock(1000);
  EXPECT_TRUE(g_timerLog.empty());
}

TEST_F(UserTest, TimerProcsAndTaskTimers) {
  HWND h = Overlapped();
  DWORD t0 = GetTickCount();
  g_timerLog.clear();
  // A TIMERPROC on a window with id 0, and a task timer without a window.
  EXPECT_NE(SetTimer(h, 0, 750, TimerProc), 0u);
  UINT task = SetTimer(nullptr, 9000, 100, TimerProc);
  ASSERT_NE(task, 0u);
  UINT task2 = SetTimer(nullptr, 9000, 100, TimerProc);
  EXPECT_NE(task2, task);  // the id asked for is not used; every task timer gets its own
  KillTimer(nullptr, task2);
  Clear();
  automation::AdvanceClock(750);
  EXPECT_EQ(g_timerLog.size(), 8u);
  EXPECT_EQ(g_timerLog.back(), "proc0@" + std::to_string(t0 + 750));
  EXPECT_EQ(g_timerLog.front(), "proc" + std::to_string(task) + "@" + std::to_string(t0 + 100));
  // The window procedure never saw WM_TIMER: DispatchMessage called the procedure.
  for (auto& l : Log()) EXPECT_NE(l.msg, UINT(WM_TIMER));
  KillTimer(nullptr, task);
  KillTimer(h, 0);

  // A WM_TIMER posted with a made-up procedure address calls nothing.
  g_timerLog.clear();
  PostMessage(h, WM_TIMER, 5, reinterpret_cast<LPARAM>(&TimerProc));
  automation::RunUntilIdle();
  EXPECT_TRUE(g_timerLog.empty());
}

TEST_F(UserTest, LateTimerFiresOnceWhenTheQueueWasNotPumped) {
  HWND h = Overlapped();
  SetTimer(h, 7, 100, nullptr);
  win::detail::AdvanceVirtualClock(1000);  // nobody pumped for ten periods
  Clear();
  automation::RunUntilIdle();
  int timers = 0;
  for (auto& l : Log()) timers += l.msg == WM_TIMER;
  EXPECT_EQ(timers, 1);
}

TEST_F(UserTest, GetMessageWaitsForTheNextTimer) {
  HWND h = Overlapped();
  DWORD t0 = GetTickCount();
  SetTimer(h, 1, 400, nullptr);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(GetTickCount(), t0 + 400);
  // An idle action runs when the loop would wait; its post ends the wait.
  KillTimer(h, 1);
  automation::WhenIdle([h] { PostMessage(h, WM_USER, 77, 0); });
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 77u);
}

// A scripted run's wait on ticks alone: the stuck handler is asked once every live timer
// has ticked since the last posted message, not while a tick still posts, and a handler
// with nothing to end lets the ticks go on for another round.
static HWND g_postTo;
static int g_postingTicks;
static void CALLBACK PostOnFirstThreeTicks(HWND, UINT, UINT, DWORD) {
  if (++g_postingTicks <= 3) PostMessage(g_postTo, WM_USER, g_postingTicks, 0);
}

TEST_F(UserTest, TicksThatPostNothingLeaveAWaitStuck) {
  g_postTo = Overlapped();
  g_postingTicks = 0;
  DWORD t0 = GetTickCount();
  UINT posting = SetTimer(nullptr, 0, 100, PostOnFirstThreeTicks);
  SetTimer(g_postTo, 1, 250, nullptr);  // ticks quietly
  std::vector<DWORD> asked;
  automation::WhenStuck([&] {
    asked.push_back(GetTickCount() - t0);
    if (asked.size() == 1) return false;
    PostMessage(g_postTo, WM_USER + 1, 0, 0);  // what ending a modal loop posts
    return true;
  });
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_USER + 1) DispatchMessage(&m);
  automation::WhenStuck({});
  KillTimer(nullptr, posting);
  // The last post came at 300; both timers ticked again by 500, and again by 750.
  EXPECT_EQ(asked, (std::vector<DWORD>{500, 750}));
}

}  // namespace
