// String lists of the form (see form_strlist.h). Every walk stops at the closing empty
// string; a null list counts as empty.
#include "form/core/form_strlist.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/list_text.h"

namespace {

// Reads, edits and rebuilds packed string lists and carries them between memory blocks, list boxes
// and combo boxes. Apart from appending, which works on the bytes, an edit unpacks the list with
// Items, changes the vector and packs it again with Joined. An edit that changes the size may move
// the list to another block, so a caller has to go on with the non-null result. The control
// helpers work through window messages and read item texts with ListItemText.
std::vector<std::string> Items(LPCSTR list) {
  std::vector<std::string> out;
  for (LPCSTR p = list; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  // Each string keeps its own NUL and one more closes the list: "a" and "bc" give 2 + 3 + 1 = 6
  // bytes, no items a single NUL.
  for (const std::string& s : items) out.append(s).push_back(0);
  out.push_back(0);
  return out;
}

HGLOBAL GlobalOf(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (void* p = block ? GlobalLock(block) : nullptr) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  return block;
}

// The list of a global block rewritten by `change`; the old block when it did not change
// or no new one can be had.
template <class Change>
HGLOBAL Rewrite(HGLOBAL block, Change change) {
  auto* p = block ? static_cast<LPCSTR>(GlobalLock(block)) : nullptr;
  if (!p) return block;
  // The strings are copied out before the unlock, because p may be used only while the block is
  // locked.
  std::vector<std::string> items = Items(p);
  GlobalUnlock(block);
  if (!change(items)) return block;
  HGLOBAL fresh = GlobalOf(Joined(items));
  if (!fresh) return block;
  // Freed only after the replacement exists, so a failed allocation leaves the caller its old
  // list.
  GlobalFree(block);
  return fresh;
}

}  // namespace

int FormStrListCount(LPCSTR list) { return static_cast<int>(Items(list).size()); }

int FormStrListSize(LPCSTR list) { return FormStrListPrefixSize(list, FormStrListCount(list)); }

// Counts at most n strings and stops early at the closing NUL, so a larger n gives the size of the
// whole list. For "ab" and "c", n = 1 gives 3 + 1 = 4 and n = 2 gives 3 + 2 + 1 = 6; a null list
// gives 1.
int FormStrListPrefixSize(LPCSTR list, int n) {
  int size = 0;
  LPCSTR p = list;
  for (int i = 0; i < n && p && *p; ++i) {
    int length = static_cast<int>(std::strlen(p)) + 1;
    size += length;
    p += length;
  }
  return size + 1;
}

// The result points into the list itself and is good only while that memory stays in place; a
// negative n matches nothing.
LPCSTR FormStrListAt(LPCSTR list, int n) {
  LPCSTR p = list;
  for (int i = 0; p && *p; ++i, p += std::strlen(p) + 1)
    if (i == n) return p;
  return nullptr;
}

BOOL FormStrListContains(LPCSTR list, LPCSTR text) {
  for (const std::string& s : Items(list))
    if (text && s == text) return TRUE;
  return FALSE;
}

void* FormStrListAppend(FormHeap heap, void* block, int prefix, LPCSTR text) {
  std::string add = text ? text : "";
  // A missing block counts as an empty list of one NUL. With prefix 4, list "ab" (4 bytes) and
  // text "cd" the size is 4 + 4 + 3 = 11.
  int used = block ? FormStrListSize(static_cast<LPCSTR>(block) + prefix) : 1;
  size_t size = static_cast<size_t>(prefix + used) + add.size() + 1;
  // Tested before the casts to WORD below, which would cut a larger sum.
  if (size > FORMHEAP_MAXSIZE) return nullptr;
  auto* fresh = static_cast<char*>(block ? FormHeapReAlloc(heap, block, static_cast<WORD>(size))
                                         : FormHeapAllocZero(heap, static_cast<WORD>(size)));
  if (!fresh) return nullptr;
  char* end = fresh + prefix + used - 1;  // the closing NUL
  // The new text starts on the old closing NUL, which would otherwise end the list in front of it;
  // the next statement closes the list again.
  std::memcpy(end, add.c_str(), add.size() + 1);
  end[add.size() + 1] = 0;
  return fresh;
}

void* FormStrListRemove(FormHeap heap, int prefix, const void* block, LPCSTR text) {
  if (!block || !text) return nullptr;
  auto* bytes = static_cast<const char*>(block);
  std::vector<std::string> items = Items(bytes + prefix);
  size_t before = items.size();
  std::erase(items, std::string(text));
  // Equal counts mean that no string matched, and this is known before anything is allocated.
  if (items.size() == before) return nullptr;
  std::string list = Joined(items);
  auto* fresh = static_cast<char*>(FormHeapAllocZero(heap, static_cast<WORD>(prefix + list.size())));
  if (!fresh) return nullptr;
  // The prefix bytes go over unchanged; only the list behind them is rebuilt.
  std::memcpy(fresh, bytes, static_cast<size_t>(prefix));
  std::memcpy(fresh + prefix, list.data(), list.size());
  return fresh;
}

void FormStrListMoveItem(LPSTR list, LPCSTR text, BOOL up) {
  std::vector<std::string> items = Items(list);
  for (size_t i = 0; text && i < items.size(); ++i) {
    if (items[i] != text) continue;
    // The index is unsigned: moving item 0 up wraps to the largest size_t, and the next check
    // returns before it is used.
    size_t other = up ? i - 1 : i + 1;
    if ((up && i == 0) || other >= items.size()) return;
    std::swap(items[i], items[other]);
    std::string joined = Joined(items);
    // Swapping two strings keeps the total length, so the result fits the caller's buffer exactly.
    // Only the first match is moved.
    std::memcpy(list, joined.data(), joined.size());
    return;
  }
}

LRESULT FormListMoveItem(HWND list, int from, int to) {
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  if (!list || from < 0 || to < 0 || from >= count || to >= count) return LB_ERR;
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(from), 0);
  // LB_GETTEXT writes the closing NUL as well, hence the extra character.
  std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(text.data()));
  // Read before the deletion, which discards the item data together with the item.
  LRESULT data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(from), 0);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(from), 0);
  // `to` counts in the list after the deletion: moving A in A, B, C from 0 to 2 leaves B, C and
  // inserts A at the end. LB_INSERTSTRING keeps the given place even in a sorted list box, where
  // LB_ADDSTRING would sort.
  LRESULT at = SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text.c_str()));
  bool placed = at != LB_ERR && at != LB_ERRSPACE;
  if (placed) {
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return placed ? at : LB_ERR;
}

