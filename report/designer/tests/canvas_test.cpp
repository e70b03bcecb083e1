// The design view as a user meets it: the report's blocks laid out as captions and
// bands, collapsing and expanding, a band dragged taller, fields made and edited in
// place with mouse and keyboard. What the user did is checked in the model through
// engine messages afterwards.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"
#include "tests/support/screen_reference.h"

namespace designer_test {
namespace {

namespace automation = win::automation;

class CanvasTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    ShowWindow(parent_, SW_SHOWNORMAL);
    ASSERT_TRUE(Create());
    ASSERT_NE(NewReport(), 0);
    // The layout cases measure without the preferences' block gaps.
    Inst()->viewFlags &= static_cast<BYTE>(~RDXV_BLOCKGAPS);
  }
  void TearDown() override {
    automation::ClearAnswers();
    automation::ClearMessageBoxes();
    DesignerTest::TearDown();
  }

  DesignerInstance* Inst() { return RdxInstanceOf(design_); }
  HWND Canvas() { return GetDlgItem(design_, RDX_CANVASID); }
  // The view built again from the engine, as after loading a report.
  void Rebuild() {
    Send(RDXM_SETREDRAW, 0);
    automation::RunUntilIdle();
  }
  WORD Block(int row, int column) {
    RpxEnumParams p{RPXK_BLOCK, &CollectBlock, 0};
    Found() = {};
    SendEngine(RPXM_ENUMOBJECTS, 0, &p);
    for (WORD id : Found()) {
      RpxBlockInfo b{};
      SendEngine(RPXM_GETBLOCKINFO, id, &b);
      if (b.levelNumber == row && b.blockKind == column) return id;
    }
    return 0;
  }
  static std::vector<WORD>& Found() {
    static std::vector<WORD> ids;
    return ids;
  }
  static BOOL CALLBACK CollectBlock(HWND, WORD id, WORD, WORD) {
    Found().push_back(id);
    return TRUE;
  }
  HWND Band(int row, int column) { return GetDlgItem(Canvas(), column * 11 + row); }
  HWND Caption(WORD block) { return GetDlgItem(Canvas(), block); }
  WORD AddLine(WORD block, WORD previous = 0) {
    RpxLineCreate c{block, previous, 0, 0, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &c));
  }
  WORD Expr(const char* text) {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(info.exprContext), text, "", &error, &type));
  }
  WORD AddField(WORD line, SHORT x, SHORT width, const char* expr, bool text = false) {
    RpxFieldCreate c{};
    c.line = line;
    c.x = x;
    c.width = width;
    c.align = -1;
    c.expr = expr ? Expr(expr) : 0;
    if (text) c.wrap = -1, c.flags = RPXFIELDC_BACKGROUNDTEXT;
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  RpxFieldInfo Field(WORD id) {
    RpxFieldInfo f{};
    EXPECT_EQ(SendEngine(RPXM_GETFIELDINFO, id, &f), 1);
    return f;
  }
  std::string ExprText(WORD expr) {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    char text[256] = {};
    XEVGETEXPRESSIONTEXT(WordToHandle<HEXPRCTX>(info.exprContext), WordToHandle<HEXPR>(expr), sizeof text, text);
    return text;
  }
  // Every field of a line, first to last.
  std::vector<WORD> Fields(WORD line) {
    RpxLineInfo info{};
    SendEngine(RPXM_GETLINEINFO, line, &info);
    std::vector<WORD> out;
    for (WORD f = info.firstField; f; f = Field(f).next) out.push_back(f);
    return out;
  }
  RECT InCanvas(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, Canvas(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  HWND Editor(HWND band) { return GetDlgItem(band, RDX_EDITORID); }
};

// Report header, page header, detail, page footer, report footer and a group's header
// and footer stack top to bottom in report order, each caption right above its band; a
// block without lines shows only its caption.
TEST_F(CanvasTest, BlocksStackInReportOrderWithTheirCaptions) {
  RpxLevelCreate group{1, 0, 0};
  ASSERT_NE(SendEngine(RPXM_CREATELEVELBLOCKS, 0, &group), 0);
  const int order[][2] = {{9, 0}, {10, 0}, {1, 0}, {0, 1}, {1, 2}, {10, 2}, {9, 2}};
  for (auto [row, column] : order)
    if (WORD b = Block(row, column); b && !(row == 1 && column == 2)) AddLine(b);
  Rebuild();

  int captionHeight = RdxLibrary().captionLineHeight;
  LONG y = -1;
  for (auto [row, column] : order) {
    SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
    WORD block = Block(row, column);
    ASSERT_NE(block, 0);
    HWND caption = Caption(block), band = Band(row, column);
    ASSERT_TRUE(caption && band);
    RECT c = InCanvas(caption), b = InCanvas(band);
    EXPECT_TRUE(IsWindowVisible(caption));
    EXPECT_GT(c.top, y);
    EXPECT_EQ(c.bottom - c.top, captionHeight);
    EXPECT_EQ(b.top, c.bottom);
    if (row == 1 && column == 2) {  // the group footer has no lines
      EXPECT_FALSE(IsWindowVisible(band));
      EXPECT_EQ(b.bottom - b.top, 0);
    } else {
      EXPECT_TRUE(IsWindowVisible(band));
      SIZE size{};
      ASSERT_TRUE(RdxBandPixelSize(Engine(), block, 1, 1, 1, &size));
      EXPECT_EQ(b.bottom - b.top, size.cy);
    }
    y = std::max(c.bottom, b.bottom) - 1;
  }
}

// A level the engine keeps hidden shows neither captions nor bands and takes no room.
TEST_F(CanvasTest, AHiddenLevelTakesNoRoom) {
  WORD pageHeader = Block(10, 0), detail = Block(0, 1);
  AddLine(pageHeader);
  AddLine(detail);
  Rebuild();
  LONG detailTop = InCanvas(Caption(detail)).top;
  WORD pageLevel = Inst()->levels[10].levelId;
  ASSERT_NE(pageLevel, 0);
  SendEngine(RPXM_SETSHOWN, pageLevel, 0);
  Rebuild();
  EXPECT_FALSE(IsWindowVisible(Caption(pageHeader)));
  EXPECT_FALSE(IsWindowVisible(Band(10, 0)));
  RECT header = InCanvas(Caption(Block(9, 0))), band = InCanvas(Band(9, 0));
  EXPECT_EQ(InCanvas(Caption(detail)).top, std::max(header.bottom, band.bottom));
  EXPECT_LT(InCanvas(Caption(detail)).top, detailTop);
}

// Clicking a caption's arrow collapses its block (the engine keeps it as the block's
// shown flag, so it survives a rebuild) and clicking it again expands it.
TEST_F(CanvasTest, TheCaptionArrowCollapsesAndExpandsTheBlock) {
  WORD detail = Block(0, 1);
  AddLine(detail);
  AddLine(detail);
  Rebuild();
  HWND band = Band(0, 1);
  LONG height = InCanvas(band).bottom - InCanvas(band).top;
  ASSERT_GT(height, 0);
  LONG footerTop = InCanvas(Caption(Block(10, 2))).top;

  automation::ClickWindow(Caption(detail), 3, 3);
  automation::RunUntilIdle();
  EXPECT_EQ(SendEngine(RPXM_GETSHOWN, detail), 0);
  EXPECT_EQ(InCanvas(band).bottom - InCanvas(band).top, 0);
  EXPECT_EQ(InCanvas(Caption(Block(10, 2))).top, footerTop - height);

  Rebuild();
  band = Band(0, 1);
  EXPECT_EQ(Inst()->blocks[0][1].collapsed, 1);
  EXPECT_EQ(InCanvas(band).bottom - InCanvas(band).top, 0);

  automation::ClickWindow(Caption(detail), 3, 3);
  automation::RunUntilIdle();
  EXPECT_EQ(SendEngine(RPXM_GETSHOWN, detail), 1);
  EXPECT_EQ(InCanvas(band).bottom - InCanvas(band).top, height);
  EXPECT_EQ(InCanvas(Caption(Block(10, 2))).top, footerTop);
  EXPECT_EQ(Send(RDXM_SHOWBLOCK, 0x7FFF, 1), 0);  // not a block of the view
}

// Dragging a band's lower edge 20 pixels down makes the block that much taller in the
// engine (through its last line) and the band follows.
TEST_F(CanvasTest, DraggingTheLowerEdgeMakesTheBlockTaller) {
  WORD detail = Block(0, 1);
  AddLine(detail);
  Rebuild();
  RpxBlockInfo before{};
  SendEngine(RPXM_GETBLOCKINFO, detail, &before);
  HWND band = Band(0, 1);
  RECT r;
  GetClientRect(band, &r);
  automation::DragWindow(band, 40, r.bottom - 1, 40, r.bottom + 19);
  automation::RunUntilIdle();
  RpxBlockInfo after{};
  SendEngine(RPXM_GETBLOCKINFO, detail, &after);
  EXPECT_EQ(after.linesHeight, before.linesHeight + RPXGETSCREENINCHES(20, TRUE));
  SIZE size{};
  RdxBandPixelSize(Engine(), detail, 1, 1, 1, &size);
  RECT now;
  GetClientRect(band, &now);
  EXPECT_EQ(now.bottom, size.cy);
  EXPECT_GT(now.bottom, r.bottom + 15);
}

// The text tool makes a background text where the user clicks and opens the editor on
// it: "It's" is stored as the literal 'It''s', shown again as It's when edited, and
// Escape saves like Return.
TEST_F(CanvasTest, ABackgroundTextIsTypedInPlaceAndStoredAsALiteral) {
  WORD detail = Block(0, 1);
  WORD line = AddLine(detail);
  Rebuild();
  Send(RDXM_SELECTTOOL, RDXTOOL_TEXT);
  HWND band = Band(0, 1);
  automation::ClickWindow(band, 30, 4);
  automation::RunUntilIdle();
  ASSERT_EQ(Fields(line).size(), 1u);
  WORD field = Fields(line)[0];
  ASSERT_NE(Editor(band), nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(band, field)));
  automation::TypeText("It's");
  automation::PressKey(VK_RETURN);
  automation::RunUntilIdle();
  EXPECT_EQ(Editor(band), nullptr);
  EXPECT_EQ(ExprText(Field(field).expr), "'It''s'");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(band, field)));

  // Editing again shows the text unquoted.
  automation::ClickWindow(GetDlgItem(band, field), 2, 2, 1);
  automation::RunUntilIdle();
  HWND editor = Editor(band);
  ASSERT_NE(editor, nullptr);
  char shown[64] = {};
  GetWindowText(editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "It's");
  automation::PressKey(VK_END);
  automation::TypeText(" here");
  automation::PressKey(VK_ESCAPE);
  automation::RunUntilIdle();
  EXPECT_EQ(Editor(band), nullptr);
  EXPECT_EQ(ExprText(Field(field).expr), "'It''s here'");

  // A click elsewhere asks the open editor to end, which saves. (Away from the last
  // right click, so that this one is no double click.)
  automation::ClickWindow(GetDlgItem(band, field), 14, 3, 1);
  automation::RunUntilIdle();
  ASSERT_NE(Editor(band), nullptr);
  automation::TypeText("Ende");
  automation::ClickWindow(Canvas(), 600, 400);
  automation::RunUntilIdle();
  EXPECT_EQ(Editor(band), nullptr);
  EXPECT_EQ(ExprText(Field(field).expr), "'Ende'");
}

