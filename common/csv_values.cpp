// Values of CSV fields for the inputs of a report: numbers straight from their decimal
// text into DbNumbers (exact), dates and times as the settings or ISO write them.
#include "common/csv_values.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/numlib/numlib.h"
#include "platform/toolslib/toolslib.h"

namespace {

// A plain decimal as programs write it: sign, digits, one point, an exponent.
bool PlainDecimal(const char* t) {
  const char* p = t;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false, point = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') digits = true;
    else if (*p == '.' && !point) point = true;
    else break;
  }
  if (digits && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return digits && *p == 0;
}

}  // namespace

void RpxCsvNumber(const char* text, DbNumber* out) {
  ToolsNumSetNull(out);
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return;
  if (PlainDecimal(t.c_str())) {
    if (!ToolsNumFromText(out, t.c_str())) ToolsNumSetNull(out);
    return;
  }
  // Otherwise as the user's settings write numbers (decimal comma, grouping).
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = t.c_str();
  if (ToolsParseNumber(&d)) *out = d.number;
}

void RpxCsvDateTime(const char* text, BYTE* value) {
  std::memset(value, 0, 13);
  if (!*text) return;
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.wKind = TCK_DATETIME;
  d.lpszSource = text;
  if (ToolsParseDateTime(&d)) {
    value[0] = static_cast<BYTE>(NumEncodeDate(value + 1, &d.parts));
    return;
  }
  // ISO dates as databases write them.
  int y = 0, mo = 0, day = 0, h = 0, mi = 0, sec = 0;
  int n = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &day, &h, &mi, &sec);
  if (n >= 3 && !NumFromDateTime(y, mo, day, h, mi, sec, 0, reinterpret_cast<DbNumber*>(value)))
    std::memset(value, 0, 13);
}

