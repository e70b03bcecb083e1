// GDI objects: the one handle table for pens, brushes, fonts, bitmaps, regions
// and palettes (SelectObject must tell them apart by handle), stock objects,
// creation, GetObject, DeleteObject, palettes and device-dependent bitmaps.
//
// Stock objects are made on first use and never freed. An object selected into
// a DC (or held by a saved DC state) is not freed by DeleteObject: the call
// answers FALSE and the object stays valid.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

// Process-wide tables are never destroyed: objects may be used until exit. A class brush
// of COLOR_x + 1 names a system colour, so no object gets a value that low.
static HandleTable<HGDIOBJ, Object>& ObjTable() {
  static auto* t = new HandleTable<HGDIOBJ, Object>(32);
  return *t;
}
Object* GetObj(HGDIOBJ h) { return ObjTable().Get(h); }
// Takes ownership of the object. If the table gives no handle, the object is freed here and null
// comes back, so creators can pass the result straight on without cleaning up.
HGDIOBJ AddObject(Object* o) {
  HGDIOBJ h = ObjTable().Add(o);
  if (!h) delete o;
  return h;
}

// The stride counts bytes, so the offset is added to the byte pointer before the cast to pixels. y
// is not checked. Flush the surface before reading or writing through the row, and call MarkDirty
// after writing.
uint32_t* Pixels::Row(int y) const {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * Stride());
}
int Pixels::Stride() const { return cairo_image_surface_get_stride(surface); }
// A solid-fill record for this surface no longer describes pixels that were changed directly, so
// it ends before cairo is told of the change.
void Pixels::MarkDirty() const {
  if (LastSolidFill().surface == surface) EndSolidFill();
  cairo_surface_mark_dirty(surface);
}

namespace {
// At most one surface is open at a time: BeginRasterWrite settles the earlier one before it opens
// another.
cairo_surface_t* openForWrites = nullptr;  // flushed, its writes not yet marked
// cairo tells user data apart by the address of the key, so the content of this object does not
// matter.
const cairo_user_data_key_t kSolidFillKey{};
// cairo calls this both when the surface is destroyed and when the hook is taken off it. The
// pointer is only compared, not followed, because the surface may be on its way out.
void SurfaceGone(void* surface) {
  if (solidFillWatched == surface) solidFillWatched = nullptr;
  if (solidFillRecord.surface == surface) EndSolidFill();
}
}  // namespace

// A null surface means there is no record. Otherwise it says that the box was filled with one
// pixel value, and the written list holds the runs that have touched the box since.
SolidFill solidFillRecord;
cairo_surface_t* solidFillWatched = nullptr;

void WatchForSolidFill(cairo_surface_t* surface, const Box& box, uint32_t pixel) {
  // Told when the surface goes, so that a new one at its address is not taken for it.
  // Taking the hook off the surface watched before calls it: that record ends.
  if (solidFillWatched) cairo_surface_set_user_data(solidFillWatched, &kSolidFillKey, nullptr, nullptr);
  solidFillWatched = nullptr;
  EndSolidFill();
  // Without the hook nothing would end the record when the surface is freed, so if cairo cannot
  // store it, no record is made.
  if (cairo_surface_set_user_data(surface, &kSolidFillKey, surface, SurfaceGone) != CAIRO_STATUS_SUCCESS) return;
  solidFillWatched = surface;
  NoteSolidFill(surface, box, pixel);
}

void NoteRunWritten(cairo_surface_t* surface, const Box& b) {
  SolidFill& f = solidFillRecord;
  // Boxes leave out their right and bottom edges, so a run that only touches the fill does not
  // count: with a fill from x 10 to 20, a run from 0 to 10 is ignored. An overlapping run is
  // stored whole, not clipped to the fill.
  if (f.surface != surface || b.Empty() || b.right <= f.box.left || b.left >= f.box.right ||
      b.bottom <= f.box.top || b.top >= f.box.bottom)
    return;
  // When the list is full the whole record ends. Dropping just this run would leave a record that
  // still claims its pixels hold the fill colour.
  if (f.writtenCount == static_cast<int>(f.written.size())) return EndSolidFill();
  f.written[static_cast<size_t>(f.writtenCount++)] = b;
}

