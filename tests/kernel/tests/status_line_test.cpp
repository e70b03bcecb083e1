// The status line repaints only the boxes whose text or place changed, and nothing when a
// change leaves every text as it was; whatever it repainted, the line shows what a
// repaint of the whole line shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/kernel/tests/kernel_fixture.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;

constexpr uint32_t kMarker = 0x00FF00;  // a colour the status line never paints

std::vector<uint32_t> Pixels(HWND hwnd) { return orvek_test::ClientImage(hwnd).pixels; }

class StatusLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ktest::UseTestEnvironment(); }
  void SetUp() override {
    frame = appkrn::CreateFrame(SW_SHOWNORMAL);
    ASSERT_NE(frame, nullptr);
    MoveWindow(frame, 0, 0, 640, 300, TRUE);
    status = appkrn::StatusLine();
    ASSERT_NE(status, nullptr);
    STATHANDLECONTROLS(frame, STAT_HIDE, STATIND_ALL, 0, 0);
    au::RunUntilIdle();
  }
  void TearDown() override {
    if (IsWindow(frame)) SendMessage(frame, WM_CLOSE, 0, 0);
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
    au::RunUntilIdle();
    std::vector<uint32_t> shown = Pixels(status), afresh = Afresh();
    ASSERT_EQ(shown.size(), afresh.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != afresh[i];
    EXPECT_EQ(differing, 0u) << "pixels differing from a whole repaint";
  }
}

TEST_F(StatusLine, RepaintsOnlyTheBoxWhoseTextChanged) {
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 9);
  STATHANDLECONTROLS(frame, STAT_SHOW, STATIND_ROWS | STATIND_OUTOFDATE, 0, 0);
  au::RunUntilIdle();
  std::string before = appkrn::StatusIndicatorText(STATIND_ROWS);

  // The same values again (twice a row, as a fetch reports them): nothing is drawn.
  Mark();
  STATHANDLECONTROLS(frame, STAT_ROWMODE, 0, 1, 9);
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 9);
  au::RunUntilIdle();
  RECT none = Repainted();
  EXPECT_TRUE(IsRectEmpty(&none)) << none.left << ".." << none.right;

  // A new count: its box, old width or new, and not the indicator beside it.
  Mark();
  STATHANDLECONTROLS(frame, STAT_VALUES, 0, 0, 1000);
  au::RunUntilIdle();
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

}  // namespace
