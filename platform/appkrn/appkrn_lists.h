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

// LISTBUILDCACHESELECTSTRING kinds: the catalogue relation its "%%" names.
#define LISTCACHE_TABLES 1      // TBNAME, CREATOR, COLCOUNT, TYPE, LABELS, REMARKS
#define LISTCACHE_PRIVILEGES 2  // TBNAME, CREATOR, GRANTEE, ALTERAUTH, INDEXAUTH, UPDATECOLS,
                                // SELECTAUTH, INSERTAUTH, UPDATEAUTH, DELETEAUTH
#define LISTCACHE_COLUMNS 3
#define LISTCACHE_INDEXES 4

extern "C" {

// The tables and views of the connection: the user's own by bare name, the others as
// creator.name; item data 1 for a table, 0 for a view. FALSE when they cannot be read.
BOOL LISTLISTTABLESTYPE(HWND list, DBCURSOR cursor, LPCSTR user, WORD kind, BOOL combo);
// The columns of creator.table (or of table with `user` as creator) in column order.
BOOL LISTLISTCOLUMNS(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR user, BOOL combo,
                     WORD flags, LPARAM reserved);
// The (distinct) values of a column, at most `maximum` (-1: all), into a list box (combo
// 0) or a combo box (1, whatever the window's class is called); the list's property
// "LISTDATAPROP" holds the column's type code.
BOOL LISTLISTDATA(HWND list, DBCURSOR cursor, LPCSTR table, LPCSTR column, WORD combo,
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
// The cursor to read the catalogue cache on when the server keeps one (SRVCAPS boolean
// 33), 0 when it keeps none (read the catalogue with the CATALOG language), -1 for a
// cursor that is not connected.
int LISTUSECACHECURSOR(DBCURSOR cursor);
// Loads string `stringId` of `instance` into buffer (size bytes) and puts the cache
// relation of `kind` in place of its first "%%"; the caller merges the rest. FALSE (an
// empty buffer) for an unknown kind or string, or a cursor that is not connected.
BOOL LISTBUILDCACHESELECTSTRING(HWND owner, DBCURSOR cursor, HINSTANCE instance, WORD kind, UINT stringId,
                                LPSTR buffer, int size);

}  // extern "C"
