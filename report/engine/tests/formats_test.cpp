// Value formats: numbers and dates as text by pictures (exact decimals, from text
// to text), the checks of number pictures and the rewriting of database pictures.
#include <cstring>
#include <string>

#include "platform/numlib/numlib.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Checks values turned into text by number and date pictures, and the rewriting of pictures, with
// each test walking a table of cases. The two helpers build the values from text or from date
// parts, and their own checks fail the running test if a value cannot be built. A zeroed number
// stands for NULL. The conversions fill a buffer that is then compared with the expected text. The
// picture checks need no engine window, so they do without the fixture.
DbNumber Number(const char* text) {
  DbNumber n{};
  if (text) {
    EXPECT_TRUE(NumFromText(text, &n)) << text;
  }
  return n;
}

DbNumber Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  DbNumber n{};
  EXPECT_TRUE(NumFromDateTime(y, m, d, h, mi, s, 0, &n));
  return n;
}

class FormatsTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
};

// The test settings are German: decimal comma, grouping point.
TEST_F(FormatsTest, NumbersByPictures) {
  struct Case {
    const char* value;  // null: NULL
    const char* picture;
    const char* text;
  };
  // In a picture the comma groups and the point marks the decimals; the output uses the signs of
  // the settings, so 1234.5 by "#,##0.00" gives "1.234,50".
  const Case cases[] = {
      {"1234.5", "#,##0.00", "1.234,50"},
      {"-1234.5", "#,##0.00", "-1.234,50"},
      {"0.005", "0.00", "0,01"},  // half away from zero, in decimals
      {"-0.005", "0.00", "-0,01"},
      {"12345678901234567890.12", "0.00", "12345678901234567890,12"},  // beyond a double's digits
      {"0.1", "0.0000000000000000000", "0,1000000000000000000"},
      {"42", "", "42"},
      {"-7.25", nullptr, "-7,25"},
      {"123456789012345678.9", nullptr, "123456789012345678,9"},
      {nullptr, "#,##0.00", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    DbNumber n = Number(c.value);
    // The "x" shows that NULL really writes an empty text and does not just leave the buffer
    // alone.
    char out[256] = "x";
    RpxNumberToText(&n, c.picture, out);
    EXPECT_STREQ(out, c.text) << (c.value ? c.value : "NULL") << " with " << (c.picture ? c.picture : "no picture");
  }
}

TEST_F(FormatsTest, DatesByPicturesAndTheDefault) {
  NewReport();
  ReportInstance* inst = Instance();
  struct Case {
    DbNumber value;
    const char* picture;
    const char* text;
  };
  // 03:14:08 on 19 January 2038 is one second past the largest signed 32-bit count of seconds
  // since 1970.
  const Case cases[] = {
      {Date(2026, 12, 21), "dd.MM.yyyy", "21.12.2026"},
      {Date(1899, 12, 29, 6, 0, 0), "dd.MM.yyyy HH:mm", "29.12.1899 06:00"},  // before day 0
      {Date(1066, 10, 14), "d.M.yyyy", "14.10.1066"},
      {Date(2038, 1, 19, 3, 14, 8), "yyyy-MM-dd HH:mm:ss", "2038-01-19 03:14:08"},
      {Date(2100, 3, 1), "dd.MM.yy", "01.03.00"},
      {Date(9999, 12, 31), "yyyy", "9999"},
      {DbNumber{}, "dd.MM.yyyy", ""},  // NULL, whatever the picture
  };
  for (const Case& c : cases) {
    char out[256] = "x";
    EXPECT_TRUE(RpxDateToText(inst, &c.value, c.picture, out)) << c.picture;
    EXPECT_STREQ(out, c.text) << c.picture;
  }
  // Without a picture the report's default date picture, else the international form.
  DbNumber day = Date(2026, 12, 21);
  char defaulted[256] = {}, international[256] = {};
  RpxDateToTextDefault(inst, &day, international);
  RpxDateToText(inst, &day, nullptr, defaulted);
  EXPECT_STREQ(defaulted, international);
  // Two empty texts would be equal too; finding the year proves that a date was written.
  EXPECT_NE(std::string(international).find("2026"), std::string::npos);
  Send(RPXM_SETDATEFORMAT, 1, "yyyy/MM/dd");
  // An empty picture counts as none, so the report's own default applies now instead of the
  // international form.
  RpxDateToText(inst, &day, "", defaulted);
  EXPECT_STREQ(defaulted, "2026/12/21");
}

TEST(NumberPictures, ChecksAndDatabaseRewrites) {
  struct Case {
    const char* picture;
    BOOL valid;
    const char* stored;
  };
  // Z becomes # and 9 becomes 0, a leading minus is dropped, and of several $ only the first
  // stays: "$$$9" gives "$##0".
  const Case cases[] = {
      {"$", TRUE, "$"},
      {"#,##0.00", TRUE, "#,##0.00"},
      {"E", TRUE, "0.0000000000E+00"},
      {"0.%E_0%", TRUE, "0.%E_0%"},
      {"ZZZ,ZZ9.99", TRUE, "###,##0.00"},
      {"-ZZ9", TRUE, "##0"},
      {"$$$9", TRUE, "$##0"},
      {"", FALSE, ""},
  };
  for (const Case& c : cases) {
    // The check rewrites the picture in place and can lengthen it: "E" grows from 1 character to
    // 16.
    char picture[128] = {};
    std::strcpy(picture, c.picture);
    EXPECT_EQ(RpxCheckNumberPicture(picture), c.valid) << c.picture;
    if (c.valid) {
      EXPECT_STREQ(picture, c.stored) << c.picture;
    }
  }
  char out[64];
  RpxRewriteDbPicture(out, "-$$$9.99z");
  EXPECT_STREQ(out, "$##0.00#");
}

TEST(DatePictures, DatabaseDatePicturesInTheLibrarysSyntax) {
  struct Case {
    const char* picture;
    const char* rewritten;
  };
  // HH becomes hhhh, but hh when AMPM follows; MI becomes mm, which keeps minutes apart from the
  // month's MM.
  const Case cases[] = {
      {"DD-MON-YY HH:MI:SS", "dd-MMM-yy hhhh:mm:ss"},
      {"DD-MON-YY HH:MI:SS AMPM", "dd-MMM-yy hh:mm:ss AMPM"},
      {"YYYY/MM/DD", "yyyy/MM/dd"},
      {"L", "L"},
      {"T", "T"},
  };
  for (const Case& c : cases) {
    char picture[64] = {};
    std::strcpy(picture, c.picture);
    RpxRewriteDbDatePicture(picture, sizeof picture);
    EXPECT_STREQ(picture, c.rewritten) << c.picture;
  }
  // Only the first HH is doubled: "hhhh:hh" and its terminator fill the 8 bytes exactly, while
  // doubling both would need 10.
  char small[8] = "HH:HH";
  RpxRewriteDbDatePicture(small, sizeof small);
  EXPECT_STREQ(small, "hhhh:hh");
}

}  // namespace
