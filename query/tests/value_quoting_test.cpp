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
