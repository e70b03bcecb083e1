// Drawing routines of the form's buttons and frames (see form_draw.h). Every DC, brush
// and bitmap made here is released before returning, but the bitmaps handed back.
#include "form/core/form_draw.h"

#include <cstring>
#include <vector>

#include "form/core/form_module.h"

namespace {

// Raster codes combining brush, source and destination. The first puts the brush where the source
// is black and keeps the destination where it is white; the second does the reverse.
constexpr DWORD kPaintWhereBlack = 0xB8074AL, kPaintWhereWhite = 0xE20746L;

// Paints with whatever brush is selected in the DC, so the caller selects one first, as Fill does.
void Strip(HDC dc, int x, int y, int w, int h) { PatBlt(dc, x, y, w, h, PATCOPY); }

// Puts the old brush back, so that the caller may delete its own right afterwards.
void Fill(HDC dc, HBRUSH brush, int x, int y, int w, int h) {
  HGDIOBJ old = SelectObject(dc, brush);
  Strip(dc, x, y, w, h);
  SelectObject(dc, old);
}

// A 16-colour DIB resource of the module, copied: header, 16 palette entries, bits. Empty
// for a missing resource, another depth or one too short for its picture.
std::vector<BYTE> SixteenColourDib(LPCSTR name) {
  HRSRC resource = formModule.instance ? FindResource(formModule.instance, name, RT_BITMAP) : nullptr;
  HGLOBAL memory = resource ? LoadResource(formModule.instance, resource) : nullptr;
  auto* bytes = memory ? static_cast<const BYTE*>(LockResource(memory)) : nullptr;
  std::vector<BYTE> dib;
  if (bytes) {
    DWORD size = SizeofResource(formModule.instance, resource);
    BITMAPINFOHEADER header{};
    // A resource shorter than a header leaves the header zero, and the size test below then
    // refuses it.
    if (size >= sizeof header) std::memcpy(&header, bytes, sizeof header);
    // A count of 0 means the full palette of the depth, here 16.
    DWORD colours = header.biClrUsed ? header.biClrUsed : 16;
    // Rows are padded to 32 bits: a width of 20 takes 80 bits, so 3 double words or 12 bytes.
    DWORD row = ((static_cast<DWORD>(header.biWidth) * 4 + 31) / 32) * 4;
    // A negative height marks a picture stored top row first; its size is the absolute value.
    DWORD height = header.biHeight < 0 ? static_cast<DWORD>(-header.biHeight) : static_cast<DWORD>(header.biHeight);
    // A 16 by 16 picture needs 40 + 64 + 8 * 16 = 232 bytes.
    DWORD needed = header.biSize + colours * sizeof(RGBQUAD) + row * height;
    // The other routines find the bits at a fixed offset, header plus 16 entries, so anything but
    // a plain uncompressed 16-colour layout has to be refused here.
    if (header.biSize == sizeof header && header.biBitCount == 4 && colours == 16 && header.biWidth > 0 &&
        height > 0 && header.biCompression == 0 && size >= needed)
      dib.assign(bytes, bytes + needed);
    UnlockResource(memory);
  }
  if (memory) FreeResource(memory);
  return dib;
}

// The palette entry of the DIB's first pixel (the high nibble of its first bits byte).
RGBQUAD& BackgroundEntry(std::vector<BYTE>& dib) {
  auto* colours = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof(BITMAPINFOHEADER));
  // Needs a non-empty DIB. A first bits byte of 0x70 names entry 7. The first stored pixel is the
  // bottom left one unless the height is negative. The reference points into the vector and holds
  // only while that is not resized.
  return colours[dib[sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD)] >> 4];
}

// Set part by part because COLORREF and RGBQUAD keep red and blue in opposite order.
void SetEntry(RGBQUAD& entry, COLORREF color) {
  entry.rgbRed = GetRValue(color);
  entry.rgbGreen = GetGValue(color);
  entry.rgbBlue = GetBValue(color);
  entry.rgbReserved = 0;
}

}  // namespace

// Draws the frame inside the rectangle, with `width` counted in system border units rather than
// pixels.
void FormDrawBorder(HDC dc, const RECT* r, int width) {
  int cx = width * GetSystemMetrics(SM_CXBORDER), cy = width * GetSystemMetrics(SM_CYBORDER);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  int w = r->right - r->left, h = r->bottom - r->top;
  Fill(dc, frame, r->left, r->top, cx, h);
  Fill(dc, frame, r->right - cx, r->top, cx, h);
  Fill(dc, frame, r->left, r->top, w, cy);
  Fill(dc, frame, r->left, r->bottom - cy, w, cy);
  DeleteObject(frame);
}

