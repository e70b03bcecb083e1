// Exact decimal arithmetic on DbNumbers: carries, borrows across base-100 digits,
// rounding at the last stored digit, NULL propagation, division by zero and overflow.
#include <gtest/gtest.h>

#include <string>

#include "platform/numlib/numlib.h"
#include "platform/numlib/tests/num_test_support.h"

namespace {

using numtest::FromText;
using numtest::Text;

// Drives the DbNumber arithmetic functions from tables of decimal text and checks the outcome as
// text again. Each row is parsed with FromText, run through the function its Op selects, and
// compared with the expected text or, where no text is given, with failure and a NULL result. The
// other tests cover NULL and damaged operands in either position, a result that overwrites an
// operand, and rounding beside truncation. The operands come from NumFromText and the results go
// through NumToText, so these tests depend on both conversions.
enum Op { kAdd, kSub, kMul, kDiv, kMod };

// The expected text is compared character by character, so it must be what NumToText writes: 1e100
// plus 1e-100 is listed as "1E+100", not "1e100".
struct Case {
  Op op;
  const char* a;
  const char* b;
  const char* result;  // nullptr: the call fails
};

TEST(Arithmetic, Table) {
  const Case cases[] = {
      {kAdd, "1", "2", "3"},
      {kAdd, "99", "1", "100"},                 // carry into a new base-100 digit
      {kAdd, "0.99", "0.01", "1"},
      {kAdd, "9999999999999999999999", "1", "10000000000000000000000"},
      {kAdd, "-5", "5", "0"},
      {kAdd, "1e100", "1e-100", "1E+100"},      // far below the precision
      {kAdd, "1", "-1e-60", "1"},
      {kAdd, "0.1", "0.2", "0.3"},
      {kSub, "100", "0.01", "99.99"},           // borrow through zeros
      {kSub, "1", "1.00000000000000000001", "-0.00000000000000000001"},
      {kSub, "-3", "-3", "0"},
      {kSub, "1e20", "1", "99999999999999999999"},
      // 10^22 - 1 needs 22 nines: kept. 10^23 - 1 needs 23 and rounds back to 10^23.
      {kSub, "1e22", "1", "9999999999999999999999"},
      {kSub, "1e23", "1", "100000000000000000000000"},
      {kMul, "12345.678", "-0.001", "-12.345678"},
      {kMul, "1.5", "1.5", "2.25"},
      {kMul, "99999999999", "99999999999", "9999999999800000000001"},
      {kMul, "111111111111", "111111111111", "12345679012320987654300"},  // 23 digits: rounded
      {kMul, "0", "-7", "0"},
      {kMul, "1e100", "1e100", nullptr},        // overflow
      {kMul, "1e-100", "1e-100", "0"},          // underflow becomes zero
      {kDiv, "1", "3", "0.3333333333333333333333"},
      {kDiv, "2", "3", "0.6666666666666666666667"},  // rounded at the last digit
      {kDiv, "10", "3", "3.33333333333333333333"},  // 21 digits: one-digit lead
      {kDiv, "-1", "8", "-0.125"},
      {kDiv, "1", "7", "0.1428571428571428571429"},
      {kDiv, "12345.678", "0.001", "12345678"},
      {kDiv, "5", "0", nullptr},
      {kDiv, "0", "0", nullptr},
      {kDiv, "0", "5", "0"},
      {kDiv, "1e100", "1e-100", nullptr},
      {kMod, "10", "3", "1"},
      {kMod, "-10", "3", "-1"},
      {kMod, "10.5", "-3", "1.5"},
      {kMod, "5", "0", nullptr},
  };
  for (const auto& c : cases) {
    // r gets no value here, so a failing call must itself set it to NULL for the check below to
    // hold.
    DbNumber a = FromText(c.a), b = FromText(c.b), r;
    BOOL ok = FALSE;
    switch (c.op) {
      case kAdd: ok = NumAdd(&r, &a, &b); break;
      case kSub: ok = NumSub(&r, &a, &b); break;
      case kMul: ok = NumMul(&r, &a, &b); break;
      case kDiv: ok = NumDiv(&r, &a, &b); break;
      case kMod: ok = NumMod(&r, &a, &b); break;
    }
    // The trace shows the enum value, kAdd being 0 and kMod 4: "10 op3 3" is the row 10 / 3.
    std::string what = std::string(c.a) + " op" + std::to_string(c.op) + " " + c.b;
    if (!c.result) {
      EXPECT_FALSE(ok) << what;
      EXPECT_TRUE(NumIsNull(&r)) << what;
    } else {
      EXPECT_TRUE(ok) << what;
      EXPECT_EQ(c.result, Text(r)) << what;
    }
  }
}

// Every entry point: a NULL operand gives NULL and succeeds, a damaged one gives NULL
// and fails, in either place.
TEST(Arithmetic, NullAndDamagedOperands) {
  using Binary = BOOL (*)(DbNumber*, const DbNumber*, const DbNumber*);
  using Unary = BOOL (*)(DbNumber*, const DbNumber*);
  // The trace names an entry by its index in these arrays: binary 3 is NumDiv, unary 2 the
  // NumRound lambda.
  const Binary binaries[] = {NumAdd, NumSub, NumMul, NumDiv, NumMod};
  // The lambdas fix the places at 1 and capture nothing, so they convert to the plain function
  // pointer type.
  const Unary unaries[] = {
      NumNeg, NumAbs, [](DbNumber* r, const DbNumber* a) { return NumRound(r, a, 1); },
      [](DbNumber* r, const DbNumber* a) { return NumTruncate(r, a, 1); }};
  DbNumber null, damaged{}, one = FromText("1"), r;
  NumSetNull(&null);
  damaged.len = 2;
  damaged.data[0] = 0xC1;  // digit byte 0
  // Both odd operands must leave NULL in r; only the return value tells them apart, TRUE for NULL
  // and FALSE for damaged.
  for (const DbNumber* odd : {&null, &damaged}) {
    BOOL expected = odd == &null;
    for (size_t i = 0; i < std::size(binaries); ++i) {
      SCOPED_TRACE(testing::Message() << "binary " << i << (expected ? " NULL" : " damaged"));
      // r is set to 1 before every call, so a NULL found afterwards comes from this call and not
      // from the one before.
      r = one;
      EXPECT_EQ(expected, binaries[i](&r, odd, &one));
      EXPECT_TRUE(NumIsNull(&r));
      r = one;
      EXPECT_EQ(expected, binaries[i](&r, &one, odd));
      EXPECT_TRUE(NumIsNull(&r));
    }
    for (size_t i = 0; i < std::size(unaries); ++i) {
      SCOPED_TRACE(testing::Message() << "unary " << i << (expected ? " NULL" : " damaged"));
      r = one;
      EXPECT_EQ(expected, unaries[i](&r, odd));
      EXPECT_TRUE(NumIsNull(&r));
    }
  }
}

// The result aliases the first operand, then the second: 2.5 * 4 puts 10 in a, then 10 - 4 puts 6
// in b. Both operands must be read before the result is written.
TEST(Arithmetic, ResultMayBeAnOperand) {
  DbNumber a = FromText("2.5"), b = FromText("4");
  ASSERT_TRUE(NumMul(&a, &a, &b));
  EXPECT_EQ("10", Text(a));
  ASSERT_TRUE(NumSub(&b, &a, &b));
  EXPECT_EQ("6", Text(b));
}

TEST(Arithmetic, SignsRoundingAndTruncation) {
  DbNumber r, a = FromText("-12345.678");
  ASSERT_TRUE(NumNeg(&r, &a));
  EXPECT_EQ("12345.678", Text(r));
  ASSERT_TRUE(NumAbs(&r, &a));
  EXPECT_EQ("12345.678", Text(r));
  EXPECT_EQ(-1, NumSign(&a));
  // The assignment yields r itself, whose address can be taken; a temporary from FromText would
  // not allow that.
  EXPECT_EQ(0, NumSign(&(r = FromText("0"))));

  struct RoundCase {
    const char* value;
    int places;
    const char* rounded;
    const char* truncated;
  };
  // Halves go away from zero, so -2.5 gives -3, while truncation drops digits and gives -2.
  // Negative places count to the left of the point: 12355 at -1 gives 12360 or 12350. A value that
  // vanishes becomes a plain 0 without a sign.
  const RoundCase cases[] = {
      {"2.5", 0, "3", "2"},
      {"-2.5", 0, "-3", "-2"},
      {"2.449", 1, "2.4", "2.4"},
      {"2.45", 1, "2.5", "2.4"},
      {"9.995", 2, "10", "9.99"},
      {"12345.678", -2, "12300", "12300"},
      {"12355", -1, "12360", "12350"},
      {"0.004", 2, "0", "0"},
      {"0.005", 2, "0.01", "0"},
      {"-0.5", 0, "-1", "0"},
      {"999", -3, "1000", "0"},
      {"499", -3, "0", "0"},
      {"1.5", 5, "1.5", "1.5"},
  };
  for (const auto& c : cases) {
    // v is kept apart from r, so the truncation starts from the original value and not from the
    // rounded one.
    DbNumber v = FromText(c.value);
    ASSERT_TRUE(NumRound(&r, &v, c.places));
    EXPECT_EQ(c.rounded, Text(r)) << c.value << " " << c.places;
    ASSERT_TRUE(NumTruncate(&r, &v, c.places));
    EXPECT_EQ(c.truncated, Text(r)) << c.value << " " << c.places;
  }
}

}  // namespace
