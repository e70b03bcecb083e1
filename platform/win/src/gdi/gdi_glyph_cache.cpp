// Text on colour raster surfaces from cached glyph coverage.
//
// Drawing a run through cairo costs a context, a clip and a font lookup per run and
// a glyph composite per glyph; screens of short cell texts are bound by that. Here
// each glyph's coverage is rendered once by cairo itself (the same face, matrix and
// options as the cairo path, onto an A8 surface) and kept per face, size and glyph,
// and runs are composited from it with the arithmetic of cairo's own image backend:
// the source over the destination through the coverage, each channel x * a / 255
// rounded as pixman rounds it. Where the ink boxes of a run overlap, cairo first adds
// the glyphs' coverage into one mask and composites that once; so does this code, with
// cairo's overlap test on the ink boxes in 1/256 pixel. Output is the same pixels.
//
// Over the last solid fill, recorded while it still holds its colour (SolidFill), the
// result is the glyph's pixels over that colour, kept per font, colour pair and
// character: a run copies them where its glyphs lie on the fill away from ink drawn
// since, without reading the destination, and composites the rest as above. Where the
// invariant checks run, the fill is checked against the pixels themselves.
//
// The cache holds about kGlyphCacheBytes of coverage and glyph pixels; when a run would
// find it full, it is emptied and fills again with what is drawn.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win/invariant.h"
#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

namespace {

struct GlyphImage {
  int left = 0, top = 0, width = 0, height = 0;  // coverage box from the glyph origin
  int inked = 0;  // columns of the box with coverage; the rest, up to `width`, is padding
  int32_t inkX1 = 0, inkY1 = 0, inkX2 = 0, inkY2 = 0;  // ink box, 1/256 pixel, from the origin
  // The least advance (1/256 pixel) that holds the ink, none when it reaches left of the origin.
  int32_t advanceNeeded = 0;
  std::vector<uint8_t> coverage;                  // width x height
  bool uncached = false;  // too large to keep: runs with it are drawn by cairo
};

struct GlyphKey {
  const void* face;
  int ppem;
  double xScale;
  unsigned glyph;
  bool operator==(const GlyphKey& o) const {
    return face == o.face && ppem == o.ppem && xScale == o.xScale && glyph == o.glyph;
  }
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = h * 31 + static_cast<size_t>(k.ppem);
    h = h * 31 + std::hash<double>()(k.xScale);
    return h * 31 + k.glyph;
  }
};

struct Cache {
  std::unordered_map<GlyphKey, std::unique_ptr<GlyphImage>, GlyphKeyHash> glyphs;
  // Per realised font (until it goes: ForgetFontGlyphs), its glyphs by character byte, so a
  // run looks the font up once rather than every glyph.
  std::unordered_map<const RealizedFont*, std::array<const GlyphImage*, 256>> byChar;
  // The entry of the font last drawn with (entries stay where they are until cleared).
  const RealizedFont* lastFont = nullptr;
  std::array<const GlyphImage*, 256>* lastByChar = nullptr;
  // A font's glyphs over a plain background, pixel for pixel, by character byte, for the
  // colour pairs last drawn (text and selected text, the columns' colours): a glyph over a
  // known fill is a copy of its pixels from here. Made as glyphs are drawn.
  struct Tints {
    const RealizedFont* font = nullptr;
    uint32_t source = 0, background = 0;
    std::array<std::vector<uint32_t>, 256> byChar;
    std::array<const uint32_t*, 256> made{};  // byChar's pixels, null until made
  };
  std::array<Tints, 8> tints;
  size_t nextTints = 0;
  Tints* lastTints = nullptr;
  void ClearByChar() {
    byChar.clear();
    lastFont = nullptr, lastByChar = nullptr;
    for (Tints& t : tints) {
      t.font = nullptr;
      for (std::vector<uint32_t>& v : t.byChar) std::vector<uint32_t>().swap(v);
      t.made.fill(nullptr);
    }
    lastTints = nullptr;
  }
  Tints& TintsFor(const RealizedFont* font, uint32_t source, uint32_t background) {
    if (lastTints && lastTints->font == font && lastTints->source == source && lastTints->background == background)
      return *lastTints;
    for (Tints& t : tints)
      if (t.font == font && t.source == source && t.background == background) return *(lastTints = &t);
    Tints& t = tints[nextTints];
    nextTints = (nextTints + 1) % tints.size();
    for (std::vector<uint32_t>& v : t.byChar) {
      bytes -= std::min(bytes, v.size() * sizeof(uint32_t));
      v.clear();
    }
    t.made.fill(nullptr);
    t.font = font, t.source = source, t.background = background;
    return *(lastTints = &t);
  }
  size_t bytes = 0;
  bool enabled = true;
  GlyphCacheStats stats;
};
Cache& TheCache() {
  static auto* c = new Cache;
  return *c;
}

// What cairo's text path sets on its context, so the glyphs come from the same scaled
// font.
void SetFont(cairo_t* cr, const RealizedFont& rf) {
  cairo_set_font_face(cr, rf.cairoFace);
  cairo_matrix_t m;
  cairo_matrix_init(&m, rf.ppem * rf.xScale, 0, 0, rf.ppem, 0, 0);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
}

