// The link window's shape: its class and window procedure, the metrics of its font, the
// rows of each box, the placement of the boxes with the scroll bars, the join lines'
// routes, painting, hit testing, selection, the arrow keys and scrolling. Changes of the
// plan itself are in link_plan.cpp.
#include <algorithm>
#include <cstring>

#include "form/core/form_draw.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "platform/appkrn/appkrn_docs.h"

namespace {

// Window word value for a window without a header. WM_NCCREATE stores it before allocating and
// WM_NCDESTROY puts it back, and LnkHeaderOf treats it like zero, so messages outside that span
// find no header.
constexpr WORD kNoHeader = 0xFFFF;
// Reserved to the left of the text on pair rows as well as key rows, so that the names line up.
constexpr int kKeyBitmapWidth = 9;

SHORT KeyOf(LinkMasterTable* m, int i) { return *static_cast<SHORT*>(FormArrayAt(m->keys, static_cast<SHORT>(i))); }
// The key rows are the entries of the key array (its count can fall short of the key
// count when the columns carry fewer key marks than a key block named).
int KeyRows(LinkMasterTable* m) { return m->keys && m->keyCount ? HIWORD(FormArrayInfo(m->keys)) : 0; }
bool IsKeyColumn(LinkMasterTable* m, SHORT column) {
  for (int k = 0; k < KeyRows(m); ++k)
    if (KeyOf(m, k) == column) return true;
  return false;
}

// The rows of the collapsed master: each distinct master column of the pairs that is not
// a key column, in the order dependents then pairs.
template <typename F>
void ForEachPair(LinkMasterTable* m, F f) {
  // Each pair is visited, repeated master columns and key columns included; the callback has to
  // pick out the distinct ones. The walk cannot be stopped early, so callbacks that want one hit
  // guard themselves with a flag.
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    for (int p = 0; p < t->pairCount; ++p) f(d, p, LnkPair(t, p));
  }
}

// Position of a pair in the dependents-then-pairs order. With pair counts 2 and 3, pair 1 of table
// 1 gives 2 + 1 = 3. The table must be valid, as the counts before it are read unchecked.
int PairsBefore(LinkMasterTable* m, int table, int pair) {
  int n = 0;
  for (int d = 0; d < table; ++d) n += LnkDependent(m, d)->pairCount;
  return n + pair;
}

int ScrollBarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
int ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The area less the shown scroll bars.
void InnerArea(LinkHeader* h, RECT* r) {
  LnkArea(h->window, r);
  if (h->hBarShown) r->bottom -= ScrollBarHeight();
  if (h->vBarShown) r->right -= ScrollBarWidth();
}

// Table -1 means the master and 0 upwards the dependents, a convention shared by selection,
// painting and hit testing. Null means that there is no plan or no such table.
RECT* BoxOf(LinkHeader* h, int table) {
  if (!h->master) return nullptr;
  if (table == -1) return &h->master->box;
  if (table < 0 || table >= h->master->dependentCount) return nullptr;
  return &LnkDependent(h->master, table)->box;
}

// Makes no range check, unlike BoxOf, so the plan must exist and the table must be known to be
// valid.
SHORT* SelectedRowOf(LinkHeader* h, int table) {
  if (table == -1) return &h->master->selectedRow;
  return &LnkDependent(h->master, table)->selectedRow;
}

LPCSTR ColumnName(HTBLCOLARRAY columns, int index) {
  if (index < 0 || !columns) return "";
  LPTBLCOLUMN c = TBLCOLARRAYDREF(columns, index);
  return c ? c->name : "";
}

// One bar: shown when needed, its range and position kept by the rules of the layout.
void UpdateBar(LinkHeader* h, int id, WORD* shown, SHORT* pos, bool needed, int maximum) {
  HWND bar = GetDlgItem(h->window, id);
  // On a change of visibility the position starts again at 0, and a bar being shown gets its full
  // range here, so the range check below is skipped.
  if (needed != (*shown != 0)) {
    *pos = 0;
    *shown = needed;
    if (bar) ShowWindow(bar, needed ? SW_SHOW : SW_HIDE);
    if (needed && bar) {
      SetScrollRange(bar, SB_CTL, 0, maximum, FALSE);
      SetScrollPos(bar, SB_CTL, 0, TRUE);
    }
    return;
  }
  if (!needed || !bar) return;
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  // The redraw is held back when the position exceeds the new maximum, because the SetScrollPos
  // that then follows redraws the bar anyway.
  if (high != maximum) SetScrollRange(bar, SB_CTL, 0, maximum, maximum >= *pos);
  if (*pos > maximum) {
    *pos = static_cast<SHORT>(maximum);
    SetScrollPos(bar, SB_CTL, maximum, TRUE);
  }
}

// Inversion is its own undo: a second call with the same row removes the highlight. A caller that
// changes the row must therefore call this before the change with the old row and again after it
// with the new one.
void InvertSelectedRow(LinkHeader* h, HDC dc, int table) {
  LinkMasterTable* m = h->master;
  SHORT row = *SelectedRowOf(h, table);
  if (row < 0) return;
  RECT r;
  LnkRowRect(h, BoxOf(h, table), row, &r);
  r.left += 1;
  bool keyRow = table == -1 && row < KeyRows(m);
  // Pair rows end in a drop-down button, which stays out of the highlight. Key rows have none and
  // are inverted across their full width.
  if (!keyRow) r.right -= ScrollBarWidth();
  InflateRect(&r, -1, -1);
  HDC target = dc ? dc : GetDC(h->window);
  RECT clip;
  // Clipped so that a row partly under a shown scroll bar does not invert the bar's pixels.
  InnerArea(h, &clip);
  IntersectRect(&r, &r, &clip);
  InvertRect(target, &r);
  if (!dc) ReleaseDC(h->window, target);
}

