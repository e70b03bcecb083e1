// Global memory and the local heaps of the modules.
//
// Both kinds are a BlockHeap: a handle table of 16-bit values over separately
// allocated blocks, plus an address index so that GlobalHandle/LocalHandle find the
// block of any address inside it. A block's capacity is its rounded size; it grows in
// place only within that, otherwise it has to move, which is allowed only when the
// block is moveable and unlocked or the caller passes the MOVEABLE flag.
//
// In the moving-block mode (ORVEK_MOVE_BLOCKS=1) abandoned copies and freed blocks are
// poisoned and held in a quarantine of bounded size before they go back to the system,
// so that a stale pointer reads 0xDD bytes rather than reused memory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/src/kernel/kernel_internal.h"

namespace win::detail {

bool MoveBlocksMode() {
  static const bool on = [] {
    const char* v = std::getenv("ORVEK_MOVE_BLOCKS");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

namespace {

constexpr unsigned char kPoison = 0xDD;
constexpr unsigned char kFresh = 0xCD;
constexpr std::size_t kQuarantineBytes = 64u << 20;

// Freed storage waiting (poisoned) before it returns to the system.
class Quarantine {
 public:
  void Release(std::byte* data, std::size_t capacity) {
    if (!data) return;
    if (!MoveBlocksMode()) {
      std::free(data);
      return;
    }
    std::memset(data, kPoison, capacity);
    std::lock_guard lock(mutex_);
    held_.push_back({data, capacity});
    bytes_ += capacity;
    while (bytes_ > kQuarantineBytes && !held_.empty()) {
      bytes_ -= held_.front().second;
      std::free(held_.front().first);
      held_.pop_front();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::byte*, std::size_t>> held_;
  std::size_t bytes_ = 0;
};

Quarantine& TheQuarantine() {
  static Quarantine* q = new Quarantine;  // never destroyed: blocks may be freed at exit
  return *q;
}

struct Block {
  std::byte* data = nullptr;  // null while discarded (size 0)
  std::size_t size = 0;       // rounded size, also the capacity
  unsigned flags = 0;         // MOVEABLE, DISCARDABLE, SHARE as given
  unsigned locks = 0;
  uintptr_t owner = 0;        // the module a local block belongs to
};

template <class H>
class BlockHeap {
 public:
  BlockHeap(const char* kind, std::size_t granule, std::size_t maxBytes)
      : kind_(kind), granule_(granule), max_(maxBytes) {}
  ~BlockHeap() {
    table_.ForEach([](H, Block* b) {
      std::free(b->data);
      delete b;
    });
  }

  std::size_t Round(std::size_t bytes) const {
    if (bytes == 0) return 0;
    return (bytes + granule_ - 1) / granule_ * granule_;
  }

  H Alloc(unsigned flags, std::size_t bytes, uintptr_t owner = 0) {
    bool moveable = flags & GMEM_MOVEABLE;
    if (bytes > max_ || (bytes == 0 && !moveable)) return nullptr;
    auto* block = new Block;
    block->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_SHARE);
    block->owner = owner;
    if (bytes) {
      block->size = Round(bytes);
      block->data = NewStorage(block->size, flags & GMEM_ZEROINIT);
      if (!block->data) {
        delete block;
        return nullptr;
      }
    }
    std::lock_guard lock(mutex_);
    H h = table_.Add(block);
    if (!h) {
      std::free(block->data);
      delete block;
      return nullptr;
    }
    if (block->data) index_[Address(block)] = h;
    return h;
  }

  H ReAlloc(H h, std::size_t bytes, unsigned flags) {
    std::lock_guard lock(mutex_);
    Block* b = Live(h, "ReAlloc");
    if (!b) return nullptr;
    if (flags & GMEM_MODIFY) {
      // Only the kind changes: discardable, or a fixed block made moveable.
      if (flags & GMEM_MOVEABLE) b->flags |= GMEM_MOVEABLE;
      b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
      return h;
    }
    if (bytes > max_) return nullptr;
    bool mayMove = (flags & GMEM_MOVEABLE) || ((b->flags & GMEM_MOVEABLE) && b->locks == 0);
    if (bytes == 0) {
      // Discarding: only a moveable, unlocked block, asked with the MOVEABLE flag.
      if (!(flags & GMEM_MOVEABLE) || !(b->flags & GMEM_MOVEABLE) || b->locks) return nullptr;
      Drop(b);
      return h;
    }
    std::size_t newSize = Round(bytes);
    if (!b->data) {  // a discarded block comes back
      b->data = NewStorage(newSize, flags & GMEM_ZEROINIT);
      if (!b->data) return nullptr;
      b->size = newSize;
      index_[Address(b)] = h;
      return h;
    }
    bool forced = MoveBlocksMode() && mayMove && (b->flags & GMEM_MOVEABLE);
    if (newSize <= b->size && !forced) {
      // In place: the capacity shrinks with the size so that GlobalSize stays the rule.
      b->size = newSize;
      return h;
    }
    if (!mayMove) return nullptr;
    std::byte* fresh = NewStorage(newSize, flags & GMEM_ZEROINIT);
    if (!fresh) return nullptr;
    std::memcpy(fresh, b->data, std::min(newSize, b->size));
    index_.erase(Address(b));
    TheQuarantine().Release(b->data, b->size);
    b->data = fresh;
    b->size = newSize;
    index_[Address(b)] = h;
    return h;
  }

  void* Lock(H h) {
    std::lock_guard lock(mutex_);
    Block* b = Live(h, "Lock");
    if (!b || !b->data) return nullptr;
    ++b->locks;
    return b->data;
  }

  BOOL Unlock(H h) {
    std::lock_guard lock(mutex_);
    Block* b = Live(h, "Unlock");
    if (!b || b->locks == 0) return FALSE;
    return --b->locks != 0;
  }

  H Free(H h) {
    std::lock_guard lock(mutex_);
    Block* b = table_.Remove(h);
    if (!b) {
      Live(h, "Free");
      return h;
    }
    Drop(b);
    delete b;
    return nullptr;
  }

  std::size_t Size(H h) {
    std::lock_guard lock(mutex_);
    Block* b = table_.Get(h);
    return b ? b->size : 0;
  }

  unsigned Flags(H h, unsigned discardable, unsigned discarded) {
    std::lock_guard lock(mutex_);
    Block* b = table_.Get(h);
    if (!b) return 0;
    unsigned f = std::min(b->locks, 255u);
    if (b->flags & GMEM_DISCARDABLE) f |= discardable;
    if (b->flags & GMEM_SHARE) f |= GMEM_SHARE;
    if (!b->data) f |= discarded;
    return f;
  }

  H HandleOf(const void* address) {
    std::lock_guard lock(mutex_);
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    auto it = index_.upper_bound(a);
    if (it == index_.begin()) return nullptr;
    --it;
    Block* b = table_.Get(it->second);
    if (!b || a >= it->first + b->size) return nullptr;
    return it->second;
  }

  // Frees the blocks of a module that goes away.
  void FreeOwnedBy(uintptr_t owner) {
    std::vector<H> owned;
    {
      std::lock_guard lock(mutex_);
      table_.ForEach([&](H h, Block* b) {
        if (b->owner == owner) owned.push_back(h);
      });
    }
    for (H h : owned) Free(h);
  }

  // Moves every unlocked moveable block (moving-block mode only).
  void Compact() {
    if (!MoveBlocksMode()) return;
    std::lock_guard lock(mutex_);
    table_.ForEach([this](H h, Block* b) {
      if (!(b->flags & GMEM_MOVEABLE) || b->locks || !b->data) return;
      std::byte* fresh = static_cast<std::byte*>(std::malloc(b->size));
      if (!fresh) return;
      std::memcpy(fresh, b->data, b->size);
      index_.erase(Address(b));
      TheQuarantine().Release(b->data, b->size);
      b->data = fresh;
      index_[Address(b)] = h;
    });
  }

 private:
  static uintptr_t Address(const Block* b) { return reinterpret_cast<uintptr_t>(b->data); }

  static std::byte* NewStorage(std::size_t bytes, bool zero) {
    auto* p = static_cast<std::byte*>(std::malloc(bytes));
    if (p) std::memset(p, zero || !MoveBlocksMode() ? 0 : kFresh, bytes);
    return p;
  }

  void Drop(Block* b) {
    if (!b->data) return;
    index_.erase(Address(b));
    TheQuarantine().Release(b->data, b->size);
    b->data = nullptr;
    b->size = 0;
  }

  // A handle that names no block: said on the debug output, answered with a failure.
  Block* Live(H h, const char* call) {
    Block* b = table_.Get(h);
    if (!b && h) {
      char line[96];
      std::snprintf(line, sizeof line, "%s%s: 0x%04X is no %s block", kind_, call,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(h)), kind_);
      OutputDebugText(line);
    }
    return b;
  }

  const char* kind_;
  const std::size_t granule_;
  const std::size_t max_;
  std::mutex mutex_;
  HandleTable<H, Block> table_;
  std::map<uintptr_t, H> index_;
};

constexpr std::size_t kGlobalGranule = 16;
constexpr std::size_t kGlobalMax = 1u << 30;
constexpr std::size_t kLocalGranule = 4;
constexpr std::size_t kLocalMax = 0xFFF0;  // a local block lives in a 64 KB data segment

BlockHeap<HGLOBAL>& Globals() {
  static auto* heap = new BlockHeap<HGLOBAL>("Global", kGlobalGranule, kGlobalMax);
  return *heap;
}

// One table for the local blocks of every module: a handle means the same block wherever
// it is used (a call that reaches LocalLock through a tail call or a helper library still
// finds it), while each block belongs to the module that allocated it and goes with it.
BlockHeap<HLOCAL>& Locals() {
  static auto* heap = new BlockHeap<HLOCAL>("Local", kLocalGranule, kLocalMax);
  return *heap;
}

uintptr_t Owner(const void* returnAddress) {
  return reinterpret_cast<uintptr_t>(ModuleOfAddress(returnAddress));
}

DWORD AvailableBytes() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0x01000000;
  unsigned long long bytes = static_cast<unsigned long long>(pages) * pageSize;
  return bytes > 0x7FFF0000ull ? 0x7FFF0000u : static_cast<DWORD>(bytes);
}

}  // namespace

void ReleaseLocalHeap(HINSTANCE module) { Locals().FreeOwnedBy(reinterpret_cast<uintptr_t>(module)); }

}  // namespace win::detail

using namespace win::detail;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { return Globals().Alloc(flags, bytes); }
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) {
  return Globals().ReAlloc(block, bytes, flags);
}
LPVOID GlobalLock(HGLOBAL block) { return Globals().Lock(block); }
BOOL GlobalUnlock(HGLOBAL block) { return Globals().Unlock(block); }
HGLOBAL GlobalFree(HGLOBAL block) { return Globals().Free(block); }
DWORD GlobalSize(HGLOBAL block) { return static_cast<DWORD>(Globals().Size(block)); }
UINT GlobalFlags(HGLOBAL block) { return Globals().Flags(block, GMEM_DISCARDABLE, GMEM_DISCARDED); }
HGLOBAL GlobalHandle(LPCVOID address) { return Globals().HandleOf(address); }
DWORD GlobalCompact(DWORD wanted) {
  Globals().Compact();
  return AvailableBytes();
}
DWORD GetFreeSpace(UINT flags) { return AvailableBytes(); }

// LocalAlloc must see its caller's return address, so it is never inlined.
__attribute__((noinline)) HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  return Locals().Alloc(flags, bytes, Owner(__builtin_return_address(0)));
}
HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags) { return Locals().ReAlloc(block, bytes, flags); }
void* LocalLock(HLOCAL block) { return Locals().Lock(block); }
BOOL LocalUnlock(HLOCAL block) { return Locals().Unlock(block); }
HLOCAL LocalFree(HLOCAL block) { return Locals().Free(block); }
UINT LocalSize(HLOCAL block) { return static_cast<UINT>(Locals().Size(block)); }
UINT LocalFlags(HLOCAL block) { return Locals().Flags(block, LMEM_DISCARDABLE, LMEM_DISCARDED); }
HLOCAL LocalHandle(const void* address) { return Locals().HandleOf(address); }
UINT LocalCompact(UINT wanted) {
  Locals().Compact();
  return static_cast<UINT>(kLocalMax);
}

HGLOBAL LockSegment(UINT segment) { return nullptr; }
void UnlockSegment(UINT segment) {}

}  // extern "C"
