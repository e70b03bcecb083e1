// "Orvek:Ruler21" as the designer drives it: the tab array in and out, and the user's
// clicks, drags and double-clicks with their notifications.
#include <cstring>
#include <vector>

#include "platform/ctrllib/tests/ctrl_test_support.h"

namespace {

using namespace ctrltest;

std::vector<UINT>& Notices() {
  static std::vector<UINT> v;
  return v;
}
LRESULT CALLBACK Notify(HWND, UINT code) {
  Notices().push_back(code);
  return 0;
}

struct TabArray {
  WORD count, flags;
  CtrlRulerTab tabs[4];
};

class RulerTest : public CtrlTest {
 protected:
  void SetUp() override {
    CtrlTest::SetUp();
    Notices().clear();
    CtrlRulerCreate c{};
    c.zoomNumerator = c.zoomDenominator = 1;
    c.rightMark = 6000;
    c.one = 1;
    ruler_ = CreateWindow("Orvek:Ruler21", "", WS_CHILD | WS_VISIBLE, 0, 0, 390, 30, parent_,
                          reinterpret_cast<HMENU>(321), GetModuleHandle(nullptr), &c);
    ASSERT_TRUE(ruler_);
    SendMessage(ruler_, RULM_SETNOTIFY, 1, reinterpret_cast<LPARAM>(&Notify));
  }
  std::vector<CtrlRulerTab> Tabs() {
    TabArray a{};
    SendMessage(ruler_, RULM_GETTABS, 0, reinterpret_cast<LPARAM>(&a));
    return std::vector<CtrlRulerTab>(a.tabs, a.tabs + a.count);
  }
  HWND ruler_ = nullptr;
};

TEST_F(RulerTest, TabStopsGoInAndComeBackAsGiven) {
  TabArray in{2, 1, {{500, 0, 1, 2}, {1500, 100, 2, 0}}};
  SendMessage(ruler_, RULM_SETTABS, 0, reinterpret_cast<LPARAM>(&in));
  EXPECT_EQ(SendMessage(ruler_, RULM_GETTABCOUNT, 0, 0), 2);
  TabArray out{};
  EXPECT_EQ(SendMessage(ruler_, RULM_GETTABS, 0, reinterpret_cast<LPARAM>(&out)), 2);
  EXPECT_EQ(std::memcmp(&in, &out, 4 + 2 * sizeof(CtrlRulerTab)), 0);
  SendMessage(ruler_, RULM_SETTABS, 0, 0);
  EXPECT_EQ(SendMessage(ruler_, RULM_GETTABCOUNT, 0, 0), 0);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(RulerTest, UserAddsMovesAndRemovesTabStops) {
  // Span from 1 inch (96 px at 1:1) for 2 inches.
  SendMessage(ruler_, RULM_SETSPAN, 0, MAKELONG(1000, 2000));
  automation::ClickWindow(ruler_, 96 + 48, 20);  // half an inch into the span
  automation::RunUntilIdle();
  std::vector<CtrlRulerTab> t = Tabs();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(t[0].position, 500, 31);
  EXPECT_EQ(Notices(), std::vector<UINT>{RULN_TABSCHANGED});
  // A click outside the span adds nothing.
  Notices().clear();
  automation::AdvanceClock(1000);
  automation::ClickWindow(ruler_, 20, 20);
  automation::RunUntilIdle();
  EXPECT_EQ(Tabs().size(), 1u);
  EXPECT_TRUE(Notices().empty());
  // Dragging it one inch on, then off the ruler.
  automation::AdvanceClock(1000);
  automation::DragWindow(ruler_, 96 + 48, 20, 96 + 48 + 96, 20);
  automation::RunUntilIdle();
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_NEAR(Tabs()[0].position, 1500, 31);
  automation::AdvanceClock(1000);
  automation::DragWindow(ruler_, 96 + 48 + 96, 20, 96 + 48 + 96, 120);
  automation::RunUntilIdle();
  EXPECT_TRUE(Tabs().empty());
  // Double-click asks for the tab dialog.
  Notices().clear();
  automation::AdvanceClock(1000);
  automation::DoubleClickWindow(ruler_, 20, 20);
  automation::RunUntilIdle();
  EXPECT_EQ(Notices().back(), static_cast<UINT>(RULN_TABDIALOG));
}

TEST_F(RulerTest, ZoomScalesTheSpan) {
  SendMessage(ruler_, RULM_SETZOOM, 0, MAKELONG(2, 1));
  SendMessage(ruler_, RULM_SETSPAN, 0, MAKELONG(1000, 1000));
  automation::ClickWindow(ruler_, 192 + 96, 20);  // half an inch into the span at 2:1
  automation::RunUntilIdle();
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_NEAR(Tabs()[0].position, 500, 31);
}

// New tab stops snap to sixteenths of an inch, or to millimetres once the unit is
// centimetres.
TEST_F(RulerTest, UnitDecidesWhereNewTabStopsSnap) {
  SendMessage(ruler_, RULM_SETSPAN, 0, MAKELONG(1000, 2000));
  for (WPARAM unit : {1, 0}) {
    SendMessage(ruler_, RULM_SETTABS, 0, 0);
    SendMessage(ruler_, RULM_SETUNIT, unit, 0);
    automation::AdvanceClock(1000);
    automation::ClickWindow(ruler_, 96 + 48, 20);
    automation::RunUntilIdle();
    ASSERT_EQ(Tabs().size(), 1u) << unit;
    EXPECT_EQ(Tabs()[0].position % (unit ? 39 : 62), 0) << Tabs()[0].position;
    EXPECT_NEAR(Tabs()[0].position, 500, 31);
  }
}

// The mouse marks: lines across the ruler where the designer says, gone when told -1
// or when the canvas scrolls.
TEST_F(RulerTest, MouseMarksFollowWhatTheDesignerSends) {
  struct Case {
    UINT msg;
    LPARAM lParam;
    std::vector<int> marked;  // of the columns 40, 80 and 200
  } cases[] = {
      {RULM_SETMOUSEMARKS, MAKELONG(40, 0xFFFF), {40}},
      {RULM_SETMOUSEMARKS, MAKELONG(80, 0xFFFF), {80}},
      {RULM_SETMOUSEMARKS, MAKELONG(40, 200), {40, 200}},
      {RULM_SETMOUSEMARKS, -1, {}},
      {RULM_SETMOUSEMARKS, MAKELONG(0xFFFF, 80), {80}},
      {RULM_HSCROLLED, 0, {}},
  };
  for (const Case& c : cases) {
    SendMessage(ruler_, c.msg, c.msg == RULM_HSCROLLED ? static_cast<WPARAM>(-250) : 0, c.lParam);
    automation::RunUntilIdle();
    HDC dc = GetDC(ruler_);
    std::vector<int> marked;
    for (int x : {40, 80, 200})
      if (GetPixel(dc, x, 3) == GetSysColor(COLOR_WINDOWTEXT) && GetPixel(dc, x, 26) == GetSysColor(COLOR_WINDOWTEXT))
        marked.push_back(x);
    ReleaseDC(ruler_, dc);
    EXPECT_EQ(marked, c.marked) << c.msg << " " << c.lParam;
  }
}

}  // namespace
