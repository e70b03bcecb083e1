// Size, position, visibility and state of windows; coordinates; hit testing.
//
// SetWindowPos sends WM_WINDOWPOSCHANGING, WM_NCCALCSIZE (when the size or the frame
// changes), changes the window, sends WM_WINDOWPOSCHANGED (whose default sends WM_MOVE
// and WM_SIZE) and asks for the repainting the change needs: the window itself when it
// is shown, sized or moved, and what it uncovered.
//
// ShowWindow sends WM_SHOWWINDOW when the visibility changes, then goes through
// SetWindowPos; minimising keeps the restored rectangle and makes the window an icon
// (SM_CXICON x SM_CYICON) along the bottom of its parent; maximising fills the parent's
// client area (the screen) with the frame outside it, as WM_GETMINMAXINFO says.
//
// The default frame: a thick frame (SM_CXFRAME), or a dialog frame (SM_CXDLGFRAME) for
// WS_DLGFRAME without WS_BORDER or WS_EX_DLGMODALFRAME, or a border (SM_CXBORDER) for
// WS_BORDER and for every overlapped window; a caption of SM_CYCAPTION sharing its
// bottom line with the frame; a menu bar (SM_CYMENU plus a line) on a non-child window
// with a menu; scroll bars of SM_CXVSCROLL / SM_CYHSCROLL.
#include <algorithm>
#include <cstring>

#include "platform/win/src/user/user_internal.h"

