// The status line repaints only the boxes whose text or place changed, and nothing when a
// change leaves every text as it was; whatever it repainted, the line shows what a
// repaint of the whole line shows. A box is repainted at most once a display frame: a
// change after a quiet frame shows at once, changes within a frame wait for its end, and
// the last of them is what the line then shows. The line runs on the virtual clock, so
// that a frame passes only when a test says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/kernel/tests/kernel_fixture.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;

constexpr uint32_t kMarker = 0x00FF00;  // a colour the status line never paints
constexpr DWORD kFrameMs = 16;           // a box's shortest time between two repaints

std::vector<uint32_t> Pixels(HWND hwnd) { return orvek_test::ClientImage(hwnd).pixels; }

class StatusLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ktest::UseTestEnvironment(); }
  void SetUp() override {
    au::UseVirtualClock();
    frame = appkrn::CreateFrame(SW_SHOWNORMAL);
    ASSERT_NE(frame, nullptr);
    MoveWindow(frame, 0, 0, 640, 300, TRUE);
    status = appkrn::StatusLine();
    ASSERT_NE(status, nullptr);
    STATHANDLECONTROLS(frame, STAT_HIDE, STATIND_ALL, 0, 0);
    Settle();
  }
  void TearDown() override {
    if (IsWindow(frame)) SendMessage(frame, WM_CLOSE, 0, 0);
    au::UseRealClock();
  }
  // What is queued runs and a frame passes: every change waiting for it is painted.
  void Settle() {
    au::RunUntilIdle();
    au::AdvanceClock(kFrameMs);
  }
  std::vector<uint32_t> ExpectShowsAfresh() {
    std::vector<uint32_t> shown = Pixels(status), afresh = Afresh();
    EXPECT_EQ(shown.size(), afresh.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size() && i < afresh.size(); ++i) differing += shown[i] != afresh[i];
    EXPECT_EQ(differing, 0u) << "pixels differing from a whole repaint";
    return afresh;
  }
  // The line as a repaint of all of it shows it.
  std::vector<uint32_t> Afresh() {
    InvalidateRect(status, nullptr, TRUE);
    UpdateWindow(status);
    return Pixels(status);
  }
  // Paints the marker over the whole line without asking the line to repaint.
  void Mark() {
    HDC dc = GetDC(status);
    RECT rc;
    GetClientRect(status, &rc);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0xFF, 0));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    ReleaseDC(status, dc);
  }
  // The smallest rectangle holding every pixel the line repainted since Mark.
  RECT Repainted() {
    RECT rc;
    GetClientRect(status, &rc);
    RECT area{rc.right, rc.bottom, 0, 0};
    std::vector<uint32_t> pixels = Pixels(status);
    for (int y = 0; y < rc.bottom; ++y)
      for (int x = 0; x < rc.right; ++x)
        if (pixels[static_cast<size_t>(y) * rc.right + x] != kMarker) {
          area.left = std::min<LONG>(area.left, x);
          area.top = std::min<LONG>(area.top, y);
          area.right = std::max<LONG>(area.right, x + 1);
          area.bottom = std::max<LONG>(area.bottom, y + 1);
        }
    return area;
  }
  // Width of the box showing `text`: the text and four pixels either side.
  int BoxWidth(const std::string& text) {
    HDC dc = GetDC(status);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SIZE size{};
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(status, dc);
    return size.cx + 8;
  }
  HWND frame = nullptr;
  HWND status = nullptr;
};

