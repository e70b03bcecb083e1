// Layout and drawing of the table control: the heading line, row headers with their
// state marks, the cells of the visible rows (fetched through the document's slot as
// they come into view, never more), the current cell, the selection and the form view.
//
// Every drawing of the body records what each line shows (Table::painted): its mark,
// whether it is plain, and each text's advance box. Invariant: a line marked drawn holds,
// on the screen, exactly what a full repaint under the recorded layout drew, as far as no
// update is pending and no window or child covers it. A page move checks those conditions
// and then draws over the page before, erasing only the recorded texts (widened by the
// face's measured ink reach) and marks; rules and background stay. On a line drawn whole,
// the texts whose ink keeps inside their cells go out as one run.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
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
// `widths`: the face's advances (null: a right-aligned text is measured by the DC).
void DrawCell(Table& t, HDC dc, const Column& c, const RECT& cell, std::string_view text, bool longCell,
              const int* widths) {
  const char* s = text.data();
  int n = static_cast<int>(text.size());
  // A long cell shows the start of its value (its text), the same whether the value is
  // held in memory or not.
  if (!n) return;
  int x = cell.left + 3;
  if (c.numeric && !longCell) {
    int w = 0;
    if (widths) {
      for (int i = 0; i < n; ++i) w += widths[static_cast<unsigned char>(s[i])];
    } else {
      w = LOWORD(GetTextExtent(dc, s, n));
    }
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
    DrawCell(t, dc, c, cell, text, c.isLong, nullptr);
    if (p == t.curPos && GetFocus() == t.hwnd) {
      RECT f = cell;
      InflateRect(&f, -1, -1);
      DrawFocusRect(dc, &f);
    }
    y = cell.bottom + 4;
  }
}

}  // namespace

