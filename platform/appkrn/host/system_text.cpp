#include "platform/appkrn/host/system_text.h"

#include "platform/win/win_cp1252.h"
#include "platform/win/win_kernel.h"

namespace appkrn {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();)
    if (!win::cp1252::DecodeUtf8(text, i)) return false;
  return true;
}

bool SystemTextFromUtf8(const std::string& utf8, std::string& out) {
  out = win::AnsiFromUtf8(utf8);
  return win::Utf8FromAnsi(out) == utf8;
}

}  // namespace appkrn