TEST_F(StatusLine, ShowsAfterEveryChangeWhatARepaintOfTheWholeLineShows) {
  struct Step {
    const char* what;
    WORD operation, mask;
    LONG a, b;
  } steps[] = {
      {"rows counted", STAT_ROWMODE, 0, 1, 7},
      {"rows box shown", STAT_SHOW, STATIND_ROWS, 0, 0},
      {"fetching shown to its right", STAT_SHOW, STATIND_BACKFETCH, 0, 0},
      {"count grows a digit", STAT_VALUES, 0, 0, 12345},
      {"out of date shown at the end", STAT_SHOW, STATIND_OUTOFDATE, 0, 0},
      {"fetching hidden: the rows box moves right", STAT_HIDE, STATIND_BACKFETCH, 0, 0},
      {"row of rows", STAT_ROWMODE, 3, 0, 0},
      {"position", STAT_VALUES, 0, 4, 12},
      {"another position, the box as wide", STAT_VALUES, 0, 9, 12},
      {"count shrinks", STAT_VALUES, 0, 4, 5},
      {"all hidden", STAT_HIDE, STATIND_ALL, 0, 0},
  };
  // A text long enough to run under the boxes: a box repainted alone draws it again.
  STRGWRITESTATUSANDCLEAR(frame, std::string(120, 'W').c_str(), 0);
  au::RunUntilIdle();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    STATHANDLECONTROLS(frame, s.operation, s.mask, s.a, s.b);
    Settle();
    ExpectShowsAfresh();
  }
}

TEST_F(StatusLine, TheRowDisplaySaysWhatTheRowModeAndValuesAre) {
  struct Case {
    LONG mode, a, b;
    const char* text;  // the kernel's texts are Windows-1252
  } cases[] = {
      {1, 0, 12345, "Zeilen werden gez\xE4hlt: 12345"},
      {2, 0, 7, "7 Zeilen"},
      {2, 0, 2147483647, "2147483647 Zeilen"},
      {3, -1, 12, "Zeile - von 12"},
      {3, 4, 12, "Zeile 4 von 12"},
      {3, 0, 0, "Zeile 0 von 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, c.mode, 0);
    STATHANDLECONTROLS(frame, STAT_VALUES, 0, c.a, c.b);
    EXPECT_EQ(appkrn::StatusIndicatorText(STATIND_ROWS), c.text);
  }
}

// The row texts come from the resources and are filled in without a formatter: only the
// two numbers go in; any other conversion stays as written and a note names the text.
TEST(RowText, FillsInItsNumbersAndShowsAnyOtherConversionAsWritten) {
  struct Case {
    const char* text;
    long first, second;
    const char* shown;
    bool noted;
  } cases[] = {
      {"Zeile %ld von %ld", 4, 12, "Zeile 4 von 12", false},
      {"%d Zeilen, %i", -3, 2147483647, "-3 Zeilen, 2147483647", false},
      {"%ld%%", 50, 0, "50%", false},
      {"%s Zeilen", 7, 0, "%s Zeilen", true},
      {"%5ld %lu %ld", 7, 8, "%5ld %lu 7", true},
      {"%ld %ld %ld", 1, 2, "1 2 %ld", true},
      {"ends in %", 1, 0, "ends in %", true},
      {"ends in %l", 1, 0, "ends in %l", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t notes = appkrn::LogNotes().size();
    appkrn::RowText t = appkrn::MakeRowText(c.text);
    EXPECT_EQ(appkrn::LogNotes().size(), notes + (c.noted ? 1 : 0));
    std::string out = "left from before";
    appkrn::FormRowText(out, t, c.first, c.second);
    EXPECT_EQ(out, c.shown);
  }
  // As long as the kernel's 80-byte buffer holds, wherever the cut falls.
  std::string words(76, 'x');
  for (const char* tail : {"%ld", "%ld tail"}) {
    std::string out;
    appkrn::FormRowText(out, appkrn::MakeRowText((words + tail).c_str()), 123456, 0);
    EXPECT_EQ(out, (words + "123456 tail").substr(0, 79));
  }
}

TEST_F(StatusLine, RepaintsOnlyTheBoxWhoseTextChanged) {
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 9);
  STATHANDLECONTROLS(frame, STAT_SHOW, STATIND_ROWS | STATIND_OUTOFDATE, 0, 0);
  Settle();
  std::string before = appkrn::StatusIndicatorText(STATIND_ROWS);

  // The same values again (twice a row, as a fetch reports them): nothing is drawn.
  Mark();
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 9);
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 9);
  Settle();
  RECT none = Repainted();
  EXPECT_TRUE(IsRectEmpty(&none)) << none.left << ".." << none.right;

  // A new count: its box, old width or new, and not the indicator beside it.
  Mark();
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 1000);
  Settle();
  std::string after = appkrn::StatusIndicatorText(STATIND_ROWS);
  ASSERT_NE(before, after);
  RECT rc;
  GetClientRect(status, &rc);
  int boxRight = rc.right - 4 - BoxWidth(appkrn::StatusIndicatorText(STATIND_OUTOFDATE)) - 4;
  int boxLeft = boxRight - std::max(BoxWidth(before), BoxWidth(after));
  RECT area = Repainted();
  EXPECT_FALSE(IsRectEmpty(&area));
  EXPECT_GE(area.left, boxLeft);
  EXPECT_LE(area.right, boxRight);
}

