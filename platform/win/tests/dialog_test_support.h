// Support for the dialog and control tests: a clean window layer per test, a dialog
// procedure that logs what it gets, a pump that runs messages through
// IsDialogMessage as a modeless dialog's host does, and key helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/tests/resources/dialogs_ids.h"
#include "platform/win/tests/test_window_class.h"
#include "platform/win/win.h"
#include "tests/support/message_recorder.h"

namespace dlgtest {

namespace automation = win::automation;

// The dialog tests record through the one recorder, only the messages that matter to them.
using Msg = msgrec::Logged;
inline std::vector<Msg>& DlgLog() { return msgrec::Log(); }
inline bool Interesting(UINT m) {
  switch (m) {
    case WM_SETFONT:
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_SETFOCUS:
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      return true;
  }
  return false;
}
// Commands the dialog got, as (id, notification code).
inline std::vector<std::pair<int, int>> Commands() {
  std::vector<std::pair<int, int>> v;
  for (const Msg& m : DlgLog())
    if (m.msg == WM_COMMAND) v.push_back({static_cast<int>(LOWORD(m.wParam)), static_cast<int>(HIWORD(m.lParam))});
  return v;
}

// Logs, answers TRUE to WM_INITDIALOG (focus to the first tab stop), ends the dialog
// on IDOK and IDCANCEL with that id.
inline BOOL CALLBACK LoggingDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Interesting(m)) msgrec::Record(h, m, w, l);
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

inline HINSTANCE Program() { return GetModuleHandle(nullptr); }

// What a modeless dialog's host loop does.
inline void Pump(HWND dlg) {
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (m.message == WM_QUIT) break;
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

inline int FocusId() {
  HWND f = GetFocus();
  if (!f) return 0;
  // A combo box's edit stands for its combo box.
  if (GetDlgCtrlID(f) == COMBO_EDIT_ID && GetParent(f)) f = GetParent(f);
  return GetDlgCtrlID(f);
}

inline std::string Text(HWND h) {
  char buf[1024];
  int n = GetWindowText(h, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    automation::UseVirtualClock();
    Cleanup();
    msgrec::Start();
  }
  void TearDown() override {
    Cleanup();
    msgrec::Stop();
  }
  static void Cleanup() {
    while (HWND h = GetTopWindow(nullptr)) DestroyWindow(h);
    SetFocus(nullptr);
    ReleaseCapture();
    automation::RunUntilIdle();
    automation::ClearQuit();
    automation::ClearAnswers();
    automation::ClearDialogs();
    automation::ClearMessageBoxes();
    automation::ClearBeeps();
    DlgLog().clear();
  }
  // A visible modeless AllControls dialog.
  HWND Open(LPCSTR name = "AllControls", HWND owner = nullptr, DLGPROC proc = LoggingDlgProc) {
    HWND dlg = CreateDialogParam(Program(), name, owner, proc, 0x1234);
    if (dlg) {
      ShowWindow(dlg, SW_SHOWNORMAL);
      Pump(dlg);
    }
    return dlg;
  }
};

}  // namespace dlgtest

namespace dlgtest {

// A parent window that logs its notifications (WM_COMMAND, owner-draw, scrolling).
inline std::vector<DRAWITEMSTRUCT>& Drawn() {
  static std::vector<DRAWITEMSTRUCT> v;
  return v;
}
inline std::vector<DELETEITEMSTRUCT>& Deleted() {
  static std::vector<DELETEITEMSTRUCT> v;
  return v;
}
// What the parent answers to WM_VKEYTOITEM and WM_CHARTOITEM (-1: the default action).
inline LRESULT& KeyToItemAnswer() {
  static LRESULT v = -1;
  return v;
}
inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Interesting(m)) msgrec::Record(h, m, w, l);
  if (m == WM_VKEYTOITEM || m == WM_CHARTOITEM) {
    msgrec::Record(h, m, w, l);
    return KeyToItemAnswer();
  }
  if (m == WM_DRAWITEM) Drawn().push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
  if (m == WM_DELETEITEM) Deleted().push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l));
  if (m == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    mis->itemHeight = 10 + mis->itemID;  // variable heights by index
    return TRUE;
  }
  if (m == WM_COMPAREITEM) {
    auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
    return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
  }
  return DefWindowProc(h, m, w, l);
}

class ControlTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = ParentProc,
                                   .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                   .lpszClassName = "OrvekControlParent"}));
    parent = CreateWindow("OrvekControlParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  // Controls 50, 51, 52, 53 sit in the four quarters of the parent.
  HWND Make(LPCSTR cls, DWORD style, int id = 50, LPCSTR text = "", int cx = 180, int cy = 24) {
    int x = 10 + ((id - 50) % 2) * 195, y = 10 + (((id - 50) / 2) % 2) * 140;
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    automation::RunUntilIdle();
    DlgLog().clear();
    Drawn().clear();
    Deleted().clear();
    KeyToItemAnswer() = -1;
    return h;
  }
  // Notification codes the parent got from control `id`.
  static std::vector<int> Codes(int id = 50) {
    std::vector<int> v;
    for (auto [i, c] : Commands())
      if (i == id) v.push_back(c);
    return v;
  }
  HWND parent = nullptr;
};

inline std::string Get(HWND h) { return Text(h); }

}  // namespace dlgtest
