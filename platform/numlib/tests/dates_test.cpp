// Dates and times as DbNumbers: the epoch, leap days, times of day, far dates, the
// encoded-parts form the conversion blocks use, and order preservation of the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/numlib/decimal.h"
#include "platform/numlib/numlib.h"
#include "platform/numlib/tests/num_test_support.h"

namespace {

using numtest::Text;

// Checks the conversion between calendar parts and day numbers, where the whole part counts days
// from 30 December 1899 and the rest is the time of day. Known dates and random instants go
// through NumFromDateTime and back through NumToDateTime, and the encoded form goes through
// NumEncodeDate and NumDecodeDate. The byte order of successive instants is checked as well. The
// last test sets NumDecodeDate against numlib::DecodeDateBySteps, on chosen texts and on random
// numbers and bytes. The random generators have fixed seeds, so a failure repeats.
struct DateCase {
  int y, mo, d, h, mi, s, us;
  const char* number;
};

// The time of day is added to the day number, also before day 0: 29 December 1899 at 06:00 is -1 +
// 0.25 = -0.75, not -1.25.
TEST(Dates, DayNumbersAndFractions) {
  const DateCase cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, "0"},
      {1899, 12, 31, 0, 0, 0, 0, "1"},
      {1900, 1, 1, 0, 0, 0, 0, "2"},
      {1900, 2, 28, 0, 0, 0, 0, "60"},
      {1900, 3, 1, 0, 0, 0, 0, "61"},  // 1900 has no 29 February
      {2000, 2, 29, 0, 0, 0, 0, "36585"},
      {2000, 3, 1, 0, 0, 0, 0, "36586"},
      {2026, 12, 21, 12, 0, 0, 0, "46377.5"},
      {1900, 1, 1, 6, 0, 0, 0, "2.25"},
      {1899, 12, 29, 6, 0, 0, 0, "-0.75"},
      {1, 1, 1, 0, 0, 0, 0, "-693593"},
      {9999, 12, 31, 0, 0, 0, 0, "2958465"},
      {0, 0, 0, 18, 0, 0, 0, "0.75"},  // a time of day alone
  };
  for (const auto& c : cases) {
    DbNumber n;
    ASSERT_TRUE(NumFromDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.us, &n)) << c.number;
    EXPECT_EQ(c.number, Text(n));
    int y, mo, d, h, mi, s, us;
    ASSERT_TRUE(NumToDateTime(&n, &y, &mo, &d, &h, &mi, &s, &us)) << c.number;
    // A time of day alone has year, month and day 0, but its number lies on day 0, so it reads
    // back with the year 1899 and its date parts cannot be compared with the input.
    if (c.y == 0) {
      EXPECT_EQ(1899, y);
    } else {
      EXPECT_EQ(c.y, y) << c.number;
      EXPECT_EQ(c.mo, mo) << c.number;
      EXPECT_EQ(c.d, d) << c.number;
    }
    EXPECT_EQ(c.h, h) << c.number;
    EXPECT_EQ(c.mi, mi) << c.number;
  }
  // The default date value of the documents is the number 1: bytes C1 02.
  DbNumber one;
  NumFromDateTime(1899, 12, 31, 0, 0, 0, 0, &one);
  // The length counts the exponent byte and one digit byte; a digit is stored plus one, so 1
  // becomes 02.
  EXPECT_EQ(2, one.len);
  EXPECT_EQ(0xC1, one.data[0]);
  EXPECT_EQ(0x02, one.data[1]);
}

