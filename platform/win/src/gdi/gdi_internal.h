// GDI internals shared by the gdi_*.cpp files: the object and DC records, the
// coordinate transform, the raster painter and the font realiser.
//
// Every DC draws in device pixels: logical coordinates are mapped with the DC's
// window/viewport transform, then offset by the DC origin on its surface. Raster
// surfaces (screen, bitmaps) are cairo RGB24 image surfaces written pixel by
// pixel for lines, fills and raster operations, so results are exact and the
// binary and ternary raster operations apply; shapes with curves are rasterised
// by cairo without antialiasing into a coverage mask first. PDF pages take the
// same calls as cairo paths. Metafile DCs record instead of drawing.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/win_gdi.h"

namespace win::gdi {

// ---- Regions: y-x banded rectangles in device units ----
struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
  bool Empty() const { return left >= right || top >= bottom; }
};

class Region {
 public:
  Region();
  explicit Region(const Box& b);
  Region(const Region& o);
  Region& operator=(const Region& o);
  ~Region();
  cairo_region_t* raw() const { return r_; }
  // True with the box when the region is one rectangle; kept until the region changes,
  // since every fill and text run of a window DC asks.
  bool Single(Box* box) const {
    if (shape_ == Shape::Unknown) Classify();
    *box = box_;
    return shape_ == Shape::Single;
  }
  void SetBox(const Box& b);
  void SetEmpty();
  bool Empty() const;
  Box Extents() const;
  int Kind() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  int Count() const;
  Box Rect(int i) const;
  bool Contains(int x, int y) const;
  bool Overlaps(const Box& b) const;
  void Translate(int dx, int dy);
  void Intersect(const Region& o);
  void Union(const Region& o);
  void Subtract(const Region& o);
  void Xor(const Region& o);
  bool Equals(const Region& o) const;

 private:
  enum class Shape : uint8_t { Unknown, Empty, Single, Many };
  void Classify() const;
  void Changed() { shape_ = Shape::Unknown; }
  cairo_region_t* r_;
  mutable Shape shape_ = Shape::Unknown;
  mutable Box box_{0, 0, 0, 0};
};

// ---- Bitmap pixels ----
// RGB24 pixels (0x00RRGGBB). A monochrome bitmap holds only 0x000000 and 0xFFFFFF.
struct Pixels {
  int width = 0, height = 0;
  bool mono = false;
  cairo_surface_t* surface = nullptr;
  uint32_t* Row(int y) const;
  int Stride() const;
  void MarkDirty() const;
};

// Fills and text runs (many small writes a paint, one surface after another) tell cairo
// of their writes lazily: the surface they write is flushed once, and it is marked dirty
// when another surface is written, before cairo is handed any surface to draw on or read
// from (SettleRasterWrites), or not at all when it is destroyed first
// (ForgetRasterWrites). Between those points nothing of cairo's touches it, so the
// flush of the first write still holds. Writes that flush and mark for themselves may
// come in between.
uint8_t* BeginRasterWrite(const Pixels& px);  // its pixels, ready to write

// The screen's damage: every raster write to the screen's pixels notes the box it may
// have changed (surface units), so that a backend shows those boxes alone
// (WinTakeScreenDamage). Invariant: between two takes, no screen pixel outside the noted
// boxes changes; the invariant builds check it at each take against a copy of the
// screen as it was taken before.
extern const Pixels* screenPixels;  // the screen's, once it exists
void NoteScreenDamage(const Box& box);
inline void NoteWrite(const Pixels& px, const Box& box) {
  if (&px == screenPixels) NoteScreenDamage(box);
}
void SettleRasterWrites();
void ForgetRasterWrites(cairo_surface_t* surface);

