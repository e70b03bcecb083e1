// Files: the Windows path model over the host file system (drive letters mapped to
// folders, "\" or "/", Windows-1252 names, components matched without regard to case),
// OpenFile with its OFSTRUCT, the _l* calls, temporary file names and the folders.
//
// Resolution of "X:\A\B.TXT": the root of drive X, then each component in turn: the entry
// of exactly that name, else the first (in byte order) entry equal to it without regard to
// case, else the name as given. "." and ".." are applied to the text, never above the
// drive's root. A path without a drive is on the drive that holds the current folder; a
// relative path continues the current folder on that drive and starts at the root on
// any other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

// Empty components vanish, so repeated, leading and trailing separators do not matter: "//a//b/"
// gives a and b. With host set, a backslash is an ordinary character of a name, as it is on the
// host file system.
std::vector<std::string> SplitComponents(std::string_view path, bool host) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || (!host && c == '\\')) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Applies "." and ".."; ".." at the top stays there.
void Normalise(std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(p));
  }
  parts = std::move(out);
}

// Falls back to "/" when the folder cannot be read, for example because it was removed.
std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "/";
  return buf;
}

// Host path components of `path` below `root`, or false when root does not hold it.
bool Below(const std::string& root, const std::string& path, std::vector<std::string>* rest) {
  std::vector<std::string> r = SplitComponents(root, true), p = SplitComponents(path, true);
  // Comparing whole components instead of text keeps /data/ab from counting as below /data/a. On
  // success rest receives what follows the root, which is empty when both are the same folder.
  Normalise(r);
  Normalise(p);
  if (p.size() < r.size() || !std::equal(r.begin(), r.end(), p.begin())) return false;
  if (rest) rest->assign(p.begin() + static_cast<long>(r.size()), p.end());
  return true;
}

// The drive whose root is the longest prefix of a host path, 0 when none.
char DriveOf(const std::string& hostPath, std::vector<std::string>* rest) {
  char best = 0;
  size_t bestDepth = 0;
  const auto roots = detail::DriveRoots();
  for (char d = 'A'; d <= 'Z'; ++d) {
    const std::string& root = roots[static_cast<size_t>(d - 'A')];
    if (root.empty()) continue;
    std::vector<std::string> r;
    if (!Below(root, hostPath, &r)) continue;
    size_t depth = SplitComponents(root, true).size();
    // A root of "/" has depth 0, so the test on best is what lets it be chosen at all. With C at /
    // and D at /srv/data, the path /srv/data/x first matches C at depth 0, then D at depth 2, and
    // leaves x in rest. Equal depths keep the earlier letter.
    if (!best || depth > bestDepth) {
      best = d;
      bestDepth = depth;
      if (rest) *rest = r;
    }
  }
  return best;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts) {
  std::string out = root;
  for (const auto& p : parts) {
    // A root of "/" already ends in the separator, so "/" and a give /a and not //a.
    if (out.empty() || out.back() != '/') out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

// The entry of `folder` named `wanted` (host name), looked up without regard to case when
// the exact name does not exist.
std::string detail::MatchEntry(const std::string& folder, const std::string& wanted) {
  struct stat st;
  std::string exact = Join(folder, {wanted});
  // lstat does not follow links, so a link whose target is missing still counts as an existing
  // entry.
  if (lstat(exact.c_str(), &st) == 0) return wanted;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return wanted;
  std::string wantedAnsi = AnsiFromUtf8(wanted);
  std::string best;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!detail::SameName(AnsiFromUtf8(name), wantedAnsi)) continue;
    // The name must survive the trip to Windows-1252 and back unchanged; otherwise characters lost
    // in the conversion could make a different name look equal.
    if (Utf8FromAnsi(AnsiFromUtf8(name)) != name) continue;  // not a Windows-1252 name
    // readdir promises no order, so taking the smallest name in byte order gives the same answer
    // on each call when, say, both A.TXT and a.txt would match A.Txt.
    if (best.empty() || name < best) best = name;
  }
  closedir(dir);
  return best.empty() ? wanted : best;
}

