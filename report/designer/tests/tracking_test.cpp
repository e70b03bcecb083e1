// Moving and sizing objects with the mouse and drawing new boxes, checked through the
// engine's positions; the rules of hit zones, snapping and picture placement.
#include <algorithm>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/tests/preview_fixture.h"

namespace a = win::automation;
using namespace designer_test;

namespace {

// The frame is 4 pixels both ways. On a field 8 pixels wide two frames would leave no inside, so x
// = 2 is still left, 3 is inside and 6 is right. On the boxes a corner lies in two frames at once:
// (1, 1) is in the left and the top one, and the longer dimension settles which zone wins.
TEST(TrackingRules, HitZonesFollowTheFrameAndTheShape) {
  struct Case {
    int w, h, x, y;
    bool field;
    int zone;
  } cases[] = {
      // A field 8 pixels wide with a frame of 4: thirds of the width.
      {8, 20, 2, 10, true, RDX_ZONE_LEFT},
      {8, 20, 3, 10, true, RDX_ZONE_INSIDE},
      {8, 20, 6, 10, true, RDX_ZONE_RIGHT},
      {8, 20, 4, 0, true, RDX_ZONE_INSIDE},  // fields have no top or bottom edge
      // A box wider than high gives its corners to the side edges ...
      {100, 30, 1, 1, false, RDX_ZONE_LEFT},
      {100, 30, 99, 29, false, RDX_ZONE_RIGHT},
      {100, 30, 50, 1, false, RDX_ZONE_TOP},
      {100, 30, 50, 28, false, RDX_ZONE_BOTTOM},
      // ... a tall one to the top and bottom.
      {30, 100, 1, 1, false, RDX_ZONE_TOP},
      {30, 100, 29, 99, false, RDX_ZONE_BOTTOM},
      {30, 100, 1, 50, false, RDX_ZONE_LEFT},
      {30, 100, 15, 50, false, RDX_ZONE_INSIDE},
      // Too small for edges.
      {1, 1, 0, 0, false, RDX_ZONE_INSIDE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RdxHitZone(c.w, c.h, 4, 4, c.field, c.x, c.y), c.zone) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
}

// Sizes are in thousandths of an inch, so a tenth is a multiple of 100. 3098 and 3102 are two off
// and become 3100, while 3097 and 3103 are three off and stay. Zero counts as a tenth as well, so
// a size of 1 becomes 0.
TEST(TrackingRules, SizesOneOrTwoThousandthsOffATenthSnapToIt) {
  const int cases[][2] = {{3099, 3100}, {3098, 3100}, {3101, 3100}, {3102, 3100}, {3103, 3103},
                          {3097, 3097}, {3100, 3100}, {1, 0},       {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(RdxSnapToTenths(c[0]), c[1]) << c[0];
}

// The centred case leaves 100 - 40 = 60 across and 50 - 20 = 30 down, half of which on each side
// gives 40 and 25. Percentages of 50 and 200 turn 40 x 20 into 20 x 40 before centring. Fitting
// 200 x 200 into 100 x 50 gives 50 x 50, set 25 in from the left. An object larger than the frame
// keeps its size and runs past the right and bottom edges.
TEST(TrackingRules, APictureIsPlacedByItsDisplayMode) {
  RECT frame{10, 10, 110, 60};  // 100 x 50
  struct Case {
    SIZE object;
    WORD mode, h, v;
    RECT target;
  } cases[] = {
      {{40, 20}, 12, 100, 100, {40, 25, 80, 45}},    // percent mode, smaller: centred
      {{200, 80}, 12, 100, 100, {10, 10, 210, 90}},  // larger: from the frame's left and top
      {{40, 20}, 12, 50, 200, {50, 15, 70, 55}},     // scaled by the percentages
      {{200, 200}, 3, 100, 100, {35, 10, 85, 60}},   // fit: proportions kept, centred
      {{40, 20}, 0, 100, 100, frame},                // stretched
  };
  for (const Case& c : cases) {
    RECT r = RdxPictureTarget(frame, c.object, c.mode, c.h, c.v);
    EXPECT_EQ(r.left, c.target.left) << c.mode;
    EXPECT_EQ(r.top, c.target.top) << c.mode;
    EXPECT_EQ(r.right, c.target.right) << c.mode;
    EXPECT_EQ(r.bottom, c.target.bottom) << c.mode;
  }
}

// A band of the design window holding box windows, as the design view makes them.
class TrackingTest : public PreviewTest {
 protected:
  void SetUp() override {
    // The base comes first: the design window and its canvas have to exist before a band can be
    // made inside it.
    PreviewTest::SetUp();
    ASSERT_TRUE(CreateWithReport());
    ShowWindow(parent_, SW_SHOW);  // the mouse reaches visible windows only
    detail_ = Block(RPXLEVEL_DETAIL, 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TrackingTestBand";
    // The class outlives the test, so a later registration can fail; the result is not looked at,
    // because CreateWindow finds the class either way.
    RegisterClass(&wc);
    // Bands are children of the canvas.
    band_ = CreateWindow("TrackingTestBand", "", WS_CHILD | WS_VISIBLE, 0, 40, 620, 200, Inst()->canvas, nullptr,
                         nullptr, nullptr);
    ASSERT_NE(band_, nullptr);
  }
  void TearDown() override {
    // The band is null when an assertion stopped SetUp early. Otherwise its tracking state is
    // released while the window still exists, and the band goes before the base takes down the
    // windows around it.
    if (band_) {
      RdxReleaseTracking(band_);
      DestroyWindow(band_);
    }
    PreviewTest::TearDown();
  }
  // Position and size are in report units, thousandths of an inch, measured within the detail
  // block. The result is the engine's id for the box.
  WORD NewBox(SHORT x, SHORT y, SHORT w, SHORT h) {
    RpxGraphicRecord g{detail_, x, y, w, h, 1, 1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", RPXGRAPHIC_BOX};
    return static_cast<WORD>(SendEngine(RPXM_CREATEGRAPHIC, 0, &g));
  }
  RpxGraphicInfo Graphic(WORD id) {
    RpxGraphicInfo g{};
    SendEngine(RPXM_GETGRAPHIC, id, &g);
    return g;
  }
  // Reads the box from the engine at the time of the call, so the window shows the present
  // position; a window made earlier does not follow by itself.
  HWND BoxWindow(WORD id) {
    RpxGraphicInfo g = Graphic(id);
    return RdxCreateBoxWindow(band_, id, &g);
  }
  static int Inches(int pixels, bool vertical) { return RPXGETSCREENINCHES(static_cast<SHORT>(pixels), vertical); }

  WORD detail_ = 0;
  HWND band_ = nullptr;
};

TEST_F(TrackingTest, ABoxWindowStandsWhereTheEngineHasTheBox) {
  WORD id = NewBox(1000, 100, 2000, 500);
  HWND box = BoxWindow(id);
  ASSERT_NE(box, nullptr);
  RECT r;
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, band_, reinterpret_cast<POINT*>(&r), 2);
  // The window stands 4 pixels right of and 1 pixel below the converted position; a new box drawn
  // with the mouse has the same offsets taken off again.
  EXPECT_EQ(r.left, RPXGETSCREENPIXELS(1000, FALSE) + 4);
  EXPECT_EQ(r.top, RPXGETSCREENPIXELS(100, TRUE) + 1);
  EXPECT_EQ(r.right - r.left, RPXGETSCREENPIXELS(2000, FALSE));
  // The engine's id serves as the control id, which lets GetDlgItem find an object's window in its
  // band.
  EXPECT_EQ(GetDlgCtrlID(box), id);
  EXPECT_TRUE(RdxIsBoxWindow(box));
  EXPECT_FALSE(RdxIsPictureWindow(box));
  RpxPictureRecord p{{detail_, 0, 0, 500, 500, 1, 1, {0, 0xFFFF, 255, 0}, 1, 100, 100, "", 0}, 0};
  WORD pid = static_cast<WORD>(SendEngine(RPXM_CREATEPICTURE, 0, &p));
  RpxPictureInfo info{};
  SendEngine(RPXM_GETPICTURE, pid, &info);
  HWND picture = RdxCreatePictureWindow(band_, pid, &info);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(RdxIsPictureWindow(picture));
  EXPECT_FALSE(RdxIsBoxWindow(picture));
}

TEST_F(TrackingTest, DraggingAnEdgeResizesTheBoxInTheEngine) {
  WORD id = NewBox(1000, 0, 2000, 100);
  RpxBlockInfo block{};
  SendEngine(RPXM_GETBLOCKINFO, detail_, &block);
  // The design view makes the window again from the engine after each change.
  HWND box = nullptr;
  RECT c{};
  // The client rectangle is read again with each new window because the drags below start from its
  // edges, and those move with the box.
  auto fresh = [&] {
    if (box) DestroyWindow(box);
    box = BoxWindow(id);
    GetClientRect(box, &c);
  };
  fresh();
  // Right edge 30 pixels further.
  a::DragWindow(box, c.right - 1, c.bottom / 2, c.right - 1 + 30, c.bottom / 2);
  a::RunUntilIdle();
  RpxGraphicInfo g = Graphic(id);
  EXPECT_EQ(g.x, 1000);
  EXPECT_EQ(g.width, RdxSnapToTenths(2000 + Inches(30, false)));
  // Left edge 20 pixels to the left: x moves, the right edge stays.
  int right = g.x + g.width;
  fresh();
  a::DragWindow(box, 0, c.bottom / 2, -20, c.bottom / 2);
  a::RunUntilIdle();
  g = Graphic(id);
  EXPECT_EQ(g.x, RdxSnapToTenths(1000 - Inches(20, false)));
  // Since x is snapped while the right edge stays, the width takes up the difference and need not
  // be a tenth itself.
  EXPECT_EQ(g.x + g.width, right);
  // The bottom edge: the height, within the block.
  fresh();
  a::DragWindow(box, c.right / 2, c.bottom - 1, c.right / 2, c.bottom - 1 + 3);
  a::RunUntilIdle();
  g = Graphic(id);
  // The new height is first limited to the height of the block's lines and then snapped.
  EXPECT_EQ(g.height, RdxSnapToTenths(std::min(100 + Inches(3, true), static_cast<int>(block.linesHeight))));
  fresh();
  // 150 pixels further is meant to pass the block's end, so the height that comes out is the
  // block's limit and no longer depends on the mouse.
  a::DragWindow(box, c.right / 2, c.bottom - 1, c.right / 2, c.bottom - 1 + 150);
  a::RunUntilIdle();
  EXPECT_EQ(Graphic(id).height, RdxSnapToTenths(block.linesHeight));
  // The left edge dragged past the right one leaves the smallest box.
  fresh();
  a::DragWindow(box, 0, c.bottom / 2, c.right + 200, c.bottom / 2);
  a::RunUntilIdle();
  g = Graphic(id);
  EXPECT_EQ(g.x + g.width, right);
  EXPECT_LE(g.width, Inches(2, false));
  // Once the button is up the drag must leave nothing behind: neither a busy band nor a captured
  // mouse.
  EXPECT_FALSE(RdxTrackBusy(band_));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackingTest, ANewBoxIsCreatedWhereItWasDrawnAndAClickCreatesNone) {
  // Walks the block's list of graphics from the first one through next until the id 0.
  auto count = [&] {
    RpxBlockInfo b{};
    SendEngine(RPXM_GETBLOCKINFO, detail_, &b);
    int n = 0;
    for (WORD g = b.firstGraphic; g; g = Graphic(g).next) ++n;
    return n;
  };
  // Starting and ending at the same point is a click: the result is 0 and the engine gets no box.
  RdxStartNewItem(band_, RDXTOOL_BOX, detail_, POINT{100, 10});
  EXPECT_EQ(RdxEndNewItem(band_, POINT{100, 10}), 0);
  EXPECT_EQ(count(), 0);

  RdxStartNewItem(band_, RDXTOOL_BOX, detail_, POINT{104, 11});
  // A point on the way has no say in the result; the size comes from the start and the end.
  RdxFollowNewItem(band_, POINT{150, 30});
  WORD id = RdxEndNewItem(band_, POINT{204, 41});
  ASSERT_NE(id, 0);
  EXPECT_EQ(count(), 1);
  RpxGraphicInfo g = Graphic(id);
  // The start (104, 11) less the window offsets of 4 and 1 gives 100 and 10. The size is the plain
  // distance, 204 - 104 = 100 across and 41 - 11 = 30 down, converted without snapping to tenths.
  EXPECT_EQ(g.x, Inches(100, false));
  EXPECT_EQ(g.y, Inches(10, true));
  EXPECT_EQ(g.width, Inches(100, false));
  EXPECT_EQ(g.height, Inches(30, true));
  EXPECT_EQ(g.borderStyle, 1);
  EXPECT_EQ(g.placement, 12);
  EXPECT_EQ(Inst()->autoReturn, 0);
  EXPECT_FALSE(RdxTrackBusy(band_));
}

TEST_F(TrackingTest, ARightClickOnABoxChoosesATool) {
  HWND box = BoxWindow(NewBox(0, 0, 1000, 300));
  // The notification procedure is called directly, so no mouse input is involved. With Ctrl the
  // tool becomes the one for boxes, whatever was chosen before.
  BLKBOXNOTIFYPROC(box, PWN_RBUTTONDOWN, MK_CONTROL, 0);
  EXPECT_EQ(Inst()->tool, RDXTOOL_BOX);
  // Without Ctrl the click steps on from the current tool, so the test needs a known one to start
  // from.
  Inst()->tool = RDXTOOL_SELECTOR;
  BLKBOXNOTIFYPROC(box, PWN_RBUTTONDOWN, 0, 0);
  EXPECT_EQ(Inst()->tool, RDXTOOL_TEXT);  // the step after the selector
}

}  // namespace

namespace {

// The design view as the design window builds it: bands with item, box and picture
// windows, driven by the mouse.
class DesignViewTrackingTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    ASSERT_TRUE(CreateWithReport());
    ShowWindow(parent_, SW_SHOW);
    detail_ = Block(RPXLEVEL_DETAIL, 1);
  }
  // Switches redrawing through 1 and back to 0, then lets pending messages run, so that the view
  // shows objects added straight through the engine. Window handles are fetched after this call,
  // not kept across it.
  void Rebuild() {
    Send(RDXM_SETREDRAW, 1);
    Send(RDXM_SETREDRAW, 0);
    a::RunUntilIdle();
  }
  // Looks the band up on each call, and gives null while the detail block has no slot in the view.
  HWND Band() { return RdxFindBlockSlot(Inst(), detail_) ? RdxFindBlockSlot(Inst(), detail_)->band : nullptr; }
  RpxFieldInfo Field(WORD id) {
    RpxFieldInfo f{};
    SendEngine(RPXM_GETFIELDINFO, id, &f);
    return f;
  }
  WORD detail_ = 0;
};

TEST_F(DesignViewTrackingTest, AFieldsRightEdgeDraggedWidensItAndABoxDrawnWithTheToolGetsItsWindow) {
  AddInput("NAME", RPXTYPE_STRING);
  WORD field = AddField(LineOf(detail_), "NAME", 500, 1500);
  Rebuild();
  HWND band = Band();
  ASSERT_NE(band, nullptr);
  HWND item = GetDlgItem(band, field);
  ASSERT_NE(item, nullptr);
  RECT c;
  GetClientRect(item, &c);
  int right = Field(field).right;
  // The press is on the last pixel column, inside the right-edge zone, so the field is sized and
  // not moved.
  a::DragWindow(item, c.right - 1, c.bottom / 2, c.right - 1 + 40, c.bottom / 2);
  a::RunUntilIdle();
  RpxFieldInfo f = Field(field);
  EXPECT_EQ(f.left, 500);
  EXPECT_GT(f.right, right);
  // The width is what gets snapped, with the left edge fixed at 500.
  EXPECT_EQ(f.right - f.left, RdxSnapToTenths(1500 + RPXGETSCREENINCHES(40, FALSE))) << "width in report units";

  Send(RDXM_SELECTTOOL, RDXTOOL_BOX);
  RECT bc;
  GetClientRect(band, &bc);
  // The drag is 80 pixels wide and stays 2 pixels inside the band at the top and bottom. The drawn
  // width is converted as it is, unlike the field's width above.
  a::DragWindow(band, 300, 2, 380, bc.bottom - 2);
  a::RunUntilIdle();
  RpxBlockInfo b{};
  SendEngine(RPXM_GETBLOCKINFO, detail_, &b);
  ASSERT_NE(b.firstGraphic, 0);
  RpxGraphicInfo g{};
  SendEngine(RPXM_GETGRAPHIC, b.firstGraphic, &g);
  EXPECT_EQ(g.width, RPXGETSCREENINCHES(80, FALSE));
  // The view makes the box's window by itself, with no Rebuild here. It stands at 300, exactly
  // where the drawing began, as the offset taken off for the engine is added back for the window.
  HWND box = GetDlgItem(band, b.firstGraphic);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(RdxIsBoxWindow(box));
  RECT r;
  GetWindowRect(box, &r);
  MapWindowPoints(nullptr, band, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 300);
  EXPECT_FALSE(RdxTrackBusy(band));
}

}  // namespace

namespace {

TEST_F(DesignViewTrackingTest, AFieldDraggedLongEnoughMovesAndAQuickClickNever) {
  AddInput("NAME", RPXTYPE_STRING);
  WORD field = AddField(LineOf(detail_), "NAME", 500, 1500);
  Rebuild();
  // How long the button is held decides between a click and a move, so the clock is driven by hand
  // to make that time exact.
  a::UseVirtualClock();
  // The item window is looked up for each drag, since a move may have made it anew. The press is
  // at its centre, away from the edge zones. Both points are turned into screen coordinates before
  // anything moves.
  auto drag = [&](int dx, DWORD held) {
    HWND item = GetDlgItem(Band(), field);
    RECT c;
    GetClientRect(item, &c);
    POINT from{static_cast<SHORT>(c.right / 2), static_cast<SHORT>(c.bottom / 2)};
    POINT to{static_cast<SHORT>(from.x + dx), from.y};
    ClientToScreen(item, &from);
    ClientToScreen(item, &to);
    a::AdvanceClock(2 * GetDoubleClickTime());  // no double click with the press before
    a::MouseMove(from.x, from.y);
    a::MouseDown(from.x, from.y);
    // The press has to be handled before the clock advances, or the time held would not be counted
    // from it.
    a::RunUntilIdle();
    a::AdvanceClock(held);
    a::MouseMove(to.x, to.y);
    a::MouseUp(to.x, to.y);
    a::RunUntilIdle();
  };
  // A quick click, though the mouse moved: the field stays.
  drag(30, 10);
  EXPECT_EQ(Field(field).left, 500);
  // The same 30 pixels held for the double-click time do move the field: its new left edge is
  // snapped and its width stays 1500.
  drag(30, GetDoubleClickTime());
  EXPECT_EQ(Field(field).left, RdxSnapToTenths(500 + RPXGETSCREENINCHES(30, FALSE)));
  EXPECT_EQ(Field(field).right - Field(field).left, 1500);
  // Not beyond the block's left edge.
  Rebuild();
  // 200 pixels to the left would take the field past the block's edge, so it stops at 0.
  drag(-200, GetDoubleClickTime());
  EXPECT_EQ(Field(field).left, 0);
  // The virtual clock is given up here so that it does not reach into the tests that follow.
  a::UseRealClock();
  EXPECT_FALSE(RdxTrackBusy(Band()));
}

}  // namespace

namespace {

// The functions a picture window's painting put into a metafile.
std::vector<WORD> Painted(HWND picture) {
  HDC dc = CreateMetaFile(nullptr);
  BLKPICTURENOTIFYPROC(picture, PWN_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // Closing ends the recording and turns the device context into the metafile, so dc is not used
  // or deleted afterwards.
  HMETAFILE mf = CloseMetaFile(dc);
  std::vector<WORD> out;
  HDC target = CreateCompatibleDC(nullptr);
  // The callback notes the function number of each record without playing it; returning 1 keeps
  // the enumeration going, while 0 would end it.
  EnumMetaFile(target, mf,
               [](HDC, HANDLETABLE*, METARECORD* r, int, LPARAM data) -> int {
                 reinterpret_cast<std::vector<WORD>*>(data)->push_back(r->rdFunction);
                 return 1;
               },
               reinterpret_cast<LPARAM>(&out));
  DeleteDC(target);
  DeleteMetaFile(mf);
  return out;
}

TEST_F(TrackingTest, APictureWindowDrawsItsObjectOrACrossWhileTheObjectIsNew) {
  // A 4 x 4 picture as the object.
  std::vector<BYTE> bmp(54 + 4 * 4 * 3, 0);
  const DWORD size = static_cast<DWORD>(bmp.size());
  // A 24-bit BMP built by hand: the file size 102 goes to offset 2, the start of the pixels 54 to
  // 10, the info header's size 40 to 14, width and height to 18 and 22. A row of 4 pixels takes 12
  // bytes, already a multiple of 4, so no padding is needed.
  const DWORD header[] = {size, 0, 54, 40, 4, 4};
  std::memcpy(&bmp[0], "BM", 2);
  std::memcpy(&bmp[2], &header[0], 4);
  std::memcpy(&bmp[10], &header[2], 4);
  std::memcpy(&bmp[14], &header[3], 4);
  std::memcpy(&bmp[18], &header[4], 4);
  std::memcpy(&bmp[22], &header[5], 4);
  bmp[26] = 1;
  bmp[28] = 24;
  auto count = [](const std::vector<WORD>& f, WORD fn) { return std::count(f.begin(), f.end(), fn); };
  // The flag is the picture record's last word. Both rounds give the picture the same object, so
  // the flag alone decides whether the object or the cross is painted.
  for (WORD flag : {WORD{0}, WORD{1}}) {
    RpxPictureRecord p{{detail_, 0, 0, 1000, 1000, 1, 1, {0, 0xFFFF, 255, 0}, 1, 100, 100, "", 0}, flag};
    WORD id = static_cast<WORD>(SendEngine(RPXM_CREATEPICTURE, 0, &p));
    ASSERT_NE(id, 0);
    DWORD client = static_cast<DWORD>(SendEngine(RPXM_GETOBJCLIENT));
    DWORD object = OBXMCREATEOBJECT(client, bmp.data(), size, 0);
    ASSERT_NE(object, 0u);
    SendEngine(RPXM_SETPICTUREOBJECT, id, static_cast<LPARAM>(object));
    RpxPictureInfo info{};
    SendEngine(RPXM_GETPICTURE, id, &info);
    HWND window = RdxCreatePictureWindow(band_, id, &info);
    ASSERT_NE(window, nullptr);
    std::vector<WORD> painted = Painted(window);
    if (flag) {
      EXPECT_EQ(count(painted, META_LINETO), 2) << "the two diagonals";
    } else {
      EXPECT_EQ(count(painted, META_LINETO), 0);
      // Which record a bitmap leaves in a metafile depends on the call that drew it, so one of any
      // of the three kinds is enough.
      EXPECT_GE(count(painted, META_STRETCHDIB) + count(painted, META_DIBSTRETCHBLT) + count(painted, META_SETDIBTODEV), 1);
    }
    DestroyWindow(window);
  }
}

}  // namespace