// The last solid fill of one box on a raster surface, for the text drawn onto it next (a
// cell's text after its line's fill): where it is known, a glyph run copies its glyphs'
// pixels over that colour without reading the destination first.
// Invariant: while `surface` is set, every pixel of `box` outside the `written` boxes
// holds `pixel`. Only solid fills and cached glyph runs write without ending it; every
// other write ends it before anything can rely on it (SettleRasterWrites comes before
// cairo draws on a surface, MarkDirty after pixels written by hand, ForgetRasterWrites
// and the surface's destruction before its memory is used again); a glyph run adds the
// box it wrote to `written`, and when those are full the record ends.
struct SolidFill {
  cairo_surface_t* surface = nullptr;
  Box box{0, 0, 0, 0};
  uint32_t pixel = 0;
  int writtenCount = 0;
  std::array<Box, 32> written{};
  // True when every pixel of `b` on `s` is known to hold `pixel`.
  bool Knows(const cairo_surface_t* s, const Box& b) const {
    if (s != surface || b.left < box.left || b.top < box.top || b.right > box.right || b.bottom > box.bottom)
      return false;
    for (int i = 0; i < writtenCount; ++i) {
      const Box& w = written[static_cast<size_t>(i)];
      if (w.left < b.right && b.left < w.right && w.top < b.bottom && b.top < w.bottom) return false;
    }
    return true;
  }
};
extern SolidFill solidFillRecord;
extern cairo_surface_t* solidFillWatched;  // the surface whose destruction ends the record
void WatchForSolidFill(cairo_surface_t* surface, const Box& box, uint32_t pixel);
inline const SolidFill& LastSolidFill() { return solidFillRecord; }
inline void NoteSolidFill(cairo_surface_t* surface, const Box& box, uint32_t pixel) {
  if (solidFillWatched != surface) return WatchForSolidFill(surface, box, pixel);
  solidFillRecord.surface = surface;
  solidFillRecord.box = box;
  solidFillRecord.pixel = pixel;
  solidFillRecord.writtenCount = 0;
}
void NoteRunWritten(cairo_surface_t* surface, const Box& box);  // a glyph run's pixels
void EndSolidFill();

// ---- GDI objects ----
enum class Kind : uint8_t { Pen = OBJ_PEN, Brush = OBJ_BRUSH, Font = OBJ_FONT, Bitmap = OBJ_BITMAP,
                            Region = OBJ_REGION, Palette = OBJ_PAL };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // number of DCs that hold it selected
};

struct PenObject : Object {
  PenObject() : Object(Kind::Pen) {}
  LOGPEN lp{};
};

struct BrushObject : Object {
  BrushObject() : Object(Kind::Brush) {}
  LOGBRUSH lb{};
  // 8x8 pattern of a pattern brush; for a monochrome pattern the pixels are
  // 0 or 0xFFFFFF and become the text and background colours when used.
  bool hasPattern = false;
  bool monoPattern = false;
  std::array<uint32_t, 64> pattern{};
  HBITMAP patternBitmap = nullptr;  // kept for GetObject
};

struct FontObject : Object {
  FontObject();
  LOGFONT lf{};
  uint64_t serial;  // never reused, unlike handles: keys the DCs' realisation caches
};

struct BitmapObject : Object {
  BitmapObject() : Object(Kind::Bitmap) {}
  ~BitmapObject() override;
  Pixels px;
  // The format it answers and its bits are in: 1, 4, 8, 16 (5-6-5), 24 or 32; the pixels
  // are kept at 24 bits, so drawing on it is exact.
  int bitsPixel = 24;
  SIZE dimension{};    // SetBitmapDimension, 0.1 mm
  HDC selectedInto = nullptr;
};

struct RegionObject : Object {
  RegionObject() : Object(Kind::Region) {}
  Region rgn;
};

