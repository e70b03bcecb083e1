// The SQL file codec (see sql_file.h).
#include "sqldoc/sql_file.h"

#include <cstring>

namespace {

// Reads four bytes without a length of its own, so the size must be tested before the call, as
// SqlParseHeader does in the operand to its left.
bool IsOldSignature(const BYTE* p) { return !std::memcmp(p, "SD01", 4) || !std::memcmp(p, "SD02", 4); }

void CopyField(char* to, size_t toSize, const char* from, size_t fromSize) {
  // The search for the NUL is bounded by fromSize because an old name may fill its whole array
  // without one.
  size_t n = strnlen(from, fromSize);
  if (n >= toSize) n = toSize - 1;
  // The clear supplies the terminator, as n is at most toSize - 1. A full 9-byte old name copied
  // into a 65-byte field is followed by 56 zeros.
  std::memset(to, 0, toSize);
  std::memcpy(to, from, n);
}

void Append(std::vector<BYTE>* out, const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  out->insert(out->end(), b, b + n);
}

void AppendRecord(std::vector<BYTE>* out, WORD tag, const void* data, LONG length) {
  SqlRecordHead head{tag, length};
  Append(out, &head, sizeof head);
  if (length) Append(out, data, static_cast<size_t>(length));
}

}  // namespace

BOOL SqlParseHeader(const BYTE* data, size_t size, SqlFileHeader* header, size_t* consumed) {
  // An old header brings no description, so this clear is what leaves the field empty. A refused
  // header is left zeroed too.
  std::memset(header, 0, sizeof *header);
  // An "SD03" file shorter than 432 bytes fails here and then fails IsOldSignature as well, so it
  // is refused rather than read in part.
  if (size >= sizeof(SqlFileHeader) && !std::memcmp(data, "SD03", 4)) {
    std::memcpy(header, data, sizeof *header);
    // Fixed fields always end in a NUL for the readers of the record.
    header->database[sizeof header->database - 1] = '\0';
    header->user[sizeof header->user - 1] = '\0';
    header->description[sizeof header->description - 1] = '\0';
    *consumed = sizeof *header;
    return TRUE;
  }
  if (size < sizeof(SqlOldFileHeader) || !IsOldSignature(data)) return FALSE;
  SqlOldFileHeader old;
  std::memcpy(&old, data, sizeof old);
  std::memcpy(header->signature, old.signature, 4);
  CopyField(header->database, sizeof header->database, old.database, sizeof old.database);
  CopyField(header->user, sizeof header->user, old.user, sizeof old.user);
  header->showState = old.showState;
  header->left = old.left;
  header->top = old.top;
  header->right = old.right;
  header->bottom = old.bottom;
  header->selection = old.selection;
  header->skipErrors = std::memcmp(old.signature, "SD02", 4) == 0 ? old.skipErrors : 0;
  *consumed = sizeof old;
  return TRUE;
}

SqlFileError SqlParseFile(const BYTE* data, size_t size, SqlFileImage* image) {
  *image = SqlFileImage();
  size_t at = 0;
  if (!SqlParseHeader(data, size, &image->header, &at)) return SqlFileError::header;
  for (;;) {
    // at never passes size, so the subtraction cannot wrap. A file that stops without its end
    // record also ends here, as an error.
    if (size - at < sizeof(SqlRecordHead)) return SqlFileError::records;
    SqlRecordHead head;
    std::memcpy(&head, data + at, sizeof head);
    at += sizeof head;
    // The sign is tested before the cast, which would turn -1 into a huge size. In a 500-byte
    // "SD03" file the first body starts at 438, so a length of 62 passes and 63 is refused.
    if (head.length < 0 || static_cast<size_t>(head.length) > size - at) return SqlFileError::records;
    const char* body = reinterpret_cast<const char*>(data + at);
    switch (head.tag) {
      case SQLREC_END:
        return SqlFileError::none;
      case SQLREC_TEXT:
        // The text runs to its NUL; a record without one holds it whole.
        image->hasText = true;
        image->text.assign(body, strnlen(body, static_cast<size_t>(head.length)));
        break;
      case SQLREC_VIEW:
        // A longer view record is accepted: its first two bytes count and the step below skips the
        // rest.
        if (head.length < 2) return SqlFileError::records;
        std::memcpy(&image->view, body, 2);
        break;
      default:
        return SqlFileError::records;
    }
    at += static_cast<size_t>(head.length);
  }
}

void SqlEncodeFile(const SqlFileImage& image, std::vector<BYTE>* out) {
  out->clear();
  SqlFileHeader header = image.header;
  std::memcpy(header.signature, "SD03", 4);
  std::memset(header.reserved, 0, sizeof header.reserved);
  Append(out, &header, sizeof header);
  if (image.hasText) {
    // The NUL goes into a copy and is counted in the length: "abc" gives a length of 4, and an
    // empty text still gives a record of length 1.
    std::string text = image.text;
    text.push_back('\0');
    AppendRecord(out, SQLREC_TEXT, text.data(), static_cast<LONG>(text.size()));
  }
  AppendRecord(out, SQLREC_VIEW, &image.view, 2);
  AppendRecord(out, SQLREC_END, nullptr, 0);
}

HFILE SqlOpenFileHeader(LPCSTR fileName, SqlFileHeader* header) {
  OFSTRUCT of;
  HFILE file = fileName ? OpenFile(fileName, &of, OF_READ) : HFILE_ERROR;
  if (file == HFILE_ERROR) return HFILE_ERROR;
  BYTE bytes[sizeof(SqlFileHeader)];
  UINT got = _lread(file, bytes, sizeof bytes);
  size_t consumed = 0;
  // A failed read must be caught before the parse, which would take the error value for a very
  // large size. On success the caller owns the open file.
  if (got == static_cast<UINT>(HFILE_ERROR) || !SqlParseHeader(bytes, got, header, &consumed)) {
    _lclose(file);
    return HFILE_ERROR;
  }
  // The read took up to 432 bytes whatever the version, so an old file stands inside its records
  // and has to go back to 318.
  _llseek(file, static_cast<LONG>(consumed), 0);
  return file;
}
