// Numbers through the conversion block: typed numbers in the German settings and in a
// block's own settings, the plain forms the documents and filters ask for, number
// pictures both ways, and the picture checks and database-picture rewrite.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/numlib/decimal.h"
#include "platform/toolslib/cell_format.h"
#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/tools_internal.h"
#include "platform/win/win_kernel.h"
#include "platform/toolslib/toolslib.h"

namespace {

DbNumber N(const char* t) {
  DbNumber n;
  EXPECT_TRUE(NumFromText(t, &n)) << t;
  return n;
}

std::string Text(const DbNumber& n) {
  char buf[NUM_TEXT_MAX];
  NumToText(&n, buf, sizeof buf);
  return buf;
}

// Parses in the library's settings (German defaults); "" when the parse fails.
std::string Parse(const char* text, const char* picture = nullptr) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text;
  BOOL ok;
  if (picture) {
    d.wKind = TCK_PICTURE;
    d.lpszPicture = picture;
    ok = ToolsParseNumberPicture(&d);
  } else {
    ok = ToolsParseNumber(&d);
  }
  if (!ok) {
    EXPECT_TRUE(NumIsNull(&d.number)) << text;
    return "";
  }
  return Text(d.number);
}

std::string Format(const char* value, const char* picture) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  char out[256];
  d.number = N(value);
  d.wKind = TCK_PICTURE;
  d.lpszPicture = picture;
  d.lpszDest = out;
  if (!ToolsFormatNumber(&d)) return "<fail>";
  EXPECT_EQ(std::strlen(out), d.wLength);
  return out;
}

