// Exact decimal arithmetic on the working form, and the mapping between the working form
// and the base-100 bytes of a DbNumber. Every operation is exact on its inputs; the only
// rounding happens in Pack (to the stored precision) and in the explicit rounding calls.
#include "platform/numlib/decimal.h"

#include <algorithm>
#include <cstring>

namespace numlib {
namespace {

// C++ division cuts toward zero, but an exponent must round down: -1 gives -1, -2 gives -1 and -3
// gives -2.
int FloorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Keeps the first `keep` digits, rounding half away from zero unless truncating.
void RoundAt(Decimal* v, int keep, bool truncate) {
  if (keep >= v->n) return;
  // The first dropped place is then an implied 0 ahead of d[0], so nothing can round up. keep == 0
  // goes on instead: 0.7 (exp 0) drops its 7, carries out and becomes 1.
  if (keep < 0) {
    v->SetZero();
    return;
  }
  bool up = !truncate && v->d[keep] >= 5;
  v->n = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && v->d[i] == 9) {
      v->d[i] = 0;
      --i;
    }
    if (i >= 0) {
      v->d[i]++;
    } else {
      // Carry out of the leading digit: 0.999 -> 1.0, one place up.
      v->d[0] = 1;
      // The digits behind the new 1 were all 9 and are now 0, so one digit says it all.
      v->n = 1;
      v->exp += 1;
    }
  }
  // Cutting can expose trailing zeros, or leave no digits at all when keep is 0.
  v->Normalize();
}

// Copies an exact digit string (msd first, leading zeros allowed) into the working form,
// truncating beyond its capacity.
void FromDigits(const int* digits, int count, int exp, bool neg, Decimal* out) {
  int first = 0;
  while (first < count && digits[first] == 0) ++first;
  out->neg = neg;
  // Each skipped leading zero is one place less in the exponent. If all digits are 0, n ends as 0
  // and Normalize clears sign and exponent.
  out->exp = exp - first;
  int n = std::min(count - first, kWorkDigits);
  for (int i = 0; i < n; ++i) out->d[i] = static_cast<uint8_t>(digits[first + i]);
  out->n = n;
  out->Normalize();
}

}  // namespace

// Digits are a fraction after the point, so a leading zero costs one in exp while a trailing zero
// just goes: 0,0,5 with exp 3 becomes 5 with exp 1, still the value 5.
void Decimal::Normalize() {
  int first = 0;
  while (first < n && d[first] == 0) ++first;
  if (first > 0) {
    std::memmove(d, d + first, n - first);
    n -= first;
    exp -= first;
  }
  while (n > 0 && d[n - 1] == 0) --n;
  // Clears sign and exponent too, so there is no negative zero.
  if (n == 0) SetZero();
}

// out is filled only after the last check, so it reads as zero whenever the result is not kOk.
Status Unpack(const DbNumber& num, Decimal* out) {
  out->SetZero();
  int len = num.len;
  if (len == 0) return Status::kNull;
  if (len > 12) return Status::kBad;
  BYTE b0 = num.data[0];
  if (b0 == 0x80) return len == 1 ? Status::kOk : Status::kBad;
  int digits[12];
  int count = 0;
  int exp100;
  bool neg = b0 < 0x80;
  if (!neg) {
    // Bytes 0x81 to 0xFF give exactly -63 to 63, so no range check is needed here. On the negative
    // side 0x7F would give -64, hence the test there.
    exp100 = b0 - 0xC0;
    for (int i = 1; i < len; ++i) {
      BYTE b = num.data[i];
      if (b < 1 || b > 100) return Status::kBad;
      digits[count++] = b - 1;
    }
  } else {
    exp100 = 0x3F - b0;
    if (exp100 < kMinExp100) return Status::kBad;
    int end = len;
    // 102 lies outside the digit bytes 2 to 101, so the terminator cannot be taken for a digit.
    if (len > 1 && num.data[len - 1] == 102) --end;
    for (int i = 1; i < end; ++i) {
      BYTE b = num.data[i];
      if (b < 2 || b > 101) return Status::kBad;
      digits[count++] = 101 - b;
    }
  }
  // The leading digit is never 0: such bytes are no number of the form.
  if (count == 0 || digits[0] == 0) return Status::kBad;
  out->neg = neg;
  // One base-100 place is two decimal places. C1 02 gives exp 2 and digits 0,1, which Normalize
  // turns into 1 with exp 1.
  out->exp = 2 * exp100;
  out->n = 2 * count;
  for (int i = 0; i < count; ++i) {
    out->d[2 * i] = static_cast<uint8_t>(digits[i] / 10);
    out->d[2 * i + 1] = static_cast<uint8_t>(digits[i] % 10);
  }
  out->Normalize();
  return Status::kOk;
}

