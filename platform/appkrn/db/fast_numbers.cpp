// Fast DbNumber encoders; see fast_numbers.h.
#include "platform/appkrn/db/fast_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace appkrn::db {
namespace {

constexpr int kMaxDigits = 11;  // base-100 digits of the form

// digits[0..n) base-100, value = 0.d1 d2 ... x 100^exp; rounds to the form's precision.
bool Pack(bool negative, int exp, uint8_t* digits, int n, DbNumber& out) {
  // Leading zero digits out.
  int lead = 0;
  while (lead < n && digits[lead] == 0) ++lead;
  if (lead == n) {
    memset(&out, 0, sizeof out);
    out.len = 1;
    out.data[0] = 0x80;
    return true;
  }
  digits += lead;
  n -= lead;
  exp -= lead;
  if (n > kMaxDigits) {
    bool up = digits[kMaxDigits] >= 50;
    n = kMaxDigits;
    if (up) {
      int i = n - 1;
      while (i >= 0 && digits[i] == 99) digits[i--] = 0;
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = 1;
        n = 1;
        ++exp;
      }
    }
  }
  while (n > 0 && digits[n - 1] == 0) --n;
  if (exp < -63 || exp > 63) return false;
  memset(&out, 0, sizeof out);
  if (!negative) {
    out.data[0] = static_cast<BYTE>(0xC0 + exp);
    for (int i = 0; i < n; ++i) out.data[1 + i] = static_cast<BYTE>(digits[i] + 1);
    out.len = static_cast<BYTE>(1 + n);
  } else {
    out.data[0] = static_cast<BYTE>(0x3F - exp);
    for (int i = 0; i < n; ++i) out.data[1 + i] = static_cast<BYTE>(101 - digits[i]);
    out.len = static_cast<BYTE>(1 + n);
    if (n < kMaxDigits) out.data[out.len++] = 102;
  }
  return true;
}

}  // namespace

void FastFromInt64(int64_t v, DbNumber& out) {
  // Written straight into the form: an int64 has at most 10 base-100 digits, so it
  // never rounds.
  memset(&out, 0, sizeof out);
  if (v == 0) {
    out.len = 1;
    out.data[0] = 0x80;
    return;
  }
  bool neg = v < 0;
  uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  uint8_t rev[10];
  int n = 0;
  while (u) {
    rev[n++] = static_cast<uint8_t>(u % 100);
    u /= 100;
  }
  int lowest = 0;  // trailing zero digits are not written
  while (rev[lowest] == 0) ++lowest;
  int written = n - lowest;
  if (!neg) {
    out.data[0] = static_cast<BYTE>(0xC0 + n);
    for (int i = 0; i < written; ++i) out.data[1 + i] = static_cast<BYTE>(rev[n - 1 - i] + 1);
    out.len = static_cast<BYTE>(1 + written);
  } else {
    out.data[0] = static_cast<BYTE>(0x3F - n);
    for (int i = 0; i < written; ++i) out.data[1 + i] = static_cast<BYTE>(101 - rev[n - 1 - i]);
    out.len = static_cast<BYTE>(1 + written);
    if (written < kMaxDigits) out.data[out.len++] = 102;
  }
}

bool FastFromDecimalText(std::string_view s, DbNumber& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  size_t int_begin = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  size_t int_end = i;
  size_t frac_begin = i, frac_end = i;
  if (i < s.size() && s[i] == '.') {
    frac_begin = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    frac_end = i;
  }
  if (i != s.size() || (int_end == int_begin && frac_end == frac_begin)) return false;
  while (int_begin < int_end && s[int_begin] == '0') ++int_begin;
  while (frac_end > frac_begin && s[frac_end - 1] == '0') --frac_end;
  size_t nint = int_end - int_begin, nfrac = frac_end - frac_begin;
  if (nint + nfrac > 22 || nint > 40) return false;
  // Decimal digits padded to whole base-100 pairs on both sides of the point.
  char dec[48];
  size_t k = 0;
  if (nint % 2) dec[k++] = '0';
  memcpy(dec + k, s.data() + int_begin, nint);
  k += nint;
  memcpy(dec + k, s.data() + frac_begin, nfrac);
  k += nfrac;
  if (nfrac % 2) dec[k++] = '0';
  uint8_t digits[24];
  int n = static_cast<int>(k / 2);
  for (int d = 0; d < n; ++d) digits[d] = static_cast<uint8_t>((dec[2 * d] - '0') * 10 + (dec[2 * d + 1] - '0'));
  int exp = static_cast<int>((nint + 1) / 2);
  if (n > kMaxDigits) return false;  // no rounding here: the library decides
  return Pack(neg, exp, digits, n, out);
}

bool FastFromDouble(double d, DbNumber& out) {
  // Most doubles from a database are decimals of a few places (amounts, rates): when
  // r / 10^k gives d back for an integer r below 10^14 and the fewest places k <= 6,
  // "r with k places" is the shortest text that reads back as d (the rounding interval
  // of d is narrower than 10^-(k+1) there), so it is what the general path would find.
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  if (std::isfinite(d) && d > -1e14 && d < 1e14) {
    for (int k = 0; k <= 6; ++k) {
      double m = d * kPow10[k];
      if (!(m > -1e14 && m < 1e14)) break;
      double r = std::nearbyint(m);
      if (r / kPow10[k] != d) continue;
      auto v = static_cast<int64_t>(r);
      bool neg = v < 0 || std::signbit(d);
      uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      if (k % 2) u *= 10;  // whole base-100 places
      int places = (k + 1) / 2;
      uint8_t rev[12];
      int n = 0;
      while (u) {
        rev[n++] = static_cast<uint8_t>(u % 100);
        u /= 100;
      }
      uint8_t digits[12];
      for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];
      return Pack(neg && n > 0, n - places, digits, n, out);
    }
  }
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  if (r.ec != std::errc()) return false;
  return FastFromDecimalText(std::string_view(buf, r.ptr - buf), out);
}

bool FastAddDayFraction(int64_t day, const DbNumber& f, DbNumber& out) {
  // Only a positive day and a positive fraction below 1 (exponent 0 or less).
  if (day < 1 || f.len < 2 || f.data[0] < 0xC0 - 63 || f.data[0] > 0xC0) return false;
  uint8_t digits[32];
  int n = 0;
  uint64_t u = static_cast<uint64_t>(day);
  uint8_t rev[12];
  int k = 0;
  while (u) {
    rev[k++] = static_cast<uint8_t>(u % 100);
    u /= 100;
  }
  for (int i = 0; i < k; ++i) digits[n++] = rev[k - 1 - i];
  int fexp = f.data[0] - 0xC0;  // <= 0: -fexp zero digits after the point
  for (int z = 0; z < -fexp; ++z) digits[n++] = 0;
  for (int i = 1; i < f.len && n < 30; ++i) digits[n++] = static_cast<uint8_t>(f.data[i] - 1);
  return Pack(false, k, digits, n, out);
}

}  // namespace appkrn::db
