// libFuzzer target: any bytes as an INI file, read every way and rewritten.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"

// Writes the input to FUZZ.INI in a folder set up once per process, drops cached profile data left
// by the previous input, walks every listed section and key, then adds a key and deletes the first
// section.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    const std::string& d = orvek_fuzz::ProcessFolder("kernel_profile_fuzz");
    setenv("ORVEK_CONFIG_HOME", d.c_str(), 1);
    return d;
  }();
  orvek_fuzz::WriteFile(dir + "/FUZZ.INI", data, size);
  win::FlushProfileCache();
  char sections[4096], keys[4096], value[256];
  GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, "FUZZ.INI");
  for (const char* s = sections; *s; s += std::string(s).size() + 1) {
    GetPrivateProfileString(s, nullptr, "", keys, sizeof keys, "FUZZ.INI");
    for (const char* k = keys; *k; k += std::string(k).size() + 1) {
      // Size 5 leaves room for four characters and the terminator, so longer values take the
      // truncating path.
      GetPrivateProfileString(s, k, "", value, 5, "FUZZ.INI");
      GetPrivateProfileInt(s, k, 0, "FUZZ.INI");
    }
  }
  WritePrivateProfileString("Fuzz", "Key", "Value", "FUZZ.INI");
  if (sections[0]) WritePrivateProfileString(sections, nullptr, nullptr, "FUZZ.INI");
  return 0;
}