void EndSolidFill() {
  // Box and pixel keep their old values, which mean nothing once the surface is null. The hook on
  // the watched surface stays until another surface is watched or this one goes.
  solidFillRecord.surface = nullptr;
  solidFillRecord.writtenCount = 0;
}

// Opens a surface for direct pixel writes and returns its first byte. Repeated calls for the same
// surface skip the flush, so many small writes cost one flush and one later mark.
// SettleRasterWrites must run before cairo uses the surface again. Staying on the same surface
// keeps its solid-fill record, so writers report their runs through NoteRunWritten.
uint8_t* BeginRasterWrite(const Pixels& px) {
  if (openForWrites != px.surface) {
    SettleRasterWrites();
    cairo_surface_flush(px.surface);
    openForWrites = px.surface;
  }
  return cairo_image_surface_get_data(px.surface);
}

void SettleRasterWrites() {
  EndSolidFill();  // cairo may draw on any surface next
  if (!openForWrites) return;
  cairo_surface_mark_dirty(openForWrites);
  // Clearing this makes the next BeginRasterWrite flush again, which it must, since cairo may have
  // drawn on the surface in between.
  openForWrites = nullptr;
}

// For a surface about to be destroyed: its writes are dropped unmarked. If the pointer stayed, the
// next settle would mark a freed surface, and a new surface at the same address would miss its
// flush.
void ForgetRasterWrites(cairo_surface_t* surface) {
  if (solidFillRecord.surface == surface) EndSolidFill();
  if (openForWrites == surface) openForWrites = nullptr;
}

BitmapObject::~BitmapObject() {
  if (!px.surface) return;
  // Must come before the destroy call, while the pointer still names this surface.
  ForgetRasterWrites(px.surface);
  cairo_surface_destroy(px.surface);
}

// Rounds up to the next depth in the list: 5 becomes 8, 12 becomes 16 and anything above 24
// becomes 32. Zero or less becomes 1.
int SupportedBitmapDepth(int bits) {
  for (int depth : {1, 4, 8, 16, 24})
    if (bits <= depth) return depth;
  return 32;
}
// Rounds a row up to whole 16-bit words. 17 pixels at 1 bit give (17 + 15) / 16 = 2 words, 4
// bytes; 3 pixels at 24 bits give 87 / 16 = 5 words, 10 bytes.
int BitmapRowBytes(int width, int bitsPixel) { return ((width * bitsPixel + 15) / 16) * 2; }

// Every bitmap is stored as 32-bit cairo pixels, whatever its depth. The mono flag and bitsPixel
// only steer how colours are converted and how the bits are laid out for callers.
HBITMAP NewBitmap(int width, int height, bool mono) {
  // The upper limit is the largest signed 16-bit value, so GetObject can report both sizes as
  // SHORT. Zero is accepted.
  if (width < 0 || height < 0 || width > 32767 || height > 32767) return nullptr;
  auto* b = new BitmapObject;
  b->px.width = width, b->px.height = height, b->px.mono = mono;
  b->bitsPixel = mono ? 1 : 24;
  // An empty bitmap still gets a surface of at least 1x1, while px keeps the zero size that was
  // asked for. Loops over px.width and px.height therefore touch nothing.
  b->px.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  if (cairo_surface_status(b->px.surface) != CAIRO_STATUS_SUCCESS) {
    delete b;
    return nullptr;
  }
  // New bitmaps are black, as in Windows.
  cairo_surface_flush(b->px.surface);
  for (int y = 0; y < std::max(height, 1); ++y) std::fill_n(b->px.Row(y), std::max(width, 1), 0u);
  b->px.MarkDirty();
  return reinterpret_cast<HBITMAP>(AddObject(b));
}

