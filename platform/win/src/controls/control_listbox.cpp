// The LISTBOX class (and COMBOLBOX, the list of a combo box): single, multiple and
// extended selection, sorting with lstrcmpi collation or WM_COMPAREITEM, tab stops,
// item data, owner-drawn items of fixed or variable height, keyboard and mouse
// selection, the vertical scroll bar.
//
// Items are kept in order; single selection keeps one selected index (-1: none),
// multiple and extended selection a flag per item, and every list a caret (focus)
// index and an anchor for Shift ranges. An owner-drawn list without LBS_HASSTRINGS
// keeps the value given to LB_ADDSTRING as the item's data and compares items through
// its owner. The owner of a combo box's list is the combo box's parent: drawing
// messages name the combo box (ODT_COMBOBOX) and its id.
#include <algorithm>
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/win_kernel.h"

namespace win::dlg {

namespace {
// One row of a list. A list without strings fills data from the inserted value and leaves text
// empty; a list with strings fills text and keeps data at 0 until LB_SETITEMDATA. The selected
// flag counts in multiple and extended lists, while height is read only under
// LBS_OWNERDRAWVARIABLE.
struct Item {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  int height = 0;
};
// State of one window, created at WM_NCCREATE and erased at WM_NCDESTROY. The indexes are
// positions in items, so code that inserts or erases rows has to adjust them in the same step.
struct ListBox {
  std::vector<Item> items;
  int curSel = -1;
  int caret = 0;
  // The end of a Shift range that stays put: plain and Ctrl choices in an extended list move it, a
  // Shift choice does not.
  int anchor = 0;
  // Index of the first row shown, counted in items and not pixels; the scroll bar position is the
  // same number.
  int top = 0;
  // Height of each row unless the list has variable heights; there it is the height a new item
  // starts with before its owner is asked.
  int itemHeight = 16;
  std::vector<int> tabStops;  // dialog units
  std::vector<int> tabPixels;  // the same in pixels, made when painting
  HFONT font = nullptr;
  bool focus = false;
  bool tracking = false;
  // Cleared and set by WM_SETREDRAW. While false, changes still reach the items but invalidation
  // and painting are held back.
  bool redraw = true;
  int horizontalExtent = 0;
  int columnWidth = 0;
  // UpdateScroll accepts WS_VSCROLL from here or from the live style, so a list created with a bar
  // keeps its range up to date even while the live style lacks the bit.
  DWORD style = 0;  // creation style, for the combo-list case
};
// The map is allocated once and not destroyed at exit. A std::map leaves other entries in place
// when one is added or erased, so a ListBox reference stays valid until its own window's entry
// goes.
std::map<HWND, ListBox>& Lists() {
  static auto* m = new std::map<HWND, ListBox>;
  return *m;
}
// Null before WM_NCCREATE and after WM_NCDESTROY. A message sent to the owner can end in the list
// being destroyed, so callers fetch the pointer again after such a send instead of using the old
// one.
ListBox* Get(HWND h) {
  auto it = Lists().find(h);
  return it == Lists().end() ? nullptr : &it->second;
}
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const ListBox& l) { return static_cast<int>(l.items.size()); }

// Who hears about the list: its parent, or for a combo box's list the combo box.
HWND Combo(HWND h) { return ClassIs(h, "COMBOLBOX") ? ComboOfList(h) : nullptr; }
HWND Owner(HWND h) {
  HWND combo = Combo(h);
  return GetParent(combo ? combo : h);
}
UINT OwnerType(HWND h) { return Combo(h) ? ODT_COMBOBOX : ODT_LISTBOX; }
HWND OwnerItem(HWND h) {
  HWND combo = Combo(h);
  return combo ? combo : h;
}
UINT OwnerId(HWND h) { return GetWindowWord(OwnerItem(h), GWW_ID); }

// Sends a list event to whoever listens. Selection and double-click codes need LBS_NOTIFY in a
// plain list, focus codes do not. A combo box's list reports to the combo box itself under
// COMBO_LIST_ID, whatever its LBS_NOTIFY bit says.
void Notify(HWND h, int code) {
  if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) {
    if (!(Style(h) & LBS_NOTIFY) && !Combo(h)) return;
  }
  if (HWND combo = Combo(h)) {
    SendMessage(combo, WM_COMMAND, COMBO_LIST_ID, MAKELPARAM(HandleToWord(h), static_cast<WORD>(code)));
    return;
  }
  NotifyParent(h, code);
}

int ClientHeight(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return rc.bottom - rc.top;
}

// An index outside the items gets the common height, which gives the empty list a row 0 for its
// focus rectangle.
int ItemHeight(const ListBox& l, HWND h, int i) {
  if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < Count(l)) return l.items[static_cast<size_t>(i)].height;
  return l.itemHeight;
}

