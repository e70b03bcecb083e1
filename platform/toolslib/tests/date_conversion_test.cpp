// Dates and times through the conversion block: the epoch day, leap days (1900 has none,
// 2000 has one), times, far dates through every kind of picture and back, the symbolic
// pictures, free reading of typed dates, and the texts that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/toolslib/cell_format.h"
#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_kernel.h"

namespace {

// Takes the fields from the year downwards, and an omitted time means midnight. Nothing is checked
// here: the casts only narrow the ints to the fields' widths, so a table row can also carry an
// impossible date.
NumDateParts P(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  NumDateParts p;
  p.year = static_cast<WORD>(y);
  p.month = static_cast<WORD>(mo);
  p.day = static_cast<WORD>(d);
  p.hour = static_cast<WORD>(h);
  p.minute = static_cast<WORD>(mi);
  p.second = static_cast<WORD>(s);
  p.microsecond = static_cast<DWORD>(us);
  return p;
}

// The parser tests compare this text instead of the struct, so a failure prints a readable date.
// The padding gives year 1 as 0001, and fields nobody filled stay visible as zeros, as in
// "0000-00-00 13:05:00.000000" for a time without a date.
std::string Show(const NumDateParts& p) {
  char b[64];
  snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%06u", p.year, p.month, p.day, p.hour,
           p.minute, p.second, p.microsecond);
  return b;
}

// Sets the same picture for both directions and returns a copy of the local buffer. A refusal
// comes back as "<fail>", so it shows up as a plain mismatch in a table. A null picture leaves the
// choice of form to the kind.
std::string Format(const NumDateParts& parts, const char* picture, WORD kind = TCK_DATETIME) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  char out[256];
  d.wKind = kind;
  d.parts = parts;
  d.lpszInPicture = d.lpszOutPicture = picture;
  // The mode bits are cleared before the new mode is set, otherwise the mode left by ToolsConvInit
  // would mix with it. The other flags keep their initial values.
  d.bFlags = (d.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE;
  d.lpszDest = out;
  if (!ToolsFormatDateTime(&d)) return "<fail>";
  return out;
}

// "" when refused.
std::string ParsePicture(const char* text, const char* picture) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.wKind = TCK_DATETIME;
  d.lpszSource = text;
  d.lpszPicture = picture;
  // The empty string cannot be mistaken for a result, because Show gives at least 26 characters
  // for parts that were read.
  if (!ToolsParseDateTimePicture(&d)) return "";
  return Show(d.parts);
}

// The order argument travels in the input picture and tells the free reader how day and month are
// arranged. flags2 replaces the whole flag byte after ToolsConvInit, so the default 0 also clears
// whatever was set there.
std::string ParseFree(const char* text, WORD kind, BYTE flags2 = 0, const char* order = nullptr) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.wKind = kind;
  d.lpszSource = text;
  d.bFlags2 = flags2;
  d.lpszInPicture = order;
  if (!ToolsParseDateTime(&d)) return "";
  return Show(d.parts);
}

