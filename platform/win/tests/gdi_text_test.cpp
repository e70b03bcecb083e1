// Fonts and text: the face mapper, realised metrics on the display and on the
// 600-dpi PDF printer in MM_HIENGLISH, per-character rounding, measuring against
// drawing, ExtTextOut spacing, DrawText and font enumeration.
//
// The metric table pins what pagination depends on: a change in it means every
// stored report would break its lines differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win_gdi.h"

namespace {

class GdiText : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the tests share one configuration directory.
  // The final 1 makes setenv replace a value inherited from the environment.
  static void SetUpTestSuite() {
    std::string tmp = std::getenv("ORVEK_TEST_TMP") ? std::getenv("ORVEK_TEST_TMP") : "/tmp";
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
  }
};

// A positive height asks for a cell height, a negative one for a character height. The caller owns
// the font and must select it out of every DC before deleting it.
HFONT Font(int height, const char* face, int weight = FW_NORMAL) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0, face);
}

// Heights and expected values are in logical units of the DC: pixels on the display, thousandths
// of an inch on the printer.
struct MetricCase {
  bool printer;
  const char* face;
  int height;
  int tm[7];  // height, ascent, descent, internal and external leading, average and maximum width
  int widthA, widthI, extent;  // 'a', 'i', "Hello, World"
};

// Printer values pass through whole pixels. A cell height of 16 is 9.6 pixels, rounded to 10,
// which reads back as 16.7 and so as 17. Ascent and descent are converted separately and need not
// add up to the height: Times New Roman at -200 has 178 + 43 = 221 against 222.
const MetricCase kMetrics[] = {
    {false, "Arial", -8, {9, 7, 2, 1, 0, 4, 9}, 4, 2, 43},
    {false, "Arial", -13, {15, 12, 3, 2, 0, 6, 14}, 7, 3, 70},
    {false, "Arial", 16, {16, 13, 3, 2, 0, 7, 16}, 8, 4, 83},
    {false, "Arial", -139, {155, 126, 29, 16, 5, 61, 152}, 77, 31, 756},
    {false, "Times New Roman", -13, {15, 12, 3, 2, 1, 5, 14}, 6, 4, 70},
    {false, "Times New Roman", 16, {16, 13, 3, 2, 1, 6, 16}, 7, 4, 79},
    {false, "Courier New", -13, {15, 11, 4, 2, 0, 8, 8}, 8, 8, 96},
    {false, "Courier New", -200, {227, 167, 60, 27, 0, 120, 120}, 120, 120, 1440},
    {true, "Arial", -8, {10, 8, 2, 2, 0, 3, 8}, 5, 2, 47},
    {true, "Arial", -139, {155, 125, 30, 17, 5, 62, 152}, 77, 30, 750},
    {true, "Arial", 16, {17, 13, 3, 2, 0, 7, 17}, 8, 5, 88},
    {true, "Times New Roman", -139, {153, 123, 30, 15, 7, 55, 145}, 62, 38, 733},
    {true, "Times New Roman", -200, {222, 178, 43, 22, 8, 80, 210}, 88, 55, 1053},
    {true, "Courier New", -13, {15, 12, 3, 2, 0, 8, 8}, 8, 8, 100},
    {true, "Courier New", -139, {157, 115, 42, 18, 0, 83, 83}, 83, 83, 1000},
};

TEST_F(GdiText, RealisedMetricsOnDisplayAndPrinter) {
  HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC printer = CreateIC("PDF", "Orvek PDF", "FILE:", nullptr);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 600);
  // Font heights are converted through the map mode, so it has to be set before the fonts are
  // selected and measured.
  SetMapMode(printer, MM_HIENGLISH);
  for (const MetricCase& c : kMetrics) {
    HDC dc = c.printer ? printer : display;
    // Height 16 doubles as the switch for bold, so a new row with that height is measured in bold
    // as well.
    HFONT f = Font(c.height, c.face, c.height == 16 ? FW_BOLD : FW_NORMAL);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    int got[7] = {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading,
                  tm.tmAveCharWidth, tm.tmMaxCharWidth};
    std::string what = std::string(c.face) + " " + std::to_string(c.height) + (c.printer ? " printer" : " display");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.tm[i]) << what << " field " << i;
    EXPECT_EQ(tm.tmOverhang, 0) << what;
    int a = 0, i = 0;
    GetCharWidth(dc, 'a', 'a', &a);
    GetCharWidth(dc, 'i', 'i', &i);
    EXPECT_EQ(a, c.widthA) << what;
    EXPECT_EQ(i, c.widthI) << what;
    // The run is summed in pixels before conversion. Courier New at -13 on the printer advances 5
    // pixels, which alone reads as 8, but twelve advances are 60 pixels and read as 100, not 96.
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "Hello, World", 12)), c.extent) << what;
    // A font must not be deleted while a DC still holds it, so the previous one goes back first.
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(display);
  DeleteDC(printer);
}

