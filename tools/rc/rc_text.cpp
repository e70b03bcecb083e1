// Name handling of the resource compiler.
#include "tools/rc/rc_text.h"

namespace rc {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace rc
