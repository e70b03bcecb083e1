// Column references: a binding (table and column as a list of two texts closed by an
// empty one) and the texts "table.column" and "creator.table.column" made from it. Every
// output buffer holds FOM_COLUMNREFSIZE bytes; what does not fit is refused (empty).
#include <cstdio>
#include <cstring>

#include "form/runtime/frt_services.h"

namespace {

LPSTR Joined(LPSTR out, LPCSTR binding, bool qualified) {
  if (!out) return nullptr;
  out[0] = 0;
  if (!binding || !*binding) return out;
  const char* table = binding;
  const char* column = binding + std::strlen(binding) + 1;
  if (!qualified) {
    if (const char* dot = std::strrchr(table, '.')) table = dot + 1;
  }
  int n = std::snprintf(out, FOM_COLUMNREFSIZE, "%s.%s", table, column);
  if (n < 0 || n >= FOM_COLUMNREFSIZE) out[0] = 0;
  return out;
}

}  // namespace

LPSTR FrtMakeColumnRef(LPSTR out, LPCSTR table, LPCSTR column) {
  if (!out) return nullptr;
  size_t t = table ? std::strlen(table) : 0, c = column ? std::strlen(column) : 0;
  if (t + c + 3 > FOM_COLUMNREFSIZE) {
    std::memset(out, 0, 3);
    return out;
  }
  if (t) std::memcpy(out, table, t);
  out[t] = 0;
  if (c) std::memcpy(out + t + 1, column, c);
  out[t + 1 + c] = 0;
  out[t + 2 + c] = 0;
  return out;
}

LPSTR FrtColumnName(LPSTR out, LPCSTR binding) { return Joined(out, binding, false); }
LPSTR FrtFullColumnName(LPSTR out, LPCSTR binding) { return Joined(out, binding, true); }
