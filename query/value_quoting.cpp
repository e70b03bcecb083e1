// SQL string literals of typed values. A value may come already quoted ('abc'), double
// quoted ("abc") or bare; the result is always one well-formed literal: every single
// quote between the opening and the closing quote is doubled unless it already is.
#include "query/value_quoting.h"

#include <algorithm>
#include <cstring>

namespace {

size_t FirstNonBlank(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// Doubles lone single quotes; a pair already doubled stays one escaped quote. Only the
// interior is looked at, so that the closing quote can never pair with a quote inside
// and leave the literal open.
void AppendEscaped(std::string& out, std::string_view interior) {
  for (size_t i = 0; i < interior.size(); ++i) {
    out += interior[i];
    if (interior[i] != '\'') continue;
    if (i + 1 < interior.size() && interior[i + 1] == '\'') ++i;
    out += '\'';
  }
}

}  // namespace

std::string QryQuotedValue(std::string_view s) {
  size_t first = FirstNonBlank(s);
  bool quoted = first < s.size() && s[first] == '\'';
  bool doubleQuoted = first < s.size() && s[first] == '"';
  std::string out;
  size_t begin;
  if (quoted) {
    out.assign(s.substr(0, first + 1));
    begin = first + 1;
  } else {
    out.assign(1, '\'');
    out.append(first, ' ');
    begin = first + (doubleQuoted ? 1 : 0);
  }
  size_t end = s.size();
  bool lastIsOpening = (quoted || doubleQuoted) && end == first + 1;
  if (end > begin && !lastIsOpening) {
    char last = s[end - 1];
    // A final single quote of a quoted value is its closing quote; of a bare value it is
    // part of the text and is doubled with the rest.
    if ((last == '\'' && quoted) || (last == '"' && doubleQuoted)) --end;
  }
  AppendEscaped(out, s.substr(begin, end > begin ? end - begin : 0));
  out += '\'';
  return out;
}

size_t QryQuotedValueSize(std::string_view value) {
  return value.size() + 4 + std::count(value.begin(), value.end(), '\'');
}

std::string QryUnquotedValue(std::string_view s) {
  size_t first = FirstNonBlank(s);
  if (first >= s.size() || (s[first] != '\'' && s[first] != '"')) return std::string(s);
  char quote = s[first];
  std::string out(s.substr(0, first));
  out.append(s.substr(first + 1));
  size_t last = out.find_last_not_of(' ');
  if (last != std::string::npos && last >= first && out[last] == quote) out.resize(last);
  return out;
}

void QryQuoteValue(LPSTR buffer) {
  std::string q = QryQuotedValue(buffer);
  memcpy(buffer, q.c_str(), q.size() + 1);
}

void QryUnquoteValue(LPSTR buffer) {
  std::string u = QryUnquotedValue(buffer);
  memcpy(buffer, u.c_str(), u.size() + 1);
}
