// The session, its ports, the chart definition between ChartBegin and ChartEnd and the
// text calls. A port draws into its window as the calls arrive and keeps its scene, so
// printing, copying and saving show what the window shows.
#include "platform/chartsrv/chart_session.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/win/exports.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace chartsrv {

namespace {

// Holds the chart library's state in one record: a nesting count, a fixed table of ports, the
// number of the selected port and a single definition being filled. The setters copy the caller's
// data into that definition. ChartDraw copies the definition into the selected port's scene and
// then renders the stored item, and ChartDrawText does the same for a text without needing a
// definition. Callers open a session, open a port, select it, begin, set, draw and end. Calls that
// act on the selected port check for the session first, then the port, and answer with the first
// that fails.
struct Session {
  int opens = 0;
  Port ports[CHART_MAX_PORTS];
  // Index into ports, or -1 for none; PortAt turns -1 into null, so no caller tests for it
  // separately.
  int current = -1;
  bool defining = false;
  ChartDefinition def;
  // A percentage that belongs to the session, not to a port: it applies to measuring and to texts
  // drawn later, whichever port is selected.
  int textSize = 100;
};
Session g;

// Null for a number outside the table and for a slot that is closed, so a stale port number is
// refused until ChartOpenPort hands out that slot again.
Port* PortAt(int n) {
  if (n < 0 || n >= CHART_MAX_PORTS || !g.ports[n].open) return nullptr;
  return &g.ports[n];
}

// Building a std::string from a null pointer is undefined, so null becomes an empty text here.
std::string Text(LPCSTR s) { return s ? s : ""; }

// A null array gives an empty list whatever the count. A null entry becomes an empty text instead
// of being dropped, so later texts keep their index.
std::vector<std::string> Texts(WORD count, const LPCSTR* texts) {
  std::vector<std::string> out;
  if (!texts) return out;
  for (WORD i = 0; i < count; ++i) out.push_back(Text(texts[i]));
  return out;
}

// Draws an item the port just took into its window.
void Show(Port& port, const SceneItem& item) {
  // A port without the window flag, or whose window is gone, skips only the painting: the item is
  // already in the scene and the calling function still answers CHART_OK.
  if (!(port.flags & CHART_PORT_WINDOW) || !IsWindow(port.window)) return;
  HDC dc = GetDC(port.window);
  RenderItem(WindowTarget(port, dc), port.scene, item);
  ReleaseDC(port.window, dc);
}

// Text measuring at the current size, in port units.
struct Measure {
  // Holds the window's DC and a font made for the current text size for as long as the object
  // lives. The casts to SHORT keep their value because ChartOpenPort refuses client sizes above
  // 32767.
  explicit Measure(const Port& port) : port_(port), dc_(GetDC(port.window)) {
    RECT r{0, 0, static_cast<SHORT>(port.client.cx), static_cast<SHORT>(port.client.cy)};
    font_ = CreateChartFont(TextPixels(r, g.textSize), false);
    old_ = SelectObject(dc_, font_);
    GetTextMetrics(dc_, &tm_);
  }
  ~Measure() {
    // The old font goes back first: GDI does not delete a font that is still selected into a DC,
    // and the DC must be released last.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    ReleaseDC(port_.window, dc_);
  }
  // One factor serves widths and heights because port units are square. With an extent of 1000 on
  // a client 500 pixels wide, 20 pixels are 40 units. ChartOpenPort refuses a width of 0, so the
  // division holds.
  double Units(double pixels) const { return pixels * port_.extent / port_.client.cx; }
  double CharHeight() const { return Units(tm_.tmHeight); }
  double CharWidth() const { return Units(tm_.tmAveCharWidth); }
  // The widest line counts, each measured on its own. For "High\nLow" the first pass has n = 4 and
  // moves p by 5, past the newline, to "Low"; an empty line measures nothing.
  double Width(const char* text) const {
    double widest = 0;
    for (const char* p = text; *p;) {
      const char* e = std::strchr(p, '\n');
      int n = e ? static_cast<int>(e - p) : static_cast<int>(std::strlen(p));
      SIZE sz{};
      if (n) GetTextExtentPoint(dc_, p, n, &sz);
      widest = std::max<double>(widest, sz.cx);
      p += n + (e ? 1 : 0);
    }
    return Units(widest);
  }
  // Every newline adds a line, a trailing one too: "High\n" is two lines high, though Width sees
  // only one with any width.
  double Height(const char* text) const {
    int lines = 1;
    for (const char* p = text; *p; ++p) lines += *p == '\n';
    return Units(static_cast<double>(tm_.tmHeight) * lines);
  }

