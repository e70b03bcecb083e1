// The fast encoders give the number library's bytes exactly, or leave the value to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/fast_numbers.h"

using namespace appkrn::db;

namespace {

std::string Hex(const DbNumber& n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n.len; ++i) {
    snprintf(b, sizeof b, "%02X", n.data[i]);
    s += b;
  }
  return std::to_string(n.len) + ":" + s;
}

TEST(FastNumbers, MatchTheLibrary) {
  std::mt19937_64 rng(42);
  std::vector<int64_t> ints = {0, 1, -1, 99, 100, -100, 101, 9999, 10000, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int i = 0; i < 20000; ++i) ints.push_back(static_cast<int64_t>(rng()) >> (rng() % 63));
  for (int64_t v : ints) {
    DbNumber a{}, b{};
    NumFromInt64(v, &a);
    FastFromInt64(v, b);
    ASSERT_EQ(Hex(a), Hex(b)) << v;
  }
  std::vector<std::string> texts = {"0", "0.0", "-0.5", "12.50", "000123.4500", "-1234567.89", ".5", "5.", "1e5",
                                    "12345678901234567890.12", "-0.000001", "99.99", "1234567890123456789012",
                                    "abc", "", "-", "1.2.3"};
  for (int i = 0; i < 20000; ++i) {
    char b[64];
    snprintf(b, sizeof b, "%s%lld.%0*lld", rng() % 2 ? "-" : "", static_cast<long long>(rng() % 100000000000ULL),
             static_cast<int>(rng() % 9 + 1), static_cast<long long>(rng() % 1000000000ULL));
    texts.push_back(b);
  }
  for (const std::string& t : texts) {
    DbNumber a{}, b{};
    if (!FastFromDecimalText(t, b)) continue;  // left to the library
    ASSERT_TRUE(NumFromText(t.c_str(), &a)) << t;
    ASSERT_EQ(Hex(a), Hex(b)) << t;
  }
  int fast = 0;
  for (int i = 0; i < 20000; ++i) {
    double d = static_cast<double>(static_cast<int64_t>(rng() % 2000000000) - 1000000000) / (1 << (rng() % 20));
    DbNumber a{}, b{};
    ASSERT_TRUE(NumFromDouble(d, &a));
    if (!FastFromDouble(d, b)) continue;
    ++fast;
    ASSERT_EQ(Hex(a), Hex(b)) << d;
  }
  EXPECT_GT(fast, 10000);
  // Doubles read from decimal texts of 0 to 8 places (amounts, rates), and the edges of
  // the short path: signed zero, sums that are no short decimal, the largest magnitudes
  // and the most places it takes.
  std::vector<double> decimals = {-0.0, 0.1 + 0.2, 1.0 / 3, 99999999999999.9, 9999999999999.99, 1e14, -1e14 + 1,
                                  123456.123456, 0.000001, 0.0000015, 1e-7, 5e-324, 1e300, 2.5, -2.675, 1e13 + 0.5,
                                  4503599627370497.0, 0.29, 1.005, 1234567.891};
  for (int i = 0; i < 40000; ++i) {
    char b[64];
    int places = static_cast<int>(rng() % 9);
    long long whole = static_cast<long long>(rng() % (i % 2 ? 100000ULL : 100000000000000ULL));
    long long frac = places ? static_cast<long long>(rng() % 100000000ULL) % static_cast<long long>(std::pow(10, places)) : 0;
    snprintf(b, sizeof b, "%s%lld.%0*lld", rng() % 2 ? "-" : "", whole, places, frac);
    decimals.push_back(strtod(b, nullptr));
  }
  for (double d : decimals) {
    DbNumber a{}, b{};
    bool library = NumFromDouble(d, &a);
    if (!FastFromDouble(d, b)) continue;  // left to the library
    ASSERT_TRUE(library) << d;
    ASSERT_EQ(Hex(a), Hex(b)) << std::hexfloat << d;
  }
  // Doubles of full precision read as the engine prints them ("%.15g"), over every
  // magnitude, halves at the fifteenth digit and the extremes.
  std::vector<double> printed = {1.0 / 7, -2.0 / 3, 1e15 / 7, 1e-300 / 3, 1.7976931348623157e308, 4.9e-324,
                                 0.1234567890123455, 123456789012345.5, 9.999999999999995e20};
  for (int i = 0; i < 40000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) printed.push_back(d);
    printed.push_back(static_cast<double>(i) / 7.0);
  }
  for (double d : printed) {
    char b[40];
    snprintf(b, sizeof b, "%.15g", d);
    DbNumber a{}, n{};
    bool library = NumFromText(b, &a);
    ASSERT_EQ(NumberAsSqlitePrints(d, n), library) << b;
    if (library) {
      ASSERT_EQ(Hex(a), Hex(n)) << b;
    }
  }
  // Date numbers: the day plus the fraction of the time of day.
  for (int i = 0; i < 20000; ++i) {
    int y = 1900 + static_cast<int>(rng() % 8000), mo = 1 + static_cast<int>(rng() % 12),
        d = 1 + static_cast<int>(rng() % 28);
    int h = static_cast<int>(rng() % 24), mi = static_cast<int>(rng() % 60), s = static_cast<int>(rng() % 60);
    int us = rng() % 3 ? 0 : static_cast<int>(rng() % 1000000);
    DbNumber whole{}, day{}, frac{}, sum{};
    ASSERT_TRUE(NumFromDateTime(y, mo, d, h, mi, s, us, &whole));
    ASSERT_TRUE(NumFromDateTime(y, mo, d, 0, 0, 0, 0, &day));
    ASSERT_TRUE(NumFromDateTime(0, 0, 0, h, mi, s, us, &frac));
    int64_t days;
    ASSERT_TRUE(NumToInt64(&day, &days));
    if (!FastAddDayFraction(days, frac, sum)) continue;
    ASSERT_EQ(Hex(whole), Hex(sum)) << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s << "." << us;
  }
}

