// Message boxes from a module's string table, with one argument merged into the text.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_types.h"

namespace tools {

std::string MergeArgument(const char* format, LPARAM arg) {
  std::string out;
  bool used = false;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    // One conversion: flags, width, precision, a length letter, the type.
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0", *q)) ++q;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q == '.') {
      ++q;
      while (*q >= '0' && *q <= '9') ++q;
    }
    bool isLong = false;  // a length letter: the number is 32-bit either way
    if (*q == 'l' || *q == 'h') {
      isLong = true;
      ++q;
    }
    char type = *q;
    if (!type || !std::strchr("sdiuxXc", type) || used) {
      // Not a conversion this text can fill (or a second one): shown as written.
      out.append(p, q - p + (type ? 1 : 0));
      if (!type) break;
      p = q;
      continue;
    }
    std::string spec(p, q - p);
    if (isLong) spec.pop_back();
    char buf[512];
    if (type == 's') {
      const char* s = reinterpret_cast<const char*>(arg);
      snprintf(buf, sizeof buf, (spec + "s").c_str(), s ? s : "");
    } else if (type == 'c') {
      snprintf(buf, sizeof buf, (spec + "c").c_str(), static_cast<int>(arg));
    } else if (type == 'u' || type == 'x' || type == 'X') {
      unsigned long v = static_cast<DWORD>(arg);
      snprintf(buf, sizeof buf, (spec + "l" + type).c_str(), v);
    } else {
      long v = static_cast<LONG>(arg);
      snprintf(buf, sizeof buf, (spec + "l" + type).c_str(), v);
    }
    out += buf;
    used = true;
    p = q;
  }
  return out;
}

}  // namespace tools

extern "C" {

int ToolsMessageBox(HINSTANCE module, HWND owner, UINT textId, UINT captionId, LPARAM arg,
                    UINT style) {
  char format[512], caption[256];
  LoadString(module, textId, format, sizeof format);
  caption[0] = 0;
  if (captionId) LoadString(module, captionId, caption, sizeof caption);
  std::string text = tools::MergeArgument(format, arg);
  return MessageBox(owner, text.c_str(), caption, style);
}

}  // extern "C"