TEST(DateConversion, FormatByPicture) {
  // The leap value keeps its fields apart: day 29 cannot pass for a month, hour 13 differs between
  // the 12 and 24 hour forms, and the one-digit minute and second show the padding.
  const NumDateParts epoch = P(1900, 1, 1), leap = P(2000, 2, 29, 13, 5, 9, 250000);
  // An AM/PM marker changes what the hour letters mean: 13:05:09 gives 01 for "hh" with a marker
  // and 13 without one, while "hhhh" gives 13. Half past midnight must come out as 12:30 AM, not
  // 0:30.
  const struct {
    NumDateParts parts;
    const char* picture;
    const char* text;
  } cases[] = {
      {epoch, "dd.MM.yyyy", "01.01.1900"},
      {epoch, "d.M.yy", "1.1.00"},
      {epoch, "dddd, d. MMMM yyyy", "Montag, 1. Januar 1900"},
      {P(1900, 2, 28), "dddd dd.MM.", "Mittwoch 28.02."},
      {P(1900, 3, 1), "ddd d. MMM", "Do 1. M\xE4r"},
      {leap, "ddd dd MMM yyyy", "Di 29 Feb 2000"},
      {leap, "yyyyMMdd", "20000229"},
      {leap, "M/d/yy", "2/29/00"},
      {leap, "hh:mm:ss AMPM", "01:05:09 PM"},
      {P(2000, 1, 1, 0, 30), "h:mm AM/PM", "12:30 AM"},
      {leap, "hhhh:mm:ss", "13:05:09"},
      {leap, "HH:mm:ss.fff", "13:05:09.250"},
      {leap, "hh:mm", "13:05"},  // no AM/PM marker: 24-hour
      {leap, "'Tag' d", "Tag 29"},
      {leap, "S", "29.02.2000"},
      {leap, "L", "Dienstag, 29. Februar 2000"},
      {leap, "T", "29.02.2000 13:05:09"},
      {leap, "E", "Dienstag, 29. Februar 2000 13:05:09"},
      {P(1, 1, 1), "dddd dd.MM.yyyy", "Montag 01.01.0001"},
      {P(9999, 12, 31, 23, 59, 59), "dd.MM.yyyy HH:mm:ss", "31.12.9999 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Format(c.parts, c.picture)) << c.picture;
  // A quote that is never closed makes the whole picture fail; no partial text is accepted.
  EXPECT_EQ("<fail>", Format(leap, "'open"));
  // Without a picture the kind picks the settings' form.
  EXPECT_EQ("29.02.2000", Format(leap, nullptr, TCK_DATE));
  EXPECT_EQ("13:05:09", Format(leap, nullptr, TCK_TIME));
  EXPECT_EQ("29.02.2000 13:05:09", Format(leap, nullptr, TCK_DATETIME));
}

TEST(DateConversion, EveryPictureReadsBackWhatItWrote) {
  // Each of these forms holds a four-digit year and the seconds, so only microseconds can get lost
  // on the way. A picture with "yy" would not fit here, since year 1 could not be read back from
  // two digits.
  const char* pictures[] = {"dd.MM.yyyy HH:mm:ss", "yyyyMMdd HHmmss", "M/d/yyyy h:mm:ss AMPM",
                            "dddd, d. MMMM yyyy hhhh:mm:ss", "ddd dd MMM yyyy hh:mm:ss.ffffff",
                            "T", "E"};
  // Noon and one second past midnight are here for the AM/PM picture, where both are written with
  // hour 12 and only the marker tells them apart.
  const NumDateParts dates[] = {P(1900, 1, 1), P(1900, 2, 28, 23, 59, 59), P(1900, 3, 1, 12),
                                P(2000, 2, 29, 0, 0, 1), P(1, 1, 1), P(9999, 12, 31, 23, 59, 59),
                                P(2026, 12, 21, 6, 30, 0, 123456)};
  for (const char* pic : pictures) {
    for (const auto& p : dates) {
      std::string text = Format(p, pic);
      std::string back = ParsePicture(text.c_str(), pic);
      NumDateParts expect = p;
      // Only one picture writes the fraction. For the others the 123456 microseconds of the 2026
      // date are expected back as 0.
      if (!std::strstr(pic, "ffffff")) expect.microsecond = 0;
      EXPECT_EQ(Show(expect), back) << pic << " '" << text << "'";
    }
  }
}

TEST(DateConversion, DbNumbersThroughPictures) {
  // Value -> parts -> text -> parts -> value, as the documents show and read dates.
  ValueConvDesc d;
  ToolsConvInit(&d);
  DbNumber value;
  ASSERT_TRUE(NumFromDateTime(2000, 2, 29, 18, 0, 0, 0, &value));
  // The decoder writes straight into the block's parts, so the formatter below works on them
  // without a copy.
  ASSERT_TRUE(NumDecodeDate(&value, &d.parts));
  char out[64];
  d.lpszDest = out;
  d.wKind = TCK_DATETIME;
  // The picture drops the seconds. The round trip is still exact because the value was made for
  // 18:00:00.
  d.lpszOutPicture = "dd.MM.yyyy hh:mm";
  ASSERT_TRUE(ToolsFormatDateTime(&d));
  EXPECT_STREQ("29.02.2000 18:00", out);

  ValueConvDesc in;
  ToolsConvInit(&in);
  in.lpszSource = out;
  in.lpszInPicture = "dd.MM.yyyy hh:mm";
  ASSERT_TRUE(ToolsParseDateTimePicture(&in));
  DbNumber back;
  back.len = static_cast<BYTE>(NumEncodeDate(back.data, &in.parts));
  // The comparison covers the whole struct, so the bytes beyond the used length must agree too,
  // not just the length and the digits.
  EXPECT_EQ(0, std::memcmp(&value, &back, sizeof value));
}

TEST(DateConversion, ParseByPicture) {
  // Two-digit years get their century by value: 26 becomes 2026 and 75 becomes 1975. A time
  // missing at the end of the text is read as midnight, but a missing year is refused. With a
  // marker, 12:05 am becomes 00:05, and hour 13 is refused.
  const struct {
    const char* text;
    const char* picture;
    const char* parts;  // "" = refused
  } cases[] = {
      {"12/21/2026", "M/d/yy", "2026-12-21 00:00:00.000000"},  // a four-digit year for yy
      {"12/21/26", "M/d/yy", "2026-12-21 00:00:00.000000"},
      {"12/21/75", "M/d/yy", "1975-12-21 00:00:00.000000"},
      {"1.1.1900", "dd.MM.yyyy", "1900-01-01 00:00:00.000000"},
      {"29-02-2000", "dd.MM.yyyy", "2000-02-29 00:00:00.000000"},  // another separator
      {"20000229", "yyyyMMdd", "2000-02-29 00:00:00.000000"},
      {"13:05:09", "hhhh:mm:ss", "0000-00-00 13:05:09.000000"},
      {"01:05 PM", "hh:mm AMPM", "0000-00-00 13:05:00.000000"},
      {"12:05 am", "hh:mm AMPM", "0000-00-00 00:05:00.000000"},
      {"21.12.2026", "dd.MM.yyyy hh:mm", "2026-12-21 00:00:00.000000"},
      {"21.12.2026 10:30", "dd.MM.yyyy hh:mm", "2026-12-21 10:30:00.000000"},
      {"21 Dez 2026", "dd MMM yyyy", "2026-12-21 00:00:00.000000"},
      {"21 march 2026", "dd MMMM yyyy", "2026-03-21 00:00:00.000000"},
      {"29.02.2000", "S", "2000-02-29 00:00:00.000000"},
      {"29.02.1900", "dd.MM.yyyy", ""},  // 1900 is no leap year
      {"31.04.2024", "dd.MM.yyyy", ""},
      {"21.12.2026x", "dd.MM.yyyy", ""},
      {"2026-12-21", "dd.MM.yyyy", ""},
      {"25:00", "hhhh:mm", ""},
      {"13:05 PM", "hh:mm AMPM", ""},
      {"", "dd.MM.yyyy", ""},
      {"21.12.", "dd.MM.yyyy", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parts, ParsePicture(c.text, c.picture)) << c.text;
}

TEST(DateConversion, ParseWithoutPicture) {
  // 12/21/2026 appears three times: it is read when the flag or the order picture puts the month
  // first, and refused otherwise. The kind also decides what may be present: TCK_DATE refuses a
  // trailing time, and TCK_DATETIME takes a date alone but not a time alone.
  const struct {
    const char* text;
    WORD kind;
    BYTE flags2;
    const char* order;
    const char* parts;
  } cases[] = {
      {"21.12.2026", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"21.12.26", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"2026-12-21", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"21. Dezember 2026", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"Dec 21, 2026", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"Montag, 21. Dezember 2026", TCK_DATE, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"12/21/2026", TCK_DATE, TCF2_MONTHFIRST, nullptr, "2026-12-21 00:00:00.000000"},
      {"12/21/2026", TCK_DATE, 0, "M/d/yy", "2026-12-21 00:00:00.000000"},
      {"12/21/2026", TCK_DATE, 0, nullptr, ""},  // day first: no month 21
      {"31.02.2024", TCK_DATE, 0, nullptr, ""},
      {"21.12.", TCK_DATE, 0, nullptr, ""},
      {"21.12.2026 10:00", TCK_DATE, 0, nullptr, ""},
      {"abc", TCK_DATE, 0, nullptr, ""},
      {"13:05", TCK_TIME, 0, nullptr, "0000-00-00 13:05:00.000000"},
      {"10.30", TCK_TIME, 0, nullptr, "0000-00-00 10:30:00.000000"},
      {"1:05 PM", TCK_TIME, 0, nullptr, "0000-00-00 13:05:00.000000"},
      {"12:00 AM", TCK_TIME, 0, nullptr, "0000-00-00 00:00:00.000000"},
      {"13:05:09,5", TCK_TIME, 0, nullptr, "0000-00-00 13:05:09.500000"},
      {"25:00", TCK_TIME, 0, nullptr, ""},
      {"13", TCK_TIME, 0, nullptr, ""},
      {"21.12.2026 13:05:09", TCK_DATETIME, 0, nullptr, "2026-12-21 13:05:09.000000"},
      {"21.12.2026", TCK_DATETIME, 0, nullptr, "2026-12-21 00:00:00.000000"},
      {"2026-12-21T10:00", TCK_DATETIME, 0, nullptr, "2026-12-21 10:00:00.000000"},
      {"10:30", TCK_DATETIME, 0, nullptr, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.parts, ParseFree(c.text, c.kind, c.flags2, c.order)) << c.text;
}

TEST(DateConversion, PictureChecks) {
  for (const char* good : {"dd.MM.yyyy", "S", "L", "T", "E", "hh:mm AMPM", "yyyyMMdd"})
    EXPECT_TRUE(ToolsCheckDatePicture(good)) << good;
  // The last entry is a single backslash with no character after it to escape.
  for (const char* bad : {"", "abc", "'dd", "\\"}) EXPECT_FALSE(ToolsCheckDatePicture(bad)) << bad;
  char pic[32];
  // The result is the length without the terminator, 10 for "dd.MM.yyyy". It depends on the
  // default settings being in force.
  EXPECT_EQ(10, ToolsGetDatePicture(pic, sizeof pic));
  EXPECT_STREQ("dd.MM.yyyy", pic);
}

// The cells of a result table: what NumDecodeDate and the block give for the same date
// number without a picture, in every date style and time form of WIN.INI [intl] (read
// again after each change): month and year ends, leap days, the first and last days,
// days before day 0, midnight, noon, the last microsecond of a day.
TEST(DateConversion, CellTextsAreTheBlocksTextsInTheSettingsInForce) {
  std::vector<DbNumber> values;
  const NumDateParts instants[] = {
      P(1899, 12, 30),           P(1899, 12, 31, 23, 59, 59), P(1900, 1, 1),    P(1900, 2, 28),
      P(1900, 3, 1, 12),         P(2000, 2, 29, 0, 0, 1),     P(2000, 12, 31),  P(2001, 1, 1, 0, 0, 0, 1),
      P(2024, 3, 5, 13, 7, 9),   P(1999, 12, 31, 23, 59, 59, 999999), P(1, 1, 1), P(9999, 12, 31, 23, 59, 59),
      P(1066, 10, 14, 9, 30),    P(1899, 12, 29, 6),          P(2026, 12, 27, 11, 59, 59, 500000)};
  for (const NumDateParts& p : instants) {
    DbNumber n;
    // The encoder returns the number of bytes it wrote, which becomes the length. The check below
    // treats 0 as a failed encoding.
    n.len = static_cast<BYTE>(NumEncodeDate(n.data, &p));
    ASSERT_NE(n.len, 0) << Show(p);
    values.push_back(n);
  }
  // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    DbNumber n;
    // Whole days run from -690000 to 2309999, and odd rounds add a second of the day, such as
    // 43200 / 86400 = 0.5. The cast comes before the subtraction because the generator's unsigned
    // type would wrap below zero.
    NumFromDouble(static_cast<double>(rng() % 3000000) - 690000 + (i % 2 ? static_cast<double>(rng() % 86400) / 86400 : 0), &n);
    values.push_back(n);
  }
  values.push_back(DbNumber{});  // NULL: no date, the general way
  // Fractions on both sides of zero and numbers at the far ends of the date range. The loop below
  // does not fix which of them are dates; it only requires both ways to agree.
  for (const char* t : {"0", "0.5", "-0.75", "2958465.99999999999", "2958466", "-693594"}) {
    DbNumber n;
    ASSERT_TRUE(NumFromText(t, &n));
    values.push_back(n);
  }
  struct Settings {
    const char *style, *shortDate, *longDate, *time, *leadZero, *am, *pm, *language;
  };
  // A null entry deletes its key when written, which brings the default back. Every row sets all
  // eight keys, so nothing from the row before survives.
  const Settings settings[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // the German defaults
      {"0", "M/d/yy", nullptr, "0", "0", "AM", "PM", "enu"},
      {"1", nullptr, "dddd, d. MMMM yyyy", "1", "1", nullptr, nullptr, nullptr},
      {"3", "yyyy-MM-dd", "ddd d MMM yyyy", "0", "1", "", "", "enu"},
      {"2", "'day' d", nullptr, "1", "0", nullptr, nullptr, nullptr},
  };
  for (const Settings& set : settings) {
    WriteProfileString("intl", "iDateStyle", set.style);
    WriteProfileString("intl", "sShortDate", set.shortDate);
    WriteProfileString("intl", "sLongDate", set.longDate);
    WriteProfileString("intl", "iTime", set.time);
    WriteProfileString("intl", "iTLZero", set.leadZero);
    WriteProfileString("intl", "s1159", set.am);
    WriteProfileString("intl", "s2359", set.pm);
    WriteProfileString("intl", "sLanguage", set.language);
    ToolsIntlInfo info;
    // The settings must be read after the writes and before the forms are fetched, or the cells
    // would be compared under the previous row's settings.
    ToolsGetIntlInfo(&info);
    const tools::CellForms& forms = tools::CellFormsInForce();
    // 15 instants, 2000 random numbers, the NULL and 6 edge texts make 2022 values; with three
    // kinds and five settings that is 30330 comparisons.
    for (const DbNumber& n : values)
      for (WORD kind : {TCK_DATE, TCK_TIME, TCK_DATETIME}) {
        // A fresh block for each round keeps parts and flags of the previous value out, and leaves
        // the pictures as ToolsConvInit sets them.
        ValueConvDesc d;
        ToolsConvInit(&d);
        char expected[256], out[tools::kCellTextRoom];
        d.wKind = kind;
        d.lpszDest = expected;
        bool decoded = NumDecodeDate(&n, &d.parts);
        int len = tools::FormatDateCell(forms, n, kind, out);
        if (!decoded) {
          EXPECT_LT(len, 0) << "a number that is no date goes the general way";
          continue;
        }
        ASSERT_TRUE(ToolsFormatDateTime(&d));
        // This has to come before the string is built: a negative length would turn into a huge
        // size there. The length is passed on explicitly, so the cell text need not be terminated.
        ASSERT_GE(len, 0) << Show(d.parts);
        ASSERT_EQ(std::string(out, len), expected) << Show(d.parts) << " kind " << kind << " style " << info.iDateStyle;
      }
  }
  // A null key removes the whole [intl] section. Reading the settings once more afterwards puts
  // the defaults back in force for tests that run later in the same process.
  WriteProfileString("intl", nullptr, nullptr);
  ToolsIntlInfo info;
  ToolsGetIntlInfo(&info);
}

}  // namespace
