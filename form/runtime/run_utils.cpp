// Small routines the designer's dialogs and editing code share: a bit array addressed by a
// 32-bit bit number, a shareable copy of a global block, synthetic mouse clicks, character
// replacement, and a message box whose texts may be string ids.
//
// Bit n of an array is bit n mod 16 of its 16-bit word n / 16 (little-endian words), so
// bit 65536 is bit 0 of the word at byte 8192.
#include <cstdint>
#include <cstring>

#include "form/runtime/frt_services.h"
#include "platform/win/win.h"

namespace {

// The word holding bit n and the bit's mask within it.
BYTE* WordOf(void* array, DWORD n) { return static_cast<BYTE*>(array) + (n / 16) * 2; }
WORD MaskOf(DWORD n) { return static_cast<WORD>(1u << (n % 16)); }
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void WriteWord(BYTE* p, WORD w) {
  p[0] = static_cast<BYTE>(w & 0xFF);
  p[1] = static_cast<BYTE>(w >> 8);
}

// A text argument that is a string id rather than a pointer (no segment in the original).
bool IsTextId(LPCSTR text) { return reinterpret_cast<uintptr_t>(text) <= 0xFFFF; }

void PostButton(HWND window, BOOL left, UINT leftMessage, UINT rightMessage) {
  if (!window || !IsWindow(window)) return;
  UINT message = left ? leftMessage : rightMessage;
  RECT client{};
  GetClientRect(window, &client);
  int x = GetSystemMetrics(SM_CXFRAME) + 1, y = (client.bottom - client.top + 1) / 2;
  PostMessage(window, message, 0, MAKELONG(x, y));
  for (HWND child = window, parent = GetParent(window); parent; child = parent, parent = GetParent(parent))
    PostMessage(parent, WM_PARENTNOTIFY, message,
                MAKELONG(HandleToWord(child), static_cast<WORD>(GetDlgCtrlID(child))));
}

}  // namespace

BOOL FrtBitTest(void* array, DWORD n) { return array && (ReadWord(WordOf(array, n)) & MaskOf(n)) ? 1 : 0; }

void FrtBitSet(void* array, DWORD n) {
  if (array) WriteWord(WordOf(array, n), static_cast<WORD>(ReadWord(WordOf(array, n)) | MaskOf(n)));
}

void FrtBitClear(void* array, DWORD n) {
  if (array) WriteWord(WordOf(array, n), static_cast<WORD>(ReadWord(WordOf(array, n)) & ~MaskOf(n)));
}

void FrtBitToggle(void* array, DWORD n) {
  if (array) WriteWord(WordOf(array, n), static_cast<WORD>(ReadWord(WordOf(array, n)) ^ MaskOf(n)));
}

HGLOBAL FrtCopyGlobal(HGLOBAL block) {
  if (!block) return nullptr;
  DWORD size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, size);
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
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

void FrtPostButtonDown(HWND window, BOOL left) { PostButton(window, left, WM_LBUTTONDOWN, WM_RBUTTONDOWN); }
void FrtPostButtonUp(HWND window, BOOL left) { PostButton(window, left, WM_LBUTTONUP, WM_RBUTTONUP); }

void FrtReplaceChar(LPSTR text, char from, char to) {
  for (char* p = text; p && *p; ++p)
    if (*p == from) *p = to;
}

int FrtMessageBox(HINSTANCE instance, HWND window, LPCSTR text, LPCSTR caption, UINT style) {
  if (!window || !IsWindow(window)) window = GetActiveWindow();
  if (!IsTextId(text) && !IsTextId(caption)) return MessageBox(window, text, caption, style);
  constexpr int kTextSize = 400;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * kTextSize);
  auto* texts = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!texts) {
    if (block) GlobalFree(block);
    return 0;
  }
  if (!instance && window) instance = WordToHandle<HINSTANCE>(GetWindowWord(window, GWW_HINSTANCE));
  auto take = [&](LPCSTR given, char* into) -> LPCSTR {
    if (!IsTextId(given)) return given;
    LoadString(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(given)), into, kTextSize);
    return into;
  };
  LPCSTR shownText = take(text, texts), shownCaption = take(caption, texts + kTextSize);
  int answer = MessageBox(window, shownText, shownCaption, style);
  GlobalUnlock(block);
  GlobalFree(block);
  return answer;
}
