// The table-link window "Vorno:LnkCtrl": the plan of a form's tables (one master, its
// dependents, each dependent joined to the master by column pairs), drawn as boxes with a
// title and one row per planned column, join lines from master rows to dependent rows,
// scroll bars when the boxes do not fit, and a selected box with a selected row.
//
// Invariants between messages:
//   - window word 0 holds the local handle of the LinkHeader, 0xFFFF before WM_NCCREATE
//     allocated it and after WM_NCDESTROY freed it (every message then answers 0);
//   - the whole plan lives in the header's heap: master null <=> the plan is empty, and
//     then selected table is -1; removing the master destroys the heap and makes a new one;
//   - master->dependentCount equals the dependents array's count, each dependent's
//     pairCount its pairs array's count; column indexes are -1 (not chosen) or positions
//     of the tables' column arrays;
//   - a dependent's box is always expanded; the master's expanded flag picks its rows;
//   - selected table is -1 (the master box) or a valid dependent index; a box's selected
//     row is -1 or below its row count;
//   - the drop-down column list (child 909 of the parent) exists exactly while list open
//     is set, and the parent is subclassed exactly then (one list in the module at a time).
//
// Layout (link_layout.cpp) and editing (link_plan.cpp) share this header; plan mode
// (plan_mode.cpp) talks to the window only through the LNKM_ messages.
#pragma once

#include "form/core/form_heap.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

struct FormCatalog;

// Messages (WM_USER + n).
#define LNKM_GETPALETTELIST 1025
#define LNKM_SETCONNECTION 1026
#define LNKM_HASREADONLYTABLE 1027
#define LNKM_FILLPALETTE 1028
#define LNKM_GETTABLES 1029
#define LNKM_GETLINKCOUNT 1030
#define LNKM_GETLINKS 1031
#define LNKM_GETTABLELEVELS 1032
#define LNKM_PLACEPALETTE 1033
#define LNKM_SHOWPALETTE 1034
#define LNKM_ADDTABLES 1035
#define LNKM_ADDLINKS 1036
#define LNKM_COMPLETE 1037
#define LNKM_SETUPDATEKEYS 1038
#define LNKM_GETUPDATEKEYS 1039
#define LNKM_GETKEYCOUNT 1040
#define LNKM_DELETESELECTION 1041
#define LNKM_GETPLANCHANGED 1042
#define LNKM_GETTABLESCHANGED 1043
#define LNKM_RESETCHANGED 1044
#define LNKM_SETCATALOG 1045
#define LNKM_SETSTOREDKEYS 1046

// Notifications: WM_COMMAND (control id, MAKELONG(window, code)) to the parent.
#define LNKN_COLUMNCHOSEN 1
#define LNKN_LISTOPENING 2
#define LNKN_SELCHANGED 3
#define LNKN_MASTERADDED 4
#define LNKN_MASTERREMOVED 5

// Hit codes of LnkHitTest.
#define LNKHIT_NONE (-5)
#define LNKHIT_MASTERTITLE (-6)
#define LNKHIT_MASTERBUTTON (-10)
#define LNKHIT_MASTERROW (-8)
#define LNKHIT_MASTERDROP (-1)
#define LNKHIT_DEPTITLE (-7)
#define LNKHIT_DEPROW (-9)
#define LNKHIT_DEPDROP 0

#define LNK_NOTHING (-3)  // a null master, a bad index, a row past the end
#define LNK_KEYROW (-5)   // a master key row stands for no pair

#define LNK_COLUMNLIST_ID 909
#define LNK_HSCROLL_ID 910
#define LNK_VSCROLL_ID 911
#define LNK_NAMESIZE 64

struct LinkColumnPair {
  WORD zero;
  SHORT master;     // position in the master's column array, -1 not chosen
  SHORT dependent;  // position in the dependent's column array, -1 not chosen
};

struct LinkDependentTable {
  WORD level;
  char name[LNK_NAMESIZE];
  HTBLCOLARRAY columns;
  WORD expanded;  // always 1
  SHORT selectedRow;
  WORD pairCount;
  FormArray pairs;  // of LinkColumnPair
  RECT box;
  WORD keyCount;
  FormArray keys;  // of SHORT column positions
};

struct LinkMasterTable {
  WORD level;
  char name[LNK_NAMESIZE];
  HTBLCOLARRAY columns;
  WORD expanded;  // 1: a row per pair; 0: each distinct master column once
  SHORT selectedRow;
  WORD dependentCount;
  FormArray dependents;  // of LinkDependentTable
  WORD keyCount;
  FormArray keys;
  RECT box;
};

struct LinkHeader {
  HWND window;
  HWND parent;
  HWND columnList;
  HWND palette;
  RECT buttonRect;
  SHORT hitTable, hitRow;
  HFONT font;
  WORD planChanged;
  WORD tablesChanged;
  WORD ownFrame;
  WORD buttonPressed;
  WORD capture;
  WORD listOpen;
  WORD hasFocus;
  WORD hBarShown, vBarShown;
  WORD missingKey;
  WORD columnListShown;
  FormHeap heap;
  SHORT charWidth, charHeight;
  SHORT boxWidth, rowHeight, titleHeight;
  SHORT hitCode;
  SHORT hPos, vPos;
  SHORT selectedTable;
  LPCSTR userName;
  WORD connection;
  DBCURSOR cursor;
  LinkMasterTable* master;
  FormCatalog* catalog;
  const void* storedKeys;
};

