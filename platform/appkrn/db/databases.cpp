// Registered databases and stored logins; see databases.h.
#include "platform/appkrn/db/databases.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/appkrn/db/engine.h"
#include "platform/appkrn/db/sql_text.h"
#include "platform/win/win_kernel.h"

// After the window layer's headers, so that glib keeps their TRUE and FALSE.
#ifdef ORVEK_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace appkrn::db {
namespace {

const char kIniName[] = "ORVEK.INI";
const char kSection[] = "Databases";
// Maps each database name to its user only; the password goes to the keyring or to the "Passwords"
// section of the logins file.
const char kLoginSection[] = "Logins";

bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// Trailing CR goes too, so a file with CRLF line ends parses the same: getline takes only the LF.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// A file that cannot be opened gives no lines, so IniGet finds nothing in it and IniSet starts
// from an empty file.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// A key of an INI section, with the Windows rules: names without regard to case.
bool IniGet(const std::string& path, const char* section, const std::string& key, std::string& value) {
  // True while the lines read belong to the wanted section. A section that appears twice is
  // searched in both places, and the first matching key wins.
  bool in = false;
  for (std::string l : ReadLines(path)) {
    l = Trim(l);
    if (!l.empty() && l[0] == '[') {
      size_t e = l.find(']');
      in = e != std::string::npos && SameName(Trim(l.substr(1, e - 1)), section);
      continue;
    }
    // Split at the first '=' only, so a value may hold more of them: "X=postgres:host=a" gives key
    // X and value "postgres:host=a".
    size_t eq = l.find('=');
    if (in && eq != std::string::npos && SameName(Trim(l.substr(0, eq)), key)) {
      value = Trim(l.substr(eq + 1));
      return true;
    }
  }
  return false;
}

// The logins file is the only one written here: private to its owner.
bool IniSet(const std::string& path, const char* section, const std::string& key, const std::string& value) {
  // Copies the file line by line and changes one entry: an existing key is replaced where it
  // stands, and a new one goes at the end of its section. Other lines are written back as read,
  // untrimmed, so comments and spacing survive.
  std::vector<std::string> lines = ReadLines(path);
  std::ostringstream out;
  bool in = false, done = false, seen = false;
  for (const std::string& raw : lines) {
    std::string l = Trim(raw);
    if (!l.empty() && l[0] == '[') {
      // The wanted section ends here without the key, so the entry must go out before the next
      // header is written, or it would land in the wrong section.
      if (in && !done) {
        out << key << '=' << value << '\n';
        done = true;
      }
      size_t e = l.find(']');
      in = e != std::string::npos && SameName(Trim(l.substr(1, e - 1)), section);
      seen |= in;
    } else if (in && !done) {
      size_t eq = l.find('=');
      if (eq != std::string::npos && SameName(Trim(l.substr(0, eq)), key)) {
        out << key << '=' << value << '\n';
        done = true;
        continue;
      }
    }
    out << raw << '\n';
  }
  // Still not written means the section is either the last one in the file, where the entry simply
  // follows, or absent, in which case its header is needed first.
  if (!done) {
    if (!seen) out << '[' << section << "]\n";
    out << key << '=' << value << '\n';
  }
  return win::ReplaceFileContents(path, out.str(), nullptr, /*secret=*/true);
}

// The kernel's INI file (found in the configuration folder by its relative name).
bool KernelIniGet(const char* section, const std::string& key, std::string& value) {
  // The whole value: a long connection string or path is never cut to a buffer.
  return win::ReadProfileValue(section, key.c_str(), kIniName, &value);
}
bool KernelIniSet(const char* section, const std::string& key, const std::string& value) {
  return WritePrivateProfileString(section, key.c_str(), value.c_str(), kIniName) != FALSE;
}
std::string LoginFile() { return ConfigFolder() + "/logins"; }

#ifdef ORVEK_HAVE_LIBSECRET
const SecretSchema* LoginSchema() {
  // The attribute names must match those passed in StoreLogin and LoadLogin. Static because the
  // returned pointer outlives the call.
  static const SecretSchema schema = {"org.orvek.DatabaseLogin", SECRET_SCHEMA_NONE,
                                      {{"database", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}
#endif

// A keyring is used only when a session bus runs (and tests can turn it off).
[[maybe_unused]] bool KeyringAvailable() {
#ifdef ORVEK_HAVE_LIBSECRET
  return getenv("DBUS_SESSION_BUS_ADDRESS") && !getenv("ORVEK_NO_KEYRING");
#else
  return false;
#endif
}

}  // namespace

std::string ConfigFolder() { return win::ConfigFolder(); }

// Settings that are missing or unusable leave the defaults of SqliteOptions in place.
SqliteOptions SqliteSettings() {
  SqliteOptions o;
  std::string v;
  if (KernelIniGet("SQLite", "JournalMode", v)) o.wal = SameName(Trim(v), "WAL");
  if (KernelIniGet("SQLite", "BusyTimeout", v)) {
    char* end = nullptr;
    long ms = strtol(v.c_str(), &end, 10);
    // end == v.c_str() means no digits were read. "5000" gives 5000, "abc" and "-1" are ignored,
    // and 700000 is capped at 600000 (ten minutes), which also keeps the cast to int in range.
    if (end != v.c_str() && ms >= 0) o.busyTimeoutMs = static_cast<int>(std::min(ms, 600000L));
  }
  return o;
}

std::string SamplesFolder() {
  if (const char* s = getenv("ORVEK_SAMPLES_DIR")) return s;
  // Beside the libraries: <prefix>/lib/libappkrn.so -> <prefix>/samples.
  Dl_info info;
  // The function's own address makes dladdr name the module this code was loaded from, wherever it
  // is installed. The relative "samples" below is the last resort.
  if (dladdr(reinterpret_cast<void*>(&SamplesFolder), &info) && info.dli_fname) {
    std::filesystem::path p = std::filesystem::path(info.dli_fname).parent_path().parent_path() / "samples";
    return p.string();
  }
  return "samples";
}

// Returns server_type 0 for anything it cannot parse. On success the part after the colon is never
// empty, which ResolveDatabase relies on when it looks at where[0].
DatabaseTarget ParseDefinition(const std::string& def) {
  DatabaseTarget t;
  // Only the first colon separates the kind, so "sqlite:file:a.db" keeps "file:a.db" as its path.
  size_t colon = def.find(':');
  if (colon == std::string::npos) return t;
  std::string kind = Upper(Trim(def.substr(0, colon)));
  std::string rest = Trim(def.substr(colon + 1));
  if (rest.empty()) return t;
  if (kind == "SQLITE") t.server_type = kServerSqlite;
  else if (kind == "POSTGRES" || kind == "POSTGRESQL") t.server_type = kServerPostgres;
  else return t;
  t.where = rest;
  return t;
}

// A registered entry goes before the built-in DEMO, even when its definition does not parse: the
// result is then server_type 0, not the sample file.
DatabaseTarget ResolveDatabase(const std::string& name) {
  std::string def;
  if (KernelIniGet(kSection, name, def)) {
    DatabaseTarget t = ParseDefinition(def);
    // A relative file is where the INI file that names it is, wherever the program started.
    if (t.server_type == kServerSqlite && t.where[0] != '/' && t.where != ":memory:" && t.where.rfind("file:", 0) != 0)
      t.where = ConfigFolder() + "/" + t.where;
    return t;
  }
  if (SameName(name, "DEMO")) return {kServerSqlite, SamplesFolder() + "/demo.sqlite"};
  return {};
}

bool RegisterDatabase(const std::string& name, const std::string& def) {
  // Characters that would break the NAME=definition line or look like a section header are refused
  // in the name. The definition may contain '=' and brackets, but no line breaks.
  if (name.empty() || name.find_first_of("=[]\n\r") != std::string::npos || !ParseDefinition(def).server_type ||
      def.find_first_of("\n\r") != std::string::npos)
    return false;
  return KernelIniSet(kSection, name, def);
}

// The user is written first, and a failure there stops before any password is stored. An empty
// user is accepted, but LoadLogin reads it back as no login.
bool StoreLogin(const std::string& database, const std::string& user, const std::string& password) {
  if (database.empty() || user.find_first_of("\n\r\t=") != std::string::npos ||
      password.find_first_of("\n\r") != std::string::npos)
    return false;
  if (!KernelIniSet(kLoginSection, database, user)) return false;
#ifdef ORVEK_HAVE_LIBSECRET
  if (KeyringAvailable()) {
    GError* e = nullptr;
    // The database name is stored in upper case because keyring attributes match exactly, while
    // database names are compared without regard to case. LoadLogin must build the same
    // attributes.
    gboolean ok = secret_password_store_sync(LoginSchema(), SECRET_COLLECTION_DEFAULT, ("Orvek database " + database).c_str(),
                                             password.c_str(), nullptr, &e, "database", Upper(database).c_str(),
                                             "user", user.c_str(), nullptr);
    // The error text is dropped: any keyring failure falls through to the logins file.
    if (e) g_error_free(e);
    if (ok) return true;
  }
#endif
  return IniSet(LoginFile(), "Passwords", Upper(database), password);
}

// True means a user was found; the password may still be empty, when neither store has one. The
// caller's old password is cleared so that it cannot pass for the stored one.
bool LoadLogin(const std::string& database, std::string& user, std::string& password) {
  if (!KernelIniGet(kLoginSection, database, user) || user.empty()) return false;
  password.clear();
#ifdef ORVEK_HAVE_LIBSECRET
  if (KeyringAvailable()) {
    GError* e = nullptr;
    gchar* p = secret_password_lookup_sync(LoginSchema(), nullptr, &e, "database", Upper(database).c_str(), "user",
                                           user.c_str(), nullptr);
    if (e) g_error_free(e);
    // Null means a failed lookup or no such item. Either way the logins file is tried next, since
    // StoreLogin may have fallen back to it.
    if (p) {
      password = p;
      secret_password_free(p);
      return true;
    }
  }
#endif
  // The mask 077 covers all group and other bits: mode 0600 gives 0 and the file is read, 0640
  // gives 040 and it is passed over, leaving the password empty.
  struct stat st;
  // A password file others can read is not trusted (as libpq treats .pgpass).
  if (stat(LoginFile().c_str(), &st) == 0 && (st.st_mode & 077) == 0) IniGet(LoginFile(), "Passwords", Upper(database), password);
  return true;
}

std::string Utf8FromAnsi(std::string_view ansi) { return win::Utf8FromAnsi(ansi); }
std::string AnsiFromUtf8(std::string_view utf8) { return win::AnsiFromUtf8(utf8); }

}  // namespace appkrn::db
