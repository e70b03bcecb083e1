// The clipboard as a row source: a hidden window that took the transfer block off the
// clipboard when it was made and hands out copies of it, so that the rows can be read
// as from any window that serves them. The rows themselves stay with the window that
// put them on the clipboard; it serves the fetches.
#include <cstring>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"

namespace {

const char kClass[] = "Orvek:ClipboardSource";

HGLOBAL Copy(HGLOBAL block) {
  DWORD size = block ? GlobalSize(block) : 0;
  if (!size) return nullptr;
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!out) return nullptr;
  memcpy(GlobalLock(out), GlobalLock(block), size);
  GlobalUnlock(block);
  GlobalUnlock(out);
  return out;
}

LRESULT CALLBACK ClipboardSourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtr(hwnd, 0));
  switch (msg) {
    case DFFM_OPENSOURCE:
      return reinterpret_cast<LRESULT>(Copy(block));
    case WM_DESTROY:
      if (block) GlobalFree(block);
      SetWindowLongPtr(hwnd, 0, 0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterOnce() {
  WNDCLASS have;
  if (GetClassInfo(appkrn::KernelInstance(), kClass, &have)) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = ClipboardSourceProc;
  wc.hInstance = appkrn::KernelInstance();
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

}  // namespace

extern "C" {

HWND CBSCREATEOBJECT() {
  if (!RegisterOnce()) return nullptr;
  HWND object = CreateWindow(kClass, "", WS_POPUP, 0, 0, 0, 0, appkrn::K().frame, nullptr,
                             appkrn::KernelInstance(), nullptr);
  if (!object) return nullptr;
  HGLOBAL taken = nullptr;
  if (OpenClipboard(object)) {
    // Delayed rendering: asking for the data has its owner build the block now.
    auto data = static_cast<HGLOBAL>(GetClipboardData(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)));
    if (data && GlobalSize(data) >= ZttBlockSize(0)) taken = Copy(data);
    CloseClipboard();
  }
  if (!taken) {
    DestroyWindow(object);
    return nullptr;
  }
  SetWindowLongPtr(object, 0, reinterpret_cast<LONG_PTR>(taken));
  return object;
}

void CBSDESTROYOBJECT(HWND object) {
  if (!object || !IsWindow(object)) return;
  char name[32] = {};
  GetClassName(object, name, sizeof name);
  if (strcmp(name, kClass) == 0) DestroyWindow(object);
}

}  // extern "C"
