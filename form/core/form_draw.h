// Drawing routines of the form's buttons and frames: borders, three-dimensional button
// faces, masked bitmaps and bitmap copies, in the system's button colours.
#pragma once

#include "platform/win/win.h"

// A border `width` borders wide inside the rectangle, in COLOR_WINDOWFRAME.
void FormDrawBorder(HDC dc, const RECT* rect, int width);
// A border of width 1, then a pressed face (shadow at left and top) or a raised one
// (white at left and top, shadow at right and bottom, two borders wide), the inside in
// COLOR_BTNFACE; flat when the shadow colour is white.
void FormDrawButtonFace(HDC dc, const RECT* rect, BOOL pressed);
// The monochrome source painted through the brush (0: COLOR_WINDOWTEXT) where it is black
// (`mode` nonzero) or white.
void FormBltMasked(HDC dc, HBRUSH brush, HDC source, int x, int y, int width, int height, int sourceX, int sourceY,
                   BOOL mode);
// A copy of the bitmap, 0 on failure.
HBITMAP FormCopyBitmap(HBITMAP bitmap);
// A mask, white where the bitmap has the transparent colour (`color`, or the pixel at
// x, y when `fromPixel`) and black elsewhere; those pixels of the bitmap turn black.
// 0 on failure.
HBITMAP FormMakeMaskBitmap(HDC dc, HBITMAP bitmap, COLORREF color, int x, int y, BOOL fromPixel);
// The bitmap's embossed, disabled look: on COLOR_BTNFACE, whatever differs from its
// top-left pixel in COLOR_BTNSHADOW, with a COLOR_BTNHIGHLIGHT copy one pixel lower and
// further right. 0 on failure.
HBITMAP FormMakeDisabledBitmap(HBITMAP bitmap);
// A 16-colour bitmap of the form module's resources with its background (the palette
// entry of its first pixel) in `color`; 0 for a missing or other resource.
HBITMAP FormLoadBitmapWithColor(COLORREF color, LPCSTR name);
// A bitmap made from the resource drawn again with that palette entry in `color`.
// Answers 0.
int FormSetBitmapColor(COLORREF color, HBITMAP bitmap, LPCSTR name);
// A button of the module `instance`'s bitmap `name`, centred in the rectangle: a raised
// (state 0) or pressed (1, the picture one border lower and further right) face, none for
// 2 and up; the picture in COLOR_BTNTEXT, or COLOR_BTNSHADOW when disabled and the system
// has a gray to show it in. `dc` 0: the window's.
void FormDrawBitmapButton(HWND window, HDC dc, const RECT* rect, HINSTANCE instance, LPCSTR name, int state,
                          BOOL enabled);
