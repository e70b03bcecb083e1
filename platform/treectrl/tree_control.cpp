// The "PCT_Tree" window: its items, their rows on the screen, the user's selecting and
// opening, and the notifications to the parent (see treectrl.h for the invariants).
//
// Handles given in messages are checked against the tree's own items, so a stale or
// foreign handle is refused instead of followed.
//
// The shown rows are flattened once and kept until the tree's shape changes (an item
// added, deleted, moved, opened or closed marks them stale); their number is kept up to
// date by every change itself. A click, a paint or a key therefore costs what the rows
// on the screen cost, whatever the size of the tree. The parent may delete items, even the
// one being opened, while it handles TRN_EXPAND; the tree looks its items up again after
// every notification.
#include <algorithm>
#include <cassert>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/treectrl/treectrl.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"

// The address of an item is the handle callers hold. The unique_ptr in the parent's children, or
// in the roots, owns it, so the address stays the same when a vector grows or items are moved.
// parent is a plain back pointer, null at the top level.
struct TreeItem {
  std::string text;
  DWORD data = 0;
  // Indexed by TREE_BMP_COLLAPSED or TREE_BMP_EXPANDED, plus 1 for the selected look. The handles
  // stay the caller's: the tree does not delete them.
  HBITMAP bitmaps[4] = {};
  bool expanded = false;
  TreeItem* parent = nullptr;
  std::vector<std::unique_ptr<TreeItem>> children;
};

namespace {

struct Row {
  TreeItem* item;
  int level;
};

// One per window, made in WM_NCCREATE, kept in the window's extra bytes and deleted in
// WM_NCDESTROY.
struct Tree {
  HWND hwnd = nullptr;
  std::vector<std::unique_ptr<TreeItem>> roots;
  // Every item in the tree, by address. A handle is looked up here before it is followed, so the
  // check works even when its item has been freed.
  std::unordered_set<const TreeItem*> live;
  TreeItem* selected = nullptr;
  TreeMetrics metrics{2, 0, 16, 3};
  HFONT font = nullptr;
  int top = 0;  // the first shown row
  std::vector<Row> rows;  // the shown rows, while !rowsStale
  bool rowsStale = true;
  int shownRows = 0;  // the number of shown rows, always current
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
Tree* Get(HWND hwnd) { return reinterpret_cast<Tree*>(GetWindowLongPtr(hwnd, 0)); }

bool Owns(const Tree& t, const TreeItem* item) { return item && t.live.count(item) != 0; }

std::vector<std::unique_ptr<TreeItem>>& Siblings(Tree& t, TreeItem* item) {
  return item->parent ? item->parent->children : t.roots;
}

// Parents come before their children, in the order shown on screen. The children of a closed item
// are skipped whatever their own state.
void Flatten(const std::vector<std::unique_ptr<TreeItem>>& items, int level, std::vector<Row>& out) {
  for (const auto& i : items) {
    out.push_back({i.get(), level});
    if (i->expanded) Flatten(i->children, level + 1, out);
  }
}

// The reference and the item pointers in it hold only until the tree changes shape. Code that
// notifies the parent while using them needs a copy.
const std::vector<Row>& Rows(Tree& t) {
  if (t.rowsStale) {
    t.rows.clear();
    t.rows.reserve(static_cast<size_t>(t.shownRows));
    Flatten(t.roots, 0, t.rows);
    t.rowsStale = false;
  }
  return t.rows;
}

// Whether an item has a row: every ancestor is open.
bool Shown(const TreeItem* item) {
  for (const TreeItem* p = item->parent; p; p = p->parent)
    if (!p->expanded) return false;
  return true;
}

// The rows an item's descendants have while the item itself has one.
int RowsBelow(const TreeItem* item) {
  // Open items below a closed one add nothing, but keep their own state, so they count again once
  // this one is reopened.
  if (!item->expanded) return 0;
  int n = 0;
  for (const auto& c : item->children) n += 1 + RowsBelow(c.get());
  return n;
}

// Keeps shownRows in step. RowsBelow answers 0 for a closed item, so the rows are counted before
// closing and after opening. Nothing is redrawn here; that is left to Changed.
void SetExpanded(Tree& t, TreeItem* item, bool open) {
  if (item->expanded == open) return;
  bool shown = Shown(item);
  if (shown && !open) t.shownRows -= RowsBelow(item);
  item->expanded = open;
  if (shown && open) t.shownRows += RowsBelow(item);
  t.rowsStale = true;
}

// The row of an item; the rows on the screen are looked at first.
int IndexOf(Tree& t, const TreeItem* item) {
  // Up to 256 rows from the top are tried before the whole list, as the item wanted is mostly near
  // the screen. An item under a closed parent, or null, gives -1.
  const std::vector<Row>& rows = Rows(t);
  int n = static_cast<int>(rows.size());
  for (int i = std::max(0, t.top), end = std::min(n, t.top + 256); i < end; ++i)
    if (rows[i].item == item) return i;
  for (int i = 0; i < n; ++i)
    if (rows[i].item == item) return i;
  return -1;
}

// The larger of the set row height and the font's height plus 2, so a big font is not cut off: a
// font of 20 needs 22, which a set height of 23 already covers. Without a DC the font is taken as
// 16.
int RowHeight(const Tree& t) {
  int font = 16;
  if (HDC dc = GetDC(t.hwnd)) {
    HGDIOBJ old = t.font ? SelectObject(dc, t.font) : nullptr;
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) font = tm.tmHeight + tm.tmExternalLeading;
    if (old) SelectObject(dc, old);
    ReleaseDC(t.hwnd, dc);
  }
  return std::max<int>(t.metrics.rowHeight, font + 2);
}

// Counts whole rows: 120 pixels at 23 a row give 5. It is at least 1, so paging still moves in a
// very low window.
int PageRows(const Tree& t) {
  RECT rc;
  GetClientRect(t.hwnd, &rc);
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / RowHeight(t));
}

