// Text from the glyph cache against the same text drawn by cairo: faces, styles and
// sizes, stretched fonts, overlapping ink, arbitrary backgrounds, clip rectangles and
// regions of several boxes, text over a fill the cache knows and over one changed since,
// every byte of every pixel the same; and the bounds of the cache and of the fonts kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_gdi.h"

namespace {

namespace g = win::gdi;

constexpr int kW = 420, kH = 60;

// A bitmap of pseudo-random pixels (also in the unused top byte), so that every
// coverage value meets every kind of destination; or, `plain`, one colour as under table
// cells and most text, crossed by random columns and a random block.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  explicit Canvas(uint32_t seed, bool plain = false) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(kW, kH, 1, 24, nullptr);
    SelectObject(dc, bm);
    g::Pixels& px = g::GetBitmap(bm)->px;
    cairo_surface_flush(px.surface);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1664525u + 1013904223u;
        bool random = !plain || x % 23 == 11 || (x < 30 && y > 8 && y < 16);
        px.Row(y)[x] = random ? seed : 0xF4F0E8;
      }
    px.MarkDirty();
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bm);
  }
  std::vector<uint32_t> Bytes() const {
    g::Pixels& px = g::GetBitmap(bm)->px;
    cairo_surface_flush(px.surface);
    std::vector<uint32_t> v;
    for (int y = 0; y < kH; ++y) v.insert(v.end(), px.Row(y), px.Row(y) + kW);
    return v;
  }
};

struct Style {
  const char* face;
  int height, width, weight;
  bool italic;
};

struct Drawing {
  const char* text;
  COLORREF color;
  // 0 none, 1 ETO_CLIPPED rectangle through the glyphs, 2 a region of two boxes, 3 four
  // runs in narrow cells as a table draws them, their right edges through and just past
  // a glyph's ink
  int clip;
  int x = 0;  // where the run starts, 0: near the left edge
};

void Draw(Canvas& c, const Style& s, const Drawing& d, uint32_t seed) {
  HFONT f = CreateFont(s.height, s.width, 0, 0, s.weight, s.italic, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                       s.face);
  HGDIOBJ old = SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, d.color);
  HRGN region = nullptr;
  if (d.clip == 2) {
    region = CreateRectRgn(0, 0, 60, kH);
    HRGN more = CreateRectRgn(90, 10, 250, 30);
    CombineRgn(region, region, more, RGN_OR);
    DeleteObject(more);
    SelectClipRgn(c.dc, region);
  }
  RECT r{7, 9, 301, 23};
  int x = d.x ? d.x : 3 + static_cast<int>(seed % 5);
  if (d.clip == 3) {
    for (int k = 0; k < 4; ++k) {
      RECT cell;
      SetRect(&cell, x - 3, k * 15, x + 11 + 7 * k + static_cast<int>(seed % 4), k * 15 + 14);
      ExtTextOut(c.dc, x, k * 15, ETO_CLIPPED, &cell, d.text, static_cast<UINT>(std::string(d.text).size()), nullptr);
    }
    SelectObject(c.dc, old);
    DeleteObject(f);
    return;
  }
  ExtTextOut(c.dc, x, 4, d.clip == 1 ? ETO_CLIPPED : 0, d.clip == 1 ? &r : nullptr, d.text,
             static_cast<UINT>(std::string(d.text).size()), nullptr);
  if (region) {
    SelectClipRgn(c.dc, nullptr);
    DeleteObject(region);
  }
  SelectObject(c.dc, old);
  DeleteObject(f);
}

