// Window-layer calls that the common code and the report engine make but that a
// layer may not have built yet. They are declared weak: a missing function is null
// and the caller takes its documented fallback (no box is shown; nothing painted).
#pragma once

#include "platform/win/win_types.h"

extern "C" {
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) __attribute__((weak));
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) __attribute__((weak));
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) __attribute__((weak));
}

// The answer of a message box, or `fallback` when the layer has none.
inline int RpxMessageBoxOr(int fallback, HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return MessageBox ? MessageBox(owner, text, caption, style) : fallback;
}