TEST(NumberConversion, ParseTypedNumbers) {
  const struct {
    const char* text;
    const char* value;  // "" = refused
  } cases[] = {
      {"1.234,5", "1234.5"}, {"1234,5", "1234.5"},  {"-1.234", "-1234"}, {"1.234-", "-1234"},
      {"+7", "7"},           {" 12 ", "12"},        {"\x80 5,00", "5"},  {"5 \x80", "5"},
      {"(3)", "-3"},         {"1,5e3", "1500"},     {"1.500", "1500"},   {"12.345.678", "12345678"},
      // A point that cannot group three digits is the decimal point.
      {"3.14", "3.14"},      {"1.5", "1.5"},
      {"", ""},              {"  ", ""},            {"12a", ""},         {"1..2", ""},
      {"1.23.4", ""},        {"1,2,3", ""},         {"--1", ""},         {"1e", ""},
      {"1.2345,6", ""},      {",", ""},             {"e5", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, Parse(c.text)) << "'" << c.text << "'";
}

TEST(NumberConversion, BlockSettingsAndDoubles) {
  // A block with its own settings: point, no grouping (the filters' plain form).
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.wUseDefaults = 0;
  d.chDecimal = '.';
  d.chThousand = 0;
  d.lpszSource = "1234.5";
  ASSERT_TRUE(ToolsParseNumber(&d));
  EXPECT_EQ("1234.5", Text(d.number));
  d.lpszSource = "1,234.5";
  EXPECT_FALSE(ToolsParseNumber(&d));

  // Kind 5 reads into the double of the block.
  ToolsConvInit(&d);
  d.wKind = TCK_DOUBLE;
  d.bFlags &= ~TCF_NUMBER;
  d.lpszSource = "2,5";
  ASSERT_TRUE(ToolsParseNumber(&d));
  double value = d.dblValue;  // a packed field: read it, do not bind to it
  EXPECT_EQ(2.5, value);

  // The formatter reads the double when TCF_NUMBER is clear.
  char out[64];
  ToolsConvInit(&d);
  d.bFlags &= ~TCF_NUMBER;
  d.dblValue = 0.1;
  d.lpszDest = out;
  ASSERT_TRUE(ToolsFormatNumber(&d));
  EXPECT_STREQ("0,1", out);
}

TEST(NumberConversion, PlainForms) {
  struct Case {
    const char* value;
    WORD useDefaults;
    char decimal, thousand;
    WORD leadZero, decimals;
    bool floatForm;
    const char* text;
  };
  const Case cases[] = {
      {"1234.5", 1, 0, 0, 0, 0, false, "1234,5"},        // the settings, every digit
      {"0.25", 1, 0, 0, 0, 0, false, "0,25"},
      {"1234.5", 0, ',', '.', 1, 2, false, "1.234,50"},  // decimals are a minimum
      {"1.2345", 0, ',', '.', 1, 2, false, "1,2345"},    // never cut
      {"0.5", 0, ',', '.', 0, 2, false, ",50"},
      {"1234567", 0, 0, '.', 1, 0, false, "1.234.567"},  // integers: no decimal point
      {"2.5", 0, 0, '.', 1, 0, false, "3"},
      {"-1234.5", 0, ',', '.', 1, 2, true, "-1.234,5"},  // floating form
      {"1234.5", 0, '.', 0, 1, 0, false, "1234.5"},      // plain for the filters
      {"-0.001", 0, '.', 0, 1, 0, false, "-0.001"},
      // Zeros, signs, rounding into a new group, far exponents: the forms a result
      // table shows value after value.
      {"0", 1, 0, 0, 0, 0, false, "0"},
      {"-0.001", 1, 0, 0, 0, 0, false, "-0,001"},
      {"1000000", 1, 0, 0, 0, 0, false, "1000000"},
      {"1E30", 1, 0, 0, 0, 0, false, "1000000000000000000000000000000"},
      {"1.5E-20", 1, 0, 0, 0, 0, false, "0,000000000000000000015"},
      {"0", 0, ',', '.', 0, 2, false, ",00"},
      {"0", 0, ',', '.', 1, 0, false, "0"},
      {"-0.4", 0, 0, '.', 1, 0, false, "0"},
      {"999.5", 0, 0, '.', 1, 0, false, "1.000"},
      {"-123456.789", 0, ',', '.', 1, 4, false, "-123.456,7890"},
      {"1E30", 0, ',', '.', 1, 0, false, "1.000.000.000.000.000.000.000.000.000.000"},
      {"12", 0, ',', ',', 1, 1, false, "12,0"},  // a group sign equal to the point is dropped
  };
  for (const auto& c : cases) {
    ValueConvDesc d;
    ToolsConvInit(&d);
    char out[64];
    d.number = N(c.value);
    d.wUseDefaults = c.useDefaults;
    d.chDecimal = static_cast<BYTE>(c.decimal);
    d.chThousand = static_cast<BYTE>(c.thousand);
    d.wLeadZero = c.leadZero;
    d.wDecimals = c.decimals;
    if (c.floatForm) d.bFlags |= TCF_FLOAT;
    d.lpszDest = out;
    ASSERT_TRUE(ToolsFormatNumber(&d)) << c.value;
    EXPECT_STREQ(c.text, out) << c.value;
  }
  // NULL prints as nothing; a destination too small fails with an empty text.
  ValueConvDesc d;
  ToolsConvInit(&d);
  char out[8] = "x";
  d.lpszDest = out;
  EXPECT_TRUE(ToolsFormatNumber(&d));
  EXPECT_STREQ("", out);
  d.number = N("123456789");
  d.wDestSize = 5;
  EXPECT_FALSE(ToolsFormatNumber(&d));
  EXPECT_STREQ("", out);

  // Rewriting a typed text in place: never beyond the text's own bytes unless the block
  // says how large the buffer is.
  char typed[16] = "1234567";
  ToolsConvInit(&d);
  d.lpszSource = d.lpszDest = typed;
  ASSERT_TRUE(ToolsParseNumber(&d));
  d.wKind = TCK_PICTURE;
  d.lpszPicture = "#,##0";
  EXPECT_FALSE(ToolsFormatNumber(&d));
  EXPECT_STREQ("1234567", typed);
  d.wDestSize = sizeof typed;
  ASSERT_TRUE(ToolsFormatNumber(&d));
  EXPECT_STREQ("1.234.567", typed);
  d.lpszPicture = "0";
  d.wDestSize = 0;
  ASSERT_TRUE(ToolsFormatNumber(&d));  // shorter: fits
  EXPECT_STREQ("1234567", typed);
}

// Edge values of the plain form: signs, zero, 64-bit edges, every scale, rounding edges of
// doubles as the kernel stores them, far exponents, and a fill of random values.
std::vector<DbNumber> PlainEdgeValues() {
  std::vector<DbNumber> values;
  for (const char* t : {"0", "1", "-1", "7", "-7", "10", "100", "1000", "-1000", "999", "1001",
                        "12345", "123456", "1234567", "-1234567", "9223372036854775807",
                        "-9223372036854775808", "18446744073709551616", "0.5", "-0.5", "0.05",
                        "0.001", "-0.001", "25", "25.5", "25.05", "1234.5", "99.99", "0.1",
                        "0.30000000000000004", "142.85714285714286", "-142.85714285714286",
                        "9.999999999999999999999e125", "1e-128", "2.2250738585072014e-100",
                        "1e20", "1e21", "1e22", "1e-7", "1234567890123456789012", "1e125",
                        "-1e125", "1e-125", "32767", "-32768", "4679.571428571428"})
    values.push_back(N(t));
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; ++i) {
    DbNumber n;
    switch (i % 3) {
      case 0: NumFromInt64(static_cast<int64_t>(rng()) >> (rng() % 64), &n); break;
      case 1: NumFromDouble(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 7.0, &n); break;
      default: {
        std::string t = std::to_string(static_cast<int64_t>(rng() % 100000000) - 50000000);
        t.insert(t.size() - std::min<size_t>(t.size() - 1, rng() % 6), ".");
        n = N(t.c_str());
      }
    }
    values.push_back(n);
  }
  return values;
}

