// Hit tests, field positions and moving a selection, as the designer uses them.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/win/automation.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

class GeometryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    block_ = Inst()->bands[RPXLEVEL_DETAIL].detail;
    first_ = BlockInfo(block_).firstLine;
    RpxLineCreate c{block_, first_, 0, 0, 0};
    second_ = static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
    Send(RPXM_SETMINHEIGHT, first_, 200);
    Send(RPXM_SETMINHEIGHT, second_, 300);
  }
  ReportInstance* Inst() { return RpxInstanceOf(engine_); }
  WORD Field(WORD line, WORD previous, SHORT x, SHORT width) {
    RpxFieldCreate c{line, previous, x, width, 0, 0, "", 0, 0, {}, 0};
    return static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
  }
  RpxFieldInfo Info(WORD field) {
    RpxFieldInfo info{};
    Send(RPXM_GETFIELDINFO, field, &info);
    return info;
  }
  LRESULT At(UINT message, WORD block, SHORT x, SHORT y) {
    POINT pt{x, y};
    return Send(message, block, &pt);
  }
  LRESULT Move(std::initializer_list<WORD> ids, SHORT dx, SHORT dy) {
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (ids.size() + 1) * sizeof(WORD));
    auto* p = static_cast<WORD*>(GlobalLock(list));
    for (WORD id : ids) *p++ = id;
    GlobalUnlock(list);
    return Send(RPXM_MOVEOBJECTS, reinterpret_cast<WPARAM>(list), MAKELONG(dx, dy));
  }
  WORD block_ = 0, first_ = 0, second_ = 0;
};

TEST_F(GeometryTest, LinesUnderAPoint) {
  ASSERT_EQ(RpxBorderUnit(), 10);
  struct Case {
    SHORT y;
    WORD line;  // 1 or 2; 0 none
  };
  for (Case c : {Case{-5, 1}, {0, 1}, {209, 1}, {210, 2}, {519, 2}, {520, 0}}) {
    LRESULT r = At(RPXM_LINEATPOINT, block_, 100, c.y);
    EXPECT_EQ(LOWORD(r), c.line == 1 ? first_ : c.line == 2 ? second_ : 0) << c.y;
  }
  // Half flags: the left and top halves of the line's rectangle (0, 210, 6500, 520).
  EXPECT_EQ(HIWORD(At(RPXM_LINEATPOINT, block_, 100, 300)), 0xC000);
  EXPECT_EQ(HIWORD(At(RPXM_LINEATPOINT, block_, 4000, 400)), 0);
  // In pixels: the lines end at pixels 19 and 48; one pixel below the last still counts.
  EXPECT_EQ(LOWORD(At(RPXM_LINEATPOINT2, block_, 0, -3)), first_);
  EXPECT_EQ(LOWORD(At(RPXM_LINEATPOINT2, block_, 0, 20)), second_);
  EXPECT_EQ(LOWORD(At(RPXM_LINEATPOINT2, block_, 0, 49)), second_);
  EXPECT_EQ(At(RPXM_LINEATPOINT2, block_, 0, 50), 0);
  EXPECT_EQ(At(RPXM_LINEATPOINT, first_, 0, 0), 0);  // not a block
}

TEST_F(GeometryTest, FieldsAndObjectsUnderAPoint) {
  WORD f = Field(second_, 0, 1000, 500);
  EXPECT_EQ(LOWORD(At(RPXM_FIELDATPOINT, block_, 1500, 300)), f);  // the right edge belongs to it
  EXPECT_EQ(LOWORD(At(RPXM_FIELDATPOINT, block_, 1000, 300)), f);
  EXPECT_EQ(At(RPXM_FIELDATPOINT, block_, 1501, 300), 0);
  EXPECT_EQ(At(RPXM_OBJECTATPOINT, block_, 1501, 300), second_);
  EXPECT_EQ(At(RPXM_OBJECTATPOINT, block_, 0, 600), 0);  // below the detail block's lines
  // Halves of the field's rectangle, at its place in the block (the line starts at 210).
  SHORT top = static_cast<SHORT>(210 + Info(f).top);
  EXPECT_EQ(HIWORD(At(RPXM_FIELDATPOINT, block_, 1100, top)), 0xC000);
  EXPECT_EQ(HIWORD(At(RPXM_FIELDATPOINT, block_, 1300, top)), 0x8000);
  EXPECT_EQ(HIWORD(At(RPXM_FIELDATPOINT, block_, 1100, 215)), 0);  // above its text
  // Below a break group's header: the group.
  WORD group = CreateLevelBlocks(1);
  WORD header = Inst()->bands[1].header;
  RpxLineCreate c{header, 0, 0, 0, 0};
  Send(RPXM_CREATELINE, 0, &c);
  EXPECT_EQ(At(RPXM_OBJECTATPOINT, header, 0, 2000), group);
}

