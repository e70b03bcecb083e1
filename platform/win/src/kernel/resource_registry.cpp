// The registry of module resource blobs and the resource handles into them.
//
// Each module's generated resource source registers its blob while the dynamic
// linker loads the module and unregisters it at unload; the blob's address tells
// which module it belongs to. A blob is only trusted after its directory has been
// checked against its size. HRSRC values are stable: the same resource gives the
// same handle until its module is unloaded.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/src/kernel/resource_internal.h"

namespace win {

namespace detail {

namespace {

struct ResourceRef {
  const unsigned char* blob;
  std::size_t index;
};

struct Handles {
  HandleTable<HRSRC, ResourceRef> table;
  std::map<std::pair<const unsigned char*, std::size_t>, HRSRC> byEntry;
};

// The registry's statics are never destroyed: modules unregister from their static
// destructors at exit, in an order that has nothing to do with ours.
Handles& TheHandles() {
  static Handles* h = new Handles;
  return *h;
}

uint64_t& Generation() {
  static uint64_t generation = 0;
  return generation;
}

uint32_t Dword(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kNumeric = 0x80000000u;

// A key is a number (high bit set) or the offset of a NUL-terminated name inside
// the blob's name area.
bool ParseKey(const ModuleBlob& b, uint32_t key, size_t namesEnd, bool& isName, uint16_t& id,
              const char*& name) {
  if (key & kNumeric) {
    if (key & 0x7FFF0000u) return false;
    isName = false;
    id = static_cast<uint16_t>(key);
    return true;
  }
  if (key >= namesEnd) return false;
  const void* nul = std::memchr(b.data + key, 0, namesEnd - key);
  if (!nul) return false;
  isName = true;
  name = reinterpret_cast<const char*>(b.data + key);
  return true;
}

}  // namespace

std::vector<ModuleBlob>& RegisteredBlobs() {
  static auto* blobs = new std::vector<ModuleBlob>;
  return *blobs;
}

uint64_t RegistryGeneration() { return Generation(); }

bool ParseBlob(ModuleBlob& b) {
  if (!b.data || b.size < 8 || std::memcmp(b.data, "ORC1", 4) != 0) return false;
  uint64_t count = Dword(b.data + 4);
  if (8 + 16 * count > b.size) return false;
  // Names lie between the directory and the first data; data is checked per entry.
  size_t namesEnd = b.size;
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t offset = Dword(b.data + 8 + 16 * i + 8);
    if (offset < namesEnd) namesEnd = offset;
  }
  std::vector<BlobEntry> entries;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* d = b.data + 8 + 16 * i;
    BlobEntry e;
    if (!ParseKey(b, Dword(d), namesEnd, e.typeIsName, e.typeId, e.typeName)) return false;
    if (!ParseKey(b, Dword(d + 4), namesEnd, e.nameIsName, e.nameId, e.name)) return false;
    uint64_t offset = Dword(d + 8), size = Dword(d + 12);
    if (offset < 8 + 16 * count || offset + size > b.size) return false;
    e.data = b.data + offset;
    e.size = static_cast<uint32_t>(size);
    entries.push_back(e);
  }
  b.entries = std::move(entries);
  return true;
}

void ForgetBlob(const ModuleBlob& b) {
  ++Generation();
  Handles& h = TheHandles();
  for (auto it = h.byEntry.begin(); it != h.byEntry.end();) {
    if (it->first.first == b.data) {
      delete h.table.Remove(it->second);
      it = h.byEntry.erase(it);
    } else {
      ++it;
    }
  }
}

HRSRC HandleOfEntry(const ModuleBlob& b, std::size_t index) {
  Handles& h = TheHandles();
  auto key = std::make_pair(b.data, index);
  auto it = h.byEntry.find(key);
  if (it != h.byEntry.end()) return it->second;
  auto* ref = new ResourceRef{b.data, index};
  HRSRC handle = h.table.Add(ref);
  if (!handle) {
    delete ref;
    return nullptr;
  }
  h.byEntry.emplace(key, handle);
  return handle;
}

const BlobEntry* EntryOfHandle(HRSRC handle, const ModuleBlob** owner) {
  ResourceRef* ref = TheHandles().table.Get(handle);
  if (!ref) return nullptr;
  for (ModuleBlob& b : RegisteredBlobs()) {
    if (b.data == ref->blob && ref->index < b.entries.size()) {
      if (owner) *owner = &b;
      return &b.entries[ref->index];
    }
  }
  return nullptr;
}

bool KeyMatches(LPCSTR wanted, bool isName, uint16_t id, const char* name) {
  if (IS_INTRESOURCE(wanted)) return !isName && id == static_cast<uint16_t>(reinterpret_cast<uintptr_t>(wanted));
  if (wanted[0] == '#') {  // "#123" names resource 123
    uint32_t v = 0;
    const char* p = wanted + 1;
    if (!*p) return false;
    for (; *p; ++p) {
      if (*p < '0' || *p > '9') return false;
      v = v * 10 + (*p - '0');
      if (v > 0xFFFF) return false;
    }
    return !isName && id == v;
  }
  if (!isName) return false;
  for (; *wanted && *name; ++wanted, ++name) {
    char a = *wanted;
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != *name) return false;
  }
  return *wanted == 0 && *name == 0;
}

}  // namespace detail

void RegisterModuleResources(const unsigned char* blob, std::size_t size) {
  detail::ModuleBlob m;
  m.data = blob;
  m.size = size;
  if (!detail::ParseBlob(m)) return;  // damaged or foreign: that module has no resources
  detail::RegisteredBlobs().push_back(std::move(m));
}

void UnregisterModuleResources(const unsigned char* blob) {
  auto& blobs = detail::RegisteredBlobs();
  for (auto it = blobs.begin(); it != blobs.end(); ++it) {
    if (it->data == blob) {
      detail::ForgetBlob(*it);
      blobs.erase(it);
      return;
    }
  }
}

}  // namespace win