// The plain form straight from the bytes gives the text of the working form, for every
// point, grouping, leading zero and minimum of decimals.
TEST(NumberConversion, PlainFormFromTheBytesIsThePlainForm) {
  std::vector<DbNumber> values = PlainEdgeValues();
  for (const DbNumber& n : values) {
    numlib::Decimal v;
    ASSERT_EQ(numlib::Unpack(n, &v), numlib::Status::kOk) << Text(n);
    for (char decimal : {',', '.'})
      for (char thousand : {'\0', '.', ',', ' ', '\''})
        for (bool leadZero : {true, false})
          for (int decimals = 0; decimals <= 4; ++decimals) {
            char out[tools::kCellTextRoom];
            size_t len = tools::FormatPlainBytes(n, decimal, thousand, leadZero, decimals, out, sizeof out);
            std::string plain = tools::FormatPlain(v, decimal, thousand, leadZero, decimals);
            if (thousand == decimal) {
              EXPECT_EQ(len, 0u) << "a group sign equal to the point is the general form's to drop";
              continue;
            }
            if (len == 0) {
              EXPECT_GT(plain.size(), 100u) << Text(n) << " only long texts go the general way";
              continue;
            }
            ASSERT_EQ(std::string(out, len), plain)
                << Text(n) << " point " << decimal << " group " << +thousand << " lead " << leadZero
                << " decimals " << decimals;
          }
  }
  // Bytes that are no number are left to the general form, which refuses them.
  char out[tools::kCellTextRoom];
  for (DbNumber bad : {DbNumber{2, {0xC1, 0x00}}, DbNumber{2, {0xC1, 0x01}}, DbNumber{2, {0x80, 0x02}},
                       DbNumber{13, {0xC1, 0x02}}, DbNumber{1, {0x3E}}, DbNumber{2, {0x3E, 0x66}},
                       DbNumber{2, {0xC1, 0x65}}})
    EXPECT_EQ(tools::FormatPlainBytes(bad, ',', 0, true, 0, out, sizeof out), 0u);
}

