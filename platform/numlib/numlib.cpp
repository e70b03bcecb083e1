// The exported NUMLIB entry points on DbNumbers: text, integers, doubles, comparison and
// arithmetic. Each unpacks its operands into the exact working form, computes exactly
// and packs (rounds) once.
#include "platform/numlib/numlib.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/numlib/decimal.h"

using numlib::Decimal;
using numlib::Status;

namespace {

void SetNull(DbNumber* n) { std::memset(n, 0, sizeof *n); }

// Packs a result; on overflow the result is NULL and the call fails.
BOOL Store(const Decimal& v, DbNumber* out) {
  if (numlib::Pack(v, out)) return TRUE;
  SetNull(out);
  return FALSE;
}

// Unpacks two operands. Returns kNull when either is NULL, kBad when either is damaged.
Status Unpack2(const DbNumber* a, const DbNumber* b, Decimal* da, Decimal* db) {
  Status sa = numlib::Unpack(*a, da);
  Status sb = numlib::Unpack(*b, db);
  if (sa == Status::kBad || sb == Status::kBad) return Status::kBad;
  if (sa == Status::kNull || sb == Status::kNull) return Status::kNull;
  return Status::kOk;
}

// An arithmetic step on two unpacked operands, its result packed. A NULL operand gives
// NULL and succeeds; damaged bytes, a step that fails (division by zero) or an overflow
// give NULL and fail.
template <class Step>
BOOL Arithmetic(DbNumber* out, const DbNumber* a, const DbNumber* b, Step step) {
  Decimal da, db, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk || !step(da, db, &r)) {
    SetNull(out);
    return s == Status::kNull;
  }
  return Store(r, out);
}

// The same for a step on one operand, which cannot fail.
template <class Step>
BOOL Arithmetic(DbNumber* out, const DbNumber* a, Step step) {
  Decimal v;
  Status s = numlib::Unpack(*a, &v);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  step(&v);
  return Store(v, out);
}

}  // namespace

