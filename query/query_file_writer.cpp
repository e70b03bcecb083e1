// Writing a query file: the image encoded in the current layout, replacing the target in
// one step through the kernel's file replacement (mode, owner and links kept).
#include <cerrno>
#include <cstring>
#include <string>

#include "query/query_file_records.h"

namespace {

void PutWord(std::vector<BYTE>* out, WORD w) {
  out->push_back(static_cast<BYTE>(w));
  out->push_back(static_cast<BYTE>(w >> 8));
}
void PutDword(std::vector<BYTE>* out, uint32_t d) {
  PutWord(out, static_cast<WORD>(d));
  PutWord(out, static_cast<WORD>(d >> 16));
}

}  // namespace

bool QryEncodeQueryFile(const QryFileImage& image, std::vector<BYTE>* out) {
  std::vector<BYTE> bytes;
  QryFileHeader header = image.header;
  std::memcpy(header.signature, QRY_FILE_SIGNATURE, 4);
  std::memset(header.reserved4, 0, sizeof header.reserved4);
  header.reserved263 = 0;
  // Bytes behind each text are zeros.
  QrySetHeaderText(header.database, sizeof header.database, QryHeaderText(image.header.database, 65).c_str());
  QrySetHeaderText(header.user, sizeof header.user, QryHeaderText(image.header.user, 65).c_str());
  QrySetHeaderText(header.description, sizeof header.description,
                   QryHeaderText(image.header.description, 274).c_str());
  const BYTE* h = reinterpret_cast<const BYTE*>(&header);
  bytes.insert(bytes.end(), h, h + sizeof header);
  if (image.columnSettings.size() < 2) return false;
  bytes.insert(bytes.end(), image.columnSettings.begin(), image.columnSettings.end());
  for (const auto& r : image.records) {
    if (r.data.size() > QRY_FILE_MAXRECORD) return false;
    PutWord(&bytes, r.tag);
    PutDword(&bytes, static_cast<uint32_t>(r.data.size()));
    bytes.insert(bytes.end(), r.data.begin(), r.data.end());
  }
  PutWord(&bytes, QFT_END);
  PutDword(&bytes, 0);
  *out = std::move(bytes);
  return true;
}

bool QryReplaceFile(const char* path, const std::vector<BYTE>& bytes, int* osError) {
  // The target as the kernel's file calls find it (an existing name in any case).
  std::string target = path ? win::HostPath(path) : std::string();
  if (osError) *osError = ENOENT;
  if (target.empty()) return false;
  return win::ReplaceFileContents(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  osError);
}
