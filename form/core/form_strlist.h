// String lists of the form: NUL-ended strings one after the other, closed by an empty
// string (a list of nothing is one NUL). Lists live in FormHeap blocks, some behind a
// prefix of other bytes, or in moveable global blocks; compares are exact.
#pragma once

#include "form/core/form_heap.h"
#include "platform/win/win.h"

int FormStrListCount(LPCSTR list);
// Bytes of the list with its closing NUL.
int FormStrListSize(LPCSTR list);
// Bytes of the first n strings, plus 1.
int FormStrListPrefixSize(LPCSTR list, int n);
// String n (from 0), 0 when there is none.
LPCSTR FormStrListAt(LPCSTR list, int n);
BOOL FormStrListContains(LPCSTR list, LPCSTR text);
// The block grown by `text` appended to the list `prefix` bytes in (a null block: a new
// one of the prefix, zeroed, and the list); 0 without memory, the old block kept.
void* FormStrListAppend(FormHeap heap, void* block, int prefix, LPCSTR text);
// A new block without every string equal to `text`; 0 when there is none or without
// memory (the old block stays the caller's either way).
void* FormStrListRemove(FormHeap heap, int prefix, const void* block, LPCSTR text);
// Swaps `text` with its neighbour before (up) or after it, in place.
void FormStrListMoveItem(LPSTR list, LPCSTR text, BOOL up);
// Moves a list box's item (its text and item data) from one place to another and selects
// it there, with redrawing off; its new index, or LB_ERR when either place is not in the
// list or the list box refused the item (then the list is as the list box left it).
LRESULT FormListMoveItem(HWND list, int from, int to);
// Adds every string to a list box or combo box, in order, with redrawing off; FALSE for
// no list.
BOOL FormStrListFillControl(HWND control, LPCSTR list, BOOL clear, BOOL combo);
// A zero-filled global block of `prefix` bytes, every item with its NUL and a closing NUL;
// *size gets prefix + 2 + the items' lengths + 2 each. 0 without memory.
HGLOBAL FormStrListFromControl(HWND control, int prefix, DWORD* size, BOOL combo);
// A new global block with every `from` replaced by `to` (the old block freed); the old
// block when nothing changed or memory is short.
HGLOBAL FormStrListReplace(HGLOBAL block, LPCSTR from, LPCSTR to);
// A new global block without `text` (the old block freed); 0 when the text is absent or
// memory is short (the old block then stays the caller's).
HGLOBAL FormStrListRemoveGlobal(HGLOBAL block, LPCSTR text);
// Index (from 0) of the first string equal to `text`, -1 when absent.
int FormStrListIndexOf(LPCSTR list, LPCSTR text);
// The first item of a list or combo box (the window, or its control `controlId`) whose
// part behind its first tab (the whole item without one) equals that part of `text`;
// selected when asked. -1 when none.
int FormListFindItem(HWND window, int controlId, LPCSTR text, BOOL combo, BOOL select);
// Completes the combo box's edit text with the first item that begins with it: the item
// is selected and the typed text put back, the caret after it.
void FormComboAutoComplete(HWND combo);
// The combo box's selected item, or its edit text when that is an item, added to the
// list box when the list lacks it, and selected there.
void FormComboToList(HWND dialog, int comboId, int listId);
// Every item of the combo box the list box lacks added to it; the list's first item
// selected.
void FormListAddMissing(HWND dialog, int comboId, int listId);