HBITMAP DefaultMonoBitmap() {
  static HBITMAP stock = [] {
    HBITMAP h = NewBitmap(1, 1, true);
    // The stock flag makes DeleteObject answer TRUE but leave the bitmap alone, so the handle kept
    // in the static stays valid.
    GetObj(h)->stock = true;
    return h;
  }();
  return stock;
}

uint32_t ColorToPixel(const Dc& dc, COLORREF c) {
  // A high byte of 1 marks a palette index in the low word, looked up in the DC's palette. An
  // index past the end, or no palette, gives black. With other high bytes the low three bytes are
  // used as plain RGB.
  if ((c >> 24) == 1) {
    PaletteObject* p = GetPalette(dc.s.palette);
    WORD i = static_cast<WORD>(c & 0xFFFF);
    if (p && i < p->entries.size()) {
      const PALETTEENTRY& e = p->entries[i];
      c = RGB(e.peRed, e.peGreen, e.peBlue);
    } else {
      c = 0;
    }
  }
  uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (dc.target && dc.target->mono) {
    // The weights add up to 100, so the threshold is a brightness of 128. Pure green gives 255 *
    // 59 = 15045 and turns white; pure red gives 7650 and turns black.
    return (r * 30 + g * 59 + b * 11) >= 12800 ? 0xFFFFFFu : 0u;
  }
  // COLORREF keeps red in the low byte, the pixel keeps it in bits 16 to 23: 0x0000FF becomes
  // 0xFF0000.
  return (r << 16) | (g << 8) | b;
}
COLORREF PixelToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// 8x8 hatch masks, row by row, bit 7 = leftmost pixel.
static const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Resolves a brush against the DC's present colours, modes and origin. The result is a snapshot,
// so it must be made again after any of these change. An unknown handle or a null brush returns
// the untouched default.
BrushSource MakeBrushSource(const Dc& dc, HBRUSH h) {
  BrushSource s;
  BrushObject* b = GetBrush(h);
  if (!b || b->lb.lbStyle == BS_NULL) return s;
  s.null = false;
  s.orgX = dc.s.brushOrgX + dc.originX;
  s.orgY = dc.s.brushOrgY + dc.originY;
  switch (b->lb.lbStyle) {
    case BS_SOLID:
      s.color = ColorToPixel(dc, b->lb.lbColor);
      break;
    case BS_HATCHED: {
      s.solid = false;
      uint32_t fg = ColorToPixel(dc, b->lb.lbColor), bg = ColorToPixel(dc, dc.s.bk);
      // CreateBrushIndirect stores lbHatch unchecked, so the clamp keeps the index inside the mask
      // table.
      int style = std::clamp<int>(b->lb.lbHatch, 0, 5);
      for (int i = 0; i < 64; ++i) {
        // i >> 3 is the row and i & 7 the column. For i = 12 that is row 1, column 4, shift 3,
        // which finds the set bit of 0x08 in the vertical hatch.
        bool on = (kHatch[style][i >> 3] >> (7 - (i & 7))) & 1;
        s.pattern[i] = on ? fg : bg;
        // In transparent mode the gaps between hatch lines are left unpainted; in opaque mode they
        // get the background colour.
        s.paint[i] = on || dc.s.bkMode == OPAQUE;
      }
      break;
    }
    // Pattern brushes end up here, since CreateBrushIndirect turns unknown styles into solid ones.
    default: {
      s.solid = false;
      uint32_t fg = ColorToPixel(dc, dc.s.text), bg = ColorToPixel(dc, dc.s.bk);
      for (int i = 0; i < 64; ++i) {
        // In a mono pattern, black pixels take the text colour and the others the background
        // colour, both read at use. A colour pattern keeps its own colours, reduced to black or
        // white on a mono target.
        uint32_t p = b->pattern[i];
        if (b->monoPattern) p = p ? bg : fg;
        else if (dc.target && dc.target->mono) p = ColorToPixel(dc, PixelToColor(p));
        s.pattern[i] = p;
        s.paint[i] = true;
      }
      break;
    }
  }
  return s;
}

