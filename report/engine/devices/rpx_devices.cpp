// Output devices, fonts and the GDI object caches (see rpx_devices.h).
//
// Tables are vectors of entries; an id is the entry index + 1. A free entry
// (reference count 0) is reused before the table grows, so ids stay stable while
// referenced. A new GDI object that cannot be stored is deleted again.
#include "report/engine/devices/rpx_devices.h"

#include <cstring>
#include <vector>

#include "platform/toolslib/toolslib.h"


namespace {

// The stride of the walk in FindFace. The assertion below stops the build if the library's entry
// ever changes size, because the byte offsets used there would then read the wrong fields.
constexpr int kFontListEntry = 83;
static_assert(sizeof(ToolsFontEntry) == kFontListEntry);
constexpr int kCacheSlots = 512;

struct Device {
  char device[33] = {};
  char driver[9] = {};
  char port[128] = {};
  HDC dc = nullptr;
  HFONT savedFont = nullptr;
  HFONT currentFont = nullptr;
  WORD refs = 0;
  std::vector<BYTE> fontList;  // u16 count, then 83-byte entries beginning with a LOGFONT
};

// A logical font holds no GDI object, so freeing one means no more than letting its count reach 0;
// the old LOGFONT stays in place until the slot is reused.
struct FontEntry {
  LOGFONT lf{};
  WORD refs = 0;
};

// One display font for one combination of device, logical font and zoom pair. The zoom pair is
// kept as given, so 1:1 and 2:2 make two entries of the same size.
struct OutputFont {
  WORD device = 0, font = 0, zoomMul = 0, zoomDiv = 0;
  HFONT handle = nullptr;
  SHORT widths[256] = {};
  WORD refs = 0;
};

// One font realised on the device itself. Its widths and line height are in thousandths of an
// inch, taken once when the entry is made.
struct MeasureFont {
  WORD device = 0, font = 0;
  HFONT handle = nullptr;
  WORD lineHeight = 0;
  WORD refs = 0;
  SHORT widths[256] = {};
  TEXTMETRIC metrics{};
};

// A slot is occupied when its handle is set. The colour cannot show this, since an empty slot also
// holds colour 0.
struct CacheSlot {
  HGDIOBJ handle = nullptr;
  COLORREF color = 0;
  WORD refs = 0;
};

struct Tables {
  std::vector<Device> devices;
  std::vector<FontEntry> fonts;
  std::vector<OutputFont> outputFonts;
  std::vector<MeasureFont> measureFonts;
  HDC display = nullptr;
  std::vector<BYTE> displayFonts;
  CacheSlot brushes[kCacheSlots];
  CacheSlot pens[kCacheSlots];
  CacheSlot thickPens[kCacheSlots];
  HPEN blackPen = nullptr;
  HPEN blackThickPen = nullptr;
  int borderUnit = 10;
};

// Built on first use, so the tables exist whichever function is called first.
Tables& T() {
  static Tables t;
  return t;
}

// ---- Font lists ----

// The faces a device offers, from the tool library's font list (u16 count, then
// 83-byte entries that begin with a LOGFONT); a private copy.
std::vector<BYTE> EnumDeviceFonts(HDC dc) {
  // An empty list stands for failure. The library's global block is copied and then freed here, so
  // the caller has nothing to release.
  std::vector<BYTE> list;
  HGLOBAL block = ToolsEnumFonts(dc);
  if (!block) return list;
  if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(block))) {
    WORD count;
    std::memcpy(&count, p, 2);
    // The copy takes in the count word itself: with 2 faces it is 2 + 2 * 83 = 168 bytes.
    list.assign(p, p + 2 + static_cast<size_t>(count) * kFontListEntry);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return list;
}

