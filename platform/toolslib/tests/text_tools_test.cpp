// Text tools and measurement texts: tokens as the DDE and FROM-clause scans use them,
// case mapping with umlauts, trimming, inch and centimetre texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"

namespace {

TEST(TextTools, NextToken) {
  // "[SelectRows(12,15)]": from the "(", then on from where the first token ended.
  const char* cmd = "[SelectRows(12,15)]";
  const char* open = ToolsStrChr(cmd, '(');
  ASSERT_NE(nullptr, open);
  char tok[21];
  int at = ToolsNextToken(open, ",", "(", tok, sizeof tok);
  EXPECT_STREQ("12", tok);
  int at2 = ToolsNextToken(open + at, ")", ",", tok, sizeof tok);
  EXPECT_STREQ("15", tok);
  EXPECT_EQ(')', open[at + at2]);

  // A FROM list: the same set skips and ends tokens.
  const char* delims = " \t\r()*+-/|,;\"";
  std::vector<std::string> tokens;
  const char* p = "  SYSADM.T1, T2 WHERE";
  for (int n; (n = ToolsNextToken(p, delims, delims, tok, sizeof tok)) != 0; p += n)
    tokens.push_back(tok);
  EXPECT_EQ((std::vector<std::string>{"SYSADM.T1", "T2", "WHERE"}), tokens);

  // The token is cut to the buffer; nothing left answers 0 and an empty token.
  EXPECT_EQ(10, ToolsNextToken("abcdefghij", ",", ",", tok, 4));
  EXPECT_STREQ("abc", tok);
  EXPECT_EQ(0, ToolsNextToken(",,,", ",", ",", tok, sizeof tok));
  EXPECT_STREQ("", tok);
}

TEST(TextTools, CaseTrimAndSearch) {
  char t[64];
  strcpy(t, "stra\xDF" "e \xE4\xF6\xFC \xE0");
  ToolsUpperCase(t);
  EXPECT_STREQ("STRA\xDF" "E \xC4\xD6\xDC \xC0", t);
  ToolsLowerCase(t);
  EXPECT_STREQ("stra\xDF" "e \xE4\xF6\xFC \xE0", t);

  strcpy(t, " \t a b \r\n");
  EXPECT_EQ(3, ToolsTrimCopy(t, t, sizeof t));
  EXPECT_STREQ("a b", t);
  char small[3];
  EXPECT_EQ(2, ToolsTrimCopy(small, "  abcdef", sizeof small));
  EXPECT_STREQ("ab", small);
  EXPECT_STREQ("x ", ToolsSkipSpace(" \r\n\tx "));
  EXPECT_STREQ("\nx", ToolsSkipBlanks(" \t\nx"));

  const char* sel = "SELECT A FROM T";
  EXPECT_EQ(sel + 8, ToolsStrFind(sel, " FROM "));
  EXPECT_EQ(nullptr, ToolsStrFind(sel, " WHERE "));
  EXPECT_EQ(sel + 8, ToolsFindCharOf(sel + 7, "\t "));
  EXPECT_TRUE(ToolsIsSeparatorAt("a b", 1));
  EXPECT_FALSE(ToolsIsSeparatorAt("a b", 0));

  EXPECT_EQ(12, ToolsTextToInt(" 12abc"));
  EXPECT_EQ(-7, ToolsTextToInt("-7"));
  EXPECT_EQ(0, ToolsTextToInt("x"));
  EXPECT_EQ(2147483647, ToolsTextToInt("99999999999"));
  for (char c : std::string("aZ5_")) EXPECT_FALSE(ToolsIsSpecialChar(c)) << c;
  for (char c : std::string(" -.\xE4")) EXPECT_TRUE(ToolsIsSpecialChar(c)) << c;
  EXPECT_EQ(1, ToolsCharLen("a"));
  EXPECT_EQ(0, ToolsCharLen(""));
  EXPECT_EQ(3, ToolsCharCount("abc", -1));
  EXPECT_EQ(0xE4u, ToolsCharCodeAt("\xE4", 0));
}

TEST(TextTools, Measurements) {
  char buf[32];
  ToolsFormatScaled(8500, 0, buf, 3);
  EXPECT_STREQ("8,500", buf);
  ToolsFormatScaled(400, 0, buf, 2);
  EXPECT_STREQ("4,00", buf);
  ToolsFormatScaled(-5, 0, buf, 3);
  EXPECT_STREQ("-0,005", buf);
  ToolsFormatMetric(1000, 0, buf);
  EXPECT_STREQ("2,54", buf);
  ToolsFormatMetric(8500, 0, buf);
  EXPECT_STREQ("21,59", buf);

  char ver[16];
  EXPECT_GT(ToolsGetVersionText(nullptr, ver, sizeof ver), 0);
}

}  // namespace
