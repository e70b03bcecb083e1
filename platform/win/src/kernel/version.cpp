// The small KERNEL calls: version and mode answers, tasks, error modes, diagnostics.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/src/kernel/kernel_internal.h"

namespace win::detail {

void OutputDebugText(std::string_view text) {
  static const bool on = [] {
    const char* v = std::getenv("ORVEK_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  if (!on) return;
  std::string line = Utf8FromAnsi(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace win::detail

extern "C" {

DWORD GetVersion() { return 0x0A03; }

DWORD GetWinFlags() { return WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87; }

// One task: the process.
HTASK GetCurrentTask() { return WordToHandle<HTASK>(1); }

// With one thread and messages dispatched by the caller's own loop there is nobody to
// yield to.
void Yield() {}

void FatalAppExit(UINT action, LPCSTR message) {
  std::string text = win::Utf8FromAnsi(message ? message : "");
  std::fprintf(stderr, "Fatal application exit: %s\n", text.c_str());
  std::fflush(stderr);
  _exit(3);
}

void OutputDebugString(LPCSTR text) { win::detail::OutputDebugText(text ? text : ""); }

UINT SetErrorMode(UINT mode) {
  static UINT current = 0;
  UINT previous = current;
  current = mode;
  return previous;
}

}  // extern "C"
