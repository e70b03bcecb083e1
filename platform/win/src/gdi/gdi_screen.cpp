// The virtual screen and window DCs: one RGB image the size of the screen on
// which every window draws at its screen position, GetDC/GetWindowDC/ReleaseDC,
// BeginPaint/EndPaint, ScrollWindow/ScrollDC and screenshots to PNG.
//
// A window DC's visible region (surface units) is the window's client area (its
// whole rectangle for GetWindowDC) inside every ancestor's client area, less the
// windows above it that may overlap it: other top-level windows always, siblings
// when the window (or the ancestor concerned) has WS_CLIPSIBLINGS, and its own
// children when it has WS_CLIPCHILDREN. BeginPaint narrows it to the update
// rectangle, so nothing the application selects as a clip paints outside it. A
// child of a CS_PARENTDC class gets its parent's visible region instead.
//
// A CS_OWNDC window (or every window of a CS_CLASSDC class) is handed the same
// client DC by each GetDC/BeginPaint: its selected objects, colours and mapping
// mode stay between calls; only its origin and visible region are set anew for the
// window asking. ReleaseDC leaves it; USER frees it with the window or the class.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/invariant.h"
#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace win::gdi {

const Pixels* screenPixels = nullptr;

namespace {

// Boxes kept before two are joined: enough for a page's body and the few bits around it
// (scroll bar, status line, caret) to stay apart.
constexpr int kDamageBoxes = 16;
struct Damage {
  std::array<Box, kDamageBoxes> boxes{};
  int count = 0;
};
Damage damage;

int64_t Area(const Box& b) { return int64_t(b.right - b.left) * (b.bottom - b.top); }
Box Join(const Box& a, const Box& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

void NoteScreenDamage(const Box& in) {
  Box b = Meet(in, Box{0, 0, screenPixels->width, screenPixels->height});
  if (b.Empty()) return;
  for (int i = 0; i < damage.count; ++i) {
    Box& d = damage.boxes[size_t(i)];
    // Inside one already (a run over its fill), or its continuation (a body filled line
    // by line): nothing new, or that box grows.
    if (b.left >= d.left && b.top >= d.top && b.right <= d.right && b.bottom <= d.bottom) return;
    bool sameColumns = b.left == d.left && b.right == d.right && b.top <= d.bottom && b.bottom >= d.top;
    bool sameRows = b.top == d.top && b.bottom == d.bottom && b.left <= d.right && b.right >= d.left;
    if (sameColumns || sameRows) {
      d = Join(d, b);
      return;
    }
  }
  if (damage.count < kDamageBoxes) {
    damage.boxes[size_t(damage.count++)] = b;
    return;
  }
  // Full: joined with the box that grows least by it.
  int best = 0;
  int64_t bestGrowth = INT64_MAX;
  for (int i = 0; i < damage.count; ++i) {
    const Box& d = damage.boxes[size_t(i)];
    int64_t growth = Area(Join(d, b)) - Area(d);
    if (growth < bestGrowth) bestGrowth = growth, best = i;
  }
  damage.boxes[size_t(best)] = Join(damage.boxes[size_t(best)], b);
}

// The invariant builds' check of the damage: every pixel changed since the last take lies
// in a box noted since.
static void CheckDamage(const Pixels& scr) {
  static auto& taken = *new std::vector<uint32_t>;  // the screen as last taken
  const size_t w = size_t(scr.width), h = size_t(scr.height);
  if (taken.size() == w * h) {
    for (size_t y = 0; y < h; ++y) {
      const uint32_t* row = scr.Row(int(y));
      const uint32_t* was = &taken[y * w];
      if (std::memcmp(row, was, w * 4) == 0) continue;
      for (size_t x = 0; x < w; ++x) {
        if (((row[x] ^ was[x]) & 0xFFFFFF) == 0) continue;
        bool noted = false;
        for (int i = 0; i < damage.count && !noted; ++i) {
          const Box& d = damage.boxes[size_t(i)];
          noted = int(x) >= d.left && int(x) < d.right && int(y) >= d.top && int(y) < d.bottom;
        }
        ORVEK_INVARIANT(noted, "a changed screen pixel lies in the damage noted since the last take");
      }
    }
  }
  taken.resize(w * h);
  for (size_t y = 0; y < h; ++y) std::memcpy(&taken[y * w], scr.Row(int(y)), w * 4);
}

Pixels& Screen() {
  static Pixels screen;
  screenPixels = &screen;
  const win::detail::UserState& user = win::detail::State();  // the screen's size, read inline: every DC asks
  int w = std::max(1, user.screenWidth), h = std::max(1, user.screenHeight);
  if (!screen.surface || screen.width != w || screen.height != h) {
    SettleRasterWrites();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    COLORREF bg = GetSysColor(COLOR_BACKGROUND);
    cairo_set_source_rgb(cr, GetRValue(bg) / 255.0, GetGValue(bg) / 255.0, GetBValue(bg) / 255.0);
    cairo_paint(cr);
    if (screen.surface) {
      cairo_set_source_surface(cr, screen.surface, 0, 0);
      cairo_paint(cr);
      ForgetRasterWrites(screen.surface);
      cairo_surface_destroy(screen.surface);
    }
    cairo_destroy(cr);
    screen.surface = s;
    screen.width = w, screen.height = h;
    screen.mono = false;
    damage.count = 0;
    NoteScreenDamage(Box{0, 0, w, h});
  }
  return screen;
}

static Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

static Box WindowBox(HWND h) {
  RECT r{};
  win::detail::WindowRectOnScreen(h, &r);
  return ToBox(r);
}
static Box ClientBox(HWND h) {
  RECT r{};
  win::detail::ClientRectOnScreen(h, &r);
  return ToBox(r);
}

// The window's class style, read inline (every window DC aimed asks); 0 for no window.
static UINT ClassStyle(HWND h) {
  const win::detail::Window* w = win::detail::GetWindowPtr(h);
  return w && w->cls ? w->cls->style : 0;
}

static bool IsTop(HWND h) {
  HWND p = GetParent(h);
  return !(GetWindowLong(h, GWL_STYLE) & WS_CHILD) || !p || p == GetDesktopWindow();
}

// The visible region as far as it falls in `limit` (surface units; null: all of it): the
// area the window manager gives less the windows above that reach into it, so a small
// update box costs a walk of the windows and no region work for those that miss it.
// Made in `out` in place, which then keeps no storage of its own where the region is one
// box (a paint's DC is aimed anew for every paint).
void VisibleRegion(Region& out, HWND hwnd, bool client, bool clipChildren = true, const Box* limit = nullptr) {
  static auto& cuts = *new std::vector<RECT>;  // kept between calls: no allocation a paint
  RECT area, limitRect;
  if (limit) limitRect = {static_cast<SHORT>(limit->left), static_cast<SHORT>(limit->top),
                          static_cast<SHORT>(limit->right), static_cast<SHORT>(limit->bottom)};
  if (!win::detail::VisibleArea(hwnd, client, clipChildren, limit ? &limitRect : nullptr, &area, &cuts)) {
    out.SetEmpty();
    return;
  }
  out.SetBox(ToBox(area));
  for (const RECT& c : cuts) out.Subtract(Region(ToBox(c)));
}

using ClassKey = std::pair<ATOM, WORD>;  // class atom and module: one class

struct KeptDcs {
  std::map<HWND, HDC> own;
  std::map<ClassKey, HDC> shared;
};
static KeptDcs& Kept() {
  static KeptDcs k;
  return k;
}

static bool IsKeptDc(HDC hdc) {
  for (auto& [w, h] : Kept().own)
    if (h == hdc) return true;
  for (auto& [c, h] : Kept().shared)
    if (h == hdc) return true;
  return false;
}

// Places a window DC on the window: origin and visible region, from its position now,
// the region only as far as `limit` (client coordinates) when there is one.
// `classStyle` is the window's class style (its callers have it at hand).
static void AimWindowDc(Dc* dc, HWND hwnd, bool client, const RECT* clientLimit, UINT classStyle) {
  Pixels& scr = Screen();
  dc->target = &scr;
  dc->hwnd = hwnd;
  dc->originX = dc->originY = 0;
  dc->hasVis = false;
  if (hwnd && !win::detail::IsDesktop(hwnd)) {
    Box b = client ? ClientBox(hwnd) : WindowBox(hwnd);
    dc->originX = b.left, dc->originY = b.top;
    dc->hasVis = true;
    Box limitBox, *limit = nullptr;
    if (clientLimit) {
      limitBox = {b.left + clientLimit->left, b.top + clientLimit->top, b.left + clientLimit->right,
                  b.top + clientLimit->bottom};
      limit = &limitBox;
    }
    // A CS_PARENTDC child draws with its parent's clipping: it may paint over the
    // parent's whole client area.
    bool parentDc = client && (classStyle & CS_PARENTDC) && !IsTop(hwnd);
    if (parentDc) VisibleRegion(dc->vis, GetParent(hwnd), true, false, limit);
    else VisibleRegion(dc->vis, hwnd, client, true, limit);
  } else {
    dc->vis.SetEmpty();
  }
  dc->dev.width = scr.width, dc->dev.height = scr.height;
  dc->dev.physWidth = scr.width, dc->dev.physHeight = scr.height;
}

static HDC NewWindowDc(HWND hwnd, bool client, const RECT* clientLimit = nullptr);

// The window's own or class DC, made on first use; null when its class has neither.
static HDC KeptWindowDc(HWND hwnd, const RECT* clientLimit = nullptr) {
  if (!hwnd || win::detail::IsDesktop(hwnd)) return nullptr;
  UINT style = ClassStyle(hwnd);
  HDC* slot = nullptr;
  if (style & CS_OWNDC) slot = &Kept().own[hwnd];
  else if (style & CS_CLASSDC) slot = &Kept().shared[{GetClassWord(hwnd, GCW_ATOM), GetClassWord(hwnd, GCW_HMODULE)}];
  if (!slot) return nullptr;
  Dc* dc = *slot ? GetDc(*slot) : nullptr;
  if (!dc) {
    *slot = NewWindowDc(hwnd, true, clientLimit);
    return *slot;
  }
  AimWindowDc(dc, hwnd, true, clientLimit, style);
  return *slot;
}

static void FreeKeptDc(HDC hdc) {
  if (GetDc(hdc)) RemoveDc(hdc);
}

void FreeOwnWindowDc(HWND hwnd) {
  auto& own = Kept().own;
  if (auto it = own.find(hwnd); it != own.end()) {
    FreeKeptDc(it->second);
    own.erase(it);
  }
  // A class DC last aimed at this window is left pointing at nothing.
  for (auto& [c, h] : Kept().shared)
    if (Dc* dc = GetDc(h); dc && dc->hwnd == hwnd) dc->hwnd = nullptr, dc->hasVis = true, dc->vis = Region();
}

void FreeClassDc(ATOM atom, HINSTANCE module) {
  auto& shared = Kept().shared;
  WORD m = HandleToWord(module);
  for (auto it = shared.begin(); it != shared.end();) {
    if (it->first.first == atom && (!module || it->first.second == m)) {
      FreeKeptDc(it->second);
      it = shared.erase(it);
    } else {
      ++it;
    }
  }
}

// Released window DCs, kept for the next GetDC or BeginPaint: each is handed out under
// a new handle with its state as a new DC's, and keeps only its font realisation (valid
// while the same font and mapping are selected again, as a window painting itself does).
constexpr size_t kSpareWindowDcs = 8;
static std::vector<std::unique_ptr<Dc>>& SpareWindowDcs() {
  static auto& spare = *new std::vector<std::unique_ptr<Dc>>;  // for the process
  return spare;
}

static HDC NewWindowDc(HWND hwnd, bool client, const RECT* clientLimit) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  Dc* dc;
  if (auto& spare = SpareWindowDcs(); !spare.empty()) {
    dc = spare.back().release();
    spare.pop_back();
    dc->dev = Device{};
  } else {
    dc = new Dc;
  }
  dc->kind = DcKind::Display;
  dc->windowDc = true;
  AimWindowDc(dc, hwnd, client, clientLimit, ClassStyle(hwnd));
  InitDcState(*dc);
  return AddDc(dc);
}

static void ReleaseWindowDc(HDC hdc) {
  std::unique_ptr<Dc> dc(DetachDc(hdc));
  if (!dc) return;
  ORVEK_INVARIANT(dc->windowDc && !dc->recorder && !dc->job && !dc->vector, "a window DC draws on the screen alone");
  dc->saved.clear();
  dc->hwnd = nullptr;
  if (auto& spare = SpareWindowDcs(); spare.size() < kSpareWindowDcs) spare.push_back(std::move(dc));
}

// Copies a surface rectangle by (dx, dy) within the area a DC may touch.
static void ScrollPixels(Dc& dc, const Box& src, int dx, int dy, const Region& limit) {
  if (!dc.target) return;
  Pixels& px = *dc.target;
  cairo_surface_flush(px.surface);
  Box s = src;
  s.left = std::max(s.left, 0), s.top = std::max(s.top, 0);
  s.right = std::min(s.right, px.width), s.bottom = std::min(s.bottom, px.height);
  if (s.Empty()) return;
  int w = s.right - s.left, h = s.bottom - s.top;
  Region dst(Box{s.left + dx, s.top + dy, s.right + dx, s.bottom + dy});
  dst.Intersect(limit);
  Box only;
  if (dst.Single(&only)) {
    // One box moves in place, row by row in the order that reads every source row before
    // it is written over (rows moving up from the top, down from the bottom); within a
    // row memmove takes care of the overlap.
    const int rows = only.bottom - only.top;
    const size_t bytes = size_t(only.right - only.left) * 4;
    uint8_t* const base = cairo_image_surface_get_data(px.surface);
    const ptrdiff_t stride = px.Stride();
    auto at = [&](int x, int y) { return base + y * stride + ptrdiff_t(x) * 4; };
    for (int i = 0; i < rows; ++i) {
      int y = dy > 0 ? only.bottom - 1 - i : only.top + i;
      std::memmove(at(only.left, y), at(only.left - dx, y - dy), bytes);
    }
    NoteWrite(px, only);
    px.MarkDirty();
    return;
  }
  std::vector<uint32_t> copy(size_t(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&copy[size_t(y) * w], px.Row(s.top + y) + s.left, size_t(w) * 4);
  for (int i = 0; i < dst.Count(); ++i) {
    Box b = dst.Rect(i);
    for (int y = b.top; y < b.bottom; ++y)
      std::memcpy(px.Row(y) + b.left, &copy[size_t(y - dy - s.top) * w + (b.left - dx - s.left)],
                  size_t(b.right - b.left) * 4);
  }
  NoteWrite(px, dst.Extents());
  px.MarkDirty();
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HDC GetDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  if (HDC kept = KeptWindowDc(hwnd)) return kept;
  return NewWindowDc(hwnd, true);
}
HDC GetWindowDC(HWND hwnd) { return NewWindowDc(hwnd, false); }

int ReleaseDC(HWND, HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc || !dc->windowDc) return 0;
  if (IsKeptDc(hdc)) return 1;
  ReleaseWindowDc(hdc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  Dc* dc = GetDc(hdc);
  return dc ? dc->hwnd : nullptr;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  win::detail::PaintFrameIfPending(hwnd);
  RECT update{};
  bool erase = false;
  bool pending = win::detail::TakeUpdateRegion(hwnd, &update, &erase);
  if (!pending) SetRectEmpty(&update);
  // Nothing outside the update box is painted: the DC's visible region is made for it
  // alone, at a cost of the windows that reach into it, not of the window's size.
  HDC hdc = KeptWindowDc(hwnd, &update);
  if (!hdc) hdc = NewWindowDc(hwnd, true, &update);
  if (!GetDc(hdc)) return nullptr;
  ps->hdc = hdc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  if (pending && erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  else if (pending) ps->fErase = FALSE;
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps) ReleaseDC(hwnd, ps->hdc);
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  Region limit = EffectiveClip(*dc);
  Box area = scroll ? LogRectToDev(*dc, scroll->left, scroll->top, scroll->right, scroll->bottom)
                    : limit.Extents();
  if (scroll) area.left += dc->originX, area.right += dc->originX, area.top += dc->originY, area.bottom += dc->originY;
  if (clip) {
    Box c = LogRectToDev(*dc, clip->left, clip->top, clip->right, clip->bottom);
    c.left += dc->originX, c.right += dc->originX, c.top += dc->originY, c.bottom += dc->originY;
    limit.Intersect(Region(c));
  }
  int ddx = XToDev(*dc, dx) - XToDev(*dc, 0), ddy = YToDev(*dc, dy) - YToDev(*dc, 0);
  ScrollPixels(*dc, area, ddx, ddy, limit);
  // What the scroll uncovered: the limit's part of the area not covered by moved pixels.
  Region uncovered(area);
  uncovered.Intersect(limit);
  Region moved(Box{area.left + ddx, area.top + ddy, area.right + ddx, area.bottom + ddy});
  uncovered.Subtract(moved);
  uncovered.Translate(-dc->originX, -dc->originY);
  if (RegionObject* ro = GetRegion(update)) ro->rgn = uncovered;
  if (updateRect) {
    if (uncovered.Empty()) {
      SetRectEmpty(updateRect);
    } else {
      Box e = uncovered.Extents();
      POINT p[2] = {{static_cast<SHORT>(e.left), static_cast<SHORT>(e.top)},
                    {static_cast<SHORT>(e.right), static_cast<SHORT>(e.bottom)}};
      DPtoLP(hdc, p, 2);
      SetRect(updateRect, p[0].x, p[0].y, p[1].x, p[1].y);
    }
  }
  return TRUE;
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  if (!IsWindow(hwnd)) return;
  RECT client;
  GetClientRect(hwnd, &client);
  HDC hdc = GetDC(hwnd);
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  RECT area = scroll ? *scroll : client;
  ScrollDC(hdc, dx, dy, &area, clip, upd, nullptr);
  ReleaseDC(hwnd, hdc);
  // The pending update inside the scrolled area moves with the contents; the rest of it
  // stays where it is.
  RECT pending, limit = area, inside;
  if (clip) IntersectRect(&limit, &limit, clip);
  IntersectRect(&limit, &limit, &client);
  if (GetUpdateRect(hwnd, &pending, FALSE) && IntersectRect(&inside, &pending, &limit)) {
    ValidateRect(hwnd, &inside);
    OffsetRect(&inside, dx, dy);
    if (IntersectRect(&inside, &inside, &limit)) InvalidateRect(hwnd, &inside, TRUE);
  }
  if (RegionObject* ro = GetRegion(upd)) {
    for (int i = 0; i < ro->rgn.Count(); ++i) {
      Box b = ro->rgn.Rect(i);
      RECT r;
      SetRect(&r, b.left, b.top, b.right, b.bottom);
      InvalidateRect(hwnd, &r, TRUE);
    }
  }
  DeleteObject(upd);
  // Without a scroll rectangle the children move with the contents.
  if (!scroll) {
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT wr;
      GetWindowRect(c, &wr);
      POINT tl{wr.left, wr.top};
      ScreenToClient(hwnd, &tl);
      SetWindowPos(c, nullptr, tl.x + dx, tl.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
}

BOOL WinWriteScreenPng(HWND hwnd, LPCSTR path) {
  if (!path) return FALSE;
  Pixels& scr = Screen();
  Box b{0, 0, scr.width, scr.height};
  if (hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    Box w = WindowBox(hwnd);
    b = {std::max(w.left, 0), std::max(w.top, 0), std::min(w.right, scr.width), std::min(w.bottom, scr.height)};
    if (b.Empty()) return FALSE;
  }
  SettleRasterWrites();
  cairo_surface_flush(scr.surface);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.right - b.left, b.bottom - b.top);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, scr.surface, -b.left, -b.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  win::FileReplacement file(path);
  bool ok = file.ok() && cairo_surface_write_to_png(out, file.temporaryPath().c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  return ok && file.Commit();
}

int WinTakeScreenDamage(RECT* rects, int max) {
  Pixels& scr = Screen();
  SettleRasterWrites();
  cairo_surface_flush(scr.surface);
  if (win::InvariantChecks()) CheckDamage(scr);
  int n = std::min(damage.count, std::max(max, 0));
  for (int i = 0; i < n; ++i) {
    Box b = damage.boxes[size_t(i)];
    for (int j = max; j < damage.count && i == n - 1; ++j) b = Join(b, damage.boxes[size_t(j)]);
    SetRect(&rects[i], b.left, b.top, b.right, b.bottom);
  }
  damage.count = 0;
  return n;
}

const void* WinScreenPixels(int* width, int* height, int* stride) {
  Pixels& scr = Screen();
  cairo_surface_flush(scr.surface);
  if (width) *width = scr.width;
  if (height) *height = scr.height;
  if (stride) *stride = scr.Stride();
  return cairo_image_surface_get_data(scr.surface);
}

}  // extern "C"