// cairo's conversion of a coordinate to 24.8 fixed point: to nearest, ties to even.
int32_t ToFixed(double v) { return static_cast<int32_t>(std::nearbyint(v * 256.0)); }

std::unique_ptr<GlyphImage> RenderGlyph(const RealizedFont& rf, unsigned index) {
  auto g = std::make_unique<GlyphImage>();
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(probe);
  SetFont(cr, rf);
  cairo_glyph_t glyph{index, 0, 0};
  cairo_text_extents_t ext;
  cairo_glyph_extents(cr, &glyph, 1, &ext);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  g->inkX1 = ToFixed(ext.x_bearing), g->inkY1 = ToFixed(ext.y_bearing);
  g->inkX2 = ToFixed(ext.x_bearing + ext.width), g->inkY2 = ToFixed(ext.y_bearing + ext.height);
  g->advanceNeeded = g->inkX1 >= 0 ? g->inkX2 : INT32_MAX;
  if (ext.width <= 0 || ext.height <= 0) return g;
  // Rendered with room to spare around the ink, then cut to what is covered.
  int left = static_cast<int>(std::floor(ext.x_bearing)) - 2, top = static_cast<int>(std::floor(ext.y_bearing)) - 2;
  int w = static_cast<int>(std::ceil(ext.x_bearing + ext.width)) + 2 - left;
  int h = static_cast<int>(std::ceil(ext.y_bearing + ext.height)) + 2 - top;
  if (w > 2048 || h > 2048) {
    g->uncached = true;
    return g;
  }
  if (w <= 0 || h <= 0) return g;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cr = cairo_create(mask);
  SetFont(cr, rf);
  cairo_set_source_rgb(cr, 0, 0, 0);
  glyph.x = -left, glyph.y = -top;
  cairo_show_glyphs(cr, &glyph, 1);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const uint8_t* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  int x1 = w, y1 = h, x2 = 0, y2 = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (data[y * stride + x]) x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x + 1), y2 = std::max(y2, y + 1);
  if (x1 < x2) {
    // Rows padded with coverage 0 to whole groups of four pixels, which leaves the
    // destination as it is and spares the compositing a tail per row.
    g->left = left + x1, g->top = top + y1, g->width = (x2 - x1 + 3) & ~3, g->height = y2 - y1;
    g->inked = x2 - x1;
    g->coverage.assign(static_cast<size_t>(g->width) * g->height, 0);
    for (int y = 0; y < g->height; ++y)
      std::memcpy(&g->coverage[static_cast<size_t>(y) * g->width], data + (y1 + y) * stride + x1,
                  static_cast<size_t>(x2 - x1));
  }
  cairo_surface_destroy(mask);
  return g;
}

const GlyphImage& Lookup(Cache& c, const RealizedFont& rf, unsigned index) {
  GlyphKey key{rf.cairoFace, rf.ppem, rf.xScale, index};
  auto it = c.glyphs.find(key);
  if (it != c.glyphs.end()) {
    ++c.stats.hits;
    return *it->second;
  }
  ++c.stats.misses;
  std::unique_ptr<GlyphImage> g = RenderGlyph(rf, index);
  c.bytes += g->coverage.size() + sizeof(GlyphImage) + sizeof(GlyphKey);
  return *c.glyphs.emplace(key, std::move(g)).first->second;
}

// pixman's x * a / 255, rounded, on the four bytes of x at once (two at a time).
inline uint32_t MulBytes(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0xFF00FF) * a + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t ag = ((x >> 8) & 0xFF00FF) * a + 0x800080;
  ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// x + y on each byte, saturating at 255.
inline uint32_t AddBytes(uint32_t x, uint32_t y) {
  uint32_t rb = (x & 0xFF00FF) + (y & 0xFF00FF);
  rb = (rb | (0x1000100 - ((rb >> 8) & 0xFF00FF))) & 0xFF00FF;
  uint32_t ag = ((x >> 8) & 0xFF00FF) + ((y >> 8) & 0xFF00FF);
  ag = (ag | (0x1000100 - ((ag >> 8) & 0xFF00FF))) & 0xFF00FF;
  return rb | (ag << 8);
}

// The same arithmetic four pixels at a time; answers how many pixels it did.
#if defined(__SSE2__)
inline __m128i MulWords(__m128i x, __m128i a) {  // x * a / 255 rounded, on 16-bit lanes
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
int CompositeFour(uint32_t* row, const uint8_t* cov, int n, uint32_t src) {
  const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(0xFF);
  const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);  // two pixels
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    uint32_t four;
    std::memcpy(&four, cov + k, 4);
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each coverage byte over its pixel's four bytes
    __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
    __m128i dlo = MulWords(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, alo));
    __m128i dhi = MulWords(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, ahi));
    __m128i slo = MulWords(s, alo), shi = MulWords(s, ahi);
    __m128i out = _mm_adds_epu8(_mm_packus_epi16(dlo, dhi), _mm_packus_epi16(slo, shi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), out);
  }
  return k;
}
#else
int CompositeFour(uint32_t*, const uint8_t*, int, uint32_t) { return 0; }
#endif

