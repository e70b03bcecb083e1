// International settings: German defaults for a WIN.INI without [intl], the keys a
// user sets taking effect on the next read, and conversions following them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_kernel.h"

namespace {

// A null key deletes the whole [intl] section. The read that follows makes the library take up the
// defaults; its result is not used.
void ClearIntl() {
  WriteProfileString("intl", nullptr, nullptr);
  ToolsIntlInfo info;
  ToolsGetIntlInfo(&info);
}

TEST(Intl, GermanDefaults) {
  ClearIntl();
  ToolsIntlInfo in;
  ToolsGetIntlInfo(&in);
  // The unary plus passes a plain int copy to the check instead of the field itself.
  EXPECT_EQ(1, +in.iDate);
  EXPECT_STREQ(",", in.sDecimal);
  EXPECT_STREQ(".", in.sThousand);
  EXPECT_STREQ(";", in.sList);
  EXPECT_STREQ("dd.MM.yyyy", in.sShortDate);
  EXPECT_EQ(1, +in.iTime);
  EXPECT_EQ(0, +in.iMeasure);
  EXPECT_STREQ("", in.s1159);
  EXPECT_STREQ("HH':'mm':'ss", in.sTimePicture);
}

TEST(Intl, UserSettingsTakeEffect) {
  ClearIntl();
  WriteProfileString("intl", "iDate", "0");
  WriteProfileString("intl", "sDecimal", ".");
  WriteProfileString("intl", "sThousand", ",");
  WriteProfileString("intl", "sShortDate", "M/d/yyyy");
  WriteProfileString("intl", "sLongDate", "dddd, MMMM d, yyyy");
  WriteProfileString("intl", "iTime", "0");
  WriteProfileString("intl", "s1159", "AM");
  WriteProfileString("intl", "s2359", "PM");
  WriteProfileString("intl", "sLanguage", "enu");
  WriteProfileString("intl", "iMeasure", "1");
  ToolsIntlInfo in;
  ToolsGetIntlInfo(&in);
  EXPECT_EQ(0, +in.iDate);
  EXPECT_EQ(1, +in.iMeasure);
  EXPECT_STREQ("AM", in.s1159);
  // With iTime 0 the hours take the twelve-hour form hh, and the AMPM mark is added.
  EXPECT_STREQ("hh':'mm':'ss AMPM", in.sTimePicture);

  ValueConvDesc d;
  ToolsConvInit(&d);
  char out[64];
  d.lpszDest = out;
  // The comma now groups and the point is the decimal sign, so this reads as 1234.5 and the
  // picture prints it as 1,234.50.
  d.lpszSource = "1,234.5";
  ASSERT_TRUE(ToolsParseNumber(&d));
  d.wKind = TCK_PICTURE;
  d.lpszPicture = "#,##0.00";
  ASSERT_TRUE(ToolsFormatNumber(&d));
  EXPECT_STREQ("1,234.50", out);

  ToolsConvInit(&d);
  d.wKind = TCK_DATETIME;
  // The month comes first in this setting, so 21 is the day, and 1 PM is stored as hour 13.
  d.lpszSource = "12/21/2026 1:05 PM";
  ASSERT_TRUE(ToolsParseDateTime(&d));
  EXPECT_EQ(21, +d.parts.day);
  EXPECT_EQ(13, +d.parts.hour);
  d.lpszDest = out;
  // This picture gives the long date followed by the time, so hour 13 is shown as 01 with PM.
  d.lpszOutPicture = "E";
  ASSERT_TRUE(ToolsFormatDateTime(&d));
  EXPECT_STREQ("Monday, December 21, 2026 01:05:00 PM", out);

  // A setting that would make numbers unreadable is not taken.
  WriteProfileString("intl", "sThousand", ".");
  // The grouping sign now equals the decimal point, so it is read as empty.
  ToolsGetIntlInfo(&in);
  EXPECT_STREQ("", in.sThousand);
  // Removes the settings again so that later tests start from the German defaults.
  ClearIntl();
}

}  // namespace
