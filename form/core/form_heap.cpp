// Form heaps and arrays: first-fit blocks in chains of locked global segments.
#include "form/core/form_heap.h"

#include <cstring>

#include "platform/win/invariant.h"

namespace {

#pragma pack(push, 1)
// Form heaps live here as chains of global segments cut into blocks that each begin with a size
// word, and growable arrays are built on top of them. An allocation goes along the chain and tries
// first fit in each segment, which may grow in place; when none can serve it, a new segment is
// linked at the end. A free starts from the block's address alone: the segment is found through
// GlobalHandle, and the previous links lead back to the heap. Two globals are shared by all heaps:
// the live count and a per-segment offset below which no block is free.
struct SegmentHeader {
  WORD self;
  WORD area;
  WORD next;
  WORD previous;
};
#pragma pack(pop)
static_assert(sizeof(SegmentHeader) == FORMHEAP_HEADER);

// A segment's memory: the largest area a segment may reach, so that it grows in place.
constexpr DWORD kSegmentReserve = FORMHEAP_MAXAREA + FORMHEAP_HEADER;

// Raised when a heap is created, and lowered when its first segment is destroyed; later segments
// do not count.
int g_liveHeaps = 0;

// Per segment (by handle) the offset below which no block is free, so that first fit
// starts there; every block below it is in use.
WORD g_firstFree[0x10000];

// The chain links are 16-bit words, so Word and Handle give back the same handle just when it fits
// in 16 bits.
WORD Word(HGLOBAL h) { return static_cast<WORD>(reinterpret_cast<uintptr_t>(h)); }
HGLOBAL Handle(WORD w) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(w)); }

// The segment's bytes; it stays locked from its formatting on, so this address holds.
BYTE* Base(HGLOBAL segment) {
  auto* base = static_cast<BYTE*>(GlobalLock(segment));
  if (base) GlobalUnlock(segment);
  return base;
}
SegmentHeader* Header(BYTE* base) { return reinterpret_cast<SegmentHeader*>(base); }
WORD SizeWordAt(const BYTE* base, DWORD offset) {
  WORD w;
  std::memcpy(&w, base + offset, 2);
  return w;
}
void SetSizeWord(BYTE* base, DWORD offset, WORD w) { std::memcpy(base + offset, &w, 2); }

// The segment that holds a block pointer, with its base; null when it is none of ours.
BYTE* SegmentOf(const void* block, HGLOBAL* segment) {
  HGLOBAL h = block ? GlobalHandle(block) : nullptr;
  if (!h) return nullptr;
  BYTE* base = Base(h);
  // A formatted segment carries its own handle in its first word, so a mismatch tells that the
  // global block is not a segment.
  if (!base || Header(base)->self != Word(h)) return nullptr;
  *segment = h;
  return base;
}

// Walks the blocks from offset 8 and succeeds when the last one ends exactly at the end of the
// area.
bool SegmentValid(HGLOBAL segment) {
  BYTE* base = Base(segment);
  if (!base) return false;
  const SegmentHeader* head = Header(base);
  if (head->self != Word(segment)) return false;
  if (FORMHEAP_HEADER + DWORD(head->area) > GlobalSize(segment)) return false;
  DWORD end = FORMHEAP_HEADER + head->area;
  DWORD pos = FORMHEAP_HEADER;
  bool previousFree = false;
  while (pos < end) {
    WORD w = SizeWordAt(base, pos);
    WORD length = w & ~1;
    // A length below 2 would keep the walk from moving on, so it fails here as does a block that
    // passes the end.
    if (length < 2 || pos + length > end) return false;
    bool isFree = w & 1;
    if (isFree && previousFree) return false;
    // A free block below the recorded offset would be skipped by first fit, so it counts as
    // damage.
    if (isFree && pos < g_firstFree[head->self]) return false;
    previousFree = isFree;
    pos += length;
  }
  return pos == end;
}

void CheckHeap(FormHeap heap) { ORVEK_INVARIANT(FormHeapCheck(heap), "form heap blocks tile their segments"); }

