// The table document: one table or view of a database in the kernel's result table,
// browsed or edited. The window record hangs on the table control (window word 4 of the
// control, a handle of the module's local heap); the document window keeps the control
// in its word 0.
//
// A window's life:
//   KRNCREATEDOC -> TdocCreateRecord (connect the statement cursor, privileges, select,
//   describe) -> TdocOpenWindow (fetch cursor, key, numbering, WM_MDICREATE, settings,
//   select) -> open ... KDM_CLOSE (settings saved when the kernel says to keep them,
//   control closed; its YIELDPROC frees the record on WM_DESTROY).
// Modes: browse holds no edit token; edit holds the database's token (DOCGETEDITTOKEN)
// until KDM_RELEASEEDITTOKEN or close. Browse only (no privileges, a view nobody can
// write, a table without a key) and shared browse (a second window on the table, a
// remote database opened browse-only) keep a window in browse mode.
// Row identity: the server's row id (SQLite's ROWID, the hidden first column) where the
// server has one; else the table's key columns (flag 0x04), or the unique columns the
// user named. Without either the window is browse only and says why.
// Edits stay in the control as row flags and cell texts until an apply writes all of
// them in one transaction, or none (tdoc_edits.cpp).
#pragma once

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

#include <string>

struct DbNumber;

#define TDOC_CAPABILITIES 0x6873L
#define TDOC_ROWLIMIT 32753
#define TDOC_LASTROW 32752
#define TDOC_WW_TABLE 0      // document window: the table control
#define TDOC_TW_RECORD 4     // table control: the window record
#define TDOCM_STOPFETCH 1808
#define TDOCM_SHAREDBROWSEENDS 1793

// Privilege bits.
#define TPRIV_SELECT 0x01
#define TPRIV_INSERT 0x02
#define TPRIV_UPDATE 0x04
#define TPRIV_DELETE 0x08
#define TPRIV_ALLCOLUMNS 0x40
#define TPRIV_OWNER 127

// State bits.
#define TSTATE_SCROLLMODE 0x01
#define TSTATE_SELECTED 0x02

// Record flags of the settings file.
#define TSET_BROWSE 0x01
#define TSET_FORMVIEW 0x02

// The window record; fields in the order the table document's parts share them.
struct TableWindowRecord {
  BYTE privileges;
  WORD editable;
  BYTE state;
  WORD instanceNumber;
  WORD lastFetchedRow;
  WORD fetchEnded;
  SHORT currentRow;
  char table[80];
  char identifier[9];
  char database[65];
  char user[65];
  char password[65];
  HGLOBAL selectText;
  HGLOBAL insertText, updateText, deleteText;
  HGLOBAL sortBlock;
  HTBLCOLARRAY columns;
  HGLOBAL updateKeyBlock;
  DBCURSOR fetchCursor, statementCursor, longCursor;
  HFONT font;
  HBRUSH backBrush;
  TableStyle tableStyle;
  DWORD closeParameter;
  HWND ddeServers[2];
  HGLOBAL search, renderCache, undoBlock, longCells;
  WORD flashState;
  WORD dba;
  WORD skipSelectTest;
  WORD refreshPending;
  WORD formView;
  WORD hasRows;
  RECT normalRect;
  WORD sharedBrowse;
  WORD settingsChanged;
  WORD longValuesWritten;
  WORD editTokenHeld;
  WORD browseMode;
  WORD browseOnly;
  WORD noDatabaseKey;
  WORD serverType;
  SHORT generatedColumn;
  DWORD oleClient;
  OFSTRUCT settingsFile;
  WORD backgroundFetch, windowActive, fetchRunning, fetchStoppedByUser;
  WORD embedded;
  DWORD oleObject;
  TIMERPROC timerProc;
  WORD timerRunning;
  DWORD rowsKnown;
  WORD oleState;
  HBRUSH formBrush;
  WORD keyDroppedByUser;  // browse only because the user named no unique columns
  WORD keyCount, keyMode;
  // Beyond the shared fields: the window and the stored settings record (0 none).
  HWND window;
  DWORD settingsOffset;
  // The creator an unqualified table name resolves to (the catalogue's), so that other
  // documents that name the table with its creator find this window.
  char creator[65];
};

