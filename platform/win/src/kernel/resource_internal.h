// Seams between the resource loaders' source files: the registered module blobs
// and the resource handles that point into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_resource.h"

namespace win::detail {

// One directory entry of a blob: a type and a name, each a number or an upper-case
// name, and the resource's bytes.
struct BlobEntry {
  bool typeIsName = false;
  uint16_t typeId = 0;
  const char* typeName = nullptr;
  bool nameIsName = false;
  uint16_t nameId = 0;
  const char* name = nullptr;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
};

struct ModuleBlob {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::vector<BlobEntry> entries;
};

// Checks a blob's directory against its size and fills `entries`; false for a blob
// that is damaged or of another format.
bool ParseBlob(ModuleBlob& blob);
// Drops the handles into a blob that goes away.
void ForgetBlob(const ModuleBlob& blob);
std::vector<ModuleBlob>& RegisteredBlobs();
// Rises whenever a blob goes away, so that caches keyed by resource handles know
// that a handle may since name another resource.
uint64_t RegistryGeneration();

// The module a blob was linked into (asked of the kernel's address map each time:
// a module's instance handle may be given out again after it is unloaded).
HINSTANCE InstanceOfBlob(const ModuleBlob& blob);

// The resource handle of an entry (the same handle every time) and back.
HRSRC HandleOfEntry(const ModuleBlob& blob, std::size_t index);
const BlobEntry* EntryOfHandle(HRSRC handle, const ModuleBlob** owner = nullptr);

// Matches a type or name argument (MAKEINTRESOURCE id, "#123", or a name compared
// without regard to ASCII case) against an entry's key.
bool KeyMatches(LPCSTR wanted, bool isName, uint16_t id, const char* name);

}  // namespace win::detail

namespace win::detail {

// The window layer's own texts (resources/win/win.rc, ids in win_ids.h), as ModuleText
// and ModuleTextf give them.
const char* OwnText(UINT id);
std::string OwnTextf(UINT id, ...);

}  // namespace win::detail