// The cells of a result table: what the conversion block gives for the same value, in
// the settings of WIN.INI [intl] as they are read again after a change.
TEST(NumberConversion, CellTextsAreTheBlocksTextsInTheSettingsInForce) {
  std::vector<DbNumber> values = PlainEdgeValues();
  struct Settings {
    const char *decimal, *leadZero;
  };
  for (Settings set : {Settings{nullptr, nullptr}, Settings{".", "0"}, Settings{"'", "1"}}) {
    WriteProfileString("intl", "sDecimal", set.decimal);
    WriteProfileString("intl", "iLzero", set.leadZero);
    ToolsIntlInfo info;
    ToolsGetIntlInfo(&info);
    const tools::CellForms& forms = tools::CellFormsInForce();
    for (const DbNumber& n : values)
      for (int scale = 0; scale <= 3; ++scale) {
        ValueConvDesc d;
        ToolsConvInit(&d);
        char expected[256], out[tools::kCellTextRoom];
        d.number = n;
        d.lpszDest = expected;
        if (scale > 0) d.wUseDefaults = 0, d.chThousand = 0, d.wDecimals = static_cast<WORD>(scale);
        bool formatted = ToolsFormatNumber(&d);
        int len = tools::FormatNumberCell(forms, n, scale, out);
        if (len < 0) {
          EXPECT_GT(std::strlen(expected), 100u) << Text(n) << " only long texts go the general way";
          continue;
        }
        ASSERT_TRUE(formatted) << Text(n);
        ASSERT_EQ(std::string(out, len), expected) << Text(n) << " scale " << scale << " point " << info.sDecimal;
      }
  }
  WriteProfileString("intl", nullptr, nullptr);
  ToolsIntlInfo info;
  ToolsGetIntlInfo(&info);
  DbNumber null{};
  char out[tools::kCellTextRoom];
  EXPECT_EQ(tools::FormatNumberCell(tools::CellFormsInForce(), null, 2, out), 0);
}

