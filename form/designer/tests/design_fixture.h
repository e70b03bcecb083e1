// The fixture of the designer's editing tests: the form window fixture with the form's
// hooks installed in the kernel's form editor, a document window that keeps the current
// object as the form's does, the design clipboard's formats, and a stand-in tool palette
// that hands over a column choice and records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form/core/form_hooks.h"
#include "form/core/form_internal.h"
#include "form/core/tests/window_fixture.h"
#include "form/designer/design_edit.h"
#include "platform/win/automation.h"
#include "tests/support/message_recorder.h"

namespace designtest {

// What the stand-in palette hands over: a double-null (table, column) list, or none.
inline std::string& Choice() {
  static std::string choice;
  return choice;
}

inline LRESULT CALLBACK PaletteProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= PALM_REFRESH && m <= PALM_CHOICESIZE) msgrec::Record(w, m, wp, 0);
  switch (m) {
    case PALM_HASCHOICE:
      *reinterpret_cast<WORD*>(lp) = Choice().empty() ? 0 : 1;
      return 0;
    case PALM_CHOICESIZE:
      *reinterpret_cast<WORD*>(lp) = static_cast<WORD>(Choice().size() + 1);
      return 0;
    case PALM_GETCHOICE:
      std::memcpy(reinterpret_cast<LPSTR>(lp), Choice().data(), Choice().size());
      return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

inline LRESULT CALLBACK ToolBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == TBXM_SELECT) msgrec::Record(w, m, wp, lp);
  return DefWindowProc(w, m, wp, lp);
}

inline WNDPROC& DocumentBase() {
  static WNDPROC base = nullptr;
  return base;
}

// The commands the document windows were sent, in order.
inline std::vector<std::pair<HWND, WORD>>& Commands() {
  static std::vector<std::pair<HWND, WORD>> commands;
  return commands;
}

// The document window keeps its current object as the form's does, and notes commands.
inline LRESULT CALLBACK DocumentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) Commands().push_back({w, LOWORD(wp)});
  if (m == FOMM_CHILDNOTIFY) {
    FormDocument* d = FormDocOfWindow(w);
    if (d && wp == FOMCN_CURRENTCHANGED) d->currentObject = reinterpret_cast<FormObject*>(lp);
    if (d && wp == FOMCN_NOCURRENT) d->currentObject = nullptr;
    return 0;
  }
  return CallWindowProc(DocumentBase(), w, m, wp, lp);
}

struct DesignFixture : formtest::FormWindows {
  HWND formWindow = nullptr;
  HWND palette = nullptr;

  void SetUp() override {
    FormWindows::SetUp();
    DocumentBase() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(documentWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DocumentProc)));
    FomInstallRunHooks();
    FomInstallDesignHooks();
    FetRegisterClipboardFormats();
    doc->flagsA |= FORMA_AUTOPROMPT | FORMA_AUTOLABELS;
    Choice().clear();
    Commands().clear();
    msgrec::Log().clear();
  }
  void TearDown() override {
    FetUndoTerm();  // one list for all documents: each test starts with none
    if (palette) DestroyWindow(palette);
    for (WORD h = 0; h < JFEDHOOK_COUNT; ++h) JFEDSETHOOK(h, nullptr);
    FomDiscardMessages(nullptr);
    win::automation::ClearAnswers();
    FormWindows::TearDown();
    win::automation::RunUntilIdle();
  }

  // The form window with the children made so far.
  HWND ShowForm() {
    formWindow = Show();
    doc->formWindow = formWindow;
    return formWindow;
  }

  // The stand-in palette with its pointer-tool box (control 150), as the document's.
  void MakePalette(const std::string& choice) {
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = PaletteProc;
      wc.lpszClassName = "DesignTestPalette";
      RegisterClass(&wc);
      wc.lpfnWndProc = ToolBoxProc;
      wc.lpszClassName = "DesignTestToolBox";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    Choice() = choice;
    palette = CreateWindow("DesignTestPalette", "", WS_POPUP, 0, 0, 100, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindow("DesignTestToolBox", "", WS_CHILD, 0, 0, 100, 30, palette, reinterpret_cast<HMENU>(PALC_POINTERTOOLS),
                 nullptr, nullptr);
    doc->toolPalette = palette;
    doc->flagsA |= FORMA_COLUMNCHOICE;
  }

  // The window's newest undo entry (action 0 when none) and the count of its object list.
  static FetUndoEntry Newest(HWND window) {
    FetUndoEntry e{};
    FetUndoFindEntry(window, FET_FIND_COPY | FET_FIND_NEWEST, 0, &e);
    return e;
  }
  static std::vector<DWORD> ListedIdentities(HGLOBAL list) {
    std::vector<DWORD> out;
    auto* l = list ? static_cast<const FetObjectList*>(GlobalLock(list)) : nullptr;
    if (!l) return out;
    for (WORD i = 0; i < l->count; ++i) out.push_back(l->identities[i]);
    GlobalUnlock(list);
    return out;
  }
  static int EntryCount() {
    int n = 0;
    while (FetUndoFindEntry(nullptr, FET_FIND_INDEX, static_cast<WORD>(n), nullptr)) ++n;
    return n;
  }
  static std::string Text(FormObject* o, WORD property) {
    char text[256] = "";
    FomGetProp(o, property, text, sizeof text);
    return text;
  }
  static FomRect RectOf(FormObject* o) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    return r;
  }
  std::vector<FormObject*> Children(FormObject* parent = nullptr) {
    std::vector<FormObject*> out;
    for (FormObject* c = FomFirstChild(parent ? parent : form, 1); c; c = FomNextSibling(c, 1)) out.push_back(c);
    return out;
  }
};

}  // namespace designtest
