// Writing a query file: the image encoded in the current layout, written to a temporary
// file beside the target and renamed over it, so that the target is never touched until
// the new file is complete (rename replaces it in one step: no moment without a file).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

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

bool WriteAll(HFILE file, const BYTE* data, size_t size) {
  while (size) {
    UINT chunk = static_cast<UINT>(size < 32768 ? size : 32768);
    UINT n = _lwrite(file, reinterpret_cast<LPCSTR>(data), chunk);
    if (n != chunk) return false;
    data += n;
    size -= n;
  }
  return true;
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

bool QryReplaceFile(const char* path, const std::vector<BYTE>& bytes) {
  // The target as the kernel's file calls find it (an existing name in any case).
  std::string target = path ? win::HostPath(path) : std::string();
  if (target.empty()) return false;
  size_t slash = target.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "JUTXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  HFILE file = static_cast<HFILE>(fd);
  bool ok = WriteAll(file, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  ok = (_lclose(file) == 0) && ok;
  // The new file takes the target's usual permissions rather than mkstemp's 0600.
  if (ok) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}
