// A form document inside the kernel's frame, for tests of what the document window does:
// the form module loaded, a frame, one document (a new form on DEMO unless a test makes
// another), and everything closed unasked and forgotten again after the test. A new form
// starts in plan mode; the tests here work on the empty design form under its plan.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace formtest {

// A new form's empty form window in place of the plan it starts with, as if it had been
// planned without tables.
inline void ShowEmptyDesignForm(HWND documentWindow) {
  FormDocument* d = FormDocumentOf(documentWindow);
  if (!d || !(d->flagsB & FORMB_PLAN)) return;
  FetDestroyPlanWindow(d);
  FetShowFormWindow(documentWindow, d);
}

class FormInFrame : public ::testing::Test {
 protected:
  HWND w = nullptr;
  FormDocument* d = nullptr;

  // The document the test works on; a new form on DEMO.
  virtual HWND MakeDocument() { return appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", ""); }
  // The folder of the kernel's settings (ORVEK.INI) for the test.
  virtual std::string ConfigHome() { return std::string(std::getenv("ORVEK_TEST_TMP")) + "/config"; }

  void SetUp() override {
    setenv("ORVEK_CONFIG_HOME", ConfigHome().c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    win::automation::RunUntilIdle();
    w = MakeDocument();
    win::automation::RunUntilIdle();
    ASSERT_NE(w, nullptr);
    ShowEmptyDesignForm(w);
    d = FormDocumentOf(w);
    ASSERT_TRUE(d && d->form);
  }
  void TearDown() override {
    for (HWND doc : appkrn::Documents()) {
      if (FormDocument* o = FormDocumentOf(doc)) o->flagsA &= ~FORMA_MODIFIED;
      SendMessage(doc, KDM_CLOSE, 0, 0);
    }
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    win::automation::RunUntilIdle();
    win::automation::ClearQuit();
    win::automation::ClearMessageBoxes();
    win::automation::ClearAnswers();
    win::automation::ClearBeeps();
    appkrn::UnloadModules();
  }
};

}  // namespace formtest
