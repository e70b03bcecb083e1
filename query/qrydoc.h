// The query module's own data and the QueryDocument record: one module-wide block of
// data shared by all query windows, and one record per window, reached through window
// word 2 (word 0 holds the window's result table).
//
// Lifecycle of a record (QryNewDocument / QryOpenDocument -> QryCreateWindow -> window
// -> KDM_CLOSE -> QryFreeDocument):
//   allocated  zeroed local block (QryAllocDocument), connection fields filled;
//   connected  the connection cursor is open (DBCNCONNECT);
//   windowed   WM_NCCREATE took it from `creating` and stored it in window word 2;
//              WM_CREATE gave it its instance number (and the first window of a
//              document its DDE server) and its object client;
//   freed      QryFreeDocument released every handle it holds and the block itself.
// Every failure before `windowed` frees the record; afterwards only KDM_CLOSE does.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

#define QRY_MAXWINDOWS 10
#define QRY_CAPABILITIES 0x4243L
#define QRY_WNDEXTRA 4
#define QRY_WW_TABLE 0
#define QRY_WW_RECORD 2
#define QRY_LASTROW 32752
#define QRY_ROWLIMIT 32753
// Own message of the query window: stop the background fetch.
#define QRYM_STOPFETCH 1125

// QueryDocument.stateBits
#define QRY_STATE_SCROLLMODE 0x01
#define QRY_STATE_EXECUTED 0x02

// The preferences, read once at library start (module-wide).
struct QryPreferences {
  int tableView;        // QueryTblView
  int maxValues;        // QueryMaxVals: 0 none, -1 all, n at most n
  int maxPushValues;    // QueryMaxPshVals: -1 all, n at most n
  int uniqueValues;     // QueryUniqueVals
  int uniquePushValues; // QueryUniquePshVals
  int simpleQueries;    // Abfragetyp
  int autoExec;         // QueryAutoExec (local database)
  int autoExecRemote;   // QueryAutoExecRemote
  int autoEstimate;     // QueryAutoEstimate
  int useTemplates;     // QueryUseTemplates
  int backgroundFetch;  // QueryBkgdFetching
  int fetchLimit;       // QueryFetchLimit: -1 all rows
};

// The procedure instances the module makes in KRNREGISTERDOC, in this order.
enum QryProcSlot {
  QRYPROC_FETCHROW,
  QRYPROC_COUNTROWS,
  QRYPROC_YIELD,
  QRYPROC_CANRENDERFORMAT,
  QRYPROC_RENDERFORMAT,
  QRYPROC_ISYIELDING,
  QRYPROC_CTLCOLOR,
  QRYPROC_VALIDATE,
  QRYPROC_COUNT
};

struct QueryDocument;

struct QryModuleData {
  HINSTANCE instance;        // 0 until the window class is registered
  HINSTANCE kernelInstance;  // from KRNREGISTERDOC
  WORD typeIndex;
  char className[21];
  HICON icon;
  HBITMAP bitmap;
  UINT queryDefFormat;        // "Orvek:QueryDef"
  UINT columnSettingsFormat;  // "Orvek:ColumnSettings"
  FARPROC procs[QRYPROC_COUNT];
  DWORD capabilities;
  char iniPath[KRN_MAX_PATH];
  char helpPath[129];
  char helpDirectory[129];
  QryPreferences prefs;
  int openWindows;               // at most QRY_MAXWINDOWS
  WORD untitledCounter;          // never reset
  HWND mdiClient;                // the first MDI client seen
  QueryDocument* creating;       // taken by WM_NCCREATE
  BOOL creationFailed;           // set by the readers
  BOOL documentBeingCreated;
  BOOL openedFromCommandLine;    // keeps the statistics dialog away
  BOOL applyStoredPlacement;
  BOOL columnSettingsRunning;
  BOOL restorePositions;
};

extern QryModuleData qryModule;

