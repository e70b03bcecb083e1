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
