// "Orvek:Picture21": a box or picture drawn from its creation record, the selection
// messages, and the notifications its procedure gets.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ctrllib/tests/ctrl_test_support.h"
#include "tests/support/bmp_file.h"

namespace {

using namespace ctrltest;

std::vector<UINT>& Notices() {
  static std::vector<UINT> v;
  return v;
}
LRESULT CALLBACK Notify(HWND, UINT code, WPARAM, LPARAM) {
  Notices().push_back(code);
  return 0;
}

// A 24-bit 2 x 2 BMP file: red on the left, blue on the right.
std::string WriteBmp() {
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  std::filesystem::path dir = tmp ? tmp : "/tmp/ctrllib_picture_window_test";
  std::filesystem::create_directories(dir);
  std::vector<unsigned char> v =
      orvek_test::Bmp24(2, 2, [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  std::string path = (dir / "two.bmp").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
  return path;
}

TEST_F(CtrlTest, PictureWindowDrawsItsRecordAndReports) {
  Notices().clear();
  CtrlPictureRecord rec{};
  rec.notify = Notify;
  rec.borderStyle = 2;
  rec.graphicType = CTRLGRAPHIC_PICTURE;
  rec.placementMode = CTRLPLACE_FIT;
  ASSERT_TRUE(CtrlLoadPicture(&rec.picture, WriteBmp().c_str()));
  HWND w = CreateWindow("Orvek:Picture21", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 20, 44, 24, parent_,
                        reinterpret_cast<HMENU>(110), GetModuleHandle(nullptr), &rec);
  ASSERT_TRUE(w);
  UpdateWindow(w);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));   // thick border
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 12), RGB(255, 0, 0));  // left half of the fitted picture
  EXPECT_EQ(GetPixel(dc, 38, 12), RGB(0, 0, 255));
  ReleaseDC(w, dc);
  EXPECT_EQ(Notices(), std::vector<UINT>{PWN_PAINT});

  EXPECT_EQ(SendMessage(w, PWM_ISSELECTED, 0, 0), 0);
  SendMessage(w, PWM_SETSELECTED, 1, 0);
  EXPECT_NE(SendMessage(w, PWM_ISSELECTED, 0, 0), 0);
  Notices().clear();
  automation::ClickWindow(w, 10, 10);
  automation::RunUntilIdle();
  std::vector<UINT> got;
  for (UINT c : Notices())
    if (c != PWN_PAINT && c != PWN_MOUSEMOVE) got.push_back(c);
  EXPECT_EQ(got, (std::vector<UINT>{PWN_LBUTTONDOWN, PWN_LBUTTONUP}));
  DestroyWindow(w);
  CtrlFreePicture(rec.picture.hPicture);

  // Best size keeps proportions: a 2 x 2 picture in a 40 x 20 frame is 20 x 20, centred.
  rec.borderStyle = 0;
  rec.placementMode = CTRLPLACE_BESTSIZE;
  ASSERT_TRUE(CtrlLoadPicture(&rec.picture, WriteBmp().c_str()));
  w = CreateWindow("Orvek:Picture21", "", WS_CHILD | WS_VISIBLE, 20, 60, 40, 20, parent_, nullptr,
                   GetModuleHandle(nullptr), &rec);
  UpdateWindow(w);
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 12, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 27, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 35, 10), RGB(255, 255, 255));
  ReleaseDC(w, dc);
  DestroyWindow(w);
  CtrlFreePicture(rec.picture.hPicture);
}

}  // namespace

namespace {

using namespace ctrltest;

// The designer tells box windows from picture windows by their window procedure: every
// window of one kind has the same, the two kinds differ, and both behave alike.
TEST_F(CtrlTest, PictureWindowsRunAnotherProcedureThanBoxWindows) {
  int x = 0;
  auto make = [&](WORD type) {
    x += 30;
    CtrlPictureRecord rec{};
    rec.borderStyle = 1;
    rec.graphicType = type;
    return CreateWindow("Orvek:Picture21", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, x, 0, 20, 20, parent_,
                        reinterpret_cast<HMENU>(7), GetModuleHandle(nullptr), &rec);
  };
  HWND boxes[2] = {make(CTRLGRAPHIC_BOX), make(CTRLGRAPHIC_BOX)};
  HWND pictures[2] = {make(CTRLGRAPHIC_PICTURE), make(CTRLGRAPHIC_PICTURE)};
  for (HWND w : {boxes[0], boxes[1], pictures[0], pictures[1]}) ASSERT_TRUE(w);
  LONG box = GetWindowLong(boxes[0], GWL_WNDPROC), picture = GetWindowLong(pictures[0], GWL_WNDPROC);
  EXPECT_EQ(GetWindowLong(boxes[1], GWL_WNDPROC), box);
  EXPECT_EQ(GetWindowLong(pictures[1], GWL_WNDPROC), picture);
  EXPECT_NE(box, picture);
  EXPECT_EQ(box, static_cast<LONG>(GetClassLong(boxes[0], GCL_WNDPROC)));
  for (HWND w : {boxes[0], pictures[0]}) {
    SendMessage(w, PWM_SETSELECTED, 1, 0);
    EXPECT_EQ(SendMessage(w, PWM_ISSELECTED, 0, 0), 1);
    automation::RunUntilIdle();
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 0, 10), RGB(0, 0, 0));  // the border
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
    ReleaseDC(w, dc);
  }
  for (HWND w : {boxes[0], boxes[1], pictures[0], pictures[1]}) DestroyWindow(w);
}

}  // namespace
