// Lines, their layout, fields and field fonts, driven through engine messages:
// geometry in tables (heights and widths from the device's own measuring fonts,
// on the PDF printer and on the display), notifications as message sequences,
// and the memory of deleted lines and fields given back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "report/engine/model/rpx_sub_heap.h"
#include "platform/exprlib/exprlib.h"
#include "platform/objlib/objlib.h"
#include "platform/win/automation.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

constexpr DWORD kNoColor = 0x80000000;
constexpr int kBuilderText = 102;  // the text field of the expression builder

LOGFONT Font(const char* face, SHORT hundredthsOfPoint, SHORT weight = 400, BYTE italic = 0) {
  LOGFONT lf{};
  lf.lfHeight = hundredthsOfPoint;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

class LinesTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  WORD Detail() { return Instance()->bands[RPXLEVEL_DETAIL].detail; }
  WORD PageHeader() { return Instance()->bands[RPXLEVEL_PAGE].header; }
  HEXPRCTX Context() { return WordToHandle<HEXPRCTX>(Instance()->exprContext); }

  WORD Parse(const char* text, const char* name = "") {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, name, &error, &type));
  }
  WORD CreateLine(WORD block, WORD previous = 0, WORD breakMode = 0, WORD suppress = 0, WORD atEnd = 0) {
    RpxLineCreate c{block, previous, breakMode, suppress, atEnd};
    return static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
  }
  WORD CreateField(WORD line, WORD previous, SHORT x, SHORT width, WORD expr = 0, SHORT align = 0,
                   const char* format = "") {
    RpxFieldCreate c{line, previous, x, width, align, expr, "", 0, 0, {}, 0};
    std::memcpy(c.format, format, std::min(std::strlen(format), sizeof c.format));
    return static_cast<WORD>(Send(RPXM_CREATEFIELD, 0, &c));
  }
  RpxLineInfo LineInfo(WORD line) {
    RpxLineInfo info{};
    EXPECT_EQ(Send(RPXM_GETLINEINFO, line, &info), 1);
    return info;
  }
  RpxFieldInfo FieldInfo(WORD field) {
    RpxFieldInfo info{};
    EXPECT_EQ(Send(RPXM_GETFIELDINFO, field, &info), 1);
    return info;
  }
  WORD FirstLine(WORD block) { return BlockInfo(block).firstLine; }
  LONG W1() { return RpxBorderUnit(); }
};

// ---- Lines ----

TEST_F(LinesTest, CreatingLinesStacksThemAndAnnouncesTheBlock) {
  NewReport();
  WORD block = Detail();
  WORD first = FirstLine(block);  // the default bands' detail line
  ASSERT_NE(first, 0);
  WORD h = Instance()->lineHeight;
  EXPECT_EQ(h, 160);  // the default font on the PDF printer
  WORD second = CreateLine(block, first, 1);
  ASSERT_NE(second, 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{second, RPXN_CREATED, RPXK_LINE, Pair(block, 2), 0},
                                           {block, RPXN_CHANGED, RPXK_BLOCK, Pair(RPXBLOCK_DETAIL, 0), 0}}));
  RpxLineInfo a = LineInfo(first), b = LineInfo(second);
  EXPECT_EQ(a.previous, 0);
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.next, second);
  EXPECT_EQ(b.previous, first);
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.top, h);
  EXPECT_EQ(b.breakMode, 1);
  EXPECT_EQ(BlockInfo(block).linesHeight, 2 * h);
  EXPECT_EQ(BlockInfo(block).lines, 2);
  // Refusals: not a block, a previous line of another block.
  EXPECT_EQ(CreateLine(first), 0);
  EXPECT_EQ(CreateLine(PageHeader(), first), 0);
}

