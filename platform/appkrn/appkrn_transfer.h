// The kernel's file dialogs and data transfer: the open, save-as and template dialogs
// on a FileDialogInfo; the transfer block (ZttBlock) that describes a serving window's
// rows, its rendering as text for the clipboard and DDE, and the filter front end that
// copies rows from a document into a data file through a filter window.
//
// Rows travel as text. A reader sends the serving window DFFM_OPENSOURCE (wParam: the
// requesting window) for a new block, then DFFM_FETCHFIRSTROW and DFFM_FETCHNEXTROW
// (wParam: the block, lParam: MAKELONG(requester, handle of a row buffer of rowWidth
// bytes)); the server writes each column's text at its offset (NUL-terminated within
// its width) and answers 1 with status 0, or 0 with status 0 after the last row;
// status 1 is a failure, 4 a message it does not serve. Long values are fetched with
// DFFM_FETCHLONG (lParam: MAKELONG(column, 0)); the server answers a global handle.
//
// A filter window takes the rows: DFFM_OPENEXPORT (wParam: the block, lParam: the file
// name) -> nonzero when the file is open; DFFM_WRITEFIRSTROW / DFFM_WRITENEXTROW
// (wParam: the block, lParam: MAKELONG(kernel window, row buffer)) -> nonzero when
// written; the kernel destroys the window at the end, which closes the file.
#pragma once

#include "common/doc_protocol.h"
#include "platform/appkrn/appkrn_db.h"

#pragma pack(push, 1)
// One column of a transfer block.
struct ZttColumn {
  WORD sourceWidth;  // characters of the source column (digits of a decimal)
  BYTE type;         // DBTYPE_* 1..10
  WORD textOffset;   // of the column's text in the row buffer
  WORD textWidth;    // bytes reserved there, with the NUL
  BYTE precision;
  BYTE scale;        // 255: none
  char name[73];
};
static_assert(sizeof(ZttColumn) == 82 && offsetof(ZttColumn, textOffset) == 3 &&
              offsetof(ZttColumn, name) == 9);

// The head of a transfer block (a moveable global block: head, then the columns).
struct ZttBlock {
  LONG rowCount;                   // -1 while unknown
  WORD columnCount;
  Handle16<HTBLCOLARRAY> source;   // the serving window's column array, if it has one
  WORD rowWidth;                   // bytes of a row buffer
  Handle16<HWND> server;           // the window that serves the rows
  Handle16<HWND> requester;
  BYTE reserved14[2];
  WORD status;                     // ZTT_STATUS_*
  BYTE reserved18[2];
  BYTE flags;                      // bit 0: set by the SQL document
  BYTE reserved21;
  ZttColumn columns[1];
};
#pragma pack(pop)
static_assert(offsetof(ZttBlock, status) == 16 && offsetof(ZttBlock, flags) == 20 &&
              offsetof(ZttBlock, columns) == 22);
inline DWORD ZttBlockSize(WORD columns) { return 22 + 82 * DWORD(columns); }

#define ZTT_STATUS_OK 0
#define ZTT_STATUS_FAILED 1
#define ZTT_STATUS_UNSUPPORTED 4

// CBSGETFORMATNUMBER kinds.
#define CBS_FORMAT_QUERYDEF 1
#define CBS_FORMAT_COLUMNSETTINGS 2
#define CBS_FORMAT_TRANSFER 3
// CBSRENDERTABLEINFORMAT flags.
#define CBS_RENDER_HEADER 0x0001   // a first line with the column names
#define CBS_RENDER_ROWS 0x0004     // the rows

// Filter modules export, by name:
//   int  DFFFILTERCOUNT()                                   file types the module handles
//   BOOL DFFFILTERINFO(int index, DffFilterInfo* info)
//   HWND DFFCREATEFILTERWINDOW(int index, HWND owner)        the window that takes DFFM_
struct DffFilterInfo {
  char name[41];     // "dBASE files (*.DBF)"
  char pattern[13];  // "*.DBF"
  WORD flags;        // DFF_IMPORT | DFF_EXPORT
};
#define DFF_IMPORT 0x0001
#define DFF_EXPORT 0x0002
#define DFF_ALL (-1)
typedef int (*DFFFILTERCOUNTPROC)();
typedef BOOL (*DFFFILTERINFOPROC)(int index, DffFilterInfo* info);
typedef HWND (*DFFCREATEFILTERWINDOWPROC)(int index, HWND owner);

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
// A column map: a moveable global block of words: the number of target columns, then
// per target column the number of the source column that feeds it, or ZTT_NOCOLUMN.
#define ZTT_NOCOLUMN 0xFFFF
// FileDialogInfo mode of the open dialog for data files to import (the filters' types
// that read; the chosen one comes back in typeIndex).
#define FDI_MODE_IMPORT 3

// FileDialogInfo flags the kernel looks at.
#define FDI_TEMPLATE 0x0200    // the templates of the type (template filter and text)
#define FDI_DESCRIPTION 0x0008 // show and return the description field

extern "C" {

// The kernel's file dialogs. `typeIndex` selects the type's filter (0xFFFF: every
// type); on OK the chosen path is in fileName (and the chosen type in typeIndex when
// the dialog offered every type). Save As asks before it overwrites a file.
BOOL SVASDODLGSAVEAS(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPEN(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info);

// ---- Transfer blocks ----
// A new block describing the columns of `columns` served by `window`; sortPairs and the
// last three arguments are accepted as the documents pass them and not used.
HGLOBAL ZTTBUILDTABLE(HWND window, HWND table, HTBLCOLARRAY columns, HGLOBAL sortPairs,
                      WORD reserved1, WORD reserved2, WORD reserved3);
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
// Renders the rows of a transfer block (fetched from its server) as CF_TEXT: columns
// separated by tabs, rows by CR LF. `cache` (may be null) keeps the rendered text for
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
