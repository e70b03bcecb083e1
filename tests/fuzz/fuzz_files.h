// Where a fuzz target puts the files it reads: a folder of the process's own, so that runs
// side by side share no file, removed with everything in it when the process ends, so that
// no run leaves its inputs behind.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace orvek_fuzz {

inline std::string& FolderSlot() {
  static std::string folder;
  return folder;
}

// The process's folder, named after `target` and made on the first call.
inline const std::string& ProcessFolder(const char* target) {
  std::string& folder = FolderSlot();
  if (folder.empty()) {
    folder = (std::filesystem::temp_directory_path() / (std::string(target) + "." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FolderSlot(), ignored);
    });
  }
  return folder;
}

// Writes the input to `path`; a target that cannot write its input would test nothing.
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

}  // namespace orvek_fuzz
