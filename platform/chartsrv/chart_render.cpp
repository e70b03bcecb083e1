// Drawing a scene: every chart type laid out inside the target rectangle in proportion to
// its size (fonts, pens and margins scale with the rectangle), so a chart on the screen, on
// a 600-dpi page and in a metafile is the same picture. Coordinates are computed in doubles
// and rounded once, at the GDI call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chartsrv/chart_model.h"
#include "platform/chartsrv/chart_scale.h"

namespace chartsrv {

namespace {

// Draws a scene into a device context. RenderScene paints the background and then the items in
// list order, each through its own Painter, which saves the device context's state and restores it
// at the end. Text items are placed directly from port units; charts go to a ChartPainter, which
// takes room for title and legend out of a shared area before the chart type draws its marks. The
// types with axes first collect a value range, turn it into a scale and call LayOutAxes, because
// the position helpers read the scale, plot box and orientation stored there. The number
// separators are shared by all drawing and stay set until changed.
constexpr double kPi = 3.14159265358979323846;

// Other code refers to these entries by index: kSeriesOrder lists them, ContrastColor sorts them
// into dark and light, and 15 must stay white for BackgroundColorIndex. Reordering the table means
// changing those places too.
const COLORREF kColors[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0),   RGB(255, 255, 255)};

// Series colours in the order a reader tells apart best; the background's is skipped.
const int kSeriesOrder[16] = {9, 12, 10, 14, 13, 11, 1, 4, 2, 6, 5, 3, 8, 0, 7, 15};

// A zero g_thousands means that digits are not grouped. Both are read while labels are formatted,
// so a change shows at the next drawing.
char g_decimal = '.', g_thousands = 0;

// GDI coordinates are 16-bit.
SHORT Round(double v) { return static_cast<SHORT>(std::lround(std::clamp(v, -32000.0, 32000.0))); }

// Scales each channel by f and cuts off the fraction: 128 at 1.25 gives 160, and 255 at 1.25 is
// held at 255. A channel at 0 stays 0, so black cannot be brightened and a pure red comes back
// unchanged for factors above 1; Bar tests for that.
COLORREF Shade(COLORREF c, double f) {
  auto ch = [&](int v) { return static_cast<BYTE>(std::clamp(static_cast<int>(v * f), 0, 255)); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// A point in device coordinates, kept unrounded so that offsets can be added without piling up
// rounding errors.
struct Pt {
  double x, y;
};

// One drawing pass: the target, the scene's colours and the GDI objects of the pass.
class Painter {
 public:
  // Keeps a reference to the target, which must outlive the painter; from the scene only the mono
  // flag and the background index are copied. SaveDC comes before the first change to the device
  // context, so the destructor can undo the background mode and text colours set during the pass.
  Painter(const Target& t, const Scene& scene)
      : t_(t), dc_(t.dc), mono_(t.mono || scene.mono), background_(scene.background) {
    W_ = t.rect.right - t.rect.left;
    H_ = t.rect.bottom - t.rect.top;
    base_ = TextPixels(t.rect, 100);
    saved_ = SaveDC(dc_);
    SetBkMode(dc_, TRANSPARENT);
  }
  ~Painter() { RestoreDC(dc_, saved_); }

  bool Mono() const { return mono_; }
  int Base() const { return base_; }
  double W() const { return W_; }
  double H() const { return H_; }
  const RECT& Rect() const { return t_.rect; }

  // Monochrome and white-background targets override the scene's colour. The three background and
  // text getters test the same condition, so paper, ink and palette change together.
  COLORREF BackgroundColor() const {
    return mono_ || t_.whiteBackground ? RGB(255, 255, 255) : StandardColor(background_);
  }
  COLORREF TextColor() const { return mono_ || t_.whiteBackground ? RGB(0, 0, 0) : StandardColor(ContrastColor(background_)); }
  // Reports white as index 15 when the override applies, so that automatic series colours avoid
  // the background really painted and not the one stored in the scene.
  int BackgroundColorIndex() const { return mono_ || t_.whiteBackground ? 15 : background_; }

  void FillRect(double l, double t, double r, double b, COLORREF c) {
    HBRUSH br = CreateSolidBrush(c);
    RECT rc{Round(l), Round(t), Round(r), Round(b)};
    ::FillRect(dc_, &rc, br);
    // The brush was handed straight to the fill and never selected into the device context, so it
    // can be deleted at once.
    DeleteObject(br);
  }

  void Line(Pt a, Pt b, COLORREF c, int width, int style = PS_SOLID) {
    HPEN pen = CreatePen(style, width, c);
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveTo(dc_, Round(a.x), Round(a.y));
    LineTo(dc_, Round(b.x), Round(b.y));
    // The old pen goes back before the new one is deleted, since GDI objects must not be deleted
    // while selected. The other drawing methods keep the same order.
    SelectObject(dc_, old);
    DeleteObject(pen);
  }

  void Polyline(const std::vector<Pt>& pts, COLORREF c, int width, int style = PS_SOLID) {
    // A run of a single point has no line to draw; in a line chart such a point shows up through
    // its mark or drop line.
    if (pts.size() < 2) return;
    std::vector<POINT> p = Points(pts);
    HPEN pen = CreatePen(style, width, c);
    HGDIOBJ old = SelectObject(dc_, pen);
    ::Polyline(dc_, p.data(), static_cast<int>(p.size()));
    SelectObject(dc_, old);
    DeleteObject(pen);
  }

  // A filled shape: colour fill, or in monochrome a hatch of the series' style.
  void Polygon(const std::vector<Pt>& pts, COLORREF fill, COLORREF outline, int hatch = -1) {
    // Shapes with fewer than three points are dropped, for instance an area chart with one row,
    // whose outline has just one upper and one lower point.
    if (pts.size() < 3) return;
    std::vector<POINT> p = Points(pts);
    HBRUSH br = hatch >= 0 ? CreateHatchBrush(hatch, RGB(0, 0, 0)) : CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldB = SelectObject(dc_, br), oldP = SelectObject(dc_, pen);
    // With an opaque background GDI paints the gaps of a hatch white, so a hatched shape covers
    // what lies behind it just as a filled one does. The mode is set back to transparent
    // afterwards because text relies on it.
    if (hatch >= 0) SetBkColor(dc_, RGB(255, 255, 255)), SetBkMode(dc_, OPAQUE);
    ::Polygon(dc_, p.data(), static_cast<int>(p.size()));
    SetBkMode(dc_, TRANSPARENT);
    SelectObject(dc_, oldB);
    SelectObject(dc_, oldP);
    DeleteObject(br);
    DeleteObject(pen);
  }

  // Goes through Polygon, so boxes get the same hatching as other shapes and an outline on all
  // four sides.
  void Box(double l, double t, double r, double b, COLORREF fill, COLORREF outline, int hatch = -1) {
    Polygon({{l, t}, {r, t}, {r, b}, {l, b}}, fill, outline, hatch);
  }

  // Text with its reference point aligned by CHART_ALIGN_* bits.
  void Text(double x, double y, const std::string& s, int pixels, bool bold, COLORREF c, WORD align) {
    if (s.empty()) return;
    HFONT f = CreateChartFont(pixels, bold);
    HGDIOBJ old = SelectObject(dc_, f);
    // The extent is measured with the font already selected, then the reference point is moved to
    // the text's top left corner. A text 40 wide at x = 100 starts at 80 when centred and at 60
    // when right-aligned; with no matching bit it starts at the point itself, and centre or middle
    // wins over right or bottom.
    SIZE sz{};
    GetTextExtentPoint(dc_, s.c_str(), static_cast<int>(s.size()), &sz);
    if (align & CHART_ALIGN_CENTER) x -= sz.cx / 2.0;
    else if (align & CHART_ALIGN_RIGHT) x -= sz.cx;
    if (align & CHART_ALIGN_MIDDLE) y -= sz.cy / 2.0;
    else if (align & CHART_ALIGN_BOTTOM) y -= sz.cy;
    SetTextColor(dc_, c);
    TextOut(dc_, Round(x), Round(y), s.c_str(), static_cast<int>(s.size()));
    SelectObject(dc_, old);
    DeleteObject(f);
  }

  SIZE Measure(const std::string& s, int pixels, bool bold) {
    SIZE sz{0, 0};
    HFONT f = CreateChartFont(pixels, bold);
    HGDIOBJ old = SelectObject(dc_, f);
    if (!s.empty()) GetTextExtentPoint(dc_, s.c_str(), static_cast<int>(s.size()), &sz);
    else {
      // An empty string has no extent, so the font's height stands in and callers still get a
      // usable line height with width 0.
      TEXTMETRIC tm{};
      GetTextMetrics(dc_, &tm);
      sz.cy = tm.tmHeight;
    }
    SelectObject(dc_, old);
    DeleteObject(f);
    return sz;
  }

  // Port units to device coordinates.
  Pt FromPort(double x, double y) const {
    // One scale, taken from the width, serves both directions, so proportions are kept. Port y
    // grows upwards from the bottom edge while device y grows downwards. With origin 0, extent
    // 1000 and a target 600 wide, the point (500, 100) lands 300 from the left and 60 above the
    // bottom. The extent must not be zero.
    double scale = W_ / t_.extent;
    return {t_.rect.left + (x - t_.originX) * scale, t_.rect.bottom - (y - t_.originY) * scale};
  }

 private:
  static std::vector<POINT> Points(const std::vector<Pt>& pts) {
    std::vector<POINT> p(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) p[i] = POINT{Round(pts[i].x), Round(pts[i].y)};
    return p;
  }

  const Target& t_;
  HDC dc_;
  bool mono_;
  int background_;
  double W_ = 0, H_ = 0;
  int base_ = 10;
  int saved_ = 0;
};

// One chart's drawing: the layout of title, legend, axes and plot, then the type's marks.
class ChartPainter {
 public:
  // Monochrome may come from the target, the scene or this chart's own option. The pen widths
  // follow the base text size but never fall below one: a base of 28 gives 2 for thin lines and 4
  // for series lines. The painter and the chart are held by reference and must outlive this
  // object.
  ChartPainter(Painter& p, const DrawnChart& c) : p_(p), c_(c), d_(c.def) {
    mono_ = p.Mono() || (c.options & CHART_OPT_MONO);
    px_ = p.Base();
    thin_ = std::max(1, px_ / 14);
    seriesPen_ = std::max(1, px_ / 7);
  }

  // The order matters: DrawTitle lowers the top of area_, DrawLegend then centres itself in what
  // is left and pulls in the right edge, and the chart type uses the remainder. A type without a
  // case here still gets its title and legend.
  void Draw() {
    const RECT& r = p_.Rect();
    area_ = {r.left + px_ * 0.8, r.top + px_ * 0.6, r.right - px_ * 0.8, r.bottom - px_ * 0.6};
    DrawTitle();
    DrawLegend();
    switch (c_.type) {
      case 1:
      case 2: DrawPie(c_.type == 2); break;
      case 3:
      case 4: DrawBars(c_.type == 4); break;
      case 6:
      case 7: DrawLines(c_.type == 7); break;
      case 8: DrawAreas(); break;
      case 11: DrawHighLow(); break;
      default: break;
    }
  }

 private:
  struct Box {
    double l, t, r, b;
    double w() const { return r - l; }
    double h() const { return b - t; }
  };

  bool Has(WORD bit) const { return (c_.options & bit) != 0; }
  COLORREF Ink() const { return mono_ ? RGB(0, 0, 0) : p_.TextColor(); }

  // A colour set for the series wins, masked to 0..15. Otherwise the series takes the s-th entry
  // of kSeriesOrder, not counting the background: on white, series 0 gets 9 and series 1 gets 12,
  // while on background 9 series 0 already gets 12. Series 15 starts the round again.
  int SeriesColorIndex(int s) const {
    if (s < static_cast<int>(d_.attrs.size())) return d_.attrs[s] & 15;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
      int c = kSeriesOrder[i];
      if (c == p_.BackgroundColorIndex()) continue;
      if (n++ == s % 15) return c;
    }
    return 9;
  }
  COLORREF SeriesColor(int s) const { return mono_ ? RGB(0, 0, 0) : StandardColor(SeriesColorIndex(s)); }
  // Styles below 2 count as not set. Monochrome then hands out 2 to 5 by series number, so series
  // 5 gets 5 % 4 + 2 = 3; in colour the result is 0, a plain solid line.
  int Style(int s) const {
    if (s < static_cast<int>(d_.styles.size()) && d_.styles[s] >= 2) return d_.styles[s];
    return mono_ ? s % 4 + 2 : 0;
  }
  // Returns -1 for a colour fill, which is what Polygon tests. In monochrome Style is at least 2,
  // so subtracting 2 gives a valid index, and the mask wraps larger styles: 6 uses the same hatch
  // as 2.
  int Hatch(int s) const {
    if (!mono_) return -1;
    static const int hatches[4] = {HS_BDIAGONAL, HS_CROSS, HS_FDIAGONAL, HS_DIAGCROSS};
    return hatches[(Style(s) - 2) & 3];
  }
  int PenStyle(int s) const {
    switch (Style(s)) {
      case 4: return PS_DASH;
      case 5: return PS_DOT;
      default: return PS_SOLID;
    }
  }
  // Style 3 is told apart by a line of double width; DrawLines also leaves out its point marks.
  int PenWidth(int s) const { return Style(s) == 3 ? seriesPen_ * 2 : seriesPen_; }

  // Rows beyond the stored labels are numbered from one, so row 0 becomes "1". A stored label is
  // used as it is, even when empty.
  std::string Label(int r) const {
    if (r < static_cast<int>(d_.labels.size())) return d_.labels[r];
    char b[16];
    std::snprintf(b, sizeof b, "%d", r + 1);
    return b;
  }
  bool CategoryLabels() const { return d_.axes[2].labels && !Has(CHART_OPT_NOLABELS); }

  void DrawTitle() {
    if (d_.title.empty()) return;
    int big = px_ * 14 / 10;
    SIZE sz = p_.Measure(d_.title, big, true);
    p_.Text((area_.l + area_.r) / 2, area_.t, d_.title, big, true, Ink(), CHART_ALIGN_CENTER | CHART_ALIGN_TOP);
    // Moves the top edge below the title, so the legend and plot laid out later cannot run into
    // it.
    area_.t += sz.cy + px_ * 0.6;
  }

  // Pies name their segments, the others their series.
  std::vector<std::string> LegendTexts() const {
    if (Has(CHART_OPT_NOLEGEND)) return {};
    return d_.legends;
  }

  void DrawLegend() {
    std::vector<std::string> texts = LegendTexts();
    if (texts.empty()) return;
    double sw = px_, gap = px_ * 0.5, line = p_.Measure("Ag", px_, false).cy * 1.25;
    double width = 0;
    for (const std::string& s : texts) width = std::max<double>(width, p_.Measure(s, px_, false).cx);
    // Limits the text column to a third of the area so that long names leave room for the plot.
    width = std::min(width, area_.w() / 3);
    double boxW = sw + gap * 3 + width, boxH = line * texts.size() + gap * 2;
    // Centres the box vertically, but never starts it above the area when there are many entries.
    // With a line height of 15, a gap of 5 and four entries the box is 4 * 15 + 2 * 5 = 70 high.
    double l = area_.r - boxW, t = std::max(area_.t, (area_.t + area_.b - boxH) / 2);
    p_.Box(l, t, area_.r, std::min(area_.b, t + boxH), p_.BackgroundColor(), Ink());
    for (size_t i = 0; i < texts.size(); ++i) {
      double y = t + gap + i * line;
      // Entries that would cross the bottom of the area are left out, and so are those after them.
      if (y + line > area_.b) break;
      int s = static_cast<int>(i);
      // Entry i takes the colour and hatch of index i, the same lookup the marks use. In a pie
      // that index is the row, elsewhere the series.
      p_.Box(l + gap, y + (line - sw) / 2, l + gap + sw, y + (line + sw) / 2, SeriesColor(s), Ink(), Hatch(s));
      COLORREF tc = Has(CHART_OPT_LEGENDCOLOR) && !mono_ ? SeriesColor(s) : Ink();
      p_.Text(l + gap * 2 + sw, y + line / 2, texts[i], px_, false, tc, CHART_ALIGN_LEFT | CHART_ALIGN_MIDDLE);
    }
    // Everything drawn after this stays left of the legend, with one text height between them.
    area_.r = l - px_;
  }

  // ---- pies ----

  void DrawPie(bool threeD) {
    // Uses the first series only. Missing, negative and zero values stay in the list as 0, so the
    // row numbers still match labels and colours, and the later loops skip them.
    std::vector<double> v(static_cast<size_t>(d_.rows), 0.0);
    double total = 0;
    for (int r = 0; r < d_.rows; ++r) {
      double x = d_.series > 0 ? d_.At(r, 0) : 0;
      if (std::isfinite(x) && x > 0) v[r] = x, total += x;
    }
    // Without a positive value there are no shares to compute, and the division by the total below
    // would fail.
    if (!(total > 0)) return;
    bool labels = CategoryLabels(), percent = Has(CHART_OPT_PERCENT);
    // The widest label decides the room kept at each side. Of the 1.8 text heights added, 1.2 go
    // to the leader line and 0.3 to the space before the text.
    double labelRoom = px_;
    if (labels || percent)
      for (int r = 0; r < d_.rows; ++r)
        if (v[r] > 0) labelRoom = std::max<double>(labelRoom, p_.Measure(SegmentText(r, v[r] / total, labels, percent), px_, false).cx + px_ * 1.8);
    double cx = (area_.l + area_.r) / 2, cy = (area_.t + area_.b) / 2;
    double rx = std::max(1.0, std::min(area_.w() / 2 - labelRoom, area_.h() / 2 - px_ * 1.5));
    double ry = threeD ? rx * 0.55 : rx, depth = threeD ? rx * 0.18 : 0;
    // The rim hangs below the ellipse, so the centre moves up by half its depth to keep the whole
    // body centred.
    if (threeD) cy -= depth / 2;
    auto colorOf = [&](int r) { return Has(CHART_OPT_SAMECOLOR) && threeD ? SeriesColor(0) : SeriesColor(r); };
    auto hatchOf = [&](int r) { return Has(CHART_OPT_SAMECOLOR) && threeD ? Hatch(0) : Hatch(r); };
    // Angles grow counter-clockwise as in mathematics; the sine is subtracted because device y
    // grows downwards. The extra dy shifts a point down to the lower edge of the rim.
    auto at = [&](double a, double dy) { return Pt{cx + rx * std::cos(a), cy - ry * std::sin(a) + dy}; };
    // Segments run clockwise from twelve o'clock.
    std::vector<double> start(static_cast<size_t>(d_.rows)), end(static_cast<size_t>(d_.rows));
    // Starting at the top and subtracting turns clockwise. Values 1 and 3 give a first segment
    // from pi/2 to 0 and a second from 0 to -3pi/2.
    double a = kPi / 2;
    for (int r = 0; r < d_.rows; ++r) {
      start[r] = a;
      a -= v[r] / total * 2 * kPi;
      end[r] = a;
    }
    auto arc = [&](double from, double to, double dy, std::vector<Pt>& out) {
      // One step for about two degrees, so a quarter circle gets around 45 pieces; tiny segments
      // still get two.
      int steps = std::max(2, static_cast<int>(std::fabs(from - to) / (kPi / 90)));
      for (int i = 0; i <= steps; ++i) out.push_back(at(from + (to - from) * i / steps, dy));
    };
    if (threeD) {
      // The rim: the part of each segment on the front half (angles between -pi and 0, as
      // segments run from pi/2 down to -3pi/2), the upper edge then the lower one back.
      for (int r = 0; r < d_.rows; ++r) {
        // Cuts the segment down to the visible front. One running from pi/2 to -pi/2 shows its rim
        // from 0 to -pi/2, and one wholly at the back leaves lo >= hi and is skipped.
        double lo = std::max(end[r], -kPi), hi = std::min(start[r], 0.0);
        if (v[r] <= 0 || lo >= hi) continue;
        std::vector<Pt> band;
        arc(hi, lo, 0, band);
        arc(lo, hi, depth, band);
        p_.Polygon(band, Shade(colorOf(r), 0.7), Ink(), hatchOf(r));
      }
    }
    // The top faces come after the rims so that they cover the upper edges. Each outline starts at
    // the centre and follows the arc; Polygon closes it back to the centre.
    for (int r = 0; r < d_.rows; ++r) {
      if (v[r] <= 0) continue;
      std::vector<Pt> seg{{cx, cy}};
      arc(start[r], end[r], 0, seg);
      p_.Polygon(seg, colorOf(r), Ink(), hatchOf(r));
    }
    if (!labels && !percent) return;
    for (int r = 0; r < d_.rows; ++r) {
      if (v[r] <= 0) continue;
      double mid = (start[r] + end[r]) / 2;
      std::string text = SegmentText(r, v[r] / total, labels, percent);
      // On the front half, where the sine is negative, the leader starts at the rim's lower edge,
      // so that neither line nor label lies across the rim.
      Pt edge = at(mid, std::sin(mid) < 0 ? depth : 0);
      Pt out{cx + (rx + px_ * 1.2) * std::cos(mid), cy - (ry + px_ * 1.2) * std::sin(mid) + (std::sin(mid) < 0 ? depth : 0)};
      if (!Has(CHART_OPT_NOLEADERS)) p_.Line(edge, out, Ink(), thin_);
      // Labels grow away from the pie: left-aligned on the right half, right-aligned on the left.
      WORD align = (std::cos(mid) >= 0 ? CHART_ALIGN_LEFT : CHART_ALIGN_RIGHT) | CHART_ALIGN_MIDDLE;
      double x = out.x + (std::cos(mid) >= 0 ? px_ * 0.3 : -px_ * 0.3);
      COLORREF tc = Has(CHART_OPT_LABELCOLOR) && !mono_ ? colorOf(r) : Ink();
      p_.Text(x, out.y, text, px_, false, tc, align);
    }
  }

  // A segment's label: its category and, when asked for, its share in percent.
  std::string SegmentText(int r, double share, bool labels, bool percent) const {
    std::string text = labels ? Label(r) : "";
    if (!percent) return text;
    char b[32];
    // A share of 0.125 becomes "12.5 %". The decimal separator is swapped in afterwards, in the
    // number alone, so a point inside the category name is kept.
    std::snprintf(b, sizeof b, "%.1f %%", share * 100);
    std::string pct = b;
    for (char& ch : pct)
      if (ch == '.') ch = g_decimal;
    return text.empty() ? pct : text + " " + pct;
  }

  // ---- axes shared by bars, lines, areas and high-low ----

  struct ValueRange {
    // A minimum above the maximum marks an empty range; the first finite value sets both ends. If
    // nothing is added, the scale functions receive 1 and 0.
    double min = 1, max = 0;
    void Add(double v) {
      if (!std::isfinite(v)) return;
      if (min > max) min = max = v;
      else min = std::min(min, v), max = std::max(max, v);
    }
  };

  AxisScale MakeScale(ValueRange range, bool includeZero, bool log) const {
    const AxisSetting& a = d_.axes[1];
    // The fixed limits count only when they are in order and, on a logarithmic axis, start above
    // zero. Otherwise the scale is worked out from the data.
    if (a.fixed && a.minimum < a.maximum && (!log || a.minimum > 0)) {
      AxisScale s = ScaleFixed(a.minimum, a.maximum);
      s.log = log;
      return s;
    }
    return log ? ScaleLog(range.min, range.max) : ScaleLinear(range.min, range.max, includeZero);
  }

  // Lays out the plot box for a value axis (labels from the scale) and the categories, and
  // draws axes, ticks, labels, grid and axis titles. horizontal: values run across.
  void LayOutAxes(const AxisScale& scale, bool horizontal, double depthX = 0, double depthY = 0) {
    // Scale and orientation are stored first, because TickValue and the position helpers read the
    // members and not the parameters.
    scale_ = scale;
    horizontal_ = horizontal;
    std::vector<std::string> valueLabels;
    // On a logarithmic scale each tick passes its own value as the step, so each decade gets the
    // decimals it needs: 0.01 is written with two and 100 with none.
    for (int i = 0; i <= scale.Ticks(); ++i) valueLabels.push_back(FormatAxisNumber(TickValue(i), scale.log ? TickValue(i) : scale.step));
    double valueW = 0, textH = p_.Measure("Ag", px_, false).cy;
    bool showValues = d_.axes[1].labels;
    if (showValues)
      for (const std::string& s : valueLabels) valueW = std::max<double>(valueW, p_.Measure(s, px_, false).cx);
    double catW = 0;
    bool showCats = CategoryLabels();
    if (showCats)
      for (int r = 0; r < d_.rows; ++r) catW = std::max<double>(catW, p_.Measure(Label(r), px_, false).cx);
    // Works on a copy, since the axis titles are later placed at the edges of the untouched area_.
    Box plot = area_;
    if (!d_.yTitle.empty()) plot.t += textH * 1.4;  // the value axis title sits above the axis
    if (!d_.xTitle.empty()) plot.b -= textH * 1.4;
    if (!horizontal) {
      plot.l += (showValues ? valueW + px_ * 0.6 : 0) + px_ * 0.4;
      plot.b -= (showCats ? textH + px_ * 0.4 : 0) + px_ * 0.3;
      // The topmost value label is centred on its tick, so half of it rises above the plot. The
      // horizontal layout keeps half a label width free on the right for the same reason.
      plot.t += textH / 2;
    } else {
      plot.l += (showCats ? std::min(catW, area_.w() / 3) + px_ * 0.6 : 0) + px_ * 0.4;
      plot.b -= (showValues ? textH + px_ * 0.4 : 0) + px_ * 0.3;
      plot.r -= valueW / 2;
    }
    // Leaves room at the right and top, the directions in which bars and ribbons are shifted for
    // depth.
    plot.r -= depthX;
    plot.t += depthY;
    // A crowded target could turn the box inside out; at least 4 units each way keep the slot
    // width, a divisor below, above zero.
    if (plot.r - plot.l < 4) plot.r = plot.l + 4;
    if (plot.b - plot.t < 4) plot.b = plot.t + 4;
    // ValuePos and CategoryPos read plot_, so it must be set before the first grid line is placed.
    plot_ = plot;
    COLORREF ink = Ink();
    // Grid, then the axes over it.
    int n = std::max(1, d_.rows);
    // The option names the direction of the lines, not the axis. Horizontal lines follow the value
    // ticks in an upright chart and the category borders when values run across; the vertical grid
    // is the other way round.
    if (Has(CHART_OPT_HGRID)) {
      if (!horizontal)
        for (int i = 0; i <= scale.Ticks(); ++i) {
          double y = ValuePos(TickValue(i));
          p_.Line({plot.l, y}, {plot.r, y}, Shade(ink, mono_ ? 1 : 0.6) , thin_, PS_DOT);
        }
      else
        for (int r = 0; r <= n; ++r) {
          double y = plot.t + plot.h() * r / n;
          p_.Line({plot.l, y}, {plot.r, y}, ink, thin_, PS_DOT);
        }
    }
    if (Has(CHART_OPT_VGRID)) {
      if (!horizontal)
        for (int r = 0; r <= n; ++r) {
          double x = plot.l + plot.w() * r / n;
          p_.Line({x, plot.t}, {x, plot.b}, ink, thin_, PS_DOT);
        }
      else
        for (int i = 0; i <= scale.Ticks(); ++i) {
          double x = ValuePos(TickValue(i));
          p_.Line({x, plot.t}, {x, plot.b}, ink, thin_, PS_DOT);
        }
    }
    double tick = px_ * 0.35;
    // The value axis with its ticks and labels.
    if (d_.axes[1].line > 0) {
      if (!horizontal) p_.Line({plot.l, plot.t}, {plot.l, plot.b}, ink, thin_);
      else p_.Line({plot.l, plot.b}, {plot.r, plot.b}, ink, thin_);
    }
    for (int i = 0; i <= scale.Ticks(); ++i) {
      double pos = ValuePos(TickValue(i));
      if (!horizontal) {
        // An axis setting of 1 draws the bare line, while higher ones add the ticks. The value
        // labels depend on their own flag and appear even without a line.
        if (d_.axes[1].line > 1) p_.Line({plot.l - tick, pos}, {plot.l, pos}, ink, thin_);
        if (showValues) p_.Text(plot.l - tick - px_ * 0.2, pos, valueLabels[i], px_, false, ink, CHART_ALIGN_RIGHT | CHART_ALIGN_MIDDLE);
      } else {
        if (d_.axes[1].line > 1) p_.Line({pos, plot.b}, {pos, plot.b + tick}, ink, thin_);
        if (showValues) p_.Text(pos, plot.b + tick + px_ * 0.1, valueLabels[i], px_, false, ink, CHART_ALIGN_CENTER | CHART_ALIGN_TOP);
      }
    }
    // The category axis at the baseline (0 when it is inside the range).
    double base = BaselinePos();
    if (d_.axes[2].line > 0) {
      if (!horizontal) p_.Line({plot.l, base}, {plot.r, base}, ink, thin_);
      else p_.Line({base, plot.t}, {base, plot.b}, ink, thin_);
    }
    if (showCats && d_.rows > 0) {
      double slot = (horizontal ? plot.h() : plot.w()) / d_.rows;
      int every = 1;
      // Skips labels that would overlap. With labels up to 50 wide and slots of 20, 50 / 19 rounds
      // up to 3, so rows 0, 3, 6 and so on are labelled. Stacked vertically, the text height is
      // what counts.
      if (!horizontal && catW > slot * 0.95) every = static_cast<int>(std::ceil(catW / (slot * 0.95)));
      if (horizontal && textH > slot) every = static_cast<int>(std::ceil(textH / slot));
      for (int r = 0; r < d_.rows; r += every) {
        double c = CategoryPos(r);
        // Labels stay at the edge of the plot even when the category axis itself runs through the
        // middle at zero, so bars below zero do not cover them.
        if (!horizontal) p_.Text(c, plot.b + px_ * 0.4, Label(r), px_, false, ink, CHART_ALIGN_CENTER | CHART_ALIGN_TOP);
        else p_.Text(plot.l - px_ * 0.6, c, Label(r), px_, false, ink, CHART_ALIGN_RIGHT | CHART_ALIGN_MIDDLE);
      }
    }
    // The plot's other edges when asked for.
    if (d_.axes[0].line > 0) p_.Line({plot.l, plot.t}, {plot.r, plot.t}, ink, thin_);
    if (d_.axes[3].line > 0) p_.Line({plot.r, plot.t}, {plot.r, plot.b}, ink, thin_);
    if (!d_.yTitle.empty()) p_.Text(area_.l, area_.t, d_.yTitle, px_, true, ink, CHART_ALIGN_LEFT | CHART_ALIGN_TOP);
    if (!d_.xTitle.empty()) p_.Text((plot.l + plot.r) / 2, area_.b, d_.xTitle, px_, true, ink, CHART_ALIGN_CENTER | CHART_ALIGN_BOTTOM);
  }

  // Logarithmic ticks are whole decades above the minimum: from 0.1 they run 0.1, 1, 10. Linear
  // ticks multiply the step by i instead of adding it up, so rounding errors do not accumulate.
  double TickValue(int i) const {
    if (scale_.log) return scale_.minimum * std::pow(10.0, i);
    return scale_.minimum + scale_.step * i;
  }

  // The device position of a value along the value axis.
  double ValuePos(double v) const {
    double f;
    if (scale_.log) {
      // Zero and negative values have no logarithm and are placed at the bottom of the scale.
      if (!(v > 0)) v = scale_.minimum;
      f = (std::log10(v) - std::log10(scale_.minimum)) / (std::log10(scale_.maximum) - std::log10(scale_.minimum));
    } else {
      long double span = static_cast<long double>(scale_.maximum) - scale_.minimum;
      f = span > 0 ? static_cast<double>((static_cast<long double>(v) - scale_.minimum) / span) : 0;
    }
    // With fixed limits a value may lie far outside. It may overshoot by 5 percent at most: on a
    // scale of 0 to 100 and a plot 200 high, 250 ends 10 above the top edge.
    f = std::clamp(f, -0.05, 1.05);
    return horizontal_ ? plot_.l + f * plot_.w() : plot_.b - f * plot_.h();
  }
  double BaselinePos() const {
    // Zero if the scale contains it, otherwise the nearer end: 20 for a scale of 20 to 80, -10 for
    // -50 to -10. A logarithmic scale has no zero and uses its minimum.
    double v = scale_.log ? scale_.minimum : std::clamp(0.0, scale_.minimum, scale_.maximum);
    return ValuePos(v);
  }
  // The centre of category r.
  double CategoryPos(int r) const {
    // Each row owns an equal slot and is placed at its middle: four rows across 200 lie at 25, 75,
    // 125 and 175. With values running across, row 0 is at the top.
    int n = std::max(1, d_.rows);
    return horizontal_ ? plot_.t + plot_.h() * (r + 0.5) / n : plot_.l + plot_.w() * (r + 0.5) / n;
  }
  double Slot() const { return (horizontal_ ? plot_.h() : plot_.w()) / std::max(1, d_.rows); }

  // ---- bars ----

  void DrawBars(bool threeD) {
    bool horizontal = Has(CHART_OPT_HORIZONTAL);
    bool percent = Has(CHART_OPT_PERCENT), stacked = percent || Has(CHART_OPT_STACKED);
    // In this mode the series stand behind one another, one depth step apart, instead of side by
    // side; stacking rules it out.
    bool depthRows = threeD && Has(CHART_OPT_SAMECOLOR) && !stacked;
    ValueRange range;
    std::vector<double> totals(static_cast<size_t>(d_.rows), 0.0);
    for (int r = 0; r < d_.rows; ++r) {
      double pos = 0, neg = 0;
      for (int s = 0; s < d_.series; ++s) {
        double v = d_.At(r, s);
        if (!std::isfinite(v)) continue;
        // Positive and negative values stack away from zero separately, so 3, -2 and 4 need a
        // range from -2 to 7 and not just their sum of 5.
        if (stacked) (v >= 0 ? pos : neg) += v;
        else range.Add(v);
        totals[r] += std::fabs(v);
      }
      if (stacked && !percent) range.Add(pos), range.Add(neg);
    }
    if (percent) range.Add(0), range.Add(100);
    if (stacked) range.Add(0);
    double depth = threeD ? std::min(px_ * 2.0, p_.W() / 12) : 0;
    int depthSteps = depthRows ? std::max(1, d_.series) : 1;
    // The shift for depth is 0.8 across and 0.6 up. With series behind one another the room is
    // taken once for each: depth 20 and three series need 48 and 36.
    double dx = depth * 0.8 * depthSteps, dy = depth * 0.6 * depthSteps;
    LayOutAxes(MakeScale(range, true, false), horizontal, dx, dy);
    double slot = Slot();
    int groups = stacked || depthRows ? 1 : std::max(1, d_.series);
    // Bars fill 70 percent of the slot and the rest separates the categories. In a slot of 100
    // with two series the group runs from 15 to 85, each bar 35 wide.
    double groupW = slot * 0.7, barW = groupW / groups;
    double base = BaselinePos();
    // Drawn back to front: depth rows from the last series.
    for (int pass = depthRows ? d_.series - 1 : 0; pass >= 0; --pass) {
      double ox = depthRows ? depth * 0.8 * pass : 0, oy = depthRows ? -depth * 0.6 * pass : 0;
      for (int r = 0; r < d_.rows; ++r) {
        double posAcc = 0, negAcc = 0;
        for (int s = 0; s < d_.series; ++s) {
          if (depthRows && s != pass) continue;
          double v = d_.At(r, s);
          if (!std::isfinite(v)) continue;
          // Values of 2 and 6 become 25 and 75. A row whose values are all zero gives 0 instead of
          // dividing by zero.
          if (percent) v = totals[r] > 0 ? v / totals[r] * 100 : 0;
          double from = 0, to = v;
          if (stacked) {
            // A reference to the running end on the value's own side, so the next bar of the same
            // sign starts where this one stopped.
            double& acc = v >= 0 ? posAcc : negAcc;
            from = acc;
            to = acc + v;
            acc = to;
          }
          double a = stacked ? ValuePos(from) : base, b = ValuePos(to);
          int g = stacked || depthRows ? 0 : s;
          double c0 = CategoryPos(r) - groupW / 2 + barW * g, c1 = c0 + barW;
          // The two ends are put in order because a bar below the baseline, or any upright bar in
          // device coordinates, may run the other way, while Bar expects left before right and top
          // before bottom.
          if (!horizontal) Bar(c0 + ox, std::min(a, b) + oy, c1 + ox, std::max(a, b) + oy, s, depth * 0.8, depth * 0.6);
          else Bar(std::min(a, b) + ox, c0 + oy, std::max(a, b) + ox, c1 + oy, s, depth * 0.8, depth * 0.6);
        }
      }
    }
  }

  void Bar(double l, double t, double r, double b, int s, double dx, double dy) {
    COLORREF c = SeriesColor(s);
    if (dx > 0) {
      // The top face is brighter than the front. A colour that cannot get brighter, such as pure
      // red, is darkened to 0.85 instead so the edge still shows. The front box is drawn last and
      // keeps its full outline.
      p_.Polygon({{l, t}, {l + dx, t - dy}, {r + dx, t - dy}, {r, t}}, Shade(c, 1.25) == c ? Shade(c, 0.85) : Shade(c, 1.25), Ink(), Hatch(s));
      p_.Polygon({{r, t}, {r + dx, t - dy}, {r + dx, b - dy}, {r, b}}, Shade(c, 0.65), Ink(), Hatch(s));
    }
    p_.Box(l, t, r, b, c, Ink(), Hatch(s));
  }

  // ---- lines ----

  void DrawLines(bool log) {
    ValueRange range;
    for (int r = 0; r < d_.rows; ++r)
      for (int s = 0; s < d_.series; ++s) {
        double v = d_.At(r, s);
        // Values a logarithmic axis cannot show are left out of the range as they are left out of
        // the lines.
        if (!log || v > 0) range.Add(v);
      }
    bool ribbons = Has(CHART_OPT_LINES3D);
    double depth = ribbons ? std::min(px_ * 1.2, p_.W() / 20) : 0;
    LayOutAxes(MakeScale(range, false, log), false, depth * d_.series * 0.8, depth * d_.series * 0.6);
    // Marks are forced on when points are not connected, as otherwise nothing would show the
    // values.
    bool connected = Has(CHART_OPT_CONNECTED) || ribbons, symbols = Has(CHART_OPT_SYMBOLS) || !connected;
    // Ribbons go from the last series to the first so that nearer ones cover farther ones; plain
    // lines go in series order, later ones on top.
    for (int s = ribbons ? d_.series - 1 : 0; ribbons ? s >= 0 : s < d_.series; s += ribbons ? -1 : 1) {
      double ox = depth * 0.8 * s, oy = -depth * 0.6 * s;
      std::vector<std::vector<Pt>> runs(1);
      for (int r = 0; r < d_.rows; ++r) {
        double v = d_.At(r, s);
        if (!std::isfinite(v) || (log && v <= 0)) {
          // A missing value ends the current run, so the line breaks instead of bridging the gap:
          // 5, 7, missing, 6 gives runs of two points and one. Several missing values in a row
          // open just one new run.
          if (!runs.back().empty()) runs.emplace_back();
          continue;
        }
        runs.back().push_back({CategoryPos(r) + ox, ValuePos(v) + oy});
      }
      COLORREF c = SeriesColor(s);
      for (const std::vector<Pt>& run : runs) {
        if (ribbons) {
          for (size_t i = 0; i + 1 < run.size(); ++i) {
            Pt a = run[i], b = run[i + 1];
            p_.Polygon({a, b, {b.x + depth * 0.8, b.y - depth * 0.6}, {a.x + depth * 0.8, a.y - depth * 0.6}}, c, Ink(), Hatch(s));
          }
          continue;
        }
        if (connected) p_.Polyline(run, c, PenWidth(s), PenStyle(s));
        for (const Pt& pt : run) {
          if (Has(CHART_OPT_DROPLINES)) p_.Line(pt, {pt.x, BaselinePos()}, c, thin_, PS_DOT);
          if (symbols && Style(s) != 3) Mark(pt, s);
        }
      }
      // The statistics lines are placed without the depth shift, so they would not match ribbons.
      if (c_.statistics && !ribbons) DrawStatistics(s, log);
    }
  }

  // Point marks: a square, a diamond, a triangle and a cross in turn.
  void Mark(Pt p, int s) {
    // Half the size of a mark; the diamond and triangle reach a little farther to look as large as
    // the square.
    double m = px_ * 0.35;
    COLORREF c = SeriesColor(s);
    switch (s % 4) {
      case 0: p_.Box(p.x - m, p.y - m, p.x + m, p.y + m, c, c); break;
      case 1: p_.Polygon({{p.x, p.y - m * 1.3}, {p.x + m * 1.3, p.y}, {p.x, p.y + m * 1.3}, {p.x - m * 1.3, p.y}}, c, c); break;
      case 2: p_.Polygon({{p.x, p.y - m * 1.3}, {p.x + m * 1.2, p.y + m}, {p.x - m * 1.2, p.y + m}}, c, c); break;
      default:
        p_.Line({p.x - m, p.y - m}, {p.x + m, p.y + m}, c, seriesPen_);
        p_.Line({p.x - m, p.y + m}, {p.x + m, p.y - m}, c, seriesPen_);
    }
  }

  void DrawStatistics(int s, bool log) {
    std::vector<std::pair<double, double>> pts;  // (row, value)
    for (int r = 0; r < d_.rows; ++r) {
      double v = d_.At(r, s);
      // The same filter as for the drawn points, with the original row kept as x, so gaps do not
      // shift the fitted line.
      if (std::isfinite(v) && (!log || v > 0)) pts.push_back({r, v});
    }
    if (pts.empty()) return;
    long double sum = 0, sq = 0, sx = 0, sxx = 0, sxy = 0;
    double lo = pts[0].second, hi = lo;
    for (auto [x, v] : pts) {
      sum += v, sq += static_cast<long double>(v) * v, sx += x, sxx += x * x, sxy += x * static_cast<long double>(v);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    size_t n = pts.size();
    double mean = static_cast<double>(sum / n);
    COLORREF c = SeriesColor(s);
    auto across = [&](double v, int style) {
      // Mean minus deviation can fall to zero or below, which has no place on a logarithmic axis,
      // so that line is left out.
      if (log && v <= 0) return;
      p_.Line({plot_.l, ValuePos(v)}, {plot_.r, ValuePos(v)}, c, thin_, style);
    };
    if (c_.statistics & CHART_STAT_MEAN) across(mean, PS_DASH);
    if (c_.statistics & CHART_STAT_MINMAX) across(lo, PS_DOT), across(hi, PS_DOT);
    if (c_.statistics & CHART_STAT_STDDEV) {
      // The sample variance, dividing by n - 1; a single value gives 0. For 2, 4 and 6 it is (56 -
      // 144 / 3) / 2 = 4, so the lines lie at 4 - 2 and 4 + 2. Rounding may leave a tiny negative
      // variance, hence the test before the root.
      long double var = n > 1 ? (sq - sum * sum / n) / (n - 1) : 0;
      double sd = var > 0 ? static_cast<double>(std::sqrt(var)) : 0;
      across(mean - sd, PS_DASHDOT), across(mean + sd, PS_DASHDOT);
    }
    if ((c_.statistics & CHART_STAT_FIT) && n > 1) {
      // Least squares over the row numbers. Rows 0, 1, 2 with 1, 3, 5 give a divisor of 15 - 9 =
      // 6, a slope of (39 - 27) / 6 = 2 and an intercept of 1.
      long double den = n * sxx - sx * sx;
      if (den != 0) {
        double slope = static_cast<double>((n * sxy - sx * sum) / den);
        double icept = static_cast<double>((sum - slope * sx) / n);
        double first = pts.front().first, last = pts.back().first;
        double v0 = icept + slope * first, v1 = icept + slope * last;
        if (!log || (v0 > 0 && v1 > 0))
          p_.Line({CategoryPos(static_cast<int>(first)), ValuePos(v0)}, {CategoryPos(static_cast<int>(last)), ValuePos(v1)}, c, seriesPen_);
      }
    }
  }

  // ---- areas ----

  void DrawAreas() {
    // Absolute wins over stacked. With neither option the series are still added up, as plain
    // sums; stacked turns the sums into percentages.
    bool absolute = Has(CHART_OPT_ABSOLUTE), percent = !absolute && Has(CHART_OPT_STACKED);
    std::vector<double> totals(static_cast<size_t>(d_.rows), 0.0);
    ValueRange range;
    range.Add(0);
    for (int r = 0; r < d_.rows; ++r) {
      double acc = 0;
      for (int s = 0; s < d_.series; ++s) {
        double v = d_.At(r, s);
        if (!std::isfinite(v)) continue;
        totals[r] += v;
        acc += v;
        // Each partial sum is added, not just the last, because a negative value can make an
        // earlier one the highest: 5, -3, 1 peaks at 5 and ends at 3.
        range.Add(absolute ? v : acc);
      }
    }
    if (percent) range = ValueRange{}, range.Add(0), range.Add(100);
    LayOutAxes(MakeScale(range, true, false), false);
    auto value = [&](int r, int s) {
      double v = d_.At(r, s);
      // A missing value counts as 0, so each shape has a point in each row and the layers above
      // rest on the one below.
      if (!std::isfinite(v)) v = 0;
      if (percent) v = totals[r] != 0 ? v / totals[r] * 100 : 0;
      return v;
    };
    std::vector<double> lower(static_cast<size_t>(d_.rows), 0.0);
    std::vector<std::vector<Pt>> shapes(static_cast<size_t>(d_.series));
    for (int s = 0; s < d_.series; ++s) {
      std::vector<Pt> top, bottom;
      for (int r = 0; r < d_.rows; ++r) {
        double from = absolute ? 0 : lower[r], to = from + value(r, s);
        top.push_back({CategoryPos(r), ValuePos(to)});
        bottom.push_back({CategoryPos(r), ValuePos(from)});
        if (!absolute) lower[r] = to;
      }
      shapes[s] = top;
      // The lower edge is appended backwards, so the outline runs left to right along the top and
      // returns along the bottom without crossing itself.
      shapes[s].insert(shapes[s].end(), bottom.rbegin(), bottom.rend());
    }
    // Absolute areas overlap: the first series in front.
    for (int i = 0; i < d_.series; ++i) {
      int s = absolute ? d_.series - 1 - i : i;
      p_.Polygon(shapes[s], SeriesColor(s), Ink(), Hatch(s));
    }
  }

  // ---- high-low-close ----

  void DrawHighLow() {
    // The first three series are read as high, low and close; with fewer there is nothing to draw
    // beyond the title and legend.
    if (d_.series < 3) return;
    ValueRange range;
    for (int r = 0; r < d_.rows; ++r)
      for (int s = 0; s < 3; ++s) range.Add(d_.At(r, s));
    LayOutAxes(MakeScale(range, false, false), false);
    int width = Has(CHART_OPT_THICK) || Style(0) == 3 ? seriesPen_ * 2 : seriesPen_;
    COLORREF c = SeriesColor(0);
    // The close mark takes at most 0.3 of a slot, so it stays clear of the neighbouring row when
    // rows are dense.
    double m = std::min(Slot() * 0.3, px_ * 0.8);
    for (int r = 0; r < d_.rows; ++r) {
      double hi = d_.At(r, 0), lo = d_.At(r, 1), cl = d_.At(r, 2), x = CategoryPos(r);
      if (std::isfinite(hi) && std::isfinite(lo)) {
        p_.Line({x, ValuePos(lo)}, {x, ValuePos(hi)}, c, width);
        if (!Has(CHART_OPT_NOHLMARKS)) {
          p_.Line({x - m / 2, ValuePos(hi)}, {x + m / 2, ValuePos(hi)}, c, width);
          p_.Line({x - m / 2, ValuePos(lo)}, {x + m / 2, ValuePos(lo)}, c, width);
        }
      }
      // The close mark points to the right only, unlike the centred marks at high and low, and is
      // drawn even when one of those is missing.
      if (std::isfinite(cl) && !Has(CHART_OPT_NOCLOSEMARK)) p_.Line({x, ValuePos(cl)}, {x + m, ValuePos(cl)}, c, width);
    }
  }

  Painter& p_;
  const DrawnChart& c_;
  const ChartDefinition& d_;
  bool mono_ = false;
  int px_ = 10, thin_ = 1, seriesPen_ = 1;
  // area_ shrinks as title and legend take their room; plot_ has no meaning until LayOutAxes has
  // run.
  Box area_{}, plot_{};
  AxisScale scale_;
  bool horizontal_ = false;
};

}  // namespace

// The mask wraps any index into the table, so 17 gives the same colour as 1.
COLORREF StandardColor(int index) { return kColors[index & 15]; }

int ContrastColor(int background) {
  int b = background & 15;
  // The dark entries, 0 to 6, 8 and 9, take white (15); light grey and the remaining bright ones
  // take black (0).
  return b <= 6 || b == 8 || b == 9 ? 15 : 0;
}

int TextPixels(const RECT& rect, int size) {
  int side = std::min(rect.right - rect.left, rect.bottom - rect.top);
  // Size is in percent of a thirtieth of the shorter side: a 600 by 300 target gives 10 at size
  // 100 and 20 at 200. A target 90 high would give 3 and is raised to 6; the floor scales with the
  // size too.
  double px = side / 30.0 * size / 100.0;
  return std::max(1, static_cast<int>(std::lround(std::max(px, 6.0 * size / 100.0))));
}

HFONT CreateChartFont(int pixels, bool bold) {
  // A negative height asks for the character height without the internal leading. The caller owns
  // the font and must delete it.
  return CreateFont(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

void SetNumberSeparators(char decimal, char thousands) {
  // A zero decimal separator falls back to a point, while a zero thousands separator switches
  // grouping off.
  g_decimal = decimal ? decimal : '.';
  g_thousands = thousands;
}

std::string FormatAxisNumber(double value, double step) {
  if (value == 0) return "0";
  double mag = std::fabs(value);
  char b[64];
  // Very large and very small values are written with three significant digits, so 12500000
  // becomes 1.25E+07 and labels stay short.
  if (mag >= 1e7 || mag < 1e-4) {
    std::snprintf(b, sizeof b, "%.3G", value);
    std::string s = b;
    for (char& ch : s)
      if (ch == '.') ch = g_decimal;
    return s;
  }
  int decimals = 0;
  // Decimals come from the step, so labels along a linear axis match. Step 0.1 gives exactly one,
  // the 1e-9 absorbing errors of the logarithm. Step 0.25 gives one here, and as 2.5 is not whole
  // the next line adds a second; 2.5 goes from none to one.
  if (step > 0 && step < 1) decimals = std::min(10, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  if (step > 0 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6) ++decimals;
  std::snprintf(b, sizeof b, "%.*f", decimals, value);
  std::string s = b, out;
  size_t dot = s.find('.');
  std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  bool neg = !whole.empty() && whole[0] == '-';
  // The sign is taken off before grouping so it does not count as a digit; otherwise -123456 would
  // get a separator right after the minus.
  if (neg) whole.erase(0, 1);
  for (size_t i = 0; i < whole.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains, but not at the front:
    // 1234567 is split after the 1 and after the 4.
    if (i && g_thousands && (whole.size() - i) % 3 == 0) out += g_thousands;
    out += whole[i];
  }
  if (neg) out.insert(out.begin(), '-');
  if (!frac.empty()) out += g_decimal + frac;
  return out;
}

void RenderBackground(const Target& target, const Scene& scene) {
  // When the caller wants no background, what is already in the device context stays visible
  // behind the items.
  if (!target.paintBackground) return;
  Painter p(target, scene);
  p.FillRect(target.rect.left, target.rect.top, target.rect.right, target.rect.bottom, p.BackgroundColor());
}

void RenderItem(const Target& target, const Scene& scene, const SceneItem& item) {
  Painter p(target, scene);
  // A chart fills the whole target rectangle, while a text item is placed inside it by its port
  // coordinates and sized relative to it.
  if (item.isChart) {
    ChartPainter(p, item.chart).Draw();
    return;
  }
  const DrawnText& t = item.text;
  Pt at = p.FromPort(t.x, t.y);
  COLORREF c = p.Mono() || target.whiteBackground ? RGB(0, 0, 0) : StandardColor(t.colour);
  p.Text(at.x, at.y, t.text, TextPixels(target.rect, t.size), false, c, t.align);
}

void RenderScene(const Target& target, const Scene& scene) {
  RenderBackground(target, scene);
  // Later items are painted over earlier ones, so the list order is the stacking order.
  for (const SceneItem& item : scene.items) RenderItem(target, scene, item);
}

}  // namespace chartsrv
