// The internal state of one "Orvek:Table" window and the routines its message handlers
// share (table_control.cpp: creation and the message protocol; table_paint.cpp: drawing;
// table_input.cpp: keys, mouse and in-place editing; table_services.cpp: TBL* calls).
//
// Rows: the row cache of table_rows.h.
//
// Current cell: `curRow` (TBL_NOROW none) and `curPos` (display position). Every move of
// the focus cell goes through TBLM_SETFOCUSCELL sent to the window itself, every reading
// of it through TBLM_GETCURCELL, and every mark of a modified cell through
// TBLM_SETMODIFIED, so that a subclass can stand in for the cells.
//
// Invariant: no reference into `rows` or `inserts` is held across a call of a document
// slot; slots re-enter (a fetch-row slot may send TBLM_FETCHTOROW).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/table/table_rows.h"

namespace appkrn::table {

struct Column {
  WORD id = 0;  // creation index + 1
  int width = 80;
  int dataWidth = 10;
  WORD flags = 0;
  bool isLong = false;
  bool numeric = false;
  WORD state = 0;  // TBLCOL_* bits
  bool modified = false;
  COLORREF color = 0xFFFFFFFF;  // none
  TblFormColumnState form{-1, -1, 0, 0};
  HWND window = nullptr;
  HWND heading = nullptr;
};

// What the body shows as the last paint drew it, line by line (table_paint.cpp), so that a
// page move on a screen still holding that drawing redraws only what differs. Describes
// pixels, not rows: only drawing changes it (a paint, a move of the body's pixels).
struct PaintedBody {
  struct Line {
    bool drawn = false;   // wholly drawn in `layout` and untouched since
    bool plain = false;   // on the window's background: no selection, no focus frame
    bool hasRow = false;  // false: background only, no rules
    char mark = 0;        // the row header's mark (0 none)
  };
  std::vector<intptr_t> layout;  // what every line was drawn under (sizes, colours, font, columns)
  std::vector<Line> lines;
  void Forget() { layout.clear(); }
};

struct Table {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  WORD rowLimit = 32753;
  int view = TBLVIEW_TABLE;
  BYTE style[4]{};
  HFONT font = nullptr;
  bool ownFont = false;
  std::vector<Column> columns;  // creation order
  bool longColumns = false;     // one of them is long
  bool rowsHoldLongs = false;   // a row was given long cells (EnsureLongs) since the rows were last cleared
  std::vector<int> order;       // display position -> column index
  RowSequence rows;
  std::vector<Row> inserts;
  TextArena textArena;  // the fetched rows' first blocks of texts
  FetchForms fetchForms;  // the rows' (table_fetched.h); the current one for the next fetch to share
  LONG lastRow = -1;     // fixed by 1057; -1 unknown
  LONG counted = -2;     // count-rows slot's answer; -2 not asked
  LONG resultRows = -1;  // the result's rows as its document counted them (also past those it
                         // lets the table show); -1 not told
  LONG knownEnd = -1;    // first row number a fetch refused; -1 none
  LONG fetching = TBL_NOROW;
  LONG curRow = TBL_NOROW;
  int curPos = 0;
  LONG topRow = 0;
  int leftPos = 0;
  LONG anchorRow = 0;
  bool allSelected = false;
  bool empty = false;
  int inFetch = 0;
  bool redrawHeld = false;  // WM_SETREDRAW FALSE: rows are not invalidated one by one
  LONG transferIndex = -1;  // display index of the row last served to a transfer
  LONG skippedFirst = -1, skippedLast = -1;  // display indices drawn without fetching
  bool skippedTimer = false;
  bool scrollBarStale = false;  // rows grew since the vertical bar was set; its sync is posted
  HGLOBAL longSupport = nullptr;  // TBLLONGINIT's
  // editing
  HWND editor = nullptr;
  int editPos = -1;
  LONG editRow = TBL_NOROW;
  std::string editOld;
  WORD editFlags = 0;  // of the row when the edit began
  // mouse tracking
  enum class Drag { None, Width, Move, Rows } drag = Drag::None;
  int dragPos = -1;
  int dragStartX = 0;
  int dragStartWidth = 0;
  // slots
  TBLYIELDPROC yield = nullptr;
  TBLCTLCOLORPROC ctlColor = nullptr;
  TBLFETCHROWPROC fetchRow = nullptr;
  TBLNOTIFYPROC notify = nullptr;
  TBLINSERTCOLUMNPROC insertColumn = nullptr;
  TBLVALIDATEPROC validate = nullptr;
  TBLDRAWROWHEADERPROC drawRowHeader = nullptr;
  TBLINSERTROWPROC insertRow = nullptr;
  TBLCOUNTROWSPROC countRows = nullptr;
  TBLISYIELDINGPROC isYielding = nullptr;
  PaintedBody painted;
  // metrics
  int lineHeight = 18;
  int headerHeight = 20;
  int rowHeaderWidth = 18;
  int charWidth = 7;
};

Table* TableFromWindow(HWND hwnd);
// The font the cells are drawn with (the stock variable font when none was set).
inline HFONT CellFont(const Table& t) {
  return t.font ? t.font : static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
}

// Rows (table_rows.h) and the rows the insert-row commands add and take.
bool RemoveRow(Table& t, LONG row);
LONG AddInsertRow(Table& t);  // TBL_NOROW when the table is full

// Current cell (table_rows.h) and scrolling to it.
void EnsureVisible(Table& t, LONG row, int pos);

// Layout and drawing.
void UpdateMetrics(Table& t);
int VisibleRowCount(Table& t);
void UpdateScrollBars(Table& t);
// Only the vertical bar: what a row fetched or a count changes.
void UpdateVerticalScrollBar(Table& t);
// The same, once for a run of fetches (a timer tick's rows): posted, and done at the latest
// when the table paints.
void DeferVerticalScrollBar(Table& t);
void InvalidateRow(Table& t, LONG row);
bool CellRect(Table& t, LONG row, int pos, RECT* rc);
void Paint(Table& t, HDC dc, const RECT& update);
// Draws the body for the rows now in view over the screen's last drawing of it, changing
// only what differs; false (nothing drawn) when the screen cannot be trusted to hold it.
bool RedrawBodyInPlace(Table& t);
// The body's pixels moved by `lines` lines (up when positive).
void MovePaintedLines(Table& t, LONG lines);
int ColumnX(Table& t, int pos);  // left edge of a display position (scrolled), -1 hidden
bool IsShown(const Table& t, int pos);
constexpr UINT kSkippedRowsTimer = 0x7B01;  // the documents' timers on the table use id 0
// Posted to the table itself: the vertical bar catches up with the rows fetched since.
constexpr UINT kSyncScrollBarMessage = 0x7B02;
// Posted to the table itself once its last row (rowLimit - 1) was fetched while the count
// is unknown: the count-rows slot is asked then, outside the fetch that reached the cap.
constexpr UINT kCountAtCapMessage = 0x7B03;
void NoteSkippedRow(Table& t, LONG index);
void RepaintSkippedRows(Table& t);  // on kSkippedRowsTimer, once no longer yielding

// Input and editing.
LRESULT OnKeyDown(Table& t, UINT vk, int repeats = 1);  // repeats: a held key's, merged
LRESULT OnChar(Table& t, BYTE ch);
void OnMouseDown(Table& t, int x, int y, WPARAM keys, bool dbl);
void OnMouseMove(Table& t, int x, int y);
void OnMouseUp(Table& t, int x, int y);
void OnVScroll(Table& t, int code, int pos);
void OnHScroll(Table& t, int code, int pos);
void ScrollRows(Table& t, LONG top);
bool BeginEdit(Table& t, const char* initial);
bool EndEdit(Table& t, bool commit);  // false: refused, the editor stays
void CancelEdit(Table& t);
// A new text for a cell, as an edit: stored, validated through the slot (its answer: 0
// refused and 3 restore put `before` back; -1 the table is gone); then MarkEdited.
int ValidateCellText(Table& t, LONG row, int index, const std::string& before, const char* text);
void MarkEdited(Table& t, LONG row, int index, WORD flagsBefore, const std::string& before, const std::string& after);
bool Editable(Table& t, int pos, LONG row);
void LayoutEditor(Table& t);

// The long-cell pane (table_long_editor.cpp).
bool OpenLongEditor(Table& t, LONG row, int index);
bool HasLongSupport(Table& t, HGLOBAL longHandle);
// A long cell's value as the owner (or the table) serves it; false when there is none.
bool ReadLongText(Table& t, LONG row, WORD column, std::string* text);
void SelectInLongEditor(Table& t, size_t at, size_t length);
void LongEditorFollow(Table& t);  // the focus cell moved
void CloseLongEditor(Table& t, bool store);
void LayoutLongEditor(Table& t);
void EndLongSupport(Table& t);  // the table goes
LRESULT LongCellMessage(Table& t, UINT msg, LPARAM lParam);
// Stores a long value through TBLM_LONGSTORE (the owner first); false when refused.
bool StoreLongValue(Table& t, LONG row, WORD column, std::string_view value);

// Cell undo (table_undo.cpp).
void UndoRecordEdit(Table& t, LONG row, int index, WORD flagsBefore, const std::string& before,
                    const std::string& after);
void UndoForget(Table& t);  // the buffered edit, if it is this table's, is gone
void UndoEditBegins(Table& t, bool begins);  // around TBLN_BEGINEDIT

// Transfer blocks a table makes for the clipboard carry a tail after their columns: the
// table column (creation index) of each block column and the rows served (none listed:
// every row). TBLDOZTTMESSAGE serves such a block from those rows and columns only.
struct TransferView {
  std::vector<int> columns;
  bool allRows = true;
  std::vector<LONG> rows;
};
HGLOBAL MakeTransferBlock(Table& t, HTBLCOLARRAY columns, const TransferView& view);
bool ReadTransferView(Table& t, HGLOBAL block, TransferView* view);

}  // namespace appkrn::table