// Brings top back into range after any change and then sets the scroll bar. The last page stays
// full: 12 rows with a page of 5 allow a top of at most 7.
void UpdateScroll(Tree& t) {
  int rows = t.shownRows;
  int maxTop = std::max(0, rows - PageRows(t));
  t.top = std::clamp(t.top, 0, maxTop);
  if (GetWindowLong(t.hwnd, GWL_STYLE) & WS_VSCROLL) {
    SetScrollRange(t.hwnd, SB_VERT, 0, maxTop, FALSE);
    SetScrollPos(t.hwnd, SB_VERT, t.top, TRUE);
  }
}

void Changed(Tree& t) {
  UpdateScroll(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
}

// Scrolls no further than needed. With top 0 and a page of 5, row 9 gives 9 - 5 + 1 = 5, which
// makes it the last whole row.
void EnsureVisible(Tree& t, const TreeItem* item) {
  int at = IndexOf(t, item);
  if (at < 0) return;
  int page = PageRows(t);
  if (at < t.top) t.top = at;
  else if (at >= t.top + page) t.top = at - page + 1;
  Changed(t);
}

// Takes an item and everything below it out of live without freeing them. It walks the children,
// so it must run before their owners let them go.
void Forget(Tree& t, TreeItem* item) {
  for (auto& c : item->children) Forget(t, c.get());
  t.live.erase(item);
}

// An item counts as within itself; a null item is within nothing, so an empty selection needs no
// extra test.
bool IsWithin(const TreeItem* item, const TreeItem* ancestor) {
  for (; item; item = item->parent)
    if (item == ancestor) return true;
  return false;
}

// SendMessage returns after the parent has handled it, and the parent may change the tree
// meanwhile. Callers must check their items with Owns before using them again.
void NotifySelection(Tree& t) {
  if (HWND parent = GetParent(t.hwnd))
    SendMessage(parent, TRN_SELCHANGED, GetWindowWord(t.hwnd, GWW_ID), reinterpret_cast<LPARAM>(t.hwnd));
}

// The notification goes out last, when selection and scrolling are settled, since the parent may
// ask for the selection or delete items at once. Selecting the current item again does nothing and
// sends nothing.
void Select(Tree& t, TreeItem* item, bool byUser) {
  if (item == t.selected) return;
  t.selected = item;
  if (item) EnsureVisible(t, item);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  if (byUser) NotifySelection(t);
}

// Selection and row count are worked out first, while the item is still linked to its parent and
// has its children. A selection inside the deleted part moves to the parent, or to none for a
// top-level item, without a notification.
void DeleteItem(Tree& t, TreeItem* item) {
  TreeItem* parent = item->parent;
  bool hadSelection = IsWithin(t.selected, item);
  if (Shown(item)) t.shownRows -= 1 + RowsBelow(item);
  t.rowsStale = true;
  Forget(t, item);
  auto& siblings = Siblings(t, item);
  // This frees the item with all its descendants; item must not be followed after it.
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == item; }));
  if (hadSelection) t.selected = parent;
  // An item that has lost its last child closes, except at the top level, where items stay open.
  if (parent && parent->children.empty() && parent->parent) SetExpanded(t, parent, false);
}