// The face must match exactly, including case. The outputs are written only when a face is found.
bool FindFace(const std::vector<BYTE>& list, LPCSTR face, BYTE* pitch, BYTE* charSet) {
  if (list.size() < 2) return false;
  WORD count;
  std::memcpy(&count, list.data(), 2);
  // The size test keeps a count larger than the data from reading past the end: entry 0 needs 85
  // bytes, entry 1 needs 168.
  for (WORD i = 0; i < count && 2u + (i + 1u) * kFontListEntry <= list.size(); ++i) {
    const BYTE* e = list.data() + 2 + kFontListEntry * i;
    // Offsets within the 16-bit LOGFONT layout: the face name starts at 18, the pitch and family
    // byte is at 17 and the character set at 13.
    if (std::strncmp(reinterpret_cast<const char*>(e + 18), face, 32) == 0) {
      *pitch = e[17];
      *charSet = e[13];
      return true;
    }
  }
  return false;
}

// Turns an id into its entry, or null for 0, an id past the end or a free entry. The pointer goes
// stale when the same table grows, so do not keep it across a FreeSlot on that table.
template <class E>
E* Entry(std::vector<E>& table, WORD id) {
  if (id == 0 || id > table.size()) return nullptr;
  E& e = table[id - 1];
  return e.refs ? &e : nullptr;
}

// Finds a slot but does not claim it: the slot counts as free until the caller sets refs, so a
// second call before that returns the same id.
template <class E>
WORD FreeSlot(std::vector<E>& table) {
  for (size_t i = 0; i < table.size(); ++i)
    if (!table[i].refs) return static_cast<WORD>(i + 1);
  // Ids are 16-bit and 0 means none, so 65535 entries is the limit.
  if (table.size() >= 0xFFFF) return 0;
  table.emplace_back();
  return static_cast<WORD>(table.size());
}

// Double-byte texts, and any when the tool library asks for it, are measured on
// the device; otherwise widths are summed from the table.
bool UseMeasuredExtents() { return ToolsIsDbcsSystem() || ToolsTextMeasureFlag(); }

// ---- Object caches ----

CacheSlot* FindSlot(CacheSlot* cache, COLORREF color) {
  for (int i = 0; i < kCacheSlots; ++i)
    if (cache[i].handle && cache[i].color == color) return &cache[i];
  return nullptr;
}

// A cached object of the colour with one more reference, made when absent; the
// fallback when the cache is full.
template <class H, class Make>
H Acquire(CacheSlot* cache, COLORREF color, H fallback, Make make) {
  // A colour already cached shares its object. Each successful call must be matched by one Release
  // with the same colour.
  if (CacheSlot* s = FindSlot(cache, color)) {
    ++s->refs;
    return static_cast<H>(s->handle);
  }
  H made = make();
  if (!made) return fallback;
  for (int i = 0; i < kCacheSlots; ++i) {
    if (!cache[i].handle) {
      cache[i] = CacheSlot{made, color, 1};
      return made;
    }
  }
  // No slot is free, so the new object would have no owner. The fallback returned instead carries
  // no reference.
  DeleteObject(made);
  return fallback;
}

// The last reference deletes the object, so the caller must have selected it out of its device
// contexts by then; GDI objects must not be deleted while selected.
BOOL Release(CacheSlot* cache, COLORREF color) {
  CacheSlot* s = FindSlot(cache, color);
  if (!s) return FALSE;
  if (--s->refs == 0) {
    DeleteObject(s->handle);
    *s = CacheSlot{};
  }
  return TRUE;
}

// A colour with its top bit set, such as 0xFFFFFFFF, means no fill: the brush functions answer it
// with the stock null brush.
bool Negative(COLORREF c) { return (c & 0x80000000u) != 0; }

}  // namespace

// ---- Library start and exit ----

BOOL RpxInitDeviceTables() {
  // Clearing drops entries without deleting their GDI objects, so call this at start or after
  // RpxFreeDeviceTables, not while ids are in use.
  Tables& t = T();
  t.devices.clear();
  t.fonts.clear();
  t.outputFonts.clear();
  t.measureFonts.clear();
  t.display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  t.displayFonts = t.display ? EnumDeviceFonts(t.display) : std::vector<BYTE>{};
  if (t.display) {
    int perInch = GetDeviceCaps(t.display, LOGPIXELSY);
    // Integer division: 1000 / 96 gives 10, 1000 / 120 gives 8. Without a display the former value
    // stays.
    t.borderUnit = perInch > 0 ? 1000 / perInch : 10;
  }
  return t.display != nullptr;
}

