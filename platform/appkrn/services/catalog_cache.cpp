// The catalogue cache of servers that keep one: documents read privileges (and other
// catalogue facts) with plain SELECTs over the kernel's catalogue relations instead of
// the CATALOG language. The relations are the views the kernel makes on every connect
// (see db/catalog.cpp), so the cache is read on the connection's own cursor and is
// never stale.
#include <string>

#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

// The relation a cache SELECT reads, by kind.
const char* CacheRelation(WORD kind) {
  switch (kind) {
    case LISTCACHE_TABLES: return "ORVEK_CAT_TABLE";
    case LISTCACHE_PRIVILEGES: return "ORVEK_CAT_TABAUTH";
    case LISTCACHE_COLUMNS: return "ORVEK_CAT_COLUMN";
    case LISTCACHE_INDEXES: return "ORVEK_CAT_INDEX";
  }
  return nullptr;
}

}  // namespace

extern "C" {

int LISTUSECACHECURSOR(DBCURSOR cursor) {
  int serverType = cursor ? DBCNSERVERTYPEFROMCURSOR(cursor) : 0;
  if (!serverType) return -1;
  return SRVCAPQUERYSERVERBOOL(serverType, 33) ? cursor : 0;
}

BOOL LISTBUILDCACHESELECTSTRING(HWND owner, DBCURSOR cursor, HINSTANCE instance, WORD kind, UINT stringId,
                                LPSTR buffer, int size) {
  if (!buffer || size <= 0) return FALSE;
  buffer[0] = 0;
  const char* relation = CacheRelation(kind);
  if (!relation || !DBCNSERVERTYPEFROMCURSOR(cursor)) return FALSE;
  if (LoadString(instance, stringId, buffer, size) <= 0) return FALSE;
  if (!STRGMERGETEXT(owner, buffer, relation, size)) {
    buffer[0] = 0;
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
