// Device contexts: the DC table, creation and deletion, SaveDC/RestoreDC, device
// capabilities, the window/viewport transform and the drawing attributes.
//
// A DC's state (objects, colours, modes, transform, clip) is one value, so SaveDC
// pushes a copy and RestoreDC pops back to it; every object a state holds counts
// as selected, which keeps DeleteObject from freeing an object that a saved state
// would bring back.
#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

// Each call finds its Dc through the handle table, and a handle that is not there gives a neutral
// result such as 0 or null. CreateAnyDc and CreateCompatibleDC fill in the device numbers, then
// InitDcState, then AddDc; RemoveDc undoes this in reverse, taking the handle out before it frees
// anything. The selected counts are shared with the object table, so each state that is stored,
// copied, replaced or dropped has to move them by exactly one per handle. On a recording DC many
// setters end at MfRecord and leave dc->s as it was. The mapping calls edit dc->s.xf, while the
// clip functions join the surface bounds, the visible region and the application's clip into
// device boxes.
static HandleTable<HDC, Dc>& DcTable() {
  static auto* t = new HandleTable<HDC, Dc>;  // never destroyed: DCs may live until exit
  return *t;
}
Dc* GetDc(HDC h) { return DcTable().Get(h); }
// The handle exists only once the table has given it out, so self is filled in here and stays
// unset when the table gives none.
HDC AddDc(Dc* dc) {
  HDC h = DcTable().Add(dc);
  if (h) dc->self = h;
  return h;
}

// A handle that GetObj does not resolve is skipped, so a state may hold an empty slot without
// upsetting the counts.
static void Ref(HGDIOBJ h) {
  if (Object* o = GetObj(h)) ++o->selected;
}
static void Unref(HGDIOBJ h) {
  if (Object* o = GetObj(h)) --o->selected;
}
// The bitmap is left out on purpose: a live bitmap also carries selectedInto, so callers count it
// themselves, as SaveDC and DetachDc do.
static void RefState(const DcState& s, bool add) {
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(s.pen), static_cast<HGDIOBJ>(s.brush),
                    static_cast<HGDIOBJ>(s.font), static_cast<HGDIOBJ>(s.palette)})
    add ? Ref(h) : Unref(h);
}

Dc::~Dc() = default;

// Ownership passes to the caller, who must delete the Dc. Both the live state and every saved one
// give back their references here, otherwise objects selected long ago would still count as in
// use.
Dc* DetachDc(HDC h) {
  Dc* dc = DcTable().Remove(h);
  if (!dc) return nullptr;
  RefState(dc->s, false);
  // SaveDC counted the bitmap of each saved state separately from RefState, so it is released
  // separately too.
  for (auto& st : dc->saved) RefState(st, false), Unref(st.bitmap);
  // The live bitmap also loses its owner mark, which lets another memory DC select it.
  if (BitmapObject* bm = GetBitmap(dc->s.bitmap)) {
    --bm->selected;
    bm->selectedInto = nullptr;
  }
  return dc;
}

// The handle stops resolving before the print job, recorder and cairo context are torn down. The
// Dc itself goes last because those steps still take it by reference.
void RemoveDc(HDC h) {
  Dc* dc = DetachDc(h);
  if (!dc) return;
  if (dc->job) DestroyPrintJob(*dc);
  if (dc->recorder) DestroyMetafileDc(*dc);
  if (dc->vector) cairo_destroy(dc->vector);
  delete dc;
}

void InitDcState(Dc& dc) {
  dc.s = DcState{};
  dc.s.pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
  dc.s.brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc.s.font = reinterpret_cast<HFONT>(GetStockObject(dc.kind == DcKind::TextPrinter ? DEVICE_DEFAULT_FONT
                                                                                : SYSTEM_FONT));
  dc.s.palette = reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  RefState(dc.s, true);
}

bool IsRaster(const Dc& dc) { return dc.target != nullptr && !dc.infoOnly; }