namespace win::detail {

// A dialog frame without WS_BORDER takes precedence over WS_THICKFRAME. A captioned window carries
// both WS_DLGFRAME and WS_BORDER, so it keeps its thick frame.
static bool HasThickFrame(DWORD style) {
  return (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}
static bool HasDlgFrame(DWORD style, DWORD exStyle) {
  return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
}
// Neither WS_CHILD nor WS_POPUP means an overlapped window, which gets a border even without
// WS_BORDER.
static bool HasThinFrame(DWORD style) {
  return (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
}

// Frame, caption and menu sizes around a client area.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame kinds exclude each other and are tried from thick to thin; when none matches the edges
// stay 0. Caption and menu add to the top only, so left, right and bottom remain the bare frame
// width, which DefaultHitTest and MinMaxInfo rely on. Scroll bars are not included.
static Frame FrameFor(DWORD style, DWORD exStyle, bool menu) {
  Frame f;
  int fx = 0, fy = 0;
  if (HasThickFrame(style)) {
    fx = GetSystemMetrics(SM_CXFRAME);
    fy = GetSystemMetrics(SM_CYFRAME);
  } else if (HasDlgFrame(style, exStyle)) {
    fx = GetSystemMetrics(SM_CXDLGFRAME);
    fy = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (HasThinFrame(style)) {
    fx = GetSystemMetrics(SM_CXBORDER);
    fy = GetSystemMetrics(SM_CYBORDER);
  }
  f.left = f.right = fx;
  f.top = f.bottom = fy;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain non-zero test
  // would give a caption to every bordered window.
  if ((style & WS_CAPTION) == WS_CAPTION)
    f.top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  if (menu) f.top += GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
  return f;
}

// A child has no menu bar even when its menu field is set.
bool HasMenuBar(const Window* w) { return !(w->style & WS_CHILD) && w->menu; }

// The result is in the same coordinates as the window rectangle passed in. Frame, caption and menu
// come off first, then the scroll bars from the right and bottom.
Rect DefaultClientFromWindow(const Rect& window, DWORD style, DWORD exStyle, bool hasMenu) {
  // An icon has no frame, so its client area is its whole rectangle.
  if (style & WS_MINIMIZE) return window;
  Frame f = FrameFor(style, exStyle, hasMenu);
  Rect r{window.left + f.left, window.top + f.top, window.right - f.right,
         window.bottom - f.bottom};
  if (style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not an inverted one: with a frame
  // of 4, a window from 0 to 6 gives left 4 and right 2, and right becomes 4.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Takes screen coordinates and tests from the outside in: window, client, frame, caption, menu,
// scroll bars. Each step relies on the earlier ones having returned, so the order matters.
LRESULT DefaultHitTest(HWND hwnd, int x, int y) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return HTERROR;
  Rect wr = WindowOnScreen(w);
  if (!wr.Contains(x, y)) return HTNOWHERE;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  Rect cr = ClientOnScreen(w);
  // From here on the point is in the non-client area, which is why the scroll bar tests below need
  // to compare one side only.
  if (cr.Contains(x, y)) return HTCLIENT;

  // The top of this frame may include the caption, so the bare vertical thickness is taken from
  // the bottom.
  Frame f = FrameFor(w->style, w->exStyle, false);
  int bx = f.left, by = f.bottom;
  if (HasThickFrame(w->style)) {
    // Corners reach as far along the edges as a caption button is wide.
    int corner = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    bool left = x < wr.left + bx, right = x >= wr.right - bx;
    bool top = y < wr.top + by, bottom = y >= wr.bottom - by;
    if (left || right || top || bottom) {
      bool nearTop = y < wr.top + corner, nearBottom = y >= wr.bottom - corner;
      bool nearLeft = x < wr.left + corner, nearRight = x >= wr.right - corner;
      // Corners are tested before plain edges. A point on the top edge but within the corner
      // length of the left side gives HTTOPLEFT, not HTTOP, so a thin frame still has corners
      // large enough to grab.
      if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
      if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
      if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
      if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
      if (left) return HTLEFT;
      if (right) return HTRIGHT;
      if (top) return HTTOP;
      return HTBOTTOM;
    }
  } else if (x < wr.left + bx || x >= wr.right - bx || y < wr.top + by || y >= wr.bottom - by) {
    return HTBORDER;
  }
  int innerTop = wr.top + by;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    // The caption shares its last line with the border, as in FrameFor; both must use the same
    // height or hits would drift from the client area.
    int capBottom = innerTop + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    if (y < capBottom) {
      int size = GetSystemMetrics(SM_CXSIZE);
      int left = wr.left + bx, right = wr.right - bx;
      if ((w->style & WS_SYSMENU) && x < left + size) return HTSYSMENU;
      // Buttons are laid out from the right. With right at 200 and a size of 20, the maximise
      // button covers 180 to 199 and the minimise button 160 to 179; without a maximise box the
      // minimise button takes 180 to 199.
      if (w->style & WS_MAXIMIZEBOX) {
        if (x >= right - size) return HTMAXBUTTON;
        right -= size;
      }
      if ((w->style & WS_MINIMIZEBOX) && x >= right - size) return HTMINBUTTON;
      return HTCAPTION;
    }
    innerTop = capBottom;
  }
  // innerTop is now the bottom of the caption, or of the frame when there is no caption.
  if (HasMenuBar(w) && y < innerTop + GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER))
    return HTMENU;
  if ((w->style & WS_VSCROLL) && x >= cr.right) {
    // With both scroll bars present, the square where they meet belongs to neither.
    if ((w->style & WS_HSCROLL) && y >= cr.bottom) return HTSIZE;
    return HTVSCROLL;
  }
  if ((w->style & WS_HSCROLL) && y >= cr.bottom) return HTHSCROLL;
  // Reached when a window's own WM_NCCALCSIZE leaves non-client space that matches none of the
  // standard parts.
  return HTNOWHERE;
}

// Reports the client size stored in the window, so it must be called after the new rectangles are
// in place. The icon state is tested before the maximised one.
void SendSizeMessage(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
  SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(w->client.Width(), w->client.Height()));
}

// The window rectangle is relative to the parent's client area and the client rectangle to the
// window, so their sum is the client origin as the parent sees it: a window at 100 with a client
// offset of 4 reports 104.
void SendMoveMessage(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  SendMessage(hwnd, WM_MOVE, 0,
              MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
}

// A window without a parent gets an empty rectangle.
static Rect ParentClientSize(Window* w) {
  Window* p = GetWindowPtr(w->parent);
  if (!p) return {};
  return {0, 0, p->client.Width(), p->client.Height()};
}

// Fills in defaults and lets the window change them through WM_GETMINMAXINFO. The handle must be
// valid on entry. The handler may destroy the window, so callers must look it up again before
// using it.
static MINMAXINFO MinMaxInfo(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  MINMAXINFO mmi;
  std::memset(&mmi, 0, sizeof mmi);
  Rect area = ParentClientSize(w);
  Frame f = FrameFor(w->style & ~(WS_MINIMIZE | WS_MAXIMIZE), w->exStyle, false);
  // The frame goes outside the parent's client area: with a frame of 4 and an area of 800 x 600
  // the size is 808 x 608 at (-4, -4). The left width serves for the vertical direction too,
  // because the top also counts the caption.
  mmi.ptMaxSize = {static_cast<SHORT>(area.Width() + f.left + f.right),
                   static_cast<SHORT>(area.Height() + f.left + f.right)};
  mmi.ptMaxPosition = {static_cast<SHORT>(-f.left), static_cast<SHORT>(-f.left)};
  mmi.ptMinTrackSize = {static_cast<SHORT>(GetSystemMetrics(SM_CXMINTRACK)),
                        static_cast<SHORT>(GetSystemMetrics(SM_CYMINTRACK))};
  mmi.ptMaxTrackSize = {static_cast<SHORT>(State().screenWidth + 2 * f.left),
                        static_cast<SHORT>(State().screenHeight + 2 * f.left)};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

// Icons line up along the bottom of the parent, left to right.
static POINT IconPosition(Window* w) {
  Window* p = GetWindowPtr(w->parent);
  int spacing = GetSystemMetrics(SM_CXICONSPACING);
  int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
  Rect area = ParentClientSize(w);
  // At least one icon per row, so a parent narrower than the spacing does not cause a division by
  // zero below.
  int perRow = std::max(1, area.Width() / spacing);
  for (int slot = 0;; ++slot) {
    // Each icon is centred in its cell, and full rows continue upwards. With a spacing of 75, an
    // icon size of 32, 8 per row and a parent 600 high, slot 0 is at (21, 546), slot 1 at (96,
    // 546) and slot 8 at (21, 471).
    int x = (slot % perRow) * spacing + (spacing - cxIcon) / 2;
    int y = area.bottom - (slot / perRow + 1) * GetSystemMetrics(SM_CYICONSPACING) +
            (GetSystemMetrics(SM_CYICONSPACING) - cyIcon) / 2;
    bool taken = false;
    for (HWND h : p->children) {
      Window* o = GetWindowPtr(h);
      // A slot counts as taken only when another icon stands exactly on it; an icon moved
      // elsewhere frees its slot.
      if (o && o != w && (o->style & WS_MINIMIZE) && o->rect.left == x && o->rect.top == y)
        taken = true;
    }
    // The limit ends the search when every slot tried is occupied; that icon then shares a place.
    if (!taken || slot > 1000) return {static_cast<SHORT>(x), static_cast<SHORT>(y)};
  }
}

// Changes the window's state to minimised (SW_MINIMIZE), maximised (SW_MAXIMIZE) or
// restored (SW_RESTORE) and gives the rectangle it takes; false when nothing changes.
static bool MinMaxTarget(HWND hwnd, int cmd, Rect* target) {
  // Only the style and the saved rectangles change here. The window's current rectangle stays as
  // it was, so the caller must pass the target on to SetWindowPosition.
  Window* w = GetWindowPtr(hwnd);
  if (!w) return false;
  // Asking for the state the window already has is no change; for a restore that means neither
  // minimised nor maximised.
  if (cmd == SW_MINIMIZE ? (w->style & WS_MINIMIZE)
      : cmd == SW_MAXIMIZE ? (w->style & WS_MAXIMIZE)
                           : !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    return false;
  if (w->style & WS_MINIMIZE) {
    // An icon that refuses to open stays an icon.
    if (!SendMessage(hwnd, WM_QUERYOPEN, 0, 0)) return false;
    // The handler may have destroyed the window, so the pointer is fetched again.
    if (!(w = GetWindowPtr(hwnd))) return false;
  }
  // The rectangle is saved only when leaving the restored state. A window that is maximised and
  // then minimised thus keeps its original rectangle, not the maximised one.
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    w->normal = w->rect;
    w->hasNormal = true;
  }
  if (cmd == SW_MINIMIZE) {
    // A negative x means no icon place is known yet. Once found, the place is kept, so the window
    // returns to the same spot the next time it is minimised.
    POINT pt = w->iconPos.x >= 0 ? w->iconPos : IconPosition(w);
    w->iconPos = pt;
    // Dropping WS_MAXIMIZE means that a maximised window which is minimised and then restored
    // comes back at its normal size, not maximised.
    w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    NoteTreeChanged();
    *target = {pt.x, pt.y, pt.x + GetSystemMetrics(SM_CXICON), pt.y + GetSystemMetrics(SM_CYICON)};
  } else if (cmd == SW_MAXIMIZE) {
    // The window is asked before its style changes, so its handler still sees the old state; the
    // lookup after it covers a window destroyed meanwhile.
    MINMAXINFO mmi = MinMaxInfo(hwnd);
    if (!(w = GetWindowPtr(hwnd))) return false;
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    NoteTreeChanged();
    *target = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
               mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
  } else {
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    NoteTreeChanged();
    *target = w->hasNormal ? w->normal : w->rect;
  }
  return true;
}

// Changes the state without touching visibility, stacking order or activation. SWP_FRAMECHANGED
// forces WM_NCCALCSIZE even if the size happens to stay the same, since an icon's client area is
// computed differently.
void ApplyMinMax(HWND hwnd, int cmd) {
  Rect target;
  if (!MinMaxTarget(hwnd, cmd, &target)) return;
  SetWindowPosition(hwnd, nullptr, target.left, target.top, target.Width(), target.Height(),
                    SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Works in the parent's client coordinates. Handlers run in the middle of it and may destroy the
// window, so the pointer is fetched again after messages before it is used further; keep to this
// when adding a step.
void SetWindowPosition(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd)) return;
  bool visible = w->style & WS_VISIBLE;
  // Showing a visible window or hiding a hidden one is dropped, so the steps tied to these flags
  // run for a real change.
  if (visible && (flags & SWP_SHOWWINDOW)) flags &= ~SWP_SHOWWINDOW;
  if (!visible && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
  // A position or size equal to the current one is turned into the matching "no change" flag,
  // which spares the recalculation and repainting below.
  if (w->rect.left == x && w->rect.top == y) flags |= SWP_NOMOVE;
  if (w->rect.Width() == cx && w->rect.Height() == cy) flags |= SWP_NOSIZE;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  // A window cannot be placed after itself, so it keeps its place.
  if (!(flags & SWP_NOZORDER) && insertAfter == hwnd) flags |= SWP_NOZORDER;

  WINDOWPOS pos;
  pos.hwnd = hwnd;
  pos.hwndInsertAfter = insertAfter;
  // Unchanged parts are filled with the current values, whatever the caller passed. The handler
  // sees real numbers, and the new rectangle can be built from pos without looking at the flags.
  pos.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  pos.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  pos.cx = (flags & SWP_NOSIZE) ? w->rect.Width() : cx;
  pos.cy = (flags & SWP_NOSIZE) ? w->rect.Height() : cy;
  pos.flags = flags;
  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!(w = GetWindowPtr(hwnd))) return;
  // The handler may have edited position, size and flags, so they are read back and compared with
  // the current rectangle once more.
  flags = pos.flags;
  if (w->rect.left == pos.x && w->rect.top == pos.y) flags |= SWP_NOMOVE;
  if (w->rect.Width() == pos.cx && w->rect.Height() == pos.cy) flags |= SWP_NOSIZE;

  // Taken before the rectangle changes; repainting what the window leaves needs the old place.
  Rect oldScreen = WindowOnScreen(w);
  Rect oldClient = w->client;
  Rect newRect{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  Rect newClient = w->client;
  // Skipped only when SWP_NOSIZE is set and SWP_FRAMECHANGED is not. The client rectangle is
  // relative to the window, so a pure move leaves it valid.
  if ((flags & (SWP_NOSIZE | SWP_FRAMECHANGED)) != SWP_NOSIZE) {
    NCCALCSIZE_PARAMS p;
    // The window gets the proposed window rectangle, the old window rectangle and the old client
    // rectangle, all in parent coordinates, and writes its new client rectangle over the first.
    p.rgrc[0] = newRect.ToRECT();
    p.rgrc[1] = w->rect.ToRECT();
    p.rgrc[2] = w->client.Offset(w->rect.left, w->rect.top).ToRECT();
    p.lppos = &pos;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (!(w = GetWindowPtr(hwnd))) return;
    // Back to window-relative form: with the window at 100, a returned left of 104 is stored as 4.
    // An inverted answer is made empty.
    newClient = Rect::From(p.rgrc[0]).Offset(-newRect.left, -newRect.top);
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  } else {
    newClient = oldClient;
  }

  // These refer to the stored rectangles, so the comparison must come before the two assignments
  // below.
  const Rect& r = w->rect;
  const Rect& c = w->client;
  if (r.left != newRect.left || r.top != newRect.top || r.right != newRect.right || r.bottom != newRect.bottom ||
      c.left != newClient.left || c.top != newClient.top || c.right != newClient.right || c.bottom != newClient.bottom)
    NoteTreeChanged();
  w->rect = newRect;
  w->client = newClient;
  // Only HWND_TOPMOST and HWND_NOTOPMOST change the topmost bit; other places leave it as it is.
  if (!(flags & SWP_NOZORDER) && IsTopLevel(w)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    NoteTreeChanged();
  }
  if (!(flags & SWP_NOZORDER)) {
    UnlinkWindow(w);
    LinkWindow(w, w->parent, insertAfter);
    // Owned windows stay above their owner.
    if (IsTopLevel(w) && !(flags & SWP_NOOWNERZORDER)) {
      // The handles are collected first, because unlinking and linking change the list being
      // walked.
      std::vector<HWND> owned;
      for (HWND h : GetWindowPtr(w->parent)->children) {
        Window* o = GetWindowPtr(h);
        if (o && o->owner == hwnd) owned.push_back(h);
      }
      // Each window is put on top in turn, so the last one linked ends highest. Going backwards
      // keeps their order: with A above B, B is linked first and then A.
      for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        Window* o = GetWindowPtr(*it);
        UnlinkWindow(o);
        LinkWindow(o, o->parent, HWND_TOP);
      }
    }
  }
  if (flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    NotePaintMayBePending();
    NoteTreeChanged();
  }
  if (flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    NoteTreeChanged();
  }

  if (!(flags & SWP_NOREDRAW)) {
    // A change of size counts as a move here, since it can uncover something as well.
    bool moved = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE);
    bool raised = !(flags & SWP_NOZORDER) &&
                  (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST);
    // Any change of order that does not go to the top counts as lowering, also a place behind a
    // particular sibling.
    bool lowered = !(flags & SWP_NOZORDER) && !raised;
    // What the window leaves (or no longer covers) is repainted beneath it; the window
    // itself when it appears, changes or comes up.
    if (visible && (moved || lowered || (flags & SWP_HIDEWINDOW)))
      InvalidateScreenArea(oldScreen, hwnd);
    if ((w->style & WS_VISIBLE) &&
        (moved || raised || (flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED))))
      InvalidateSubtree(hwnd, true);
  }

  if ((flags & SWP_HIDEWINDOW) && s.capture && IsChild(hwnd, s.capture)) s.capture = nullptr;

  // Activation comes before WM_WINDOWPOSCHANGED; a child hears WM_CHILDACTIVATE
  // (what an MDI child activates on).
  if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW))) {
    if ((w->style & (WS_CHILD | WS_POPUP)) == WS_CHILD)
      SendMessage(hwnd, WM_CHILDACTIVATE, 0, 0);
    else if (IsTopLevel(w) && (w->style & WS_VISIBLE))
      ActivateWindow(hwnd, WA_ACTIVE);
  }
  if (!(w = GetWindowPtr(hwnd))) return;

  // Activation may have moved or resized the window again, so the message reports the rectangle it
  // has now, not the one asked for.
  pos.x = w->rect.left;
  pos.y = w->rect.top;
  pos.cx = w->rect.Width();
  pos.cy = w->rect.Height();
  pos.flags = flags;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));

  // A window that disappears gives up the focus and the activation.
  if ((flags & SWP_HIDEWINDOW) && GetWindowPtr(hwnd)) {
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) FocusLeavingWindow(hwnd);
    if (s.active == hwnd) ActivateOtherWindow(hwnd);
  }
}

}  // namespace win::detail

