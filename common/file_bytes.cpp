// Reading and replacing whole files (see file_bytes.h).
#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/win/win.h"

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
    if (!n) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  _lclose(file);
  if (ok) *out = std::move(bytes);
  return ok;
}

bool ReplaceFileWith(const char* path, const std::vector<BYTE>& bytes) {
  std::string target = path ? win::HostPath(path) : std::string();
  if (target.empty()) return false;
  size_t slash = target.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "JUTXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    ok = n > 0;
    if (ok) at += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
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