TEST_F(GeometryTest, PositionsOfFields) {
  WORD a = Field(first_, 0, 100, -1);
  WORD b = Field(first_, a, -1, 400);
  EXPECT_EQ(Send(RPXM_SETOBJECTY, b, 10), 0);
  EXPECT_EQ(Send(RPXM_SETOBJECTHEIGHT, b, 10), 0);
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_SETOBJECTX, b, 2000), 1);  // no longer chained
  EXPECT_EQ(Info(b).left, 2000);
  DWORD d = Pair(block_, first_);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{a, RPXN_CHANGED, RPXK_FIELD, d, 100}, {b, RPXN_CHANGED, RPXK_FIELD, d, 4}}));
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_SETOBJECTWIDTH, b, -1), 1);
  EXPECT_EQ(Info(b).right - Info(b).left, 500);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{b, RPXN_CHANGED, RPXK_FIELD, d, 65}}));
  ASSERT_EQ(Send(RPXM_SETOBJECTXWIDTH, b, MAKELONG(3000, 700)), 1);
  EXPECT_EQ(Info(b).left, 3000);
  EXPECT_EQ(Info(b).right, 3700);
  EXPECT_EQ(Send(RPXM_SETOBJECTX, first_, 1), 0);
}

TEST_F(GeometryTest, MovingSelections) {
  WORD a = Field(first_, 0, 100, 500);
  WORD b = Field(first_, a, -1, 400);
  // Only the first of a chained pair: the second stays where it was, placed at its own left.
  ASSERT_EQ(Move({a}, 1000, 0), 1);
  EXPECT_EQ(Info(a).left, 1100);
  EXPECT_EQ(Info(b).x, 600);
  EXPECT_EQ(Info(b).left, 600);
  // Both, chained again, into the next line: the chain goes with them.
  Send(RPXM_SETOBJECTX, b, -1);
  ASSERT_EQ(Info(b).left, 1600);
  ASSERT_EQ(Move({a, b}, 0, 250), 1);
  EXPECT_EQ(Info(a).line, second_);
  EXPECT_EQ(Info(b).line, second_);
  EXPECT_EQ(Info(a).next, b);
  EXPECT_EQ(Info(b).x, -1);
  EXPECT_EQ(Info(b).left, 1600);
  RpxLineInfo l{};
  Send(RPXM_GETLINEINFO, first_, &l);
  EXPECT_EQ(l.fields, 0);
  EXPECT_EQ(l.height, 200);
  // No offset: nothing moves, yet the report is marked modified.
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Move({a}, 0, 0), 1);
  EXPECT_EQ(Info(a).left, 1100);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Send(RPXM_MOVEOBJECTS, 0, 5), 0);
}

