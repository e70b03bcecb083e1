// The new-form wizard's dialogs as they look on DEMO: "Templates" with the third template
// (a master with one dependent) chosen, and "ChooseTables" at its second step with
// DEPARTMENTS in the first slot and EMPLOYEES' LASTNAME in the second.
#include <gtest/gtest.h>

#include <string>

#include "form/core/form_document.h"
#include "form/core/form_heap.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/wizard.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;

class WizardLook : public formtest::FormInFrame {
 protected:
  WizardState* s = nullptr;
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    s = static_cast<WizardState*>(FormHeapAllocZero(d->heap, sizeof(WizardState)));
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    if (s) FetFreeWizardState(s);
    FormInFrame::TearDown();
  }
  static void Shot(HWND dialog, const char* name) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    orvek_test::ExpectMatchesReference(orvek_test::ClientImage(dialog), "form/designer/tests/screen_ref", name);
  }
};

TEST_F(WizardLook, BothDialogsLookRight) {
  au::AnswerDialog("TEMPLATES", [](HWND dialog) {
    EXPECT_TRUE(au::PickRowIndex(dialog, 70, 2));
    Shot(dialog, "wizard_templates");
    au::PressButton(dialog, IDOK);
  });
  ASSERT_EQ(FetRunTemplatesDialog(w, s), 1);
  ASSERT_EQ(s->templateIndex, 2);
  s->position = 1;
  s->step = 1;
  s->document = d;
  au::AnswerDialog("CHOOSETABLES", [](HWND dialog) {
    EXPECT_TRUE(au::PickRow(dialog, 70, "DEPARTMENTS"));
    au::PressButton(dialog, 100);
    au::PressButton(dialog, 107);
    EXPECT_TRUE(au::PickRow(dialog, 70, "EMPLOYEES/LASTNAME"));
    au::PressButton(dialog, 100);
    Shot(dialog, "wizard_choosetables");
    au::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(FetRunChooseTablesDialog(w, s), 6);
}

}  // namespace
