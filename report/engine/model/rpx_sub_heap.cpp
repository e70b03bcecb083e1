// Sub-heaps: a first-fit local heap inside a 64 KB segment that never moves.
//
// Layout of a segment: [0, reserve) untouched, then blocks to the end of the
// segment, each an 8-byte header and its payload (payload offsets are multiples
// of 8, so they never collide with moveable handles, which are = 2 mod 8):
//   u16 capacity in 8-byte units, u16 requested size, u16 flags, u16 handle
// A moveable block's handle names the entry at payload + 2 of a small block of
// its own: u16 data offset, u16 lock count. Free blocks are merged while scanning.
#include "report/engine/model/rpx_sub_heap.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;
constexpr uint16_t kUsed = 1;
constexpr uint16_t kMoveableData = 2;
constexpr uint16_t kHandleEntry = 4;

#pragma pack(push, 1)
struct BlockHeader {
  uint16_t capacity8;
  uint16_t requested;
  uint16_t flags;
  uint16_t handle;
};
struct HandleEntry {
  uint16_t offset;
  uint16_t locks;
};
#pragma pack(pop)
static_assert(sizeof(BlockHeader) == 8);

struct Segment {
  uint8_t* base = nullptr;
  uint32_t first = 0;          // offset of the first block header
  uint64_t used[1024 / 8] = {};  // one bit per 8-byte payload offset of a block in use

  bool IsUsed(uint32_t offset) const { return (used[offset >> 9] >> ((offset >> 3) & 63)) & 1; }
  void Mark(uint32_t offset, bool on) {
    uint64_t bit = uint64_t{1} << ((offset >> 3) & 63);
    if (on)
      used[offset >> 9] |= bit;
    else
      used[offset >> 9] &= ~bit;
  }
};

struct SegmentTable {
  std::vector<Segment*> slots;
  std::deque<uint16_t> free;
  int live = 0;
};

SegmentTable& Table() {
  static SegmentTable table;
  return table;
}

