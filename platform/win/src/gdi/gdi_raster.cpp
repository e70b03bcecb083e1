// Raster operations: the binary and ternary ROP evaluator, fills through the
// clip, PatBlt, BitBlt/StretchBlt with the monochrome <-> colour rules, pixels,
// and the rectangle and region fills that use a brush.
//
// Colour from a monochrome source: black takes the destination's text colour,
// white its background colour. Monochrome from a colour source: pixels of the
// source DC's background colour become white, all others black. On a PDF page
// the destination cannot be read, so it counts as white paper: a pixel whose
// result does not depend on the destination is painted, one that leaves the
// destination as it is is left out, and any other takes its value on white.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

// Turns a raster operation code, a brush and optionally a source bitmap into pixels inside the
// DC's effective clip. The exported calls map logical coordinates to a surface box or region, then
// go through the box and region fills or through Blit; a DC that is recording a metafile gets a
// record instead of pixels. Pixel writes on a raster target flush the cairo surface first and mark
// it dirty afterwards, since they bypass cairo. A vector page is drawn with cairo sources and
// images whose colours come from OnPaper. Brush patterns and clip boxes are in surface units, with
// the DC origin already added.
uint8_t Rop2ToRop3(int rop2) {
  // The sixteen binary codes count from 1, so code minus 1 is a four-bit truth table indexed by
  // pen * 2 + destination. A code out of range is clamped to the nearest end.
  int b = std::clamp(rop2, 1, 16) - 1;
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    // The source bit (i & 2) is not consulted, so each entry is copied to both source values and
    // the result never needs a source. R2_XORPEN is 7, table 0110: it sets bits 1, 3, 4 and 6,
    // which gives 0x5A.
    if ((b >> (p * 2 + d)) & 1) r |= static_cast<uint8_t>(1 << i);
  }
  return r;
}

// The code is an eight-entry truth table: bit i holds the result for pattern bit i & 4, source bit
// i & 2 and destination bit i & 1. The switch answers common codes directly and must agree with
// the general loop. Operands are expected with the top byte clear, because some cases return one
// unmasked.
uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return (p ^ d) & 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return (s | d) & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    // Where a source bit is 1 the destination stays, where it is 0 the pattern shows; 0xE2 below
    // is the reverse choice, pattern on 1 and destination on 0.
    case 0xB8: return (((d ^ p) & s) ^ p) & 0xFFFFFF;
    case 0xE2: return (((p ^ d) & s) ^ d) & 0xFFFFFF;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    // Each set table bit adds the bit positions where all three operands match that row, so 24
    // bits are worked out at once. The complements also set the top byte, hence the final mask.
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// On paper: 0..0xFFFFFF the pixel to paint, or -1 to leave the page alone.
static int64_t OnPaper(uint8_t rop, uint32_t p, uint32_t s) {
  // Trying the destination as all zeros and all ones shows how it matters. For 0x88 with source
  // 0xFFFF00 the results are 0 and 0xFFFF00, so 0xFFFF00 is painted; with a white source they are
  // 0 and 0xFFFFFF, the destination itself, and the page is left alone.
  uint32_t r0 = ApplyRop3(rop, p, s, 0), r1 = ApplyRop3(rop, p, s, 0xFFFFFF);
  if (r0 == 0 && r1 == 0xFFFFFF) return -1;
  return r0 == r1 ? r0 : r1;
}

// cairo_clip can only narrow the clip in force, so the old one is reset before the DC's present
// clip is built up from its rectangles.
static void ApplyVectorClip(Dc& dc) {
  cairo_reset_clip(dc.vector);
  if (!dc.s.hasClip && !dc.hasVis) return;
  Region c = EffectiveClip(dc);
  for (int i = 0; i < c.Count(); ++i) {
    Box b = c.Rect(i);
    cairo_rectangle(dc.vector, b.left, b.top, b.right - b.left, b.bottom - b.top);
  }
  // An empty region must hide everything, so a rectangle of no size becomes the clip path.
  if (c.Count() == 0) cairo_rectangle(dc.vector, 0, 0, 0, 0);
  cairo_clip(dc.vector);
}
void VectorClip(Dc& dc) { ApplyVectorClip(dc); }

