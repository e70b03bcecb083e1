/*
 * Builds lists of key column names, marks the columns they name, and fills or cuts statement texts
 * in the caller's buffer. TdocKeyListFromNames writes the element layout that TdocMarkKeyColumns
 * reads back, so both must keep to the same name offset and size.
 */
#include "common/table_keys.h"

#include <cstring>

#include "common/global_array.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

bool IsNumericType(int type) { return type == 1 || type == 2 || type == 3 || type == 7; }
bool IsDateTimeType(int type) { return type >= 8 && type <= 10; }

}  // namespace

BOOL TdocMergeDefaultLiteral(HWND window, int serverType, int columnType, LPSTR text, int size) {
  const char* literal = "1";
  if (IsNumericType(columnType)) {
    literal = "0";
  } else if (IsDateTimeType(columnType)) {
    // Types 8, 9 and 10 ask for the server strings 4, 5 and 6.
    literal = SRVCAPQUERYSERVERSTR(serverType, columnType - 4);
    if (!literal) literal = "";
  }
  return STRGMERGETEXT(window, text, literal, size);
}

int TdocMarkKeyColumns(HWND, HTBLCOLARRAY columns, HGLOBAL keyNames, int keyKind) {
  if (!columns || !keyNames || keyKind == 2) return 0;
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) TBLCOLARRAYDREF(columns, i)->flags &= ~(TCF_KEY1 | TCF_KEY2);
  DWORD dims = QryArrayGetDims(keyNames);
  int keys = HIWORD(dims);
  if (LOWORD(dims) < TDOC_KEYNAMESIZE) return 0;  // not a list of names
  int found = 0;
  for (int k = 0; k < keys; ++k) {
    auto* element = static_cast<char*>(QryArrayLock(keyNames, k));
    if (!element) break;
    char name[TDOC_KEYNAMESIZE - TDOC_KEYNAMEOFFSET];
    lstrcpyn(name, element + TDOC_KEYNAMEOFFSET, sizeof name);
    QryArrayUnlock(keyNames);
    int at = DBTLFINDCOLUMN(columns, name);
    // A listed name without a column is skipped and left out of the count.
    if (at < 0) continue;
    TBLCOLARRAYDREF(columns, at)->flags |= TCF_KEY1 | TCF_KEY2;
    ++found;
  }
  return found;
}

LPSTR TdocColonPart(LPSTR text, int n) {
  if (!text || n < 0) return text;
  char* part = text;
  for (int k = 0; k < n; ++k) {
    char* colon = std::strchr(part, ':');
    if (!colon) break;  // fewer parts: the last one
    part = colon + 1;
  }
  // The cut stays in the caller's text: "a:b:c" with n 1 gives "b", and a later call on the same
  // buffer no longer reaches "c".
  if (char* end = std::strchr(part, ':')) *end = '\0';
  return part;
}

HGLOBAL TdocKeyListFromNames(const char* names, int count) {
  HGLOBAL list = QryArrayCreate(MAKELONG(count, TDOC_KEYNAMESIZE));
  for (int k = 0; k < count && list; ++k) {
    auto* element = static_cast<char*>(QryArrayLock(list, k));
    // Source names start at the beginning of their 67-byte slots, the copies 2 bytes in, so at
    // most 64 characters and the NUL are taken. The word in front stays 0 from the zeroed array.
    lstrcpyn(element + TDOC_KEYNAMEOFFSET, names + k * TDOC_KEYNAMESIZE, TDOC_KEYNAMESIZE - TDOC_KEYNAMEOFFSET);
    QryArrayUnlock(list);
  }
  return list;
}
