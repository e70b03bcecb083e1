// The kernel's file dialogs and data transfer: the open, save-as and template dialogs
// on a FileDialogInfo; the transfer block (ZttBlock) that describes a serving window's
// rows, its rendering as text for the clipboard and DDE, and the filter front end that
// copies rows from a document into a data file through a filter window.
//
// Rows travel as text. A reader sends the serving window DFFM_OPENSOURCE for a new
// block (a document: wParam the requesting window; a filter: wParam the server type of
// the target database, 0 for none, lParam the source file name), then DFFM_FETCHFIRSTROW
// and DFFM_FETCHNEXTROW (wParam: the block, lParam: MAKELONG(requester, handle of a row
// buffer of rowWidth bytes)); the server writes each column's text at its offset
// (NUL-terminated within its width). The answers differ by server: documents answer 1
// for a row and 0 with status 0 after the last one (0 with another status is a
// failure); filters answer a positive value for a row, -1 after the last one and 0 on an
// error. ZttFetchOutcome reads both. Long values are fetched with DFFM_FETCHLONG
// (lParam: MAKELONG(column, ZttLongValue)); the server fills the ZttLongValue.
//
// A filter window takes the rows: DFFM_OPENEXPORT (wParam: the block, lParam: the file
// name) -> nonzero when the file is open; DFFM_WRITEFIRSTROW / DFFM_WRITENEXTROW
// (wParam: the block, lParam: MAKELONG(kernel window, row buffer)) -> nonzero when
// written, -1 for a row past what its format holds (not written, no failure), 0 on a
// failure; the kernel destroys the window at the end, which closes the file. A block
// whose row count is more than the rows written (a result capped by the rows its table
// holds) ends the export with the box that says how many of them the file holds. A
// server that learns the count only by serving its last row writes it into the block
// then, so the count is read after the rows.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_protocol.h"

#pragma pack(push, 1)
// One column of a transfer block.
struct ZttColumn {
  BYTE sourceWidth;    // width of the value in its source format (255: that or more)
  BYTE type;           // DBTYPE_* 1..10; 0 undetermined
  WORD textOffset;     // of the column's text in the row buffer
  WORD textWidth;      // bytes reserved there, with the NUL
  WORD precision;      // digits of a number (the source length for others)
  WORD scale;          // decimals of a number
  char name[64];
  WORD sortDirection;  // ZTT_SORT_*
  BYTE sortPosition;   // place in the sort list, from 1; 0 not sorted
  DWORD displayWidth;  // thousandths of an inch; 1 when the builder has none
  BYTE reserved81;
};
static_assert(sizeof(ZttColumn) == 82 && offsetof(ZttColumn, sourceWidth) == 0 && offsetof(ZttColumn, type) == 1 &&
              offsetof(ZttColumn, textOffset) == 2 && offsetof(ZttColumn, textWidth) == 4 &&
              offsetof(ZttColumn, precision) == 6 && offsetof(ZttColumn, scale) == 8 &&
              offsetof(ZttColumn, name) == 10 && offsetof(ZttColumn, sortDirection) == 74 &&
              offsetof(ZttColumn, sortPosition) == 76 && offsetof(ZttColumn, displayWidth) == 77 &&
              offsetof(ZttColumn, reserved81) == 81);

// The head of a transfer block: a moveable global block of the head, the columns, then
// mapCount words of the column map (word i: the block column that shows source column
// i, or ZTT_NOCOLUMN). Without a map, source column i is block column i.
struct ZttBlock {
  LONG rowCount;                   // rows of the result when the builder knows them (also
                                   // beyond those served); 0 unknown; ZTT_ROWS_MOREUNKNOWN
  WORD mapCount;
  WORD columnCount;
  Handle16<HTBLCOLARRAY> source;   // the column array the columns were described from, if any
  Handle16<HWND> requester;        // the kernel's own; no filter reads it
  WORD rowWidth;                   // bytes of a row buffer: the sum of the text widths
  Handle16<HWND> server;           // the window that serves the rows
  WORD status;                     // ZTT_STATUS_*
  BYTE reserved18[2];
  BYTE flags;                      // bit 0: set by the SQL document
  BYTE reserved21;
  ZttColumn columns[1];
};