// ---- Transform ----
int64_t RoundDiv(int64_t num, int64_t den) {
  // A zero divisor yields 0 instead of trapping. The sign is then moved into the numerator so that
  // the rounding below needs to look at one sign only.
  if (den == 0) return 0;
  if (den < 0) num = -num, den = -den;
  // Halves round away from zero, so both directions are symmetric: 7 / 2 gives (7 + 1) / 2 = 4 and
  // -7 / 2 gives -4.
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}
// Device units per logical unit, without the direction of the axis: 96 over 100 gives 0.96. The
// window extent must not be zero, which SetWindowExt and ScaleExt ensure by refusing such values.
double XScale(const Dc& dc) { return std::abs(double(dc.s.xf.vex) / dc.s.xf.wex); }
double YScale(const Dc& dc) { return std::abs(double(dc.s.xf.vey) / dc.s.xf.wey); }

// The result is in coordinates of the target surface. Without a target the bounds come from the
// device, using the physical size when a cairo context draws the page.
Region EffectiveClip(const Dc& dc) {
  Box bounds{0, 0, 0, 0};
  if (dc.target) bounds = {0, 0, dc.target->width, dc.target->height};
  else if (dc.vector) bounds = {0, 0, dc.dev.physWidth, dc.dev.physHeight};
  else bounds = {0, 0, dc.dev.width, dc.dev.height};  // ICs, idle printers, metafiles: the device
  Region r(bounds);
  if (dc.hasVis) r.Intersect(dc.vis);
  if (dc.s.hasClip) {
    // The application's clip is kept relative to the DC's origin, unlike vis, so a copy is shifted
    // before the two are combined; the stored clip must stay unshifted.
    Region c = dc.s.clip;
    c.Translate(dc.originX, dc.originY);
    r.Intersect(c);
  }
  return r;
}

// Gives the same area as EffectiveClip cut down to within, but avoids building a Region as long as
// every part is a single rectangle. An empty out means nothing is to be drawn.
void ClipBoxes(const Dc& dc, const Box& within, std::vector<Box>& out) {
  out.clear();
  Box bounds{0, 0, 0, 0};
  if (dc.target) bounds = {0, 0, dc.target->width, dc.target->height};
  else if (dc.vector) bounds = {0, 0, dc.dev.physWidth, dc.dev.physHeight};
  else bounds = {0, 0, dc.dev.width, dc.dev.height};
  Box b = Meet(within, bounds);
  if (b.Empty()) return;
  bool simple = true;
  Box c;
  if (dc.hasVis) {
    if (dc.vis.Single(&c)) b = Meet(b, c);
    else if (dc.vis.Empty()) return;
    else simple = false;
  }
  // Once vis has proved complex the clip is not looked at here, because EffectiveClip below
  // applies it anyway.
  if (simple && dc.s.hasClip) {
    // With the origin at (10, 20), a clip of 0, 0, 50, 50 becomes 10, 20, 60, 70 before it is met
    // with b.
    if (dc.s.clip.Single(&c)) b = Meet(b, Box{c.left + dc.originX, c.top + dc.originY, c.right + dc.originX, c.bottom + dc.originY});
    else if (dc.s.clip.Empty()) return;
    else simple = false;
  }
  if (simple) {
    if (!b.Empty()) out.push_back(b);
    return;
  }
  // b has already been narrowed by any single-rectangle part, which keeps the list of boxes short.
  Region r = EffectiveClip(dc);
  r.Intersect(Region(b));
  for (int i = 0; i < r.Count(); ++i) out.push_back(r.Rect(i));
}

// Fixed modes map a logical inch exactly onto the device's LOGPIXELS, so that
// conversions are the same on every device of the same resolution.
static void ApplyFixedMode(Dc& dc, int mode) {
  Transform& t = dc.s.xf;
  // per is the number of logical units in one inch: 254 tenths of a millimetre, 100 hundredths of
  // an inch, 1440 twips.
  int per = 1;
  switch (mode) {
    case MM_LOMETRIC: per = 254; break;
    case MM_HIMETRIC: per = 2540; break;
    case MM_LOENGLISH: per = 100; break;
    case MM_HIENGLISH: per = 1000; break;
    case MM_TWIPS: per = 1440; break;
    case MM_ISOTROPIC: per = 254; break;
    default: break;
  }
  if (mode == MM_TEXT) {
    t.wex = t.wey = t.vex = t.vey = 1;
  } else {
    // At 96 dpi MM_LOENGLISH maps 100 units to 96 pixels. The negative vertical extent makes y
    // grow upwards, as in all modes here except MM_TEXT.
    t.wex = per, t.wey = per, t.vex = dc.dev.dpiX, t.vey = -dc.dev.dpiY;
  }
}

