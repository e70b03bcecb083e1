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
// Temporary files are ".NAME.XXXXXX" beside the target, made by mkstemp (O_EXCL: never an
// existing file, never through a link) and held under an flock for the replacement's
// life. A process that dies leaves its temporary file unlocked: the next replacement of
// the same target removes such files, so two runs never share one and a kill leaves
// nothing behind for long. The lock is taken after the name exists, so a file is only
// counted as ours once its name still leads to the locked file.
//
// States: Open (temporary file exists, descriptor open, locked) -> Committed (renamed) or
// Abandoned (temporary removed, by Abandon or the destructor). Failed: nothing was
// created; error() holds the reason.
//
// A group (CommitTogether) adds, for every target but the last, a kept link of the old
// file (".NAME.~XXXXXX", named after the last file's temporary ending), made before any
// rename. The last rename is the group's commit point: before it the kept files are the
// truth, after it the new files are (RecoverTogether reads which from whether the last
// temporary file still exists).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

ReplacementStepHook g_stepHook = nullptr;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// One step that changes a folder, through the test hook.
bool Step(const char* step, const std::string& from, const std::string& to) {
  if (g_stepHook && !g_stepHook(step, from, to)) {
    errno = EIO;
    return false;
  }
  if (std::strcmp(step, "keep") == 0) return link(from.c_str(), to.c_str()) == 0;
  if (std::strcmp(step, "rename") == 0) return rename(from.c_str(), to.c_str()) == 0;
  return unlink(from.c_str()) == 0 || errno == ENOENT;
}

constexpr size_t kEndingLength = 6;  // mkstemp's XXXXXX

bool IsEnding(std::string_view text) {
  if (text.size() != kEndingLength) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The kept old file of `target` in a group whose last temporary file ends in `ending`.
std::string KeptName(const std::string& target, const std::string& ending) {
  return FolderOf(target) + "/." + NameOf(target) + ".~" + ending;
}

enum class Holder { none, dead, live };

// Whether a temporary file of ours exists and whether a live replacement holds it. A dead
// one is left open and locked in *fd for the caller to remove while it holds it.
Holder HolderOf(const std::string& path, int* fd) {
  *fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (*fd < 0) return errno == ENOENT ? Holder::none : Holder::live;
  struct stat st, named;
  bool ours = fstat(*fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
  if (!ours || flock(*fd, LOCK_EX | LOCK_NB) != 0 || lstat(path.c_str(), &named) != 0 || named.st_ino != st.st_ino ||
      named.st_dev != st.st_dev) {
    close(*fd);
    *fd = -1;
    return Holder::live;  // someone else's, or held: not ours to touch
  }
  return Holder::dead;
}

// Removes the temporary files of `target` that no live replacement holds, except those a
// kept file of an interrupted group still needs (RecoverTogether decides about those).
void RemoveStaleTemporaries(const std::string& target) {
  std::string folder = FolderOf(target), prefix = "." + NameOf(target) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> candidates;
  std::set<std::string> kept;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.size() > kEndingLength + 2 && name[0] == '.' && name[name.size() - kEndingLength - 1] == '~' &&
        IsEnding(name.substr(name.size() - kEndingLength)))
      kept.insert(std::string(name.substr(name.size() - kEndingLength)));
    if (name.size() == prefix.size() + kEndingLength && name.substr(0, prefix.size()) == prefix &&
        IsEnding(name.substr(prefix.size())))
      candidates.emplace_back(name);
  }
  closedir(dir);
  for (const std::string& name : candidates) {
    if (kept.count(name.substr(prefix.size()))) continue;
    std::string path = folder + "/" + name;
    int fd = -1;
    if (HolderOf(path, &fd) == Holder::dead) unlink(path.c_str());
    if (fd >= 0) close(fd);
  }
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
  RemoveStaleTemporaries(target_);
  std::string pattern = FolderOf(target_) + "/." + NameOf(target_) + ".XXXXXX";
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp_ = pattern;
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
      error_ = errno;
      temp_.clear();
      return;
    }
    // Private until complete: the final mode is set just before the rename.
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // Ours only if no sweep took the name between its creation and the lock.
    struct stat mine, named;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && fstat(fd_, &mine) == 0 && lstat(temp_.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
      return;
    close(fd_);
    fd_ = -1;
  }
  error_ = EEXIST;
  temp_.clear();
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

bool FileReplacement::Prepare() {
  if (fd_ < 0) return false;
  assert(!temp_.empty());
  if (error_) return false;
  if (fsync(fd_) != 0) return error_ = errno, false;
  if (existed_) {
    // Owner first: changing it may clear set-id bits that fchmod then restores.
    if (fchown(fd_, uid_, gid_) != 0) (void)!fchown(fd_, static_cast<uid_t>(-1), gid_);
  }
  if (fchmod(fd_, mode_) != 0) return error_ = errno, false;
  return true;
}

void FileReplacement::Close() {
  // The lock goes with the descriptor, once the file has its final name.
  if (fd_ >= 0 && close(fd_) != 0 && !error_) error_ = errno;
  fd_ = -1;
}

bool FileReplacement::Commit() {
  FileReplacement* self = this;
  return CommitTogether(&self, 1);
}

