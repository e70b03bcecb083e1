// Dates and times as DbNumbers: day numbers counted from 30 December 1899 in the
// proleptic Gregorian calendar, with the time of day as the fraction of a day.
#include <cstring>

#include "platform/numlib/decimal.h"
#include "platform/numlib/numlib.h"

using numlib::Decimal;

namespace {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

// Days since 1 January 1970 of a civil date (any year, proleptic Gregorian).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is taken to begin in March, so that the leap day is its last day; January and
  // February count to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Counts the days before a month in a year that starts in March: for April, month 1, (153 + 2) /
  // 5 gives the 31 days of March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For z = 0 the era is 4 and the day within it 135080, which gives
// year 369 and day 306 of a year from March: month 10, day 1. That is January, so the year goes up
// by one: 1600 + 369 + 1 = 1970.
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  // Uses the same shift as DaysFromCivil; the two constants have to stay equal.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (*m <= 2));
}

constexpr int64_t kEpoch = DaysFromCivil(1899, 12, 30);
// Both limits are day numbers from 30 December 1899, not from 1970: -693593 for 1 January of year
// 1 and 2958465 for the end of 9999.
constexpr int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpoch;
constexpr int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpoch;
static_assert(DaysFromCivil(1900, 1, 1) - kEpoch == 2);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; Encode checks it before it calls.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool Encode(int year, int month, int day, int hour, int minute, int second, int micro,
            DbNumber* out) {
  // Cleared before any check, so an input that is refused below leaves a zeroed value with length
  // 0.
  std::memset(out, 0, sizeof *out);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      micro < 0 || micro > 999999)
    return false;
  int64_t dayNumber = 0;
  // Year, month and day all 0 mean a time alone, which stays on day 0. If only some of them are 0,
  // the range check refuses the date.
  if (year != 0 || month != 0 || day != 0) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
      return false;
    dayNumber = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                kEpoch;
  }
  // The LL constants force 64 bits, since a day has 86,400,000,000 microseconds. 18:00 gives
  // 64,800,000,000, which divided by that is 0.75.
  int64_t micros = ((hour * 60LL + minute) * 60LL + second) * 1000000LL + micro;
  Decimal v, frac, sum, num, den;
  numlib::FromInt64(dayNumber, &v);
  if (micros != 0) {
    numlib::FromInt64(micros, &num);
    numlib::FromInt64(kMicrosPerDay, &den);
    numlib::Divide(num, den, &frac);
    // The fraction is added to negative days as well: 18:00 on 29 December 1899 is -1 + 0.75 =
    // -0.25, and both decoders have to undo this.
    numlib::Add(v, frac, &sum);
    v = sum;
  }
  return numlib::Pack(v, out);
}

// Expects 0 up to one less than a full day; both decoders carry a full day over first, or the hour
// would come out as 24.
void SplitMicros(int64_t us, int* hour, int* minute, int* second, int* micro) {
  if (us == 0) {  // a date without a time of day, as most are
    *hour = *minute = *second = *micro = 0;
    return;
  }
  *micro = static_cast<int>(us % 1000000);
  int64_t secs = us / 1000000;
  *second = static_cast<int>(secs % 60);
  *minute = static_cast<int>(secs / 60 % 60);
  *hour = static_cast<int>(secs / 3600);
}

