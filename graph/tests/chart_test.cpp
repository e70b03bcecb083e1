// What the chart of a graph is drawn from: value texts made numbers with the user's
// separators, the checks that decide between a chart and an error text (in the Part's
// order, at the limit of 3,800 values), the draw options the chart library is handed, and
// the picture format codes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/chartsrv/chartsrv.h"

// The test program's ChartDraw stands before the library's for the module's calls: it
// records what the module hands over and draws through the library's own.
namespace {
// A test sets this back to zero before a draw, so that a count of 1 stands for that draw alone.
struct HandedToChartDraw {
  int calls = 0;
  WORD type = 0, options = 0, statistics = 0;
} handed;
}  // namespace

// The arguments are noted before the library's function runs, so a draw that fails there is still
// on record.
extern "C" int ChartDraw(WORD type, WORD options, WORD statistics) {
  handed.calls++;
  handed.type = type;
  handed.options = options;
  handed.statistics = statistics;
  using Draw = int (*)(WORD, WORD, WORD);
  // RTLD_NEXT finds the next definition after the program's own; a plain lookup by name could
  // return this very function and recurse without end. Being static, the pointer is looked up
  // once, on the first call.
  static const Draw library = reinterpret_cast<Draw>(dlsym(RTLD_NEXT, "ChartDraw"));
  return library ? library(type, options, statistics) : CHART_ERR_STATE;
}

