// Fast DbNumber encoders; see fast_numbers.h.
#include "platform/appkrn/db/fast_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

// Base-100 digits of u > 0.
inline int Base100Digits(uint64_t u) {
  if (u < 10000) return u < 100 ? 1 : 2;
  if (u < 100000000) return u < 1000000 ? 3 : 4;
  if (u < 10000000000000000ULL) return u < 1000000000000ULL ? (u < 10000000000ULL ? 5 : 6) : (u < 100000000000000ULL ? 7 : 8);
  return u < 1000000000000000000ULL ? 9 : 10;
}

// Two base-100 digits of each r < 10000 as a positive number stores them.
struct DigitPairs {
  BYTE pair[10000][2];
  constexpr DigitPairs() : pair() {
    for (int r = 0; r < 10000; ++r) {
      pair[r][0] = static_cast<BYTE>(r / 100 + 1);
      pair[r][1] = static_cast<BYTE>(r % 100 + 1);
    }
  }
};
constexpr DigitPairs kPairs;

// The n base-100 digits of u as the form stores them (d[0] the highest), from the low end.
template <bool kNegative>
inline void WriteDigits(uint64_t u, int n, BYTE* d) {
  if (!kNegative) {
    for (; n >= 2; n -= 2) {
      uint64_t q = u / 10000;
      memcpy(d + n - 2, kPairs.pair[u - q * 10000], 2);
      u = q;
    }
    if (n) d[0] = static_cast<BYTE>(u + 1);
    return;
  }
  for (int i = n - 1; i >= 0; --i) {
    uint64_t q = u / 100;
    d[i] = static_cast<BYTE>(101 - (u - q * 100));
    u = q;
  }
}

// u x 100^-places written straight into the form (at most 10 base-100 digits, so it never
// rounds); trailing zero digits are not written.
[[gnu::always_inline]] inline void PackWhole(uint64_t u, int places, bool negative, DbNumber& out) {
  memset(&out, 0, sizeof out);
  if (u == 0) {
    out.len = 1;
    out.data[0] = 0x80;
    return;
  }
  int n = Base100Digits(u);
  int len = 1 + n;
  if (u < 10000000000000000ULL) {
    // Eight digits at once (leading zero digits included) and the n that count moved up
    // behind the exponent; the bytes after them stay 0.
    auto high = static_cast<uint32_t>(u / 100000000), low = static_cast<uint32_t>(u - high * 100000000ULL);
    BYTE digits[16] = {};
    memcpy(digits, kPairs.pair[high / 10000], 2);
    memcpy(digits + 2, kPairs.pair[high % 10000], 2);
    memcpy(digits + 4, kPairs.pair[low / 10000], 2);
    memcpy(digits + 6, kPairs.pair[low % 10000], 2);
    memcpy(out.data + 1, digits + 8 - n, 8);
    if (negative) {
      // A negative digit d is stored as 101 - d, that is 102 less its positive byte.
      for (int i = 1; i <= n; ++i) out.data[i] = static_cast<BYTE>(102 - out.data[i]);
    }
  } else if (!negative) {
    WriteDigits<false>(u, n, out.data + 1);
  } else {
    WriteDigits<true>(u, n, out.data + 1);
  }
  if (!negative) {
    while (out.data[len - 1] == 1) out.data[--len] = 0;
    out.data[0] = static_cast<BYTE>(0xC0 + n - places);
  } else {
    while (out.data[len - 1] == 101) out.data[--len] = 0;
    out.data[0] = static_cast<BYTE>(0x3F - (n - places));
    if (len - 1 < kMaxDigits) out.data[len++] = 102;
  }
  out.len = static_cast<BYTE>(len);
}

// The integer nearest to m (ties to even) for |m| < 2^52, as nearbyint gives it in the
// default rounding mode, without a call: adding 2^52 leaves no fraction bits.
inline double RoundToInteger(double m) {
  constexpr double k252 = 4503599627370496.0;
  return m >= 0 ? (m + k252) - k252 : (m - k252) + k252;
}

}  // namespace

