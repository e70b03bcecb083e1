// Drawing helpers of the control library: bitmaps with a transparent colour or a mask,
// raised and etched frames, and owner-drawn list items.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// The pixels of a bitmap as 24-bit bottom-up rows, with the header that describes them.
struct Pixels {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  int width = 0, height = 0, stride = 0;
};

// A null handle, a handle GetObject rejects or an empty size gives false before a DC is taken;
// callers must not draw from `px` after a false return.
bool ReadPixels(HBITMAP bitmap, Pixels* px) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  px->width = bm.bmWidth;
  px->height = bm.bmHeight;
  // Rows of a DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 +
  // 3) & ~3 gives 16.
  px->stride = (px->width * 3 + 3) & ~3;
  px->bits.assign(static_cast<size_t>(px->stride) * px->height, 0);
  px->info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  px->info.bmiHeader.biBitCount = 24;
  px->info.bmiHeader.biPlanes = 1;
  HDC screen = GetDC(nullptr);
  int got = GetDIBits(screen, bitmap, 0, px->height, px->bits.data(), &px->info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetDIBits answers the number of lines it copied, so zero means failure.
  return got > 0;
}

// `row` counts in stored order, not from the top of the screen. With a stride of 16, x = 2 in row
// 1 starts at byte 22. Nothing is range-checked, so callers keep x and row inside the bitmap.
BYTE* At(Pixels& px, int x, int row) { return &px.bits[static_cast<size_t>(row) * px.stride + x * 3]; }

void Put(HDC hdc, Pixels& px, int x, int y) {
  SetDIBitsToDevice(hdc, x, y, px.width, px.height, 0, 0, 0, px.height, px.bits.data(), &px.info,
                    DIB_RGB_COLORS);
}

}  // namespace

void DrawBitmapAt(HDC hdc, HBITMAP bitmap, int x, int y) {
  Pixels px;
  if (ReadPixels(bitmap, &px)) Put(hdc, px, x, y);
}

// Recolours a private copy of the pixels, so the caller's bitmap stays as it was and can be drawn
// again with other colours.
void DrawBitmapKeyed(HDC hdc, HBITMAP bitmap, int x, int y, COLORREF key, COLORREF face, bool disabled) {
  Pixels px;
  if (!ReadPixels(bitmap, &px)) return;
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int r = 0; r < px.height; ++r)
    for (int c = 0; c < px.width; ++c) {
      BYTE* p = At(px, c, r);
      // The bytes lie in the order blue, green, red, while RGB takes red first. The result has a
      // zero high byte, so `key` must have one too or no pixel matches.
      COLORREF v = RGB(p[2], p[1], p[0]);
      COLORREF out = v;
      // The key is tested before `disabled`, so the background of a greyed bitmap still takes
      // `face` and only the drawing itself turns to the shadow colour.
      if (v == key) out = face;
      else if (disabled) out = shadow;
      p[0] = GetBValue(out), p[1] = GetGValue(out), p[2] = GetRValue(out);
    }
  Put(hdc, px, x, y);
}

void DrawBitmapMasked(HDC hdc, HBITMAP bitmap, HBITMAP mask, int x, int y) {
  Pixels px, mk;
  if (!ReadPixels(bitmap, &px)) return;
  // Without a usable mask, or with one that is smaller than the image in either direction, the
  // bitmap is drawn whole. The size test also keeps the lookups below inside the mask.
  if (!mask || !ReadPixels(mask, &mk) || mk.width < px.width || mk.height < px.height) {
    Put(hdc, px, x, y);
    return;
  }
  // Rows are bottom-up in both: row r of the image is screen line y + height - 1 - r.
  for (int r = 0; r < px.height; ++r)
    for (int c = 0; c < px.width; ++c) {
      // A taller mask is lined up with the image at the top. For an image of 16 lines and a mask
      // of 20, image row 0 uses mask row 4 and the top row 15 uses mask row 19.
      BYTE* m = At(mk, c, r + (mk.height - px.height));
      // Each channel has to be in the upper half to count as white; such a pixel is skipped, which
      // is what leaves the background showing.
      if (m[0] > 127 && m[1] > 127 && m[2] > 127) continue;
      BYTE* p = At(px, c, r);
      SetPixel(hdc, x + c, y + px.height - 1 - r, RGB(p[2], p[1], p[0]));
    }
}

}  // namespace ctrl

using namespace ctrl;

