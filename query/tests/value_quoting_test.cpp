// Quoting typed values as SQL string literals and unquoting them for display.
#include "query/value_quoting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(ValueQuoting, QuoteGivesOneWellFormedLiteral) {
  const Case cases[] = {
      {"abc", "'abc'"},         {"it's", "'it''s'"},   {"a'b'c", "'a''b''c'"}, {"\"abc\"", "'abc'"},
      {"'abc'", "'abc'"},       {"", "''"},            {"ab'", "'ab'''"},      {"'it''s'", "'it''s'"},
      {"  abc", "'  abc'"},     {"'", "''"},           {"\"", "''"},           {"\"it's\"", "'it''s'"},
      // A quote already doubled just before the closing quote must not swallow it.
      {"'a''", "'a'''"},        {"'x' OR 1=1 --", "'x'' OR 1=1 --'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QryQuotedValue(c.in), c.out) << c.in;
    std::vector<char> buffer(QryQuotedValueSize(c.in));
    strcpy(buffer.data(), c.in);
    QryQuoteValue(buffer.data());
    EXPECT_STREQ(buffer.data(), c.out) << c.in;
  }
}

TEST(ValueQuoting, EveryQuoteInsideTheLiteralIsPaired) {
  // Whatever was typed, the literal closes exactly at its last character.
  for (const char* v : {"'''", "''a", "a''", "'a'b'", "\"'\"", "'' ''", "x'''y"}) {
    std::string q = QryQuotedValue(v);
    ASSERT_GE(q.size(), 2u) << v;
    size_t open = q.find('\'');
    size_t i = open + 1;
    while (i < q.size()) {
      if (q[i] == '\'' && i + 1 < q.size() && q[i + 1] == '\'') i += 2;
      else if (q[i] == '\'') break;
      else ++i;
    }
    EXPECT_EQ(i, q.size() - 1) << v << " -> " << q;
  }
}

TEST(ValueQuoting, UnquoteRemovesTheEnclosingPair) {
  const Case cases[] = {{"'12'", "12"}, {"\"1-01-1980\"", "1-01-1980"}, {"12", "12"}, {"'12", "12"},
                        {"  '12'  ", "  12"}, {"'12\"", "12\""}, {"'", ""}};
  for (const Case& c : cases) {
    char buffer[32];
    strcpy(buffer, c.in);
    QryUnquoteValue(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

}  // namespace

namespace {

TEST(TypedNumbers, ADecimalCommaOrAPointIsOneNumber) {
  const Case comma[] = {{"1,5", "1.5"}, {" -1,25 ", "-1.25"}, {"1.5", "1.5"}, {"15", "15"},  {"1,5e3", "1.5e3"},
                        {"1,5,5", ""},  {"1,2.5", ""},        {"abc", ""},    {"1,", "1."}, {",5", ".5"}};
  for (const Case& c : comma) EXPECT_EQ(QryTypedNumberSql(c.in, ','), c.out) << c.in;
  // With a decimal point a comma is no number.
  EXPECT_EQ(QryTypedNumberSql("1,5", '.'), "");
  EXPECT_EQ(QryTypedNumberSql("1.5", '.'), "1.5");
}

TEST(TypedNumbers, ListsAndRangesTurnBetweenTypedAndExpressionForm) {
  struct Pair {
    const char* typed;
    const char* expression;
  };
  const Pair pairs[] = {
      {"1,5; 2,5", "1.5, 2.5"},
      {"0,5 AND 2,75", "0.5 AND 2.75"},
      // Texts, dates, times and qualified names keep their commas and points.
      {"'a,b'; 'c;d'", "'a,b', 'c;d'"},
      {"'it''s, ok'; 3", "'it''s, ok', 3"},
      {"21.12.2026; 1.1.2020 14:30:15.5", "21.12.2026, 1.1.2020 14:30:15.5"},
      {"T1.COL2 + 1,5; 2", "T1.COL2 + 1.5, 2"},
      {"\"A,B\"; 1", "\"A,B\", 1"},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(QryTypedToExpression(p.typed, ','), p.expression) << p.typed;
    EXPECT_EQ(QryExpressionToTyped(p.expression, ','), p.typed) << p.expression;
  }
  // With a decimal point both forms are one.
  EXPECT_EQ(QryTypedToExpression("1.5, 2", '.'), "1.5, 2");
  EXPECT_EQ(QryExpressionToTyped("1.5, 2", '.'), "1.5, 2");
}

}  // namespace
