// The sample form opened inside the kernel on DEMO: its picture's window shows the image
// the form file holds, as the object the picture keeps.
#include <gtest/gtest.h>

#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_objlib.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"

namespace {

class PictureWindow : public formtest::FormInFrame {
 protected:
  HWND MakeDocument() override {
    std::string sample = win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM");
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  }
};

TEST_F(PictureWindow, TheSampleFormOpensWithItsImage) {
  ASSERT_TRUE(d->objectClient);
  FormObject* picture = FomFindChildByName(d->form, "Bild1");
  ASSERT_TRUE(picture && picture->window);
  DWORD object = FormPictureObject(picture);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(static_cast<DWORD>(SendMessage(picture->window, JFEDPM_GETOBJECT, 0, 0)), object);
  EXPECT_TRUE(JFEDWINDOWHASPICTURE(picture->window));
  EXPECT_FALSE(d->flagsA & FORMA_MODIFIED) << "opening changes nothing";
  // The middle of the window shows the portrait's head, in its blue.
  RECT client;
  GetClientRect(picture->window, &client);
  InvalidateRect(picture->window, nullptr, TRUE);
  UpdateWindow(picture->window);
  HDC dc = GetDC(picture->window);
  COLORREF middle = GetPixel(dc, client.right / 2, client.bottom / 2);
  ReleaseDC(picture->window, dc);
  EXPECT_EQ(middle, RGB(40, 70, 140));

  d->flagsA &= ~FORMA_MODIFIED;
  SendMessage(w, KDM_CLOSE, 0, 0);
  EXPECT_EQ(OBXMGETOBJECTSIZE(object), 0u) << "the picture's object goes with the document's client";
}

}  // namespace
