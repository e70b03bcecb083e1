// The form document's links to other documents: the DDE server child of the first window
// on a form file, its execute items and rendering, and the numbering of several windows
// on one file (only number 1 serves DDE).
#pragma once

#include "form/core/form_document.h"
#include "platform/win/win.h"

// The window's DDE server child on its file name, with the execute items; 0 when it
// cannot be made (the window then serves no DDE, and nothing is shown).
HWND FormCreateDdeServer(HWND window);
// Tells the window's DDE clients that its rows changed (after data entry starts, a sort).
void FormAnnounceNewData(HWND window);
// WM_DDE_INITIATE: only number 1 answers, through its server child made when missing.
LRESULT FormForwardDdeInitiate(HWND window, WPARAM wParam, LPARAM lParam);
// After the window numbered `number - 1` on the file, database and user closed or was
// saved under another name: the next ones move down, a new number 1 gets its server.
void FormRenumberInstances(HWND client, LPCSTR database, LPCSTR user, LPCSTR file, WORD number);
// Form document windows on the database (compared without case).
int FormCountDatabaseUsers(HWND client, LPCSTR database);

extern "C" {
BOOL FormCanRenderFormat(WORD server, UINT format);
HGLOBAL FormRenderFormat(HWND server, UINT format);
}

// One table of the form that the form or a table window shows, for the rows a link or a
// transfer serves (kept in this process only, never written).
struct FormTableStatementEntry {
  FormObject* object;       // the form or the table window showing the table
  SqleStatement* statement;  // its query
  LONG row;                 // the statement's current row when the list was made
  WORD exhausted;           // the dependent table has no further row for the master row
};
// The entries in the order of the form's table list, closed by a zeroed entry, in a new
// block put to *out; the size of the entries without the closing one, 0 when none or
// when memory is short (then *out is 0).
DWORD FormBuildTableStatementList(FormDocument* document, HGLOBAL* out);