// A row counter ticking repaints the digits that changed, not its words: each count as a
// whole repaint shows it, the area no wider than the changed digits and their margins.
TEST_F(StatusLine, ACounterRepaintsItsChangedDigitsAsAWholeRepaintShowsThem) {
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 12340);
  STATHANDLECONTROLS(frame, STAT_SHOW, STATIND_ROWS | STATIND_BACKFETCH, 0, 0);
  Settle();
  struct Step {
    LONG rows;
    int digitsChanged;  // 0: the text changes width, the box is laid out again
  } steps[] = {{12345, 1}, {12350, 2}, {12355, 1}, {12400, 3}, {13000, 4}, {99995, 5}, {100000, 0}, {100005, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rows);
    STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, step.rows);
    Settle();
    ExpectShowsAfresh();
  }
  // The same counts again, each over a marked line: what was drawn on it.
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 12340);
  Settle();
  int digit = BoxWidth("0") - BoxWidth("");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rows);
    Mark();
    STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, step.rows);
    Settle();
    RECT area = Repainted();
    EXPECT_FALSE(IsRectEmpty(&area));
    if (step.digitsChanged) {
      EXPECT_LE(area.right - area.left, step.digitsChanged * digit + 2 * 3);
    }
  }
}

TEST_F(StatusLine, PaintsAChangeAfterAQuietFrameAtOnceAndTheLastOfAFramesChangesAtItsEnd) {
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 5);
  STATHANDLECONTROLS(frame, STAT_SHOW, STATIND_ROWS | STATIND_BACKFETCH, 0, 0);
  Settle();
  std::vector<uint32_t> at5 = ExpectShowsAfresh();

  // A frame after the last repaint: the new count shows without the clock moving.
  au::AdvanceClock(kFrameMs);
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 10);
  au::RunUntilIdle();
  std::vector<uint32_t> at10 = ExpectShowsAfresh();
  EXPECT_NE(at10, at5);

  // Counts within the frame of that repaint: the state answers the last at once, the
  // screen keeps the one painted (just now, by the whole repaint) until the frame has
  // passed, then shows the last.
  for (LONG rows : {15, 20, 25, 30}) {
    STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, rows);
    au::RunUntilIdle();
    EXPECT_EQ(Pixels(status), at10) << rows << " rows painted within the frame";
  }
  std::string last = appkrn::StatusIndicatorText(STATIND_ROWS);
  EXPECT_NE(last.find("30"), std::string::npos) << last;
  au::AdvanceClock(kFrameMs - 1);
  EXPECT_EQ(Pixels(status), at10) << "painted before the frame ended";
  au::AdvanceClock(1);
  std::vector<uint32_t> at30 = ExpectShowsAfresh();
  EXPECT_NE(at30, at10);

  // A change that moves the boxes waits for the frame too, then shows as a whole.
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 1234567);
  STATHANDLECONTROLS(frame, STAT_HIDE, STATIND_BACKFETCH, 0, 0);
  au::RunUntilIdle();
  EXPECT_EQ(Pixels(status), at30);
  au::AdvanceClock(kFrameMs);
  EXPECT_NE(ExpectShowsAfresh(), at30);
}

}  // namespace
