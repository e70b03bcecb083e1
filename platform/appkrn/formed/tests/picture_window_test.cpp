// Picture windows: the object or placeholder they show and how it is fitted, and the
// objects tied to windows with the form's flags and the object manager's reports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/objlib/objlib.h"
#include "tests/support/bmp_file.h"

namespace {

using orvek_test::Bmp24;

const COLORREF kRed = RGB(255, 0, 0);

class FormEditorPictures : public FormEditorTest {
 protected:
  void SetUp() override {
    OBXMCLIENTRECORD r{};
    std::strcpy(r.title, "Form");
    client = OBXMREGISTERCLIENT(&r);
    ASSERT_NE(client, 0u);
    std::vector<unsigned char> bmp = Bmp24(40, 20, kRed);
    object = OBXMCREATEOBJECT(client, bmp.data(), static_cast<DWORD>(bmp.size()), 1);
    ASSERT_NE(object, 0u);
    form = MakeForm(nullptr, JFED_CP_RUNMODE, WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    // No border: the client area is the whole 100 x 60 window.
    picture = MakeWindow(form, JFED_KIND_PICTURE, JFED_CP_RUNMODE, "", WS_CHILD | WS_VISIBLE, Rect(10, 10, 100, 60));
  }
  void TearDown() override {
    DestroyWindow(form);
    OBXMUNREGISTERCLIENT(client);
    FormEditorTest::TearDown();
  }
  COLORREF At(int x, int y) {
    InvalidateRect(picture, nullptr, TRUE);
    UpdateWindow(picture);
    HDC dc = GetDC(picture);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(picture, dc);
    return c;
  }
  DWORD client = 0, object = 0;
  HWND form = nullptr, picture = nullptr;
};

TEST_F(FormEditorPictures, TheObjectIsShownFittedOrAtItsOwnSize) {
  EXPECT_FALSE(JFEDWINDOWHASPICTURE(picture));
  JFEDPICTUREOBJECT record{JFED_PICTURE_BOUND, object};
  EXPECT_EQ(SendMessage(picture, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&record)), 1);
  EXPECT_EQ(static_cast<DWORD>(SendMessage(picture, JFEDPM_GETOBJECT, 0, 0)), object);
  EXPECT_TRUE(JFEDWINDOWHASPICTURE(picture));
  const COLORREF white = GetSysColor(COLOR_WINDOW);

  struct Case {
    WPARAM display;
    LPARAM zoom;
    LPARAM scale;
    POINT red, background;  // a point inside the picture and one beside it
  } cases[] = {
      {JFED_PICTURE_FIT, 0, 0, {98, 58}, {-1, -1}},                             // stretched over all
      {JFED_PICTURE_FIT, 0, MAKELONG(0, JFED_PICTURE_KEEPASPECT), {90, 45}, {90, 55}},  // 100 x 50 at the top
      {JFED_PICTURE_FIT, 0, 0x60000000, {50, 30}, {50, 2}},                     // 100 x 50 in the middle
      {JFED_PICTURE_OWNSIZE, 0x00640064, 0, {38, 18}, {42, 5}},                 // 40 x 20 at the top left
      {JFED_PICTURE_OWNSIZE, MAKELONG(50, 50), 0, {18, 8}, {22, 5}},            // half size
      {JFED_PICTURE_OWNSIZE, 0x00640064, MAKELONG(0, JFED_PICTURE_CENTRE), {50, 30}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << " " << c.zoom << " " << c.scale);
    SendMessage(picture, JFEDPM_SETSCALE, 0, c.scale);
    EXPECT_EQ(SendMessage(picture, JFEDPM_SETDISPLAY, c.display, c.zoom), 1);
    EXPECT_EQ(At(c.red.x, c.red.y), kRed);
    if (c.background.x >= 0) {
      EXPECT_EQ(At(c.background.x, c.background.y), white);
    }
  }
  EXPECT_EQ(SendMessage(picture, JFEDPM_SETDISPLAY, 3, 0), 0);  // no such display mode

  // Reset and "none" show nothing.
  EXPECT_EQ(SendMessage(picture, JFEDPM_RESET, 0, 0), 1);
  EXPECT_EQ(SendMessage(picture, JFEDPM_GETOBJECT, 0, 0), 0);
  EXPECT_FALSE(JFEDWINDOWHASPICTURE(picture));
  EXPECT_EQ(At(50, 30), white);
  SendMessage(picture, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&record));
  JFEDPICTUREOBJECT none{JFED_PICTURE_NONE, 0};
  SendMessage(picture, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&none));
  EXPECT_FALSE(JFEDWINDOWHASPICTURE(picture));
}

TEST_F(FormEditorPictures, ThePlaceholderIconStandsInTheMiddle) {
  EXPECT_EQ(SendMessage(picture, JFEDPM_SETOBJECT, JFED_PICTURE_ICON, reinterpret_cast<LPARAM>("fedtest.ico")), 1);
  EXPECT_TRUE(JFEDWINDOWHASPICTURE(picture));
  EXPECT_EQ(SendMessage(picture, JFEDPM_GETOBJECT, 0, 0), 0);
  InvalidateRect(picture, nullptr, TRUE);
  UpdateWindow(picture);
  HDC dc = GetDC(picture);
  int drawn = 0;
  for (int y = 14; y < 46; ++y)
    for (int x = 34; x < 66; ++x) drawn += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(picture, dc);
  EXPECT_GT(drawn, 50);
  // An object takes the icon's place.
  JFEDPICTUREOBJECT record{JFED_PICTURE_UNBOUND, object};
  SendMessage(picture, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(At(2, 2), kRed);
}

TEST_F(FormEditorPictures, ObjectsTiedToWindowsKeepTheFormsFlags) {
  EXPECT_FALSE(JFEDSETWINDOWOFOBJECT(picture, 0));
  ASSERT_TRUE(JFEDSETWINDOWOFOBJECT(picture, object));
  EXPECT_FALSE(JFEDQUERYOBJECTFLAGS(object, 2));
  JFEDSETOBJECTFLAGS(object, 2, TRUE);
  EXPECT_TRUE(JFEDQUERYOBJECTFLAGS(object, 2));
  EXPECT_FALSE(JFEDQUERYOBJECTFLAGS(object, 4));

  // A report repaints the window that shows the object; a release unties it.
  ValidateRect(picture, nullptr);
  RECT r;
  EXPECT_EQ(JFEDOBXMNOTIFY(0, object, OBXN_CLOSED, nullptr), 1);
  EXPECT_TRUE(GetUpdateRect(picture, &r, FALSE));
  ValidateRect(picture, nullptr);
  JFEDOBXMNOTIFY(0, object, OBXN_RELEASE, nullptr);
  ValidateRect(picture, nullptr);
  JFEDOBXMNOTIFY(0, object, OBXN_CLOSED, nullptr);
  EXPECT_FALSE(GetUpdateRect(picture, &r, FALSE));
  EXPECT_FALSE(JFEDQUERYOBJECTFLAGS(object, 2));
  EXPECT_EQ(JFEDOBXMNOTIFY(0, 12345, 3, nullptr), 1);  // an object the editor never saw
}

}  // namespace
