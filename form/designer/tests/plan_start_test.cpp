// A new form starts in plan mode on an empty plan: the link window in place of the form
// window, below the ribbon, whose "Design" button is disabled, taking the focus the
// document is given; its palette is shown only while its document is the active one and
// lists the tables again when the database's tables change.
#include <gtest/gtest.h>

#include "form/core/form_document.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/link_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

using PlanStart = formtest::FormInFrame;

HWND PaletteOf(const FormDocument* d) { return d->planWindow ? LnkHeaderOf(d->planWindow)->palette : nullptr; }

TEST_F(PlanStart, ANewFormPlansFirstAndItsPaletteFollowsActivation) {
  HWND first = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", "");
  au::RunUntilIdle();
  FormDocument* a = FormDocumentOf(first);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->flagsB & FORMB_PLAN);
  EXPECT_EQ(a->formWindow, nullptr);
  ASSERT_TRUE(a->planWindow && IsWindow(a->planWindow));
  ASSERT_TRUE(a->designRibbon);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(a->designRibbon, 108)));
  RECT ribbon, plan;
  GetWindowRect(a->designRibbon, &ribbon);
  GetWindowRect(a->planWindow, &plan);
  EXPECT_GT(plan.top, ribbon.bottom) << "the plan covers the ribbon";
  // The document passes the focus on to the plan, whose keys move the selection.
  SetFocus(first);
  EXPECT_EQ(GetFocus(), a->planWindow);
  ASSERT_TRUE(PaletteOf(a));
  EXPECT_TRUE(IsWindowVisible(PaletteOf(a)));

  // A table made or dropped on the database: the palette lists the tables again.
  HWND names = GetDlgItem(PaletteOf(a), 70);
  LRESULT count = SendMessage(names, LB_GETCOUNT, 0, 0);
  ASSERT_GT(count, 1);
  SendMessage(names, LB_DELETESTRING, 0, 0);
  SendMessage(first, KDM_TABLECREATED, 0, 0);
  EXPECT_EQ(SendMessage(names, LB_GETCOUNT, 0, 0), count);

  HWND second = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", "");
  au::RunUntilIdle();
  FormDocument* b = FormDocumentOf(second);
  ASSERT_TRUE(b && PaletteOf(b));
  EXPECT_TRUE(IsWindowVisible(PaletteOf(b)));
  EXPECT_FALSE(IsWindowVisible(PaletteOf(a)));
  SendMessage(GetParent(first), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  au::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(PaletteOf(a)));
  EXPECT_FALSE(IsWindowVisible(PaletteOf(b)));
}

}  // namespace
