// Layout and drawing of the table control: the heading line, row headers with their
// state marks, the cells of the visible rows (fetched through the document's slot as
// they come into view, never more), the current cell, the selection and the form view.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/table/table_control.h"

namespace appkrn::table {
namespace {
RECT MakeRect(int l, int t, int r, int b) {
  RECT rc;
  SetRect(&rc, l, t, r, b);
  return rc;
}
}  // namespace

void UpdateMetrics(Table& t) {
  HDC dc = GetDC(t.hwnd);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, t.font ? static_cast<HGDIOBJ>(t.font) : GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(t.hwnd, dc);
  int h = tm.tmHeight + tm.tmExternalLeading;
  if (h <= 0) h = 14;
  t.lineHeight = h + 4;
  t.headerHeight = h + 6;
  t.charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
  t.rowHeaderWidth = 18;
}

int VisibleRowCount(Table& t) {
  RECT rc;
  GetClientRect(t.hwnd, &rc);
  int h = rc.bottom - t.headerHeight;
  return h > 0 ? std::max(1, h / t.lineHeight) : 1;
}

bool IsShown(const Table& t, int pos) {
  return pos >= 0 && pos < static_cast<int>(t.order.size()) &&
         !(t.columns[t.order[pos]].state & TBLCOL_HIDDEN);
}

int ColumnX(Table& t, int pos) {
  if (!IsShown(t, pos) || pos < t.leftPos) return -1;
  int x = t.rowHeaderWidth;
  for (int p = t.leftPos; p < pos; ++p)
    if (IsShown(t, p)) x += t.columns[t.order[p]].width;
  return x;
}

void UpdateVerticalScrollBar(Table& t) {
  if (!t.hwnd) return;
  t.scrollBarStale = false;
  LONG n = DisplayRowCount(t);
  if (t.view == TBLVIEW_FORM) {
    SetScrollRange(t.hwnd, SB_VERT, 0, static_cast<int>(std::max<LONG>(0, n - 1)), FALSE);
    LONG idx = DisplayIndexOf(t, t.curRow);
    SetScrollPos(t.hwnd, SB_VERT, static_cast<int>(std::max<LONG>(0, idx)), TRUE);
    return;
  }
  LONG maxTop = std::max<LONG>(0, n - VisibleRowCount(t));
  if (t.topRow > maxTop) t.topRow = maxTop;
  SetScrollRange(t.hwnd, SB_VERT, 0, static_cast<int>(std::min<LONG>(maxTop, 32767)), FALSE);
  SetScrollPos(t.hwnd, SB_VERT, static_cast<int>(t.topRow), TRUE);
}

void DeferVerticalScrollBar(Table& t) {
  if (!t.hwnd || t.scrollBarStale) return;
  t.scrollBarStale = PostMessage(t.hwnd, kSyncScrollBarMessage, 0, 0) != 0;
  if (!t.scrollBarStale) UpdateVerticalScrollBar(t);
}

void UpdateScrollBars(Table& t) {
  if (!t.hwnd) return;
  UpdateVerticalScrollBar(t);
  if (t.view == TBLVIEW_FORM) {
    SetScrollRange(t.hwnd, SB_HORZ, 0, 0, TRUE);
    return;
  }
  int last = 0;
  for (int p = 0; p < static_cast<int>(t.order.size()); ++p)
    if (IsShown(t, p)) last = p;
  SetScrollRange(t.hwnd, SB_HORZ, 0, last, FALSE);
  SetScrollPos(t.hwnd, SB_HORZ, t.leftPos, TRUE);
}

void InvalidateRow(Table& t, LONG row) {
  if (!t.hwnd || row == TBL_NOROW || t.redrawHeld) return;
  if (t.view == TBLVIEW_FORM) {
    if (row == t.curRow) InvalidateRect(t.hwnd, nullptr, FALSE);
    return;
  }
  LONG idx = DisplayIndexOf(t, row);
  if (idx < t.topRow) return;
  LONG line = idx - t.topRow;
  if (line > VisibleRowCount(t)) return;
  RECT rc;
  GetClientRect(t.hwnd, &rc);
  rc.top = t.headerHeight + static_cast<int>(line) * t.lineHeight;
  rc.bottom = rc.top + t.lineHeight;
  InvalidateRect(t.hwnd, &rc, FALSE);
}

bool CellRect(Table& t, LONG row, int pos, RECT* rc) {
  int x = ColumnX(t, pos);
  LONG idx = DisplayIndexOf(t, row);
  if (x < 0 || idx < t.topRow || idx - t.topRow >= VisibleRowCount(t)) return false;
  rc->left = x;
  rc->right = x + t.columns[t.order[pos]].width;
  rc->top = t.headerHeight + static_cast<int>(idx - t.topRow) * t.lineHeight;
  rc->bottom = rc->top + t.lineHeight;
  return true;
}

void EnsureVisible(Table& t, LONG row, int pos) {
  if (t.view == TBLVIEW_FORM) {
    UpdateScrollBars(t);
    return;
  }
  LONG idx = DisplayIndexOf(t, row);
  int rows = VisibleRowCount(t);
  if (idx >= 0) {
    if (idx < t.topRow) ScrollRows(t, idx);
    else if (idx >= t.topRow + rows) ScrollRows(t, idx - rows + 1);
  }
  if (IsShown(t, pos)) {
    RECT rc;
    GetClientRect(t.hwnd, &rc);
    if (pos < t.leftPos) {
      t.leftPos = pos;
      InvalidateRect(t.hwnd, nullptr, FALSE);
    } else {
      while (t.leftPos < pos) {
        int x = ColumnX(t, pos);
        if (x >= 0 && x + t.columns[t.order[pos]].width <= rc.right) break;
        ++t.leftPos;
        InvalidateRect(t.hwnd, nullptr, FALSE);
      }
    }
    UpdateScrollBars(t);
  }
  LayoutEditor(t);
}

// Rows not fetched while the database yields (or while a fetch runs) are drawn empty and
// repainted once it is over: a timer of the table's own looks until then.
void NoteSkippedRow(Table& t, LONG index) {
  if (t.skippedFirst < 0 || index < t.skippedFirst) t.skippedFirst = index;
  t.skippedLast = std::max(t.skippedLast, index);
  if (!t.skippedTimer) t.skippedTimer = SetTimer(t.hwnd, kSkippedRowsTimer, 100, nullptr) != 0;
}

void RepaintSkippedRows(Table& t) {
  if (t.isYielding && t.isYielding()) return;
  if (t.inFetch) return;
  KillTimer(t.hwnd, kSkippedRowsTimer);
  t.skippedTimer = false;
  for (LONG i = t.skippedFirst; i >= 0 && i <= t.skippedLast; ++i) InvalidateRow(t, RowAtDisplay(t, i));
  t.skippedFirst = t.skippedLast = -1;
}

namespace {

char RowMark(WORD flags) {
  if (flags & ROW_ERROR) return '!';
  if (flags & (ROW_DELETED | ROW_DELETEDBYOTHER)) return 'x';
  if (flags & ROW_INSERTED) return '+';
  // Flag 0x0100 also only says that the row's long values are held in memory (read to
  // be shown): an edited long value marks its row updated as well.
  if (flags & ROW_UPDATED) return '*';
  if (flags & ROW_CHANGEDBYOTHER) return '~';
  return 0;
}

// One clipped text output per cell: no clip regions, no text layout beyond the extent.
void DrawCell(Table& t, HDC dc, const Column& c, const RECT& cell, std::string_view text, bool longCell,
              const LongCell* lc) {
  const char* s = text.data();
  int n = static_cast<int>(text.size());
  // A long cell shows the start of its value (its text), the same whether the value is
  // held in memory or not.
  (void)lc;
  if (!n) return;
  int x = cell.left + 3;
  if (c.numeric && !longCell) {
    int w = LOWORD(GetTextExtent(dc, s, n));
    x = std::max<int>(cell.left + 3, cell.right - 3 - w);
  }
  RECT clip = cell;
  clip.right = static_cast<SHORT>(std::max<int>(cell.left, cell.right - 2));
  int y = cell.top + (cell.bottom - cell.top - t.lineHeight + 4) / 2;
  ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, s, static_cast<UINT>(n), nullptr);
}

void PaintForm(Table& t, HDC dc, const RECT& client, HBRUSH back) {
  FillRect(dc, &client, back);
  if (t.curRow == TBL_NOROW) return;
  Row* r = FindRow(t, t.curRow);
  int titleWidth = 0;
  char title[256];
  for (int p = 0; p < static_cast<int>(t.order.size()); ++p) {
    if (!IsShown(t, p)) continue;
    GetWindowText(t.columns[t.order[p]].heading, title, sizeof title);
    titleWidth = std::max<int>(titleWidth, LOWORD(GetTextExtent(dc, title, static_cast<int>(strlen(title)))));
  }
  int y = 4;
  for (int p = 0; p < static_cast<int>(t.order.size()); ++p) {
    if (!IsShown(t, p)) continue;
    int index = t.order[p];
    const Column& c = t.columns[index];
    int x = 8, cy = t.lineHeight;
    if (c.form.x >= 0 && c.form.y >= 0) {
      x = c.form.x;
      y = c.form.y;
    }
    GetWindowText(c.heading, title, sizeof title);
    TextOut(dc, x, y + 2, title, static_cast<int>(strlen(title)));
    RECT cell = MakeRect(x + titleWidth + 8, y, x + titleWidth + 8 + (c.form.cx > 0 ? c.form.cx : std::max(c.width, 120)),
              y + (c.form.cy > 0 ? c.form.cy : cy));
    HBRUSH frame = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    FrameRect(dc, &cell, frame);
    std::string_view text = r && static_cast<size_t>(index) < r->CellCount() ? CellsOf(t, *r)[index] : std::string_view();
    DrawCell(t, dc, c, cell, text, c.isLong, r && static_cast<size_t>(index) < r->longs.size() ? &r->longs[index] : nullptr);
    if (p == t.curPos && GetFocus() == t.hwnd) {
      RECT f = cell;
      InflateRect(&f, -1, -1);
      DrawFocusRect(dc, &f);
    }
    y = cell.bottom + 4;
  }
}

}  // namespace