using namespace win::detail;

// TRUE means only that the handle was valid and not the desktop; the window may still have altered
// the request in WM_WINDOWPOSCHANGING.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!GetWindowPtr(hwnd) || IsDesktop(hwnd)) return FALSE;
  SetWindowPosition(hwnd, insertAfter, x, y, cx, cy, flags);
  return TRUE;
}

void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  SetWindowPos(hwnd, nullptr, x, y, cx, cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

static void PopupsFollowOwner(HWND owner, bool show);

// Returns whether the window was visible before, not whether the call succeeded. The command is
// first turned into SetWindowPosition flags, then WM_SHOWWINDOW is sent, then state and visibility
// change together, and last popups, focus and activation are brought in line.
BOOL ShowWindow(HWND hwnd, int cmd) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd)) return FALSE;
  // This is the window's own style bit; a child of a hidden parent can count as visible here.
  bool wasVisible = w->style & WS_VISIBLE;
  bool wasMinimized = w->style & WS_MINIMIZE;
  bool show = cmd != SW_HIDE;
  UINT swp = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  bool activate = false;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // Of the three minimising commands only SW_SHOWMINIMIZED activates the window.
      activate = cmd == SW_SHOWMINIMIZED;
      swp |= SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
      break;
    case SW_SHOWMAXIMIZED:
      activate = true;
      swp |= SWP_SHOWWINDOW;
      break;
    case SW_SHOWNA:
    case SW_SHOW:
      // Already shown: nothing to do, not even a position message.
      if (wasVisible) return TRUE;
      activate = cmd == SW_SHOW;
      swp |= SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
      break;
    case SW_SHOWNOACTIVATE:
      swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      activate = true;
      swp |= SWP_SHOWWINDOW;
      break;
    default:
      // An unknown command changes nothing.
      return wasVisible;
  }
  if (!activate) swp |= SWP_NOACTIVATE;
  // A plain SW_SHOW neither activates nor raises a child.
  if ((w->style & WS_CHILD) && cmd == SW_SHOW) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
  // Showing a top-level window brings it to the top unless it stays inactive.
  if (!(swp & SWP_NOACTIVATE) && show) swp &= ~SWP_NOZORDER;

  // A visible window that is merely restored or maximised gets no WM_SHOWWINDOW. The zero lParam
  // tells this apart from the message PopupsFollowOwner sends.
  if (show != wasVisible) {
    SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!(w = GetWindowPtr(hwnd))) return wasVisible;
  }
  // -1 keeps the state, so SW_SHOW on a hidden maximised window shows it still maximised.
  // SW_SHOWNOACTIVATE does restore.
  int minmax = -1;
  switch (cmd) {
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: minmax = SW_MINIMIZE; break;
    case SW_SHOWMAXIMIZED: minmax = SW_MAXIMIZE; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE: minmax = SW_RESTORE; break;
  }
  // The state change and the show happen in one SetWindowPos, as on Windows.
  Rect target;
  if (minmax >= 0 && MinMaxTarget(hwnd, minmax, &target)) {
    // The target rectangle counts only without these two flags. In the other branch, taken also
    // when the state is already right or an icon refuses to open, they stay set and the zeros
    // passed are ignored.
    swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
    swp |= SWP_FRAMECHANGED;
    SetWindowPosition(hwnd, HWND_TOP, target.left, target.top, target.Width(), target.Height(),
                      swp);
  } else {
    SetWindowPosition(hwnd, HWND_TOP, 0, 0, 0, 0, swp);
  }
  if (!(w = GetWindowPtr(hwnd))) return wasVisible;

  bool minimized = w->style & WS_MINIMIZE;
  // Popups are touched only when the window became an icon or stopped being one; going from
  // maximised to restored leaves them alone.
  if (IsTopLevel(w) && minmax >= 0 && minimized != wasMinimized) {
    PopupsFollowOwner(hwnd, !minimized);
    if (!(w = GetWindowPtr(hwnd))) return wasVisible;
  }
  if (!show) {
    // SetWindowPosition does the same for a window it hides. Both tests look at the current focus
    // and activation, so nothing is done twice once these have moved on.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) FocusLeavingWindow(hwnd);
    if (s.active == hwnd) ActivateOtherWindow(hwnd);
  } else if (minimized && (minmax == SW_MINIMIZE)) {
    // An icon has no keyboard focus: keys go to the active window as system keys.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    // SW_MINIMIZE and SW_SHOWMINNOACTIVE hand activation on.
    if (cmd != SW_SHOWMINIMIZED && s.active == hwnd) ActivateOtherWindow(hwnd);
  }
  return wasVisible;
}

