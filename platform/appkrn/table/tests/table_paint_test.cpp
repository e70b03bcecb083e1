// The table's drawing pixel for pixel: screens of typical states (plain rows with a
// right-aligned column, a selection with the focused cell and a coloured column, a
// short result scrolled sideways, a band repainted after a change, texts cut by their
// cells with empty cells and numbers too wide, a bold italic face) against digests of
// their pixels. Faster drawing must leave every one unchanged; each case writes its
// screen as a PPM into the test's temporary folder, to look at when one fails. Scrolling
// moves the pixels of rows still in view: what it leaves on the screen must be what a
// full repaint of the same position draws.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/appkrn/table/tests/table_fixture.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

class TablePaintTest : public TableInputTest {
 public:  // for the cases' set-up functions
  using TableInputTest::CellPoint;
  using TableInputTest::Click;
  using TableInputTest::Key;
  using TableInputTest::Open;
  using TableInputTest::T;
  using TableInputTest::table;

  // A table over generated rows that `edit` changes before any is fetched.
  void OpenEdited(int rows, int columns, void (*edit)(std::vector<std::vector<std::string>>&)) {
    Fill(rows, columns);
    edit(Src().rows);
    Src().count = rows;
    std::vector<std::string> titles;
    for (int c = 0; c < columns; ++c) titles.push_back("T" + std::to_string(c));
    ASSERT_TRUE(Create(titles));
    Paint();
  }

  // A new table for the next case, made by `setUp` in place of the one before.
  void Reopen(void (*setUp)(TablePaintTest&)) {
    if (table) DestroyWindow(table);
    table = nullptr;
    setUp(*this);
  }

 protected:
  // The client area's pixels as colours, read back through a memory bitmap.
  std::vector<uint32_t> Pixels(int* w, int* h) {
    RECT rc;
    GetClientRect(table, &rc);
    *w = rc.right, *h = rc.bottom;
    HDC dc = GetDC(table);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, *w, *h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, *w, *h, dc, 0, 0, SRCCOPY);
    std::vector<uint32_t> px(static_cast<size_t>(*w) * *h);
    for (int y = 0; y < *h; ++y)
      for (int x = 0; x < *w; ++x) px[static_cast<size_t>(y) * *w + x] = GetPixel(mem, x, y) & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(table, dc);
    return px;
  }

  // FNV-1a over the pixels; the screen goes to <name>.ppm.
  std::string Digest(const std::string& name) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(&w, &h);
    uint64_t d = 1469598103934665603ull;
    for (uint32_t p : px)
      for (int b = 0; b < 4; ++b) d = (d ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211ull;
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d));
    if (const char* tmp = std::getenv("ORVEK_TEST_TMP")) {
      std::filesystem::create_directories(tmp);
      std::string path = std::string(tmp) + "/" + name + ".ppm";
      if (FILE* f = fopen(path.c_str(), "wb")) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (uint32_t p : px) {
          unsigned char rgb[3] = {GetRValue(p), GetGValue(p), GetBValue(p)};
          fwrite(rgb, 1, 3, f);
        }
        fclose(f);
      }
    }
    return hex;
  }
};

