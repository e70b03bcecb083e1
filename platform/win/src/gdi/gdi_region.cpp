// Regions: cairo's banded integer regions under the Windows region calls, and
// the clip calls of a DC (clip regions live in device units, relative to the DC
// origin, as in Windows).
#include <algorithm>
#include <cmath>

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

// Wraps a cairo integer region in a class with value semantics and builds the exported region and
// clip calls on it. Shapes such as ellipses, round rectangles and polygons are reduced to
// one-pixel-high rectangles and merged by Union. Region handles lead to objects holding such a
// region, and a DC keeps its clip as a copy in device units, so later changes to the handle's
// region do not reach it. Code that compares against EffectiveClip first adds the DC origin,
// because that clip is in surface units.
static cairo_rectangle_int_t ToCairo(const Box& b) {
  return {b.left, b.top, std::max(0, b.right - b.left), std::max(0, b.bottom - b.top)};
}

Region::Region() : r_(cairo_region_create()) {}
Region::Region(const Box& b) {
  if (b.Empty()) {
    r_ = cairo_region_create();
  } else {
    cairo_rectangle_int_t c = ToCairo(b);
    r_ = cairo_region_create_rectangle(&c);
  }
}
Region::Region(const Region& o) : r_(cairo_region_copy(o.r_)), shape_(o.shape_), box_(o.box_) {}
// Assignments are made in place (emptied, then the union with the other): a region of
// one rectangle keeps no storage of its own, so a window DC aimed anew each paint
// allocates nothing.
Region& Region::operator=(const Region& o) {
  // Without this test, assigning a region to itself would empty it in the next step.
  if (this != &o) {
    cairo_region_subtract(r_, r_);
    cairo_region_union(r_, o.r_);
    shape_ = o.shape_, box_ = o.box_;
  }
  return *this;
}
// Refreshes the cached shape and box from the cairo region. It is const because the cache changes
// nothing a caller can observe; box_ has a meaning only for a single rectangle.
void Region::Classify() const {
  int n = cairo_region_num_rectangles(r_);
  shape_ = n == 0 ? Shape::Empty : n == 1 ? Shape::Single : Shape::Many;
  box_ = n == 1 ? Rect(0) : Box{0, 0, 0, 0};
}
Region::~Region() { cairo_region_destroy(r_); }
void Region::SetBox(const Box& b) {
  // A window DC is mostly aimed at the box it had (a counter repainting its last digit).
  if (shape_ == Shape::Single && !b.Empty() && b.left == box_.left && b.top == box_.top && b.right == box_.right &&
      b.bottom == box_.bottom)
    return;
  // Subtracting a region from itself empties it in place, so the cairo object is kept.
  cairo_region_subtract(r_, r_);
  if (b.Empty()) {
    shape_ = Shape::Empty, box_ = {0, 0, 0, 0};
    return;
  }
  cairo_rectangle_int_t c = ToCairo(b);
  cairo_region_union_rectangle(r_, &c);
  shape_ = Shape::Single, box_ = b;
}
void Region::SetEmpty() {
  cairo_region_subtract(r_, r_);
  shape_ = Shape::Empty, box_ = {0, 0, 0, 0};
}
bool Region::Empty() const { return cairo_region_is_empty(r_); }
Box Region::Extents() const {
  cairo_rectangle_int_t c;
  cairo_region_get_extents(r_, &c);
  return {c.x, c.y, c.x + c.width, c.y + c.height};
}
int Region::Kind() const {
  int n = cairo_region_num_rectangles(r_);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
int Region::Count() const { return cairo_region_num_rectangles(r_); }
// The index must lie between 0 and Count() - 1; it isn't checked here.
Box Region::Rect(int i) const {
  cairo_rectangle_int_t c;
  cairo_region_get_rectangle(r_, i, &c);
  return {c.x, c.y, c.x + c.width, c.y + c.height};
}
bool Region::Contains(int x, int y) const { return cairo_region_contains_point(r_, x, y); }
bool Region::Overlaps(const Box& b) const {
  if (b.Empty()) return false;
  cairo_rectangle_int_t c = ToCairo(b);
  // True for a partly covered box as well as for one wholly inside.
  return cairo_region_contains_rectangle(r_, &c) != CAIRO_REGION_OVERLAP_OUT;
}
// Like the other operations that alter r_ behind the cache, this ends with Changed() so the cached
// shape is not taken for current.
void Region::Translate(int dx, int dy) { cairo_region_translate(r_, dx, dy);
  Changed();
}
void Region::Intersect(const Region& o) { cairo_region_intersect(r_, o.r_);
  Changed();
}
void Region::Union(const Region& o) { cairo_region_union(r_, o.r_);
  Changed();
}
void Region::Subtract(const Region& o) { cairo_region_subtract(r_, o.r_);
  Changed();
}
void Region::Xor(const Region& o) { cairo_region_xor(r_, o.r_);
  Changed();
}
bool Region::Equals(const Region& o) const { return cairo_region_equal(r_, o.r_); }

// An ellipse inside the box as scan-line rectangles: a row is covered from the
// left to the right edge of the ellipse through the row's centre.
static Region EllipseRegion(const Box& b) {
  Region r;
  int w = b.right - b.left, h = b.bottom - b.top;
  if (w <= 0 || h <= 0) return r;
  double a = w / 2.0, c = h / 2.0, cx = b.left + a;
  for (int y = 0; y < h; ++y) {
    double dy = (y + 0.5 - c) / c;
    // For a 4 by 4 box the first row has dy = -0.75 and half about 1.32, so the edges round to 1
    // and 3; the second has half about 1.94 and covers all four pixels.
    double half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
    int l = static_cast<int>(std::lround(cx - half)), rr = static_cast<int>(std::lround(cx + half));
    if (rr > l) r.Union(Region(Box{l, b.top + y, rr, b.top + y + 1}));
  }
  return r;
}

static Region RoundRectRegion(const Box& b, int ew, int eh) {
  int w = b.right - b.left, h = b.bottom - b.top;
  // Corner ellipses can't be larger than the box, and their sign doesn't matter. Below two pixels
  // there is nothing to round, so the plain box is returned.
  ew = std::min(std::abs(ew), w);
  eh = std::min(std::abs(eh), h);
  if (ew < 2 || eh < 2) return Region(b);
  Region r;
  double a = ew / 2.0, c = eh / 2.0;
  for (int y = 0; y < h; ++y) {
    double yy = y + 0.5;
    double inset = 0;
    // Distance of the row's centre into the top or bottom corner zone, 0 for the straight part
    // between them.
    double dyc = yy < c ? c - yy : (yy > h - c ? yy - (h - c) : 0);
    // With 8 by 8 corners the first row has dyc = 3.5 and an inset of about 2.06, so two pixels go
    // from each end; in the fourth row the inset rounds to 0.
    if (dyc > 0) inset = a - a * std::sqrt(std::max(0.0, 1 - (dyc / c) * (dyc / c)));
    int l = b.left + static_cast<int>(std::lround(inset));
    int rr = b.right - static_cast<int>(std::lround(inset));
    if (rr > l) r.Union(Region(Box{l, b.top + y, rr, b.top + y + 1}));
  }
  return r;
}

// Scans the polygon through the centre of each pixel row, closing it from the last point to the
// first. Fewer than three points give an empty region.
Region PolygonRegion(const std::vector<std::pair<double, double>>& pts, bool winding) {
  Region r;
  if (pts.size() < 3) return r;
  double minY = pts[0].second, maxY = minY;
  for (auto& p : pts) minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
  for (int y = static_cast<int>(std::floor(minY)); y < static_cast<int>(std::ceil(maxY)); ++y) {
    double yc = y + 0.5;
    std::vector<std::pair<double, int>> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      auto a = pts[i], b = pts[(i + 1) % pts.size()];
      // An edge counts its upper end but not its lower one, so a vertex between two edges is not
      // counted twice on the way through. Horizontal edges never pass the test, which also keeps
      // the division below from a zero divisor.
      if ((a.second <= yc && b.second > yc) || (b.second <= yc && a.second > yc)) {
        double x = a.first + (yc - a.second) * (b.first - a.first) / (b.second - a.second);
        xs.push_back({x, b.second > a.second ? 1 : -1});
      }
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      // The winding rule fills wherever the summed directions are not zero; the alternate rule
      // fills every second gap, starting with the first.
      bool inside = winding ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      // A pixel belongs to the span if its centre is at or right of the left crossing and left of
      // the right one: crossings 1.5 and 4.5 give pixels 1 to 3. Polygons sharing an edge
      // therefore neither overlap nor leave a gap there.
      int l = static_cast<int>(std::ceil(xs[i].first - 0.5));
      int rr = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
      if (rr > l) r.Union(Region(Box{l, y, rr, y + 1}));
    }
  }
  return r;
}