 private:
  const Port& port_;
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
  TEXTMETRIC tm_{};
};

// The numbering has gaps: 5, 9 and 10, like 0 and anything above 11, are refused before a scene
// item is made.
bool KnownType(WORD type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 8: case 11: return true;
    default: return false;
  }
}

}  // namespace

Port* CurrentPort() { return g.opens > 0 ? PortAt(g.current) : nullptr; }
bool SessionOpen() { return g.opens > 0; }

// Uses the client size given when the port was opened, not the window's size now, so drawing and
// measuring share one scale. The DC stays the caller's to release.
Target WindowTarget(const Port& port, HDC dc) {
  Target t;
  t.dc = dc;
  t.rect = RECT{0, 0, static_cast<SHORT>(port.client.cx), static_cast<SHORT>(port.client.cy)};
  t.extent = port.extent;
  t.originX = port.originX;
  t.originY = port.originY;
  t.mono = (port.flags & CHART_PORT_MONO) != 0;
  return t;
}

}  // namespace chartsrv

using namespace chartsrv;

extern "C" {

// Only the first open resets the selection, the definition state and the text size; a nested open
// leaves the ports and their scenes alone. The number separators are set on every open, nested
// ones too.
int ChartOpenSession(LPCSTR application, LPCSTR numbers) {
  if (g.opens++ == 0) {
    g.current = -1;
    g.defining = false;
    g.textSize = 100;
  }
  if (numbers && std::strcmp(numbers, "C") == 0) {
    SetNumberSeparators('.', 0);
  } else {
    // Only the first character of each setting is used. An empty sThousand gives 0, the same value
    // the "C" branch passes for the thousands separator.
    char dec[4] = ".", thou[4] = "";
    GetProfileString("intl", "sDecimal", ".", dec, sizeof dec);
    GetProfileString("intl", "sThousand", "", thou, sizeof thou);
    SetNumberSeparators(dec[0], thou[0]);
  }
  return CHART_OK;
}

void ChartCloseSession(void) {
  // A close without an open is ignored, so the count never falls below 0. After two opens, the
  // first close only lowers the count to 1 and the second goes on to empty the ports.
  if (g.opens == 0 || --g.opens > 0) return;
  for (Port& p : g.ports) p = Port{};
  g.current = -1;
  g.defining = false;
}

// The outer size, frame included. GetWindowRect answers in screen coordinates, so the size comes
// from the differences, not from right and bottom alone.
int ChartGetWindowExtent(HWND window, ChartExtent* out) {
  RECT r;
  if (!out || !IsWindow(window)) return CHART_ERR_ARGUMENT;
  GetWindowRect(window, &r);
  *out = ChartExtent{r.right - r.left, r.bottom - r.top};
  return CHART_OK;
}

int ChartGetClientExtent(HWND window, ChartExtent* out) {
  RECT r;
  if (!out || !IsWindow(window)) return CHART_ERR_ARGUMENT;
  GetClientRect(window, &r);
  *out = ChartExtent{r.right - r.left, r.bottom - r.top};
  return CHART_OK;
}

int ChartOpenPort(HWND window, double left, double bottom, ChartExtent windowExtent, ChartExtent clientExtent,
                  double extent, WORD flags, WORD font, LPCSTR name) {
  if (!SessionOpen()) return -1;
  // Writing !(extent > 0) also refuses NaN, which fails every comparison; isfinite then refuses
  // infinity.
  if (!IsWindow(window) || clientExtent.cx <= 0 || clientExtent.cy <= 0 || clientExtent.cx > 32767 ||
      clientExtent.cy > 32767 || !(extent > 0) || !std::isfinite(extent))
    return -2;
  // Takes the lowest free slot, so a closed port's number is used again. The new port is not
  // selected; that takes a ChartSelectPort.
  for (int n = 0; n < CHART_MAX_PORTS; ++n) {
    if (g.ports[n].open) continue;
    Port& p = g.ports[n];
    p = Port{};
    p.open = true;
    p.window = window;
    p.client = clientExtent;
    p.extent = extent;
    p.originX = std::isfinite(left) ? left : 0;
    p.originY = std::isfinite(bottom) ? bottom : 0;
    p.flags = flags;
    p.scene.mono = (flags & CHART_PORT_MONO) != 0;
    return n;
  }
  return -3;
}

HWND ChartGetPortHandle(int port) {
  Port* p = SessionOpen() ? PortAt(port) : nullptr;
  return p ? p->window : nullptr;
}

int ChartClosePort(int port) {
  if (!SessionOpen()) return CHART_ERR_NOSESSION;
  Port* p = PortAt(port);
  if (!p) return CHART_ERR_NOPORT;
  *p = Port{};
  // The comma keeps both assignments under the if: closing the current port also ends the
  // definition under way, while closing another port leaves both untouched.
  if (g.current == port) g.current = -1, g.defining = false;
  return CHART_OK;
}

// A definition under way survives a change of port, since it belongs to the session; ChartDraw
// then adds to the port selected at that moment.
int ChartSelectPort(int port, WORD) {
  if (!SessionOpen()) return CHART_ERR_NOSESSION;
  if (!PortAt(port)) return CHART_ERR_NOPORT;
  g.current = port;
  return CHART_OK;
}

// Only stores the colour in the scene. The window is not repainted until a call such as
// ChartClearPort with erase set.
int ChartSetPortAttr(WORD background) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (background > 15) return CHART_ERR_ARGUMENT;
  p->scene.background = background;
  return CHART_OK;
}