// Isotropic mode keeps one logical unit the same size on both axes by shrinking
// the viewport extent of the axis that would come out larger.
static void FixIsotropic(Dc& dc) {
  Transform& t = dc.s.xf;
  // Zero window extents are skipped because both are divisors below.
  if (t.mapMode != MM_ISOTROPIC || t.wex == 0 || t.wey == 0) return;
  // Device units per logical unit, in inches: |vex| / (|wex| * dpiX).
  double sx = std::abs(double(t.vex)) / (std::abs(double(t.wex)) * dc.dev.dpiX);
  double sy = std::abs(double(t.vey)) / (std::abs(double(t.wey)) * dc.dev.dpiY);
  if (sx > sy) {
    // Solves for the horizontal extent that gives the vertical scale. With window 100 by 100,
    // viewport 200 by 100 and equal dpi it is 100 * 100 / 100 = 100, so vex drops from 200 to 100.
    // The products are taken in 64 bits.
    int v = static_cast<int>(RoundDiv(int64_t(std::abs(t.wex)) * std::abs(t.vey) * dc.dev.dpiX,
                                      int64_t(std::abs(t.wey)) * dc.dev.dpiY));
    // Only the size changes; the sign is kept, since it holds the direction of the axis.
    t.vex = t.vex < 0 ? -v : v;
  } else if (sy > sx) {
    int v = static_cast<int>(RoundDiv(int64_t(std::abs(t.wey)) * std::abs(t.vex) * dc.dev.dpiY,
                                      int64_t(std::abs(t.wex)) * dc.dev.dpiX));
    t.vey = t.vey < 0 ? -v : v;
  }
}

// x goes in the low word and y in the high word, 16 bits each: (-1, 2) packs to 0x0002FFFF.
// Callers must read the halves as signed, and larger values lose their upper bits.
static DWORD Pack(int x, int y) { return static_cast<DWORD>(MAKELONG(x, y)); }

HDC NewDisplayDc(bool info);
bool OpenPrinterDc(Dc& dc, LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* dm);

static bool IsDisplayName(LPCSTR s) { return s && strcasecmp(s, "DISPLAY") == 0; }

static HDC CreateAnyDc(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* dm, bool info) {
  // The display may be named as the driver, or as the device when the driver is null; anything
  // else is tried as a printer.
  if (IsDisplayName(driver) || (!driver && IsDisplayName(device))) {
    auto* dc = new Dc;
    dc->kind = DcKind::Display;
    dc->infoOnly = info;
    Pixels& scr = Screen();
    dc->dev.width = scr.width, dc->dev.height = scr.height;
    dc->dev.physWidth = scr.width, dc->dev.physHeight = scr.height;
    // An information context gets no surface, so IsRaster is false for it, while its clip still
    // falls back to the device size.
    if (!info) dc->target = &scr;
    InitDcState(*dc);
    return AddDc(dc);
  }
  auto* dc = new Dc;
  dc->infoOnly = info;
  // InitDcState has not run yet, so on failure no object references are held and a plain delete is
  // enough.
  if (!OpenPrinterDc(*dc, driver, device, port, dm)) {
    delete dc;
    return nullptr;
  }
  InitDcState(*dc);
  return AddDc(dc);
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* init) {
  return CreateAnyDc(driver, device, port, init, false);
}
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* init) {
  return CreateAnyDc(driver, device, port, init, true);
}