#pragma pack(push, 1)
// The record of one query window (a zeroed block of the module's local heap).
struct QueryDocument {
  BYTE stateBits;
  WORD reserved;  // kept by the query file only
  WORD noDuplicates;
  WORD joinConnector;  // 0 AND, 1 OR
  WORD lastFetchedRow;
  WORD endReached;
  char database[65];
  char user[65];
  char password[65];
  char fileName[129];  // empty for an untitled or embedded query
  RECT savedRect;
  Handle16<HWND> window;
  Handle16<HGLOBAL> whereConditions;
  Handle16<HGLOBAL> whereGroups;
  Handle16<HEXPRCTX> exprContext;
  Handle16<HGLOBAL> selectText;
  Handle16<HGLOBAL> effectiveSelectList;
  Handle16<HGLOBAL> selectedColumns;  // 0 = all columns
  Handle16<HGLOBAL> columnTitles;
  Handle16<HGLOBAL> sortList;
  Handle16<HGLOBAL> joinRecords;
  Handle16<HTBLCOLARRAY> resultColumns;
  Handle16<HGLOBAL> tables;
  Handle16<HGLOBAL> groupColumns;
  Handle16<HGLOBAL> havingConditions;
  Handle16<HGLOBAL> havingGroups;
  Handle16<HGLOBAL> tableColumnArrays;  // GlobalArray of column-array handles
  WORD havingMode;
  DBCURSOR selectCursor;
  DBCURSOR connectionCursor;
  DWORD deferredClose;
  Handle16<HWND> ddeServer;
  WORD autoExecute;
  Handle16<HGLOBAL> renderCache;
  WORD instanceNumber;
  WORD untitledNumber;
  WORD search;
  WORD longCells;
  WORD modified;
  WORD resultOutOfDate;
  WORD complete;
  WORD longColumnShown;
  WORD formView;
  WORD rowsAttached;
  WORD simpleQueries;
  DWORD objectClient;
  Handle16<HFONT> font;
  TableStyle tableStyle;
  Handle16<HBRUSH> backBrush;
  Handle16<HBRUSH> formBrush;
  Handle16<HGLOBAL> description;
  WORD embedded;
  DWORD oleObject;
  WORD styleSet;
  Handle16<HBITMAP> alertBitmap;
  WORD serverType;
  WORD oleState;
  WORD showStatistics;
  WORD fetchRunning;
  WORD active;
  WORD locksReleased;
  TIMERPROC timerProc;
  WORD timerRunning;
  LONG rowCount;
  WORD rowStatus;
};
#pragma pack(pop)
static_assert(offsetof(QueryDocument, database) == 11 && offsetof(QueryDocument, fileName) == 206 &&
              offsetof(QueryDocument, savedRect) == 335 && offsetof(QueryDocument, tableStyle) == 419);