TEST(GdiGlyphCache, CachedTextIsWhatCairoDraws) {
  const Style styles[] = {
      {"Arial", -13, 0, FW_NORMAL, false},      {"Arial", -8, 0, FW_BOLD, false},
      {"Arial", -17, 0, FW_NORMAL, true},       {"Times New Roman", -11, 0, FW_NORMAL, false},
      {"Times New Roman", -15, 0, FW_BOLD, true}, {"Times New Roman", 22, 0, FW_NORMAL, true},
      {"Courier New", -13, 0, FW_NORMAL, false}, {"Arial", -14, 3, FW_NORMAL, false},
      {"Arial", -12, 12, FW_BOLD, true},        {"Times New Roman", -34, 0, FW_NORMAL, true},
  };
  const Drawing drawings[] = {
      {"The quick brown fox jumps over the lazy dog 0123456789", RGB(0, 0, 0), 0},
      {"ffi fl fj // \\\\ AVAWAY Tj Ty LT r,y f.", RGB(200, 16, 99), 0},
      {"\xC4\xD6\xDC \xE4\xF6\xFC\xDF \x80 \x93quoted\x94 \xA7\xB5\xBF", RGB(255, 255, 255), 0},
      {"W  W   iiiiii jjjj ____ ----", RGB(1, 2, 3), 1},
      {"Clipped by a region of two boxes, Wy", RGB(0, 0, 255), 2},
      {"g", RGB(255, 0, 0), 0},
      {"4711.25 -0.5 Wyj", RGB(0, 0, 0), 3},
      // From far outside the surface, where cairo leaves glyphs out before it decides
      // how to composite the rest: the overlapping rules must not count.
      {"______________________________                                                            "
       "The quick brown fox jumps over the lazy dog 0123456789", RGB(0, 96, 0), 0, -355},
  };
  uint32_t seed = 7;
  for (bool plain : {false, true}) {
    for (const Style& s : styles)
      for (const Drawing& d : drawings) {
        ++seed;
        Canvas cached(seed, plain), straight(seed, plain);
        g::UseGlyphCache(true);
        uint64_t hits = g::GlyphCacheNow().hits + g::GlyphCacheNow().misses;
        Draw(cached, s, d, seed);
        if (d.x == 0) {
          EXPECT_GT(g::GlyphCacheNow().hits + g::GlyphCacheNow().misses, hits) << "the cache was not used";
        }
        g::UseGlyphCache(false);
        Draw(straight, s, d, seed);
        g::UseGlyphCache(true);
        std::vector<uint32_t> a = cached.Bytes(), b = straight.Bytes();
        int differ = 0, first = -1;
        for (size_t i = 0; i < a.size(); ++i)
          if (a[i] != b[i]) differ += 1, first = first < 0 ? static_cast<int>(i) : first;
        EXPECT_EQ(differ, 0) << s.face << " " << s.height << "/" << s.width << (s.italic ? " italic" : "") << " \""
                             << d.text << "\"" << (plain ? " on one colour" : "") << ": first at (" << first % kW
                             << ", " << first / kW << ")";
      }
  }
}

TEST(GdiGlyphCache, StaysWithinItsBound) {
  g::UseGlyphCache(true);
  std::string all;
  for (int c = 0x21; c < 0x100; ++c) all += static_cast<char>(c);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(64, 64, 1, 24, nullptr);
  SelectObject(dc, bm);
  uint64_t flushes = g::GlyphCacheNow().flushes;
  size_t most = 0;
  for (int size = 100; size <= 260; size += 40) {
    HFONT f = CreateFont(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, f);
    for (char ch : all) TextOut(dc, 0, 0, &ch, 1);  // one glyph a run: the bound holds between runs
    most = std::max(most, g::GlyphCacheNow().bytes);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  EXPECT_GT(g::GlyphCacheNow().flushes, flushes);
  EXPECT_LE(most, g::kGlyphCacheBytes + (1u << 20));
  // A glyph too large to keep is still drawn (by cairo).
  HFONT huge = CreateFont(-3000, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, huge);
  PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  TextOut(dc, -300, -800, "W", 1);
  EXPECT_EQ(GetPixel(dc, 32, 32), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(huge);
  DeleteDC(dc);
  DeleteObject(bm);
}

}  // namespace

// Text over a solid fill, which the cache copies without reading what lies under it,
// against cairo's drawing of the same scene: the fill, what may have changed its pixels
// since, then the runs. `known` is how many runs may take the copy: a disturbed fill, a
// run over another's ink or a clip of several boxes must not (a run partly on the fill
// counts: its glyphs there are copied).
struct OverFill {
  const char* what;
  RECT fill;    // filled first (empty: nothing)
  int disturb;  // 0 none, 1 SetPixel under the text, 2.. a PatBlt over part of it by kRops[disturb - 2]
  int bkMode;
  UINT options;
  RECT cell;  // the runs' rectangle
  struct Run {
    int x, y;
    const char* text;
  } runs[3];
  bool twoBoxClip;
  int known;
};

constexpr DWORD kRops[] = {PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, 0x00AA0029 /* D: kept */};

void DrawOverFill(HDC dc, const Style& s, const OverFill& k, COLORREF fill, COLORREF text) {
  HFONT f = CreateFont(s.height, s.width, 0, 0, s.weight, s.italic, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0, s.face);
  HGDIOBJ oldFont = SelectObject(dc, f);
  HRGN region = nullptr;
  if (k.twoBoxClip) {
    region = CreateRectRgn(0, 0, 70, kH);
    HRGN more = CreateRectRgn(90, 0, kW, kH);
    CombineRgn(region, region, more, RGN_OR);
    DeleteObject(more);
    SelectClipRgn(dc, region);
  }
  if (k.fill.right > k.fill.left) {
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &k.fill, b);
    DeleteObject(b);
  }
  if (k.disturb == 1) SetPixel(dc, k.runs[0].x + 4, k.runs[0].y + 6, RGB(9, 99, 199));
  if (k.disturb >= 2) {
    HBRUSH b = CreateSolidBrush(RGB(40, 160, 90));
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, k.runs[0].x + 5, k.runs[0].y + 2, 9, 7, kRops[k.disturb - 2]);
    SelectObject(dc, old);
    DeleteObject(b);
  }
  SetBkMode(dc, k.bkMode);
  SetBkColor(dc, fill);
  SetTextColor(dc, text);
  for (const OverFill::Run& r : k.runs)
    if (r.text)
      ExtTextOut(dc, r.x, r.y, k.options, &k.cell, r.text, static_cast<UINT>(std::string(r.text).size()), nullptr);
  if (region) {
    SelectClipRgn(dc, nullptr);
    DeleteObject(region);
  }
  SelectObject(dc, oldFont);
  DeleteObject(f);
}

