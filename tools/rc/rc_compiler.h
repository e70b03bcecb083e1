// The resource compiler's model: a script compiles into a list of resources, each
// a type, a name and the bytes of its Windows 3.x binary form (see README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rc/rc_preprocessor.h"

namespace rc {

// Standard resource types.
enum : uint16_t {
  kRtCursor = 1,
  kRtBitmap = 2,
  kRtIcon = 3,
  kRtMenu = 4,
  kRtDialog = 5,
  kRtString = 6,
  kRtAccelerator = 9,
  kRtRcdata = 10,
};

// A resource type or name: a number, or an upper-cased Windows-1252 name.
struct ResourceKey {
  bool isName = false;
  uint16_t id = 0;
  std::string name;

  static ResourceKey Id(uint16_t id) { return {false, id, {}}; }
  static ResourceKey Name(std::string name) { return {true, 0, std::move(name)}; }
  bool operator==(const ResourceKey& o) const {
    return isName == o.isName && (isName ? name == o.name : id == o.id);
  }
  std::string Describe() const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::vector<uint8_t> data;
  Location where;
};

struct CompileResult {
  std::vector<Resource> resources;
  std::vector<std::string> dependencies;  // the script, its headers and resource files
};

// Compiles a script. Throws Error (file:line: message) on the first fault.
CompileResult Compile(const std::string& scriptPath, const std::vector<std::string>& includeDirs,
                      const std::vector<std::pair<std::string, std::string>>& defines = {});

// The embedded form of a resource list (the module blob) and the C++ source that
// carries it into a module.
std::vector<uint8_t> BuildBlob(const std::vector<Resource>& resources);
std::string GenerateSource(const std::vector<uint8_t>& blob, const std::string& scriptName);

}  // namespace rc