// Builds a new object on each call; GetStockObject keeps the handle so that an index is built
// once. An index without an object gives null.
static HGDIOBJ MakeStock(int index) {
  auto pen = [](int style, COLORREF c) {
    auto* p = new PenObject;
    p->lp = {static_cast<WORD>(style), {1, 0}, c};
    if (style == PS_NULL) p->lp.lopnWidth.x = 0;
    return static_cast<Object*>(p);
  };
  auto brush = [](int style, COLORREF c) {
    auto* b = new BrushObject;
    b->lb = {static_cast<WORD>(style), c, 0};
    return static_cast<Object*>(b);
  };
  auto font = [](int height, int weight, BYTE charset, BYTE pitch, const char* face) {
    auto* f = new FontObject;
    f->lf.lfHeight = static_cast<SHORT>(height);
    f->lf.lfWeight = static_cast<SHORT>(weight);
    f->lf.lfCharSet = charset;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return static_cast<Object*>(f);
  };
  Object* o = nullptr;
  switch (index) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, 0); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT: o = font(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"); break;
    case ANSI_FIXED_FONT: o = font(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"); break;
    case ANSI_VAR_FONT: o = font(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"); break;
    // Both indices share one description but still get separate objects and handles, because the
    // cache is kept by index.
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = font(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"); break;
    case SYSTEM_FIXED_FONT: o = font(15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys"); break;
    case DEFAULT_PALETTE: {
      auto* p = new PaletteObject;
      static const BYTE k[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (auto& c : k) p->entries.push_back({c[0], c[1], c[2], 0});
      o = p;
      break;
    }
    default: return nullptr;
  }
  // Set before AddObject, which may free the object and leave the pointer unusable.
  o->stock = true;
  return AddObject(o);
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HGDIOBJ GetStockObject(int index) {
  static HGDIOBJ cache[17] = {};
  if (index < 0 || index > 16) return nullptr;
  // A null result is not remembered, so a failed creation is tried again on the next call.
  if (!cache[index]) cache[index] = MakeStock(index);
  return cache[index];
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  auto* p = new PenObject;
  p->lp = *lp;
  // The style is an unsigned WORD, so a negative style given to CreatePen arrives as a large value
  // and becomes solid too.
  if (p->lp.lopnStyle > PS_INSIDEFRAME) p->lp.lopnStyle = PS_SOLID;
  return reinterpret_cast<HPEN>(AddObject(p));
}
HPEN CreatePen(int style, int width, COLORREF color) {
  LOGPEN lp{static_cast<WORD>(style), {static_cast<SHORT>(width), 0}, color};
  return CreatePenIndirect(&lp);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_PATTERN) {
    // For a pattern, lbHatch carries the bitmap handle as a 16-bit word. CreatePatternBrush stores
    // it the same way, so a LOGBRUSH read with GetObject can make the brush again while the bitmap
    // exists.
    return CreatePatternBrush(WordToHandle<HBITMAP>(static_cast<WORD>(lb->lbHatch)));
  }
  auto* b = new BrushObject;
  b->lb = *lb;
  if (b->lb.lbStyle != BS_SOLID && b->lb.lbStyle != BS_NULL && b->lb.lbStyle != BS_HATCHED)
    b->lb.lbStyle = BS_SOLID;
  return reinterpret_cast<HBRUSH>(AddObject(b));
}
HBRUSH CreateSolidBrush(COLORREF c) {
  LOGBRUSH lb{BS_SOLID, c, 0};
  return CreateBrushIndirect(&lb);
}
HBRUSH CreateHatchBrush(int style, COLORREF c) {
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
  LOGBRUSH lb{BS_HATCHED, c, static_cast<SHORT>(style)};
  return CreateBrushIndirect(&lb);
}

// The brush copies the bitmap's top-left 8x8 pixels, so the bitmap may be
// deleted right after, as callers do.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  BitmapObject* bm = GetBitmap(hbm);
  if (!bm) return nullptr;
  auto* b = new BrushObject;
  b->lb = {BS_PATTERN, 0, static_cast<SHORT>(HandleToWord(hbm))};
  b->hasPattern = true;
  b->monoPattern = bm->px.mono;
  cairo_surface_flush(bm->px.surface);
  // The modulo repeats a bitmap smaller than 8x8: at width 3, column 5 takes pixel 2. An empty
  // bitmap gives black and avoids dividing by zero. The mask drops the unused top byte, which
  // would spoil the zero test for mono patterns.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      b->pattern[y * 8 + x] =
          (bm->px.width && bm->px.height) ? bm->px.Row(y % bm->px.height)[x % bm->px.width] & 0xFFFFFF : 0;
  return reinterpret_cast<HBRUSH>(AddObject(b));
}

BOOL DeleteObject(HGDIOBJ h) {
  Object* o = GetObj(h);
  if (!o) return FALSE;
  // Stock objects report success but stay in the table.
  if (o->stock) return TRUE;
  if (o->selected > 0) return FALSE;
  // Called while the handle still finds the object, before it leaves the table.
  MfDeleteObject(h);
  delete ObjTable().Remove(h);
  return TRUE;
}

BOOL IsGDIObject(HGDIOBJ h) { return GetObj(h) != nullptr; }

int GetObject(HGDIOBJ h, int size, void* buf) {
  Object* o = GetObj(h);
  if (!o) return 0;
  // Without a buffer the answer is the full size needed. Otherwise at most size bytes are copied
  // and that number returned, so a short buffer gets a cut-off structure; a size of zero or less
  // gives 0.
  auto copy = [&](const void* src, int n) {
    if (!buf) return n;
    n = std::min(n, size);
    if (n <= 0) return 0;
    std::memcpy(buf, src, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: return copy(&static_cast<PenObject*>(o)->lp, sizeof(LOGPEN));
    case Kind::Brush: return copy(&static_cast<BrushObject*>(o)->lb, sizeof(LOGBRUSH));
    case Kind::Font: return copy(&static_cast<FontObject*>(o)->lf, sizeof(LOGFONT));
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o);
      BITMAP bm{};
      bm.bmWidth = static_cast<SHORT>(b->px.width);
      bm.bmHeight = static_cast<SHORT>(b->px.height);
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<BYTE>(b->bitsPixel);
      // The row size of the layout used by GetBitmapBits, not cairo's stride. bmBits stays null,
      // so the pixels must be fetched with that call.
      bm.bmWidthBytes = static_cast<SHORT>(BitmapRowBytes(b->px.width, b->bitsPixel));
      return copy(&bm, sizeof(BITMAP));
    }
    // A palette answers only its number of entries, as one WORD; GetPaletteEntries gives the
    // colours.
    case Kind::Palette: {
      WORD n = static_cast<WORD>(static_cast<PaletteObject*>(o)->entries.size());
      return copy(&n, sizeof(WORD));
    }
    case Kind::Region: return 0;
  }
  return 0;
}

BOOL UnrealizeObject(HGDIOBJ h) {
  // Brushes take the DC's brush origin whenever they are used, so there is no
  // realised pattern to reset.
  return GetObj(h) != nullptr;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto* p = new PaletteObject;
  // The entries run on past the declared end of the structure, so the caller must supply
  // palNumEntries of them in one block.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return reinterpret_cast<HPALETTE>(AddObject(p));
}
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* out) {
  PaletteObject* p = GetPalette(h);
  if (!p) return 0;
  // Without an output buffer, the call answers how many entries the palette has.
  if (!out) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) out[n] = p->entries[start + n];
  return n;
}
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* in) {
  PaletteObject* p = GetPalette(h);
  // Stock palettes are shared, so they cannot be changed.
  if (!p || !in || p->stock) return 0;
  UINT n = 0;
  // Stops at the end of the palette, which does not grow, and answers how many entries were
  // stored. Colours given by index see the change at the next ColorToPixel; pixels already drawn
  // keep theirs.
  for (; n < count && start + n < p->entries.size(); ++n) p->entries[start + n] = in[n];
  return n;
}
// Compares squared RGB distances and ignores the high byte of the colour. With the default
// palette, RGB(150, 150, 150) is 396 away from entry 11 and 1452 from entry 12, so 11 wins.
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  PaletteObject* p = GetPalette(h);
  if (!p || p->entries.empty()) return 0;
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    long dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index when two entries are equally near. -1 means
    // nothing has been compared yet.
    if (bestD < 0 || d < bestD) bestD = d, best = i;
  }
  return best;
}
COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  Dc* dc = GetDc(hdc);
  // Cannot be mistaken for a colour, since PixelToColor leaves the high byte zero.
  if (!dc) return 0x80000000;
  // Going to a pixel and back resolves palette indices and, on a mono target, gives black or
  // white.
  return PixelToColor(ColorToPixel(*dc, c));
}

