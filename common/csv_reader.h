// The CSV reader: the one reader of comma-separated text files, built into the report
// engine's CSV data source, the report designer's test data and the CSV filter. It reads
// a file line by line into one growing line buffer and finds fields in the current line;
// the CSV filter also uses its record and line buffer to collect the lines it writes.
//
// Lines: CR, LF and CR LF end a line; other bytes below 32 are dropped. A quoted field
// may hold line breaks (and tabs): inside an open quote they belong to the field, so a
// row written by another program with a multi-line text stays one row. A UTF-8 byte order
// mark at the start of the file is skipped, and a line that is valid UTF-8 with characters
// beyond ASCII is turned into Windows-1252 (files written by today's programs); other
// lines are taken as Windows-1252 as they are. At the end of the file a last line without
// a line end is still a line.
//
// Fields: blanks and characters 9 to 13 before a field are skipped; a field that starts
// with a quote mark ends at the next single quote mark (two in a row stand for one) and
// whatever follows it up to the separator is skipped; any other field ends at the first
// character of the list separator (WIN.INI [intl] sList, default ",", read once).
//
// Invariants: the line buffer always holds a NUL-terminated text; the reader never owns
// the file (its caller opens and closes it); reading is buffered, so the file position is
// the reader's business between RpxCsvOpen and RpxCsvClose.
#pragma once

#include "platform/win/win_types.h"

#define CSV_KIND_NONE 0
#define CSV_KIND_TEXT 1
#define CSV_KIND_NUMBER 2
#define CSV_KIND_DATETIME 3
#define CSV_KIND_DATE 4
#define CSV_KIND_TIME 5

// The reader's record, in the deliverable's local heap.
struct CsvReader {
  HFILE file;
  WORD columns;
  HGLOBAL line;       // the current line: a moveable, zero-filled, growing text block
  DWORD lineSize;     // bytes of the line block
  HGLOBAL readAhead;  // bytes read from the file and not yet taken into a line
  WORD aheadFill, aheadPos;
  BOOL atStart;       // the next line is the file's first (its byte order mark is skipped)
  BOOL skipLF;        // the last line ended with CR: a LF that follows belongs to it
  WORD kinds[1];      // one CSV_KIND_* per column
};

// A reader of `columns` fields of the given kinds on an open file; with readFirst the
// file is rewound and its first line read (no line: everything freed, 0).
HLOCAL RpxCsvOpen(HFILE file, WORD columns, const WORD* kinds, BOOL readFirst);
BOOL RpxCsvClose(HLOCAL reader);
void RpxCsvFree(HLOCAL reader);
// The next line (goOn 0: the first, after rewinding); FALSE at the end of the file and
// when the line buffer cannot grow.
BOOL RpxCsvNextRecord(HLOCAL reader, BOOL goOn);
// Reads a line into the reader's line buffer: 0 a line, 1 the end of the file, -1 no
// memory.
int RpxCsvReadLine(HLOCAL reader);
// The field at pos: copied into out (at most size - 1 characters and a NUL) when out is
// given; *length gets its whole length. Answers the position after its separator.
LPCSTR RpxCsvNextField(LPCSTR pos, LPSTR out, int size, int* length);
// Skips n fields of the line (each copied into out on the way when out is given); with
// extract, reads one more. Answers the position after the last field handled.
LPCSTR RpxCsvFindField(LPCSTR line, LPSTR out, int size, int n, BOOL extract, int* length);
// Bytes a caller needs for field n (from 1) of the current line: its length + 1 for text,
// 8 for numbers, 13 for dates and times, the length for other kinds.
int RpxCsvFieldSize(HLOCAL reader, int n);
// The list separator text (at most 2 characters and a NUL) into out.
void RpxCsvListSeparator(LPSTR out);
// The current line, locked, and its unlock; the writer side appends to it.
LPSTR RpxCsvLockLine(HLOCAL reader);
void RpxCsvUnlockLine(HLOCAL reader);
// Makes the line block hold at least `size` bytes (growing by whole steps of `growth`).
BOOL RpxCsvReserveLine(HLOCAL reader, DWORD size, DWORD growth);