TEST_F(LinesTest, FlagsAndBreakModesOfTheCreateRecord) {
  NewReport();
  // A page-level line takes none of them.
  WORD page = CreateLine(PageHeader(), 0, 2, 1, 1);
  RpxLineInfo p = LineInfo(page);
  EXPECT_EQ(p.breakMode, 0);
  EXPECT_EQ(p.suppressEmpty, 0);
  EXPECT_EQ(p.atEnd, 0);
  // Elsewhere they are taken, and a line's break mode clears its block's.
  WORD header = Instance()->bands[RPXLEVEL_REPORT].header;
  Send(RPXM_SETBREAKMODE, header, 1);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, header), 1);
  WORD line = CreateLine(header, 0, 2, 3, 1);
  RpxLineInfo l = LineInfo(line);
  EXPECT_EQ(l.breakMode, 2);
  EXPECT_EQ(l.suppressEmpty, 1);
  EXPECT_EQ(l.atEnd, 1);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, header), 0);

  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETLINESUPPRESS, line, 0), 1);
  EXPECT_EQ(Send(RPXM_SETLINEFLAG8, line, 5), 0);  // the previous bit
  EXPECT_EQ(Send(RPXM_GETLINEFLAG8, line), 1);
  EXPECT_EQ(Send(RPXM_SETLINEFLAG8, line, 0), 1);
  DWORD d = Pair(header, 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{line, RPXN_CHANGED, RPXK_LINE, d, 0},
                                           {line, RPXN_CHANGED, RPXK_LINE, d, 0},
                                           {line, RPXN_CHANGED, RPXK_LINE, d, 0}}));
  EXPECT_EQ(LineInfo(line).suppressEmpty, 0);
  // Break modes: larger ones refused, the same one answered, a new one clears the block's and level's.
  EXPECT_EQ(Send(RPXM_SETLINEBREAK, line, 3), 0);
  EXPECT_EQ(Send(RPXM_SETLINEBREAK, line, 2), 2);
  WORD group = CreateLevelBlocks(1);
  Send(RPXM_SETBREAKMODE, group, 1);
  ASSERT_EQ(Send(RPXM_GETBREAKMODE, group), 1);
  WORD inGroup = CreateLine(Instance()->bands[1].header);
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_SETLINEBREAK, inGroup, 1), 1);
  EXPECT_EQ(Send(RPXM_GETBREAKMODE, group), 0);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Send(RPXM_SETLINEBREAK, header, 1), 0);  // not a line
}

TEST_F(LinesTest, BordersAndColoursOfLinesAndFields) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD field = CreateField(line, 0, 100, 1000);
  Recorded().clear();
  WORD bad[4] = {0, 3, 0, 0};
  EXPECT_EQ(Send(RPXM_SETLINERECT, line, bad), 0);
  WORD borders[4] = {1, 2, 1, 1};
  EXPECT_EQ(Send(RPXM_SETLINERECT, line, borders), 1);
  WORD back[4] = {};
  EXPECT_EQ(Send(RPXM_GETLINERECT, line, back), 1);
  EXPECT_EQ(std::memcmp(back, borders, sizeof back), 0);
  // The line grows by its top and bottom borders.
  EXPECT_EQ(LineInfo(line).height, 160 + 3 * W1() + W1());
  DWORD d = Pair(Detail(), line);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{line, RPXN_CHANGED, RPXK_LINE, Pair(Detail(), 1), 0},
                                           {field, RPXN_CHANGED, RPXK_FIELD, d, 68}}));
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETLINERECT, line, borders), 1);  // unchanged: nothing sent
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(Send(RPXM_SETLINERECT, field, borders), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{field, RPXN_CHANGED, RPXK_FIELD, d, 196}}));

  struct ColorCase {
    WORD id;
    UINT set, get;
    DWORD initial, value;
    LRESULT answer;  // of the first set
  };
  const ColorCase cases[] = {
      {line, RPXM_SETBACKCOLOR, RPXM_GETBACKCOLOR, kNoColor, 0x00FF00, static_cast<LRESULT>(kNoColor)},
      {line, RPXM_SETFRAMECOLOR, RPXM_GETFRAMECOLOR, 0, 0x0000FF, 0},
      {line, RPXM_SETTEXTCOLOR, RPXM_GETTEXTCOLOR, 0, 0x123456, 0},  // lines have no text colour
      {field, RPXM_SETBACKCOLOR, RPXM_GETBACKCOLOR, kNoColor, 0xFFFFFF, static_cast<LRESULT>(kNoColor)},
      {field, RPXM_SETFRAMECOLOR, RPXM_GETFRAMECOLOR, 0, 0x00FF00, 0},
      {field, RPXM_SETTEXTCOLOR, RPXM_GETTEXTCOLOR, 0, 0x0000FF, 0},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.id == line ? "line" : "field");
    SCOPED_TRACE(c.set);
    EXPECT_EQ(static_cast<DWORD>(Send(c.get, c.id)), c.initial);
    Recorded().clear();
    EXPECT_EQ(Send(c.set, c.id, static_cast<LPARAM>(c.value)), c.answer);
    if (c.set == RPXM_SETTEXTCOLOR && c.id == line) {
      EXPECT_TRUE(Recorded().empty());
      continue;
    }
    EXPECT_EQ(static_cast<DWORD>(Send(c.get, c.id)), c.value);
    WORD property = static_cast<WORD>((c.set - RPXM_SETBACKCOLOR) / 2 + 1);
    EXPECT_EQ(Recorded(), (std::vector<Event>{{c.id, RPXN_PROPCHANGED, c.id == line ? WORD{RPXK_LINE} : WORD{RPXK_FIELD},
                                               property, 0}}));
    Recorded().clear();
    EXPECT_EQ(Send(c.set, c.id, static_cast<LPARAM>(c.value)), 0);  // the same value again
    EXPECT_TRUE(Recorded().empty());
  }
  // The brush and pens of a colour come from the caches.
  EXPECT_EQ(RpxFindPen(0x0000FF), RpxRecord<BlockLine>(Instance(), line, RPXK_LINE)->framePen);
  EXPECT_EQ(Send(RPXM_SETBACKCOLOR, Detail(), 1), 0);  // a block has none
}

