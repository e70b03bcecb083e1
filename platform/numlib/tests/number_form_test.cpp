// The DbNumber byte form: exact bytes of known values, text and double round trips,
// order preservation of the bytes, and damaged bytes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/numlib/numlib.h"
#include "platform/numlib/tests/num_test_support.h"

namespace {

using numtest::FromText;
using numtest::Text;

std::string Hex(const DbNumber& n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n.len; ++i) {
    snprintf(b, sizeof b, i ? " %02X" : "%02X", n.data[i]);
    s += b;
  }
  return s;
}



struct ByteCase {
  const char* text;
  const char* bytes;
  const char* canonical;  // NumToText of the value
};

TEST(NumberForm, BytesOfKnownValues) {
  const ByteCase cases[] = {
      {"0", "80", "0"},
      {"-0.000", "80", "0"},
      {"1", "C1 02", "1"},
      {"-1", "3E 64 66", "-1"},
      {"0.5", "C0 33", "0.5"},
      {"100", "C2 02", "100"},
      {"12345.678", "C3 02 18 2E 44 51", "12345.678"},
      {"-0.001", "40 5B 66", "-0.001"},
      {"-12345.678", "3C 64 4E 38 22 15 66", "-12345.678"},
      {"99", "C1 64", "99"},
      {"1e2", "C2 02", "100"},
      {" +7.50 ", "C1 08 33", "7.5"},
      // Largest and smallest magnitudes of the form.
      {"9999999999999999999999e104", "FF 64 64 64 64 64 64 64 64 64 64 64",
       "9.999999999999999999999E+125"},
      {"-9999999999999999999999e104", "00 02 02 02 02 02 02 02 02 02 02 02",
       "-9.999999999999999999999E+125"},
      {"1e-128", "81 02", "1E-128"},
      {"-1e-128", "7E 64 66", "-1E-128"},
      // Eleven base-100 digits: negative numbers then carry no terminator.
      {"-1234567890123456789012", "34 59 43 2D 17 0B 59 43 2D 17 0B 59",
       "-1234567890123456789012"},
  };
  for (const auto& c : cases) {
    DbNumber n = FromText(c.text);
    EXPECT_EQ(Hex(n), c.bytes) << c.text;
    EXPECT_EQ(Text(n), c.canonical) << c.text;
    for (int i = n.len; i < 12; ++i) EXPECT_EQ(n.data[i], 0) << c.text << " padding";
    DbNumber back = FromText(Text(n).c_str());
    EXPECT_EQ(0, std::memcmp(&back, &n, sizeof n)) << c.text;
  }
}

TEST(NumberForm, NullAndErrors) {
  DbNumber n;
  NumSetNull(&n);
  EXPECT_TRUE(NumIsNull(&n));
  char buf[16] = "x";
  EXPECT_EQ(0, NumToText(&n, buf, sizeof buf));
  EXPECT_STREQ("", buf);

  for (const char* bad : {"", " ", "-", ".", "1.2.3", "1e", "1e+", "abc", "1,5", "0x10",
                          "1 2", "NaN", "Infinity", "1e127", "--1"}) {
    EXPECT_FALSE(NumFromText(bad, &n)) << bad;
    EXPECT_TRUE(NumIsNull(&n)) << bad;
  }
  EXPECT_FALSE(NumFromText(nullptr, &n));
  // Below the smallest magnitude the value becomes zero.
  ASSERT_TRUE(NumFromText("1e-130", &n));
  EXPECT_EQ("0", Text(n));
  // A buffer too small for the text gives nothing.
  n = FromText("12345.678");
  EXPECT_EQ(0, NumToText(&n, buf, 9));
  EXPECT_EQ(9, NumToText(&n, buf, 10));
}

