// Lines and shapes: MoveTo/LineTo, polylines and polygons, rectangles, rounded
// rectangles, ellipses, arcs, pies and chords.
//
// One-pixel pens are drawn with Bresenham's algorithm, so lines leave out their
// last point and styled pens keep their dash phase from segment to segment; the
// gaps of a styled pen take the background colour when the mode is OPAQUE. Wider
// pens and curves are rasterised by cairo without antialiasing. Fills cover the
// pixels whose centres lie inside the figure, then the outline is drawn over them,
// both through the DC's binary raster operation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

void VectorClip(Dc& dc);
void SetVectorBrush(Dc& dc, const BrushSource& src, uint8_t rop);

// A default-made value means "draw nothing": null stays true until a real pen is found, and
// callers test it before using the other fields.
struct PenInfo {
  bool null = true;
  int width = 1;  // device units
  int style = PS_SOLID;
  bool inside = false;
  uint32_t color = 0;
  uint32_t bk = 0xFFFFFF;
  bool opaqueGaps = false;
};

// Turns the selected pen into device terms. A missing pen and a PS_NULL pen both come back as the
// null default, so callers have one case to test.
static PenInfo GetPenInfo(const Dc& dc) {
  PenInfo p;
  PenObject* po = GetPen(dc.s.pen);
  if (!po || po->lp.lopnStyle == PS_NULL) return p;
  p.null = false;
  // A width of 0 or less means one pixel, and a positive width that scales down to 0 is raised to
  // 1, so the result is at least 1.
  p.width = po->lp.lopnWidth.x <= 0 ? 1 : std::max(1, WToDev(dc, po->lp.lopnWidth.x));
  p.style = po->lp.lopnStyle;
  // The inside flag has to be taken before the next line, which replaces the style with PS_SOLID.
  // Dashes survive for one-pixel pens alone; a PS_DASH pen 3 pixels wide is drawn solid.
  p.inside = p.style == PS_INSIDEFRAME;
  if (p.inside || p.width > 1) p.style = PS_SOLID;
  p.color = ColorToPixel(dc, po->lp.lopnColor);
  p.bk = ColorToPixel(dc, dc.s.bk);
  p.opaqueGaps = dc.s.bkMode == OPAQUE;
  return p;
}

// Dash patterns in pixels, on/off alternating.
static const std::vector<int>& DashPattern(int style) {
  // Each pattern has an even number of entries, so the parity of the index still tells dash from
  // gap after it wraps to 0. PS_DOT, for example, gives three pixels on and three off. An empty
  // list stands for a solid line.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3}, none{};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return none;
  }
}