TEST_F(LinesTest, DeletingTheMiddleLineMovesTheThirdUp) {
  NewReport();
  WORD block = Detail();
  WORD first = FirstLine(block);
  WORD second = CreateLine(block, first);
  WORD third = CreateLine(block, second);
  Send(RPXM_SETMINHEIGHT, second, 400);
  WORD a = CreateField(third, 0, 0, 500), b = CreateField(third, a, 600, 500);
  EXPECT_EQ(LineInfo(third).top, 560);
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_DELETEOBJECT, second), 0);
  EXPECT_EQ(LineInfo(third).top, 160);
  EXPECT_EQ(LineInfo(third).number, 2);
  EXPECT_EQ(LineInfo(first).next, third);
  DWORD d = Pair(block, third);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{second, RPXN_DELETED, RPXK_LINE, Pair(block, 2), 0},
                                           {a, RPXN_CHANGED, RPXK_FIELD, d, 4},
                                           {b, RPXN_CHANGED, RPXK_FIELD, d, 4},
                                           {block, RPXN_CHANGED, RPXK_BLOCK, Pair(RPXBLOCK_DETAIL, 0), 0}}));
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(BlockInfo(block).linesHeight, 320 + 0);
}

// ---- Layout ----

struct LayoutCase {
  bool display;
  LOGFONT lf;
  WORD lineHeight;  // thousandths of an inch
  SHORT width;      // of the automatic-width field showing kText
};
const char kText[] = "'Umsatz 1996: 12.345,67 DM'";

TEST_F(LinesTest, LineHeightsAndFieldWidthsFollowTheDevicesFonts) {
  // The numbers of the measuring fonts (see the output tests): page formatting relies on them.
  const LayoutCase cases[] = {
      {false, Font("Arial", 1000), 160, 1760},
      {false, Font("Arial", 800), 128, 1428},
      {false, Font("Arial", 1200, 700), 192, 2163},
      {false, Font("Times New Roman", 1000), 160, 1629},
      {false, Font("Times New Roman", 1400, 400, 1), 222, 2254},
      {false, Font("Courier New", 1000), 157, 2075},
      {true, Font("Arial", 1000), 156, 1734},
      {true, Font("Times New Roman", 1400, 400, 1), 229, 2374},
      {true, Font("Courier New", 1000), 157, 2075},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.lf.lfFaceName) + " " + std::to_string(c.lf.lfHeight) + (c.display ? " display" : " pdf"));
    NewReport();
    if (c.display) RpxUseDisplayDevice(Instance());
    WORD line = FirstLine(Detail());
    WORD field = CreateField(line, 0, 250, -1, Parse(kText));
    LOGFONT lf = c.lf;
    ASSERT_EQ(Send(RPXM_SETFIELDFONT, field, &lf), 1);
    RpxFieldInfo f = FieldInfo(field);
    EXPECT_EQ(f.left, 250);
    EXPECT_EQ(f.right - f.left, c.width);
    EXPECT_EQ(f.bottom - f.top, c.lineHeight);
    RpxLineInfo l = LineInfo(line);
    EXPECT_EQ(l.height, c.lineHeight);
    const FieldBody* body = RpxField(Instance(), field);
    EXPECT_EQ(f.top, body->leading);  // the external leading lies above the text
    EXPECT_EQ(l.baseline, body->ascent + body->leading);
    DWORD size = 0;
    ASSERT_EQ(Send(RPXM_GETOBJECTSIZE, line, &size), 1);
    EXPECT_EQ(size, Pair(6500, c.lineHeight));
    Send(RPXM_DELETEOBJECT, Instance()->reportId);
  }
}

