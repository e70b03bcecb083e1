// The chart of a graph window through the chart library: its port, the checks that decide
// whether the data fits the chart type (the error text drawn instead of a chart), the
// value texts made numbers with the user's separators, the chart calls, and the outputs:
// the window, a print fitted to the page (in colour or monochrome), the clipboard and
// picture files. Every draw is one complete chart definition; printing, copying and
// pictures take the chart the screen port holds.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/chartsrv/chartsrv.h"

namespace {

const double kOrigin = 0.0;
const double kPortExtent = 1000.0;
const double kPrintScale = 0.8;
const double kCentre = 0.5;
// Both the size at which FitTextSize measures a text and the largest it returns: error texts are
// shrunk, not enlarged.
const WORD kTextSize = 100;
const WORD kScreenPort = 0x1800;
// The monochrome print's port keeps its scene but does not draw into the window, which
// goes on showing the chart in colour.
const WORD kMonoPort = 0x1080;

// Backgrounds 0 to 6, 8 and 9 get colour 15; 7, which is the default background, and everything
// from 10 up get 0.
WORD ContrastColour(WORD background) {
  if (background <= 6) return 15;
  if (background == 7) return 0;
  if (background <= 9) return 15;
  return 0;
}

// A type without a title gives 0, and DrawError then draws nothing. A new chart type needs a case
// here before its data errors become visible.
UINT ErrorTitle(WORD type) {
  switch (type) {
    case GRF_PIE:
    case GRF_PIE3D:
      return IDS_GRF_PIEERROR;
    case GRF_BAR:
    case GRF_BAR3D:
      return IDS_GRF_BARERROR;
    case GRF_LINE:
      return IDS_GRF_LINEERROR;
    case GRF_LOGLINE:
      return IDS_GRF_LOGLINEERROR;
    case GRF_AREA:
      return IDS_GRF_AREAERROR;
    case GRF_HIGHLOW:
      return IDS_GRF_HIGHLOWERROR;
    default:
      return 0;
  }
}

// Turns the library's out-parameter calls into values. The result code is dropped, so a call that
// writes nothing yields 0, which callers have to allow for before dividing.
double Measured(int (*measure)(double*)) {
  double value = 0;
  measure(&value);
  return value;
}

// Measures at the text size set last, so ChartSetTextSize has to come first; the same holds for
// TextHeight.
double TextWidth(LPCSTR text) {
  double value = 0;
  ChartGetTextWidth(3, 0, text, &value);
  return value;
}

double TextHeight(LPCSTR text) {
  double value = 0;
  ChartGetTextHeight(3, 0, text, &value);
  return value;
}

// Keeps size 100 when the character height is at least the text's height, otherwise scales down.
// With p = 20, a = 40, b = 30, c = 60 and 10 characters, step is 4 and the size is 2 / 4 * 30 / 60
// * 100 = 25.
WORD FitTextSize(LPCSTR text, size_t length) {
  // Read before the size is set to 100, so it is the height at the size in force until then;
  // moving it below the next line changes the result.
  double p = Measured(ChartGetCharHeight);
  ChartSetTextSize(2, 0, kTextSize, 0);
  double a = TextHeight(text), b = TextWidth(text);
  if (p >= a || !length) return kTextSize;
  double c = Measured(ChartGetCharWidth);
  double n = static_cast<double>(length);
  double step = std::ceil(a / n);
  // Both are divisors below, and a measuring call that failed leaves 0.
  if (!(c > 0) || !(step > 0)) return kTextSize;
  double size = std::floor(std::floor(p / n) / step * b / c * 100.0);
  // Limited while still a double, since converting a value outside the range of a WORD is
  // undefined. A text longer than p gives 0 here and is raised to 1.
  return static_cast<WORD>(std::clamp(size, 1.0, static_cast<double>(kTextSize)));
}

// The error title of the chart type and the message, in the colour that stands out on the
// background; nothing without a title.
void DrawError(const GraphSettings* s, UINT messageId) {
  UINT titleId = ErrorTitle(s->chartType);
  if (!titleId) return;
  char title[128], message[128];
  GrfLoadString(titleId, title, sizeof title);
  GrfLoadString(messageId, message, sizeof message);
  if (!title[0] || !message[0]) return;
  // Both lines take the smaller of the two sizes, so they match and the longer one is not drawn
  // too large.
  WORD size = std::min(FitTextSize(title, std::strlen(title)), FitTextSize(message, std::strlen(message)));
  // FitTextSize leaves the size at 100. The chosen size must be set again before drawing, and
  // before the title's height is measured for the second line.
  ChartSetTextSize(2, 0, size, 0);
  double y = Measured(ChartGetPortExtent);
  WORD colour = ContrastColour(s->background);
  ChartDrawText(kOrigin, y, 3, 272, colour, title);
  // The message goes one line of the title below it.
  ChartDrawText(kOrigin, y - TextHeight(title), 3, 272, colour, message);
}

// The value texts of the selected columns as numbers for the chart, row by row; the
// smallest and the largest value come back.
BOOL SetChartData(const GraphSettings* s, const GraphColumnList* list, double* smallest, double* largest) {
  // Only selected columns enter, in list order, each filling one series. The result is FALSE when
  // a column has no values, its block is too small, or fewer columns are selected than `series`
  // says.
  WORD rows = s->rows, series = s->series;
  if (!rows || !series) return FALSE;
  std::vector<double> values;
  values.assign(static_cast<size_t>(rows) * series, 0.0);
  *smallest = DBL_MAX;
  *largest = DBL_MIN;
  WORD column = 0;
  for (WORD i = 0; i < list->count && column < series; ++i) {
    const GraphColumn& c = list->entries[i];
    if (!(c.flags & GRF_COLUMN_SELECTED)) continue;
    const char* texts = c.values ? static_cast<const char*>(GlobalLock(c.values)) : nullptr;
    // The whole block is checked once, so the row loop can step through the slots without a test
    // of its own. The cast makes the product unsigned 32-bit instead of a signed int, which two
    // WORDs could overflow.
    if (!texts || GlobalSize(c.values) < static_cast<DWORD>(c.slotWidth) * rows) {
      if (texts) GlobalUnlock(c.values);
      return FALSE;
    }
    for (WORD r = 0; r < rows; ++r) {
      double v = GrfTextToNumber(texts + static_cast<size_t>(r) * c.slotWidth, grfModule.thousands, grfModule.decimal,
                                 grfModule.currency);
      // One row's values lie side by side: with 3 series, row 2 of column 1 goes to index 2 * 3 +
      // 1 = 7.
      values[static_cast<size_t>(r) * series + column] = v;
      if (!(v > *smallest)) *smallest = v;
      if (!(v < *largest)) *largest = v;
    }
    GlobalUnlock(c.values);
    ++column;
  }
  // The settings promise more series than the list has selected; the unfilled columns would
  // otherwise be charted as zeros.
  if (column < series) return FALSE;
  return ChartSetData(rows, series, values.data()) == CHART_OK;
}

// Pointers to the `rows` value texts of entry `index`, locked while `texts` lives.
struct ColumnTexts {
  // A negative or too large index, a missing block and a block too small for the rows all leave
  // `texts` empty, which callers take as "no such texts".
  ColumnTexts(const GraphColumnList* list, SHORT index, WORD rows) {
    if (index < 0 || index >= static_cast<SHORT>(list->count)) return;
    const GraphColumn& c = list->entries[index];
    const char* p = c.values ? static_cast<const char*>(GlobalLock(c.values)) : nullptr;
    if (!p) return;
    // Noted before the size is checked, so that the destructor also unlocks a block that turns out
    // too small.
    block = c.values;
    if (GlobalSize(c.values) >= static_cast<DWORD>(c.slotWidth) * rows)
      for (WORD r = 0; r < rows; ++r) texts.push_back(p + static_cast<size_t>(r) * c.slotWidth);
  }
  ~ColumnTexts() {
    if (block) GlobalUnlock(block);
  }
  // These point into the locked block and end with this object. Do not copy the object: each
  // copy's destructor would unlock the block once more.
  std::vector<LPCSTR> texts;
  HGLOBAL block = nullptr;
};

// Names the rows, not the series. It serves the pies and the bar charts with a single series; a
// negative legendColumn means that no column was chosen.
void SetColumnLegends(const GraphSettings* s, const GraphColumnList* list) {
  if (s->legendColumn < 0 || !s->rows) return;
  ColumnTexts legends(list, s->legendColumn, s->rows);
  if (!legends.texts.empty()) ChartSetLegends(static_cast<WORD>(legends.texts.size()), legends.texts.data());
}

void SetSeriesLegends(const GraphSettings* s, const GraphColumnList* list) {
  std::vector<LPCSTR> aliases;
  // Walks the list in the same order as SetChartData, so the first alias belongs to the first
  // series and so on. Changing one loop means changing the other.
  for (WORD i = 0; i < list->count && aliases.size() < s->series; ++i)
    if (list->entries[i].flags & GRF_COLUMN_SELECTED) aliases.push_back(list->entries[i].alias);
  if (!aliases.empty()) ChartSetLegends(static_cast<WORD>(aliases.size()), aliases.data());
}

void SetStyles(WORD count, WORD style) {
  std::vector<WORD> styles(count, style);
  if (count) ChartSetSeriesStyles(count, styles.data());
}

// Library calls such as drawing and printing take no port argument and work on the selected one,
// so window outputs pass through here first. A negative number is no open port and is not handed
// to the library.
BOOL SelectPort(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  return s && s->port >= 0 && ChartSelectPort(s->port, 0) == CHART_OK;
}

// Runs `output` with the mouse captured and the wait cursor shown.
template <class Output>
BOOL Busy(HWND window, Output output) {
  // While the mouse is captured Windows sends no WM_SETCURSOR, so moving the mouse does not
  // replace the wait cursor.
  HWND capture = SetCapture(window);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  BOOL result = output();
  SetCursor(cursor);
  ReleaseCapture();
  // ReleaseCapture drops the capture altogether, so a different window that held it before gets it
  // back.
  if (capture && capture != window) SetCapture(capture);
  return result;
}

// The current port's chart printed on one page: its aspect kept, 80 % of the limiting
// printable side, centred.
BOOL PrintFitted() {
  // Once the print has started there is no early return, so each started print reaches
  // ChartEndPrint.
  if (ChartStartPrint("", "", 0) != CHART_OK) return FALSE;
  double w0 = 0, h0 = 0, pw = 0, ph = 0;
  ChartGetPageWidth(0, 1, &w0);
  ChartGetPageHeight(0, 1, &h0);
  ChartGetPrintWidth(1, &pw);
  ChartGetPrintHeight(1, &ph);
  // These values stay only when the width or height needed for the aspect is 0; the chart then
  // fills 80 % of both sides.
  double w = pw * kPrintScale, h = ph * kPrintScale;
  if (w0 > 0 && h0 > 0) {
    // The side with the smaller ratio limits. For a 1000 × 500 chart on 2000 × 3000 the ratios are
    // 2 and 6, so w = 1600 and h = 800, and centring gives left = 200 and top = 1100.
    if (pw / w0 > ph / h0) {
      h = kPrintScale * ph;
      w = h / h0 * w0;
    } else {
      w = kPrintScale * pw;
      h = w / w0 * h0;
    }
  }
  double left = (pw - w) * kCentre, top = (ph - h) * kCentre;
  ChartSetPrintViewport(left, top, left + w, top + h, 1, 4);
  ChartSetPrintOption(0, 1, 6);
  return ChartEndPrint() == CHART_OK;
}

// The screen and the monochrome port share this geometry and differ only in their flags, so a
// monochrome print keeps the proportions of the window. Callers take a negative result as failure.
int OpenPortOn(HWND window, WORD flags) {
  ChartExtent windowExtent{}, clientExtent{};
  ChartGetWindowExtent(window, &windowExtent);
  ChartGetClientExtent(window, &clientExtent);
  return ChartOpenPort(window, kOrigin, kOrigin, windowExtent, clientExtent, kPortExtent, flags, 3, "");
}

}  // namespace