// Straight from the bytes, for every value a date column holds: a day number of at most
// four base-100 digits and a fraction of at most eleven, whose product with the
// microseconds of a day is exact in 128 bits. false: not taken here (damaged bytes,
// far days, finer fractions), DecodeDateBySteps decides.
bool DecodeFromBytes(const DbNumber& n, int* year, int* month, int* day, int* hour,
                    int* minute, int* second, int* micro) {
  int len = n.len;
  // One exponent byte and at most eleven digits, the size of the array below.
  if (len == 0 || len > 12) return false;
  BYTE b0 = n.data[0];
  int64_t dayNumber = 0;
  int64_t us = 0;
  if (b0 != 0x80) {
    bool neg = b0 < 0x80;
    // The first byte holds the exponent, mirrored for negative values: 0xC1 and 0x3E both mean one
    // base-100 digit before the point.
    int exp100 = neg ? 0x3F - b0 : b0 - 0xC0;
    int end = len;
    // A negative value may end in the byte 102, which is a terminator and no digit.
    if (neg && len > 1 && n.data[len - 1] == 102) --end;
    int count = end - 1;
    if (count <= 0 || exp100 > 4) return false;
    int digits[11];
    for (int i = 0; i < count; ++i) {
      int b = n.data[i + 1];
      // Digits are stored plus 1, or as 101 minus the digit for negative values: 12 is byte 13 or
      // byte 89.
      int d = neg ? 101 - b : b - 1;
      if (d < 0 || d > 99) return false;
      digits[i] = d;
    }
    if (digits[0] == 0) return false;
    // value = ±(whole + fraction / 100^places)
    int64_t whole = 0;
    // Trailing zero digits are not stored, so missing ones are filled in: day 100 is the single
    // digit 1 with exponent 2, giving 1 * 100 + 0.
    for (int i = 0; i < exp100; ++i) whole = whole * 100 + (i < count ? digits[i] : 0);
    int first = exp100 > 0 ? exp100 : 0;
    // With a negative exponent there are more places than digits: 0.0001 has one digit, exponent
    // -1 and two places, so it is 1 / 10000.
    int places = count - exp100;
    unsigned __int128 fraction = 0;
    if (places > 0) {
      if (places > 11) return false;
      for (int i = first; i < count; ++i) fraction = fraction * 100 + digits[i];
    }
    dayNumber = neg ? -whole : whole;
    if (fraction != 0) {
      unsigned __int128 unit = 1;
      for (int i = 0; i < places; ++i) unit *= 100;
      // Before day 0 the fraction counts forward from the earlier midnight.
      if (neg) {
        // For -0.25 the whole part is 0 and the fraction 25/100; it becomes 75/100 of day -1,
        // which is 18:00 on 29 December 1899.
        fraction = unit - fraction;
        --dayNumber;
      }
      unsigned __int128 scaled = fraction * static_cast<unsigned __int128>(kMicrosPerDay);
      us = static_cast<int64_t>((2 * scaled + unit) / (2 * unit));  // half away from zero
      // Rounding can reach a full day, which is midnight of the next one. The range check has to
      // come after this carry.
      if (us >= kMicrosPerDay) {
        us -= kMicrosPerDay;
        ++dayNumber;
      }
    }
  } else if (len != 1) {
    // Zero is the byte 0x80 alone; with more bytes behind it the value is left to the slower path.
    return false;
  }
  if (dayNumber < kFirstDay || dayNumber > kLastDay) return false;
  CivilFromDays(dayNumber + kEpoch, year, month, day);
  SplitMicros(us, hour, minute, second, micro);
  return true;
}

}  // namespace