TEST_F(LinesTest, FieldsShareOneBaseline) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD small = CreateField(line, 0, 0, 1000, Parse("'a'"));
  WORD large = CreateField(line, small, 1500, 1000, Parse("'b'"));
  LOGFONT ten = Font("Arial", 1000), twenty = Font("Arial", 2000);
  Send(RPXM_SETFIELDFONT, small, &ten);
  Send(RPXM_SETFIELDFONT, large, &twenty);
  const FieldBody* s = RpxField(Instance(), small);
  const FieldBody* g = RpxField(Instance(), large);
  ASSERT_GT(g->ascent, s->ascent);
  RpxLineInfo l = LineInfo(line);
  EXPECT_EQ(l.baseline, g->ascent + g->leading);
  EXPECT_EQ(FieldInfo(large).top, g->leading);
  EXPECT_EQ(FieldInfo(small).top, l.baseline - s->ascent);
  EXPECT_EQ(FieldInfo(small).top + s->ascent, FieldInfo(large).top + g->ascent);
  EXPECT_EQ(l.height, g->ascent + g->descent + g->leading);
  // A minimum height above it raises the line and moves the baseline down by the difference.
  Send(RPXM_SETMINHEIGHT, line, l.height + 100);
  EXPECT_EQ(LineInfo(line).height, l.height + 100);
  EXPECT_EQ(LineInfo(line).baseline, l.baseline + 100);
  EXPECT_EQ(FieldInfo(small).top + s->ascent, l.baseline + 100);
}

TEST_F(LinesTest, WidthsOfAutomaticAndChainedFields) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD empty = CreateField(line, 0, 0, -1);
  EXPECT_EQ(FieldInfo(empty).right, 500);  // no expression
  WORD text = CreateField(line, empty, 1000, -1, Parse(kText));
  WORD borders[4] = {1, 0, 2, 0};
  Send(RPXM_SETLINERECT, text, borders);
  EXPECT_EQ(FieldInfo(text).right - FieldInfo(text).left, W1() + 3 * W1() + 1760);
  // A chained field starts where the one before it ends, and moves with it.
  WORD chained = CreateField(line, text, -1, 300);
  EXPECT_EQ(FieldInfo(chained).left, FieldInfo(text).right);
  EXPECT_EQ(Send(RPXM_GETROOMRIGHT, text), -1);  // its own width value: the next field follows it
  RpxFieldInfo c = FieldInfo(chained);
  EXPECT_EQ(Send(RPXM_GETROOMRIGHT, chained), Instance()->columnWidth - c.left);
  EXPECT_EQ(Send(RPXM_GETROOMRIGHT, empty), 1000);
  // A text wider than the block is cut to the block's width.
  std::string wide = "'" + std::string(400, 'W') + "'";
  WORD cut = CreateField(CreateLine(Detail(), line), 0, 0, -1, Parse(wide.c_str()));
  EXPECT_EQ(FieldInfo(cut).right, 6500);
  // An automatic-width field before a chained one shows its text with a blank after it.
  char shown[64] = {};
  RpxFieldInfo info{};
  info.text = shown;
  info.textSize = sizeof shown;
  Send(RPXM_GETFIELDINFO, text, &info);
  EXPECT_STREQ(shown, "Umsatz 1996: 12.345,67 DM ");
  info.textSize = 5;
  Send(RPXM_GETFIELDINFO, text, &info);
  EXPECT_STREQ(shown, "Umsa");
}

// A text constant shows without its quotes, a doubled quote once; a text input and a
// formula show their text as it stands.
TEST_F(LinesTest, AFieldShowsAConstantUnquotedAndAnInputByItsName) {
  NewReport();
  RpxInputCreate input{0, RPXTYPE_STRING, 0, "LASTNAME"};
  ASSERT_NE(Send(RPXM_ADDINPUT, 0, &input), 0);
  struct Case {
    const char* expr;
    const char* shown;
  } cases[] = {{"'Umsatz'", "Umsatz"}, {"'it''s'", "it's"}, {"LASTNAME", "LASTNAME"},
               {"LASTNAME || 'x'", "LASTNAME || 'x'"}};
  WORD line = FirstLine(Detail());
  for (const Case& c : cases) {
    WORD field = CreateField(line, 0, 0, 1000, Parse(c.expr));
    ASSERT_NE(field, 0) << c.expr;
    char shown[64] = {};
    RpxFieldInfo info{};
    info.text = shown;
    info.textSize = sizeof shown;
    Send(RPXM_GETFIELDINFO, field, &info);
    EXPECT_STREQ(shown, c.shown) << c.expr;
  }
}