// The display stays in MM_TEXT, where one unit is one pixel, so the requested height must come
// back exactly, without the rounding seen on the printer.
TEST_F(GdiText, HeightSignChoosesCellOrCharacterHeight) {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  for (int h : {8, 11, 13, 16, 20, 33, 64}) {
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
      TEXTMETRIC tm;
      HFONT cell = Font(h, face);
      HGDIOBJ old = SelectObject(dc, cell);
      GetTextMetrics(dc, &tm);
      EXPECT_EQ(tm.tmHeight, h) << face << " cell " << h;
      SelectObject(dc, old);
      DeleteObject(cell);
      HFONT chr = Font(-h, face);
      SelectObject(dc, chr);
      GetTextMetrics(dc, &tm);
      // Internal leading is the part of the cell beyond the character height: Arial at -13 has a
      // cell of 15 and a leading of 2, which leaves 13.
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h) << face << " character " << h;
      // The strict comparison requires some internal leading from each face, even at 8 pixels.
      EXPECT_GT(tm.tmHeight, h);
      SelectObject(dc, old);
      DeleteObject(chr);
    }
  }
  DeleteDC(dc);
}

// GetCharWidth converts each pixel width by itself, while GetTextExtent converts the pixel sum
// once. A glyph 31 pixels wide reads as 52, and twelve of them would add up to 624, but the string
// is 372 pixels and reads as 620.
TEST_F(GdiText, WidthsRoundPerCharacterExtentsPerString) {
  // Device widths first (MM_TEXT on the printer), then the same font in thousandths.
  HDC dc = CreateIC("PDF", "Orvek PDF", "FILE:", nullptr);
  LOGFONT lf{};
  lf.lfHeight = -56;  // device pixels at 600 dpi
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT dev = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(dc, dev);
  int devWidths[256];
  ASSERT_TRUE(GetCharWidth(dc, 0, 255, devWidths));
  SelectObject(dc, old);
  DeleteObject(dev);
  SetMapMode(dc, MM_HIENGLISH);
  lf.lfHeight = -MulDiv(56, 1000, 600);  // 93 thousandths -> 56 device pixels again
  HFONT log = CreateFontIndirect(&lf);
  SelectObject(dc, log);
  int logWidths[256];
  ASSERT_TRUE(GetCharWidth(dc, 0, 255, logWidths));
  int differing = 0;
  for (int c = 32; c < 256; ++c) {
    EXPECT_EQ(logWidths[c], MulDiv(devWidths[c], 1000, 600)) << c;
    // Repeating one character twelve times multiplies its rounding error, so a difference between
    // the two paths becomes visible.
    std::string s(12, static_cast<char>(c));
    int extent = LOWORD(GetTextExtent(dc, s.data(), 12));
    EXPECT_EQ(extent, MulDiv(12 * devWidths[c], 1000, 600)) << c;
    // Widths divisible by 3 convert exactly, since 3 pixels are 5 units, so some characters agree
    // on both paths. That is why the test asks for at least one difference and not for all.
    if (extent != 12 * logWidths[c]) ++differing;
  }
  EXPECT_GT(differing, 0);  // the two paths are not the same sum
  EXPECT_EQ(GetTextFace(dc, 0, nullptr), 0);
  char face[LF_FACESIZE];
  // The name returned is that of the mapped face, not the requested Arial, and the count of 15
  // leaves out the terminating null.
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), 15);
  EXPECT_STREQ(face, "Liberation Sans");
  SelectObject(dc, old);
  DeleteObject(log);
  DeleteDC(dc);
}