// Takes v by value because it rounds its own copy.
bool Pack(Decimal v, DbNumber* out) {
  // Clears the unused tail that byte-wise comparison relies on, and leaves len 0 (NULL) for the
  // overflow return.
  std::memset(out, 0, sizeof *out);
  v.Normalize();
  if (v.IsZero()) {
    out->len = 1;
    out->data[0] = 0x80;
    return true;
  }
  // Half the decimal exponent, rounded up: exp 1 and 2 give 1, exp 3 gives 2.
  int exp100 = FloorDiv2(v.exp + 1);
  // Base-100 digits pair up from the decimal point. An odd exponent spends half of the first pair
  // on a leading 0, so 21 digits are kept instead of 22.
  RoundAt(&v, v.exp - 2 * exp100 + kStoredDigits, false);
  // Rounding may have carried into a new place: 23 nines with exp 2 become 1 with exp 3, and
  // exp100 moves from 1 to 2.
  exp100 = FloorDiv2(v.exp + 1);
  if (exp100 > kMaxExp100) return false;
  // A magnitude too small for the form is stored as zero and counts as success.
  if (exp100 < kMinExp100) {
    out->len = 1;
    out->data[0] = 0x80;
    return true;
  }
  // Base-100 digits: an odd decimal exponent puts a leading 0 before the first digit.
  int pad = (v.exp & 1) ? 1 : 0;
  int total = v.n + pad;
  int count = (total + 1) / 2;
  // Supplies the 0 in front for an odd exponent and the 0 behind that completes the last pair:
  // 12.3 gives pairs 12 and 30, bytes C1 0D 1F.
  auto digitAt = [&](int i) { return (i < pad || i - pad >= v.n) ? 0 : v.d[i - pad]; };
  int pos = 1;
  if (!v.neg) {
    out->data[0] = static_cast<BYTE>(0xC0 + exp100);
    for (int k = 0; k < count; ++k)
      out->data[pos++] = static_cast<BYTE>(digitAt(2 * k) * 10 + digitAt(2 * k + 1) + 1);
  } else {
    out->data[0] = static_cast<BYTE>(0x3F - exp100);
    for (int k = 0; k < count; ++k)
      out->data[pos++] = static_cast<BYTE>(101 - (digitAt(2 * k) * 10 + digitAt(2 * k + 1)));
    // The terminator exceeds every digit byte, so a shorter negative sorts above a longer one with
    // the same start: -1 is 3E 64 66, -1.5 is 3E 64 33. With 11 digits the 12 bytes are full.
    if (count < 11) out->data[pos++] = 102;
  }
  out->len = static_cast<BYTE>(pos);
  return true;
}

bool ParseText(std::string_view text, Decimal* out) {
  out->SetZero();
  size_t i = 0, end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < end && blank(text[i])) ++i;
  while (end > i && blank(text[end - 1])) --end;
  bool neg = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  bool anyDigit = false, seenNonzero = false;
  int exp = 0, n = 0;
  // The digits after the first kStoredDigits + 2 cannot change a rounding half away
  // from zero at the stored precision, so they are dropped.
  constexpr int kKeep = kStoredDigits + 2;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    int c = text[i] - '0';
    if (!seenNonzero && c == 0) continue;
    seenNonzero = true;
    if (n < kKeep) out->d[n++] = static_cast<uint8_t>(c);
    // Counts dropped integer digits too, since they still set the magnitude. The cap keeps endless
    // text from overflowing the int.
    if (exp < 1000000) ++exp;
  }
  if (i < end && text[i] == '.') {
    ++i;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      int c = text[i] - '0';
      // Zeros between the point and the first nonzero digit only lower the exponent: .005 becomes
      // 5 with exp -2.
      if (!seenNonzero && c == 0) {
        if (exp > -1000000) --exp;
        continue;
      }
      seenNonzero = true;
      if (n < kKeep) out->d[n++] = static_cast<uint8_t>(c);
    }
  }
  // Refuses a lone sign or point, while "5." and ".5" pass.
  if (!anyDigit) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      eneg = text[i] == '-';
      ++i;
    }
    if (i >= end || text[i] < '0' || text[i] > '9') return false;
    int e = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
      if (e < 1000000) e = e * 10 + (text[i] - '0');
    exp += eneg ? -e : e;
  }
  if (i != end) return false;
  // n stays 0 until here, so a refused text leaves out as zero.
  out->n = n;
  out->exp = exp;
  out->neg = neg;
  out->Normalize();
  return true;
}

