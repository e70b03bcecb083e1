// Replacing a file in one step: the new content goes to a temporary file beside the
// target and is renamed over it only once it is complete and on disk, so a reader sees
// the old file or the new one, never half of either.
//
// What the user chose about the target survives: its permission bits (and owner and group
// where the process may set them), and a symbolic link stays a link — the file it points
// to is the one replaced, so the temporary file lives in that file's folder. A target the
// user may not write is refused before anything is written (EACCES), rather than
// replaced by a writable copy. After the rename the folder itself is synced, so the new
// name survives a crash as well as the new bytes do.
//
// States: Open (temporary file exists, descriptor open) -> Committed (renamed) or
// Abandoned (temporary removed, by Abandon or the destructor). Failed: nothing was
// created; error() holds the reason.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` must replace: `path` itself, or the end of its chain of
// symbolic links (which need not exist yet).
std::string EndOfLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(path.c_str(), text.data(), text.size() - 1);
    if (n < 0) return path;
    std::string next(text.data(), static_cast<size_t>(n));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  return path;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool IsWritable(std::string_view hostPath) {
  std::string path(hostPath);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // No write bit at all is the read-only attribute, which holds for the superuser too.
  return (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

FileReplacement::FileReplacement(std::string_view hostPath, bool secret) {
  target_ = EndOfLinks(std::string(hostPath));
  if (target_.empty()) {
    error_ = ENOENT;
    return;
  }
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error_ = EISDIR;
      return;
    }
    errno = 0;
    if (!IsWritable(target_)) {
      error_ = errno == EROFS ? EROFS : EACCES;
      return;
    }
    mode_ = st.st_mode & (secret ? 0700 : 07777);
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    existed_ = true;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = (secret ? 0600 : 0666) & ~mask;
  }
  size_t slash = target_.rfind('/');
  std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  temp_ = FolderOf(target_) + "/." + name + ".XXXXXX";
  fd_ = mkstemp(temp_.data());
  if (fd_ < 0) {
    error_ = errno;
    temp_.clear();
    return;
  }
  // Private until complete: the final mode is set just before the rename.
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!error_) error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit() {
  if (fd_ < 0) return false;
  assert(!temp_.empty());
  bool ok = !error_;
  if (ok && fsync(fd_) != 0) error_ = errno, ok = false;
  if (ok && existed_) {
    // Owner first: changing it may clear set-id bits that fchmod then restores.
    if (fchown(fd_, uid_, gid_) != 0) (void)!fchown(fd_, static_cast<uid_t>(-1), gid_);
  }
  if (ok && fchmod(fd_, mode_) != 0) error_ = errno, ok = false;
  if (close(fd_) != 0 && ok) error_ = errno, ok = false;
  fd_ = -1;
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno, ok = false;
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  SyncFolder(FolderOf(target_));
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

bool ReplaceFileContents(std::string_view hostPath, std::string_view bytes, int* error, bool secret) {
  FileReplacement file(hostPath, secret);
  bool ok = file.Write(bytes) && file.Commit();
  if (error) *error = ok ? 0 : file.error();
  return ok;
}

}  // namespace win
