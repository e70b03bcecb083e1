// The SQL module's own data and the SqlDocument record: one module-wide block shared by
// every SQL window, and one record per window, reached through window word 2 (word 0
// holds the result table, 0 while there is none).
//
// Lifecycle of a record (SqlNewDocument / SqlOpenDocument -> SqlCreateWindow -> window
// -> KDM_CLOSE -> SqlFreeDocument):
//   allocated  zeroed local block, database, user and password filled;
//   connected  the statement cursor is open (DBCNCONNECT);
//   windowed   WM_NCCREATE took it from `creating` into window word 2; WM_CREATE gave
//              it its editor, caption, same-file number (the first window on a file its
//              DDE server child) and its object client;
//   shown      a SELECT has a result table (window word 0), its column array and the
//              result cursor, which stays open until the record is freed;
//   freed      SqlFreeDocument released every handle and the block itself.
// Every failure before `windowed` frees the record at once; afterwards only KDM_CLOSE
// frees it.
//
// Transaction state: the edit token is held from the first non-SELECT statement that
// got it until KDM_RELEASEEDITTOKEN gives it up; `pendingChanges` is set by every
// non-SELECT statement other than COMMIT and ROLLBACK and cleared by those, so it never
// is set while the token is not held.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

#define SQL_CAPABILITIES 0x5803L
#define SQL_WNDEXTRA 4
#define SQL_AIDWNDEXTRA 34
#define SQL_AID_WW_RECORD 30
#define SQL_WW_TABLE 0
#define SQL_WW_RECORD 2
#define SQL_LASTROW 32752
#define SQL_ROWLIMIT 32753
// The last fetched row after a failed fetch.
#define SQL_FETCHFAILED (-100)
// Fields of a statement's value rows and the long-value buffer.
#define SQL_VALUESIZE 256
#define SQL_LONGBLOCK 513

// SqlDocument.resultFlags
#define SQL_RESULT_SCROLLMODE 0x01
#define SQL_RESULT_EXECUTED 0x02

// Views of the result table.
#define SQL_VIEW_TABLE 0
#define SQL_VIEW_FORM 1

// The procedure instances made in KRNREGISTERDOC, in this order.
enum SqlProcSlot {
  SQLPROC_FETCHROW,
  SQLPROC_COUNTROWS,
  SQLPROC_ISYIELDING,
  SQLPROC_YIELD,
  SQLPROC_CANRENDERFORMAT,
  SQLPROC_RENDERFORMAT,
  SQLPROC_AIDDLG,
  SQLPROC_COUNT
};

struct SqlDocument;

struct SqlModuleData {
  HINSTANCE instance;        // set once both window classes are registered
  HINSTANCE kernelInstance;  // windows of the kernel's classes are made under it
  WORD typeIndex;
  char className[21];        // the aid class while it registers, then the document class
  char aidClassName[21];
  HICON icon;
  HBITMAP bitmap;
  HCURSOR splitCursor;
  HWND mdiClient;            // the first MDI client handed to the module
  SqlDocument* creating;     // read by WM_NCCREATE
  WORD windowCounter;        // never decremented
  WNDPROC editProc;          // the EDIT class's own procedure
  FARPROC editSubclass;
  FARPROC procs[SQLPROC_COUNT];
  // The splitter drag (one at a time: the mouse is captured).
  BOOL dragging;
  int dragY;
  HDC dragDC;
  char iniPath[KRN_MAX_PATH];
  char helpPath[129];
};

extern SqlModuleData sqlModule;

// The record of one SQL window (a zeroed block of the module's local heap).
struct SqlDocument {
  char database[65];
  char user[65];
  char password[65];  // only passed to DBCNCONNECT; never written to a file
  char filePath[129]; // empty while untitled
  double splitRatio;  // client height / editor height while a result table shows
  HWND window;
  DBCURSOR resultCursor;     // the result table's SELECT is prepared and fetched here
  DBCURSOR statementCursor;  // every statement is compiled and executed here
  HWND ddeServer;
  HWND aidWindow;
  HGLOBAL search;
  HGLOBAL longCells;
  WORD modified;
  WORD resultHasRows;
  WORD windowNumber;
  HGLOBAL renderCache;
  HTBLCOLARRAY columns;
  SHORT lastFetchedRow;
  HGLOBAL resultSelect;
  BYTE resultFlags;
  WORD view;
  WORD aidShown;
  HGLOBAL loadedText;
  DWORD objectClient;
  WORD sameFileNumber;
  RECT normalRect;
  WORD tableStyleSet;
  HGLOBAL description;
  WORD embedded;
  DWORD oleObject;
  WORD editToken;
  BYTE lastCommandType;
  WORD pendingChanges;
  WORD flashState;
  WORD skipErrors;
  TableStyle tableStyle;
  HBRUSH brush;
  HFONT font;
  WORD executingAll;
  WORD deferredNotify;
  WORD serverType;
  // The background fetch: the next row it reads and whether its timer runs.
  LONG fetchAhead;
  WORD fetchRunning;
  // Window placement read from the file until the window takes it.
  WORD restorePlacement;
};