// Number of whole rows that fit, at least 1. With variable heights it depends on top: rows of 20,
// 30 and 40 pixels in a 60 pixel client add up to 20, 50, 90, so two fit.
int VisibleCount(HWND h, const ListBox& l) {
  int height = ClientHeight(h), n = 0, y = 0;
  for (int i = l.top; i < Count(l); ++i) {
    y += ItemHeight(l, h, i);
    if (y > height) break;
    ++n;
  }
  // Fixed rows need no walk: 100 pixels at 16 per row give 6. The result does not shrink when
  // fewer items follow top, so the page size stays steady near the end of the list.
  if (!(Style(h) & LBS_OWNERDRAWVARIABLE) && l.itemHeight > 0) return std::max(1, height / l.itemHeight);
  return std::max(1, n);
}

// Measures from the top row, so rows scrolled off above get negative positions: with top 3 and 16
// pixel rows, item 1 starts at -32. The rectangle is filled in even when the answer is false.
// Index 0 of an empty list counts as valid.
bool ItemRect(HWND h, const ListBox& l, int i, RECT* out) {
  RECT rc;
  GetClientRect(h, &rc);
  int y = 0;
  if (i >= l.top) {
    for (int k = l.top; k < i; ++k) y += ItemHeight(l, h, k);
  } else {
    for (int k = i; k < l.top; ++k) y -= ItemHeight(l, h, k);
  }
  *out = RECT{rc.left, static_cast<SHORT>(y), rc.right, static_cast<SHORT>(y + ItemHeight(l, h, i))};
  return i >= 0 && i < std::max(Count(l), 1);
}

// Maps a client y to an item for presses and drags. Above the client it gives the row before top,
// so a drag upward scrolls a row at a time through ChooseItem. Below the last item it gives that
// last item, which is -1 for an empty list.
int ItemAt(HWND h, const ListBox& l, int y) {
  if (y < 0) return std::max(0, l.top - 1);
  int acc = 0;
  for (int i = l.top; i < Count(l); ++i) {
    acc += ItemHeight(l, h, i);
    if (y < acc) return i;
  }
  return Count(l) - 1;
}