// Days of one to four base-100 digits, with times of day seen again (kept) and new
// ones, and the times whose rounding reaches the last digits.
TEST(FastNumbers, DayTimesMatchTheLibrary) {
  std::mt19937_64 rng(7);
  DayTimeEncoder enc;
  std::vector<int64_t> times = {1, 999999, 1000000, 43200000000LL, 86399999999LL, 28800000000LL, 60000000};
  for (int i = 0; i < 3000; ++i) times.push_back(1 + static_cast<int64_t>(rng() % 86399999999ULL));
  for (int i = 0; i < 3000; ++i) times.push_back(static_cast<int64_t>(1 + rng() % 86399) * 1000000);
  const int64_t days[] = {1, 2, 59, 99, 100, 101, 9999, 10000, 43466, 45000, 99999, 100000, 2958465};  // to 9999-12-31
  int fast = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int64_t t : times) {
      int64_t day = days[rng() % (sizeof days / sizeof days[0])];
      DbNumber expect{}, dayn{}, got{};
      NumFromInt64(day, &dayn);
      int y, mo, d;
      ASSERT_TRUE(NumToDateTime(&dayn, &y, &mo, &d, nullptr, nullptr, nullptr, nullptr));
      ASSERT_TRUE(NumFromDateTime(y, mo, d, static_cast<int>(t / 3600000000LL), static_cast<int>(t / 60000000 % 60),
                                  static_cast<int>(t / 1000000 % 60), static_cast<int>(t % 1000000), &expect));
      if (!enc.Encode(day, t, got)) continue;
      ++fast;
      ASSERT_EQ(0, memcmp(&expect, &got, sizeof got)) << day << " + " << t << "us: " << Hex(expect) << " vs " << Hex(got);
    }
  }
  EXPECT_GT(fast, 10000);
  DbNumber out;
  EXPECT_FALSE(enc.Encode(0, 1000000, out));
  EXPECT_FALSE(enc.Encode(5, 0, out));
  EXPECT_FALSE(enc.Encode(5, 86400LL * 1000000, out));
}

