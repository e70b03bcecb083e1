// The fast encoders give the number library's bytes exactly, or leave the value to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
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
}

// Date numbers of every day of one to four base-100 digits, day 0 (a time of day alone)
// and the days before it, with times of day where the fraction's leading zeros and its
// rounding at the last digit change.
TEST(FastNumbers, DateNumbersMatchTheLibrary) {
  std::mt19937_64 rng(7);
  std::vector<int64_t> times = {0, 1, 8, 9, 863, 864, 86399, 86400, 8639999, 8640000, 863999999, 864000000,
                                999999, 1000000, 43200000000LL, 86399999999LL, 28800000000LL, 57600000000LL, 60000000};
  for (int i = 0; i < 3000; ++i) times.push_back(static_cast<int64_t>(rng() % 86400000000ULL));
  for (int i = 0; i < 3000; ++i) times.push_back(static_cast<int64_t>(rng() % 86400) * 1000000);
  for (int i = 0; i < 1000; ++i) times.push_back(static_cast<int64_t>(rng() % 100000));
  const int64_t days[] = {-693593, -1, 0, 1, 2, 59, 99, 100, 101, 9999, 10000, 43466, 45000, 99999, 100000, 999999,
                          1000000, 2958465};  // 0001-01-01 to 9999-12-31
  for (int64_t t : times) {
    for (int64_t day : {days[rng() % std::size(days)], days[rng() % std::size(days)],
                        static_cast<int64_t>(rng() % 2958466)}) {
      int y = 0, mo = 0, d = 0;
      if (day) {
        DbNumber dayn{};
        NumFromInt64(day, &dayn);
        ASSERT_TRUE(NumToDateTime(&dayn, &y, &mo, &d, nullptr, nullptr, nullptr, nullptr)) << day;
      }
      DbNumber expect{}, got{};
      ASSERT_TRUE(NumFromDateTime(y, mo, d, static_cast<int>(t / 3600000000LL), static_cast<int>(t / 60000000 % 60),
                                  static_cast<int>(t / 1000000 % 60), static_cast<int>(t % 1000000), &expect));
      memset(&got, 0xAA, sizeof got);
      // Only the days before day 0 with a time of day are left to the library.
      ASSERT_EQ(day >= 0 || t == 0, FastDateNumber(day, t, got)) << day << " + " << t << "us";
      if (day < 0 && t) continue;
      ASSERT_EQ(0, memcmp(&expect, &got, sizeof got)) << day << " + " << t << "us: " << Hex(expect) << " vs " << Hex(got);
    }
  }
  DbNumber out;
  EXPECT_FALSE(FastDateNumber(5, -1, out));
  EXPECT_FALSE(FastDateNumber(5, 86400LL * 1000000, out));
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

// Every value a fetch can put into a column buffer, converted by FillColumns row after row
// and compared with the plain reading of the same value on a fresh buffer: the number
// library for numbers and dates (from the date's own fields, never from the text), the
// code page converter for texts. Rows share and nearly share their days and times of day,
// so that a value kept from an earlier row would show.
namespace reference {

struct Value {
  ValueKind kind = ValueKind::Null;
  int64_t i = 0;
  double d = 0;
  std::string text;
  // A date text's fields as written, or none (the text is no date): what it must read as.
  bool date = false;
  int shape = 0;  // date, timestamp, time of day
  int places = 0;  // of the fraction of a second
  char separator = ' ';
  int y = 0, mo = 0, day = 0, h = 0, mi = 0, s = 0, us = 0;
};

bool IsNumberType(int type) {
  return type == kColInteger || type == kColSmallint || type == kColFloat || type == kColDecimal ||
         type == kColDate || type == kColTime || type == kColDatetime;
}

// The buffer's bytes (a number's whole form; a text up to its NUL) and the value length.
std::pair<std::string, WORD> Fill(int type, int buffer_size, const Value& v) {
  if (type == kColLong) return {std::string(1, '\0'), v.kind == ValueKind::Null ? WORD{0xFFFF} : WORD{0}};
  if (IsNumberType(type)) {
    DbNumber n{};
    bool ok = true;
    switch (v.kind) {
      case ValueKind::Null: break;
      case ValueKind::Integer: NumFromInt64(v.i, &n); break;
      case ValueKind::Real:
        if (std::fabs(v.d) < 9e15 && std::trunc(v.d) == v.d) {
          NumFromInt64(static_cast<int64_t>(v.d), &n);
        } else {
          char b[40];
          snprintf(b, sizeof b, "%.15g", v.d);
          ok = NumFromText(b, &n);
        }
        break;
      case ValueKind::Text:
        if (type == kColDate || type == kColTime || type == kColDatetime)
          ok = v.date && NumFromDateTime(v.y, v.mo, v.day, v.h, v.mi, v.s, v.us, &n);
        else
          ok = NumFromText(v.text.c_str(), &n);
        break;
    }
    if (!ok) n = DbNumber{};
    std::string bytes(reinterpret_cast<const char*>(&n), sizeof n);
    bytes.resize(std::min<size_t>(bytes.size(), buffer_size));
    return {bytes, n.len ? WORD{n.len} : WORD{0xFFFF}};
  }
  std::string s;
  switch (v.kind) {
    case ValueKind::Null: return {std::string(1, '\0'), 0xFFFF};
    case ValueKind::Integer: s = std::to_string(v.i); break;
    case ValueKind::Real: {
      char b[40], t[NUM_TEXT_MAX];
      snprintf(b, sizeof b, "%.15g", v.d);
      DbNumber n;
      s = NumFromText(b, &n) && NumToText(&n, t, sizeof t) ? t : std::to_string(v.d);
      break;
    }
    case ValueKind::Text: s = AnsiFromUtf8(v.text); break;
  }
  s.resize(std::min<size_t>(s.size(), buffer_size - 1));
  WORD len = static_cast<WORD>(s.size());
  s += '\0';
  return {s, len};
}

std::string DateText(int y, int mo, int d) {
  char b[16];
  snprintf(b, sizeof b, "%04d-%02d-%02d", y, mo, d);
  return b;
}

std::string TimeText(int h, int mi, int s, const std::string& fraction) {
  char b[16];
  snprintf(b, sizeof b, "%02d:%02d:%02d", h, mi, s);
  return b + (fraction.empty() ? "" : "." + fraction);
}

// Microseconds as a fraction of `places` digits (more than six are cut, fewer pad).
std::string Fraction(int us, int places) {
  char b[8];
  snprintf(b, sizeof b, "%06d", us);
  std::string f = b;
  if (places <= 6) return f.substr(0, places);
  return f + std::string(places - 6, '7');
}

}  // namespace reference

TEST(FastNumbers, ColumnBuffersMatchThePlainReading) {
  using reference::Value;
  std::mt19937_64 rng(2026);
  auto pick = [&rng](auto& list) -> decltype(list[0]) { return list[rng() % std::size(list)]; };
  auto below = [&rng](uint64_t n) { return static_cast<int>(rng() % n); };

  // Dates: the calendar's ends, leap days and the days around them, the day numbers where
  // the form's digits change (1899-12-30 is day 0, 1899-12-31 day 1, 1900-04-09 day 100,
  // 1927-05-18 day 10000, 4637-11-25 day 999999), and fields out of range.
  const int dates[][3] = {{1, 1, 1},       {9999, 12, 31}, {2000, 2, 29},  {2024, 2, 29},   {1900, 2, 29},
                          {2100, 2, 29},   {2023, 2, 29},  {2023, 2, 28},  {2024, 3, 1},    {1899, 12, 30},
                          {1899, 12, 31},  {1900, 1, 1},   {1900, 4, 8},   {1900, 4, 9},    {1927, 5, 17},
                          {1927, 5, 18},   {4637, 11, 25}, {4637, 11, 26}, {1850, 6, 15},   {2019, 1, 2},
                          {0, 0, 0},       {0, 1, 1},      {2019, 0, 2},   {2019, 13, 2},   {2019, 1, 0},
                          {2019, 1, 32},   {2019, 4, 31},  {2019, 6, 30},  {10, 10, 10},    {999, 12, 31}};
  // Times of day: midnight, the first and last microseconds, the halves and thirds whose
  // fractions round at the last digit, and fields out of range.
  const int times[][4] = {{0, 0, 0, 0},   {0, 0, 0, 1},      {23, 59, 59, 999999}, {12, 0, 0, 0},
                          {8, 0, 0, 0},   {16, 0, 0, 0},     {0, 0, 8, 640000},    {0, 0, 0, 9},
                          {0, 0, 0, 8},   {0, 1, 26, 400000}, {0, 14, 24, 0},      {0, 14, 23, 999999},
                          {6, 7, 8, 9},   {24, 0, 0, 0},     {23, 60, 0, 0},       {23, 59, 60, 0}};
  auto random_date = [&](Value& v) {
    if (rng() % 4 == 0) {
      auto& d = pick(dates);
      v.y = d[0], v.mo = d[1], v.day = d[2];
    } else {
      v.y = 1 + below(9999), v.mo = 1 + below(12), v.day = 1 + below(31);
    }
  };
  auto random_time = [&](Value& v) {
    if (rng() % 4 == 0) {
      auto& t = pick(times);
      v.h = t[0], v.mi = t[1], v.s = t[2], v.us = t[3];
    } else {
      v.h = below(24), v.mi = below(60), v.s = below(60), v.us = rng() % 2 ? 0 : below(1000000);
    }
  };
  // A date, a timestamp or a time as the engines write them, from its fields; one in
  // sixteen spoilt (a digit of a field made another character), which reads as NULL.
  auto write_date = [&](Value& v) {
    std::string fraction = reference::Fraction(v.us, v.places);
    if (v.places < 6) v.us = v.places ? std::stoi(fraction) * static_cast<int>(std::pow(10, 6 - v.places)) : 0;
    std::string time = reference::TimeText(v.h, v.mi, v.s, fraction);
    if (v.shape == 0) v.text = reference::DateText(v.y, v.mo, v.day);
    else if (v.shape == 1) v.text = reference::DateText(v.y, v.mo, v.day) + v.separator + time;
    else v.text = time;
    v.date = true;
    if (rng() % 16 == 0) {
      size_t at = below(v.shape == 0 ? 10 : v.shape == 1 ? 19 : 8);  // in the fields, not the fraction
      if (v.text[at] >= '0' && v.text[at] <= '9') {
        v.text[at] = "x/:-"[below(4)];
        v.date = false;
      }
    }
  };
  auto date_text = [&](int type, Value& v) {
    v.kind = ValueKind::Text;
    v.shape = type == kColTime ? 2 : type == kColDate ? 0 : below(3);
    if (v.shape != 2) random_date(v);
    if (v.shape != 0) random_time(v);
    v.places = v.us ? 1 + below(9) : (rng() % 3 == 0 ? below(7) : 0);
    v.separator = rng() % 4 ? ' ' : 'T';
    write_date(v);
  };
  const int64_t ints[] = {0, 1, -1, 9, 10, 99, 100, 101, 9999, 10000, 10001, 999999, 1000000, -999999,
                          4503599627370496, INT64_MAX, INT64_MIN, INT64_MIN + 1, 2958465, -693593};
  const double reals[] = {0.0, -0.0, 0.25, -0.125, 0.1 + 0.2, 1.0 / 3, 2.675, 1234.5699999999999, 9e15, -9e15,
                          8999999999999999.0, 4503599627370497.0, 1e15, 1e-4, 9.9e-5, 5e-324, 1e300, -1e300,
                          1.7976931348623157e308, HUGE_VAL, -HUGE_VAL, NAN, 45000.5, 43466.333333333336};
  const char* decimals[] = {"0", "-0", "0.00", "12.50", "-12.5", "000123.4500", ".5", "5.", "+5", "1e5", "",
                            "-", "abc", "1.2.3", " 12", "12 ", "99999999999999999999.99", "-0.000000000001",
                            "12345678901234567890123", "1234567890123456789012.5", "0.000000000000000000000001"};
  // Words of plain ASCII and of letters the code page has and has not, around the word size.
  const char* pieces[] = {"a", "Company", "City 42", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xC4\x80", "\xF0\x9F\x98\x80",
                          "12345678", "\x7F", "Zz"};
  auto random_value = [&](int type) {
    Value v;
    switch (below(8)) {
      case 0: break;  // NULL
      case 1:
        v.kind = ValueKind::Integer;
        // Next to each edge value, wrapping at the ends of the range (the wrap is an edge too).
        v.i = rng() % 3 ? static_cast<int64_t>(static_cast<uint64_t>(pick(ints)) + static_cast<uint64_t>(below(3)) - 1u)
                        : static_cast<int64_t>(rng()) >> below(64);
        break;
      case 2: {
        v.kind = ValueKind::Real;
        int places = below(9);
        char b[48];
        snprintf(b, sizeof b, "%s%llu.%0*llu", rng() % 2 ? "-" : "",
                 static_cast<unsigned long long>(rng() % (rng() % 2 ? 100000ULL : 100000000000000ULL)), places,
                 places ? static_cast<unsigned long long>(rng() % static_cast<uint64_t>(std::pow(10, places))) : 0ULL);
        if (rng() % 4 == 0) {
          v.d = pick(reals);
        } else if (rng() % 4 == 0) {
          uint64_t bits = rng();
          memcpy(&v.d, &bits, sizeof v.d);
        } else {
          v.d = strtod(b, nullptr);
        }
        break;
      }
      default:
        if (type == kColDate || type == kColTime || type == kColDatetime) {
          date_text(type, v);
        } else if (reference::IsNumberType(type)) {
          v.kind = ValueKind::Text;
          if (rng() % 4 == 0) {
            v.text = pick(decimals);
          } else {
            int whole = below(24), places = below(24);
            for (int k = 0; k < whole; ++k) v.text += static_cast<char>('0' + below(10));
            if (places || rng() % 2) v.text += '.';
            for (int k = 0; k < places; ++k) v.text += static_cast<char>('0' + below(10));
            if (rng() % 2) v.text.insert(0, "-");
          }
        } else {
          v.kind = ValueKind::Text;
          int words = below(4) ? below(12) : below(120);
          for (int k = 0; k < words; ++k) v.text += pick(pieces);
        }
    }
    return v;
  };

  struct Column {
    int type, buffer;
  };
  const Column columns[] = {{kColInteger, 13}, {kColSmallint, 13}, {kColFloat, 13},     {kColDecimal, 13},
                            {kColDate, 13},    {kColTime, 13},     {kColDatetime, 13},  {kColDatetime, 13},
                            {kColVarchar, 41}, {kColChar, 9},      {kColVarchar, 255},  {kColVarchar, 8},
                            {kColChar, 2},     {kColLong, 1},      {kColDecimal, 8},    {kColDatetime, 6}};
  constexpr int kColumns = static_cast<int>(std::size(columns));
  std::vector<std::vector<BYTE>> buffers(kColumns);
  std::vector<TblColumn> cols(kColumns);
  for (int k = 0; k < kColumns; ++k) {
    buffers[k].assign(columns[k].buffer, 0xAA);
    cols[k] = TblColumn{};
    cols[k].type = static_cast<BYTE>(columns[k].type);
    cols[k].buffer = buffers[k].data();
    cols[k].bufSize = static_cast<WORD>(columns[k].buffer);
  }
  Value previous[kColumns];
  for (int row = 0; row < 60000; ++row) {
    Value values[kColumns];
    ValueKind kinds[kColumns];
    int64_t is[kColumns];
    double ds[kColumns];
    std::string_view texts[kColumns];
    for (int k = 0; k < kColumns; ++k) {
      // A third of the values those of the row before, half of those dates at another
      // second or microsecond of the same day.
      if (row && rng() % 3 == 0) {
        values[k] = previous[k];
        Value& v = values[k];
        if (v.kind == ValueKind::Text && v.shape > 0 && rng() % 2) {
          v.us = v.places ? below(1000000) : 0;
          v.s = below(60);
          write_date(v);
        }
      } else {
        values[k] = random_value(columns[k].type);
      }
      kinds[k] = values[k].kind;
      is[k] = values[k].i;
      ds[k] = values[k].d;
      texts[k] = values[k].text;
      previous[k] = values[k];
    }
    bool has_long = FillColumns(cols.data(), kColumns, kinds, is, ds, texts);
    ASSERT_TRUE(has_long);
    for (int k = 0; k < kColumns; ++k) {
      auto [want, want_len] = reference::Fill(columns[k].type, columns[k].buffer, values[k]);
      std::string got(reinterpret_cast<const char*>(buffers[k].data()), want.size());
      const Value& v = values[k];
      ASSERT_TRUE(got == want && cols[k].valueLen == want_len)
          << "row " << row << ", column " << k << " (type " << columns[k].type << ", kind "
          << static_cast<int>(v.kind) << "): " << (v.kind == ValueKind::Text ? v.text
                                                    : v.kind == ValueKind::Real ? std::to_string(v.d)
                                                                               : std::to_string(v.i))
          << ", length " << cols[k].valueLen << " want " << want_len;
    }
  }
}

// A row's values go into the result's store and come back the same: every kind, texts of
// every length around the word sizes, rows after longer rows in the same buffer.
TEST(FastNumbers, EncodedRowsReadBackTheSame) {
  std::mt19937_64 rng(11);
  std::string buffer;
  RowValues back;
  for (int row = 0; row < 3000; ++row) {
    int n = 1 + static_cast<int>(rng() % 12);
    std::vector<ValueKind> kinds(n);
    std::vector<int64_t> ints(n);
    std::vector<double> reals(n);
    std::vector<std::string> held(n);
    std::vector<std::string_view> texts(n);
    for (int c = 0; c < n; ++c) {
      kinds[c] = static_cast<ValueKind>(rng() % 4);
      ints[c] = static_cast<int64_t>(rng());
      uint64_t bits = rng();
      memcpy(&reals[c], &bits, 8);
      size_t length = rng() % 4 ? rng() % 20 : rng() % 300;
      for (size_t k = 0; k < length; ++k) held[c] += static_cast<char>(rng());
      texts[c] = held[c];
    }
    size_t used = EncodeValues(n, kinds.data(), ints.data(), reals.data(), texts.data(), buffer);
    back.Resize(n);
    ASSERT_TRUE(DecodeValues(std::string_view(buffer.data(), used), n, back)) << row;
    for (int c = 0; c < n; ++c) {
      ASSERT_EQ(kinds[c], back.kinds[c]) << row << "/" << c;
      if (kinds[c] == ValueKind::Integer) {
        ASSERT_EQ(ints[c], back.ints[c]);
      } else if (kinds[c] == ValueKind::Real) {
        ASSERT_EQ(0, memcmp(&reals[c], &back.reals[c], 8));
      } else if (kinds[c] == ValueKind::Text) {
        ASSERT_EQ(texts[c], back.texts[c]) << row << "/" << c;
      }
    }
  }
}
