// The column dialog "SelList" (the columns a query shows) and the grouping dialog
// "GROUPDATA" (its GROUP BY columns), with the check that keeps both lists consistent
// and its note "GRPCHG". Both offer the columns of one table at a time or the query's
// formulas and move entries from the offer list to the chosen list; the document's list
// changes only on OK, and only when the whole list is valid.
#pragma once

#include "platform/win/win.h"

struct QueryDocument;

extern "C" {
// 1 OK, 0 cancelled, -1 when the dialog cannot be created (message 6 shown).
int QryAskColumns(HWND window, QueryDocument* doc);
int QryAskGrouping(HWND window, QueryDocument* doc);
BOOL CALLBACK DLGSELLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGGROUPDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGGRPCHG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// With grouping, every shown column (and formula without a group function) must be a
// group column: without selected columns the group columns become the selection,
// otherwise the user confirms the columns that are added to the grouping. False when
// the user cancels or memory is short.
BOOL QryCheckGroupColumns(HWND window, QueryDocument* doc);
// The effective select list holds an aggregate entry and another entry.
BOOL QryMixesAggregates(QueryDocument* doc);
}