// A null item empties the whole tree. A selection below the item moves up to it before the
// children are freed. The item's own open state is left alone; when the user closes an item,
// Expand sets it.
void DeleteChildren(Tree& t, TreeItem* item) {
  auto& children = item ? item->children : t.roots;
  if (item && IsWithin(t.selected, item) && t.selected != item) t.selected = item;
  if (!item) t.selected = nullptr;
  if (!item) t.shownRows = 0;
  else if (Shown(item)) t.shownRows -= RowsBelow(item);
  t.rowsStale = true;
  for (auto& c : children) Forget(t, c.get());
  children.clear();
}

// Opens or closes an item as the user does: the parent is asked first (it fills or
// empties the children), and may delete the item while it answers.
void Expand(Tree& t, TreeItem* item, bool open, bool byUser) {
  // Nothing to do if the state is right already, except for an open item without children: opening
  // it asks the parent again, which gives an empty top-level item the chance to be filled.
  if (item->expanded == open && !(open && item->children.empty())) return;
  TreeExpandInfo info{static_cast<BYTE>(open ? 0 : 1), item};
  // Opened before the parent is asked, so that children it inserts count as shown rows as they
  // arrive.
  if (open) SetExpanded(t, item, true);
  if (HWND parent = GetParent(t.hwnd))
    SendMessage(parent, TRN_EXPAND, GetWindowWord(t.hwnd, GWW_ID), reinterpret_cast<LPARAM>(&info));
  // The parent may have deleted the item while it answered. Owns compares the address alone and
  // does not follow it.
  if (!Owns(t, item)) {
    Changed(t);
    return;
  }
  if (open) {
    // If the parent has added no children the item closes again, so a leaf is asked each time but
    // does not stay open.
    SetExpanded(t, item, !item->children.empty());
  } else {
    SetExpanded(t, item, false);
    // Needed when the parent keeps the children: a selection among them would now be hidden. Had
    // they been deleted, DeleteChildren would already have moved it up.
    if (t.selected != item && IsWithin(t.selected, item)) Select(t, item, byUser);
  }
  Changed(t);
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // The width is limited to the bitmap column, so a wide bitmap does not run into the text.
  BitBlt(dc, x, y, std::min<int>(bm.bmWidth, width), bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The caller's bitmap is taken out of the DC before the DC is deleted, as it must stay usable.
  SelectObject(mem, old);
  DeleteDC(mem);
}

int BitmapHeight(HBITMAP bitmap) {
  BITMAP bm{};
  return bitmap && GetObject(bitmap, sizeof bm, &bm) ? bm.bmHeight : 0;
}

void Paint(Tree& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(t.hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(t.hwnd, &rc);
  // The whole client area is filled here because WM_ERASEBKGND leaves the background alone.
  FillRect(dc, &rc, GetSysColorBrush(IsWindowEnabled(t.hwnd) ? COLOR_WINDOW : COLOR_BTNFACE));
  HGDIOBJ oldFont = t.font ? SelectObject(dc, t.font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const std::vector<Row>& rows = Rows(t);
  int h = RowHeight(t);
  const TreeMetrics& m = t.metrics;
  // Starts at the first row on the screen and stops at the first one below the window, so the cost
  // does not grow with the tree.
  for (int i = t.top; i < static_cast<int>(rows.size()); ++i) {
    int y = (i - t.top) * h;
    if (y >= rc.bottom) break;
    const TreeItem& it = *rows[i].item;
    bool selected = rows[i].item == t.selected;
    int x = m.margin + rows[i].level * m.bitmapWidth;
    // The selected look is one place behind the plain one. If it was not given, the plain bitmap
    // is drawn.
    HBITMAP b = it.bitmaps[(it.expanded ? TREE_BMP_EXPANDED : TREE_BMP_COLLAPSED) + (selected ? 1 : 0)];
    if (!b) b = it.bitmaps[it.expanded ? TREE_BMP_EXPANDED : TREE_BMP_COLLAPSED];
    // Centred in the row: a bitmap of 16 in a row of 23 starts 3 pixels down.
    DrawBitmap(dc, b, x, y + (h - BitmapHeight(b)) / 2, m.bitmapWidth);
    SIZE size{};
    GetTextExtentPoint(dc, it.text.c_str(), static_cast<int>(it.text.size()), &size);
    int left = x + m.bitmapWidth + m.gap;
    // The highlight is 4 pixels wider than the text, 2 on each side; inner shifts the text by the
    // first 2.
    RECT text{static_cast<SHORT>(left), static_cast<SHORT>(y), static_cast<SHORT>(left + size.cx + 4),
              static_cast<SHORT>(y + h)};
    if (selected) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : IsWindowEnabled(t.hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT inner = text;
    inner.left += 2;
    DrawText(dc, it.text.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Drawn only while the tree has the focus, which is why gaining or losing it repaints the
    // window.
    if (selected && GetFocus() == t.hwnd) DrawFocusRect(dc, &text);
  }
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(t.hwnd, &ps);
}

// The row under a point and whether the point is on its bitmap; -1 for no row.
int HitTest(Tree& t, int x, int y, bool* onBitmap) {
  const std::vector<Row>& rows = Rows(t);
  int at = t.top + y / RowHeight(t);
  // y needs its own test because division rounds towards zero: -5 / 23 is 0 and would pass for the
  // top row. There is no limit on x, so a click beside the text still finds the row. onBitmap is
  // set only when a row is found.
  if (y < 0 || at >= static_cast<int>(rows.size())) return -1;
  int left = t.metrics.margin + rows[at].level * t.metrics.bitmapWidth;
  *onBitmap = x >= left && x < left + t.metrics.bitmapWidth;
  return at;
}

void Key(Tree& t, WPARAM key) {
  // A copy: selecting may notify the parent, which may change the tree.
  std::vector<Row> rows = Rows(t);
  if (rows.empty()) return;
  // With nothing selected this is -1, and each of the keys that move up, down or by a page then
  // goes to the first row.
  int at = IndexOf(t, t.selected);
  int last = static_cast<int>(rows.size()) - 1, page = PageRows(t);
  // Clamping lets a page past either end stop at the end: from row 2 with a page of 5, -3 becomes
  // row 0.
  auto go = [&](int row) { Select(t, rows[std::clamp(row, 0, last)].item, true); };
  TreeItem* item = t.selected;
  switch (key) {
    case VK_UP: go(at < 0 ? 0 : at - 1); break;
    case VK_DOWN: go(at < 0 ? 0 : at + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(last); break;
    case VK_PRIOR: go(at < 0 ? 0 : at - page); break;
    case VK_NEXT: go(at < 0 ? 0 : at + page); break;
    case VK_RIGHT:
      // Right opens a closed item first and steps to its first child at the next press. Left works
      // the same way back: it closes an open item, otherwise it goes to the parent.
      if (item && !item->expanded) Expand(t, item, true, true);
      else if (item && !item->children.empty()) Select(t, item->children.front().get(), true);
      break;
    case VK_LEFT:
      if (item && item->expanded) Expand(t, item, false, true);
      else if (item && item->parent) Select(t, item->parent, true);
      break;
    case VK_ADD:
      if (item) Expand(t, item, true, true);
      break;
    case VK_SUBTRACT:
      if (item) Expand(t, item, false, true);
      break;
    case VK_RETURN:
      if (item) Expand(t, item, !item->expanded, true);
      break;
    default: break;
  }
}

// top may leave its range here, as with SB_BOTTOM, which sets it past the last row. Changed brings
// it back through UpdateScroll, so every code that moves must end there.
void Scroll(Tree& t, WORD code, int position) {
  int page = PageRows(t);
  switch (code) {
    case SB_LINEUP: --t.top; break;
    case SB_LINEDOWN: ++t.top; break;
    case SB_PAGEUP: t.top -= page; break;
    case SB_PAGEDOWN: t.top += page; break;
    case SB_TOP: t.top = 0; break;
    case SB_BOTTOM: t.top = t.shownRows; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: t.top = position; break;
    default: return;
  }
  Changed(t);
}

void SetFields(TreeItem& item, const TreeInsert& in, bool bitmaps, bool data) {
  if (bitmaps) std::copy(std::begin(in.bitmaps), std::end(in.bitmaps), std::begin(item.bitmaps));
  if (data) item.data = in.data;
}

// Returns the new item's handle, or 0 if the parent is not in this tree or after is not one of
// that parent's children. Nothing has changed in that case.
LRESULT Insert(Tree& t, const TreeInsert* in) {
  if (!in || (in->parent && !Owns(t, in->parent))) return 0;
  auto& siblings = in->parent ? in->parent->children : t.roots;
  auto at = siblings.end();
  if (in->after == TREE_FIRST) {
    at = siblings.begin();
  } else if (in->after != TREE_LAST) {
    at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == in->after; });
    if (at == siblings.end()) return 0;
    // A vector inserts in front of the iterator, so it has to point one past the item named by
    // after.
    ++at;
  }
  auto item = std::make_unique<TreeItem>();
  item->text = in->text ? in->text : "";
  SetFields(*item, *in, true, true);
  item->parent = in->parent;
  // Top-level items start open, all others closed.
  item->expanded = !in->parent;
  TreeItem* made = item.get();
  siblings.insert(at, std::move(item));
  t.live.insert(made);
  // Shown follows the parent link, so the link must be set by now. An item added under a closed
  // parent gets no row.
  if (Shown(made)) ++t.shownRows;
  t.rowsStale = true;
  Changed(t);
  return reinterpret_cast<LRESULT>(made);
}

// Reorders within one parent only: both items must be live, different and siblings. The item takes
// its children along, so the number of shown rows stays the same and only the order of the rows
// goes stale.
LRESULT Move(Tree& t, const TreeMove* mv) {
  if (!mv || !Owns(t, mv->item) || !Owns(t, mv->sibling) || mv->item == mv->sibling ||
      mv->item->parent != mv->sibling->parent)
    return FALSE;
  auto& siblings = Siblings(t, mv->item);
  auto from = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == mv->item; });
  // The item is taken out of its slot first, so that erasing the slot destroys an empty pointer
  // and not the item.
  std::unique_ptr<TreeItem> moving = std::move(*from);
  siblings.erase(from);
  // Looked up after the erase, which shifts the positions behind it. Moving A behind C in A, B, C
  // leaves B, C, finds C at 1 and inserts at 2: B, C, A.
  auto to = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == mv->sibling; });
  siblings.insert(mv->before ? to : to + 1, std::move(moving));
  t.rowsStale = true;
  if (t.selected == mv->item) EnsureVisible(t, mv->item);
  Changed(t);
  return TRUE;
}