// Draws one pixel just inside the rectangle. The pen changes at the top right corner while the
// current position stays there, so the second pair of lines carries on from the first. Both pens
// are deselected before they are deleted.
void Frame3D(HDC dc, const RECT* r, bool raised) {
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, raised ? light : dark);
  MoveTo(dc, r->left, r->bottom - 1);
  LineTo(dc, r->left, r->top);
  LineTo(dc, r->right - 1, r->top);
  SelectObject(dc, raised ? dark : light);
  LineTo(dc, r->right - 1, r->bottom - 1);
  LineTo(dc, r->left, r->bottom - 1);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

// A drop-down button: the face, and the combo box's arrow in the button text colour (the
// shadow colour when disabled), one border further in while pressed. The system's combo
// bitmap is a whole button, so its arrow is drawn here rather than masked out of it.
void DrawDropButton(HDC dc, const RECT& r, bool pressed, bool enabled) {
  FormDrawButtonFace(dc, &r, pressed);
  int shift = pressed ? 1 : 0;
  int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  // The shadow colour is used only where it would show: if the system has no grey text colour, or
  // the shadow equals the button face, the text colour is used even for a disabled button.
  bool ink = enabled || GetSysColor(COLOR_GRAYTEXT) == 0 || GetSysColor(COLOR_BTNFACE) == GetSysColor(COLOR_BTNSHADOW);
  COLORREF color = GetSysColor(ink ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  // With a centre of (10, 10) the corners are (7, 9), (13, 9) and (10, 12): a small triangle
  // pointing down.
  POINT arrow[3] = {MakePoint(cx - 3, cy - 1), MakePoint(cx + 3, cy - 1), MakePoint(cx, cy + 2)};
  Polygon(dc, arrow, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void DrawBox(LinkHeader* h, HDC dc, int table, const RECT& update) {
  LinkMasterTable* m = h->master;
  bool isMaster = table == -1;
  LinkDependentTable* dep = isMaster ? nullptr : LnkDependent(m, table);
  RECT box = *BoxOf(h, table);
  bool selected = h->selectedTable == table;
  RECT outer = box;
  // A selected box grows by one pixel on each side for its thicker border. LnkSelect invalidates
  // boxes enlarged by the same pixel, and the two must agree or traces of the border stay behind.
  if (selected) InflateRect(&outer, 1, 1);
  RECT hit;
  if (!IntersectRect(&hit, &outer, &update)) return;
  FillRect(dc, &outer, GetSysColorBrush(COLOR_BTNFACE));
  FormDrawBorder(dc, &outer, selected ? 2 : 1);
  RECT inner = outer;
  InflateRect(&inner, selected ? -2 : -1, selected ? -2 : -1);
  Frame3D(dc, &inner, true);
  // Without dependents there is nothing to expand or collapse, so the master's title then takes
  // the full width.
  bool button = isMaster && m->dependentCount > 0;
  RECT title = MakeRect(box.left + 2, box.top + 2, box.right - 2, box.top + h->titleHeight);
  if (button) title.right = box.right - ScrollBarWidth();
  Frame3D(dc, &title, true);
  RECT sunk = title;
  InflateRect(&sunk, -3, -3);
  Frame3D(dc, &sunk, false);
  RECT caption = sunk;
  InflateRect(&caption, -1, -1);
  FillRect(dc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  DrawText(dc, isMaster ? m->name : dep->name, -1, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (button) {
    RECT b{static_cast<SHORT>(box.right - ScrollBarWidth()), box.top, box.right, static_cast<SHORT>(box.top + h->titleHeight)};
    FormDrawBitmapButton(h->window, dc, &b, formModule.instance, m->expanded ? "Collapse" : "Expand", 0, TRUE);
  }
  int rows = LnkRowCount(m, table);
  int keys = isMaster ? KeyRows(m) : 0;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int r = 0; r < rows; ++r) {
    RECT row;
    LnkRowRect(h, &box, r, &row);
    if (!IntersectRect(&hit, &row, &update)) continue;
    // A separator goes between rows only; the last row ends at the box's own frame.
    if (r < rows - 1) {
      RECT sep{static_cast<SHORT>(row.left + 2), static_cast<SHORT>(row.bottom - 2), static_cast<SHORT>(row.right - 2), row.bottom};
      Frame3D(dc, &sep, false);
    }
    LPCSTR name = "";
    bool pairRow = true;
    // The master's key rows come first, so a row index below the key count is also an index into
    // the key array.
    if (r < keys) {
      pairRow = false;
      RECT key{static_cast<SHORT>(row.left + h->charWidth / 2), row.top,
               static_cast<SHORT>(row.left + h->charWidth / 2 + kKeyBitmapWidth), row.bottom};
      FormDrawBitmapButton(h->window, dc, &key, formModule.instance, "PrimeKey", 2, TRUE);
      name = ColumnName(m->columns, KeyOf(m, r));
    } else if (isMaster) {
      SHORT column = -1;
      if (m->expanded) {
        // An expanded row stands for exactly one pair: the low word of the link is the dependent
        // and the high word the pair within it.
        LONG link = LnkMasterRowLink(m, r);
        if (link >= 0) column = LnkPair(LnkDependent(m, LOWORD(link)), HIWORD(link))->master;
      } else {
        // Serves as a not-yet-found flag. Several pairs can share a collapsed row; the first one
        // supplies the column and sets this to -1, so the later ones are passed over.
        int at = keys;
        ForEachPair(m, [&](int d, int p, LinkColumnPair* pair) {
          if (LnkMasterRowOfPair(m, d, p) == r && at >= 0) {
            column = pair->master;
            at = -1;
          }
        });
      }
      name = ColumnName(m->columns, column);
    } else {
      name = ColumnName(dep->columns, LnkPair(dep, r)->dependent);
    }
    RECT text{static_cast<SHORT>(row.left + h->charWidth + kKeyBitmapWidth), row.top,
              static_cast<SHORT>(row.right - (pairRow ? ScrollBarWidth() : 0)), row.bottom};
    DrawText(dc, name, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (pairRow) {
      RECT b{static_cast<SHORT>(row.right - ScrollBarWidth()), row.top, row.right, row.bottom};
      bool pressed = false;
      // The button whose column list is open is drawn pressed. For the master the row must first
      // be turned into its dependent and pair, since hitTable and hitRow are compared in those
      // terms.
      if (h->listOpen) {
        if (isMaster && h->hitCode == LNKHIT_MASTERDROP && m->expanded) {
          LONG link = LnkMasterRowLink(m, r);
          pressed = link >= 0 && LOWORD(link) == h->hitTable && HIWORD(link) == h->hitRow;
        } else if (!isMaster && h->hitCode == LNKHIT_DEPDROP) {
          pressed = h->hitTable == table && h->hitRow == r;
        }
      }
      // A collapsed master row may stand for several pairs, so its button is drawn disabled;
      // LnkHitTest likewise does not report it as a button.
      DrawDropButton(dc, b, pressed, !isMaster || m->expanded);
    }
  }
  if (selected) {
    // Collapsing can leave fewer rows than before, so a remembered row past the end is pulled back
    // to the last one. With 4 rows left, row 6 becomes row 3; -1 stays as no row.
    if (isMaster && m->dependentCount > 0 && m->selectedRow != -1)
      m->selectedRow = static_cast<SHORT>(std::min<int>(m->selectedRow, rows - 1));
    // Comes last because it inverts finished pixels; anything drawn afterwards would cover the
    // highlight.
    if (!isMaster || m->dependentCount > 0) InvertSelectedRow(h, dc, table);
  }
}

}  // namespace

// The window word holds a local handle. The block was allocated as fixed memory (LPTR), so locking
// it just yields its pointer and needs no matching unlock. Null covers both a missing window and
// one outside its header's lifetime.
LinkHeader* LnkHeaderOf(HWND window) {
  if (!window) return nullptr;
  WORD word = GetWindowWord(window, 0);
  if (word == kNoHeader || !word) return nullptr;
  return static_cast<LinkHeader*>(LocalLock(WordToHandle<HLOCAL>(word)));
}

// Six border widths are left on each side for the frame that LnkPaint draws: border, raised edge,
// two face lines, sunken edge and border again. A change there needs the same change here.
void LnkArea(HWND window, RECT* area) {
  GetClientRect(window, area);
  InflateRect(area, -6 * GetSystemMetrics(SM_CXBORDER), -6 * GetSystemMetrics(SM_CYBORDER));
}

void LnkSetMetrics(HWND window, LinkHeader* h, BOOL narrow) {
  HDC dc = GetDC(window);
  HGDIOBJ old = h->font ? SelectObject(dc, h->font) : nullptr;
  DWORD extent = GetTextExtent(dc, "N", 1);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  // At least 1 in both directions, because LnkLayout and Scroll divide by these.
  h->charWidth = static_cast<SHORT>(std::max<int>(1, LOWORD(extent)));
  h->charHeight = static_cast<SHORT>(std::max<int>(1, HIWORD(extent)));
  // The narrow width applies from creation until a font is set with WM_SETFONT, which asks for the
  // wider box.
  h->boxWidth = static_cast<SHORT>(DGTLGETAVECHARWIDTH(window, h->font) * (narrow ? 15 : 22));
  int ch = h->charHeight;
  // A character height of 16 and a border of 1 give rows of 16 + 4 + 1 = 21 and a title of 21 + 10
  // = 31.
  h->rowHeight = static_cast<SHORT>(ch + ch / 4 + GetSystemMetrics(SM_CYBORDER));
  h->titleHeight = static_cast<SHORT>(h->rowHeight + h->rowHeight / 2);
}

// Row count of one box, or LNK_NOTHING without a plan or for a table outside it. The expanded
// master has a row for each pair below its key rows; the collapsed one has as many as the highest
// row given out by LnkMasterRowOfPair requires.
int LnkRowCount(LinkMasterTable* m, int table) {
  if (!m) return LNK_NOTHING;
  if (table >= 0) {
    if (table >= m->dependentCount) return LNK_NOTHING;
    return LnkDependent(m, table)->pairCount;
  }
  if (table != -1) return LNK_NOTHING;
  int rows = KeyRows(m);
  if (m->expanded) return rows + LnkLinkCount(m, -1);
  ForEachPair(m, [&](int d, int p, LinkColumnPair*) {
    if (LnkMasterRowOfPair(m, d, p) >= rows) rows = LnkMasterRowOfPair(m, d, p) + 1;
  });
  return rows;
}

// A negative index asks for the total over the dependents, which is also the number of join lines.
int LnkLinkCount(LinkMasterTable* m, int index) {
  if (!m) return LNK_NOTHING;
  if (index >= 0) return index < m->dependentCount ? LnkDependent(m, index)->pairCount : LNK_NOTHING;
  int n = 0;
  for (int d = 0; d < m->dependentCount; ++d) n += LnkDependent(m, d)->pairCount;
  return n;
}

// Inverse of LnkMasterRowOfPair for the expanded master. With 2 key rows and pair counts 1 and 3,
// row 4 has index 2; taking off the first dependent's 1 leaves pair 1 of dependent 1. A collapsed
// master has no single pair per row and gives LNK_NOTHING.
LONG LnkMasterRowLink(LinkMasterTable* m, int row) {
  if (!m || !m->expanded || row < 0) return LNK_NOTHING;
  if (row < KeyRows(m)) return LNK_KEYROW;
  int index = row - KeyRows(m);
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    if (index < t->pairCount) return MAKELONG(d, index);
    index -= t->pairCount;
  }
  return LNK_NOTHING;
}

// Row of the master box on which a pair's join line starts, or -1 for a pair that does not exist.
// Collapsed, with key column 3 alone, pairs on master columns 5, 3, 5 and 7 get rows 1, 0, 1 and
// 2.
int LnkMasterRowOfPair(LinkMasterTable* m, int table, int pair) {
  if (!m || table < 0 || table >= m->dependentCount || pair < 0 || pair >= LnkDependent(m, table)->pairCount) return -1;
  int keys = KeyRows(m);
  if (m->expanded) return keys + PairsBefore(m, table, pair);
  // Collapsed: a key column stands on its key row, a column already placed shares its row,
  // any other takes the next free row.
  int next = keys, found = -1;
  // Non-key columns in order of first appearance. The row is the key count plus the index here, so
  // next stays equal to the key count plus this vector's size.
  std::vector<SHORT> placed;
  ForEachPair(m, [&](int d, int p, LinkColumnPair* link) {
    // ForEachPair cannot be broken off, so the remaining pairs are skipped here once the answer is
    // known.
    if (found >= 0) return;
    int row;
    if (IsKeyColumn(m, link->master)) {
      row = 0;
      while (KeyOf(m, row) != link->master) ++row;
    } else {
      auto at = std::find(placed.begin(), placed.end(), link->master);
      if (at != placed.end()) {
        row = keys + static_cast<int>(at - placed.begin());
      } else {
        placed.push_back(link->master);
        row = next++;
      }
    }
    if (d == table && p == pair) found = row;
  });
  return found;
}

// Plain arithmetic with no check of the row against the box. With box top 10, title 31 and row
// height 21, row 2 runs from 83 to 104. Drawing, hit testing and join lines share it, so they
// agree on where a row lies.
void LnkRowRect(LinkHeader* h, const RECT* box, int row, RECT* r) {
  r->left = box->left;
  r->right = box->right;
  r->top = static_cast<SHORT>(box->top + h->titleHeight + row * h->rowHeight);
  r->bottom = static_cast<SHORT>(r->top + h->rowHeight);
}

// The list hangs directly below the row of its pair and is as wide as the box. The rectangle stays
// empty when there is no plan or no such dependent.
void LnkColumnListRect(LinkHeader* h, int table, int pair, BOOL fromMaster, RECT* r) {
  LinkMasterTable* m = h->master;
  std::memset(r, 0, sizeof *r);
  if (!m || table < 0 || table >= m->dependentCount) return;
  LinkDependentTable* dep = LnkDependent(m, table);
  int rows = 4;
  RECT row;
  if (fromMaster) {
    LnkRowRect(h, &m->box, LnkMasterRowOfPair(m, table, pair), &row);
  } else {
    // The dependent's list shrinks to its column count when that is below four; the master's keeps
    // four rows.
    rows = std::min(TBLCOLARRAYSIZE(dep->columns), 4);
    LnkRowRect(h, &dep->box, pair, &row);
  }
  *r = MakeRect(row.left, row.bottom, row.right, static_cast<SHORT>(row.bottom + rows * h->rowHeight));
}

// Rebuilds the boxes from scratch in unscrolled coordinates, settles the bars, and only then
// shifts the boxes by the scroll position. Since nothing is carried over from the last run,
// repeated calls do not add up offsets.
void LnkLayout(HWND window, LinkHeader* h) {
  LinkMasterTable* m = h->master;
  RECT area;
  LnkArea(window, &area);
  int W = area.right - area.left;
  int total = 0;
  bool fits = true;
  int neededBottom = -1;  // none
  int availableBottom = area.bottom;
  if (m) {
    int left = area.left + W / 2 - h->boxWidth / 2;
    int top = area.top + h->rowHeight / 2;
    m->box = MakeRect(static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(left + h->boxWidth),
                  static_cast<SHORT>(top + LnkRowCount(m, -1) * h->rowHeight + h->titleHeight));
    int n = m->dependentCount;
    if (n > 0) {
      int most = 0;
      for (int d = 0; d < n; ++d) most = std::max<int>(most, LnkDependent(m, d)->pairCount);
      // The gap leaves room for the join lines' vertical runs: LnkRouteLink bends pair p at p + 1
      // character widths left of its box, and one more width stays free.
      int gap = (most + 1) * h->charWidth;
      total = n * h->boxWidth + (n + 1) * gap;
      fits = total < W;
      // Spare width is shared out among the gaps. With W 600, two boxes of 100 and a gap of 32,
      // total is 296 and each gap grows by 304 / 3 = 101 to 133, so the boxes start at 133 and 366
      // from the area's left.
      if (fits) gap += (W - total) / (n + 1);
      int channel = 0;
      for (int d = 0; d < n; ++d) {
        LinkDependentTable* t = LnkDependent(m, d);
        int dl = area.left + d * h->boxWidth + (d + 1) * gap;
        t->box.left = static_cast<SHORT>(dl);
        t->box.right = static_cast<SHORT>(dl + h->boxWidth);
        // Lines to boxes starting right of the master's left edge may have to run below the
        // master, so each of their pairs adds one row height to the space between master and
        // dependents.
        if (dl > m->box.left) channel += t->pairCount * h->rowHeight;
      }
      channel = std::max<int>(channel, h->rowHeight);
      for (int d = 0; d < n; ++d) {
        LinkDependentTable* t = LnkDependent(m, d);
        t->box.top = static_cast<SHORT>(m->box.bottom + channel);
        t->box.bottom = static_cast<SHORT>(t->box.top + t->pairCount * h->rowHeight + h->titleHeight);
      }
      if (!fits) availableBottom -= ScrollBarHeight();
      int candidate = -1, lowest = 0;
      for (int d = 0; d < n; ++d) {
        LinkDependentTable* t = LnkDependent(m, d);
        // Picks the box that decides the vertical bar. The first one accepted stays unless a later
        // one reaches the available bottom and is lower still.
        if (candidate < 0 || t->box.bottom >= availableBottom) {
          if (t->box.bottom > lowest) {
            candidate = d;
            lowest = t->box.bottom;
          }
        }
      }
      if (candidate >= 0) {
        LinkDependentTable* t = LnkDependent(m, candidate);
        if (t->pairCount) {
          RECT list;
          LnkColumnListRect(h, candidate, t->pairCount - 1, FALSE, &list);
          // Room is wanted for part of the last row's open list too. With four or more columns
          // this comes to the box's bottom plus two row heights. The boxes are still unscrolled
          // here, which the comparison below relies on.
          neededBottom = list.bottom - 2 * h->rowHeight;
        } else {
          neededBottom = t->box.bottom;
        }
      }
    }
  }
  // Positions count characters, not pixels: an overhang of 100 with a character width of 8 gives a
  // maximum of 12. The lower bound of one character keeps a shown bar movable even when the
  // overhang is smaller than that.
  UpdateBar(h, LNK_HSCROLL_ID, &h->hBarShown, &h->hPos, !fits, std::max(total - W, int(h->charWidth)) / h->charWidth);
  // Reads hBarShown as just updated, so the horizontal bar has to be settled before the vertical
  // one.
  int availableHeight = area.bottom - area.top - (h->hBarShown ? ScrollBarHeight() : 0);
  bool vNeeded = neededBottom >= 0 && neededBottom >= availableBottom;
  UpdateBar(h, LNK_VSCROLL_ID, &h->vBarShown, &h->vPos, vNeeded,
            std::max(neededBottom - availableHeight, int(h->charHeight)) / h->charHeight);
  // From here on the stored boxes are in window coordinates; painting, hit testing and routing use
  // them without adding the scroll position.
  if (m && (h->hBarShown || h->vBarShown)) {
    int dx = -h->charWidth * h->hPos, dy = -h->charHeight * h->vPos;
    OffsetRect(&m->box, dx, dy);
    for (int d = 0; d < m->dependentCount; ++d) OffsetRect(&LnkDependent(m, d)->box, dx, dy);
  }
}

// For use after a change to the plan or metrics: places the boxes anew and erases the area inside
// the frame, leaving the frame itself alone.
void LnkRepaint(LinkHeader* h) {
  LnkLayout(h->window, h);
  RECT area;
  LnkArea(h->window, &area);
  InvalidateRect(h->window, &area, TRUE);
}

// Both bars stop short of the bottom right corner, whether or not the other is shown. LnkPaint
// fills that square when both are visible.
void LnkPlaceScrollBars(HWND window, LinkHeader*) {
  RECT a;
  LnkArea(window, &a);
  if (HWND bar = GetDlgItem(window, LNK_HSCROLL_ID))
    MoveWindow(bar, a.left, a.bottom - ScrollBarHeight(), a.right - a.left - ScrollBarWidth(), ScrollBarHeight(), TRUE);
  if (HWND bar = GetDlgItem(window, LNK_VSCROLL_ID))
    MoveWindow(bar, a.right - ScrollBarWidth(), a.top, ScrollBarWidth(), a.bottom - ScrollBarHeight() - a.top, TRUE);
}

namespace {
void Scroll(HWND window, LinkHeader* h, WORD code, int thumb, bool horizontal) {
  // The open list is placed against a row that is about to move, so it is closed first.
  if (h->listOpen) LnkCloseColumnList(h);
  // Drops SB_TOP, SB_BOTTOM and SB_ENDSCROLL, which leaves only the two thumb codes for the
  // default case below.
  if (code > SB_THUMBTRACK) return;
  HWND bar = GetDlgItem(window, horizontal ? LNK_HSCROLL_ID : LNK_VSCROLL_ID);
  int low = 0, high = 0;
  if (bar) GetScrollRange(bar, SB_CTL, &low, &high);
  SHORT& pos = horizontal ? h->hPos : h->vPos;
  RECT a;
  LnkArea(window, &a);
  int unit = horizontal ? h->charWidth : h->charHeight;
  int page = (horizontal ? a.right - a.left : a.bottom - a.top) / unit;
  // Counts units of content movement, positive towards the start, so the position falls by d. At
  // position 10 of 12 with a page of 30, a page down gives d = -2 and the position becomes 12.
  int d = 0;
  switch (code) {
    case SB_LINEUP: d = pos > low ? 1 : 0; break;
    case SB_LINEDOWN: d = pos < high ? -1 : 0; break;
    case SB_PAGEUP: d = std::min(pos - low, page); break;
    case SB_PAGEDOWN: d = -std::min(high - pos, page); break;
    default: d = pos - thumb; break;
  }
  if (!d) return;
  pos = static_cast<SHORT>(pos - d);
  if (bar) SetScrollPos(bar, SB_CTL, pos, TRUE);
  // Only the layout moves the boxes, so it has to run after the new position is stored and before
  // the repaint.
  LnkLayout(window, h);
  RECT inner;
  InnerArea(h, &inner);
  InvalidateRect(window, &inner, TRUE);
  UpdateWindow(window);
}
}  // namespace

void LnkScrollHorz(HWND window, LinkHeader* h, WORD code, int thumb) { Scroll(window, h, code, thumb, true); }
void LnkScrollVert(HWND window, LinkHeader* h, WORD code, int thumb) { Scroll(window, h, code, thumb, false); }

// Fills pts with the corners of one join line and returns their number: 4, 6, or 0 if there is no
// such line. The caller provides room for six points. Lines are numbered through the dependents
// and then their pairs.
int LnkRouteLink(LinkHeader* h, int line, POINT* pts) {
  LinkMasterTable* m = h->master;
  if (!m) return 0;
  int N = LnkLinkCount(m, -1);
  int i = 0;
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    for (int p = 0; p < t->pairCount; ++p, ++i) {
      if (i != line) continue;
      RECT mr, dr;
      LnkRowRect(h, &m->box, LnkMasterRowOfPair(m, d, p), &mr);
      LnkRowRect(h, &t->box, p, &dr);
      int xm = m->box.left, ym = (mr.top + mr.bottom) / 2;
      int xd = t->box.left, yd = (dr.top + dr.bottom) / 2;
      // Each pair of a dependent bends in its own column, pair 0 nearest to the box, so the
      // vertical runs do not fall on each other.
      int x2 = xd - (p + 1) * h->charWidth;
      bool furtherRight = false;
      for (int e = 0; e < m->dependentCount; ++e)
        if (LnkDependent(m, e)->pairCount && LnkDependent(m, e)->box.left > xd) furtherRight = true;
      // The short route goes left from the master, down and into the dependent. It serves boxes
      // starting left of the master, and one level with it or at most a character to its right if
      // no box with pairs lies further right.
      if (xm > xd || (xd - xm <= h->charWidth && !furtherRight)) {
        pts[0] = MakePoint(xm, ym);
        pts[1] = MakePoint(x2, ym);
        pts[2] = MakePoint(x2, yd);
        pts[3] = MakePoint(xd, yd);
        return 4;
      }
      int x1 = xm - (N - i) * h->charWidth, y1 = m->box.bottom + (N - i) * h->charHeight;
      pts[0] = MakePoint(xm, ym);
      pts[1] = MakePoint(x1, ym);
      pts[2] = MakePoint(x1, y1);
      pts[3] = MakePoint(x2, y1);
      pts[4] = MakePoint(x2, yd);
      pts[5] = MakePoint(xd, yd);
      return 6;
    }
  }
  return 0;
}

void LnkPaint(HWND window, LinkHeader* h, HDC given) {
  // A hidden window still has to validate its region, or Windows would keep sending WM_PAINT.
  if (!IsWindowVisible(window)) {
    if (!given) ValidateRect(window, nullptr);
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(window, &ps);
  RECT client, area, update;
  GetClientRect(window, &client);
  LnkArea(window, &area);
  // With a device context passed in there is no BeginPaint and thus no update rectangle, so the
  // whole client area counts as due.
  update = given ? client : ps.rcPaint;
  // The saved state undoes the clipping, font and background mode in one step, which matters most
  // for a context owned by the caller.
  int saved = SaveDC(dc);
  if (h->ownFrame) {
    RECT r = client;
    FormDrawBorder(dc, &r, 1);
    InflateRect(&r, -1, -1);
    Frame3D(dc, &r, true);
    InflateRect(&r, -1, -1);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    for (int k = 0; k < 2; ++k) {
      FrameRect(dc, &r, face);
      InflateRect(&r, -1, -1);
    }
    Frame3D(dc, &r, false);
    InflateRect(&r, -1, -1);
    FormDrawBorder(dc, &r, 1);
  }
  if (h->hBarShown || h->vBarShown) {
    RECT corner{static_cast<SHORT>(area.right - ScrollBarWidth()), static_cast<SHORT>(area.bottom - ScrollBarHeight()),
                area.right, area.bottom};
    if (h->hBarShown && h->vBarShown) FormDrawButtonFace(dc, &corner, FALSE);
  }
  if (h->ownFrame) IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (h->font) SelectObject(dc, h->font);
  if (h->master) {
    RECT inner;
    InnerArea(h, &inner);
    // Keeps boxes and lines off the shown scroll bars, since scrolled boxes may extend beneath
    // them.
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    SetBkMode(dc, TRANSPARENT);
    DrawBox(h, dc, -1, update);
    for (int d = 0; d < h->master->dependentCount; ++d) DrawBox(h, dc, d, update);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // Lines are drawn after the boxes and so lie on top of them.
    for (int i = 0, n = LnkLinkCount(h->master, -1); i < n; ++i) {
      POINT pts[6];
      int count = LnkRouteLink(h, i, pts);
      if (count) Polyline(dc, pts, count);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  RestoreDC(dc, saved);
  if (!given) EndPaint(window, &ps);
}

// Returns the dependent in the low word and the pair in the high word, or an LNK_ or LNKHIT_
// value. A title returns 0, the same as pair 0 of dependent 0, so only the code tells them apart.
// With select set, the box hit is also selected.
LONG LnkHitTest(LinkHeader* h, POINT pt, RECT* rect, SHORT* code, BOOL select) {
  RECT none{};
  if (rect) *rect = none;
  if (code) *code = LNKHIT_NONE;
  LinkMasterTable* m = h->master;
  if (!m) return LNKHIT_NONE;
  // The row below the point, or -1 for the title. With box top 10, title 31 and row height 21, y =
  // 90 gives (90 - 41) / 21 = 2.
  auto rowAt = [&](const RECT& box) { return pt.y >= box.top + h->titleHeight ? (pt.y - box.top - h->titleHeight) / h->rowHeight : -1; };
  int bw = ScrollBarWidth();
  if (PtInRect(&m->box, pt)) {
    int row = rowAt(m->box);
    bool onButton = pt.x >= m->box.right - bw;
    // The button column of a collapsed master's rows is not a hit: it selects nothing and the
    // search goes on through the dependents.
    if (row < 0 || !onButton || m->expanded) {
      if (select) LnkSelect(h, -1, row);
      RECT r{};
      if (row < 0) {
        r = MakeRect(m->box.left, m->box.top, m->box.right, static_cast<SHORT>(m->box.top + h->titleHeight));
        bool button = m->dependentCount > 0 && onButton;
        if (button) r.left = static_cast<SHORT>(m->box.right - bw);
        if (rect) *rect = r;
        if (code) *code = button ? LNKHIT_MASTERBUTTON : LNKHIT_MASTERTITLE;
        return 0;
      }
      LnkRowRect(h, &m->box, row, &r);
      if (onButton) {
        // The reported rectangle covers just the part that was hit, either the button or the row
        // without it.
        r.left = static_cast<SHORT>(r.right - bw);
        if (code) *code = LNKHIT_MASTERDROP;
      } else {
        r.right = static_cast<SHORT>(r.right - bw);
        if (code) *code = LNKHIT_MASTERROW;
      }
      if (rect) *rect = r;
      return LnkMasterRowLink(m, row);
    }
  }
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    if (!PtInRect(&t->box, pt)) continue;
    int row = rowAt(t->box);
    if (select) LnkSelect(h, d, row);
    RECT r{};
    if (row < 0) {
      r = MakeRect(t->box.left, t->box.top, t->box.right, static_cast<SHORT>(t->box.top + h->titleHeight));
      if (code) *code = LNKHIT_DEPTITLE;
    } else {
      LnkRowRect(h, &t->box, row, &r);
      bool onButton = pt.x >= t->box.right - bw;
      if (onButton) r.left = static_cast<SHORT>(r.right - bw);
      else r.right = static_cast<SHORT>(r.right - bw);
      if (code) *code = onButton ? LNKHIT_DEPDROP : LNKHIT_DEPROW;
    }
    if (rect) *rect = r;
    return row < 0 ? 0 : MAKELONG(d, row);
  }
  return LNKHIT_NONE;
}

// Packs WM_COMMAND in the 16-bit way: control id in wParam, window handle in the low word of
// lParam and notification code in the high word. It is sent, not posted, so the parent has handled
// it before this returns.
void LnkNotifyParent(LinkHeader* h, WORD code) {
  SendMessage(h->parent, WM_COMMAND, GetDlgCtrlID(h->window), MAKELONG(HandleToWord(h->window), code));
}

// Makes a box and one of its rows current. Requests without a plan or for a table outside it are
// ignored.
void LnkSelect(LinkHeader* h, int table, int row) {
  LinkMasterTable* m = h->master;
  if (!m || !BoxOf(h, table)) return;
  // A row of -1 keeps the box's row (0 when it had none) once the plan has dependents.
  auto settle = [&](SHORT* selected) {
    if (row != -1 || !m->dependentCount) *selected = static_cast<SHORT>(row);
    else if (*selected == -1) *selected = 0;
  };
  bool highlighted = table != -1 || m->dependentCount > 0;
  // Within the same box only the highlight moves: inverted off, row changed, inverted on. The
  // parent is not notified, as the selected table stays the same.
  if (table == h->selectedTable) {
    if (highlighted) InvertSelectedRow(h, nullptr, table);
    settle(SelectedRowOf(h, table));
    if (highlighted) InvertSelectedRow(h, nullptr, table);
    return;
  }
  int old = h->selectedTable;
  // Takes the old box's highlight off while its row is still unchanged. The master is highlighted
  // only once the plan has dependents, and the same condition must hold here and in DrawBox for
  // the inversions to cancel out.
  if (old != -1 || m->dependentCount > 0) InvertSelectedRow(h, nullptr, old);
  settle(SelectedRowOf(h, table));
  if (highlighted) InvertSelectedRow(h, nullptr, table);
  h->selectedTable = static_cast<SHORT>(table);
  RECT inner, a = *BoxOf(h, old), b = *BoxOf(h, table);
  InnerArea(h, &inner);
  // One pixel more on each side covers the wider border of a selected box, for the one losing it
  // as well as the one gaining it.
  InflateRect(&a, 1, 1);
  InflateRect(&b, 1, 1);
  IntersectRect(&a, &a, &inner);
  IntersectRect(&b, &b, &inner);
  InvalidateRect(h->window, &a, TRUE);
  InvalidateRect(h->window, &b, TRUE);
  if (h->palette) {
    if (HWND list = GetDlgItem(h->palette, 70)) {
      LPCSTR name = table == -1 ? m->name : LnkDependent(m, table)->name;
      // If the name is not in the list the search gives LB_ERR, and setting that as the current
      // item clears the list's selection.
      LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
      SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
  }
  // Sent last, so a parent that queries the window in response sees the new selection.
  LnkNotifyParent(h, LNKN_SELCHANGED);
}

// Left and right cycle through the master and the dependents, up and down through the rows of the
// current box. With no dependents the keys do nothing.
void LnkKeyDown(LinkHeader* h, WPARAM key) {
  LinkMasterTable* m = h->master;
  if (!m || m->dependentCount < 1) return;
  int n = m->dependentCount, t = h->selectedTable;
  switch (key) {
    // With three dependents, left goes from the master to 2, then 1, 0 and back to the master
    // (-1). The row argument -1 keeps each box's remembered row.
    case VK_LEFT: LnkSelect(h, t == -1 ? n - 1 : t - 1, -1); break;
    case VK_RIGHT: LnkSelect(h, t == n - 1 ? -1 : t + 1, -1); break;
    case VK_UP:
    case VK_DOWN: {
      int rows = LnkRowCount(m, t);
      if (rows < 1) break;
      int row = *SelectedRowOf(h, t);
      // Wraps at both ends. From no row (-1), down goes to row 0 and up to the last row.
      row = key == VK_DOWN ? (row + 1) % rows : (row <= 0 ? rows - 1 : row - 1);
      LnkSelect(h, t, row);
      break;
    }
    default: break;
  }
}

namespace {
// The block comes zeroed, so only fields with another starting value are set. The window word is
// written after both allocations have succeeded; on failure it keeps kNoHeader.
LinkHeader* AllocHeader(HWND window, HWND parent) {
  HLOCAL handle = LocalAlloc(LPTR, sizeof(LinkHeader));
  if (!handle) return nullptr;
  auto* h = static_cast<LinkHeader*>(LocalLock(handle));
  h->heap = FormHeapCreate(1024);
  if (!h->heap) {
    LocalFree(handle);
    return nullptr;
  }
  h->window = window;
  h->parent = parent;
  h->selectedTable = -1;
  h->hitTable = h->hitRow = -1;
  SetWindowWord(window, 0, HandleToWord(handle));
  LnkSetMetrics(window, h, TRUE);
  return h;
}
}  // namespace

LRESULT CALLBACK LNKWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowWord(window, 0, kNoHeader);
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    LONG style = GetWindowLong(window, GWL_STYLE);
    // The window draws its own frame within the client area, so the system border is taken off the
    // style and remembered in ownFrame instead.
    bool frame = style & WS_BORDER;
    if (frame) SetWindowLong(window, GWL_STYLE, style & ~WS_BORDER);
    LinkHeader* h = AllocHeader(window, cs ? cs->hwndParent : GetParent(window));
    // Returning 0 from WM_NCCREATE makes the window's creation fail.
    if (!h) return 0;
    h->ownFrame = frame;
    return DefWindowProc(window, message, wParam, lParam) ? 1 : 0;
  }
  LinkHeader* h = LnkHeaderOf(window);
  // Messages can arrive before WM_NCCREATE or after the header is gone. They are answered with 0
  // without touching any state.
  if (!h) return message == WM_NCDESTROY ? DefWindowProc(window, message, wParam, lParam) : 0;
  switch (message) {
    case WM_CREATE: {
      LnkSetMetrics(window, h, TRUE);
      LnkLayout(window, h);
      // Without its palette the window still gets its scroll bars, so that large plans
      // can be reached.
      LnkCreatePalette(window, h);
      // The bars start hidden and without size. UpdateBar shows them when the layout needs them,
      // and WM_SIZE places them through LnkPlaceScrollBars.
      CreateWindow("scrollbar", "", WS_CHILD | SBS_HORZ, 0, 0, 0, 0, window,
                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(LNK_HSCROLL_ID)), formModule.instance, nullptr);
      CreateWindow("scrollbar", "", WS_CHILD | SBS_VERT, 0, 0, 0, 0, window,
                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(LNK_VSCROLL_ID)), formModule.instance, nullptr);
      return 0;
    }
    case WM_DESTROY:
      if (h->listOpen) LnkCloseColumnList(h);
      return 0;
    case WM_NCDESTROY: {
      // The order matters: the palette, the plan and the heap are reached through the header, so
      // its block is freed last. The handle is read before the window word is overwritten.
      LnkDestroyPalette(h);
      LnkFreePlan(h, FALSE);
      FormHeapDestroy(h->heap);
      HLOCAL handle = WordToHandle<HLOCAL>(GetWindowWord(window, 0));
      SetWindowWord(window, 0, kNoHeader);
      LocalFree(handle);
      return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_SIZE: {
      LnkLayout(window, h);
      RECT a;
      LnkArea(window, &a);
      InvalidateRect(window, &a, TRUE);
      LnkPlaceScrollBars(window, h);
      return 0;
    }
    case WM_SETFOCUS: h->hasFocus = 1; return 0;
    case WM_KILLFOCUS:
      h->hasFocus = 0;
      // Focus moving to the window's own column list must not close it, or the list could not be
      // used.
      if (h->listOpen && reinterpret_cast<HWND>(wParam) != h->columnList) LnkCloseColumnList(h);
      return 0;
    case WM_PAINT: LnkPaint(window, h, reinterpret_cast<HDC>(wParam)); return 0;
    // Only the area inside the frame is erased; the frame is drawn over in full by LnkPaint.
    case WM_ERASEBKGND: {
      RECT a;
      LnkArea(window, &a);
      FillRect(reinterpret_cast<HDC>(wParam), &a, GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_NCPAINT: return 0;
    // DLGC_WANTARROWS: in a dialog the arrow keys then come to LnkKeyDown instead of moving the
    // focus between controls.
    case WM_GETDLGCODE: return 1;
    case WM_SETFONT: {
      HFONT font = reinterpret_cast<HFONT>(wParam);
      HDC dc = GetDC(window);
      // Tries the font on a device context first; one that cannot be selected is dropped, and the
      // window falls back to the context's default font.
      if (font && !SelectObject(dc, font)) font = nullptr;
      ReleaseDC(window, dc);
      h->font = font;
      // The metrics depend on the font and the layout on the metrics, so these steps have to
      // follow in this order.
      LnkSetMetrics(window, h, FALSE);
      LnkLayout(window, h);
      if (h->palette) SendMessage(h->palette, WM_SETFONT, wParam, lParam);
      if (h->columnList) SendMessage(h->columnList, WM_SETFONT, wParam, lParam);
      if (LOWORD(lParam)) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
      }
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    case WM_KEYDOWN: LnkKeyDown(h, wParam); return 0;
    // The 16-bit packing again: the scroll code is in wParam and the thumb position in the low
    // word of lParam.
    case WM_HSCROLL: LnkScrollHorz(window, h, static_cast<WORD>(wParam), LOWORD(lParam)); return 0;
    case WM_VSCROLL: LnkScrollVert(window, h, static_cast<WORD>(wParam), LOWORD(lParam)); return 0;
    default: break;
  }
  // Plan messages, the mouse, commands, dropped files and MDI activation go to link_plan.cpp; what
  // remains gets the default handling.
  if ((message >= LNKM_GETPALETTELIST && message <= LNKM_SETSTOREDKEYS) || message == WM_LBUTTONDOWN ||
      message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_COMMAND || message == WM_DROPFILES ||
      message == WM_MDIACTIVATE)
    return LnkPlanMessage(window, h, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

ATOM FetRegisterLinkClass(HINSTANCE instance) {
  WNDCLASS probe;
  // A class that is already registered counts as success and returns 1, not its atom, so callers
  // should only test for nonzero.
  if (GetClassInfo(instance, "Vorno:LnkCtrl", &probe)) return 1;
  WNDCLASS wc{};
  // The redraw styles repaint the whole window on a change of size, as the master is centred and
  // the gaps depend on the width.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = LNKWNDPROC;
  // Room for the one window word that holds the header's handle.
  wc.cbWndExtra = 2;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "Vorno:LnkCtrl";
  return RegisterClass(&wc);
}