// Ctrl+Return breaks the line inside the editor; an expression that does not parse
// keeps the editor open with the error shown and the field unchanged.
TEST_F(CanvasTest, TheFieldEditorKeepsBadTextAndTakesLineBreaks) {
  WORD detail = Block(0, 1);
  WORD line = AddLine(detail);
  WORD field = AddField(line, 500, 1500, "1 + 2");
  Rebuild();
  HWND band = Band(0, 1);
  HWND item = GetDlgItem(band, field);
  ASSERT_NE(item, nullptr);
  automation::ClickWindow(item, 3, 3, 1);
  automation::RunUntilIdle();
  HWND editor = Editor(band);
  ASSERT_NE(editor, nullptr);
  char shown[64] = {};
  GetWindowText(editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "1 + 2");

  automation::AnswerMessageBox("Formel", IDOK);
  automation::TypeText("1 +");
  automation::PressChord("Ctrl+Enter");
  automation::TypeText("(");
  automation::PressKey(VK_RETURN);
  automation::RunUntilIdle();
  ASSERT_EQ(Editor(band), editor);
  GetWindowText(editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "1 +\r\n(");
  EXPECT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(ExprText(Field(field).expr), "1 + 2");

  SetWindowText(editor, "3 * 4");
  SendMessage(editor, EM_SETMODIFY, TRUE, 0);
  automation::PressKey(VK_RETURN);
  automation::RunUntilIdle();
  EXPECT_EQ(Editor(band), nullptr);
  EXPECT_EQ(ExprText(Field(field).expr), "3 * 4");
}

