// The designer's floating panels and tool boxes: the dialog class "JFPanel" (a borderless
// window with a 9-pixel mini caption, a small system box, an optional 3-pixel drop shadow
// and its own move tracking, which stacks its children and fits itself around them) and
// the control "JFToolbox" (a grid of bitmap cells of which at most one is selected).
//
// Panel drag: idle -> (caption press, or "&Verschieben") dragging, holding the capture, a
// display DC and the tracking frame drawn once -> (button up, Enter) the panel moved to
// the frame unless the button went up at the start point, or (Escape) left where it was
// -> idle, frame erased, DC deleted, focus given back. The frame is drawn with PATINVERT,
// so drawing it twice erases it: it is drawn exactly while `dragging` is set.
//
// Toolbox: `selected` is -1 or a cell that has a bitmap and is enabled; the cells hold
// rows x columns entries, row by row; the toolbox owns every bitmap it holds.
#include <algorithm>
#include <vector>

#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "platform/win/invariant.h"

namespace {

// The system box width and caption height also give the size of the area copied from the
// `miniSystem` bitmap. `kGap` follows each child of nonzero height, the last one too.
constexpr int kCaptionHeight = 9, kSystemBoxWidth = 12, kShadow = 3, kGap = 3;
constexpr UINT kMoveCommand = 100, kCloseCommand = 101;
// The panel state's place in the window bytes: behind the dialog manager's.
constexpr int kPanelStateOffset = DLGWINDOWEXTRA;

// One per window: created in WM_CREATE, freed in WM_NCDESTROY. The rectangles of the caption and
// system box are in client coordinates, while `start`, `last` and `tracking` are in screen
// coordinates.
struct PanelState {
  bool dragging = false;
  HMENU systemMenu = nullptr;
  HBITMAP miniSystem = nullptr;
  // Picture of the panel without its shadow, taken just before a move; the next paint uses it once
  // and deletes it.
  HBITMAP snapshot = nullptr;
  RECT caption{}, systemBox{}, systemHit{};
  // Open during a drag; stays null if it could not be created, and the drag then runs without a
  // visible frame.
  HDC display = nullptr;
  HWND oldFocus = nullptr;
  POINT start{}, last{};
  RECT tracking{};
};

// Null until WM_CREATE has stored the state and again once WM_NCDESTROY has cleared it, so the
// window procedure tests the result before using it.
PanelState* PanelOf(HWND panel) { return reinterpret_cast<PanelState*>(GetWindowLongPtr(panel, kPanelStateOffset)); }

DWORD PanelStyle(HWND panel) { return static_cast<DWORD>(GetWindowLong(panel, GWL_STYLE)); }
// Zero means no caption; PanelPaint draws the kinds 1, 2 and 4.
int CaptionKind(HWND panel) { return static_cast<int>(PanelStyle(panel) & PNLS_CAPTIONMASK); }
bool HasShadow(HWND panel) { return (PanelStyle(panel) & PNLS_SHADOW) != 0; }
bool HasSystemBox(HWND panel) { return CaptionKind(panel) && (PanelStyle(panel) & PNLS_SYSTEMBOX); }

// The caption rectangles of the client rectangle given, which becomes the area below the
// caption and inside the shadow.
void PanelCaptionRects(HWND panel, PanelState* s, RECT* client) {
  // Emptied first, so that a panel without a caption or system box keeps no old area that could
  // still be hit or painted.
  s->caption = s->systemBox = s->systemHit = RECT{};
  if (!CaptionKind(panel)) {
    client->top += GetSystemMetrics(SM_CYBORDER);
  } else {
    // With caption and shadow, a client of 103 x 68 gives a caption of (0,0)-(100,9) and a system
    // box of (0,0)-(12,9). With borders of one pixel, the area left for the caller is
    // (1,9)-(100,65).
    int width = client->right - client->left - (HasShadow(panel) ? kShadow : 0);
    SetRect(&s->caption, client->left, client->top, client->left + width, client->top + kCaptionHeight);
    SetRect(&s->systemBox, s->caption.left, s->caption.top, s->caption.left + kSystemBoxWidth, s->caption.bottom);
    // The box itself is set for any caption; just the hit area depends on the style. It reaches
    // one border width beyond the box on each side, which makes the small box easier to hit.
    if (PanelStyle(panel) & PNLS_SYSTEMBOX) {
      s->systemHit = s->systemBox;
      InflateRect(&s->systemHit, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CXBORDER));
    }
    client->top += kCaptionHeight;
  }
  if (HasShadow(panel)) {
    client->right -= kShadow;
    client->bottom -= kShadow;
    client->left += GetSystemMetrics(SM_CXBORDER);
  }
}