TEST(NumberForm, TextRoundsToThePrecision) {
  // 22 digits when the leading base-100 digit has two decimals, 21 when it has one.
  EXPECT_EQ("1234567890123456789013", Text(FromText("1234567890123456789012.5")));
  EXPECT_EQ("123456789012345678902", Text(FromText("123456789012345678901.5")));
  EXPECT_EQ("12345678901234567890100", Text(FromText("12345678901234567890123")));
  EXPECT_EQ("12345678901234567890.16", Text(FromText("12345678901234567890.155")));
  EXPECT_EQ("1.23456789012345678902", Text(FromText("1.234567890123456789015")));
  EXPECT_EQ("0.9999999999999999999999", Text(FromText("0.9999999999999999999999")));
  EXPECT_EQ("1", Text(FromText("0.99999999999999999999999")));
  EXPECT_EQ("-1", Text(FromText("-0.99999999999999999999999")));
  // Plain text up to 40 characters, exponent form beyond.
  EXPECT_EQ("1000000000000000000000000000000000000000", Text(FromText("1e39")));
  EXPECT_EQ("1E+40", Text(FromText("1e40")));
  EXPECT_EQ("0.0000000000000000000000000000000000001", Text(FromText("1e-37")));
  EXPECT_EQ("1.5E-38", Text(FromText("1.5e-38")));
}

TEST(NumberForm, IntegersAndDoubles) {
  DbNumber n;
  int64_t v;
  for (int64_t x : {int64_t(0), int64_t(1), int64_t(-1), int64_t(100), int64_t(-4096),
                    INT64_MAX, INT64_MIN, int64_t(1234567890123)}) {
    NumFromInt64(x, &n);
    ASSERT_TRUE(NumToInt64(&n, &v)) << x;
    EXPECT_EQ(x, v);
    EXPECT_EQ(std::to_string(x), Text(n));
  }
  EXPECT_FALSE(NumToInt64(&(n = FromText("0.5")), &v));
  EXPECT_FALSE(NumToInt64(&(n = FromText("9223372036854775808")), &v));
  EXPECT_TRUE(NumToInt64(&(n = FromText("-9223372036854775808")), &v));
  EXPECT_FALSE(NumToInt64(&(n = FromText("1e25")), &v));

  // Doubles: the shortest text that reads back, never the binary expansion.
  ASSERT_TRUE(NumFromDouble(0.1, &n));
  EXPECT_EQ("0.1", Text(n));
  ASSERT_TRUE(NumFromDouble(-1234.5678, &n));
  EXPECT_EQ("-1234.5678", Text(n));
  ASSERT_TRUE(NumFromDouble(1e125, &n));
  EXPECT_EQ("1E+125", Text(n));
  EXPECT_FALSE(NumFromDouble(1e300, &n));  // beyond the form's range
  EXPECT_FALSE(NumFromDouble(1e300 * 1e300, &n));
  EXPECT_FALSE(NumFromDouble(std::nan(""), &n));
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    double d = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 150);
    if (rng() & 1) d = -d;
    ASSERT_TRUE(NumFromDouble(d, &n));
    EXPECT_EQ(d, NumToDouble(&n));
  }
  DbNumber a = FromText("0.1"), b = FromText("0.2"), sum;
  ASSERT_TRUE(NumAdd(&sum, &a, &b));
  EXPECT_EQ("0.3", Text(sum));
  EXPECT_EQ(0.3, NumToDouble(&sum));
}

