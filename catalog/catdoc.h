// The catalog document: a window that lists a database's tables, views, indexes or
// columns in one read-only result table, and carries out the catalog changes (create,
// modify, delete) that it announces to the other documents on the database.
//
// Records: CatalogInstanceInfo (the window property "CatalogInstanceInfo"; login, the
// connection cursor of catalog reads and DDL, the browse command) and CatalogBrowseRecord
// (window word 4 of the result table; the browse statement, its sort and cursor, the
// table's style). Both are blocks of the module's local heap, freed by KDM_CLOSE.
//
// A window's life: KRNCREATEDOC mode 1 (connect, choose the browse command, settings,
// WM_MDICREATE creates the table, fill) -> ready (create/modify/delete commands enabled
// unless browse only) ... KDM_CLOSE (settings saved when the kernel says to keep them,
// windows of the same catalog table renumbered). Window number 1 of a catalog table is
// the DDE server and may edit; the others are browse only.
// The edit token: taken by the first change command, kept until KDM_RELEASEEDITTOKEN or
// close.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

#define CAT_CAPABILITIES 0x4897L
#define CAT_ROWCAP 32767
#define CAT_LASTROW 32753
#define CAT_PROP "CatalogInstanceInfo"
#define CAT_BROWSE_PROP "CatalogBrowseRecord"
#define CAT_WW_TABLE 0
#define CAT_TW_RECORD 4

struct CatalogInstanceInfo {
  HWND window;
  DBCURSOR connection;
  WORD command;         // 7424 tables, 7426 views, 7428 indexes, 7430 all columns, 7432 one table
  SHORT chosenCommand;  // -1: none chosen yet
  WORD showSystemTables;
  char database[65];
  char user[65];
  char password[65];
  char tableName[65];
  WORD serverTypeOne;
  WORD ready;
  WORD dba;
  WORD serverType;
  WORD service;
  WORD editTokenHeld;
};

struct CatalogBrowseRecord {
  OFSTRUCT settingsFile;
  BYTE flags;  // bit 0 scrolling cursor mode, bit 1 executed
  WORD instanceNumber;
  SHORT lastFetchedRow;  // -100 after a failed fetch
  WORD undoState;
  char identifier[9];
  char browseTable[65];
  HGLOBAL statement, sortBlock;
  HTBLCOLARRAY columns;
  HGLOBAL search, renderCache, undoBlock, longCells;
  DBCURSOR browseCursor;
  DWORD closeParameter;
  HWND ddeServer;
  HFONT font;
  TableStyle tableStyle;
  HBRUSH backBrush;
  WORD anyRows, refreshPending, browseOnly, formView, columnSettingsChanged, columnsReadOnly;
  // Beyond the shared fields: the catalog window, and the stored settings record.
  HWND window;
  DWORD settingsOffset;
};

#define CATBR_SCROLLMODE 0x01
#define CATBR_EXECUTED 0x02

enum CatProc {
  CATPROC_YIELD,
  CATPROC_FETCHROW,
  CATPROC_COUNTROWS,
  CATPROC_CTLCOLOR,
  CATPROC_ISYIELDING,
  CATPROC_RENDER,
  CATPROC_CANRENDER,
  CATPROC_COUNT
};

struct CatModuleData {
  HINSTANCE instance, kernelInstance;
  WORD typeIndex;
  HICON icon;
  HBITMAP bitmap, notAvail, notAvailMask;
  HCURSOR waitCursor;
  char className[21];
  char asc[10], desc[10], sysadm[10], syssql[10];
  char helpPath[129];
  char iniPath[KRN_MAX_PATH];
  HWND mdiClient;
  FARPROC procs[CATPROC_COUNT];
  CatalogInstanceInfo* current;
  CatalogBrowseRecord* creating;
  WORD initialItem;  // preference: 0 ask, 2 tables, 4 views, 6 indexes, 8 all columns, 10 one table
  WORD showSystemTables, formView;
  BOOL commandLineSystemTables;
  char createdTable[65];  // the name of the table the create dialogs made last  // "-t" of the command line, for the window it opens
};