void FastFromInt64(int64_t v, DbNumber& out) {
  // Keys, counts, quantities and day numbers are mostly positive and below 10^6: their
  // one to three base-100 digits written at once, the trailing zero digits left out as
  // PackWhole leaves them.
  if (v > 0 && v < 1000000) {
    memset(&out, 0, sizeof out);
    auto u = static_cast<uint32_t>(v);
    if (u < 100) {
      out.data[0] = 0xC1;
      out.data[1] = static_cast<BYTE>(u + 1);
      out.len = 2;
    } else if (u < 10000) {
      out.data[0] = 0xC2;
      out.data[1] = kPairs.pair[u][0];
      out.data[2] = kPairs.pair[u][1] == 1 ? 0 : kPairs.pair[u][1];
      out.len = out.data[2] ? 3 : 2;
    } else {
      uint32_t high = u / 10000, low = u - high * 10000;
      out.data[0] = 0xC3;
      out.data[1] = static_cast<BYTE>(high + 1);
      int len = 4;
      out.data[2] = kPairs.pair[low][0];
      out.data[3] = kPairs.pair[low][1];
      while (out.data[len - 1] == 1) out.data[--len] = 0;
      out.len = static_cast<BYTE>(len);
    }
    return;
  }
  // An int64 has at most 10 base-100 digits, so it never rounds.
  bool neg = v < 0;
  PackWhole(neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 0, neg, out);
}

