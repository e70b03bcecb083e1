// SQL string literals of typed values. A value may come already quoted ('abc'), double
// quoted ("abc") or bare; the result is always one well-formed literal: every single
// quote between the opening and the closing quote is doubled unless it already is.
#include "query/value_quoting.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/toolslib/toolslib.h"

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters of a name in the expression syntax (letters of Windows-1252 included).
bool IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0xC0;
}

// The end of the quoted text that starts at i (a doubled quote stays inside).
size_t QuotedEnd(std::string_view s, size_t i) {
  char quote = s[i];
  for (++i; i < s.size(); ++i) {
    if (s[i] != quote) continue;
    if (i + 1 < s.size() && s[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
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

bool QryIsSqlNumber(std::string_view s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  if (b == std::string_view::npos) return false;
  s = s.substr(b, e - b + 1);
  size_t i = 0, digits = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == exp) return false;
  }
  return i == s.size();
}

char QryDecimalSign() {
  ToolsIntlInfo intl{};
  ToolsGetIntlInfo(&intl);
  return intl.sDecimal[0] ? intl.sDecimal[0] : ',';
}

std::string QryTypedNumberSql(std::string_view typed, char decimalSign) {
  std::string text(typed);
  // A point is read as the decimal point whatever the settings: values stored before
  // the decimal sign was taken from them hold one.
  if (decimalSign != '.' && text.find('.') == std::string::npos) {
    size_t at = text.find(decimalSign);
    if (at != std::string::npos && text.find(decimalSign, at + 1) == std::string::npos) text[at] = '.';
  }
  if (!QryIsSqlNumber(text)) return "";
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

std::string QryTypedToExpression(std::string_view typed, char decimalSign) {
  std::string out(typed);
  if (decimalSign != ',') return out;
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '\'' || out[i] == '"') {
      i = QuotedEnd(out, i);
      continue;
    }
    if (out[i] == ',') out[i] = '.';
    else if (out[i] == ';') out[i] = ',';
    ++i;
  }
  return out;
}

std::string QryExpressionToTyped(std::string_view expression, char decimalSign) {
  std::string out(expression);
  if (decimalSign != ',') return out;
  for (size_t i = 0; i < out.size();) {
    char c = out[i];
    if (c == '\'' || c == '"') {
      i = QuotedEnd(out, i);
    } else if (IsDigit(c) || (c == '.' && i + 1 < out.size() && IsDigit(out[i + 1]))) {
      // A run of digits with one point is a number; with more points or a colon it is
      // a date or a time, whose points stay.
      size_t end = i, points = 0;
      bool colon = false;
      while (end < out.size() && (IsDigit(out[end]) || out[end] == '.' || out[end] == ':')) {
        points += out[end] == '.';
        colon = colon || out[end] == ':';
        ++end;
      }
      if (points == 1 && !colon) std::replace(out.begin() + i, out.begin() + end, '.', decimalSign);
      i = end;
    } else if (IsNameChar(c)) {
      while (i < out.size() && (IsNameChar(out[i]) || out[i] == '.')) ++i;
    } else {
      if (c == ',') out[i] = ';';
      ++i;
    }
  }
  return out;
}
