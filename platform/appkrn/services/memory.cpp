// Memory helpers: global blocks with the kernel's out-of-memory box, block copies for the
// clipboard and DDE, and the kernel's far heap for long-cell values (each block keeps
// its size in front of it).
#include <cstdlib>
#include <cstring>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "resources/appkrn/appkrn_ids.h"

namespace {

// Allocates, copies and resizes memory, showing a stop box when an allocation fails, so callers
// need only test for null. Two families live side by side and must not be mixed: global handles go
// to the Windows functions, while the JMEM blocks come from the C heap with a FarHead in front.
// Their callers hold the address just past that head, and the other JMEM functions step back to it
// and check its mark.
void OutOfMemory(HWND owner) {
  char text[256] = {}, caption[64] = {};
  LoadString(appkrn::KernelInstance(), IDS_KRN_OUTOFMEMORY, text, sizeof text);
  LoadString(appkrn::KernelInstance(), IDS_KRN_CAPTION, caption, sizeof caption);
  MessageBox(owner ? owner : appkrn::FrameWindow(), text, caption, MB_OK | MB_ICONSTOP);
}

struct FarHead {
  DWORD size;
  DWORD magic;
};
constexpr DWORD kFarMagic = 0x4A4D454D;  // marks a block of JMEMALLOC

}  // namespace

extern "C" {

HGLOBAL MEMGLOBALALLOC(HWND owner, UINT flags, DWORD size) {
  HGLOBAL h = GlobalAlloc(flags, size);
  if (!h) OutOfMemory(owner);
  return h;
}

// When growing fails, the old block is still valid and still the caller's.
HGLOBAL MEMGLOBALREALLOC(HWND owner, HGLOBAL block, DWORD size, UINT flags) {
  if (!block) return MEMGLOBALALLOC(owner, flags, size);
  HGLOBAL h = GlobalReAlloc(block, size, flags);
  if (!h) OutOfMemory(owner);
  return h;
}

HGLOBAL MEMCOPYSEGMENTNF(HWND owner, HGLOBAL block, UINT flags) {
  if (!block) return nullptr;
  DWORD size = GlobalSize(block);
  HGLOBAL copy = MEMGLOBALALLOC(owner, flags | GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  const void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (from && to) memcpy(to, from, size);
  // Both locks are released before a failed copy is freed.
  GlobalUnlock(copy);
  GlobalUnlock(block);
  if (!from || !to) {
    GlobalFree(copy);
    return nullptr;
  }
  return copy;
}

HGLOBAL MEMCOPYSEGMENT(HWND owner, HGLOBAL block) { return MEMCOPYSEGMENTNF(owner, block, GMEM_MOVEABLE); }

LPVOID JMEMALLOC(DWORD size) {
  // Zeroed memory is part of the contract; JMEMREALLOC keeps it for the bytes it adds.
  auto* head = static_cast<FarHead*>(calloc(1, sizeof(FarHead) + size));
  if (!head) {
    OutOfMemory(nullptr);
    return nullptr;
  }
  head->size = size;
  head->magic = kFarMagic;
  return head + 1;
}

void JMEMFREE(LPVOID block) {
  if (!block) return;
  FarHead* head = static_cast<FarHead*>(block) - 1;
  if (head->magic != kFarMagic) return;  // not ours: leave it alone rather than corrupt the heap
  head->magic = 0;
  free(head);
}

DWORD JMEMSIZE(LPVOID block) {
  if (!block) return 0;
  const FarHead* head = static_cast<const FarHead*>(block) - 1;
  return head->magic == kFarMagic ? head->size : 0;
}

LPVOID JMEMREALLOC(LPVOID block, DWORD size) {
  if (!block) return JMEMALLOC(size);
  FarHead* head = static_cast<FarHead*>(block) - 1;
  if (head->magic != kFarMagic) return nullptr;
  // Read before realloc, which may move or release the old head.
  DWORD old = head->size;
  auto* grown = static_cast<FarHead*>(realloc(head, sizeof(FarHead) + size));
  if (!grown) {
    OutOfMemory(nullptr);
    return nullptr;
  }
  grown->size = size;
  // Growing from 10 to 16 bytes clears the 6 bytes from offset 10.
  if (size > old) memset(reinterpret_cast<char*>(grown + 1) + old, 0, size - old);
  return grown + 1;
}

}  // extern "C"
