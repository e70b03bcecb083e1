// The Paradox table engine: tables, record buffers and fields of Paradox .DB files by
// handle, as the Paradox filter calls them. pxlib reads and writes the files; this layer
// keeps the handles, the current record of each table, the passwords given, and turns
// every failure into one of the engine's error codes (0 is success).
//
// Life of a client: PXWinInit -> PXTblOpen / PXTblCreate (a table handle, current record
// before the first) -> PXRecBufOpen (a record buffer of that table) -> PXRecGet reads the
// current record into a buffer (the first record after the open, PXRecNext moves on),
// PXRecAppend adds a buffer as a new record -> PXRecBufClose, PXTblClose -> PXExit.
// A created table is written to disk when it is closed. Handles are numbers from 1; a
// closed handle is refused with its error code. Field numbers count from 1.
//
// Texts are in the DOS code page (the caller converts): tables are written so, and the
// texts of a table that says it holds Windows texts (as some programs write them) are
// read into it.
// Dates are day numbers: 1 is 1 January of year 1 (PXDateEncode / PXDateDecode).
// A protected (encrypted) table opens only after PXPswAdd gave its password.
#pragma once

#include "platform/win/win.h"

typedef short TABLEHANDLE;
typedef short RECORDHANDLE;
typedef short FIELDHANDLE;

// Engine error codes this layer produces.
#define PXSUCCESS 0
#define PXERR_DIRNOTFOUND 2
#define PXERR_FILENOTFOUND 5
#define PXERR_TABLECORRUPTED 6
#define PXERR_NODIRACCESS 12
#define PXERR_INSUFRIGHTS 21
#define PXERR_OUTOFRANGE 31
#define PXERR_INVALIDARG 33
#define PXERR_OUTOFMEM 40
#define PXERR_OUTOFDISK 41
#define PXERR_TOOMANYTABLES 72
#define PXERR_INVDATE 73
#define PXERR_INVFIELDNAME 74
#define PXERR_INVFIELDHANDLE 75
#define PXERR_INVTABLEHANDLE 76
#define PXERR_NOTINITIALIZED 78
#define PXERR_ENDOFTABLE 101
#define PXERR_TOOMANYRECORDHANDLES 103
#define PXERR_INVRECORDHANDLE 104
#define PXERR_INVFILENAME 108
#define PXERR_TOOMANYPASSWORDS 115
#define PXERR_BUFTOOSMALL 117
#define PXERR_TABLENOTFOUND 120
#define PXERR_RECTOOBIG 125
#define PXERR_TABLEFULL 128

extern "C" {

int PXWinInit(LPCSTR clientName, int shareMode);
int PXExit();

int PXTblProtected(LPCSTR tableName, int* isProtected);
// Adds a password (up to 127 characters) that opens the protected tables it belongs to.
int PXPswAdd(LPCSTR password);

int PXTblOpen(LPCSTR tableName, TABLEHANDLE* table, int indexId, int saveEveryChange);
int PXTblClose(TABLEHANDLE table);
int PXTblNRecs(TABLEHANDLE table, long* records);
int PXRecNFlds(TABLEHANDLE table, int* fields);
int PXFldName(TABLEHANDLE table, FIELDHANDLE field, int bufferSize, LPSTR buffer);
// The field's type text: "A" and its length, "N", "$", "D", "S"; for the types of later
// Paradox versions their letter ("I", "L", "M"+n, "B", "T", "@", "+", "#", ...).
int PXFldType(TABLEHANDLE table, FIELDHANDLE field, int bufferSize, LPSTR buffer);
// The table's create mode (0: the Paradox 3.5 table form every reader takes).
int PxSetCreateMode(int mode);
// Creates an empty table: field names and type texts ("A1".."A255", "N", "$", "D", "S").
int PXTblCreate(LPCSTR tableName, int fields, LPSTR* names, LPSTR* types);

int PXRecBufOpen(TABLEHANDLE table, RECORDHANDLE* record);
int PXRecBufEmpty(RECORDHANDLE record);
int PXRecBufClose(RECORDHANDLE record);
int PXRecGet(TABLEHANDLE table, RECORDHANDLE record);
int PXRecNext(TABLEHANDLE table);
int PXRecAppend(TABLEHANDLE table, RECORDHANDLE record);

int PXFldBlank(RECORDHANDLE record, FIELDHANDLE field, int* blank);
int PXGetShort(RECORDHANDLE record, FIELDHANDLE field, short* value);
int PXGetDoub(RECORDHANDLE record, FIELDHANDLE field, double* value);
int PXGetDate(RECORDHANDLE record, FIELDHANDLE field, long* value);
int PXGetAlpha(RECORDHANDLE record, FIELDHANDLE field, int bufferSize, LPSTR buffer);
int PXPutShort(RECORDHANDLE record, FIELDHANDLE field, short value);
int PXPutDoub(RECORDHANDLE record, FIELDHANDLE field, double value);
int PXPutDate(RECORDHANDLE record, FIELDHANDLE field, long value);
int PXPutAlpha(RECORDHANDLE record, FIELDHANDLE field, LPCSTR value);
int PXPutBlank(RECORDHANDLE record, FIELDHANDLE field);

int PXDateDecode(long date, int* month, int* day, int* year);
int PXDateEncode(int month, int day, int year, long* date);

}  // extern "C"