namespace {

// The columns in view, left to right, laid out once for the heading and every line.
struct Placed {
  int pos, x;
};

// What one drawing of the table uses: the client area, font, brushes and colours, the
// columns in view.
struct Setting {
  RECT client;
  HGDIOBJ oldFont;
  HBRUSH back, face, grid;
  COLORREF textColor;
  bool focused;
  std::vector<Placed>* placed;
};

Setting BeginDrawing(Table& t, HDC dc) {
  Setting s;
  GetClientRect(t.hwnd, &s.client);
  s.oldFont = SelectObject(dc, CellFont(t));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  s.back = t.ctlColor ? t.ctlColor(t.hwnd, dc) : nullptr;
  if (!s.back) s.back = GetSysColorBrush(COLOR_WINDOW);
  s.textColor = GetTextColor(dc);
  s.face = GetSysColorBrush(COLOR_BTNFACE);
  // Rules are 1-pixel fills: filling spans is far cheaper than plotting lines.
  s.grid = GetSysColorBrush(COLOR_BTNSHADOW);
  s.focused = GetFocus() == t.hwnd;
  static std::vector<Placed> placed;  // drawing does not nest
  placed.clear();
  for (int p = t.leftPos, x = t.rowHeaderWidth; p < static_cast<int>(t.order.size()); ++p) {
    if (!IsShown(t, p)) continue;
    if (x > s.client.right) break;
    placed.push_back({p, x});
    x += t.columns[t.order[p]].width;
  }
  s.placed = &placed;
  return s;
}

// Everything a line's pixels depend on besides its row: two drawings under the same
// layout draw the same row alike. Empty (matching nothing) where a line cannot be drawn
// over a part of itself: a background that is not one colour, a mapped or spaced DC.
std::vector<intptr_t> LayoutOf(Table& t, HDC dc, const Setting& s) {
  LOGBRUSH back{};
  if (GetObject(s.back, sizeof back, &back) != sizeof back || back.lbStyle != BS_SOLID) return {};
  if (GetMapMode(dc) != MM_TEXT || GetTextCharacterExtra(dc) != 0 || GetTextAlign(dc) != (TA_LEFT | TA_TOP))
    return {};
  std::vector<intptr_t> key = {s.client.right, s.client.bottom, t.headerHeight, t.lineHeight, t.rowHeaderWidth,
                               reinterpret_cast<intptr_t>(CellFont(t)), static_cast<intptr_t>(back.lbColor),
                               static_cast<intptr_t>(s.textColor), static_cast<intptr_t>(GetSysColor(COLOR_BTNFACE)),
                               static_cast<intptr_t>(GetSysColor(COLOR_BTNSHADOW)),
                               static_cast<intptr_t>(GetSysColor(COLOR_HIGHLIGHT)),
                               static_cast<intptr_t>(GetSysColor(COLOR_HIGHLIGHTTEXT)), t.drawRowHeader != nullptr};
  for (const Placed& pc : *s.placed) {
    const Column& c = t.columns[t.order[pc.pos]];
    key.insert(key.end(), {pc.pos, pc.x, c.width, static_cast<intptr_t>(c.color), c.numeric, c.isLong});
  }
  return key;
}

// A face's advances, and how far its glyphs reach out of their advance boxes, left and
// right (found once, by drawing every character alone, when first needed): the part of a
// cell a text may have drawn on is its advance box widened by these.
struct FontInk {
  LOGFONT face{};
  int widths[256]{};
  bool measured = false;
  int left = 0, right = 0;
  bool reaches[256]{};  // the character inks outside its advance box (italics, an "f")
  int top = -(1 << 14), bottom = 1 << 14;  // inked rows from the text's top: [top, bottom)
};

// The entry of the DC's selected font (`font`), its advances read under the DC's mapping.
FontInk& FaceOf(HDC dc, HFONT font) {
  static std::deque<FontInk> known;  // entries stay put while a drawing holds one
  LOGFONT face{};
  GetObject(font, sizeof face, &face);
  for (FontInk& k : known)
    if (!std::memcmp(&k.face, &face, sizeof face)) return k;
  known.emplace_back();
  known.back().face = face;
  GetCharWidth(dc, 0, 255, known.back().widths);
  return known.back();
}

void MeasureInk(HDC dc, HFONT font, FontInk& ink) {
  ink.measured = true;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // A slot per character with room of half a widest character on either side: ink reaching
  // a slot's edge is not measured, and the reach is then taken as a whole cell.
  const int room = tm.tmMaxCharWidth / 2 + 3, rise = tm.tmHeight / 4 + 2;
  const int slotW = 2 * room + std::max<int>(1, tm.tmMaxCharWidth), slotH = tm.tmHeight + 2 * rise;
  const int w = 16 * slotW, h = 16 * slotH;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  HGDIOBJ oldFont = SelectObject(mem, font);
  RECT all = MakeRect(0, 0, w, h);
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(0, 0, 0));
  for (int c = 1; c < 256; ++c) {
    RECT slot = MakeRect(c % 16 * slotW, c / 16 * slotH, c % 16 * slotW + slotW, c / 16 * slotH + slotH);
    char ch = static_cast<char>(c);
    ExtTextOut(mem, slot.left + room, slot.top + rise, ETO_CLIPPED, &slot, &ch, 1, nullptr);
  }
  BITMAP info{};
  GetObject(bmp, sizeof info, &info);
  const int bytes = std::max(1, info.bmBitsPixel / 8);
  std::vector<BYTE> bits(static_cast<size_t>(std::max<int>(0, info.bmWidthBytes)) * static_cast<size_t>(h));
  bool read = info.bmBitsPixel >= 8 && !bits.empty() &&
              GetBitmapBits(bmp, static_cast<LONG>(bits.size()), bits.data()) == static_cast<LONG>(bits.size());
  const BYTE* background = bits.data();  // the top left pixel: slot 0 is never drawn
  int inkTop = slotH, inkBottom = -slotH;
  for (int c = 1; read && c < 256; ++c) {
    int x0 = c % 16 * slotW, y0 = c / 16 * slotH, first = slotW, last = -1, high = slotH, low = -1;
    for (int y = 0; y < slotH; ++y)
      for (int x = 0; x < slotW; ++x)
        if (std::memcmp(&bits[static_cast<size_t>(y0 + y) * info.bmWidthBytes + static_cast<size_t>(x0 + x) * bytes],
                        background, static_cast<size_t>(bytes)))
          first = std::min(first, x), last = std::max(last, x), high = std::min(high, y), low = std::max(low, y);
    if (last < 0) continue;
    if (first == 0 || last == slotW - 1 || high == 0 || low == slotH - 1) read = false;
    ink.reaches[c] = first < room || last + 1 > room + ink.widths[c];
    ink.left = std::max(ink.left, room - first);
    ink.right = std::max(ink.right, last + 1 - room - ink.widths[c]);
    inkTop = std::min(inkTop, high - rise);
    inkBottom = std::max(inkBottom, low + 1 - rise);
  }
  if (inkTop < inkBottom) ink.top = inkTop, ink.bottom = inkBottom;
  if (!read) {
    ink.left = ink.right = 1 << 14;
    ink.top = -(1 << 14), ink.bottom = 1 << 14;
  }
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Draws one line of the body: with `whole`, all of it (row header, background, mark, texts,
// rules) as a full repaint does; otherwise over the plain line `was` drawn on the screen:
// its mark if it changed, and the rows the face inks, across the body, with the column
// rules there drawn again. Records what it drew in `line`.
void DrawLine(Table& t, HDC dc, const Setting& s, int y, LONG row, bool selected, bool whole,
              const PaintedBody::Line* was, PaintedBody::Line& line, const FontInk* ink) {
  assert(whole || (was && ink && ink->measured));  // in place needs what the line held and the ink's rows
  const std::vector<Placed>& placed = *s.placed;
  Row* r = FindRow(t, row);
  RECT head = MakeRect(0, y, t.rowHeaderWidth, y + t.lineHeight);
  WORD flags = r ? r->flags : 0;
  char mark = RowMark(flags);
  if (!mark && row == t.curRow) mark = '>';
  // A full repaint fills the row headers' column once; in place a header is filled anew
  // when its mark changes. Texts go right after the fill under them: the window layer
  // copies glyphs onto a fill it knows lies under the whole run without reading it.
  const bool newMark = !was || whole || t.drawRowHeader || mark != was->mark;
  if (was && newMark) FillRect(dc, &head, s.face);
  if (whole) {
    RECT rc = MakeRect(t.rowHeaderWidth, y, s.client.right, y + t.lineHeight - 1);
    FillRect(dc, &rc, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : s.back);
  }
  bool drawn = false;
  if (t.drawRowHeader) {
    RECT m = head;
    drawn = t.drawRowHeader(t.hwnd, dc, 0, flags, &m) != 0;
  }
  if (!drawn && mark && newMark) DrawText(dc, &mark, 1, &head, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  line.drawn = true;
  line.hasRow = true;
  line.mark = drawn ? 0 : mark;
  line.plain = !selected;
  const CellTexts* cells = r ? &CellsOf(t, *r) : nullptr;
  SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : s.textColor);
  // Texts whose ink lies wholly inside their cells go out as one run for the line (their
  // advances stretched over the gaps between them): no clip cuts any of their glyphs, so
  // one clip for all of them draws the same pixels at a fraction of the calls. A text cut
  // by its cell, one in a colour of its own, the focused cell and a text with a character
  // inking outside its advance go alone (the window layer draws a run holding one by a
  // slower way, better kept to one cell).
  const bool mergeable = ink && ink->measured && ink->left < (1 << 14) && !ink->face.lfUnderline &&
                         !ink->face.lfStrikeOut;
  static std::string runText;  // drawing does not nest
  static std::vector<int> runDx;
  runText.clear();
  runDx.clear();
  RECT runClip{};
  int runX = 0, runPen = 0;
  const int textY = y + (t.lineHeight - 1 - t.lineHeight + 4) / 2;  // as DrawCell places it
  // In place, the rows the face inks are filled across the body (the old texts go, the new
  // go onto a fill the window layer knows), and the column rules are drawn again there.
  RECT band = MakeRect(t.rowHeaderWidth, std::max<int>(y, textY + (ink ? ink->top : 0)), s.client.right,
                       std::min<int>(y + t.lineHeight - 1, textY + (ink ? ink->bottom : 0)));
  if (!whole && band.top < band.bottom) FillRect(dc, &band, s.back);
  auto flush = [&] {
    if (runText.empty()) return;
    ExtTextOut(dc, runX, textY, ETO_CLIPPED, &runClip, runText.data(), static_cast<UINT>(runText.size()), runDx.data());
    runText.clear();
    runDx.clear();
  };
  for (size_t i = 0; i < placed.size(); ++i) {
    const int p = placed[i].pos, x = placed[i].x;
    int index = t.order[p];
    const Column& c = t.columns[index];
    RECT cell = MakeRect(x, y, x + c.width, y + t.lineHeight - 1);
    const int clipRight = std::max<int>(cell.left, cell.right - 2);
    std::string_view text =
        cells && static_cast<size_t>(index) < cells->size() ? (*cells)[index] : std::string_view();
    if (!cells) continue;
    const bool coloured = c.color != 0xFFFFFFFF && !selected;
    const bool focusHere = row == t.curRow && p == t.curPos && s.focused;
    auto frameFocus = [&] {
      RECT f = cell;
      InflateRect(&f, -1, 0);
      DrawFocusRect(dc, &f);
      line.plain = false;
    };
    if (text.empty()) {
      if (focusHere) frameFocus();  // inside its own cell: the run's texts keep off it
      continue;
    }
    if (mergeable && !coloured && !focusHere) {
      int w = 0;
      bool reaches = false;
      for (unsigned char ch : text) w += ink->widths[ch], reaches |= ink->reaches[ch];
      int tx = c.numeric && !c.isLong ? std::max<int>(cell.left + 3, cell.right - 3 - w) : cell.left + 3;
      if (!reaches && tx - ink->left >= cell.left && tx + w + ink->right <= clipRight) {
        if (runText.empty()) {
          runX = tx;
          runClip = MakeRect(cell.left, cell.top, clipRight, cell.bottom);
        } else {
          runDx.back() += tx - runPen;  // across the gap to this text
          runClip.right = static_cast<SHORT>(clipRight);
        }
        for (unsigned char ch : text) runDx.push_back(ink->widths[ch]);
        runText.append(text);
        runPen = tx + w;
        continue;
      }
    }
    flush();
    if (coloured) SetTextColor(dc, c.color);
    DrawCell(t, dc, c, cell, text, c.isLong, ink ? ink->widths : nullptr);
    if (coloured) SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : s.textColor);
    if (focusHere) frameFocus();
  }
  flush();
  SetTextColor(dc, s.textColor);
  if (!whole) {
    for (const Placed& pc : placed) {
      const int x = pc.x + t.columns[t.order[pc.pos]].width - 1;
      RECT rc = MakeRect(x, band.top, x + 1, band.bottom);
      if (band.top < band.bottom) FillRect(dc, &rc, s.grid);
    }
    return;
  }
  const int bottom = y + t.lineHeight;
  RECT rule = MakeRect(t.rowHeaderWidth, bottom - 1, s.client.right, bottom);
  FillRect(dc, &rule, s.grid);
  // The column rules too, while the line is still in the cache.
  for (const Placed& pc : placed) {
    const int x = pc.x + t.columns[t.order[pc.pos]].width - 1;
    RECT rc = MakeRect(x, y, x + 1, bottom - 1);
    FillRect(dc, &rc, s.grid);
  }
}

// The row shown on a line, fetched first if it is not held (not while the database yields
// or a fetch runs: the line is then drawn empty and repainted later). TBL_NOROW past the end.
LONG RowOnLine(Table& t, int line, bool yielding) {
  LONG row = RowAtDisplay(t, t.topRow + line);
  if (row != TBL_NOROW && !FindRow(t, row)) {
    if (yielding || t.inFetch) {
      NoteSkippedRow(t, t.topRow + line);
    } else {
      FetchRow(t, row);
      row = RowAtDisplay(t, t.topRow + line);  // a refused fetch may end the result here
    }
  }
  return row;
}

// Sizes the record of the body for `lines` lines; with another layout than it was made in,
// nothing in it holds.
void PrepareRecord(PaintedBody& rec, std::vector<intptr_t> layout, int lines) {
  if (rec.layout != layout || rec.lines.size() != static_cast<size_t>(lines)) {
    rec.layout = std::move(layout);
    rec.lines.assign(static_cast<size_t>(lines), {});
  }
}

}  // namespace

