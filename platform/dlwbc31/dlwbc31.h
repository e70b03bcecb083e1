// The spreadsheet file library: Excel 2.x worksheets (BIFF2, type "XLS2") and Lotus 1-2-3
// worksheets of release 1A ("WKS"), 2 ("WK1") and 3 ("WK3"), read and written cell by
// cell through file, column and cell objects.
//
// A file object is opened for import (its format found from its first record) or for
// export (the type named). Import: DFILEOPENIMPORT reads the file through once and keeps
// where each cell's record lies -> DFILEIMPORTSTART -> DFILEIMPORTCELL per cell (any
// order; a cell without a record is empty) -> DFILEIMPORTSTOP -> DFILECLOSE. Export:
// DFILEOPENEXPORT creates the file -> DFILEPUTSIZE, DFILEPUTCOL (column widths) ->
// DFILEEXPORTSTART writes the head -> DFILEEXPORTCELL writes each cell's record at once
// -> DFILEEXPORTSTOP writes the end and the sheet's extent -> DFILECLOSE.
//
// Objects are numbers from 1 (0: none); every call answers nonzero on success except
// DOBJECTDELETE, which answers 0 on success. A failure leaves an error code for
// DSYSGETERRORCODE / DSYSGETERRORMSG until DSYSERRCLEAR.
//
// Cells: type 1 empty, 2 integer, 3 number, 4 text; a number's format code says how it
// shows: 0x2000 plain, 0x2040 date, 0x2400 time, 0x2200 date and time (0x1000: a text).
// Serial dates count days as both 1-2-3 and Excel do: 1 is 1 January 1900, and 60 the
// 29 February 1900 that never was, so that 61 is 1 March 1900; a time is the fraction of
// a day. Texts are stored as they are given (the caller converts character sets). Of a
// release 3 file with several sheets the first is read; a cell beyond 32,768 rows or 256
// columns makes the file refused rather than read in part.
#pragma once

#include "platform/win/win.h"

#define DOBJ_COLUMN 3
#define DOBJ_CELL 4

#define DCELL_EMPTY 1
#define DCELL_INTEGER 2
#define DCELL_NUMBER 3
#define DCELL_TEXT 4

#define DFMT_TEXT 0x1000
#define DFMT_NUMBER 0x2000
#define DFMT_DATE 0x2040
#define DFMT_TIME 0x2400
#define DFMT_DATETIME 0x2200

#define DFILE_IMPORTING 0x0001
#define DFILE_EXPORTING 0x0002

// Error codes.
#define DERR_NOTSTARTED 1
#define DERR_OPEN 2
#define DERR_FORMAT 3
#define DERR_DAMAGED 4
#define DERR_PROTECTED 5
#define DERR_WRITE 6
#define DERR_OBJECT 7
#define DERR_STATE 8
#define DERR_RANGE 9
#define DERR_TEXTLENGTH 10
#define DERR_DATE 11
#define DERR_TYPE 12

extern "C" {

BOOL DSYSINIT(DWORD reserved1, DWORD reserved2);
BOOL DSYSEXIT(DWORD reserved1, DWORD reserved2);
BOOL DSYSGETERRORCODE(LPWORD code);
BOOL DSYSGETERRORMSG(WORD code, LPSTR buffer, int size);
BOOL DSYSERRCLEAR();

// `type` is ignored: the file's first record says what it is.
DWORD DFILEOPENIMPORT(LPCSTR fileName, LPCSTR type, DWORD reserved);
// `type`: "XLS2", "WKS", "WK1" or "WK3".
DWORD DFILEOPENEXPORT(LPCSTR fileName, LPCSTR type, DWORD reserved);
BOOL DFILEGETSIZE(DWORD file, LPDWORD rows, LPWORD columns);
BOOL DFILEPUTSIZE(DWORD file, DWORD rows, WORD columns);
BOOL DFILEPUTCOL(DWORD file, WORD column, DWORD columnObject);
BOOL DFILEIMPORTSTART(DWORD file);
BOOL DFILEIMPORTSTOP(DWORD file);
BOOL DFILEEXPORTSTART(DWORD file);
BOOL DFILEEXPORTSTOP(DWORD file);
BOOL DFILECLOSE(DWORD file);
BOOL DFILEGETFLAGS(DWORD file, LPWORD flags);
BOOL DFILEIMPORTCELL(DWORD file, DWORD cell, DWORD row, WORD column);
BOOL DFILEEXPORTCELL(DWORD file, DWORD cell, DWORD row, WORD column);

DWORD DOBJECTNEW(WORD kind);
WORD DOBJECTDELETE(DWORD object);  // 0 on success

BOOL DCOLPUTWIDTH(DWORD column, WORD width);

BOOL DCELLGETTYPE(DWORD cell, LPWORD type);
BOOL DCELLGETSHORT(DWORD cell, short* value);
BOOL DCELLGETDOUBLE(DWORD cell, double* value);
BOOL DCELLGETFORMATCODE(DWORD cell, LPWORD code);
// The cell's width in characters: an imported text's length, else what was put; a new
// cell's is 255, the longest text a cell holds.
BOOL DCELLGETWIDTH(DWORD cell, LPWORD width);
BOOL DCELLGETALPHA(DWORD cell, LPSTR buffer, int size);
BOOL DCELLPUTPOSITION(DWORD cell, DWORD row, WORD column);
BOOL DCELLPUTTYPE(DWORD cell, WORD type);
BOOL DCELLPUTFORMATCODE(DWORD cell, WORD code);
BOOL DCELLPUTSHORT(DWORD cell, short value);
BOOL DCELLPUTDOUBLE(DWORD cell, const double* value);
BOOL DCELLPUTALPHA(DWORD cell, LPCSTR text);
BOOL DCELLPUTWIDTH(DWORD cell, WORD width);

BOOL DDATEDECODE(const double* serial, LPWORD year, LPWORD month, LPWORD day);
BOOL DTIMEDECODE(const double* serial, LPWORD hours, LPWORD minutes, LPWORD seconds);
// The date's day number replaces the serial; a time's fraction replaces the serial's
// fraction (a date first, then its time, make one serial).
BOOL DDATEENCODE(WORD year, WORD month, WORD day, double* serial);
BOOL DTIMEENCODE(WORD hours, WORD minutes, WORD seconds, double* serial);

}  // extern "C"
