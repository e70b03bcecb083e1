// The string storage of function callbacks: text arguments and string results travel as
// moveable blocks of this library's local heap. A block value is MAKELONG(local handle,
// 0); the high word is the segment of the heap, 0 for the library's own one, so that an
// owner's sub-heap code can tell these blocks from its own. Callbacks reach the blocks
// through FUNSTRLOCK / FUNSTRUNLOCK / FUNSTRSIZE / FUNSTRREALLOC, which run here and so
// work on this heap.
#include <cstring>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/win/win_kernel.h"

namespace {

HLOCAL HandleOf(DWORD block) {
  if (HIWORD(block) != 0) return nullptr;
  return WordToHandle<HLOCAL>(LOWORD(block));
}

}  // namespace

namespace xev {

DWORD NewStringBlock(std::string_view text, UINT size) {
  if (size < text.size() + 1) size = static_cast<UINT>(text.size() + 1);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
  if (!h) return 0;
  auto* p = static_cast<char*>(LocalLock(h));
  if (!p) {
    LocalFree(h);
    return 0;
  }
  memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  LocalUnlock(h);
  return MAKELONG(HandleToWord(h), 0);
}

std::string ReadStringBlock(DWORD block) {
  HLOCAL h = HandleOf(block);
  if (!h) return {};
  UINT size = LocalSize(h);
  auto* p = static_cast<const char*>(LocalLock(h));
  if (!p) return {};
  std::string text(p, strnlen(p, std::min<UINT>(size, XEV_MAX_TEXT)));
  LocalUnlock(h);
  return text;
}

void FreeStringBlock(DWORD block) {
  if (HLOCAL h = HandleOf(block)) LocalFree(h);
}

}  // namespace xev

extern "C" {

LPSTR FUNSTRLOCK(DWORD block) {
  HLOCAL h = HandleOf(block);
  return h ? static_cast<LPSTR>(LocalLock(h)) : nullptr;
}

BOOL FUNSTRUNLOCK(DWORD block) {
  HLOCAL h = HandleOf(block);
  return h ? LocalUnlock(h) : FALSE;
}

UINT FUNSTRSIZE(DWORD block) {
  HLOCAL h = HandleOf(block);
  return h ? LocalSize(h) : 0;
}

BOOL FUNSTRREALLOC(DWORD* block, UINT size) {
  if (!block || size == 0 || size > XEV_MAX_TEXT + 1) return FALSE;
  HLOCAL h = HandleOf(*block);
  if (!h) return FALSE;
  UINT old = LocalSize(h);
  HLOCAL n = LocalReAlloc(h, size, LMEM_MOVEABLE | LMEM_ZEROINIT);
  if (!n) return FALSE;
  if (size > old) {
    // Zero what was added, so that a text without its NUL still ends inside the block.
    if (auto* p = static_cast<char*>(LocalLock(n))) {
      memset(p + old, 0, size - old);
      LocalUnlock(n);
    }
  }
  *block = MAKELONG(HandleToWord(n), 0);
  return TRUE;
}

}  // extern "C"