void Paint(Table& t, HDC dc, const RECT& update) {
  appkrn::db::FetchPass pass;  // the rows in view are checked for others' changes once
  Setting s = BeginDrawing(t, dc);
  const RECT& client = s.client;
  if (t.view == TBLVIEW_FORM) {
    t.painted.Forget();
    PaintForm(t, dc, client, s.back);
    SelectObject(dc, s.oldFont);
    return;
  }
  HPEN grid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, grid);
  const std::vector<Placed>& placed = *s.placed;

  // Heading line.
  if (update.top < t.headerHeight) {
    RECT h = MakeRect(client.left, 0, client.right, t.headerHeight);
    FillRect(dc, &h, s.face);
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
  PaintedBody& rec = t.painted;
  PrepareRecord(rec, LayoutOf(t, dc, s), rows);
  // A line is recorded only when the update covers all of it; what it was is not used.
  const bool fullWidth = update.left <= 0 && update.right >= client.right;
  // The face's advances, and its ink once measured, let the texts inside their cells go
  // out as one run a line. The ink is measured by the first page drawn in place, not here:
  // measuring draws every character (some 5 ms), which a window's first screen should not
  // wait for.
  FontInk* face = rec.layout.empty() ? nullptr : &FaceOf(dc, CellFont(t));
  bool yielding = t.isYielding && t.isYielding();
  int first = std::max(0, (update.top - t.headerHeight) / t.lineHeight);
  int bodyTop = t.headerHeight + first * t.lineHeight;
  RECT headAll = MakeRect(0, std::max<int>(bodyTop, update.top), t.rowHeaderWidth, update.bottom);
  FillRect(dc, &headAll, s.face);
  int bottom = bodyTop;
  int line = first;
  for (; line < rows; ++line) {
    int y = t.headerHeight + line * t.lineHeight;
    if (y >= update.bottom || y >= client.bottom) break;
    LONG row = RowOnLine(t, line, yielding);
    if (row == TBL_NOROW) break;
    PaintedBody::Line& drawnLine = rec.lines[static_cast<size_t>(line)];
    DrawLine(t, dc, s, y, row, IsSelected(t, row), true, nullptr, drawnLine, face);
    bottom = y + t.lineHeight;
    drawnLine.drawn = fullWidth && y >= update.top && std::min<int>(bottom, client.bottom) <= update.bottom;
  }
  // The body's background below the last row keeps to the update band.
  RECT rest = MakeRect(t.rowHeaderWidth, std::max<int>(bottom, update.top), client.right, update.bottom);
  if (rest.top < rest.bottom && rest.left < rest.right) FillRect(dc, &rest, s.back);
  for (; line < rows; ++line) {
    int y = t.headerHeight + line * t.lineHeight;
    if (y >= update.bottom) break;
    PaintedBody::Line& empty = rec.lines[static_cast<size_t>(line)];
    empty = {};
    empty.drawn = fullWidth && y >= update.top && std::min<int>(y + t.lineHeight, client.bottom) <= update.bottom;
    empty.plain = true;
  }
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  SelectObject(dc, s.oldFont);
}