// Puts swapped corners in order, so callers may name any two opposite corners.
static Box Normal(int l, int t, int r, int b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

static HRGN NewRegion(Region r) {
  auto* o = new RegionObject;
  o->rgn = std::move(r);
  return reinterpret_cast<HRGN>(AddObject(o));
}

// Combines a DC's clip with a region in device units (RGN_AND, RGN_DIFF, RGN_COPY).
static int ClipCombine(Dc& dc, const Region& r, int mode) {
  if (mode == RGN_COPY) {
    dc.s.clip = r;
    dc.s.hasClip = true;
  } else {
    if (!dc.s.hasClip) {
      // No clip yet means everything: the surface bounds apply later.
      dc.s.clip = Region(Box{-32768, -32768, 32767, 32767});
      dc.s.hasClip = true;
    }
    // A mode not listed here leaves the clip's area unchanged.
    if (mode == RGN_AND) dc.s.clip.Intersect(r);
    else if (mode == RGN_DIFF) dc.s.clip.Subtract(r);
    else if (mode == RGN_OR) dc.s.clip.Union(r);
    else if (mode == RGN_XOR) dc.s.clip.Xor(r);
  }
  return dc.s.clip.Kind();
}

int SelectClipRegion(Dc& dc, HRGN h) {
  if (!h) {
    // No clip and an empty clip are opposites: clearing hasClip lifts the restriction, whereas a
    // selected empty region would hide everything.
    dc.s.hasClip = false;
    dc.s.clip.SetEmpty();
    return SIMPLEREGION;
  }
  RegionObject* ro = GetRegion(h);
  if (!ro) return ERROR;
  return ClipCombine(dc, ro->rgn, RGN_COPY);
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Region(Normal(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(EllipseRegion(Normal(l, t, r, b))); }
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  return NewRegion(RoundRectRegion(Normal(l, t, r, b), w, h));
}
HRGN CreatePolygonRgn(const POINT* p, int n, int mode) {
  if (!p || n < 0) return nullptr;
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < n; ++i) v.push_back({static_cast<double>(p[i].x), static_cast<double>(p[i].y)});
  return NewRegion(PolygonRegion(v, mode == WINDING));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  RegionObject* d = GetRegion(dst);
  RegionObject* ra = GetRegion(a);
  if (!d || !ra) return ERROR;
  if (mode == RGN_COPY) {
    // A plain copy needs only the first source, so b is not looked up and may be null.
    d->rgn = ra->rgn;
    return d->rgn.Kind();
  }
  RegionObject* rb = GetRegion(b);
  if (!rb) return ERROR;
  // The result is built in a local, so dst may be the same region as a or b, and an unknown mode
  // leaves dst untouched.
  Region r = ra->rgn;
  switch (mode) {
    case RGN_AND: r.Intersect(rb->rgn); break;
    case RGN_OR: r.Union(rb->rgn); break;
    case RGN_XOR: r.Xor(rb->rgn); break;
    case RGN_DIFF: r.Subtract(rb->rgn); break;
    default: return ERROR;
  }
  d->rgn = std::move(r);
  return d->rgn.Kind();
}

void SetRectRgn(HRGN h, int l, int t, int r, int b) {
  // Changes the existing object, so the handle stays valid.
  if (RegionObject* o = GetRegion(h)) o->rgn.SetBox(Normal(l, t, r, b));
}
BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObject *ra = GetRegion(a), *rb = GetRegion(b);
  return ra && rb && ra->rgn.Equals(rb->rgn);
}
BOOL PtInRegion(HRGN h, int x, int y) {
  RegionObject* o = GetRegion(h);
  return o && o->rgn.Contains(x, y);
}
BOOL RectInRegion(HRGN h, const RECT* r) {
  RegionObject* o = GetRegion(h);
  return o && r && o->rgn.Overlaps(Normal(r->left, r->top, r->right, r->bottom));
}
int GetRgnBox(HRGN h, RECT* r) {
  RegionObject* o = GetRegion(h);
  if (!o || !r) return ERROR;
  // The box goes through SetRect, so its coordinates are cut to 16 bits.
  Box e = o->rgn.Empty() ? Box{0, 0, 0, 0} : o->rgn.Extents();
  SetRect(r, e.left, e.top, e.right, e.bottom);
  return o->rgn.Kind();
}
int OffsetRgn(HRGN h, int dx, int dy) {
  RegionObject* o = GetRegion(h);
  if (!o) return ERROR;
  o->rgn.Translate(dx, dy);
  return o->rgn.Kind();
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  // When recording, the region is stored by selecting it as an object and a null handle as a
  // record with parameter 0. No clip is computed, so SIMPLEREGION is just a success value.
  if (dc->recorder) {
    HGDIOBJ prev;
    if (rgn) MfSelectObject(*dc, rgn, &prev);
    else MfRecord(*dc, META_SELECTCLIPREGION, {0});
    return SIMPLEREGION;
  }
  return SelectClipRegion(*dc, rgn);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (MfRecord(*dc, META_INTERSECTCLIPRECT, {b, r, t, l})) return SIMPLEREGION;
  // The DC origin is not added, because a DC's own clip is kept relative to it; adding it here
  // would shift the clip twice once the effective clip is formed.
  return ClipCombine(*dc, Region(LogRectToDev(*dc, l, t, r, b)), RGN_AND);
}
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (MfRecord(*dc, META_EXCLUDECLIPRECT, {b, r, t, l})) return SIMPLEREGION;
  return ClipCombine(*dc, Region(LogRectToDev(*dc, l, t, r, b)), RGN_DIFF);
}
int OffsetClipRgn(HDC hdc, int dx, int dy) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (MfRecord(*dc, META_OFFSETCLIPRGN, {dy, dx})) return SIMPLEREGION;
  // Without a clip there is nothing to move, and the DC stays unrestricted.
  if (!dc->s.hasClip) return SIMPLEREGION;
  // The direction is put back from the sign of the offset, so the converted lengths are used as
  // magnitudes.
  dc->s.clip.Translate(WToDev(*dc, dx) * (dx < 0 ? -1 : 1), HToDev(*dc, dy) * (dy < 0 ? -1 : 1));
  return dc->s.clip.Kind();
}