// With '.' for thousands and ',' for decimals, "1.234,50" becomes "1234.50" and then 1234.5.
// `text` must not be null.
double GrfTextToNumber(const char* text, char thousands, char decimal, char currency) {
  std::string plain;
  for (const char* p = text; *p; ++p) {
    // Tested before the decimal character: if the settings give the same character for both, it is
    // dropped.
    if (thousands && *p == thousands) continue;
    if (currency && *p == currency) continue;
    plain += *p == decimal ? '.' : *p;
  }
  // Leading white space, an optional sign, digits with an optional fraction and exponent;
  // the number ends at the first character that does not fit.
  size_t at = 0;
  while (at < plain.size() && std::isspace(static_cast<unsigned char>(plain[at]))) ++at;
  bool negative = false;
  // The sign is taken off here because std::from_chars accepts no leading '+'; a minus is applied
  // again on return.
  if (at < plain.size() && (plain[at] == '+' || plain[at] == '-')) negative = plain[at++] == '-';
  size_t start = at, digits = 0;
  while (at < plain.size() && std::isdigit(static_cast<unsigned char>(plain[at]))) ++at, ++digits;
  if (at < plain.size() && plain[at] == '.') {
    ++at;
    while (at < plain.size() && std::isdigit(static_cast<unsigned char>(plain[at]))) ++at, ++digits;
  }
  // Counts digits on both sides of the point, so ".5" and "5." are numbers, while "-", "." and
  // plain words give 0.0.
  if (!digits) return 0.0;
  if (at < plain.size() && (plain[at] == 'e' || plain[at] == 'E')) {
    size_t e = at + 1;
    if (e < plain.size() && (plain[e] == '+' || plain[e] == '-')) ++e;
    // The exponent belongs to the number only if a digit follows: "12e3" is 12000, while "12e" and
    // "12e+" end before the letter and give 12.
    if (e < plain.size() && std::isdigit(static_cast<unsigned char>(plain[e]))) {
      at = e;
      while (at < plain.size() && std::isdigit(static_cast<unsigned char>(plain[at]))) ++at;
    }
  }
  double value = 0.0;
  // from_chars ignores the locale and knows only '.' as the decimal point, which is why the user's
  // sign was replaced above.
  auto [end, error] = std::from_chars(plain.data() + start, plain.data() + at, value);
  if (error == std::errc::result_out_of_range) value = end == plain.data() + start ? 0.0 : HUGE_VAL;
  return negative ? -value : value;
}