extern CatModuleData catModule;

LPSTR CatLoadString(UINT id, LPSTR buffer, int size);
int CatMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr);
void CatStatus(HWND window, UINT textId);

CatalogInstanceInfo* CatInfoOf(HWND window);
CatalogBrowseRecord* CatBrowseOfTable(HWND table);
HWND CatTableOf(HWND window);
CatalogBrowseRecord* CatBrowseOf(HWND window);
// The instance's connection closed, its password cleared and the record freed.
void CatFreeInstanceInfo(CatalogInstanceInfo* info);
void CatFreeBrowseRecord(HWND window, CatalogBrowseRecord* b);

// Browse table (cat_browse.cpp).
BOOL CatBuildStatement(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b, LPCSTR table, WORD command);
BOOL CatBuildDefaultSort(CatalogBrowseRecord* b, WORD command);
HWND CatCreateTableChild(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b);
BOOL CatFill(HWND table, BOOL refilling);
BOOL CatRebuild(HWND window);
BOOL CatCanBrowseViews(const CatalogInstanceInfo* info);

// Preferences and the browse dialogs (cat_preferences.cpp, cat_browse_dialogs.cpp).
void CatReadPreferences();
void CatWritePreferences();
BOOL CatChooseBrowse(HWND owner, CatalogInstanceInfo* info, CatalogBrowseRecord* b, bool tableOnly);
BOOL CatSortDialog(HWND window, CatalogBrowseRecord* b);

// Catalog changes: each dialog issues its DDL itself and answers TRUE when the change
// was made (cat_delete.cpp, cat_create.cpp).
BOOL CatDeleteObjects(HWND window, bool views);
BOOL CatCreateTable(HWND window, BOOL service);
BOOL CatModifyTable(HWND window);
BOOL CatIndexDialog(HWND window, bool create);
BOOL CatCreateView(HWND window);
BOOL CatModifyView(HWND window);
// A string of the module's table; owner-drawn "in use" lists of the catalog dialogs.
#include <string>
std::string CatText(UINT id);
LRESULT CatMeasureListItem(HWND dialog, LPARAM lParam);
LRESULT CatDrawListItem(LPARAM lParam);
// Where a failed CREATE VIEW went wrong in the field that holds its content (cat_views.cpp).
#include <utility>
std::pair<int, int> CatViewErrorPlace(const std::string& field, int bodyStart, int position);

// Window numbering and titles (cat_window.cpp).
void CatNumberWindow(HWND window);
void CatSetTitle(HWND window);
void CatRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR browseTable, WORD closedNumber);
void CatCreateDdeServer(HWND window, CatalogBrowseRecord* b);

// Settings (cat_settings.cpp).
DWORD CatFindSettingsEntry(HWND owner, const CatalogInstanceInfo* info, const CatalogBrowseRecord* b);
BOOL CatReadSettingsHeader(HWND owner, DWORD offset, void* header);
BOOL CatRestoreWindowSettings(HWND window, HWND table, CatalogBrowseRecord* b, DWORD offset);
BOOL CatSaveWindowSettings(HWND window, HWND table, CatalogBrowseRecord* b);

extern "C" {
LRESULT CALLBACK CATALOGDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL YIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam);
BOOL FETCHROWPROC(WORD unused, HWND table, LONG row);
BOOL DATAFETCHROW(HWND table, LONG row, LPINT status);
LONG COUNTROWSPROC(HWND table);
HBRUSH CATALOGCTLCOLORPROC(HWND table, HDC dc);
// Exported as RENDERFORMATPROC and CANRENDERFORMATPROC.
HGLOBAL CatRenderFormat(HWND server, UINT format);
BOOL CatCanRenderFormat(WORD unused, UINT format);
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail);
LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open);
BOOL ENUMACTIVITY(HWND document, HWND service);
BOOL CALLBACK DLGCATPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGSELBROWSEITEM(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGORDERDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGGETTABLEINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCREATENEWTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGMODIFYTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGGETMODIFYINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGRENAMETABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCREATENEWINDEX(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDELETEINDEX(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCREATENEWVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGMODIFYVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
