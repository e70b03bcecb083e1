// Feeds arbitrary bytes to the scripted-run reader as a script file: every line is read,
// converted and split into words (quotes, answer blocks, comments) or fails with its
// line number. The program's own lines are taken as passed without acting, so that no
// input, file or window is touched.
#include <cstdlib>
#include <string>

#include "platform/win/script_runner.h"
#include "platform/win/win.h"

namespace {

HWND g_frame = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FuzzScriptFrame";
  RegisterClass(&wc);
  g_frame = CreateWindow("FuzzScriptFrame", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  return g_frame ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  win::script::Host host;
  host.mainWindow = [] { return g_frame; };
  host.step = [](win::script::Run&, const std::vector<std::string>& words, bool* passed, std::string&) {
    if (words.empty()) std::abort();  // blank lines and comments never reach a step
    *passed = true;
    return true;
  };
  std::string failure;
  int result = win::script::RunText(host, std::string(reinterpret_cast<const char*>(data), size), ".", failure);
  if ((result == 0) != failure.empty() || (!failure.empty() && !win::IsUtf8(failure))) std::abort();
  return 0;
}