struct PaletteObject : Object {
  PaletteObject() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

Object* GetObj(HGDIOBJ h);
template <class T>
T* Get(HGDIOBJ h, Kind k) {
  Object* o = GetObj(h);
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline PenObject* GetPen(HGDIOBJ h) { return Get<PenObject>(h, Kind::Pen); }
inline BrushObject* GetBrush(HGDIOBJ h) { return Get<BrushObject>(h, Kind::Brush); }
inline FontObject* GetFont(HGDIOBJ h) { return Get<FontObject>(h, Kind::Font); }
inline BitmapObject* GetBitmap(HGDIOBJ h) { return Get<BitmapObject>(h, Kind::Bitmap); }
inline RegionObject* GetRegion(HGDIOBJ h) { return Get<RegionObject>(h, Kind::Region); }
inline PaletteObject* GetPalette(HGDIOBJ h) { return Get<PaletteObject>(h, Kind::Palette); }
HGDIOBJ AddObject(Object* o);
HBITMAP NewBitmap(int width, int height, bool mono);
HBITMAP DefaultMonoBitmap();  // the 1x1 bitmap of a fresh memory DC
// The colours of 4- and 8-bit device bitmaps, and of DIBs read at those depths: the 16
// VGA colours, and for 256 then a 6 x 6 x 6 cube and greys. Every entry is distinct,
// so indices stored into a bitmap come back as they went in.
const std::vector<uint32_t>& StandardColours(int bpp);
unsigned NearestColourIndex(const std::vector<uint32_t>& table, uint32_t rgb);
int SupportedBitmapDepth(int bits);  // the device bitmap format that holds `bits`
int BitmapRowBytes(int width, int bitsPixel);  // rows padded to a WORD

// ---- Device contexts ----
enum class DcKind { Display, Memory, Printer, TextPrinter, Metafile };

struct Transform {
  int mapMode = MM_TEXT;
  int wox = 0, woy = 0, wex = 1, wey = 1;
  int vox = 0, voy = 0, vex = 1, vey = 1;
};

struct DcState {
  Transform xf;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFill = ALTERNATE, stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  int charExtra = 0, breakExtra = 0, breakCount = 0, breakRem = 0;
  int relAbs = ABSOLUTE;
  DWORD mapperFlags = 0;
  int curX = 0, curY = 0;      // logical
  int brushOrgX = 0, brushOrgY = 0;  // device
  bool hasClip = false;
  Region clip;  // device units, relative to the DC origin
};

struct Metafile;
struct PrintJob;
struct RealizedFont;
struct PrinterInfo;
struct MetafileDeleter {
  void operator()(Metafile* m) const;
};
struct PrintJobDeleter {
  void operator()(PrintJob* j) const;
};

struct Device {
  int technology = DT_RASDISPLAY;
  int dpiX = 96, dpiY = 96;
  int width = 0, height = 0;      // HORZRES, VERTRES in device units
  int physWidth = 0, physHeight = 0;
  int offsetX = 0, offsetY = 0;   // printable offset on the physical page
  int bitsPixel = 24;
};

struct Dc {
  DcKind kind = DcKind::Display;
  HDC self = nullptr;  // this DC's handle
  bool infoOnly = false;  // an IC: answers questions, draws nothing
  Device dev;
  DcState s;
  std::vector<DcState> saved;
  // Where pixels go: a raster target (screen or selected bitmap) or a cairo
  // context on a vector surface (PDF page).
  Pixels* target = nullptr;
  cairo_t* vector = nullptr;
  int originX = 0, originY = 0;  // DC origin on the surface
  bool hasVis = false;
  Region vis;  // surface units: what a window DC may touch
  HWND hwnd = nullptr;
  bool windowDc = false;
  std::unique_ptr<Metafile, MetafileDeleter> recorder;  // metafile DCs
  std::unique_ptr<PrintJob, PrintJobDeleter> job;       // printer DCs
  std::shared_ptr<PrinterInfo> printer;
  std::vector<uint8_t> devmode;        // printer DCs: their DEVMODE with extra bytes
  // The font last realised for this DC and what it was realised for, and the
  // font last set on the vector context: text runs in a row skip both steps.
  const RealizedFont* realized = nullptr;
  std::shared_ptr<const RealizedFont> realizedHeld;  // kept while this DC uses it
  uint64_t realizedSerial = 0;
  int realizedWex = 0, realizedVex = 0, realizedWey = 0, realizedVey = 0;
  uint64_t vectorFont = 0;  // the `serial` of that font, 0 for none
  // Text runs drawn on the vector page since anything else reached it, in that font and
  // this colour: cairo takes them as one drawing (FlushVectorText).
  std::vector<cairo_glyph_t> pendingGlyphs;
  uint32_t pendingColor = 0;
  ~Dc();
};

Dc* GetDc(HDC h);
HDC AddDc(Dc* dc);
// GDI's own and class DCs (CS_OWNDC, CS_CLASSDC) go with their window and class.
void FreeOwnWindowDc(HWND hwnd);
void FreeClassDc(ATOM atom, HINSTANCE module);
void RemoveDc(HDC h);
// The handle forgotten and the objects the DC held let go; the record is the caller's
// (a released window DC, kept for reuse).
Dc* DetachDc(HDC h);
void InitDcState(Dc& dc);  // defaults plus stock objects selected
bool IsRaster(const Dc& dc);

// Coordinate transform.
// Inline, with the unscaled axis (window and viewport extents equal: MM_TEXT and every
// screen) taken without a division: RoundDiv(n * e, e) is n exactly.
int64_t RoundDiv(int64_t num, int64_t den);  // half away from zero
inline int64_t Scaled(int64_t n, int mul, int div) { return mul == div && div != 0 ? n : RoundDiv(n * mul, div); }
inline int XToDev(const Dc& dc, int x) {
  const Transform& t = dc.s.xf;
  return static_cast<int>(Scaled(int64_t(x - t.wox), t.vex, t.wex) + t.vox);
}
inline int YToDev(const Dc& dc, int y) {
  const Transform& t = dc.s.xf;
  return static_cast<int>(Scaled(int64_t(y - t.woy), t.vey, t.wey) + t.voy);
}
inline int XToLog(const Dc& dc, int x) {
  const Transform& t = dc.s.xf;
  return static_cast<int>(Scaled(int64_t(x - t.vox), t.wex, t.vex) + t.wox);
}
inline int YToLog(const Dc& dc, int y) {
  const Transform& t = dc.s.xf;
  return static_cast<int>(Scaled(int64_t(y - t.voy), t.wey, t.vey) + t.woy);
}
// Lengths, unsigned.
inline int WToDev(const Dc& dc, int w) { return static_cast<int>(std::abs(Scaled(w, dc.s.xf.vex, dc.s.xf.wex))); }
inline int HToDev(const Dc& dc, int h) { return static_cast<int>(std::abs(Scaled(h, dc.s.xf.vey, dc.s.xf.wey))); }
inline int WToLog(const Dc& dc, int w) { return static_cast<int>(std::abs(Scaled(w, dc.s.xf.wex, dc.s.xf.vex))); }
inline int HToLog(const Dc& dc, int h) { return static_cast<int>(std::abs(Scaled(h, dc.s.xf.wey, dc.s.xf.vey))); }
double XScale(const Dc& dc);  // device units per logical unit
double YScale(const Dc& dc);
inline Box LogRectToDev(const Dc& dc, int l, int t, int r, int b) {  // normalised
  int x0 = XToDev(dc, l), x1 = XToDev(dc, r), y0 = YToDev(dc, t), y1 = YToDev(dc, b);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The effective clip of a DC in surface units (vis ∩ clip ∩ surface bounds).
Region EffectiveClip(const Dc& dc);
inline Box Meet(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
// The effective clip met with `within` as disjoint rectangles into `out`; no region
// objects are made while the visible area and the clip are single rectangles.
void ClipBoxes(const Dc& dc, const Box& within, std::vector<Box>& out);
// The same on a raster surface while the visible area and the clip are single boxes (as
// good as always): the one box, maybe empty, into `out`; false otherwise.
inline bool SimpleClipBox(const Dc& dc, const Box& within, Box* out) {
  if (!dc.target) return false;
  Box b = Meet(within, Box{0, 0, dc.target->width, dc.target->height});
  Box c;
  if (dc.hasVis) {
    if (!dc.vis.Single(&c)) return false;
    b = Meet(b, c);
  }
  if (dc.s.hasClip) {
    if (!dc.s.clip.Single(&c)) return false;
    b = Meet(b, Box{c.left + dc.originX, c.top + dc.originY, c.right + dc.originX, c.bottom + dc.originY});
  }
  *out = b;
  return true;
}

// ---- Colours and raster ops ----
uint32_t ColorToPixel(const Dc& dc, COLORREF c);  // resolves palette indices, mono targets
COLORREF PixelToColor(uint32_t p);
// The 8-bit ternary table of a ROP code; binary modes expressed over P and D.
inline uint8_t Rop3Index(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
uint8_t Rop2ToRop3(int rop2);
uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d);
inline bool RopUsesSource(uint8_t r) { return ((r >> 2) & 0x33) != (r & 0x33); }
inline bool RopUsesPattern(uint8_t r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }

// A brush as pixels: solid, hatched (gaps transparent unless opaque) or patterned.
struct BrushSource {
  bool null = true;
  bool solid = true;
  uint32_t color = 0;
  std::array<uint32_t, 64> pattern{};
  std::array<bool, 64> paint{};  // false where a transparent hatch leaves the pixel
  int orgX = 0, orgY = 0;        // surface units
  bool At(int x, int y, uint32_t* out) const {
    if (solid) { *out = color; return true; }
    int i = (((y - orgY) & 7) << 3) | ((x - orgX) & 7);
    *out = pattern[i];
    return paint[i];
  }
};
BrushSource MakeBrushSource(const Dc& dc, HBRUSH brush);

// Raster painting in surface units through the effective clip.
void FillBoxRop(Dc& dc, const Box& surfaceBox, const BrushSource& src, uint8_t rop3);
void FillRegionRop(Dc& dc, const Region& surfaceRgn, const BrushSource& src, uint8_t rop3);
// A solid colour copied onto a box (rop PATCOPY), the same pixels as FillBoxRop with a
// solid brush without building one: every cell's fill and rule is one.
void FillBoxSolid(Dc& dc, const Box& surfaceBox, uint32_t pixel);
// A pixel through ROP2 with the pen colour (used by cosmetic lines).
struct Plotter {
  Dc& dc;
  uint32_t color;
  uint8_t rop3;
  std::vector<Box> boxes;  // the effective clip
  uint8_t* base = nullptr;
  ptrdiff_t stride = 0;
  Box touched{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // what it plotted, for the screen's damage
  Plotter(Dc& d, uint32_t c, int rop2);
  Plotter(const Plotter&) = delete;
  ~Plotter();
  void Plot(int x, int y) {  // surface units
    if (!base || !Inside(x, y)) return;
    touched = {std::min(touched.left, x), std::min(touched.top, y), std::max(touched.right, x + 1),
               std::max(touched.bottom, y + 1)};
    uint32_t* px = reinterpret_cast<uint32_t*>(base + y * stride) + x;
    *px = ApplyRop3(rop3, color, 0, *px & 0xFFFFFF);
  }
  bool Inside(int x, int y) const {
    for (const Box& b : boxes)
      if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
  }
};

// Paths rasterised without antialiasing: the callback builds the path on a cairo
// context whose units are surface pixels.
template <class F>
void FillPathRop(Dc& dc, const BrushSource& src, uint8_t rop3, bool winding, F build);

// ---- Fonts ----
struct RealizedFont {
  std::string face;  // the mapped face: "Liberation Sans" ...
  std::string file;
  bool bold = false, italic = false, underline = false, strike = false, fixed = false;
  int ppem = 0;      // device pixels per em (y)
  double xScale = 1; // horizontal stretch from lfWidth
  // Device-unit metrics.
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveWidth = 0, maxWidth = 0, overhang = 0;
  int weight = FW_NORMAL;
  BYTE pitchAndFamily = 0, charSet = ANSI_CHARSET;
  std::array<int, 256> advance{};  // device units, by Windows-1252 byte
  // The same unrounded, as the font's widths in a PDF give them (DrawGlyphRun).
  std::array<double, 256> designAdvance{};
  // Whether the face's character map gives this byte's glyph back as this byte's own
  // character (its lowest code point for the glyph): a run of such bytes reads back from
  // a PDF as written without a text of its own beside the glyphs.
  std::bitset<256> readsBack;
  std::array<unsigned, 256> glyph{};
  int underlinePos = 0, underlineThickness = 1, strikePos = 0;
  cairo_font_face_t* cairoFace = nullptr;
  bool device = false;  // the text printer's one fixed cell font
  uint64_t serial = 0;  // one for each font realised in the process, never used again
};
// The DC's font realised for its device and mapping. Fonts are kept for the process up to
// kRealizedFontsKept, the least recently realised let go first (a DC holds its own).
constexpr size_t kRealizedFontsKept = 64;
const RealizedFont& Realize(Dc& dc);
size_t RealizedFontsHeld();  // in the font cache
// What the glyph cache holds of a font, let go as the font goes.
void ForgetFontGlyphs(const RealizedFont* font);
// Draws text on a DC at device advances; used by ExtTextOut and the text printer.
void DrawGlyphRun(Dc& dc, const RealizedFont& rf, int surfX, int surfBaseline,
                  std::string_view text, const std::vector<int>& devAdvances, uint32_t color);
// The same on colour raster surfaces from cached glyph coverage, pixel for pixel what
// cairo draws; false when the DC is not one it draws on (PDF pages, monochrome bitmaps).
// `clipBox` (surface units), when given, further limits the run.
bool DrawCachedGlyphRun(Dc& dc, const RealizedFont& rf, int surfX, int surfBaseline, std::string_view text,
                        const std::vector<int>& devAdvances, uint32_t color, const Box* clipBox = nullptr);
constexpr size_t kGlyphCacheBytes = 8u << 20;  // coverage kept before the cache starts over
struct GlyphCacheStats {
  size_t glyphs = 0, bytes = 0;
  uint64_t hits = 0, misses = 0, flushes = 0;
  uint64_t knownRuns = 0;  // runs copied over a solid fill known to lie under them
};
GlyphCacheStats GlyphCacheNow();
void UseGlyphCache(bool on);  // off: every run through cairo (comparisons); empties the cache

// ---- Metafile recording ----
// Every drawing call asks first whether the DC records; true means it was recorded.
bool MfRecord(Dc& dc, WORD function, std::initializer_list<int> params);
bool MfRecordWords(Dc& dc, WORD function, const std::vector<WORD>& words);
bool MfSelectObject(Dc& dc, HGDIOBJ obj, HGDIOBJ* previous);
void MfDeleteObject(HGDIOBJ obj);
bool MfFillRect(Dc& dc, const RECT& r, HBRUSH brush);
bool MfFrameRect(Dc& dc, const RECT& r, HBRUSH brush);
bool MfRegionOp(Dc& dc, WORD function, HRGN rgn, HBRUSH brush, int w, int h);
bool MfBlt(Dc& dc, int x, int y, int w, int h, Dc* src, int xs, int ys, int ws, int hs, DWORD rop);
bool MfDib(Dc& dc, WORD function, const std::vector<int>& params, const BITMAPINFO* info,
           const void* bits, UINT usage, UINT lines);
void DestroyMetafileDc(Dc& dc);

// ---- Printers ----
void DestroyPrintJob(Dc& dc);
// Something goes onto the open page: the text runs waiting go first, so that the page
// keeps the order of the drawing (text, which waits, only with `textJoins`).
void MarkDrawn(Dc& dc, bool textJoins = false);
// Draws the text runs waiting on a vector page; before the page's context changes or the
// page is emitted.
void FlushVectorText(Dc& dc);
// Text printer: a character placed at a device cell.
void TextPrinterPut(Dc& dc, int col, int row, std::string_view text);
// The drivers' set-up dialog on `start`: IDOK with the user's choices in *chosen (the
// fields they cover named in dmFields), IDCANCEL, or -1 when it could not be shown.
int RunDevModeDialog(HWND owner, const std::string& device, const std::string& port, const DEVMODE& start,
                     DEVMODE* chosen);

// ---- The screen ----
Pixels& Screen();

}  // namespace win::gdi

// FillPathRop needs cairo only; kept here so that shapes and regions share it.
// `bounds` (surface units) holds every pixel the path can cover: the mask is made only
// where it meets the clip, so a small shape costs its own size, not the window's.
namespace win::gdi {
void FillCoverage(Dc& dc, cairo_surface_t* mask, int mx, int my, const BrushSource& src,
                  uint8_t rop3);
template <class F>
void FillPathRop(Dc& dc, const BrushSource& src, uint8_t rop3, bool winding, const Box& bounds, F build) {
  if (dc.vector) return;
  Region clip = EffectiveClip(dc);
  clip.Intersect(Region(bounds));
  if (clip.Empty()) return;
  Box e = clip.Extents();
  int w = e.right - e.left, h = e.bottom - e.top;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_translate(cr, -e.left, -e.top);
  build(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  FillCoverage(dc, mask, e.left, e.top, src, rop3);
  cairo_surface_destroy(mask);
}

// The pixels a path (built by `path` in surface units) covers when filled, or stroked
// with `lineWidth` (0: filled), with a pixel to spare on every side.
template <class F>
Box PathBounds(F path, double lineWidth) {
  static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  path(cr);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (lineWidth > 0) {
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  } else {
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  }
  cairo_destroy(cr);
  auto lo = [](double v) { return static_cast<int>(std::max(-1e8, std::floor(v))) - 1; };
  auto hi = [](double v) { return static_cast<int>(std::min(1e8, std::ceil(v))) + 1; };
  return Box{lo(x1), lo(y1), hi(x2), hi(y2)};
}
}  // namespace win::gdi
