// Declared SQL types of either engine mapped onto the system's column type codes.
//
// SQLite keeps a column's declared type as written, so the names the documents' DDL
// writes (INTEGER, SMALLINT, FLOAT, VARCHAR(n), CHAR(n), LONG VARCHAR, DECIMAL(p,s),
// DATE, TIME, TIMESTAMP) come back unchanged; PostgreSQL's own spellings are mapped
// too so that catalog listings of both engines agree.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/appkrn/db/engine.h"

namespace appkrn::db {

int ColTypeFromDeclared(std::string_view declared, int* length, int* scale) {
  std::string up;
  for (char c : declared) up += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  int len = 0, sc = 0;
  size_t paren = up.find('(');
  if (paren != std::string::npos) {
    len = atoi(up.c_str() + paren + 1);
    size_t comma = up.find(',', paren);
    if (comma != std::string::npos) sc = atoi(up.c_str() + comma + 1);
    up.resize(paren);
  }
  while (!up.empty() && up.back() == ' ') up.pop_back();
  auto has = [&](const char* w) { return up.find(w) != std::string::npos; };
  int type;
  if (up == "SMALLINT" || up == "INT2" || up == "BOOLEAN" || up == "BOOL") {
    type = kColSmallint;
  } else if (has("INT")) {
    type = kColInteger;
  } else if (has("LONG") || up == "TEXT" || has("CLOB") || has("BLOB") || up == "BYTEA") {
    type = kColLong;
  } else if (has("CHAR") && (has("VAR") || has("VARYING"))) {
    type = kColVarchar;
  } else if (has("CHAR")) {
    type = kColChar;
    if (len == 0) len = 1;
  } else if (has("DEC") || has("NUMERIC") || has("MONEY")) {
    type = kColDecimal;
    if (len == 0) len = 15;
  } else if (has("FLOA") || has("REAL") || has("DOUB")) {
    type = kColFloat;
  } else if (has("TIMESTAMP") || has("DATETIME")) {
    type = kColDatetime;
  } else if (has("DATE")) {
    type = kColDate;
  } else if (has("TIME")) {
    type = kColTime;
  } else {
    type = kColVarchar;
    if (len == 0) len = 254;
  }
  if (length) *length = len;
  if (scale) *scale = sc;
  return type;
}

bool IsBinaryDeclared(std::string_view declared) {
  std::string up;
  for (char c : declared) up += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return up.find("BLOB") != std::string::npos || up.rfind("BYTEA", 0) == 0;
}

}  // namespace appkrn::db
