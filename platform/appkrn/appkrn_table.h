// The kernel's result-table control "Orvek:Table": its messages, notification codes, row
// flags, the records that cross its message boundary, and the TBL* services over it.
//
// The control holds rows (up to its row limit) of text cells and long cells with a 16-bit
// flag word each; it never fetches rows on its own beyond what it paints, scrolls to or is
// asked for: every row comes from the document's fetch-row slot, which hands the row's
// values over with TBLSETFETCHEDROWTEXT. Rows at and above 0x8000 are insert rows
// (the first one 0x8012); 0x8000 itself means "no row".
//
// Each column has a hidden child "column window" (class "Orvek:TableColumn") that stands
// for the current row's cell, and a heading window (class "Orvek:TableHeading") whose
// window text is the column title. Column windows have 16 extra bytes; the words at 6, 8,
// 10 and 12 (extra size - 10 ... - 4) belong to the document. Word 4 of the table window
// belongs to the document as well.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

#define TBL_CLASSNAME "Orvek:Table"
#define TBL_COLUMNCLASSNAME "Orvek:TableColumn"
#define TBL_HEADINGCLASSNAME "Orvek:TableHeading"
#define TBL_LONGPANECLASSNAME "Orvek:TableLongPane"  // the long-cell pane (TBLLONGINIT)
#define TBL_WNDEXTRA 8
#define TBL_COLUMNWNDEXTRA 16

// Further callback slots of TBLM_SETPROC.
#define TBLPROC_NOTIFY 10
#define TBLPROC_INSERTCOLUMN 19
typedef LRESULT (*TBLNOTIFYPROC)(HWND table, WORD code, LPARAM argument);
typedef BOOL (*TBLINSERTCOLUMNPROC)(WORD unused, HWND table, WORD position);

// Row numbers.
#define TBL_NOROW 0x8000L
#define TBL_APPENDROW 0x8010L
#define TBL_FIRSTNEWROW 0x8012L

// Row flags.
#define ROW_FILLED 0x0001
#define ROW_ERROR 0x0002
#define ROW_UPDATED 0x0004
#define ROW_INSERTED 0x0008
#define ROW_DELETED 0x0040
#define ROW_APPLIED 0x0080
#define ROW_LONGCHANGED 0x0100
#define ROW_LONGDATA 0x0100
#define ROW_CHANGEDBYOTHER 0x0200
#define ROW_DELETEDBYOTHER 0x0400
#define ROW_BUFFERED 0x0800
#define ROW_REJECTED 0x1000
// Not a stored flag: TBLM_SETROWFLAGS with it selects or deselects the row (as a click
// would), TBLM_TESTROWFLAGS answers it for a selected row.
#define ROW_SELECTED 0x2000

// Column-window state bits (1073/1074).
#define TBLCOL_HIDDEN 0x0001
#define TBLCOL_READONLYSTATE 0x0020
#define TBLCOL_READONLY 0x0200

// Markers sent with 1062 to a long column's window.
#define TBL_LONGHASVALUE 10002
#define TBL_LONGNOVALUE 10003

// TblUndoBlock states.
#define TBLUNDO_NONE 0
#define TBLUNDO_CANUNDO 1
#define TBLUNDO_CANREDO 2

// Views.
#define TBLVIEW_TABLE 1
#define TBLVIEW_FORM 2