TEST_F(TablePaintTest, ScreensArePaintedAsBefore) {
  struct Case {
    const char* name;
    void (*setUp)(TablePaintTest&);
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"plain",
       [](TablePaintTest& f) {
         f.Open(40, 7);
         f.T().columns[2].numeric = true;
         InvalidateRect(f.table, nullptr, FALSE);
       },
       "83472abcbc28a411"},
      {"selection_focus_colour",
       [](TablePaintTest& f) {
         f.Open(40, 6);
         SendMessage(f.table, TBLM_SETCOLUMNCOLOR, 3, RGB(200, 0, 0));
         automation::ClickWindow(f.table, 5, f.CellPoint(2, 0).y);
         automation::KeyDown(VK_SHIFT);
         automation::ClickWindow(f.table, 5, f.CellPoint(4, 0).y);
         automation::KeyUp(VK_SHIFT);
         automation::RunUntilIdle();
         POINT p = f.CellPoint(6, 1);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
       },
       "371ee445389f8a4a"},
      {"short_scrolled_sideways",
       [](TablePaintTest& f) {
         f.Open(4, 12);
         SendMessage(f.table, WM_HSCROLL, SB_LINERIGHT, 0);
         SendMessage(f.table, WM_HSCROLL, SB_LINERIGHT, 0);
       },
       "47b54fe1103351e0"},
      {"band_after_change",
       [](TablePaintTest& f) {
         f.Open(40, 6);
         POINT p = f.CellPoint(3, 2);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
         SendMessage(f.table, TBLM_SETCELLTEXT, 2, reinterpret_cast<LPARAM>("changed text"));
         RECT band = {0, f.CellPoint(3, 0).y, 300, f.CellPoint(5, 0).y};
         InvalidateRect(f.table, &band, FALSE);
       },
       "b032de797ce3b03b"},
      // Texts cut by their cell, empty (NULL) cells, numbers right-aligned and one too
      // wide for its cell, which starts at the left and is cut.
      {"cut_empty_and_wide",
       [](TablePaintTest& f) {
         f.OpenEdited(30, 6, [](std::vector<std::vector<std::string>>& rows) {
           for (size_t r = 0; r < rows.size(); ++r) {
             rows[r][1] = "A text that runs well past its cell, row " + std::to_string(r);
             rows[r][2] = r % 3 == 0 ? "" : r % 7 == 0 ? "123456789012345.25" : std::to_string(r * 7919 % 100000) + ".5";
             if (r % 4 == 1) rows[r][4] = "";
             rows[r][5] = std::to_string(static_cast<long>(r) * -37);
           }
         });
         f.T().columns[2].numeric = true;
         f.T().columns[5].numeric = true;
         InvalidateRect(f.table, nullptr, FALSE);
       },
       "6ab92c32cad4a2ce"},
      // Another face, bold and italic (glyphs reaching out of their advances), with a
      // selected row and the focused cell.
      {"bold_italic_font_selected",
       [](TablePaintTest& f) {
         static HFONT font = CreateFont(-15, 0, 0, 0, FW_BOLD, TRUE, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                                        "Times New Roman");
         f.OpenEdited(30, 5, [](std::vector<std::vector<std::string>>& rows) {
           for (size_t r = 0; r < rows.size(); ++r) rows[r][1] = r % 2 ? "fjord Jiffy" : "Wavy fif";
         });
         SendMessage(f.table, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
         automation::ClickWindow(f.table, 5, f.CellPoint(3, 0).y);
         automation::RunUntilIdle();
         POINT p = f.CellPoint(5, 1);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
       },
       "3ac58fe3f060ecea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen(c.setUp);
    ASSERT_TRUE(table);
    UpdateWindow(table);
    EXPECT_EQ(Digest(c.name), c.digest);
  }
}

// Scripts of scrolls as a user makes them, painted after every step (or only at the
// end, so that scrolls meet pending updates); after each paint the screen must equal a
// full repaint of the same position.
TEST_F(TablePaintTest, ScrolledScreenEqualsFullRepaint) {
  using Step = void (*)(TablePaintTest&);
  static const Step lineDown = [](TablePaintTest& f) { SendMessage(f.table, WM_VSCROLL, SB_LINEDOWN, 0); };
  static const Step lineUp = [](TablePaintTest& f) { SendMessage(f.table, WM_VSCROLL, SB_LINEUP, 0); };
  static const Step pageDown = [](TablePaintTest& f) { SendMessage(f.table, WM_VSCROLL, SB_PAGEDOWN, 0); };
  static const Step pageUp = [](TablePaintTest& f) { SendMessage(f.table, WM_VSCROLL, SB_PAGEUP, 0); };
  static const Step wheelDown = [](TablePaintTest& f) { SendMessage(f.table, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, -120)), 0); };
  static const Step wheelUp = [](TablePaintTest& f) { SendMessage(f.table, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, 120)), 0); };
  static const Step keyDown = [](TablePaintTest& f) { f.Key(VK_DOWN); };
  static const Step keyUp = [](TablePaintTest& f) { f.Key(VK_UP); };
  static const Step thumb = [](TablePaintTest& f) { SendMessage(f.table, WM_VSCROLL, SB_THUMBTRACK, MAKELONG(7, 0)); };
  static const Step change = [](TablePaintTest& f) {
    SendMessage(f.table, TBLM_SETCELLTEXT, 2, reinterpret_cast<LPARAM>("changed text"));
  };
  struct Case {
    const char* name;
    bool paintEachStep;
    bool clickFirst;  // focus and a current cell, drawn with its mark and focus frame
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"lines_down_and_up", true, false, {lineDown, lineDown, lineDown, lineUp, lineDown, lineUp, lineUp}},
      {"pages_and_lines", true, false, {pageDown, lineDown, pageDown, lineUp, pageUp, lineUp, pageUp}},
      {"wheel", true, false, {wheelDown, wheelDown, wheelUp, lineDown, wheelUp, wheelUp}},
      {"thumb_then_lines", true, false, {thumb, lineUp, lineDown, thumb}},
      {"keys_past_both_edges", true, true,
       {keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown,
        keyDown, keyDown, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp}},
      {"unpainted_between", false, true, {lineDown, change, lineDown, wheelDown, lineUp, change, lineUp, keyDown}},
      {"to_the_end_and_back", true, false,
       {pageDown, pageDown, pageDown, lineDown, lineDown, wheelDown, lineUp, wheelUp, pageUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (table) DestroyWindow(table);
    table = nullptr;
    Open(40, 6);
    ASSERT_TRUE(table);
    if (c.clickFirst) Click(0, 1);
    UpdateWindow(table);
    int w = 0, h = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      c.steps[i](*this);
      if (!c.paintEachStep && i + 1 < c.steps.size()) continue;
      UpdateWindow(table);
      std::vector<uint32_t> scrolled = Pixels(&w, &h);
      InvalidateRect(table, nullptr, FALSE);
      UpdateWindow(table);
      std::vector<uint32_t> full = Pixels(&w, &h);
      int x0 = w, y0 = h, x1 = -1, y1 = -1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (scrolled[size_t(y) * w + x] != full[size_t(y) * w + x])
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      ASSERT_TRUE(scrolled == full) << "top row " << T().topRow << " differs in " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
  }
}

