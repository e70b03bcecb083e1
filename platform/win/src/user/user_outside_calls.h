// Calls USER makes into GDI and the menus. They are declared weak so that USER links
// and runs in a library built without them: a missing function is null and the caller
// takes its fallback (no erasing, validation without a DC, bitmaps on the clipboard not
// freed, no class menu). Only USER's own sources include this header.
#pragma once

#include "platform/win/win_types.h"

extern "C" {
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) __attribute__((weak));
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) __attribute__((weak));
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) __attribute__((weak));
int GetClipBox(HDC hdc, RECT* rect) __attribute__((weak));
HBRUSH CreateSolidBrush(COLORREF color) __attribute__((weak));
BOOL DeleteObject(HGDIOBJ object) __attribute__((weak));
int GetRgnBox(HRGN rgn, RECT* rect) __attribute__((weak));
COLORREF SetBkColor(HDC hdc, COLORREF color) __attribute__((weak));
COLORREF SetTextColor(HDC hdc, COLORREF color) __attribute__((weak));
BOOL DeleteMetaFile(HMETAFILE mf) __attribute__((weak));
HMENU LoadMenu(HINSTANCE instance, LPCSTR name) __attribute__((weak));
BOOL DestroyMenu(HMENU menu) __attribute__((weak));
}

// GDI's own and class DCs (CS_OWNDC, CS_CLASSDC) go with their window and class.
namespace win::gdi {
void FreeOwnWindowDc(HWND hwnd) __attribute__((weak));
void FreeClassDc(ATOM atom, HINSTANCE module) __attribute__((weak));
}  // namespace win::gdi