// Does not look for a port already open: its number would be overwritten and could no longer be
// closed, so call GrfClosePort first. On failure the settings stay as they were.
BOOL GrfOpenPort(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return FALSE;
  int port = OpenPortOn(window, kScreenPort);
  if (port < 0) return FALSE;
  s->port = static_cast<SHORT>(port);
  s->portWindow = ChartGetPortHandle(port);
  return TRUE;
}

void GrfClosePort(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s || s->port < 0) return;
  ChartClosePort(s->port);
  // Marks the port as closed, so a second call does nothing and SelectPort refuses the window from
  // now on.
  s->port = -1;
  s->portWindow = nullptr;
}

BOOL GrfPreparePort(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!SelectPort(window)) return FALSE;
  // Colours run from 0 to 15; a larger number in the settings is replaced for this drawing only
  // and stays in the settings.
  ChartSetPortAttr(s->background <= 15 ? s->background : GRF_DEFAULT_BACKGROUND);
  ChartClearPort(1);
  return TRUE;
}

void GrfRedraw(HWND window) {
  // Without an open port there is nothing to draw on. After this the port is already cleared, so a
  // window without a column list simply stays blank.
  if (!GrfPreparePort(window)) return;
  GraphSettings* s = GrfSettingsOf(window);
  GraphColumnList* list = GrfColumnListOf(window);
  Busy(window, [&] { return GrfDrawChart(s, list, 0); });
}