int ChartClearPort(WORD erase) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  // The items go whether or not erase is set, but the background colour stays. With erase 0 the
  // window keeps showing the old picture.
  p->scene.items.clear();
  if (erase && (p->flags & CHART_PORT_WINDOW) && IsWindow(p->window)) {
    HDC dc = GetDC(p->window);
    RenderBackground(WindowTarget(*p, dc), p->scene);
    ReleaseDC(p->window, dc);
  }
  return CHART_OK;
}

// Starts from defaults each time, so nothing set for an earlier chart carries over, even if that
// one was never ended.
int ChartBegin(void) {
  if (!CurrentPort()) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  g.def = ChartDefinition{};
  g.defining = true;
  return CHART_OK;
}

int ChartEnd(void) {
  // No port check is needed: closing the current port or the last session already clears this
  // flag.
  if (!g.defining) return CHART_ERR_STATE;
  g.defining = false;
  g.def = ChartDefinition{};
  return CHART_OK;
}

// The definition calls share their checks.
#define CHART_DEFINING()                                   \
  do {                                                     \
    if (!CurrentPort()) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION; \
    if (!g.defining) return CHART_ERR_STATE;               \
  } while (0)

int ChartSetData(WORD rows, WORD series, const double* values) {
  CHART_DEFINING();
  if ((rows || series) && !values) return CHART_ERR_ARGUMENT;
  g.def.rows = rows;
  g.def.series = series;
  // WORD operands would multiply as int, and 50000 rows of 50000 series exceed its range; the cast
  // makes the product a size_t. If either count is 0 the product is 0 and the values are emptied.
  g.def.values.assign(values, values + static_cast<size_t>(rows) * series);
  return CHART_OK;
}

int ChartSetLabels(WORD count, const LPCSTR* texts) {
  CHART_DEFINING();
  g.def.labels = Texts(count, texts);
  return CHART_OK;
}