HDC CreateCompatibleDC(HDC ref) {
  Dc* r = ref ? GetDc(ref) : nullptr;
  // Null stands for the screen, but a handle that does not resolve is an error and must not
  // silently become the screen.
  if (ref && !r) return nullptr;
  auto* dc = new Dc;
  dc->kind = DcKind::Memory;
  // A metafile DC is no model for a memory surface, so it is treated like a null reference and the
  // screen's size is used.
  if (r && r->kind != DcKind::Metafile) {
    dc->dev = r->dev;
  } else {
    Pixels& scr = Screen();
    dc->dev.width = scr.width, dc->dev.height = scr.height;
  }
  InitDcState(*dc);
  HBITMAP bm = DefaultMonoBitmap();
  dc->s.bitmap = bm;
  BitmapObject* b = GetBitmap(bm);
  // The count keeps the bitmap alive while target points into its pixels. selectedInto is not set,
  // so this DC does not claim the starting bitmap for itself.
  ++b->selected;
  dc->target = &b->px;
  return AddDc(dc);
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = GetDc(hdc);
  // Window DCs are refused and remain valid; this call does not end their life.
  if (!dc || dc->windowDc) return FALSE;
  RemoveDc(hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // A recording DC pushes nothing, so the 1 means success rather than a real level.
  if (MfRecord(*dc, META_SAVEDC, {})) return 1;
  dc->saved.push_back(dc->s);
  // The copy just pushed holds the same handles as the live state, so each of them is counted once
  // more.
  RefState(dc->s, true);
  Ref(dc->s.bitmap);  // a saved state holds its bitmap too
  // The result is the level to hand to RestoreDC: 1 for the first save, 2 for the next.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (MfRecord(*dc, META_RESTOREDC, {level})) return TRUE;
  int n = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest. With three saved states -1 becomes 3 and -3
  // becomes 1; 0 and -4 fall outside the range and change nothing.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  // States above the wanted level are discarded with their references. Restoring level 1 of 3
  // drops the third and second, and leaves the first on top.
  while (static_cast<int>(dc->saved.size()) > level) {
    RefState(dc->saved.back(), false);
    Unref(dc->saved.back().bitmap);
    dc->saved.pop_back();
  }
  DcState st = std::move(dc->saved.back());
  dc->saved.pop_back();
  // The restored state's references move into the DC; the current ones go.
  RefState(dc->s, false);
  // RefState did not touch the bitmap, so its handle is kept aside before the state is
  // overwritten; it may have to stay selected.
  HBITMAP oldBitmap = dc->s.bitmap;
  dc->s = std::move(st);
  // The saved bitmap comes back unless another DC has taken it meanwhile; its
  // reference from SaveDC becomes the selection's.
  BitmapObject* back = GetBitmap(dc->s.bitmap);
  // The current bitmap stays when it is the saved one, when the saved one no longer exists, or
  // when another DC holds it. The saved reference is then surplus and is dropped, while target and
  // size remain right as they are.
  if (dc->s.bitmap == oldBitmap || !back || (back->selectedInto && back->selectedInto != hdc)) {
    Unref(dc->s.bitmap);
    dc->s.bitmap = oldBitmap;
  } else {
    // Here the bitmaps really change: the current one loses its live reference and owner, and the
    // restored one needs no new count because it already has the one from SaveDC.
    if (BitmapObject* cur = GetBitmap(oldBitmap)) {
      --cur->selected;
      cur->selectedInto = nullptr;
    }
    back->selectedInto = hdc;
    // target and the device size must follow the bitmap, or drawing would go to the pixels of the
    // one just released.
    dc->target = &back->px;
    dc->dev.width = back->px.width, dc->dev.height = back->px.height;
  }
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  const Device& d = dc->dev;
  // Devices that are neither raster displays nor raster printers report no brushes, pens, curves,
  // lines, polygons or raster operations below.
  bool raster = d.technology == DT_RASDISPLAY || d.technology == DT_RASPRINTER;
  switch (index) {
    case DRIVERVERSION: return 0x0300;
    case TECHNOLOGY: return dc->kind == DcKind::Metafile ? DT_METAFILE : d.technology;
    // Width in millimetres, with 25.4 written as 254 / 10 to stay in integers: 640 pixels at 96
    // dpi give 162560 / 960, rounded to 169.
    case HORZSIZE: return static_cast<int>(RoundDiv(int64_t(d.width) * 254, int64_t(d.dpiX) * 10));
    case VERTSIZE: return static_cast<int>(RoundDiv(int64_t(d.height) * 254, int64_t(d.dpiY) * 10));
    case HORZRES: return d.width;
    case VERTRES: return d.height;
    case BITSPIXEL: {
      // A memory DC answers with the depth of its selected bitmap, which can differ from that of
      // the device it was made compatible with.
      if (dc->kind == DcKind::Memory) {
        BitmapObject* b = GetBitmap(dc->s.bitmap);
        return b ? b->bitsPixel : d.bitsPixel;
      }
      return d.bitsPixel;
    }
    case PLANES: return 1;
    case NUMBRUSHES: return raster ? -1 : 0;
    case NUMPENS: return raster ? -1 : 0;
    case NUMMARKERS: return 0;
    case NUMFONTS: return d.technology == DT_CHARSTREAM ? 1 : 0;
    // One bit gives 2 colours and eight bits give 256; deeper devices answer -1.
    case NUMCOLORS: return d.bitsPixel > 8 ? -1 : (1 << d.bitsPixel);
    case PDEVICESIZE: return 0;
    case CURVECAPS: return raster ? 0xFF : 0;
    case LINECAPS: return raster ? 0xFE : 0;
    case POLYGONALCAPS: return raster ? 0xFF : 0;
    case TEXTCAPS: return TC_OP_CHARACTER | TC_CP_STROKE | TC_UA_ABLE | TC_SO_ABLE | TC_SA_DOUBLE;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS:
      if (!raster) return 0;
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
             RC_STRETCHBLT | RC_STRETCHDIB | (d.technology == DT_RASPRINTER ? RC_BANDING : 0);
    case ASPECTX: return 10;
    // Relative to the fixed ASPECTX of 10: equal resolutions give 10, and 200 by 100 dpi gives 20.
    case ASPECTY: return static_cast<int>(RoundDiv(10LL * d.dpiX, d.dpiY));
    case ASPECTXY: return static_cast<int>(RoundDiv(10LL * 14142, 10000));
    case LOGPIXELSX: return d.dpiX;
    case LOGPIXELSY: return d.dpiY;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    default: return 0;
  }
}

DWORD GetDCOrg(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->originX, dc->originY) : 0;
}