TEST_F(LinesTest, PixelHeightsOfLinesAddUpWithoutGaps) {
  NewReport();
  WORD block = Detail();
  WORD first = FirstLine(block);
  WORD second = CreateLine(block, first), third = CreateLine(block, second);
  for (WORD l : {first, second, third}) Send(RPXM_SETMINHEIGHT, l, 167);
  struct Case {
    WORD line;
    DWORD pixels;
    LRESULT top;
  };
  const Case cases[] = {{first, Pair(624, 16), 0}, {second, Pair(624, 16), 16}, {third, Pair(624, 16), 32}};
  for (const Case& c : cases) {
    DWORD size = 0;
    ASSERT_EQ(Send(RPXM_GETOBJECTPIXELS, c.line, &size), 1);
    EXPECT_EQ(size, c.pixels);
    EXPECT_EQ(Send(RPXM_GETLINETOP, c.line), c.top);
  }
  DWORD size = 0;
  ASSERT_EQ(Send(RPXM_GETOBJECTPIXELS, block, &size), 1);
  EXPECT_EQ(size, Pair(624, 48));
  ASSERT_EQ(Send(RPXM_GETOBJECTSIZE, block, &size), 1);
  EXPECT_EQ(size, Pair(6500, 501));
  EXPECT_EQ(Send(RPXM_GETOBJECTSIZE, Instance()->reportId, &size), 0);
  EXPECT_EQ(Send(RPXM_GETOBJECTSIZE, block), 0);
}

// ---- Fields ----

TEST_F(LinesTest, AlignmentFollowsTheReportsDefault) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD right = CreateField(line, 0, 0, 1000, 0, 2);
  EXPECT_EQ(FieldInfo(right).align, 2);
  WORD next = CreateField(line, right, 1500, 1000, 0, -1);
  EXPECT_EQ(FieldInfo(next).align, 2);
  // An automatic-width single-line field is left aligned whatever was asked.
  WORD automatic = CreateField(line, next, 3000, -1, Parse("'x'"), 1);
  EXPECT_EQ(FieldInfo(automatic).align, 0);
  // Aligning it fixes its width at the present width.
  RpxFieldInfo before = FieldInfo(automatic);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDALIGN, automatic, 1), 1);
  EXPECT_EQ(FieldInfo(automatic).width, before.right - before.left);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{automatic, RPXN_CHANGED, RPXK_FIELD, Pair(Detail(), line), 65}}));
  EXPECT_EQ(Send(RPXM_GETDEFAULTALIGN), 1);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDALIGN, automatic, 1), 1);  // unchanged
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(Send(RPXM_SETFIELDALIGN, automatic, 3), 0);
}

TEST_F(LinesTest, ChainsOfFields) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD a = CreateField(line, 0, 400, 500);
  WORD b = CreateField(line, a, -1, 300);
  WORD c = CreateField(line, b, 2000, 300);
  EXPECT_EQ(Send(RPXM_GETLINKEDFIELDS, c), 0);  // alone
  LRESULT linked = Send(RPXM_GETLINKEDFIELDS, b);
  ASSERT_EQ(HIWORD(linked), 2);
  auto block = WordToHandle<HGLOBAL>(LOWORD(linked));
  auto* ids = static_cast<WORD*>(GlobalLock(block));
  EXPECT_EQ((std::vector<WORD>{ids[0], ids[1], ids[2]}), (std::vector<WORD>{a, b, 0}));
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_EQ(Send(RPXM_GETPREVFIELD, b), a);
  EXPECT_EQ(Send(RPXM_GETPREVFIELD, a), 0);
  EXPECT_EQ(static_cast<DWORD>(Send(RPXM_GETFIELDLINE, c)), Pair(Detail(), line));

  // Moving c behind a chains it there; b, chained to a, now follows c.
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_MOVEFIELD, 0, MAKELONG(a, c)), 1);
  EXPECT_EQ(FieldInfo(a).next, c);
  EXPECT_EQ(FieldInfo(c).next, b);
  EXPECT_EQ(FieldInfo(c).x, -1);
  EXPECT_EQ(FieldInfo(c).left, 900);
  EXPECT_EQ(FieldInfo(b).left, 1200);
  DWORD d = Pair(Detail(), line);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{a, RPXN_CHANGED, RPXK_FIELD, d, 100},
                                           {c, RPXN_CHANGED, RPXK_FIELD, d, 100},
                                           {b, RPXN_CHANGED, RPXK_FIELD, d, 100}}));
  WORD other = CreateField(CreateLine(Detail(), line), 0, 0, 100);
  EXPECT_EQ(Send(RPXM_MOVEFIELD, 0, MAKELONG(a, other)), 0);  // two lines
  EXPECT_EQ(Send(RPXM_MOVEFIELD, 0, MAKELONG(a, a)), 0);

  // Deleting the head of a chained run leaves the next field in place.
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, a), 0);
  EXPECT_EQ(FieldInfo(c).x, 400);
  EXPECT_EQ(FieldInfo(c).left, 400);
  EXPECT_EQ(LineInfo(line).fields, 2);
}