int ChartSetLegends(WORD count, const LPCSTR* texts) {
  CHART_DEFINING();
  g.def.legends = Texts(count, texts);
  return CHART_OK;
}

int ChartSetTitle(LPCSTR text) {
  CHART_DEFINING();
  g.def.title = Text(text);
  return CHART_OK;
}

int ChartSetXTitle(LPCSTR text) {
  CHART_DEFINING();
  g.def.xTitle = Text(text);
  return CHART_OK;
}

int ChartSetYTitle(LPCSTR text) {
  CHART_DEFINING();
  g.def.yTitle = Text(text);
  return CHART_OK;
}

int ChartSetAxisScale(WORD axis, WORD mode, WORD, double minimum, double maximum) {
  CHART_DEFINING();
  if (axis > 3 || mode > 1) return CHART_ERR_ARGUMENT;
  AxisSetting& a = g.def.axes[axis];
  // The two modes are independent: hiding the labels leaves a fixed range in force and ignores
  // minimum and maximum, and fixing a range does not bring hidden labels back.
  if (mode == 0) {
    a.labels = false;
  } else {
    if (!(minimum < maximum) || !std::isfinite(minimum) || !std::isfinite(maximum)) return CHART_ERR_ARGUMENT;
    a.fixed = true;
    a.minimum = minimum;
    a.maximum = maximum;
  }
  return CHART_OK;
}

// Undoes both modes of ChartSetAxisScale at once. The old limits stay stored but fixed is false,
// and the line option is not touched.
int ChartResetAxisScale(WORD axis, WORD, WORD, double, double) {
  CHART_DEFINING();
  if (axis > 3) return CHART_ERR_ARGUMENT;
  AxisSetting& a = g.def.axes[axis];
  a.labels = true;
  a.fixed = false;
  return CHART_OK;
}

int ChartSetAxisOption(WORD axis, WORD option, WORD, WORD) {
  CHART_DEFINING();
  if (axis > 3 || option > 2) return CHART_ERR_ARGUMENT;
  g.def.axes[axis].line = option;
  return CHART_OK;
}

int ChartSetSeriesAttrs(WORD count, const WORD* attrs) {
  CHART_DEFINING();
  if (count && !attrs) return CHART_ERR_ARGUMENT;
  g.def.attrs.assign(attrs, attrs + count);
  return CHART_OK;
}

int ChartSetSeriesStyles(WORD count, const WORD* styles) {
  CHART_DEFINING();
  if (count && !styles) return CHART_ERR_ARGUMENT;
  g.def.styles.assign(styles, styles + count);
  return CHART_OK;
}

int ChartDraw(WORD type, WORD options, WORD statistics) {
  CHART_DEFINING();
  if (!KnownType(type) || g.def.rows == 0 || g.def.series == 0) return CHART_ERR_ARGUMENT;
  if (type == 11 && g.def.series < 3) return CHART_ERR_ARGUMENT;
  Port& port = *CurrentPort();
  SceneItem item;
  item.isChart = true;
  // A copy, not a move, so the definition stays whole and can be drawn again, say with another
  // type, before ChartEnd.
  item.chart.def = g.def;
  item.chart.type = type;
  item.chart.options = options;
  item.chart.statistics = statistics;
  port.scene.items.push_back(std::move(item));
  // Draws the stored item, not the local one, which push_back has just moved from.
  Show(port, port.scene.items.back());
  return CHART_OK;
}

#undef CHART_DEFINING

int ChartGetCharHeight(double* out) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (!out) return CHART_ERR_ARGUMENT;
  *out = Measure(*p).CharHeight();
  return CHART_OK;
}

int ChartGetCharWidth(double* out) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (!out) return CHART_ERR_ARGUMENT;
  *out = Measure(*p).CharWidth();
  return CHART_OK;
}

int ChartGetPortExtent(double* out) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  // The extent is a double, so no integer division cuts the ratio: an extent of 1000 on a client
  // of 600 by 300 gives 500, and an originY of 50 raises that to 550.
  if (!out) return CHART_ERR_ARGUMENT;
  *out = p->extent * p->client.cy / p->client.cx + p->originY;
  return CHART_OK;
}