// ---- Coordinates ----
int SetMapMode(HDC hdc, int mode) {
  Dc* dc = GetDc(hdc);
  // The range test relies on the MM_ constants being consecutive from MM_TEXT to MM_ANISOTROPIC.
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (MfRecord(*dc, META_SETMAPMODE, {mode})) return MM_TEXT;
  int old = dc->s.xf.mapMode;
  dc->s.xf.mapMode = mode;
  // MM_ANISOTROPIC keeps the extents of the previous mode, so a program can start from a metric
  // mode and then alter them. MM_ISOTROPIC starts with 254 units to the inch.
  if (mode != MM_ANISOTROPIC) ApplyFixedMode(*dc, mode);
  return old;
}
int GetMapMode(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.xf.mapMode : 0;
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // Metafile records hold their parameters in reverse order, so y comes before x; the same holds
  // for the other origin and extent calls.
  if (MfRecord(*dc, META_SETWINDOWORG, {y, x})) return 0;
  DWORD old = Pack(dc->s.xf.wox, dc->s.xf.woy);
  dc->s.xf.wox = x, dc->s.xf.woy = y;
  return old;
}
DWORD SetViewportOrg(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_SETVIEWPORTORG, {y, x})) return 0;
  DWORD old = Pack(dc->s.xf.vox, dc->s.xf.voy);
  dc->s.xf.vox = x, dc->s.xf.voy = y;
  return old;
}
DWORD SetWindowExt(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_SETWINDOWEXT, {y, x})) return 0;
  Transform& t = dc->s.xf;
  DWORD old = Pack(t.wex, t.wey);
  // In the fixed modes the extents belong to the mode, so the request is ignored and the current
  // values are returned.
  if (t.mapMode != MM_ISOTROPIC && t.mapMode != MM_ANISOTROPIC) return old;
  // Zero extents are refused because later conversions divide by them.
  if (x == 0 || y == 0) return 0;
  t.wex = x, t.wey = y;
  // In isotropic mode a new window extent may shrink the viewport. Nothing here enlarges it again,
  // so programs should set the window extent first and the viewport extent after it.
  FixIsotropic(*dc);
  return old;
}
DWORD SetViewportExt(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_SETVIEWPORTEXT, {y, x})) return 0;
  Transform& t = dc->s.xf;
  DWORD old = Pack(t.vex, t.vey);
  if (t.mapMode != MM_ISOTROPIC && t.mapMode != MM_ANISOTROPIC) return old;
  if (x == 0 || y == 0) return 0;
  t.vex = x, t.vey = y;
  // In isotropic mode the stored extent can be smaller than the one asked for: 300 by 200 over a
  // 100 by 100 window at equal dpi ends as 200 by 200.
  FixIsotropic(*dc);
  return old;
}
DWORD GetWindowOrg(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.xf.wox, dc->s.xf.woy) : 0;
}
DWORD GetWindowExt(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.xf.wex, dc->s.xf.wey) : 0;
}
DWORD GetViewportOrg(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.xf.vox, dc->s.xf.voy) : 0;
}
DWORD GetViewportExt(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.xf.vex, dc->s.xf.vey) : 0;
}
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_OFFSETWINDOWORG, {dy, dx})) return 0;
  DWORD old = Pack(dc->s.xf.wox, dc->s.xf.woy);
  dc->s.xf.wox += dx, dc->s.xf.woy += dy;
  return old;
}
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_OFFSETVIEWPORTORG, {dy, dx})) return 0;
  DWORD old = Pack(dc->s.xf.vox, dc->s.xf.voy);
  dc->s.xf.vox += dx, dc->s.xf.voy += dy;
  return old;
}
static DWORD ScaleExt(HDC hdc, bool window, int xn, int xd, int yn, int yd) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, window ? META_SCALEWINDOWEXT : META_SCALEVIEWPORTEXT, {yd, yn, xd, xn})) return 0;
  Transform& t = dc->s.xf;
  // References let one body serve both pairs of extents, and writing ex and ey below changes the
  // transform directly.
  int& ex = window ? t.wex : t.vex;
  int& ey = window ? t.wey : t.vey;
  DWORD old = Pack(ex, ey);
  if (t.mapMode != MM_ISOTROPIC && t.mapMode != MM_ANISOTROPIC) return old;
  if (xd == 0 || yd == 0) return 0;
  // Multiplying first, in 64 bits, keeps precision and avoids overflow of the product; the
  // division drops the fraction, so 5 * 1 / 2 gives 2.
  int nx = static_cast<int>(int64_t(ex) * xn / xd), ny = static_cast<int>(int64_t(ey) * yn / yd);
  // Scaling down to nothing is refused as a whole, leaving both extents unchanged.
  if (nx == 0 || ny == 0) return 0;
  ex = nx, ey = ny;
  FixIsotropic(*dc);
  return old;
}
DWORD ScaleWindowExt(HDC hdc, int xn, int xd, int yn, int yd) { return ScaleExt(hdc, true, xn, xd, yn, yd); }
DWORD ScaleViewportExt(HDC hdc, int xn, int xd, int yn, int yd) {
  return ScaleExt(hdc, false, xn, xd, yn, yd);
}

