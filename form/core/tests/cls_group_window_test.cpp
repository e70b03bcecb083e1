// An object group in a form document inside the kernel: emptied, it is destroyed by the
// document window, unless it went before the message came or has members again.
#include <gtest/gtest.h>

#include <string>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

class GroupInDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    window = appkrn::CreateDocument(0, KRNCREATEDOC_NEW, "DEMO", "SYSADM", "", "");
    au::RunUntilIdle();
    ASSERT_NE(window, nullptr);
    d = FormDocumentOf(window);
    ASSERT_TRUE(d && d->form);
  }
  void TearDown() override {
    for (HWND w : appkrn::Documents()) {
      if (FormDocument* doc = FormDocumentOf(w)) doc->flagsA &= ~FORMA_MODIFIED;
      SendMessage(w, KDM_CLOSE, 0, 0);
    }
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearMessageBoxes();
    appkrn::UnloadModules();
  }
  // A designer's group of two new labels.
  FormObject* GroupOfTwo(FormObject** first, FormObject** second) {
    *first = FomCreateChildObject(FOMCLASS_TYPE(FOMT_LABEL), nullptr, d->form, d->formWindow, 0, 0, 40, 10, nullptr);
    *second = FomCreateChildObject(FOMCLASS_TYPE(FOMT_LABEL), nullptr, d->form, d->formWindow, 0, 20, 40, 30, nullptr);
    FormObject* group = FomCreateGroup(d->form, FALSE);
    FomSendMessage(group, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(*first));
    FomSendMessage(group, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(*second));
    return group;
  }
  HWND window = nullptr;
  FormDocument* d = nullptr;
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