// Locks the segment for good and formats its first `size` bytes; null on failure.
BYTE* Format(HGLOBAL segment, DWORD size) {
  BYTE* base = static_cast<BYTE*>(GlobalLock(segment));
  if (!base) return nullptr;
  SegmentHeader* head = Header(base);
  head->self = Word(segment);
  head->area = static_cast<WORD>(size - FORMHEAP_HEADER);
  head->next = 0;
  head->previous = 0;
  // The whole area starts as one free block: 1024 bytes give an area of 1016 and the size word
  // 1017.
  SetSizeWord(base, FORMHEAP_HEADER, head->area | 1);
  g_firstFree[head->self] = FORMHEAP_HEADER;
  return base;
}

// A new segment whose first `size` bytes are formatted; 0 on failure.
HGLOBAL NewSegment(DWORD size) {
  // The full reserve is allocated though just `size` bytes are formatted; the rest is the room
  // FormSegmentAlloc grows into without moving blocks.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size > kSegmentReserve ? size : kSegmentReserve);
  if (h && !Format(h, size)) {
    GlobalFree(h);
    return nullptr;
  }
  return h;
}

void FreeSegment(HGLOBAL segment) {
  // The low byte of GlobalFlags is the lock count; the lasting lock taken by Format has to be
  // undone before the memory is freed.
  UINT locks = GlobalFlags(segment) & 0xFF;
  while (locks--) GlobalUnlock(segment);
  GlobalFree(segment);
}

}  // namespace

// Answers the largest data size in the low word and the segment in the high word, or 0 on failure.
// At the upper limit of 65,536 bytes the area is 65,528, which still fits its 16-bit field, and
// the low word is 65,526.
DWORD FormSegmentInit(HGLOBAL segment) {
  DWORD size = GlobalSize(segment);
  if (size < 32 || size > 0x10000) return 0;
  BYTE* base = Format(segment, size);
  return base ? MAKELONG(Header(base)->area - 2, Word(segment)) : 0;
}

void* FormSegmentAlloc(HGLOBAL segment, WORD size) {
  // Two bytes for the size word, and one more so that clearing bit 0 rounds up to even: size 5
  // gives 8, size 4 gives 6.
  DWORD wanted = DWORD(size) + 3;
  if (wanted > 0xFFFF) return nullptr;
  WORD length = static_cast<WORD>(wanted & ~1u);
  if (length > FORMHEAP_MAXAREA) return nullptr;
  BYTE* base = Base(segment);
  if (!base || Header(base)->self != Word(segment)) return nullptr;
  SegmentHeader* head = Header(base);
  WORD& firstFree = g_firstFree[head->self];
  // At most two passes are needed: the growth below is at least `length`, so the scan after it
  // finds a fit.
  for (;;) {
    DWORD end = FORMHEAP_HEADER + head->area;
    DWORD start = firstFree >= FORMHEAP_HEADER && firstFree <= end ? firstFree : FORMHEAP_HEADER;
    DWORD seenFree = 0;
    for (DWORD pos = start; pos < end;) {
      WORD w = SizeWordAt(base, pos);
      WORD blockLength = w & ~1;
      if ((w & 1) && blockLength >= length) {
        SetSizeWord(base, pos, length);
        // The rest of a split stays free: taking 8 bytes from a block of 20 leaves 12 behind it,
        // with the size word 13.
        if (blockLength > length) SetSizeWord(base, pos + length, (blockLength - length) | 1);
        // The hint may move past this block just when the scan met no smaller free block before
        // it; otherwise that block would be lost to later searches.
        if (!seenFree) firstFree = static_cast<WORD>(pos + length);
        return base + pos + 2;
      }
      if ((w & 1) && !seenFree) seenFree = pos;
      pos += blockLength;
    }
    firstFree = static_cast<WORD>(seenFree ? seenFree : end);
    // No free block fits: grow in place by a step (or by the block when larger).
    if (head->area >= FORMHEAP_MAXAREA) return nullptr;
    WORD room = FORMHEAP_MAXAREA - head->area;
    if (room < length) return nullptr;
    WORD growth = room <= FORMHEAP_GROWTH ? room : (length > FORMHEAP_GROWTH ? length : FORMHEAP_GROWTH);
    if (DWORD(head->area) + growth + FORMHEAP_HEADER > GlobalSize(segment)) return nullptr;
    DWORD oldEnd = end;
    // The new stretch is written as a block in use and then freed, so that FormSegmentFree joins
    // it to a free block at the old end and lowers the hint. The area must grow first, since a
    // block at or behind the end is refused.
    SetSizeWord(base, oldEnd, growth);
    head->area += growth;
    FormSegmentFree(base + oldEnd + 2);
  }
}