// The opaque source through each coverage value, for the colour last drawn.
struct SourceTable {
  uint32_t source = 0;
  bool ready = false;
  uint32_t in[256];
  const uint32_t* For(uint32_t s) {
    if (!ready || s != source) {
      for (uint32_t m = 0; m < 256; ++m) in[m] = MulBytes(s, m);
      source = s, ready = true;
    }
    return in;
  }
};

// One row of coverage over the destination: pixels of the background colour from its
// table, others (earlier glyphs' ink, other fills) by the arithmetic, four at a time.
inline void OverRow(uint32_t* __restrict row, const uint8_t* __restrict m, int w, uint32_t bg,
                    const uint32_t* __restrict over, const uint32_t* __restrict in, uint32_t src) {
  for (int k = 0; k < w; ++k) {
    uint32_t d = row[k];
    if (__builtin_expect(d == bg, 1)) {
      row[k] = over[m[k]];
      continue;
    }
    // Coverage 0 gives the destination back and 255 the source, exactly.
    int four = CompositeFour(row + k, m + k, w - k, src);
    if (four) {
      k += four - 1;
      continue;
    }
    row[k] = AddBytes(MulBytes(d, 0xFF - m[k]), in[m[k]]);
  }
}

// The same where the glyph's pixels over the background are at hand: four pixels of the
// background at a time are copied.
inline void TintRow(uint32_t* __restrict row, const uint8_t* __restrict m, const uint32_t* __restrict tint, int w,
                    uint32_t bg, const uint32_t* __restrict in, uint32_t src) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i background = _mm_set1_epi32(static_cast<int>(bg));
  for (; k + 4 <= w; k += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, background)) == 0xFFFF)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(tint + k)));
    else
      CompositeFour(row + k, m + k, 4, src);
  }
#endif
  for (; k < w; ++k) {
    uint32_t d = row[k];
    row[k] = d == bg ? tint[k] : AddBytes(MulBytes(d, 0xFF - m[k]), in[m[k]]);
  }
}

// A whole glyph box over the destination from its pixels over the background, where no
// clip cuts it: rows are whole groups of four pixels (the coverage is padded so), and
// each group of the background is copied, others composited. Glyphs of text sizes are
// one to four groups wide; a width known at compile time keeps the row loop to its
// loads, compares and stores.
#if defined(__SSE2__)
template <int kGroups>
inline void TintBoxOf(uint8_t* __restrict dst, ptrdiff_t stride, const uint8_t* __restrict m,
                      const uint32_t* __restrict tint, int w, int h, __m128i background, uint32_t src) {
  const int groups = kGroups ? kGroups : w / 4;
  for (int y = 0; y < h; ++y, dst += stride, m += w, tint += w) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst);
    for (int g = 0; g < groups; ++g) {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * g));
      if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi32(d, background)) == 0xFFFF, 1))
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * g),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(tint + 4 * g)));
      else
        CompositeFour(row + 4 * g, m + 4 * g, 4, src);
    }
  }
}
#endif

// `cols` pixels of each of `h` rows of a glyph's pixels over the background (rows `pitch`
// apart) onto pixels known to hold that background: the result is the glyph's pixels.
#if defined(__SSE2__)
template <int kGroups>
inline void CopyRowsOf(uint8_t* __restrict dst, ptrdiff_t stride, const uint32_t* __restrict src, int pitch, int h) {
  for (; h > 0; --h, dst += stride, src += pitch)
    for (int g = 0; g < kGroups; ++g)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst) + g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src) + g));
}
#endif
#if defined(__SSE2__)
// The same for widths that are no whole number of groups: the last group overlaps the one
// before it (`cols` > 4).
template <int kGroups>
inline void CopyRowsOverlapping(uint8_t* __restrict dst, ptrdiff_t stride, const uint32_t* __restrict src, int pitch,
                                int cols, int h) {
  const int last = cols - 4;
  for (; h > 0; --h, dst += stride, src += pitch) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst);
    for (int g = 0; g < kGroups - 1; ++g)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row) + g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src) + g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + last), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + last)));
  }
}
#endif
[[gnu::always_inline]] inline void CopyBox(uint8_t* __restrict dst, ptrdiff_t stride, const uint32_t* __restrict src,
                                           int pitch, int cols, int h) {
#if defined(__SSE2__)
  if (cols % 4 == 0 && cols <= 16) {
    switch (cols) {
      case 4: return CopyRowsOf<1>(dst, stride, src, pitch, h);
      case 8: return CopyRowsOf<2>(dst, stride, src, pitch, h);
      case 12: return CopyRowsOf<3>(dst, stride, src, pitch, h);
      case 16: return CopyRowsOf<4>(dst, stride, src, pitch, h);
      default: break;
    }
  }
  switch ((cols + 3) / 4) {
    case 2: return CopyRowsOverlapping<2>(dst, stride, src, pitch, cols, h);
    case 3: return CopyRowsOverlapping<3>(dst, stride, src, pitch, cols, h);
    case 4: return CopyRowsOverlapping<4>(dst, stride, src, pitch, cols, h);
    default: break;
  }
  if (cols >= 4) {
    // Four pixels a store, the tail by a last store overlapping the one before.
    for (; h > 0; --h, dst += stride, src += pitch) {
      uint32_t* row = reinterpret_cast<uint32_t*>(dst);
      int k = 0;
      for (; k + 4 <= cols; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
      if (k < cols)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + cols - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + cols - 4)));
    }
    return;
  }