BOOL FormStrListFillControl(HWND control, LPCSTR list, BOOL clear, BOOL combo) {
  if (!control || !list) return FALSE;
  SendMessage(control, WM_SETREDRAW, FALSE, 0);
  if (clear) SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (const std::string& s : Items(list))
    SendMessage(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  SendMessage(control, WM_SETREDRAW, TRUE, 0);
  return TRUE;
}

HGLOBAL FormStrListFromControl(HWND control, int prefix, DWORD* size, BOOL combo) {
  int count = control ? static_cast<int>(SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0)) : 0;
  std::string bytes(static_cast<size_t>(prefix), '\0');
  // The reported size allows two bytes behind each text, though one NUL is written. Prefix 4 with
  // "a" and "bc" reports 4 + 2 + 3 + 4 = 13 while the bytes take 4 + 2 + 3 + 1 = 10; the block
  // gets the larger size and its tail stays zero.
  DWORD reported = static_cast<DWORD>(prefix) + 2;
  for (int i = 0; i < count; ++i) {
    std::string item = ListItemText(control, i, combo != FALSE);
    bytes.append(item).push_back(0);
    reported += static_cast<DWORD>(item.size()) + 2;
  }
  bytes.push_back(0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, reported > bytes.size() ? reported : bytes.size());
  if (void* p = block ? GlobalLock(block) : nullptr) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  } else if (block) {
    // A block that cannot be locked is given up, so the caller gets either a filled block or null
    // with size 0.
    GlobalFree(block);
    block = nullptr;
  }
  if (size) *size = block ? reported : 0;
  return block;
}