// Owned popups go with their owner: hidden while it is an icon, back when it opens.
static void PopupsFollowOwner(HWND owner, bool show) {
  // Handles are collected before any message goes out, because handlers may destroy windows or
  // change the order; each one is looked up again before use.
  std::vector<HWND> popups;
  ForEachWindow([&](HWND h, Window* w) {
    if (w->owner == owner && (w->style & WS_POPUP)) popups.push_back(h);
  });
  for (HWND h : popups) {
    Window* w = GetWindowPtr(h);
    if (!w) continue;
    // On closing, only popups that are visible are told; on opening, only those marked as hidden
    // with their owner, so one that was hidden on its own stays hidden.
    if (show ? w->hiddenWithOwner : (w->style & WS_VISIBLE) != 0)
      SendMessage(h, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
  }
}

// The popups hear WM_SHOWWINDOW with SW_PARENTCLOSING/OPENING; DefWindowProc hides
// them, and shows again only those it hid.
void ShowOwnedPopups(HWND owner, BOOL show) {
  if (GetWindowPtr(owner)) PopupsFollowOwner(owner, show);
}

BOOL IsWindowVisible(HWND hwnd) { return GetWindowPtr(hwnd) && IsReallyVisible(hwnd); }

BOOL IsIconic(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// TRUE means the window was an icon when called; it may have refused WM_QUERYOPEN and still be
// one.
BOOL OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

// Minimises the window and does not destroy it. SW_SHOWMINIMIZED leaves it active, unlike
// SW_MINIMIZE.
void CloseWindow(HWND hwnd) {
  if (GetWindowPtr(hwnd) && !IsIconic(hwnd)) ShowWindow(hwnd, SW_SHOWMINIMIZED);
}

// ---- Deferred positions: applied in order at the end ----

namespace {
// The arguments of one later SetWindowPosition call.
struct DeferredPos {
  HWND hwnd;
  HWND insertAfter;
  int x, y, cx, cy;
  UINT flags;
};
struct DeferList {
  std::vector<DeferredPos> items;
};
// Created on first use and not freed, so it stays usable while static objects are being destroyed
// at exit.
win::HandleTable<HDWP, DeferList>& DeferTable() {
  static auto* t = new win::HandleTable<HDWP, DeferList>;
  return *t;
}
}  // namespace

// The count only reserves space; more windows may be added later. The list belongs to the table
// until EndDeferWindowPos or a failing DeferWindowPos removes it.
HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return nullptr;
  auto* list = new DeferList;
  list->items.reserve(static_cast<size_t>(count));
  HDWP h = DeferTable().Add(list);
  if (!h) delete list;
  return h;
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
  DeferList* list = DeferTable().Get(dwp);
  if (!list) return nullptr;
  // One invalid window discards the whole batch, including the entries already added. The handle
  // is dead afterwards and EndDeferWindowPos would return FALSE for it.
  if (!GetWindowPtr(hwnd)) {
    delete DeferTable().Remove(dwp);
    return nullptr;
  }
  for (auto& d : list->items)
    if (d.hwnd == hwnd) {
      // A second entry for a window merges into the first.
      if (!(flags & SWP_NOMOVE)) d.x = x, d.y = y, d.flags &= ~SWP_NOMOVE;
      // Only parts the new entry really sets replace the old ones. A move to (10, 20) with
      // SWP_NOSIZE followed by a size of 300 x 200 with SWP_NOMOVE becomes one entry with both and
      // neither flag.
      if (!(flags & SWP_NOSIZE)) d.cx = cx, d.cy = cy, d.flags &= ~SWP_NOSIZE;
      if (!(flags & SWP_NOZORDER)) d.insertAfter = insertAfter, d.flags &= ~SWP_NOZORDER;
      // The remaining flags add up, so SWP_NOACTIVATE from either entry holds for the merged one.
      d.flags |= flags & ~(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      return dwp;
    }
  list->items.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
  return dwp;
}

BOOL EndDeferWindowPos(HDWP dwp) {
  // Taken out of the table before any message is sent, so a handler cannot add to the list while
  // it is being walked.
  DeferList* list = DeferTable().Remove(dwp);
  if (!list) return FALSE;
  // Handlers of earlier entries may destroy later windows, which are then skipped.
  for (auto& d : list->items)
    if (GetWindowPtr(d.hwnd)) SetWindowPosition(d.hwnd, d.insertAfter, d.x, d.y, d.cx, d.cy, d.flags);
  delete list;
  return TRUE;
}

// ---- Coordinates ----

void GetWindowRect(HWND hwnd, RECT* rc) {
  Window* w = GetWindowPtr(hwnd);
  if (!rc) return;
  *rc = w ? WindowOnScreen(w).ToRECT() : RECT{0, 0, 0, 0};
}

// The origin is 0, 0 by definition, so only the right and bottom carry information. An invalid
// window gives an empty rectangle.
void GetClientRect(HWND hwnd, RECT* rc) {
  Window* w = GetWindowPtr(hwnd);
  if (!rc) return;
  *rc = w ? Rect{0, 0, w->client.Width(), w->client.Height()}.ToRECT() : RECT{0, 0, 0, 0};
}

// The reverse of DefaultClientFromWindow, except that scroll bars are not counted: the caller must
// add them. With a border of 1 and no caption, 0 to 200 becomes -1 to 201. Results are cut to 16
// bits.
void AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rc) return;
  Frame f = FrameFor(style & ~WS_MINIMIZE, exStyle, menu);
  rc->left = static_cast<SHORT>(rc->left - f.left);
  rc->top = static_cast<SHORT>(rc->top - f.top);
  rc->right = static_cast<SHORT>(rc->right + f.right);
  rc->bottom = static_cast<SHORT>(rc->bottom + f.bottom);
}