extern "C" {

BOOL NumFromText(LPCSTR text, DbNumber* out) {
  Decimal v;
  if (!text || !numlib::ParseText(text, &v)) {
    SetNull(out);
    return FALSE;
  }
  return Store(v, out);
}

int NumToText(const DbNumber* n, LPSTR buf, int cb) {
  if (cb > 0) buf[0] = 0;
  Decimal v;
  if (numlib::Unpack(*n, &v) != Status::kOk) return 0;
  char tmp[NUM_TEXT_MAX];
  int len = numlib::FormatText(v, tmp);
  if (len >= cb) return 0;
  std::memcpy(buf, tmp, len + 1);
  return len;
}

void NumFromInt64(int64_t v, DbNumber* out) {
  Decimal d;
  numlib::FromInt64(v, &d);
  numlib::Pack(d, out);  // 19 digits always fit
}

BOOL NumToInt64(const DbNumber* n, int64_t* out) {
  Decimal v;
  *out = 0;
  if (numlib::Unpack(*n, &v) != Status::kOk) return FALSE;
  return numlib::ToInt64(v, out) ? TRUE : FALSE;
}

BOOL NumFromDouble(double v, DbNumber* out) {
  if (!std::isfinite(v)) {
    SetNull(out);
    return FALSE;
  }
  char tmp[64];
  auto res = std::to_chars(tmp, tmp + sizeof tmp - 1, v);
  *res.ptr = 0;
  Decimal d;
  if (!numlib::ParseText(std::string_view(tmp, res.ptr - tmp), &d)) {
    SetNull(out);
    return FALSE;
  }
  return Store(d, out);
}

double NumToDouble(const DbNumber* n) {
  Decimal v;
  if (numlib::Unpack(*n, &v) != Status::kOk || v.IsZero()) return 0.0;
  // The digits as an integer and a power of ten: from_chars rounds correctly.
  char tmp[NUM_TEXT_MAX + 16];
  char* p = tmp;
  if (v.neg) *p++ = '-';
  for (int i = 0; i < v.n; ++i) *p++ = static_cast<char>('0' + v.d[i]);
  *p++ = 'e';
  auto res = std::to_chars(p, tmp + sizeof tmp, v.exp - v.n);
  double out = 0;
  std::from_chars(tmp, res.ptr, out);
  return out;
}

int NumCompare(const DbNumber* a, const DbNumber* b) {
  Decimal da, db;
  Status sa = numlib::Unpack(*a, &da);
  Status sb = numlib::Unpack(*b, &db);
  // NULL first, then damaged values (so that a sort stays total), then numbers.
  auto rank = [](Status s) { return s == Status::kNull ? 0 : (s == Status::kBad ? 1 : 2); };
  if (rank(sa) != rank(sb)) return rank(sa) < rank(sb) ? -1 : 1;
  if (sa != Status::kOk) return 0;
  return numlib::Compare(da, db);
}

void NumSetNull(DbNumber* n) { SetNull(n); }
BOOL NumIsNull(const DbNumber* n) { return n->len == 0; }

BOOL NumIsValid(const DbNumber* n) {
  Decimal v;
  return numlib::Unpack(*n, &v) != Status::kBad;
}

int NumSign(const DbNumber* n) {
  Decimal v;
  if (numlib::Unpack(*n, &v) != Status::kOk || v.IsZero()) return 0;
  return v.neg ? -1 : 1;
}

BOOL NumAdd(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  return Arithmetic(out, a, b, [](Decimal& x, Decimal& y, Decimal* r) {
    numlib::Add(x, y, r);
    return true;
  });
}

BOOL NumSub(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  return Arithmetic(out, a, b, [](Decimal& x, Decimal& y, Decimal* r) {
    y.neg = !y.neg;
    numlib::Add(x, y, r);
    return true;
  });
}

BOOL NumMul(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  return Arithmetic(out, a, b, [](Decimal& x, Decimal& y, Decimal* r) {
    numlib::Multiply(x, y, r);
    return true;
  });
}

BOOL NumDiv(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  return Arithmetic(out, a, b,
                    [](Decimal& x, Decimal& y, Decimal* r) { return numlib::Divide(x, y, r); });
}

BOOL NumMod(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  return Arithmetic(out, a, b, [](Decimal& x, Decimal& y, Decimal* r) {
    if (y.IsZero()) return false;
    // The integer quotient needs all its digits, however many: a - trunc(a/b) * b.
    int intDigits = x.exp - y.exp + 2;
    // |a/b| beyond 10^60: the remainder is lost in the precision.
    if (intDigits > numlib::kWorkDigits) return false;
    if (intDigits < 1) intDigits = 1;
    Decimal q, prod;
    numlib::Divide(x, y, &q, intDigits + 1);
    numlib::RoundPlaces(&q, 0, true);
    numlib::Multiply(q, y, &prod);
    prod.neg = !prod.neg;
    numlib::Add(x, prod, r);
    if (!r->IsZero()) r->neg = x.neg;
    return true;
  });
}

BOOL NumNeg(DbNumber* out, const DbNumber* a) {
  return Arithmetic(out, a, [](Decimal* v) {
    if (!v->IsZero()) v->neg = !v->neg;
  });
}

BOOL NumAbs(DbNumber* out, const DbNumber* a) {
  return Arithmetic(out, a, [](Decimal* v) { v->neg = false; });
}

BOOL NumRound(DbNumber* out, const DbNumber* a, int places) {
  return Arithmetic(out, a, [places](Decimal* v) { numlib::RoundPlaces(v, places, false); });
}

BOOL NumTruncate(DbNumber* out, const DbNumber* a, int places) {
  return Arithmetic(out, a, [places](Decimal* v) { numlib::RoundPlaces(v, places, true); });
}

}  // extern "C"