// Module-wide state.
enum TdocProc {
  TDOCPROC_YIELD,
  TDOCPROC_DRAWROWHEADER,
  TDOCPROC_INSERTROW,
  TDOCPROC_FETCHROW,
  TDOCPROC_COUNTROWS,
  TDOCPROC_ISYIELDING,
  TDOCPROC_CANRENDER,
  TDOCPROC_RENDER,
  TDOCPROC_VALIDATE,
  TDOCPROC_CTLCOLOR,
  TDOCPROC_COUNT
};

struct TdocPreferences {
  WORD editMode;  // start in edit mode
  WORD formView;
  WORD backgroundFetch;
  LONG fetchLimit;  // -1 none
};

struct TdocModuleData {
  HINSTANCE instance;
  HINSTANCE kernelInstance;
  WORD typeIndex;
  HICON icon;
  HBITMAP bitmap;
  HBITMAP rowBitmaps[3];  // inserted, deleted, updated
  HCURSOR waitCursor;
  HDC memoryDC;
  char className[21];
  UINT queryDefFormat, columnSettingsFormat;
  char helpPath[129];
  char iniPath[KRN_MAX_PATH];
  FARPROC procs[TDOCPROC_COUNT];
  HWND mdiClient;
  TableWindowRecord* creating;
  TdocPreferences prefs;
  BOOL suppressValidation;
};

extern TdocModuleData tdocModule;

// ---- Texts ----
LPSTR TdocLoadString(UINT id, LPSTR buffer, int size);
int TdocMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr);
void TdocStatus(HWND window, UINT textId);

// ---- Opening (tdoc_open.cpp) ----
TableWindowRecord* TdocCreateRecord(HWND owner, WORD mode, DocOpenInfo* open, LPCSTR tableName);
HWND TdocOpenWindow(HWND owner, TableWindowRecord* record, MDICREATESTRUCT* create, DocOpenInfo* open);
HWND TdocCreateTableControl(HWND window, TableWindowRecord* record);
void TdocFreeRecord(HWND owner, TableWindowRecord* record);
HWND TdocFindTwin(HWND skip, const TableWindowRecord* record);
void TdocNumberWindow(HWND window, TableWindowRecord* record);
void TdocRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR table, WORD closedNumber);
void TdocReadPreferences();

// ---- The window (tdoc_window.cpp) ----
TableWindowRecord* TdocRecordOfTable(HWND table);
TableWindowRecord* TdocRecordOf(HWND window);
HWND TdocTableOf(HWND window);
BOOL TdocRunSelect(HWND table, BOOL reset);
void TdocSetMode(HWND table, BOOL browse, BOOL force);
void TdocApplyColumnStates(HWND table);
void TdocSetCaption(HWND window);
void TdocNotifyDdeServers(TableWindowRecord* record);
BOOL TdocPendingEdits(HWND table);

// ---- Applying edits (tdoc_edits.cpp) ----
void TdocBuildStatements(TableWindowRecord* record);
BOOL TdocApplyEdits(HWND table, BOOL refresh);
void TdocInsertRow(HWND table, TableWindowRecord* record);
// The row's key values from bind number `first` on: as just fetched, or with `convert`
// the texts the control shows in `row`.
BOOL TdocBindKeyValues(HWND owner, TableWindowRecord* record, int first, DBCURSOR cursor, BOOL convert, LONG row);
// A cell's text as the column's value: its picture first, then the usual forms.
BOOL TdocParseNumber(const TblColumn* column, LPCSTR text, DbNumber* out);
BOOL TdocParseDate(const TblColumn* column, LPCSTR text, struct ValueConvDesc* out);
BOOL TdocBindCellText(HWND owner, const TableWindowRecord* record, DBCURSOR cursor, int number,
                      const TblColumn* column, const std::string& text);