std::string detail::MatchInFolder(const std::string& folder, const std::string& name) {
  return Join(folder, {MatchEntry(folder, name)});
}

namespace {

// Codes without a case of their own, such as EACCES or EROFS, end up as access denied.
WORD DosError(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_ACCESS_DENIED;
  }
}

// A missing file in a missing folder is "path not found", as DOS says.
WORD OpenError(int err, const std::string& host) {
  // ENOENT does not tell which part is missing, so the folder is checked separately: for
  // /srv/x/a.txt the test is whether /srv/x/ exists.
  if (err != ENOENT) return DosError(err);
  std::string folder = host.substr(0, host.rfind('/') + 1);
  struct stat st;
  return folder.empty() || stat(folder.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND
                                                          : ERROR_PATH_NOT_FOUND;
}

void DosDateTime(time_t t, BYTE out[4]) {
  struct tm tm {};
  localtime_r(&t, &tm);
  // The date word holds the years since 1980 in its top 7 bits, then month and day; the time word
  // holds hours, minutes and seconds in steps of two. 15 March 1995, 14:30:20 gives 0x1E6F and
  // 0x73CA, stored low byte first as 6F 1E CA 73. Years before 1980 are clamped to 1980.
  int year = std::max(0, tm.tm_year + 1900 - 1980);
  WORD date = static_cast<WORD>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  WORD time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  out[0] = LOBYTE(date);
  out[1] = HIBYTE(date);
  out[2] = LOBYTE(time);
  out[3] = HIBYTE(time);
}

int OpenFlags(UINT mode) {
  // The low two bits select the access; the remaining style bits are ignored here, and the value 3
  // falls back to reading.
  switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
  }
}

UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  // The return value tells the two outcomes apart. For a text of 6 characters, a buffer of 7 is
  // filled and 6 comes back; a buffer of 6 is left untouched and 7 comes back, the size needed
  // including the terminator.
  if (!buffer || text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string LibraryFolder() {
  if (const char* env = std::getenv("ORVEK_LIB_PATH")) {
    std::string list = env;
    std::string first = list.substr(0, list.find(':'));
    if (!first.empty()) return first;
  }
  char buf[4096];
  // readlink writes no terminator, so the string below is built from the returned length. An
  // executable /opt/x/bin/prog leads to /opt/x/lib if that is a folder, otherwise to /opt/x/bin.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/";
  std::string exe(buf, static_cast<size_t>(n));
  std::string dir = exe.substr(0, exe.rfind('/'));
  std::string lib = dir.substr(0, dir.rfind('/')) + "/lib";
  struct stat st;
  return stat(lib.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? lib : dir;
}

bool CopyFileContents(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  fstat(in, &st);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // write may accept fewer bytes than offered, so the rest of the block is offered again from
    // where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // Both fsync and close can report a write error that came late; the caller replaces the target
  // only on true, so neither result may be dropped.
  if (fsync(out) != 0) ok = false;
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

// Read-ahead for small reads of regular files: a reader that takes one byte at a time
// (as the CSV reader does) would otherwise make a system call per byte. The descriptor's
// own offset runs ahead of the caller's by the bytes still buffered; every other call on
// the file (write, seek, truncate) first gives them back, and opening or closing a
// descriptor forgets what was buffered for its number.
class ReadAhead {
 public:
  // Reads of this size or more bypass the buffer in _hread, which settles the offset first.
  static constexpr size_t kSmall = 1024;

  // A read of fewer than kSmall bytes; -1 on failure.
  long Read(int fd, char* out, size_t count) {
    std::lock_guard lock(mutex_);
    auto& slot = buffers_[fd];
    if (!slot) {
      struct stat st;
      slot = std::make_unique<Buffer>();
      // The kind of file is found once per descriptor and kept until Forget, so a number reused
      // without Forget would be judged by its former file.
      slot->regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    Buffer& b = *slot;
    size_t done = 0;
    while (done < count) {
      if (b.pos < b.len) {
        size_t n = std::min(count - done, b.len - b.pos);
        std::memcpy(out + done, b.data + b.pos, n);
        b.pos += n;
        done += n;
        continue;
      }
      // A regular file fills the whole buffer and the next pass copies from it. For pipes and
      // devices the bytes go straight to the caller and no more than the remaining count is
      // requested, since an offset that ran ahead could not be moved back there.
      ssize_t n = read(fd, b.regular ? b.data : out + done, b.regular ? sizeof b.data : count - done);
      if (n < 0 && errno == EINTR) continue;
      // Bytes already delivered are reported in preference to the error.
      if (n < 0) return done ? static_cast<long>(done) : -1;
      if (n == 0) break;
      if (b.regular) {
        b.pos = 0;
        b.len = static_cast<size_t>(n);
      } else {
        done += static_cast<size_t>(n);
      }
    }
    return static_cast<long>(done);
  }

  // Moves the descriptor's offset back to where the caller believes it is.
  bool Settle(int fd) {
    std::lock_guard lock(mutex_);
    auto it = buffers_.find(fd);
    if (it == buffers_.end()) return true;
    Buffer& b = *it->second;
    // After one 4096-byte fill of which 100 bytes were handed out, ahead is 3996 and the offset
    // goes back from 4096 to 100. With nothing ahead lseek is skipped, so files that cannot seek
    // do not fail here.
    off_t ahead = static_cast<off_t>(b.len - b.pos);
    b.pos = b.len = 0;
    return ahead == 0 || lseek(fd, -ahead, SEEK_CUR) >= 0;
  }

  void Forget(int fd) {
    std::lock_guard lock(mutex_);
    buffers_.erase(fd);
  }

 private:
  struct Buffer {
    bool regular = false;
    size_t pos = 0, len = 0;
    char data[4096];
  };
  std::mutex mutex_;
  std::unordered_map<int, std::unique_ptr<Buffer>> buffers_;
};

ReadAhead& Reads() {
  // Allocated once and never destroyed, so file calls made while static objects are torn down
  // still find it.
  static auto* reads = new ReadAhead;
  return *reads;
}

// A descriptor the kernel hands out: nothing buffered for an earlier file of that number.
int Fresh(int fd) {
  if (fd >= 0) Reads().Forget(fd);
  return fd;
}

}  // namespace

namespace detail {

std::array<std::string, 26> DriveRoots() {
  std::array<std::string, 26> roots;
  // WIN.INI's [Drives] once for all letters; the environment overrides it.
  char keys[512];
  int n = GetProfileString("Drives", nullptr, "", keys, sizeof keys);
  // With a null key the call returns the key names one after another, each ending in a zero and
  // the list in an extra one. Keys other than a single ASCII letter are skipped, and the first
  // non-empty value for a letter wins.
  for (const char* k = keys; n > 0 && *k; k += std::strlen(k) + 1) {
    if (k[1] || !IsCharAlpha(k[0]) || static_cast<unsigned char>(k[0]) >= 0x80) continue;
    char value[1024];
    GetProfileString("Drives", k, "", value, sizeof value);
    std::string& root = roots[static_cast<size_t>(AnsiUpperChar(k[0]) - 'A')];
    if (root.empty()) root = Utf8FromAnsi(value);
  }
  for (int i = 0; i < 26; ++i) {
    std::string var = std::string("ORVEK_DRIVE_") + static_cast<char>('A' + i);
    // A variable that is set but empty also overrides, which removes the drive; C is the
    // exception, since the next step gives it "/" again.
    if (const char* env = std::getenv(var.c_str())) roots[static_cast<size_t>(i)] = env;
  }
  if (roots[2].empty()) roots[2] = "/";
  for (auto& root : roots)
    while (root.size() > 1 && root.back() == '/') root.pop_back();
  return roots;
}

std::string DriveRoot(char letter) {
  letter = AnsiUpperChar(letter);
  if (letter < 'A' || letter > 'Z') return {};
  return DriveRoots()[static_cast<size_t>(letter - 'A')];
}

}  // namespace detail

// Returns the host path, or an empty string when the input is empty or the drive has no root. The
// file itself need not exist: components without a match are kept as given, so the result can also
// name a file about to be created.
std::string HostPath(std::string_view windowsPath) {
  if (windowsPath.empty()) return {};
  std::string cwd = CurrentFolder();
  std::vector<std::string> cwdRest;
  char current = DriveOf(cwd, &cwdRest);
  // A current folder outside the roots of all drives leaves current at 0; paths without a letter
  // then go to C and start at its root, because drive and current differ below.
  char drive = current ? current : 'C';
  std::string_view rest = windowsPath;
  if (rest.size() >= 2 && rest[1] == ':' && IsCharAlpha(rest[0]) &&
      static_cast<unsigned char>(rest[0]) < 0x80) {
    drive = AnsiUpperChar(rest[0]);
    rest.remove_prefix(2);
  }
  std::string root = detail::DriveRoot(drive);
  if (root.empty()) return {};
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  std::vector<std::string> parts;
  // With D at /srv/data and the current folder /srv/data/Work, the path ..\a.txt becomes Work, ..,
  // a.txt; the ".." removes Work and the lookup for a.txt happens in /srv/data.
  if (!absolute && drive == current) parts = cwdRest;  // exact host names
  size_t fixedHost = parts.size();
  for (auto& p : SplitComponents(rest, false)) parts.push_back(Utf8FromAnsi(p));
  // "." and ".." apply to the text; host components of the current folder count too.
  std::vector<std::string> normal;
  std::vector<bool> exact;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (!normal.empty()) {
        normal.pop_back();
        exact.pop_back();
      }
      continue;
    }
    normal.push_back(parts[i]);
    // Kept in step with normal, so that components taken from the current folder, which are real
    // host names already, skip the lookup below.
    exact.push_back(i < fixedHost);
  }
  std::string path = root;
  // Goes from left to right because each lookup searches the folder that the previous steps
  // resolved.
  for (size_t i = 0; i < normal.size(); ++i)
    path = Join(path, {exact[i] ? normal[i] : detail::MatchEntry(path, normal[i])});
  return path;
}

// The way back from HostPath. The result is empty when the path lies below no drive's root; a root
// itself comes out with its backslash, as in C:\, and deeper paths without a trailing one.
std::string WindowsPath(std::string_view hostPath) {
  std::string path(hostPath);
  if (path.empty()) return {};
  if (path[0] != '/') path = CurrentFolder() + "/" + path;
  std::vector<std::string> rest;
  char drive = DriveOf(path, &rest);
  if (!drive) return {};
  std::string out = std::string(1, drive) + ":";
  if (rest.empty()) out += '\\';
  for (const auto& p : rest) out += "\\" + AnsiFromUtf8(p);
  return out;
}

bool DeleteFileAt(std::string_view windowsPath) {
  std::string host = HostPath(windowsPath);
  if (host.empty()) return false;
  // A file that is already gone counts as deleted.
  return unlink(host.c_str()) == 0 || errno == ENOENT;
}

bool RenameFileAt(std::string_view fromWindowsPath, std::string_view toWindowsPath) {
  std::string from = HostPath(fromWindowsPath), to = HostPath(toWindowsPath);
  if (from.empty() || to.empty()) return false;
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another file system: copy beside the target, then replace it in one step.
  std::string temp = to + ".~" + std::to_string(getpid());
  if (!CopyFileContents(from, temp) || rename(temp.c_str(), to.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // The source goes last, so a failed copy or rename leaves it in place.
  unlink(from.c_str());
  return true;
}

std::string ConfigFolder() {
  std::string folder;
  if (const char* v = std::getenv("ORVEK_CONFIG_HOME"); v && *v) {
    folder = v;
  } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    folder = std::string(x) + "/orvek";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    folder = std::string(h) + "/.config/orvek";
  } else {
    folder = "/tmp/orvek-" + std::to_string(getuid());
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    // Create the missing folders of the path, private as a configuration folder should be.
    for (size_t pos = 1; pos != std::string::npos;) {
      // For /home/u/.config/orvek this tries /home, /home/u, /home/u/.config and finally the full
      // path, when find returns npos and ends the loop. mkdir simply fails on folders that exist,
      // and its result is not checked, so the folder is returned even if it could not be made.
      pos = folder.find('/', pos + 1);
      mkdir(folder.substr(0, pos).c_str(), 0700);
    }
  }
  return folder;
}

std::string OpenFailureReason(WORD openError) {
  switch (openError) {
    case ERROR_FILE_NOT_FOUND: return "die Datei ist nicht vorhanden";
    case ERROR_PATH_NOT_FOUND: return "der Ordner ist nicht vorhanden";
    // The literal is split because f is a hexadecimal digit and would otherwise be read as part of
    // the escape. The texts are in Windows-1252.
    case ERROR_TOO_MANY_OPEN_FILES: return "es sind zu viele Dateien ge\xF6" "ffnet";
    case ERROR_NOT_ENOUGH_MEMORY: return "der Speicher reicht nicht aus";
    case ERROR_SHARING_VIOLATION: return "die Datei ist von einem anderen Programm gesperrt";
    case ERROR_READ_FAULT: return "der Datentr\xE4ger kann nicht gelesen werden";
    default: return "der Zugriff auf die Datei ist nicht erlaubt";
  }
}

// Tries the open and closes again at once; an empty string means that the file could be opened for
// reading.
std::string ReadFailureReason(LPCSTR path) {
  OFSTRUCT of{};
  HFILE f = OpenFile(path, &of, OF_READ);
  if (f == HFILE_ERROR) return OpenFailureReason(of.nErrCode);
  _lclose(f);
  return "";
}

}  // namespace win

using namespace win;

extern "C" {

// Returns a descriptor for an ordinary open, 0 for OF_PARSE and 1 for a successful OF_DELETE. On
// failure the result is HFILE_ERROR with the reason in nErrCode, except for a null info, which has
// nowhere to put one.
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style) {
  if (!info) return HFILE_ERROR;
  std::string given = (style & OF_REOPEN) ? std::string(info->szPathName, strnlen(info->szPathName, OFS_MAXPATHNAME))
                                          : std::string(path ? path : "");
  BYTE verify[4];
  // Saved now because DosDateTime later overwrites these bytes with the file's present time, and
  // OF_VERIFY has to compare the two.
  std::memcpy(verify, info->reserved, 4);
  info->cBytes = sizeof(OFSTRUCT);
  info->fFixedDisk = 1;
  info->nErrCode = 0;
  std::string host = HostPath(given);
  std::string full = host.empty() ? std::string() : WindowsPath(host);
  if (host.empty() || full.empty()) {
    info->nErrCode = ERROR_PATH_NOT_FOUND;
    return HFILE_ERROR;
  }
  // A length equal to OFS_MAXPATHNAME is refused too, as the field must keep room for the
  // terminator.
  if (full.size() >= OFS_MAXPATHNAME) {
    info->nErrCode = ERROR_PATH_NOT_FOUND;
    return HFILE_ERROR;
  }
  std::memset(info->szPathName, 0, OFS_MAXPATHNAME);
  std::memcpy(info->szPathName, full.c_str(), full.size());
  if (style & OF_PARSE) return 0;
  if (style & OF_DELETE) {
    if (unlink(host.c_str()) == 0) return 1;
    info->nErrCode = OpenError(errno, host);
    return HFILE_ERROR;
  }
  if ((style & OF_CREATE) && access(host.c_str(), F_OK) == 0 && !IsWritable(host)) {
    info->nErrCode = ERROR_ACCESS_DENIED;  // a read-only file is never emptied, not even by root
    return HFILE_ERROR;
  }
  int flags = (style & OF_CREATE) ? (O_RDWR | O_CREAT | O_TRUNC) : OpenFlags(style);
  // An existence test needs no write access, so without OF_CREATE it opens for reading whatever
  // the style asks for.
  if (style & OF_EXIST) flags = (style & OF_CREATE) ? flags : O_RDONLY;
  int fd;
  do {
    fd = open(host.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    info->nErrCode = OpenError(errno, host);
    return HFILE_ERROR;
  }
  struct stat st;
  // open succeeds on a folder in read mode, so folders have to be turned away here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    info->nErrCode = ERROR_ACCESS_DENIED;
    return HFILE_ERROR;
  }
  DosDateTime(st.st_mtime, info->reserved);
  if ((style & OF_REOPEN) && (style & OF_VERIFY) && std::memcmp(verify, info->reserved, 4) != 0) {
    close(fd);
    info->nErrCode = ERROR_FILE_NOT_FOUND;
    return HFILE_ERROR;
  }
  Fresh(fd);
  // With OF_EXIST the returned number only says that the file was found; it is closed already and
  // must not be used as a handle.
  if (style & OF_EXIST) close(fd);
  return fd;
}

HFILE _lopen(LPCSTR path, int mode) {
  std::string host = HostPath(path ? path : "");
  if (host.empty()) return HFILE_ERROR;
  int fd;
  do {
    fd = open(host.c_str(), OpenFlags(static_cast<UINT>(mode)) | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return HFILE_ERROR;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file to read
    close(fd);
    return HFILE_ERROR;
  }
  return Fresh(fd);
}

HFILE _lcreat(LPCSTR path, int attribute) {
  std::string host = HostPath(path ? path : "");
  if (host.empty()) return HFILE_ERROR;
  mode_t mode = (attribute & 1) ? 0444 : 0666;  // 1 = read-only; hidden and system mean nothing here
  // Checked before open, because O_TRUNC would empty the file at once.
  if (access(host.c_str(), F_OK) == 0 && !IsWritable(host)) return HFILE_ERROR;
  int fd;
  do {
    fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? HFILE_ERROR : Fresh(fd);
}

LONG _hread(HFILE file, LPVOID buffer, LONG count) {
  if (count < 0 || (!buffer && count)) return HFILE_ERROR;
  auto* p = static_cast<char*>(buffer);
  if (static_cast<size_t>(count) < ReadAhead::kSmall) {
    long n = Reads().Read(file, p, static_cast<size_t>(count));
    return n < 0 ? HFILE_ERROR : static_cast<LONG>(n);
  }
  // A large read goes straight to the descriptor, so its offset must first return to the caller's
  // position or the buffered bytes would be skipped.
  if (!Reads().Settle(file)) return HFILE_ERROR;
  LONG done = 0;
  while (done < count) {
    ssize_t n = read(file, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // An error after some bytes have arrived returns their number; HFILE_ERROR means that none
    // were read.
    if (n < 0) return done ? done : HFILE_ERROR;
    if (n == 0) break;
    done += static_cast<LONG>(n);
  }
  return done;
}

LONG _hwrite(HFILE file, LPCSTR buffer, LONG count) {
  if (count < 0 || (!buffer && count)) return HFILE_ERROR;
  if (!Reads().Settle(file)) return HFILE_ERROR;
  if (count == 0) {
    // Writing nothing cuts the file at the current position.
    off_t pos = lseek(file, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file, pos) != 0) return HFILE_ERROR;
    return 0;
  }
  LONG done = 0;
  while (done < count) {
    ssize_t n = write(file, buffer + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done ? done : HFILE_ERROR;
    done += static_cast<LONG>(n);
  }
  return done;
}

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  // The limit keeps the count from turning negative as a LONG.
  if (count > 0x7FFFFFFFu) return static_cast<UINT>(HFILE_ERROR);
  return static_cast<UINT>(_hread(file, buffer, static_cast<LONG>(count)));
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  if (count > 0x7FFFFFFFu) return static_cast<UINT>(HFILE_ERROR);
  return static_cast<UINT>(_hwrite(file, buffer, static_cast<LONG>(count)));
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  if (origin < 0 || origin > 2) return HFILE_ERROR;
  // Needed above all for origin 1. After 10 bytes read out of a 4096-byte fill, a move by 5 must
  // reach 15; without settling it would start from 4096.
  if (!Reads().Settle(file)) return HFILE_ERROR;
  off_t pos = lseek(file, offset, whence);
  if (pos < 0 || pos > 0x7FFFFFFF) return HFILE_ERROR;
  return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) {
  // Done before close, since the number can be handed out again as soon as it is free.
  Reads().Forget(file);
  return close(file) == 0 ? 0 : HFILE_ERROR;
}

// Writes the Windows path into tempFile and returns the number used in it, or 0 on failure. A
// non-zero unique only builds the name, without creating the file or looking whether it exists.
UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFile) {
  if (!tempFile) return 0;
  std::string folder;
  if (drive & TF_FORCEDRIVE) {
    char letter = AnsiUpperChar(static_cast<char>(drive & 0x7F));
    std::string cwd = CurrentFolder();
    std::vector<std::string> rest;
    // A forced drive means its current folder if that is the drive in use, otherwise its root.
    if (DriveOf(cwd, &rest) == letter) folder = WindowsPath(cwd);
    else if (!detail::DriveRoot(letter).empty()) folder = std::string(1, letter) + ":\\";
  } else {
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp) temp = std::getenv("TMP");
    if (!temp || !*temp) temp = std::getenv("TMPDIR");
    folder = WindowsPath(temp && *temp ? temp : "/tmp");
    if (folder.empty()) folder = WindowsPath(CurrentFolder());
  }
  if (folder.empty()) return 0;
  if (folder.back() != '\\') folder += '\\';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto nameFor = [&](unsigned n) {
    char hex[8];
    // Four hexadecimal digits: folder C:\TMP, prefix abc and number 26 give C:\TMP\~abc001A.TMP.
    wsprintf(hex, "%04X", n & 0xFFFF);
    return folder + "~" + pre + hex + ".TMP";
  };
  if (unique) {
    std::string name = nameFor(unique);
    std::memcpy(tempFile, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  unsigned start = static_cast<unsigned>((getpid() * 2654435761u) ^ static_cast<unsigned>(time(nullptr)));
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    // Runs through 1 to 0xFFFF and leaves out 0, which would read as failure to the caller.
    unsigned n = (start + i) % 0xFFFF + 1;
    std::string name = nameFor(n);
    std::string host = HostPath(name);
    if (host.empty()) return 0;
    // O_EXCL makes the test and the creation one step, so two programs cannot both get the same
    // name. The empty file stays behind to hold it.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      std::memcpy(tempFile, name.c_str(), name.size() + 1);
      return n;
    }
    // Only a name already taken is worth another try; other errors would repeat for the next
    // number.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

BYTE GetTempDrive(char drive) {
  char buf[160];
  // Passing 1 as the number builds a name without creating a file; its first character is the
  // drive letter.
  if (!GetTempFileName(0, "", 1, buf)) return 'C';
  return static_cast<BYTE>(buf[0]);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  // The configuration folder plays the part of the Windows folder, and asking for it also creates
  // it if missing.
  std::string folder = WindowsPath(ConfigFolder());
  if (folder.empty()) return 0;
  return CopyOut(folder, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
  std::string folder = WindowsPath(LibraryFolder());
  if (folder.empty()) return 0;
  return CopyOut(folder, buffer, size);
}

UINT GetDriveType(int drive) {
  // Drives count from 0 for A. A letter whose root is unset or is not an existing folder gives 0,
  // like a number out of range.
  if (drive < 0 || drive >= 26) return 0;
  std::string root = detail::DriveRoot(static_cast<char>('A' + drive));
  struct stat st;
  if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return DRIVE_FIXED;
}

}  // extern "C"