// The long value of one column of the current row, asked for with DFFM_FETCHLONG: the
// asker allocates it (sizeof, zero-filled) and fills the first three words; the server
// the rest. It holds a pointer, so only the words before it have fixed offsets.
struct ZttLongValue {
  WORD sourceColumn;  // position in the block's column map; ZTT_NOCOLUMN when not in it
  WORD row;           // 0xFFFF: the current row
  WORD limit;         // 32767
  LPVOID value;       // from JMEMALLOC; the asker frees it with JMEMFREE when hasData
  DWORD size;         // allocated bytes (not every server sets it)
  DWORD length;       // bytes of the value
  WORD hasData;
};
#pragma pack(pop)
static_assert(offsetof(ZttBlock, rowCount) == 0 && offsetof(ZttBlock, mapCount) == 4 &&
              offsetof(ZttBlock, columnCount) == 6 && offsetof(ZttBlock, source) == 8 &&
              offsetof(ZttBlock, requester) == 10 && offsetof(ZttBlock, rowWidth) == 12 &&
              offsetof(ZttBlock, server) == 14 && offsetof(ZttBlock, status) == 16 &&
              offsetof(ZttBlock, flags) == 20 && offsetof(ZttBlock, columns) == 22);
static_assert(offsetof(ZttLongValue, sourceColumn) == 0 && offsetof(ZttLongValue, row) == 2 &&
              offsetof(ZttLongValue, limit) == 4 && offsetof(ZttLongValue, value) == 6);
#define ZTT_HEADSIZE 22
#define ZTT_NOCOLUMN 0xFFFF  // a map word, a source column: none
// A block's row count once its server served the rows it may hold while the result's
// count is not known: the result may hold more.
#define ZTT_ROWS_MOREUNKNOWN (-1L)

inline DWORD ZttBlockSize(WORD columns, WORD mapCount = 0) {
  return ZTT_HEADSIZE + 82 * DWORD(columns) + 2 * DWORD(mapCount);
}
// The column map of a locked block (mapCount words), or null without one.
inline WORD* ZttColumnMap(ZttBlock* block) {
  return block->mapCount ? reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(block) + ZttBlockSize(block->columnCount))
                         : nullptr;
}
inline const WORD* ZttColumnMap(const ZttBlock* block) { return ZttColumnMap(const_cast<ZttBlock*>(block)); }

// A locked block whose head, columns and map lie within its `size` bytes.
inline bool ZttBlockIntact(const ZttBlock* block, DWORD size) {
  return block && size >= ZttBlockSize(0) && size >= ZttBlockSize(block->columnCount, block->mapCount);
}
// The source column that block column `column` shows: its position in the map (itself
// without a map), or ZTT_NOCOLUMN when the map does not show it.
inline WORD ZttSourceColumnOf(const ZttBlock* block, WORD column) {
  const WORD* map = ZttColumnMap(block);
  if (!map) return column;
  for (WORD i = 0; i < block->mapCount; ++i)
    if (map[i] == column) return i;
  return ZTT_NOCOLUMN;
}
// The block column that shows source column `source`, or -1.
inline int ZttBlockColumnOf(const ZttBlock* block, WORD source) {
  const WORD* map = ZttColumnMap(block);
  if (!map) return source < block->columnCount ? source : -1;
  if (source >= block->mapCount || map[source] >= block->columnCount) return -1;
  return map[source];
}

// The block's status word (a server's report on the last message).
#define ZTT_STATUS_OK 0
#define ZTT_STATUS_NODATA 1          // the source holds no (more) rows; a document's failed fetch
#define ZTT_STATUS_BUFFERTOOSMALL 2  // the row buffer cannot hold the row; a long value not allocated
#define ZTT_STATUS_NOLONGVALUE 3     // DFFM_FETCHLONG without a ZttLongValue
#define ZTT_STATUS_REFUSED 4         // a column the target cannot take; a message not served
#define ZTT_STATUS_BADTYPE 5         // a column's type is not supported for this value
#define ZTT_STATUS_FAILED 6          // a file, library or memory error
#define ZTT_STATUS_TOOWIDE 7         // the rows are too wide for the target format

// Type code 0 of a ZttColumn: undetermined.
#define ZTT_TYPE_UNDETERMINED 0
// ZttColumn sort directions.
#define ZTT_SORT_NONE 0
#define ZTT_SORT_ASCENDING 1
#define ZTT_SORT_DESCENDING 2

