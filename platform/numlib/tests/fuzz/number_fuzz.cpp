// libFuzzer target: arbitrary 13-byte DbNumbers through every entry point, and the rest
// of the input as decimal text. A value that is accepted must read back from its text;
// a date decoded from the bytes must be the date decoded in the working form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/numlib/decimal.h"
#include "platform/numlib/numlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DbNumber n{};
  std::memcpy(&n, data, size < sizeof n ? size : sizeof n);
  char buf[NUM_TEXT_MAX];
  int len = NumToText(&n, buf, sizeof buf);
  DbNumber r, one;
  NumFromInt64(1, &one);
  NumAdd(&r, &n, &one);
  NumSub(&r, &one, &n);
  NumMul(&r, &n, &n);
  NumDiv(&r, &one, &n);
  NumMod(&r, &n, &one);
  NumRound(&r, &n, static_cast<int>(size % 40) - 20);
  int64_t i;
  NumToInt64(&n, &i);
  NumToDouble(&n);
  NumDateParts parts;
  bool decoded = NumDecodeDate(&n, &parts);
  int y, mo, d, h, mi, s, us;
  if (decoded != numlib::DecodeDateBySteps(n, &y, &mo, &d, &h, &mi, &s, &us) ||
      (decoded && (parts.year != y || parts.month != mo || parts.day != d || parts.hour != h ||
                   parts.minute != mi || parts.second != s || static_cast<int>(parts.microsecond) != us)))
    std::abort();
  if (NumIsValid(&n) && n.len) {
    DbNumber back;
    if (len <= 0 || !NumFromText(buf, &back) || NumCompare(&back, &n) != 0) std::abort();
  }
  if (size > sizeof n) {
    std::string text(reinterpret_cast<const char*>(data) + sizeof n, size - sizeof n);
    DbNumber t;
    if (NumFromText(text.c_str(), &t)) {
      len = NumToText(&t, buf, sizeof buf);
      DbNumber back;
      if (len <= 0 || !NumFromText(buf, &back) || std::memcmp(&back, &t, sizeof t) != 0) std::abort();
    }
  }
  return 0;
}