static void SetSolid(cairo_t* cr, uint32_t p) {
  cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

// Paints an ARGB image (premultiplied, alpha 0 or 255) at a surface box.
static void PaintImage(Dc& dc, cairo_surface_t* img, int iw, int ih, const Box& b) {
  cairo_t* cr = dc.vector;
  MarkDrawn(dc);
  cairo_save(cr);
  // The clip is set before the translate and scale because its rectangles are in surface units;
  // the restore drops all three.
  ApplyVectorClip(dc);
  cairo_translate(cr, b.left, b.top);
  cairo_scale(cr, double(b.right - b.left) / iw, double(b.bottom - b.top) / ih);
  cairo_set_source_surface(cr, img, 0, 0);
  // Nearest sampling keeps the hard edge between alpha 0 and 255; a smoothing filter would blend
  // neighbouring pixels when the image is scaled.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A brush on a vector page: solid colours as colours, patterns as an 8x8 image.
void SetVectorBrush(Dc& dc, const BrushSource& src, uint8_t rop) {
  // Leaves the brush as the current cairo source; the caller adds the path and the save and
  // restore around it. The source operand is passed as 0, so the code should be one that needs no
  // source.
  cairo_t* cr = dc.vector;
  if (src.solid) {
    int64_t v = OnPaper(rop, src.color, 0);
    // A fully transparent source lets the caller fill as usual while the page stays as it was.
    if (v < 0) cairo_set_source_rgba(cr, 0, 0, 0, 0);
    else SetSolid(cr, static_cast<uint32_t>(v));
    return;
  }
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(img);
  auto* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Cells the brush does not paint become transparent, as do cells whose result is the
      // destination itself.
      int64_t v = src.paint[y * 8 + x] ? OnPaper(rop, src.pattern[y * 8 + x], 0) : -1;
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = v < 0 ? 0u : (0xFF000000u | uint32_t(v));
    }
  cairo_surface_mark_dirty(img);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(img);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps page positions to pattern positions, so the offset is negative: page
  // point (orgX, orgY) reads cell (0, 0).
  cairo_matrix_init_translate(&m, -src.orgX, -src.orgY);
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  // The context holds its own reference to the pattern, and the pattern one to the image, so the
  // local references can go.
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(img);
}

// One value onto boxes already inside the effective clip.
static void FillBoxesConstant(uint8_t* base, ptrdiff_t stride, const Box* boxes, size_t count, uint32_t value) {
  // wchar_t is 32 bits here: the C library's wide fill is the widest store loop at hand;
  // rules and narrow spans are not worth the call.
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  for (size_t i = 0; i < count; ++i) {
    const Box& b = boxes[i];
    // No bounds are tested in here; a box that reached outside the surface would write outside its
    // memory.
    uint8_t* line = base + b.top * stride;
    const int w = b.right - b.left;
    if (w == 1) {
      for (int y = b.top; y < b.bottom; ++y, line += stride) reinterpret_cast<uint32_t*>(line)[b.left] = value;
    } else if (w <= 8) {
      for (int y = b.top; y < b.bottom; ++y, line += stride)
        for (int x = b.left; x < b.right; ++x) reinterpret_cast<uint32_t*>(line)[x] = value;
#if defined(__SSE2__)
    } else if (w <= 32) {
      // Spans of a few glyphs: four pixels a store, the tail by a last store
      // that overlaps the one before (w > 8 here), at less than the wide fill's call.
      const __m128i four = _mm_set1_epi32(static_cast<int>(value));
      for (int y = b.top; y < b.bottom; ++y, line += stride) {
        uint32_t* row = reinterpret_cast<uint32_t*>(line) + b.left;
        int x = 0;
        for (; x + 4 <= w; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
        // With w = 10 the loop stores at 0 and 4, and the last store at 6 covers pixels 6 to 9.
        // Widths of 8 or less were taken above, so w - 4 can't fall before the row's start.
        if (x < w) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + w - 4), four);
      }
#endif
    } else {
      for (int y = b.top; y < b.bottom; ++y, line += stride)
        wmemset(reinterpret_cast<wchar_t*>(line) + b.left, static_cast<wchar_t>(value), static_cast<size_t>(w));
    }
  }
}

