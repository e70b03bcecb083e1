// Reading whole files (see file_bytes.h).
#include "common/file_bytes.h"

#include "platform/win/win.h"

// Bytes gather in a local vector, so a failed read leaves the caller's vector as it was.
bool LoadFileBytes(const char* path, std::vector<BYTE>* out) {
  OFSTRUCT info = {};
  HFILE file = path ? OpenFile(path, &info, OF_READ | OF_SHARE_DENY_WRITE) : HFILE_ERROR;
  if (file == HFILE_ERROR) return false;
  std::vector<BYTE> bytes;
  BYTE buffer[32768];
  bool ok = true;
  for (;;) {
    UINT n = _lread(file, buffer, sizeof buffer);
    if (n == static_cast<UINT>(HFILE_ERROR)) {
      ok = false;
      break;
    }
    // Zero bytes mean the end of the file, which also makes an empty file a success.
    if (!n) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  _lclose(file);
  if (ok) *out = std::move(bytes);
  return ok;
}
