// The fixture of the object classes' tests: a document window, the form window in it and
// stand-in controls (edit, button, list box, combo box) that hold their state as the real
// controls do and record every control message and window text for message tables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "platform/win/win_dialog.h"
#include "tests/support/message_recorder.h"

namespace formtest {

enum ControlKind { kEdit, kButton, kList, kCombo, kPlain };

struct ControlState {
  ControlKind kind;
  std::vector<std::string> items;
  int selection = -1;
  int check = 0;
};

inline std::map<HWND, ControlState>& Controls() {
  static std::map<HWND, ControlState> controls;
  return controls;
}

inline LRESULT ListMessage(ControlState& c, UINT offset, WPARAM wp, LPARAM lp) {
  // Offsets of the list box's messages; the combo box's are mapped onto them.
  auto text = [&](WPARAM i) -> const std::string* { return i < c.items.size() ? &c.items[i] : nullptr; };
  switch (offset) {
    case 1: c.items.push_back(reinterpret_cast<LPCSTR>(lp)); return static_cast<LRESULT>(c.items.size() - 1);
    case 5: c.items.clear(); c.selection = -1; return 0;
    case 7:
      c.selection = static_cast<int>(static_cast<SHORT>(LOWORD(wp)));
      if (c.selection >= static_cast<int>(c.items.size())) c.selection = -1;
      return c.selection;
    case 9: return c.selection;
    case 10:
      if (const std::string* s = text(wp)) {
        std::memcpy(reinterpret_cast<LPSTR>(lp), s->c_str(), s->size() + 1);
        return static_cast<LRESULT>(s->size());
      }
      return LB_ERR;
    case 11: return text(wp) ? static_cast<LRESULT>(text(wp)->size()) : LB_ERR;
    case 12: return static_cast<LRESULT>(c.items.size());
    case 35:
      for (size_t i = 0; i < c.items.size(); ++i)
        if (lstrcmpi(c.items[i].c_str(), reinterpret_cast<LPCSTR>(lp)) == 0) return static_cast<LRESULT>(i);
      return LB_ERR;
  }
  return 0;
}

inline LRESULT CALLBACK ControlProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto found = Controls().find(w);
  if (found == Controls().end()) return DefWindowProc(w, m, wp, lp);
  ControlState& c = found->second;
  if (m == WM_SETTEXT || m >= WM_USER) msgrec::Record(w, m, wp, lp);
  if (m < WM_USER) return DefWindowProc(w, m, wp, lp);
  UINT offset = m - WM_USER;
  switch (c.kind) {
    case kButton:
      if (offset == 0) return c.check;
      if (offset == 1) c.check = static_cast<int>(wp);
      return 0;
    case kList: return ListMessage(c, offset, wp, lp);
    case kCombo: {
      static const std::map<UINT, UINT> toList = {{3, 1}, {6, 12}, {7, 9}, {8, 10}, {9, 11}, {11, 5}, {14, 7}, {24, 35}};
      auto to = toList.find(offset);
      return to == toList.end() ? 0 : ListMessage(c, to->second, wp, lp);
    }
    default: return 0;
  }
}

// Control messages as a message table: the number and, where given, the parameters.
inline msgrec::Expect Control(UINT msg, std::optional<WPARAM> wp = std::nullopt, std::optional<LPARAM> lp = std::nullopt) {
  return msgrec::Expect{.msg = msg, .wParam = wp, .lParam = lp};
}

struct ClassFixture : FormFixture {
  HWND documentWindow = nullptr, formWindow = nullptr;

  void SetUp() override {
    FormFixture::SetUp();
    static ATOM atom = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = ControlProc;
      wc.lpszClassName = "ClassTestControl";
      return RegisterClass(&wc);
    }();
    (void)atom;
    documentWindow = CreateWindow("ClassTestControl", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    formWindow = CreateWindow("ClassTestControl", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, documentWindow, nullptr,
                              nullptr, nullptr);
    form->window = formWindow;
    FetSetWindowObject(formWindow, form);
    msgrec::Log().clear();
  }
  void TearDown() override {
    FormFixture::TearDown();
    DestroyWindow(documentWindow);
    Controls().clear();
    msgrec::Log().clear();
  }

  // An object of the stand-in class `cls` answered by the class procedure, with a stand-in
  // control of the kind as its window (none for kPlain with `windowed` false).
  FormObject* Make(LPCSTR cls, FOMPROC proc, ControlKind kind, LPCSTR name = nullptr, bool windowed = true) {
    FormObject* o = Add(cls, form, name);
    o->classProc = proc;
    if (windowed) {
      HWND w = CreateWindow("ClassTestControl", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, formWindow, nullptr, nullptr,
                            nullptr);
      Controls()[w] = ControlState{kind};
      FetSetObjectWindow(o, w);
      FetSetWindowObject(w, o);
    }
    return o;
  }
  static std::string Text(HWND w) {
    char text[256] = "";
    GetWindowText(w, text, sizeof text);
    return text;
  }
  // The value an object shows: its value pointer as FOMDEFPROC hands it out.
  static void SetValue(FormObject* o, LPCSTR value) { o->value = const_cast<LPSTR>(value); }
};

inline LRESULT Send(FormObject* o, UINT m, LPARAM p1 = 0, LPARAM p2 = 0) { return FomSendMessage(o, m, p1, p2); }
template <class T>
LPARAM L(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

}  // namespace formtest