void FormDrawButtonFace(HDC dc, const RECT* rect, BOOL pressed) {
  FormDrawBorder(dc, rect, 1);
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  // The face lies inside the one-unit border just drawn.
  RECT r{static_cast<SHORT>(rect->left + bx), static_cast<SHORT>(rect->top + by), static_cast<SHORT>(rect->right - bx),
         static_cast<SHORT>(rect->bottom - by)};
  int w = r.right - r.left, h = r.bottom - r.top;
  COLORREF faceColor = GetSysColor(COLOR_BTNFACE), shadowColor = GetSysColor(COLOR_BTNSHADOW);
  HBRUSH face = CreateSolidBrush(faceColor);
  Fill(dc, face, r.left, r.top, w, h);
  DeleteObject(face);
  if (shadowColor == RGB(255, 255, 255)) return;  // no shadow to draw with: flat
  HBRUSH shadow = CreateSolidBrush(shadowColor);
  // A pressed button gets a single shadow line at the left and top. A raised one gets double
  // edges, white at left and top, shadow at right and bottom.
  if (pressed) {
    Fill(dc, shadow, r.left, r.top, bx, h);
    Fill(dc, shadow, r.left, r.top, w, by);
  } else {
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    Fill(dc, white, r.left, r.top, 2 * bx, h);
    Fill(dc, white, r.left, r.top, w, 2 * by);
    // Drawn after the white edges, so the shadow wins in the two corners where they overlap.
    Fill(dc, shadow, r.right - 2 * bx, r.top, 2 * bx, h);
    Fill(dc, shadow, r.left, r.bottom - 2 * by, w, 2 * by);
  }
  DeleteObject(shadow);
}

// Paints `brush` through the source used as a mask: where it is black if `mode` is set, else where
// it is white. Without a brush the window text colour is used. The caller's brush is never deleted
// here.
void FormBltMasked(HDC dc, HBRUSH brush, HDC source, int x, int y, int width, int height, int sourceX, int sourceY,
                   BOOL mode) {
  HBRUSH made = brush ? nullptr : CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  // A monochrome source is converted with these two colours, 0 bits to the text colour and 1 bits
  // to the background. Pure black and white are needed for the raster codes to select cleanly.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, brush ? brush : made);
  BitBlt(dc, x, y, width, height, source, sourceX, sourceY, mode ? kPaintWhereBlack : kPaintWhereWhite);
  // The brush has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  if (made) DeleteObject(made);
}

// The copy takes the screen's colour format and belongs to the caller. The original must not be
// selected in another DC, as a bitmap can be in only one at a time.
HBITMAP FormCopyBitmap(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  if (copy && from && to) {
    HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return copy;
}

// Builds a mask that is white where the bitmap has the transparent colour and black elsewhere, and
// the caller owns it. The bitmap itself is changed too: its transparent pixels turn black.
HBITMAP FormMakeMaskBitmap(HDC dc, HBITMAP bitmap, COLORREF color, int x, int y, BOOL fromPixel) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  HDC source = CreateCompatibleDC(dc), target = CreateCompatibleDC(dc);
  HBITMAP mask = CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight);
  if (!source || !target || !mask) {
    if (source) DeleteDC(source);
    if (target) DeleteDC(target);
    if (mask) DeleteObject(mask);
    return nullptr;
  }
  HGDIOBJ oldSource = SelectObject(source, bitmap), oldTarget = SelectObject(target, mask);
  // Read before the loop, which may blacken this very pixel.
  COLORREF transparent = fromPixel ? GetPixel(source, x, y) : color;
  for (int row = 0; row < bm.bmHeight; ++row)
    for (int column = 0; column < bm.bmWidth; ++column) {
      bool clear = GetPixel(source, column, row) == transparent;
      // Black marks the drawn part, which fits FormBltMasked with `mode` set.
      SetPixel(target, column, row, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
      if (clear) SetPixel(source, column, row, RGB(0, 0, 0));
    }
  // Both bitmaps are taken out of the DCs first, so that the caller can select them again.
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return mask;
}

