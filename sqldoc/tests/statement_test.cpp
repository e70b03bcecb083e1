// Finding the statement at the caret and folding it, as tables of texts; the values,
// types and long-value lines of data sections.
#include <gtest/gtest.h>

#include <string>

#include "sqldoc/sql_data.h"
#include "sqldoc/sql_statement.h"

namespace {

struct ScanCase {
  const char* text;
  int caret;
  const char* statement;  // nullptr: none found; "<open>": an open data block
};

std::string Scan(const std::string& text, int caret) {
  SqlStatementSpan span;
  switch (SqlScanStatement(text, caret, &span)) {
    case SqlScan::NotFound:
      return "<none>";
    case SqlScan::OpenBlock:
      return "<open>";
    case SqlScan::Found:
      break;
  }
  return text.substr(span.start, span.end - span.start);
}

TEST(SqlStatementScan, FindsTheStatementThatHoldsTheCaret) {
  const ScanCase cases[] = {
      {"SELECT * FROM T1;\r\nDELETE FROM T2;", 3, "SELECT * FROM T1"},
      {"SELECT * FROM T1;\r\nDELETE FROM T2;", 19, "DELETE FROM T2"},
      // Caret on either side of the first terminator and at the start of the next line.
      {"SELECT 1;\r\nSELECT 2;", 8, "SELECT 1"},
      {"SELECT 1;\r\nSELECT 2;", 9, "SELECT 1"},
      {"SELECT 1;\r\nSELECT 2;", 10, "SELECT 1"},
      {"SELECT 1;\r\nSELECT 2;", 11, "SELECT 2"},
      // Two statements on one line: the first, wherever the caret stands on it.
      {"SELECT 1; SELECT 2;\r\n", 15, "SELECT 1"},
      // A line of its own "/" ends a statement; a "/" inside a line does not.
      {"SELECT 4/2 FROM T\r\n/\r\nSELECT 3;", 2, "SELECT 4/2 FROM T\r\n"},
      // A semicolon inside a literal or a comment ends the statement there.
      {"SELECT 'a;b' FROM T;", 2, "SELECT 'a"},
      {"SELECT 1 -- x; y\r\nFROM T;", 2, "SELECT 1 -- x"},
      {"SELECT 'it''s' FROM T;", 2, "SELECT 'it''s' FROM T"},
      // The last statement without a line break, caret at its end.
      {"SELECT 1 FROM T;", 16, "SELECT 1 FROM T"},
      // ... and with one, caret on the empty last line: nothing.
      {"SELECT 1 FROM T;\r\n", 18, "<none>"},
      // No terminator at all, an empty text.
      {"SELECT 1 FROM T", 3, "<none>"},
      {"", 0, "<none>"},
      // An empty statement between two terminators.
      {"SELECT 1;\r\n;\r\nSELECT 2;", 11, ""},
      // A data block: its semicolons belong to it up to the line of its own "/".
      {"INSERT INTO T VALUES (?, ?)\r\n\\\r\n1,a;b\r\n/\r\nSELECT 1;", 3,
       "INSERT INTO T VALUES (?, ?)\r\n\\\r\n1,a;b\r\n"},
      {"INSERT INTO T VALUES (?)\r\n\\\r\n1\r\n2", 3, "<open>"},
      // A "/" that is not alone on its line does not close the block.
      {"INSERT INTO T VALUES (?)\r\n\\\r\n1\r\n/x\r\n/", 3, "INSERT INTO T VALUES (?)\r\n\\\r\n1\r\n/x\r\n"},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(Scan(c.text, c.caret), c.statement) << c.text << " @" << c.caret;
}

TEST(SqlStatementFold, LineEndsBecomeBlanksAndOffsetsStay) {
  struct Case {
    const char* raw;
    const char* folded;
    bool data;
  } cases[] = {
      {"SELECT A\r\nFROM T\r\n", "SELECT A  FROM T  ", false},
      // A line comment cannot swallow what follows once its line end is a blank.
      {"-- all\r\nSELECT A -- the key\r\nFROM T", "        SELECT A             FROM T", false},
      // Inside a literal "--" is text.
      {"SELECT '--x'\r\nFROM T", "SELECT '--x'  FROM T", false},
      {"INSERT INTO T VALUES (?)\r\n\\\r\n1\r\n2\r\n", "", true},
  };
  for (const Case& c : cases) {
    std::string raw = c.raw;
    bool data = false;
    std::string folded = SqlFoldStatement(raw, &data);
    EXPECT_EQ(folded.size(), raw.size()) << c.raw;
    EXPECT_EQ(data, c.data) << c.raw;
    if (!c.data) {
      EXPECT_EQ(folded, c.folded) << c.raw;
    }
  }
  bool data = false;
  std::string folded = SqlFoldStatement("INSERT INTO T VALUES (?)\r\n\\\r\n1\r\n2\r\n", &data);
  ASSERT_TRUE(data);
  EXPECT_STREQ(folded.c_str(), "INSERT INTO T VALUES (?)  ");
  EXPECT_EQ(folded.substr(folded.find('\0') + 1), "\r\n1\r\n2\r\n");
}

TEST(SqlStatementError, TheWordAtTheErrorTheLastOneAtTheEndOrTheWholeStatement) {
  struct Case {
    const char* statement;
    int position;
    const char* selected;
  } cases[] = {
      {"SELECT NAME, SALX FROM EMP", 13, "SALX"},
      {"SELECT A FROM T WHERE B IN (1, X)", 31, "X"},
      // At a comma or parenthesis that character alone.
      {"SELECT A,, B FROM T", 9, ","},
      // At or past the end: the statement stopped short after its last word.
      {"UPDATE T SET A = 1 WHERE", 24, "WHERE"},
      {"UPDATE T SET A = 1 WHERE  ", 26, "WHERE"},
      {"UPDATE T SET A = 1 WHERE", 90, "WHERE"},
      {"SELECT COUNT(", 13, "("},
      // No place named: the statement itself, without its trailing blanks.
      {"DELETE FROM T  ", -1, "DELETE FROM T"},
  };
  for (const Case& c : cases) {
    std::string text = c.statement;
    SqlStatementSpan span = SqlErrorSpan(text, c.position);
    ASSERT_LE(span.start, span.end) << c.statement;
    EXPECT_EQ(text.substr(span.start, span.end - span.start), c.selected) << c.statement << " @" << c.position;
  }
}

TEST(SqlDataValues, ValuesSplitAtCommasQuotesAndTheLimit) {
  struct Case {
    const char* row;
    int count;
    std::vector<std::string> values;
  } cases[] = {
      {"1,abc", 2, {"1", "abc"}},
      // Two commas in a row are one separator; a blank between them is an empty value.
      {"1,,3", 3, {"1", "3", ""}},
      {"1, ,3", 3, {"1", "", "3"}},
      {"\"say \"\"hi\"\", ok\",2", 2, {"say \"hi\", ok", "2"}},
      {"  lead,trail  ", 2, {"lead", "trail  "}},
  };
  for (const Case& c : cases) {
    const char* p = c.row;
    for (int i = 0; i < c.count; ++i) {
      char buffer[256];
      p = SqlNextDataValue(p, buffer, 255);
      if (*p == ',') ++p;
      EXPECT_EQ(buffer, c.values[i]) << c.row << " value " << i;
    }
  }
  char buffer[256];
  std::string longValue(200, 'x');
  SqlNextDataValue(longValue.c_str(), buffer, 255);
  EXPECT_EQ(std::string(buffer).size(), 128u) << "a value keeps its first 128 characters";
}

TEST(SqlDataValues, LetterPairsAndCodedLines) {
  BYTE bytes[2] = {};
  EXPECT_TRUE(SqlDecodeLetterPairs("ABCD", bytes, 2));
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x23);
  EXPECT_FALSE(SqlDecodeLetterPairs("AQ", bytes, 1));
  struct Case {
    const char* line;
    int kind;
  } cases[] = {{"plain text", 0}, {"~ABCD~~", 3}, {"text~", 1}, {"~AB~~CD~", 0}, {"~ABC~~", 0},
               {"~AZ~~", 0},      {"a~b", 0},     {"~~~", 3}};
  for (const Case& c : cases) EXPECT_EQ(SqlClassifyLongLine(c.line), c.kind) << c.line;
}

TEST(SqlDataValues, LongValuesDecodePlainAndCodedLines) {
  struct Case {
    const char* text;
    std::string value;
    const char* rest;
  } cases[] = {
      {"first line\r\nsecond line\r\n//\r\n2,next", "first line\r\nsecond line", "2,next"},
      {"~ABCD~~\r\nxyz\r\n//\r\n", std::string("\x01\x23xyz", 5), ""},
      // A single trailing tilde that the next (plain) line shows to be literal.
      {"cost~\r\nmore\r\n//\r\n", "cost~\r\nmore", ""},
      {"no end", "no end", ""},
  };
  for (const Case& c : cases) {
    LPCSTR end = nullptr;
    EXPECT_EQ(SqlDecodeLongValue(c.text, &end), c.value) << c.text;
    ASSERT_NE(end, nullptr);
    std::string rest = end;
    while (!rest.empty() && (rest[0] == '\r' || rest[0] == '\n')) rest.erase(0, 1);
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
