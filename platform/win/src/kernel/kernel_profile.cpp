// INI files: the profile (WIN.INI) and private-profile calls over one cache.
//
// A file is kept as its lines (comments, blank lines and unknown lines survive a
// rewrite), grouped into sections. The cache entry of a file is read again whenever the
// file's identity, size or time on disk changed, so edits by other programs are seen.
// A write changes a copy, writes it to a temporary file beside the INI file, renames it
// over the file, and only then becomes the cached state: a failed write loses nothing
// and is answered FALSE.
//
// Section and key names compare without regard to case (Windows-1252); the first of
// duplicate sections or keys is the one read; values lose surrounding blanks and one pair
// of enclosing quotes. A UTF-8 byte order mark is passed over (and written back).
//
// Only a regular file of at most kMaxProfileBytes is read: a FIFO would block the start,
// a device would never end. Such a file, or one that cannot be read, reads as empty,
// refuses every write (it would otherwise be replaced by what little was read) and has
// its problem told by ProfileFileProblem.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

struct Line {
  std::string raw;
  bool isKey = false;
  std::string key, value;  // trimmed
};

struct Section {
  bool hasHeader = false;  // false only for the lines before the first section
  std::string name;
  std::vector<Line> lines;
};

struct IniFile {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  bool crlf = true;
  bool bom = false;
  std::string problem;  // why the file was not read; empty when it was
  std::vector<Section> sections;
};

constexpr off_t kMaxProfileBytes = 1 << 20;
const char kBom[] = "\xEF\xBB\xBF";

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

Line ParseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  std::string t = Trim(line.raw);
  if (t.empty() || t[0] == ';') return line;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return line;
  line.isKey = true;
  line.key = Trim(std::string_view(t).substr(0, eq));
  line.value = Trim(std::string_view(t).substr(eq + 1));
  return line;
}

void Parse(const std::string& text, IniFile& file) {
  file.sections.clear();
  file.sections.push_back({});
  file.crlf = text.empty() || text.find("\r\n") != std::string::npos;
  file.bom = text.compare(0, 3, kBom) == 0;
  size_t pos = file.bom ? 3 : 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    pos = end + 1;
    std::string t = Trim(raw);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      Section s;
      s.hasHeader = true;
      s.name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
      s.lines.push_back({raw});
      file.sections.push_back(std::move(s));
      continue;
    }
    file.sections.back().lines.push_back(ParseLine(std::move(raw)));
  }
}

std::string Serialise(const IniFile& file) {
  std::string out = file.bom ? kBom : "";
  const char* eol = file.crlf ? "\r\n" : "\n";
  for (const auto& s : file.sections)
    for (const auto& l : s.lines) {
      out += l.raw;
      out += eol;
    }
  return out;
}

Section* FindSection(IniFile& f, std::string_view name) {
  for (auto& s : f.sections)
    if (s.hasHeader && detail::SameName(s.name, name)) return &s;
  return nullptr;
}

Line* FindKey(Section& s, std::string_view key) {
  for (auto& l : s.lines)
    if (l.isKey && detail::SameName(l.key, key)) return &l;
  return nullptr;
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

class ProfileCache {
 public:
  std::recursive_mutex mutex;

  // The current state of a file (read again if it changed on disk).
  IniFile& Get(const std::string& path) {
    IniFile& f = files_[path];
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (f.known && f.size == -1) return f;
      f = IniFile{};
      f.known = true;
      f.sections.push_back({});
      return f;
    }
    if (f.known && f.size == st.st_size && f.dev == st.st_dev && f.ino == st.st_ino &&
        f.mtime.tv_sec == st.st_mtim.tv_sec && f.mtime.tv_nsec == st.st_mtim.tv_nsec)
      return f;
    std::string text, problem = Read(path, st, text);
    Parse(problem.empty() ? text : std::string(), f);
    f.problem = problem;
    Remember(f, st);
    return f;
  }

  // Writes `next` as the file's new content; the cache takes it only when written.
  bool Store(const std::string& path, IniFile next) {
    if (!next.problem.empty()) return false;
    std::string text = Serialise(next);
    if (!ReplaceFileContents(path, text)) return false;
    struct stat st;
    IniFile& f = files_[path];
    f = std::move(next);
    if (stat(path.c_str(), &st) == 0) Remember(f, st);
    return true;
  }

  void Flush() { files_.clear(); }

 private:
  // The whole file into `text`, or why it was not read.
  static std::string Read(const std::string& path, const struct stat& st, std::string& text) {
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (st.st_size > kMaxProfileBytes) return "is larger than " + std::to_string(kMaxProfileBytes >> 10) + " KB";
    // Non-blocking, so that a FIFO put in its place after the stat cannot hang the read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string("cannot be read: ") + strerror(errno);
    struct stat now;
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
      close(fd);
      return "is not a regular file";
    }
    char buf[65536];
    std::string problem;
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::string("cannot be read: ") + strerror(errno);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
      if (static_cast<off_t>(text.size()) > kMaxProfileBytes) {
        problem = "is larger than " + std::to_string(kMaxProfileBytes >> 10) + " KB";
        break;
      }
    }
    close(fd);
    return problem;
  }

  static void Remember(IniFile& f, const struct stat& st) {
    f.known = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
  }

  std::map<std::string, IniFile> files_;
};