// Draws one-pixel lines pixel by pixel. The phase counts pixels within the current dash entry and
// the index names that entry; both outlive a Segment call, so one object must serve a whole
// polyline for its dashes to run on round the corners. The dashes reference points to a static
// list and stays valid.
struct CosmeticLine {
  Dc& dc;
  PenInfo pen;
  Plotter fg, bg;
  const std::vector<int>& dashes;
  int phase = 0, index = 0;
  CosmeticLine(Dc& d, const PenInfo& p)
      : dc(d), pen(p), fg(d, p.color, d.s.rop2), bg(d, p.bk, d.s.rop2), dashes(DashPattern(p.style)) {}
  void Pixel(int x, int y) {
    if (dashes.empty()) {
      fg.Plot(x, y);
      return;
    }
    bool on = (index % 2) == 0;
    // With a transparent background the gap pixel is left alone, but the phase below still
    // advances, or the gap would never end.
    if (on) fg.Plot(x, y);
    else if (pen.opaqueGaps) bg.Plot(x, y);
    if (++phase >= dashes[static_cast<size_t>(index)]) {
      phase = 0;
      index = (index + 1) % static_cast<int>(dashes.size());
    }
  }
  // From (x0, y0) to (x1, y1), leaving out (x1, y1).
  void Segment(int x0, int y0, int x1, int y1) {
    // The vertical distance is kept negative so that one error term serves both axes and all
    // directions. From (0, 0) to (3, 1) the error starts at 2 and the pixels plotted are (0, 0),
    // (1, 0) and (2, 1). Equal end points plot nothing.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      Pixel(x0, y0);
      // Both tests use the error as it was before this step, so a diagonal step can move x and y
      // together.
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // To be called once after the last segment: it reports the finished line to the surface, which
  // Segment itself does not do.
  void Done() {
    if (dc.target) dc.target->MarkDirty();
  }
};

// Presents the pen as a solid brush, so that outlines can go through the same filling code as
// interiors.
static BrushSource PenSource(const PenInfo& p) {
  BrushSource s;
  s.null = false;
  s.color = p.color;
  return s;
}

// Changes the source, line width and dashes of the cairo context and does not put them back, so
// callers wrap it in cairo_save and cairo_restore.
static void SetVectorPen(Dc& dc, const PenInfo& p) {
  BrushSource s = PenSource(p);
  SetVectorBrush(dc, s, Rop2ToRop3(dc.s.rop2));
  cairo_set_line_width(dc.vector, p.width);
  const auto& d = DashPattern(p.style);
  if (!d.empty() && p.width == 1) {
    // The patterns are meant for 96 dpi and grow with the resolution, but never shrink: at 300 dpi
    // the factor is 3.125 and a dash of 18 becomes 56.25 units, while at 72 dpi it stays 18.
    double k = std::max(1.0, dc.dev.dpiX / 96.0);
    std::vector<double> dd;
    for (int v : d) dd.push_back(v * k);
    cairo_set_dash(dc.vector, dd.data(), static_cast<int>(dd.size()), 0);
  } else {
    cairo_set_dash(dc.vector, nullptr, 0, 0);
  }
}

struct SurfPt {
  int x, y;
};

// Logical to surface units: first the mapping mode, then the DC's origin. With a one-to-one
// mapping and an origin of (100, 50), the point (5, 5) lands on (105, 55).
static SurfPt ToSurf(const Dc& dc, int x, int y) {
  return {XToDev(dc, x) + dc.originX, YToDev(dc, y) + dc.originY};
}

// Open or closed polyline in surface units with the current pen.
static void StrokePolyline(Dc& dc, const std::vector<SurfPt>& pts, bool closed) {
  if (dc.infoOnly || pts.size() < 2) return;
  PenInfo pen = GetPenInfo(dc);
  if (pen.null) return;
  if (dc.vector) {
    cairo_t* cr = dc.vector;
    MarkDrawn(dc);
    cairo_save(cr);
    VectorClip(dc);
    SetVectorPen(dc, pen);
    cairo_set_line_cap(cr, pen.width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, pen.width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Half a unit is added to reach the pixel's centre: a vertical line of width 1 at x = 10 then
    // covers exactly 10 to 11 instead of straddling two columns.
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  if (!dc.target) return;
  if (pen.width == 1) {
    // Each segment leaves out its end and the next one starts there, so a joint is plotted once;
    // under an XOR raster operation a second plot would undo the first. The closing segment
    // likewise stops short of the first point, which is already drawn.
    CosmeticLine line(dc, pen);
    for (size_t i = 1; i < pts.size(); ++i) line.Segment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
    if (closed) line.Segment(pts.back().x, pts.back().y, pts[0].x, pts[0].y);
    line.Done();
    return;
  }
  Box bounds{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const SurfPt& p : pts) {
    bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x), bounds.bottom = std::max(bounds.bottom, p.y);
  }
  int reach = pen.width / 2 + 2;  // round caps and joins reach half the width
  // The box excludes its right and bottom edges, hence the extra 1 there. A pen 5 wide has a reach
  // of 4, so points from x = 10 to 20 give a box from 6 to 25.
  bounds = {bounds.left - reach, bounds.top - reach, bounds.right + reach + 1, bounds.bottom + reach + 1};
  FillPathRop(dc, PenSource(pen), Rop2ToRop3(dc.s.rop2), true, bounds, [&](cairo_t* cr) {
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
  });
}

// Fills a path (surface units) with the current brush.
template <class F>
static void FillShape(Dc& dc, bool winding, F path) {
  if (dc.infoOnly) return;
  BrushSource b = MakeBrushSource(dc, dc.s.brush);
  if (b.null) return;
  uint8_t rop = Rop2ToRop3(dc.s.rop2);
  if (dc.vector) {
    cairo_t* cr = dc.vector;
    MarkDrawn(dc);
    cairo_save(cr);
    VectorClip(dc);
    SetVectorBrush(dc, b, rop);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  FillPathRop(dc, b, rop, winding, PathBounds(path, 0), [&](cairo_t* cr) {
    path(cr);
    cairo_fill(cr);
  });
}

// Strokes a curved outline (surface units) with the current pen.
template <class F>
static void StrokeShape(Dc& dc, F path) {
  if (dc.infoOnly) return;
  PenInfo pen = GetPenInfo(dc);
  if (pen.null) return;
  if (dc.vector) {
    cairo_t* cr = dc.vector;
    MarkDrawn(dc);
    cairo_save(cr);
    VectorClip(dc);
    SetVectorPen(dc, pen);
    path(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  // The bounds get the pen's width as a margin, where a fill passes 0, because a stroke reaches
  // beyond its path.
  FillPathRop(dc, PenSource(pen), Rop2ToRop3(dc.s.rop2), true, PathBounds(path, pen.width), [&](cairo_t* cr) {
    cairo_set_line_width(cr, pen.width);
    path(cr);
    cairo_stroke(cr);
  });
}

static void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  double rx = (r - l) / 2, ry = (b - t) / 2;
  // A zero radius would give cairo a scale that cannot be inverted and put the context into an
  // error state, so such a box adds no path at all.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, l + rx, t + ry);
  cairo_scale(cr, rx, ry);
  // Without a new sub-path cairo would draw a line from the current point to the start of the arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Restoring undoes the scaling but keeps the path, which is not part of cairo's saved state. The
  // caller's stroke therefore has an even width instead of one stretched with the ellipse.
  cairo_restore(cr);
}

static void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  // The corner sizes are full ellipse diameters, halved here and limited to half of each side: in
  // a box 40 wide, a corner width of 60 gives a radius of 20, not 30. If either radius is 0 the
  // corners are square.
  double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  // The corners go clockwise from the top right. cairo_arc joins each arc to the end of the one
  // before with a straight line, which makes the sides, and closing the path adds the top edge.
  // Another order would cross the figure.
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}

// The figure's box in surface units, and the inset that keeps an inside-frame
// pen within it.
struct Figure {
  Box b;
  double inset;  // where the outline's centre runs
  PenInfo pen;
};

static Figure MakeFigure(Dc& dc, int l, int t, int r, int bt) {
  Figure f;
  f.b = LogRectToDev(dc, l, t, r, bt);
  f.b.left += dc.originX, f.b.right += dc.originX, f.b.top += dc.originY, f.b.bottom += dc.originY;
  f.pen = GetPenInfo(dc);
  // An inside-frame pen 4 wide is inset by 2, so its stroke covers 0 to 4 from the edge. Other
  // pens run through the centre of the edge pixels, and a wide one spills over the box.
  f.inset = f.pen.null ? 0 : (f.pen.inside ? f.pen.width / 2.0 : 0.5);
  return f;
}

enum class ArcKind { Arc, Pie, Chord };

// Shared by Arc, Pie and Chord. The two points give directions from the centre and need not lie on
// the ellipse. While a metafile is being recorded the call is stored, with its arguments last to
// first, and nothing is drawn.
static void DrawArc(HDC hdc, ArcKind kind, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  Dc* dc = GetDc(hdc);
  if (!dc) return;
  WORD fn = kind == ArcKind::Arc ? META_ARC : kind == ArcKind::Pie ? META_PIE : META_CHORD;
  if (MfRecord(*dc, fn, {y2, x2, y1, x1, b, r, t, l})) return;
  Figure f = MakeFigure(*dc, l, t, r, b);
  double cx = (f.b.left + f.b.right) / 2.0, cy = (f.b.top + f.b.bottom) / 2.0;
  double rx = (f.b.right - f.b.left) / 2.0, ry = (f.b.bottom - f.b.top) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  SurfPt s = ToSurf(*dc, x1, y1), e = ToSurf(*dc, x2, y2);
  // Dividing by the radii turns the ellipse into the unit circle that the path below is drawn on.
  // With radii 20 and 10, a point offset by (20, 10) is at 45 degrees there, though its true angle
  // is about 27.
  double a1 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
  double a2 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
  // Windows draws arcs counter-clockwise as seen on the device.
  auto path = [&](cairo_t* cr, double inset, bool close) {
    // The floor of 0.5 keeps the scale positive when the inset exceeds the radius: a radius of 2
    // with an inset of 4 gives 0.5.
    double ix = std::max(0.5, rx - inset), iy = std::max(0.5, ry - inset);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, ix, iy);
    cairo_new_sub_path(cr);
    // Starting at the centre makes cairo join it to the start of the arc, and closing the path
    // draws the second straight side of the pie.
    if (kind == ArcKind::Pie && close) cairo_move_to(cr, 0, 0);
    // Angles grow clockwise because y points down, so the arc runs towards smaller angles and its
    // end must not exceed its start. From 0 to 90 degrees the end becomes -270, a sweep of three
    // quarters.
    cairo_arc_negative(cr, 0, 0, 1, a1, a2 <= a1 ? a2 : a2 - 2 * M_PI);
    if (close && kind != ArcKind::Arc) cairo_close_path(cr);
    cairo_restore(cr);
  };
  if (kind != ArcKind::Arc) FillShape(*dc, false, [&](cairo_t* cr) { path(cr, f.inset, true); });
  StrokeShape(*dc, [&](cairo_t* cr) { path(cr, f.inset, kind != ArcKind::Arc); });
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

// The position is kept in logical units and is updated while recording too. The old one is
// returned with x in the low word and y in the high word, 16 bits each.
DWORD MoveTo(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  DWORD old = static_cast<DWORD>(MAKELONG(dc->s.curX, dc->s.curY));
  MfRecord(*dc, META_MOVETO, {y, x});
  dc->s.curX = x, dc->s.curY = y;
  return old;
}

// A solid one-pixel line across or down a raster surface, copied with the pen's colour,
// is a box: the pixels Bresenham's walk plots, without its last point. Frames, rules
// and button faces are drawn so.
static bool StraightCopyLine(Dc& dc, SurfPt a, SurfPt b) {
  if (dc.vector || !dc.target || dc.infoOnly || dc.s.rop2 != R2_COPYPEN || (a.x != b.x && a.y != b.y)) return false;
  PenObject* po = GetPen(dc.s.pen);
  if (!po || po->lp.lopnStyle != PS_SOLID) return false;
  if (po->lp.lopnWidth.x > 0 && WToDev(dc, po->lp.lopnWidth.x) > 1) return false;  // as GetPenInfo widens
  // Works in both directions: from x = 2 to 5 the box covers 2, 3 and 4; from 5 to 2 it covers 3,
  // 4 and 5. For equal points it would still hold one pixel, which is why the next line tests for
  // them.
  Box box = a.y == b.y ? Box{std::min(a.x, b.x + 1), a.y, std::max(a.x + 1, b.x), a.y + 1}
                       : Box{a.x, std::min(a.y, b.y + 1), a.x + 1, std::max(a.y + 1, b.y)};
  if (a.x != b.x || a.y != b.y) FillBoxSolid(dc, box, ColorToPixel(dc, po->lp.lopnColor));
  return true;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!MfRecord(*dc, META_LINETO, {y, x})) {
    SurfPt from = ToSurf(*dc, dc->s.curX, dc->s.curY), to = ToSurf(*dc, x, y);
    if (!StraightCopyLine(*dc, from, to)) StrokePolyline(*dc, {from, to}, false);
  }
  // The position moves whether the line was recorded, drawn or had a null pen, so that the next
  // LineTo continues from here.
  dc->s.curX = x, dc->s.curY = y;
  return TRUE;
}

static std::vector<int> PointWords(const POINT* p, int n) {
  // Braces make this a list holding the single value n; parentheses would make n zeros. The point
  // count thus comes first, followed by x and y of each point.
  std::vector<int> v{n};
  for (int i = 0; i < n; ++i) v.push_back(p[i].x), v.push_back(p[i].y);
  return v;
}

BOOL Polyline(HDC hdc, const POINT* p, int n) {
  Dc* dc = GetDc(hdc);
  if (!dc || !p || n < 2) return FALSE;
  if (dc->recorder) {
    std::vector<WORD> w;
    for (int v : PointWords(p, n)) w.push_back(static_cast<WORD>(v));
    return MfRecordWords(*dc, META_POLYLINE, w);
  }
  std::vector<SurfPt> pts;
  for (int i = 0; i < n; ++i) pts.push_back(ToSurf(*dc, p[i].x, p[i].y));
  StrokePolyline(*dc, pts, false);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* p, const int* counts, int polys) {
  Dc* dc = GetDc(hdc);
  if (!dc || !p || !counts || polys <= 0) return FALSE;
  int total = 0;
  for (int i = 0; i < polys; ++i) {
    // The counts are all checked before anything is recorded or drawn, so a bad one leaves no
    // half-finished figure.
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  if (dc->recorder) {
    std::vector<WORD> w{static_cast<WORD>(polys)};
    for (int i = 0; i < polys; ++i) w.push_back(static_cast<WORD>(counts[i]));
    for (int i = 0; i < total; ++i) w.push_back(static_cast<WORD>(p[i].x)), w.push_back(static_cast<WORD>(p[i].y));
    return MfRecordWords(*dc, META_POLYPOLYGON, w);
  }
  std::vector<std::vector<SurfPt>> figs;
  // Runs on through the one shared point array: with counts of 3 and 4, the second figure starts
  // at p[3].
  int k = 0;
  for (int i = 0; i < polys; ++i) {
    figs.emplace_back();
    for (int j = 0; j < counts[i]; ++j, ++k) figs.back().push_back(ToSurf(*dc, p[k].x, p[k].y));
  }
  // The figures go into one path so that the fill mode applies between them: in the even-odd mode
  // a polygon inside another leaves a hole. Filling them one by one would paint it over.
  FillShape(*dc, dc->s.polyFill == WINDING, [&](cairo_t* cr) {
    for (auto& f : figs) {
      cairo_move_to(cr, f[0].x, f[0].y);
      for (size_t j = 1; j < f.size(); ++j) cairo_line_to(cr, f[j].x, f[j].y);
      cairo_close_path(cr);
    }
  });
  for (auto& f : figs) StrokePolyline(*dc, f, true);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* p, int n) {
  Dc* dc = GetDc(hdc);
  if (!dc || !p || n < 2) return FALSE;
  // Recorded here, under its own function code, because PolyPolygon would store a different
  // record.
  if (dc->recorder) {
    std::vector<WORD> w;
    for (int v : PointWords(p, n)) w.push_back(static_cast<WORD>(v));
    return MfRecordWords(*dc, META_POLYGON, w);
  }
  int counts[1] = {n};
  return PolyPolygon(hdc, p, counts, 1);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (MfRecord(*dc, META_RECTANGLE, {b, r, t, l})) return TRUE;
  Figure f = MakeFigure(*dc, l, t, r, b);
  if (f.b.Empty()) return TRUE;
  const PenInfo& pen = f.pen;
  if (pen.null || pen.width == 1) {
    // The outline runs on the first and last pixel rows and columns; without a
    // pen the fill stops one pixel short at the right and bottom.
    Box fill = pen.null ? Box{f.b.left, f.b.top, f.b.right - 1, f.b.bottom - 1}
                        : Box{f.b.left + 1, f.b.top + 1, f.b.right - 1, f.b.bottom - 1};
    BrushSource bs = MakeBrushSource(*dc, dc->s.brush);
    if (!bs.null && !fill.Empty()) FillBoxRop(*dc, fill, bs, Rop2ToRop3(dc->s.rop2));
    if (!pen.null) {
      int x0 = f.b.left, y0 = f.b.top, x1 = f.b.right - 1, y1 = f.b.bottom - 1;
      // A box one pixel high or wide is drawn as an open line, since a closed loop would go over
      // its pixels twice. The end is moved one further because the last point is left out: from x0
      // = 10 to x1 = 14 the line goes to 15 and plots 10 to 14.
      if (x0 == x1 || y0 == y1) StrokePolyline(*dc, {{x0, y0}, {x1 + (x0 == x1 ? 0 : 1), y1 + (y0 == y1 ? 0 : 1)}}, false);
      else StrokePolyline(*dc, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
    }
    return TRUE;
  }
  double in = f.inset;
  FillShape(*dc, false, [&](cairo_t* cr) {
    // The fill ends where the outline's centre runs, so the stroke drawn afterwards covers its
    // edge. For an inside-frame pen 4 wide in a box of 20, the rectangle starts at 2 and is 16
    // wide, and the stroke reaches exactly from 0 to 20.
    cairo_rectangle(cr, f.b.left + in, f.b.top + in, f.b.right - f.b.left - 2 * in, f.b.bottom - f.b.top - 2 * in);
  });
  StrokeShape(*dc, [&](cairo_t* cr) {
    // Mitred joins are asked for explicitly to keep the corners square.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(cr, f.b.left + in, f.b.top + in, f.b.right - f.b.left - 2 * in, f.b.bottom - f.b.top - 2 * in);
  });
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (MfRecord(*dc, META_ROUNDRECT, {h, w, b, r, t, l})) return TRUE;
  Figure f = MakeFigure(*dc, l, t, r, b);
  if (f.b.Empty()) return TRUE;
  double ew = WToDev(*dc, w), eh = HToDev(*dc, h), in = f.inset;
  // Fill and outline share this path, already inset, while the corner size is passed as given and
  // limited to the inset box by RoundRectPath.
  auto path = [&](cairo_t* cr) {
    RoundRectPath(cr, f.b.left + in, f.b.top + in, f.b.right - in, f.b.bottom - in, ew, eh);
  };
  FillShape(*dc, false, path);
  StrokeShape(*dc, path);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (MfRecord(*dc, META_ELLIPSE, {b, r, t, l})) return TRUE;
  Figure f = MakeFigure(*dc, l, t, r, b);
  // An empty box counts as success with nothing drawn, as in Rectangle and RoundRect.
  if (f.b.Empty()) return TRUE;
  double in = f.inset;
  auto path = [&](cairo_t* cr) { EllipsePath(cr, f.b.left + in, f.b.top + in, f.b.right - in, f.b.bottom - in); };
  FillShape(*dc, false, path);
  StrokeShape(*dc, path);
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  DrawArc(hdc, ArcKind::Arc, l, t, r, b, x1, y1, x2, y2);
  // DrawArc reports nothing, so the result tells only whether the DC exists; a figure too flat to
  // draw still returns TRUE.
  return GetDc(hdc) != nullptr;
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  DrawArc(hdc, ArcKind::Pie, l, t, r, b, x1, y1, x2, y2);
  return GetDc(hdc) != nullptr;
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  DrawArc(hdc, ArcKind::Chord, l, t, r, b, x1, y1, x2, y2);
  return GetDc(hdc) != nullptr;
}

}  // extern "C"