// The raster part of a fill: boxes already inside the effective clip.
static void FillBoxesRaster(Dc& dc, const Box* boxes, size_t count, const BrushSource& src, uint8_t rop) {
  for (size_t i = 0; i < count; ++i) NoteWrite(*dc.target, boxes[i]);
  // Drawing that cairo still holds back has to land before the pixels are touched directly, or it
  // could come out on top of this fill.
  cairo_surface_flush(dc.target->surface);
  uint8_t* base = cairo_image_surface_get_data(dc.target->surface);
  const ptrdiff_t stride = cairo_image_surface_get_stride(dc.target->surface);
  // A result that depends on neither the destination nor a pattern's pixels is one
  // value for the whole area (solid fills, BLACKNESS, WHITENESS, NOTPATCOPY...).
  bool usesDest = ((rop >> 1) & 0x55) != (rop & 0x55);
  bool constant = !usesDest && (src.solid || !RopUsesPattern(rop));
  if (constant) {
    FillBoxesConstant(base, stride, boxes, count, ApplyRop3(rop, src.solid ? src.color : 0, 0, 0));
    dc.target->MarkDirty();
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const Box& b = boxes[i];
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(base + y * stride);
      for (int x = b.left; x < b.right; ++x) {
        uint32_t p = 0;
        // A null brush gets this far only with a code that ignores the pattern, so p may stay 0.
        // Otherwise At returning false means the brush leaves this pixel alone.
        if (!src.null && !src.At(x, y, &p)) continue;
        row[x] = ApplyRop3(rop, p, 0, row[x] & 0xFFFFFF);
      }
    }
  }
  dc.target->MarkDirty();
}

