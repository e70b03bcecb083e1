// What the control library's sources share: class registration and drawing helpers.
#pragma once

#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"

namespace ctrl {

// RECT keeps 16-bit fields; this builds one from int arithmetic.
inline RECT Rect(int l, int t, int r, int b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

HINSTANCE LibraryInstance();
// Registers a global class of the library with the arrow cursor.
bool RegisterOwn(const char* name, WNDPROC proc, int extra, UINT style, HBRUSH brush = nullptr);
// WM_SETFONT or WM_GETFONT of a control that draws with `font`: WM_SETFONT keeps the font
// and redraws the control when its lParam asks; WM_GETFONT answers the font.
LRESULT ControlFontMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam);
bool IsClassName(LPCSTR given, const char* name);
bool RegisterClasses();
void UnregisterClasses();
bool RegisterPicList();
bool RegisterLinkCtl();
bool RegisterToolbox();
bool RegisterPictureWindow();
bool RegisterRuler();

// Draws a bitmap at (x, y) as it is.
void DrawBitmapAt(HDC hdc, HBITMAP bitmap, int x, int y);
// Draws a bitmap with every pixel of colour `key` shown as `face`; greyed when disabled.
void DrawBitmapKeyed(HDC hdc, HBITMAP bitmap, int x, int y, COLORREF key, COLORREF face,
                     bool disabled);
// Draws a bitmap through a mask: white mask pixels leave the background as it is.
void DrawBitmapMasked(HDC hdc, HBITMAP bitmap, HBITMAP mask, int x, int y);
// The bytes of a packed DIB before its bits.
size_t DibHeaderAndColors(const BITMAPINFOHEADER* h);

}  // namespace ctrl