// The root and selection codes ignore item; the others need a live one. 0 stands for a refused
// handle, an unknown code or no such neighbour.
LRESULT Next(const Tree& t, WPARAM code, TreeItem* item) {
  if (code == TRGN_ROOT) return reinterpret_cast<LRESULT>(t.roots.empty() ? nullptr : t.roots.front().get());
  if (code == TRGN_SELECTED) return reinterpret_cast<LRESULT>(t.selected);
  if (!Owns(t, item)) return 0;
  const auto& siblings = item->parent ? item->parent->children : t.roots;
  auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == item; });
  TreeItem* out = nullptr;
  switch (code) {
    case TRGN_PARENT: out = item->parent; break;
    case TRGN_CHILD: out = item->children.empty() ? nullptr : item->children.front().get(); break;
    case TRGN_LASTCHILD: out = item->children.empty() ? nullptr : item->children.back().get(); break;
    case TRGN_NEXT: out = at + 1 != siblings.end() ? (at + 1)->get() : nullptr; break;
    case TRGN_PREVIOUS: out = at != siblings.begin() ? (at - 1)->get() : nullptr; break;
    default: break;
  }
  return reinterpret_cast<LRESULT>(out);
}

// Checked in debug builds after messages that may change the tree: the selection is a live item
// with all ancestors open, and a fresh row list has as many rows as shownRows says.
void CheckInvariants(const Tree& t) {
#ifndef NDEBUG
  assert(!t.selected || Owns(t, t.selected));
  for (const TreeItem* p = t.selected ? t.selected->parent : nullptr; p; p = p->parent) assert(p->expanded);
  assert(t.rowsStale || static_cast<int>(t.rows.size()) == t.shownRows);
#else
  (void)t;
#endif
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* t = new Tree;
    t->hwnd = hwnd;
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(t));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  Tree* tp = Get(hwnd);
  if (!tp) return DefWindowProc(hwnd, msg, wParam, lParam);
  Tree& t = *tp;
  // Many messages carry an item in lParam, others something else entirely, so this pointer must
  // not be followed before Owns has accepted it.
  auto* item = reinterpret_cast<TreeItem*>(lParam);
  LRESULT result = 0;
  switch (msg) {
    case WM_NCDESTROY:
      // Cleared before the delete, so that later messages to the window find no tree and go to
      // DefWindowProc.
      SetWindowLongPtr(hwnd, 0, 0);
      delete tp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case TRM_SETMETRICS:
      if (auto* m = reinterpret_cast<const TreeMetrics*>(lParam)) {
        t.metrics = *m;
        t.metrics.bitmapWidth = std::max<short>(t.metrics.bitmapWidth, 0);
        Changed(t);
      }
      return TRUE;
    case TRM_INSERTITEM:
      result = Insert(t, reinterpret_cast<const TreeInsert*>(lParam));
      break;
    case TRM_DELETEITEM:
      if (!Owns(t, item)) return FALSE;
      DeleteItem(t, item);
      Changed(t);
      result = TRUE;
      break;
    case TRM_DELETECHILDREN:
      if (item && !Owns(t, item)) return FALSE;
      DeleteChildren(t, item);
      Changed(t);
      result = TRUE;
      break;
    case TRM_GETNEXT:
      return Next(t, wParam, item);
    case TRM_SETBITMAPS:
    case TRM_SETDATA: {
      const auto* in = reinterpret_cast<const TreeInsert*>(lParam);
      // In these two messages the parent field names the item to be changed, not its parent.
      if (!in || !Owns(t, in->parent)) return FALSE;
      SetFields(*in->parent, *in, msg == TRM_SETBITMAPS, msg == TRM_SETDATA);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TRM_MOVEITEM:
      result = Move(t, reinterpret_cast<const TreeMove*>(lParam));
      break;
    case TRM_SELECTITEM:
      if (item && !Owns(t, item)) return FALSE;
      // An item is shown before it is selected: its ancestors are already open, or it
      // cannot be selected.
      for (const TreeItem* p = item ? item->parent : nullptr; p; p = p->parent)
        if (!p->expanded) return FALSE;
      Select(t, item, false);
      result = TRUE;
      break;
    case TRM_EXPAND:
      if (!Owns(t, item)) return FALSE;
      Expand(t, item, wParam != 0, false);
      result = TRUE;
      break;
    case TRM_ISEXPANDED:
      return Owns(t, item) && item->expanded;
    case TRM_GETCOUNT:
      return static_cast<LRESULT>(t.live.size());
    case WM_SETFONT:
      t.font = reinterpret_cast<HFONT>(wParam);
      // Another font can change the row height, and with it the page size and the scroll range.
      UpdateScroll(t);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t.font);
    case WM_SYSCOLORCHANGE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      UpdateScroll(t);
      return 0;
    case WM_GETDLGCODE:
      // Inside a dialog the arrow keys and characters would otherwise be taken by the dialog and
      // not reach the tree.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      Paint(t);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      bool onBitmap = false;
      // The coordinates are signed 16-bit values; without the casts a negative one would read as a
      // large positive one.
      int at = HitTest(t, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), &onBitmap);
      if (at < 0) return 0;
      TreeItem* hit = Rows(t)[static_cast<size_t>(at)].item;
      Select(t, hit, true);
      // Select has notified the parent, which may have deleted the item, so it is checked again
      // before it is opened or closed.
      if (Owns(t, hit) && (msg == WM_LBUTTONDBLCLK || onBitmap)) Expand(t, hit, !hit->expanded, true);
      result = 0;
      break;
    }
    case WM_KEYDOWN:
      Key(t, wParam);
      result = 0;
      break;
    case WM_CHAR:
      if (wParam == '+') Key(t, VK_ADD);
      else if (wParam == '-') Key(t, VK_SUBTRACT);
      result = 0;
      break;
    case WM_VSCROLL:
      Scroll(t, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // The parent may have destroyed the window while handling a notification. t is then freed, so it
  // is used only if the window still holds the same tree.
  if (Get(hwnd) == tp) CheckInvariants(t);
  return result;
}