bool FastFromDecimalText(std::string_view s, DbNumber& out) {
  {
    // The usual short text (at most 18 digits) straight from its digits.
    const char* p = s.data();
    const char* e = p + s.size();
    bool neg = false;
    if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
    uint64_t u = 0;
    const char* q = p;
    while (q < e && static_cast<unsigned>(*q - '0') < 10) u = u * 10 + static_cast<unsigned>(*q++ - '0');
    long nint = q - p, nfrac = 0;
    if (q < e && *q == '.') {
      const char* f = ++q;
      while (q < e && static_cast<unsigned>(*q - '0') < 10) u = u * 10 + static_cast<unsigned>(*q++ - '0');
      nfrac = q - f;
    }
    if (q == e && nint + nfrac > 0 && nint + nfrac <= 18) {
      if (nfrac % 2) u *= 10;  // whole base-100 places
      PackWhole(u, static_cast<int>((nfrac + 1) / 2), neg && u, out);
      return true;
    }
  }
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

namespace {

// The short path: d is r / 10^k for an integer r below 10^14 and k <= 6 places.
bool ShortDecimal(double d, DbNumber& out) {
  // Most doubles from a database are decimals of a few places (amounts, rates): when
  // r / 10^k gives d back for an integer r below 10^14 and the fewest places k <= 6,
  // "r with k places" is the shortest text that reads back as d (the rounding interval
  // of d is narrower than 10^-(k+1) there), so it is what the general path would find.
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  // Below 10^8 all seven tries stay under 10^14, and the first that gives d back is the
  // one of six places with its trailing zeros dropped: r6 = round(d x 10^6) is within
  // 0.02 of r x 10^(6-k) for any r / 10^k that reads back as d, so one rounding and one
  // division decide. r6 with three base-100 places is the same number, and the form
  // leaves out its trailing zero digits.
  if (d > -1e8 && d < 1e8) {
    double r = RoundToInteger(d * 1e6);
    if (r / 1e6 != d) return false;
    auto v = static_cast<int64_t>(r);
    PackWhole(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 3, v < 0, out);
    return true;
  }
  if (d > -1e14 && d < 1e14) {
    for (int k = 0; k <= 6; ++k) {
      double m = d * kPow10[k];
      if (!(m > -1e14 && m < 1e14)) break;
      double r = RoundToInteger(m);
      if (r / kPow10[k] != d) continue;
      auto v = static_cast<int64_t>(r);
      uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      if (k % 2) u *= 10;  // whole base-100 places
      PackWhole(u, (k + 1) / 2, v < 0 || (std::signbit(d) && u), out);
      return true;
    }
  }
  return false;
}

}  // namespace

bool FastFromDouble(double d, DbNumber& out) {
  if (ShortDecimal(d, out)) return true;
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  if (r.ec != std::errc()) return false;
  return FastFromDecimalText(std::string_view(buf, r.ptr - buf), out);
}

namespace {

// What "%.15g" prints of d, without printing, where the rounding to fifteen digits is
// certain: d x 10^k (k = 14 - the decimal exponent, 10^k exact) is the double p plus the
// error that an FMA gives exactly, and that sum rounds to the integer R nearest p unless
// it lies within a hair of a half. Fixed-point texts only (1e-4 <= |d| < 1e15), whose
// value is R x 10^-k.
bool FifteenDigits(double d, DbNumber& out) {
  static const double kScale[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  // 10^e for e = -5 .. 15 (the negative ones the nearest doubles: a wrong guess of the
  // exponent shows in R's digits below).
  static const double kPowers[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1,    1e1,  1e2,  1e3,  1e4,  1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  double a = std::fabs(d);
  if (!(a >= 1e-4 && a < 1e15)) return false;
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;  // a = 1.f x 2^binary
  int e = (binary * 1233) >> 12;                                 // the decimal exponent or one less
  if (e < 14 && a >= kPowers[e + 1 + 5]) ++e;
  int k = 14 - e;
  if (k < 0 || k > 18) return false;
  double p = a * kScale[k];
  double error = std::fma(a, kScale[k], -p);
  double r = RoundToInteger(p);
  double off = (p - r) + error;
  if (!(off > -0.4999 && off < 0.4999)) return false;
  auto u = static_cast<uint64_t>(r);
  // Fifteen digits, or 10^15 where the rounding carried into a sixteenth.
  if (u < 100000000000000ULL || u > 1000000000000000ULL) return false;
  if (k % 2) u *= 10;  // whole base-100 places
  PackWhole(u, (k + 1) / 2, d < 0, out);
  return true;
}

}  // namespace

namespace {

// What "%.15g" prints, without printf's cost (to_chars is specified to print the same).
[[gnu::noinline]] bool PrintedFifteenDigits(double d, DbNumber& out) {
  if (FifteenDigits(d, out)) return true;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::general, 15);
  if (ec != std::errc()) return false;
  *end = '\0';
  size_t n = static_cast<size_t>(end - buf);
  return FastFromDecimalText(std::string_view(buf, n), out) || NumFromText(buf, &out);
}

}  // namespace

bool NumberAsSqlitePrints(double d, DbNumber& out) {
  // Fourteen digits at most on the short path: the same as fifteen significant ones. The
  // rest out of line, so that the short path keeps no frame.
  if (ShortDecimal(d, out)) return true;
  return PrintedFifteenDigits(d, out);
}

namespace {

constexpr uint64_t kMicrosPerDay = 86400ULL * 1000000ULL;

// The library's date number is the day plus the quotient micros / kMicrosPerDay cut at 24
// significant digits, rounded half up to the form's 22 digits, counted from the sum's
// first base-100 digit. The rounding digit always lies within the 24 (the quotient is at
// least 1.2e-11), so the sum is the exact quotient rounded half up at its P'th decimal
// place, P = 22 - 2 x (the sum's base-100 exponent). With micros = 864a + b (b < 864) and
// 10^(P-8) = 864q + r, the quotient scaled by 10^P is a x 10^(P-8) + b x q + b x r / 864:
// products and one small division by a constant, exact.
struct Scale {
  unsigned __int128 power;  // 10^(P-8)
  unsigned __int128 q;      // 10^(P-8) / 864
  uint32_t r;               // 10^(P-8) % 864
};
struct Scales {
  Scale at[33];  // by P, for P = 8 .. 32
  Scales() : at() {
    unsigned __int128 p = 1;
    for (int places = 8; places <= 32; ++places, p *= 10) at[places] = {p, p / 864, static_cast<uint32_t>(p % 864)};
  }
};
const Scales kScales;  // made when the library loads

// round(micros x 10^places / kMicrosPerDay), half up, for 8 <= places <= 32.
inline unsigned __int128 ScaledFraction(uint64_t micros, int places) {
  const Scale& s = kScales.at[places];
  uint64_t a = micros / 864, b = micros - a * 864;
  return a * s.power + b * s.q + (b * s.r + 432) / 864;
}

// The same for places <= 18, where every term fits in 64 bits.
inline uint64_t ScaledFraction64(uint64_t micros, int places) {
  const Scale& s = kScales.at[places];
  uint64_t a = micros / 864, b = micros - a * 864;
  return a * static_cast<uint64_t>(s.power) + b * static_cast<uint64_t>(s.q) + (b * s.r + 432) / 864;
}

constexpr uint64_t kTens[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL};

}  // namespace

bool FastDateNumber(int64_t day, int64_t micros, DbNumber& out) {
  auto us = static_cast<uint64_t>(micros);
  if (day >= 10000 && day < 1000000 && us < kMicrosPerDay) {
    // The days from 1927 to 4637, three base-100 digits, and the fraction's eight.
    auto u = static_cast<uint32_t>(day);
    uint32_t high = u / 10000;
    memset(&out, 0, sizeof out);
    out.data[0] = 0xC3;
    out.data[1] = static_cast<BYTE>(high + 1);
    memcpy(out.data + 2, kPairs.pair[u - high * 10000], 2);
    int len = 4;
    if (us) {
      uint64_t f = ScaledFraction64(us, 16);
      if (f >= kTens[16]) return false;  // rounds up to the next day
      auto f_high = static_cast<uint32_t>(f / 100000000), f_low = static_cast<uint32_t>(f - f_high * 100000000ULL);
      memcpy(out.data + 4, kPairs.pair[f_high / 10000], 2);
      memcpy(out.data + 6, kPairs.pair[f_high % 10000], 2);
      memcpy(out.data + 8, kPairs.pair[f_low / 10000], 2);
      memcpy(out.data + 10, kPairs.pair[f_low % 10000], 2);
      len = 12;
    }
    while (out.data[len - 1] == 1) out.data[--len] = 0;  // trailing zero digits
    out.len = static_cast<BYTE>(len);
    return true;
  }
  if (micros <= 0 || us >= kMicrosPerDay) {
    if (micros != 0) return false;
    FastFromInt64(day, out);
    return true;
  }
  if (day >= 100 && day < 100000000) {
    // Two to four base-100 digits of the day, then the fraction's 11 - k.
    int k = Base100Digits(static_cast<uint64_t>(day));
    int places = 22 - 2 * k;
    uint64_t f = ScaledFraction64(us, places);
    if (f >= kTens[places]) return false;  // rounds up to the next day
    memset(&out, 0, sizeof out);
    out.data[0] = static_cast<BYTE>(0xC0 + k);
    WriteDigits<false>(static_cast<uint64_t>(day), k, out.data + 1);
    WriteDigits<false>(f, 11 - k, out.data + 1 + k);
    int len = 12;
    while (out.data[len - 1] == 1) out.data[--len] = 0;  // trailing zero digits
    out.len = static_cast<BYTE>(len);
    return true;
  }
  // A time of day alone (day 0) or a day of one base-100 digit: the sum's exponent is the
  // day's digit count, or for a fraction alone minus its leading zero digits.
  int exponent;
  if (day >= 1 && day <= 99) {
    exponent = 1;
  } else if (day == 0) {
    // The fraction is below 100^exponent where micros is below these (8.64 for 10^-10).
    static const uint64_t kBelow[] = {kMicrosPerDay / 100, kMicrosPerDay / 10000, kMicrosPerDay / 1000000, 864, 9};
    exponent = 0;
    for (uint64_t below : kBelow) exponent -= us < below;
  } else {
    return false;
  }
  int places = 22 - 2 * exponent;
  unsigned __int128 f = ScaledFraction(us, places);
  // The 11 digits of the sum: the day's one, then the fraction's from its first counted
  // place; a fraction alone has its own 11.
  const unsigned __int128 e20 = static_cast<unsigned __int128>(kTens[10]) * kTens[10];
  if (f >= (day ? e20 : e20 * 100)) return false;  // rounds up into the day or a digit more
  unsigned __int128 digits = static_cast<unsigned __int128>(day) * e20 + f;
  memset(&out, 0, sizeof out);
  out.data[0] = static_cast<BYTE>(0xC0 + exponent);
  auto high = static_cast<uint64_t>(digits / kTens[12]), low = static_cast<uint64_t>(digits % kTens[12]);
  WriteDigits<false>(high, 5, out.data + 1);
  WriteDigits<false>(low, 6, out.data + 6);
  int len = 12;
  while (out.data[len - 1] == 1) out.data[--len] = 0;
  out.len = static_cast<BYTE>(len);
  return true;
}

}  // namespace appkrn::db