TEST_F(GdiText, WidthOfTheLogfontSetsTheAverageWidth) {
  // Measuring fonts ask for a negative width: its magnitude is the average width.
  HDC dc = CreateIC("PDF", "Orvek PDF", "FILE:", nullptr);
  SetMapMode(dc, MM_HIENGLISH);
  TEXTMETRIC natural, narrow;
  int w0 = 0, w1 = 0;
  HFONT f0 = CreateFont(-139, 0, 0, 0, 400, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  HFONT f1 = CreateFont(-139, -30, 0, 0, 400, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, f0);
  GetTextMetrics(dc, &natural);
  GetCharWidth(dc, 'M', 'M', &w0);
  SelectObject(dc, f1);
  GetTextMetrics(dc, &narrow);
  GetCharWidth(dc, 'M', 'M', &w1);
  EXPECT_EQ(narrow.tmAveCharWidth, 30);
  EXPECT_EQ(narrow.tmHeight, natural.tmHeight);  // only the width changes
  // The metric table gives this font a natural average width of 62, so the glyph should shrink to
  // about 30/62 of its width. A printer pixel is 1.67 units, and the tolerance of 2 absorbs the
  // rounding to whole pixels.
  EXPECT_NEAR(w1, w0 * 30.0 / natural.tmAveCharWidth, 2.0);
  SelectObject(dc, old);
  DeleteObject(f0);
  DeleteObject(f1);
  DeleteDC(dc);
}

TEST_F(GdiText, FaceMapperIsFixed) {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // A known name decides the face whatever its letter case. For an unknown one such as Nonesuch
  // the pitch and family decide: roman gives the serif face, fixed pitch or modern the monospaced
  // one.
  struct Case {
    const char* face;
    BYTE pitchAndFamily;
    const char* mapped;
  } cases[] = {
      {"Arial", 0, "Liberation Sans"},           {"Helv", 0, "Liberation Sans"},
      {"MS Sans Serif", 0, "Liberation Sans"},   {"System", 0, "Liberation Sans"},
      {"Times New Roman", 0, "Liberation Serif"}, {"Tms Rmn", 0, "Liberation Serif"},
      {"Courier New", 0, "Liberation Mono"},     {"COURIER NEW", 0, "Liberation Mono"},
      {"Courier", 0, "Liberation Mono"},         {"Nonesuch", FF_ROMAN, "Liberation Serif"},
      {"Nonesuch", FIXED_PITCH, "Liberation Mono"}, {"Nonesuch", FF_MODERN, "Liberation Mono"},
      {"", FF_SWISS, "Liberation Sans"},         {"Wingdings", FF_DECORATIVE, "Liberation Sans"},
  };
  for (const Case& c : cases) {
    HFONT f = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, c.pitchAndFamily, c.face);
    HGDIOBJ old = SelectObject(dc, f);
    // Zeroed so that a call that writes nothing shows up as an empty name in the comparison.
    char face[LF_FACESIZE] = {};
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, c.mapped) << c.face;
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}

// A white 24-bit canvas for text drawing.
struct Canvas {
  HDC dc;
  HBITMAP bm;
  int w, h;
  // The bitmap is created without initial bits, so its content is undefined until PatBlt whitens
  // it, and PatBlt reaches it only once it is selected into the DC.
  Canvas(int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 24, nullptr);
    SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  // The DC goes first, which releases the bitmap for deletion. Fonts belong to the tests, which
  // select them out before the canvas is destroyed.
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Pixels come row by row from the top, so two canvases compare equal only if they have the same
  // number of pixels.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> v;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
  // Scans columns from the right and stops at the first ink; a blank canvas gives 0.
  int InkRight() const {  // one past the rightmost non-white column
    for (int x = w - 1; x >= 0; --x)
      for (int y = 0; y < h; ++y)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return x + 1;
    return 0;
  }
};

