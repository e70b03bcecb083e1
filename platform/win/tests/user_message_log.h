// Message-sequence recording for the window layer's tests: a window procedure that
// logs what it receives, and a comparison against a table of expected messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/tests/test_window_class.h"
#include "platform/win/win.h"

namespace usertest {

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// What a test expects: the message, optionally the window and wParam.
struct Expect {
  UINT msg;
  HWND hwnd = nullptr;  // null: any window
  std::optional<WPARAM> wParam = std::nullopt;
};

inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

// Messages most tests do not care about.
inline bool Ignored(UINT msg) {
  switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_CTLCOLOR:
    case WM_QUERYOPEN:
      return true;
  }
  return false;
}

inline bool& Logging() {
  static bool on = true;
  return on;
}

inline LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Logging() && !Ignored(msg)) Log().push_back({hwnd, msg, wParam, lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* MessageName(UINT msg) {
  switch (msg) {
#define N(m) \
  case m: return #m;
    N(WM_CREATE) N(WM_DESTROY) N(WM_MOVE) N(WM_SIZE) N(WM_ACTIVATE) N(WM_SETFOCUS)
    N(WM_KILLFOCUS) N(WM_ENABLE) N(WM_SETTEXT) N(WM_PAINT) N(WM_CLOSE) N(WM_QUIT)
    N(WM_ERASEBKGND) N(WM_SHOWWINDOW) N(WM_ACTIVATEAPP) N(WM_CANCELMODE) N(WM_SETCURSOR)
    N(WM_MOUSEACTIVATE) N(WM_CHILDACTIVATE) N(WM_GETMINMAXINFO) N(WM_WINDOWPOSCHANGING)
    N(WM_WINDOWPOSCHANGED) N(WM_NCCREATE) N(WM_NCDESTROY) N(WM_NCCALCSIZE) N(WM_NCHITTEST)
    N(WM_NCPAINT) N(WM_NCACTIVATE) N(WM_KEYDOWN) N(WM_KEYUP) N(WM_CHAR) N(WM_SYSKEYDOWN)
    N(WM_SYSKEYUP) N(WM_SYSCHAR) N(WM_COMMAND) N(WM_SYSCOMMAND) N(WM_TIMER) N(WM_MOUSEMOVE)
    N(WM_LBUTTONDOWN) N(WM_LBUTTONUP) N(WM_LBUTTONDBLCLK) N(WM_RBUTTONDOWN) N(WM_RBUTTONUP)
    N(WM_NCLBUTTONDOWN) N(WM_NCLBUTTONUP) N(WM_NCMOUSEMOVE) N(WM_NCLBUTTONDBLCLK)
    N(WM_PARENTNOTIFY) N(WM_RENDERFORMAT) N(WM_RENDERALLFORMATS) N(WM_DESTROYCLIPBOARD)
    N(WM_SYSCOLORCHANGE) N(WM_USER)
#undef N
  }
  static char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

inline std::string Describe(const std::vector<Logged>& log) {
  std::string s;
  for (auto& l : log) {
    char line[96];
    std::snprintf(line, sizeof line, "  %s hwnd=%u wParam=%lu\n", MessageName(l.msg),
                  HandleToWord(l.hwnd), static_cast<unsigned long>(l.wParam));
    s += line;
  }
  return s;
}

// Compares the log with the table, message by message.
inline ::testing::AssertionResult Sequence(const std::vector<Expect>& expected) {
  const auto& log = Log();
  bool ok = log.size() == expected.size();
  for (size_t i = 0; ok && i < log.size(); ++i) {
    const Expect& e = expected[i];
    if (log[i].msg != e.msg || (e.hwnd && log[i].hwnd != e.hwnd) ||
        (e.wParam && log[i].wParam != *e.wParam))
      ok = false;
  }
  if (ok) return ::testing::AssertionSuccess();
  std::string want;
  for (auto& e : expected) {
    want += "  ";
    want += MessageName(e.msg);
    if (e.hwnd) want += " hwnd=" + std::to_string(HandleToWord(e.hwnd));
    if (e.wParam) want += " wParam=" + std::to_string(*e.wParam);
    want += "\n";
  }
  return ::testing::AssertionFailure() << "expected:\n" << want << "got:\n" << Describe(log);
}

inline const char* kLogClass = "LogWindow";

// A fixture that registers the logging class, uses the virtual clock and leaves no
// window behind.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = LoggingProc, .cbClsExtra = 4, .cbWndExtra = 8, .lpszClassName = kLogClass}));
    win::automation::UseVirtualClock();
    Cleanup();
  }
  void TearDown() override { Cleanup(); }
  static void Cleanup() {
    Logging() = false;
    while (HWND h = GetTopWindow(nullptr)) DestroyWindow(h);
    SetFocus(nullptr);
    ReleaseCapture();
    win::automation::RunUntilIdle();
    win::automation::ClearQuit();
    Log().clear();
    Logging() = true;
  }
  static void Clear() { Log().clear(); }

  static HWND Overlapped(DWORD style = WS_OVERLAPPEDWINDOW, LPCSTR text = "top") {
    return CreateWindow(kLogClass, text, style, 100, 100, 300, 200, nullptr, nullptr, nullptr,
                        nullptr);
  }
  static HWND Child(HWND parent, WORD id, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindow(kLogClass, "child", style, 10, 10, 50, 40, parent,
                        WordToHandle<HMENU>(id), nullptr, nullptr);
  }
};

}  // namespace usertest