extern "C" {
// ---- Records ----
// A zeroed record from the module's local heap, or null.
QueryDocument* QryAllocDocument();
// The record of a query window (window word 2), or null.
QueryDocument* QryDocumentOf(HWND window);
// Releases everything the record holds, then the record (window may be 0).
void QryFreeDocument(HWND window, QueryDocument* doc);

// ---- Creation ----
QueryDocument* QryNewDocument(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, HWND* window);
HWND QryOpenDocument(HWND mdiClient, QueryDocument* doc, DocOpenInfo* open, MDICREATESTRUCT* create,
                     BOOL isTemplate);
HWND QryCreateWindow(HWND mdiClient, QueryDocument* doc, MDICREATESTRUCT* create, LPCSTR user,
                     BOOL isTemplate);

// ---- Titles and instance numbers ----
void QryUpdateTitle(HWND window);
void QryAssignInstance(HWND window);
void QryRenumberInstances(LPCSTR database, LPCSTR user, LPCSTR fileName, WORD firstNumber);
HWND QryFindSameDocument(HWND window);
// The document name: the file name, or the default title of an untitled query.
// Answers 1 for an untitled document.
int QryGetDocumentName(QueryDocument* doc, LPSTR buffer, int size);
// The DDE server child of the first window of a document.
void QryCreateDdeServer(HWND window, QueryDocument* doc);
void QryRegisterObjectClient(HWND window, QueryDocument* doc);
void QryDescriptionDialog(HWND window, QueryDocument* doc);

// ---- Module ----
void QryHelpDirectory(LPCSTR path, LPSTR directory);
void QryReadPreferences();
void QryWritePreferences();
// The module's resources, also before its start routine ran.
HINSTANCE QryResources();
// A string of the module's string table (empty when absent).
LPSTR QryLoadString(UINT id, LPSTR buffer, int size);
// Message box or status line through the kernel (kinds as STRGWRITETEXT).
int QryMessage(HWND window, int textId, int captionId, UINT style, LPCSTR insert);
void QryStatus(HWND window, int textId);

// ---- Parts of the query file, the tables dialog and execution ----
// Reads the connection fields (database, user, password) of a query file into the record.
BOOL QryReadConnection(HWND window, QueryDocument* doc, LPCSTR fileName);
// Reads a whole query file into the record (user: the user stored in the file).
BOOL QryReadQueryFile(HWND window, QueryDocument* doc, LPCSTR fileName, LPCSTR user);
// Frees a list of conditions with the texts its records own.
void QryCondArrayFree(HGLOBAL list);
// Switches the status bar's out-of-date indicator.
void QrySetStaleIndicator(HWND window, QueryDocument* doc, BOOL on);
// Reads the parts of a saved query into a StoredQueryBlock: 1 stored, 0 failed.
int QryReadStoredQuery(HWND window, HGLOBAL block);
// Copies a query file's description into buffer (cut to size - 1 characters).
int QryReadFileDescription(HWND window, LPCSTR fileName, LPSTR buffer, int size);
// Lets the user choose the tables of a new query; nonzero when tables were chosen.
BOOL QryChangeTables(HWND window, QueryDocument* doc);
// Builds (and with `fetch` runs) the query's SELECT; source 1 the user or a change of
// the query, 2 the kernel, a verb or another document. 0 when the user chose to leave.
BOOL QryExecute(HWND window, QueryDocument* doc, BOOL fetch, WORD source, WORD lowWord);
// The window's DDE server child on `topic`, answering the query's execute items; null when
// it cannot be made.
HWND QryCreateDdeServerOn(HWND window, LPCSTR topic);
// Marks the result out of date after a change of the query.
void QryQueryChanged(HWND window, QueryDocument* doc);
// Shows a statement the database refused (MAKELONG(statement text block, cursor)) with
// the place of the error.
int QryShowErrorPosition(HWND window, LPARAM statementAndCursor);

// ---- Join key dialog, SQL text dialog, result column titles ----
// 1 OK, 0 cancelled, -1 when the dialog cannot be created.
int QryJoinKeyDialog(HWND window, QueryDocument* doc);
int QryShowSqlDialog(HWND window, QueryDocument* doc);
// Replaces the titles list by the result table's headings; the new list or null.
HGLOBAL QryRebuildTitles(HWND tableWindow, QueryDocument* doc);

// ---- Execution, the result table and the window (qry_execute, qry_fetch, qry_window) ----
HWND QryCreateResultTable(HWND window, BOOL attach);
BOOL QryStartFetch(HWND window, BOOL flag);
void QrySaveColumnState(HWND table, QueryDocument* doc, HTBLCOLARRAY columns);
void QryRestoreColumnState(HWND table, QueryDocument* doc, HTBLCOLARRAY columns, HTBLCOLARRAY oldColumns,
                           int serverType);
void QrySaveColumnFormState(HWND table, TblColumn* column);
void QryRestoreColumnFormState(HWND table, const TblColumn* oldColumn, const TblColumn* column);
BOOL QryShowsLongColumn(HWND window, QueryDocument* doc);
// Sets the query complete or not (a group function in a condition needs group columns)
// and the out-of-date indicator; answers complete.
BOOL QryCheckQuery(HWND window, QueryDocument* doc);
BOOL QryWantsReexecute(QueryDocument* doc);
BOOL QryHasDefaultDateColumn(HWND window);
// Stops the background fetch (QRYM_STOPFETCH; wParam nonzero also fixes the table's last row).
void QryStopFetch(HWND window, QueryDocument* doc, BOOL tellTable);
BOOL QUERYCOMMIT(QueryDocument* doc);
void QryInitMenu(HWND window, HMENU menu);
void QryTableNotify(HWND window, WORD id, WORD code, HWND child);
BOOL QryFetchRow(HWND table, LONG row, LPINT status);
LONG QryReadLongCell(HWND table, void* cell, LONG* size, BOOL errorBoxes, BOOL whole);
BOOL QryLongCellSize(HWND table, LONG row, int column, LONG* size);
void QryFetchRowLongCells(HWND table, LONG row);
void QryFreeRowLongData(HWND table, LONG row);
void QryFreeAllLongData(HWND table);
void QryMarkCopyColumns(QueryDocument* doc, BOOL set);
int QryCompareExprText(LPCSTR a, LPCSTR b);
BOOL QUERYYIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam);
BOOL QUERYFETCHROWPROC(WORD unused, HWND table, LONG row);
LONG QUERYCOUNTROWSPROC(HWND table);
HBRUSH QUERYCTLCOLORPROC(HWND table, HDC dc);
BOOL QUERYVALIDATEPROC(HWND table, WORD low, WORD high, LONG row);
void CALLBACK QUERYTIMERPROC(HWND table, UINT message, UINT id, DWORD time);
BOOL ERRORPROC(HWND window, DBCURSOR cursor, int code);