// ---- Module (sql_module.cpp) ----
LPSTR SqlLoadString(UINT id, LPSTR buffer, int size);
// A message box with caption `captionId` and text `textId` (0: the insert itself).
int SqlMessage(HWND window, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr);
// The status line: string `textId`, or the text itself when textId is 0.
void SqlStatus(HWND window, UINT textId, LPCSTR text = nullptr);
// A message box, or with skip errors only a status text.
void SqlReport(HWND window, const SqlDocument* doc, UINT textId);

// ---- Documents (sql_document.cpp) ----
SqlDocument* SqlAllocDocument();
SqlDocument* SqlDocumentOf(HWND window);
HWND SqlTableOf(HWND window);
void SqlFreeDocument(SqlDocument* doc);
// A record being freed: the background fetch's tick stops holding it.
void SqlForgetFetchingDocument(SqlDocument* doc);
// Describes the database (server type) and creates the window; frees doc on failure.
HWND SqlCreateWindow(HWND mdiClient, SqlDocument* doc, MDICREATESTRUCT* create);
void SqlSetDescription(SqlDocument* doc, LPCSTR text);
// The document's name for KDM_GETFILENAME; 1 for an untitled document.
int SqlDocumentName(const SqlDocument* doc, LPSTR out, int size);

// ---- Window (sql_window.cpp) ----
extern "C" LRESULT CALLBACK SQLDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK EDITSUBPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND SqlEditorOf(HWND window);
// The editor's whole text as a new moveable block (length + 1), or 0 (message 22).
HGLOBAL SqlEditorText(HWND window, int* length);
BOOL SqlQueryClose(HWND window, SqlDocument* doc);
// The window's layout after a result table came or went.
void SqlLayout(HWND window, int cx, int cy);

// ---- Executing (sql_execute.cpp) ----
BOOL SqlExecuteCurrent(HWND window, SqlDocument* doc);
void SqlExecuteAll(HWND window, SqlDocument* doc);
BOOL SqlGetEditToken(HWND window, SqlDocument* doc);
LRESULT SqlReleaseEditToken(HWND window, SqlDocument* doc);
// Where a statement stands in the editor: its offset there and its folded text (whose
// offsets are the editor's from there on).
struct SqlErrorPlace {
  int start;
  const char* statement;
};
// A database call on the statement cursor between these two: the kernel's boxes off;
// on failure status text 47 and, unless errors are skipped, the document's error box
// with the database's own text, the place of the error selected in the editor first
// when the statement's place is given.
void SqlErrorsOff(const SqlDocument* doc);
void SqlErrorsOn(HWND window, const SqlDocument* doc, BOOL ok, const SqlErrorPlace* place = nullptr);
// The last error of `cursor` as SqlErrorsOn shows a failure.
void SqlShowDatabaseError(HWND window, const SqlDocument* doc, DBCURSOR cursor, const SqlErrorPlace* place);
// The status line: `lead` (the statement's result) and that the changes wait for COMMIT.
void SqlStatusAwaitingCommit(HWND window, const std::string& lead);
// Settles pending changes: commit or roll back after asking (KDM_QUERYCLOSE, release).
// Answers 0 for Cancel or a failed commit.
BOOL SqlSettlePendingChanges(HWND window, SqlDocument* doc);

// ---- Bound data (sql_data.cpp) ----
BOOL SqlExecuteWithData(HWND window, SqlDocument* doc, LPCSTR data, int bindCount);

// ---- Result table (sql_result.cpp) ----
void SqlShowResult(HWND window, SqlDocument* doc);
HWND SqlCreateResultTable(HWND window);
BOOL SqlExecuteResult(HWND window, BOOL reset);
void SqlStopFetch(HWND window, SqlDocument* doc);
void SqlDataChanged(HWND window, SqlDocument* doc);
// The result commands (print, copy, views ...); FALSE for an id that is not one.
BOOL SqlTableCommand(HWND window, SqlDocument* doc, WORD id, LPARAM lParam);
void SqlTableNotify(HWND window, SqlDocument* doc, WORD id, WORD code, HWND table);
LRESULT SqlServeTransfer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SqlUsesTable(HWND window, SqlDocument* doc, LPCSTR name);
HGLOBAL SqlMetafile(HWND window);
void SqlSetTableStyle(HWND window, SqlDocument* doc, const TableStyle* style);
BOOL SqlHasDefaultDateColumn(SqlDocument* doc);

// ---- Windows on one file, DDE, object client (sql_same_file.cpp) ----
void SqlUpdateCaption(HWND window);
void SqlAssignSameFileNumber(HWND window);
void SqlRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR filePath, WORD next);
void SqlCreateDdeServer(HWND window, SqlDocument* doc);
void SqlRegisterObjectClient(HWND window, SqlDocument* doc);
void SqlSelectRowsByDde(HWND window, SqlDocument* doc, WORD id, LPARAM lParam);

// ---- SQL file (sql_file_document.cpp) ----
BOOL SqlWriteFile(HWND window, LPCSTR fileName);
BOOL SqlReadFileHeader(HWND window, LPCSTR fileName, SqlDocument* doc);
BOOL SqlReadFileRecords(HWND window, SqlDocument* doc, LPCSTR fileName);
void SqlRestorePlacement(HWND window, LPCSTR fileName);

// ---- SQL aid (sql_aid.cpp) ----
void SqlShowAid(HWND window, SqlDocument* doc, BOOL show);