TEST_F(LinesTest, WrapFlagsAndFormatTexts) {
  NewReport();
  WORD page = CreateField(CreateLine(PageHeader()), 0, 0, 1000);
  EXPECT_EQ(Send(RPXM_SETFIELDWRAP, page, 3), 1);
  EXPECT_EQ(FieldInfo(page).wrap, 0);  // never on the page level
  WORD line = FirstLine(Detail());
  WORD f = CreateField(line, 0, 0, 1000);
  EXPECT_EQ(Send(RPXM_SETFIELDWRAP, f, -2), 0);
  EXPECT_EQ(Send(RPXM_SETFIELDWRAP, f, 3), 1);
  EXPECT_EQ(FieldInfo(f).wrap, 3);
  EXPECT_EQ(Send(RPXM_GETFIELDFLAGS, f), 3);  // options A and B are set at creation
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDFLAGS, f, MAKELONG(0, 2)), 1);
  EXPECT_EQ(Send(RPXM_GETFIELDFLAGS, f), 1);
  EXPECT_EQ(Send(RPXM_SETFIELDFLAGS, f, MAKELONG(0, 2)), 1);  // no change, nothing sent
  EXPECT_EQ(Send(RPXM_SETFIELDFLAG20, f, 1), 1);
  EXPECT_EQ(Send(RPXM_GETFIELDFLAG20, f), 1);
  DWORD d = Pair(Detail(), line);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{f, RPXN_CHANGED, RPXK_FIELD, d, 16}, {f, RPXN_CHANGED, RPXK_FIELD, d, 256}}));
  std::string tooLong(64, '9');
  EXPECT_EQ(Send(RPXM_SETFIELDNAME, f, tooLong.c_str()), 0);
  EXPECT_EQ(CreateField(line, f, 0, 100, 0, 0, tooLong.c_str()), 0);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDNAME, f, "#,##0.00"), 1);
  EXPECT_STREQ(FieldInfo(f).format, "#,##0.00");
  EXPECT_EQ(Recorded(), (std::vector<Event>{{f, RPXN_CHANGED, RPXK_FIELD, d, 72}}));
}

TEST_F(LinesTest, ExpressionsOfFields) {
  NewReport();
  WORD line = FirstLine(Detail());
  // A handle that names no expression of the report is refused.
  EXPECT_EQ(CreateField(line, 0, 0, 1000, 0x7777), 0);
  WORD sum = Parse("1 + 2");
  WORD f = CreateField(line, 0, 0, 1000, sum);
  ASSERT_NE(f, 0);
  EXPECT_EQ(Recorded().back(), (Event{f, RPXN_EXPRCHANGED, RPXK_FIELD, sum, 0}));
  EXPECT_EQ(FieldInfo(f).expr, sum);
  EXPECT_EQ(Send(RPXM_SETFIELDEXPR, f, 0x7777), 0);
  EXPECT_EQ(FieldInfo(f).expr, sum);
  // A simple expression sets the flag.
  WORD constant = Parse("'Summe'");
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDEXPR, f, constant), 1);
  RpxFieldInfo info = FieldInfo(f);
  EXPECT_EQ(info.flags & 7, 4);
  // The old expression, made by the engine's parse and used by nothing else, is gone.
  EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(Context(), WordToHandle<HEXPR>(sum)), 0xFFFF);
  DWORD d = Pair(Detail(), line);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{f, RPXN_EXPRCHANGED, RPXK_FIELD, constant, 0},
                                           {f, RPXN_EXPRCHANGED, RPXK_FIELD, sum, 0},
                                           {f, RPXN_CHANGED, RPXK_FIELD, d, 96}}));
  // A named expression stays, and is shown by its name.
  WORD named = Parse("2 * 3", "Twice");
  Send(RPXM_SETFIELDEXPR, f, named);
  char shown[32] = {};
  info.text = shown;
  info.textSize = sizeof shown;
  Send(RPXM_GETFIELDINFO, f, &info);
  EXPECT_STREQ(shown, "Twice()");
  Send(RPXM_SETFIELDEXPR, f, 0);
  EXPECT_NE(XEVGETEXPRESSIONDATATYPE(Context(), WordToHandle<HEXPR>(named)), 0xFFFF);
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, named), 0);
  Send(RPXM_SETFIELDEXPR, f, named);
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, named), 1);
  EXPECT_EQ(Send(RPXM_ISEXPRUSED, named, f), 0);  // only that field uses it
}