// Fills a region in surface units, on a vector page or a raster target. A null brush paints
// nothing if the code uses the pattern, yet a code such as 0x55 still runs with it.
void FillRegionRop(Dc& dc, const Region& area, const BrushSource& src, uint8_t rop) {
  if (dc.infoOnly) return;
  if (src.null && RopUsesPattern(rop)) return;
  // Intersecting here gives both branches an already clipped area, so the vector branch needs no
  // cairo clip of its own and the raster branch meets its precondition.
  Region r = EffectiveClip(dc);
  r.Intersect(area);
  if (r.Empty()) return;
  if (dc.vector) {
    MarkDrawn(dc);
    cairo_save(dc.vector);
    SetVectorBrush(dc, src, rop);
    for (int i = 0; i < r.Count(); ++i) {
      Box b = r.Rect(i);
      cairo_rectangle(dc.vector, b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    cairo_fill(dc.vector);
    cairo_restore(dc.vector);
    return;
  }
  if (!dc.target) return;
  std::vector<Box> boxes(static_cast<size_t>(r.Count()));
  for (int i = 0; i < r.Count(); ++i) boxes[static_cast<size_t>(i)] = r.Rect(i);
  FillBoxesRaster(dc, boxes.data(), boxes.size(), src, rop);
}

// Boxes are the common case (every FillRect, cell and rule): on raster targets they
// are clipped without region objects.
void FillBoxSolid(Dc& dc, const Box& b, uint32_t pixel) {
  if (b.Empty() || dc.infoOnly) return;
  if (dc.vector || !dc.target) {
    BrushSource src;
    src.null = false, src.color = pixel;
    FillRegionRop(dc, Region(b), src, 0xF0);
    return;
  }
  Box one;
  // When the clip leaves a single box no list is needed. A box clipped away entirely also ends
  // here, before any write is noted.
  if (SimpleClipBox(dc, b, &one)) {
    if (one.Empty()) return;
    NoteWrite(*dc.target, one);
    FillBoxesConstant(BeginRasterWrite(*dc.target), cairo_image_surface_get_stride(dc.target->surface), &one, 1, pixel);
    // The note follows the fill because it describes pixels that are now in place.
    NoteSolidFill(dc.target->surface, one, pixel);  // for the text drawn next over it
    return;
  }
  // Static, so the list's storage carries over from one fill to the next.
  static std::vector<Box> boxes;
  ClipBoxes(dc, b, boxes);
  if (boxes.empty()) return;
  for (const Box& k : boxes) NoteWrite(*dc.target, k);
  FillBoxesConstant(BeginRasterWrite(*dc.target), cairo_image_surface_get_stride(dc.target->surface), boxes.data(),
                    boxes.size(), pixel);
  // The text drawn next over the fill (its largest box, when the clip cut it into more).
  const Box* largest = &boxes[0];
  for (const Box& k : boxes)
    if (int64_t(k.right - k.left) * (k.bottom - k.top) > int64_t(largest->right - largest->left) * (largest->bottom - largest->top))
      largest = &k;
  NoteSolidFill(dc.target->surface, *largest, pixel);
}

// The general form of FillBoxSolid for patterned brushes and other codes. Vector pages, and DCs
// with no raster target, go to FillRegionRop, which repeats the checks and returns if there is
// nothing to draw on.
void FillBoxRop(Dc& dc, const Box& b, const BrushSource& src, uint8_t rop) {
  if (b.Empty()) return;
  if (dc.vector || !dc.target) {
    FillRegionRop(dc, Region(b), src, rop);
    return;
  }
  if (dc.infoOnly) return;
  if (src.null && RopUsesPattern(rop)) return;
  static std::vector<Box> boxes;
  ClipBoxes(dc, b, boxes);
  if (boxes.empty()) return;
  FillBoxesRaster(dc, boxes.data(), boxes.size(), src, rop);
}

// Paints the brush through an 8-bit mask whose top left pixel lies at surface point (mx, my).
// Coverage is a yes or no at 128, with no blending, so the raster operation still works on whole
// pixel values. A DC without a raster target gets nothing.
void FillCoverage(Dc& dc, cairo_surface_t* mask, int mx, int my, const BrushSource& src, uint8_t rop) {
  if (!dc.target || dc.infoOnly) return;
  Region r = EffectiveClip(dc);
  int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  // Limiting the area to the mask's own box keeps the index into its rows in range.
  r.Intersect(Region(Box{mx, my, mx + mw, my + mh}));
  const unsigned char* md = cairo_image_surface_get_data(mask);
  int ms = cairo_image_surface_get_stride(mask);
  NoteWrite(*dc.target, r.Extents());
  cairo_surface_flush(dc.target->surface);
  for (int i = 0; i < r.Count(); ++i) {
    Box b = r.Rect(i);
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = dc.target->Row(y);
      const unsigned char* mrow = md + (y - my) * ms;
      for (int x = b.left; x < b.right; ++x) {
        if (mrow[x - mx] < 128) continue;
        uint32_t p = 0;
        if (!src.null && !src.At(x, y, &p)) continue;
        row[x] = ApplyRop3(rop, p, 0, row[x] & 0xFFFFFF);
      }
    }
  }
  dc.target->MarkDirty();
}

// Collects the clip boxes, pixel base and stride once so that single pixels can be set cheaply.
// They are not refreshed, so the clip and the target must stay the same for the object's lifetime.
Plotter::Plotter(Dc& d, uint32_t c, int rop2) : dc(d), color(c), rop3(Rop2ToRop3(rop2)) {
  // Half the int range on each side stands for everything, and the width, 1073741823 + 1073741824
  // = 2147483647, still fits an int.
  ClipBoxes(dc, Box{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}, boxes);
  if (!dc.target) return;
  cairo_surface_flush(dc.target->surface);
  base = cairo_image_surface_get_data(dc.target->surface);
  stride = cairo_image_surface_get_stride(dc.target->surface);
}

Plotter::~Plotter() {
  // One box is reported for all the pixels plotted. The surface is not marked dirty here; that is
  // left to the user of the object, as DrawFocusRect does.
  if (dc.target && !touched.Empty()) NoteWrite(*dc.target, touched);
}

// Source pixels of a blit, already converted to the destination's kind.
struct SourceImage {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

// Copies the box out before anything is written, so a blit within one surface may overlap itself:
// no pixel is read after it has been overwritten.
static SourceImage ReadSource(Dc& src, const Box& b, Dc& dst) {
  SourceImage img;
  img.w = b.right - b.left, img.h = b.bottom - b.top;
  // Whatever lies outside the source surface keeps this white and skips the colour rules below; a
  // source with no raster target reads as white throughout.
  img.px.assign(size_t(img.w) * img.h, 0xFFFFFF);
  if (!src.target) return img;
  cairo_surface_flush(src.target->surface);
  bool srcMono = src.target->mono;
  bool dstMono = dst.target ? dst.target->mono : false;
  // The text and background colours come from the destination DC, but the colour that turns white
  // in a monochrome result is the source DC's background.
  uint32_t textPx = ColorToPixel(dst, dst.s.text), bkPx = ColorToPixel(dst, dst.s.bk);
  uint32_t srcBk = ColorToPixel(src, src.s.bk);
  for (int y = 0; y < img.h; ++y) {
    int sy = b.top + y;
    if (sy < 0 || sy >= src.target->height) continue;
    const uint32_t* row = src.target->Row(sy);
    for (int x = 0; x < img.w; ++x) {
      int sx = b.left + x;
      if (sx < 0 || sx >= src.target->width) continue;
      uint32_t s = row[sx] & 0xFFFFFF;
      if (srcMono && !dstMono) s = s ? bkPx : textPx;
      else if (!srcMono && dstMono) s = s == srcBk ? 0xFFFFFF : 0;
      img.px[size_t(y) * img.w + x] = s;
    }
  }
  return img;
}

// Source pixel for destination pixel (x, y) of a w x h destination, with the
// stretch mode's way of folding several source pixels into one.
static uint32_t Sample(const SourceImage& s, int x, int y, int w, int h, bool flipX, bool flipY, int mode) {
  if (flipX) x = w - 1 - x;
  if (flipY) y = h - 1 - y;
  // Shrinking 10 pixels to 4, x = 1 folds source pixels 2 to 4, from 10 / 4 = 2 up to 20 / 4 = 5.
  // When stretching, the range would be empty, so the max keeps at least one pixel. The products
  // are 64-bit to avoid overflow.
  int x0 = int(int64_t(x) * s.w / w), x1 = std::max(x0 + 1, int(int64_t(x + 1) * s.w / w));
  int y0 = int(int64_t(y) * s.h / h), y1 = std::max(y0 + 1, int(int64_t(y + 1) * s.h / h));
  x1 = std::min(x1, s.w), y1 = std::min(y1, s.h);
  uint32_t v = s.px[size_t(y0) * s.w + x0];
  // COLORONCOLOR keeps the first pixel of the group and drops the others.
  if (mode == COLORONCOLOR || (x1 - x0 == 1 && y1 - y0 == 1)) return v;
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) {
      uint32_t p = s.px[size_t(yy) * s.w + xx];
      // OR lets white win and AND lets black win; modes other than WHITEONBLACK and COLORONCOLOR
      // take the AND.
      v = mode == WHITEONBLACK ? (v | p) : (v & p);
    }
  return v;
}

// Takes boxes in surface units that are already normalised, with mirroring given by the two flags.
// Returns false only when the code needs a source and there is none or its box is empty; a
// destination with nothing to draw counts as success, and that test comes first.
bool Blit(Dc& dst, const Box& db, bool flipX, bool flipY, Dc* src, const Box& sb, DWORD ropCode) {
  uint8_t rop = Rop3Index(ropCode);
  if (dst.infoOnly || db.Empty()) return true;
  bool useS = RopUsesSource(rop);
  if (useS && (!src || sb.Empty())) return false;
  BrushSource pat = RopUsesPattern(rop) ? MakeBrushSource(dst, dst.s.brush) : BrushSource{};
  // Without a source the flips and the source box mean nothing, so this is a plain brush fill.
  if (!useS) {
    FillBoxRop(dst, db, pat, rop);
    return true;
  }
  SourceImage img = ReadSource(*src, sb, dst);
  int w = db.right - db.left, h = db.bottom - db.top;
  int mode = dst.s.stretchMode;
  if (dst.vector) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(out);
    auto* data = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p = 0;
        // The brush is read at the surface position, not the image position, so its pattern lines
        // up with fills made around the blit. The result of At is not used: a cell the brush skips
        // still takes part in the operation.
        if (!pat.null) pat.At(db.left + x, db.top + y, &p);
        int64_t v = OnPaper(rop, p, Sample(img, x, y, w, h, flipX, flipY, mode));
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = v < 0 ? 0u : (0xFF000000u | uint32_t(v));
      }
    cairo_surface_mark_dirty(out);
    PaintImage(dst, out, w, h, db);
    cairo_surface_destroy(out);
    return true;
  }
  if (!dst.target) return true;
  Region r = EffectiveClip(dst);
  r.Intersect(Region(db));
  NoteWrite(*dst.target, r.Extents());
  cairo_surface_flush(dst.target->surface);
  for (int i = 0; i < r.Count(); ++i) {
    Box b = r.Rect(i);
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = dst.target->Row(y);
      for (int x = b.left; x < b.right; ++x) {
        uint32_t p = 0;
        if (!pat.null) pat.At(x, y, &p);
        // Sampling is relative to the whole destination box and not to the clipped one, so a
        // partly hidden blit shows the same pixels as a full one.
        uint32_t s = Sample(img, x - db.left, y - db.top, w, h, flipX, flipY, mode);
        row[x] = ApplyRop3(rop, p, s, row[x] & 0xFFFFFF);
      }
    }
  }
  dst.target->MarkDirty();
  return true;
}