namespace {

TEST(GraphValues, TextsBecomeNumbersWithTheUsersSeparators) {
  // \x80 is the euro sign in code page 1252, and it may stand before or after the number. With '.'
  // and ',' the text "1.234,50" loses its point and becomes 1234.5. Reading stops where the number
  // ends: "7 Stück" gives 7, and "3e", an exponent without digits, gives 3. Text that starts with
  // no number gives 0, even "nan", which strtod would accept.
  struct Case {
    const char* text;
    char thousands, decimal, currency;
    double value;
  } cases[] = {
      {"1.234,50", '.', ',', '\x80', 1234.5},
      {"\x80 1.234,50", '.', ',', '\x80', 1234.5},
      {"12,5\x80", '.', ',', '\x80', 12.5},
      {"-0,05", '.', ',', '\x80', -0.05},
      {"  +2,5e2", '.', ',', '\x80', 250.0},
      {"1,234.50", ',', '.', '$', 1234.5},
      {"$12", ',', '.', '$', 12.0},
      {"abc", '.', ',', '\x80', 0.0},
      {"", '.', ',', '\x80', 0.0},
      {"7 Stück", '.', ',', '\x80', 7.0},
      {"3e", '.', ',', '\x80', 3.0},
      {"nan", '.', ',', '\x80', 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(GrfTextToNumber(c.text, c.thousands, c.decimal, c.currency), c.value);
  }
}

TEST(GraphPictures, FormatsOfTheSaveDialogBecomeTheChartLibrarysCodes) {
  // Format 3 shares the code of format 0 and differs only in the flag. The last two rows fit one
  // more than the format, cut to a WORD: 7 gives 8, and 0x1FFFF + 1 = 0x20000 leaves 0.
  struct Case {
    DWORD format;
    WORD code, flag;
  } cases[] = {{0, CHART_PICTURE_METAFILE, 0},
               {1, CHART_PICTURE_BMP, 0},
               {2, CHART_PICTURE_PNG, 0},
               {3, CHART_PICTURE_METAFILE, CHART_PICTURE_PLACEABLE},
               {7, 8, 0},
               {0x1FFFF, 0, 0}};
  for (const auto& c : cases) {
    // Both start at 99, so an output that GrfPictureCode leaves unwritten shows up as a mismatch.
    WORD code = 99, flag = 99;
    GrfPictureCode(c.format, &code, &flag);
    EXPECT_EQ(code, c.code) << c.format;
    EXPECT_EQ(flag, c.flag) << c.format;
  }
}

class GraphChecks : public ::testing::Test {
 protected:
  // Each step needs the one before: the port is opened on the window with the extents measured
  // from it, and then selected. A failed ASSERT ends the setup, and the test body does not run.
  void SetUp() override {
    ASSERT_EQ(ChartOpenSession("", ""), 0);
    window_ = CreateWindow("STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 420, 320, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ChartExtent we{}, ce{};
    ChartGetWindowExtent(window_, &we);
    ChartGetClientExtent(window_, &ce);
    port_ = ChartOpenPort(window_, 0, 0, we, ce, 1000.0, 0x1000, 3, "");
    ASSERT_GE(port_, 0);
    ASSERT_EQ(ChartSelectPort(port_, 0), 0);
    // The value texts of the tests, such as "1,5" and "-1.000,25", are written with these
    // separators.
    grfModule.thousands = '.';
    grfModule.decimal = ',';
    grfModule.currency = '\x80';
  }
  // Undoes the setup backwards: the port is closed while its window still exists, and the session
  // ends last.
  void TearDown() override {
    for (GraphColumnList* list : lists_) GrfFreeColumnList(list);
    ChartClosePort(port_);
    DestroyWindow(window_);
    ChartCloseSession();
  }

  // A list of `numeric` number columns (all selected) and one text column, each with
  // `rows` values; `value` gives the text of a row of a column.
  GraphColumnList* List(WORD numeric, WORD rows, const std::function<std::string(WORD, WORD)>& value) {
    // The extra entry is the text column. It comes last, so its index equals `numeric`.
    GraphColumnList* list = GrfAllocColumnList(static_cast<WORD>(numeric + 1));
    for (WORD i = 0; i <= numeric; ++i) {
      GraphColumn& c = list->entries[i];
      wsprintf(c.name, "C%d", i);
      std::strcpy(c.alias, c.name);
      c.kind = i < numeric ? GRF_KIND_NUMERIC : GRF_KIND_OTHER;
      c.flags = i < numeric ? GRF_COLUMN_SELECTED : 0;
      // A value takes 16 bytes, so row r starts at 16 * r, and lstrcpyn keeps at most 15
      // characters and the end mark.
      c.slotWidth = 16;
      // Without rows one slot is still allocated, because a movable block of 0 bytes cannot be
      // locked to a usable pointer.
      c.values = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16 * (rows ? rows : 1));
      char* p = static_cast<char*>(GlobalLock(c.values));
      for (WORD r = 0; r < rows; ++r) lstrcpyn(p + 16 * r, i < numeric ? value(r, i).c_str() : "Zeile", 16);
      GlobalUnlock(c.values);
    }
    list->numericCount = numeric;
    // The fixture owns the list from here on and frees it in TearDown; a test must not free it.
    lists_.push_back(list);
    return list;
  }

  UINT Check(WORD type, GraphColumnList* list, WORD rows, WORD series, BOOL* drawn) {
    GraphSettings s{};
    GrfSetDefaults(&s);
    s.chartType = type;
    s.rows = rows;
    s.series = series;
    // Starting from 0xFFFF, a case that expects 0 passes only if the check itself wrote 0.
    UINT shown = 0xFFFF;
    ChartBegin();
    *drawn = GrfCheckData(&s, list, &shown);
    ChartEnd();
    return shown;
  }

  HWND window_ = nullptr;
  int port_ = -1;
  std::vector<GraphColumnList*> lists_;
};

TEST_F(GraphChecks, TheDataDecidesBetweenAChartAndAnErrorText) {
  auto positive = [](WORD r, WORD c) { return std::to_string(r + c + 1) + ",5"; };
  auto withZero = [](WORD r, WORD) { return r == 3 ? std::string("0") : std::to_string(r + 1); };
  // Gives "0", "-1.000,25", "2", "3" and so on, so the negative value is in the second row and
  // also needs its thousands point removed.
  auto negative = [](WORD r, WORD) { return r == 1 ? std::string("-1.000,25") : std::to_string(r); };
  // The limit counts rows times series: 950 * 4 = 3,800 is drawn, 951 * 4 = 3,804 is not. "no
  // numbers" also has no series, yet gets the text for missing numbers, so that check comes first.
  // In "no series" both number columns are selected in the list; the count in the settings
  // decides.
  struct Case {
    const char* what;
    WORD type, numeric, rows, series;
    std::function<std::string(WORD, WORD)> value;
    BOOL drawn;
    UINT error;
  } cases[] = {
      {"950 rows of 4 series", GRF_BAR3D, 4, 950, 4, positive, TRUE, 0},
      {"951 rows of 4 series", GRF_BAR3D, 4, 951, 4, positive, FALSE, IDS_GRF_TOOMANY},
      {"no numbers", GRF_BAR3D, 0, 5, 0, positive, FALSE, IDS_GRF_NONUMERIC},
      {"no rows and no series", GRF_BAR3D, 2, 0, 0, positive, FALSE, 0},
      {"no series", GRF_BAR3D, 2, 5, 0, positive, FALSE, IDS_GRF_NOSELECTION},
      {"no rows", GRF_BAR3D, 2, 0, 2, positive, FALSE, IDS_GRF_NODATA},
      {"a pie of two series", GRF_PIE, 2, 5, 2, positive, FALSE, IDS_GRF_ONLYONE},
      {"a pie of one", GRF_PIE3D, 1, 5, 1, positive, TRUE, 0},
      {"high-low of two", GRF_HIGHLOW, 2, 5, 2, positive, FALSE, IDS_GRF_EXACTLYTHREE},
      {"high-low of three", GRF_HIGHLOW, 3, 5, 3, positive, TRUE, 0},
      {"a line of one row", GRF_LINE, 1, 1, 1, positive, FALSE, IDS_GRF_TOOFEW},
      {"an area of one row", GRF_AREA, 1, 1, 1, positive, FALSE, IDS_GRF_TOOFEW},
      {"a log-line with 0", GRF_LOGLINE, 1, 5, 1, withZero, FALSE, IDS_GRF_NOTPOSITIVE},
      {"a line with 0", GRF_LINE, 1, 5, 1, withZero, TRUE, 0},
      {"a pie with a negative value", GRF_PIE, 1, 5, 1, negative, FALSE, IDS_GRF_NEGATIVE},
      {"an area with a negative value", GRF_AREA, 1, 5, 1, negative, FALSE, IDS_GRF_NEGATIVE},
      {"bars with a negative value", GRF_BAR, 1, 5, 1, negative, TRUE, 0},
      {"more series than selected columns", GRF_BAR, 1, 5, 2, positive, FALSE, IDS_GRF_TRANSFERERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BOOL drawn = FALSE;
    EXPECT_EQ(Check(c.type, List(c.numeric, c.rows, c.value), c.rows, c.series, &drawn), c.error);
    EXPECT_EQ(drawn, c.drawn);
  }
  BOOL drawn = TRUE;
  // This list lacks even the text column that List adds. It goes into lists_ so that TearDown
  // frees it.
  lists_.push_back(GrfAllocColumnList(0));
  EXPECT_EQ(Check(GRF_BAR, lists_.back(), 0, 0, &drawn), 0u) << "an empty list says nothing";
  EXPECT_FALSE(drawn);
}

TEST_F(GraphChecks, BitsTheGraphKeepsForItselfNeverReachTheChartLibrary) {
  auto positive = [](WORD r, WORD c) { return std::to_string(r + c + 1); };
  // Bars turn 0xFFFF into 0xBF3E, which drops 0x40C1; lines turn it into 0xFF3E, which drops only
  // 0x00C1 and so keeps 0x4000. Bits can be added as well: horizontal bars gain
  // GRF_OPT_HORIZONTALFORM, and what `mode` holds is handed over although the stored options lack
  // it.
  struct Case {
    const char* what;
    WORD type, series, options, mode, handed;
  } cases[] = {
      {"3-D bars, every bit", GRF_BAR3D, 2, 0xFFFF, 0, 0xBF3E},
      {"bars: no labels, standard bars", GRF_BAR, 2, GRF_OPT_NOLABELS | GRF_OPT_STANDARDBARS, 0, 0},
      {"bars horizontal", GRF_BAR, 2, GRF_OPT_BARSHORIZONTAL, 0,
       GRF_OPT_BARSHORIZONTAL | GRF_OPT_HORIZONTALFORM},
      {"bars in monochrome", GRF_BAR3D, 1, GRF_OPT_STANDARDBARS | GRF_OPT_3D, GRF_OPT_MONO, GRF_OPT_MONO},
      {"lines keep 0x4000", GRF_LINE, 2, 0xFFFF, 0, 0xFF3E},
      {"3-D lines", GRF_LOGLINE, 1, GRF_OPT_LINES3D | GRF_OPT_NOLEGEND, 0, GRF_OPT_LINES3D},
      {"pie: only its own bits", GRF_PIE, 1, 0x40C1 | GRF_OPT_LEGENDCOLOR, 0, 0x4000 | GRF_OPT_LEGENDCOLOR},
      {"3-D pie without the 3-D bit", GRF_PIE3D, 1, GRF_OPT_3D, 0, 0},
      {"area in monochrome", GRF_AREA, 2, GRF_OPT_NOLABELS | GRF_OPT_NOLEGEND, GRF_OPT_MONO, GRF_OPT_MONO},
      {"high-low thick", GRF_HIGHLOW, 3, 0x00C1 | GRF_OPT_THICK, 0, GRF_OPT_THICK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphSettings s{};
    GrfSetDefaults(&s);
    s.chartType = c.type;
    s.rows = 5;
    s.series = c.series;
    s.options = c.options;
    s.statistics = CHART_STAT_MEAN;
    // List puts its text column right after the number columns, so the index c.series names that
    // column for both labels and legend.
    s.labelColumn = static_cast<SHORT>(c.series);
    s.legendColumn = static_cast<SHORT>(c.series);
    handed = {};
    EXPECT_TRUE(GrfDrawChart(&s, List(c.series, 5, positive), c.mode));
    // Fatal, because the expectations below read the record, which would hold only zeros if no
    // call had arrived.
    ASSERT_EQ(handed.calls, 1) << "the module's chart call went past the recorder";
    EXPECT_EQ(handed.type, c.type);
    EXPECT_EQ(handed.options, c.handed) << std::hex << handed.options;
    EXPECT_EQ(handed.statistics, CHART_STAT_MEAN);
    EXPECT_EQ(s.options, c.options) << "the stored options stay as the user set them";
  }
}

}  // namespace