// Fits the panel around its children, laid out one below the other.
void PanelSize(HWND panel, PanelState* s) {
  // Works in two passes: PNLM_GETSIZE asks each child for its size, then PNLM_LAYOUT places it.
  // Children of 100 x 20 and 80 x 30 give width 100 and height 20 + 3 + 30 + 3 = 56; with shadow
  // and caption the panel needs 103 x 68.
  int width = 0, height = 0;
  for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    auto size = static_cast<DWORD>(SendMessage(c, PNLM_GETSIZE, 0, 0));
    width = std::max(width, static_cast<int>(LOWORD(size)));
    // A child that reports height 0 takes no room and no gap.
    if (HIWORD(size)) height += HIWORD(size) + kGap;
  }
  bool shadow = HasShadow(panel), caption = CaptionKind(panel) != 0;
  int neededWidth = width + (shadow ? kShadow : 0);
  int neededHeight = height + (shadow ? kShadow : 0) + (caption ? kCaptionHeight : 0);
  RECT client;
  GetClientRect(panel, &client);
  // Ends the recursion: the SetWindowPos below sends WM_SIZE, which calls this method again. That
  // works out when a child returns the same height for PNLM_LAYOUT as for PNLM_GETSIZE, as the
  // toolbox does.
  if (client.right - client.left == neededWidth && client.bottom - client.top == neededHeight) return;
  // Kept to find out below whether the caption changed.
  RECT before = s->caption;
  if (!IsRectEmpty(&client)) {
    RECT sized;
    SetRect(&sized, 0, 0, neededWidth, neededHeight);
    // Computed for the size the panel is about to get, not the one it has now.
    PanelCaptionRects(panel, s, &sized);
  }
  int y = caption ? kCaptionHeight : 0;
  int layoutWidth = neededWidth - (shadow ? kShadow : 0);
  for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // The child moves itself to `y` and returns the height it used. In the example above `y` runs
    // 9, 32, 65, and 65 + 3 for the shadow gives the 68 computed before.
    auto taken = static_cast<int>(static_cast<WORD>(SendMessage(c, PNLM_LAYOUT, static_cast<WPARAM>(y), layoutWidth)));
    if (taken) y += taken + kGap;
  }
  // The client size can serve as the window size here because WM_NCCALCSIZE leaves no nonclient
  // area.
  SetWindowPos(panel, nullptr, 0, 0, neededWidth, y + (shadow ? kShadow : 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!EqualRect(&before, &s->caption)) InvalidateRect(panel, nullptr, TRUE);
}

void PanelPaint(HWND panel, PanelState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(panel, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(panel, &client);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  bool shadow = HasShadow(panel);
  RECT inside = client;
  if (shadow) {
    // The left frame line; the face below starts at x = 1 and so leaves it standing.
    MoveTo(dc, 0, 0);
    LineTo(dc, 0, client.bottom - kShadow);
    HBRUSH shade = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    RECT right, bottom;
    // Both strips start 3 pixels in, which makes the shadow look offset. For a client of 103 x 68
    // they are (100,3)-(103,68) and (3,65)-(103,68).
    SetRect(&right, client.right - kShadow, kShadow, client.right, client.bottom);
    SetRect(&bottom, kShadow, client.bottom - kShadow, client.right, client.bottom);
    FillRect(dc, &right, shade);
    FillRect(dc, &bottom, shade);
    DeleteObject(shade);
    inside.right -= kShadow;
    inside.bottom -= kShadow;
  }
  // The snapshot already holds caption, face and system box, so it replaces the drawing in the
  // other branch. It is dropped after one use, since later paints must show the current state.
  if (s->snapshot) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s->snapshot);
    BitBlt(dc, 0, 0, inside.right, inside.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(s->snapshot);
    s->snapshot = nullptr;
  } else {
    RECT face = inside;
    // Without a caption this rectangle is empty and its bottom 0, so the face then starts at the
    // top.
    face.top = s->caption.bottom;
    face.left += 1;
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // Pattern brushes repeat every 8 pixels; the origin is taken from the panel's screen position,
    // and must be set before a brush is used. It also applies to the pattern brush of caption kind
    // 4.
    SetBrushOrg(dc, origin.x % 8, origin.y % 8);
    FillRect(dc, &face, brush);
    DeleteObject(brush);
    const RECT& c = s->caption;
    switch (CaptionKind(panel)) {
      case 1: {
        HBRUSH active = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
        HGDIOBJ old = SelectObject(dc, active);
        Rectangle(dc, c.left, c.top, c.right, c.bottom);
        SelectObject(dc, old);
        DeleteObject(active);
        break;
      }
      case 2: {
        // For the 9-pixel caption the margin is 9 / 7 = 1, so lines are drawn at y = 1, 3, 5 and
        // 7.
        int height = c.bottom - c.top, margin = height / 7;
        int mode = SetROP2(dc, R2_NOTXORPEN);
        HGDIOBJ black = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int y = c.top + margin; y < c.bottom - margin; y += 2) {
          MoveTo(dc, c.left, y);
          LineTo(dc, c.right, y);
        }
        SelectObject(dc, black);
        SetROP2(dc, mode);
        break;
      }
      case 4: {
        static const WORD kPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, kPattern);
        HBRUSH pattern = bits ? CreatePatternBrush(bits) : nullptr;
        if (pattern) FillRect(dc, &c, pattern);
        if (pattern) DeleteObject(pattern);
        if (bits) DeleteObject(bits);
        break;
      }
      default: break;
    }
    // Comes after the caption, which would otherwise cover the box.
    if (HasSystemBox(panel) && s->miniSystem) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, s->miniSystem);
      BitBlt(dc, s->systemBox.left, s->systemBox.top, kSystemBoxWidth, kCaptionHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  // A pen must not be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EndPaint(panel, &ps);
}