// Frees everything whatever the reference counts say, so all ids and handles given out before are
// dead afterwards.
void RpxFreeDeviceTables() {
  Tables& t = T();
  for (OutputFont& f : t.outputFonts)
    if (f.refs && f.handle) DeleteObject(f.handle);
  for (MeasureFont& f : t.measureFonts)
    if (f.refs && f.handle) DeleteObject(f.handle);
  for (Device& d : t.devices) {
    if (!d.refs || !d.dc) continue;
    if (d.savedFont) SelectObject(d.dc, d.savedFont);
    DeleteDC(d.dc);
  }
  if (t.display) DeleteDC(t.display);
  t.display = nullptr;
  t.devices.clear();
  t.fonts.clear();
  t.outputFonts.clear();
  t.measureFonts.clear();
  t.displayFonts.clear();
}

// Must run after RpxInitDeviceTables, which sets the border unit that the thick pen's width comes
// from: 10 / 2 = 5 at 96 dpi. Slots are overwritten, not deleted, so the caches must be empty of
// live objects.
void RpxInitObjectCaches() {
  Tables& t = T();
  for (int i = 0; i < kCacheSlots; ++i) t.brushes[i] = t.pens[i] = t.thickPens[i] = CacheSlot{};
  t.blackPen = CreatePen(PS_SOLID, 1, 0);
  t.blackThickPen = CreatePen(PS_SOLID, t.borderUnit / 2, 0);
}

// Deletes cached objects even if references remain. The two black pens live outside the slots and
// are deleted separately.
void RpxFreeObjectCaches() {
  Tables& t = T();
  for (CacheSlot* cache : {t.brushes, t.pens, t.thickPens})
    for (int i = 0; i < kCacheSlots; ++i)
      if (cache[i].handle) {
        DeleteObject(cache[i].handle);
        cache[i] = CacheSlot{};
      }
  if (t.blackPen) DeleteObject(t.blackPen);
  if (t.blackThickPen) DeleteObject(t.blackThickPen);
  t.blackPen = t.blackThickPen = nullptr;
}

int RpxBorderUnit() { return T().borderUnit; }

// ---- Devices ----

WORD RpxAcquireDevice(LPCSTR device, LPCSTR driver, LPCSTR port) {
  // Each call opens its own device context and entry, even for a device that is already open.
  // CreateDC wants the driver first, unlike this function's own parameters.
  Tables& t = T();
  HDC dc = CreateDC(driver, device, port, nullptr);
  if (!dc) return 0;
  WORD id = FreeSlot(t.devices);
  if (!id) {
    DeleteDC(dc);
    return 0;
  }
  Device& d = t.devices[id - 1];
  // A reused slot is reset first. The copies below cut names to 32, 8 and 127 characters plus the
  // terminator.
  d = Device{};
  lstrcpyn(d.device, device ? device : "", sizeof d.device);
  lstrcpyn(d.driver, driver ? driver : "", sizeof d.driver);
  lstrcpyn(d.port, port ? port : "", sizeof d.port);
  d.dc = dc;
  d.refs = 1;
  d.fontList = EnumDeviceFonts(dc);
  return id;
}

// Acquiring sets the count to 1 and nothing here raises it, so the first release closes the
// device. Release the fonts realised for it beforehand, because their entries keep its id and that
// id may be given to another device.
BOOL RpxReleaseDevice(WORD id) {
  Device* d = Entry(T().devices, id);
  if (!d) return FALSE;
  if (--d->refs) return TRUE;
  if (d->savedFont && d->currentFont != d->savedFont) SelectObject(d->dc, d->savedFont);
  if (d->dc) DeleteDC(d->dc);
  *d = Device{};
  return TRUE;
}

HDC RpxGetDeviceDC(WORD id) {
  Device* d = Entry(T().devices, id);
  return d ? d->dc : nullptr;
}

HDC RpxGetDisplayDC() { return T().display; }

int RpxDeviceCount() {
  int n = 0;
  for (const Device& d : T().devices) n += d.refs ? 1 : 0;
  return n;
}