// Pages drawn at once over the page before: after every move the screen must equal a full
// repaint of the same position, and nothing may be left to paint. The screens hold glyphs
// reaching out of their advances, texts cut by their cells and empty ones, right-aligned
// numbers, row marks that scroll away, a selected line, the focused cell, a coloured
// column, and a last page that is partly empty.
TEST_F(TablePaintTest, PagesDrawnAtOnceEqualFullRepaint) {
  struct Case {
    const char* name;
    void (*setUp)(TablePaintTest&);
  };
  const std::vector<Case> cases = {
      {"faces_and_cut_texts",
       [](TablePaintTest& f) {
         static HFONT font = CreateFont(-15, 0, 0, 0, FW_BOLD, TRUE, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                                        "Times New Roman");
         f.OpenEdited(130, 5, [](std::vector<std::vector<std::string>>& rows) {
           for (size_t r = 0; r < rows.size(); ++r) {
             rows[r][0] = r % 3 == 0 ? "" : r % 2 ? "fjord Jiffy" : "Wavy fif";
             rows[r][1] = r % 4 == 1 ? "A text that runs well past its cell, row " + std::to_string(r) : "f";
             rows[r][2] = r % 5 == 0 ? "123456789012345.25" : std::to_string(r * 7919 % 100000) + ".5";
           }
         });
         f.T().columns[2].numeric = true;
         SendMessage(f.table, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
       }},
      {"marks_selection_focus_colour",
       [](TablePaintTest& f) {
         f.Open(130, 6);
         SendMessage(f.table, TBLM_SETCOLUMNCOLOR, 3, RGB(200, 0, 0));
         SendMessage(f.table, TBLM_SETROWFLAGS, ROW_UPDATED, MAKELONG(2, 1));
         SendMessage(f.table, TBLM_SETROWFLAGS, ROW_INSERTED, MAKELONG(5, 1));
         automation::ClickWindow(f.table, 5, f.CellPoint(7, 0).y);  // selects the row
         automation::RunUntilIdle();
         POINT p = f.CellPoint(3, 2);
         automation::ClickWindow(f.table, p.x, p.y);
         automation::RunUntilIdle();
       }},
      {"short_last_page", [](TablePaintTest& f) { f.Open(50, 4); }},
  };
  using Step = UINT;
  const std::vector<Step> steps = {SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_PAGEDOWN,
                                   SB_PAGEUP,   SB_PAGEUP,   SB_PAGEUP,   SB_PAGEUP, SB_PAGEUP};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen(c.setUp);
    ASSERT_TRUE(table);
    InvalidateRect(table, nullptr, FALSE);
    UpdateWindow(table);
    int w = 0, h = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      LONG before = T().topRow;
      SendMessage(table, WM_VSCROLL, steps[i], 0);
      if (T().topRow == before) continue;
      EXPECT_FALSE(GetUpdateRect(table, nullptr, FALSE)) << "left to the paint";
      std::vector<uint32_t> moved = Pixels(&w, &h);
      InvalidateRect(table, nullptr, FALSE);
      UpdateWindow(table);
      ASSERT_TRUE(moved == Pixels(&w, &h)) << "top row " << T().topRow;
    }
  }
}

