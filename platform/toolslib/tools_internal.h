// Shared inside TOOLSLIB: the settings a conversion runs with, resolved once from the
// block and the international settings, and the picture machinery of numbers and dates.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/numlib/decimal.h"
#include "platform/toolslib/toolslib.h"

namespace tools {

// The library's copy of the international settings (read on first use).
const ToolsIntlInfo& Intl();
// Counts the times the settings were read again (ToolsGetIntlInfo): what was made from
// them is made again when it changes.
unsigned IntlGeneration();
// The German defaults every unset key takes.
void IntlDefaults(ToolsIntlInfo* info);

// What a conversion block asks for, with the settings filled in where it says so.
struct ConvSettings {
  char decimal = ',';
  char thousand = '.';
  bool leadZero = true;
  int dateOrder = 1;  // 0 MDY, 1 DMY, 2 YMD
  bool time24 = true;
  bool timeLeadZero = true;
  // Views into the library's settings or the block's texts: valid during one call.
  std::string_view timeSep = ":";
  std::string_view am, pm;
  std::string_view currency = "\x80";
  std::string_view shortDate = "dd.MM.yyyy", longDate = "dddd, d. MMMM yyyy";
  int dateStyle = 0;
  bool english = false;  // month and day names
};
ConvSettings SettingsOf(const ValueConvDesc& desc);
ConvSettings SettingsOfIntl();

// Writes text into the block's destination; false when it does not fit (dest becomes "").
bool WriteDest(ValueConvDesc* desc, std::string_view text);

// ---- Numbers ----
// Reads a number typed in the given settings (see ToolsParseNumber).
bool ParseUserNumber(std::string_view text, const ConvSettings& s, numlib::Decimal* out);
// Formats by a library number picture; false when the picture is not valid.
bool FormatNumberPicture(const numlib::Decimal& v, std::string_view picture,
                         const ConvSettings& s, std::string* out);
bool ParseNumberPicture(std::string_view text, std::string_view picture, const ConvSettings& s,
                        numlib::Decimal* out);
bool ValidNumberPicture(std::string_view picture);
// Plain form: minDecimals zero-padded decimals, every significant digit kept; with no
// decimal point the value is rounded to an integer.
std::string FormatPlain(const numlib::Decimal& v, char decimal, char thousand, bool leadZero,
                        int minDecimals);
// The same into `out`, which holds at least PlainTextBound(v, minDecimals) bytes; returns
// the length (no terminator written). For callers that format value after value.
size_t FormatPlainTo(const numlib::Decimal& v, char decimal, char thousand, bool leadZero,
                     int minDecimals, char* out);
size_t PlainTextBound(const numlib::Decimal& v, int minDecimals);
// The plain form straight from the bytes, for value after value: the text FormatPlainTo
// gives for the unpacked value, into `out` (room bytes, no terminator), and its length;
// 0 when it leaves the value to FormatPlainTo (no decimal point, damaged bytes, a text
// that may not fit in room).
size_t FormatPlainBytes(const DbNumber& n, char decimal, char thousand, bool leadZero,
                        int minDecimals, char* out, size_t room);

// Measurements: value = inches times 10^scaleDecimals; unit 0 inches, 1 centimetres.
std::string FormatMeasure(int64_t value, int unit, int scaleDecimals, int showDecimals);
bool ParseMeasure(std::string_view text, int unit, int scaleDecimals, int64_t* out);

// ---- Dates ----
std::string ExpandSymbolicPicture(std::string_view picture, const ConvSettings& s);
std::string TimePicture(const ConvSettings& s);
bool FormatDatePicture(const NumDateParts& p, std::string_view picture, const ConvSettings& s,
                       std::string* out);
// A date picture taken apart once, with the names and AM/PM texts of the settings it was
// made in, for formatting value after value: the text FormatDatePicture gives.
class DateForm {
 public:
  DateForm();
  ~DateForm();
  bool Make(std::string_view picture, const ConvSettings& s);  // false: not a valid picture
  // The text's length in out (no terminator), or -1 when it does not fit in room or the
  // picture was not valid.
  int Format(const NumDateParts& parts, char* out, size_t room) const;

 private:
  struct Tokens;
  std::unique_ptr<Tokens> tokens_;
  bool valid_ = false;
  bool english_ = false;
  std::string am_, pm_;
};
bool ParseDatePicture(std::string_view text, std::string_view picture, const ConvSettings& s,
                      NumDateParts* out);
// kind TCK_DATE, TCK_TIME or TCK_DATETIME; orderPicture may be empty.
bool ParseDateFree(std::string_view text, int kind, int dateOrder, std::string_view orderPicture,
                   const ConvSettings& s, NumDateParts* out);
bool ValidDatePicture(std::string_view picture);

// Windows-1252 case mapping.
char UpperChar(char c);
char LowerChar(char c);
bool IsLetter(char c);

}  // namespace tools
