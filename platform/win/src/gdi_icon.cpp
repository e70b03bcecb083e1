// DrawIcon: an application icon is the 32 x 32 image of its .ico resource, drawn as
// the AND mask (SRCAND) and then the colour image (SRCINVERT) through the DIB code;
// the standard icons are small pictures drawn with pens and brushes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/src/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_user.h"

namespace {

// Built from single bytes, so the resource data needs no alignment: 20 00 gives 0x0020, which is
// 32.
WORD Le16(const BYTE* b) { return static_cast<WORD>(b[0] | (b[1] << 8)); }
DWORD Le32(const BYTE* b) { return Le16(b) | (static_cast<DWORD>(Le16(b + 2)) << 16); }

bool DrawIcoImage(HDC hdc, int x, int y, const BYTE* ico, size_t n) {
  if (n < 6 || Le16(ico + 2) != 1) return false;
  int count = Le16(ico + 4);
  size_t best = 0;
  int bestScore = 1 << 30;
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + static_cast<size_t>(i) * 16;
    if (e + 16 > n) return false;
    // A width byte of 0 stands for 256. The strict comparison keeps the earlier of two equally
    // distant entries: with widths 16 and 48, both 16 away from 32, the first listed wins.
    int w = ico[e] ? ico[e] : 256;
    int score = std::abs(w - 32);
    if (score < bestScore) bestScore = score, best = e;
  }
  // Entries start at byte 6, so a best of 0 means that the directory was empty.
  if (!best) return false;
  DWORD size = Le32(ico + best + 8), offset = Le32(ico + best + 12);
  // The first test guards the unsigned subtractions, which would wrap if offset exceeded n.
  if (offset > n || 40 > n - offset || size > n - offset) return false;
  const BYTE* h = ico + offset;
  DWORD headerSize = Le32(h);
  // The stored height counts colour rows and mask rows together, so 64 means a 32-row icon.
  int w = static_cast<int>(Le32(h + 4)), hh = static_cast<int>(Le32(h + 8)) / 2;
  int bits = Le16(h + 14);
  if (headerSize < 40 || headerSize > size || w <= 0 || hh <= 0 || w > 256 || hh > 256 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return false;
  DWORD colours = Le32(h + 32);
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
  // Rows are padded to four bytes. A 32 x 32 icon at 4 bits has 16-byte colour rows and 4-byte
  // mask rows; with a 40-byte header and 16 colours, the colour rows start at 104, the mask at
  // 616, and the image ends at 744.
  size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  size_t xorAt = headerSize + colours * 4, andAt = xorAt + xorStride * hh;
  if (andAt + andStride * hh > size) return false;

  // The colour image: the file's own header and palette, at its real height.
  std::vector<BYTE> info(headerSize + colours * 4);
  std::memcpy(info.data(), h, info.size());
  auto* xorInfo = reinterpret_cast<BITMAPINFO*>(info.data());
  xorInfo->bmiHeader.biHeight = hh;
  xorInfo->bmiHeader.biSizeImage = 0;
  xorInfo->bmiHeader.biCompression = 0;
  // The mask: one bit a pixel, black and white.
  std::vector<BYTE> maskInfo(sizeof(BITMAPINFOHEADER) + 8, 0);
  auto* andInfo = reinterpret_cast<BITMAPINFO*>(maskInfo.data());
  andInfo->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  andInfo->bmiHeader.biWidth = w;
  andInfo->bmiHeader.biHeight = hh;
  andInfo->bmiHeader.biPlanes = 1;
  andInfo->bmiHeader.biBitCount = 1;
  andInfo->bmiHeader.biClrUsed = 2;
  RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(maskInfo.data() + sizeof(BITMAPINFOHEADER));
  // Entry 0 stays black from the zero fill, so under SRCAND a set mask bit keeps the destination
  // and a clear one blackens it, ready for the colour to be XORed in.
  pal[1].rgbRed = pal[1].rgbGreen = pal[1].rgbBlue = 255;
  int dw = 32, dh = 32;
  StretchDIBits(hdc, x, y, dw, dh, 0, 0, w, hh, h + andAt, andInfo, DIB_RGB_COLORS, SRCAND);
  StretchDIBits(hdc, x, y, dw, dh, 0, 0, w, hh, h + xorAt, xorInfo, DIB_RGB_COLORS, SRCINVERT);
  return true;
}

// A standard icon: a round sign with its mark, or a small window for the application.
void DrawStandardIcon(HDC hdc, int x, int y, WORD id) {
  int saved = SaveDC(hdc);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  if (id == LOWORD(reinterpret_cast<uintptr_t>(IDI_APPLICATION))) {
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, white);
    Rectangle(hdc, x + 2, y + 4, x + 30, y + 28);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
    RECT bar;
    SetRect(&bar, x + 3, y + 5, x + 29, y + 10);
    FillRect(hdc, &bar, blue);
    DeleteObject(blue);
  } else {
    COLORREF fill = RGB(255, 255, 255), mark = RGB(0, 0, 0);
    char text = '?';
    if (id == LOWORD(reinterpret_cast<uintptr_t>(IDI_HAND))) fill = RGB(255, 0, 0), mark = RGB(255, 255, 255), text = 'X';
    else if (id == LOWORD(reinterpret_cast<uintptr_t>(IDI_EXCLAMATION))) fill = RGB(255, 255, 0), text = '!';
    else if (id == LOWORD(reinterpret_cast<uintptr_t>(IDI_ASTERISK))) mark = RGB(0, 0, 255), text = 'i';
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ old = SelectObject(hdc, b);
    Ellipse(hdc, x + 2, y + 2, x + 30, y + 30);
    // The brush has to leave the DC before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(b);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, mark);
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    // TA_CENTER centres the mark on x + 16; going up half the font height centres it vertically,
    // so a height of 16 starts at y + 8.
    TextOut(hdc, x + 16, y + 16 - tm.tmHeight / 2, &text, 1);
  }
  RestoreDC(hdc, saved);
}

}  // namespace

extern "C" BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  win::detail::CursorObject o;
  if (!hdc || !win::detail::GetCursorObject(icon, &o) || !o.icon) return FALSE;
  // An icon without a module has no resource to load; its id picks the drawn picture.
  if (!o.hInstance) {
    DrawStandardIcon(hdc, x, y, o.id);
    return TRUE;
  }
  LPCSTR name = o.name.empty() ? MAKEINTRESOURCE(o.id) : o.name.c_str();
  HRSRC res = FindResource(o.hInstance, name, RT_ICON);
  if (!res) return FALSE;
  HGLOBAL mem = LoadResource(o.hInstance, res);
  const BYTE* bytes = mem ? static_cast<const BYTE*>(LockResource(mem)) : nullptr;
  bool ok = bytes && DrawIcoImage(hdc, x, y, bytes, SizeofResource(o.hInstance, res));
  // Released only after drawing, because bytes points into the locked resource.
  if (mem) FreeResource(mem);
  return ok ? TRUE : FALSE;
}