// ---- Fonts ----

TEST_F(LinesTest, TheCurrentFontAndFieldFonts) {
  NewReport();
  LOGFONT current{};
  ASSERT_EQ(Send(RPXM_GETDEFAULTFONT, 0, &current), 1);
  EXPECT_STREQ(current.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(current.lfHeight, 1000);
  WORD line = FirstLine(Detail());
  WORD f = CreateField(line, 0, 0, 1000, Parse("'x'"));
  // Completing a font of the current face copies its pitch and character set.
  LOGFONT same = Font("MS Sans Serif", 1200);
  Instance()->currentFont.lfPitchAndFamily = 0x22;
  Instance()->currentFont.lfCharSet = 7;
  ASSERT_EQ(Send(RPXM_COMPLETEFONT, 0, &same), 1);
  EXPECT_EQ(same.lfPitchAndFamily, 0x22);
  EXPECT_EQ(same.lfCharSet, 7);
  EXPECT_EQ(Instance()->currentFont.lfHeight, 1200);

  // The field's own font again: answered, nothing sent, the current font left.
  LOGFONT present = FieldInfo(f).font;
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETFIELDFONT, f, &present), 1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(Instance()->currentFont.lfHeight, 1200);

  // A larger font raises the line: the block, then every field from that line on.
  WORD below = CreateField(CreateLine(Detail(), line), 0, 0, 1000);
  LOGFONT big = Font("Arial", 2400, 700);
  Recorded().clear();
  ASSERT_EQ(Send(RPXM_SETFIELDFONT, f, &big), 1);
  WORD second = LineInfo(line).next;
  EXPECT_EQ(Recorded(), (std::vector<Event>{{Detail(), RPXN_CHANGED, RPXK_BLOCK, Pair(RPXBLOCK_DETAIL, 0), 0},
                                           {f, RPXN_CHANGED, RPXK_FIELD, Pair(Detail(), line), 68},
                                           {below, RPXN_CHANGED, RPXK_FIELD, Pair(Detail(), second), 68},
                                           {f, RPXN_CHANGED, RPXK_FIELD, Pair(Detail(), line), 70}}));
  EXPECT_GT(LineInfo(line).height, 300);
  // The next field gets the font last set.
  ASSERT_EQ(Send(RPXM_GETDEFAULTFONT, 0, &current), 1);
  EXPECT_STREQ(current.lfFaceName, "Arial");
  WORD next = CreateField(line, f, 2000, 1000);
  EXPECT_EQ(FieldInfo(next).font.lfHeight, 2400);
  EXPECT_EQ(FieldInfo(next).font.lfWeight, 700);
  EXPECT_EQ(Send(RPXM_SETFIELDFONT, line, &big), 0);  // not a field
}

TEST_F(LinesTest, ANewDeviceMeasuresTheFieldsAgain) {
  NewReport();
  WORD line = FirstLine(Detail());
  WORD f = CreateField(line, 0, 0, -1, Parse(kText));
  LOGFONT arial = Font("Arial", 1000);
  Send(RPXM_SETFIELDFONT, f, &arial);
  EXPECT_EQ(LineInfo(line).height, 160);
  EXPECT_EQ(FieldInfo(f).right, 1760);
  RpxUseDisplayDevice(Instance());
  EXPECT_EQ(LineInfo(line).height, 156);
  EXPECT_EQ(FieldInfo(f).right, 1734);
  EXPECT_EQ(Instance()->lineHeight, 156);
}

// ---- Memory ----

