// The kernel's list fillers: list and combo boxes of dialogs filled with the tables and
// columns of a connection, the values of a column, string blocks, sort lists and the
// open documents that serve data. Window properties the fillers attach are removed by
// LISTFREEDLGPROPS.
#pragma once

#include "platform/appkrn/appkrn_db.h"

// LISTLISTTABLESTYPE kinds.
#define LISTTABLES_ALL 0
#define LISTTABLES_TABLES 1
#define LISTTABLES_VIEWS 2
// LISTLISTCOLUMNS flags.
#define LISTCOLS_NOLONG 0x0001
#define LISTCOLS_NOTNULLDATA 0x0002  // item data 1 for a NOT NULL column
#define LISTCOLS_NOSYSTEM 0x0004

extern "C" {

// The tables and views of the connection: the user's own by bare name, the others as
// creator.name; item data 1 for a table, 0 for a view. FALSE when they cannot be read.
BOOL LISTLISTTABLESTYPE(HWND list, DBCURSOR cursor, LPCSTR user, WORD kind, BOOL combo);
// The columns of creator.table (or of table with `user` as creator) in column order.
BOOL LISTLISTCOLUMNS(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR user, BOOL combo,
                     WORD flags, LPARAM reserved);
// The (distinct) values of a column, at most `maximum` (-1: all); the list's property
// "LISTDATAPROP" holds the column's type code.
BOOL LISTLISTDATA(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR column, WORD reserved,
                  BOOL distinct, int maximum);
BOOL LISTLISTSTRINGBLOCK(HWND list, HGLOBAL block, BOOL combo);
// A sort list (StrBlock of name, "ASC"/"DESC" pairs) as entries "ASC\tNAME", and back
// (null when the list is empty).
BOOL LISTLISTORDERBYSTRING(HWND list, HGLOBAL sortPairs);
HGLOBAL LISTBUILDORDERBYSTRING(HWND list);
// Tab stops every `chars` characters; kept in the list's property "LBTABSIZE".
void LISTSETTABSTOP(HWND list, WORD chars);
void LISTFREEDLGPROPS(HWND list, WORD reserved);
// The index of the entry that is exactly `text`, or -1.
int LISTFINDLISTEDITEM(HWND list, LPCSTR text);
// The open documents whose type has every bit of `mask`: their captions, with the
// document window as item data.
int LISTLISTDOCUMENTTYPE(HWND combo, WORD reserved, DWORD mask, BOOL isCombo);
// A second connection on the database of `cursor`, for the caller to disconnect; 0 when
// it cannot be had.
DBCURSOR LISTGETTEMPCURSOR(HWND owner, DBCURSOR cursor);

}  // extern "C"