bool RegisterTreeClass() {
  WNDCLASS wc{};
  // CS_DBLCLKS is needed to get WM_LBUTTONDBLCLK at all; CS_GLOBALCLASS lets other modules create
  // windows of this class.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = TreeProc;
  // Room for the Tree pointer that Get reads at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = win::ModuleFromAddress(reinterpret_cast<const void*>(&TreeProc));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = TREE_CLASS;
  return RegisterClass(&wc) != 0;
}

// `pick ID "A/B"` of a script: the item named by the path of texts, opened level by level
// as the user would open them and selected as a click does. A path may start below the
// top-level items (they are made open), so "EMPLOYEES/LASTNAME" names a table's column
// under a root.
bool PickPath(HWND hwnd, std::string_view path) {
  Tree* tp = Get(hwnd);
  if (!tp) return false;
  Tree& t = *tp;
  std::vector<std::string> parts;
  // The <= makes the loop run once even for an empty path, so parts[0] exists. "KUNDEN/A" is cut
  // at 6 and 8, and the loop ends with at = 9.
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  auto find = [](const std::vector<std::unique_ptr<TreeItem>>& items, const std::string& text) -> TreeItem* {
    for (const auto& i : items)
      if (i->text == text) return i.get();
    return nullptr;
  };
  // Top-level items come first, then the children of each root in turn; the first match wins.
  TreeItem* item = find(t.roots, parts[0]);
  for (size_t r = 0; !item && r < t.roots.size(); ++r) item = find(t.roots[r]->children, parts[0]);
  for (size_t p = 1; item && p < parts.size(); ++p) {
    if (!item->expanded) Expand(t, item, true, true);
    // Opening asks the parent, which fills the children searched next but may also delete the
    // item.
    if (!Owns(t, item)) return false;
    item = find(item->children, parts[p]);
  }
  if (!item) return false;
  Select(t, item, true);
  return true;
}

// Runs when the library is loaded, so the class exists before any window needs it. The comma
// operator registers the pick handler first and keeps the result of RegisterTreeClass.
const bool kRegistered = (win::automation::RegisterPickHandler(TREE_CLASS, &PickPath), RegisterTreeClass());

}  // namespace

extern "C" {

// No tree is given to check the handle against, as the messages do, so it must be null or belong
// to a live item. The returned text is the item's own and ends with the item.
LPCSTR TreeItemText(HTREEITEM item) { return item ? item->text.c_str() : ""; }
DWORD TreeItemData(HTREEITEM item) { return item ? item->data : 0; }

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(TreeItemText)
  ORVEK_EXPORT(TreeItemData))