// TRUE means that the device has a font list, not that the face was found: for an unknown face the
// outputs stay untouched, so the caller should preset them. The device's own list is searched
// before the display's.
BOOL RpxLookupDeviceFace(WORD id, LPCSTR face, BYTE* pitchAndFamily, BYTE* charSet) {
  Device* d = Entry(T().devices, id);
  if (!d || d->fontList.empty() || !face || !pitchAndFamily || !charSet) return FALSE;
  BYTE pitch, set;
  if (FindFace(d->fontList, face, &pitch, &set) || FindFace(T().displayFonts, face, &pitch, &set)) {
    *pitchAndFamily = pitch;
    *charSet = set;
  }
  return TRUE;
}

// ---- Logical fonts ----

WORD RpxFindFont(const LOGFONT* lf) {
  if (!lf) return 0;
  std::vector<FontEntry>& fonts = T().fonts;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const FontEntry& e = fonts[i];
    // Height and first letter are a cheap test before the full comparison. That one covers every
    // byte, including those after the face name's terminator, so callers should zero a LOGFONT
    // before filling it or equal fonts get separate ids.
    if (e.refs && e.lf.lfHeight == lf->lfHeight && e.lf.lfFaceName[0] == lf->lfFaceName[0] &&
        std::memcmp(&e.lf, lf, sizeof(LOGFONT)) == 0)
      return static_cast<WORD>(i + 1);
  }
  return 0;
}

WORD RpxAddFont(const LOGFONT* lf) {
  if (!lf) return 0;
  // An equal font shares its id and gains a reference, so each successful add needs its own
  // RpxReleaseFont.
  if (WORD id = RpxFindFont(lf)) {
    ++T().fonts[id - 1].refs;
    return id;
  }
  WORD id = FreeSlot(T().fonts);
  if (!id) return 0;
  FontEntry& e = T().fonts[id - 1];
  std::memcpy(&e.lf, lf, sizeof(LOGFONT));
  e.refs = 1;
  return id;
}

BOOL RpxGetFontRecord(WORD id, LOGFONT* out) {
  FontEntry* e = Entry(T().fonts, id);
  if (!e || !out) return FALSE;
  std::memcpy(out, &e->lf, sizeof(LOGFONT));
  return TRUE;
}

BOOL RpxReleaseFont(WORD id) {
  FontEntry* e = Entry(T().fonts, id);
  if (!e) return FALSE;
  --e->refs;
  return TRUE;
}

// ---- Realised output fonts ----