// Dates and timestamps as the engines write them read as the library's date numbers;
// other shapes take the general path, and what is no date reads as NULL.
TEST(FastNumbers, DateTextsInColumnBuffers) {
  struct Case {
    const char* text;
    int y, mo, d, h, mi, s, us;  // y < 0: NULL
  } cases[] = {
      {"2019-01-02", 2019, 1, 2, 0, 0, 0, 0},
      {"2019-01-02 08:00:00", 2019, 1, 2, 8, 0, 0, 0},
      {"2019-01-02T23:59:59", 2019, 1, 2, 23, 59, 59, 0},
      {"2019-01-02 08:00:00.5", 2019, 1, 2, 8, 0, 0, 500000},
      {"2019-01-02 08:00:00.123456", 2019, 1, 2, 8, 0, 0, 123456},
      {"2019-01-02 08:00:00.1234567", 2019, 1, 2, 8, 0, 0, 123456},
      {"2019-01-02 08:00:00+01", 2019, 1, 2, 8, 0, 0, 0},
      {" 2019-01-02", 2019, 1, 2, 0, 0, 0, 0},
      {"1850-06-15 12:00:00", 1850, 6, 15, 12, 0, 0, 0},
      {"2024-02-29 06:07:08", 2024, 2, 29, 6, 7, 8, 0},
      {"2023-02-29", -1, 0, 0, 0, 0, 0, 0},
      {"2019-13-02 08:00:00", -1, 0, 0, 0, 0, 0, 0},
      {"2019-01-02 24:00:00", -1, 0, 0, 0, 0, 0, 0},
      {"2019-01-0x", -1, 0, 0, 0, 0, 0, 0},
      {"2019/01/02", -1, 0, 0, 0, 0, 0, 0},
      {"20a9-01-02", -1, 0, 0, 0, 0, 0, 0},
      {"2019-0:-02 08:00:00", -1, 0, 0, 0, 0, 0, 0},
      {"2019-01-02 08:0/:00", -1, 0, 0, 0, 0, 0, 0},
      {"2019-01-02 08:00:0\xC3", -1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& t : cases) {
    DbNumber buf{};
    TblColumn col{};
    col.type = kColDatetime;
    col.buffer = reinterpret_cast<LPBYTE>(&buf);
    col.bufSize = sizeof buf;
    FillColumnBuffer(col, ValueKind::Text, 0, 0, t.text);
    DbNumber expect{};
    if (t.y >= 0) {
      ASSERT_TRUE(NumFromDateTime(t.y, t.mo, t.d, t.h, t.mi, t.s, t.us, &expect)) << t.text;
    }
    EXPECT_EQ(0, memcmp(&expect, &buf, sizeof buf)) << t.text << ": " << Hex(expect) << " vs " << Hex(buf);
    EXPECT_EQ(t.y >= 0 ? expect.len : 0xFFFF, col.valueLen) << t.text;
  }
}

// Texts land in the column buffer in Windows-1252, cut to the buffer: plain ASCII of
// every length around the word size, and other characters anywhere in them.
TEST(FastNumbers, TextsInColumnBuffers) {
  struct Case {
    std::string text;
    int buffer;  // bytes, with the terminating NUL
    std::string want;
  } cases[] = {
      {"", 41, ""},
      {"Ada", 41, "Ada"},
      {"City", 41, "City"},
      {"City 42", 41, "City 42"},
      {"Cit\xC3\xA9", 41, "Cit\xE9"},
      {"Company", 41, "Company"},
      {"Company!", 41, "Company!"},
      {"Company number 12345", 41, "Company number 12345"},
      {"Company number 12345", 21, "Company number 12345"},
      {"Company number 12345", 20, "Company number 1234"},
      {"Company number 12345", 9, "Company "},
      {"\xC3\xA9t\xC3\xA9", 41, "\xE9t\xE9"},
      {"Caf\xC3\xA9", 41, "Caf\xE9"},
      {"Company number \xE2\x82\xAC" "5", 41, "Company number \x80" "5"},
      {"Company number 1234\xC3\xA9", 41, "Company number 1234\xE9"},
      {"Company number 1234\xC3\xA9", 12, "Company num"},
  };
  for (const Case& t : cases) {
    std::vector<BYTE> buf(t.buffer, 0xAA);
    TblColumn col{};
    col.type = kColVarchar;
    col.buffer = buf.data();
    col.bufSize = static_cast<WORD>(t.buffer);
    FillColumnBuffer(col, ValueKind::Text, 0, 0, t.text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data())), t.want) << t.text;
    EXPECT_EQ(col.valueLen, t.want.size()) << t.text;
  }
}

}  // namespace
