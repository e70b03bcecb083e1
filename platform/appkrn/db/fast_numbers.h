// Fast encoders of the DbNumber form for the values a fetch converts most: integers,
// plain decimal texts and doubles. They write the bytes the number library documents
// (base-100 digits behind an exponent byte, the conventional form for negatives), and
// give up (false) on anything outside their simple cases so that the caller uses the
// library; a test compares them with the library over many values.
#pragma once

#include <cstdint>
#include <memory>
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
// A date number from its day (>= 1) and the fraction of its time of day (0 <= f < 1).
bool FastAddDayFraction(int64_t day, const DbNumber& fraction, DbNumber& out);

// Date numbers of a day and a time of day, for fetches of many timestamps: the part of
// the form that the time of day gives (its fraction rounded for the day's digits) is
// kept for the times of day seen, so most values are encoded without a division.
class DayTimeEncoder {
 public:
  DayTimeEncoder();
  ~DayTimeEncoder();
  // day >= 1, 0 < micros < 86,400,000,000; false leaves the value to the library.
  bool Encode(int64_t day, int64_t micros, DbNumber& out);

 private:
  struct Entry;
  bool Fill(Entry& e, int64_t micros, int day_digits);
  void Resize(int bits);  // to 2^bits slots, keeping the entries
  std::unique_ptr<Entry[]> entries_;
  int bits_ = 0;
  size_t used_ = 0;
};

}  // namespace appkrn::db