#endif
  for (; h > 0; --h, dst += stride, src += pitch)
    for (int k = 0; k < cols; ++k) reinterpret_cast<uint32_t*>(dst)[k] = src[k];
}

// `visible` pixels of each of `h` rows of a box `w` wide (the rest cut off by the clip).
inline void TintBox(uint8_t* dst, ptrdiff_t stride, const uint8_t* m, const uint32_t* tint, int w, int visible, int h,
                    uint32_t bg, const uint32_t* in, uint32_t src) {
#if defined(__SSE2__)
  const __m128i background = _mm_set1_epi32(static_cast<int>(bg));
  if (visible == w) {
    switch (w) {
      case 4: return TintBoxOf<1>(dst, stride, m, tint, w, h, background, src);
      case 8: return TintBoxOf<2>(dst, stride, m, tint, w, h, background, src);
      case 12: return TintBoxOf<3>(dst, stride, m, tint, w, h, background, src);
      case 16: return TintBoxOf<4>(dst, stride, m, tint, w, h, background, src);
      default: return TintBoxOf<0>(dst, stride, m, tint, w, h, background, src);
    }
  }
#endif
  for (int y = 0; y < h; ++y, dst += stride, m += w, tint += w)
    TintRow(reinterpret_cast<uint32_t*>(dst), m, tint, visible, bg, in, src);
}

// True when every pixel of `b` holds `pixel` (the check of a known fill).
bool AllPixelsAre(const uint8_t* base, ptrdiff_t stride, const Box& b, uint32_t pixel) {
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if (reinterpret_cast<const uint32_t*>(base + y * stride)[x] != pixel) return false;
  return true;
}

// One glyph of a run onto a single clip box `only`, where `known` (within it) holds the
// background but for what the run has inked left of `inkedRight`: copied where it lies in
// `known` away from that ink, else composited over what it finds. The padding of a glyph
// within `known` is copied too (a width the copy knows).
[[gnu::always_inline]] inline void PutKnownGlyph(uint8_t* base, ptrdiff_t stride, const Box& only, int surfaceW, const Box& known,
                          const GlyphImage& g, const uint32_t* tint, int mx, int my, int& inkedRight, uint32_t bg,
                          const uint32_t* in, uint32_t src) {
  // Most glyphs lie wholly inside: copied whole, padding and all.
  if (mx >= inkedRight && mx >= known.left && mx + g.width <= known.right && my >= known.top &&
      my + g.height <= known.bottom) {
    inkedRight = mx + g.inked;
    uint8_t* const dst = base + static_cast<ptrdiff_t>(my) * stride + static_cast<ptrdiff_t>(mx) * 4;
#if defined(__SSE2__)
    switch (g.width) {  // whole groups of four
      case 4: return CopyRowsOf<1>(dst, stride, tint, 4, g.height);
      case 8: return CopyRowsOf<2>(dst, stride, tint, 8, g.height);
      case 12: return CopyRowsOf<3>(dst, stride, tint, 12, g.height);
      case 16: return CopyRowsOf<4>(dst, stride, tint, 16, g.height);
      default: break;
    }
#endif
    CopyBox(dst, stride, tint, g.width, g.width, g.height);
    return;
  }
  const int t = std::max(only.top, my), b = std::min(only.bottom, my + g.height);
  const int l = std::max(only.left, mx);
  int r = std::min(only.right, mx + g.width <= known.right ? mx + g.width : mx + g.inked);
  const bool copy = mx >= inkedRight && l >= known.left && r <= known.right && t >= known.top && b <= known.bottom;
  inkedRight = std::max(inkedRight, mx + g.inked);
  if (!copy) {
    // As the general path: a box cut only in its padding is composited whole.
    r = std::min(only.right, mx + g.width);
    if (r < mx + g.width && mx + g.inked <= only.right && mx + g.width <= surfaceW) r = mx + g.width;
    if (l >= r || t >= b) return;
    const size_t at = static_cast<size_t>(t - my) * g.width + (l - mx);
    TintBox(base + static_cast<ptrdiff_t>(t) * stride + static_cast<ptrdiff_t>(l) * 4, stride, g.coverage.data() + at,
            tint + at, g.width, r - l, b - t, bg, in, src);
    return;
  }
  if (l >= r || t >= b) return;
  CopyBox(base + static_cast<ptrdiff_t>(t) * stride + static_cast<ptrdiff_t>(l) * 4, stride,
          tint + static_cast<size_t>(t - my) * g.width + (l - mx), g.width, r - l, b - t);
}

