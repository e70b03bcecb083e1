// An object group in a form document inside the kernel: emptied, it is destroyed by the
// document window, unless it went before the message came or has members again.
#include <gtest/gtest.h>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

class GroupInDocument : public formtest::FormInFrame {
 protected:
  // A designer's group of two new labels.
  FormObject* GroupOfTwo(FormObject** first, FormObject** second) {
    *first = FomCreateChildObject(FOMCLASS_TYPE(FOMT_LABEL), nullptr, d->form, d->formWindow, 0, 0, 40, 10, nullptr);
    *second = FomCreateChildObject(FOMCLASS_TYPE(FOMT_LABEL), nullptr, d->form, d->formWindow, 0, 20, 40, 30, nullptr);
    FormObject* group = FomCreateGroup(d->form, FALSE);
    FomSendMessage(group, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(*first));
    FomSendMessage(group, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(*second));
    return group;
  }
};

TEST_F(GroupInDocument, AnEmptiedGroupGoesOnlyWhileItIsStillAnEmptyGroupOfTheForm) {
  FormObject *a, *b;
  // Emptied by destroying its members: the document window destroys it.
  FormObject* group = GroupOfTwo(&a, &b);
  ASSERT_EQ(FomGroupOf(a), group);
  DWORD identity = group->identity;
  FomDestroyObject(a);
  FomDestroyObject(b);
  EXPECT_EQ(FomObjectOfIdentity(identity), group);  // the message is only posted
  au::RunUntilIdle();
  EXPECT_EQ(FomObjectOfIdentity(identity), nullptr);
  // Gone before the message came: nothing is destroyed twice.
  group = GroupOfTwo(&a, &b);
  identity = group->identity;
  FomDestroyObject(a);
  FomDestroyObject(b);
  FomDestroyObject(group);
  au::RunUntilIdle();
  EXPECT_EQ(FomObjectOfIdentity(identity), nullptr);
  // Given a member again before the message came: it stays.
  group = GroupOfTwo(&a, &b);
  identity = group->identity;
  FomSendMessage(group, FOMM_GROUP_REMOVE, 0, reinterpret_cast<LPARAM>(a));
  FomSendMessage(group, FOMM_GROUP_REMOVE, 0, reinterpret_cast<LPARAM>(b));
  FomSendMessage(group, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(a));
  au::RunUntilIdle();
  EXPECT_EQ(FomObjectOfIdentity(identity), group);
  EXPECT_EQ(FomGroupOf(a), group);
  // Ungrouping tells the members they left.
  FomDestroyObject(group);
  EXPECT_EQ(FomGroupOf(a), nullptr);
}

}  // namespace
