// Binding values to the numbered bind variables of a compiled statement: one column value
// from the display text the form shows or from its database form, and the values that
// address one row in an UPDATE or DELETE (the row identifier, or the stored update key).
//
// Every value goes to the server as a bound value, never into the text: numbers are read
// with the program's decimal sign and thousands separator (or the column's picture), dates
// and times by the document's date and time formats, and bound as numbers; texts as texts.
#include <cstring>
#include <strings.h>
#include <string>

#include "form/runtime/plan_blocks.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/numlib/numlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

constexpr int kRowIdBindCapability = 8;
constexpr int kRowIdText = 15;
constexpr int kConvertedKeyBindCapability = 10;

bool IsNumberType(BYTE type) {
  return type == DBTYPE_INTEGER || type == DBTYPE_SMALLINT || type == DBTYPE_DECIMAL || type == DBTYPE_FLOAT;
}
bool IsDateType(BYTE type) { return type >= DBTYPE_DATE && type <= DBTYPE_DATETIME; }

// The picture behind the column's name in its record, empty when it has none.
const char* PictureOf(const TblColumn* column) {
  size_t at = strnlen(column->name, sizeof column->name);
  return at + 1 < sizeof column->name ? column->name + at + 1 : "";
}

std::string Trimmed(const char* text) {
  std::string s = text;
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

BOOL BindBuffer(HWND window, DBCURSOR cursor, WORD* number, const void* value, int length, int type) {
  BOOL bound = DBSBINDBYNUMBER(window, cursor, *number, value, length, type);
  if (bound) ++*number;
  return bound;
}

BOOL BindNumber(HWND window, DBCURSOR cursor, TblColumn* column, WORD mode, WORD* number) {
  LPBYTE buffer = column->buffer;
  if (mode == SQLE_BIND_DISPLAY) {
    std::string text = Trimmed(reinterpret_cast<const char*>(buffer));
    DbNumber n{};
    if (!text.empty() && !SqleParseNumberText(text.c_str(), PictureOf(column), &n)) return FALSE;
    std::memset(buffer, 0, sizeof n + 1);
    std::memcpy(buffer, &n, sizeof n);
  }
  return BindBuffer(window, cursor, number, buffer + 1, buffer[0], DBBIND_NUMBER);
}

BOOL BindDate(HWND window, DBCURSOR cursor, TblColumn* column, WORD mode, WORD* number) {
  int type = column->type == DBTYPE_DATE ? DBBIND_DATE : column->type == DBTYPE_TIME ? DBBIND_TIME : DBBIND_DATETIME;
  LPBYTE buffer = column->buffer;
  if (mode == SQLE_BIND_DISPLAY) {
    std::string text = Trimmed(reinterpret_cast<const char*>(buffer));
    DbNumber n{};
    if (!text.empty()) {
      NumDateParts parts{};
      if (!SqleParseDateText(column->type, text.c_str(), PictureOf(column), &parts)) return FALSE;
      if (!parts.year && !parts.month && !parts.day) parts.year = 1900, parts.month = 1, parts.day = 1;
      int length = NumEncodeDate(n.data, &parts);
      if (length <= 0) return FALSE;
      n.len = static_cast<BYTE>(length);
    }
    std::memset(buffer, 0, sizeof n + 1);
    std::memcpy(buffer, &n, sizeof n);
  }
  return BindBuffer(window, cursor, number, buffer + 1, buffer[0], type);
}

}  // namespace

BOOL SqleLeadsWithRowId(SqleStatement* source) {
  std::string rowId = SRVCAPQUERYSERVERSTR(SqleStatementConnectionInfo(source, 1), kRowIdText);
  LPCSTR text = SqleSelectText(source);
  if (!text || rowId.empty()) return FALSE;
  for (const char* select : {"SELECT ALL ", "SELECT DISTINCT "}) {
    std::string lead = select + rowId + ", ";
    if (strncasecmp(text, lead.c_str(), lead.size()) == 0) return TRUE;
  }
  return FALSE;
}

BOOL SqleParseNumberText(LPCSTR text, LPCSTR picture, DbNumber* out) {
  ValueConvDesc v;
  if (picture && *picture) {
    ToolsConvInit(&v);
    v.lpszSource = text;
    v.wKind = TCK_PICTURE;
    v.lpszPicture = picture;
    if (ToolsParseNumberPicture(&v)) return *out = v.number, TRUE;
  }
  ToolsConvInit(&v);
  v.lpszSource = text;
  if (ToolsParseNumber(&v)) return *out = v.number, TRUE;
  return NumFromText(text, out) != 0;
}

