// A bitmap copied in the program is another desktop program's image/png: the test runs
// itself again on the SDL backend under a private X server, copies bitmaps and reads them
// back with xclip while the program's thread owns CLIPBOARD; the run ends (and must end)
// with that thread stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"
#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUnderX[] = "ORVEK_PICTURE_CLIPBOARD_UNDER_X";

// A bitmap of three colour fields, and what each of its pixels is (0x00RRGGBB).
HBITMAP Fields(int w, int h, COLORREF third, std::vector<uint32_t>* pixels) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  auto rect = [](int l, int t, int r, int b) {
    return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
  };
  RECT fields[] = {rect(0, 0, w / 2, h), rect(w / 2, 0, w, h / 2), rect(w / 2, h / 2, w, h)};
  COLORREF colours[] = {RGB(200, 30, 40), RGB(20, 160, 90), third};
  for (int i = 0; i < 3; ++i) {
    HBRUSH brush = CreateSolidBrush(colours[i]);
    FillRect(memory, &fields[i], brush);
    DeleteObject(brush);
  }
  pixels->clear();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = GetPixel(memory, x, y);
      pixels->push_back(static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
    }
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

TEST(SdlPictureClipboard, ACopiedBitmapIsTheDesktopsImagePng) {
  if (!std::getenv(kUnderX)) {
    if (!orvek_test::HaveProgram("Xvfb") || !orvek_test::HaveProgram("xclip"))
      GTEST_SKIP() << "Xvfb and xclip are needed (scripts/setup)";
    fs::path work = orvek_test::FreshSessionFolder("sdl_picture_clipboard");
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string run = orvek_test::InSessionFolder(work) + "ORVEK_BACKEND=sdl " + kUnderX + "=1 timeout 60 " +
                      orvek_test::UnderX("-screen 0 800x600x24") + "'" + self +
                      "' --gtest_filter=SdlPictureClipboard.* >under_x.log 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << orvek_test::ReadFile(work / "under_x.log");
    return;
  }
  HWND window =
      CreateWindow("STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The backend starts with the first look at the queue.
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  // The second copy replaces the first on the desktop too.
  struct Copy {
    int width, height;
    COLORREF third;
  } copies[] = {{37, 23, RGB(0, 0, 255)}, {64, 41, RGB(250, 240, 10)}};
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.width);
    std::vector<uint32_t> want;
    HBITMAP bitmap = Fields(copy.width, copy.height, copy.third, &want);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    CloseClipboard();
    EXPECT_NE(orvek_test::ShellOutput("xclip -selection clipboard -t TARGETS -o").find("image/png"), std::string::npos);
    ASSERT_EQ(std::system("xclip -selection clipboard -t image/png -o > picture.png"), 0);
    orvek_test::PngPixels got = orvek_test::ReadPng("picture.png");
    ASSERT_EQ(got.width, copy.width);
    ASSERT_EQ(got.height, copy.height);
    EXPECT_EQ(got.pixels, want);
  }
  EXPECT_NE(std::system("xclip -selection clipboard -t UTF8_STRING -o >/dev/null 2>&1"), 0)
      << "the picture offers no text";
  // The program's own clipboard keeps the bitmap: the desktop's lack of text is no news.
  ASSERT_TRUE(OpenClipboard(window));
  EXPECT_NE(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
  DestroyWindow(window);
}

}  // namespace