// ---- Row callbacks (tdoc_rows.cpp) ----
// DATAFETCHROW for a table whose record the caller holds; `marks`: the row's flags where
// the caller has just read them (-1: asked of the table).
BOOL TdocFetchRow(HWND table, TableWindowRecord* record, LONG row, LPINT status, BOOL lock, int marks = -1);

// ---- Data exchange (tdoc_exchange.cpp) ----
LRESULT TdocTransferMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The transfer block of the window's rows, without the hidden row id.
HGLOBAL TdocBuildTransferBlock(HWND window, HWND table, TableWindowRecord* record);
// KDM_RENDERFORMAT: the window's definition ("Orvek:QueryDef", "Orvek:ColumnSettings",
// the select as CF_TEXT); 0 for any other format or on failure.
HGLOBAL TdocRenderDefinition(HWND window, TableWindowRecord* record, UINT format);
void TdocCreateDdeServers(HWND window, TableWindowRecord* record);
void TdocRegisterObjectClient(HWND window, TableWindowRecord* record);
// The long values the window's rows hold are the window's blocks (read for the pane, an
// apply or an export, or typed by the user): freed before the rows go.
void TdocFreeLongValues(HWND table, TableWindowRecord* record);
void TdocCopyToFile(HWND window, HWND table, TableWindowRecord* record);
void TdocInsertFromFile(HWND window, HWND table, TableWindowRecord* record);
HGLOBAL TdocNativeData(HWND window, TableWindowRecord* record);

// ---- Dialogs and preferences (tdoc_dialogs.cpp) ----
BOOL TdocAskSortOrder(HWND window, TableWindowRecord* record);
BOOL TdocAskUniqueColumns(HWND owner, TableWindowRecord* record, BOOL ask);
int TdocAskTable(HWND owner, TableWindowRecord* record);
BOOL TdocAskPreferences(HWND owner);
void TdocWritePreferences(const TdocPreferences* prefs);

// ---- Settings (tdoc_settings.cpp) ----
DWORD TdocFindSettingsEntry(HWND owner, const TableWindowRecord* record);
// Frees the stored settings of the database's tables that `list` (the table chooser's)
// no longer names.
void TdocPurgeSettingsEntries(HWND owner, HWND list, const TableWindowRecord* record);
BOOL TdocRestoreWindowSettings(HWND window, HWND table, TableWindowRecord* record, DWORD offset);
BOOL TdocSaveWindowSettings(HWND window, HWND table, TableWindowRecord* record);
BOOL TdocApplyKeyBlock(HTBLCOLARRAY columns, HGLOBAL keyBlock);

extern "C" {
LRESULT CALLBACK DATADOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL YIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam);
BOOL FETCHROWPROC(WORD unused, HWND table, LONG row);
BOOL DATAFETCHROW(HWND table, LONG row, LPINT status, BOOL lock);
LONG DATAUPDATELONG(HWND table, LONG row, int column, BOOL convert);
LONG COUNTROWSPROC(HWND table);
HBRUSH DATACTLCOLORPROC(HWND table, HDC dc);
BOOL DRAWROWHEADERPROC(HWND table, HDC dc, WORD unused, WORD rowFlags, RECT* rect);
BOOL INSERTROWPROC(HWND table);
BOOL VALIDATEDATAPROC(HWND table, WORD low, WORD high, LONG row);
void CALLBACK DATATIMERPROC(HWND table, UINT message, UINT id, DWORD time);
// Exported as CANRENDERFORMATPROC and RENDERFORMATPROC.
BOOL TdocCanRenderFormat(WORD unused, UINT format);
HGLOBAL TdocRenderFormat(HWND server, UINT format);
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
BOOL CALLBACK DLGORDERDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGPRIMARYKEYS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDATAPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole);
}
