// Headers of the three older versions of the query file: "JDAA" and "JDAB" (191 bytes,
// short connection names, no description) and "JDAC" (445 bytes, with description),
// mapped into the current 557-byte layout. The signature is kept as read so that the
// reader knows which conversions the records still need.
#include <cstring>

#include "query/query_file_records.h"

namespace {

bool HasSignature(const BYTE* data, const char* signature) { return std::memcmp(data, signature, 4) == 0; }

// Copies a text field of `from` bytes into one of `to` bytes, terminated inside it.
void CopyField(char* to, size_t toSize, const BYTE* from, size_t fromSize) {
  size_t n = 0;
  while (n < fromSize && n + 1 < toSize && from[n]) ++n;
  std::memset(to, 0, toSize);
  std::memcpy(to, from, n);
}

int32_t Long(const BYTE* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

size_t QryDecodeHeader(const BYTE* data, size_t size, QryFileHeader* header, QryFileError* error) {
  *error = QryFileError::none;
  if (size < 4) {
    *error = QryFileError::shortHeader;
    return 0;
  }
  *header = QryFileHeader{};
  if (HasSignature(data, QRY_FILE_SIGNATURE)) {
    if (size < QRY_FILE_HEADERSIZE) {
      *error = QryFileError::shortHeader;
      return 0;
    }
    std::memcpy(header, data, QRY_FILE_HEADERSIZE);
    // Fields end inside themselves, zero-filled behind the text, whatever the file holds.
    CopyField(header->database, sizeof header->database, data + 133, 65);
    CopyField(header->user, sizeof header->user, data + 198, 65);
    CopyField(header->description, sizeof header->description, data + 283, 274);
    return QRY_FILE_HEADERSIZE;
  }
  size_t length;
  if (HasSignature(data, "JDAA") || HasSignature(data, "JDAB")) {
    length = QRY_FILE_OLDHEADERSIZE;
  } else if (HasSignature(data, "JDAC")) {
    length = QRY_FILE_JDACHEADERSIZE;
  } else {
    *error = QryFileError::unknownSignature;
    return 0;
  }
  if (size < length) {
    *error = QryFileError::shortHeader;
    return 0;
  }
  std::memcpy(header->signature, data, 4);
  std::memcpy(header->reserved4, data + 4, sizeof header->reserved4);
  CopyField(header->database, sizeof header->database, data + 133, 9);
  CopyField(header->user, sizeof header->user, data + 142, 9);
  header->reserved263 = static_cast<WORD>(data[151] | (data[152] << 8));
  header->showState = static_cast<WORD>(data[153] | (data[154] << 8));
  header->left = Long(data + 155);
  header->top = Long(data + 159);
  header->right = Long(data + 163);
  header->bottom = Long(data + 167);
  if (length == QRY_FILE_JDACHEADERSIZE)
    CopyField(header->description, sizeof header->description, data + 171, 274);
  return length;
}