// Each row breaks one rule, often by a single step: hour 24, minute 60, 1000000 microseconds, or
// 29 February in 1900, which is no leap year. Year 0 is refused once a month and day come with it.
TEST(Dates, InvalidPartsAreRefused) {
  const int bad[][7] = {
      {1900, 2, 29, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},
      {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0},
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000000},
      {2024, 1, 1, -1, 0, 0, 0},
  };
  for (const auto& p : bad) {
    DbNumber n;
    EXPECT_FALSE(NumFromDateTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6], &n))
        << p[0] << "-" << p[1] << "-" << p[2] << " " << p[3] << ":" << p[4] << ":" << p[5];
    EXPECT_TRUE(NumIsNull(&n));
  }
  DbNumber n, null;
  NumSetNull(&null);
  // y starts at 5, so the 0 found afterwards shows that the failing call cleared it. Parts that
  // are not wanted may be passed as nullptr.
  int y = 5;
  EXPECT_FALSE(NumToDateTime(&null, &y, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, y);
  ASSERT_TRUE(NumFromText("1e9", &n));  // far beyond the year 9999
  EXPECT_FALSE(NumToDateTime(&n, &y, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(Dates, EveryMicrosecondSurvives) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 5000; ++i) {
    int y = 1 + static_cast<int>(rng() % 9999), mo = 1 + static_cast<int>(rng() % 12);
    // Days stop at 28, which every month has, so no random date is invalid.
    int d = 1 + static_cast<int>(rng() % 28), h = static_cast<int>(rng() % 24);
    int mi = static_cast<int>(rng() % 60), s = static_cast<int>(rng() % 60);
    // Every third instant ends in 999999 microseconds, where the smallest rounding error upwards
    // would carry into the next second.
    int us = i % 3 == 0 ? 999999 : static_cast<int>(rng() % 1000000);
    DbNumber n;
    ASSERT_TRUE(NumFromDateTime(y, mo, d, h, mi, s, us, &n));
    int y2, mo2, d2, h2, mi2, s2, us2;
    ASSERT_TRUE(NumToDateTime(&n, &y2, &mo2, &d2, &h2, &mi2, &s2, &us2));
    // All seven parts are joined into one text, so a failure shows the whole instant on both
    // sides.
    ASSERT_EQ(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " +
                  std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s) +
                  "." + std::to_string(us),
              std::to_string(y2) + "-" + std::to_string(mo2) + "-" + std::to_string(d2) + " " +
                  std::to_string(h2) + ":" + std::to_string(mi2) + ":" + std::to_string(s2) +
                  "." + std::to_string(us2));
  }
  // The last microsecond of a day stays on that day.
  DbNumber n;
  ASSERT_TRUE(NumFromDateTime(1999, 12, 31, 23, 59, 59, 999999, &n));
  int y, mo, d, h;
  ASSERT_TRUE(NumToDateTime(&n, &y, &mo, &d, &h, nullptr, nullptr, nullptr));
  EXPECT_EQ(31, d);
  EXPECT_EQ(23, h);
}

TEST(Dates, EncodedPartsAndByteOrder) {
  // NumEncodeDate writes behind the length byte and answers the length, as the
  // conversion blocks use it.
  NumDateParts parts{2000, 2, 29, 13, 45, 30, 250000};
  DbNumber n;
  // The fill with 0xEE makes the zero check below meaningful: the bytes behind the number are zero
  // only if NumEncodeDate wrote them.
  std::memset(&n, 0xEE, sizeof n);
  n.len = static_cast<BYTE>(NumEncodeDate(n.data, &parts));
  ASSERT_GT(n.len, 0);
  for (int i = n.len; i < 12; ++i) EXPECT_EQ(0, n.data[i]);
  NumDateParts back;
  ASSERT_TRUE(NumDecodeDate(&n, &back));
  EXPECT_EQ(0, std::memcmp(&parts, &back, sizeof parts));

  NumDateParts invalid{2023, 2, 29, 0, 0, 0, 0};
  EXPECT_EQ(0, NumEncodeDate(n.data, &invalid));

  // Later instants have larger bytes, whatever their lengths, before and after day 0.
  const int instants[][6] = {
      {1, 1, 1, 0, 0, 0},         {1800, 6, 1, 12, 0, 0},   {1899, 12, 29, 0, 0, 0},
      {1899, 12, 29, 23, 59, 59}, {1899, 12, 30, 0, 0, 0},  {1899, 12, 30, 0, 0, 1},
      {1899, 12, 31, 12, 0, 0},   {1900, 1, 1, 0, 0, 0},    {1927, 5, 18, 0, 0, 0},
      {1927, 5, 18, 0, 0, 1},     {2000, 2, 29, 0, 0, 0},   {2000, 2, 29, 6, 0, 0},
      {2000, 2, 29, 6, 0, 1},     {2026, 12, 21, 0, 0, 0},  {9999, 12, 31, 23, 59, 59},
  };
  DbNumber prev{};
  bool first = true;
  for (const auto& t : instants) {
    DbNumber cur;
    ASSERT_TRUE(NumFromDateTime(t[0], t[1], t[2], t[3], t[4], t[5], 0, &cur));
    if (!first) {
      // All 12 bytes are compared, zero padding included, so a short number sorts before a longer
      // one that continues it: 18 May 1927 is day 10000, bytes C3 02, and one second later more
      // digit bytes follow.
      EXPECT_LT(std::memcmp(prev.data, cur.data, 12), 0) << t[0] << "-" << t[1] << "-" << t[2];
      EXPECT_LT(NumCompare(&prev, &cur), 0);
    }
    prev = cur;
    first = false;
  }
}

}  // namespace