// A field whose x follows the field before it starts at that field's window; a field
// wider than the band is cut 5 pixels before the band's right edge.
TEST_F(CanvasTest, ItemWindowsFollowTheirNeighbourAndStayInsideTheBand) {
  WORD detail = Block(0, 1);
  WORD line = AddLine(detail);
  WORD first = AddField(line, 500, 1000, "'A'", true);
  RpxFieldCreate c{};
  c.line = line;
  c.previous = first;
  c.x = -1;
  c.width = 800;
  c.align = -1;
  c.expr = Expr("'B'");
  WORD second = static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  ASSERT_NE(second, 0);
  WORD wide = AddField(line, 4000, 30000, "'C'", true);
  Rebuild();
  HWND band = Band(0, 1);
  RECT a, b, w, client;
  GetWindowRect(GetDlgItem(band, first), &a);
  GetWindowRect(GetDlgItem(band, second), &b);
  GetWindowRect(GetDlgItem(band, wide), &w);
  GetClientRect(band, &client);
  EXPECT_EQ(b.left, a.right);
  POINT right{w.right, w.top};
  ScreenToClient(band, &right);
  EXPECT_EQ(right.x, client.right - 5);
}

// With the line tool a click in the upper half of a line puts the new line above it,
// in the lower half below it; the first line's upper half inserts at the block's start.
TEST_F(CanvasTest, TheLineToolInsertsAboveOrBelowTheLineClicked) {
  WORD detail = Block(0, 1);
  WORD first = AddLine(detail);
  AddField(first, 0, 1000, "'erste'", true);
  Rebuild();
  Send(RDXM_SELECTTOOL, RDXTOOL_LINE);
  HWND band = Band(0, 1);
  DWORD size = 0;
  SendEngine(RPXM_GETOBJECTPIXELS, first, &size);
  int height = HIWORD(size);
  // The first line's number within the block, after each click.
  struct Case {
    int y;
    WORD number;
  } cases[] = {{1, 2}, {height - 2, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y);
    int top = static_cast<SHORT>(SendEngine(RPXM_GETLINETOP, first));
    automation::ClickWindow(band, 1500 / 15, top + k.y);
    automation::RunUntilIdle();
    RpxLineInfo info{};
    SendEngine(RPXM_GETLINEINFO, first, &info);
    EXPECT_EQ(info.number, k.number);
  }
  RpxBlockInfo b{};
  SendEngine(RPXM_GETBLOCKINFO, detail, &b);
  EXPECT_EQ(b.lines, 4);  // the sample's own line, the first and two new ones
}