// ---- Device-dependent bitmaps ----
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  bool mono = planes * bpp <= 1;
  HBITMAP hb = NewBitmap(w, h, mono);
  if (!hb) return nullptr;
  BitmapObject* b = GetBitmap(hb);
  // Colour planes are taken as one packed format of their total depth.
  if (!mono) b->bitsPixel = SupportedBitmapDepth(static_cast<int>(planes * bpp));
  // The caller's rows must be padded to a WORD. A 10x4 bitmap of 4 planes with 1 bit each has
  // depth 4, so rows of 6 bytes, and 24 bytes are read.
  if (bits) SetBitmapBits(hb, static_cast<DWORD>(BitmapRowBytes(w, b->bitsPixel) * h), bits);
  return hb;
}
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  // bmWidthBytes is not consulted: the row size is worked out from width and depth.
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}
HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  // Mono only for a memory DC whose target is mono; other DCs give a colour bitmap.
  bool mono = dc->kind == DcKind::Memory && dc->target && dc->target->mono;
  return NewBitmap(w, h, mono);
}
HBITMAP CreateDiscardableBitmap(HDC hdc, int w, int h) { return CreateCompatibleBitmap(hdc, w, h); }

// Bits as Windows lays them out for a device bitmap: rows top-down, each padded to a
// WORD; 1 bit a pixel (1 = white), 4 and 8 bits indices into the standard colours
// (high nibble first), 16 bits 5-6-5 little-endian, 24 bits B, G, R and 32 bits B, G,
// R and an unused byte. Colours not in a 4- or 8-bit table (drawn since) answer the
// nearest entry.
LONG GetBitmapBits(HBITMAP hb, LONG size, void* out) {
  BitmapObject* b = GetBitmap(hb);
  if (!b || !out || size <= 0) return 0;
  cairo_surface_flush(b->px.surface);
  const int bpp = b->bitsPixel;
  int rowBytes = BitmapRowBytes(b->px.width, bpp);
  const std::vector<uint32_t>& table = StandardColours(bpp);
  std::unordered_map<uint32_t, uint8_t> index;  // colour -> table entry, for 4 and 8 bits
  if (bpp == 4 || bpp == 8)
    for (size_t i = 0; i < table.size(); ++i) index.emplace(table[i], static_cast<uint8_t>(i));
  // Searches the table once for each new colour and remembers the answer in the map, so repeated
  // colours cost one lookup.
  auto indexOf = [&](uint32_t p) {
    auto it = index.find(p);
    if (it == index.end()) it = index.emplace(p, static_cast<uint8_t>(NearestColourIndex(table, p))).first;
    return it->second;
  };
  auto* dst = static_cast<BYTE*>(out);
  LONG written = 0;
  // Only whole rows are copied. With rows of 6 bytes and a size of 20, three rows fit and 18 is
  // returned.
  for (int y = 0; y < b->px.height && written + rowBytes <= size; ++y) {
    const uint32_t* row = b->px.Row(y);
    BYTE* d = dst + written;
    // The 1-bit and 4-bit cases OR their bits in, so the row must start at zero. It also clears
    // the padding and the unused byte of 32-bit pixels.
    std::memset(d, 0, static_cast<size_t>(rowBytes));
    for (int x = 0; x < b->px.width; ++x) {
      uint32_t p = row[x] & 0xFFFFFF;
      switch (bpp) {
        case 1:
          if (p) d[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
          break;
        case 4: d[x >> 1] |= static_cast<BYTE>(indexOf(p) << ((x & 1) ? 0 : 4)); break;
        case 8: d[x] = indexOf(p); break;
        case 16: {
          // Keeps the top 5, 6 and 5 bits of red, green and blue. 0xFF8040 gives 31, 32 and 8, so
          // 0xFC08, stored as 08 then FC.
          auto v = static_cast<uint16_t>(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
          d[x * 2] = static_cast<BYTE>(v), d[x * 2 + 1] = static_cast<BYTE>(v >> 8);
          break;
        }
        default: {
          int n = bpp / 8;
          d[x * n] = p & 0xFF, d[x * n + 1] = (p >> 8) & 0xFF, d[x * n + 2] = (p >> 16) & 0xFF;
          break;
        }
      }
    }
    written += rowBytes;
  }
  return written;
}

// Reads rows in the bitmap's own depth, from the top. Only whole rows are taken, and rows past the
// end of the data keep their pixels.
LONG SetBitmapBits(HBITMAP hb, DWORD size, const void* in) {
  BitmapObject* b = GetBitmap(hb);
  if (!b || !in) return 0;
  cairo_surface_flush(b->px.surface);
  const int bpp = b->bitsPixel;
  int rowBytes = BitmapRowBytes(b->px.width, bpp);
  const std::vector<uint32_t>& table = StandardColours(bpp);
  auto* src = static_cast<const BYTE*>(in);
  LONG used = 0;
  // Expands 5 or 6 bits so that the top bits repeat below: 0 stays 0, the largest
  // value becomes 255, and GetBitmapBits takes the same bits back.
  auto widen = [](uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
  for (int y = 0; y < b->px.height && used + rowBytes <= static_cast<LONG>(size); ++y) {
    uint32_t* row = b->px.Row(y);
    const BYTE* s = src + used;
    for (int x = 0; x < b->px.width; ++x) {
      switch (bpp) {
        case 1: row[x] = (s[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFu : 0u; break;
        case 4: row[x] = table[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
        case 8: row[x] = table[s[x]]; break;
        case 16: {
          uint32_t v = s[x * 2] | uint32_t(s[x * 2 + 1]) << 8;
          // Reverses the packing: 0xFC08 holds 31, 32 and 8, which widen to 255, 130 and 66.
          // Packing that pixel again gives 0xFC08.
          row[x] = widen(v >> 11, 5) << 16 | widen((v >> 5) & 0x3F, 6) << 8 | widen(v & 0x1F, 5);
          break;
        }
        default: {
          int n = bpp / 8;
          row[x] = (uint32_t(s[x * n + 2]) << 16) | (uint32_t(s[x * n + 1]) << 8) | s[x * n];
          break;
        }
      }
    }
    used += rowBytes;
  }
  b->px.MarkDirty();
  return used;
}

DWORD GetBitmapDimension(HBITMAP hb) {
  BitmapObject* b = GetBitmap(hb);
  // Width goes in the low word and height in the high word. The values are only stored for the
  // caller and have no effect on the pixel size.
  return b ? static_cast<DWORD>(MAKELONG(b->dimension.cx, b->dimension.cy)) : 0;
}
DWORD SetBitmapDimension(HBITMAP hb, int x, int y) {
  BitmapObject* b = GetBitmap(hb);
  if (!b) return 0;
  // The old value must be read before it is overwritten, since it is the answer. An old dimension
  // of 0 by 0 looks the same as a bad handle.
  DWORD old = static_cast<DWORD>(MAKELONG(b->dimension.cx, b->dimension.cy));
  b->dimension = {static_cast<SHORT>(x), static_cast<SHORT>(y)};
  return old;
}

}  // extern "C"
