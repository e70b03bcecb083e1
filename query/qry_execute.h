// What the execution, the row callbacks and the window's commands share inside the
// module: the window's table, the status-bar calls, the error reports and the fetch
// limit in force.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"
#include "query/qrydoc.h"

// The result table of a query window (window word 0), or 0.
HWND QryTableOf(HWND window);
// The record of the query window that owns a result table.
QueryDocument* QryDocumentOfTable(HWND table);
// A record being freed: the background fetch's tick stops holding it.
void QryForgetFetchingDocument(QueryDocument* doc);

// Status-bar indicators of the query window (bits STATIND_*).
void QryShowIndicators(HWND window, WORD mask);
void QryHideIndicators(HWND window, WORD mask);
// Row display: mode 1 counting (a = b = the row), 2 row count only (a = b = the count),
// 3 row a of count b.
void QryRowDisplay(HWND window, WORD mode, LONG a, LONG b);

// Error boxes of the database calls off and on again around calls whose errors the
// document reports itself.
void QryErrorBoxes(BOOL on);
// The error position dialog, or the database's message where the dialog is missing.
void QryReportSelectError(HWND window, QueryDocument* doc);


// The fetch limit in force: -1 for all rows (no background fetch or no limit).
LONG QryFetchLimit();

// The close question of a modified query (the owner hook's WM_QUERYENDSESSION): nonzero
// when the window may close.
LRESULT QryAskToSave(HWND window, QueryDocument* doc);
// KDM_SAVEFILE and KDM_SAVEAS.
LRESULT QrySaveFile(HWND window, QueryDocument* doc, LPCSTR fileName);
LRESULT QrySaveAs(HWND window, QueryDocument* doc);
// The window's menu commands (WM_COMMAND with no child in lParam); false for a command
// that is not the window's own.
bool QryWindowCommand(HWND window, QueryDocument* doc, WORD id, LPARAM lParam, LRESULT* result);