void Paint(Table& t, HDC dc, const RECT& update) {
  appkrn::db::FetchPass pass;  // the rows in view are checked for others' changes once
  RECT client;
  GetClientRect(t.hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, t.font ? static_cast<HGDIOBJ>(t.font) : GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HBRUSH back = nullptr;
  if (t.ctlColor) back = t.ctlColor(t.hwnd, dc);
  if (!back) back = GetSysColorBrush(COLOR_WINDOW);
  COLORREF textColor = GetTextColor(dc);
  if (t.view == TBLVIEW_FORM) {
    PaintForm(t, dc, client, back);
    SelectObject(dc, oldFont);
    return;
  }
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // Rules are 1-pixel fills: filling spans is far cheaper than plotting lines.
  HBRUSH gridBrush = GetSysColorBrush(COLOR_BTNSHADOW);
  HPEN grid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, grid);

  // The columns in view, left to right, laid out once for the heading and every line.
  struct Placed {
    int pos, x;
  };
  static std::vector<Placed> placed;  // painting does not nest
  placed.clear();
  for (int p = t.leftPos, x = t.rowHeaderWidth; p < static_cast<int>(t.order.size()); ++p) {
    if (!IsShown(t, p)) continue;
    if (x > client.right) break;
    placed.push_back({p, x});
    x += t.columns[t.order[p]].width;
  }

  // Heading line.
  if (update.top < t.headerHeight) {
    RECT h = MakeRect(client.left, 0, client.right, t.headerHeight);
    FillRect(dc, &h, face);
    char title[256];
    for (const Placed& pc : placed) {
      const int x = pc.x;
      const Column& c = t.columns[t.order[pc.pos]];
      RECT cell = MakeRect(x, 0, x + c.width, t.headerHeight);
      GetWindowText(c.heading, title, sizeof title);
      RECT tr = cell;
      InflateRect(&tr, -3, 0);
      DrawText(dc, title, -1, &tr, DT_SINGLELINE | DT_VCENTER | (c.numeric ? DT_RIGHT : DT_LEFT) | DT_NOPREFIX);
      MoveTo(dc, cell.right - 1, 0);
      LineTo(dc, cell.right - 1, t.headerHeight);
    }
    MoveTo(dc, 0, t.headerHeight - 1);
    LineTo(dc, client.right, t.headerHeight - 1);
  }

  // Rows: only those in the update area are fetched. The background is filled line by
  // line just before the line's text, which then goes onto pixels still in the cache.
  int rows = VisibleRowCount(t) + 1;
  bool yielding = t.isYielding && t.isYielding();
  int first = std::max(0, (update.top - t.headerHeight) / t.lineHeight);
  int bodyTop = t.headerHeight + first * t.lineHeight;
  RECT headAll = MakeRect(0, std::max<int>(bodyTop, update.top), t.rowHeaderWidth, update.bottom);
  FillRect(dc, &headAll, face);
  // The body's background keeps to the update band; a selected line is filled whole.
  auto fillLine = [&](int l, int top, int r, int b, bool selected) {
    RECT rc = selected ? MakeRect(l, top, r, b)
                       : MakeRect(l, std::max<int>(top, update.top), r, std::min<int>(b, update.bottom));
    if (rc.top < rc.bottom && rc.left < rc.right) FillRect(dc, &rc, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : back);
  };
  int bottom = bodyTop;
  for (int line = first; line < rows; ++line) {
    int y = t.headerHeight + line * t.lineHeight;
    if (y >= update.bottom || y >= client.bottom) break;
    LONG row = RowAtDisplay(t, t.topRow + line);
    if (row != TBL_NOROW && !FindRow(t, row)) {
      if (yielding || t.inFetch) {
        NoteSkippedRow(t, t.topRow + line);
      } else {
        FetchRow(t, row);
        row = RowAtDisplay(t, t.topRow + line);  // a refused fetch may end the result here
      }
    }
    if (row == TBL_NOROW) break;
    Row* r = FindRow(t, row);
    bool selected = IsSelected(t, row);
    fillLine(t.rowHeaderWidth, y, client.right, y + t.lineHeight - 1, selected);
    RECT head = MakeRect(0, y, t.rowHeaderWidth, y + t.lineHeight);
    WORD flags = r ? r->flags : 0;
    bool drawn = false;
    if (t.drawRowHeader) {
      RECT mark = head;
      drawn = t.drawRowHeader(t.hwnd, dc, 0, flags, &mark) != 0;
    }
    if (!drawn) {
      char mark = RowMark(flags);
      if (!mark && row == t.curRow) mark = '>';
      if (mark) DrawText(dc, &mark, 1, &head, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    bottom = y + t.lineHeight;
    if (r) {
      const CellTexts& cells = CellsOf(t, *r);
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
      for (const Placed& pc : placed) {
        const int p = pc.pos, x = pc.x;
        int index = t.order[p];
        const Column& c = t.columns[index];
        RECT cell = MakeRect(x, y, x + c.width, y + t.lineHeight - 1);
        if (c.color != 0xFFFFFFFF && !selected) SetTextColor(dc, c.color);
        std::string_view text = static_cast<size_t>(index) < cells.size() ? cells[index] : std::string_view();
        DrawCell(t, dc, c, cell, text, c.isLong, static_cast<size_t>(index) < r->longs.size() ? &r->longs[index] : nullptr);
        if (c.color != 0xFFFFFFFF && !selected) SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        if (row == t.curRow && p == t.curPos && GetFocus() == t.hwnd) {
          RECT f = cell;
          InflateRect(&f, -1, 0);
          DrawFocusRect(dc, &f);
        }
      }
      SetTextColor(dc, textColor);
    }
    RECT rule = MakeRect(t.rowHeaderWidth, bottom - 1, client.right, bottom);
    FillRect(dc, &rule, gridBrush);
    // The column rules too, while the line is still in the cache.
    for (const Placed& pc : placed) {
      const int x = pc.x + t.columns[t.order[pc.pos]].width - 1;
      RECT r = MakeRect(x, y, x + 1, bottom - 1);
      FillRect(dc, &r, gridBrush);
    }
  }
  fillLine(t.rowHeaderWidth, bottom, client.right, update.bottom, false);
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  SelectObject(dc, oldFont);
}

}  // namespace appkrn::table