// Cheap checks on counts come first, then the values are handed over, and only then can their
// signs be judged. Because it passes data to the chart and may draw text, GrfDrawChart calls it
// inside its ChartBegin and ChartEnd.
BOOL GrfCheckData(GraphSettings* s, GraphColumnList* list, UINT* shown) {
  if (shown) *shown = 0;
  if (!list || !list->count) return FALSE;
  auto error = [&](UINT id) {
    if (shown) *shown = id;
    DrawError(s, id);
    return FALSE;
  };
  if (!list->numericCount) return error(IDS_GRF_NONUMERIC);
  // Neither rows nor series means nothing has been chosen or loaded yet, so no message is drawn;
  // `*shown` stays 0.
  if (!s->rows && !s->series) return FALSE;
  if (!s->series) return error(IDS_GRF_NOSELECTION);
  if (!s->rows) return error(IDS_GRF_NODATA);
  // Tested before SetChartData reserves room for the values. 950 rows of 4 series make exactly
  // 3800 and pass; 1000 rows make 4000 and are refused.
  if (static_cast<long>(s->rows) * s->series > GRF_MAXVALUES) return error(IDS_GRF_TOOMANY);
  WORD type = s->chartType;
  if (type == GRF_HIGHLOW && s->series != 3) return error(IDS_GRF_EXACTLYTHREE);
  if ((type == GRF_PIE || type == GRF_PIE3D) && s->series > 1) return error(IDS_GRF_ONLYONE);
  if ((type == GRF_LINE || type == GRF_LOGLINE || type == GRF_AREA) && s->rows <= 1) return error(IDS_GRF_TOOFEW);
  double smallest = 0, largest = 0;
  if (!SetChartData(s, list, &smallest, &largest)) return error(IDS_GRF_TRANSFERERROR);
  // Zero is allowed for pies and areas but not on the logarithmic line, as zero has no logarithm.
  if ((type == GRF_PIE || type == GRF_PIE3D || type == GRF_AREA) && smallest < 0) return error(IDS_GRF_NEGATIVE);
  if (type == GRF_LOGLINE && smallest <= 0) return error(IDS_GRF_NOTPOSITIVE);
  return TRUE;
}