// Four bars of border width along the rectangle's edges, inverted.
void DrawDragFrame(HDC dc, const RECT& r) {
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
  int width = r.right - r.left, height = r.bottom - r.top;
  PatBlt(dc, r.left, r.top, width, by, PATINVERT);
  PatBlt(dc, r.left, r.bottom - by, width, by, PATINVERT);
  // The side bars leave out the corners already covered by the top and bottom bars. A pixel
  // inverted twice would return to its old color and leave a hole in the frame.
  PatBlt(dc, r.left, r.top + by, bx, height - 2 * by, PATINVERT);
  PatBlt(dc, r.right - bx, r.top + by, bx, height - 2 * by, PATINVERT);
  SelectObject(dc, old);
}

// Moves the panel to the screen rectangle; a panel that lies inside its parent's client
// area repaints from a snapshot of itself at once.
void PanelMoveTo(HWND panel, PanelState* s, const RECT& to) {
  // A snapshot that was never painted shows an earlier state and must not be used for this move.
  if (s->snapshot) DeleteObject(s->snapshot), s->snapshot = nullptr;
  RECT now;
  GetWindowRect(panel, &now);
  HWND parent = GetParent(panel);
  if (parent) {
    RECT area;
    GetClientRect(parent, &area);
    POINT corners[2] = {{now.left, now.top}, {now.right, now.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    // PtInRect excludes the right and bottom edges, so a panel that ends exactly at the edge of
    // the parent's area, say at x = 400 of 400, gets no snapshot. For a panel reaching outside,
    // the screen may not hold its whole picture.
    if (PtInRect(&area, corners[0]) && PtInRect(&area, corners[1])) {
      RECT client;
      GetClientRect(panel, &client);
      // The shadow is left out because PanelPaint draws it anew even when it uses a snapshot.
      if (HasShadow(panel)) client.right -= kShadow, client.bottom -= kShadow;
      HDC dc = GetDC(panel);
      HDC memory = CreateCompatibleDC(dc);
      s->snapshot = CreateCompatibleBitmap(dc, client.right, client.bottom);
      if (s->snapshot) {
        HGDIOBJ old = SelectObject(memory, s->snapshot);
        BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        // The bitmap has to leave this DC, as PanelPaint later selects it into another one and a
        // bitmap can be in just one DC at a time.
        SelectObject(memory, old);
      }
      DeleteDC(memory);
      ReleaseDC(panel, dc);
    }
  }
  POINT topLeft{to.left, to.top};
  // MoveWindow expects parent client coordinates for a child window, but screen coordinates for a
  // popup.
  if (parent && (GetWindowLong(panel, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &topLeft);
  MoveWindow(panel, topLeft.x, topLeft.y, to.right - to.left, to.bottom - to.top, TRUE);
  // Lets the parent paint the uncovered area now instead of waiting for its next WM_PAINT from the
  // queue.
  if (parent) UpdateWindow(parent);
}

void BeginDrag(HWND panel, PanelState* s, POINT screen) {
  // Set before SetFocus, which sends WM_SETFOCUS at once: the handler keeps the focus on the panel
  // only if it finds this flag set.
  s->dragging = true;
  SetCapture(panel);
  s->display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  s->oldFocus = SetFocus(panel);
  s->start = s->last = screen;
  // The frame starts on the panel's own outline; mouse moves then shift it, while the panel stays
  // where it is until EndDrag.
  GetWindowRect(panel, &s->tracking);
  if (s->display) DrawDragFrame(s->display, s->tracking);
}

void EndDrag(HWND panel, PanelState* s, bool move) {
  // Makes a call without a running drag harmless, such as the one from WM_CANCELMODE.
  if (!s->dragging) return;
  ReleaseCapture();
  // The window that had the focus may have been destroyed during the drag.
  if (s->oldFocus && IsWindow(s->oldFocus)) SetFocus(s->oldFocus);
  s->oldFocus = nullptr;
  s->dragging = false;
  if (s->display) {
    // Erases the frame by drawing it at its last position. This has to come before PanelMoveTo,
    // which copies the panel's pixels from the screen and would otherwise copy parts of the frame
    // as well.
    DrawDragFrame(s->display, s->tracking);
    DeleteDC(s->display);
    s->display = nullptr;
  }
  if (move) PanelMoveTo(panel, s, s->tracking);
}

POINT ScreenPoint(HWND window, LPARAM lParam) {
  // The casts keep the sign: with the capture held, the mouse may be left of or above the panel,
  // and 0xFFFB then has to mean -5 rather than 65531.
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  ClientToScreen(window, &p);
  return p;
}

// Whether a press at the client point may start a move: the caption, or without one the
// outermost pixel line of a side (the right and bottom counted inside the shadow).
bool HitsMoveArea(HWND panel, PanelState* s, POINT p) {
  if (CaptionKind(panel)) return PtInRect(&s->caption, p);
  RECT client;
  GetClientRect(panel, &client);
  if (HasShadow(panel)) client.right -= kShadow, client.bottom -= kShadow;
  // The right and bottom edges of a rectangle are exclusive: for a client 103 pixels wide with a
  // shadow, `right` becomes 100 and the sensitive column is 99.
  return p.x == client.left || p.y == client.top || p.x == client.right - 1 || p.y == client.bottom - 1;
}

void PanelPress(HWND panel, PanelState* s, LPARAM lParam) {
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  // Tested before the move area, because the system box lies inside the caption and a press on it
  // would otherwise start a drag.
  if (HasSystemBox(panel) && PtInRect(&s->systemHit, p)) {
    HDC dc = GetDC(panel);
    // TrackPopupMenu returns once the menu is closed, so the box stays inverted as long as the
    // menu is open; the second InvertRect restores it.
    InvertRect(dc, &s->systemBox);
    // Set anew before each opening, so that a change of the style takes effect.
    EnableMenuItem(s->systemMenu, kCloseCommand,
                   MF_BYCOMMAND | ((PanelStyle(panel) & PNLS_NOCLOSE) ? MF_GRAYED : MF_ENABLED));
    POINT corner{s->systemBox.left, s->systemBox.bottom};
    ClientToScreen(panel, &corner);
    TrackPopupMenu(s->systemMenu, TPM_LEFTBUTTON, corner.x, corner.y, 0, panel, nullptr);
    InvertRect(dc, &s->systemBox);
    ReleaseDC(panel, dc);
    return;
  }
  if (!HitsMoveArea(panel, s, p) || s->dragging) return;
  // A panel with a shadow uses the tracking of this module. One without is moved by Windows
  // itself, which is told that the press hit a title bar.
  if (HasShadow(panel))
    BeginDrag(panel, s, ScreenPoint(panel, lParam));
  else
    DefWindowProc(panel, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(MAKELONG(ScreenPoint(panel, lParam).x,
                                                                               ScreenPoint(panel, lParam).y)));
}

// The caller clears the window's pointer first; the state is gone afterwards.
void PanelFree(PanelState* s) {
  if (s->display) DeleteDC(s->display);
  if (s->systemMenu) DestroyMenu(s->systemMenu);
  if (s->miniSystem) DeleteObject(s->miniSystem);
  if (s->snapshot) DeleteObject(s->snapshot);
  delete s;
}

}  // namespace

// Messages not answered here end in DefDlgProc, which gives the panel its dialog behavior. Some
// cases, such as WM_CREATE and WM_NCDESTROY, do their own part and then go on to it as well.
extern "C" LRESULT CALLBACK PANELWNDFN(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  PanelState* s = PanelOf(panel);
  switch (message) {
    case WM_CREATE: {
      s = new PanelState;
      SetWindowLongPtr(panel, kPanelStateOffset, reinterpret_cast<LONG_PTR>(s));
      s->systemMenu = CreatePopupMenu();
      // One buffer serves both items, since AppendMenu copies the string.
      char text[40];
      AppendMenu(s->systemMenu, MF_STRING, kMoveCommand, FormLoadString(IDS_FET_PANELMOVE, text, sizeof text));
      AppendMenu(s->systemMenu, MF_STRING, kCloseCommand, FormLoadString(IDS_FET_PANELCLOSE, text, sizeof text));
      s->miniSystem = LoadBitmap(formModule.instance, "MiniSystem");
      break;
    }
    case WM_NCDESTROY:
      if (s) {
        // Cleared before the state is freed, so that a later message, including one sent from
        // DefDlgProc, finds null instead of a dangling pointer.
        SetWindowLongPtr(panel, kPanelStateOffset, 0);
        PanelFree(s);
      }
      break;
    // Returning 0 to WM_NCCALCSIZE makes the client area the whole window; the caption and shadow
    // are therefore client drawing, and there is no frame for WM_NCPAINT to draw.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCLBUTTONDBLCLK: return 0;
    // Reports the background as erased; PanelPaint fills the face itself, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      if (!s) break;
      PanelPaint(panel, s);
      return 0;
    case WM_SIZE:
      if (!s) break;
      // An empty client, as after minimizing, keeps the old rectangles.
      if (RECT client; GetClientRect(panel, &client), !IsRectEmpty(&client)) PanelCaptionRects(panel, s, &client);
      PanelSize(panel, s);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click; it
    // is handled like a first one.
    case WM_LBUTTONDBLCLK:
      if (!s) break;
      PanelPress(panel, s, lParam);
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->dragging && GetCapture() == panel) {
        POINT p = ScreenPoint(panel, lParam);
        // The order matters: erase at the old place, shift, draw at the new one. Shifting first
        // would leave the old frame on the screen.
        if (s->display) DrawDragFrame(s->display, s->tracking);
        OffsetRect(&s->tracking, p.x - s->last.x, p.y - s->last.y);
        if (s->display) DrawDragFrame(s->display, s->tracking);
        s->last = p;
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (s && s->dragging) {
        POINT p = ScreenPoint(panel, lParam);
        EndDrag(panel, s, p.x != s->start.x || p.y != s->start.y);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // Without this answer the dialog manager would take Enter and Escape for its default and
      // cancel buttons.
      if (s && s->dragging) return DLGC_WANTALLKEYS;
      break;
    case WM_SETFOCUS:
      // A dialog hands the focus on to a control; during a drag the panel keeps it, so
      // that Enter and Escape reach it.
      if (s && s->dragging) return 0;
      break;
    case WM_KEYDOWN:
      if (s && s->dragging && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        EndDrag(panel, s, wParam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CANCELMODE:
      if (s) EndDrag(panel, s, false);
      break;
    case WM_COMMAND:
      // The small system menu's commands; the controls' go to the dialog procedure.
      if (s && LOWORD(lParam) == 0 && (wParam == kMoveCommand || wParam == kCloseCommand)) {
        if (wParam == kCloseCommand) {
          // Posted, so that the panel closes after this command has been handled, not in the
          // middle of it.
          PostMessage(panel, WM_CLOSE, 0, 0);
        } else if (!s->dragging) {
          // A menu command carries no mouse position, so the current cursor position becomes the
          // start point. No button is down then; the next button release or Enter ends the drag.
          POINT cursor;
          GetCursorPos(&cursor);
          BeginDrag(panel, s, cursor);
        }
        return 0;
      }
      // A dialog turns Escape into IDCANCEL: during a drag it leaves the panel in place.
      if (s && s->dragging && wParam == IDCANCEL) {
        EndDrag(panel, s, false);
        return 0;
      }
      break;
    default: break;
  }
  return DefDlgProc(panel, message, wParam, lParam);
}

ATOM FetRegisterPanelClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = PANELWNDFN;
  // Room for the state pointer behind the bytes DefDlgProc uses itself; must agree with
  // `kPanelStateOffset`.
  wc.cbWndExtra = DLGWINDOWEXTRA + static_cast<int>(sizeof(void*));
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "JFPanel";
  return RegisterClass(&wc);
}

// ---- "JFToolbox" ----

namespace {

// `rect` is the image area without the frame line, which is drawn one pixel outside it.
struct ToolCell {
  bool enabled = false;
  HBITMAP bitmap = nullptr;
  RECT rect{};
};

struct ToolboxState {
  int selected = -1;
  int rows = 0, columns = 0;
  std::vector<ToolCell> cells;
};

// `kNoState` and `kRefused` have the same value, so a sender of TBXM_SELECT cannot tell a toolbox
// without state from a cell that refuses selection.
constexpr WORD kBadCell = 0xFFFD, kNoState = 0xFFFE, kRefused = 0xFFFE, kNone = 0xFFFF;

ToolboxState* ToolboxOf(HWND box) { return reinterpret_cast<ToolboxState*>(GetWindowLongPtr(box, 0)); }

// Also rejects a null state and index -1, so callers may pass `selected` without testing it.
bool ValidCell(const ToolboxState* t, int cell) { return t && cell >= 0 && cell < static_cast<int>(t->cells.size()); }

// Runs before each message is handled. Code that sends messages, NotifyParent above all, must
// therefore have the state consistent first, because the parent may call back into the toolbox.
void CheckToolbox(const ToolboxState& t) {
  ORVEK_INVARIANT(static_cast<int>(t.cells.size()) == t.rows * t.columns, "one cell per row and column");
  ORVEK_INVARIANT(t.selected == -1 || (ValidCell(&t, t.selected) && t.cells[static_cast<size_t>(t.selected)].bitmap &&
                                       t.cells[static_cast<size_t>(t.selected)].enabled),
                  "the selected cell has a bitmap and is enabled");
}

void NotifyParent(HWND box) {
  // The control id is in wParam, the window handle and notification code are in the two words of
  // lParam. The handle in the low word lets a panel tell this from its own menu commands, which
  // have 0 there.
  if (HWND parent = GetParent(box))
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(box)),
                static_cast<LPARAM>(MAKELONG(HandleToWord(box), TBXN_SELCHANGE)));
}

void RepaintCell(HWND box, const ToolboxState* t, int cell) {
  if (!ValidCell(t, cell)) return;
  RECT r = t->cells[cell].rect;
  // Includes the frame line around the cell.
  InflateRect(&r, 1, 1);
  InvalidateRect(box, &r, FALSE);
}

void LayoutCells(HWND box, ToolboxState* t) {
  // Also guards the divisions below against zero.
  if (!t->rows || !t->columns) return;
  RECT client;
  GetClientRect(box, &client);
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  client.left += bx;
  int width = client.right - client.left, height = client.bottom - client.top;
  int y = client.top;
  for (int row = 0; row < t->rows; ++row) {
    // The remainder goes to the first rows and columns, one pixel each. With a client 102 wide, 4
    // columns and a border of 1, 101 pixels are shared as 26, 25, 25, 25; the first two cells then
    // span x = 1 to 26 and 27 to 51, right edge excluded.
    int cellHeight = height / t->rows + (row < height % t->rows ? 1 : 0);
    int x = client.left;
    for (int column = 0; column < t->columns; ++column) {
      int cellWidth = width / t->columns + (column < width % t->columns ? 1 : 0);
      RECT& r = t->cells[static_cast<size_t>(row * t->columns + column)].rect;
      SetRect(&r, x, y, x + cellWidth - bx, y + cellHeight - by);
      x += cellWidth;
    }
    y += cellHeight;
  }
}

DWORD ToolboxSize(const ToolboxState* t, int cellWidth, int cellHeight) {
  // -1 for both asks for the natural size: square cells as high as the first cell's bitmap. Its
  // width is no measure, as it may hold two images side by side.
  if (cellWidth == -1 && cellHeight == -1) {
    BITMAP bm{};
    if (!t->cells.empty() && t->cells[0].bitmap) GetObject(t->cells[0].bitmap, sizeof bm, &bm);
    cellWidth = cellHeight = bm.bmHeight;
  }
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  // Matches LayoutCells: 2 rows and 4 columns of 16-pixel cells with borders of 1 give 64 + 3 + 2
  // = 69 by 1 + 32 + 1 = 34, which divides back into cells of exactly 16 x 16. Without a first
  // bitmap just the borders are counted.
  int width = cellWidth * t->columns + bx * std::max(0, t->columns - 1) + 2 * bx;
  int height = by + cellHeight * t->rows + by * std::max(0, t->rows - 1);
  return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height));
}

LRESULT SetGrid(HWND box, ToolboxState* t, int rows, int columns) {
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  size_t count = static_cast<size_t>(rows * columns);
  // Bitmaps of dropped cells are deleted before the vector forgets them. The others keep their
  // index, not their place: going from 2 x 4 to 3 x 2 deletes cells 6 and 7, and cell 4 moves from
  // the second row to the third.
  for (size_t i = count; i < t->cells.size(); ++i)
    if (t->cells[i].bitmap) DeleteObject(t->cells[i].bitmap);
  t->cells.resize(count);
  t->rows = rows;
  t->columns = columns;
  // Cleared even if the selected cell survives, and the parent is not notified.
  t->selected = -1;
  LayoutCells(box, t);
  InvalidateRect(box, nullptr, TRUE);
  return 0;
}

// Draws a cell's image: the second one for the selected cell (the first when the bitmap
// is too narrow for two); a disabled cell's image grayed with the pattern.
void DrawCell(HWND box, HDC dc, const ToolCell& cell, bool selected, HBRUSH pattern) {
  BITMAP bm{};
  GetObject(cell.bitmap, sizeof bm, &bm);
  int width = cell.rect.right - cell.rect.left, height = cell.rect.bottom - cell.rect.top;
  // For a cell 16 wide, a bitmap of 32 shows its second half from x = 16 when selected; one of 24
  // stays at 0.
  int source = selected && bm.bmWidth >= 2 * width ? width : 0;
  int shownWidth = std::min(width, bm.bmWidth - source), shownHeight = std::min(height, static_cast<int>(bm.bmHeight));
  HBRUSH rest = nullptr;
  if (HWND parent = GetParent(box))
    rest = reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc),
                                                MAKELONG(HandleToWord(box), CTLCOLOR_BTN)));
  if (!rest) rest = GetSysColorBrush(COLOR_WINDOW);
  // Fills the whole cell first, since the image may be smaller than the cell and the control is
  // invalidated without erasing.
  FillRect(dc, &cell.rect, rest);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, cell.bitmap);
  BitBlt(dc, cell.rect.left, cell.rect.top, shownWidth, shownHeight, memory, source, 0, SRCCOPY);
  if (!cell.enabled) {
    HGDIOBJ brush = SelectObject(dc, pattern);
    BitBlt(dc, cell.rect.left, cell.rect.top, shownWidth, shownHeight, memory, source, 0, 0x00FC008A);
    SelectObject(dc, brush);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

void ToolboxPaint(HWND box, ToolboxState* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(box, &ps);
  if (!dc) return;
  static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, kChecker);
  HBRUSH pattern = bits ? CreatePatternBrush(bits) : nullptr;
  POINT origin{0, 0};
  ClientToScreen(box, &origin);
  SetBrushOrg(dc, origin.x % 8, origin.y % 8);
  // If the pattern could not be created, a stock brush stands in; it is not deleted below.
  HBRUSH gray = pattern ? pattern : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  if (GetWindowLong(box, GWL_STYLE) & TBXS_WHITE) {
    // Monochrome bitmaps and patterns are drawn in the DC's text and background colors.
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
  }
  HGDIOBJ nullBrush = GetStockObject(NULL_BRUSH);
  for (int i = 0; i < static_cast<int>(t->cells.size()); ++i) {
    const ToolCell& cell = t->cells[static_cast<size_t>(i)];
    if (cell.bitmap)
      DrawCell(box, dc, cell, i == t->selected, gray);
    else
      FillRect(dc, &cell.rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HGDIOBJ old = SelectObject(dc, nullBrush);
    // The null brush leaves the image intact. With borders of one pixel, neighboring cells share
    // the line between them: the first cell's right line and the second's left line both fall on x
    // = 26 in the layout example.
    Rectangle(dc, cell.rect.left - 1, cell.rect.top - 1, cell.rect.right + 1, cell.rect.bottom + 1);
    SelectObject(dc, old);
  }
  if (pattern) DeleteObject(pattern);
  if (bits) DeleteObject(bits);
  EndPaint(box, &ps);
}

// The cell under a point; a point in a gap belongs to the cell left of or above it.
int HitCell(const ToolboxState* t, POINT p) {
  auto at = [](int x, int y) {
    POINT q;
    q.x = static_cast<SHORT>(x);
    q.y = static_cast<SHORT>(y);
    return q;
  };
  // The point itself is tried first, then its neighbors to the right, below and diagonally. With
  // cells spanning 1 to 26 and 27 to 51, x = 26 lies in neither, and the try at 27 finds the
  // second cell.
  const POINT tries[4] = {p, at(p.x + 1, p.y), at(p.x, p.y + 1), at(p.x + 1, p.y + 1)};
  for (const POINT& q : tries)
    for (int i = 0; i < static_cast<int>(t->cells.size()); ++i)
      if (PtInRect(&t->cells[static_cast<size_t>(i)].rect, q)) return i;
  return -1;
}

void ToolboxClick(HWND box, ToolboxState* t, LPARAM lParam) {
  HWND parent = GetParent(box);
  // Raises the panel and the toolbox without moving or activating them, and paints both before the
  // selection changes.
  if (parent) SetWindowPos(parent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (parent) UpdateWindow(parent);
  UpdateWindow(box);
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  RECT client;
  GetClientRect(box, &client);
  // Ignores the outermost pixel line: in a client of 69 x 34, x from 1 to 67 and y from 1 to 32
  // count.
  if (p.x <= client.left || p.y <= client.top || p.x >= client.right - 1 || p.y >= client.bottom - 1) return;
  int cell = HitCell(t, p);
  if (!ValidCell(t, cell) || !t->cells[static_cast<size_t>(cell)].bitmap || !t->cells[static_cast<size_t>(cell)].enabled)
    return;
  if (cell != t->selected) {
    RepaintCell(box, t, t->selected);
    RepaintCell(box, t, cell);
    t->selected = cell;
  } else if (GetWindowLong(box, GWL_STYLE) & TBXS_TOGGLE) {
    RepaintCell(box, t, cell);
    t->selected = -1;
  } else {
    return;
  }
  NotifyParent(box);
}

}  // namespace

extern "C" LRESULT CALLBACK TOOLBOXWNDFN(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolboxState* t = ToolboxOf(box);
  // Signed, so that -1 is recognized as invalid; used just by the messages that carry a cell in
  // wParam.
  int cell = static_cast<SHORT>(LOWORD(wParam));
  if (t) CheckToolbox(*t);
  switch (message) {
    case WM_CREATE:
      t = new ToolboxState;
      SetWindowLongPtr(box, 0, reinterpret_cast<LONG_PTR>(t));
      SetGrid(box, t, 2, 4);
      return 0;
    case WM_NCDESTROY:
      if (t) {
        SetWindowLongPtr(box, 0, 0);
        for (ToolCell& c : t->cells)
          if (c.bitmap) DeleteObject(c.bitmap);
        delete t;
      }
      break;
    case WM_SIZE:
      if (t) LayoutCells(box, t);
      return 0;
    case WM_PAINT:
      if (!t) break;
      ToolboxPaint(box, t);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (t) ToolboxClick(box, t, lParam);
      return 0;
    case TBXM_ENABLE:
      if (!t) return kNoState;
      if (!ValidCell(t, cell)) return kBadCell;
      t->cells[static_cast<size_t>(cell)].enabled = lParam != 0;
      RepaintCell(box, t, cell);
      if (!lParam && cell == t->selected) {
        // The selection is cleared before the parent is told, as a disabled cell must not be
        // selected when the parent sends a message back.
        t->selected = -1;
        NotifyParent(box);
      }
      return 0;
    case TBXM_GETBITMAP:
      return ValidCell(t, cell) ? reinterpret_cast<LRESULT>(t->cells[static_cast<size_t>(cell)].bitmap) : 0;
    case TBXM_GETSEL:
      return t && t->selected >= 0 ? t->selected : kNone;
    case TBXM_GETGRID:
      // Rows in the low word, columns in the high word, the same order TBXM_SETGRID expects.
      return t ? MAKELONG(t->rows, t->columns) : 0;
    case TBXM_GETSIZE:
      return t ? ToolboxSize(t, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))) : 0;
    // The toolbox takes over the new bitmap and hands the old one back to the sender, who then has
    // to delete it. An invalid cell returns 0 and takes nothing over. The cell becomes enabled;
    // passing null for the selected cell also clears the selection.
    case TBXM_SETBITMAP: {
      if (!ValidCell(t, cell)) return 0;
      ToolCell& c = t->cells[static_cast<size_t>(cell)];
      HBITMAP old = c.bitmap;
      c.bitmap = reinterpret_cast<HBITMAP>(lParam);
      c.enabled = true;
      RepaintCell(box, t, cell);
      if (!c.bitmap && cell == t->selected) {
        t->selected = -1;
        NotifyParent(box);
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case TBXM_SELECT: {
      if (!t) return kNoState;
      if (!ValidCell(t, cell)) return kBadCell;
      const ToolCell& c = t->cells[static_cast<size_t>(cell)];
      if (!c.bitmap || !c.enabled) return kRefused;
      // Both the old and the new cell need repainting, so the old one is marked before `selected`
      // changes. A zero low word deselects the given cell and leaves another selection alone.
      RepaintCell(box, t, t->selected);
      if (LOWORD(lParam))
        t->selected = cell;
      else if (t->selected == cell)
        t->selected = -1;
      RepaintCell(box, t, cell);
      if (HIWORD(lParam)) NotifyParent(box);
      return 0;
    }
    case TBXM_SETGRID:
      if (!t) return kNoState;
      return SetGrid(box, t, LOWORD(lParam), HIWORD(lParam));
    case PNLM_GETSIZE:
      return t ? ToolboxSize(t, -1, -1) : 0;
    case PNLM_LAYOUT: {
      if (!t) return 0;
      DWORD size = ToolboxSize(t, -1, -1);
      // Keeps its natural size and ignores the offered width. The move sends WM_SIZE if the size
      // changes, which lays out the cells; the returned height tells PanelSize where the next
      // child goes.
      MoveWindow(box, 0, static_cast<int>(wParam), LOWORD(size), HIWORD(size), TRUE);
      return HIWORD(size);
    }
    default: break;
  }
  return DefWindowProc(box, message, wParam, lParam);
}

ATOM FetRegisterToolboxClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = TOOLBOXWNDFN;
  // Room for the state pointer, which ToolboxOf reads at offset 0.
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "JFToolbox";
  return RegisterClass(&wc);
}