// ---- Messages to the table ----
#define TBLM_ISMODIFIED 1032          // to a column window: the current cell is modified
#define TBLM_SETMODIFIED 1033         // (flag, column id) mark the current cell (un)modified
#define TBLM_ENDCELLEDIT 1036         // (2, 0) commit the cell being edited
#define TBLM_REMOVEROW 1037           // (1, row)
#define TBLM_FETCHTOROW 1038          // (0, row) nonzero when the row is held
#define TBLM_FINDNEXTFLAGGED 1039     // (0, far RowFlagSearch)
#define TBLM_FINDPREVFLAGGED 1040
#define TBLM_ADDROW 1041              // (0, TBL_APPENDROW) new insert row or TBL_NOROW
#define TBLM_ENDEDIT 1042             // 0 = the edit was refused
#define TBLM_RESETPOSITION 1043       // scroll to the top, first cell current
#define TBLM_RECOUNT 1044             // ask the row count again, scroll range, repaint
#define TBLM_GETCURROW 1045
#define TBLM_GETCURCELL 1046          // (0, far TblCellPosition)
#define TBLM_TESTROWFLAGS 1047        // (mask, row)
#define TBLM_CLEARROWS 1049
#define TBLM_GETROWSTATE 1050         // (0, far TblRowState)
#define TBLM_REDRAW 1051
#define TBLM_SETCURROW 1052           // (0, row) nonzero on success
#define TBLM_SETFOCUSCELL 1054        // (0, far TblFocusCell)
#define TBLM_MOVETOROW 1055           // (row) make current and visible
#define TBLM_SETROWFLAGS 1056         // (mask, MAKELONG(row, 1 set / 0 clear))
#define TBLM_SETLASTROW 1057          // (0, MAKELONG(0, last row)) -1 unknown
#define TBLM_REBUILDCOLUMNS 1061      // (instance, far TableCreateBlock)
#define TBLM_SETCELLTEXT 1062         // (column id, far text) current row
#define TBLM_GETCOLUMNWINDOW 1063     // (index | 0x8000 for the heading)
#define TBLM_GETCELLTEXT 1064         // (0, far CellAccess) current row
#define TBLM_GETROWCELLTEXT 1065      // (0, far CellAccess) its row
#define TBLM_GETCOLUMNKIND 1066       // (column id) 1 = long
#define TBLM_GETCOLUMNWIDTH 1067      // (column id) pixels
#define TBLM_SETROWLIMIT 1068
#define TBLM_GETCOLUMNPOS 1069        // (column id) display position; a column window: its own
#define TBLM_SETCOLUMNPOS 1070        // (column id, position)
#define TBLM_SETCOLUMNWIDTH 1071      // (column id, pixels); a column window: (any, pixels) its own
#define TBLM_GETCOLUMNCOUNT 1072
#define TBLM_GETCOLUMNSTATE 1073      // to a column window: (0, mask) state bits
#define TBLM_SETCOLUMNSTATE 1074      // to a column window: (flag, mask)
#define TBLM_GETCOLUMNATPOS 1076      // (position) column index, -1 past the end
#define TBLM_GETCELLTEXTLENGTH 1081   // (column id)
#define TBLM_REDRAWROWHEADERS 1082    // (0, MAKELONG(first, last))
#define TBLM_SETLONGCELL 1083         // (column id, far TblLongCellArg) current row
#define TBLM_GETROWLONGCELL 1084      // (0, far CellAccess) its row
#define TBLM_GETLONGCELL 1085         // (0, far CellAccess) current row
#define TBLM_SETEMPTY 1088            // (1/0, 4/0) the table is empty by intent
#define TBLM_RESETFETCH 1089          // held rows are fetched again when shown
#define TBLM_SETDATAWIDTH 1091        // (column id, characters) answer: the old width
#define TBLM_SETCOLUMNCOLOR 1092      // (column id, colour)
#define TBLM_GETROWCOUNT 1097         // rows held, insert rows included
#define TBLM_HASCURROW 1101
#define TBLM_GETMOVEROW 1112          // the row the statement is to move to
#define TBLM_SWITCHPANE 1113          // table view <-> form view
#define TBLM_SETVIEW 1117
#define TBLM_GETVIEW 1118
#define TBLM_SETFORMPOS 1123          // (column id, MAKELONG(x, y))
#define TBLM_GETFORMPOS 1124          // (column id) MAKELONG(x, y); -1 out of form view
#define TBLM_GETFORMSIZE 1128         // (column id) MAKELONG(cx, cy)
#define TBLM_SETFORMSIZE 1129         // (column id, MAKELONG(cx, cy))
#define TBLM_GETFORMSTATE 1130        // (column id, far TblFormColumnState)
#define TBLM_SETFORMSTATE 1131        // (column id, far TblFormColumnState)
#define TBLM_GETROWLONGVALUE 1137     // (column id, row) far LongCell or 0
#define TBLM_GETROWTEXTS 1138         // (0, far TblRowTexts) every cell text and the flags of a row
#define TBLM_GETFLAGGEDROWS 1139      // (0, far TblFlaggedRows) every row a flag search finds, with its flags
#define TBLM_SETROWSFLAGS 1140        // (0, far TblRowsFlags) TBLM_SETROWFLAGS on each row of a list; rows held
#define TBLM_SETRESULTROWS 1141       // (0, rows) the rows of the result, from the count-rows slot,
                                      // which answers no more than the table is to show