// What a scroll leaves to be painted: the lines the moved lines uncovered, nothing for a
// page (drawn at once over the page before), the heading never.
TEST_F(TablePaintTest, ScrollLeavesOnlyWhatChangedToPaint) {
  Open(40, 6);
  UpdateWindow(table);
  RECT client;
  GetClientRect(table, &client);
  const int head = T().headerHeight, line = T().lineHeight, bottom = client.bottom, right = client.right;
  auto lineStart = [&](int y) { return head + (y - head) / line * line; };
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wParam;
    int top, bottom;  // of the update rectangle, across the whole width; 0, 0 none
  };
  const std::vector<Case> cases = {
      {"line down", WM_VSCROLL, SB_LINEDOWN, lineStart(bottom - line), bottom},
      {"line up", WM_VSCROLL, SB_LINEUP, head, head + line},
      {"wheel down", WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, -120)), lineStart(bottom - 3 * line), bottom},
      {"wheel up", WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, 120)), head, head + 3 * line},
      {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, 0},
      {"page up", WM_VSCROLL, SB_PAGEUP, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LONG before = T().topRow;
    SendMessage(table, c.msg, c.wParam, 0);
    ASSERT_NE(T().topRow, before);
    RECT update;
    if (!c.bottom) {
      EXPECT_FALSE(GetUpdateRect(table, &update, FALSE));
      continue;
    }
    ASSERT_TRUE(GetUpdateRect(table, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, right);
    EXPECT_EQ(update.top, c.top);
    EXPECT_EQ(update.bottom, c.bottom);
    UpdateWindow(table);
  }
  // The cell editor is drawn over the body: its pixels are not the table's to move.
  Click(2, 1);
  win::automation::TypeText("typed");
  win::automation::RunUntilIdle();
  ASSERT_TRUE(T().editor);
  UpdateWindow(table);
  SendMessage(table, WM_VSCROLL, SB_LINEDOWN, 0);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(table, &update, FALSE));
  EXPECT_EQ(update.top, head);
  EXPECT_EQ(update.bottom, bottom);
}

// A window over part of the table: its pixels are not the table's to move or draw over,
// so the body is drawn anew, and what shows of the table is what a full repaint draws.
TEST_F(TablePaintTest, ScrollUnderAnotherWindowDrawsTheBody) {
  Open(40, 6);
  UpdateWindow(table);
  POINT at{100, 60};
  ClientToScreen(table, &at);
  HWND over = CreateWindow("TableTestParent", "over", WS_POPUP | WS_VISIBLE, at.x, at.y, 120, 80, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_TRUE(over);
  HDC dc = GetDC(over);
  RECT all = {0, 0, 120, 80};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(over, dc);
  SendMessage(table, WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessage(table, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELONG(0, -120)), 0);
  UpdateWindow(table);
  int w = 0, h = 0;
  std::vector<uint32_t> scrolled = Pixels(&w, &h);
  InvalidateRect(table, nullptr, FALSE);
  UpdateWindow(table);
  EXPECT_TRUE(scrolled == Pixels(&w, &h));
  // Nor is a page drawn over them; once the window goes, what it uncovers is painted and
  // the next page is drawn over the screen again.
  SendMessage(table, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_TRUE(GetUpdateRect(table, nullptr, FALSE)) << "a page under another window is left to the paint";
  UpdateWindow(table);
  DestroyWindow(over);
  UpdateWindow(table);
  SendMessage(table, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_FALSE(GetUpdateRect(table, nullptr, FALSE));
  scrolled = Pixels(&w, &h);
  InvalidateRect(table, nullptr, FALSE);
  UpdateWindow(table);
  EXPECT_TRUE(scrolled == Pixels(&w, &h));
}

}  // namespace

// The row header marks rows the user changed; a row whose long value is only held for
// the pane (read to be shown, not changed) shows no mark.
TEST_F(TablePaintTest, ALongValueHeldForShowingMarksNoRow) {
  Open(6, 3);
  ASSERT_NE(T().curRow, 1);
  SendMessage(table, TBLM_SETROWFLAGS, ROW_LONGCHANGED, MAKELONG(2, 1));
  SendMessage(table, TBLM_SETROWFLAGS, ROW_UPDATED, MAKELONG(3, 1));
  InvalidateRect(table, nullptr, FALSE);
  UpdateWindow(table);
  int w = 0, h = 0;
  std::vector<uint32_t> px = Pixels(&w, &h);
  auto header = [&](int line) {
    std::vector<uint32_t> strip;
    int top = T().headerHeight + line * T().lineHeight;
    for (int y = top; y < top + T().lineHeight - 1; ++y)
      for (int x = 0; x < T().rowHeaderWidth; ++x) strip.push_back(px[static_cast<size_t>(y) * w + x]);
    return strip;
  };
  EXPECT_EQ(header(2), header(1)) << "held for showing";
  EXPECT_NE(header(3), header(1)) << "edited";
}
