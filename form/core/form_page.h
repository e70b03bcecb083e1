// The two classes that hold a form together: "BaseForm", the root of every tree, and
// "Form", the form surface with the form-wide properties (table list, link list, table
// levels, update keys, format and mask lists, the document, the current data source).
#pragma once

#include "form/core/frmobj.h"

extern "C" LRESULT CALLBACK FORMPAGEPROC(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
extern "C" LRESULT CALLBACK BASEFORMPROC(FormObject* object, UINT message, LPARAM p1, LPARAM p2);

// The update keys of a file before the current format (a list of table and column texts
// closed by an empty text) stored as one entry {n, 0, texts}. TRUE also without update
// keys; FALSE when memory is short.
BOOL FormConvertUpdateKeys(FormObject* form);
// The update-key entry of a table (compared without regard to case), 0 when none.
const BYTE* FormFindUpdateKeys(FormObject* form, LPCSTR table);
// The output format pictures and input masks of the module's strings, given to a form
// that has none (as its window is created).
void FormEnsureFormatLists(FormObject* form);

// ---- The switch between design and run mode ----
// FOMM_RUNMODE or FOMM_DESIGNMODE for a form object: prepares the mode, destroys the form
// window and makes the new one under parent. The new window; 0 when the preparation
// failed (the form stays as it was); 1 for an object that is not a form with a window
// and a document.
LRESULT FormSwitchMode(FormObject* form, UINT message, HWND parent);
// Before run mode: link fields, query lists, the form's queries and formula dependencies
// (a failure deletes what it made); before design mode: all of it dropped. Broadcasts
// FOMM_PREPAREMODE after a success.
BOOL FormPrepareMode(FormObject* form, UINT message);
// Whether the last preparation failed in running the form's query (the database shows
// its own message besides), not for want of memory.
bool FormRunQueryFailed();
// Hidden temporary objects bound to the columns of the form's links that are not on it.
BOOL FormCreateLinkFields(FormObject* form, WORD connection);
// A hidden temporary column of a table window, never saved.
FormObject* FormAddTempColumn(FormObject* table);
// Properties 150 and 153 (tables and their levels), and 151 (columns), of the form and of
// every windowed object with windowed children.
BOOL FormBuildTableLists(FormObject* form);
BOOL FormBuildColumnLists(FormObject* form);
BOOL FormDropQueryLists(FormObject* form);
// After the new window exists: row caches, table search and lists, first row, ribbon and
// focus in run mode; their end in design mode.
void FormAfterModeSwitch(FormObject* form, UINT message);
struct FormDocument;
// The formulas' dependency record, rebuilt before every run mode (the formulas' file).
BOOL FormBuildDependencies(FormObject* form, FormDocument* document);
