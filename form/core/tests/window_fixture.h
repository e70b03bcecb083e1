// The fixture of tests that make object windows: a document window as the form module
// makes one (word 2 names its record), the form object of that document, and a recorder
// of the set-up messages the windows are sent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "form/core/form_object_window.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "tests/support/message_recorder.h"

namespace formtest {

// The window messages of the set-up steps that a table lists.
inline bool SetUpMessage(UINT m) {
  return m == 0x401 || m == 1032 || m == 1036 || m == 1081 || m == 1574 || m == 1575 || m == 1579 || m == 1025;
}

// Whether every message from 1024 to 1199 is recorded, not only the set-up steps.
inline bool& RecordAllUserMessages() {
  static bool all = false;
  return all;
}

// The rectangles the line and frame messages carried, as they were sent.
inline std::vector<RECT>& SentRects() {
  static std::vector<RECT> rects;
  return rects;
}

inline LRESULT CALLBACK RecordSetUp(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    auto* s = reinterpret_cast<const CWPSTRUCT*>(lParam);
    bool user = s->message >= 1024 && s->message < 1200 && RecordAllUserMessages();
    if (SetUpMessage(s->message) || user) msgrec::Record(s->hwnd, s->message, s->wParam, s->lParam);
    if ((s->message == 1032 || s->message == 1036) && s->lParam)
      SentRects().push_back(*reinterpret_cast<const RECT*>(s->lParam));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A document window as the form module makes one: word 2 names the record.
struct FormWindows : FormFixture {
  HLOCAL record = nullptr;
  FormDocument* doc = nullptr;
  HWND documentWindow = nullptr;
  HHOOK hook = nullptr;

  void SetUp() override {
    FormFixture::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = "FormWindowsTestDoc";
    WNDCLASS probe;
    if (!GetClassInfo(nullptr, wc.lpszClassName, &probe)) RegisterClass(&wc);
    record = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(FormDocument));
    doc = static_cast<FormDocument*>(LocalLock(record));
    doc->flagsA = FORMA_DESIGN;
    doc->form = form;
    documentWindow = CreateWindow(wc.lpszClassName, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
    SetWindowWord(documentWindow, 2, HandleToWord(record));
    doc->documentWindow = documentWindow;
    FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(doc), 0);
  }
  void TearDown() override {
    if (hook) UnhookWindowsHookEx(hook);
    RecordAllUserMessages() = false;
    msgrec::Log().clear();
    if (documentWindow) DestroyWindow(documentWindow);
    FormFixture::TearDown();
    root = nullptr;
    LocalFree(record);
  }

  FormObject* Child(LPCSTR cls, SHORT left, SHORT top, SHORT right, SHORT bottom, FormObject* parent = nullptr) {
    FormObject* o = Add(cls, parent ? parent : form);
    FomRect r{left, top, right, bottom};
    FomSetProp(o, FOMP_RECT, &r, sizeof r);
    return o;
  }
  HWND Show(bool run = false) {
    if (run) doc->flagsA &= ~FORMA_DESIGN;
    return FomCreateObjectWindow(form, documentWindow, TRUE, nullptr);
  }
  void Record() {
    msgrec::Log().clear();
    SentRects().clear();
    hook = SetWindowsHookEx(WH_CALLWNDPROC, RecordSetUp, nullptr, nullptr);
    Log().clear();
    Logging() = true;
  }
  static DWORD Style(FormObject* o) { return static_cast<DWORD>(GetWindowLong(o->window, GWL_STYLE)); }
  std::vector<FormObject*> Order() {
    std::vector<FormObject*> out;
    for (FormObject* c = form->firstChild; c; c = c->nextSibling) out.push_back(c);
    return out;
  }
  // The form window's children from the top of the z-order down.
  std::vector<HWND> ZOrder() {
    std::vector<HWND> out;
    for (HWND c = GetWindow(form->window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
  }
};

}  // namespace formtest