// Answers the segment, or null when the pointer is no block in use; nothing is changed then.
HGLOBAL FormSegmentFree(void* block) {
  HGLOBAL segment;
  BYTE* base = SegmentOf(block, &segment);
  if (!base) return nullptr;
  SegmentHeader* head = Header(base);
  uintptr_t offset = static_cast<BYTE*>(block) - base;
  if ((offset & 1) || offset <= FORMHEAP_HEADER) return nullptr;
  DWORD sizeWord = static_cast<DWORD>(offset - 2);
  DWORD end = FORMHEAP_HEADER + head->area;
  if (sizeWord >= end || (SizeWordAt(base, sizeWord) & 1)) return nullptr;
  DWORD previous = 0, pos = FORMHEAP_HEADER;
  // Blocks hold no link backwards, so the walk from the start finds the neighbour to merge with.
  // It also proves that the pointer is the start of a block and not a place inside one.
  while (pos < sizeWord) {
    WORD length = SizeWordAt(base, pos) & ~1;
    if (length < 2) return nullptr;
    previous = pos;
    pos += length;
  }
  if (pos != sizeWord) return nullptr;
  DWORD start = sizeWord;
  DWORD length = SizeWordAt(base, sizeWord);
  if (previous && (SizeWordAt(base, previous) & 1)) {
    start = previous;
    length += SizeWordAt(base, previous) & ~1;
  }
  DWORD behind = start + length;
  if (behind < end && (SizeWordAt(base, behind) & 1)) length += SizeWordAt(base, behind) & ~1;
  SetSizeWord(base, start, static_cast<WORD>(length | 1));
  // Merging can swallow the very block the hint names; the merged block then starts lower, so the
  // hint is moved back to a real block start.
  if (start < g_firstFree[head->self]) g_firstFree[head->self] = static_cast<WORD>(start);
  return segment;
}

// Sizes below 1024 are raised to it, and the size includes the 8-byte segment header.
FormHeap FormHeapCreate(WORD initialSize) {
  DWORD size = initialSize < 1024 ? 1024 : initialSize;
  if (size > 0xFFF8) return nullptr;
  HGLOBAL h = NewSegment(size);
  if (h) ++g_liveHeaps;
  return h;
}

// Given a later segment of a chain, this cuts the chain there and frees that segment and those
// behind it; the heap itself stays alive and counted.
void FormHeapDestroy(HGLOBAL segment) {
  BYTE* base = segment ? Base(segment) : nullptr;
  if (!base || Header(base)->self != Word(segment)) return;
  WORD previous = Header(base)->previous;
  if (previous) {
    if (BYTE* p = Base(Handle(previous))) Header(p)->next = 0;
  } else {
    --g_liveHeaps;
  }
  WORD next = Word(segment);
  while (next) {
    HGLOBAL h = Handle(next);
    BYTE* b = Base(h);
    // The link must be read before the segment that holds it is freed.
    next = b ? Header(b)->next : 0;
    FreeSegment(h);
  }
}

