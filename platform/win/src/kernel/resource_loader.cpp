// FindResource, LoadResource and the other resource calls of KERNEL, and LoadString.
//
// A module's resources are those of the blobs registered from inside it (see
// resource_registry.cpp); the kernel's address map tells which module a blob is in.
// LoadResource copies a resource into a moveable global block, as Windows loads it
// into memory, so that the caller may lock, read and even patch it. Loading the same
// resource again gives the same block with its use count raised; FreeResource
// lowers the count and frees the block at zero. A block outlives the module it came
// from until it is freed: nothing here frees global memory while modules unload,
// which also happens while the process tears its statics down.
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/win/src/kernel/kernel_internal.h"
#include "platform/win/src/kernel/resource_internal.h"
#include "platform/win/win_kernel.h"

namespace win::detail {

namespace {

struct Loaded {
  int uses = 0;
  HRSRC source = nullptr;
  uint64_t generation = 0;  // `source` names the same resource only in this generation
};

std::map<HGLOBAL, Loaded>& LoadedResources() {
  static auto* loaded = new std::map<HGLOBAL, Loaded>;  // never destroyed, like the registry
  return *loaded;
}

}  // namespace

HINSTANCE InstanceOfBlob(const ModuleBlob& blob) { return ModuleOfAddress(blob.data); }

template <class F>
void ForEachBlobOf(HINSTANCE instance, F f) {
  if (!instance) return;
  for (ModuleBlob& b : RegisteredBlobs())
    if (InstanceOfBlob(b) == instance && !f(b)) return;
}

// The text of string `id` of a module: nothing when the id is absent or empty.
std::string_view FindString(HINSTANCE instance, UINT id) {
  std::string_view text;
  uint16_t block = static_cast<uint16_t>(((id & 0xFFFF) >> 4) + 1);
  ForEachBlobOf(instance, [&](ModuleBlob& b) {
    for (const BlobEntry& e : b.entries) {
      if (e.typeIsName || e.typeId != 6 || e.nameIsName || e.nameId != block) continue;
      size_t at = 0;
      for (UINT slot = 0; slot < 16; ++slot) {
        if (at + 2 > e.size) return false;  // a damaged block holds nothing more
        size_t n = e.data[at] | e.data[at + 1] << 8;
        if (at + 2 + n > e.size) return false;
        if (slot == (id & 15)) {
          text = std::string_view(reinterpret_cast<const char*>(e.data + at + 2), n);
          return text.empty();  // an empty slot may be filled by another blob
        }
        at += 2 + n;
      }
    }
    return true;
  });
  return text;
}

}  // namespace win::detail

using namespace win::detail;

extern "C" {

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  HRSRC found = nullptr;
  ForEachBlobOf(instance, [&](ModuleBlob& b) {
    for (size_t i = 0; i < b.entries.size(); ++i) {
      const BlobEntry& e = b.entries[i];
      if (KeyMatches(type, e.typeIsName, e.typeId, e.typeName) &&
          KeyMatches(name, e.nameIsName, e.nameId, e.name)) {
        found = HandleOfEntry(b, i);
        return false;
      }
    }
    return true;
  });
  return found;
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
  const ModuleBlob* blob = nullptr;
  const BlobEntry* e = EntryOfHandle(resource, &blob);
  if (!e || InstanceOfBlob(*blob) != instance) return nullptr;
  auto& loaded = LoadedResources();
  uint64_t generation = RegistryGeneration();
  for (auto& [block, l] : loaded) {
    if (l.source == resource && l.generation == generation) {
      ++l.uses;
      return block;
    }
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, e->size ? e->size : 1);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, e->data, e->size);
  GlobalUnlock(block);
  loaded[block] = Loaded{1, resource, generation};
  return block;
}

LPVOID LockResource(HGLOBAL resource) { return resource ? GlobalLock(resource) : nullptr; }

BOOL UnlockResource(HGLOBAL resource) { return GlobalUnlock(resource); }

BOOL FreeResource(HGLOBAL resource) {
  auto& loaded = LoadedResources();
  auto it = loaded.find(resource);
  if (it == loaded.end()) return TRUE;
  if (--it->second.uses == 0) {
    GlobalFree(resource);
    loaded.erase(it);
  }
  return FALSE;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
  const ModuleBlob* blob = nullptr;
  const BlobEntry* e = EntryOfHandle(resource, &blob);
  if (!e || InstanceOfBlob(*blob) != instance) return 0;
  return e->size;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string_view text = FindString(instance, id);
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // extern "C"