void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu) { AdjustWindowRectEx(rc, style, menu, 0); }

// The desktop and an invalid handle give 0, 0, which makes their coordinates screen coordinates.
static void ClientOrigin(HWND hwnd, int* x, int* y) {
  Window* w = GetWindowPtr(hwnd);
  *x = *y = 0;
  if (!w || IsDesktop(hwnd)) return;
  Rect r = ClientOnScreen(w);
  *x = r.left;
  *y = r.top;
}

// An invalid window leaves the point as it was, whereas MapWindowPoints treats it as the screen.
void ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt || !GetWindowPtr(hwnd)) return;
  int x, y;
  ClientOrigin(hwnd, &x, &y);
  pt->x = static_cast<SHORT>(pt->x + x);
  pt->y = static_cast<SHORT>(pt->y + y);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt || !GetWindowPtr(hwnd)) return;
  int x, y;
  ClientOrigin(hwnd, &x, &y);
  pt->x = static_cast<SHORT>(pt->x - x);
  pt->y = static_cast<SHORT>(pt->y - y);
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if (!points) return;
  int fx, fy, tx, ty;
  ClientOrigin(from, &fx, &fy);
  ClientOrigin(to, &tx, &ty);
  for (UINT i = 0; i < count; ++i) {
    // Through the screen: add the origin of one client area and subtract the other. With origins
    // (100, 50) and (30, 20), the point (5, 5) becomes (75, 35).
    points[i].x = static_cast<SHORT>(points[i].x + fx - tx);
    points[i].y = static_cast<SHORT>(points[i].y + fy - ty);
  }
}

