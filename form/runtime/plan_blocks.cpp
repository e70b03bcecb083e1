/*
 * Measures and searches packed update-key sections; the search advances by the size the measuring
 * routine returns, so names are bounds-checked before being compared.
 */
#include "form/runtime/plan_blocks.h"

#include <cstring>

DWORD FormKeySectionSize(const SqleStoredKey* key, DWORD room) {
  if (!key || room < sizeof(SqleStoredKey)) return 0;
  auto* start = reinterpret_cast<const char*>(key);
  const char* p = SqleStoredKeyPairs(key);
  const char* end = start + room;
  // Two names per pair: one pair "t", "id" gives 2 + 2 + 3 = 7 bytes, no pairs just the 2-byte
  // head.
  for (int name = 0; name < 2 * key->count; ++name) {
    auto* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) return 0;
    p = nul + 1;
  }
  return static_cast<DWORD>(p - start);
}

const SqleStoredKey* FormFindKeySection(const void* keys, DWORD length, LPCSTR table) {
  if (!keys || !table) return nullptr;
  auto* p = static_cast<const BYTE*>(keys);
  const BYTE* end = p + length;
  // The closing NUL is shorter than a section head, so the walk ends there.
  while (end - p >= static_cast<ptrdiff_t>(sizeof(SqleStoredKey))) {
    auto* section = reinterpret_cast<const SqleStoredKey*>(p);
    DWORD size = FormKeySectionSize(section, static_cast<DWORD>(end - p));
    // Stepping by 0 would loop forever.
    if (!size) return nullptr;
    // Without pairs, the name pointer would already be at the next section's head.
    if (section->count && lstrcmpi(SqleStoredKeyPairs(section), table) == 0) return section;
    p += size;
  }
  return nullptr;
}
