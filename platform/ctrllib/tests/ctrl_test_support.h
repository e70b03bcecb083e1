// Support for the control library's tests: a clean window layer per test and a parent
// window that logs the notifications its children send.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/win/automation.h"

namespace ctrltest {

namespace automation = win::automation;

// (id, code) of every WM_COMMAND the parent got.
inline std::vector<std::pair<int, int>>& Commands() {
  // A static inside an inline function is one object for the whole program, so all users of this
  // header share the log.
  static std::vector<std::pair<int, int>> v;
  return v;
}

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) {
    // The id is the low word of wParam, but the notification code is the high word of lParam.
    Commands().push_back({static_cast<int>(LOWORD(w)), static_cast<int>(HIWORD(l))});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class CtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::UseVirtualClock();
    // Also run before the test, so windows or commands left from elsewhere cannot affect it.
    Cleanup();
    ASSERT_TRUE(CtrlInit(31, -1));
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "CtrlTestParent";
    // The result is not checked, as the class is never unregistered and later tests in the process
    // find it present.
    RegisterClass(&wc);
    parent_ = CreateWindow("CtrlTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                           nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(parent_);
  }
  void TearDown() override { Cleanup(); }
  static void Cleanup() {
    while (HWND h = GetTopWindow(nullptr)) DestroyWindow(h);
    SetFocus(nullptr);
    ReleaseCapture();
    // Handles pending messages before the quit state and the log are cleared, so late
    // notifications do not reach the next test.
    automation::RunUntilIdle();
    automation::ClearQuit();
    Commands().clear();
  }
  HWND Make(LPCSTR cls, DWORD style, int id, LPCSTR text = "", int x = 10, int y = 10, int cx = 120,
            int cy = 60) {
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), GetModuleHandle(nullptr), nullptr);
  }
  // Codes come back in order of arrival, so tests can compare whole sequences.
  std::vector<int> Codes(int id) {
    std::vector<int> v;
    for (auto& c : Commands())
      if (c.first == id) v.push_back(c.second);
    return v;
  }
  HWND parent_ = nullptr;
};

}  // namespace ctrltest