[[gnu::always_inline]] inline Box SurfaceBox(const Dc& dc, int l, int t, int r, int b) {
  const Transform& x = dc.s.xf;
  // Equal extents alone are not enough: with a negative extent or a moved origin the general
  // mapping has to run.
  if (x.wex == x.vex && x.wey == x.vey && x.wex > 0 && x.wey > 0 && !x.wox && !x.woy && !x.vox && !x.voy)
    return {std::min(l, r) + dc.originX, std::min(t, b) + dc.originY, std::max(l, r) + dc.originX,
            std::max(t, b) + dc.originY};  // unscaled and unmoved: the rectangle itself, normalised
  Box d = LogRectToDev(dc, l, t, r, b);
  d.left += dc.originX, d.right += dc.originX, d.top += dc.originY, d.bottom += dc.originY;
  return d;
}

// A region given in logical units, as FillRgn and friends take it, in surface units.
Region RegionToSurface(const Dc& dc, const Region& rgn) {
  const Transform& t = dc.s.xf;
  // Equal extents mean a scale of 1 even if both are negative, so moving a copy by the DC origin
  // is enough.
  if (t.wex == t.vex && t.wey == t.vey && t.wox == 0 && t.woy == 0 && t.vox == 0 && t.voy == 0) {
    Region r = rgn;
    r.Translate(dc.originX, dc.originY);
    return r;
  }
  Region out;
  for (int i = 0; i < rgn.Count(); ++i) {
    Box b = rgn.Rect(i);
    // Each rectangle is mapped on its own and merged, which allows for scaled and mirrored axes;
    // Union also joins pieces that come to overlap after rounding.
    out.Union(Region(SurfaceBox(dc, b.left, b.top, b.right, b.bottom)));
  }
  return out;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // Metafile parameters go last to first, with the 32-bit code split into low and high words:
  // PATCOPY, 0x00F00021, is stored as 0x0021 and 0x00F0.
  if (MfRecord(*dc, META_PATBLT, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), h, w, y, x}))
    return TRUE;
  uint8_t r = Rop3Index(rop);
  if (RopUsesSource(r)) return FALSE;
  // A negative width is normalised here, so with no scaling x = 10 and w = -4 fill pixels 6 to 9.
  // StretchBlt uses SpanBox, which would cover 7 to 10.
  Box b = SurfaceBox(*dc, x, y, x + w, y + h);
  FillBoxRop(*dc, b, RopUsesPattern(r) ? MakeBrushSource(*dc, dc->s.brush) : BrushSource{}, r);
  return TRUE;
}