BOOL SqleParseDateText(BYTE type, LPCSTR text, LPCSTR picture, NumDateParts* out) {
  char date[81] = "", time[41] = "";
  int formatType = DLLGETDATEFORMATTYPE(date, time);
  std::string format = type == DBTYPE_DATE   ? date
                       : type == DBTYPE_TIME ? time
                       : date[0]             ? std::string(date) + " " + time
                                             : std::string();
  WORD kind = type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
  for (const char* chosen : {picture, format.c_str()}) {
    if (!chosen || !Trimmed(chosen)[0]) continue;
    ValueConvDesc v;
    ToolsConvInit(&v);
    v.lpszSource = text;
    v.wKind = kind;
    v.wDayFirst = formatType == 1;
    v.lpszInPicture = chosen;
    if (ToolsParseDateTimePicture(&v)) return *out = v.parts, TRUE;
  }
  ValueConvDesc v;
  ToolsConvInit(&v);
  v.lpszSource = text;
  v.wKind = kind;
  v.wDayFirst = formatType == 1;
  if (!ToolsParseDateTime(&v)) return FALSE;
  *out = v.parts;
  return TRUE;
}

BOOL SqleBindValue(HWND window, DBCURSOR cursor, TblColumn* column, WORD mode, WORD* number) {
  if (!column || !number || !column->buffer) return FALSE;
  if (column->type == DBTYPE_LONGVARCHAR) {
    BOOL bound = DBSBINDLONGBYNUMBER(window, cursor, *number);
    if (bound) ++*number;
    return bound;
  }
  if (IsNumberType(column->type)) return BindNumber(window, cursor, column, mode, number);
  if (IsDateType(column->type)) return BindDate(window, cursor, column, mode, number);
  // A text column's buffer holds its text, NUL-terminated; an empty one binds NULL.
  int length = static_cast<int>(strnlen(reinterpret_cast<const char*>(column->buffer), column->bufSize));
  return BindBuffer(window, cursor, number, column->buffer, length, DBBIND_TEXT);
}

BOOL SqleBindKey(WORD mode, WORD* number, DBCURSOR cursor, const void* storedKey, SqleStatement* source) {
  if (!source || !number || !SqleGetClassInfo(source, 4)) return FALSE;
  HWND window = SqleCallWindow(source);
  bool noRowId = SqleStatementConnectionInfo(source, 0) != 0;
  auto* key = static_cast<const SqleStoredKey*>(storedKey);
  if (noRowId && (!key || !key->count)) return FALSE;
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
  if (!columns || !TBLCOLARRAYSIZE(columns)) return FALSE;
  int serverKind = SqleStatementConnectionInfo(source, 1);
  if (SqleGetClassInfo(source, 2) && !noRowId && source->sourceKind == SQLE_SOURCE_FORM) {
    TblColumn* rowId = TBLCOLARRAYDREF(columns, 0);
    // A source that does not lead with the row identifier addresses no row by it.
    if (!SqleLeadsWithRowId(source)) return FALSE;
    int type = SRVCAPQUERYSERVERINT(serverKind, kRowIdBindCapability);
    int length = rowId->valueLen == 0xFFFF ? 0 : rowId->valueLen;
    // As fetched, the buffer holds the whole DbNumber (a length byte of at most 12).
    if (type == DBBIND_DBNUMBER) length = sizeof(DbNumber);
    return BindBuffer(window, cursor, number, rowId->buffer, length, type);
  }
  if (!key || !key->count) return FALSE;
  const char* pair = SqleStoredKeyPairs(key);
  for (int k = 0; k < key->count; ++k) {
    const char* table = pair;
    const char* column = table + std::strlen(table) + 1;
    pair = column + std::strlen(column) + 1;
    char binding[2 * FORM_PLANNAMESIZE + 2] = "";
    lstrcpyn(binding, table, FORM_PLANNAMESIZE);
    lstrcpyn(binding + std::strlen(binding) + 1, column, FORM_PLANNAMESIZE);
    char name[TBLCOL_NAMESIZE] = "";
    FrtColumnName(name, binding);
    int index = DBTLFINDCOLUMN(columns, name);
    if (index < 0) continue;  // a key column the source does not read
    TblColumn* record = TBLCOLARRAYDREF(columns, index);
    int conversion = -1;
    int kind = DBTLISIDENTCOLUMN(window, serverKind, column, &conversion, 0);
    BOOL bound;
    if (kind == 32) {
      int length = record->valueLen == 0xFFFF ? 0 : record->valueLen;
      int type = SRVCAPQUERYSERVERINT(serverKind, kConvertedKeyBindCapability);
      if (type == DBBIND_TEXT) length = static_cast<int>(strnlen(reinterpret_cast<const char*>(record->buffer), record->bufSize));
      bound = BindBuffer(window, cursor, number, record->buffer, length, type);
    } else {
      // Kind 2 too: its comparison text names a bind place, so its value is bound as well.
      bound = SqleBindValue(window, cursor, record, mode, number);
    }
    if (!bound) return FALSE;
  }
  return TRUE;
}