WORD RpxGetOutputFont(WORD device, WORD font, WORD zoomMul, WORD zoomDiv) {
  // Works in two stages: a probe font on the device shows which face and height the device really
  // gives, then a display font is made to match. Growing the output table leaves d and f valid, as
  // they point into other tables.
  Tables& t = T();
  Device* d = Entry(t.devices, device);
  FontEntry* f = Entry(t.fonts, font);
  if (!d || !f) return 0;
  for (size_t i = 0; i < t.outputFonts.size(); ++i) {
    OutputFont& o = t.outputFonts[i];
    if (o.refs && o.device == device && o.font == font && o.zoomMul == zoomMul && o.zoomDiv == zoomDiv) {
      ++o.refs;
      return static_cast<WORD>(i + 1);
    }
  }
  // Equal factors or a zero divisor mean no zoom, which also keeps the division below from
  // dividing by zero.
  bool zoomed = zoomMul != zoomDiv && zoomDiv != 0;
  LOGFONT lf = f->lf;
  // Converts the stored height to thousandths of an inch, rounded: 1200 gives (12000 + 36) / 72 =
  // 167, a sixth of an inch or 12 points. Zoom 1:2 then makes it 83.
  LONG h = (static_cast<LONG>(lf.lfHeight) * 10 + 36) / 72;
  if (zoomed) {
    if (zoomMul != 1) h *= zoomMul;
    if (zoomDiv != 1) h /= zoomDiv;
  }
  // A negative height asks GDI for character height without internal leading, which matches the
  // subtraction made on the probe's metrics below.
  lf.lfHeight = static_cast<SHORT>(-h);
  lf.lfQuality = 0;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  HFONT probe = CreateFontIndirect(&lf);
  if (!probe) return 0;
  // In this mode one unit is a thousandth of an inch, so both the height asked for and the metrics
  // read back are in that unit.
  int oldMode = SetMapMode(d->dc, MM_HIENGLISH);
  HGDIOBJ old = SelectObject(d->dc, probe);
  TEXTMETRIC tm{};
  GetTextMetrics(d->dc, &tm);
  char face[LF_FACESIZE] = {};
  GetTextFace(d->dc, LF_FACESIZE, face);
  // The probe must leave the device context before it is deleted, and the mapping mode is put back
  // for other users of the same context.
  SelectObject(d->dc, old);
  SetMapMode(d->dc, oldMode);
  DeleteObject(probe);
  // The probe was realised at the zoomed size already, so its height is not
  // scaled a second time.
  LONG pixels = RpxInchesToPixels(static_cast<SHORT>(tm.tmAscent + tm.tmDescent - tm.tmInternalLeading), TRUE);
  // A height of 0 would make GDI choose a default size, so tiny zooms stop at one pixel. Normally
  // 167 thousandths at 96 dpi become 16 pixels.
  if (pixels < 1) pixels = 1;
  LOGFONT display = f->lf;
  display.lfHeight = static_cast<SHORT>(-pixels);
  // Takes the face the device actually chose, which may differ from the one requested if the
  // device substituted it.
  std::memcpy(display.lfFaceName, face, LF_FACESIZE);
  display.lfQuality = 0;
  display.lfOutPrecision = OUT_TT_PRECIS;
  HFONT handle = CreateFontIndirect(&display);
  if (!handle) return 0;
  WORD id = FreeSlot(t.outputFonts);
  if (!id) {
    DeleteObject(handle);
    return 0;
  }
  OutputFont& o = t.outputFonts[id - 1];
  o = OutputFont{};
  o.device = device;
  o.font = font;
  o.zoomMul = zoomMul;
  o.zoomDiv = zoomDiv;
  o.handle = handle;
  HGDIOBJ prev = SelectObject(t.display, handle);
  // Zeroed so that a failed width query leaves widths of 0 instead of random values.
  int widths[256] = {};
  GetCharWidth(t.display, 0, 255, widths);
  SelectObject(t.display, prev);
  for (int i = 0; i < 256; ++i) o.widths[i] = static_cast<SHORT>(widths[i]);
  o.refs = 1;
  return id;
}

HFONT RpxGetOutputFontHandle(WORD id) {
  OutputFont* o = Entry(T().outputFonts, id);
  return o ? o->handle : nullptr;
}

BOOL RpxGetOutputFontWidths(WORD id, SHORT* out256) {
  OutputFont* o = Entry(T().outputFonts, id);
  if (!o || !out256) return FALSE;
  std::memcpy(out256, o->widths, sizeof o->widths);
  return TRUE;
}

// Looks a handle up without adding a reference; a null handle gives 0.
WORD RpxFindOutputFont(HFONT font) {
  std::vector<OutputFont>& fonts = T().outputFonts;
  for (size_t i = 0; font && i < fonts.size(); ++i)
    if (fonts[i].refs && fonts[i].handle == font) return static_cast<WORD>(i + 1);
  return 0;
}

BOOL RpxReleaseOutputFont(WORD id) {
  OutputFont* o = Entry(T().outputFonts, id);
  if (!o) return FALSE;
  if (--o->refs == 0) {
    DeleteObject(o->handle);
    *o = OutputFont{};
  }
  return TRUE;
}

// ---- Measuring fonts ----

