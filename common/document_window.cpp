#include "common/document_window.h"

#include <cstring>

void DocSetTitle(HWND window, const char* prefix, LPCSTR name) {
  char title[300];
  lstrcpyn(title, prefix ? prefix : "", sizeof title);
  size_t n = std::strlen(title);
  lstrcpyn(title + n, name ? name : "", static_cast<int>(sizeof title - n));
  SetWindowText(window, title);
}

void DocCopyText(HGLOBAL text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (const char* p = text ? static_cast<const char*>(GlobalLock(text)) : nullptr) {
    lstrcpyn(buffer, p, size);
    GlobalUnlock(text);
  }
}