extern "C" {

// Draws nested one-pixel rings from the outside in, swapping the light and dark brushes when
// sunken. A width below 1 still gives one ring. The brushes belong to the system and must not be
// deleted.
void CtrlDraw3DRect(HDC hdc, const RECT* rc, BOOL raised, int width) {
  if (!hdc || !rc) return;
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
  RECT r = *rc;
  for (int i = 0; i < std::max(1, width); ++i) {
    // Stops when no complete ring fits: a 5 by 5 rectangle with width 3 gets rings at sizes 5 and
    // 3, and the remaining 1 by 1 centre is left alone.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
    HBRUSH tl = raised ? light : dark, brc = raised ? dark : light;
    // The top and left strips end one pixel short, so the top right and bottom left corners belong
    // to the bottom and right colour.
    RECT top = Rect(r.left, r.top, r.right - 1, r.top + 1);
    RECT left = Rect(r.left, r.top, r.left + 1, r.bottom - 1);
    RECT bottom = Rect(r.left, r.bottom - 1, r.right, r.bottom);
    RECT right = Rect(r.right - 1, r.top, r.right, r.bottom);
    FillRect(hdc, &top, tl);
    FillRect(hdc, &left, tl);
    FillRect(hdc, &bottom, brc);
    FillRect(hdc, &right, brc);
    InflateRect(&r, -1, -1);
  }
}

void CtrlDraw3DRectEx(HDC hdc, const RECT* rc, BOOL raised, int width, int etched) {
  if (!hdc || !rc) return;
  if (!etched) {
    CtrlDraw3DRect(hdc, rc, raised, width);
    return;
  }
  HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
  int w = rc->right - rc->left, h = rc->bottom - rc->top;
  if (h <= 2 && w > h) {  // horizontal separator: shadow line over a light line
    RECT a = Rect(rc->left, rc->top, rc->right, rc->top + 1);
    RECT b = Rect(rc->left, rc->top + 1, rc->right, rc->top + 2);
    FillRect(hdc, &a, dark);
    FillRect(hdc, &b, light);
  } else if (w <= 2) {
    RECT a = Rect(rc->left, rc->top, rc->left + 1, rc->bottom);
    RECT b = Rect(rc->left + 1, rc->top, rc->left + 2, rc->bottom);
    FillRect(hdc, &a, dark);
    FillRect(hdc, &b, light);
  } else {
    // A sunken ring with a raised one directly inside it reads as an engraved groove.
    CtrlDraw3DRect(hdc, rc, FALSE, 1);
    RECT in = *rc;
    InflateRect(&in, -1, -1);
    CtrlDraw3DRect(hdc, &in, TRUE, 1);
  }
}

// Pixels of the key colour are painted in the DC's current background colour, so the caller sets
// that colour to match the surface beneath. The mask drops the high byte of `key`, which the pixel
// comparison expects to be zero.
void CtrlDrawTransparentBitmap(HDC hdc, HBITMAP bitmap, int x, int y, COLORREF key) {
  if (hdc && bitmap) DrawBitmapKeyed(hdc, bitmap, x, y, key & 0x00FFFFFF, GetBkColor(hdc), false);
}

void CtrlDrawListItem(const DRAWITEMSTRUCT* dis, LPCSTR text, HBITMAP bitmap, HBITMAP mask, int indent) {
  // An itemID of -1 stands for a list without items. It is only cleared here, unless it has the
  // focus: then drawing goes on so that the focus rectangle appears.
  if (!dis || !dis->hDC || (dis->itemID == static_cast<UINT>(-1) && !(dis->itemState & ODS_FOCUS))) {
    if (dis && dis->hDC) FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_WINDOW));
    return;
  }
  HDC hdc = dis->hDC;
  RECT rc = dis->rcItem;
  RECT textRect = rc;
  // The highlight and the focus rectangle start after the indent, which keeps the picture at the
  // left on the plain window colour.
  textRect.left += std::max(0, indent);
  bool selected = dis->itemState & ODS_SELECTED;
  FillRect(hdc, &textRect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (bitmap) {
    RECT left = Rect(rc.left, rc.top, textRect.left, rc.bottom);
    FillRect(hdc, &left, GetSysColorBrush(COLOR_WINDOW));
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
    DrawBitmapMasked(hdc, bitmap, mask, rc.left, y);
  }
  // Has to live until DrawText below, since `text` may point into it.
  std::string own;
  if (!text && dis->itemID != static_cast<UINT>(-1) && dis->hwndItem) {
    UINT lenMsg = dis->CtlType == ODT_COMBOBOX ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    UINT textMsg = dis->CtlType == ODT_COMBOBOX ? CB_GETLBTEXT : LB_GETTEXT;
    LRESULT len = SendMessage(dis->hwndItem, lenMsg, dis->itemID, 0);
    // An error answer is negative and an empty item gives 0; both leave `own` empty, so no text is
    // drawn.
    if (len > 0) {
      // One byte more than the length, for the terminator the control writes; the resize below
      // takes it off again.
      own.assign(static_cast<size_t>(len) + 1, '\0');
      SendMessage(dis->hwndItem, textMsg, dis->itemID, reinterpret_cast<LPARAM>(own.data()));
      own.resize(std::strlen(own.c_str()));
    }
    text = own.c_str();
  }
  if (text && *text) {
    SetBkMode(hdc, TRANSPARENT);
    COLORREF color = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    // Comes after the selected colour so that a disabled item is grey even when selected.
    if (dis->itemState & (ODS_DISABLED | ODS_GRAYED)) color = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(hdc, color);
    RECT tr = textRect;
    tr.left += 2;
    DrawText(hdc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  }
  // DrawFocusRect inverts pixels, so it must follow the fill and the text.
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &textRect);
}

}  // extern "C"