WORD RpxGetMeasureFont(WORD device, WORD font) {
  // Shares an entry for the same device and font. Otherwise the font is realised and measured now,
  // so that later text measuring can mostly sum table entries.
  Tables& t = T();
  Device* d = Entry(t.devices, device);
  FontEntry* f = Entry(t.fonts, font);
  if (!d || !f) return 0;
  for (size_t i = 0; i < t.measureFonts.size(); ++i) {
    MeasureFont& m = t.measureFonts[i];
    if (m.refs && m.device == device && m.font == font) {
      ++m.refs;
      return static_cast<WORD>(i + 1);
    }
  }
  LOGFONT lf = f->lf;
  // The same conversion as for output fonts but without zoom: 1200 becomes -167.
  lf.lfHeight = static_cast<SHORT>(-((static_cast<LONG>(lf.lfHeight) * 10 + 36) / 72));
  if (lf.lfWidth) lf.lfWidth = static_cast<SHORT>((static_cast<LONG>(lf.lfWidth) * 1000 + 36) / 72);
  lf.lfWidth = static_cast<SHORT>(-lf.lfWidth);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  HFONT handle = CreateFontIndirect(&lf);
  if (!handle) return 0;
  WORD id = FreeSlot(t.measureFonts);
  if (!id) {
    DeleteObject(handle);
    return 0;
  }
  MeasureFont& m = t.measureFonts[id - 1];
  m = MeasureFont{};
  m.device = device;
  m.font = font;
  m.handle = handle;
  HDC dc = d->dc;
  int oldMode = SetMapMode(dc, MM_HIENGLISH);
  HGDIOBJ old = SelectObject(dc, handle);
  GetTextMetrics(dc, &m.metrics);
  int widths[256] = {};
  if (GetCharWidth(dc, 0, 255, widths)) {
    // The overhang is extra width GDI adds for synthesised styles. Left in, a sum over a line
    // would count it once per character; a width of 90 with overhang 2 is stored as 88.
    for (int i = 0; i < 256; ++i) m.widths[i] = static_cast<SHORT>(widths[i] - m.metrics.tmOverhang);
  } else {
    // When the device cannot report its widths, each character is measured singly, with the same
    // overhang taken off.
    for (int i = 0; i < 256; ++i) {
      char c = static_cast<char>(i);
      m.widths[i] = static_cast<SHORT>(LOWORD(GetTextExtent(dc, &c, 1)) - m.metrics.tmOverhang);
    }
  }
  // The distance from one line to the next: 150 ascent, 40 descent and 10 external leading give
  // 200.
  m.lineHeight = static_cast<WORD>(m.metrics.tmAscent + m.metrics.tmDescent + m.metrics.tmExternalLeading);
  SelectObject(dc, old);
  SetMapMode(dc, oldMode);
  m.refs = 1;
  return id;
}

HFONT RpxGetMeasureFontHandle(WORD id) {
  MeasureFont* m = Entry(T().measureFonts, id);
  return m ? m->handle : nullptr;
}

WORD RpxGetMeasureFontHeight(WORD id) {
  MeasureFont* m = Entry(T().measureFonts, id);
  return m ? m->lineHeight : 0;
}

WORD RpxFindMeasureFont(HFONT font) {
  std::vector<MeasureFont>& fonts = T().measureFonts;
  for (size_t i = 0; font && i < fonts.size(); ++i)
    if (fonts[i].refs && fonts[i].handle == font) return static_cast<WORD>(i + 1);
  return 0;
}

BOOL RpxGetMeasureTextMetrics(WORD id, TEXTMETRIC* out) {
  MeasureFont* m = Entry(T().measureFonts, id);
  if (!m || !out) return FALSE;
  *out = m->metrics;
  return TRUE;
}

BOOL RpxReleaseMeasureFont(WORD id) {
  MeasureFont* m = Entry(T().measureFonts, id);
  if (!m) return FALSE;
  if (--m->refs == 0) {
    DeleteObject(m->handle);
    *m = MeasureFont{};
  }
  return TRUE;
}

namespace {

// Width of a text measured on the device itself.
LONG DeviceExtent(MeasureFont* m, LPCSTR text, int length) {
  // Looks the device up again by id, so a font whose device has been released measures 0. The
  // extent holds the width in its low word, which limits it to 65535.
  Device* d = Entry(T().devices, m->device);
  if (!d) return 0;
  int oldMode = SetMapMode(d->dc, MM_HIENGLISH);
  HGDIOBJ old = SelectObject(d->dc, m->handle);
  DWORD e = GetTextExtent(d->dc, text, length);
  SelectObject(d->dc, old);
  SetMapMode(d->dc, oldMode);
  return LOWORD(e);
}

}  // namespace

