// The designer's side of the ruler: scale origin and margin marks by view flags, tab
// stops between fields and ruler both ways, and the tall ruler.
#include <cstring>
#include <vector>

#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/tests/ribbon_fixture.h"

namespace designer_test {
namespace {

namespace automation = win::automation;

// With L = 1250 and P = 250 the expected origins fit one sum: the scroll, less P + L when the page
// strip is shown, plus L when measuring from the page's edge. So a scroll of 500 from the page's
// edge without the strip gives 1750, and strip plus page's edge gives -250. The marks ignore the
// scroll: 0 and 6250 from the margin, 1250 and 7500 from the page's edge. Unit 1 puts 197 in the
// place of P and leaves the marks alone.
TEST(RulerScale, OriginAndMarksFollowThePageStripAndTheZeroPoint) {
  const int L = 1250, R = 1000, W = 8500, P = 250;
  struct Case {
    WORD flags;  // RDXV_LAIDOUT page strip shown, RDXV_FROMPAGEEDGE from the page's edge
    int unit, scroll;
    int origin;
    SHORT left, right;
  } cases[] = {
      {RDXV_LAIDOUT, 0, 0, -(P + L), 0, W - L - R},
      {RDXV_LAIDOUT, 0, 3000, 3000 - P - L, 0, W - L - R},
      {RDXV_LAIDOUT | RDXV_FROMPAGEEDGE, 0, 0, -P, L, W - R},
      {0, 0, 0, 0, 0, W - L - R},
      {RDXV_FROMPAGEEDGE, 0, 500, 500 + L, L, W - R},
      {RDXV_LAIDOUT, 1, 0, -(197 + L), 0, W - L - R},
  };
  for (const Case& c : cases) {
    RdxRulerScale s = RdxComputeRulerScale(c.flags, c.unit, c.scroll, W, L, R);
    EXPECT_EQ(s.origin, c.origin) << c.flags << " " << c.unit << " " << c.scroll;
    EXPECT_EQ(s.leftMark, c.left) << c.flags;
    EXPECT_EQ(s.rightMark, c.right) << c.flags;
  }
}

// Cast to RpxTabBlock by the tests, so the order and size of the members must stay those of the
// engine's block, here with room for three entries.
struct EngineTabs {
  SHORT count;
  WORD flags;
  RpxTabEntry entries[3];
};
// Handed to the conversions as raw bytes, so its layout must match what they read and write.
struct RulerTabs {
  WORD count, flags;
  CtrlRulerTab tabs[3];
};

TEST(RulerTabConversion, KindsOutsideTheRulersThreeBecomeLeftAndTheFourthWordIsTheEngines) {
  // The flag bit 0x8000 does not survive the conversion, and the third entry's kind 7 becomes 0.
  EngineTabs engine{3, RPXTABF_REPEAT | 0x8000, {{100, 200, 1, 2, 1}, {400, 50, 2, 1, 0}, {900, 0, 7, 2, 1}}};
  RulerTabs ruler{};
  RdxEngineTabsToRuler(reinterpret_cast<const RpxTabBlock*>(&engine), reinterpret_cast<BYTE*>(&ruler));
  EXPECT_EQ(ruler.count, 3);
  EXPECT_EQ(ruler.flags, RPXTABF_REPEAT);
  EXPECT_EQ(ruler.tabs[0].position, 100);
  EXPECT_EQ(ruler.tabs[0].width, 200);
  EXPECT_EQ(ruler.tabs[0].kind, 1);
  EXPECT_EQ(ruler.tabs[0].passed, 1);  // the engine's fifth word
  EXPECT_EQ(ruler.tabs[2].kind, 0);

  EngineTabs back{};
  // The way back cannot restore everything: the fourth word comes out 0, and the third entry's 7
  // is already 0 on the ruler, so the alignment is compared for the second entry.
  RdxRulerTabsToEngine(reinterpret_cast<const BYTE*>(&ruler), reinterpret_cast<RpxTabBlock*>(&back));
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.flags, RPXTABF_REPEAT);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.entries[i].position, engine.entries[i].position);
    EXPECT_EQ(back.entries[i].fourth, 0) << i;
    EXPECT_EQ(back.entries[i].repeat, engine.entries[i].repeat) << i;
  }
  EXPECT_EQ(back.entries[1].align, 2);
}

