// TREECTRL: the tree-list control of window class "PCT_Tree" (libtreectrl.so). The class
// is registered, as a global class, as soon as the library is loaded, so dialog
// templates can name it.
//
// A tree holds items, each with a text, a 32-bit data value and four bitmaps (collapsed
// and expanded, each plain and as shown selected), which stay the caller's. Items are
// named by HTREEITEM handles, valid until the item is deleted; TreeItemText and
// TreeItemData read an item through its handle alone.
//
// Invariants: an item's children are shown only while it is expanded; a top-level item is
// created expanded, every other item collapsed; at most one item is selected, and it is
// always a shown item (collapsing an ancestor moves the selection up to it, deleting it
// moves it to its parent or none).
//
// The user selects with the mouse or the arrow keys (Home, End, Page Up/Down too), opens
// or closes an item by a double click, a click on its bitmap, Enter, +/- or Right/Left.
// The parent is told by messages with the control's id in wParam:
//   TRN_SELCHANGED (1184): lParam the tree; the user moved the selection.
//   TRN_EXPAND (1194): lParam far TreeExpandInfo; an item is about to open (flags 0) or
//     close (flags bit 0). The parent fills an opening item's children (a tree fills
//     itself lazily) and may delete a closing item's children. An item left without
//     children after its opening stays closed, so opening a leaf can be asked again.
// TRM_EXPAND asks the same of the parent as the user's opening and closing do.
#pragma once

#include "platform/win/win.h"

struct TreeItem;
typedef TreeItem* HTREEITEM;

#define TREE_CLASS "PCT_Tree"

// Where TRM_INSERTITEM puts the new item among its siblings, besides after a sibling.
#define TREE_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-1)))
#define TREE_LAST (static_cast<HTREEITEM>(nullptr))

// Bitmap slots of an item.
#define TREE_BMP_COLLAPSED 0
#define TREE_BMP_COLLAPSEDSELECTED 1
#define TREE_BMP_EXPANDED 2
#define TREE_BMP_EXPANDEDSELECTED 3

#pragma pack(push, 1)
// Geometry of the rows: the left margin, the height of a row (at least the font's), the
// width of the bitmap cell (also the indent of a level) and the gap between bitmap and text.
struct TreeMetrics {
  short margin;
  short rowHeight;
  short bitmapWidth;
  short gap;
};
struct TreeInsert {
  HTREEITEM parent;        // 0: a top-level item
  HTREEITEM after;         // TREE_FIRST, TREE_LAST or a sibling
  LPCSTR text;
  DWORD data;
  HBITMAP bitmaps[4];      // TREE_BMP_*; 0 for none
};
struct TreeMove {
  HTREEITEM item;
  HTREEITEM sibling;       // the item is put just before (before != 0) or after it
  WORD before;
};
struct TreeExpandInfo {
  BYTE flags;              // bit 0: the item closes
  HTREEITEM item;
};
#pragma pack(pop)

// ---- Messages ----
#define TRM_SETMETRICS 1025     // (0, far TreeMetrics)
#define TRM_INSERTITEM 1026     // (0, far TreeInsert) -> the new item, 0 when the parent or sibling is not this tree's
#define TRM_DELETEITEM 1027     // (0, item) -> TRUE; the item goes with its children
#define TRM_DELETECHILDREN 1028 // (0, item; 0 every item) -> TRUE
#define TRM_GETNEXT 1029        // (TRGN_*, item) -> an item or 0
#define TRM_SETBITMAPS 1030     // (0, far TreeInsert: item in `parent`, its bitmaps) -> TRUE
#define TRM_SETDATA 1031        // (0, far TreeInsert: item in `parent`, `data`) -> TRUE
#define TRM_MOVEITEM 1032       // (0, far TreeMove) -> TRUE; the item keeps its children, state and selection
#define TRM_SELECTITEM 1033     // (0, item; 0 none) -> TRUE; shows it, opening no item; no TRN_SELCHANGED
#define TRM_EXPAND 1034         // (TRUE open / FALSE close, item) -> TRUE; asks the parent (TRN_EXPAND)
#define TRM_ISEXPANDED 1035     // (0, item) -> TRUE when its children are shown
#define TRM_GETCOUNT 1036       // -> the number of items

#define TRGN_ROOT 0       // the first top-level item
#define TRGN_PARENT 1
#define TRGN_CHILD 2      // the first child
#define TRGN_NEXT 3       // the next sibling
#define TRGN_PREVIOUS 4   // the previous sibling
#define TRGN_SELECTED 5   // the selected item (item ignored)
#define TRGN_LASTCHILD 6

// ---- Notifications to the parent ----
#define TRN_SELCHANGED 1184
#define TRN_EXPAND 1194

extern "C" {
// The text of an item ("" for none) and its data value (0 for none).
LPCSTR TreeItemText(HTREEITEM item);
DWORD TreeItemData(HTREEITEM item);
}