// Having no columns counts as success, while data that does not fit gives FALSE with its error
// text already drawn. Every return after ChartBegin must call ChartEnd first, as each one here
// does.
BOOL GrfDrawChart(GraphSettings* s, GraphColumnList* list, WORD mode) {
  if (!s || !list || !list->count) return TRUE;
  ChartBegin();
  if (!GrfCheckData(s, list)) {
    ChartEnd();
    return FALSE;
  }
  // A working copy: the bits changed below apply to this drawing and are not written back to the
  // settings.
  WORD options = s->options;
  if (options & GRF_OPT_NOLABELS) {
    ChartSetAxisScale(2, 0, 0, kOrigin, kOrigin);
  } else if (s->labelColumn >= 0 && s->rows) {
    ColumnTexts labels(list, s->labelColumn, s->rows);
    if (!labels.texts.empty()) ChartSetLabels(static_cast<WORD>(labels.texts.size()), labels.texts.data());
  }
  ChartResetAxisScale(1, 0, 0, kOrigin, kOrigin);
  bool legend = !(options & GRF_OPT_NOLEGEND);
  switch (s->chartType) {
    case GRF_PIE:
    case GRF_PIE3D:
      if (legend) SetColumnLegends(s, list);
      break;
    case GRF_BAR:
    case GRF_BAR3D:
      if (legend) {
        // A single series has one name for all its bars, so the legend names the rows instead;
        // with several series it names these.
        if (s->series == 1)
          SetColumnLegends(s, list);
        else
          SetSeriesLegends(s, list);
      }
      options &= ~GRF_OPT_STANDARDBARS;
      if (options & GRF_OPT_BARSHORIZONTAL) options |= GRF_OPT_HORIZONTALFORM;
      break;
    case GRF_LINE:
    case GRF_LOGLINE:
      if (legend) SetSeriesLegends(s, list);
      if (options & GRF_OPT_LINES3D) SetStyles(s->series, 3);
      break;
    case GRF_AREA:
      if (legend) SetSeriesLegends(s, list);
      break;
    case GRF_HIGHLOW:
      if (options & GRF_OPT_THICK) SetStyles(s->series, 3);
      break;
    default:
      break;
  }
  if (s->title[0]) ChartSetTitle(s->title);
  if (s->xTitle[0]) ChartSetXTitle(s->xTitle);
  if (s->yTitle[0]) ChartSetYTitle(s->yTitle);
  for (WORD axis = 0; axis < 4; ++axis) ChartSetAxisOption(axis, 2, 0, 0);
  ChartResetAxisScale(1, 0, 0, kOrigin, kOrigin);
  // These bits are not passed on to the library. The default options 0x40C0 on a bar chart lose
  // 0x4000 in the case above and 0x00C0 here, so ChartDraw gets 0 apart from `mode`.
  options &= static_cast<WORD>(~(GRF_OPT_NOLABELS | GRF_OPT_NOLEGEND | GRF_OPT_3D));
  if (mode & GRF_OPT_MONO) {
    // The larger count gives an entry to each element, whether the chart tells its rows apart or
    // its series.
    WORD count = std::max(s->rows, s->series);
    if (!count) {
      ChartEnd();
      return FALSE;
    }
    std::vector<WORD> values(count, 0);
    ChartSetSeriesAttrs(count, values.data());
    // The same array serves twice: as zeros for the attributes, then as styles running 2, 3, 4, 5
    // and starting again at 2 for the fifth element.
    for (WORD i = 0; i < count; ++i) values[i] = static_cast<WORD>(i % 4 + 2);
    ChartSetSeriesStyles(count, values.data());
  }
  ChartDraw(s->chartType, static_cast<WORD>(options | mode), s->statistics);
  ChartEnd();
  return TRUE;
}