ProfileCache& Cache() {
  static auto* cache = new ProfileCache;
  return *cache;
}

// The whole list (names each followed by NUL, then one more NUL) cut to the buffer as
// Windows does: a list that does not fit ends in two NULs and answers size - 2.
int CopyList(const std::vector<std::string>& names, LPSTR buffer, int size) {
  std::string list;
  for (const auto& n : names) {
    list += n;
    list += '\0';
  }
  list += '\0';
  if (names.empty()) list += '\0';  // an empty list is two NULs
  if (static_cast<int>(list.size()) <= size) {
    std::memcpy(buffer, list.data(), list.size());
    return names.empty() ? 0 : static_cast<int>(list.size()) - 1;
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, list.data(), static_cast<size_t>(size - 2));
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

int CopyText(const std::string& text, LPSTR buffer, int size) {
  int n = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

bool HasLineBreak(LPCSTR s) { return s && std::strpbrk(s, "\r\n"); }

int ReadString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size,
               LPCSTR file) {
  if (!buffer || size <= 0) return 0;
  std::string path = detail::ProfileHostPath(file);
  std::lock_guard lock(Cache().mutex);
  IniFile& f = Cache().Get(path);
  if (!section) {
    std::vector<std::string> names;
    for (const auto& s : f.sections)
      if (s.hasHeader) names.push_back(s.name);
    return CopyList(names, buffer, size);
  }
  Section* s = FindSection(f, section);
  if (!key) {
    std::vector<std::string> names;
    if (s)
      for (const auto& l : s->lines)
        if (l.isKey) names.push_back(l.key);
    return CopyList(names, buffer, size);
  }
  if (Line* l = s ? FindKey(*s, key) : nullptr) return CopyText(Unquote(l->value), buffer, size);
  std::string def = defaultText ? defaultText : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  return CopyText(def, buffer, size);
}

UINT ReadInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  std::string path = detail::ProfileHostPath(file);
  std::lock_guard lock(Cache().mutex);
  IniFile& f = Cache().Get(path);
  Section* s = FindSection(f, section);
  Line* l = s ? FindKey(*s, key) : nullptr;
  if (!l) return static_cast<UINT>(defaultValue);
  std::string v = Unquote(l->value);
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = i < v.size() && v[i] == '-';
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    if (n > UINT_MAX) n = UINT_MAX;
  }
  return static_cast<UINT>(negative ? -n : n);
}

BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!section) {
    if (!key && !value) {
      std::lock_guard lock(Cache().mutex);
      Cache().Flush();
    }
    return FALSE;
  }
  // A line break would make the text more lines than the one asked for.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return FALSE;
  std::string path = detail::ProfileHostPath(file);
  if (path.empty()) return FALSE;
  std::lock_guard lock(Cache().mutex);
  IniFile next = Cache().Get(path);
  if (!key) {
    size_t before = next.sections.size();
    std::erase_if(next.sections, [&](const Section& s) { return s.hasHeader && detail::SameName(s.name, section); });
    if (next.sections.size() == before) return TRUE;
    return Cache().Store(path, std::move(next));
  }
  Section* s = FindSection(next, section);
  if (!value) {
    if (!s) return TRUE;
    size_t before = s->lines.size();
    std::erase_if(s->lines, [&](const Line& l) { return l.isKey && detail::SameName(l.key, key); });
    if (s->lines.size() == before) return TRUE;
    return Cache().Store(path, std::move(next));
  }
  std::string k = Trim(key), v = Trim(value);
  if (!s) {
    Section fresh;
    fresh.hasHeader = true;
    fresh.name = Trim(section);
    bool empty = true;
    for (const auto& sec : next.sections)
      if (!sec.lines.empty()) empty = false;
    if (!empty) {
      const Section& last = next.sections.back();
      if (!last.lines.empty() && !Trim(last.lines.back().raw).empty())
        next.sections.back().lines.push_back({""});
    }
    fresh.lines.push_back({"[" + fresh.name + "]"});
    next.sections.push_back(std::move(fresh));
    s = &next.sections.back();
  }
  if (Line* l = FindKey(*s, key)) {
    if (l->value == v && Unquote(l->value) == Unquote(v)) return TRUE;
    l->value = v;
    l->raw = l->key + "=" + v;
  } else {
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it is.
    size_t at = s->lines.size();
    while (at > 1 && Trim(s->lines[at - 1].raw).empty()) --at;
    Line line;
    line.isKey = true;
    line.key = k;
    line.value = v;
    line.raw = k + "=" + v;
    s->lines.insert(s->lines.begin() + static_cast<long>(at), std::move(line));
  }
  return Cache().Store(path, std::move(next));
}