// A negative extent runs from its start pixel leftwards (or upwards): x = 3,
// width -4 covers pixels 0..3, as the mirroring idiom (x + w - 1, -w) expects.
static Box SpanBox(int x0, int x1, int y0, int y1, int ox, int oy) {
  // Moving both ends by one keeps the start pixel inside a half-open box: from 5 to 2 gives 3 to
  // 6, pixels 3, 4 and 5. Equal ends give an empty box.
  int l = x1 < x0 ? x1 + 1 : x0, r = x1 < x0 ? x0 + 1 : x1;
  int t = y1 < y0 ? y1 + 1 : y0, b = y1 < y0 ? y0 + 1 : y1;
  return {l + ox, t + oy, r + ox, b + oy};
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  Dc* dst = GetDc(hdst);
  if (!dst) return FALSE;
  Dc* src = hsrc ? GetDc(hsrc) : nullptr;
  if (hsrc && !src) return FALSE;
  if (dst->recorder) return MfBlt(*dst, x, y, w, h, src, xs, ys, ws, hs, rop);
  // Both ends are mapped, rather than one end and a width, so blits that share a logical edge also
  // meet on the same device pixel.
  int dx0 = XToDev(*dst, x), dx1 = XToDev(*dst, x + w), dy0 = YToDev(*dst, y), dy1 = YToDev(*dst, y + h);
  Box sb{0, 0, 0, 0};
  bool flipX = (dx1 < dx0), flipY = (dy1 < dy0);
  if (src) {
    int sx0 = XToDev(*src, xs), sx1 = XToDev(*src, xs + ws), sy0 = YToDev(*src, ys), sy1 = YToDev(*src, ys + hs);
    // Mirroring in the source cancels mirroring in the destination, hence a toggle and not an
    // assignment.
    if (sx1 < sx0) flipX = !flipX;
    if (sy1 < sy0) flipY = !flipY;
    sb = SpanBox(sx0, sx1, sy0, sy1, src->originX, src->originY);
  }
  Box db = SpanBox(dx0, dx1, dy0, dy1, dst->originX, dst->originY);
  return Blit(*dst, db, flipX, flipY, src, sb, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  Dc* dst = GetDc(hdst);
  if (!dst) return FALSE;
  Dc* src = hsrc ? GetDc(hsrc) : nullptr;
  if (dst->recorder) return MfBlt(*dst, x, y, w, h, src, xs, ys, w, h, rop);
  // With no source DC only brush and destination codes can work; PatBlt refuses the others.
  if (!src) return PatBlt(hdst, x, y, w, h, rop);
  // The source extent is the destination's device extent in the source's units.
  int dw = XToDev(*dst, x + w) - XToDev(*dst, x), dh = YToDev(*dst, y + h) - YToDev(*dst, y);
  const Transform& t = src->s.xf;
  // With an unscaled destination and a source of 1000 units to 100 pixels, a width of 100 becomes
  // 1000 source units, which StretchBlt maps back to 100 pixels. So the copy stays one pixel to
  // one pixel under differing mappings.
  int ws = static_cast<int>(RoundDiv(int64_t(std::abs(dw)) * t.wex, t.vex));
  int hs = static_cast<int>(RoundDiv(int64_t(std::abs(dh)) * t.wey, t.vey));
  if (dw < 0) ws = -ws;
  if (dh < 0) hs = -hs;
  // In the end a nonzero source extent has the sign of w, whatever the mappings did, and
  // StretchBlt mirrors only where the two mappings run in opposite directions.
  if ((w < 0) != (ws < 0)) ws = -ws;
  if ((h < 0) != (hs < 0)) hs = -hs;
  return StretchBlt(hdst, x, y, w, h, hsrc, xs, ys, ws, hs, rop);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0xFFFFFFFF;
  if (MfRecord(*dc, META_SETPIXEL, {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16), y, x})) return c;
  int sx = XToDev(*dc, x) + dc->originX, sy = YToDev(*dc, y) + dc->originY;
  uint32_t p = ColorToPixel(*dc, c);
  BrushSource s;
  s.null = false, s.color = p;
  FillBoxRop(*dc, {sx, sy, sx + 1, sy + 1}, s, 0xF0);
  // The returned colour is c as converted for this DC, not a value read back from the surface.
  return PixelToColor(p);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc || !dc->target || dc->infoOnly) return 0xFFFFFFFF;
  int sx = XToDev(*dc, x) + dc->originX, sy = YToDev(*dc, y) + dc->originY;
  // Tested before the read, because the pixel is then fetched by plain indexing.
  if (!EffectiveClip(*dc).Contains(sx, sy)) return 0xFFFFFFFF;
  cairo_surface_flush(dc->target->surface);
  return PixelToColor(dc->target->Row(sy)[sx]);
}

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r) return 0;
  if (dc->recorder) return MfFillRect(*dc, *r, brush) ? 1 : 0;
  BrushObject* b = GetBrush(brush);
  if (!b) return 0;
  Box box = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
  // A solid brush needs no BrushSource and takes the quicker path, which also notes the fill for
  // later text.
  if (b->lb.lbStyle == BS_SOLID) FillBoxSolid(*dc, box, ColorToPixel(*dc, b->lb.lbColor));
  else FillBoxRop(*dc, box, MakeBrushSource(*dc, brush), 0xF0);
  return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r) return 0;
  if (dc->recorder) return MfFrameRect(*dc, *r, brush) ? 1 : 0;
  if (!GetBrush(brush)) return 0;
  Box b = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
  if (b.Empty()) return 1;
  // The frame is one logical unit thick, but at least one pixel when the mapping shrinks it to
  // nothing.
  int bw = std::max(1, WToDev(*dc, 1)), bh = std::max(1, HToDev(*dc, 1));
  Region frame(b);
  // A box of 100 by 50 with one-pixel sides loses (1, 1) to (99, 49). If the box is too thin to
  // have an inside, the subtracted region is empty and the whole box is filled.
  frame.Subtract(Region(Box{b.left + bw, b.top + bh, b.right - bw, b.bottom - bh}));
  FillRegionRop(*dc, frame, MakeBrushSource(*dc, brush), 0xF0);
  return 1;
}

