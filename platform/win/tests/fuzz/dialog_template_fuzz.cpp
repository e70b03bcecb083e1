// libFuzzer target: any bytes as a dialog template (parsed with its size, then made
// into a dialog and destroyed when it parses).
#include <cstdint>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/win.h"

static BOOL CALLBACK FuzzDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  win::dlg::DialogTemplate t;
  if (!win::dlg::ParseDialogTemplate(data, size, &t)) return 0;
  if (t.items.size() > 32) return 0;
  // Keep the window small: sizes come from the input.
  t.cx %= 400;
  t.cy %= 300;
  HWND dlg = win::dlg::CreateFromTemplate(nullptr, t, nullptr, FuzzDialogProc, 0, "fuzz", false);
  if (dlg) DestroyWindow(dlg);
  return 0;
}