BOOL LPtoDP(HDC hdc, POINT* p, int n) {
  Dc* dc = GetDc(hdc);
  // A null array is accepted only together with a count of 0.
  if (!dc || (!p && n)) return FALSE;
  for (int i = 0; i < n; ++i) {
    int x = XToDev(*dc, p[i].x), y = YToDev(*dc, p[i].y);
    // Points are converted in place and cut to 16 bits, so a result of 40000 wraps to -25536.
    p[i].x = static_cast<SHORT>(x), p[i].y = static_cast<SHORT>(y);
  }
  return TRUE;
}
BOOL DPtoLP(HDC hdc, POINT* p, int n) {
  Dc* dc = GetDc(hdc);
  if (!dc || (!p && n)) return FALSE;
  for (int i = 0; i < n; ++i) {
    int x = XToLog(*dc, p[i].x), y = YToLog(*dc, p[i].y);
    p[i].x = static_cast<SHORT>(x), p[i].y = static_cast<SHORT>(y);
  }
  return TRUE;
}

// ---- Attributes ----
#define GDI_SETTER(Name, Field, Meta, Type)               \
  Type Set##Name(HDC hdc, Type v) {                       \
    Dc* dc = GetDc(hdc);                                  \
    if (!dc) return 0;                                    \
    if (MfRecord(*dc, Meta, {static_cast<int>(v)})) return 0; \
    Type old = dc->s.Field;                               \
    dc->s.Field = v;                                      \
    return old;                                           \
  }                                                       \
  Type Get##Name(HDC hdc) {                               \
    Dc* dc = GetDc(hdc);                                  \
    return dc ? dc->s.Field : 0;                          \
  }