// How a reader takes a fetch answer: a row, the end of the rows, or a failure. A filter
// (`filter`) answers a positive value for a row (its first fetch may answer a handle),
// -1 at the end (also as the 16-bit 0xFFFF) and 0 on an error; a document answers 1 for
// a row with status 0, and 0 at the end with status 0 (0 with another status is a
// failure). A document's -1 is taken as the end too.
enum class ZttFetch { Row, End, Failed };
inline ZttFetch ZttFetchOutcome(LRESULT answer, WORD status, bool filter) {
  if (answer == -1 || answer == 0xFFFF) return ZttFetch::End;
  if (filter) return answer ? ZttFetch::Row : ZttFetch::Failed;
  if (status != ZTT_STATUS_OK) return ZttFetch::Failed;
  return answer ? ZttFetch::Row : ZttFetch::End;
}

// CBSGETFORMATNUMBER kinds.
#define CBS_FORMAT_QUERYDEF 1
#define CBS_FORMAT_COLUMNSETTINGS 2
#define CBS_FORMAT_TRANSFER 3
// CBSRENDERTABLEINFORMAT flags.
#define CBS_RENDER_HEADER 0x0001   // a first line with the column names
#define CBS_RENDER_ROWS 0x0004     // the rows

// A filter module exports DFFINITIALIZE (the kernel's instance, the format name of the
// file type) -> the hidden window of one transfer, which takes the DFFM_ messages and
// commits its file when destroyed. The kernel knows the file types of each module.
#define DFF_IMPORT 0x0001
#define DFF_EXPORT 0x0002
#define DFF_ALL (-1)
typedef HWND (*DFFINITIALIZEPROC)(HINSTANCE owner, LPCSTR formatName);

// The block of ZTTDOMATCHCOLUMNS. Targets are the columns of `target` (the caller's
// current block), sources those of `source` (the new source's block); `map` is the
// current column map or 0.
#pragma pack(push, 1)
struct GraphMatchBlock {
  WORD reserved;
  WORD textCount;          // 3
  const char* texts[3];    // the dialog's caption, the targets' and the sources' heading
  Handle16<HGLOBAL> target;
  Handle16<HGLOBAL> source;
  Handle16<HGLOBAL> map;
};
#pragma pack(pop)
// A column map of ZTTDOMATCHCOLUMNS: a moveable global block of words: the number of
// target columns, then per target column the number of the source column that feeds it,
// or ZTT_NOCOLUMN.
// FileDialogInfo mode of the open dialog for data files to import (the filters' types
// that read; the chosen one comes back in typeIndex).
#define FDI_MODE_IMPORT 3

// FileDialogInfo flags the kernel looks at.
#define FDI_TEMPLATE 0x0200    // the templates of the type (template filter and text)
#define FDI_DESCRIPTION 0x0008 // show and return the description field

