// Small routines the designer's editing code and dialogs share: a shareable copy of a
// global block, simulated clicks on a window, and a message box whose texts may come
// from a string table.
#include <cstring>

#include "form/runtime/frt_services.h"

namespace {

// A text argument that is a string id rather than a pointer.
bool IsStringId(LPCSTR text) { return reinterpret_cast<uintptr_t>(text) <= 0xFFFF; }

void PostButton(HWND window, UINT message) {
  if (!window || !IsWindow(window)) return;
  RECT client{};
  GetClientRect(window, &client);
  LPARAM point = MAKELPARAM(GetSystemMetrics(SM_CXFRAME) + 1, (client.bottom + 1) / 2);
  PostMessage(window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, point);
  // The ancestors hear of it as a window's parents do.
  LPARAM child = MAKELPARAM(HandleToWord(window), GetDlgCtrlID(window));
  for (HWND parent = GetParent(window); parent; parent = GetParent(parent))
    PostMessage(parent, WM_PARENTNOTIFY, message, child);
}

}  // namespace

HGLOBAL FrtCopyGlobal(HGLOBAL block) {
  if (!block) return nullptr;
  DWORD size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size ? size : 1);
  if (!copy) return nullptr;
  const void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (!from || !to) {
    if (from) GlobalUnlock(block);
    if (to) GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return copy;
}

void FrtPostButtonDown(HWND window, BOOL left) { PostButton(window, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN); }

void FrtPostButtonUp(HWND window, BOOL left) { PostButton(window, left ? WM_LBUTTONUP : WM_RBUTTONUP); }

int FrtMessageBox(HINSTANCE instance, HWND window, LPCSTR text, LPCSTR caption, UINT style) {
  if (!window || !IsWindow(window)) window = GetActiveWindow();
  if (!IsStringId(text) && !IsStringId(caption)) return MessageBox(window, text, caption, style);
  constexpr int kTextRoom = 400;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 2 * kTextRoom);
  char* texts = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!texts) {
    if (block) GlobalFree(block);
    return 0;
  }
  if (!instance && window) instance = WordToHandle<HINSTANCE>(GetWindowWord(window, GWW_HINSTANCE));
  auto take = [&](LPCSTR given, char* room) -> LPCSTR {
    if (!given || !IsStringId(given)) return given;
    LoadString(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(given)), room, kTextRoom);
    return room;
  };
  LPCSTR shownText = take(text, texts);
  LPCSTR shownCaption = take(caption, texts + kTextRoom);
  int answer = MessageBox(window, shownText, shownCaption, style);
  GlobalUnlock(block);
  GlobalFree(block);
  return answer;
}