// Reports the effective clip in logical units, undoing first the DC origin and then the mapping.
int GetClipBox(HDC hdc, RECT* r) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r) return ERROR;
  Region c = EffectiveClip(*dc);
  c.Translate(-dc->originX, -dc->originY);
  if (c.Empty()) {
    SetRectEmpty(r);
    return NULLREGION;
  }
  Box e = c.Extents();
  POINT p[2] = {{static_cast<SHORT>(e.left), static_cast<SHORT>(e.top)},
                {static_cast<SHORT>(e.right), static_cast<SHORT>(e.bottom)}};
  DPtoLP(hdc, p, 2);
  // A mirrored axis swaps the two corners during conversion, so they are put in order again.
  SetRect(r, std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
          std::max(p[0].y, p[1].y));
  return c.Kind();
}

BOOL PtVisible(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // EffectiveClip is in surface units, so the origin is added to the mapped point.
  return EffectiveClip(*dc).Contains(XToDev(*dc, x) + dc->originX, YToDev(*dc, y) + dc->originY);
}
BOOL RectVisible(HDC hdc, const RECT* r) {
  Dc* dc = GetDc(hdc);
  if (!dc || !r) return FALSE;
  Box b = LogRectToDev(*dc, r->left, r->top, r->right, r->bottom);
  b.left += dc->originX, b.right += dc->originX, b.top += dc->originY, b.bottom += dc->originY;
  // Visible means that at least part of the rectangle is inside the clip; an empty one never is.
  return EffectiveClip(*dc).Overlaps(b);
}

}  // extern "C"
