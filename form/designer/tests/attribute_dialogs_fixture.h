// A sample form (EMPLOYEES unless a test names another) open in design mode inside the
// kernel, for the tests of the attribute, column and list dialogs: each dialog is opened
// through its launcher for an object made current and answered through the scripting
// hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"

namespace formtest {

namespace au = win::automation;

class AttributeDialogs : public FormInFrame {
 protected:
  virtual const char* Sample() const { return "EMPLOYEES"; }
  HWND MakeDocument() override {
    std::string sample =
        win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/" + Sample() + ".JFM");
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  }
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    if (!(d->flagsA & FORMA_DESIGN)) {
      SendMessage(w, WM_COMMAND, 7192, 0);
      au::RunUntilIdle();
    }
    ASSERT_TRUE(d->flagsA & FORMA_DESIGN);
    au::ClearDialogs();
    au::ClearMessageBoxes();
  }

  FormObject* Object(const char* name) {
    FormObject* o = FomFindChildByName(d->form, name);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  // Makes the object current, as a click on it in design mode does.
  FormObject* Current(const char* name) {
    FormObject* o = Object(name);
    d->currentObject = o;
    return o;
  }

  static std::string Text(HWND dialog, int id) { return au::FieldText(dialog, id); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
  static std::vector<std::string> Rows(HWND dialog, int id, bool combo) {
    return ControlRows(GetDlgItem(dialog, id), combo);
  }
  static std::vector<std::string> ControlRows(HWND control, bool combo) {
    std::vector<std::string> rows;
    int n = static_cast<int>(SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = "";
      SendMessage(control, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
  static int Selected(HWND dialog, int id, bool combo) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  }
  // The property as bytes ("" when absent).
  static std::string Prop(FormObject* o, WORD id) {
    void* data = nullptr;
    WORD length = 0;
    if (!FomGetPropPtr(o, id, &data, &length)) return "";
    return std::string(static_cast<const char*>(data), length);
  }
  static void SetProp(FormObject* o, WORD id, const std::string& bytes) {
    FomSetProp(o, id, bytes.data(), static_cast<SHORT>(bytes.size()));
  }
  // Whether a message box with this text (a part of it) was shown.
  static bool BoxShown(const std::string& text) {
    for (const auto& box : au::MessageBoxesShown())
      if (box.text.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace formtest
