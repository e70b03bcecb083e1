/*
 * Searches and extends a packed list of strings by walking it from the start, since the block
 * stores neither a count nor offsets. A lookup visits the strings in order and stops at the first
 * match; an append finds the closing empty string, enlarges the block and writes over it. Both
 * walks are bounded by GlobalSize.
 */
#include "common/str_block.h"

#include <cstring>

namespace {

// Walks the strings of a locked block; the walk also stops at the block's end so that
// a block without its closing empty string cannot be overrun.
template <class F>
void ForEachString(const char* data, DWORD size, F visit) {
  DWORD pos = 0;
  int index = 1;
  while (pos < size && data[pos] != '\0') {
    const char* s = data + pos;
    DWORD len = static_cast<DWORD>(strnlen(s, size - pos));
    if (!visit(index, s)) return;
    pos += len + 1;
    ++index;
  }
}

// Offset of the closing empty string.
DWORD EndOffset(const char* data, DWORD size) {
  DWORD pos = 0;
  while (pos < size && data[pos] != '\0') pos += static_cast<DWORD>(strnlen(data + pos, size - pos)) + 1;
  // A last string without its NUL takes pos one past size, so the answer is held to size.
  return pos < size ? pos : size;
}

}  // namespace

HGLOBAL QryStrBlockCreate() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1); }

int QryStrBlockIndex(HGLOBAL block, LPCSTR text) {
  if (!block || !text) return -1;
  auto* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return -1;
  int found = -1;
  ForEachString(data, GlobalSize(block), [&](int index, const char* s) {
    if (lstrcmp(s, text) != 0) return true;
    found = index;
    return false;
  });
  GlobalUnlock(block);
  return found;
}

BOOL QryStrBlockContains(HGLOBAL block, LPCSTR text) { return QryStrBlockIndex(block, text) > 0; }

HGLOBAL QryStrBlockAppend(HGLOBAL block, LPCSTR text) {
  if (!block || !text) return nullptr;
  auto* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return nullptr;
  DWORD end = EndOffset(data, GlobalSize(block));
  GlobalUnlock(block);
  DWORD len = static_cast<DWORD>(std::strlen(text));
  // The 2 covers the text's NUL and the new closing empty string: appending "cd" to a block
  // holding "ab" finds end 3 and asks for 3 + 2 + 2 = 7 bytes.
  HGLOBAL grown = GlobalReAlloc(block, end + len + 2, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) {
    GlobalFree(block);
    return nullptr;
  }
  auto* out = static_cast<char*>(GlobalLock(grown));
  std::memcpy(out + end, text, len);
  out[end + len] = '\0';
  out[end + len + 1] = '\0';
  GlobalUnlock(grown);
  return grown;
}
