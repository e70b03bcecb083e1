// DefWindowProc: the answers a window gets for the messages its procedure leaves.
//
// Painting: WM_PAINT goes through GDI's BeginPaint/EndPaint when GDI is in the library
// (they erase and validate); otherwise the window is just validated. WM_ERASEBKGND
// fills the update area with the class brush; a brush value of COLOR_x + 1 means that
// system colour. WM_NCPAINT draws nothing here: the screen's frames are drawn from
// the window tree by the screen painter.
#include <algorithm>
#include <cstring>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"

namespace win::detail {

static HCURSOR CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
  }
  return LoadCursor(nullptr, IDC_ARROW);
}

static LRESULT EraseBackground(HWND hwnd, HDC hdc) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !w->cls->hbrBackground || !hdc) return 0;
  HBRUSH brush = w->cls->hbrBackground;
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value >= 1 && value <= COLOR_ENDCOLORS + 1) brush = GetSysColorBrush(static_cast<int>(value - 1));
  if (!brush) return 0;
  RECT rc;
  if (GetClipBox(hdc, &rc) == 0) GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, brush);
  return 1;
}

static std::vector<DefProcExtension>& Extensions() {
  static auto* v = new std::vector<DefProcExtension>;
  return *v;
}

void AddDefWindowProcExtension(DefProcExtension extension) { Extensions().push_back(extension); }

// A press on a caption button acts when the button comes up over the same button.
static bool TrackCaptionButton(HWND hwnd, LRESULT hit) {
  UserState& s = State();
  HWND old = SetCapture(hwnd);
  bool inside = true;
  ModalLoop loop;
  loop.running = [&] { return GetWindowPtr(hwnd) && s.capture == hwnd; };
  loop.handle = [&](MSG& m) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      inside = DefaultHitTest(hwnd, m.pt.x, m.pt.y) == hit;
      return m.message == WM_LBUTTONUP ? ModalStep::kStop : ModalStep::kTaken;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) return ModalStep::kTaken;
    return ModalStep::kDispatch;
  };
  if (RunModalLoop(loop) != ModalEnd::kStopped) inside = false;
  if (s.capture == hwnd) SetCapture(GetWindowPtr(old) ? old : nullptr);
  return inside && GetWindowPtr(hwnd);
}

static void NcButtonDown(HWND hwnd, LRESULT hit, LPARAM lParam) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  switch (hit) {
    case HTCAPTION:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      break;
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM:
    case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
      if (w->style & WS_THICKFRAME)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
      break;
    case HTMINBUTTON:
      if (TrackCaptionButton(hwnd, hit)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      break;
    case HTMAXBUTTON:
      if (TrackCaptionButton(hwnd, hit))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      break;
    case HTSYSMENU:
    case HTMENU:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + hit, lParam);
      break;
    case HTVSCROLL:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL + hit, lParam);
      break;
    case HTHSCROLL:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL + hit, lParam);
      break;
  }
}

static void SysCommand(HWND hwnd, WPARAM cmd) {
  switch (cmd & 0xFFF0) {
    case SC_MOVE: TrackMoveSize(hwnd, SC_MOVE, HTCAPTION); break;
    case SC_SIZE:
      if (cmd & 0x000F) TrackMoveSize(hwnd, SC_SIZE, HTLEFT + static_cast<int>(cmd & 0x000F) - 1);
      break;
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
      HWND top = TopLevelOf(hwnd);
      HWND next = GetWindow(top, (cmd & 0xFFF0) == SC_NEXTWINDOW ? GW_HWNDLAST : GW_HWNDNEXT);
      if (next && next != top && IsWindowVisible(next)) SetActiveWindow(next);
      break;
    }
  }
}

}  // namespace win::detail