void InvertRect(HDC hdc, const RECT* r) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r) return;
  if (MfRecord(*dc, META_PATBLT, {static_cast<int>(DSTINVERT & 0xFFFF), static_cast<int>(DSTINVERT >> 16),
                                  r->bottom - r->top, r->right - r->left, r->top, r->left}))
    return;
  // 0x55 inverts the destination and uses no pattern, so the empty brush does not stop the fill.
  FillBoxRop(*dc, SurfaceBox(*dc, r->left, r->top, r->right, r->bottom), BrushSource{}, 0x55);
}

// A dotted frame drawn by inverting every other pixel, so a second call removes it.
void DrawFocusRect(HDC hdc, const RECT* r) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r || !dc->target || dc->infoOnly) return;
  Box b = SurfaceBox(*dc, r->left, r->top, r->right, r->bottom);
  if (b.Empty()) return;
  Plotter pl(*dc, 0xFFFFFF, R2_XORPEN);
  for (int x = b.left; x < b.right; ++x) {
    // Dots follow the parity of x + y on the surface, not the distance from the corner, so the
    // same rectangle always hits the same pixels.
    if (((x + b.top) & 1) == 0) pl.Plot(x, b.top);
    // The extra test skips the bottom edge of a frame one pixel high; plotting that row twice
    // would undo the inversion.
    if (b.bottom - 1 > b.top && ((x + b.bottom - 1) & 1) == 0) pl.Plot(x, b.bottom - 1);
  }
  // The side columns leave out the corner rows, which the horizontal edges have already inverted.
  for (int y = b.top + 1; y < b.bottom - 1; ++y) {
    if (((b.left + y) & 1) == 0) pl.Plot(b.left, y);
    if (b.right - 1 > b.left && ((b.right - 1 + y) & 1) == 0) pl.Plot(b.right - 1, y);
  }
  dc->target->MarkDirty();
}

