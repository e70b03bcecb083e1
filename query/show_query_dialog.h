// The "ShowQuery" dialog: the query's SELECT text, generated afresh, in a read-only edit
// whose selection can be copied. The edit's read-only procedure is shared with the
// other dialogs that show statement texts.
#pragma once

#include "platform/win/win.h"

struct QueryDocument;

extern "C" {
// Runs the dialog on the document's SELECT text: TRUE (OK), FALSE (Cancel, or no text
// could be built), -1 when the dialog cannot be created.
int QryShowSqlDialog(HWND window, QueryDocument* doc);
BOOL CALLBACK DLGSHOWQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps an edit from being changed while it still scrolls, selects and copies; the
// sibling button 100 ("&Kopieren") is enabled only while something is selected.
LRESULT CALLBACK EDITSQLPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
// Puts EDITSQLPROC in front of the edit's own procedure, and takes it away again.
void QrySubclassSqlEdit(HWND edit);
void QryRestoreSqlEdit(HWND edit);
}