using namespace win::detail;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  for (DefProcExtension extension : Extensions()) {
    LRESULT result = 0;
    if (extension(hwnd, msg, wParam, lParam, &result)) return result;
    if (!(w = GetWindowPtr(hwnd))) return 0;
  }
  switch (msg) {
    case WM_NCLBUTTONDOWN: NcButtonDown(hwnd, static_cast<LRESULT>(wParam), lParam); return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) || IsIconic(hwnd) ? SC_RESTORE : SC_MAXIMIZE,
                    lParam);
      else if (wParam == HTSYSMENU && (w->style & WS_SYSMENU))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) {
        // A name given as MAKEINTRESOURCE (an icon of a static control) is no text.
        if (!IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // lParam is the window rectangle in, the client rectangle out; with wParam TRUE
      // the first of three rectangles.
      RECT* rc = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc
                        : reinterpret_cast<RECT*>(lParam);
      if (!rc) return 0;
      *rc = DefaultClientFromWindow(Rect::From(*rc), w->style, w->exStyle, HasMenuBar(w)).ToRECT();
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hwnd, static_cast<SHORT>(LOWORD(lParam)),
                            static_cast<SHORT>(HIWORD(lParam)));
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      w->text = text ? text : "";
      if (!(w->style & WS_CHILD)) {
        w->framePending = IsReallyVisible(hwnd);
      } else if ((w->style & WS_CAPTION) == WS_CAPTION && IsReallyVisible(hwnd)) {
        // A child with a caption (a document window) shows its new title at once: no
        // paint of its own would draw the frame again.
        w->framePending = true;
        PaintFrameIfPending(hwnd);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      std::memset(&ps, 0, sizeof ps);
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PAINTICON: return DefWindowProc(hwnd, WM_PAINT, wParam, lParam);
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SYSCOMMAND: SysCommand(hwnd, wParam); return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_NCACTIVATE: w->framePending = IsReallyVisible(hwnd); return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(lParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      if (w->style & WS_CHILD) {
        if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (!(w = GetWindowPtr(hwnd))) return FALSE;
      }
      LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
      if (hit == HTERROR) {
        UINT mouse = HIWORD(lParam);
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
          MessageBeep(0);
        return FALSE;
      }
      if (hit == HTCLIENT) {
        if (w->cls->hCursor) {
          SetCursor(w->cls->hCursor);
          return TRUE;
        }
        return FALSE;
      }
      SetCursor(CursorForHit(hit));
      return FALSE;
    }
    case WM_CTLCOLOR: {
      // Window text on the window colour for everything but scroll bars, which get the
      // scroll-bar colour (the Windows 3.1 defaults).
      HDC hdc = reinterpret_cast<HDC>(wParam);
      int kind = HIWORD(lParam);
      if (kind == CTLCOLOR_SCROLLBAR) {
        if (hdc) SetBkColor(hdc, RGB(255, 255, 255));
        if (hdc) SetTextColor(hdc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
      }
      if (hdc) SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
      if (hdc) SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_SHOWWINDOW:
      // A popup hides while its owner is an icon and comes back with it.
      if (lParam && (w->style & WS_POPUP) && w->owner) {
        if (!wParam && (w->style & WS_VISIBLE)) {
          w->hiddenWithOwner = true;
          ShowWindow(hwnd, SW_HIDE);
        } else if (wParam && w->hiddenWithOwner) {
          w->hiddenWithOwner = false;
          ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        }
      }
      return 0;
    case WM_GETMINMAXINFO: return 0;  // the defaults are already in the record
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) SendMoveMessage(hwnd);
      if (!GetWindowPtr(hwnd)) return 0;
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) SendSizeMessage(hwnd);
      return 0;
    }
    case WM_SYSKEYDOWN:
      s.lastSysKey = static_cast<UINT>(wParam);
      if (wParam == VK_F4 && (lParam & (1L << 29)))
        PostMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      // Alt or F10 pressed and released alone opens the menu bar.
      if ((wParam == VK_MENU || wParam == VK_F10) && s.lastSysKey == wParam)
        SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      s.lastSysKey = 0;
      return 0;
    case WM_SYSCHAR:
      // Alt plus a character: the menu with that mnemonic.
      if (lParam & (1L << 29)) SendMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, wParam);
      return 0;
    case WM_CANCELMODE:
      if (s.capture == hwnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW:
      // Redrawing off hides the window from painting without hiding it on the screen:
      // what is pending is dropped and WS_VISIBLE is cleared; on again sets the style
      // back and leaves repainting to the caller.
      if (wParam) {
        w->style |= WS_VISIBLE;
        NotePaintMayBePending();
      } else {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
        if ((w = GetWindowPtr(hwnd))) w->style &= ~WS_VISIBLE;
      }
      NoteTreeChanged();
      return 0;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls->hIcon);
  }
  return 0;
}
