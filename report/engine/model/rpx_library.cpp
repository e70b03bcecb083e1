// The library's own values, shared by every engine window: its module, whether the
// system is double-byte, the number constants of a run, the names of the built-in
// report functions and a scratch block. The window's library start fills them and
// its exit frees the scratch block; between the two they do not change.
#include <cassert>

#include "platform/toolslib/toolslib.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"

namespace {

struct LibraryValues {
  HINSTANCE module = nullptr;
  BOOL doubleByte = FALSE;
  DbNumber zero{};
  DbNumber null{};
  char functionNames[26][19] = {};
  HGLOBAL scratch = nullptr;
  void* scratchPointer = nullptr;
};

LibraryValues& Lib() {
  static LibraryValues lib;
  return lib;
}

const WORD kFunctionStrings[24] = {288, 290, 298, 299, 292, 294, 300, 289, 291, 293, 295, 297,
                                   296, 301, 304, 302, 303, 305, 306, 307, 308, 309, 310, 311};

}  // namespace

void RpxStartLibraryValues(HINSTANCE module) {
  LibraryValues& lib = Lib();
  lib.doubleByte = ToolsIsDbcsSystem();
  lib.module = module;
  ToolsNumFromInt(&lib.zero, 0);
  ToolsNumSetNull(&lib.null);
  for (int i = 0; i < 24; ++i)
    if (!LoadString(module, kFunctionStrings[i], lib.functionNames[i + 1], 19)) lib.functionNames[i + 1][0] = 0;
  lib.scratch = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 65000);
  lib.scratchPointer = lib.scratch ? GlobalLock(lib.scratch) : nullptr;
}

void RpxFreeLibraryValues() {
  LibraryValues& lib = Lib();
  if (lib.scratch) {
    GlobalUnlock(lib.scratch);
    GlobalFree(lib.scratch);
  }
  lib.scratch = nullptr;
  lib.scratchPointer = nullptr;
}

HINSTANCE RpxEngineModule() { return Lib().module; }
BOOL RpxIsDoubleByte() { return Lib().doubleByte; }
const DbNumber* RpxNumberZero() { return &Lib().zero; }
const DbNumber* RpxNumberNull() { return &Lib().null; }
const char* RpxLineEnd() { return "\r\n"; }
const char* RpxFunctionName(int slot) { return (slot >= 1 && slot <= 24) ? Lib().functionNames[slot] : ""; }
void* RpxScratchBlock() { return Lib().scratchPointer; }

ReportInstance* RpxInstanceOf(HWND hwnd) {
  return hwnd ? reinterpret_cast<ReportInstance*>(GetWindowLongPtr(hwnd, 0)) : nullptr;
}

// Every instance is made by the engine window's WM_CREATE, which gives it its window
// first; the model's messages to itself therefore always go through that window.
LRESULT RpxSendSelf(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam) {
  assert(inst->engineWindow);
  return SendMessage(inst->engineWindow, message, wParam, lParam);
}
