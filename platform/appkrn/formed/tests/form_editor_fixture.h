// What every form editor test stands on: a host window in place of the document window
// (its class registered once), a form and children made as the form document makes them
// (each kind's own class and standard style, the create parameters), and the editor's
// hooks. Every hook is taken off and the host destroyed when a test ends, so no hook or
// window of one test reaches the next; a fixture with more to undo does that first and
// then calls FormEditorTest::TearDown.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"

class FormEditorTest : public ::testing::Test {
 protected:
  static constexpr char kHostClass[] = "FedTestHost";

  void TearDown() override {
    RemoveHooks();
    if (host_ && IsWindow(host_)) DestroyWindow(host_);
    host_ = nullptr;
  }

  template <class Proc>
  static void Hook(WORD which, Proc* proc) {
    JFEDSETHOOK(which, win::AsFarProc(proc));
  }
  static void RemoveHooks() {
    for (WORD h = 0; h < JFEDHOOK_COUNT; ++h) JFEDSETHOOK(h, nullptr);
  }

  // The stand-in for the document window, destroyed with everything on it after the test.
  HWND MakeHost(int width, int height) {
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = kHostClass;
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    host_ = CreateWindow(kHostClass, "doc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, nullptr, nullptr);
    EXPECT_NE(host_, nullptr);
    return host_;
  }

  static RECT Rect(int x, int y, int width, int height) {
    return RECT{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x + width),
                static_cast<SHORT>(y + height)};
  }

  // A window of the editor's class for a kind, with its create flags (JFED_CP_*) and
  // exactly the style given.
  static HWND MakeWindow(HWND parent, WORD kind, WORD flags, const char* text, DWORD style, RECT r, int id = 0,
                         void* object = nullptr) {
    char cls[40];
    EXPECT_TRUE(JFEDGETDRAWITEMCLASS(kind, 0, 1, cls)) << kind;
    JFEDCREATEPARAMS cp{kind, flags, object};
    return CreateWindow(cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, &cp);
  }
  // The form window of the editor's form class, with its create flags (JFED_CP_*) and the
  // style given.
  static HWND MakeForm(HWND parent, WORD flags, DWORD style, RECT r, void* object = nullptr) {
    return MakeWindow(parent, JFED_KIND_FORM, flags, "", style, r, 0, object);
  }
  // A child of a kind on the form: the kind's standard style, visible, and `extraStyle`.
  static HWND MakeItem(HWND form, WORD kind, WORD flags, const char* text, DWORD extraStyle, RECT r, int id = 0,
                       void* object = nullptr) {
    return MakeWindow(form, kind, flags, text, JFEDGETDRAWITEMDWORD(kind, 0, 1) | WS_VISIBLE | extraStyle, r, id,
                      object);
  }

  // A result table on `parent` as a form's table is made: ordinary columns of the titles,
  // `pixelWidth` wide with `dataWidth` characters each, 100 rows at most, the table view.
  static HWND MakeTable(HWND parent, const std::vector<const char*>& titles, int pixelWidth, int dataWidth,
                        DWORD style, RECT r, int id = 0) {
    WORD count = static_cast<WORD>(titles.size());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(count));
    auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
    b->columnCount = count;
    b->rowLimit = 100;
    b->initialView = TCB_VIEW_TABLE;
    for (WORD i = 0; i < count; ++i) {
      b->columns[i].pixelWidth = static_cast<WORD>(pixelWidth);
      b->columns[i].dataWidth = static_cast<WORD>(dataWidth);
      b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
      b->columns[i].ordinary = 1;
      b->columns[i].title = titles[i];
    }
    HWND table = CreateWindow(TBL_CLASSNAME, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, b);
    GlobalUnlock(h);
    GlobalFree(h);
    return table;
  }

 private:
  HWND host_ = nullptr;
};