void* FormHeapAlloc(FormHeap heap, WORD size) {
  if (!heap || size == 0 || size > FORMHEAP_MAXSIZE) return nullptr;
  HGLOBAL segment = heap, last = nullptr;
  while (segment) {
    if (void* p = FormSegmentAlloc(segment, size)) {
      CheckHeap(heap);
      return p;
    }
    last = segment;
    segment = FormHeapNextSegment(segment);
  }
  // Every segment is full: a new one of the block's size in steps of 1024, in 16 bits.
  WORD even = static_cast<WORD>((size + 1) & ~1);
  // Sizes above 64,512 round up to 65,536, which is 0 in 16 bits, and are refused here.
  WORD rounded = static_cast<WORD>((even + 1023) & ~1023);
  if (rounded == 0 || !last) return nullptr;
  HGLOBAL fresh = NewSegment(rounded < 32 ? 32 : rounded);
  if (!fresh) return nullptr;
  Header(Base(fresh))->previous = Word(last);
  Header(Base(last))->next = Word(fresh);
  // A block of 1024 bytes needs 1026 while the fresh area is 1016, so this call grows the new
  // segment first.
  void* p = FormSegmentAlloc(fresh, size);
  CheckHeap(heap);
  return p;
}

void* FormHeapAllocZero(FormHeap heap, WORD size) {
  void* p = FormHeapAlloc(heap, size);
  if (p) std::memset(p, 0, size);
  return p;
}

HGLOBAL FormHeapFree(void* block) {
  HGLOBAL segment = FormSegmentFree(block);
  // The block's address still leads to its heap after the free, because freeing a block does not
  // release the segment.
  if (segment) CheckHeap(FormHeapOf(block));
  return segment;
}

// The new block is taken before the old one is freed, so on null the old block is still valid and
// unchanged. Bytes gained by growing are zero.
void* FormHeapReAlloc(FormHeap heap, void* block, WORD newSize) {
  void* fresh = FormHeapAllocZero(heap, newSize);
  if (!fresh) return nullptr;
  if (block) {
    WORD oldLength = FormHeapBlockSize(block) + 2;
    WORD newLength = FormHeapBlockSize(fresh) + 2;
    std::memcpy(fresh, block, (oldLength < newLength ? oldLength : newLength) - 2);
    FormHeapFree(block);
  }
  return fresh;
}

// Answers the size rounded up to even, so a request for 5 bytes reports 6. The word before the
// pointer is read unchecked: pass heap blocks only.
WORD FormHeapBlockSize(const void* block) {
  if (!block) return 0;
  return static_cast<WORD>((SizeWordAt(static_cast<const BYTE*>(block) - 2, 0) & ~1) - 2);
}

FormHeap FormHeapOf(const void* block) {
  HGLOBAL segment;
  BYTE* base = SegmentOf(block, &segment);
  while (base && Header(base)->previous) {
    segment = Handle(Header(base)->previous);
    base = Base(segment);
  }
  return base ? segment : nullptr;
}

HGLOBAL FormHeapCopyToGlobal(const void* block) {
  if (!block) return nullptr;
  WORD size = FormHeapBlockSize(block);
  // An empty block still gets one byte, since a movable block of 0 bytes has no memory to lock.
  // The copy belongs to the caller.
  HGLOBAL copy = GlobalAlloc(GHND, size ? size : 1);
  if (!copy) return nullptr;
  if (void* p = GlobalLock(copy)) {
    std::memcpy(p, block, size);
    GlobalUnlock(copy);
  }
  return copy;
}

bool FormHeapCheck(FormHeap heap) {
  BYTE* first = heap ? Base(heap) : nullptr;
  // The check has to start at the first segment, so a handle from the middle of a chain fails.
  if (!first || Header(first)->previous) return false;
  WORD previous = 0;
  for (HGLOBAL segment = heap; segment; segment = FormHeapNextSegment(segment)) {
    if (!SegmentValid(segment)) return false;
    const SegmentHeader* head = Header(Base(segment));
    if (head->previous != previous) return false;
    if (head->area > FORMHEAP_MAXAREA && GlobalSize(segment) < 0x10000) return false;
    previous = head->self;
  }
  return true;
}

