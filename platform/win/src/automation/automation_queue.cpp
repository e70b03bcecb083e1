// Automation: pumping the queue, the virtual clock and idle actions.
#include "platform/win/automation.h"
#include "platform/win/src/user/user_internal.h"

namespace win::automation {

using namespace win::detail;

namespace {
// Empties the message queue by hand and moves a virtual clock from one due timer to the next, so
// time passes without waiting for it. AdvanceClock pumps before the first jump and after each one.
// RunUntilIdle keeps a WM_QUIT code in the static behind Quit(), where it stays until ClearQuit.
std::optional<int>& Quit() {
  static std::optional<int> q;
  return q;
}
}  // namespace

void UseVirtualClock(DWORD start) { SetVirtualClock(true, start); }
void UseRealClock() { SetVirtualClock(false, 0); }

bool RunUntilIdle(int limit) {
  MSG msg;
  for (int n = 0; n < limit; ++n) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      CurrentBackend().BeforeWait();
      return true;
    }
    if (msg.message == WM_QUIT) {
      Quit() = static_cast<int>(msg.wParam);
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The limit ran out before the queue was seen empty.
  return false;
}

std::optional<int> QuitCode() { return Quit(); }
void ClearQuit() { Quit().reset(); }

void AdvanceClock(DWORD ms) {
  if (!VirtualClock()) UseVirtualClock();
  RunUntilIdle();
  DWORD end = Now() + ms;
  for (;;) {
    DWORD due;
    DWORD now = Now();
    // Signed differences survive the tick count's wrap: now 0xFFFFFFF0 and due 0x10 give 32, still
    // ahead.
    if (NextTimerDue(&due) && static_cast<int32_t>(due - now) >= 0 &&
        static_cast<int32_t>(end - due) >= 0) {
      AdvanceVirtualClock(due - now);
      if (!RunUntilIdle()) return;
      if (Now() == end) return;
      continue;
    }
    AdvanceVirtualClock(end - now);
    RunUntilIdle();
    return;
  }
}

void WhenIdle(std::function<void()> action) { QueueIdleAction(std::move(action)); }

}  // namespace win::automation
