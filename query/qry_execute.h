// What the execution, the row callbacks and the window's commands share inside the
// module: the window's table, the status-bar calls and the kernel services that the
// result table's long-cell editor brings (found by name, so that a kernel without the
// editor still runs queries).
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"
#include "query/qrydoc.h"

// The result table of a query window (window word 0), or 0.
HWND QryTableOf(HWND window);
// The record of the query window that owns a result table.
QueryDocument* QryDocumentOfTable(HWND table);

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

// The long-cell editor's services of the kernel's table, or null when the kernel has none.
struct QryLongServices {
  HGLOBAL (*init)(HWND table);
  BOOL (*client)(HGLOBAL longCells, LPARAM objectClient);
  BOOL (*mode)(HGLOBAL longCells, BOOL browse);
  void (*finish)(HGLOBAL longCells);
  BOOL (*tableNotify)(HGLOBAL longCells, WPARAM id, LPARAM tableAndCode);
  void (*updateScrollStyle)(HGLOBAL longCells);
  BOOL (*isEditing)(HGLOBAL longCells);
  BOOL (*processEditCommand)(HGLOBAL longCells, WORD id, LPARAM lParam);
  BOOL (*setLongMenuState)(HWND table, HGLOBAL longCells, HMENU menu);
  BOOL (*setObjectMenuState)(HGLOBAL longCells, HMENU menu);
};
const QryLongServices& QryLongCellServices();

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