// The deepest visible window under a screen point; disabled children are passed
// over (the point belongs to their parent).
static HWND DeepestAt(HWND parent, int x, int y) {
  Window* p = GetWindowPtr(parent);
  if (!p) return nullptr;
  // Children lie inside the client area, so a point on the frame or caption belongs to the window
  // itself.
  if (!IsDesktop(parent) && !ClientOnScreen(p).Contains(x, y)) return parent;
  // Children are listed from top to bottom, so the first match wins and what lies behind it is not
  // tried.
  for (HWND h : p->children) {
    Window* c = GetWindowPtr(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    if (!WindowOnScreen(c).Contains(x, y)) continue;
    // Only disabled children are passed over; a disabled top-level window is still found.
    if ((c->style & WS_DISABLED) && (c->style & WS_CHILD)) return parent;
    return DeepestAt(h, x, y);
  }
  return IsDesktop(parent) ? State().desktop : parent;
}

HWND WindowFromPoint(POINT pt) {
  HWND h = DeepestAt(State().desktop, pt.x, pt.y);
  return IsDesktop(h) ? nullptr : h;
}

// Takes client coordinates and looks at direct children only, hidden and disabled ones included.
// Outside the client area the result is null; inside it but on no child, the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = GetWindowPtr(parent);
  if (!p) return nullptr;
  if (pt.x < 0 || pt.y < 0 || pt.x >= p->client.Width() || pt.y >= p->client.Height()) return nullptr;
  for (HWND h : p->children) {
    Window* c = GetWindowPtr(h);
    if (c && c->rect.Contains(pt.x, pt.y)) return h;
  }
  return parent;
}