// A click at x = 3 or at column width + 4 lies outside the editable column; 4 and
// column width + 3 lie inside.
TEST_F(CanvasTest, TheEditableColumnHasExactEdges) {
  WORD detail = Block(0, 1);
  AddLine(detail);
  Rebuild();
  HWND band = Band(0, 1);
  BandRecord* b = RdxLockBand(band);
  ASSERT_NE(b, nullptr);
  int width = b->columnWidthUsed;
  EXPECT_FALSE(RdxBandPointInside(b, 3));
  EXPECT_TRUE(RdxBandPointInside(b, 4));
  EXPECT_TRUE(RdxBandPointInside(b, width + 3));
  EXPECT_FALSE(RdxBandPointInside(b, width + 4));
  RdxUnlockBand(band);
}

// A designed report as the canvas shows it at actual size and fitted to the window:
// captions, bands with their line cells, fields and background texts with borders,
// a collapsed block and a two-column detail whose second column is hatched.
TEST_F(CanvasTest, ADesignedReportLooksAsItsReferenceAtTwoZooms) {
  SendEngine(RPXM_SETCOLUMNS, 2);
  SendEngine(RPXM_SETCOLUMNGAP, 250);
  WORD header = Block(9, 0), pageHeader = Block(10, 0), detail = Block(0, 1), footer = Block(9, 2);
  WORD title = AddLine(header);
  AddField(title, 0, 3000, "'Umsatzbericht'", true);
  WORD heads = AddLine(pageHeader);
  AddField(heads, 0, 1200, "'Kunde'", true);
  AddField(heads, 1500, 1200, "'Betrag'", true);
  WORD borders[4] = {1, 1, 1, 2};
  SendEngine(RPXM_SETLINERECT, heads, borders);
  WORD row = AddLine(detail);
  WORD amount = AddField(row, 0, 1200, "1 + 2");
  AddField(row, 1500, 1000, "''", true);
  WORD fieldBorders[4] = {1, 0, 1, 1};
  SendEngine(RPXM_SETLINERECT, amount, fieldBorders);
  AddLine(footer);
  Inst()->viewFlags |= RDXV_BLOCKGAPS;
  Rebuild();
  Send(RDXM_SHOWBLOCK, footer, 1);
  automation::RunUntilIdle();
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(Canvas()), "report/designer/tests/canvas_ref", "actual_size");

  RdxFitPage(Inst());
  automation::RunUntilIdle();
  EXPECT_EQ(Inst()->zoomMode, 37);
  EXPECT_LT(Inst()->zoom[0], Inst()->zoom[1]);
  orvek_test::ExpectMatchesReference(orvek_test::ClientImage(Canvas()), "report/designer/tests/canvas_ref", "fit_page");
}

