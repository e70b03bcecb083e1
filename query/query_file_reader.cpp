// Checking and splitting a query file: header (any version), the column-settings block
// skipped by its length words, then tagged records up to the end record. Every length is
// checked against the bytes that are there before it is used.
#include <cerrno>
#include <cstring>

#include "query/query_file_records.h"

namespace {

// Both helpers read little-endian values one byte at a time, so the data may start at an odd
// address: the bytes 2C 01 give 300.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
uint32_t Dword(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The data an option record must at least hold.
size_t FieldSize(WORD tag) {
  // Tags that fall to the default may have empty data, since 0 lets every length pass. The sizes
  // are lower bounds, so a longer record is accepted too.
  switch (tag) {
    case QFT_STATEBITS: return 1;
    case QFT_RESERVED: case QFT_NODUPLICATES: case QFT_JOINCONNECTOR: case QFT_LASTROW:
    case QFT_AUTOEXECUTE: case QFT_FORMVIEW: case QFT_SIMPLEQUERIES: case QFT_LONGCOLUMN:
    case QFT_STATISTICS: return 2;
    case QFT_TABLESTYLE: return 130;
    // 161 + 1, so 162 bytes is the shortest condition record accepted.
    case QFT_ROWCONDITION: case QFT_GROUPCONDITION: return QRY_FILE_CONDITIONSIZE + 1;
    default: return 0;
  }
}

}  // namespace

const char* QryFileErrorText(QryFileError error) {
  switch (error) {
    case QryFileError::none: return "kein Fehler";
    case QryFileError::shortHeader: return "der Dateikopf ist unvollst\xE4ndig";
    case QryFileError::unknownSignature: return "die Datei ist keine Abfragedatei";
    // The literal is split after \xE4 because the "d" that follows is a hex digit and would be
    // read as part of the escape. The same holds for the "b" in the shortRecord text.
    case QryFileError::badColumnSettings: return "die Spalteneinstellungen sind besch\xE4""digt";
    case QryFileError::shortRecord: return "ein Satz reicht \xFC""ber das Dateiende hinaus";
    case QryFileError::recordTooLong: return "ein Satz ist l\xE4nger als 65.535 Bytes";
    case QryFileError::unknownTag: return "ein Satz hat eine unbekannte Kennung";
    case QryFileError::shortField: return "ein Satz ist k\xFCrzer als sein Feld";
    case QryFileError::noEndRecord: return "der Endesatz fehlt";
  }
  // Reached when the value is none of the enumerators, so the caller still gets a valid empty
  // string and not null.
  return "";
}

std::string QryReadFailureText(const char* fileName, WORD dosError, QryFileError formatError) {
  std::string reason;
  switch (dosError) {
    // The format error counts only when the file could be read; a DOS error takes precedence over
    // it. With neither, the reason stays empty and the text is the file name alone.
    case 0: reason = formatError == QryFileError::none ? "" : QryFileErrorText(formatError); break;
    case ERROR_FILE_NOT_FOUND: reason = "die Datei ist nicht vorhanden"; break;
    case ERROR_PATH_NOT_FOUND: reason = "der Ordner ist nicht vorhanden"; break;
    case ERROR_ACCESS_DENIED: reason = "der Zugriff wurde verweigert"; break;
    case ERROR_READ_FAULT: reason = "beim Lesen trat ein Fehler auf"; break;
    default: reason = "DOS-Fehler " + std::to_string(dosError); break;
  }
  std::string text = fileName ? fileName : "";
  return reason.empty() ? text : text + "\n(" + reason + ")";
}

std::string QryWriteFailureText(const char* fileName, int osError) {
  std::string reason;
  switch (osError) {
    // 0 means no system error is known: the message then has no second line in parentheses.
    case 0: break;
    case EACCES: case EPERM: case EROFS: reason = "die Datei oder ihr Ordner ist schreibgesch\xFCtzt"; break;
    case ENOENT: reason = "der Ordner ist nicht vorhanden"; break;
    case ENOSPC: case EDQUOT: reason = "der Datentr\xE4ger ist voll"; break;
    case EISDIR: reason = "der Name ist der eines Ordners"; break;
    default: reason = std::string("Systemfehler: ") + std::strerror(osError); break;
  }
  std::string text = fileName ? fileName : "";
  return reason.empty() ? text : text + "\n(" + reason + ")";
}

// The end tag 16 passes this test as well, so the parser has to look for it before it asks here.
bool QryIsKnownTag(WORD tag) { return tag >= 1 && tag <= 28 && tag != 13 && tag != 23; }

// With duplicate tags the first record in file order wins. The pointer leads into `records` and is
// valid only until that vector is changed or destroyed.
const QryFileRecord* QryFileImage::Find(WORD tag) const {
  for (const auto& r : records)
    if (r.tag == tag) return &r;
  return nullptr;
}
// The signature has no terminating NUL in the header, hence a comparison of exactly four bytes.
bool QryFileImage::IsCurrentVersion() const { return std::memcmp(header.signature, QRY_FILE_SIGNATURE, 4) == 0; }
bool QryFileImage::IsFirstVersion() const { return std::memcmp(header.signature, "JDAA", 4) == 0; }

size_t QryColumnSettingsLength(const BYTE* data, size_t size) {
  if (size < 2) return 0;
  WORD first = Word(data);
  // A zero word is the whole block, and its two bytes are counted so that the caller steps over
  // them.
  if (first == 0) return 2;
  size_t length;
  // A first word of 1 to 266 means that the length stands in the second word; a larger one is the
  // length itself. So 266 followed by 300 gives 300, and a first word of 300 gives 300 as well.
  if (first <= 266) {
    if (size < 4) return 0;
    length = Word(data + 2);
    // The stored length includes the two words just read, so it cannot be below 4.
    if (length < 4) return 0;
  } else {
    length = first;
  }
  // 0 can serve as the failure answer because a valid block has at least two bytes.
  return length <= size ? length : 0;
}

// The file is built up in a local image that is moved to `image` after the end record was found.
// On every error return the caller's image is unchanged.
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
    // `pos` never passes `size`, so the subtraction cannot wrap. Nothing left means that the end
    // record is missing; 1 to 5 bytes left are a cut record head.
    if (size - pos < QRY_FILE_RECORDHEADSIZE)
      return pos == size ? QryFileError::noEndRecord : QryFileError::shortRecord;
    WORD tag = Word(data + pos);
    uint32_t length = Dword(data + pos + 2);
    pos += QRY_FILE_RECORDHEADSIZE;
    // A length with high bits set is not a record of up to 65,535 bytes: taking only its
    // low word would read the following records from the wrong place.
    if (length > QRY_FILE_MAXRECORD) return QryFileError::recordTooLong;
    if (length > size - pos) return QryFileError::shortRecord;
    // The end record's own length has been checked by now, but its data and whatever follows it
    // are ignored.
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

// The length is bounded by the field, so a field filled to its last byte without a NUL is still
// read correctly.
std::string QryHeaderText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void QrySetHeaderText(char* field, size_t size, const char* text) {
  // Clearing first supplies the terminator and the zeros behind the text, and a null `text` leaves
  // an empty field. `size` must be at least 1, and `text` must not point into `field`, which is
  // already cleared when the text is copied.
  std::memset(field, 0, size);
  if (text) std::memcpy(field, text, strnlen(text, size - 1));
}
