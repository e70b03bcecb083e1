// The DbNumber helpers of the tool library (thin, exact wrappers over NUMLIB), the
// double formatter of imported numbers, measurements and the version text.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"

using numlib::Decimal;

namespace {

// All or nothing: a text that does not fit with its NUL leaves an empty buffer and returns 0, so a
// number is not shown with digits missing.
int CopyOut(const std::string& t, LPSTR buf, int cb) {
  if (!buf || cb <= 0) return 0;
  if (static_cast<int>(t.size()) >= cb) {
    buf[0] = 0;
    return 0;
  }
  std::memcpy(buf, t.c_str(), t.size() + 1);
  return static_cast<int>(t.size());
}

// Falls back to a point so that callers have a character to write even if the setting is empty.
char DecimalChar() {
  char c = tools::Intl().sDecimal[0];
  return c ? c : '.';
}

// value / 10^decimals as text with the settings' decimal point.
std::string Scaled(int64_t value, int decimals) {
  numlib::Decimal v;
  numlib::FromInt64(value, &v);
  // Moving the decimal exponent divides by a power of ten without rounding: 12345 with 2 decimals
  // becomes 123.45. Zero is left alone, as it has no digits to shift.
  if (!v.IsZero()) v.exp -= decimals;
  return tools::FormatPlain(v, DecimalChar(), 0, true, decimals > 0 ? decimals : 0);
}

}  // namespace

namespace tools {

// value counts inches in units of 10^-scaleDecimals, and unit 1 shows centimetres. 1000 with scale
// 3 is 1 inch, shown with two decimals as "2,54" under a decimal comma.
std::string FormatMeasure(int64_t value, int unit, int scaleDecimals, int showDecimals) {
  if (showDecimals < 0) showDecimals = 0;
  if (showDecimals > 6) showDecimals = 6;
  numlib::Decimal v, f, r;
  numlib::FromInt64(value, &v);
  if (!v.IsZero()) v.exp -= scaleDecimals;  // inches
  if (unit == 1) {
    numlib::FromInt64(254, &f);
    f.exp -= 2;  // 2.54 cm to the inch
    numlib::Multiply(v, f, &r);
    v = r;
  }
  // Rounded only after the conversion, so the centimetre figure is rounded once, at the places
  // shown.
  numlib::RoundPlaces(&v, showDecimals, false);
  return FormatPlain(v, DecimalChar(), 0, true, showDecimals);
}

// The inverse of FormatMeasure: "2,54" in unit 1 with scale 3 is divided by 2.54 and gives 1000.
// On failure *out is 0.
bool ParseMeasure(std::string_view text, int unit, int scaleDecimals, int64_t* out) {
  *out = 0;
  ConvSettings s = SettingsOfIntl();
  // With grouping off, "1.234" under a decimal comma is read by ParseUserNumber as 1.234, not as
  // 1234.
  s.thousand = 0;
  numlib::Decimal v, f, r;
  if (!ParseUserNumber(text, s, &v)) return false;
  if (unit == 1) {
    numlib::FromInt64(254, &f);
    f.exp -= 2;
    if (!numlib::Divide(v, f, &r)) return false;
    v = r;
  }
  if (!v.IsZero()) v.exp += scaleDecimals;
  numlib::RoundPlaces(&v, 0, false);
  int64_t n;
  // The result must fit 32 bits although it is returned in 64.
  if (!numlib::ToInt64(v, &n) || n < INT32_MIN || n > INT32_MAX) return false;
  *out = n;
  return true;
}

}  // namespace tools

extern "C" {

BOOL ToolsNumFromText(DbNumber* out, LPCSTR text) { return NumFromText(text, out); }
BOOL ToolsNumFromDouble(DbNumber* out, double value) { return NumFromDouble(value, out); }
void ToolsNumFromLong(DbNumber* out, LONG value) { NumFromInt64(value, out); }
void ToolsNumFromInt(DbNumber* out, int value) { NumFromInt64(value, out); }

BOOL ToolsNumToInt(const DbNumber* n, int* out) {
  *out = 0;
  DbNumber whole;
  // The fraction is cut off, not rounded, so 2.9 gives 2. Null, or a whole part beyond 32 bits,
  // returns FALSE with *out at 0.
  if (NumIsNull(n) || !NumTruncate(&whole, n, 0)) return FALSE;
  int64_t v;
  if (!NumToInt64(&whole, &v) || v < INT32_MIN || v > INT32_MAX) return FALSE;
  *out = static_cast<int>(v);
  return TRUE;
}

int ToolsNumToText(const DbNumber* n, LPSTR buf, int cb) {
  // Emptied first so the buffer holds a valid text whatever the conversion does; buf may not be
  // null when cb is positive.
  if (cb > 0) buf[0] = 0;
  return NumToText(n, buf, cb);
}

void ToolsNumSetNull(DbNumber* n) { NumSetNull(n); }
BOOL ToolsNumIsNull(const DbNumber* n) { return NumIsNull(n); }
int ToolsNumCompare(const DbNumber* a, const DbNumber* b) { return NumCompare(a, b); }
BOOL ToolsNumAdd(DbNumber* r, const DbNumber* a, const DbNumber* b) { return NumAdd(r, a, b); }
BOOL ToolsNumDiv(DbNumber* r, const DbNumber* a, const DbNumber* b) { return NumDiv(r, a, b); }

// No buffer size is passed, so the caller must provide room for the longest form. Infinity and NaN
// give an empty text and 0.
int ToolsFormatDouble(double value, LPSTR out) {
  if (!out) return 0;
  if (!std::isfinite(value)) {
    out[0] = 0;
    return 0;
  }
  char digits[40];
  // to_chars yields the shortest digits that read back as the same double, so 0.1 stays "0.1". One
  // byte is held back for the NUL.
  auto res = std::to_chars(digits, digits + sizeof digits - 1, value);
  *res.ptr = 0;
  numlib::Decimal v;
  numlib::ParseText(std::string_view(digits, res.ptr - digits), &v);
  char plain[NUM_TEXT_MAX + 8];
  // Plain up to 24 characters; beyond, the exponent form of the same digits.
  int len = numlib::FormatText(v, plain, 24);
  for (int i = 0; i < len; ++i)
    if (plain[i] == '.') plain[i] = DecimalChar();
  std::memcpy(out, plain, len + 1);
  return len;
}

int ToolsFormatScaled(LONG value, int flags, LPSTR buf, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  // buf must hold 32 bytes, as the size is fixed here and in ToolsFormatMetric. flags has no
  // effect in either.
  return CopyOut(Scaled(value, decimals), buf, 32);
}

int ToolsFormatMetric(LONG value, int flags, LPSTR buf) {
  // value is in thousandths of an inch and comes out in centimetres with two decimals.
  return CopyOut(tools::FormatMeasure(value, 1, 3, 2), buf, 32);
}

int ToolsGetVersionText(HINSTANCE module, LPSTR buf, int cb) {
  return CopyOut("1.0", buf, cb);
}

}  // extern "C"