// Each use defines a Set and Get pair. The value is stored without a range check, and Set returns
// the previous one, or 0 when the DC is unknown or the call was recorded.
GDI_SETTER(ROP2, rop2, META_SETROP2, int)
GDI_SETTER(PolyFillMode, polyFill, META_SETPOLYFILLMODE, int)
GDI_SETTER(StretchBltMode, stretchMode, META_SETSTRETCHBLTMODE, int)
GDI_SETTER(TextAlign, textAlign, META_SETTEXTALIGN, UINT)
GDI_SETTER(TextCharacterExtra, charExtra, META_SETTEXTCHAREXTRA, int)
#undef GDI_SETTER

int SetBkMode(HDC hdc, int mode) {
  Dc* dc = GetDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  // OPAQUE is returned for a recorded call because 0 would look like a failure.
  if (MfRecord(*dc, META_SETBKMODE, {mode})) return OPAQUE;
  int old = dc->s.bkMode;
  dc->s.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.bkMode : 0;
}

static COLORREF SetColor(HDC hdc, bool text, COLORREF c) {
  Dc* dc = GetDc(hdc);
  // This value lies outside the RGB range, so a bad handle can be told from a previous colour of
  // black, which is 0.
  if (!dc) return 0x80000000;
  // The colour is recorded as two 16-bit words, low word first: 0x00123456 becomes 0x3456 and
  // 0x0012.
  if (MfRecord(*dc, text ? META_SETTEXTCOLOR : META_SETBKCOLOR,
               {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)}))
    return 0;
  COLORREF& f = text ? dc->s.text : dc->s.bk;
  COLORREF old = f;
  f = c;
  return old;
}
COLORREF SetTextColor(HDC hdc, COLORREF c) { return SetColor(hdc, true, c); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return SetColor(hdc, false, c); }
COLORREF GetTextColor(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.text : 0;
}
COLORREF GetBkColor(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? dc->s.bk : 0;
}

int SetTextJustification(HDC hdc, int extra, int count) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_SETTEXTJUSTIFICATION, {count, extra})) return 1;
  // A count of zero or less switches justification off by clearing both fields, so no extra width
  // is left behind without breaks to take it.
  dc->s.breakExtra = count > 0 ? extra : 0;
  dc->s.breakCount = count > 0 ? count : 0;
  return 1;
}

DWORD SetMapperFlags(HDC hdc, DWORD flags) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  if (MfRecord(*dc, META_SETMAPPERFLAGS, {static_cast<int>(flags & 0xFFFF), static_cast<int>(flags >> 16)}))
    return 0;
  DWORD old = dc->s.mapperFlags;
  dc->s.mapperFlags = flags;
  return old;
}

DWORD GetCurrentPosition(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.curX, dc->s.curY) : 0;
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // This setter is not offered to MfRecord, so on a metafile DC it changes the DC's own state.
  DWORD old = Pack(dc->s.brushOrgX, dc->s.brushOrgY);
  dc->s.brushOrgX = x, dc->s.brushOrgY = y;
  return old;
}
DWORD GetBrushOrg(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? Pack(dc->s.brushOrgX, dc->s.brushOrgY) : 0;
}