void FileReplacement::Abandon() {
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool CommitTogether(FileReplacement* const* files, size_t count, size_t* failed) {
  assert(count > 0);
  auto fail = [&](size_t index, int error) {
    if (files[index]->error_ == 0) files[index]->error_ = error ? error : EIO;
    if (failed) *failed = index;
    for (size_t i = 0; i < count; ++i) files[i]->Abandon();
    return false;
  };
  for (size_t i = 0; i < count; ++i)
    if (!files[i]->Prepare()) return fail(i, files[i]->error_);
  FileReplacement& last = *files[count - 1];
  std::string ending = last.temp_.substr(last.temp_.size() - kEndingLength);
  // Every earlier target's old file, kept under a second name while it is still in place.
  std::vector<std::string> kept(count - 1);
  auto dropKept = [&] {
    for (const std::string& k : kept)
      if (!k.empty()) Step("drop", k, "");
  };
  std::set<std::string> folders;
  for (size_t i = 0; i < count; ++i) folders.insert(FolderOf(files[i]->target_));
  for (size_t i = 0; i + 1 < count; ++i) {
    FileReplacement& f = *files[i];
    struct stat st;
    if (lstat(f.target_.c_str(), &st) != 0) continue;
    std::string name = KeptName(f.target_, ending);
    if (!Step("keep", f.target_, name)) {
      int error = errno;
      dropKept();
      return fail(i, error);
    }
    kept[i] = name;
  }
  if (count > 1)
    for (const std::string& folder : folders) SyncFolder(folder);
  for (size_t i = 0; i < count; ++i) {
    FileReplacement& f = *files[i];
    if (Step("rename", f.temp_, f.target_)) continue;
    int error = errno;
    // Back as it was: the old files into their places, a target that had none removed.
    bool restored = true;
    for (size_t j = 0; j < i; ++j) {
      if (kept[j].empty()) unlink(files[j]->target_.c_str());
      else if (Step("rename", kept[j], files[j]->target_)) kept[j].clear();
      else restored = false;
    }
    if (!restored) {
      // An old file that cannot go back stays kept, and the last temporary file stays
      // (unlocked) to tell RecoverTogether that it must go back.
      for (size_t j = 0; j < count; ++j) {
        if (j + 1 < count) files[j]->Abandon();
        else files[j]->temp_.clear(), files[j]->Close();
      }
      if (files[i]->error_ == 0) files[i]->error_ = error ? error : EIO;
      if (failed) *failed = i;
      return false;
    }
    dropKept();
    return fail(i, error);
  }
  for (size_t i = 0; i < count; ++i) {
    files[i]->temp_.clear();
    files[i]->Close();
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  dropKept();
  return true;
}

void RecoverTogether(const std::string* hostPaths, size_t count) {
  if (count < 2) return;
  std::string last = EndOfLinks(hostPaths[count - 1]);
  for (size_t i = 0; i + 1 < count; ++i) {
    std::string target = EndOfLinks(hostPaths[i]);
    std::string folder = FolderOf(target), prefix = "." + NameOf(target) + ".~";
    std::vector<std::string> endings;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.size() == prefix.size() + kEndingLength && name.substr(0, prefix.size()) == prefix &&
            IsEnding(name.substr(prefix.size())))
          endings.emplace_back(name.substr(prefix.size()));
      }
      closedir(dir);
    }
    for (const std::string& ending : endings) {
      std::string keptName = KeptName(target, ending);
      std::string lastTemp = FolderOf(last) + "/." + NameOf(last) + "." + ending;
      int fd = -1;
      Holder holder = HolderOf(lastTemp, &fd);
      // Before the commit point: the last target is still the old one, so this one's old
      // file goes back. After it (no temporary file left), the kept file is no longer needed.
      // (A kept link of the file still in place cannot be renamed onto it: it is dropped.)
      struct stat keptFile, placed;
      bool inPlace = stat(keptName.c_str(), &keptFile) == 0 && stat(target.c_str(), &placed) == 0 &&
                     keptFile.st_ino == placed.st_ino && keptFile.st_dev == placed.st_dev;
      if (holder == Holder::dead && !inPlace) Step("rename", keptName, target);
      else if (holder != Holder::live) Step("drop", keptName, "");
      if (fd >= 0) close(fd);
    }
  }
}

void SetReplacementStepHook(ReplacementStepHook hook) { g_stepHook = hook; }

std::string WriteFailureReason(int error) {
  switch (error) {
    case EACCES: case EPERM: return "die Datei oder ihr Ordner ist schreibgesch\xFCtzt";
    case EROFS: return "der Datentr\xE4ger ist schreibgesch\xFCtzt";
    case ENOENT: case ENOTDIR: return "der Ordner ist nicht vorhanden";
    case ENOSPC: case EDQUOT: return "der Datentr\xE4ger ist voll";
    case EISDIR: return "der Name ist der eines Ordners";
    case EFBIG: return "die Datei wird zu gro\xDF";
    default: return std::string("Systemfehler: ") + std::strerror(error ? error : EIO);
  }
}

bool ReplaceFileContents(std::string_view hostPath, std::string_view bytes, int* error, bool secret) {
  FileReplacement file(hostPath, secret);
  bool ok = file.Write(bytes) && file.Commit();
  if (error) *error = ok ? 0 : file.error();
  return ok;
}

std::string CreatePrivateTemporaryFile(std::string_view prefix, std::string_view extension) {
  std::string folder = ConfigFolder() + "/temp";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  if ((st.st_mode & 077) && chmod(folder.c_str(), 0700) != 0) return {};
  std::string suffix = extension.empty() ? std::string() : "." + std::string(extension);
  std::string path = folder + "/" + std::string(prefix) + "XXXXXX" + suffix;
  int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  close(fd);
  return path;
}

}  // namespace win