namespace numlib {

// The same conversion in decimal arithmetic, for values the direct path does not take. Where both
// accept a value they must agree, including the step to the earlier midnight and the rounding.
bool DecodeDateBySteps(const DbNumber& n, int* year, int* month, int* day, int* hour,
                       int* minute, int* second, int* micro) {
  Decimal v;
  if (numlib::Unpack(n, &v) != numlib::Status::kOk) return false;
  int64_t whole64;
  if (numlib::ToInt64(v, &whole64)) {
    // A date without a time of day, as most are: no fraction to take apart.
    if (whole64 < kFirstDay || whole64 > kLastDay) return false;
    CivilFromDays(whole64 + kEpoch, year, month, day);
    *hour = *minute = *second = *micro = 0;
    return true;
  }
  Decimal whole = v;
  // Cuts towards zero, so for -0.25 the whole is 0 and the remainder -0.25; the branch below turns
  // that into 0.75 of day -1.
  numlib::RoundPlaces(&whole, 0, true);
  int64_t dayNumber;
  if (!numlib::ToInt64(whole, &dayNumber)) return false;
  Decimal frac, negWhole = whole, scale, micros;
  negWhole.neg = !negWhole.neg;
  numlib::Add(v, negWhole, &frac);
  if (!frac.IsZero() && frac.neg) {  // floor, not truncation, before day 0
    Decimal one;
    numlib::FromInt64(1, &one);
    Decimal t;
    numlib::Add(frac, one, &t);
    frac = t;
    --dayNumber;
  }
  numlib::FromInt64(kMicrosPerDay, &scale);
  numlib::Multiply(frac, scale, &micros);
  numlib::RoundPlaces(&micros, 0, false);
  int64_t us;
  if (!numlib::ToInt64(micros, &us)) return false;
  if (us >= kMicrosPerDay) {
    us -= kMicrosPerDay;
    ++dayNumber;
  }
  if (dayNumber < kFirstDay || dayNumber > kLastDay) return false;
  CivilFromDays(dayNumber + kEpoch, year, month, day);
  SplitMicros(us, hour, minute, second, micro);
  return true;
}

}  // namespace numlib

namespace {

bool Decode(const DbNumber& n, int* year, int* month, int* day, int* hour, int* minute,
            int* second, int* micro) {
  // A false here does not mean a bad date, only that the direct path passes the value on. It
  // writes its outputs after its last check, so nothing half-done is left behind.
  if (DecodeFromBytes(n, year, month, day, hour, minute, second, micro)) return true;
  return numlib::DecodeDateBySteps(n, year, month, day, hour, minute, second, micro);
}

}  // namespace

extern "C" {

BOOL NumFromDateTime(int year, int month, int day, int hour, int minute, int second,
                     int microsecond, DbNumber* out) {
  return Encode(year, month, day, hour, minute, second, microsecond, out) ? TRUE : FALSE;
}

BOOL NumToDateTime(const DbNumber* n, int* year, int* month, int* day, int* hour,
                   int* minute, int* second, int* microsecond) {
  // Decoding goes into locals, so any of the result pointers may be null and a failure yields
  // zeros rather than old values.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
  bool ok = Decode(*n, &y, &mo, &d, &h, &mi, &s, &us);
  if (!ok) y = mo = d = h = mi = s = us = 0;
  if (year) *year = y;
  if (month) *month = mo;
  if (day) *day = d;
  if (hour) *hour = h;
  if (minute) *minute = mi;
  if (second) *second = s;
  if (microsecond) *microsecond = us;
  return ok ? TRUE : FALSE;
}

int NumEncodeDate(LPBYTE dest, const NumDateParts* p) {
  DbNumber n;
  bool ok = Encode(p->year, p->month, p->day, p->hour, p->minute, p->second,
                   static_cast<int>(p->microsecond), &n);
  // Copies the whole data array whatever the length, so dest needs room for all of it. The length
  // is only in the return value; for a date or time out of range it is 0 and the bytes are zeros.
  std::memcpy(dest, n.data, sizeof n.data);
  return ok ? n.len : 0;
}

BOOL NumDecodeDate(const DbNumber* value, NumDateParts* p) {
  // Cleared first, so a value that cannot be decoded leaves all parts 0. The casts below lose
  // nothing, as a decoded year lies between 1 and 9999.
  std::memset(p, 0, sizeof *p);
  int y, mo, d, h, mi, s, us;
  if (!Decode(*value, &y, &mo, &d, &h, &mi, &s, &us)) return FALSE;
  p->year = static_cast<WORD>(y);
  p->month = static_cast<WORD>(mo);
  p->day = static_cast<WORD>(d);
  p->hour = static_cast<WORD>(h);
  p->minute = static_cast<WORD>(mi);
  p->second = static_cast<WORD>(s);
  p->microsecond = static_cast<DWORD>(us);
  return TRUE;
}

}  // extern "C"