// Owner messages offered to the yield slot. The long-cell messages carry a
// TblLongRequest; an owner that does not take them has the table's long cells serve them.
#define TBLM_LONGREAD 1225   // value := the cell's block (not the asker's to free)
#define TBLM_LONGSIZE 1226   // size := the value's length
#define TBLM_LONGSTORE 1227  // value: a kernel block of size bytes (0 for empty); the owner
                             // copies it or keeps the block as the cell's; nonzero when stored
#define TBLM_UNDO 1545     // take back the last cell edit (again: put it back); 1 when done
#define TBLM_CANUNDO 1546  // nonzero when TBLM_UNDO has something to do

// Edit menu commands the long-cell pane takes (TBLPROCESSLONGEDITCMD).
#define TBLCMD_UNDO 4609
#define TBLCMD_CUT 4625
#define TBLCMD_COPY 4641
#define TBLCMD_PASTE 4657
#define TBLCMD_CLEAR 4673
#define TBLCMD_SELECTALL 4705
#define TBLCMD_COPYTOFILE 4721      // the value into a text file
#define TBLCMD_INSERTFROMFILE 4791  // a text file's contents at the caret
#define TBLCMD_OBJECTFIRST 4770  // 4770-4776: object and link commands
#define TBLCMD_OBJECTLINKS 4789
#define TBLCMD_INSERTOBJECT 4790

// ---- Notifications (WM_COMMAND to the parent and the notify slot) ----
#define TBLN_BEGINEDIT 1792
#define TBLN_CELLEDITED 1794
#define TBLN_ROWCHANGED 1800
#define TBLN_OUTOFMEMORY 1803
#define TBLN_WIDTHCHANGED 1804
#define TBLN_COLUMNMOVED 1805
#define TBLN_REPAINTPOS 1811
#define TBLN_SETTINGSREQUEST 1814
#define TBLN_ROWCHANGING 1815
#define TBLN_SETTINGSCHANGED 1831
#define TBLN_FREELONGS 1832

