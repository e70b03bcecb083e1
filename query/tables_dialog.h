// The tables dialog (resource "QueryData"): the tables and views of a query and its
// query type. It changes only the document's query type, its modified and out-of-date
// words and its describe cache; the chosen tables are handed back.
#pragma once

#ifndef RC_INVOKED
#include "platform/win/win.h"
#endif

#define QRY_IDC_TABLES_OFFER 70
#define QRY_IDC_TABLES_CHOSEN 71
#define QRY_IDC_TABLES_ADD 100
#define QRY_IDC_TABLES_REMOVE 101
#define QRY_IDC_TABLES_ADDALL 102
#define QRY_IDC_TABLES_REMOVEALL 103
#define QRY_IDC_TABLES_COLUMNS 104
#define QRY_IDC_TABLES_TYPEGROUP 90
#define QRY_IDC_TABLES_NORMAL 30
#define QRY_IDC_TABLES_SUMMARY 31

#define IDS_QRY_TABLECAPTION 51

#ifndef RC_INVOKED
struct QueryDocument;

extern "C" {
// Runs the dialog: the handle word of the new tables StrBlock, 0 when cancelled (or no
// table was chosen), -1 when the dialog cannot be created (message 6 shown). showCommand
// shows or hides the query type.
int QryAskTables(HWND window, QueryDocument* doc, int showCommand);
BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
#endif
