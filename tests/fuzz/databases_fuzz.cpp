// Feeds arbitrary bytes to the registered-databases list as the kernel's INI file and as
// the private logins file: every database it names resolves or is refused, and a stored
// login comes out within the callers' buffers.
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/db/databases.h"
#include "platform/win/win_kernel.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string g_folder;

// The keys of a section, as the databases dialog lists them.
std::vector<std::string> Keys(const char* section) {
  std::vector<char> list(8192);
  DWORD n = GetPrivateProfileString(section, nullptr, "", list.data(), static_cast<int>(list.size()), "ORVEK.INI");
  std::vector<std::string> keys;
  for (DWORD at = 0; at < n && list[at] && keys.size() < 16; at += static_cast<DWORD>(std::strlen(&list[at])) + 1)
    keys.emplace_back(&list[at]);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = orvek_fuzz::ProcessFolder("databases_fuzz");
  setenv("ORVEK_CONFIG_HOME", g_folder.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  setenv("ORVEK_SAMPLES_DIR", g_folder.c_str(), 1);
  DBSERRORTOGGLE(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvek_fuzz::WriteFile(g_folder + "/ORVEK.INI", data, size);
  orvek_fuzz::WriteFile(g_folder + "/logins", data, size);
  chmod((g_folder + "/logins").c_str(), 0600);
  win::FlushProfileCache();
  appkrn::db::SqliteSettings();
  std::vector<std::string> names = Keys("Databases");
  for (const std::string& k : Keys("Logins")) names.push_back(k);
  names.push_back("DEMO");
  for (const std::string& name : names) {
    appkrn::db::DatabaseTarget t = appkrn::db::ResolveDatabase(name);
    if (t.server_type && t.where.empty()) std::abort();
    bool installed = DBCNISDATABASEINSTALLED(name.c_str());
    if (installed != (t.server_type != 0) || (DBCNISLOCALDATABASE(name.c_str()) && !installed)) std::abort();
    char user[65], password[65];
    std::memset(user, 'u', sizeof user);
    std::memset(password, 'p', sizeof password);
    if (DBCNGETUSERANDPASSWORD(name.c_str(), user, password) &&
        (strnlen(user, sizeof user) == sizeof user || strnlen(password, sizeof password) == sizeof password))
      std::abort();
  }
  return 0;
}