extern "C" {

// A long value (a JMEMALLOC block) that holds an embedded object rather than text.
BOOL DFFISLONGANOBJECT(LPVOID value);

// The kernel's file dialogs. `typeIndex` selects the type's filter (0xFFFF: every
// type); on OK the chosen path is in fileName (and the chosen type in typeIndex when
// the dialog offered every type). Save As asks before it overwrites a file.
BOOL SVASDODLGSAVEAS(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPEN(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info);
// Save Picture As for `window`: the file name comes proposed in fileName (its extension
// gives way to the chosen format's). On OK the window gets KDM_SETPICTUREFORMAT with the
// chosen format, then KDM_SAVEPICTURE with the path (also left in fileName); answers
// that window's answer to KDM_SAVEPICTURE, FALSE when the user cancels.
#define SVPC_FORMAT_METAFILE 0
#define SVPC_FORMAT_BITMAP 1
#define SVPC_FORMAT_PNG 2
#define SVPC_FORMAT_PLACEABLE 3  // a metafile with the placeable header
BOOL SVPCDODLGSAVEPICAS(HWND window, FileDialogInfo* info);

// ---- Transfer blocks ----
// A new block describing the columns of `columns` served by `window`, with a column map
// naming each source column's block column; the row count is left 0 (unknown) for the
// document to fill. The columns named in `sortPairs` (a StrBlock of name, "ASC"/"DESC"
// pairs; may be 0) get their sort direction and place. The last three arguments are
// accepted as the documents pass them and not used.
HGLOBAL ZTTBUILDTABLE(HWND window, HWND table, HTBLCOLARRAY columns, HGLOBAL sortPairs,
                      WORD reserved1, WORD reserved2, WORD reserved3);
// The index in the block's source column array (word 8) of the record that block
// column `column` was described from, for TBLCOLARRAYDREF; -1 when the block has no
// such array or the column is none of its records.
int ZTTDBTLCOLFROMZTT(HGLOBAL block, WORD column);
// TRUE when `title` (cut to maxLength) is not yet among the NUL-separated names of
// `names` (a StrBlock); else the title gets a number appended ("AMOUNT_2") that makes
// it unique, and the answer is FALSE.
BOOL ZTTMAKEUNIQUECOLUMNNAME(HGLOBAL names, LPSTR title, BOOL titleIsExpression, int maxLength);

// The column-matching dialog: proposes the current map (or sources of the same name)
// and lets the user feed each target from a source column or from none. Answers a new
// column map (the caller frees it and the one it passed), or 0 when cancelled or when
// a block has no columns.
HGLOBAL ZTTDOMATCHCOLUMNS(HWND owner, const GraphMatchBlock* block);

// ---- Clipboard ----
UINT CBSGETFORMATNUMBER(WORD kind);
BOOL CBSCANRENDERTABLEINFORMAT(UINT format);
// Renders the rows of a transfer block (fetched from its server, long values with
// DFFM_FETCHLONG; empty when the server serves none) as CF_TEXT: columns separated by
// tabs, rows by CR LF. `cache` (may be null) keeps the rendered text for
// repeated requests: 0 on the first call; CBSFREERENDERCACHE frees it. `rows` receives
// the number of rows. 0 on failure.
HGLOBAL CBSRENDERTABLEINFORMAT(HWND window, WORD flags, UINT format, HGLOBAL block,
                               LPWORD cache, LPWORD rows);
void CBSFREERENDERCACHE(WORD cache);

// ---- Filters ----
// The file types of the loaded filters: DFF_ALL every type, DFF_IMPORT those that read.
int DFFCOUNTFILTERS(int kind);
// Copies the rows of a document into a file through the filter of export type
// `exportType` (an index over DFFCOUNTFILTERS(DFF_ALL)); nonzero on success.
BOOL DFFDOTBLEXPORT(HWND document, int exportType, LPCSTR fileName);
// Creates `table` on the cursor's connection (create nonzero; 0: the table exists) and
// copies rows into it: from `fileName` through the filter of file type `source` (an
// index over DFFCOUNTFILTERS(DFF_ALL)), or, with an empty file name, from the window
// `source` that serves rows (a document, or the object of CBSCREATEOBJECT). Column
// names are made fit for SQL (identifier characters, no reserved word, unique); a file
// type that does not describe its columns gives text columns COLUMN1... by the values of
// its lines (split at the list separator of the settings). Values are bound. Nothing is committed: on success the caller commits; on failure the
// cursor's transaction is rolled back and the user told why. Nonzero on success.
BOOL DFFDOTBLCREATION(HWND owner, LPCSTR fileName, LPARAM source, DBCURSOR cursor, LPCSTR table, WORD create,
                      WORD reserved);
// Inserts the rows of `fileName` (read through the filter of file type `filter`) into
// `table` on the document's statement cursor (DFFM_GETCONNECTION), pairing columns by
// name when every file column has a namesake, else by position; commits, or rolls back
// on failure. The other documents on the database are told before and after.
BOOL DFFDOTBLWININSERTION(HWND document, int filter, LPCSTR fileName, LPCSTR table);

// The rows on the clipboard (the transfer format) as a window that serves them, for
// DFFDOTBLCREATION; 0 when the clipboard holds none. CBSDESTROYOBJECT ends it.
HWND CBSCREATEOBJECT();
void CBSDESTROYOBJECT(HWND object);

}  // extern "C"

namespace appkrn {
// Asks `server` for the long value of block column `column` of the row just fetched
// (DFFM_FETCHLONG with a ZttLongValue); `out` gets it, empty when the column has none.
// False when the server failed.
bool FetchLongValue(HWND server, HGLOBAL block, WORD column, std::string* out);
}  // namespace appkrn
