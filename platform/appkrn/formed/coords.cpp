// Form coordinates: thousandths of an inch on the reference screen, scaled by the
// character box of the screen a form is shown on (see appkrn_formed.h).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/appkrn/appkrn_formed.h"

namespace {

// Units per inch and the reference screen's pixels per inch.
constexpr int64_t kUnitsPerInch = 1000;
constexpr int64_t kReferenceDpi = 96;

// Division rounded to the nearest, halves away from zero (den > 0).
int64_t DivRound(int64_t num, int64_t den) {
  // Integer division truncates toward zero, so the half is added to the magnitude: -5 over 2
  // becomes -((5 + 1) / 2) = -3.
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Pixels per reference pixel on an axis, as the fraction box / reference.
void AxisScale(WORD axis, const JFEDCHARBOX* scale, int64_t* num, int64_t* den) {
  bool y = axis == JFED_AXIS_Y;
  int64_t box = scale ? (y ? scale->cy : scale->cx) : 0;
  int64_t ref = y ? JFED_REFCHARCY : JFED_REFCHARCX;
  // A null scale or a non-positive box gives the fraction 1, and keeps num above zero, since
  // JFEDCOORDOFPIXEL divides by it.
  if (box <= 0) box = ref;
  *num = box;
  *den = ref;
}

}  // namespace

extern "C" {

void JFEDGETCHARBOXOFSCREENFONT(HWND window, JFEDCHARBOX* box) {
  if (!box) return;
  // The reference box goes in first, so the caller still has a usable one when the DC or the
  // metrics fail.
  box->cx = JFED_REFCHARCX;
  box->cy = JFED_REFCHARCY;
  HDC dc = GetDC(window);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    box->cx = tm.tmAveCharWidth;
    box->cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(window, dc);
}

int JFEDPIXELOFCOORD(int coord, WORD axis, const JFEDCHARBOX* scale) {
  int64_t num, den;
  AxisScale(axis, scale, &num, &den);
  // With the reference box, 100 units give 9600 / 1000 = 9.6, so 10 pixels.
  return static_cast<int>(DivRound(int64_t(coord) * kReferenceDpi * num, kUnitsPerInch * den));
}

int JFEDCOORDOFPIXEL(int pixels, WORD axis, const JFEDCHARBOX* scale) {
  int64_t num, den;
  AxisScale(axis, scale, &num, &den);
  // The inverse fraction, but rounding loses detail: 100 units become 10 pixels, which come back
  // as 104.
  int64_t units = DivRound(int64_t(pixels) * kUnitsPerInch * den, kReferenceDpi * num);
  return static_cast<int>(Clamp(units, -32768, 32767));
}

int JFEDSTROFCOORD(int coord, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Widened first, so that negating the lowest int does not overflow.
  int64_t v = coord;
  char text[32];
  int64_t whole = (v < 0 ? -v : v) / kUnitsPerInch;
  int64_t part = (v < 0 ? -v : v) % kUnitsPerInch;
  int n = snprintf(text, sizeof text, "%s%lld", v < 0 ? "-" : "", static_cast<long long>(whole));
  if (part) {
    char decimals[8];
    snprintf(decimals, sizeof decimals, "%03lld", static_cast<long long>(part));
    // Padding keeps leading zeros and this loop drops trailing ones: 1050 has part 50, "050", and
    // ends as "1.05".
    for (int i = 2; i > 0 && decimals[i] == '0'; --i) decimals[i] = 0;
    n += snprintf(text + n, sizeof text - n, ".%s", decimals);
  }
  // n leaves out the terminator, so n == size does not fit either; the text is never cut short.
  if (n >= size) {
    buffer[0] = 0;
    return 0;
  }
  memcpy(buffer, text, n + 1);
  return n;
}

BOOL JFEDCOORDOFSTR(LPCSTR text, int* coord) {
  if (!text || !coord) return FALSE;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t whole = 0, part = 0, scale = kUnitsPerInch;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    whole = whole * 10 + (*p - '0');
    // Stops a long run of digits from overflowing; the exact range is checked at the end.
    if (whole > 1000000) return FALSE;
  }
  bool roundUp = false;
  if (*p == '.' || *p == ',') {
    ++p;
    int decimals = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals) {
      if (decimals < 3) {
        scale /= 10;
        part += (*p - '0') * scale;
      } else if (decimals == 3) {
        // Only the fourth decimal rounds: ".0625" gives 62, then 63.
        roundUp = *p >= '5';
      }
    }
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Digits on either side of the point suffice, so "5." and ".5" pass but "." fails.
  if (digits == 0 || *p) return FALSE;
  int64_t units = whole * kUnitsPerInch + part + (roundUp ? 1 : 0);
  if (negative) units = -units;
  if (units < -32768 || units > 32767) return FALSE;
  *coord = static_cast<int>(units);
  return TRUE;
}

int JFEDGETBITMAPMULTIPLIER(HDC dc) {
  HDC screen = dc ? dc : GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (!dc && screen) ReleaseDC(nullptr, screen);
  // 120 dpi gives 1 and 144 gives 2; a failed query gives 0, raised to 1 below.
  int m = static_cast<int>(DivRound(dpi, kReferenceDpi));
  return m < 1 ? 1 : m;
}

}  // extern "C"
