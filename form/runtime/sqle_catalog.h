// The form's table catalogue: for each table of the form's table list its privileges,
// read-only word, update key and columns, built once by describing "SELECT * FROM table"
// (steps 0x3005, nothing executed) and then answering the designer and the run time
// without database calls.
//
// A FormCatalog is a FormArray (in the statement layer's heap) of SqleCatalogTable, one
// per table in the order of the table list; each entry's `columns` is a FormArray of
// SqleCatalogColumn in the order of the description.
//
// Invariants: a catalogue is complete or absent (a failing table frees the whole build);
// every atom a catalogue holds was added by it and is deleted by SqleFreeCatalog; a
// column atom names the column as described ("TABLE.COLUMN", the table without creator).
#pragma once

#include "form/core/form_heap.h"
#include "form/runtime/frt_services.h"

struct SqleCatalogColumn {
  ATOM atom;
  WORD flags;  // the column record's flags after the key settlement (TCF_*)
  BYTE dataType;
  BYTE decimals;   // 0xFF none
  WORD rowIdMark;  // nonzero on the column the kernel names the table's row identifier
  BYTE width;      // characters of a text column (255: more), digits of a number
};

struct SqleCatalogTable {
  ATOM atom;  // the full name as listed ("creator.table")
  BYTE access;
  WORD columnCount;
  FormArray columns;
  WORD readOnly;
  HGLOBAL updateKey;  // GlobalArray of 67-byte names, 0 when none
};

// What SqleGetColumnInfo answers.
#define SQLE_COLINFO_FLAGS 1
#define SQLE_COLINFO_TYPE 2
#define SQLE_COLINFO_DECIMALS 3
#define SQLE_COLINFO_ROWID 4
#define SQLE_COLINFO_WIDTH 5

// Builds the catalogue of the double-NUL table list into *catalog (the old one freed
// first); FALSE, with *catalog 0, when any table fails or memory is short.
BOOL SqleBuildCatalog(FormObject* form, FormCatalog** catalog, HWND owner, LPCSTR tables, WORD connection);
// The owner callback of the catalogue's statements: the definition is the full text
// "SELECT * FROM table" for the table name that is the owner data.
LRESULT SqleTableQueryProc(SqleStatement* statement, LPARAM ownerData, WORD notification, LPARAM p1, LPARAM p2);

// SqleFindCatalogTable, SqleGetTableAccess, SqleIsTableReadOnly, SqleGetRowIdColumn and
// SqleMarkCatalogColumnFlags are declared in frt_services.h. A table is found by the atom
// of its name, or when the name has none, of its part after the first '.'.
SqleCatalogTable* SqleGetCatalogTable(FormCatalog* catalog, LPCSTR table);
// 0 for no catalogue, no name or a table not catalogued.
HGLOBAL SqleGetTableUpdateKey(FormCatalog* catalog, LPCSTR table);
// A bare column name is first qualified with the entry's table without creator.
int SqleFindCatalogColumn(const SqleCatalogTable* table, LPCSTR column);
SqleCatalogColumn* SqleGetCatalogColumn(const SqleCatalogTable* table, LPCSTR column);
// SQLE_COLINFO_*; 0 for anything not found.
LONG SqleGetColumnInfo(FormCatalog* catalog, LPCSTR table, LPCSTR column, WORD what);
// Fills a list box (kind 0) or combo box (kind 1) with the table's columns, row
// identifiers left out, "Kein" first when both `clear` and `withNone` are set; TRUE when
// the table was catalogued.
BOOL SqleFillColumnList(FormCatalog* catalog, LPCSTR table, HWND list, BOOL clear, BOOL withNone, WORD kind);
// A new GlobalArray copy of the statement's update key, 0 when it has none; a copy that
// cannot be made is reported to the user.
HGLOBAL SqleCopyUpdateKey(SqleStatement* statement);