// The handle is only lent: no count is added, and it remains selected in the DC.
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  Dc* dc = GetDc(hdc);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    case OBJ_PAL: return dc->s.palette;
    default: return nullptr;
  }
}

}  // extern "C"

// SelectObject lives here because it moves references between objects and states.
namespace win::gdi {
int SelectClipRegion(Dc& dc, HRGN h);
}

// The kind of the object decides which slot it goes to, and the previous occupant is returned so
// that the caller can put it back. The live reference moves from the old object to the new one.
// Regions and bitmaps leave early, since they need more than a swap of handles.
extern "C" HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = GetDc(hdc);
  Object* o = GetObj(h);
  if (!dc || !o) return nullptr;
  HGDIOBJ recorded = nullptr;
  if (dc->recorder) {
    MfSelectObject(*dc, h, &recorded);
    // Pens, brushes and fonts are also held by the DC, so that measuring on a
    // metafile DC uses the font selected into it.
    if (o->kind != Kind::Pen && o->kind != Kind::Brush && o->kind != Kind::Font) return recorded;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.pen); break;
    case Kind::Brush: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.brush); break;
    case Kind::Font: slot = reinterpret_cast<HGDIOBJ*>(&dc->s.font); break;
    case Kind::Region:
      // For a region the result is the number from SelectClipRegion cast to a handle, not a
      // previous object, so it must not be selected again.
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(SelectClipRegion(*dc, reinterpret_cast<HRGN>(h))));
    case Kind::Palette: return nullptr;  // SelectPalette does this
    case Kind::Bitmap: {
      if (dc->kind != DcKind::Memory) return nullptr;
      auto* bm = static_cast<BitmapObject*>(o);
      // A bitmap can be claimed by one memory DC at a time; a second one gets null and keeps its
      // own bitmap.
      if (bm->selectedInto && bm->selectedInto != hdc) return nullptr;
      HBITMAP old = dc->s.bitmap;
      // Selecting the same bitmap again must leave the counts alone, so it returns before any of
      // them move.
      if (old == h) return old;
      if (BitmapObject* ob = GetBitmap(old)) {
        --ob->selected;
        ob->selectedInto = nullptr;
      }
      ++bm->selected;
      bm->selectedInto = hdc;
      dc->s.bitmap = reinterpret_cast<HBITMAP>(h);
      // Drawing and the reported size switch to the new bitmap together; RestoreDC makes the same
      // pair of changes.
      dc->target = &bm->px;
      dc->dev.width = bm->px.width, dc->dev.height = bm->px.height;
      return old;
    }
  }
  HGDIOBJ old = *slot;
  // Selecting the object that is already there changes no count, because the slot still holds just
  // one reference.
  if (old != h) {
    ++o->selected;
    Unref(old);
    *slot = h;
  }
  // On a metafile DC the caller gets the previous object as the recorder reported it, not the one
  // from the DC's own slot.
  return dc->recorder ? recorded : old;
}

// The last argument is ignored. On a recording DC the palette is only recorded and the DC's own
// slot stays as it was.
extern "C" HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  Dc* dc = GetDc(hdc);
  Object* o = GetObj(pal);
  if (!dc || !o || o->kind != Kind::Palette) return nullptr;
  if (dc->recorder) {
    HGDIOBJ prev = nullptr;
    MfSelectObject(*dc, pal, &prev);
    return reinterpret_cast<HPALETTE>(prev);
  }
  HPALETTE old = dc->s.palette;
  if (old != pal) {
    ++o->selected;
    Unref(old);
    dc->s.palette = pal;
  }
  return old;
}

extern "C" UINT RealizePalette(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // Recording is the only effect of this call; both paths report 0 changed entries.
  if (MfRecord(*dc, META_REALIZEPALETTE, {})) return 0;
  // A true-colour display maps every entry without changing the system palette.
  return 0;
}