bool RedrawBodyInPlace(Table& t) {
  if (t.view != TBLVIEW_TABLE || t.redrawHeld || t.painted.layout.empty() || !IsWindowVisible(t.hwnd)) return false;
  // What waits to be painted, or a child drawn over the body, is not the recorded drawing.
  if (GetUpdateRect(t.hwnd, nullptr, FALSE)) return false;
  for (HWND c = GetWindow(t.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) return false;
  HDC dc = GetDC(t.hwnd);
  if (!dc) return false;
  appkrn::db::FetchPass pass;
  Setting s = BeginDrawing(t, dc);
  const RECT& client = s.client;
  RECT shown{};
  int rows = VisibleRowCount(t) + 1;
  PaintedBody& rec = t.painted;
  bool trusted = GetClipBox(dc, &shown) == SIMPLEREGION && shown.left <= 0 && shown.top <= 0 &&
                 shown.right >= client.right && shown.bottom >= client.bottom;
  if (trusted) {
    std::vector<intptr_t> layout = LayoutOf(t, dc, s);
    trusted = !layout.empty() && layout == rec.layout && rec.lines.size() == static_cast<size_t>(rows);
  }
  for (int line = 0; trusted && line < rows && t.headerHeight + line * t.lineHeight < client.bottom; ++line)
    trusted = rec.lines[static_cast<size_t>(line)].drawn;
  if (!trusted) {
    SelectObject(dc, s.oldFont);
    ReleaseDC(t.hwnd, dc);
    return false;
  }
  FontInk& ink = FaceOf(dc, CellFont(t));
  if (!ink.measured) MeasureInk(dc, CellFont(t), ink);
  bool yielding = t.isYielding && t.isYielding();
  int line = 0;
  for (; line < rows; ++line) {
    int y = t.headerHeight + line * t.lineHeight;
    if (y >= client.bottom) break;
    LONG row = RowOnLine(t, line, yielding);
    if (row == TBL_NOROW) break;
    PaintedBody::Line was = rec.lines[static_cast<size_t>(line)];
    bool selected = IsSelected(t, row);
    bool focusHere = row == t.curRow && s.focused;
    bool whole = !was.plain || !was.hasRow || selected || focusHere;
    DrawLine(t, dc, s, y, row, selected, whole, &was, rec.lines[static_cast<size_t>(line)], &ink);
  }
  // Below the last row: background and the row headers' face, as a full repaint leaves it.
  for (; line < rows; ++line) {
    int y = t.headerHeight + line * t.lineHeight;
    if (y >= client.bottom) break;
    PaintedBody::Line& empty = rec.lines[static_cast<size_t>(line)];
    if (empty.hasRow || empty.mark) {
      RECT head = MakeRect(0, y, t.rowHeaderWidth, y + t.lineHeight);
      FillRect(dc, &head, s.face);
      RECT body = MakeRect(t.rowHeaderWidth, y, client.right, y + t.lineHeight);
      FillRect(dc, &body, s.back);
    }
    empty = {};
    empty.drawn = true;
    empty.plain = true;
  }
  SelectObject(dc, s.oldFont);
  ReleaseDC(t.hwnd, dc);
  return true;
}

void MovePaintedLines(Table& t, LONG lines) {
  PaintedBody& rec = t.painted;
  const LONG n = static_cast<LONG>(rec.lines.size());
  if (!n || std::abs(lines) >= n) {
    for (PaintedBody::Line& l : rec.lines) l.drawn = false;
    return;
  }
  if (lines > 0) std::move(rec.lines.begin() + lines, rec.lines.end(), rec.lines.begin());
  else std::move_backward(rec.lines.begin(), rec.lines.end() + lines, rec.lines.end());
  // The lines the move uncovered, and the last (cut by the client's bottom: moved, its
  // hidden part is not on the screen), are painted anew.
  LONG from = lines > 0 ? n - lines - 1 : 0, to = lines > 0 ? n : -lines;
  for (LONG i = std::max<LONG>(0, from); i < to; ++i) rec.lines[static_cast<size_t>(i)].drawn = false;
}

}  // namespace appkrn::table