// Needs a session but no port. Texts already in a scene keep the size they were drawn with.
int ChartSetTextSize(WORD, WORD, WORD size, WORD) {
  if (!SessionOpen()) return CHART_ERR_NOSESSION;
  if (size == 0 || size > 10000) return CHART_ERR_ARGUMENT;
  g.textSize = size;
  return CHART_OK;
}

int ChartGetTextWidth(WORD, WORD, LPCSTR text, double* out) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (!out || !text) return CHART_ERR_ARGUMENT;
  *out = Measure(*p).Width(text);
  return CHART_OK;
}

int ChartGetTextHeight(WORD, WORD, LPCSTR text, double* out) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (!out || !text) return CHART_ERR_ARGUMENT;
  *out = Measure(*p).Height(text);
  return CHART_OK;
}

int ChartDrawText(double x, double y, WORD, WORD align, WORD colour, LPCSTR text) {
  Port* p = CurrentPort();
  if (!p) return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION;
  if (!text || colour > 15 || !std::isfinite(x) || !std::isfinite(y)) return CHART_ERR_ARGUMENT;
  SceneItem item;
  // The text size is stored with the item, so a later ChartSetTextSize does not change this text
  // when the scene is rendered again.
  item.text = DrawnText{x, y, align, colour, g.textSize, text};
  p->scene.items.push_back(std::move(item));
  Show(*p, p->scene.items.back());
  return CHART_OK;
}

}  // extern "C"

// One list for the whole chart interface: the print, clipboard and picture calls stand here beside
// the session and drawing calls.
ORVEK_EXPORTS(
    ORVEK_EXPORT(ChartOpenSession) ORVEK_EXPORT(ChartCloseSession) ORVEK_EXPORT(ChartGetWindowExtent)
    ORVEK_EXPORT(ChartGetClientExtent) ORVEK_EXPORT(ChartOpenPort) ORVEK_EXPORT(ChartGetPortHandle)
    ORVEK_EXPORT(ChartClosePort) ORVEK_EXPORT(ChartSelectPort) ORVEK_EXPORT(ChartSetPortAttr)
    ORVEK_EXPORT(ChartClearPort) ORVEK_EXPORT(ChartBegin) ORVEK_EXPORT(ChartEnd) ORVEK_EXPORT(ChartSetData)
    ORVEK_EXPORT(ChartSetLabels) ORVEK_EXPORT(ChartSetLegends) ORVEK_EXPORT(ChartSetTitle)
    ORVEK_EXPORT(ChartSetXTitle) ORVEK_EXPORT(ChartSetYTitle) ORVEK_EXPORT(ChartSetAxisScale)
    ORVEK_EXPORT(ChartResetAxisScale) ORVEK_EXPORT(ChartSetAxisOption) ORVEK_EXPORT(ChartSetSeriesAttrs)
    ORVEK_EXPORT(ChartSetSeriesStyles) ORVEK_EXPORT(ChartDraw) ORVEK_EXPORT(ChartGetCharHeight)
    ORVEK_EXPORT(ChartGetCharWidth) ORVEK_EXPORT(ChartGetPortExtent) ORVEK_EXPORT(ChartSetTextSize)
    ORVEK_EXPORT(ChartGetTextWidth) ORVEK_EXPORT(ChartGetTextHeight) ORVEK_EXPORT(ChartDrawText)
    ORVEK_EXPORT(ChartStartPrint) ORVEK_EXPORT(ChartGetPageWidth) ORVEK_EXPORT(ChartGetPageHeight)
    ORVEK_EXPORT(ChartGetPrintWidth) ORVEK_EXPORT(ChartGetPrintHeight) ORVEK_EXPORT(ChartSetPrintViewport)
    ORVEK_EXPORT(ChartSetPrintOption) ORVEK_EXPORT(ChartEndPrint) ORVEK_EXPORT(ChartCopyToClipboard)
    ORVEK_EXPORT(ChartSaveToFile))