TEST(NumberConversion, Pictures) {
  const struct {
    const char* value;
    const char* picture;
    const char* text;
  } cases[] = {
      {"1234.5", "#,##0.00", "1.234,50"},
      {"-1234.5", "#,##0.00", "-1.234,50"},
      {"0", "#,##0.00", "0,00"},
      {"0.5", "#.##", ",5"},
      {"5", "#.##", "5"},
      {"0.5", "0.00", "0,50"},
      {"1234567.891", "#,##0", "1.234.568"},
      {"12.35", "0.0", "12,4"},
      {"-12.35", "0.0", "-12,4"},
      {"-0.001", "0.00", "0,00"},
      {"0.125", "0%", "13%"},
      {"0.125", "0.0%", "12,5%"},
      {"1234.5", "$#,##0.00", "\x80" "1.234,50"},
      {"1234.5", "#,##0.00 \"EUR\"", "1.234,50 EUR"},
      {"-5", "0;(0)", "(5)"},
      {"5", "0;(0)", "5"},
      {"0", "0;(0);\"null\"", "null"},
      {"12345.678", "0.00E+00", "1,23E+04"},
      {"0.00012345", "0.000E-00", "1,235E-04"},
      {"9.999", "0.00E+00", "1,00E+01"},
      {"12345.678", "0.%E_0%", "1,2345678E+4"},
      {"1234", "000000", "001234"},
      {"1234567", "000-0000", "123-4567"},
      {"1e20", "#,##0", "100.000.000.000.000.000.000"},
      {"12345678901234567890.12", "0.00", "12345678901234567890,12"},  // exact, no double
      {"7", "\\#0", "#7"},
      {"0.0000000000000000000001", "0.000000000000000E-000", "1,000000000000000E-022"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, Format(c.value, c.picture)) << c.picture;
  EXPECT_EQ("<fail>", Format("1", "\"open"));
  EXPECT_EQ("<fail>", Format("1", "abc"));
}

TEST(NumberConversion, ParseByPicture) {
  const struct {
    const char* text;
    const char* picture;
    const char* value;
  } cases[] = {
      {"1.234,50", "#,##0.00", "1234.5"},
      {"(5)", "0;(0)", "-5"},
      {"5", "0;(0)", "5"},
      {"13%", "0%", "0.13"},
      {"\x80 1.234,50", "$#,##0.00", "1234.5"},
      {"1.234,50 EUR", "#,##0.00 \"EUR\"", "1234.5"},
      {"1,23E+04", "0.00E+00", "12300"},
      {"1,5E-3", "0.000000000000000E-000", "0.0015"},
      {"42", "#,##0.00", "42"},  // typed without the picture's decoration
      {"123-4567", "000-0000", "1234567"},
      {"1234567", "000-0000", "1234567"},
      {"abc", "#,##0.00", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, Parse(c.text, c.picture)) << c.text;
  // Every formatted value reads back by its picture.
  for (const char* pic : {"#,##0.00", "0.000E+00", "0.0%", "$#,##0.00;($#,##0.00)", "000-0000"}) {
    for (const char* v : {"1234.5", "-77.25", "0.5", "1234567"}) {
      std::string text = Format(v, pic);
      std::string back = Parse(text.c_str(), pic);
      ASSERT_FALSE(back.empty()) << pic << " " << text;
      // Pictures with fewer decimals than the value round it: compare formatted forms.
      EXPECT_EQ(text, Format(back.c_str(), pic)) << pic << " " << v;
    }
  }
}

TEST(NumberConversion, PictureChecksAndDatabasePictures) {
  EXPECT_TRUE(ToolsIsPicture("#,##0.00"));
  EXPECT_FALSE(ToolsIsPicture("ZZ9.99"));
  EXPECT_FALSE(ToolsIsPicture("$"));
  EXPECT_TRUE(ToolsValidatePicture("#,##0.00;(#,##0.00);-"));
  EXPECT_FALSE(ToolsValidatePicture("0;0;0;0"));
  EXPECT_FALSE(ToolsValidatePicture("\"open"));
  EXPECT_FALSE(ToolsValidatePicture("abc"));

  ValueConvDesc d;
  std::memset(&d, 0xCD, sizeof d);  // the callers set only the kind and the picture
  d.wKind = 1;
  d.lpszPicture = "#,##0.00";
  EXPECT_TRUE(ToolsCheckNumberPicture(&d));
  d.lpszPicture = "E+";
  EXPECT_FALSE(ToolsCheckNumberPicture(&d));
  d.lpszPicture = nullptr;
  EXPECT_FALSE(ToolsCheckNumberPicture(&d));

  char pic[32];
  strcpy(pic, "  0.00 ");
  EXPECT_TRUE(ToolsValidateNumPicture(pic));
  EXPECT_STREQ("0.00", pic);

  const struct {
    const char* db;
    const char* library;
  } rewrites[] = {
      {"ZZ,ZZ9.99", "##,##0.00"},
      {"$$$9", "$##0"},
      {"-ZZ9", "##0"},
      {"z9", "#0"},
      {"  #,##0  ", "#,##0"},
      {"#,##0.00", "#,##0.00"},
  };
  for (const auto& r : rewrites) {
    strcpy(pic, r.db);
    ToolsPreparePicture(pic);
    EXPECT_STREQ(r.library, pic) << r.db;
  }
  // Rewritten database pictures format as the library's.
  strcpy(pic, "ZZ,ZZ9.99");
  ToolsPreparePicture(pic);
  EXPECT_EQ("1.234,50", Format("1234.5", pic));
}

TEST(NumberConversion, NumberHelpers) {
  DbNumber a, b, r;
  ToolsNumFromInt(&a, 10);
  ToolsNumFromLong(&b, 4);
  ASSERT_TRUE(ToolsNumDiv(&r, &a, &b));
  EXPECT_EQ("2.5", Text(r));
  ASSERT_TRUE(ToolsNumAdd(&r, &r, &b));
  EXPECT_EQ("6.5", Text(r));
  int i;
  ASSERT_TRUE(ToolsNumToInt(&r, &i));
  EXPECT_EQ(6, i);
  ToolsNumFromInt(&b, 0);
  EXPECT_FALSE(ToolsNumDiv(&r, &a, &b));
  EXPECT_TRUE(ToolsNumIsNull(&r));
  EXPECT_FALSE(ToolsNumToInt(&r, &i));
  EXPECT_LT(ToolsNumCompare(&r, &a), 0);
  ASSERT_TRUE(ToolsNumFromText(&a, "1e12"));
  EXPECT_FALSE(ToolsNumToInt(&a, &i));
  char buf[8];
  EXPECT_EQ(0, ToolsNumToText(&a, buf, 8));  // 13 digits do not fit
  EXPECT_STREQ("", buf);

  char out[40];
  EXPECT_EQ(3, ToolsFormatDouble(0.1, out));
  EXPECT_STREQ("0,1", out);
  ToolsFormatDouble(-1234.5, out);
  EXPECT_STREQ("-1234,5", out);
  ToolsFormatDouble(1e300, out);
  EXPECT_STREQ("1E+300", out);
  ToolsFormatDouble(123456789012.0, out);
  EXPECT_STREQ("123456789012", out);
}

}  // namespace