#pragma pack(push, 1)
struct RowFlagSearch {
  SHORT row;       // in: start (TBL_APPENDROW or a row not held = from the start); out: found
  WORD setMask;    // any of these
  WORD clearMask;  // none of these
};
struct CellAccess {
  SHORT row;
  WORD column;  // column id
  LPVOID buffer;
  WORD size;
};
// A long cell: its length and a block the document allocates and frees.
struct LongCell {
  WORD reserved0;
  LONG length;
  WORD reserved6;
  LPVOID data;
};
struct TblLongCellArg {
  LongCell* cell;
  WORD size;
};
struct TblCellPosition {
  SHORT row;
  WORD column;  // column id, 0 none
  WORD columnWindow;
  WORD reserved;
};
static_assert(sizeof(TblCellPosition) == 8);
struct TblFocusCell {
  SHORT row;
  WORD columnWindow;
  SHORT selStart;
  SHORT selEnd;
};
struct TblRowState {
  WORD rowsHeld;
  SHORT currentRow;
  SHORT highestRow;  // -1 none
  SHORT lastRow;     // -1 unknown
  WORD rowLimit;
  WORD insertRows;
};
static_assert(sizeof(TblRowState) == 12);
struct TblFormColumnState {
  SHORT x, y, cx, cy;
};
// Bytes a cell's text holds at most: fetched and typed texts are cut to it.
#define TBL_CELLTEXTMAX 254
// A row's cell texts at once (TBLM_GETROWTEXTS), in creation order, as TBLM_GETROWCELLTEXT
// gives each: text i lies in buffer[ends[i - 1] .. ends[i]) (from 0 for the first), with
// no terminators; a text that does not fit in `size` is cut. The answer: 0 when the row
// is not held, else nonzero with `count` and `flags` set.
struct TblRowTexts {
  SHORT row;      // in
  WORD flags;     // out: ROW_* (ROW_SELECTED as TBLM_TESTROWFLAGS tells it)
  WORD room;      // in: entries of `ends`
  WORD count;     // out: cells given (the table's columns, at most `room`)
  DWORD* ends;    // out
  char* buffer;   // out
  DWORD size;     // in: bytes of `buffer`
};
// The rows TBLM_FINDNEXTFLAGGED finds from the start one by one, in that order, in one
// walk (TBLM_GETFLAGGEDROWS), each with its flags (ROW_SELECTED left out). The answer:
// how many rows there are; the first `room` of them are written.
struct TblFlaggedRow {
  SHORT row;
  WORD flags;
};
// TBLM_SETROWSFLAGS: `mask` set (on) or cleared on every row of `rows`, as TBLM_SETROWFLAGS
// does it row by row.
struct TblRowsFlags {
  WORD mask;
  WORD on;
  DWORD count;
  const SHORT* rows;
};
struct TblFlaggedRows {
  WORD setMask;         // in: any of these
  WORD clearMask;       // in: none of these
  DWORD room;           // in: entries of `rows`
  TblFlaggedRow* rows;  // out
};
// The record of the long-cell messages, laid out as the documents read it.
#pragma pack(push, 1)
struct TblLongRequest {
  BYTE column;  // index of the column in the table, from 0
  BYTE reserved;
  LONG row;
  LPVOID value;  // read: the value's block in kernel memory; store: the new value
  LONG size;     // in: the most the reader wants (0 all) or the length stored; out: length
  WORD status;   // 0 ok
};
#pragma pack(pop)
static_assert(offsetof(TblLongRequest, row) == 2 && offsetof(TblLongRequest, value) == 6);
// A document's undo block (TBLUNDOCELLPREPARE): the state of the kernel's cell undo.
struct TblUndoBlock {
  WORD table;
  SHORT row;
  WORD column;  // id
  WORD state;   // TBLUNDO_*
};
#pragma pack(pop)