// Gives an embossed picture on the button face colour: each pixel unlike the background is drawn
// in the shadow colour, with a highlight one pixel down and right. The original is only read, and
// the result belongs to the caller.
HBITMAP FormMakeDisabledBitmap(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
  HBITMAP result = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  ReleaseDC(nullptr, screen);
  if (!source || !target || !result) {
    if (source) DeleteDC(source);
    if (target) DeleteDC(target);
    if (result) DeleteObject(result);
    return nullptr;
  }
  HGDIOBJ oldSource = SelectObject(source, bitmap), oldTarget = SelectObject(target, result);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  Fill(target, face, 0, 0, bm.bmWidth, bm.bmHeight);
  DeleteObject(face);
  // The top left pixel decides what counts as background.
  COLORREF background = GetPixel(source, 0, 0);
  COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The highlight first, so that the shadow stays on top where the two meet.
  for (COLORREF color : {highlight, shadow}) {
    // A pixel at (3, 4) gets its highlight at (4, 5) and its shadow at (3, 4). When both colours
    // are equal neither is shifted, and the picture is not thickened.
    int shift = color == highlight && color != shadow ? 1 : 0;
    for (int row = 0; row < bm.bmHeight; ++row)
      for (int column = 0; column < bm.bmWidth; ++column)
        if (GetPixel(source, column, row) != background && column + shift < bm.bmWidth && row + shift < bm.bmHeight)
          SetPixel(target, column + shift, row + shift, color);
  }
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return result;
}

// Recolours the palette entry, not single pixels, so every pixel using the background's entry
// changes, inside the picture too. Returns null for a resource SixteenColourDib refuses; otherwise
// the caller owns the bitmap.
HBITMAP FormLoadBitmapWithColor(COLORREF color, LPCSTR name) {
  std::vector<BYTE> dib = SixteenColourDib(name);
  if (dib.empty()) return nullptr;
  SetEntry(BackgroundEntry(dib), color);
  auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                  dib.data() + sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD), info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Repaints an existing bitmap in place from the resource, so its handle stays valid for its
// holders. It must not be selected in a DC meanwhile, as SetDIBits requires. The result is 0 on
// every path and tells nothing.
int FormSetBitmapColor(COLORREF color, HBITMAP bitmap, LPCSTR name) {
  std::vector<BYTE> dib = SixteenColourDib(name);
  if (dib.empty() || !bitmap) return 0;
  // The resource's own bits: read back from a bitmap of more than 16 colours, the old
  // background no longer names its palette entry.
  SetEntry(BackgroundEntry(dib), color);
  auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  // SetDIBits wants a count of rows, so the sign that gives the row order is dropped.
  UINT lines = static_cast<UINT>(info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight);
  HDC screen = GetDC(nullptr);
  SetDIBits(screen, bitmap, 0, lines, dib.data() + sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD), info,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return 0;
}

void FormDrawBitmapButton(HWND window, HDC dc, const RECT* rect, HINSTANCE instance, LPCSTR name, int state,
                          BOOL enabled) {
  HDC target = dc ? dc : GetDC(window);
  if (!target || !rect) return;
  // State 0 draws a raised face and 1 a pressed one; any other value leaves the background as it
  // is and draws the picture alone.
  if (state == 0 || state == 1) FormDrawButtonFace(target, rect, state == 1);
  HBITMAP picture = LoadBitmap(instance, name);
  BITMAP bm{};
  if (picture && GetObject(picture, sizeof bm, &bm)) {
    // The picture as a mask: white where its background is, black where it draws.
    HBITMAP mask = FormMakeMaskBitmap(target, picture, 0, 0, 0, TRUE);
    HDC source = mask ? CreateCompatibleDC(target) : nullptr;
    if (source) {
      HGDIOBJ old = SelectObject(source, mask);
      // Any state but 0 moves the picture one border unit right and down. With a button 24 wide, a
      // picture 16 wide and a border of 1, it starts at 4, or at 5 when shifted.
      int shift = state ? 1 : 0;
      int x = rect->left + (rect->right - rect->left - bm.bmWidth) / 2 + shift * GetSystemMetrics(SM_CXBORDER);
      int y = rect->top + (rect->bottom - rect->top - bm.bmHeight) / 2 + shift * GetSystemMetrics(SM_CYBORDER);
      // A disabled picture is normally drawn in the shadow colour. The text colour is used instead
      // when the system has no solid grey, or when the shadow would vanish against an equal face.
      bool ink = enabled || GetSysColor(COLOR_GRAYTEXT) == 0 || GetSysColor(COLOR_BTNFACE) == GetSysColor(COLOR_BTNSHADOW);
      HBRUSH brush = CreateSolidBrush(GetSysColor(ink ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
      FormBltMasked(target, brush, source, x, y, bm.bmWidth, bm.bmHeight, 0, 0, TRUE);
      DeleteObject(brush);
      SelectObject(source, old);
      DeleteDC(source);
    }
    if (mask) DeleteObject(mask);
  }
  // Loaded for this call alone, so the blackening done by FormMakeMaskBitmap affects nobody else.
  if (picture) DeleteObject(picture);
  // Only a DC obtained here is released; one passed in stays the caller's.
  if (!dc) ReleaseDC(window, target);
}
