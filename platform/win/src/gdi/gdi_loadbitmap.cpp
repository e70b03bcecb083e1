// LoadBitmap: bitmaps from a module's resources (a .bmp file's DIB without its
// file header) and the system's own bitmaps for a NULL instance, drawn here in
// the Windows 3.x look: light grey face, white and grey bevel, black glyph.
#include <algorithm>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_resource.h"

namespace win::gdi {

// Declared by hand here and again in gdi_metafile.cpp, so a change to its parameters must be made
// in each place.
HBITMAP DibToBitmap(const uint8_t* dib, size_t size, bool keepMono);

// Draws a system bitmap into a new 24-bit bitmap.
static HBITMAP SystemBitmap(int id) {
  // Odd sizes give the arrows a true centre pixel: 17 / 2 is 8, with eight pixels on either side.
  int w = 17, h = 17;
  if (id == OBM_CHECK) w = h = 14;
  if (id == OBM_COMBO) w = 17, h = 17;
  HBITMAP bm = NewBitmap(w, h, false);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
  RECT all{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)};
  if (id == OBM_CHECK) {
    // A check mark on the face colour.
    FillRect(dc, &all, face);
    // The first three points run along the upper edge of the stroke, and the last three return
    // along the same path two pixels lower.
    static const POINT mark[] = {{2, 6}, {5, 9}, {11, 3}, {11, 5}, {5, 11}, {2, 8}};
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, mark, 6);
  } else {
    FillRect(dc, &all, face);
    FrameRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HPEN white = reinterpret_cast<HPEN>(GetStockObject(WHITE_PEN));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    SelectObject(dc, white);
    // LineTo leaves out its end point, so with w = 17 the white top edge stops at x = 15 and the
    // black frame at x = 16 survives.
    MoveTo(dc, 1, h - 2);
    LineTo(dc, 1, 1);
    LineTo(dc, w - 1, 1);
    SelectObject(dc, grey);
    // Grey comes after white and starts on the same pixel (1, 15), so the two corners where the
    // lines meet end up grey.
    MoveTo(dc, 1, h - 2);
    LineTo(dc, w - 2, h - 2);
    LineTo(dc, w - 2, 0);
    // Selecting the black pen also takes the grey one out of the DC, which must happen before it
    // is deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(grey);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    int cx = w / 2, cy = h / 2;
    POINT tri[3];
    switch (id) {
      case OBM_UPARROW: tri[0] = {static_cast<SHORT>(cx), static_cast<SHORT>(cy - 3)}, tri[1] = {static_cast<SHORT>(cx - 4), static_cast<SHORT>(cy + 1)}, tri[2] = {static_cast<SHORT>(cx + 4), static_cast<SHORT>(cy + 1)}; break;
      case OBM_LFARROW: tri[0] = {static_cast<SHORT>(cx - 3), static_cast<SHORT>(cy)}, tri[1] = {static_cast<SHORT>(cx + 1), static_cast<SHORT>(cy - 4)}, tri[2] = {static_cast<SHORT>(cx + 1), static_cast<SHORT>(cy + 4)}; break;
      case OBM_RGARROW: tri[0] = {static_cast<SHORT>(cx + 3), static_cast<SHORT>(cy)}, tri[1] = {static_cast<SHORT>(cx - 1), static_cast<SHORT>(cy - 4)}, tri[2] = {static_cast<SHORT>(cx - 1), static_cast<SHORT>(cy + 4)}; break;
      // Serves both OBM_DNARROW and OBM_COMBO: around the centre (8, 8) the tip is (8, 11) and the
      // base runs from (4, 7) to (12, 7).
      default: tri[0] = {static_cast<SHORT>(cx), static_cast<SHORT>(cy + 3)}, tri[1] = {static_cast<SHORT>(cx - 4), static_cast<SHORT>(cy - 1)}, tri[2] = {static_cast<SHORT>(cx + 4), static_cast<SHORT>(cy - 1)}; break;
    }
    Polygon(dc, tri, 3);
    if (id == OBM_COMBO) {
      // Right and bottom are exclusive, so this is a single row at y = 13 from x = 4 to 12, as
      // wide as the arrow's base.
      RECT bar{static_cast<SHORT>(cx - 4), static_cast<SHORT>(cy + 5), static_cast<SHORT>(cx + 5), static_cast<SHORT>(cy + 6)};
      FillRect(dc, &bar, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // The new bitmap has to leave the DC before it is returned, because a bitmap can be selected
  // into one DC at a time. The caller owns it from here.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(face);
  return bm;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
  if (!instance) {
    // System bitmaps are known by number, so a string name has no match. For a number, the pointer
    // value itself is the id.
    if (!IS_INTRESOURCE(name)) return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    switch (id) {
      case OBM_UPARROW:
      case OBM_DNARROW:
      case OBM_LFARROW:
      case OBM_RGARROW:
      case OBM_COMBO:
      case OBM_CHECK: return SystemBitmap(id);
      // Unknown ids stop here, which keeps them out of the default arrow in SystemBitmap.
      default: return nullptr;
    }
  }
  HRSRC res = FindResource(instance, name, RT_BITMAP);
  if (!res) return nullptr;
  HGLOBAL mem = LoadResource(instance, res);
  auto* bytes = static_cast<const uint8_t*>(LockResource(mem));
  DWORD size = SizeofResource(instance, res);
  // The conversion has to finish before the unlock below, since bytes points into the locked
  // resource.
  HBITMAP bm = bytes ? DibToBitmap(bytes, size, true) : nullptr;
  if (bytes) UnlockResource(mem);
  if (mem) FreeResource(mem);
  return bm;
}
