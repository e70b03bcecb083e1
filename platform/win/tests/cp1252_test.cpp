// The one Windows-1252 codec: every byte survives UTF-8 and back, the undefined bytes
// are their C1 controls at every boundary, and bad UTF-8 costs one '?' per bad byte.
#include "platform/win/win_cp1252.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/win_kernel.h"

namespace {

using win::cp1252::FromUnicode;
using win::cp1252::FromUtf8;
using win::cp1252::ToUnicode;
using win::cp1252::ToUtf8;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = ToUtf8(all);
  EXPECT_EQ(FromUtf8(utf8), all);
  EXPECT_EQ(win::Utf8FromAnsi(all), utf8);  // the kernel's edge calls are the same codec
  EXPECT_EQ(win::AnsiFromUtf8(utf8), all);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(FromUnicode(ToUnicode(static_cast<unsigned char>(b))), b) << b;
}

TEST(Cp1252, UndefinedBytesAreTheirC1Controls) {
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(ToUnicode(b), static_cast<char32_t>(b));
    std::string utf8 = ToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(utf8, std::string({'\xC2', static_cast<char>(b)}));
  }
  // Defined bytes of the same row are their own characters, not controls.
  EXPECT_EQ(ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(ToUnicode(0x9F), U'\u0178');
  EXPECT_FALSE(FromUnicode(0x0080));  // the C1 control of a defined byte has no form
  EXPECT_FALSE(FromUnicode(0xFFFD));
}

TEST(Cp1252, BadUtf8BecomesOneReplacementPerBadByte) {
  struct Case {
    const char* utf8;
    const char* ansi;
  } cases[] = {
      {"\xC3\xA4\xE2\x82\xAC", "\xE4\x80"},
      {"\xE6\x97\xA5", "?"},                // no Windows-1252 form
      {"\xF0\x9F\x98\x80", "?"},            // beyond the BMP
      {"\xC3", "?"},                        // cut short
      {"\xE2\x82", "??"},                   // cut short, each byte counted
      {"\xC0\xAF", "??"},                   // overlong
      {"\xED\xA0\x80", "???"},              // a surrogate
      {"\x80x", "?x"},                      // a stray continuation byte
      {"a\xFF" "b", "a?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.ansi) << c.utf8;
  EXPECT_EQ(FromUtf8("\xE6\x97\xA5", '_'), "_");
}

}  // namespace
