// The fixture of the display dialogs' tests: a new form inside the kernel, objects of the
// real classes with their windows, marking, and a display dialog run with an answer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/display_page.h"
#include "form/designer/fet_services.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace displaytest {

namespace au = win::automation;

using Launcher = int (*)(HWND, FormDocument*);

class DisplayFixture : public formtest::FormInFrame {
 protected:
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(d->formWindow);
    au::ClearDialogs();
  }

  // An object of the class at a pixel rectangle of the form window, its window made.
  FormObject* Make(LPCSTR cls, SHORT left, SHORT top, SHORT right, SHORT bottom, FormObject* parent = nullptr) {
    FormObject* into = parent ? parent : d->form;
    char name[16];
    wsprintf(name, "O%d", ++made_);
    FormObject* o = FomCreateChildObject(cls, name, into, into->window, left, top, right, bottom, nullptr);
    EXPECT_NE(o, nullptr) << cls;
    if (o && !parent) FomSendMessage(o, FOMM_CREATEWINDOW, MAKELONG(0, 1), 0);
    return o;
  }
  // A table window with `columns` columns, its windows made.
  FormObject* Table(int columns) {
    FormObject* table = FomCreateChildObject("Tabellenfenster", "T", d->form, d->formWindow, 10, 150, 400, 250, nullptr);
    EXPECT_NE(table, nullptr);
    for (int i = 0; i < columns; ++i) {
      char name[8];
      wsprintf(name, "C%d", i);
      FormObject* c = FomCreateChildObject("Tabellenspalte", name, table, nullptr, 0, 0, 0, 0, nullptr);
      FomRect r{0, 0, static_cast<SHORT>(800 + 100 * i), 0};
      FomSetProp(c, FOMP_RECT, &r, sizeof r);
    }
    FomSendMessage(table, FOMM_CREATEWINDOW, MAKELONG(0, 1), 0);
    return table;
  }
  // Exactly these objects marked, the first one current.
  void Mark(const std::vector<FormObject*>& objects) {
    FomEnumObjects(d->form, nullptr, TRUE, nullptr, FALSE, FOMF_MARKED, FOME_EVERY | FOME_SETFLAGS);
    for (FormObject* o : objects) FomSetFlags(o, FOMF_MARKED, TRUE);
    d->currentObject = objects.empty() ? nullptr : objects.front();
  }
  // Runs the dialog with an answer; its result.
  int Run(Launcher launcher, const char* name, std::function<void(HWND)> answer) {
    bool shown = false;
    au::AnswerDialog(name, [&](HWND dialog) {
      shown = true;
      answer(dialog);
      // An answer that left the dialog open gives it up.
      if (IsWindow(dialog) && !au::DialogEnded(dialog)) au::PressButton(dialog, IDCANCEL);
    });
    int result = launcher(w, d);
    EXPECT_TRUE(shown) << name;
    return result;
  }
  static DWORD SelectedData(HWND dialog, int id) {
    LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return i < 0 ? 0xFFFFFFFF : static_cast<DWORD>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, i, 0));
  }
  static void SelectData(HWND dialog, int id, DWORD data) {
    auto n = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (static_cast<DWORD>(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, i, 0)) == data)
        SendDlgItemMessage(dialog, id, CB_SETCURSEL, i, 0);
  }
  static FomRect RectOf(FormObject* o) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    return r;
  }
  static DisplaySummary Summary(FormObject* o, WORD kind) {
    DisplaySummary s;
    FetReadDisplayRecord(o, kind, &s);
    return s;
  }
  int made_ = 0;
};

}  // namespace displaytest