RpxGraphicRecord Box(WORD block, SHORT x, SHORT y) {
  RpxGraphicRecord r{block, x, y, 500, 300, 1, 1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", RPXGRAPHIC_BOX};
  return r;
}

TEST_F(GeometryTest, GraphicItems) {
  RpxGraphicRecord r = Box(block_, 100, 50);
  WORD a = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  WORD b = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(BlockInfo(block_).firstGraphic, b);  // the newest first
  EXPECT_EQ(Inst()->graphicCount, 2);
  RpxGraphicRecord wrong = Box(first_, 0, 0);
  EXPECT_EQ(Send(RPXM_CREATEGRAPHIC, 0, &wrong), 0);
  // A file that is no picture: reported, the item made anyway without a picture.
  win::automation::ClearMessageBoxes();
  win::automation::AnswerMessageBox("KW_NOTBMP", IDOK);
  RpxGraphicRecord file = Box(block_, 0, 0);
  file.type = RPXGRAPHIC_PICTURE;
  std::strcpy(file.fileName, "/nonexistent/logo.bmp");
  Recorded().clear();
  WORD c = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &file));
  ASSERT_NE(c, 0);
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text,
            "KW_NOTBMP:  /nonexistent/logo.bmp kann nicht als Bild verwendet werden.");
  EXPECT_EQ(Recorded(), (std::vector<Event>{{c, RPXN_CREATED, RPXK_GRAPHIC, block_, 0}}));

  // Positions as given; a move stops at the block's edge.
  EXPECT_EQ(Send(RPXM_SETOBJECTYHEIGHT, a, MAKELONG(70, 900)), 1);
  ASSERT_EQ(Move({a}, -300, 10), 1);
  RpxGraphicInfo info{};
  ASSERT_EQ(Send(RPXM_GETGRAPHIC, a, &info), 1);
  EXPECT_EQ(info.x, 0);
  EXPECT_EQ(info.y, 80);
  EXPECT_EQ(info.height, 900);
  EXPECT_EQ(info.block, block_);
  EXPECT_EQ(info.placement, 12);
  // Replacing with a record of another block changes the values, not the block.
  RpxGraphicRecord other = Box(Inst()->bands[RPXLEVEL_PAGE].header, 5, 6);
  other.borderStyle = 2;
  ASSERT_EQ(Send(RPXM_SETGRAPHIC, a, &other), 1);
  Send(RPXM_GETGRAPHIC, a, &info);
  EXPECT_EQ(info.block, block_);
  EXPECT_EQ(info.borderStyle, 2);
  EXPECT_EQ(info.x, 5);
  EXPECT_EQ(Send(RPXM_SETGRAPHIC, first_, &other), 0);

  // Deleting: out of the list, counts down.
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, b), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{b, RPXN_DELETED, RPXK_GRAPHIC, block_, 0}}));
  EXPECT_EQ(Inst()->graphicCount, 2);
  EXPECT_EQ(BlockInfo(block_).firstGraphic, c);
}

// A deleted graphic leaves its block's chain whole wherever it stood in it.
TEST_F(GeometryTest, DeletingAGraphicKeepsTheRestOfTheBlocksChain) {
  RpxGraphicRecord r = Box(block_, 100, 50);
  WORD ids[4] = {};
  for (WORD& id : ids) id = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));  // chained newest first
  auto chain = [&] {
    std::vector<WORD> out;
    for (WORD at = BlockInfo(block_).firstGraphic; at && out.size() < 8;) {
      out.push_back(at);
      RpxGraphicInfo info{};
      if (Send(RPXM_GETGRAPHIC, at, &info) != 1) break;
      at = info.next;
    }
    return out;
  };
  ASSERT_EQ(chain(), (std::vector<WORD>{ids[3], ids[2], ids[1], ids[0]}));
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, ids[2]), 0);  // inside
  EXPECT_EQ(chain(), (std::vector<WORD>{ids[3], ids[1], ids[0]}));
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, ids[3]), 0);  // the first
  EXPECT_EQ(chain(), (std::vector<WORD>{ids[1], ids[0]}));
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, ids[0]), 0);  // the last
  EXPECT_EQ(chain(), (std::vector<WORD>{ids[1]}));
  EXPECT_EQ(Inst()->graphicCount, 1);
}

TEST_F(GeometryTest, FittingGraphicItemsToTheLines) {
  WORD header = Inst()->bands[RPXLEVEL_REPORT].header;
  RpxGraphicRecord r = Box(header, 0, 0);
  WORD g = static_cast<WORD>(Send(RPXM_CREATEGRAPHIC, 0, &r));
  // A block with graphic items but no lines gets a line; fitting then keeps the item.
  ASSERT_EQ(Send(RPXM_ADDLINEFORGRAPHICS, header), 1);
  EXPECT_EQ(BlockInfo(header).lines, 1);
  Send(RPXM_SETOBJECTY, g, 2000);
  ASSERT_EQ(Send(RPXM_FITGRAPHICS, header), 1);
  RpxGraphicInfo info{};
  Send(RPXM_GETGRAPHIC, g, &info);
  EXPECT_EQ(info.y, 0);  // below the lines: moved to the top
  // Without lines fitting deletes the items.
  Send(RPXM_DELETEOBJECT, BlockInfo(header).firstLine);
  ASSERT_EQ(Send(RPXM_FITGRAPHICS, header), 1);
  EXPECT_EQ(BlockInfo(header).firstGraphic, 0);
  EXPECT_EQ(Inst()->graphicCount, 0);
}

}  // namespace
