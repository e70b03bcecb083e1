// The frame of a user's run starts where the user left it: maximised the first time,
// at the kept rectangle after that (moved onto the screen when the screen got smaller),
// and maximised again when the kept text is damaged or too small to use; closing it
// keeps its place for the next start. A change of the international settings announced
// to the frame reaches the conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/toolslib/cell_format.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

class FramePlacement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ktest::UseTestEnvironment(); }
  void SetUp() override {
    appkrn::SetIniPath(std::string(getenv("ORVEK_TEST_TMP")) + "/placement.ini");
    std::remove(appkrn::IniPath().c_str());
  }
  static void Keep(const char* text) {
    WritePrivateProfileString("Frame", "Placement", text, appkrn::IniPath().c_str());
  }
  static std::string Kept() {
    char text[64] = {};
    GetPrivateProfileString("Frame", "Placement", "", text, sizeof text, appkrn::IniPath().c_str());
    return text;
  }
};

TEST_F(FramePlacement, StartsWhereItWasLeftOnTheScreenAsItIsNow) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* kept;  // nullptr: nothing kept
    bool maximised;
    RECT normal;  // where it stands (or restores to)
  } cases[] = {
      {nullptr, true, {}},
      {"50,40,650,440,1", false, {50, 40, 650, 440}},
      {"60,50,660,450,3", true, {60, 50, 660, 450}},
      // Left on a larger screen: moved back in, its size kept.
      {"5000,4000,5600,4400,1", false, {static_cast<SHORT>(sw - 600), static_cast<SHORT>(sh - 400),
                                        static_cast<SHORT>(sw), static_cast<SHORT>(sh)}},
      {"no place", true, {}},
      {"10,10,20,20,1", true, {}},  // too small to be a frame the user left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept ? c.kept : "nothing kept");
    std::remove(appkrn::IniPath().c_str());
    if (c.kept) Keep(c.kept);
    HWND frame = appkrn::CreateFrameAsLeft();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(IsZoomed(frame) != 0, c.maximised);
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(GetWindowPlacement(frame, &wp));
    if (c.normal.right) {
      EXPECT_EQ(wp.rcNormalPosition.left, c.normal.left);
      EXPECT_EQ(wp.rcNormalPosition.top, c.normal.top);
      EXPECT_EQ(wp.rcNormalPosition.right, c.normal.right);
      EXPECT_EQ(wp.rcNormalPosition.bottom, c.normal.bottom);
    }
    SendMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
  }
}

TEST_F(FramePlacement, ClosingKeepsThePlaceForTheNextStart) {
  HWND frame = appkrn::CreateFrameAsLeft();
  ASSERT_NE(frame, nullptr);
  ShowWindow(frame, SW_SHOWNORMAL);
  MoveWindow(frame, 30, 20, 500, 350, TRUE);
  SendMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(Kept(), "30,20,530,370,1");
  frame = appkrn::CreateFrameAsLeft();
  ASSERT_NE(frame, nullptr);
  RECT rc;
  GetWindowRect(frame, &rc);
  EXPECT_FALSE(IsZoomed(frame));
  EXPECT_EQ(rc.left, 30);
  EXPECT_EQ(rc.bottom, 370);
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  SendMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(Kept(), "30,20,530,370,3") << "maximised, and the place it restores to";
  // A frame made for a script keeps nothing.
  std::remove(appkrn::IniPath().c_str());
  frame = appkrn::CreateFrame(SW_SHOWMAXIMIZED);
  ASSERT_NE(frame, nullptr);
  SendMessage(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(Kept(), "");
}

TEST_F(FramePlacement, AChangedDecimalPointShowsOnceTheFrameHearsOfIt) {
  HWND frame = appkrn::CreateFrameAsLeft();
  ASSERT_NE(frame, nullptr);
  DbNumber n;
  ASSERT_TRUE(NumFromText("1.5", &n));
  auto cell = [&] {
    char out[tools::kCellTextRoom];
    int len = tools::FormatNumberCell(tools::CellFormsInForce(), n, 2, out);
    return std::string(out, len > 0 ? len : 0);
  };
  EXPECT_EQ(cell(), "1,50");
  WriteProfileString("intl", "sDecimal", ".");
  EXPECT_EQ(cell(), "1,50") << "read once, not per value";
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  EXPECT_EQ(cell(), "1,50") << "another section";
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Intl"));
  EXPECT_EQ(cell(), "1.50");
  WriteProfileString("intl", "sDecimal", nullptr);
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
  EXPECT_EQ(cell(), "1,50");
  DestroyWindow(frame);
}

}  // namespace