HGLOBAL FormStrListReplace(HGLOBAL block, LPCSTR from, LPCSTR to) {
  return Rewrite(block, [&](std::vector<std::string>& items) {
    // With a null `from` or `to` this stays false and Rewrite hands back the old block.
    bool changed = false;
    for (std::string& s : items)
      if (from && to && s == from) s = to, changed = true;
    return changed;
  });
}

HGLOBAL FormStrListRemoveGlobal(HGLOBAL block, LPCSTR text) {
  bool removed = false;
  HGLOBAL fresh = Rewrite(block, [&](std::vector<std::string>& items) {
    size_t before = items.size();
    if (text) std::erase(items, std::string(text));
    removed = items.size() != before;
    return removed;
  });
  // When memory is short Rewrite returns the old block although a string was removed from the
  // vector; comparing the handles tells that case apart.
  return removed && fresh != block ? fresh : nullptr;
}

int FormStrListIndexOf(LPCSTR list, LPCSTR text) {
  std::vector<std::string> items = Items(list);
  for (size_t i = 0; text && i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

int FormListFindItem(HWND window, int controlId, LPCSTR text, BOOL combo, BOOL select) {
  HWND control = controlId ? GetDlgItem(window, controlId) : window;
  if (!control || !text) return -1;
  // Only the first tab divides: "1\tab\tc" gives "ab\tc".
  auto behindTab = [](const std::string& s) {
    size_t tab = s.find('\t');
    return tab == std::string::npos ? s : s.substr(tab + 1);
  };
  std::string wanted = behindTab(text);
  int count = static_cast<int>(SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (behindTab(ListItemText(control, i, combo != FALSE)) != wanted) continue;
    if (select) SendMessage(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return i;
  }
  return -1;
}

void FormComboAutoComplete(HWND combo) {
  char typed[256] = "";
  if (!combo || GetWindowText(combo, typed, sizeof typed) <= 0) return;
  LRESULT found = SendMessage(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed));
  if (found == CB_ERR) return;
  SendMessage(combo, WM_SETREDRAW, FALSE, 0);
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  SetWindowText(combo, typed);
  int caret = lstrlen(typed);
  // Setting the window text puts the caret at the front. Equal start and end move it without
  // marking text: after three typed characters both are 3.
  SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  SendMessage(combo, WM_SETREDRAW, TRUE, 0);
}

namespace {

// Selects `text` in the list box, adding it first when the list lacks it.
void PutIntoList(HWND list, const std::string& text) {
  // The list box's exact search compares whole texts but ignores case, so "abc" selects an
  // existing "ABC" instead of being added.
  LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at == LB_ERR) at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at != LB_ERR) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

}  // namespace

void FormComboToList(HWND dialog, int comboId, int listId) {
  HWND combo = GetDlgItem(dialog, comboId), list = GetDlgItem(dialog, listId);
  if (!combo || !list) return;
  LRESULT chosen = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // No selection can still mean that the user typed an item's full text, so the edit text is
  // looked up.
  if (chosen == CB_ERR) {
    char typed[256] = "";
    GetWindowText(combo, typed, sizeof typed);
    chosen = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed));
    if (chosen == CB_ERR) return;  // typed text that names no item is not taken
  }
  PutIntoList(list, ListItemText(combo, static_cast<int>(chosen), true));
}

void FormListAddMissing(HWND dialog, int comboId, int listId) {
  HWND combo = GetDlgItem(dialog, comboId), list = GetDlgItem(dialog, listId);
  if (!combo || !list) return;
  int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::string item = ListItemText(combo, i, true);
    // Searching anew for each item also keeps a text that occurs twice in the combo box from being
    // added twice.
    if (SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str())) == LB_ERR)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  SendMessage(list, LB_SETCURSEL, 0, 0);
}