// Returns whether the window was disabled before. A call that changes nothing sends no message.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = w->style & WS_DISABLED;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end a running mode such as a menu or a
    // drag before it is cut off from input.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = GetWindowPtr(hwnd))) return FALSE;
    w->style |= WS_DISABLED;
    // A disabled window must not keep receiving keys or the mouse, and neither must its children,
    // so both are released before WM_ENABLE tells it.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) s.capture = nullptr;
    SendMessage(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  // The flashed field means the caption is drawn opposite to the real activation. The result is
  // the look before this call: an active window returns TRUE on the first flash and FALSE on the
  // second.
  bool wasActive = w->flashed ? !(State().active == hwnd) : State().active == hwnd;
  // Invert toggles the caption between active and inactive; FALSE restores it.
  w->flashed = invert ? !w->flashed : false;
  // Active and flashed cancel out: an active window that is flashed is drawn inactive, an inactive
  // one active.
  bool shown = (State().active == hwnd) != w->flashed;
  SendMessage(hwnd, WM_NCACTIVATE, shown, 0);
  return wasActive;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !placement || IsDesktop(hwnd)) return FALSE;
  // For an icon or a maximised window this is the rectangle it restores to, not the one it has
  // now.
  const Rect& normal = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasNormal ? w->normal : w->rect;
  placement->length = sizeof *placement;
  placement->flags = 0;
  placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  placement->ptMinPosition = w->iconPos;
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = {static_cast<SHORT>(normal.left), static_cast<SHORT>(normal.top),
                                 static_cast<SHORT>(normal.right), static_cast<SHORT>(normal.bottom)};
  return TRUE;
}