HGLOBAL FormHeapNextSegment(HGLOBAL segment) {
  BYTE* base = segment ? Base(segment) : nullptr;
  return base ? Handle(Header(base)->next) : nullptr;
}

WORD FormHeapSegmentArea(HGLOBAL segment) {
  BYTE* base = segment ? Base(segment) : nullptr;
  return base ? Header(base)->area : 0;
}

int FormHeapCount() { return g_liveHeaps; }

// ---- Arrays ----

namespace {
#pragma pack(push, 1)
struct ArrayHeader {
  WORD elementSize;
  WORD count;
};
#pragma pack(pop)
ArrayHeader* Head(FormArray a) { return static_cast<ArrayHeader*>(a); }
BYTE* Elements(FormArray a) { return static_cast<BYTE*>(a) + sizeof(ArrayHeader); }
}  // namespace

FormArray FormArrayCreate(FormHeap heap, SHORT elementSize, SHORT count) {
  if (elementSize <= 0 || count < 0) return nullptr;
  // Multiplied in 32 bits: even 32,767 times 32,767 does not wrap, so the size limit below sees
  // the true product.
  DWORD bytes = sizeof(ArrayHeader) + DWORD(elementSize) * DWORD(count);
  if (bytes > FORMHEAP_MAXSIZE) return nullptr;
  FormArray a = FormHeapAllocZero(heap, static_cast<WORD>(bytes));
  if (!a) return nullptr;
  Head(a)->elementSize = elementSize;
  Head(a)->count = count;
  return a;
}

void FormArrayFree(FormArray array) {
  if (array) FormHeapFree(array);
}

void* FormArrayAt(FormArray array, SHORT index) {
  if (!array || index < 0 || index >= Head(array)->count) return nullptr;
  return Elements(array) + DWORD(index) * Head(array)->elementSize;
}

DWORD FormArrayInfo(FormArray array) {
  return array ? MAKELONG(Head(array)->elementSize, Head(array)->count) : 0;
}

// On success the old array is freed and the answer replaces it; on null the old one is still
// valid. An index out of range, such as -1, appends.
FormArray FormArrayInsert(FormArray array, SHORT index) {
  if (!array) return nullptr;
  WORD element = Head(array)->elementSize;
  WORD count = Head(array)->count;
  DWORD used = sizeof(ArrayHeader) + DWORD(element) * count;
  // Indexes are signed 16-bit values, so the count stops at 32,767.
  if (used + element > FORMHEAP_MAXSIZE || count == 0x7FFF) return nullptr;
  FormArray grown = FormHeapReAlloc(FormHeapOf(array), array, static_cast<WORD>(used + element));
  if (!grown) return nullptr;
  if (index < 0 || index > count) index = count;
  BYTE* at = Elements(grown) + DWORD(index) * element;
  std::memmove(at + element, at, DWORD(count - index) * element);
  std::memset(at, 0, element);
  Head(grown)->count = count + 1;
  return grown;
}

// An index out of range removes the last element. Null comes back just for a missing or empty
// array.
FormArray FormArrayRemove(FormArray array, SHORT index) {
  if (!array || Head(array)->count == 0) return nullptr;
  WORD element = Head(array)->elementSize;
  WORD count = Head(array)->count;
  if (index < 0 || index >= count) index = count - 1;
  BYTE* at = Elements(array) + DWORD(index) * element;
  std::memmove(at, at + element, DWORD(count - 1 - index) * element);
  // The count is lowered before the reallocation so that the smaller copy carries it; the copy
  // then cuts off the vacated last place.
  Head(array)->count = count - 1;
  DWORD used = sizeof(ArrayHeader) + DWORD(element) * (count - 1);
  FormArray shrunk = FormHeapReAlloc(FormHeapOf(array), array, static_cast<WORD>(used));
  // When there is no room for the smaller copy, the old block stays in use with its lowered count.
  return shrunk ? shrunk : array;
}

void FormHugeMove(void* destination, const void* source, DWORD length) {
  if (destination && source && length) std::memmove(destination, source, length);
}
