// The STATIC class: texts (left, centred, right, simple, no word wrap), icons, black,
// gray and white rectangles and frames.
//
// An SS_ICON static takes its icon from the window text, loaded from the creating
// instance (or a standard IDI_ icon); it sizes itself to the icon. The standard icons
// are drawn here in the Windows 3.x shapes; message boxes use the same drawing.
#include <algorithm>
#include <cstdlib>

#include "platform/win/src/dialog_internal.h"
#include "platform/win/win_resource.h"

namespace win::dlg {

// Runs the STATIC window procedure from one record per window, kept in a map from WM_NCCREATE to
// WM_NCDESTROY; without a record, messages go straight to DefWindowProc. Painting chooses by the
// low four style bits between solid rectangles, frames, an icon and text. For an icon static,
// creation stores a handle and, if the creating module has the resource, a copy of its .ico bytes.
// Paint draws those bytes when there are some, and otherwise turns the handle into a standard id
// and draws that shape with GDI calls.
void DrawStandardIcon(HDC hdc, int x, int y, WORD id);
WORD StandardIconId(HICON icon);

namespace {
// The font and icon handles are borrowed: nothing here deletes them. The image bytes are the
// record's own copy.
struct Static {
  HFONT font = nullptr;
  HICON icon = nullptr;
  std::vector<BYTE> image;  // the module's .ico, for drawing
};
// The map is allocated once and not deleted, so it still exists if a window goes away while static
// objects are being destroyed at exit.
std::map<HWND, Static>& Statics() {
  static auto* m = new std::map<HWND, Static>;
  return *m;
}
// Null before WM_NCCREATE and after WM_NCDESTROY. Map nodes do not move, so the pointer survives
// other windows coming and going.
Static* Get(HWND h) {
  auto it = Statics().find(h);
  return it == Statics().end() ? nullptr : &it->second;
}
// The kind is a number from 0 to 15, not a set of flags; flags such as SS_NOPREFIX lie above these
// bits and are masked off.
int Kind(HWND h) { return static_cast<int>(GetWindowLong(h, GWL_STYLE) & 0x0F); }

// The caller must have checked that both bytes exist. The bytes 34 12 read as 0x1234.
WORD Le16(const std::vector<BYTE>& b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }
DWORD Le32(const std::vector<BYTE>& b, size_t at) { return Le16(b, at) | (static_cast<DWORD>(Le16(b, at + 2)) << 16); }

// Draws the image of an .ico file nearest 32 x 32: its colour bits where the AND mask
// is clear. A damaged file draws nothing.
void DrawIconFile(HDC hdc, int x, int y, const std::vector<BYTE>& ico) {
  if (ico.size() < 6 || Le16(ico, 2) != 1) return;
  int count = Le16(ico, 4);
  size_t best = 0;
  int bestScore = 1 << 30;
  for (int i = 0; i < count; ++i) {
    size_t e = 6 + static_cast<size_t>(i) * 16;
    if (e + 16 > ico.size()) return;
    // A width of 256 does not fit the directory's byte and is stored as 0.
    int w = ico[e] ? ico[e] : 256;
    int score = std::abs(w - 32);
    // The strict comparison keeps the first of equally near entries: widths 16 and 48 both score
    // 16, and the one listed earlier wins.
    if (score < bestScore) bestScore = score, best = e;
  }
  // Entries start at offset 6, so best is still 0 only when the directory is empty.
  if (!best) return;
  DWORD size = Le32(ico, best + 8), offset = Le32(ico, best + 12);
  if (offset + 40 > ico.size() || size > ico.size() - offset) return;
  size_t h0 = offset;
  // The header's height counts the colour rows and the mask rows together: 64 stands for an image
  // 32 rows high.
  int w = static_cast<int>(Le32(ico, h0 + 4)), hh = static_cast<int>(Le32(ico, h0 + 8)) / 2;
  int bits = Le16(ico, h0 + 14);
  DWORD headerSize = Le32(ico, h0);
  if (w <= 0 || hh <= 0 || w > 256 || hh > 256 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return;
  DWORD colours = Le32(ico, h0 + 32);
  // Zero means a full palette, so 4 bits per pixel gives 16 colours.
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  if (bits > 8) colours = 0;
  size_t palette = h0 + headerSize;
  size_t xorBits = palette + colours * 4;
  // Rows are padded to four bytes: 33 pixels at 24 bits are 792 bits, which rounds up to 25 groups
  // of 32 bits, or 100 bytes.
  size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t andBits = xorBits + xorStride * static_cast<size_t>(hh);
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  if (andBits + andStride * static_cast<size_t>(hh) > offset + size) return;
  for (int row = 0; row < hh; ++row) {
    size_t src = static_cast<size_t>(hh - 1 - row);  // bottom-up
    for (int col = 0; col < w; ++col) {
      BYTE mask = ico[andBits + src * andStride + static_cast<size_t>(col) / 8];
      // The leftmost pixel is the high bit: column 10 is bit 0x20 of the row's byte 1. A set bit
      // leaves the background showing.
      if (mask & (0x80 >> (col % 8))) continue;
      const BYTE* line = &ico[xorBits + src * xorStride];
      COLORREF c;
      if (bits > 8) {
        const BYTE* p = line + static_cast<size_t>(col) * (bits / 8);
        // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is not used.
        c = RGB(p[2], p[1], p[0]);
      } else {
        size_t index;
        // With 4 bits the even column is the high half: the byte 0xA3 gives index 10, then 3. With
        // 1 bit the leftmost column is again the high bit.
        if (bits == 8) index = line[col];
        else if (bits == 4) index = (line[col / 2] >> (col % 2 ? 0 : 4)) & 0x0F;
        else index = (line[col / 8] >> (7 - col % 8)) & 1;
        if (index >= colours) continue;
        const BYTE* q = &ico[palette + index * 4];
        c = RGB(q[2], q[1], q[0]);
      }
      SetPixel(hdc, x + col, y + row, c);
    }
  }
}

// Rectangles and frames return before ControlColor is asked for a brush; only icons and texts get
// their background filled here.
void Paint(HWND h, HDC hdc) {
  Static* s = Get(h);
  if (!s || !hdc) return;
  RECT rc;
  GetClientRect(h, &rc);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  int kind = Kind(h);
  switch (kind) {
    case SS_BLACKRECT: FillSolid(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillSolid(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillSolid(hdc, rc, GetSysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: DrawFrameRect(hdc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: DrawFrameRect(hdc, rc, GetSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: DrawFrameRect(hdc, rc, GetSysColor(COLOR_WINDOW)); return;
    case SS_USERITEM: return;
  }
  DialogInfo* box = GetDialogInfo(GetParent(h));
  HBRUSH bg = ControlColor(h, hdc, box && box->messageBox ? CTLCOLOR_MSGBOX : CTLCOLOR_STATIC);
  FillRect(hdc, &rc, bg);
  if (kind == SS_ICON) {
    if (!s->image.empty())
      DrawIconFile(hdc, 0, 0, s->image);
    else if (s->icon)
      DrawStandardIcon(hdc, 0, 0, StandardIconId(s->icon));
    return;
  }
  // Longer texts are cut to the 1023 characters that fit beside the terminator.
  char buf[1024];
  int n = GetWindowText(h, buf, sizeof buf);
  HGDIOBJ old = SelectObject(hdc, ControlFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  // This comes after ControlColor so that gray replaces a text colour set there.
  if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // SS_LEFTNOWORDWRAP adds no flag, so its lines break only at line ends in the text; plain left
  // text takes the default case and wraps.
  switch (kind) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_WORDBREAK; break;
  }
  DrawText(hdc, buf, std::max(n, 0), &rc, format);
  SelectObject(hdc, old);
}
}  // namespace

// The first switch creates or erases the record, and both messages still reach DefWindowProc:
// WM_NCCREATE by falling through to the end, WM_NCDESTROY because Get then finds nothing.
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      // A fresh record replaces whatever was stored under the same handle value.
      Statics()[h] = Static{};
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && (cs->style & 0x0F) == SS_ICON && cs->lpszName) {
        LPCSTR name = cs->lpszName;
        // "#123" names icon 123.
        if (!IS_INTRESOURCE(name) && name[0] == '#') name = MAKEINTRESOURCE(std::atoi(name + 1));
        HICON icon = LoadIcon(cs->hInstance, name);
        // The creating instance is tried first, so its own icon wins over a standard one of the
        // same id.
        if (!icon) icon = LoadIcon(nullptr, name);
        Static& st = Statics()[h];
        st.icon = icon;
        if (cs->hInstance) {
          if (HRSRC res = FindResource(cs->hInstance, name, RT_ICON)) {
            HGLOBAL block = LoadResource(cs->hInstance, res);
            const BYTE* bytes = static_cast<const BYTE*>(LockResource(block));
            // The bytes are copied before the resource is unlocked and freed, so painting later
            // does not depend on the block.
            if (bytes) st.image.assign(bytes, bytes + SizeofResource(cs->hInstance, res));
            UnlockResource(block);
            FreeResource(block);
          }
        }
      }
      break;
    }
    case WM_NCDESTROY: Statics().erase(h); break;
  }
  Static* s = Get(h);
  if (!s) return DefWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The size given at creation is replaced by the system icon size; the position is kept.
      if (Kind(h) == SS_ICON)
        SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    // Mouse messages pass through to the window underneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
      // The new text has to be stored before the repaint reads it back.
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case STM_SETICON: {
      HICON old = s->icon;
      s->icon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->icon);
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Claims the erasing is done without drawing, so pixels that a kind does not paint, such as
    // the inside of a frame, stay as they are.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope ps(h);
      Paint(h, ps.get());
      return 0;
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

// ---- The standard icons ----

WORD StandardIconId(HICON icon) {
  static const WORD ids[] = {32512, 32513, 32514, 32515, 32516};
  for (WORD id : ids)
    if (LoadIcon(nullptr, MAKEINTRESOURCE(id)) == icon) return id;
  return 32512;
}

// Draws inside a 32 x 32 cell whose top left corner is (x, y). The black pen selected here
// outlines the ellipses and the polygon, so it stays selected until the end.
void DrawStandardIcon(HDC hdc, int x, int y, WORD id) {
  auto brush = [&](COLORREF c) { return CreateSolidBrush(c); };
  HPEN black = CreatePen(0, 1, RGB(0, 0, 0));
  HGDIOBJ op = SelectObject(hdc, black);
  HGDIOBJ oldFont = nullptr;
  HFONT big = nullptr;
  auto glyph = [&](const char* text, COLORREF color) {
    // A negative height asks for characters 22 units high, not a 22-unit cell. The font is created
    // and deleted within each call.
    big = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    oldFont = SelectObject(hdc, big);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    RECT r{static_cast<SHORT>(x), static_cast<SHORT>(y + 2), static_cast<SHORT>(x + 32), static_cast<SHORT>(y + 30)};
    DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);
    DeleteObject(big);
  };
  switch (id) {
    case 32513: {  // hand / stop: a red disc with a white bar
      HBRUSH red = brush(RGB(255, 0, 0));
      HGDIOBJ ob = SelectObject(hdc, red);
      Ellipse(hdc, x + 1, y + 1, x + 31, y + 31);
      // The old brush goes back before the red one is deleted, since a GDI object must not be
      // deleted while selected into a DC. The other cases and the pen keep the same order.
      SelectObject(hdc, ob);
      DeleteObject(red);
      RECT bar{static_cast<SHORT>(x + 7), static_cast<SHORT>(y + 13), static_cast<SHORT>(x + 25), static_cast<SHORT>(y + 19)};
      FillSolid(hdc, bar, RGB(255, 255, 255));
      break;
    }
    case 32514: {  // question: a white speech bubble with a question mark
      HBRUSH white = brush(RGB(255, 255, 255));
      HGDIOBJ ob = SelectObject(hdc, white);
      Ellipse(hdc, x + 1, y + 1, x + 31, y + 27);
      SelectObject(hdc, ob);
      DeleteObject(white);
      glyph("?", RGB(0, 0, 128));
      break;
    }
    case 32515: {  // exclamation: a yellow triangle with an exclamation mark
      HBRUSH yellow = brush(RGB(255, 255, 0));
      HGDIOBJ ob = SelectObject(hdc, yellow);
      POINT tri[3] = {{static_cast<SHORT>(x + 16), static_cast<SHORT>(y + 1)},
                      {static_cast<SHORT>(x + 1), static_cast<SHORT>(y + 30)},
                      {static_cast<SHORT>(x + 31), static_cast<SHORT>(y + 30)}};
      Polygon(hdc, tri, 3);
      SelectObject(hdc, ob);
      DeleteObject(yellow);
      glyph("!", RGB(0, 0, 0));
      break;
    }
    case 32516: {  // asterisk / information: a white disc with a blue "i"
      HBRUSH white = brush(RGB(255, 255, 255));
      HGDIOBJ ob = SelectObject(hdc, white);
      Ellipse(hdc, x + 1, y + 1, x + 31, y + 31);
      SelectObject(hdc, ob);
      DeleteObject(white);
      glyph("i", RGB(0, 0, 255));
      break;
    }
    // Takes 32512 and any id not listed above.
    default: {  // application: a framed window
      RECT r{static_cast<SHORT>(x + 2), static_cast<SHORT>(y + 4), static_cast<SHORT>(x + 30), static_cast<SHORT>(y + 28)};
      FillSolid(hdc, r, RGB(255, 255, 255));
      DrawFrameRect(hdc, r, RGB(0, 0, 0));
      // Filled after the frame, so the caption bar covers the frame's top edge: with y = 0 it
      // starts at row 4 and is 5 rows high.
      RECT cap{r.left, r.top, r.right, static_cast<SHORT>(r.top + 5)};
      FillSolid(hdc, cap, RGB(0, 0, 128));
      break;
    }
  }
  SelectObject(hdc, op);
  DeleteObject(black);
}

}  // namespace win::dlg
