// Object tracking and creation in band windows (see rdx_canvas.h for the states).
#include "report/designer/canvas/rdx_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/rdx_preview_resource.h"
#include "report/designer/rptdsgn.h"

namespace {

// Coordinates are kept to 16 bits, as in the messages that carry them in word halves. Larger
// values wrap: 40000 becomes -25536.
POINT Pt(LONG x, LONG y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }
RECT Rc(LONG l, LONG t, LONG r, LONG b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

constexpr const char* kTrackProp = "RdxTrack";
constexpr const char* kItemClass = "Orvek:Report:Item21";
constexpr const char* kPictureClass = "Orvek:Picture21";
// An item window answers whether it is selected in the high word.
constexpr UINT kItemIsSelected = 1027;

// One per band window, made by State on first use. Moving, resizing and drawing exclude each
// other: each start function returns at once when one of them is set.
struct TrackState {
  // Move and resize.
  bool moving = false;
  bool resizing = false;
  // The last zone found by RdxTrackHitTest. A resize takes its edge from here and not from a
  // parameter, so the hit test must come before RdxStartResize.
  int zone = 0;
  HDC dc = nullptr;
  // In band coordinates: start is the point of the button press, last the latest point after
  // snapping, and delta the offset at which the frames are now drawn.
  POINT last{}, delta{}, start{};
  int gridOffset = 0;
  RECT startRect{};     // the object's window, band coordinates
  RECT frame{};         // the frame drawn now (resize)
  SHORT limits[4] = {};  // smallest left, smallest top, largest right, smallest bottom slack
  RECT bandRect{};
  HRGN frameRegion = nullptr;
  // The tracked object: its id and kind, and its geometry in report units.
  HWND child = nullptr;
  WORD id = 0;
  WORD kind = 0;
  int x = 0, y = 0, right = 0, bottom = 0;
  bool xFollows = false;
  int widthCode = 0;
  // New box or picture.
  bool drawing = false;
  WORD tool = 0;
  WORD block = 0;
  HDC drawDC = nullptr;
  RECT drawRect{};
  HRGN drawRegion = nullptr;
  POINT anchor{};
};

// When the last move started; a click shorter than half the double-click time moves
// nothing.
DWORD g_moveStart = 0;
// Window procedures of the first box window and of the first picture window made. Both kinds share
// one window class, so RdxIsPictureWindow compares procedures to tell them apart.
WNDPROC g_boxMarker = nullptr;
WNDPROC g_pictureMarker = nullptr;

// The state hangs on the band as a window property and belongs to it. RdxReleaseTracking takes the
// property off and deletes the state.
TrackState* State(HWND band) {
  auto* s = static_cast<TrackState*>(GetProp(band, kTrackProp));
  if (!s) {
    s = new TrackState;
    SetProp(band, kTrackProp, reinterpret_cast<HANDLE>(s));
  }
  return s;
}

// The design window a band belongs to (band -> canvas -> design window).
HWND DesignOf(HWND window) {
  char name[64];
  for (HWND w = window; w; w = GetParent(w)) {
    if (GetClassName(w, name, sizeof name) && !lstrcmpi(name, RDX_CLASSNAME)) return w;
  }
  return nullptr;
}

LRESULT Design(HWND band, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  HWND design = DesignOf(band);
  return design ? SendMessage(design, msg, w, l) : 0;
}

HWND EngineOf(HWND band) { return WordToHandle<HWND>(LOWORD(Design(band, RDXM_GETENGINE))); }

LRESULT Engine(HWND band, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  HWND engine = EngineOf(band);
  return engine ? SendMessage(engine, msg, w, l) : 0;
}

// The answer is cut to a SHORT before it is widened, so a negative position that comes back as the
// word 65531 is read as -5.
int Snap(HWND band, int x) { return static_cast<int>(static_cast<SHORT>(Design(band, RDXM_SNAPTOGRID, static_cast<WPARAM>(x)))); }

// Pixels to report units at the design window's zoom; the sign is kept.
int ToReport(HWND band, int pixels, bool vertical) {
  // Only the amount is converted and the sign is put back afterwards, so a drag of 10 pixels gives
  // the same distance in both directions.
  POINT p = Pt(vertical ? 0 : std::abs(pixels), vertical ? std::abs(pixels) : 0);
  Design(band, RDXM_PIXELSTOREPORT, 0, reinterpret_cast<LPARAM>(&p));
  int v = vertical ? p.y : p.x;
  return pixels < 0 ? -v : v;
}

POINT ToPixels(HWND band, int x, int y) {
  POINT p = Pt(x, y);
  Design(band, RDXM_REPORTTOCLIENT, 0, reinterpret_cast<LPARAM>(&p));
  return p;
}

// Mouse points of a child are relative to that child, so they must be mapped before they are
// compared with the start point and the band's limits.
POINT InBand(HWND band, HWND child, POINT p) {
  if (child && child != band) MapWindowPoints(child, band, &p, 1);
  return p;
}

RECT ChildRect(HWND band, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, band, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND RulerOf(HWND band) {
  HWND design = DesignOf(band);
  DesignerInstance* inst = design ? RdxInstanceOf(design) : nullptr;
  HWND ruler = inst ? inst->ruler : nullptr;
  return ruler && IsWindowVisible(ruler) ? ruler : nullptr;
}

// The ruler's mouse marks at two band x positions (-1: none).
void RulerMarks(HWND band, int x1, int x2) {
  HWND ruler = RulerOf(band);
  if (!ruler) return;
  auto toRuler = [&](int x) {
    // A position left of the band is sent as -1, no mark, before the mapping could turn it into a
    // real place on the ruler.
    if (x < 0) return -1;
    POINT p = Pt(x, 0);
    MapWindowPoints(band, ruler, &p, 1);
    return static_cast<int>(p.x);
  };
  SendMessage(ruler, RULM_SETMOUSEMARKS, 0,
              MAKELONG(static_cast<WORD>(toRuler(x1)), static_cast<WORD>(toRuler(x2))));
}
void HideRulerMarks(HWND band) { RulerMarks(band, -1, -1); }

// A frame: the region between a rectangle and the same one shrunk by 2 pixels,
// inverted through the pattern brush. Drawing it again erases it.
void InvertFrame(HDC dc, const RECT& r) {
  // An empty rectangle is skipped both when drawing and when erasing, so the two calls still
  // cancel out.
  if (!dc || r.right <= r.left || r.bottom <= r.top) return;
  HRGN outer = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  HRGN inner = CreateRectRgn(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  CombineRgn(outer, outer, inner, RGN_DIFF);
  int saved = SaveDC(dc);
  SelectClipRgn(dc, outer);
  HGDIOBJ old = SelectObject(dc, RdxLibrary().patternBrush);
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
  SelectObject(dc, old);
  RestoreDC(dc, saved);
  DeleteObject(inner);
  DeleteObject(outer);
}

// The outline of a new box: the region between the rectangle and the rectangle shrunk
// by 1 pixel, inverted.
void InvertOutline(HDC dc, const RECT& r) {
  if (!dc || r.right <= r.left || r.bottom <= r.top) return;
  HRGN outer = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  HRGN inner = CreateRectRgn(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  CombineRgn(outer, outer, inner, RGN_DIFF);
  InvertRgn(dc, outer);
  DeleteObject(inner);
  DeleteObject(outer);
}

// Does the pending painting now. The frames are inverted on the screen, so a paint that came after
// them would wipe out part of a frame, and the erasing call would then leave marks behind.
void UpdateBand(HWND band) { RedrawWindow(band, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

// The object's geometry in report units, and its block.
void ReadGeometry(HWND band, TrackState* s) {
  s->xFollows = false;
  s->widthCode = 0;
  if (s->kind == RPXK_FIELD) {
    RpxFieldInfo f{};
    Engine(band, RPXM_GETFIELDINFO, s->id, reinterpret_cast<LPARAM>(&f));
    s->x = f.left;
    s->right = f.right;
    s->y = f.top;
    s->bottom = f.bottom;
    s->xFollows = f.x == -1;
    s->widthCode = f.width;
  } else if (s->kind == RPXK_GRAPHIC) {
    RpxGraphicInfo g{};
    Engine(band, RPXM_GETGRAPHIC, s->id, reinterpret_cast<LPARAM>(&g));
    s->x = g.x, s->y = g.y, s->right = g.x + g.width, s->bottom = g.y + g.height;
  } else {
    RpxPictureInfo p{};
    Engine(band, RPXM_GETPICTURE, s->id, reinterpret_cast<LPARAM>(&p));
    s->x = p.graphic.x, s->y = p.graphic.y;
    s->right = p.graphic.x + p.graphic.width, s->bottom = p.graphic.y + p.graphic.height;
  }
}

// The block of the tracked object: its width and height in report units.
SIZE BlockSize(HWND band, const TrackState* s) {
  WORD block = 0;
  if (s->kind == RPXK_FIELD) {
    block = LOWORD(Engine(band, RPXM_GETFIELDLINE, s->id));
  } else if (s->kind == RPXK_GRAPHIC) {
    RpxGraphicInfo g{};
    Engine(band, RPXM_GETGRAPHIC, s->id, reinterpret_cast<LPARAM>(&g));
    block = g.block;
  } else {
    RpxPictureInfo p{};
    Engine(band, RPXM_GETPICTURE, s->id, reinterpret_cast<LPARAM>(&p));
    block = p.graphic.block;
  }
  RpxBlockInfo b{};
  Engine(band, RPXM_GETBLOCKINFO, block, reinterpret_cast<LPARAM>(&b));
  return SIZE{static_cast<SHORT>(b.width), static_cast<SHORT>(b.linesHeight)};
}

// Smallest size of the tracked object in pixels.
int MinimumPixels(HWND band, const TrackState* s) {
  // A field can be made no narrower than one average character; boxes and pictures go down to 1
  // pixel.
  if (s->kind != RPXK_FIELD) return 1;
  TEXTMETRIC tm{};
  HDC dc = GetDC(band);
  GetTextMetrics(dc, &tm);
  ReleaseDC(band, dc);
  return std::max<int>(1, tm.tmAveCharWidth);
}

// The frame of a resize with the moved edge at its start value plus the delta, within
// the limits; the delta is corrected to what the limits allow.
RECT ResizeFrame(TrackState* s, POINT* delta, int m) {
  // Only the edge of the zone moves. With a start from 10 to 50, a band width of 200 and m 8,
  // dragging the right edge by -60 stops at 18 and turns the delta into -32. The corrected delta
  // goes back to the caller, so the geometry sent to the engine agrees with the frame shown.
  RECT r = s->startRect;
  switch (s->zone) {
    case RDX_ZONE_LEFT:
      r.left = std::clamp<LONG>(s->startRect.left + delta->x, 0, r.right - m);
      delta->x = r.left - s->startRect.left;
      delta->y = 0;
      break;
    case RDX_ZONE_RIGHT:
      // std::max keeps the upper limit from falling below the lower one when the object already
      // reaches past the band, since std::clamp demands that order.
      r.right = std::clamp<LONG>(s->startRect.right + delta->x, r.left + m, std::max<LONG>(r.left + m, s->bandRect.right));
      delta->x = r.right - s->startRect.right;
      delta->y = 0;
      break;
    case RDX_ZONE_TOP:
      r.top = std::clamp<LONG>(s->startRect.top + delta->y, 0, r.bottom - 1);
      delta->y = r.top - s->startRect.top;
      delta->x = 0;
      break;
    case RDX_ZONE_BOTTOM:
      r.bottom = std::clamp<LONG>(s->startRect.bottom + delta->y, r.top + 1, std::max<LONG>(r.top + 1, s->bandRect.bottom));
      delta->y = r.bottom - s->startRect.bottom;
      delta->x = 0;
      break;
    default:
      break;
  }
  return r;
}

// The new geometry of a resize in report units: (x, width) for the horizontal edges,
// (y, height) for the vertical ones.
POINT ResizeGeometry(HWND band, TrackState* s, POINT delta, int m) {
  SIZE block = BlockSize(band, s);
  int mr = ToReport(band, m, s->zone == RDX_ZONE_TOP || s->zone == RDX_ZONE_BOTTOM);
  switch (s->zone) {
    case RDX_ZONE_LEFT: {
      // With x 500 and right 1500, a shift of 98 gives 598, rounded to 600, and a width of 900.
      // The right edge keeps its place because the width is taken from the rounded x.
      int nx = std::max(0, s->x + ToReport(band, delta.x, false));
      nx = RdxSnapToTenths(std::min(nx, s->right - mr));
      return Pt(nx, s->right - nx);
    }
    case RDX_ZONE_RIGHT: {
      int w = s->right + ToReport(band, delta.x, false) - s->x;
      // The room left in the block limits the width, but the minimum is applied after that and
      // wins when the room is smaller.
      w = RdxSnapToTenths(std::max(std::min(w, static_cast<int>(block.cx) - s->x), mr));
      return Pt(s->x, w);
    }
    case RDX_ZONE_TOP: {
      int ny = std::max(0, s->y + ToReport(band, delta.y, true));
      ny = RdxSnapToTenths(std::min(ny, s->bottom - 1));
      return Pt(ny, s->bottom - ny);
    }
    case RDX_ZONE_BOTTOM: {
      int h = s->bottom + ToReport(band, delta.y, true) - s->y;
      h = RdxSnapToTenths(std::max(std::min(h, static_cast<int>(block.cy) - s->y), 1));
      return Pt(s->y, h);
    }
    default:
      return Pt(0, 0);
  }
}

// Every band of the design window hands the record to its children: the selected
// objects of all bands move together.
void ToAllBands(HWND band, UINT message, SHORT* data) {
  HWND design = DesignOf(band);
  DesignerInstance* inst = design ? RdxInstanceOf(design) : nullptr;
  // The record holds a pointer to data and no copy, so with a limits message the children of all
  // bands narrow the same four values one after another.
  RdxTrackEnumRecord record{message, data};
  if (!inst) {
    EnumChildWindows(band, BLKENUMSETTRACKPROC, reinterpret_cast<LPARAM>(&record));
    return;
  }
  for (auto& row : inst->blocks)
    for (RdxBlockSlot& slot : row)
      if (slot.band && IsWindow(slot.band))
        EnumChildWindows(slot.band, BLKENUMSETTRACKPROC, reinterpret_cast<LPARAM>(&record));
}

// Both pairs are inverted in the same way: one erases the frames at the old offset, the other
// draws them at the new one. RDX_NODELTA leaves its pair out, as for the first and last frames of
// a move.
void SendFrames(HWND band, SHORT dx1, SHORT dy1, SHORT dx2, SHORT dy2) {
  SHORT pairs[4] = {dx1, dy1, dx2, dy2};
  ToAllBands(band, RDX_BAND_TRACKFRAMES, pairs);
}

RECT NewRect(const TrackState* s, POINT p) {
  // A drag may go in any direction from the anchor, so the corners are sorted, and y stops at the
  // top of the band. Anchor (50, 40) and point (20, -10) give the rectangle 20, 0, 50, 40.
  int y = std::max<int>(0, p.y);
  return Rc(std::min(s->anchor.x, p.x), std::min<LONG>(s->anchor.y, y), std::max(s->anchor.x, p.x),
            std::max<LONG>(s->anchor.y, y));
}

void FreeDrawing(HWND band, TrackState* s) {
  if (s->drawDC) ReleaseDC(band, s->drawDC);
  s->drawDC = nullptr;
  if (s->drawRegion) DeleteObject(s->drawRegion);
  s->drawRegion = nullptr;
}

HCURSOR ZoneCursor(int zone) { return zone >= 0 && zone < RDX_CURSORS ? RdxLibrary().cursors[zone] : nullptr; }

}  // namespace

int RdxHitZone(int w, int h, int f, int g, bool field, int x, int y) {
  // Splits one side into low edge, middle and high edge. With a frame of 4, a side of 40 gives 4
  // and 36. A side of 10 is less than three frames, so it is cut in thirds, 3 and 7. Below 3
  // pixels low is -1, which no point inside reaches, so just the high edge is left.
  auto ends = [](int size, int frame, int* low, int* high) {
    if (size >= 3 * frame) {
      *low = frame;
      *high = size - frame;
    } else if (size >= 3) {
      *low = size / 3;
      *high = size - size / 3;
    } else {
      *low = -1;
      *high = size < 2 ? size : size - 1;
    }
  };
  int l, r, t, b;
  ends(w, f, &l, &r);
  ends(h, g, &t, &b);
  // A tall box or picture gives its corners to the top and bottom edges.
  bool vertical = !field && (y <= t || y >= b) && w < h;
  if (x <= l && !vertical) return RDX_ZONE_LEFT;
  if (x >= r && !vertical) return RDX_ZONE_RIGHT;
  // A field is resized in width alone, so points on its top and bottom edges count as inside and
  // start a move.
  if (!field && y <= t) return RDX_ZONE_TOP;
  if (!field && y >= b) return RDX_ZONE_BOTTOM;
  return RDX_ZONE_INSIDE;
}

int RdxSnapToTenths(int v) {
  // Values 1 or 2 away from a multiple of 100 go to it, such as 1098 to 1100 and 1202 to 1200; the
  // rest stay as they are. Adding 100 before the second remainder covers negative values too: -1
  // gives 99 and becomes 0.
  switch (((v % 100) + 100) % 100) {
    case 1: return v - 1;
    case 2: return v - 2;
    case 98: return v + 2;
    case 99: return v + 1;
    default: return v;
  }
}

RECT RdxPictureTarget(const RECT& frame, SIZE object, WORD mode, WORD hPercent, WORD vPercent) {
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  // With bits 4 and 8 both set the object is scaled by the percentages and centred on each axis
  // where it fits. Where it is larger than the frame, it starts at the left or top edge and runs
  // past the other side.
  if ((mode & 4) && (mode & 8)) {
    int w = MulDiv(object.cx, hPercent, 100), h = MulDiv(object.cy, vPercent, 100);
    int x = w <= fw ? frame.left + (fw - w) / 2 : frame.left;
    int y = h <= fh ? frame.top + (fh - h) / 2 : frame.top;
    return Rc(x, y, x + w, y + h);
  }
  // With bits 1 and 2 both set the object gets the largest size that fits with its proportions
  // kept. An object of 40 by 40 in a frame of 100 by 50 first becomes 100 by 100, which is too
  // high, and then 50 by 50, 25 in from the left. An object without a size gets the whole frame.
  if ((mode & 1) && (mode & 2) && object.cx > 0 && object.cy > 0) {
    int w = fw, h = MulDiv(object.cy, fw, object.cx);
    if (h > fh) {
      h = fh;
      w = MulDiv(object.cx, fh, object.cy);
    }
    int x = frame.left + (fw - w) / 2, y = frame.top + (fh - h) / 2;
    return Rc(x, y, x + w, y + h);
  }
  return frame;
}

int RdxTrackHitTest(HWND band, HWND child, POINT point, WORD kind) {
  RECT rc;
  GetClientRect(child, &rc);
  int zone = RdxHitZone(rc.right, rc.bottom, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME),
                        kind == RPXK_FIELD, point.x, point.y);
  State(band)->zone = zone;
  SetCursor(ZoneCursor(zone));
  return zone;
}

int RdxTrackZone(HWND band) { return State(band)->zone; }
bool RdxTrackMoving(HWND band) { return State(band)->moving; }
bool RdxTrackResizing(HWND band) { return State(band)->resizing; }
bool RdxTrackBusy(HWND band) {
  TrackState* s = State(band);
  return s->moving || s->resizing || s->drawing;
}

// ---- Resize ----

void RdxStartResize(HWND band, HWND child, WORD id, WORD kind, POINT point) {
  TrackState* s = State(band);
  if (s->moving || s->resizing || s->drawing) return;
  s->resizing = true;
  s->child = child;
  s->id = id;
  s->kind = kind;
  // With the capture on the child, mouse messages go to it even when the pointer is outside its
  // window, so the drag does not lose the pointer.
  SetCapture(child);
  Design(band, RDXM_SELECTOBJECT, id, 0);
  Design(band, RDXM_TEMPSELECT, 0, id);
  UpdateBand(band);
  GetClientRect(band, &s->bandRect);
  s->startRect = s->frame = ChildRect(band, child);
  ReadGeometry(band, s);
  s->gridOffset = 0;
  // In these two cases the start edge may lie off the grid, and the offset brings it onto a grid
  // line. If an edge at 23 snaps to 20, the offset is 3; RdxFollowResize takes 3 off each snapped
  // distance, and the edge lands on 20.
  if (kind == RPXK_FIELD && s->zone == RDX_ZONE_RIGHT && s->widthCode == -1)
    s->gridOffset = s->startRect.right - Snap(band, s->startRect.right);
  else if (kind == RPXK_FIELD && s->zone == RDX_ZONE_LEFT && s->xFollows)
    s->gridOffset = s->startRect.left - Snap(band, s->startRect.left);
  s->dc = GetDC(band);
  s->start = s->last = InBand(band, child, point);
  s->delta = POINT{0, 0};
  // Draws the first frame. Later steps invert this same rectangle to erase it, so s->frame must
  // match what is on the screen at each step.
  InvertFrame(s->dc, s->frame);
  RulerMarks(band, s->frame.left, s->frame.right);
}

void RdxFollowResize(HWND band, HWND child, POINT point) {
  TrackState* s = State(band);
  if (!s->resizing) return;
  POINT p = InBand(band, child, point);
  p.x = Snap(band, p.x - s->start.x) + s->start.x - s->gridOffset;
  if (p.x == s->last.x && p.y == s->last.y) return;
  int m = MinimumPixels(band, s);
  POINT delta = Pt(p.x - s->start.x, p.y - s->start.y);
  RECT frame = ResizeFrame(s, &delta, m);
  InvertFrame(s->dc, s->frame);
  s->frame = frame;
  InvertFrame(s->dc, s->frame);
  s->last = p;
  s->delta = delta;
  RulerMarks(band, s->frame.left, s->frame.right);
  if (RulerOf(band)) {
    POINT g = ResizeGeometry(band, s, delta, m);
    if (s->zone == RDX_ZONE_LEFT) Design(band, RDXM_SHOWPOSITION, static_cast<WPARAM>(g.x));
    if (s->zone == RDX_ZONE_RIGHT) Design(band, RDXM_SHOWWIDTH, static_cast<WPARAM>(g.y));
  }
}

void RdxEndResize(HWND band, HWND child, POINT point) {
  TrackState* s = State(band);
  if (!s->resizing) return;
  RdxFollowResize(band, child, point);  // the last point counts, snapped as while following
  // Cleared after the call above, because RdxFollowResize does nothing unless resizing is set.
  s->resizing = false;
  InvertFrame(s->dc, s->frame);
  ReleaseDC(band, s->dc);
  s->dc = nullptr;
  Design(band, RDXM_TEMPSELECT, 0, 0);
  // A click on an edge without movement sends no geometry to the engine, so it cannot change the
  // object through rounding.
  if (s->delta.x || s->delta.y) {
    HideRulerMarks(band);
    Design(band, RDXM_SELECTOBJECT, 0, 0);
    int m = MinimumPixels(band, s);
    POINT g = ResizeGeometry(band, s, s->delta, m);
    switch (s->zone) {
      case RDX_ZONE_LEFT:
        // Position and width go in one message, as low and high word, so the right edge does not
        // shift between two separate changes.
        Engine(band, RPXM_SETOBJECTXWIDTH, s->id, MAKELONG(static_cast<WORD>(g.x), static_cast<WORD>(g.y)));
        break;
      case RDX_ZONE_RIGHT:
        Engine(band, RPXM_SETOBJECTWIDTH, s->id, g.y);
        break;
      case RDX_ZONE_TOP:
        Engine(band, RPXM_SETOBJECTYHEIGHT, s->id, MAKELONG(static_cast<WORD>(g.x), static_cast<WORD>(g.y)));
        break;
      case RDX_ZONE_BOTTOM:
        Engine(band, RPXM_SETOBJECTHEIGHT, s->id, g.y);
        break;
      default:
        break;
    }
    Design(band, RDXM_SELECTOBJECT, s->id, 0);
  }
  if (GetCapture() == child) ReleaseCapture();
}

// ---- Move ----

void RdxStartMove(HWND band, HWND child, WORD id, WORD kind, WPARAM keys, POINT point) {
  TrackState* s = State(band);
  if (s->moving || s->resizing || s->drawing) return;
  SetCursor(ZoneCursor(RDX_ZONE_INSIDE));
  // Must be asked before the select message, which changes the answer. A click that deselects
  // returns below without setting moving or taking the capture, so no drag starts.
  bool wasSelected = (keys & MK_SHIFT) && Design(band, RDXM_ISSELECTED, id);
  Design(band, RDXM_SELECTOBJECT, id, static_cast<LPARAM>(keys & 0xFF));
  // A Shift-click on a selected object has just taken it out of the selection.
  if (wasSelected) return;
  s->child = child;
  s->id = id;
  s->kind = kind;
  Design(band, RDXM_TEMPSELECT, 0, id);
  UpdateBand(band);
  s->moving = true;
  s->startRect = ChildRect(band, child);
  RulerMarks(band, s->startRect.left, s->startRect.right);
  ReadGeometry(band, s);
  s->gridOffset = s->xFollows ? s->startRect.left - Snap(band, s->startRect.left) : 0;
  SetCapture(child);
  g_moveStart = GetCurrentTime();
  GetClientRect(band, &s->bandRect);
  s->start = s->last = InBand(band, child, point);
  s->delta = POINT{0, 0};
  // No frame is on the screen yet, so the second pair is left out and the selected objects get
  // their frames at offset 0.
  SendFrames(band, 0, 0, static_cast<SHORT>(RDX_NODELTA), static_cast<SHORT>(RDX_NODELTA));
  // Start values for the enumeration: the three smallest values begin at the top of the SHORT
  // range, the largest right edge at 0. Two objects with left values 50 and 20 leave 20, which is
  // as far left as the group may go.
  s->limits[0] = 32767, s->limits[1] = 32767, s->limits[2] = 0, s->limits[3] = 32767;
  ToAllBands(band, RDX_BAND_TRACKLIMITS, s->limits);
}

namespace {

POINT MovePoint(HWND band, TrackState* s, POINT p) {
  // Snaps the distance from the start, then keeps the group inside the band. With start 100 and
  // smallest left 20, x cannot go below 80; with band width 500 and largest right 300, it cannot
  // go above 300. Vertically, limits[1] and limits[3] are the smallest room above and below.
  p.x = Snap(band, p.x - s->start.x) + s->start.x - s->gridOffset;
  p.x = std::clamp<LONG>(p.x, s->start.x - s->limits[0],
                         std::max<LONG>(s->start.x - s->limits[0], s->start.x + s->bandRect.right - s->limits[2]));
  p.y = std::clamp<LONG>(p.y, s->start.y - s->limits[1], std::max<LONG>(s->start.y - s->limits[1], s->start.y + s->limits[3]));
  return p;
}

}  // namespace

void RdxFollowMove(HWND band, HWND child, POINT point) {
  TrackState* s = State(band);
  if (!s->moving) return;
  POINT p = MovePoint(band, s, InBand(band, child, point));
  if (p.x == s->last.x && p.y == s->last.y) return;
  POINT delta = Pt(p.x - s->start.x, p.y - s->start.y);
  // Must come before s->delta is changed, since the old value tells where the frames to erase are.
  SendFrames(band, static_cast<SHORT>(s->delta.x), static_cast<SHORT>(s->delta.y), static_cast<SHORT>(delta.x),
             static_cast<SHORT>(delta.y));
  s->last = p;
  s->delta = delta;
  RulerMarks(band, s->startRect.left + delta.x, s->startRect.right + delta.x);
  Design(band, RDXM_SHOWPOSITION, static_cast<WPARAM>(std::max(0, s->x + ToReport(band, delta.x, false))));
}

void RdxEndMove(HWND band, HWND child, POINT point) {
  TrackState* s = State(band);
  if (!s->moving) return;
  POINT p = InBand(band, child, point);
  // Cleared before the capture is released, so nothing that happens during the release is taken as
  // part of the move.
  s->moving = false;
  if (GetCapture() == child) ReleaseCapture();
  Design(band, RDXM_TEMPSELECT, 1, 0);
  SendFrames(band, static_cast<SHORT>(s->delta.x), static_cast<SHORT>(s->delta.y), static_cast<SHORT>(RDX_NODELTA),
             static_cast<SHORT>(RDX_NODELTA));
  if (!s->xFollows) p = MovePoint(band, s, p);
  else p = s->last;
  s->delta = Pt(p.x - s->start.x, p.y - s->start.y);
  DWORD held = GetCurrentTime() - g_moveStart;
  // With a double-click time of 500 ms a press must last 250 ms before it moves anything, so a
  // slip of the mouse during a click leaves the objects in place.
  bool long_enough = held >= GetDoubleClickTime() / 2 || held > 65535;
  if (!s->delta.x && !s->delta.y) return;
  if (!long_enough) {
    Design(band, RDXM_SHOWPOSITION, static_cast<WPARAM>(s->x));
    HideRulerMarks(band);
    return;
  }
  SIZE block = BlockSize(band, s);
  int dx = ToReport(band, s->delta.x, false);
  int dy = ToReport(band, s->delta.y, true);
  int smallestLeft = ToReport(band, s->limits[0], false);
  int largestRight = ToReport(band, s->limits[2], false);
  // The limits were measured in pixels and are applied again in report units, so the conversion
  // cannot carry the outermost objects past the block's edges. With a smallest left of 200, a dx
  // of -250 becomes -200.
  if (dx < 0) dx = std::max(dx, -smallestLeft);
  if (dx > 0) dx = std::min(dx, static_cast<int>(block.cx) - largestRight);
  int nx = std::max(0, s->x + dx);
  // Keeps the dragged object's right edge inside the block and rounds its new left. The whole
  // selection then moves by that rounded distance: x 500 and dx 598 give 1098, then 1100, so the
  // shift sent is 600.
  nx = RdxSnapToTenths(std::min(nx, s->x + static_cast<int>(block.cx) - s->right));
  Design(band, RDXM_MOVESELECTION, 0, MAKELONG(static_cast<WORD>(nx - s->x), static_cast<WORD>(dy)));
  Design(band, RDXM_REFRESHRIBBON);
}

// ---- New boxes and pictures ----

void RdxStartNewItem(HWND band, WORD tool, WORD blockId, POINT point) {
  TrackState* s = State(band);
  if (s->moving || s->resizing || s->drawing) return;
  if (HWND design = DesignOf(band)) SetFocus(design);
  Design(band, RDXM_SELECTOBJECT, 0, 0);
  UpdateBand(band);
  s->drawing = true;
  s->tool = tool;
  s->block = blockId;
  SetCapture(band);
  s->drawDC = GetDC(band);
  s->anchor = Pt(Snap(band, point.x), point.y);
  // Starts with no width and no height. InvertOutline skips such a rectangle, so the first step of
  // RdxFollowNewItem has nothing to erase.
  s->drawRect = NewRect(s, POINT{s->anchor.x, point.y});
  Design(band, RDXM_SHOWPOSITION, static_cast<WPARAM>(std::max(0, ToReport(band, s->drawRect.left - 4, false))));
  Design(band, RDXM_SHOWWIDTH, 0);
}

void RdxFollowNewItem(HWND band, POINT point) {
  TrackState* s = State(band);
  if (!s->drawing) return;
  RECT r = NewRect(s, Pt(Snap(band, point.x), point.y));
  if (EqualRect(&r, &s->drawRect)) return;
  InvertOutline(s->drawDC, s->drawRect);
  InvertOutline(s->drawDC, r);
  if (r.left != s->drawRect.left)
    Design(band, RDXM_SHOWPOSITION, static_cast<WPARAM>(std::max(0, ToReport(band, r.left - 4, false))));
  if (r.right - r.left != s->drawRect.right - s->drawRect.left)
    Design(band, RDXM_SHOWWIDTH, static_cast<WPARAM>(ToReport(band, r.right - r.left, false)));
  s->drawRect = r;
  RulerMarks(band, r.left, r.right);
}

WORD RdxEndNewItem(HWND band, POINT point) {
  TrackState* s = State(band);
  if (!s->drawing) return 0;
  // Takes in the release point while drawing is still set. The outline is then erased through the
  // same DC, which is why FreeDrawing comes after that.
  RdxFollowNewItem(band, point);
  s->drawing = false;
  InvertOutline(s->drawDC, s->drawRect);
  FreeDrawing(band, s);
  if (GetCapture() == band) ReleaseCapture();
  HideRulerMarks(band);
  RECT r = s->drawRect;
  // A plain click, at most 1 pixel each way, makes no item. A drag that is long in just one
  // direction passes, and its other size is raised to at least 1 below.
  if (r.right - r.left <= 1 && r.bottom - r.top <= 1) return 0;
  // Item windows stand 4 pixels right of and 1 below their report position, so the
  // rectangle is taken back by the same amount: the new item lies where it was drawn.
  RpxPictureRecord rec{};
  // The picture record contains the graphic record, so one set of values serves both messages; for
  // a box just the inner record is sent.
  RpxGraphicRecord& g = rec.graphic;
  g.block = s->block;
  g.x = static_cast<SHORT>(std::max(0, ToReport(band, r.left - 4, false)));
  g.y = static_cast<SHORT>(std::max(0, ToReport(band, r.top - 1, true)));
  g.width = static_cast<SHORT>(std::max(1, ToReport(band, r.right - r.left, false)));
  g.height = static_cast<SHORT>(std::max(1, ToReport(band, r.bottom - r.top, true)));
  g.borderStyle = 1;
  g.frameWord = 1;
  g.options[0] = 0;
  g.options[1] = 0xFFFF;
  g.options[2] = 255;
  // In RdxPictureTarget a placement of 1 fills the whole frame, while 12 has bits 4 and 8 set and
  // scales by the percentages, 100 here.
  g.placement = s->tool == RDXTOOL_PICTURE ? 1 : 12;
  g.hScale = 100;
  g.vScale = 100;
  Design(band, RDXM_SETAUTORETURN, 1);
  WORD id = s->tool == RDXTOOL_PICTURE ? static_cast<WORD>(Engine(band, RPXM_CREATEPICTURE, 0, reinterpret_cast<LPARAM>(&rec)))
                                        : static_cast<WORD>(Engine(band, RPXM_CREATEGRAPHIC, 0, reinterpret_cast<LPARAM>(&g)));
  Design(band, RDXM_SETAUTORETURN, 0);
  if (id) Design(band, RDXM_SELECTOBJECT, id, 0);
  return id;
}

void RdxReleaseTracking(HWND band) {
  // RemoveProp comes first and hands over the pointer, so the property cannot lead anyone to the
  // state while it is being deleted.
  auto* s = static_cast<TrackState*>(RemoveProp(band, kTrackProp));
  if (!s) return;
  if (s->dc) ReleaseDC(band, s->dc);
  if (s->frameRegion) DeleteObject(s->frameRegion);
  FreeDrawing(band, s);
  if ((s->moving || s->resizing) && s->child && GetCapture() == s->child) ReleaseCapture();
  if (s->drawing && GetCapture() == band) ReleaseCapture();
  delete s;
}

// ---- Box and picture windows ----

namespace {

HWND MakePictureChild(HWND band, WORD id, const RpxGraphicInfo& item, bool picture) {
  POINT at = ToPixels(band, item.x, item.y);
  POINT size = ToPixels(band, item.width, item.height);
  CtrlPictureRecord rec{};
  rec.notify = picture ? &BLKPICTURENOTIFYPROC : &BLKBOXNOTIFYPROC;
  rec.borderStyle = item.borderStyle;
  rec.frameWord = item.frameWord;
  std::memcpy(rec.drawingOptions, item.options, sizeof rec.drawingOptions);
  // The window class tells pictures from boxes by this type.
  rec.graphicType = picture ? CTRLGRAPHIC_PICTURE : item.type;
  std::memcpy(&rec.picture, item.slot, sizeof rec.picture);
  rec.placementMode = item.placement;
  rec.horizontalScale = item.hScale;
  rec.verticalScale = item.vScale;
  // The engine's id becomes the control id, which GetDlgCtrlID and GetDlgItem later use to get
  // from window to object and back. The shift of 4 and 1 pixels is the one RdxEndNewItem takes off
  // again.
  HWND w = CreateWindow(kPictureClass, "", WS_CHILD | WS_CLIPSIBLINGS, at.x + 4, at.y + 1, size.x, size.y, band,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), RdxLibrary().module, &rec);
  if (!w) return nullptr;
  WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC));
  if (picture && !g_pictureMarker) g_pictureMarker = proc;
  if (!picture && !g_boxMarker) g_boxMarker = proc;
  // The mark is set while the window is still hidden, so a selected object does not first appear
  // unmarked.
  if (Design(band, RDXM_ISSELECTED, id) || Design(band, RDXM_GETSELECTNEW)) SendMessage(w, PWM_SETSELECTED, 1, 0);
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Fields stay above boxes and pictures.
  char name[64];
  for (HWND c = GetWindow(band, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetClassName(c, name, sizeof name) && !lstrcmpi(name, kItemClass))
      SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  return w;
}

bool IsPictureClass(HWND w) {
  char name[64];
  return w && GetClassName(w, name, sizeof name) && !lstrcmpi(name, kPictureClass);
}

// Whether a child of a band moves with the selection.
bool MovesWithSelection(HWND child) {
  char name[64];
  if (!GetClassName(child, name, sizeof name)) return false;
  // The high word has bit 0 for selected and bit 1 for shown with its linked fields. Either one
  // counts, so the partners of a selected field get frames and take part in the limits.
  if (!lstrcmpi(name, kItemClass)) return HIWORD(SendMessage(child, kItemIsSelected, 0, 0)) != 0;
  if (!lstrcmpi(name, kPictureClass)) return SendMessage(child, PWM_ISSELECTED, 0, 0) != 0;
  return false;
}

HWND BandOf(HWND window) { return GetParent(window); }

WORD KindOf(HWND window) { return RdxIsPictureWindow(window) ? RPXK_PICTURE : RPXK_GRAPHIC; }

// While the capture is held, points left of or above the window are negative. The SHORT casts keep
// the sign: a low word of 65526 is read as -10.
POINT PointOf(LPARAM lParam) { return Pt(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))); }

// The mouse notices both kinds share.
bool CommonNotice(HWND window, UINT code, WPARAM wParam, LPARAM lParam, WORD tool) {
  HWND band = BandOf(window);
  WORD id = static_cast<WORD>(GetDlgCtrlID(window));
  WORD kind = KindOf(window);
  switch (code) {
    case PWN_LBUTTONDOWN: {
      // Any answer but 1 drops the click: no focus change, hit test or drag follows, yet the
      // notice counts as handled.
      if (LOWORD(Design(band, RDXM_SETACTIVEEDIT, 0, 0)) != 1) return true;
      if (HWND design = DesignOf(band)) SetFocus(design);
      int zone = RdxTrackHitTest(band, window, PointOf(lParam), kind);
      if (zone >= RDX_ZONE_LEFT && zone <= RDX_ZONE_BOTTOM) RdxStartResize(band, window, id, kind, PointOf(lParam));
      else RdxStartMove(band, window, id, kind, wParam, PointOf(lParam));
      return true;
    }
    case PWN_LBUTTONUP:
      // With neither state set the release does nothing, as after a Shift-click that took the
      // object out of the selection.
      if (RdxTrackMoving(band)) RdxEndMove(band, window, PointOf(lParam));
      else if (RdxTrackResizing(band)) RdxEndResize(band, window, PointOf(lParam));
      return true;
    case PWN_MOUSEMOVE:
      if (RdxTrackMoving(band)) {
        RdxFollowMove(band, window, PointOf(lParam));
      } else if (RdxTrackResizing(band)) {
        RdxFollowResize(band, window, PointOf(lParam));
      } else {
        // With no drag running, the hit test keeps the stored zone and the cursor up to date.
        RdxTrackHitTest(band, window, PointOf(lParam), kind);
        HideRulerMarks(band);
      }
      return true;
    case PWN_RBUTTONDOWN:
      if (!RdxTrackBusy(band)) {
        if (wParam & MK_CONTROL) Design(band, RDXM_SELECTTOOL, tool);
        else Design(band, RDXM_SELECTTOOL, static_cast<WPARAM>(-1), static_cast<LPARAM>(wParam));
      }
      return true;
    default:
      return false;
  }
}

void PaintPicture(HWND window, HDC dc) {
  HWND band = BandOf(window);
  WORD id = static_cast<WORD>(GetDlgCtrlID(window));
  DWORD object = static_cast<DWORD>(Engine(band, RPXM_GETPICTUREOBJECT, id));
  if (!object) return;
  RECT client;
  GetClientRect(window, &client);
  if (Engine(band, RPXM_GETPICTUREFLAG, id)) {
    // Not drawn yet by the object library: a cross stands for it.
    MoveTo(dc, client.left, client.top);
    LineTo(dc, client.right, client.bottom);
    MoveTo(dc, client.right, client.top);
    LineTo(dc, client.left, client.bottom);
    return;
  }
  RECT bounds{};
  OBXMQUERYBOUNDS(object, &bounds);
  // Multiplies by 0.3937 in whole numbers. The division cuts off the rest, so 2540 gives 999.
  auto inches = [](LONG v) { return static_cast<int>(static_cast<LONG>(v) * 3937 / 10000); };
  int w = inches(bounds.right - bounds.left), h = inches(std::abs(bounds.bottom - bounds.top));
  POINT size = ToPixels(band, w, h);
  RpxPictureInfo info{};
  Engine(band, RPXM_GETPICTURE, id, reinterpret_cast<LPARAM>(&info));
  RECT frame = client;
  // Border styles 1 and 2 take 1 and 2 pixels off each side, so the picture does not cover its
  // border; other styles take nothing off.
  int inset = info.graphic.borderStyle == 1 ? 1 : info.graphic.borderStyle == 2 ? 2 : 0;
  InflateRect(&frame, -inset, -inset);
  RECT target = RdxPictureTarget(frame, SIZE{size.x, size.y}, info.graphic.placement, info.graphic.hScale,
                                 info.graphic.vScale);
  int saved = SaveDC(dc);
  // RdxPictureTarget may give a rectangle larger than the frame, so the drawing is clipped to the
  // frame. RestoreDC takes the clipping off again, because the DC comes from the caller.
  IntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
  OBXMDRAWOBJECT(object, dc, &target, 0, 0, 0);
  RestoreDC(dc, saved);
}

}  // namespace

HWND RdxCreateBoxWindow(HWND band, WORD graphicId, const RpxGraphicInfo* graphic) {
  return graphic ? MakePictureChild(band, graphicId, *graphic, false) : nullptr;
}

HWND RdxCreatePictureWindow(HWND band, WORD pictureId, const RpxPictureInfo* picture) {
  return picture ? MakePictureChild(band, pictureId, picture->graphic, true) : nullptr;
}

bool RdxIsPictureWindow(HWND window) {
  return IsPictureClass(window) && g_pictureMarker &&
         reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)) == g_pictureMarker;
}

