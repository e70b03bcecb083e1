// NUMLIB: the 13-byte database number (DbNumber) that every number, date and time of
// the system travels in, with exact decimal arithmetic and conversions.
//
// Byte rules (the form is order-preserving: the 12 data bytes, zero-padded behind the
// length, compare unsigned byte by byte in numeric order):
//   len 0                 NULL; the data bytes are zero.
//   zero                  len 1, data[0] = 0x80.
//   value = ±0.d1 d2 ... dk × 100^E with base-100 digits d (d1 != 0, dk != 0), k <= 11,
//   E in [-63, 63]:
//   positive              data[0] = 0xC0 + E, then d + 1 for each digit (bytes 1..100).
//                         "1" is len 2, C1 02; "100" is C2 02; "0.5" is C0 33.
//   negative              data[0] = 0x3F - E, then 101 - d for each digit (bytes 2..101),
//                         then the terminator 102 (0x66) when k < 11. "-1" is 3E 64 66.
//   Writers always zero the bytes behind the length, so a DbNumber compares with memcmp
//   of its 12 data bytes. Comparing the length byte first does NOT give the numeric order.
// Precision: 11 base-100 digits, that is 22 significant decimal digits when the leading
// base-100 digit is 10..99 and 21 when it is 1..9. Results of arithmetic and conversions
// are rounded half away from zero to that precision. Range: magnitudes from 1E-128 to
// just under 1E+126; larger results fail, smaller ones become 0.
//
// Dates and times are numbers: the day number plus the time of day as a fraction of a
// day (noon = .5). Day 0 is 30 December 1899 (the spreadsheet serial date: 1 January 1900
// is day 2), the calendar is the proleptic Gregorian one, years 1 to 9999. Days before
// day 0 are negative; the fraction always counts forward from the day's midnight, so
// 29 December 1899 06:00 is -0.75 and the order of values is the order of instants.
// A date without a day, month and year (all 0) is a time of day alone: day 0.
// Fractions of a day are rounded to the form's precision; decoding rounds to the nearest
// microsecond, so every microsecond survives a round trip.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

#pragma pack(push, 1)
struct DbNumber {
  BYTE len;
  BYTE data[12];
};
// The date and time parts a conversion block carries (16 bytes).
struct NumDateParts {
  WORD year;    // 1..9999; 0 with month and day 0 = a time of day alone
  WORD month;   // 1..12
  WORD day;     // 1..31
  WORD hour;    // 0..23
  WORD minute;  // 0..59
  WORD second;  // 0..59
  DWORD microsecond;  // 0..999999
};
#pragma pack(pop)
static_assert(sizeof(DbNumber) == 13);
static_assert(sizeof(NumDateParts) == 16);
typedef DbNumber* LPDBNUMBER;
typedef const DbNumber* LPCDBNUMBER;

// Room enough for any NumToText result with its NUL.
#define NUM_TEXT_MAX 48

extern "C" {
// Decimal text in the C locale: optional sign, digits, optional '.', digits, optional
// exponent e[+-]n; blanks around it are allowed. FALSE when the text is not a number or
// out of the form's range. More digits than the form holds are rounded.
BOOL NumFromText(LPCSTR text, DbNumber* out);
// Plain decimal text ('.' separator, no exponent unless the value needs more than 40
// characters, then d.dddE+n); returns the length, 0 for NULL, a damaged value or a buffer
// smaller than the text.
int NumToText(const DbNumber* n, LPSTR buf, int cb);
void NumFromInt64(int64_t v, DbNumber* out);
BOOL NumToInt64(const DbNumber* n, int64_t* out);  // FALSE if fractional or out of range
BOOL NumFromDouble(double v, DbNumber* out);       // shortest text that round-trips
double NumToDouble(const DbNumber* n);             // correctly rounded; NULL gives 0
int NumCompare(const DbNumber* a, const DbNumber* b);  // <0, 0, >0; NULL sorts first
// Dates and times are numbers: the day number plus the time of day as a fraction.
BOOL NumFromDateTime(int year, int month, int day, int hour, int minute, int second,
                     int microsecond, DbNumber* out);
BOOL NumToDateTime(const DbNumber* n, int* year, int* month, int* day, int* hour,
                   int* minute, int* second, int* microsecond);

// Writes the date parts as a date number into the 12 data bytes at dest (zero-padded)
// and returns its length, which the caller stores as the length byte; 0 when the parts
// are not a valid date and time.
int NumEncodeDate(LPBYTE dest, const NumDateParts* parts);
// Takes a date number apart; FALSE (parts zeroed) for NULL, a damaged value or a number
// outside the years 1..9999.
BOOL NumDecodeDate(const DbNumber* value, NumDateParts* parts);

void NumSetNull(DbNumber* n);
BOOL NumIsNull(const DbNumber* n);
// TRUE when the bytes are a well-formed DbNumber (NULL included).
BOOL NumIsValid(const DbNumber* n);
// -1, 0 or 1; 0 for NULL.
int NumSign(const DbNumber* n);

// Arithmetic. A NULL operand gives a NULL result and TRUE. Division by zero, overflow and
// damaged operands give FALSE and a NULL result. out may be one of the operands.
BOOL NumAdd(DbNumber* out, const DbNumber* a, const DbNumber* b);
BOOL NumSub(DbNumber* out, const DbNumber* a, const DbNumber* b);
BOOL NumMul(DbNumber* out, const DbNumber* a, const DbNumber* b);
BOOL NumDiv(DbNumber* out, const DbNumber* a, const DbNumber* b);
// Remainder of a / b with the quotient truncated toward zero (sign of a).
BOOL NumMod(DbNumber* out, const DbNumber* a, const DbNumber* b);
BOOL NumNeg(DbNumber* out, const DbNumber* a);
BOOL NumAbs(DbNumber* out, const DbNumber* a);
// Round half away from zero / truncate toward zero to `places` decimals (negative places
// round to tens, hundreds, ...).
BOOL NumRound(DbNumber* out, const DbNumber* a, int places);
BOOL NumTruncate(DbNumber* out, const DbNumber* a, int places);
}
