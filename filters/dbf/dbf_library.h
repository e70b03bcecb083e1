// The dBASE file library: dBASE III and IV tables (.DBF) read and written record by
// record. A table is allocated (DBFALLOC, or DBFRHDR while opening), opened (DBFOPEN:
// 'r' for reading, 'w' for a new table whose header is written at once), used (reading:
// DBFNEXTR and DBFGETFLD; writing: DBFLDSET before the open, then DBPRINTF and DBFWREC)
// and closed once (DBFCLOSE), which finishes a written table: its record count, the end
// mark 0x1A and the header. Memo values live in the filter; the library keeps only a
// memo field's block number.
//
// Invariants: the record buffer holds 65536 bytes, room for any record length a header
// can state; field 0 is the deletion
// flag at offset 0; field i + 1 starts where field i ends, so offsets stay consecutive
// and recordLength = 1 + the widths; a header read is accepted only when its widths add
// up to its record length, so no field reaches past the record buffer.
#pragma once

#include "platform/win/win_types.h"

struct fld_des {
  char name[12];
  char type;
  BYTE kept12[4];  // descriptor bytes 12..15
  BYTE decimals;
  BYTE kept18[14];  // descriptor bytes 18..31
  WORD width;
  WORD offset;
  char format[9];
};

struct dbf_file {
  HFILE file;
  char mode;         // 'r' or 'w'
  BYTE version;
  WORD error;        // the last error code
  DWORD records;
  DWORD position;
  WORD headerLength;
  WORD recordLength;
  WORD fields;
  BYTE* record;      // the current record
  BYTE reserved;
  BYTE logicalDefault;  // a logical field's value for letters other than T, Y, F, N
  BYTE header[32];
  fld_des** fieldTable;  // entries 0 (the deletion flag) .. fields
  // Reading: the file's bytes from aheadStart, aheadFill of them, so that records are
  // not read one system call each.
  BYTE* ahead;
  DWORD aheadStart, aheadFill;
};

// Modes of DBPRINTF and DBFGETFLD.
#define DBF_TEXT 0
#define DBF_VALUE 1   // DBFGETFLD: logical, deletion flag and memo block as numbers
#define DBF_TYPED 2   // DBPRINTF: by the field's type

extern "C" {
LPCSTR dbfer(int code);
int DBFERRMSG(int code);
dbf_file* DBFALLOC(dbf_file* f, BYTE version, WORD fields, WORD recordLength);
int DBFLDSET(dbf_file* f, int field, LPCSTR name, char type, int width, int decimals);
int DBFRHDR(dbf_file* f);
int DBFWHDR(dbf_file* f);
dbf_file* DBFOPEN(LPCSTR source, LPCSTR target, dbf_file* f);
int DBFNEXTR(dbf_file* f);
int DBFWREC(dbf_file* f);
int DBFCLOSE(dbf_file* f);
void DBPRINTF(dbf_file* f, int mode, int field, const void* value);
void DBFGETFLD(dbf_file* f, int mode, int field, void* out);
}

// DBFOPEN's writing on a file already open for reading and writing (the table's
// temporary file): the header written, the file the table's until DBFCLOSE closes it.
dbf_file* DbfOpenWriting(HFILE file, dbf_file* f);
// Frees what DBFALLOC allocated (DBFCLOSE does it too); the file stays as it is.
void DbfFreeTables(dbf_file* f);