// Decoding straight from the bytes must give what the step-by-step decoding in the
// working form gives, for every date number: whole days, fractions of every length,
// days before day 0, the last microsecond before midnight, damaged bytes.
TEST(Dates, DecodingFromTheBytesAgreesWithTheWorkingForm) {
  // ASSERT leaves only this lambda, so the loops that call it go on with the next value after a
  // failure.
  auto check = [](const DbNumber& n, const std::string& what) {
    int s[7] = {};
    bool bySteps = numlib::DecodeDateBySteps(n, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6]);
    NumDateParts p;
    bool decoded = NumDecodeDate(&n, &p) != FALSE;
    // Both decoders must first agree on whether the number is a date at all; the parts are
    // compared only when both accept it.
    ASSERT_EQ(decoded, bySteps) << what;
    if (!decoded) return;
    int d[7] = {p.year, p.month, p.day, p.hour, p.minute, p.second, static_cast<int>(p.microsecond)};
    for (int i = 0; i < 7; ++i) ASSERT_EQ(d[i], s[i]) << what << " part " << i;
  };
  // The list holds the first and last day, -693593 and 2958465, each with its neighbour outside.
  // Half a microsecond is about 5.787e-12 of a day, so the values near 0.999999999994213 lie where
  // rounding decides between the last microsecond and midnight.
  for (const char* t : {"0", "1", "-1", "2", "60", "61", "36585", "46377.5", "-0.75", "-0.25", "0.5",
                        "2958465", "2958466", "-693593", "-693594", "0.99999999999421", "0.999999999994213",
                        "-0.000000000005787", "45000.000000000005787037037", "1e-30", "-1e-30",
                        "123456789", "0.1234567890123456789012", "-45000.1234567890123456789"})
    check(numtest::FromText(t), t);
  std::mt19937_64 rng(23);
  for (int i = 0; i < 200000; ++i) {
    // Random day numbers and fractions of 1 to 22 digits, either sign.
    int64_t day = static_cast<int64_t>(rng() % 3700000) - 700000;
    int digits = 1 + static_cast<int>(rng() % 22);
    std::string text = std::to_string(day < 0 ? -day : day);
    if (rng() % 4) {
      text += '.';
      for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    // The sign covers the whole text, so day -3 with the digits 25 is -3.25. One in eight of the
    // other numbers is made negative too, which also yields values such as -0.25.
    if (day < 0 || rng() % 8 == 0) text = "-" + text;
    check(numtest::FromText(text.c_str()), text);
  }
  for (int i = 0; i < 200000; ++i) {
    DbNumber n;
    // Lengths run from 0, a NULL, to 13, one more than the data can hold.
    n.len = static_cast<BYTE>(rng() % 14);
    for (BYTE& b : n.data) b = static_cast<BYTE>(rng());
    if (i % 2) n.data[0] = static_cast<BYTE>(0xC0 + rng() % 5);  // plausible day numbers
    check(n, "bytes " + std::to_string(i));
  }
}
