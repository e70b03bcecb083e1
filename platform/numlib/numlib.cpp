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
  Decimal da, db, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  numlib::Add(da, db, &r);
  return Store(r, out);
}

BOOL NumSub(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  Decimal da, db, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  db.neg = !db.neg;
  numlib::Add(da, db, &r);
  return Store(r, out);
}

BOOL NumMul(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  Decimal da, db, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  numlib::Multiply(da, db, &r);
  return Store(r, out);
}

BOOL NumDiv(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  Decimal da, db, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  if (!numlib::Divide(da, db, &r)) {
    SetNull(out);
    return FALSE;
  }
  return Store(r, out);
}

BOOL NumMod(DbNumber* out, const DbNumber* a, const DbNumber* b) {
  Decimal da, db, q, prod, r;
  Status s = Unpack2(a, b, &da, &db);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  if (db.IsZero()) {
    SetNull(out);
    return FALSE;
  }
  // The integer quotient needs all its digits, however many: a - trunc(a/b) * b.
  int intDigits = da.exp - db.exp + 2;
  if (intDigits > numlib::kWorkDigits) {
    SetNull(out);  // |a/b| beyond 10^60: the remainder is lost in the precision
    return FALSE;
  }
  if (intDigits < 1) intDigits = 1;
  numlib::Divide(da, db, &q, intDigits + 1);
  numlib::RoundPlaces(&q, 0, true);
  numlib::Multiply(q, db, &prod);
  prod.neg = !prod.neg;
  numlib::Add(da, prod, &r);
  if (!r.IsZero()) r.neg = da.neg;
  return Store(r, out);
}

BOOL NumNeg(DbNumber* out, const DbNumber* a) {
  Decimal v;
  Status s = numlib::Unpack(*a, &v);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  if (!v.IsZero()) v.neg = !v.neg;
  return Store(v, out);
}

BOOL NumAbs(DbNumber* out, const DbNumber* a) {
  Decimal v;
  Status s = numlib::Unpack(*a, &v);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  v.neg = false;
  return Store(v, out);
}

BOOL NumRound(DbNumber* out, const DbNumber* a, int places) {
  Decimal v;
  Status s = numlib::Unpack(*a, &v);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  numlib::RoundPlaces(&v, places, false);
  return Store(v, out);
}

BOOL NumTruncate(DbNumber* out, const DbNumber* a, int places) {
  Decimal v;
  Status s = numlib::Unpack(*a, &v);
  if (s != Status::kOk) {
    SetNull(out);
    return s == Status::kNull;
  }
  numlib::RoundPlaces(&v, places, true);
  return Store(v, out);
}

}  // extern "C"
