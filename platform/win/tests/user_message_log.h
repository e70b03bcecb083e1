// The window layer's user tests: a window class whose procedure records what it
// receives (tests/support/message_recorder.h) and a fixture around it.
#pragma once

#include <gtest/gtest.h>

#include "platform/win/automation.h"
#include "platform/win/tests/test_window_class.h"
#include "platform/win/win.h"
#include "tests/support/message_recorder.h"

namespace usertest {

using namespace msgrec;

inline const char* kLogClass = "LogWindow";

// A fixture that registers the logging class, uses the virtual clock and leaves no
// window behind.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = LoggingProc, .cbClsExtra = 4, .cbWndExtra = 8, .lpszClassName = kLogClass}));
    win::automation::UseVirtualClock();
    Cleanup();
    msgrec::Start();
  }
  void TearDown() override {
    Cleanup();
    msgrec::Stop();
  }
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
