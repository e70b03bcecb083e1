// Feeds arbitrary bytes to a table control as text on the clipboard, as a paste from
// another program brings it: tab-separated lines become new rows (cut to each column's
// data width) or the paste is refused whole; the table is painted with them and its
// rows copied again.
#include <cstdlib>
#include <cstring>

#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_table.h"

namespace {

HWND g_parent = nullptr;

HWND NewTable() {
  HWND table = orvek_fuzz::NewTable(g_parent, {20, 5, 60}, 500);
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FuzzPasteParent";
  RegisterClass(&wc);
  g_parent = CreateWindow("FuzzPasteParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320, 140,
                         nullptr, nullptr, nullptr, nullptr);
  return g_parent ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The clipboard's block as another program leaves it: its exact size, NUL or not.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(size ? size : 1));
  if (!text) return 0;
  std::memcpy(GlobalLock(text), data, size);
  GlobalUnlock(text);
  if (!OpenClipboard(g_parent)) std::abort();
  EmptyClipboard();
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  HWND table = NewTable();
  WORD changed = 0;
  if (TBLDOPASTE(table, nullptr, &changed) && changed == 0) std::abort();
  UpdateWindow(table);
  // The rows copied again, and the copy's text rendered as another program asks for it.
  HGLOBAL cache = TBLDOCOPYALL(table, nullptr, nullptr);
  OpenClipboard(g_parent);
  if (cache) TBLDORENDERFORMAT(table, cache, CF_TEXT);
  EmptyClipboard();
  CloseClipboard();
  if (cache) GlobalFree(cache);
  DestroyWindow(table);
  win::automation::RunUntilIdle();
  return 0;
}
