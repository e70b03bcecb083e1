// The join key dialog ("JoinKey"): edits a working copy of the query's join records
// (or the joins proposed for a query without any) and hands it to the document on OK.
//
// States of one run (one dialog at a time; the state lives from WM_INITDIALOG to the end):
//   loading   editing state 0: the controls are filled, the joins copied or proposed;
//   editing   editing state 1, a current join (-1 while there is none) and an edited flag
//             that says the controls differ from it. Storing (apply, a change of the
//             current join, OK) clears the flag; loading a join and appending one too.
//   text      the joins shown as text lines over the editing controls; the pictures
//             and the buttons that change joins are disabled until the text is hidden.
// The document's join records change only on OK; Cancel leaves it as it was (column
// arrays the dialog described for it are freed again).
#pragma once

#include "platform/win/win.h"

struct QueryDocument;

extern "C" {
// Runs the dialog: 1 OK, 0 cancelled (or the joins could not be loaded), -1 when the
// dialog cannot be created.
int QryJoinKeyDialog(HWND window, QueryDocument* doc);
BOOL CALLBACK DLGJOINKEY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Selects in the target list the column that matches the source list's selection (or,
// without one, the first source row that has a match, which is selected too).
void QryMatchColumns(HWND dialog, int targetId, int sourceId);
// Refills list 70 (picker 110) or 71 (picker 111) with the columns of the picked table
// and limits that side's line to the rows the list shows.
void QryFillSideColumns(HWND dialog, HWND picker, QueryDocument* doc, int pickerId);
// Keeps the focused column list's selection in view and its line on it; TRUE when
// something moved.
BOOL QryKeepLinkLines(HWND dialog);
}

// The outer-join rule: may the side just marked in the link control stay marked?
// `markedTable` is the table of that side; the joins are the working array (or null).
// Several outer joins are allowed with `severalOuter`; with `chainedOuter` only when
// another join is outer-joined on the same table.
bool QryOuterMarkAllowed(bool severalOuter, bool chainedOuter, HGLOBAL joins, int current, const char* markedTable);