BOOL InvertRgn(HDC hdc, HRGN h) {
  Dc* dc = GetDc(hdc);
  RegionObject* ro = GetRegion(h);
  if (!dc || !ro) return FALSE;
  if (dc->recorder) return MfRegionOp(*dc, META_INVERTREGION, h, nullptr, 0, 0);
  // The handle's region is in logical units, while the fill wants surface units with the DC origin
  // added.
  FillRegionRop(*dc, RegionToSurface(*dc, ro->rgn), BrushSource{}, 0x55);
  return TRUE;
}
BOOL FillRgn(HDC hdc, HRGN h, HBRUSH brush) {
  Dc* dc = GetDc(hdc);
  RegionObject* ro = GetRegion(h);
  if (!dc || !ro || !GetBrush(brush)) return FALSE;
  if (dc->recorder) return MfRegionOp(*dc, META_FILLREGION, h, brush, 0, 0);
  FillRegionRop(*dc, RegionToSurface(*dc, ro->rgn), MakeBrushSource(*dc, brush), 0xF0);
  return TRUE;
}
BOOL PaintRgn(HDC hdc, HRGN h) {
  Dc* dc = GetDc(hdc);
  RegionObject* ro = GetRegion(h);
  if (!dc || !ro) return FALSE;
  if (dc->recorder) return MfRegionOp(*dc, META_PAINTREGION, h, nullptr, 0, 0);
  // Unlike FillRgn, this follows the DC's own brush and drawing mode; R2_NOT, for instance,
  // becomes 0x55 and inverts the region.
  FillRegionRop(*dc, RegionToSurface(*dc, ro->rgn), MakeBrushSource(*dc, dc->s.brush), Rop2ToRop3(dc->s.rop2));
  return TRUE;
}
BOOL FrameRgn(HDC hdc, HRGN h, HBRUSH brush, int w, int hh) {
  Dc* dc = GetDc(hdc);
  RegionObject* ro = GetRegion(h);
  if (!dc || !ro || !GetBrush(brush)) return FALSE;
  if (dc->recorder) return MfRegionOp(*dc, META_FRAMEREGION, h, brush, w, hh);
  Region all = RegionToSurface(*dc, ro->rgn);
  // A zero thickness still gives a border of one pixel.
  int bw = std::max(1, WToDev(*dc, w)), bh = std::max(1, HToDev(*dc, hh));
  Region inner = all;
  // A pixel is inside if the pixels bw to either side and bh above and below also belong to the
  // region. For columns 0 to 9 with bw = 2 the shifted copies leave 2 to 7, so the border is two
  // pixels wide and lies within the region. Each copy starts from the full region, so the shifts
  // don't add up.
  for (auto [dx, dy] : {std::pair{bw, 0}, std::pair{-bw, 0}, std::pair{0, bh}, std::pair{0, -bh}}) {
    Region s = all;
    s.Translate(dx, dy);
    inner.Intersect(s);
  }
  all.Subtract(inner);
  FillRegionRop(*dc, all, MakeBrushSource(*dc, brush), 0xF0);
  return TRUE;
}

}  // extern "C"