int FormatText(const Decimal& v, char* buf, int maxPlain) {
  char* p = buf;
  if (v.IsZero()) {
    *p++ = '0';
    *p = 0;
    return 1;
  }
  // Counts the plain form's characters before writing: 0.05 has exp -1 and one digit, so 2 + 1 + 1
  // = 4.
  int plain = v.exp <= 0 ? 2 - v.exp + v.n : (v.exp >= v.n ? v.exp : v.n + 1);
  if (v.neg) *p++ = '-', ++plain;
  if (plain <= maxPlain) {
    if (v.exp <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (int k = 0; k < -v.exp; ++k) *p++ = '0';
      for (int k = 0; k < v.n; ++k) *p++ = static_cast<char>('0' + v.d[k]);
    } else if (v.exp >= v.n) {
      for (int k = 0; k < v.n; ++k) *p++ = static_cast<char>('0' + v.d[k]);
      for (int k = v.n; k < v.exp; ++k) *p++ = '0';
    } else {
      for (int k = 0; k < v.exp; ++k) *p++ = static_cast<char>('0' + v.d[k]);
      *p++ = '.';
      for (int k = v.exp; k < v.n; ++k) *p++ = static_cast<char>('0' + v.d[k]);
    }
  } else {
    *p++ = static_cast<char>('0' + v.d[0]);
    if (v.n > 1) {
      *p++ = '.';
      for (int k = 1; k < v.n; ++k) *p++ = static_cast<char>('0' + v.d[k]);
    }
    // The text puts one digit before the point, the working form none, hence one less.
    int e = v.exp - 1;
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    char tmp[12];
    int t = 0;
    do {
      tmp[t++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e);
    while (t) *p++ = tmp[--t];
  }
  *p = 0;
  return static_cast<int>(p - buf);
}

int CompareMagnitude(const Decimal& a, const Decimal& b) {
  // Zero has exp 0 and would otherwise rank above 0.05, whose exp is -1.
  if (a.IsZero() || b.IsZero()) return (a.IsZero() ? 0 : 1) - (b.IsZero() ? 0 : 1);
  // The exponent alone decides only because d[0] is nonzero, so both operands must be normalized.
  if (a.exp != b.exp) return a.exp < b.exp ? -1 : 1;
  int n = std::min(a.n, b.n);
  for (int i = 0; i < n; ++i)
    if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
  // With an equal start the longer one is larger, because its last digit is nonzero.
  return a.n == b.n ? 0 : (a.n < b.n ? -1 : 1);
}

int Compare(const Decimal& a, const Decimal& b) {
  int sa = a.IsZero() ? 0 : (a.neg ? -1 : 1);
  int sb = b.IsZero() ? 0 : (b.neg ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int m = CompareMagnitude(a, b);
  return sa > 0 ? m : -m;
}

void Add(const Decimal& a, const Decimal& b, Decimal* out) {
  if (a.IsZero()) {
    *out = b;
    return;
  }
  if (b.IsZero()) {
    *out = a;
    return;
  }
  // Subtracting the smaller magnitude from the larger never goes below zero, so the result takes
  // the sign of big.
  bool aBig = CompareMagnitude(a, b) >= 0;
  const Decimal& big = aBig ? a : b;
  const Decimal& small = aBig ? b : a;
  // A term this far below the other cannot reach the stored precision's rounding digit:
  // the sum rounds to the larger term whatever the signs.
  if (big.exp - small.exp > kStoredDigits + 3 && big.n <= kStoredDigits + 2) {
    *out = big;
    return;
  }
  int top = big.exp + 1;  // one place for a carry
  // Columns of r count from top, and each term ends at its own offset plus its digits. For 95 + 7
  // top is 3, the 9 lands in column 1, and 5 and 7 meet in column 2.
  int len = std::max(top - big.exp + big.n, top - small.exp + small.n);
  int r[3 * kWorkDigits + 2] = {};
  len = std::min(len, static_cast<int>(sizeof r / sizeof r[0]));
  for (int i = 0; i < big.n; ++i) r[top - big.exp + i] = big.d[i];
  bool subtract = big.neg != small.neg;
  for (int i = 0; i < small.n; ++i) {
    int k = top - small.exp + i;
    if (k < len) r[k] += subtract ? -small.d[i] : small.d[i];
  }
  // A column holds -10 to 19 even with a carry or borrow from its right, so one correction is
  // enough. 95 + 7 goes from 0,9,12 to 1,0,2 with exp 3.
  for (int k = len - 1; k > 0; --k) {
    if (r[k] >= 10) {
      r[k] -= 10;
      r[k - 1] += 1;
    } else if (r[k] < 0) {
      r[k] += 10;
      r[k - 1] -= 1;
    }
  }
  FromDigits(r, len, top, big.neg, out);
}

void Multiply(const Decimal& a, const Decimal& b, Decimal* out) {
  if (a.IsZero() || b.IsZero()) {
    out->SetZero();
    return;
  }
  int r[2 * kWorkDigits + 1] = {};
  int len = a.n + b.n;
  for (int i = a.n - 1; i >= 0; --i)
    for (int j = b.n - 1; j >= 0; --j) r[i + j + 1] += a.d[i] * b.d[j];
  // Columns gather whole sums of products first, at most 64 × 81, which an int holds easily. 12 ×
  // 3 gives 0,3,6 with exp 3, that is 36.
  for (int k = len - 1; k > 0; --k) {
    r[k - 1] += r[k] / 10;
    r[k] %= 10;
  }
  FromDigits(r, len, a.exp + b.exp, a.neg != b.neg, out);
}

// Schoolbook long division on the digit strings, ignoring exponents until the end.
bool Divide(const Decimal& a, const Decimal& b, Decimal* out, int digits) {
  if (b.IsZero()) return false;
  if (a.IsZero()) {
    out->SetZero();
    return true;
  }
  digits = std::min(digits, kWorkDigits);
  const int nb = b.n;
  // The remainder is kept as an nb + 1 digit integer, most significant first.
  int rem[kWorkDigits + 2] = {};
  int q[2 * kWorkDigits + 2];
  int qn = 0, significant = 0;
  auto remGeB = [&]() {
    if (rem[0] != 0) return true;
    for (int i = 0; i < nb; ++i)
      if (rem[i + 1] != b.d[i]) return rem[i + 1] > b.d[i];
    return true;
  };
  for (int step = 0; significant < digits && qn < static_cast<int>(sizeof q / sizeof q[0]);
       ++step) {
    bool remZero = true;
    for (int i = 0; i <= nb; ++i)
      if (rem[i]) remZero = false;
    // An exact quotient ends early, but not before all digits of a are brought down, or 1001 / 1
    // would stop after its first digit.
    if (remZero && step >= a.n) break;
    // rem = rem * 10 + next digit of a
    for (int i = 0; i < nb; ++i) rem[i] = rem[i + 1];
    rem[nb] = step < a.n ? a.d[step] : 0;
    int digit = 0;
    while (remGeB()) {
      for (int i = nb; i >= 1; --i) {
        rem[i] -= b.d[i - 1];
        if (rem[i] < 0) {
          rem[i] += 10;
          rem[i - 1] -= 1;
        }
      }
      ++digit;
    }
    q[qn++] = digit;
    // Leading zeros of the quotient take a slot in q but do not count toward the digits asked for.
    if (digit != 0 || significant > 0) ++significant;
  }
  // 1 / 4 yields q = 0,2,5 with exp 1 + 1 - 1 = 1, and dropping the leading 0 makes it 0.25.
  FromDigits(q, qn, nb + a.exp - b.exp, a.neg != b.neg, out);
  return true;
}

void RoundPlaces(Decimal* v, int places, bool truncate) {
  if (v->IsZero()) return;
  // exp digits stand before the point: 12.345 to 2 places keeps 4 digits, 1250 to -2 places keeps
  // 2 and gives 1300.
  long keep = static_cast<long>(v->exp) + places;
  if (keep >= v->n) return;
  if (keep < 0) {
    v->SetZero();
    return;
  }
  RoundAt(v, static_cast<int>(keep), truncate);
}

void RoundSignificant(Decimal* v, int sig) { RoundAt(v, sig, false); }

void FromInt64(int64_t value, Decimal* out) {
  out->SetZero();
  if (value == 0) return;
  // Negating as unsigned is defined even for INT64_MIN, whose magnitude int64_t cannot hold.
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint8_t tmp[20];
  int t = 0;
  while (u) {
    tmp[t++] = static_cast<uint8_t>(u % 10);
    u /= 10;
  }
  out->neg = value < 0;
  out->exp = t;
  out->n = t;
  for (int i = 0; i < t; ++i) out->d[i] = tmp[t - 1 - i];
  out->Normalize();
}

bool ToInt64(const Decimal& v, int64_t* out) {
  *out = 0;
  if (v.IsZero()) return true;
  // With a nonzero last digit, exp < n means a real fraction. More than 19 integer digits cannot
  // fit.
  if (v.exp < v.n || v.exp > 19) return false;
  uint64_t u = 0;
  for (int i = 0; i < v.exp; ++i) {
    uint64_t digit = i < v.n ? v.d[i] : 0;
    if (u > (UINT64_MAX - digit) / 10) return false;
    u = u * 10 + digit;
  }
  // The negative range reaches one further than the positive one.
  uint64_t limit = v.neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (u > limit) return false;
  *out = v.neg ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
  return true;
}

}  // namespace numlib
