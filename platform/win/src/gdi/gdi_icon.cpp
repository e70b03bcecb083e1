// DrawIcon: an application icon is the 32 x 32 image of its .ico resource, drawn as
// the AND mask (SRCAND) and then the colour image (SRCINVERT) through the DIB code;
// the standard icons are small pictures drawn with pens and brushes. Icon statics and
// message boxes draw through it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_user.h"

namespace {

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
    int w = ico[e] ? ico[e] : 256;
    int score = std::abs(w - 32);
    if (score < bestScore) bestScore = score, best = e;
  }
  if (!best) return false;
  DWORD size = Le32(ico + best + 8), offset = Le32(ico + best + 12);
  if (offset > n || 40 > n - offset || size > n - offset) return false;
  const BYTE* h = ico + offset;
  DWORD headerSize = Le32(h);
  int w = static_cast<int>(Le32(h + 4)), hh = static_cast<int>(Le32(h + 8)) / 2;
  int bits = Le16(h + 14);
  if (headerSize < 40 || headerSize > size || w <= 0 || hh <= 0 || w > 256 || hh > 256 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return false;
  DWORD colours = Le32(h + 32);
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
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
  pal[1].rgbRed = pal[1].rgbGreen = pal[1].rgbBlue = 255;
  int dw = 32, dh = 32;
  StretchDIBits(hdc, x, y, dw, dh, 0, 0, w, hh, h + andAt, andInfo, DIB_RGB_COLORS, SRCAND);
  StretchDIBits(hdc, x, y, dw, dh, 0, 0, w, hh, h + xorAt, xorInfo, DIB_RGB_COLORS, SRCINVERT);
  return true;
}

// The standard icons in the Windows 3.x shapes: a red stop disc with its white bar, a
// speech bubble with a question mark, a yellow triangle with an exclamation mark, a
// disc with an "i", and a small framed window for the application.
void FillSolid(HDC hdc, int l, int t, int r, int b, COLORREF color) {
  RECT rc;
  SetRect(&rc, l, t, r, b);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rc, brush);
  DeleteObject(brush);
}

void DrawStandardIcon(HDC hdc, int x, int y, WORD id) {
  int saved = SaveDC(hdc);
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(hdc, black);
  SetTextAlign(hdc, TA_LEFT | TA_TOP);
  SetBkMode(hdc, TRANSPARENT);
  auto shape = [&](COLORREF fill, auto draw) {
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ old = SelectObject(hdc, b);
    draw();
    SelectObject(hdc, old);
    DeleteObject(b);
  };
  auto mark = [&](const char* text, COLORREF color) {
    HFONT big = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(hdc, big);
    SetTextColor(hdc, color);
    RECT r;
    SetRect(&r, x, y + 2, x + 32, y + 30);
    DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
    DeleteObject(big);
  };
  switch (id) {
    case 32513:  // IDI_HAND
      shape(RGB(255, 0, 0), [&] { Ellipse(hdc, x + 1, y + 1, x + 31, y + 31); });
      FillSolid(hdc, x + 7, y + 13, x + 25, y + 19, RGB(255, 255, 255));
      break;
    case 32514:  // IDI_QUESTION
      shape(RGB(255, 255, 255), [&] { Ellipse(hdc, x + 1, y + 1, x + 31, y + 27); });
      mark("?", RGB(0, 0, 128));
      break;
    case 32515:  // IDI_EXCLAMATION
      shape(RGB(255, 255, 0), [&] {
        POINT tri[3];
        tri[0].x = static_cast<SHORT>(x + 16), tri[0].y = static_cast<SHORT>(y + 1);
        tri[1].x = static_cast<SHORT>(x + 1), tri[1].y = static_cast<SHORT>(y + 30);
        tri[2].x = static_cast<SHORT>(x + 31), tri[2].y = static_cast<SHORT>(y + 30);
        Polygon(hdc, tri, 3);
      });
      mark("!", RGB(0, 0, 0));
      break;
    case 32516:  // IDI_ASTERISK
      shape(RGB(255, 255, 255), [&] { Ellipse(hdc, x + 1, y + 1, x + 31, y + 31); });
      mark("i", RGB(0, 0, 255));
      break;
    default: {  // IDI_APPLICATION
      FillSolid(hdc, x + 2, y + 4, x + 30, y + 28, RGB(255, 255, 255));
      RECT r;
      SetRect(&r, x + 2, y + 4, x + 30, y + 28);
      HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
      FrameRect(hdc, &r, frame);
      DeleteObject(frame);
      FillSolid(hdc, x + 2, y + 4, x + 30, y + 9, RGB(0, 0, 128));
      break;
    }
  }
  RestoreDC(hdc, saved);
  DeleteObject(black);
}

}  // namespace

extern "C" BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  win::detail::CursorObject o;
  if (!hdc || !win::detail::GetCursorObject(icon, &o) || !o.icon) return FALSE;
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
  if (mem) FreeResource(mem);
  return ok ? TRUE : FALSE;
}