// The rectangle is set before the show command runs, so a command that restores the window already
// uses the new one.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !placement || IsDesktop(hwnd)) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    // The state stays; the rectangle is the one it restores to.
    w->normal = {r.left, r.top, r.right, r.bottom};
    w->hasNormal = true;
  } else {
    SetWindowPosition(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Moving the window sent messages that may have destroyed it.
  if (IsWindow(hwnd)) ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

// Sizes from 320 x 200 to 8192 x 8192 are accepted; the current size succeeds without any
// repainting.
BOOL WinSetScreenSize(int width, int height) {
  if (width < 320 || height < 200 || width > 8192 || height > 8192) return FALSE;
  UserState& s = State();
  if (s.screenWidth == width && s.screenHeight == height) return TRUE;
  s.screenWidth = width;
  s.screenHeight = height;
  Window* desktop = GetWindowPtr(s.desktop);
  // Must come before the loop, since MinMaxInfo takes the maximised size from the desktop's client
  // area.
  desktop->rect = {0, 0, width, height};
  desktop->client = desktop->rect;
  NoteTreeChanged();
  std::vector<HWND> tops = desktop->children;  // moving a window may reorder the list
  for (HWND h : tops) {
    Window* w = GetWindowPtr(h);
    if (!w || (w->style & WS_MINIMIZE)) continue;
    // A maximised window is fitted to the new screen and asked again through WM_GETMINMAXINFO.
    if (w->style & WS_MAXIMIZE) {
      MINMAXINFO mmi = MinMaxInfo(h);
      SetWindowPosition(h, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                        SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    // Pulls a window back just far enough to fit: on a screen 640 wide, one 200 wide at 500 moves
    // to 440. A window wider than the screen goes to 0, so its left edge stays reachable.
    int x = std::max(0, std::min<int>(w->rect.left, width - w->rect.Width()));
    int y = std::max(0, std::min<int>(w->rect.top, height - w->rect.Height()));
    // Only a window that must go left or up is moved; one that fits, or merely sticks out at the
    // left or top, stays.
    if (x < w->rect.left || y < w->rect.top)
      SetWindowPosition(h, nullptr, x, y, w->rect.Width(), w->rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  }
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}