// The source over one background colour through each coverage value: text on a plain
// fill (nearly every pixel under a run) is a look-up. A few colour pairs are kept, for
// tables whose columns and selected rows alternate them.
class OverTables {
 public:
  const uint32_t* For(uint32_t src, uint32_t bg, const uint32_t* in) {
    for (Entry& e : entries_)
      if (e.ready && e.source == src && e.background == bg) return e.out;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    for (uint32_t m = 0; m < 256; ++m) e.out[m] = AddBytes(MulBytes(bg, 0xFF - m), in[m]);
    e.source = src, e.background = bg, e.ready = true;
    return e.out;
  }

 private:
  struct Entry {
    uint32_t source = 0, background = 0;
    bool ready = false;
    uint32_t out[256];
  };
  std::array<Entry, 4> entries_{};
  size_t next_ = 0;
};

// The glyph of character `ch` over the set's background.
inline const uint32_t* Tinted(Cache& c, Cache::Tints& set, unsigned char ch, const GlyphImage& g, const uint32_t* over) {
  if (const uint32_t* made = set.made[ch]; __builtin_expect(made != nullptr, 1)) return made;
  std::vector<uint32_t>& t = set.byChar[ch];
  t.resize(g.coverage.size());
  for (size_t i = 0; i < g.coverage.size(); ++i) t[i] = over[g.coverage[i]];
  c.bytes += t.size() * sizeof(uint32_t);
  return set.made[ch] = t.data();
}

}  // namespace

void ForgetFontGlyphs(const RealizedFont* font) {
  Cache& c = TheCache();
  c.byChar.erase(font);
  if (c.lastFont == font) c.lastFont = nullptr, c.lastByChar = nullptr;
  for (Cache::Tints& t : c.tints) {
    if (t.font != font) continue;
    for (std::vector<uint32_t>& v : t.byChar) {
      c.bytes -= std::min(c.bytes, v.size() * sizeof(uint32_t));
      std::vector<uint32_t>().swap(v);
    }
    t.made.fill(nullptr);
    t.font = nullptr;
  }
  if (c.lastTints && !c.lastTints->font) c.lastTints = nullptr;
}

void UseGlyphCache(bool on) {
  Cache& c = TheCache();
  c.enabled = on;
  c.glyphs.clear();
  c.ClearByChar();
  c.bytes = 0;
}

GlyphCacheStats GlyphCacheNow() {
  Cache& c = TheCache();
  GlyphCacheStats s = c.stats;
  s.glyphs = c.glyphs.size();
  s.bytes = c.bytes;
  return s;
}

namespace {

// What the stages of a glyph run share: the run itself, where it goes and the cache it
// draws from.
struct GlyphRun {
  Cache& cache;
  Dc& dc;
  const RealizedFont& rf;
  std::array<const GlyphImage*, 256>& byChar;
  const int* advances;
  const unsigned char* chars;
  std::string_view text;
  int x, baseline;
  int penLow, penHigh;  // pens outside these are left out, as cairo leaves them out
  int clipLeft, clipRight;
  int surfaceW;
  uint32_t color;
};

// The colour tables of the runs' source colours, kept across runs.
struct RunTableSet {
  SourceTable source;
  OverTables over;
};

RunTableSet& RunTables() {
  static RunTableSet tables;
  return tables;
}

// A run whose one clip box lies wholly on a known fill (a cell's text after its line's
// fill) goes in one pass, each glyph copied as it is placed. Should a glyph reach out of
// its advance (cairo then tests the run for overlapping ink), the box gets the fill's
// colour back, which it held before, and the run takes the general path: the answer is
// then false.
bool DrawOverKnownFill(const GlyphRun& run, const Box only, const SolidFill& solid) {
  Cache& c = run.cache;
  Dc& dc = run.dc;
  const RealizedFont& rf = run.rf;
  std::array<const GlyphImage*, 256>& byChar = run.byChar;
  const int* const advances = run.advances;
  const unsigned char* const chs = run.chars;
  const std::string_view text = run.text;
  const int baseline = run.baseline, penLow = run.penLow, penHigh = run.penHigh, clipLeft = run.clipLeft,
            clipRight = run.clipRight, surfaceW = run.surfaceW;
  const uint32_t color = run.color;
  int pen = run.x;
  const uint32_t src = 0xFF000000u | (color & 0xFFFFFF), bg = solid.pixel;
  const uint32_t* in = RunTables().source.For(src);
  const uint32_t* over = RunTables().over.For(src, bg, in);
  Cache::Tints& tints = c.TintsFor(&rf, src, bg);
  uint8_t* const base = BeginRasterWrite(*dc.target);
  const ptrdiff_t stride = cairo_image_surface_get_stride(dc.target->surface);
  ORVEK_INVARIANT(AllPixelsAre(base, stride, only, bg), "a known fill holds its colour");
  int inkedRight = INT_MIN;
  size_t drawn = 0;
  Box drawnBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};  // the glyphs' boxes written so far
  bool fits = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const int p = pen, a = advances[i];
    pen += a;
    if (__builtin_expect(p < penLow || p > penHigh, 0)) {
      if (a < 0) {
        fits = false;
        break;
      }
      continue;
    }
    const unsigned char ch = chs[i];
    const GlyphImage* gp = byChar[ch];
    if (__builtin_expect(!gp, 0)) {
      gp = &Lookup(c, rf, rf.glyph[ch]);
      if (gp->uncached) {
        fits = false;
        break;
      }
      byChar[ch] = gp;
    }
    const GlyphImage& g = *gp;
    if (g.advanceNeeded > a * 256) {
      fits = false;
      break;
    }
    const int gx = p + g.left;
    if (gx < clipRight && gx + g.width > clipLeft && g.width > 0) {
      const int gy = baseline + g.top;
      PutKnownGlyph(base, stride, only, surfaceW, only, g, Tinted(c, tints, ch, g, over), gx, gy, inkedRight, bg, in,
                    src);
      drawnBox = {std::min(drawnBox.left, gx), std::min(drawnBox.top, gy), std::max(drawnBox.right, gx + g.width),
                  std::max(drawnBox.bottom, gy + g.height)};
      ++drawn;
    }
  }
  if (fits) {
    c.stats.hits += drawn;
    ++c.stats.knownRuns;
    if (drawn) NoteRunWritten(dc.target->surface, only);
    return true;
  }
  if (drawn) {
    // Outside the clip the glyphs wrote their padding over pixels as they were.
    const Box undo = Meet(only, drawnBox);
    for (int y = undo.top; y < undo.bottom; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(base + y * stride) + undo.left, undo.right - undo.left, bg);
  }
  return false;
}

