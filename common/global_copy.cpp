// Copies a global block in pieces of at most 32 KB, as large blocks were copied
// across segment boundaries.
#include "common/global_copy.h"

#include <cstring>

#include "platform/win/win.h"

HGLOBAL RpxCopyGlobal(HGLOBAL source, UINT flags) {
  const BYTE* from = source ? static_cast<const BYTE*>(GlobalLock(source)) : nullptr;
  if (!from) return nullptr;
  DWORD size = GlobalSize(source);
  HGLOBAL copy = GlobalAlloc(flags, size);
  BYTE* to = copy ? static_cast<BYTE*>(GlobalLock(copy)) : nullptr;
  if (!to) {
    if (copy) GlobalFree(copy);
    GlobalUnlock(source);
    return nullptr;
  }
  for (DWORD done = 0; done < size;) {
    DWORD piece = size - done < 32768 ? size - done : 32768;
    std::memcpy(to + done, from + done, piece);
    done += piece;
  }
  GlobalUnlock(copy);
  GlobalUnlock(source);
  return copy;
}
