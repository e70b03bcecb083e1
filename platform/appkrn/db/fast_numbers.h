// Fast encoders of the DbNumber form for the values a fetch converts most: integers,
// plain decimal texts, doubles and date numbers. They write the bytes the number library
// documents (base-100 digits behind an exponent byte, the conventional form for
// negatives), and give up (false) on anything outside their simple cases so that the
// caller uses the library; a test compares them with the library over many values.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/numlib/numlib.h"

namespace appkrn::db {

void FastFromInt64(int64_t v, DbNumber& out);
// Text of the form [-]digits[.digits] with at most 22 significant digits.
bool FastFromDecimalText(std::string_view text, DbNumber& out);
// The shortest decimal that reads back as d (false: left to the library).
bool FastFromDouble(double d, DbNumber& out);
// A floating-point value of the engine as SQLite's own shell prints it: fifteen
// significant digits, so that a sum of amounts such as 1234.5699999999999 reads
// 1234.57, never the seventeen digits of the binary value.
bool NumberAsSqlitePrints(double d, DbNumber& out);
// The date number of a day (from 30 December 1899) and a time of day in microseconds
// (0 <= micros < 86,400,000,000), as the library forms it: false leaves it to the
// library (days before day 0 with a time of day, a rounding that carries into the day).
bool FastDateNumber(int64_t day, int64_t micros, DbNumber& out);

}  // namespace appkrn::db
