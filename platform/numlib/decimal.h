// The working form of a DbNumber: a sign, decimal digits and a decimal exponent, wide
// enough to hold exact sums and products of two stored values before they are rounded
// back to the stored precision. Internal to NUMLIB and TOOLSLIB.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/numlib/numlib.h"

namespace numlib {

// Decimal digits the 11 base-100 digits of the byte form hold at most.
inline constexpr int kStoredDigits = 22;
inline constexpr int kWorkDigits = 64;
// Base-100 exponent limits of the byte form.
inline constexpr int kMinExp100 = -63;
inline constexpr int kMaxExp100 = 63;

// value = (neg ? -1 : 1) × 0.d[0] d[1] ... d[n-1] × 10^exp; n == 0 is zero. After
// Normalize() d[0] and d[n-1] are nonzero.
struct Decimal {
  bool neg = false;
  int exp = 0;
  int n = 0;
  uint8_t d[kWorkDigits];

  bool IsZero() const { return n == 0; }
  void SetZero() {
    neg = false;
    exp = 0;
    n = 0;
  }
  void Normalize();
};

enum class Status { kOk, kNull, kBad };

// Bytes -> working form. kNull for NULL, kBad for bytes that are no DbNumber.
Status Unpack(const DbNumber& num, Decimal* out);
// Working form -> bytes, rounded to the stored precision. false on overflow (out NULL).
bool Pack(Decimal v, DbNumber* out);

// Decimal text in the C locale (see NumFromText). false when it is no number.
bool ParseText(std::string_view text, Decimal* out);
// Plain text ('.' point, no groups); scientific when the plain form exceeds maxPlain
// characters. Returns the length written (buf needs NUM_TEXT_MAX bytes).
int FormatText(const Decimal& v, char* buf, int maxPlain = 40);

int Compare(const Decimal& a, const Decimal& b);
int CompareMagnitude(const Decimal& a, const Decimal& b);
void Add(const Decimal& a, const Decimal& b, Decimal* out);
void Multiply(const Decimal& a, const Decimal& b, Decimal* out);
// false for division by zero. The quotient holds `digits` significant digits, truncated
// (the digits after them are not needed for rounding half away from zero).
bool Divide(const Decimal& a, const Decimal& b, Decimal* out, int digits = kStoredDigits + 2);
// Rounds (half away from zero) or truncates to `places` decimals.
void RoundPlaces(Decimal* v, int places, bool truncate);
// Rounds half away from zero to `sig` significant digits.
void RoundSignificant(Decimal* v, int sig);
void FromInt64(int64_t v, Decimal* out);
// false when the value has a fraction or does not fit.
bool ToInt64(const Decimal& v, int64_t* out);

// A date number taken apart in the working form, step by step: what NumDecodeDate's
// decoding straight from the bytes must give wherever it takes a value. false for NULL,
// damaged bytes and days outside the years 1..9999.
bool DecodeDateBySteps(const DbNumber& n, int* year, int* month, int* day, int* hour,
                       int* minute, int* second, int* micro);

}  // namespace numlib