TEST_F(GdiText, DrawingPlacesGlyphsAtTheMeasuredAdvances) {
  const char* text = "Waffle iiii WWW";
  int n = static_cast<int>(std::strlen(text));
  Canvas left(200, 30), right(200, 30);
  HFONT f = Font(-15, "Arial");
  SelectObject(left.dc, f);
  SelectObject(right.dc, f);
  TextOut(left.dc, 0, 0, text, n);
  int width = LOWORD(GetTextExtent(left.dc, text, n));
  // With TA_RIGHT the x coordinate is the right edge of the run, so drawing at the measured width
  // should start the text at 0, as on the left canvas.
  SetTextAlign(right.dc, TA_RIGHT | TA_TOP);
  TextOut(right.dc, width, 0, text, n);
  EXPECT_EQ(left.Pixels(), right.Pixels());  // right alignment reproduces the measured run exactly
  // One extra pixel allows the last glyph's ink to reach slightly past its advance.
  EXPECT_LE(left.InkRight(), width + 1);

  // lpDx places each glyph: "b" after a 40-unit "a" lands where "b" alone at 40 does.
  Canvas spaced(100, 30), single(100, 30);
  SelectObject(spaced.dc, f);
  SelectObject(single.dc, f);
  // The first entry is the distance from the origin of "a" to that of "b"; the second follows the
  // last glyph and moves no ink.
  int dx[2] = {40, 0};
  // Clipping from 30 removes the "a" at the left edge, leaving only the "b" to compare.
  RECT clip{30, 0, 100, 30};
  ExtTextOut(spaced.dc, 0, 0, ETO_CLIPPED, &clip, "ab", 2, dx);
  TextOut(single.dc, 40, 0, "b", 1);
  EXPECT_EQ(spaced.Pixels(), single.Pixels());

  // Opaque background covers the text cell with the background colour.
  Canvas opaque(60, 30);
  SelectObject(opaque.dc, f);
  SetBkColor(opaque.dc, RGB(0, 0, 255));
  SetBkMode(opaque.dc, OPAQUE);
  // A space has no ink, so the blue pixel can only come from the background fill.
  TextOut(opaque.dc, 0, 0, " ", 1);
  EXPECT_EQ(GetPixel(opaque.dc, 1, 1), RGB(0, 0, 255));
  // Drawing again with a red background in transparent mode must leave the earlier blue untouched.
  SetBkMode(opaque.dc, TRANSPARENT);
  SetBkColor(opaque.dc, RGB(255, 0, 0));
  TextOut(opaque.dc, 0, 0, " ", 1);
  EXPECT_EQ(GetPixel(opaque.dc, 1, 1), RGB(0, 0, 255));
  // All five DCs share the font, so each one gets a stock font before it is deleted.
  for (HDC dc : {left.dc, right.dc, spaced.dc, single.dc, opaque.dc}) SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST_F(GdiText, TextAlignAndCurrentPosition) {
  Canvas c(200, 40);
  HFONT f = Font(-15, "Arial");
  SelectObject(c.dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(c.dc, &tm);
  int w = LOWORD(GetTextExtent(c.dc, "Abc", 3));
  // With TA_UPDATECP the coordinates passed to TextOut are ignored: text starts at the current
  // position, which then moves right by the width of the run.
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveTo(c.dc, 10, 5);
  TextOut(c.dc, 0, 0, "Abc", 3);
  // The position packs x in the low word and y in the high word; y stays at 5.
  EXPECT_EQ(GetCurrentPosition(c.dc), static_cast<DWORD>(MAKELONG(10 + w, 5)));
  TextOut(c.dc, 0, 0, "Abc", 3);
  EXPECT_EQ(LOWORD(GetCurrentPosition(c.dc)), 10 + 2 * w);
  // Without explicit stops, tabs fall every eight average widths. "A" ends before the first one,
  // so "b" starts there.
  EXPECT_EQ(GetTabbedTextExtent(c.dc, "A\tb", 3, 0, nullptr) & 0xFFFF,
            static_cast<DWORD>(8 * tm.tmAveCharWidth + LOWORD(GetTextExtent(c.dc, "b", 1))));
  int stops[2] = {50, 120};
  // The first tab moves "b" to 50 and the second moves "c" to 120, so only the width of "c" is
  // added to the last stop.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(c.dc, "A\tb\tc", 5, 2, stops)), 120 + LOWORD(GetTextExtent(c.dc, "c", 1)));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST_F(GdiText, DrawTextBreaksWordsAndHandlesPrefixes) {
  Canvas c(300, 200);
  HFONT f = Font(-13, "Arial");
  SelectObject(c.dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(c.dc, &tm);
  int word = std::max(LOWORD(GetTextExtent(c.dc, "alpha", 5)), LOWORD(GetTextExtent(c.dc, "gamma", 5)));
  // Five units of slack hold one word but not a space and a second word, so each word gets its own
  // line.
  RECT r{0, 0, static_cast<SHORT>(word + 5), 0};
  // DT_CALCRECT draws nothing; it writes the needed size into the rectangle, whose bottom may
  // therefore start at 0.
  int h = DrawText(c.dc, "alpha beta gamma", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 3 * tm.tmHeight);
  EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
  EXPECT_LE(r.right, word + 5);
  RECT one{0, 0, 300, 0};
  // Each measuring call overwrites the right edge, so the same rectangle serves all three prefix
  // cases.
  DrawText(c.dc, "&File", -1, &one, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(one.right, LOWORD(GetTextExtent(c.dc, "File", 4)));
  DrawText(c.dc, "a&&b", -1, &one, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(one.right, LOWORD(GetTextExtent(c.dc, "a&b", 3)));
  DrawText(c.dc, "a&&b", -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(one.right, LOWORD(GetTextExtent(c.dc, "a&&b", 4)));
  RECT two{0, 0, 300, 0};
  // A carriage return with its line feed counts as one break; counting them apart would give four
  // lines.
  EXPECT_EQ(DrawText(c.dc, "one\r\ntwo\nthree", -1, &two, DT_CALCRECT), 3 * tm.tmHeight);

  // Right-aligned and vertically centred single line; the mnemonic is underlined.
  RECT box{0, 0, 100, 40};
  DrawText(c.dc, "&X", -1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  int xw = LOWORD(GetTextExtent(c.dc, "X", 1));
  int top = (40 - tm.tmHeight) / 2;
  // The "X" ends at 100, so this column is its middle. With the table's height of 15 and ascent of
  // 12, top is 12 and the underline lies in row 25, just below the baseline.
  EXPECT_EQ(GetPixel(c.dc, 100 - xw / 2, top + tm.tmAscent + 1), 0u);  // underline
  // Two pixels left of the "X" the same row is still white, so the underline is no wider than its
  // letter.
  EXPECT_EQ(GetPixel(c.dc, 100 - xw - 2, top + tm.tmAscent + 1), RGB(255, 255, 255));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// The data argument carries a pointer to the caller's vector, which must outlive the enumeration.
// Returning 1 continues it; 0 would stop it.
int CALLBACK CollectFace(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
  auto* v = reinterpret_cast<std::vector<std::pair<std::string, int>>*>(data);
  v->push_back({lf->lfFaceName, type});
  EXPECT_GT(tm->tmHeight, 0);
  return 1;
}

TEST_F(GdiText, EnumFontsListsMappedFacesAndAliasesPerDevice) {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  std::vector<std::pair<std::string, int>> faces;
  EnumFonts(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  auto has = [&](const char* f) {
    for (auto& p : faces)
      if (p.first == f) return true;
    return false;
  };
  for (const char* f : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Arial", "Times New Roman",
                        "Courier New", "MS Sans Serif"})
    EXPECT_TRUE(has(f)) << f;
  for (auto& p : faces) EXPECT_EQ(p.second, TRUETYPE_FONTTYPE);
  // The callback only appends, so the list is emptied before each new enumeration.
  faces.clear();
  // Naming a face lists its styles, whereas a null name lists the faces themselves.
  EnumFonts(dc, "Arial", CollectFace, reinterpret_cast<LPARAM>(&faces));
  EXPECT_EQ(faces.size(), 4u);  // regular, bold, italic, bold italic
  DeleteDC(dc);

  HDC text = CreateIC("TEXT", "Orvek Text", "FILE:", nullptr);
  ASSERT_NE(text, nullptr);
  faces.clear();
  EnumFonts(text, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  // Stops the test here if the list is empty, because the next line reads its first element.
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].second, DEVICE_FONTTYPE);
  DeleteDC(text);
}

}  // namespace