// The window class is shared, so a window of that class that does not pass the picture test counts
// as a box.
bool RdxIsBoxWindow(HWND window) { return IsPictureClass(window) && !RdxIsPictureWindow(window); }

extern "C" {

BOOL CALLBACK BLKENUMSETTRACKPROC(HWND child, LPARAM lParam) {
  auto* record = reinterpret_cast<const RdxTrackEnumRecord*>(lParam);
  // Windows that take no part answer TRUE as well, because FALSE would end EnumChildWindows before
  // the remaining children are reached.
  if (!record || !record->data || !MovesWithSelection(child)) return TRUE;
  HWND band = GetParent(child);
  RECT r = ChildRect(band, child);
  SHORT* d = record->data;
  if (record->message == RDX_BAND_TRACKFRAMES) {
    HDC dc = GetDC(band);
    for (int pair = 0; pair < 2; ++pair) {
      if (d[2 * pair] == static_cast<SHORT>(RDX_NODELTA)) continue;
      // The offset is added to the window's own place, which stays the same during the drag, so
      // the same pair gives the same frame again and erases it.
      RECT moved = r;
      OffsetRect(&moved, d[2 * pair], d[2 * pair + 1]);
      InvertFrame(dc, moved);
    }
    ReleaseDC(band, dc);
  } else if (record->message == RDX_BAND_TRACKLIMITS) {
    RECT client;
    GetClientRect(band, &client);
    // Child windows stand 4 pixels right of their report position. Taking 4 off gives the room
    // measured to report position 0, not to the edge of the band.
    d[0] = static_cast<SHORT>(std::min<LONG>(d[0], r.left - 4));
    d[1] = static_cast<SHORT>(std::min<LONG>(d[1], r.top));
    d[2] = static_cast<SHORT>(std::max<LONG>(d[2], r.right - 4));
    d[3] = static_cast<SHORT>(std::min<LONG>(d[3], client.bottom - r.bottom));
  }
  return TRUE;
}

LRESULT CALLBACK BLKBOXNOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
  HWND band = BandOf(window);
  switch (code) {
    case PWN_LOWMEMORY:
      ToolsMessageBox(RdxLibrary().module, DesignOf(band), IDS_RDX_LOWMEMORYOP, IDS_RDX_PRODUCT, 0, MB_SYSTEMMODAL);
      return 0;
    case PWN_DBLCLK:
      Design(band, RDXM_SETACTIVEEDIT, 0, 0);
      Design(band, RDXM_FORMATBOX);
      return 0;
    default:
      CommonNotice(window, code, wParam, lParam, RDXTOOL_BOX);
      return 0;
  }
}

LRESULT CALLBACK BLKPICTURENOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
  HWND band = BandOf(window);
  switch (code) {
    case PWN_LOWMEMORY:
      MessageBox(DesignOf(band), "Low Memory", "Picture Window", MB_SYSTEMMODAL | MB_ICONHAND);
      return 0;
    case PWN_DBLCLK: {
      WORD id = static_cast<WORD>(GetDlgCtrlID(window));
      DWORD object = static_cast<DWORD>(Engine(band, RPXM_GETPICTUREOBJECT, id));
      // A double click on an OLE object runs the object's own verb. Any other object, or a picture
      // without an object, goes to RDXM_FORMATPICTURE instead.
      if (object && OBXMISOBJECTOLE(object)) {
        OBXMDOOBJECTVERB(object, 0, TRUE, TRUE, nullptr, nullptr, 0);
      } else {
        Design(band, RDXM_SETACTIVEEDIT, 0, 0);
        Design(band, RDXM_FORMATPICTURE);
      }
      return 0;
    }
    case PWN_PAINT:
      PaintPicture(window, reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      CommonNotice(window, code, wParam, lParam, RDXTOOL_PICTURE);
      return 0;
  }
}

}  // extern "C"