// Scroll steps of the design view, in report units, and the view moving with them.
TEST_F(CanvasTest, ScrollStepsMoveTheViewWithinItsRange) {
  WORD detail = Block(0, 1);
  AddLine(detail);
  Rebuild();
  HWND canvas = Canvas();
  HWND caption = Caption(detail);
  int lineUnits = RPXGETSCREENINCHES(static_cast<SHORT>(RdxLibrary().systemLineHeight), TRUE);
  struct Case {
    UINT message, code;
    int thumb;
    LONG x, y;  // the position afterwards
  } cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 0, lineUnits},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 0, 1000},  // first to the top margin
      {WM_VSCROLL, SB_THUMBPOSITION, 5000, 0, 5000},
      {WM_VSCROLL, SB_BOTTOM, 0, 0, 20000},
      {WM_VSCROLL, SB_LINEDOWN, 0, 0, 20000},  // clamped at the end
      {WM_VSCROLL, SB_TOP, 0, 0, 0},
      {WM_VSCROLL, SB_LINEUP, 0, 0, 0},
      {WM_HSCROLL, SB_LINEDOWN, 0, 250, 0},
      {WM_HSCROLL, SB_PAGEUP, 0, 0, 0},  // left of the margin + 250: to the minimum
      {WM_HSCROLL, SB_PAGEDOWN, 0, 1250, 0},  // first to the left margin
  };
  LONG top = InCanvas(caption).top;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "code " << k.code);
    LONG before = Inst()->scroll.y;
    SendMessage(canvas, k.message, k.code, MAKELPARAM(k.thumb, 0));
    EXPECT_EQ(Inst()->scroll.x, k.x);
    EXPECT_EQ(Inst()->scroll.y, k.y);
    EXPECT_EQ(GetScrollPos(canvas, k.message == WM_VSCROLL ? SB_VERT : SB_HORZ), k.message == WM_VSCROLL ? k.y : k.x);
    if (k.message == WM_VSCROLL) {
      top -= RPXGETSCREENPIXELS(static_cast<SHORT>(k.y), TRUE) - RPXGETSCREENPIXELS(static_cast<SHORT>(before), TRUE);
      EXPECT_EQ(InCanvas(caption).top, top);
    }
  }
}

TEST(CanvasTextRules, QuotesOfBackgroundTexts) {
  struct Case {
    const char* typed;
    const char* literal;
  } cases[] = {
      {"It's", "'It''s'"},
      {"", "''"},
      {"''", "''''''"},
      // Seven quotes are doubled like any other number, so the literal still parses.
      {"'''''''", "''''''''''''''''"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    char literal[64] = {}, back[64] = {};
    RdxQuoteText(k.typed, literal, sizeof literal);
    EXPECT_STREQ(literal, k.literal);
    RdxUnquoteText(literal, back, sizeof back);
    EXPECT_STREQ(back, k.typed);
  }
}

TEST(CanvasTextRules, LongCaptionsKeepTheirStartAndEnd) {
  auto width = [](const char*, int n) { return 6 * n; };  // 6 pixels a character
  struct Case {
    const char* text;
    int room;
    const char* shown;
  } cases[] = {
      {" Detail ", 100, " Detail "},
      {" Gruppenkopf 1: Kundennummer und Name ", 150, " Gruppenkopf 1: ... Name "},
      {" Ohne Doppelpunkt aber lang ", 60, "...r lang "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string shown = RdxShortenCaption(k.text, k.room, width);
    EXPECT_EQ(shown, k.shown);
    EXPECT_LE(width(shown.c_str(), static_cast<int>(shown.size())), k.room);
  }
}

}  // namespace
}  // namespace designer_test
