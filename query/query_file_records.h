// The query file (".JQT", templates ".JTM"): its 557-byte header, the column-settings
// block that follows it, and the tagged records. The codec works on bytes in memory so
// that every reader checks a file completely before anything reaches a document: a
// damaged file is refused as a whole, never half-read.
#pragma once

#ifndef RC_INVOKED
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "platform/win/win.h"
#endif

#define QRY_FILE_SIGNATURE "JDAD"
#define QRY_FILE_HEADERSIZE 557
#define QRY_FILE_OLDHEADERSIZE 191    // "JDAA", "JDAB"
#define QRY_FILE_JDACHEADERSIZE 445   // "JDAC"
#define QRY_FILE_RECORDHEADSIZE 6
#define QRY_FILE_MAXRECORD 65535u
#define QRY_FILE_CONDITIONSIZE 161

// Record tags.
#define QFT_STATEBITS 1
#define QFT_RESERVED 2
#define QFT_NODUPLICATES 3
#define QFT_JOINCONNECTOR 4
#define QFT_LASTROW 5
#define QFT_ROWCONDITION 6
#define QFT_ROWGROUPS 7
#define QFT_EXPRCONTEXT 8
#define QFT_SELECTTEXT 9
#define QFT_EFFECTIVESELECT 10
#define QFT_SORTLIST 11
#define QFT_JOINRECORDS 12
#define QFT_TABLES 14
#define QFT_AUTOEXECUTE 15
#define QFT_END 16
#define QFT_GROUPCOLUMNS 17
#define QFT_GROUPCONDITION 18
#define QFT_SELECTEDCOLUMNS 19
#define QFT_COLUMNTITLES 20
#define QFT_VALUESET 21
#define QFT_FORMVIEW 22
#define QFT_SIMPLEQUERIES 24
#define QFT_LONGCOLUMN 25
#define QFT_TABLESTYLE 26
#define QFT_STATISTICS 27
// The groups (parentheses) of the HAVING conditions, laid out as QFT_ROWGROUPS. Written
// only for a query that has them: without it a reopened query would join the
// conditions otherwise ((A OR B) AND C read as A OR B AND C).
#define QFT_HAVINGGROUPS 28

// Strings of the module's string table used by the file routines.
#define QRY_TXT_READY 7
#define QRY_MSG_NOMEMORY 6
#define QRY_TXT_WRITING 38
#define QRY_MSG_CANNOTWRITE 39
#define QRY_TXT_READING 40
#define QRY_MSG_CANNOTREAD 41
#define QRY_MSG_OLDVERSION 61
#define QRY_CAP_ERROR 4
#define QRY_CAP_WARNING 5

#ifndef RC_INVOKED

#pragma pack(push, 1)
struct QryFileHeader {
  char signature[4];
  BYTE reserved4[129];
  char database[65];
  char user[65];
  WORD reserved263;
  WORD showState;  // 0 normal, 1 minimised, 2 maximised
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  char description[274];
};
#pragma pack(pop)
static_assert(sizeof(QryFileHeader) == QRY_FILE_HEADERSIZE && offsetof(QryFileHeader, database) == 133 &&
              offsetof(QryFileHeader, user) == 198 && offsetof(QryFileHeader, showState) == 265 &&
              offsetof(QryFileHeader, left) == 267 && offsetof(QryFileHeader, description) == 283);

// Why a file was refused.
enum class QryFileError {
  none,
  shortHeader,        // fewer bytes than the header of its version
  unknownSignature,
  badColumnSettings,  // the block's length runs past the end or is too small
  shortRecord,        // a record head or its data runs past the end
  recordTooLong,      // a data length over 65,535 bytes
  unknownTag,
  shortField,         // an option record with less data than its field
  noEndRecord,
};
const char* QryFileErrorText(QryFileError error);
// What the message about an unreadable query file names: the file, then why (the file
// system's DOS error when it could not be read, else the format's error).
std::string QryReadFailureText(const char* fileName, WORD dosError, QryFileError formatError);
// The same for a file that could not be written, from the system's error number.
std::string QryWriteFailureText(const char* fileName, int osError);

struct QryFileRecord {
  WORD tag;
  std::vector<BYTE> data;
};

// A whole query file: the header in its current layout (the signature as read), the
// column-settings block as stored (two zero bytes when there is none) and the records
// without the end record.
struct QryFileImage {
  QryFileHeader header{};
  std::vector<BYTE> columnSettings{0, 0};
  std::vector<QryFileRecord> records;

  const QryFileRecord* Find(WORD tag) const;
  bool IsCurrentVersion() const;
  bool IsFirstVersion() const;  // "JDAA"
};

// Whether readers of a query know the tag (13, 23 and 28 up are unknown).
bool QryIsKnownTag(WORD tag);

// Maps the header at the start of `data` into the current layout. Answers the length of
// the header as stored, or 0 with `error` set.
size_t QryDecodeHeader(const BYTE* data, size_t size, QryFileHeader* header, QryFileError* error);
// The length of the column-settings block at `data` (2 when there is none), or 0 when
// its length runs past `size` or is smaller than its own length words.
size_t QryColumnSettingsLength(const BYTE* data, size_t size);

// Checks and splits a whole file. With `passOverUnknownTags` (the reader for another
// activity) records of unknown tags are skipped by their length instead of refused.
QryFileError QryParseQueryFile(const BYTE* data, size_t size, QryFileImage* image,
                               bool passOverUnknownTags = false);
// The bytes of a query file in the current layout (the end record appended). False when a
// record is longer than 65,535 bytes: it cannot be stored.
bool QryEncodeQueryFile(const QryFileImage& image, std::vector<BYTE>* out);
// Writes `bytes` to a temporary file beside `path` and renames it over `path`; on any
// failure the temporary file is removed and `path` is left as it was.
bool QryReplaceFile(const char* path, const std::vector<BYTE>& bytes, int* osError = nullptr);

// A text field of the header as a string (up to its first NUL).
std::string QryHeaderText(const char* field, size_t size);
// Copies text into a header field, zero-filled behind it; cut to size - 1 characters.
void QrySetHeaderText(char* field, size_t size, const char* text);
#endif  // RC_INVOKED