bool MovingBlocks() {
  static const bool on = [] {
    const char* v = std::getenv("ORVEK_MOVE_BLOCKS");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

Segment* SegmentOf(WORD heap) {
  SegmentTable& t = Table();
  if (heap == 0 || heap > t.slots.size()) return nullptr;
  return t.slots[heap - 1];
}

BlockHeader* HeaderAt(Segment* s, uint32_t offset) {
  return reinterpret_cast<BlockHeader*>(s->base + offset);
}

uint32_t BlockBytes(const BlockHeader* h) { return 8u + 8u * h->capacity8; }

// Header of the block whose payload is at `offset`, checked to be a block in use.
BlockHeader* UsedBlock(Segment* s, uint32_t offset) {
  if (offset < s->first + 8 || offset >= kSegmentBytes || (offset & 7) != 0) return nullptr;
  // Only real block starts count, never a guess inside a block.
  if (!s->IsUsed(offset)) return nullptr;
  return HeaderAt(s, offset - 8);
}

HandleEntry* EntryOf(Segment* s, WORD handle) {
  if ((handle & 7) != 2) return nullptr;
  BlockHeader* h = UsedBlock(s, handle - 2u);
  if (!h || !(h->flags & kHandleEntry)) return nullptr;
  return reinterpret_cast<HandleEntry*>(s->base + handle);
}

// First-fit allocation of a payload of `bytes`; returns the payload offset or 0.
uint32_t AllocBlock(Segment* s, uint32_t bytes, uint16_t flags, uint16_t handle) {
  if (bytes > kSegmentBytes) return 0;
  uint32_t cap = (bytes + 7u) & ~7u;
  if (cap == 0) cap = 8;
  for (uint32_t at = s->first; at < kSegmentBytes;) {
    BlockHeader* h = HeaderAt(s, at);
    if (!(h->flags & kUsed)) {
      // Merge the free blocks that follow.
      for (uint32_t next = at + BlockBytes(h); next < kSegmentBytes;) {
        BlockHeader* n = HeaderAt(s, next);
        if (n->flags & kUsed) break;
        h->capacity8 = static_cast<uint16_t>(h->capacity8 + 1 + n->capacity8);
        next = at + BlockBytes(h);
      }
      uint32_t have = 8u * h->capacity8;
      if (have >= cap) {
        if (have - cap >= 16) {
          BlockHeader* rest = HeaderAt(s, at + 8 + cap);
          rest->capacity8 = static_cast<uint16_t>((have - cap - 8) / 8);
          rest->requested = 0;
          rest->flags = 0;
          rest->handle = 0;
          h->capacity8 = static_cast<uint16_t>(cap / 8);
        }
        h->requested = static_cast<uint16_t>(bytes);
        h->flags = static_cast<uint16_t>(flags | kUsed);
        h->handle = handle;
        std::memset(s->base + at + 8, 0, 8u * h->capacity8);
        s->Mark(at + 8, true);
        return at + 8;
      }
    }
    at += BlockBytes(h);
  }
  return 0;
}

// The payload is cleared so that a stale id finds no record there.
void FreeBlock(Segment* s, uint32_t offset) {
  BlockHeader* h = HeaderAt(s, offset - 8);
  std::memset(s->base + offset, 0, 8u * h->capacity8);
  s->Mark(offset, false);
  h->flags = 0;
  h->handle = 0;
  h->requested = 0;
}

// Grows or shrinks a block where it stands; false when the space after it is taken.
bool ResizeInPlace(Segment* s, uint32_t offset, uint32_t bytes) {
  BlockHeader* h = HeaderAt(s, offset - 8);
  uint32_t cap = (bytes + 7u) & ~7u;
  if (cap == 0) cap = 8;
  uint32_t at = offset - 8;
  for (uint32_t next = at + BlockBytes(h); 8u * h->capacity8 < cap && next < kSegmentBytes;) {
    BlockHeader* n = HeaderAt(s, next);
    if (n->flags & kUsed) break;
    uint32_t old = 8u * h->capacity8;
    h->capacity8 = static_cast<uint16_t>(h->capacity8 + 1 + n->capacity8);
    std::memset(s->base + offset + old, 0, 8u * h->capacity8 - old);
    next = at + BlockBytes(h);
  }
  uint32_t have = 8u * h->capacity8;
  if (have < cap) return false;
  if (have - cap >= 16) {
    BlockHeader* rest = HeaderAt(s, offset + cap);
    rest->capacity8 = static_cast<uint16_t>((have - cap - 8) / 8);
    rest->requested = 0;
    rest->flags = 0;
    rest->handle = 0;
    h->capacity8 = static_cast<uint16_t>(cap / 8);
  }
  if (bytes > h->requested) std::memset(s->base + offset + h->requested, 0, bytes - h->requested);
  h->requested = static_cast<uint16_t>(bytes);
  return true;
}

// Moves a block's contents to a new block; returns the new payload offset or 0.
uint32_t MoveBlock(Segment* s, uint32_t offset, uint32_t bytes) {
  BlockHeader* h = HeaderAt(s, offset - 8);
  uint16_t flags = static_cast<uint16_t>(h->flags & ~kUsed);
  uint16_t handle = h->handle;
  uint32_t keep = h->requested < bytes ? h->requested : bytes;
  uint32_t to = AllocBlock(s, bytes, flags, handle);
  if (!to) return 0;
  std::memmove(s->base + to, s->base + offset, keep);
  FreeBlock(s, offset);
  return to;
}

}  // namespace

WORD RpxCreateSubHeap(WORD reserve, WORD size) {
  uint16_t total = static_cast<uint16_t>(reserve + size);
  uint32_t first = (static_cast<uint32_t>(reserve) + 7u) & ~7u;
  // The heap needs room for at least its first block header and one payload.
  if (total == 0 || total < first + 16) return 0;
  SegmentTable& t = Table();
  uint16_t value;
  if (!t.free.empty()) {
    value = t.free.front();
    t.free.pop_front();
  } else if (t.slots.size() < 0xFFFF) {
    t.slots.push_back(nullptr);
    value = static_cast<uint16_t>(t.slots.size());
  } else {
    return 0;
  }
  auto* s = new Segment;
  s->base = static_cast<uint8_t*>(std::calloc(kSegmentBytes, 1));
  if (!s->base) {
    delete s;
    t.free.push_back(value);
    return 0;
  }
  s->first = first;
  BlockHeader* h = HeaderAt(s, first);
  h->capacity8 = static_cast<uint16_t>((kSegmentBytes - first - 8) / 8);
  t.slots[value - 1] = s;
  ++t.live;
  return value;
}

BOOL RpxDestroySubHeap(WORD heap) {
  Segment* s = SegmentOf(heap);
  if (!s) return TRUE;
  SegmentTable& t = Table();
  std::free(s->base);
  delete s;
  t.slots[heap - 1] = nullptr;
  t.free.push_back(heap);
  --t.live;
  return TRUE;
}

DWORD RpxLocalAlloc(WORD heap, UINT flags, UINT bytes) {
  Segment* s = SegmentOf(heap);
  if (!s) return 0;
  if (!(flags & LMEM_MOVEABLE)) {
    uint32_t at = AllocBlock(s, bytes, 0, 0);
    return at ? MAKELONG(at, heap) : 0;
  }
  uint32_t entry = AllocBlock(s, sizeof(HandleEntry) + 2, kHandleEntry, 0);
  if (!entry) return 0;
  WORD handle = static_cast<WORD>(entry + 2);
  uint32_t data = AllocBlock(s, bytes, kMoveableData, handle);
  if (!data) {
    FreeBlock(s, entry);
    return 0;
  }
  HandleEntry* e = reinterpret_cast<HandleEntry*>(s->base + handle);
  e->offset = static_cast<uint16_t>(data);
  e->locks = 0;
  return MAKELONG(handle, heap);
}

DWORD RpxLocalReAlloc(WORD heap, WORD handle, UINT bytes, UINT flags) {
  Segment* s = SegmentOf(heap);
  if (!s) return 0;
  if (flags & LMEM_MODIFY) return MAKELONG(handle, heap);
  if (HandleEntry* e = EntryOf(s, handle)) {
    bool mayMove = e->locks == 0;
    if (mayMove && MovingBlocks()) {
      uint32_t to = MoveBlock(s, e->offset, bytes);
      if (!to) return 0;
      e->offset = static_cast<uint16_t>(to);
      return MAKELONG(handle, heap);
    }
    if (ResizeInPlace(s, e->offset, bytes)) return MAKELONG(handle, heap);
    if (!mayMove) return 0;
    uint32_t to = MoveBlock(s, e->offset, bytes);
    if (!to) return 0;
    e->offset = static_cast<uint16_t>(to);
    return MAKELONG(handle, heap);
  }
  BlockHeader* h = UsedBlock(s, handle);
  if (!h || (h->flags & (kHandleEntry | kMoveableData))) return 0;
  if (ResizeInPlace(s, handle, bytes)) return MAKELONG(handle, heap);
  // A fixed block moves only when the caller allows a new handle.
  if (!(flags & LMEM_MOVEABLE)) return 0;
  uint32_t to = MoveBlock(s, handle, bytes);
  return to ? MAKELONG(to, heap) : 0;
}

BOOL RpxLocalFree(WORD heap, WORD handle) {
  Segment* s = SegmentOf(heap);
  if (!s) return TRUE;
  if (HandleEntry* e = EntryOf(s, handle)) {
    FreeBlock(s, e->offset);
    FreeBlock(s, handle - 2u);
    return TRUE;
  }
  BlockHeader* h = UsedBlock(s, handle);
  if (h && !(h->flags & kMoveableData)) FreeBlock(s, handle);
  return TRUE;
}

void* RpxSubHeapPointer(WORD heap, WORD handle) {
  Segment* s = SegmentOf(heap);
  if (!s) return nullptr;
  if (HandleEntry* e = EntryOf(s, handle)) return s->base + e->offset;
  BlockHeader* h = UsedBlock(s, handle);
  if (!h || (h->flags & (kMoveableData | kHandleEntry))) return nullptr;
  return s->base + handle;
}

void* RpxLocalLock(DWORD farValue) {
  WORD heap = HIWORD(farValue), handle = LOWORD(farValue);
  Segment* s = SegmentOf(heap);
  if (!s) return nullptr;
  if (HandleEntry* e = EntryOf(s, handle)) {
    if (e->locks < 0xFFFF) ++e->locks;
    return s->base + e->offset;
  }
  return RpxSubHeapPointer(heap, handle);
}

BOOL RpxLocalUnlock(WORD heap, WORD handle) {
  if (Segment* s = SegmentOf(heap))
    if (HandleEntry* e = EntryOf(s, handle))
      if (e->locks) --e->locks;
  return TRUE;
}

UINT RpxLocalSize(WORD heap, WORD handle) {
  Segment* s = SegmentOf(heap);
  if (!s) return 0;
  uint32_t offset = handle;
  if (HandleEntry* e = EntryOf(s, handle)) offset = e->offset;
  BlockHeader* h = UsedBlock(s, offset);
  return h ? h->requested : 0;
}

void* RpxLocalDeref(void* entry) {
  if (!entry) return nullptr;
  WORD heap = RpxSubHeapOf(entry);
  Segment* s = SegmentOf(heap);
  if (!s) return nullptr;
  uint16_t offset;
  std::memcpy(&offset, entry, 2);
  return s->base + offset;
}

WORD RpxSubHeapOf(const void* address) {
  const uint8_t* p = static_cast<const uint8_t*>(address);
  SegmentTable& t = Table();
  for (std::size_t i = 0; i < t.slots.size(); ++i) {
    Segment* s = t.slots[i];
    if (s && p >= s->base && p < s->base + kSegmentBytes) return static_cast<WORD>(i + 1);
  }
  return 0;
}

int RpxSubHeapBlockCount(WORD heap) {
  Segment* s = SegmentOf(heap);
  if (!s) return -1;
  int n = 0;
  for (uint32_t at = s->first; at < kSegmentBytes;) {
    BlockHeader* h = HeaderAt(s, at);
    if ((h->flags & kUsed) && !(h->flags & kHandleEntry)) ++n;
    at += BlockBytes(h);
  }
  return n;
}

int RpxSubHeapCount() { return Table().live; }