// ---- The query's dialogs, its DDE items and clipboard rendering ----
BOOL QryWriteQueryFile(HWND window, LPCSTR fileName);
BOOL QryRestoreWindowPlacement(HWND window, LPCSTR fileName);
BOOL QryRestoreColumnSettings(HWND window, LPCSTR fileName, int argument);
int QryAskStatistics(HWND window, QueryDocument* doc);
int QryAskJoinKeys(HWND window, QueryDocument* doc);
int QryAskColumns(HWND window, QueryDocument* doc);
int QryAskConditions(HWND window, QueryDocument* doc);
int QryAskSortOrder(HWND window, QueryDocument* doc);
int QryAskGrouping(HWND window, QueryDocument* doc);
BOOL DLGPREFERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HGLOBAL QryRenderFormat(HWND window, QueryDocument* doc, UINT format);
// The answers to the transfer messages through which other documents take over the
// query's rows (DFFM_OPENSOURCE, DFFM_FETCHLONG, DFFM_FETCHNEXTROW, DFFM_FETCHFIRSTROW).
LRESULT QryServeTransfer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Select rows, deselect rows and change condition (6935 to 6937): the values come from
// the DDE item whose text handle is in the high word of lParam, or from the user.
void QryRowSelectionCommand(HWND window, QueryDocument* doc, WORD command, LPARAM lParam);
// DDSM_DATACHANGED to the DDE server child when there is one.
void QryNotifyDataChanged(HWND window);
// The sort pairs of a transfer (the group columns each ascending when grouping exists,
// else the sort list; formulas without their "()"), and the same named by the column
// titles; new blocks, 0 when memory is short.
HGLOBAL QryTransferSortList(HGLOBAL sortList, HGLOBAL groupColumns);
HGLOBAL QryTitledSortList(HWND window, QueryDocument* doc, HGLOBAL pairs);
// The DDE server's render procedures, exported as "CANRENDERFORMATPROC" and
// "RENDERFORMATPROC".
BOOL QryCanRenderFormat(WORD unused, UINT format);
HGLOBAL QryRenderServerFormat(HWND server, UINT format);

// ---- Exports ----
int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
int WEP(int exitCode);
BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex);
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole);
LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open);
int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size);
BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail);
LRESULT CALLBACK QUERYDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