TEST(GdiGlyphCache, TextOverAKnownFillIsWhatCairoDraws) {
  const Style styles[] = {
      {"Arial", -13, 0, FW_NORMAL, false},
      {"Arial", -8, 0, FW_BOLD, false},
      {"Times New Roman", -15, 0, FW_BOLD, true},
      {"Courier New", -13, 0, FW_NORMAL, false},
      {"Arial", -12, 12, FW_BOLD, true},
      {"Times New Roman", -34, 0, FW_NORMAL, true},
  };
  // Glyphs whose ink boxes meet go through one mask (so would cairo's): runs of such
  // text are compared but not counted.
  const char* kText = "4711.25 -0.5 1,024 x";
  const OverFill cases[] = {
      {"a cell's text", {0, 0, kW, 20}, 0, TRANSPARENT, ETO_CLIPPED, {5, 0, 300, 19}, {{8, 2, kText}}, false, 1},
      {"cells cutting their glyphs", {0, 0, kW, 20}, 0, TRANSPARENT, ETO_CLIPPED, {5, 0, 33, 19},
       {{8, 2, kText}, {8, 2, nullptr}}, false, 1},
      {"two cells of one line", {0, 0, kW, 30}, 0, TRANSPARENT, 0, {0, 0, 0, 0},
       {{3, 2, kText}, {200, 2, "-0.5 308"}}, false, 2},
      {"a run over another's ink", {0, 0, kW, 30}, 0, TRANSPARENT, 0, {0, 0, 0, 0},
       {{3, 2, kText}, {6, 4, "WWWW gg"}}, false, 1},
      {"at the surface's right edge", {0, 0, kW + 50, kH}, 0, TRANSPARENT, 0, {0, 0, 0, 0},
       {{kW - 40, 5, kText}}, false, 1},
      {"from left of the surface", {-20, 0, kW, kH}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{-9, 40, kText}}, false, 1},
      {"through its bottom", {0, 0, kW, kH}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{30, kH - 9, kText}}, false, 1},
      {"partly beyond the fill", {0, 0, 60, 20}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, kText}}, false, 1},
      {"partly beyond a fill within its cell", {40, 0, 90, 19}, 0, TRANSPARENT, ETO_CLIPPED, {5, 0, 300, 19},
       {{8, 2, kText}}, false, 1},
      {"a pixel set since", {0, 0, kW, 30}, 1, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, kText}}, false, 0},
      {"a clip of two boxes", {0, 0, kW, 30}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, kText}}, true, 0},
      {"opaque", {0, 0, 0, 0}, 0, OPAQUE, 0, {0, 0, 0, 0}, {{8, 2, kText}, {12, 30, kText}}, false, 2},
      {"opaque rectangle", {0, 0, 0, 0}, 0, TRANSPARENT, ETO_OPAQUE | ETO_CLIPPED, {5, 3, 120, 22},
       {{8, 2, kText}}, false, 1},
      {"no fill", {0, 0, 0, 0}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, kText}}, false, 0},
      {"ink reaching out of its advance", {0, 0, kW, 30}, 0, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, "Wyj fi AV"}}, false, -1},
      {"a cell's ink reaching out of its advance", {0, 0, kW, 20}, 0, TRANSPARENT, ETO_CLIPPED, {5, 0, 300, 19},
       {{8, 2, "W4 Wyj fi AV"}}, false, -1},
  };
  const COLORREF colours[][2] = {{RGB(255, 255, 255), RGB(0, 0, 0)}, {RGB(0, 0, 128), RGB(255, 255, 0)},
                                 {RGB(244, 240, 232), RGB(200, 16, 99)}};
  std::vector<OverFill> all(std::begin(cases), std::end(cases));
  for (int r = 0; r < static_cast<int>(std::size(kRops)); ++r) {
    OverFill k = {"a pattern blit since", {0, 0, kW, 30}, 2 + r, TRANSPARENT, 0, {0, 0, 0, 0}, {{8, 2, kText}}, false, 0};
    all.push_back(k);
  }
  uint32_t seed = 99;
  for (const Style& s : styles)
    for (const OverFill& k : all)
      for (const auto& colour : colours) {
        Canvas cached(++seed), straight(seed);
        g::UseGlyphCache(true);
        uint64_t known = g::GlyphCacheNow().knownRuns;
        DrawOverFill(cached.dc, s, k, colour[0], colour[1]);
        known = g::GlyphCacheNow().knownRuns - known;
        g::UseGlyphCache(false);
        DrawOverFill(straight.dc, s, k, colour[0], colour[1]);
        g::UseGlyphCache(true);
        std::vector<uint32_t> a = cached.Bytes(), b = straight.Bytes();
        int differ = 0, first = -1;
        for (size_t i = 0; i < a.size(); ++i)
          if (a[i] != b[i]) differ += 1, first = first < 0 ? static_cast<int>(i) : first;
        std::string where = std::string(k.what) + (k.disturb >= 2 ? " " + std::to_string(k.disturb - 2) : "") + ", " +
                            s.face + " " + std::to_string(s.height);
        EXPECT_EQ(differ, 0) << where << ": first at (" << first % kW << ", " << first / kW << ")";
        // Italics and the 8-pixel bold digits have ink boxes that meet.
        if (k.known >= 0 && !s.italic && s.height != -8) {
          EXPECT_EQ(known, static_cast<uint64_t>(k.known)) << where;
        }
      }
}