TEST(NumberForm, BytesSortLikeTheValues) {
  std::vector<std::string> texts = {
      "-1e125", "-12345.678", "-100", "-99.99", "-1.01", "-1", "-0.999", "-0.5", "-0.001",
      "-1e-128", "0", "1e-128", "0.001", "0.0011", "0.5", "0.99", "1", "1.000001", "1.01",
      "2", "9.9", "10", "99", "100", "100.5", "12345.678", "1e20", "1e125"};
  std::mt19937 rng(3);
  for (int i = 0; i < 400; ++i) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s%u.%ue%d", rng() & 1 ? "-" : "", static_cast<unsigned>(rng() % 100000), static_cast<unsigned>(rng()),
             static_cast<int>(rng() % 40) - 20);
    texts.push_back(buf);
  }
  std::vector<DbNumber> nums;
  for (auto& t : texts) nums.push_back(FromText(t.c_str()));
  DbNumber null;
  NumSetNull(&null);
  nums.push_back(null);
  auto bytesLess = [](const DbNumber& a, const DbNumber& b) {
    if ((a.len == 0) != (b.len == 0)) return a.len == 0;
    return std::memcmp(a.data, b.data, 12) < 0;
  };
  std::vector<DbNumber> byBytes = nums, byValue = nums;
  std::sort(byBytes.begin(), byBytes.end(), bytesLess);
  std::stable_sort(byValue.begin(), byValue.end(),
                   [](const DbNumber& a, const DbNumber& b) { return NumCompare(&a, &b) < 0; });
  for (size_t i = 0; i < nums.size(); ++i)
    EXPECT_EQ(0, NumCompare(&byBytes[i], &byValue[i])) << i << " " << Text(byBytes[i]);
  EXPECT_LT(NumCompare(&null, &nums[0]), 0);
  EXPECT_EQ(0, NumCompare(&null, &null));
}

TEST(NumberForm, DamagedBytesAreRefused) {
  const std::vector<std::vector<BYTE>> damaged = {
      {13},                      // length beyond 12
      {2, 0x80, 0x02},           // zero with digits
      {1, 0xC1},                 // exponent without digits
      {2, 0xC1, 0x00},           // digit byte 0
      {2, 0xC1, 0x65},           // positive digit byte 101
      {3, 0x3E, 0x01, 0x66},     // negative digit byte 1
      {3, 0x7F, 0x64, 0x66},     // negative exponent out of range
      {3, 0xC1, 0x01, 0x02},     // a leading digit 0
      {3, 0x3E, 0x65, 0x66},     // a negative leading digit 0
  };
  for (const auto& bytes : damaged) {
    DbNumber n{};
    n.len = bytes[0];
    for (size_t i = 1; i < bytes.size(); ++i) n.data[i - 1] = bytes[i];
    EXPECT_FALSE(NumIsValid(&n)) << Hex(n);
    char buf[NUM_TEXT_MAX];
    EXPECT_EQ(0, NumToText(&n, buf, sizeof buf));
    DbNumber one = FromText("1"), out;
    EXPECT_FALSE(NumAdd(&out, &n, &one));
    EXPECT_TRUE(NumIsNull(&out));
  }
}

}  // namespace

namespace {

// Bytes read from a damaged file reach every entry point: none may crash or read past
// the 13 bytes, and a value that is accepted round-trips through its text.
TEST(NumberForm, ArbitraryBytesAreHandled) {
  std::mt19937 rng(5);
  int accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    DbNumber n;
    n.len = static_cast<BYTE>(rng() % 14);
    for (auto& b : n.data) b = static_cast<BYTE>(rng());
    // Mostly plausible exponent bytes and digits, so that the checks beyond them run too.
    if (i % 2) {
      for (int k = 1; k < 12; ++k) n.data[k] = static_cast<BYTE>(1 + rng() % 102);
    }
    char buf[NUM_TEXT_MAX];
    int len = NumToText(&n, buf, sizeof buf);
    DbNumber one, r;
    NumFromInt64(1, &one);
    NumAdd(&r, &n, &one);
    NumMul(&r, &n, &n);
    NumDiv(&r, &one, &n);
    NumRound(&r, &n, 2);
    int64_t v;
    NumToInt64(&n, &v);
    NumToDouble(&n);
    int y, mo, d, h, mi, s, us;
    NumToDateTime(&n, &y, &mo, &d, &h, &mi, &s, &us);
    EXPECT_EQ(NumCompare(&n, &n), 0);
    if (NumIsValid(&n) && n.len > 0) {
      ASSERT_GT(len, 0);
      DbNumber back;
      ASSERT_TRUE(NumFromText(buf, &back)) << buf;
      EXPECT_EQ(0, NumCompare(&back, &n)) << buf;
      ++accepted;
    }
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
