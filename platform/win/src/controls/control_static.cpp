// The STATIC class: texts (left, centred, right, simple, no word wrap), icons, black,
// gray and white rectangles and frames.
//
// An SS_ICON static takes its icon from the window text, loaded from the creating
// instance (or a standard IDI_ icon); it sizes itself to the icon and draws it with
// DrawIcon.
#include <algorithm>
#include <cstdlib>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/win_resource.h"

namespace win::dlg {

namespace {
// State of one control, held from WM_NCCREATE until WM_NCDESTROY. The two handles are only kept
// for drawing: dropping or replacing an entry deletes neither the font nor the icon.
struct Static {
  HFONT font = nullptr;
  HICON icon = nullptr;
};
std::map<HWND, Static>& Statics() {
  static auto* m = new std::map<HWND, Static>;
  return *m;
}
// Gives null for a window without an entry, which StaticProc and Paint both check. The pointer
// stays good while other statics come and go, since map nodes do not move, but ends with h's own
// entry.
Static* Get(HWND h) {
  auto it = Statics().find(h);
  return it == Statics().end() ? nullptr : &it->second;
}
// The low four bits are one number, not flags, so the result must be compared with ==.
int Kind(HWND h) { return static_cast<int>(GetWindowLong(h, GWL_STYLE) & 0x0F); }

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
  // A parent that is not a dialog gives a null box and is treated like an ordinary dialog.
  HBRUSH bg = ControlColor(h, hdc, box && box->messageBox ? CTLCOLOR_MSGBOX : CTLCOLOR_STATIC);
  FillRect(hdc, &rc, bg);
  if (kind == SS_ICON) {
    if (s->icon) DrawIcon(hdc, 0, 0, s->icon);
    return;
  }
  // Room for 1023 characters and the terminator; longer text is drawn cut off.
  char buf[1024];
  int n = GetWindowText(h, buf, sizeof buf);
  HGDIOBJ old = SelectObject(hdc, ControlFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  // Comes after ControlColor, so that gray replaces a text colour set there.
  if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  switch (kind) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    // With neither flag, line breaks in the text still count but long lines are not wrapped.
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_WORDBREAK; break;
  }
  DrawText(hdc, buf, std::max(n, 0), &rc, format);
  SelectObject(hdc, old);
}
}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      // The entry must exist before the Get below, or this message and later ones would bypass the
      // control's own handling.
      Statics()[h] = Static{};
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && (cs->style & 0x0F) == SS_ICON && cs->lpszName) {
        LPCSTR name = cs->lpszName;
        // "#123" names icon 123.
        if (!IS_INTRESOURCE(name) && name[0] == '#') name = MAKEINTRESOURCE(std::atoi(name + 1));
        // The creating program's icon wins; only if it has none is the name looked up among the
        // system's icons.
        HICON icon = LoadIcon(cs->hInstance, name);
        if (!icon) icon = LoadIcon(nullptr, name);
        Statics()[h].icon = icon;
      }
      break;
    }
    // With the entry gone, Get returns null and the message goes on to DefWindowProc.
    case WM_NCDESTROY: Statics().erase(h); break;
  }
  Static* s = Get(h);
  if (!s) return DefWindowProc(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (Kind(h) == SS_ICON)
        SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    // Lets the mouse reach the window underneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
      // The new text has to be stored before the repaint, which reads it back with GetWindowText.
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
    // Reported as erased because Paint fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope ps(h);
      Paint(h, ps.get());
      return 0;
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace win::dlg
