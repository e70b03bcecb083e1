// Checking and splitting a query file: header (any version), the column-settings block
// skipped by its length words, then tagged records up to the end record. Every length is
// checked against the bytes that are there before it is used.
#include <cstring>

#include "query/query_file_records.h"

namespace {

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
uint32_t Dword(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The data an option record must at least hold.
size_t FieldSize(WORD tag) {
  switch (tag) {
    case QFT_STATEBITS: return 1;
    case QFT_RESERVED: case QFT_NODUPLICATES: case QFT_JOINCONNECTOR: case QFT_LASTROW:
    case QFT_AUTOEXECUTE: case QFT_FORMVIEW: case QFT_SIMPLEQUERIES: case QFT_LONGCOLUMN:
    case QFT_STATISTICS: return 2;
    case QFT_TABLESTYLE: return 130;
    case QFT_ROWCONDITION: case QFT_GROUPCONDITION: return QRY_FILE_CONDITIONSIZE + 1;
    default: return 0;
  }
}

}  // namespace

const char* QryFileErrorText(QryFileError error) {
  switch (error) {
    case QryFileError::none: return "no error";
    case QryFileError::shortHeader: return "the header is incomplete";
    case QryFileError::unknownSignature: return "the file is not a query file";
    case QryFileError::badColumnSettings: return "the column settings are damaged";
    case QryFileError::shortRecord: return "a record runs past the end of the file";
    case QryFileError::recordTooLong: return "a record is longer than 65,535 bytes";
    case QryFileError::unknownTag: return "a record has an unknown tag";
    case QryFileError::shortField: return "a record is shorter than its field";
    case QryFileError::noEndRecord: return "the end record is missing";
  }
  return "";
}

bool QryIsKnownTag(WORD tag) { return tag >= 1 && tag <= 27 && tag != 13 && tag != 23; }

const QryFileRecord* QryFileImage::Find(WORD tag) const {
  for (const auto& r : records)
    if (r.tag == tag) return &r;
  return nullptr;
}
bool QryFileImage::IsCurrentVersion() const { return std::memcmp(header.signature, QRY_FILE_SIGNATURE, 4) == 0; }
bool QryFileImage::IsFirstVersion() const { return std::memcmp(header.signature, "JDAA", 4) == 0; }

size_t QryColumnSettingsLength(const BYTE* data, size_t size) {
  if (size < 2) return 0;
  WORD first = Word(data);
  if (first == 0) return 2;
  size_t length;
  if (first <= 266) {
    if (size < 4) return 0;
    length = Word(data + 2);
    if (length < 4) return 0;
  } else {
    length = first;
  }
  return length <= size ? length : 0;
}

QryFileError QryParseQueryFile(const BYTE* data, size_t size, QryFileImage* image, bool passOverUnknownTags) {
  QryFileImage result;
  QryFileError error;
  size_t pos = QryDecodeHeader(data, size, &result.header, &error);
  if (!pos) return error;
  size_t settings = QryColumnSettingsLength(data + pos, size - pos);
  if (!settings) return QryFileError::badColumnSettings;
  result.columnSettings.assign(data + pos, data + pos + settings);
  pos += settings;
  for (;;) {
    if (size - pos < QRY_FILE_RECORDHEADSIZE)
      return pos == size ? QryFileError::noEndRecord : QryFileError::shortRecord;
    WORD tag = Word(data + pos);
    uint32_t length = Dword(data + pos + 2);
    pos += QRY_FILE_RECORDHEADSIZE;
    // A length with high bits set is not a record of up to 65,535 bytes: taking only its
    // low word would read the following records from the wrong place.
    if (length > QRY_FILE_MAXRECORD) return QryFileError::recordTooLong;
    if (length > size - pos) return QryFileError::shortRecord;
    if (tag == QFT_END) break;
    if (!QryIsKnownTag(tag)) {
      if (!passOverUnknownTags) return QryFileError::unknownTag;
      pos += length;
      continue;
    }
    if (length < FieldSize(tag)) return QryFileError::shortField;
    result.records.push_back({tag, std::vector<BYTE>(data + pos, data + pos + length)});
    pos += length;
  }
  *image = std::move(result);
  return QryFileError::none;
}

std::string QryHeaderText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void QrySetHeaderText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text) std::memcpy(field, text, strnlen(text, size - 1));
}
