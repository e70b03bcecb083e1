// The table document's routines for key columns and statement texts, kept once for the
// table document and the form run time alike.
//
// Column records: flag bits in byte 0 (TCF_KEY1 | TCF_KEY2 mark a key column). Key lists
// are GlobalArrays (common/global_array.h) of 67-byte elements: a word 0, then the
// column name (65 bytes, NUL-ended).
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

#define TDOC_KEYNAMESIZE 67
#define TDOC_KEYNAMEOFFSET 2

extern "C" {
// Merges the default literal of the column type into the next "%%" of the template: "0"
// for the numeric types 1, 2, 3 and 7, the server's text type - 4 for the date and time
// types 8, 9 and 10, "1" for any other. FALSE when the template has no "%%" or no room.
BOOL TdocMergeDefaultLiteral(HWND window, int serverType, int columnType, LPSTR text, int size);
// Clears the key bits of every column, then sets both on each column the key list names
// (found by DBTLFINDCOLUMN), in order; the number of columns marked. Nothing is touched,
// and 0 answered, for no columns, no key list or key kind 2 (no usable key).
int TdocMarkKeyColumns(HWND owner, HTBLCOLARRAY columns, HGLOBAL keyNames, int keyKind);
// Part n (from 0) of a text whose parts are separated by ':', cut in place at its ':':
// the whole text for n -1 or no ':', the last part when there are fewer; null for null.
LPSTR TdocColonPart(LPSTR text, int n);
}

// A key list of the `count` names of DBTLGETUPDATEKEY's buffer (67 bytes apart); 0 when
// memory is short.
HGLOBAL TdocKeyListFromNames(const char* names, int count);
