// Text from the glyph cache against the same text drawn by cairo: faces, styles and
// sizes, stretched fonts, overlapping ink, arbitrary backgrounds, clip rectangles and
// regions of several boxes, every byte of every pixel the same; and the cache's bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
