#include "platform/appkrn/host/system_text.h"

#include "platform/win/win_kernel.h"

namespace appkrn {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (more == 9 || (more && c < 0xC2) || i + more >= text.size()) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += more + 1;
  }
  return true;
}

bool SystemTextFromUtf8(const std::string& utf8, std::string& out) {
  out = win::AnsiFromUtf8(utf8);
  return win::Utf8FromAnsi(out) == utf8;
}

}  // namespace appkrn