TEST_F(LinesTest, DeletingLevelsAndReportsReturnsEveryBlockAndCachedObject) {
  ReportInstance* inst = Instance();
  int objects = RpxSubHeapBlockCount(inst->objectHeap);
  int bodies = RpxSubHeapBlockCount(inst->fieldHeap);
  int cached = RpxCachedObjectCount();
  LOGFONT odd = Font("Courier New", 1700, 700, 1);
  for (int round = 0; round < 2; ++round) {
    NewReport();
    WORD group = CreateLevelBlocks(1);
    // Lines and fields on every kind of block, with colours and their own font.
    for (int slot : {RPXLEVEL_DETAIL, 1, RPXLEVEL_REPORT, RPXLEVEL_PAGE}) {
      RpxBandSlot band = inst->bands[slot];
      for (WORD block : {band.header, band.detail, band.footer}) {
        if (!block) continue;
        WORD line = CreateLine(block, RpxLastLine(inst, block));
        ASSERT_NE(line, 0);
        Send(RPXM_SETBACKCOLOR, line, 0x00AA00);
        Send(RPXM_SETFRAMECOLOR, line, 0x0000AA);
        WORD f = CreateField(line, 0, 0, -1, Parse("'text'"));
        ASSERT_NE(f, 0);
        Send(RPXM_SETBACKCOLOR, f, 0x00BB00);
        Send(RPXM_SETFRAMECOLOR, f, 0x0000BB);
        Send(RPXM_SETFIELDFONT, f, &odd);
        CreateField(line, f, -1, 300);
      }
    }
    ASSERT_NE(RpxFindFont(&odd), 0);
    // A group and its blocks' lines and fields go with the level.
    int fields = inst->fieldCount;
    ASSERT_EQ(Send(RPXM_DELETEOBJECT, group), 0);
    EXPECT_EQ(inst->fieldCount, fields - 4);
    if (round == 0) {
      // Lines one by one, then the report.
      WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
      while (WORD first = FirstLine(detail)) ASSERT_EQ(Send(RPXM_DELETEOBJECT, first), 0);
    }
    ASSERT_EQ(Send(RPXM_DELETEOBJECT, inst->reportId), 0);
    EXPECT_EQ(inst->fieldCount, 0);
    EXPECT_EQ(RpxSubHeapBlockCount(inst->objectHeap), objects);
    EXPECT_EQ(RpxSubHeapBlockCount(inst->fieldHeap), bodies);
    EXPECT_EQ(RpxCachedObjectCount(), cached);
    EXPECT_EQ(RpxFindFont(&odd), 0);
  }
}

// ---- Report-level leftovers ----

TEST_F(LinesTest, GridBuilderAndObjectManagerOfTheReport) {
  // Without a report the grid is refused and nothing is marked.
  EXPECT_EQ(Send(RPXM_SETGRID, 0, MAKELONG(1, 2)), 0);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  EXPECT_EQ(Send(RPXM_BUILDEXPR), 0);
  EXPECT_EQ(Send(RPXM_GETOBJCLIENT), 0);
  NewReport();
  EXPECT_EQ(Send(RPXM_SETGRID, 0, MAKELONG(5, 2)), 1);
  EXPECT_EQ(Send(RPXM_GETGRID), MAKELONG(1, 2));

  // The builder makes a named formula in the report's context and invalidates the used marks.
  Instance()->flags |= RPXF_USEDMARKSVALID;
  win::automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    SetDlgItemText(dialog, kBuilderText, "1 + 1");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  WORD built = static_cast<WORD>(Send(RPXM_BUILDEXPR, 0, 0));
  ASSERT_NE(built, 0);
  EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(Context(), WordToHandle<HEXPR>(built)), XEV_NUMBER);
  EXPECT_EQ(Instance()->flags & RPXF_USEDMARKSVALID, 0);
  // Given an expression, the builder edits that one.
  win::automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    SetDlgItemText(dialog, kBuilderText, "'x'");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Send(RPXM_BUILDEXPR, 0, built), built);
  EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(Context(), WordToHandle<HEXPR>(built)), XEV_TEXT);

  // The report is a client of the object manager until it closes; its objects go with it.
  auto client = static_cast<DWORD>(Send(RPXM_GETOBJCLIENT));
  ASSERT_NE(client, 0u);
  const char bytes[] = "some file";
  DWORD object = OBXMCREATEOBJECT(client, bytes, sizeof bytes, 0);
  ASSERT_NE(object, 0u);
  Instance()->objHandled = object;
  Send(RPXM_DELETEOBJECT, Instance()->reportId);
  EXPECT_EQ(Send(RPXM_GETOBJCLIENT), 0);
  EXPECT_EQ(OBXMCREATEOBJECT(client, bytes, sizeof bytes, 0), 0u);
  EXPECT_EQ(Instance()->exprContext, 0);
}

TEST(RectMetricToInches, HundredthsOfAMillimetreBecomeThousandthsOfAnInch) {
  SHORT r[4] = {0, 2540, -2540, 32767};
  RpxRectMetricToInches(r);
  EXPECT_EQ((std::vector<SHORT>{r[0], r[1], r[2], r[3]}), (std::vector<SHORT>{0, 999, -999, 12900}));
}

}  // namespace