// Packs the width in the low word and the line height in the high word. An empty text still gives
// the line height with width 0, while an unknown id gives 0 for both.
DWORD RpxMeasureTextExtent(WORD id, LPCSTR text, int length) {
  MeasureFont* m = Entry(T().measureFonts, id);
  if (!m) return 0;
  LONG width = 0;
  if (length > 0 && text) {
    if (UseMeasuredExtents()) {
      width = DeviceExtent(m, text, length);
    } else {
      // The cast to BYTE matters where char is signed: 0xE4 would otherwise index -28 instead of
      // 228.
      for (int i = 0; i < length; ++i) width += m->widths[static_cast<BYTE>(text[i])];
    }
  }
  return MAKELONG(static_cast<WORD>(width), m->lineHeight);
}

// Returns the width in full, without the 16-bit cut of RpxMeasureTextExtent when table widths are
// summed. The line height is written even for an empty text, but not for an unknown id.
LONG RpxMeasureText(WORD id, LPCSTR text, int length, WORD* lineHeight) {
  MeasureFont* m = Entry(T().measureFonts, id);
  if (!m) return 0;
  if (lineHeight) *lineHeight = m->lineHeight;
  if (length <= 0 || !text) return 0;
  if (UseMeasuredExtents()) return DeviceExtent(m, text, length);
  LONG width = 0;
  for (int i = 0; i < length; ++i) width += m->widths[static_cast<BYTE>(text[i])];
  return width;
}

// Counts bytes, not characters, and reads up to the terminating zero, so the text must have one.
int RpxFitChars(WORD id, LPCSTR text, LONG limit) {
  MeasureFont* m = Entry(T().measureFonts, id);
  if (!m || !text) return 0;
  if (UseMeasuredExtents()) {
    int fit = 0;
    for (int at = 0; text[at];) {
      // Steps by whole characters so that a double-byte one is never split. The prefix is measured
      // afresh from the start at each step, and a length of 0 or less ends the loop, which could
      // not advance otherwise.
      int n = ToolsCharLen(text + at);
      if (n <= 0) break;
      if (DeviceExtent(m, text, at + n) > limit) break;
      at += n;
      fit = at;
    }
    return fit;
  }
  LONG sum = 0;
  int i = 0;
  for (; text[i]; ++i) {
    sum += m->widths[static_cast<BYTE>(text[i])];
    // Leaves before the index moves on, so i counts the characters that fit: widths of 60 against
    // a limit of 150 add up to 60, 120, 180 and give 2.
    if (sum > limit) break;
  }
  return i;
}

// ---- Pens and brushes ----

HBRUSH RpxGetBrush(COLORREF color) {
  // These three cases are stock objects, which are neither cached nor counted. RpxReleaseBrush
  // must exempt exactly the same colours.
  if (Negative(color)) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  if (color == 0x00FFFFFF) return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (color == 0) return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  return Acquire<HBRUSH>(T().brushes, color, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                         [&] { return CreateSolidBrush(color); });
}

BOOL RpxReleaseBrush(COLORREF color) {
  if (Negative(color) || color == 0x00FFFFFF || color == 0) return TRUE;
  return Release(T().brushes, color);
}

HPEN RpxGetPen(COLORREF color) {
  // Black has a permanent pen outside the cache, which also serves as the fallback. It lasts until
  // RpxFreeObjectCaches, so releasing black does nothing and answers TRUE.
  if (color == 0) return T().blackPen;
  return Acquire<HPEN>(T().pens, color, T().blackPen, [&] { return CreatePen(PS_SOLID, 1, color); });
}

BOOL RpxReleasePen(COLORREF color) { return color == 0 ? TRUE : Release(T().pens, color); }