BOOL GrfPrint(HWND window) { return SelectPort(window) && PrintFitted(); }

// Uses a port of its own for one print and leaves the settings' port number alone, so the window's
// chart stays available for copying and saving.
BOOL GrfPrintMono(HWND window) {
  GraphSettings* s = GrfSettingsOf(window);
  if (!s) return FALSE;
  int port = OpenPortOn(window, kMonoPort);
  if (port < 0) return FALSE;
  // Each step runs only if the one before succeeded. Data that fails its check makes GrfDrawChart
  // answer FALSE, so the error text is not printed.
  BOOL printed = ChartSelectPort(port, 0) == CHART_OK && GrfDrawChart(s, GrfColumnListOf(window), GRF_OPT_MONO) &&
                 PrintFitted();
  ChartClosePort(port);
  // Hands the selection back to the screen port; without this the library would be left without
  // the window's port selected.
  if (s->port >= 0) ChartSelectPort(s->port, 0);
  return printed;
}

BOOL GrfCopyToClipboard(HWND window) {
  if (!SelectPort(window)) return FALSE;
  return Busy(window, [] { return ChartCopyToClipboard(0.0, 0.0, 0.0, 0.0, 3, 0) == CHART_OK; });
}

// Formats 0 and 3 share the metafile code and differ only in the placeable flag, so the two
// results must be passed on together.
void GrfPictureCode(DWORD format, WORD* code, WORD* flag) {
  *flag = 0;
  switch (format) {
    case 0:
      *code = CHART_PICTURE_METAFILE;
      break;
    case 1:
      *code = CHART_PICTURE_BMP;
      break;
    case 2:
      *code = CHART_PICTURE_PNG;
      break;
    case 3:
      *code = CHART_PICTURE_METAFILE;
      *flag = CHART_PICTURE_PLACEABLE;
      break;
    // Formats without a case of their own are passed as their number plus one: 4 becomes code 5.
    default:
      *code = static_cast<WORD>(format + 1);
      break;
  }
}

BOOL GrfSavePicture(HWND window, LPCSTR fileName) {
  GraphInstance* g = GrfInstanceOf(window);
  if (!g || !fileName || !fileName[0] || !SelectPort(window)) return FALSE;
  WORD code = 0, flag = 0;
  // The format comes from the window's instance and not from the file name's extension, so
  // pictureFormat must be set before the call.
  GrfPictureCode(g->pictureFormat, &code, &flag);
  return Busy(window, [&] { return ChartSaveToFile(0.0, 0.0, 0.0, 0.0, code, flag, fileName) == CHART_OK; });
}