class RulerTest : public RibbonTest {
 protected:
  // Takes at most three entries, the room in EngineTabs.
  void SetTabs(WORD field, std::vector<RpxTabEntry> entries) {
    EngineTabs t{static_cast<SHORT>(entries.size()), 0, {}};
    std::copy(entries.begin(), entries.end(), t.entries);
    ASSERT_NE(SendEngine(RPXM_SETFIELDTABS, field, &t), 0);
  }
  EngineTabs TabsOf(WORD field) {
    EngineTabs t{3, 0, {}};
    SendEngine(RPXM_GETFIELDTABS, field, &t);
    // A field without stops is known by the separate count message; count is then set to 0,
    // whatever the call before left in it.
    if (!SendEngine(RPXM_GETFIELDTABCOUNT, field)) t.count = 0;
    return t;
  }
  LRESULT RulerTabCount() { return SendMessage(inst_->ruler, RULM_GETTABCOUNT, 0, 0); }
};

TEST_F(RulerTest, CommonTabStopsShowOnTheRulerAndTheRulersGoToEverySelectedField) {
  WORD a = AddField(0, 3000), b = AddField(0, 3000, 0, 0, "", AddLine());
  SetTabs(a, {{500, 0, 0, 2, 0}, {1500, 0, 2, 2, 0}});
  SetTabs(b, {{500, 0, 0, 2, 0}, {1500, 0, 2, 2, 0}});
  ShowRibbon();
  Select({a, b});
  EXPECT_EQ(RulerTabCount(), 2);
  SetTabs(b, {{700, 0, 1, 0, 0}});
  Select({a, b});
  EXPECT_EQ(RulerTabCount(), 0) << "the fields' stops differ";

  // A click on the ruler inside the span adds a stop there; both fields get the ruler's
  // stops, the fourth word 0 whatever it was.
  RECT rc;
  GetClientRect(inst_->ruler, &rc);
  automation::ClickWindow(inst_->ruler, 200, rc.bottom / 2);
  automation::RunUntilIdle();
  // The ruler was empty because the stops differed, so the click leaves one stop, and that one
  // replaces the two of a and the one of b.
  ASSERT_EQ(RulerTabCount(), 1);
  for (WORD f : {a, b}) {
    EngineTabs t = TabsOf(f);
    ASSERT_EQ(t.count, 1) << f;
    EXPECT_EQ(t.entries[0].fourth, 0);
    EXPECT_GT(t.entries[0].position, 0);
  }
  EXPECT_EQ(TabsOf(a).entries[0].position, TabsOf(b).entries[0].position);
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 1);

  // A first selected object that is no field shows no stops.
  WORD box = 0;
  {
    RpxGraphicRecord g{};
    g.block = Found();
    g.width = g.height = 500;
    g.type = RPXGRAPHIC_BOX;
    box = static_cast<WORD>(SendEngine(RPXM_CREATEGRAPHIC, 0, &g));
  }
  ASSERT_NE(box, 0);
  // The order decides: a still has the stop from the click, but the box comes first.
  Select({box, a});
  EXPECT_EQ(RulerTabCount(), 0);
}

TEST_F(RulerTest, TheTallRulerIsFifteenPixelsTallerAndTheCanvasMovesBelowIt) {
  ShowRibbon();
  HWND canvas = GetDlgItem(design_, 1003);
  auto canvasTop = [&] {
    RECT r;
    GetWindowRect(canvas, &r);
    POINT p{r.left, r.top};
    ScreenToClient(design_, &p);
    return static_cast<int>(p.y);
  };
  // The ruler starts out tall, so the first toggle takes the 15 pixels away and the second gives
  // them back.
  int tall = RdxRibbonHeight(inst_);
  EXPECT_EQ(canvasTop(), tall);
  RdxToggleTallRuler(inst_);
  EXPECT_EQ(RdxRibbonHeight(inst_), tall - 15);
  EXPECT_EQ(canvasTop(), tall - 15);
  RECT r;
  GetClientRect(inst_->ruler, &r);
  EXPECT_EQ(r.bottom, 15);
  RdxToggleTallRuler(inst_);
  EXPECT_EQ(RdxRibbonHeight(inst_), tall);
  RdxShowRibbon(inst_, FALSE);
  EXPECT_EQ(RdxRibbonHeight(inst_), 0);
  EXPECT_EQ(canvasTop(), 0);
  EXPECT_FALSE(IsWindowVisible(inst_->ruler));
}

}  // namespace
}  // namespace designer_test