HPEN RpxGetThickPen(COLORREF color) {
  if (color == 0) return T().blackThickPen;
  // The width is not part of the cache key. That works because the border unit is set only in
  // RpxInitDeviceTables, so cached thick pens share one width.
  int width = T().borderUnit / 2;
  return Acquire<HPEN>(T().thickPens, color, T().blackThickPen, [&] { return CreatePen(PS_SOLID, width, color); });
}

BOOL RpxReleaseThickPen(COLORREF color) { return color == 0 ? TRUE : Release(T().thickPens, color); }

// Neither creates a brush nor adds a reference, so a cached handle is good only while someone else
// holds that colour. A colour that is not cached gives white.
HBRUSH RpxFindBrush(COLORREF color) {
  if (Negative(color)) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  if (color == 0) return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (CacheSlot* s = color == 0x00FFFFFF ? nullptr : FindSlot(T().brushes, color))
    return static_cast<HBRUSH>(s->handle);
  return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// The pen counterpart of RpxFindBrush: no reference is added, and a colour that is not cached
// gives the black pen.
HPEN RpxFindPen(COLORREF color) {
  if (color != 0)
    if (CacheSlot* s = FindSlot(T().pens, color)) return static_cast<HPEN>(s->handle);
  return T().blackPen;
}

int RpxCachedObjectCount() {
  int n = 0;
  Tables& t = T();
  for (CacheSlot* cache : {t.brushes, t.pens, t.thickPens})
    for (int i = 0; i < kCacheSlots; ++i) n += cache[i].handle ? 1 : 0;
  return n;
}

// ---- Screen units ----

namespace {

// Remembers the last vertical conversion each way, so repeated calls with the same value skip the
// arithmetic. Horizontal conversions are not remembered.
struct ScreenUnits {
  LONG perInchX = 96;
  LONG perInchY = 96;
  // Last vertical argument and result of each conversion.
  SHORT lastInchesArg = 0, lastInchesResult = 0;
  bool inchesCached = false;
  SHORT lastPixelsArg = 0, lastPixelsResult = 0;
  bool pixelsCached = false;
};

ScreenUnits& Units() {
  static ScreenUnits units;
  return units;
}

}  // namespace

void RpxSetScreenResolution(LONG perInchX, LONG perInchY) {
  ScreenUnits& lib = Units();
  lib.perInchX = perInchX > 0 ? perInchX : 96;
  lib.perInchY = perInchY > 0 ? perInchY : 96;
  // Both remembered results belong to the old resolution and would otherwise be returned for the
  // new one.
  lib.inchesCached = lib.pixelsCached = false;
}

SHORT RpxPixelsToInches(SHORT value, BOOL vertical) {
  ScreenUnits& lib = Units();
  if (vertical && lib.inchesCached && lib.lastInchesArg == value) return lib.lastInchesResult;
  // Truncates: 16 pixels at 96 dpi give 16000 / 96 = 166. The result is a SHORT, so at 96 dpi
  // values up to 3145 pixels fit.
  SHORT r = value == 0 ? 0 : static_cast<SHORT>(static_cast<LONG>(value) * 1000 / (vertical ? lib.perInchY : lib.perInchX));
  if (vertical) {
    lib.lastInchesArg = value;
    lib.lastInchesResult = r;
    lib.inchesCached = true;
  }
  return r;
}

SHORT RpxInchesToPixels(SHORT value, BOOL vertical) {
  ScreenUnits& lib = Units();
  if (vertical && lib.pixelsCached && lib.lastPixelsArg == value) return lib.lastPixelsResult;
  SHORT r = 0;
  if (value != 0) {
    LONG p = static_cast<LONG>(value) * (vertical ? lib.perInchY : lib.perInchX);
    // Rounds to the nearest pixel, with halves going away from zero on either side: at 96 dpi 5
    // gives 0, 6 gives 1 and -6 gives -1. The 166 from RpxPixelsToInches comes back as 16 pixels.
    r = static_cast<SHORT>(p >= 0 ? (p + 500) / 1000 : (p - 500) / 1000);
  }
  if (vertical) {
    lib.lastPixelsArg = value;
    lib.lastPixelsResult = r;
    lib.pixelsCached = true;
  }
  return r;
}