// The realised fonts are kept up to their bound; a font let go and realised again is
// the same font (metrics and pixels), and one still selected into a DC stays usable.
TEST(GdiGlyphCache, RealisedFontsStayWithinTheirBound) {
  auto draw = [](HFONT f, TEXTMETRIC* tm) {
    Canvas c(5, true);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 4, 6, "Wy 4711,25 fj", 13);
    GetTextMetrics(c.dc, tm);
    SelectObject(c.dc, old);
    return c.Bytes();
  };
  HFONT first = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  TEXTMETRIC tmBefore{}, tmAfter{};
  std::vector<uint32_t> before = draw(first, &tmBefore);
  // A DC that keeps its font selected throughout.
  Canvas holder(6, true);
  HFONT kept = CreateFont(-15, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ old = SelectObject(holder.dc, kept);
  SetBkMode(holder.dc, TRANSPARENT);
  TextOut(holder.dc, 4, 6, "Wy 4711,25 fj", 13);
  std::vector<uint32_t> keptBefore = holder.Bytes();
  HDC probe = CreateCompatibleDC(nullptr);
  for (int size = 6; size < 6 + 3 * static_cast<int>(g::kRealizedFontsKept); ++size) {
    HFONT f = CreateFont(-size, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ was = SelectObject(probe, f);
    TEXTMETRIC tm;
    GetTextMetrics(probe, &tm);
    EXPECT_GE(tm.tmHeight, size);
    SelectObject(probe, was);
    DeleteObject(f);
    ASSERT_LE(g::RealizedFontsHeld(), g::kRealizedFontsKept);
  }
  DeleteDC(probe);
  EXPECT_EQ(draw(first, &tmAfter), before);
  EXPECT_EQ(std::memcmp(&tmBefore, &tmAfter, sizeof tmBefore), 0);
  // Drawn again over the same background, the held font gives the same pixels.
  Canvas again(6, true);
  SelectObject(again.dc, kept);
  SetBkMode(again.dc, TRANSPARENT);
  TextOut(again.dc, 4, 6, "Wy 4711,25 fj", 13);
  EXPECT_EQ(again.Bytes(), keptBefore);
  SelectObject(again.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(holder.dc, old);
  DeleteObject(kept);
  DeleteObject(first);
}
