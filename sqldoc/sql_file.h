// The SQL file (.JSD): a 432-byte header ("SD03") with the database, user, window
// placement, editor selection, description and skip-errors switch, then records of a
// word tag and a long length: 1 the SQL text with its NUL, 3 the result view word,
// 2 the end (length 0). Files of the two older versions ("SD01", "SD02") have a
// 318-byte header with short names; they are read into the current layout.
//
// The codec works on bytes; the document side (sql_file_document.cpp) reads a file
// whole, writes a temporary file beside the target and renames it over the target.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win.h"

#pragma pack(push, 1)
struct SqlFileHeader {
  char signature[4];
  char database[65];
  char user[65];
  WORD showState;  // 0 normal, 1 minimized, 2 maximized
  LONG left, top, right, bottom;  // device-independent units (STRGCOORDOFPIXEL)
  DWORD selection;                // EM_GETSEL
  char description[254];
  WORD skipErrors;
  BYTE reserved[20];
};
struct SqlOldFileHeader {
  char signature[4];
  char database[9];
  char user[9];
  WORD showState;
  LONG left, top, right, bottom;
  DWORD selection;
  BYTE unread44[254];
  WORD skipErrors;  // "SD02" only
  BYTE unread300[18];
};
struct SqlRecordHead {
  WORD tag;
  LONG length;
};
#pragma pack(pop)
static_assert(sizeof(SqlFileHeader) == 432 && offsetof(SqlFileHeader, showState) == 134 &&
              offsetof(SqlFileHeader, left) == 136 && offsetof(SqlFileHeader, selection) == 152 &&
              offsetof(SqlFileHeader, description) == 156 && offsetof(SqlFileHeader, skipErrors) == 410);
static_assert(sizeof(SqlOldFileHeader) == 318 && offsetof(SqlOldFileHeader, showState) == 22 &&
              offsetof(SqlOldFileHeader, selection) == 40 && offsetof(SqlOldFileHeader, skipErrors) == 298);
static_assert(sizeof(SqlRecordHead) == 6);

#define SQLREC_TEXT 1
#define SQLREC_END 2
#define SQLREC_VIEW 3

struct SqlFileImage {
  SqlFileHeader header{};
  bool hasText = false;
  std::string text;  // without its NUL
  WORD view = 0;
};

enum class SqlFileError { none, header, records };

// The header in the current layout and the offset of the first record; FALSE when the
// bytes are no SQL file header.
BOOL SqlParseHeader(const BYTE* data, size_t size, SqlFileHeader* header, size_t* consumed);
// The whole file; header and records must be intact and the end record present.
SqlFileError SqlParseFile(const BYTE* data, size_t size, SqlFileImage* image);
// The file's bytes: the header (signature "SD03"), the text record when the image has
// text, the view record and the end record.
void SqlEncodeFile(const SqlFileImage& image, std::vector<BYTE>* out);

// The header of a file on disk, with the file open and standing after it, or
// HFILE_ERROR.
HFILE SqlOpenFileHeader(LPCSTR fileName, SqlFileHeader* header);