extern "C" {
// Formats the column array's fetched buffers into the row being fetched (or the current
// row outside a fetch); numbers and dates by the column's picture, else the kernel's.
BOOL TBLSETFETCHEDROWTEXT(HWND table, HTBLCOLARRAY columns, DBCURSOR cursor);
// Whether cell `column` (the table column's id: its index in the fetch's array + 1) of a
// held row still holds the value its fetch handed over (not set or edited since) and
// whether `value`'s buffer holds that value now, byte for byte and NULL alike (as
// TBLSETFETCHEDROWTEXT would take it): for comparing a row read again with the row held,
// without forming either's texts. UNKNOWN: the row is not held, the cell changed since
// its fetch, it is a long cell, or `value` is described otherwise than at the fetch (type,
// scale, picture). SAME gives the cell's text unless the international settings changed
// since the cell was formed.
#define TBLFETCHED_DIFFERENT 0
#define TBLFETCHED_SAME 1
#define TBLFETCHED_UNKNOWN (-1)
int TBLCOMPAREFETCHEDVALUE(HWND table, LONG row, WORD column, const TblColumn* value);
// TBLCOMPAREFETCHEDVALUE for the cells of one row at once: for each i < `count` with
// which[i] nonzero, answers[i] is cell i + 1's answer against values[i] (others are left
// as they are). FALSE, no answer given, when the row is not held.
BOOL TBLCOMPAREFETCHEDROW(HWND table, LONG row, WORD count, const TblColumn* const* values, const char* which,
                          int* answers);
// Display width in characters of a described column.
int TBLCALCCOLUMNDATAWIDTH(int serverType, const TblColumn* column);

BOOL TBLCANDOCOPY(HWND table);
BOOL TBLCANDOPASTE(HWND table);
// Copy of the selected rows (else the current row; all rows) by delayed rendering: CF_TEXT
// and the transfer format are announced and a render cache (a global block the document
// keeps) is returned; 0 when there is nothing to copy.
HGLOBAL TBLDOCOPY(HWND table, HTBLCOLARRAY columns, HGLOBAL sort);
HGLOBAL TBLDOCOPYALL(HWND table, HTBLCOLARRAY columns, HGLOBAL sort);
HGLOBAL TBLDOCOPYFLAGS(HWND table, HTBLCOLARRAY columns, HGLOBAL sort, WORD flags, WORD notFlags);
BOOL TBLDOCOPYHEADERS(HWND table, HTBLCOLARRAY columns);
// Cut copies the chosen rows (the selection, else the current row) as text and marks
// them ROW_DELETED; clear marks them without copying. New rows are removed instead.
// Paste appends the clipboard's rows (transfer format, else tab-separated text) as new
// rows, all or none. *changed (when given) receives the number of rows affected.
HGLOBAL TBLDOCUT(HWND table, HTBLCOLARRAY columns, HGLOBAL sort, LPWORD changed = nullptr);
BOOL TBLDOCLEAR(HWND table, LPWORD changed = nullptr);
BOOL TBLDOPASTE(HWND table, HTBLCOLARRAY columns, LPWORD changed = nullptr);
BOOL TBLDOSELECTALL(HWND table);
BOOL TBLDORENDERFORMAT(HWND table, HGLOBAL cache, UINT format);
BOOL TBLDORENDERALLFORMATS(HWND table, HGLOBAL cache);
// Rows with any flag of mask and none of exclusion exist.
BOOL TBLFLAGSEXIST(HWND table, WORD mask, WORD exclusion);
// The titles of the columns in display order as a StrBlock (global block).
HGLOBAL TBLGETCOLUMNTITLES(HWND table);

// Column settings in files: a block of words; a reader that does not know it skips it
// by its first two words (a marker and the size of the rest).
int TBLCOLUMNSETTINGSIZE(HWND table, HTBLCOLARRAY columns);
HGLOBAL TBLGETCOLUMNSETTINGS(HWND table, HTBLCOLARRAY columns);
// Display settings (the TableStyle record) and the sort order (a StrBlock after a length
// word) in document files.
BOOL TBLSAVETABLESETTINGS(HFILE file, const TableStyle* style);
BOOL TBLREADTABLESETTINGS(HFILE file, TableStyle* style);
BOOL TBLSAVEORDERBY(HFILE file, HGLOBAL sort);
BOOL TBLREADORDERBY(HFILE file, HGLOBAL* sort);
BOOL TBLSAVECOLUMNSETTINGS(HFILE file, HWND table, HTBLCOLARRAY columns);
// 0 failure, 1 the settings fit, 2 the table has changed since they were written.
// Reads the current database row's long value of column (from 1) into block (cut to
// the global block that holds it, NUL-ended).
BOOL TBLREADLONG(HWND table, DBCURSOR cursor, int column, LPVOID block);
// Binds the current row's long cell of a column as long bind variable `number`.
BOOL TBLWRITELONG(HWND table, DBCURSOR cursor, WORD column, int number);
// The visible table as a METAFILEPICT global block.
HGLOBAL TBLMETAFILE(HWND table);

// Search: a search block (TBLSEARCHINIT), asked for by the "Find" dialog, executed from
// the cell after the current one.
HGLOBAL TBLSEARCHINIT();
void TBLSEARCHFINISH(HGLOBAL search);
BOOL TBLSEARCHCANREPEAT(HGLOBAL search);
// With the table's long-cell support, long values are searched too, and one found is
// shown in the long-cell pane with the match selected.
BOOL TBLSEARCHEXECUTE(HWND table, HGLOBAL search, HGLOBAL longHandle);
// Asks for the search; TRUE when confirmed (the document then runs TBLSEARCHEXECUTE).
BOOL TBLDODLGSEARCH(HWND table, HGLOBAL search);
BOOL TBLSEARCHTABLENOTIFY(HGLOBAL search, WORD id, WORD code, HWND table);
// The column settings dialog: titles, widths, display formats (stored after the column
// name in the array), hidden columns. TRUE when confirmed.
BOOL TBLDODLGCOLUMNSETTINGS(HWND table, HTBLCOLARRAY columns, int serverType);
// Find and replace ("Replace"): Find Next, Replace (the current cell, when it matches and
// may be edited, then the next match) and Replace All, each replacement validated by the
// document as an edit. TRUE when a cell was replaced.
BOOL TBLDODLGREPLACE(HWND table);
// Display settings ("Table Settings"): font and colours of the document's TableStyle.
// The document window and the table may come in either order. TRUE when changed.
BOOL TBLDODLGTABLESETTINGS(HWND window, HWND table);

// Serves the transfer fetch messages (DFFM_FETCHFIRSTROW, DFFM_FETCHNEXTROW with
// lParam MAKELONG(requester, row buffer); DFFM_FETCHLONG with MAKELONG(column, 0)) from
// the table's rows for the transfer block in wParam.
// Documents also pass lParam split, as (…, block, HIWORD(lParam), LOWORD(lParam)): a
// sixth argument is the low word and the fifth the high word.
LRESULT TBLDOZTTMESSAGE(HWND table, HGLOBAL longHandle, UINT msg, WPARAM block, LPARAM lParam, LONG lowWord = -1);
// Prints the table on the default printer, title on every page.
BOOL PRNTPRINTTABLE(HWND table, LPCSTR title);

// Cell undo. TBLUNDOCELLPREPARE answers the document's undo block (a new one for 0) and,
// for TBLN_BEGINEDIT, ties it to the kernel's buffer. TBLDOUNDOMESSAGE serves
// TBLM_UNDO/TBLM_CANUNDO for the table (answer in *result; TRUE when it was one of them).
// UNDOCLEARUNDO empties the buffer when it holds an edit of that table, and unties the
// document's block: a document frees its block only after UNDOCLEARUNDO.
HGLOBAL TBLUNDOCELLPREPARE(WORD code, HGLOBAL undo);
BOOL TBLDOUNDOMESSAGE(HWND table, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void UNDOCLEARUNDO(HWND table);

// Long-cell support: a pane over the lower part of the table that shows and edits the
// current row's long value (opened by editing a long cell), reading and writing it with
// TBLM_LONGREAD/TBLM_LONGSTORE. TBLLONGMODE(TRUE) makes it show only. TBLLONGTABLENOTIFY
// takes the table's notifications (lParam MAKELONG(table, code)). TBLCANEDITLONG: the
// pane has the focus, so the Edit menu's commands are its (TBLPROCESSLONGEDITCMD,
// TBLSETLONGMENUSTATE). TBLSENDDISPLAYMESSAGE closes the pane, storing its value.
HGLOBAL TBLLONGINIT(HWND table);
BOOL TBLLONGCLIENT(HGLOBAL longHandle, LPARAM client);
BOOL TBLLONGMODE(HGLOBAL longHandle, BOOL browse);
void TBLLONGFINISH(HGLOBAL longHandle);
void TBLLONGUPDATESCROLLSTYLE(HGLOBAL longHandle);
BOOL TBLLONGTABLENOTIFY(HGLOBAL longHandle, WPARAM id, LPARAM lParam);
HWND TBLLONGGETEDITWND(HGLOBAL longHandle);
BOOL TBLCANEDITLONG(HGLOBAL longHandle);
BOOL TBLSENDDISPLAYMESSAGE(HGLOBAL longHandle);
BOOL TBLPROCESSLONGEDITCMD(HGLOBAL longHandle, WORD command, LPARAM lParam);
BOOL TBLSETLONGMENUSTATE(HWND table, HGLOBAL longHandle, HMENU menu);
BOOL TBLSETOBJECTMENUSTATE(HGLOBAL longHandle, HMENU popup);

int TBLREADCOLUMNSETTINGS(HFILE file, HWND table, HTBLCOLARRAY columns, int serverType, int reserved,
                          int apply);
}

namespace appkrn::table {
// Registers the control's classes (done when the kernel loads; idempotent).
void RegisterTableClasses();
// Reads the current database row's long value of column (from 1) into buffer, at most
// room bytes and then a NUL (the buffer holds room + 1), and ends the read; answers
// whether the end succeeded. For documents that keep long values in memory of their own.
BOOL ReadLongInto(HWND table, DBCURSOR cursor, int column, BYTE* buffer, LONG room);
}