// cairo's overlap test: whether a glyph's ink box meets the box of the ink of all glyphs
// before it (every glyph of the run in the cache).
bool InkOverlaps(const GlyphRun& run) {
  int32_t bx1 = INT32_MAX, by1 = INT32_MAX, bx2 = INT32_MIN, by2 = INT32_MIN;
  bool overlap = false;
  int pen = run.x;
  for (size_t i = 0; i < run.text.size() && !overlap; pen += run.advances[i], ++i) {
    if (pen < run.penLow || pen > run.penHigh) continue;
    const GlyphImage& g = *run.byChar[run.chars[i]];
    int32_t ox = pen * 256, oy = run.baseline * 256;
    int32_t x1 = ox + g.inkX1, y1 = oy + g.inkY1, x2 = ox + g.inkX2, y2 = oy + g.inkY2;
    if (x1 != x2 && y1 != y2) overlap = x2 > bx1 && x1 < bx2 && y2 > by1 && y1 < by2;
    bx1 = std::min(bx1, x1), by1 = std::min(by1, y1), bx2 = std::max(bx2, x2), by2 = std::max(by2, y2);
  }
  return overlap;
}

}  // namespace

bool DrawCachedGlyphRun(Dc& dc, const RealizedFont& rf, int x, int baseline, std::string_view text,
                        const std::vector<int>& adv, uint32_t color, const Box* clipBox) {
  Cache& c = TheCache();
  if (!c.enabled || dc.vector || !dc.target || dc.target->mono || !rf.cairoFace) return false;
  if (c.bytes > kGlyphCacheBytes) {
    c.glyphs.clear();
    c.ClearByChar();
    c.bytes = 0;
    ++c.stats.flushes;
  }
  const int surfaceW = dc.target->width, surfaceH = dc.target->height;
  if (surfaceW <= 0 || surfaceH <= 0) return true;
  // cairo leaves out, before anything else, glyphs whose origin lies more than ten times
  // the font's scale outside the surface.
  const double margin = 10 * std::max(rf.ppem * rf.xScale, static_cast<double>(rf.ppem));
  // The same bounds for whole pixels: p < -margin is p < ceil(-margin) = -floor(margin).
  const int wholeMargin = static_cast<int>(margin);
  const int penLow = -wholeMargin, penHigh = surfaceW + wholeMargin;
  static std::vector<Box> boxes;
  const Box surface{0, 0, surfaceW, surfaceH};
  const Box within = clipBox ? Meet(*clipBox, surface) : surface;
  if (Box one; SimpleClipBox(dc, within, &one)) {
    boxes.clear();
    if (!one.Empty()) boxes.push_back(one);
  } else {
    ClipBoxes(dc, within, boxes);
  }
  if (boxes.empty()) return true;
  // Glyphs wholly left or right of the clip (the tail of a long text in a narrow cell)
  // take part in the overlap test only.
  int clipLeft = INT_MAX, clipRight = INT_MIN;
  for (const Box& b : boxes) clipLeft = std::min(clipLeft, b.left), clipRight = std::max(clipRight, b.right);
  // The glyphs to composite (with coverage, meeting the clip) and their pens.
  static std::vector<const GlyphImage*> images;
  static std::vector<int> pens;
  static std::vector<unsigned char> chars;
  if (images.size() < text.size()) images.resize(text.size()), pens.resize(text.size()), chars.resize(text.size());
  size_t n = 0;
  if (c.lastFont != &rf) {
    auto [fontIt, fresh] = c.byChar.try_emplace(&rf);
    if (fresh) fontIt->second.fill(nullptr);
    c.lastFont = &rf, c.lastByChar = &fontIt->second;
  }
  std::array<const GlyphImage*, 256>& byChar = *c.lastByChar;
  // cairo's overlap test (a glyph whose ink box meets the box of all before it) needs no
  // boxes where every glyph's ink lies within its advance and no advance is negative:
  // then each glyph starts at or right of where all before it end. Only runs with a
  // glyph reaching out of its advance (italics, an "f" or "j") take the test itself.
  bool inAdvances = true;
  int pen = x;
  const bool rowKept = baseline >= -margin && baseline <= surfaceH + margin;
  const int* const advances = adv.data();
  const unsigned char* const chs = reinterpret_cast<const unsigned char*>(text.data());
  const GlyphImage** const placed = images.data();
  int* const placedPens = pens.data();
  unsigned char* const placedChars = chars.data();
  static SourceTable& table = RunTables().source;
  static OverTables& overTables = RunTables().over;
  const SolidFill& solid = LastSolidFill();
  const GlyphRun run{c, dc, rf, byChar, advances, chs, text, x, baseline, penLow, penHigh, clipLeft, clipRight,
                     surfaceW, color};
  // A run whose one clip box lies wholly on a known fill goes in one pass.
  if (rowKept && boxes.size() == 1 && solid.Knows(dc.target->surface, boxes[0]) &&
      DrawOverKnownFill(run, boxes[0], solid))
    return true;
  for (size_t i = 0, count = rowKept ? text.size() : 0; i < count; ++i) {
    const int p = pen, a = advances[i];
    pen += a;
    if (__builtin_expect(p < penLow || p > penHigh, 0)) {
      inAdvances &= a >= 0;
      continue;
    }
    const unsigned char ch = chs[i];
    const GlyphImage* gp = byChar[ch];
    if (__builtin_expect(!gp, 0)) {
      gp = &Lookup(c, rf, rf.glyph[ch]);
      if (gp->uncached) return false;
      byChar[ch] = gp;
    }
    const GlyphImage& g = *gp;
    inAdvances &= g.advanceNeeded <= a * 256;
    const int gx = p + g.left;
    // No coverage: width 0.
    if (gx < clipRight && gx + g.width > clipLeft && g.width > 0) {
      placed[n] = &g;
      placedPens[n] = p;
      placedChars[n] = ch;
      ++n;
    }
  }
  c.stats.hits += n;  // glyphs placed from the cache
  const bool overlap = !inAdvances && InkOverlaps(run);
  if (!n) return true;
  // The source over the destination through the coverage, as pixman's solid-over-A8
  // path does it.
  const uint32_t src = 0xFF000000u | (color & 0xFFFFFF);
  const uint32_t* in = table.For(src);
  uint8_t* base = BeginRasterWrite(*dc.target);
  const int stride = cairo_image_surface_get_stride(dc.target->surface);
  auto pixel = [&](int px, int py) -> uint32_t& {
    return reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(py) * stride)[px];
  };
  cairo_surface_t* const target = dc.target->surface;
  // What the run may change: the clip; more closely its glyphs' inked boxes (their padding
  // gives every pixel back as it was) within the clip.
  Box written = boxes[0];
  for (const Box& b : boxes)
    written = {std::min(written.left, b.left), std::min(written.top, b.top), std::max(written.right, b.right),
               std::max(written.bottom, b.bottom)};
  bool writtenClose = false;
  auto closeWritten = [&] {
    Box inked{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (size_t i = 0; i < n; ++i) {
      const GlyphImage& g = *images[i];
      const int gx = pens[i] + g.left, gy = baseline + g.top;
      inked = {std::min(inked.left, gx), std::min(inked.top, gy), std::max(inked.right, gx + g.inked),
               std::max(inked.bottom, gy + g.height)};
    }
    written = Meet(written, inked);
    writtenClose = true;
  };
  // Over a solid fill known to lie under all of it (the whole clip, as under a cell's text,
  // or else the glyphs' ink), the glyphs' pixels over the fill's colour are the result:
  // copied without reading what they go onto.
  // Or where it lies under part of the clip (the box a text drawn before was erased by):
  // glyphs wholly inside that part are copied, the others composited.
  bool known = false;
  Box knownBox{0, 0, 0, 0};
  if (boxes.size() == 1 && (!overlap || n == 1) && solid.surface == target) {
    knownBox = Meet(boxes[0], solid.box);
    known = !knownBox.Empty() && solid.Knows(target, knownBox);
    if (!known) {
      closeWritten();
      knownBox = Meet(written, solid.box);
      known = !knownBox.Empty() && solid.Knows(target, knownBox);
    }
  }
  // Otherwise the background guessed from a pixel under the first glyph, not yet drawn on,
  // inside the clip: outside it may lie ink of what was drawn before (a text repainted
  // from a changed character on). Pixels of any other colour take the general path; the
  // guess decides only which path is fast.
  uint32_t bg = known ? solid.pixel : 0;
  for (size_t i = 0; !known && i < n; ++i) {
    const GlyphImage& g = *images[i];
    if (g.coverage.empty()) continue;
    int gx = pens[i] + g.left, gy = baseline + g.top;
    const Box& first = boxes[0];
    if (gx < first.left || gx >= first.right || gy < first.top || gy >= first.bottom) {
      const Box glyphBox{gx, gy, gx + g.width, gy + g.height};
      for (const Box& b : boxes)
        if (Box m = Meet(b, glyphBox); !m.Empty()) {
          gx = m.left, gy = m.top;
          break;
        }
    }
    bg = pixel(std::clamp(gx, 0, surfaceW - 1), std::clamp(gy, 0, surfaceH - 1));
    break;
  }
  const uint32_t* over = overTables.For(src, bg, in);
  Cache::Tints& tints = c.TintsFor(&rf, src, bg);
  // Composites a coverage box (mx, my the surface position of its first byte).
  // `tint`, when given, is the box over the background.
  const Box only = boxes[0];  // a copy: the pixels written cannot change it
  auto composite = [&](const uint8_t* cov, const uint32_t* tint, int mx, int my, int mw, int mh, int inked) {
    if (tint && boxes.size() == 1) {
      int l = std::max(only.left, mx), t = std::max(only.top, my), r = std::min(only.right, mx + mw),
          b = std::min(only.bottom, my + mh);
      // Coverage 0 gives every destination pixel back as it is: a box whose cut part is
      // only padding is composited whole (it stays on the surface), which keeps the last
      // glyph before a cell's clip on the fast path.
      if (r < mx + mw && mx + inked <= only.right && mx + mw <= surfaceW) r = mx + mw;
      if (l < r && t < b) {
        const size_t at = static_cast<size_t>(t - my) * mw + (l - mx);
        TintBox(reinterpret_cast<uint8_t*>(&pixel(l, t)), stride, cov + at, tint + at, mw, r - l, b - t, bg, in, src);
      }
      return;
    }
    for (const Box& c : boxes) {
      int l = std::max(c.left, mx), t = std::max(c.top, my), r = std::min(c.right, mx + mw),
          b = std::min(c.bottom, my + mh);
      if (l >= r) continue;
      for (int y = t; y < b; ++y) {
        uint32_t* const row = &pixel(l, y);
        const size_t at = static_cast<size_t>(y - my) * mw + (l - mx);
        if (tint) TintRow(row, cov + at, tint + at, r - l, bg, in, src);
        else OverRow(row, cov + at, r - l, bg, over, in, src);
      }
    }
  };
  if (known) {
    ORVEK_INVARIANT(AllPixelsAre(base, stride, knownBox, bg), "a known fill holds its colour");
    ++c.stats.knownRuns;
    // Left of `inkedRight` lie pixels this run's glyphs have inked already (neighbours
    // sharing a column): a glyph reaching there is composited over what it finds.
    int inkedRight = INT_MIN;
    // The box closeWritten finds, on the way.
    int inkedLeft = INT_MAX, inkedTop = INT_MAX, inkedBottom = INT_MIN;
    for (size_t i = 0; i < n; ++i) {
      const GlyphImage& g = *images[i];
      const int mx = pens[i] + g.left, my = baseline + g.top;
      inkedLeft = std::min(inkedLeft, mx), inkedTop = std::min(inkedTop, my);
      inkedBottom = std::max(inkedBottom, my + g.height);
      PutKnownGlyph(base, stride, only, surfaceW, knownBox, g, Tinted(c, tints, chars[i], g, over), mx, my, inkedRight,
                    bg, in, src);
    }
    // inkedRight is the most of mx + inked over the glyphs.
    if (!writtenClose) written = Meet(written, Box{inkedLeft, inkedTop, inkedRight, inkedBottom}), writtenClose = true;
  } else if (!overlap || n == 1) {
    for (size_t i = 0; i < n; ++i) {
      const GlyphImage& g = *images[i];
      if (g.coverage.empty()) continue;
      composite(g.coverage.data(), Tinted(c, tints, chars[i], g, over), pens[i] + g.left, baseline + g.top, g.width,
                g.height, g.inked);
    }
  } else {
    // Overlapping ink: the coverage added up (saturating) into one mask first.
    Box e{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < n; ++i) {
      const GlyphImage& g = *images[i];
      if (g.coverage.empty()) continue;
      e.left = std::min(e.left, pens[i] + g.left), e.top = std::min(e.top, baseline + g.top);
      e.right = std::max(e.right, pens[i] + g.left + g.width), e.bottom = std::max(e.bottom, baseline + g.top + g.height);
    }
    if (e.Empty()) return true;
    int mw = e.right - e.left, mh = e.bottom - e.top;
    std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh, 0);
    for (size_t i = 0; i < n; ++i) {
      const GlyphImage& g = *images[i];
      for (int y = 0; y < g.height; ++y) {
        uint8_t* dst = &mask[static_cast<size_t>(baseline + g.top + y - e.top) * mw + (pens[i] + g.left - e.left)];
        const uint8_t* s = &g.coverage[static_cast<size_t>(y) * g.width];
        for (int k = 0; k < g.width; ++k) dst[k] = static_cast<uint8_t>(std::min(255, dst[k] + s[k]));
      }
    }
    composite(mask.data(), nullptr, e.left, e.top, mw, mh, mw);
  }
  if (solid.surface == target && !writtenClose) closeWritten();
  NoteRunWritten(target, written);
  return true;
}

}  // namespace win::gdi