// Sets the bar's range to the values top may take: 20 items with 6 visible give 0 to 14, the same
// limit SetTop clamps to.
void UpdateScroll(HWND h, ListBox& l) {
  if (!(Style(h) & WS_VSCROLL) && !(l.style & WS_VSCROLL)) return;
  int max = std::max(0, Count(l) - VisibleCount(h, l));
  if (Style(h) & LBS_DISABLENOSCROLL) {
    // The range is kept at 0 to 1 at least, because an empty range hides a standard scroll bar;
    // the next call greys the bar instead when there is nothing to scroll.
    SetScrollRange(h, SB_VERT, 0, std::max(max, 1), FALSE);
    EnableScrollBar(h, SB_VERT, max ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  } else {
    SetScrollRange(h, SB_VERT, 0, max, FALSE);
  }
  // The scroll calls can send messages, and l refers into the map, so it is read again only if the
  // entry still exists.
  if (!(Get(h))) return;
  SetScrollPos(h, SB_VERT, l.top, TRUE);
}

// Without LBS_NOINTEGRALHEIGHT a list shows whole rows only: its height shrinks to a
// multiple of the row height.
void FitHeight(HWND h, const ListBox& l) {
  DWORD style = Style(h);
  if ((style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || l.itemHeight <= 0) return;
  if (Combo(h) && !(style & WS_CHILD)) return;  // a dropped list is sized by its combo box
  // A client of 100 pixels with 16 pixel rows leaves 4 over. The frame keeps its size, so taking 4
  // off the window height takes 4 off the client, leaving 6 whole rows.
  int rest = ClientHeight(h) % l.itemHeight;
  // A client lower than one row is left as it is, since the remainder would be its whole height.
  if (rest == 0 || ClientHeight(h) < l.itemHeight) return;
  RECT wr;
  GetWindowRect(h, &wr);
  SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - rest,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only marks the window for painting; the drawing happens later in WM_PAINT. Either WM_SETREDRAW
// with FALSE or the LBS_NOREDRAW style holds it back.
void Redraw(HWND h) {
  ListBox* l = Get(h);
  if (l && l->redraw && !(Style(h) & LBS_NOREDRAW)) InvalidateRect(h, nullptr, TRUE);
}

// The single place where top moves by scrolling. Callers may pass values out of range, as
// SB_LINEUP does with top - 1 and SB_BOTTOM with the item count: with 20 items and 6 visible, 20
// becomes 14 and -1 becomes 0.
void SetTop(HWND h, ListBox& l, int top) {
  int max = std::max(0, Count(l) - VisibleCount(h, l));
  top = std::clamp(top, 0, max);
  if (top == l.top) return;
  l.top = top;
  // With redrawing off the bar is left alone; WM_SETREDRAW brings it up to date when it is turned
  // on again.
  if (l.redraw) UpdateScroll(h, l);
  Redraw(h);
}

// Scrolls no further than needed. With top 0 and 6 visible rows, item 8 gives top 3, so rows 3 to
// 8 show and item 8 is the last; an item above top becomes the first row.
void MakeVisible(HWND h, ListBox& l, int i) {
  if (i < 0 || i >= Count(l)) return;
  if (i < l.top) return SetTop(h, l, i);
  int visible = VisibleCount(h, l);
  if (i >= l.top + visible) SetTop(h, l, i - visible + 1);
}

// Negative, zero or positive as a sorts before, with or after b. Lists with strings compare here;
// the others ask the owner through WM_COMPAREITEM, so the window may be gone on return. An index
// of -1 stands for an item not yet in the list.
int Compare(HWND h, const ListBox& l, const Item& a, int ia, const Item& b, int ib) {
  if (HasStrings(h)) return lstrcmpi(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = OwnerType(h);
  cis.CtlID = OwnerId(h);
  cis.hwndItem = OwnerItem(h);
  cis.itemID1 = static_cast<UINT>(ia);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(ib);
  cis.itemData2 = b.data;
  (void)l;
  // Just the low word of the answer counts, read as signed: an owner's 0xFFFF becomes -1.
  return static_cast<int>(static_cast<SHORT>(
      SendMessage(Owner(h), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))));
}

// Asks the owner for a height. A negative i asks for the common height and stores it in
// itemHeight; a valid i stores the answer in that item.
void Measure(HWND h, ListBox& l, int i) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = OwnerType(h);
  mis.CtlID = OwnerId(h);
  mis.itemID = static_cast<UINT>(i < 0 ? 0 : i);  // a fixed height is asked as item 0
  RECT rc;
  GetClientRect(h, &rc);
  mis.itemWidth = static_cast<UINT>(rc.right - rc.left);
  // Filled in beforehand, so an owner that does not set a height leaves the current default in
  // force.
  mis.itemHeight = static_cast<UINT>(l.itemHeight);
  mis.itemData = i >= 0 && i < Count(l) ? l.items[static_cast<size_t>(i)].data : 0;
  SendMessage(Owner(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // The owner may destroy the list while answering; l would then refer to an erased entry.
  if (!(Get(h))) return;
  if (i >= 0 && i < Count(l))
    l.items[static_cast<size_t>(i)].height = static_cast<int>(mis.itemHeight);
  else
    l.itemHeight = static_cast<int>(mis.itemHeight);
}

// Adds an item and answers its index, LB_ERR for a bad position or LB_ERRSPACE for a full list.
// With sorted set the index argument is ignored; otherwise -1 appends.
int Insert(HWND h, int index, LPARAM lParam, bool sorted) {
  ListBox* l = Get(h);
  if (!l) return LB_ERR;
  Item item;
  if (HasStrings(h)) {
    auto* text = reinterpret_cast<LPCSTR>(lParam);
    item.text = text ? text : "";
  } else {
    item.data = static_cast<DWORD>(lParam);
  }
  // List messages carry indexes as signed 16-bit words, so the list stops at 32767 items and its
  // highest index is 32766.
  if (Count(*l) >= 0x7FFF) return LB_ERRSPACE;
  if (sorted) {
    // After the equal items already there.
    int lo = 0, hi = Count(*l);
    // Binary search for the first item greater than the new one. Adding "b" to a, b, b, d: mid 2
    // is equal, so lo becomes 3; mid 3 is d, so hi becomes 3; the item goes in at 3, after both
    // equals.
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (Compare(h, *l, item, -1, l->items[static_cast<size_t>(mid)], mid) < 0)
        hi = mid;
      else
        lo = mid + 1;
      // Compare may have sent a message to the owner, so the pointer is fetched again before the
      // next probe.
      if (!(l = Get(h))) return LB_ERR;
    }
    index = lo;
  } else if (index == -1) {
    index = Count(*l);
  }
  if (index < 0 || index > Count(*l)) return LB_ERR;
  l->items.insert(l->items.begin() + index, item);
  // The selection stays with its item: with item 2 selected, an insertion at 0 makes it 3.
  if (!MultiSel(h) && l->curSel >= index) ++l->curSel;
  // The caret follows its item in the same way. A count of 1 means the list was empty, and then
  // caret 0 must stay on the new item instead of pointing past it.
  if (l->caret >= index && Count(*l) > 1) ++l->caret;
  if (Style(h) & LBS_OWNERDRAWVARIABLE) {
    // The new row gets a usable height before the owner is asked, because the item is already in
    // the list while the owner handles the message.
    l->items[static_cast<size_t>(index)].height = l->itemHeight;
    Measure(h, *l, index);
    if (!(l = Get(h))) return index;
  }
  UpdateScroll(h, *l);
  Redraw(h);
  return index;
}

// Tells the owner of an owner-drawn list that an item is going, so that it can free what the item
// data refers to. It reads the given Item and not the list, so Reset can call it after emptying
// the list.
void SendDelete(HWND h, const Item& it, int index) {
  if (!OwnerDraw(h)) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = OwnerType(h);
  dis.CtlID = OwnerId(h);
  dis.itemID = static_cast<UINT>(index);
  dis.hwndItem = OwnerItem(h);
  dis.itemData = it.data;
  SendMessage(Owner(h), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Removes an item and answers how many remain. The owner hears of it while the item is still in
// the list.
int Delete(HWND h, int index) {
  ListBox* l = Get(h);
  if (!l || index < 0 || index >= Count(*l)) return LB_ERR;
  // A copy, because the owner may change the list during WM_DELETEITEM and a reference into the
  // vector could then dangle.
  Item it = l->items[static_cast<size_t>(index)];
  SendDelete(h, it, index);
  // The message may have destroyed the window or shortened the list, so both pointer and index are
  // checked again.
  if (!(l = Get(h)) || index >= Count(*l)) return LB_ERR;
  l->items.erase(l->items.begin() + index);
  if (!MultiSel(h)) {
    if (l->curSel == index) l->curSel = -1;
    else if (l->curSel > index) --l->curSel;
  }
  if (l->caret > index) --l->caret;
  // Deleting the last of five items with the caret on it leaves 4 items and moves the caret from 4
  // to 3. The inner max keeps the limits in order when the list becomes empty.
  l->caret = std::clamp(l->caret, 0, std::max(0, Count(*l) - 1));
  l->anchor = std::clamp(l->anchor, 0, std::max(0, Count(*l) - 1));
  // Passing the current top looks idle but clamps it to the shorter list: top 14 of 20 items with
  // 6 visible becomes 13 once 19 remain.
  SetTop(h, *l, l->top);
  UpdateScroll(h, *l);
  Redraw(h);
  return Count(*l);
}

void Reset(HWND h) {
  ListBox* l = Get(h);
  if (!l) return;
  std::vector<Item> old;
  // The items leave the list before any WM_DELETEITEM is sent, so the owner sees an empty list and
  // changes it makes to it cannot disturb the loop below.
  old.swap(l->items);
  l->curSel = -1;
  l->caret = l->anchor = l->top = 0;
  for (size_t i = 0; i < old.size(); ++i) SendDelete(h, old[i], static_cast<int>(i));
  if ((l = Get(h))) {
    UpdateScroll(h, *l);
    Redraw(h);
  }
}

bool Selected(HWND h, const ListBox& l, int i) {
  if (i < 0 || i >= Count(l)) return false;
  return MultiSel(h) ? l.items[static_cast<size_t>(i)].selected : l.curSel == i;
}

// Looks from the item after start, wraps round and tries start last: of 5 items with start 3 the
// order is 4, 0, 1, 2, 3. With start -1, or any start out of range, it goes from 0 to the end.
int Find(HWND h, const ListBox& l, int start, LPARAM lParam, bool exact) {
  int n = Count(l);
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = l.items[static_cast<size_t>(i)];
    // Without strings the item's 32-bit value is compared, and exact makes no difference.
    if (!HasStrings(h)) {
      if (it.data == static_cast<DWORD>(lParam)) return i;
      continue;
    }
    auto* text = reinterpret_cast<LPCSTR>(lParam);
    if (!text) return LB_ERR;
    std::string want = text;
    if (exact) {
      if (lstrcmpi(it.text.c_str(), text) == 0) return i;
    } else if (it.text.size() >= want.size()) {
      // A prefix match cuts the item to the length wanted and compares that: "Apple" looked up as
      // "ap" is compared as "Ap", which lstrcmpi takes as equal.
      std::string head = it.text.substr(0, want.size());
      if (lstrcmpi(head.c_str(), text) == 0) return i;
    }
  }
  return LB_ERR;
}

void SelectOnly(HWND h, ListBox& l, int i) {
  if (MultiSel(h)) {
    for (int k = 0; k < Count(l); ++k) l.items[static_cast<size_t>(k)].selected = k == i;
  } else {
    l.curSel = i;
  }
}

// Selection as a click or a key gives it; answers whether anything changed.
bool ChooseItem(HWND h, ListBox& l, int i, bool shift, bool ctrl, bool toggle) {
  // An index answered by the owner to a key message arrives unchecked, so it is turned away here;
  // the false answer also keeps the caller from notifying.
  if (i < 0 || i >= Count(l)) return false;
  std::vector<bool> before;
  for (const Item& it : l.items) before.push_back(it.selected);
  int oldSel = l.curSel;
  DWORD style = Style(h);
  if (style & LBS_EXTENDEDSEL) {
    if (shift) {
      // The range runs from the anchor whichever side i is on. With anchor 2, Shift on 5 selects 2
      // to 5, and a later Shift on 0 selects 0 to 2. With Ctrl the flags already set are kept.
      int a = std::min(l.anchor, i), b = std::max(l.anchor, i);
      if (!ctrl)
        for (Item& it : l.items) it.selected = false;
      for (int k = a; k <= b; ++k) l.items[static_cast<size_t>(k)].selected = true;
    } else if (ctrl) {
      l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
      l.anchor = i;
    } else {
      SelectOnly(h, l, i);
      l.anchor = i;
    }
  } else if (style & LBS_MULTIPLESEL) {
    // Without toggle only the caret moves in a multiple selection list, and the answer is false.
    if (toggle) l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
  } else {
    l.curSel = i;
  }
  l.caret = i;
  MakeVisible(h, l, i);
  Redraw(h);
  bool changed = oldSel != l.curSel;
  // A moved caret alone does not count as a change; the flags are compared with their state on
  // entry, so choosing the same selection again sends no LBN_SELCHANGE.
  for (size_t k = 0; k < l.items.size(); ++k) changed |= before[k] != l.items[k].selected;
  return changed;
}

// A horizontal dialog unit is a quarter of the font's base width: with a base of 8, a stop at 32
// is 64 pixels. With no stops set, the single one of 32 units is repeated by TabbedTextOut across
// the line.
std::vector<int> PixelTabs(const ListBox& l) {
  int bx, by;
  FontBaseUnits(l.font, &bx, &by);
  std::vector<int> v;
  if (l.tabStops.empty()) v.push_back(MulDiv(32, bx, 4));
  for (int t : l.tabStops) v.push_back(MulDiv(t, bx, 4));
  return v;
}

// Draws one row, or hands it to the owner of an owner-drawn list; after the latter the window may
// no longer exist, so the caller has to look it up again.
void DrawItem(HWND h, ListBox& l, HDC hdc, int i, UINT action) {
  RECT r;
  if (!ItemRect(h, l, i, &r)) return;
  bool selected = Selected(h, l, i);
  bool focusItem = l.focus && i == l.caret;
  if (OwnerDraw(h)) {
    // In an empty owner-drawn list there is just a focus to show; the owner then gets itemID -1.
    if (i >= Count(l) && !(action & ODA_FOCUS)) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = OwnerType(h);
    dis.CtlID = OwnerId(h);
    dis.itemID = i < Count(l) ? static_cast<UINT>(i) : static_cast<UINT>(-1);
    dis.itemAction = action;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focusItem ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = r;
    dis.itemData = i < Count(l) ? l.items[static_cast<size_t>(i)].data : 0;
    SendMessage(Owner(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (i < Count(l)) {
    const Item& it = l.items[static_cast<size_t>(i)];
    // The colours are put back after the row, so a selected or disabled look does not carry over
    // to the next one.
    COLORREF text = GetTextColor(hdc), bk = GetBkColor(hdc);
    if (selected) {
      // Just selected rows fill their own background; the others rely on Paint having filled the
      // whole client first.
      FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    if (Style(h) & LBS_USETABSTOPS) {
      if (l.tabPixels.empty()) l.tabPixels = PixelTabs(l);
      TabbedTextOut(hdc, r.left + 1, r.top, it.text.c_str(), static_cast<int>(it.text.size()),
                    static_cast<int>(l.tabPixels.size()), l.tabPixels.data(), r.left + 1);
    } else {
      TextOut(hdc, r.left + 1, r.top, it.text.c_str(), static_cast<int>(it.text.size()));
    }
    SetTextColor(hdc, text);
    SetBkColor(hdc, bk);
  }
  if (focusItem) DrawFocusRect(hdc, &r);
}

// Fills the background, then draws rows from top downward. The loop goes on while a row starts
// inside the client, so a row cut off at the bottom is drawn although VisibleCount leaves it out.
void Paint(HWND h, HDC hdc) {
  ListBox* l = Get(h);
  if (!l || !hdc) return;
  // Made anew at each paint, so a change of font or tab stops needs nothing more than a redraw.
  if (Style(h) & LBS_USETABSTOPS) l->tabPixels = PixelTabs(*l);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_LISTBOX);
  FillRect(hdc, &rc, bg);
  HGDIOBJ old = SelectObject(hdc, ControlFont(l->font));
  int y = 0;
  for (int i = l->top; i < Count(*l) && y < rc.bottom; ++i) {
    DrawItem(h, *l, hdc, i, ODA_DRAWENTIRE);
    if (!(l = Get(h))) return;
    y += ItemHeight(*l, h, i);
  }
  // An empty list has no rows to carry the focus rectangle, so row 0 is drawn for the focus alone.
  if (Count(*l) == 0 && l->focus) DrawItem(h, *l, hdc, 0, ODA_FOCUS);
  SelectObject(hdc, old);
}

// Turns a key into a new caret and, outside multiple selection lists, a new selection. With
// LBS_WANTKEYBOARDINPUT the owner is asked first: -2 means it did all the work, 0 or more names
// the item to choose, and other negative answers let the key take its usual effect.
void KeyDown(HWND h, ListBox& l, UINT vk) {
  if (Style(h) & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessage(Owner(h), WM_VKEYTOITEM, vk, MAKELPARAM(HandleToWord(h), l.caret));
    ListBox* p = Get(h);
    if (!p) return;
    if (r == -2) return;
    if (r >= 0) {
      if (ChooseItem(h, *p, static_cast<int>(r), false, false, false)) Notify(h, LBN_SELCHANGE);
      return;
    }
  }
  ListBox* p = Get(h);
  if (!p) return;
  int n = Count(*p);
  if (n == 0) return;
  int target = p->caret;
  int page = VisibleCount(h, *p);
  switch (vk) {
    case VK_UP: case VK_LEFT: target = std::max(0, target - 1); break;
    case VK_DOWN: case VK_RIGHT: target = std::min(n - 1, target + 1); break;
    // A page moves the caret by one row less than fits: with 6 visible rows, caret 10 goes to 5.
    case VK_PRIOR: target = std::max(0, target - page + 1); break;
    case VK_NEXT: target = std::min(n - 1, target + page - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    // Space acts on the caret item: it toggles it in a multiple selection list, and in an extended
    // one selects it alone or toggles it while Ctrl is down. In a single selection list it does
    // nothing.
    case VK_SPACE:
      if (Style(h) & LBS_MULTIPLESEL) {
        if (ChooseItem(h, *p, p->caret, false, false, true)) Notify(h, LBN_SELCHANGE);
      } else if (Style(h) & LBS_EXTENDEDSEL) {
        if (ChooseItem(h, *p, p->caret, false, GetKeyState(VK_CONTROL) < 0, false)) Notify(h, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  // With nothing selected yet, the first arrow or page key selects the caret item itself instead
  // of stepping past it, so Down in a fresh list selects item 0.
  if (!MultiSel(h) && p->curSel < 0 && vk != VK_HOME && vk != VK_END) target = p->caret;
  // In a multiple selection list movement keys carry just the caret; the flags stay and no
  // LBN_SELCHANGE is sent.
  if (Style(h) & LBS_MULTIPLESEL) {
    p->caret = target;
    MakeVisible(h, *p, target);
    Redraw(h);
    return;
  }
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (ChooseItem(h, *p, target, shift, false, false)) Notify(h, LBN_SELCHANGE);
}

// Chooses an item by a typed character. A list without strings has no text to search, so the
// owner's answer to WM_CHARTOITEM decides and a negative one does nothing.
void CharKey(HWND h, ListBox& l, BYTE ch) {
  if (!HasStrings(h)) {
    LRESULT r = SendMessage(Owner(h), WM_CHARTOITEM, ch, MAKELPARAM(HandleToWord(h), l.caret));
    ListBox* p = Get(h);
    if (p && r >= 0 && ChooseItem(h, *p, static_cast<int>(r), false, false, false)) Notify(h, LBN_SELCHANGE);
    return;
  }
  if (Style(h) & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessage(Owner(h), WM_CHARTOITEM, ch, MAKELPARAM(HandleToWord(h), l.caret));
    ListBox* p = Get(h);
    if (!p || r == -2) return;
    if (r >= 0) {
      if (ChooseItem(h, *p, static_cast<int>(r), false, false, false)) Notify(h, LBN_SELCHANGE);
      return;
    }
  }
  ListBox* p = Get(h);
  if (!p || ch < ' ') return;
  char prefix[2] = {static_cast<char>(ch), 0};
  // Each character is looked up by itself as a one-letter prefix, starting after the caret.
  // Pressing b repeatedly therefore steps through bar, bat and box and then wraps round to bar.
  int i = Find(h, *p, p->caret, reinterpret_cast<LPARAM>(prefix), false);
  if (i >= 0 && ChooseItem(h, *p, i, false, false, (Style(h) & LBS_MULTIPLESEL) != 0)) Notify(h, LBN_SELCHANGE);
}
}  // namespace

// The first switch creates and destroys the window's state, the second works on it; a message that
// finds no state goes to DefWindowProc. Most item indexes arrive in a low word read as signed, so
// 0xFFFF means -1.
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      ListBox l;
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs) l.style = static_cast<DWORD>(cs->style);
      Lists()[h] = l;
      break;
    }
    case WM_NCDESTROY: {
      // Reset has to run while the entry still exists, so that the owner gets WM_DELETEITEM for
      // the remaining items; after the erase Get answers null.
      Reset(h);
      Lists().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    }
  }
  ListBox* l = Get(h);
  if (!l) return DefWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      MeasureDc dc(l->font);
      TEXTMETRIC tm{};
      GetTextMetrics(dc.get(), &tm);
      l->itemHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
      // A fixed owner-drawn list asks for its height once, here; variable heights are asked item
      // by item in Insert. The height must be known before FitHeight rounds the window, and the
      // window's size before the scroll range is worked out.
      if (Style(h) & LBS_OWNERDRAWFIXED) Measure(h, *l, -1);
      if ((l = Get(h))) FitHeight(h, *l);
      if ((l = Get(h))) UpdateScroll(h, *l);
      return 0;
    }
    case WM_SIZE: UpdateScroll(h, *l); Redraw(h); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Insert(h, -1, lParam, (Style(h) & LBS_SORT) != 0);
    // Inserts at the given place even under LBS_SORT; -1 appends.
    case LB_INSERTSTRING: return Insert(h, static_cast<SHORT>(LOWORD(wParam)), lParam, false);
    case LB_DELETESTRING: return Delete(h, static_cast<SHORT>(LOWORD(wParam)));
    case LB_RESETCONTENT: Reset(h); return 0;
    case LB_GETCOUNT: return Count(*l);
    case LB_SETCURSEL: {
      if (MultiSel(h)) return LB_ERR;
      int i = static_cast<SHORT>(LOWORD(wParam));
      // An index out of range clears the selection just as -1 does, and both answer LB_ERR. The
      // caret stays where it was, and no LBN_SELCHANGE is sent.
      if (i < -1 || i >= Count(*l)) i = -1;
      l->curSel = i;
      if (i >= 0) {
        l->caret = i;
        MakeVisible(h, *l, i);
      }
      Redraw(h);
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
      // Multiple and extended lists have no single selection, so the caret index is answered
      // instead.
      if (MultiSel(h)) return Count(*l) ? l->caret : LB_ERR;
      return l->curSel;
    case LB_SETSEL: {
      if (!MultiSel(h)) return LB_ERR;
      // Here the index is in lParam and the new state in wParam. Index -1 sets the flag of the
      // whole list and leaves the caret alone.
      int i = static_cast<SHORT>(LOWORD(lParam));
      if (i == -1) {
        for (Item& it : l->items) it.selected = wParam != 0;
      } else {
        if (i < 0 || i >= Count(*l)) return LB_ERR;
        l->items[static_cast<size_t>(i)].selected = wParam != 0;
        l->caret = i;
      }
      Redraw(h);
      return 0;
    }
    case LB_GETSEL: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      return Selected(h, *l, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!MultiSel(h)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSel(h)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Writes at most wParam indexes, in ascending order, and answers how many it found within
      // that limit.
      for (int i = 0; i < Count(*l) && n < static_cast<int>(wParam); ++i)
        if (l->items[static_cast<size_t>(i)].selected) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!MultiSel(h)) return LB_ERR;
      // The ends are unsigned words in either order, and the loop stops at the item count: 3 and
      // 0xFFFF cover item 3 to the end.
      int a = LOWORD(lParam), b = HIWORD(lParam);
      if (a > b) std::swap(a, b);
      for (int i = a; i <= b && i < Count(*l); ++i) l->items[static_cast<size_t>(i)].selected = wParam != 0;
      Redraw(h);
      return 0;
    }
    case LB_GETTEXT: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      const Item& it = l->items[static_cast<size_t>(i)];
      if (!HasStrings(h)) {
        // Without strings the caller's buffer receives the 4-byte item value and the answer is 4.
        if (lParam) std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // The terminator is copied but not counted in the answer, so the buffer needs one byte more
      // than LB_GETTEXTLEN reports.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      return HasStrings(h) ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size()) : 4;
    }
    case LB_GETITEMDATA: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data);
    }
    case LB_SETITEMDATA: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      l->items[static_cast<size_t>(i)].data = static_cast<DWORD>(lParam);
      return 0;
    }
    case LB_FINDSTRING: return Find(h, *l, static_cast<SHORT>(LOWORD(wParam)), lParam, false);
    case LB_FINDSTRINGEXACT: return Find(h, *l, static_cast<SHORT>(LOWORD(wParam)), lParam, true);
    case LB_SELECTSTRING: {
      int i = Find(h, *l, static_cast<SHORT>(LOWORD(wParam)), lParam, false);
      if (i < 0) return LB_ERR;
      if (MultiSel(h)) return LB_ERR;
      // Going through LB_SETCURSEL also moves the caret and scrolls the found item into view.
      SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return i;
    }
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      // Index 0 is accepted for an empty list. SetTop may settle on a lower row than asked, so
      // that the last page stays full.
      if (i < 0 || i >= std::max(1, Count(*l))) return LB_ERR;
      SetTop(h, *l, i);
      return 0;
    }
    case LB_SETTABSTOPS: {
      auto* stops = reinterpret_cast<const int*>(lParam);
      l->tabStops.clear();
      // A count of 0 or a null pointer leaves no stops, which brings back the default spacing in
      // PixelTabs.
      for (WPARAM i = 0; stops && i < wParam; ++i) l->tabStops.push_back(stops[i]);
      Redraw(h);
      return TRUE;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || (i >= Count(*l) && !(i == 0 && Count(*l) == 0))) return LB_ERR;
      RECT r;
      ItemRect(h, *l, i, &r);
      if (lParam) *reinterpret_cast<RECT*>(lParam) = r;
      return 1;
    }
    case LB_GETITEMHEIGHT: return ItemHeight(*l, h, static_cast<SHORT>(LOWORD(wParam)));
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(lParam);
      if (height <= 0 || height > 255) return LB_ERR;
      int i = static_cast<SHORT>(LOWORD(wParam));
      // With variable heights the index must name an item; otherwise it is ignored and the height
      // applies to the whole list.
      if ((Style(h) & LBS_OWNERDRAWVARIABLE)) {
        if (i < 0 || i >= Count(*l)) return LB_ERR;
        l->items[static_cast<size_t>(i)].height = height;
      } else {
        l->itemHeight = height;
      }
      UpdateScroll(h, *l);
      Redraw(h);
      return 0;
    }
    case LB_SETCARETINDEX: {
      int i = static_cast<SHORT>(LOWORD(wParam));
      if (i < 0 || i >= Count(*l)) return LB_ERR;
      l->caret = i;
      MakeVisible(h, *l, i);
      Redraw(h);
      return 0;
    }
    case LB_GETCARETINDEX: return l->caret;
    case LB_GETHORIZONTALEXTENT: return l->horizontalExtent;
    case LB_SETHORIZONTALEXTENT: l->horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_SETCOLUMNWIDTH: l->columnWidth = static_cast<int>(wParam); return 0;
    case WM_SETREDRAW:
      l->redraw = wParam != 0;
      if (l->redraw) {
        // Catches up on scroll bar changes that SetTop skipped while redrawing was off.
        UpdateScroll(h, *l);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_VSCROLL: {
      int page = VisibleCount(h, *l);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(h, *l, l->top - 1); break;
        case SB_LINEDOWN: SetTop(h, *l, l->top + 1); break;
        case SB_PAGEUP: SetTop(h, *l, l->top - page); break;
        case SB_PAGEDOWN: SetTop(h, *l, l->top + page); break;
        case SB_TOP: SetTop(h, *l, 0); break;
        case SB_BOTTOM: SetTop(h, *l, Count(*l)); break;
        case SB_THUMBTRACK:
        // The thumb position is in the low word of lParam, not beside the scroll code in wParam.
        case SB_THUMBPOSITION: SetTop(h, *l, static_cast<SHORT>(LOWORD(lParam))); break;
      }
      // SetTop returns early when top does not change, so the position is set again here to put a
      // dragged thumb back on the row in force.
      if ((l = Get(h))) SetScrollPos(h, SB_VERT, l->top, TRUE);
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        TrackWindowScrollBar(h, static_cast<int>(wParam), p);
        return 0;
      }
      break;
    case WM_NCPAINT:
      DefWindowProc(h, msg, wParam, lParam);
      PaintControlFrame(h);
      return 0;
    case WM_LBUTTONDOWN: {
      if (HWND combo = Combo(h)) {
        // A press outside a dropped list closes it; one on its own scroll bar scrolls it
        // (the list holds the mouse, so the press comes here, not as a non-client one).
        RECT rc;
        GetClientRect(h, &rc);
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (!PtInRect(&rc, p)) {
          POINT screen = p;
          ClientToScreen(h, &screen);
          // The hit test wants screen coordinates, while the button message gave client ones.
          LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
          if (hit == HTVSCROLL || hit == HTHSCROLL) {
            TrackWindowScrollBar(h, static_cast<int>(hit), screen);
            return 0;
          }
          // 0xFFFE tells the combo box of a press outside its list; 0xFFFF, sent at button-up,
          // tells it that a tracked press has ended.
          SendMessage(combo, WM_COMMAND, COMBO_LIST_ID, MAKELPARAM(HandleToWord(h), 0xFFFE));
          return 0;
        }
      }
      // A combo box's list does not take the focus on a press. For a plain list SetFocus sends
      // notifications to the parent, hence the new lookup after it.
      if (GetFocus() != h && !Combo(h)) SetFocus(h);
      if (!(l = Get(h))) return 0;
      // With the capture held, moves outside the window still arrive, which lets a drag scroll the
      // list past either edge.
      SetCapture(h);
      l->tracking = true;
      int i = ItemAt(h, *l, static_cast<SHORT>(HIWORD(lParam)));
      if (i < 0) return 0;
      bool changed = ChooseItem(h, *l, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0,
                                (Style(h) & LBS_MULTIPLESEL) != 0);
      if (changed) Notify(h, LBN_SELCHANGE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!l->tracking || GetCapture() != h || (Style(h) & LBS_MULTIPLESEL)) return 0;
      int y = static_cast<SHORT>(HIWORD(lParam));
      int i = ItemAt(h, *l, y);
      // Moves within the caret's row are dropped, so the selection is worked out again only when
      // the mouse reaches another item.
      if (i < 0 || i == l->caret) return 0;
      // In an extended list a drag acts like Shift and stretches the range from the anchor, which
      // a plain press has set; in a single selection list the selection just follows the mouse.
      if (ChooseItem(h, *l, i, (Style(h) & LBS_EXTENDEDSEL) != 0, false, false)) Notify(h, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (l->tracking) {
        l->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        if (HWND combo = Combo(h)) SendMessage(combo, WM_COMMAND, COMBO_LIST_ID, MAKELPARAM(HandleToWord(h), 0xFFFF));
      }
      return 0;
    case WM_LBUTTONDBLCLK: Notify(h, LBN_DBLCLK); return 0;
    case WM_CANCELMODE:
      l->tracking = false;
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_KEYDOWN: KeyDown(h, *l, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: CharKey(h, *l, static_cast<BYTE>(wParam)); return 0;
    case WM_SETFOCUS:
      l->focus = true;
      Redraw(h);
      Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focus = false;
      Redraw(h);
      Notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT: {
      l->font = reinterpret_cast<HFONT>(wParam);
      // Owner-drawn heights belong to the owner, so a new font changes the row height and the fit
      // of ordinary lists only.
      if (!OwnerDraw(h)) {
        MeasureDc dc(l->font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc.get(), &tm);
        if (tm.tmHeight > 0) l->itemHeight = tm.tmHeight;
        FitHeight(h, *l);
        if (!(l = Get(h))) return 0;
      }
      UpdateScroll(h, *l);
      if (lParam) Redraw(h);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    case WM_ENABLE: Redraw(h); return 0;
    // Answering 1 leaves the background to Paint, which fills the client itself just before the
    // rows.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      // Copied because painting can send messages to the owner that destroy the list, after which
      // l must not be read.
      bool redraw = l->redraw;
      {
        PaintScope ps(h);
        if (redraw) Paint(h, ps.get());
      }
      if (redraw) PaintControlFrame(h);
      return 0;
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

// Combo box lists have an entry in the same map, so they are told apart by their class name.
bool IsListBoxWindow(HWND hwnd) { return Lists().count(hwnd) != 0 && !ClassIs(hwnd, "COMBOLBOX"); }

}  // namespace win::dlg
