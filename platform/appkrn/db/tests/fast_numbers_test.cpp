// The fast encoders give the number library's bytes exactly, or leave the value to it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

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

}  // namespace