inline RECT MakeRect(int left, int top, int right, int bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}
inline POINT MakePoint(int x, int y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

// The header of a link window, null for any other window or before WM_NCCREATE.
LinkHeader* LnkHeaderOf(HWND window);
inline LinkDependentTable* LnkDependent(LinkMasterTable* master, int index) {
  return static_cast<LinkDependentTable*>(FormArrayAt(master->dependents, static_cast<SHORT>(index)));
}
inline LinkColumnPair* LnkPair(LinkDependentTable* dependent, int index) {
  return static_cast<LinkColumnPair*>(FormArrayAt(dependent->pairs, static_cast<SHORT>(index)));
}

LRESULT CALLBACK LNKWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The parent's procedure while a column list is open.
LRESULT CALLBACK DLGSUBPROC(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Model, layout, drawing (link_layout.cpp) ----
void LnkSetMetrics(HWND window, LinkHeader* header, BOOL narrow);
void LnkLayout(HWND window, LinkHeader* header);
// The area: the client rectangle less the six-border frame.
void LnkArea(HWND window, RECT* area);
void LnkRepaint(LinkHeader* header);
int LnkRowCount(LinkMasterTable* master, int table);
int LnkLinkCount(LinkMasterTable* master, int index);
LONG LnkMasterRowLink(LinkMasterTable* master, int row);
// The row of the master box that pair `pair` of dependent `table` stands on (key rows
// first), -1 when there is none.
int LnkMasterRowOfPair(LinkMasterTable* master, int table, int pair);
LONG LnkHitTest(LinkHeader* header, POINT point, RECT* rect, SHORT* hitCode, BOOL select);
void LnkSelect(LinkHeader* header, int table, int row);
void LnkNotifyParent(LinkHeader* header, WORD code);
void LnkPaint(HWND window, LinkHeader* header, HDC given);
void LnkScrollHorz(HWND window, LinkHeader* header, WORD code, int thumb);
void LnkScrollVert(HWND window, LinkHeader* header, WORD code, int thumb);
void LnkPlaceScrollBars(HWND window, LinkHeader* header);
void LnkKeyDown(LinkHeader* header, WPARAM key);
// One join line as its corner points in order (4 or 6); `points` takes 6.
int LnkRouteLink(LinkHeader* header, int line, POINT* points);
// The rectangle of row `row` of a box.
void LnkRowRect(LinkHeader* header, const RECT* box, int row, RECT* rect);
// The screen rectangle of the drop-down list of pair `pair` of dependent `table` opened
// from a dependent row (fromMaster 0) or from its master row, in window coordinates.
void LnkColumnListRect(LinkHeader* header, int table, int pair, BOOL fromMaster, RECT* rect);

// ---- The link palette (link_palette.cpp) ----
// Creates the header's palette "ToolLinkPalette" (owned by the link window, hidden) when
// it has none; whether it has one now.
BOOL LnkCreatePalette(HWND owner, LinkHeader* header);
void LnkDestroyPalette(LinkHeader* header);
BOOL CALLBACK DLGLINKPALETTE(HWND palette, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DRAGSUBCLASSPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LNKLISTSUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LNKLIST2SUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LNKLINESUBPROC(HWND line, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Editing and the blocks (link_plan.cpp) ----
LRESULT LnkPlanMessage(HWND window, LinkHeader* header, UINT message, WPARAM wParam, LPARAM lParam);
BOOL LnkAddTable(HWND window, LinkHeader* header, int mode, LPCSTR name, LPCSTR column, BOOL makePair,
                 const void* keySection);
BOOL LnkAddLink(HWND window, LinkHeader* header, LPCSTR table, LPCSTR dependentColumn, LPCSTR masterColumn);
BOOL LnkRemoveTable(HWND window, LinkHeader* header, BOOL ask);
BOOL LnkRemoveRow(HWND window, LinkHeader* header, BOOL ask);
BOOL LnkDeleteSelection(HWND window, LinkHeader* header);
void LnkCompleteLinks(HWND window, LinkHeader* header);
// Fills the pair from names and types: a match of the dependent column's name and type,
// else of its type alone; columns left unchosen become the first.
void LnkPairColumns(HTBLCOLARRAY master, HTBLCOLARRAY dependent, LinkColumnPair* pair);
// Whether a master column of type `masterType` may join a dependent column of `dependentType`.
BOOL LnkTypesCompatible(BYTE dependentType, BYTE masterType);
int LnkFindTable(LinkMasterTable* master, LPCSTR name);
void LnkFreePlan(LinkHeader* header, BOOL newHeap);
// Closes the drop-down column list: its button up, the capture it took released.
void LnkCloseColumnList(LinkHeader* header);
void LnkMouseDown(HWND window, LinkHeader* header, POINT point);
// The next mouse message of a drag, handling every other message (keys, paints, timers,
// posted ones) meanwhile; FALSE when the program is to quit (WM_QUIT posted again).
BOOL LnkNextDragMessage(MSG* msg);
HGLOBAL LnkBuildTableList(LinkHeader* header);
HGLOBAL LnkBuildTableLevels(LinkHeader* header);
HGLOBAL LnkBuildLinkList(LinkHeader* header);
HGLOBAL LnkBuildUpdateKeys(LinkHeader* header);
