// Writes small scripts into the test's scratch folder and compiles them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/rc/rc_compiler.h"

namespace rctest {

// Gives every test its own folder and carries script text through it: Write stores the text,
// CompileText compiles it as test.rc, and Find picks a resource from the result. Expect builds the
// expected bytes, while BlockStrings goes the other way and splits a compiled string block into
// texts. The folder depends on the running test, so paths agree within one test but not between
// tests.
inline std::filesystem::path Scratch() {
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  // The slash binds tighter than the conditional, so "rc_test" is added to the system's folder but
  // not to ORVEK_TEST_TMP.
  std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path() / "rc_test";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info) dir /= std::string(info->test_suite_name()) + "." + info->name();
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string Write(const std::string& name, const std::string& text) {
  auto path = Scratch() / name;
  // Lets a name carry a folder, such as sub/raw.bin.
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned. Binary mode keeps line ends and bytes as given.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

inline std::vector<rc::Resource> CompileText(const std::string& script) {
  return rc::Compile(Write("test.rc", script), {}).resources;
}

// The result points into `all`, so the vector must outlive it. Types are matched by number; a
// named type needs its own search.
inline const rc::Resource* Find(const std::vector<rc::Resource>& all, uint16_t type,
                                const rc::ResourceKey& name) {
  for (const auto& r : all)
    if (r.type == rc::ResourceKey::Id(type) && r.name == name) return &r;
  return nullptr;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  return std::vector<uint8_t>(b.begin(), b.end());
}

// The 16 texts of a string block.
inline std::vector<std::string> BlockStrings(const std::vector<uint8_t>& b) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i + 2 <= b.size()) {
    // A little-endian count comes before each text: bytes 2C 01 mean 300 characters. No zero
    // follows the text.
    size_t n = b[i] | b[i + 1] << 8;
    out.emplace_back(b.begin() + i + 2, b.begin() + i + 2 + n);
    i += 2 + n;
  }
  return out;
}

// Little-endian pieces for building expected templates.
struct Expect {
  std::vector<uint8_t> b;
  // Each call returns the object itself, so a chain appends its bytes from left to right.
  Expect& Byte(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
  Expect& Word(uint32_t v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
  Expect& Dword(uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
  // Adds the closing zero, so an empty text is one zero byte.
  Expect& Sz(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return Byte(0);
  }
};

}  // namespace rctest