// The section's keys replaced by "key=value" texts (each ended by NUL, the list by one
// more) in one store of the file: nobody reading the file sees half of them.
BOOL WriteSection(LPCSTR section, LPCSTR entries, LPCSTR file) {
  if (!section || !entries || HasLineBreak(section)) return FALSE;
  std::vector<Line> lines;
  for (LPCSTR e = entries; *e; e += std::strlen(e) + 1) {
    if (HasLineBreak(e)) return FALSE;
    Line line = ParseLine(e);
    if (!line.isKey) return FALSE;
    line.raw = line.key + "=" + line.value;
    lines.push_back(std::move(line));
  }
  std::string path = detail::ProfileHostPath(file);
  if (path.empty()) return FALSE;
  std::lock_guard lock(Cache().mutex);
  IniFile next = Cache().Get(path);
  Section* s = FindSection(next, section);
  if (!s) {
    Section fresh;
    fresh.hasHeader = true;
    fresh.name = Trim(section);
    if (!next.sections.empty() && !next.sections.back().lines.empty() &&
        !Trim(next.sections.back().lines.back().raw).empty())
      next.sections.back().lines.push_back({""});
    fresh.lines.push_back({"[" + fresh.name + "]"});
    next.sections.push_back(std::move(fresh));
    s = &next.sections.back();
  }
  // The header stays, and the blank lines that part it from the next section.
  size_t trailing = s->lines.size();
  while (trailing > 1 && Trim(s->lines[trailing - 1].raw).empty()) --trailing;
  std::vector<Line> kept{s->lines.front()};
  kept.insert(kept.end(), lines.begin(), lines.end());
  kept.insert(kept.end(), s->lines.begin() + static_cast<long>(trailing), s->lines.end());
  s->lines = std::move(kept);
  return Cache().Store(path, std::move(next));
}

}  // namespace

void FlushProfileCache() {
  std::lock_guard lock(Cache().mutex);
  Cache().Flush();
}

namespace detail {

// The file as the caller names it (links not followed).
std::string ProfileNamedPath(LPCSTR file) {
  std::string name = file && *file ? file : "WIN.INI";
  if (name.find_first_of("\\/:") == std::string::npos) return MatchInFolder(ConfigFolder(), Utf8FromAnsi(name));
  return HostPath(name);
}

std::string ProfileHostPath(LPCSTR file) {  // (declared in kernel_internal.h)
  std::string path = ProfileNamedPath(file);
  if (path.empty()) return path;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return real;
  return path;
}

}  // namespace detail

bool ReadProfileValue(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value) {
  if (!section || !key) return false;
  std::string path = detail::ProfileHostPath(file);
  std::lock_guard lock(Cache().mutex);
  IniFile& f = Cache().Get(path);
  Section* s = FindSection(f, section);
  Line* l = s ? FindKey(*s, key) : nullptr;
  if (!l) return false;
  if (value) *value = Unquote(l->value);
  return true;
}

std::string ProfileFileProblem(LPCSTR file) {
  std::string path = detail::ProfileHostPath(file);
  std::lock_guard lock(Cache().mutex);
  const IniFile& f = Cache().Get(path);
  return f.problem.empty() ? std::string() : AnsiFromUtf8(detail::ProfileNamedPath(file)) + " " + f.problem;
}

}  // namespace win

using namespace win;

extern "C" {

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size) {
  return ReadString(section, key, defaultText, buffer, size, nullptr);
}
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue) {
  return ReadInt(section, key, defaultValue, nullptr);
}
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WriteString(section, key, value, nullptr);
}
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                            int size, LPCSTR file) {
  return ReadString(section, key, defaultText, buffer, size, file);
}
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file) {
  return ReadInt(section, key, defaultValue, file);
}
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return WriteString(section, key, value, file);
}
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR entries, LPCSTR file) {
  return WriteSection(section, entries, file);
}

}  // extern "C"
