// Atoms: the local table and the process's global table. The local table is one for all
// modules (a module's adds and deletes balance by the counts, and a call reaching AddAtom
// through a tail call or a helper would otherwise land in another module's table). String atoms are 0xC000..0xFFFF with reference counts;
// integer atoms (MAKEINTATOM or "#123") are 1..0xBFFF, need no table and are never freed.
// Names compare without regard to case; GetAtomName answers the spelling first added.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win {
namespace {

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr size_t kMaxAtoms = 0x4000;

// The integer atom a name stands for (MAKEINTATOM or "#digits"); 0 when it is a string, 
// and `bad` when it is an integer out of range.
ATOM IntegerAtom(LPCSTR name, bool* isInteger) {
  *isInteger = true;
  if (IS_INTRESOURCE(name)) {
    WORD v = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    return v < kFirstStringAtom ? v : 0;
  }
  if (name[0] == '#' && name[1]) {
    unsigned long v = 0;
    for (const char* p = name + 1; *p; ++p) {
      if (*p < '0' || *p > '9') {
        *isInteger = false;
        return 0;
      }
      v = v * 10 + static_cast<unsigned long>(*p - '0');
      if (v >= kFirstStringAtom) return 0;
    }
    return static_cast<ATOM>(v);
  }
  *isInteger = false;
  return 0;
}

class AtomTable {
 public:
  ATOM Add(LPCSTR name) {
    if (!name) return 0;
    bool integer;
    ATOM a = IntegerAtom(name, &integer);
    if (integer) return a;
    size_t len = std::strlen(name);
    if (len == 0 || len > 255) return 0;
    std::string key = detail::FoldName(name);
    auto it = byName_.find(key);
    if (it != byName_.end()) {
      ++slots_[it->second].count;
      return static_cast<ATOM>(kFirstStringAtom + it->second);
    }
    size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (slots_.size() < kMaxAtoms) {
      index = slots_.size();
      slots_.push_back({});
    } else {
      return 0;
    }
    slots_[index] = {name, 1};
    byName_[key] = index;
    return static_cast<ATOM>(kFirstStringAtom + index);
  }

  ATOM Find(LPCSTR name) const {
    if (!name) return 0;
    bool integer;
    ATOM a = IntegerAtom(name, &integer);
    if (integer) return a;
    auto it = byName_.find(detail::FoldName(name));
    return it == byName_.end() ? 0 : static_cast<ATOM>(kFirstStringAtom + it->second);
  }

  ATOM Delete(ATOM atom) {
    if (atom == 0) return atom;
    if (atom < kFirstStringAtom) return 0;
    size_t index = atom - kFirstStringAtom;
    if (index >= slots_.size() || slots_[index].count == 0) return atom;
    if (--slots_[index].count == 0) {
      byName_.erase(detail::FoldName(slots_[index].name));
      slots_[index].name.clear();
      free_.insert(free_.begin(), index);  // reused as late as possible
    }
    return 0;
  }

  UINT Name(ATOM atom, LPSTR buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    std::string name;
    if (atom == 0) {
      buffer[0] = 0;
      return 0;
    }
    if (atom < kFirstStringAtom) {
      name = "#" + std::to_string(atom);
    } else {
      size_t index = atom - kFirstStringAtom;
      if (index >= slots_.size() || slots_[index].count == 0) {
        buffer[0] = 0;
        return 0;
      }
      name = slots_[index].name;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
  }

 private:
  struct Slot {
    std::string name;
    unsigned count = 0;
  };
  std::vector<Slot> slots_;
  std::vector<size_t> free_;
  std::unordered_map<std::string, size_t> byName_;
};

std::mutex& AtomMutex() {
  static std::mutex m;
  return m;
}

AtomTable& GlobalAtoms() {
  static auto* table = new AtomTable;
  return *table;
}

AtomTable& LocalAtoms() {
  static auto* table = new AtomTable;
  return *table;
}

}  // namespace

}  // namespace win

using namespace win;

extern "C" {

ATOM AddAtom(LPCSTR name) {
  std::lock_guard lock(AtomMutex());
  return LocalAtoms().Add(name);
}
ATOM FindAtom(LPCSTR name) {
  std::lock_guard lock(AtomMutex());
  return LocalAtoms().Find(name);
}
ATOM DeleteAtom(ATOM atom) {
  std::lock_guard lock(AtomMutex());
  return LocalAtoms().Delete(atom);
}
UINT GetAtomName(ATOM atom, LPSTR buffer, int size) {
  std::lock_guard lock(AtomMutex());
  return LocalAtoms().Name(atom, buffer, size);
}
BOOL InitAtomTable(int size) { return TRUE; }

ATOM GlobalAddAtom(LPCSTR name) {
  std::lock_guard lock(AtomMutex());
  return GlobalAtoms().Add(name);
}
ATOM GlobalFindAtom(LPCSTR name) {
  std::lock_guard lock(AtomMutex());
  return GlobalAtoms().Find(name);
}
ATOM GlobalDeleteAtom(ATOM atom) {
  std::lock_guard lock(AtomMutex());
  return GlobalAtoms().Delete(atom);
}
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
  std::lock_guard lock(AtomMutex());
  return GlobalAtoms().Name(atom, buffer, size);
}

}  // extern "C"
