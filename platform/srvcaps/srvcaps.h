// SRVCAPS: what each database server accepts, so that the documents generate SQL that
// runs on it. Server type 1 is the embedded SQLite engine, 2 is PostgreSQL; the kernel's
// driver translates the forms listed as translated (see srvcaps.cpp for every answer
// and the reason for it).
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// One column type a server offers (124 bytes).
#pragma pack(push, 1)
struct SrvColTypeInfo {
  char displayName[40];  // 0: shown in type lists and catalog listings
  char ddlName[50];      // 40: written in CREATE TABLE; empty = the display name
  BYTE typeCode;         // 90: 1 INTEGER ... 10 DATETIME
  BYTE reserved91;
  WORD maxLength;        // 92
  WORD lengthRule;       // 94: 0 no length, 1 length required, 2 length optional
  WORD scaleRule;        // 96: as lengthRule
  WORD maxScale;         // 98
  WORD defaultLength;    // 100: length used when an optional one is not given (0 none)
  WORD nullAllowed;      // 102
  BYTE reserved[20];
};
#pragma pack(pop)
static_assert(sizeof(SrvColTypeInfo) == 124);
static_assert(offsetof(SrvColTypeInfo, ddlName) == 40 && offsetof(SrvColTypeInfo, typeCode) == 90 &&
              offsetof(SrvColTypeInfo, maxLength) == 92 && offsetof(SrvColTypeInfo, nullAllowed) == 102);

extern "C" {
BOOL SRVCAPQUERYSERVERBOOL(int serverType, int n);
int SRVCAPQUERYSERVERINT(int serverType, int n);
// The text, "" when the server has none (never NULL).
LPCSTR SRVCAPQUERYSERVERSTR(int serverType, int n);
// Server function n as "name,valuetype,0,argcount,0,0[,argkind,argtype]..." into text
// (room for 128 bytes); FALSE past the last one. Argument kind 1 = the argument of a
// group function, 0 = a value; types are the expression library's (0 number, 1 date,
// 2 text, 4 any).
BOOL SRVCAPQUERYFUNCTIONSTR(int serverType, int n, LPSTR text);
// Parameter keyword n (values the server supplies) as "name,valuetype" (the same type
// codes); FALSE past the last.
BOOL SRVCAPQUERYPARMKEYWORDSTR(int serverType, int n, LPSTR text);
// SRVCAPQUERYSERVERINT(serverType, 4) entries; NULL for an unknown server type.
const SrvColTypeInfo* SRVCAPQUERYCOLTYPEINFO(int serverType);
const SrvColTypeInfo* SRVCAPCOLTYPEINFOFORTYPE(int serverType, int typeCode);
// A name as the server's SQL must write it to mean exactly that name: as it stands when
// the server reads it so unquoted, else in double quotes (a quote doubled). Names from
// the catalogue are exact, so every one goes through here where SQL text is built.
// The length written, or -1 when out (size bytes) is too small.
int SRVCAPQUOTENAME(int serverType, LPCSTR name, LPSTR out, int size);
}

#include <string>
#include <string_view>

// SRVCAPQUOTENAME for one name.
inline std::string SrvQuotedName(int serverType, std::string_view name) {
  std::string in(name), out(in.size() * 2 + 3, '\0');
  int n = SRVCAPQUOTENAME(serverType, in.c_str(), out.data(), static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}
// A qualified name (owner.table, table.column, owner.table.column): each part quoted.
inline std::string SrvQuotedPath(int serverType, std::string_view path) {
  std::string out;
  for (size_t at = 0;;) {
    size_t dot = path.find('.', at);
    out += SrvQuotedName(serverType, path.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
    if (dot == std::string_view::npos) return out;
    out += '.';
    at = dot + 1;
  }
}
