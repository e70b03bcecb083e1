// MDI: the "MDICLIENT" window class, DefFrameProc, DefMDIChildProc and
// TranslateMDISysAccel.
//
// The client keeps, per client window: the Window menu and the first child id, its
// children in creation order (child ids are idFirstChild + that order, renumbered when
// one goes), the active child, and which child's system menu and restore button it has
// put into the frame's menu bar. Reconcile() brings the frame's menu bar and the icon
// title windows in line with the children's states after every change, so a child
// maximised or minimised by ShowWindow is followed as well as one changed through the
// MDI messages.
//
// Icon titles: a minimised child has a title window (class "#32772") under its icon, a
// child of the client owned by the icon, so code walking the client's children skips it
// by its owner; it is hidden while the child's caption is empty.
//
// While a child is maximised the frame's title is "Frame - [Child]"; DefFrameProc keeps
// the frame's own title from WM_SETTEXT and puts it back when no child is maximised.
//
// Scroll bars: a client made with WS_HSCROLL/WS_VSCROLL shows a bar only while a child
// lies out of view on that axis (none while a child is maximised). The range spans the
// children and the view with the view at position 0, so scrolling (ScrollChildren) moves
// the children and the range is worked out anew when the scrolling ends.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/src/menus/menu_internal.h"
#include "platform/win/win_gdi.h"
#include "resources/win/win_ids.h"
#include "platform/win/src/kernel/resource_internal.h"

namespace win::menu {

namespace {

const char kClientClass[] = "MDICLIENT";
const char kIconTitleClass[] = "#32772";
constexpr int kWindowMenuMax = 9;

struct ClientData {
  HWND frame = nullptr;
  HMENU windowMenu = nullptr;
  UINT idFirstChild = 0;
  std::vector<HWND> children;  // creation order
  HWND active = nullptr;
  HWND merged = nullptr;       // the maximised child shown in the frame's bar
  HMENU mergedInto = nullptr;  // the frame menu that holds its items
  int listed = 0;              // window-menu entries added (with a separator before)
  std::map<HWND, HWND> titles; // icon -> title window
  bool reconciling = false;
  bool activating = false;
  // The frame's own title, and what was last shown in its caption.
  bool titled = false;
  std::string frameTitle, shownTitle;
  // The scroll bars the client was made with, and whether children are being moved by
  // scrolling or arranging (the range waits until they are all in place).
  bool scrollH = false, scrollV = false;
  bool holdScroll = false;
  bool calculating = false;
};

std::map<HWND, ClientData>& Clients() {
  static auto* m = new std::map<HWND, ClientData>;
  return *m;
}

ClientData* Data(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}

HWND ClientOf(HWND child) {
  HWND p = GetParent(child);
  return Data(p) ? p : nullptr;
}

void Prune(ClientData& d) {
  d.children.erase(std::remove_if(d.children.begin(), d.children.end(),
                                  [](HWND h) { return !IsWindow(h); }),
                   d.children.end());
  if (d.active && !IsWindow(d.active)) d.active = nullptr;
}

std::string ChildTitle(HWND h) {
  char buf[256];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// ---- The frame's title ----

std::string ComposedTitle(const ClientData& d) {
  if (!d.merged || !IsWindow(d.merged)) return d.frameTitle;
  std::string child = "[" + ChildTitle(d.merged) + "]";
  return d.frameTitle.empty() ? child : d.frameTitle + " - " + child;
}

void ShowFrameTitle(ClientData& d) {
  if (!IsWindow(d.frame)) return;
  std::string current = ChildTitle(d.frame);
  // A title set past DefFrameProc is the frame's own from now on.
  if (!d.titled || current != d.shownTitle) d.frameTitle = current;
  d.titled = true;
  d.shownTitle = ComposedTitle(d);
  if (current == d.shownTitle) return;
  DefWindowProc(d.frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(d.shownTitle.c_str()));
  win::detail::PaintFrameIfPending(d.frame);
}

// ---- The Window menu ----

void RemoveWindowList(ClientData& d) {
  if (!IsMenu(d.windowMenu) || d.listed == 0) {
    d.listed = 0;
    return;
  }
  for (int i = 0; i < d.listed; ++i) DeleteMenu(d.windowMenu, d.idFirstChild + i, MF_BYCOMMAND);
  int n = GetMenuItemCount(d.windowMenu);
  if (n > 0 && (GetMenuState(d.windowMenu, n - 1, MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(d.windowMenu, n - 1, MF_BYPOSITION);
  d.listed = 0;
}

void BuildWindowList(ClientData& d) {
  RemoveWindowList(d);
  Prune(d);
  if (!IsMenu(d.windowMenu)) return;
  int n = 0;
  for (HWND h : d.children) {
    if (n == kWindowMenuMax) {
      // The rest are reached through a list of all of them.
      AppendMenu(d.windowMenu, MF_STRING, d.idFirstChild + n, win::detail::OwnText(IDS_MDI_MOREWINDOWS));
      ++n;
      break;
    }
    if (n == 0) AppendMenu(d.windowMenu, MF_SEPARATOR, 0, nullptr);
    std::string text = "&" + std::to_string(n + 1) + " " + ChildTitle(h);
    AppendMenu(d.windowMenu, MF_STRING | (h == d.active ? MF_CHECKED : 0), d.idFirstChild + n,
               text.c_str());
    ++n;
  }
  d.listed = n;
}

void RenumberChildren(ClientData& d) {
  for (size_t i = 0; i < d.children.size(); ++i)
    SetWindowWord(d.children[i], GWW_ID, static_cast<WORD>(d.idFirstChild + i));
}

// ---- "More Windows...": every child in a list ----

HWND g_pick = nullptr;

BOOL CALLBACK MoreWindowsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<ClientData*>(GetWindowLongPtr(dlg, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dlg, DWL_USER, lParam);
      d = reinterpret_cast<ClientData*>(lParam);
      for (HWND h : d->children) {
        std::string t = ChildTitle(h);
        SendDlgItemMessage(dlg, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        if (h == d->active) SendDlgItemMessage(dlg, 100, LB_SETCURSEL, SendDlgItemMessage(dlg, 100, LB_GETCOUNT, 0, 0) - 1, 0);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == 100 && HIWORD(lParam) == LBN_DBLCLK)) {
        int i = static_cast<int>(SendDlgItemMessage(dlg, 100, LB_GETCURSEL, 0, 0));
        if (d && i >= 0 && i < static_cast<int>(d->children.size())) g_pick = d->children[static_cast<size_t>(i)];
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

HWND PickFromAll(HWND client) {
  ClientData* d = Data(client);
  if (!d) return nullptr;
  win::commdlg::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 160, 104,
                           win::detail::OwnText(IDS_MDI_SELECTCAPTION));
  t.Item(6, 4, 148, 9, 0xFFFF, SS_LEFT, win::commdlg::kStatic, win::detail::OwnText(IDS_MDI_SELECTLABEL));
  t.Item(6, 14, 148, 68, 100, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, win::commdlg::kListBox, "");
  t.Item(26, 86, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, win::commdlg::kButton, win::detail::OwnText(IDS_DLG_OK));
  t.Item(84, 86, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, win::commdlg::kButton, win::detail::OwnText(IDS_DLG_CANCEL));
  HGLOBAL tmpl = t.Handle();
  g_pick = nullptr;
  DialogBoxIndirectParam(nullptr, tmpl, d->frame, MoreWindowsProc, reinterpret_cast<LPARAM>(d));
  GlobalFree(tmpl);
  return IsWindow(g_pick) ? g_pick : nullptr;
}

// ---- The maximised child in the frame's menu bar ----

void Unmerge(ClientData& d) {
  if (!d.merged) return;
  HMENU m = d.mergedInto;
  if (IsMenu(m)) {
    // The child's system menu stays the child's: removed, not deleted.
    if (GetMenuItemCount(m) > 0 && GetSubMenu(m, 0) &&
        GetMenuPtr(GetSubMenu(m, 0))->system)
      RemoveMenu(m, 0, MF_BYPOSITION);
    int n = GetMenuItemCount(m);
    for (int i = n - 1; i >= 0; --i) {
      Menu* mm = GetMenuPtr(m);
      if (mm->items[static_cast<size_t>(i)].data == kRestoreBitmap &&
          (mm->items[static_cast<size_t>(i)].flags & MF_BITMAP)) {
        RemoveMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
        break;
      }
    }
  }
  d.merged = nullptr;
  d.mergedInto = nullptr;
  ShowFrameTitle(d);
  if (IsWindow(d.frame)) DrawMenuBar(d.frame);
}

void Merge(ClientData& d, HWND child) {
  HMENU m = GetMenu(d.frame);
  if (!m) return;
  HMENU sys = GetSystemMenu(child, FALSE);
  if (!sys) return;
  InsertMenu(m, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, reinterpret_cast<UINT_PTR>(sys),
             reinterpret_cast<LPCSTR>(kChildSysMenuBitmap));
  AppendMenu(m, MF_BITMAP | MF_HELP, SC_RESTORE, reinterpret_cast<LPCSTR>(kRestoreBitmap));
  d.merged = child;
  d.mergedInto = m;
  ShowFrameTitle(d);
  DrawMenuBar(d.frame);
}

// ---- Scroll bars ----

// Shows each scroll bar the client was made with while a child lies out of view on its
// axis, with the range from the children's far edges and the view at position 0.
void CalcChildScroll(HWND client) {
  ClientData* d = Data(client);
  if (!d || (!d->scrollH && !d->scrollV) || d->holdScroll || d->calculating) return;
  d->calculating = true;
  struct Done {
    HWND c;
    ~Done() {
      if (ClientData* x = Data(c)) x->calculating = false;
    }
  } done{client};
  bool zoomed = false;
  for (HWND h : d->children) zoomed = zoomed || (IsWindow(h) && IsWindowVisible(h) && IsZoomed(h));
  // A bar that comes or goes changes the view: a second pass sees the new one.
  for (int pass = 0; pass < 3 && (d = Data(client)); ++pass) {
    RECT view;
    GetClientRect(client, &view);
    RECT all = view;
    if (!zoomed)
      for (HWND h : d->children) {
        if (!IsWindow(h) || !IsWindowVisible(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        POINT tl = MakePoint(r.left, r.top), br = MakePoint(r.right, r.bottom);
        ScreenToClient(client, &tl);
        ScreenToClient(client, &br);
        RECT rc = MakeRect(tl.x, tl.y, br.x, br.y);
        UnionRect(&all, &all, &rc);
      }
    if (d->scrollH) {
      SetScrollRange(client, SB_HORZ, all.left, all.right - view.right, FALSE);
      SetScrollPos(client, SB_HORZ, 0, TRUE);
    }
    if (d->scrollV) {
      SetScrollRange(client, SB_VERT, all.top, all.bottom - view.bottom, FALSE);
      SetScrollPos(client, SB_VERT, 0, TRUE);
    }
    RECT after;
    GetClientRect(client, &after);
    if (after.right == view.right && after.bottom == view.bottom) break;
  }
}

// A line of scrolling: a character of the system font.
int ScrollLine(int bar) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int line = bar == SB_VERT ? tm.tmHeight + tm.tmExternalLeading : tm.tmAveCharWidth;
  return line > 0 ? line : 8;
}

void ScrollClientChildren(HWND client, UINT msg, WPARAM wParam, LPARAM lParam) {
  ClientData* d = Data(client);
  if (!d) return;
  int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
  int lo = 0, hi = 0;
  GetScrollRange(client, bar, &lo, &hi);
  int pos = GetScrollPos(client, bar);
  RECT view;
  GetClientRect(client, &view);
  int page = bar == SB_VERT ? view.bottom : view.right;
  int to = pos;
  switch (wParam) {
    case SB_LINEUP: to = pos - ScrollLine(bar); break;
    case SB_LINEDOWN: to = pos + ScrollLine(bar); break;
    case SB_PAGEUP: to = pos - page; break;
    case SB_PAGEDOWN: to = pos + page; break;
    case SB_TOP: to = lo; break;
    case SB_BOTTOM: to = hi; break;
    case SB_THUMBPOSITION: to = static_cast<SHORT>(LOWORD(lParam)); break;
    case SB_ENDSCROLL: CalcChildScroll(client); return;
    default: return;  // the thumb being dragged scrolls when it is let go
  }
  to = std::clamp(to, lo, hi);
  if (to == pos) return;
  d->holdScroll = true;
  SetScrollPos(client, bar, to, TRUE);
  ScrollWindow(client, bar == SB_HORZ ? pos - to : 0, bar == SB_VERT ? pos - to : 0, nullptr, nullptr);
  if ((d = Data(client))) d->holdScroll = false;
}

// Arranging uses the whole client area: the bars go first and come back only for what
// is still out of view afterwards.
struct ArrangingScope {
  HWND client;
  explicit ArrangingScope(HWND c) : client(c) {
    ClientData* d = Data(c);
    if (!d) return;
    if (d->scrollH) ShowScrollBar(c, SB_HORZ, FALSE);
    if (d->scrollV) ShowScrollBar(c, SB_VERT, FALSE);
    d->holdScroll = true;
  }
  ~ArrangingScope() {
    if (ClientData* d = Data(client)) d->holdScroll = false;
    CalcChildScroll(client);
  }
};

// ---- Icon titles ----

LRESULT CALLBACK IconTitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HWND icon = GetWindow(hwnd, GW_OWNER);
    HWND client = GetParent(hwnd);
    ClientData* d = Data(client);
    bool active = d && d->active == icon;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_APPWORKSPACE));
    std::string text = ChildTitle(icon);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &rc,
             DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    HWND icon = GetWindow(hwnd, GW_OWNER);
    if (HWND client = GetParent(hwnd); IsWindow(icon) && Data(client)) {
      SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(icon), 0);
      if (msg == WM_LBUTTONDBLCLK) SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(icon), 0);
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PlaceTitle(HWND title, HWND icon) {
  RECT ir;
  GetWindowRect(icon, &ir);
  POINT tl = MakePoint(ir.left, ir.bottom);
  ScreenToClient(GetParent(icon), &tl);
  std::string text = ChildTitle(icon);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE sz{};
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int w = std::min<int>(sz.cx + 4, GetSystemMetrics(SM_CXICONSPACING));
  int iw = ir.right - ir.left;
  // A child without a caption (one at work for another, out of the user's way) has no
  // title to show: a bare caption-coloured bar would stand alone under its icon.
  SetWindowPos(title, HWND_TOP, tl.x + iw / 2 - w / 2, tl.y + 1, w, sz.cy + 2,
               SWP_NOACTIVATE | (text.empty() ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

void SyncTitles(HWND client, ClientData& d) {
  for (auto it = d.titles.begin(); it != d.titles.end();) {
    if (!IsWindow(it->first) || !IsIconic(it->first) || !IsWindow(it->second)) {
      if (IsWindow(it->second)) DestroyWindow(it->second);
      it = d.titles.erase(it);
    } else {
      ++it;
    }
  }
  for (HWND h : d.children) {
    if (!IsIconic(h) || !IsWindowVisible(h)) continue;
    HWND& title = d.titles[h];
    if (!title) {
      static bool registered = false;
      if (!registered) {
        registered = true;
        WNDCLASS wc{};
        wc.lpfnWndProc = IconTitleProc;
        wc.lpszClassName = kIconTitleClass;
        win::detail::RegisterSystemClass(wc);
      }
      title = CreateWindow(kIconTitleClass, nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           client, nullptr, nullptr, nullptr);
      if (auto* tw = win::detail::GetWindowPtr(title)) tw->owner = h;
    }
    if (title) PlaceTitle(title, h);
  }
}

void Reconcile(HWND client) {
  ClientData* d = Data(client);
  if (!d || d->reconciling) return;
  // Merging repaints the frame and showing windows sends WM_SIZE back here.
  d->reconciling = true;
  struct Done {
    HWND c;
    ~Done() {
      if (ClientData* x = Data(c)) x->reconciling = false;
    }
  } done{client};
  Prune(*d);
  HWND zoomed = nullptr;
  if (d->active && IsZoomed(d->active)) zoomed = d->active;
  for (HWND h : d->children)
    if (!zoomed && IsZoomed(h)) zoomed = h;
  if (zoomed != d->merged || (d->merged && GetMenu(d->frame) != d->mergedInto)) {
    Unmerge(*d);
    if (zoomed) Merge(*d, zoomed);
  }
  SyncTitles(client, *d);
  CalcChildScroll(client);
}

// ---- Activation ----

void Activate(HWND client, HWND child) {
  ClientData* d = Data(client);
  if (!d || (child && std::find(d->children.begin(), d->children.end(), child) == d->children.end()))
    return;
  HWND old = d->active;
  if (old == child || d->activating) return;
  d->activating = true;
  struct Done {
    HWND c;
    ~Done() {
      if (ClientData* x = Data(c)) x->activating = false;
    }
  } done{client};
  bool wasZoomed = old && IsZoomed(old);
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_MDIACTIVATE, FALSE,
                MAKELPARAM(HandleToWord(child), HandleToWord(old)));
  }
  if (!(d = Data(client))) return;
  d->active = child;
  if (child && IsWindow(child)) {
    // A maximised child hands the maximised state on.
    if (wasZoomed && IsWindow(old) && !IsZoomed(child)) {
      ShowWindow(child, SW_SHOWMAXIMIZED);
      if (IsWindow(old)) ShowWindow(old, SW_SHOWNOACTIVATE), ShowWindow(old, SW_RESTORE);
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELPARAM(HandleToWord(child), HandleToWord(old)));
    if (IsWindow(child) && GetActiveWindow() == GetParent(client)) SetFocus(child);
  }
  if ((d = Data(client))) {
    BuildWindowList(*d);
    Reconcile(client);
    for (auto& [icon, title] : d->titles) InvalidateRect(title, nullptr, TRUE);
  }
}

// The child that follows (or precedes) `from` in z-order, skipping icon titles and hidden
// or disabled windows.
HWND NextChild(HWND client, HWND from, bool previous) {
  std::vector<HWND> order;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (!GetWindow(h, GW_OWNER) && IsWindowVisible(h) && IsWindowEnabled(h)) order.push_back(h);
  if (order.empty()) return nullptr;
  auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) return order.front();
  if (previous) return order.back() == from && order.size() > 1 ? order[order.size() - 2] : order.back();
  ++it;
  return it == order.end() ? order.front() : *it;
}

// ---- Arranging ----

std::vector<HWND> Arrangeable(ClientData& d, bool skipDisabled) {
  std::vector<HWND> v;
  for (HWND h : d.children)
    if (IsWindowVisible(h) && !IsIconic(h) && (!skipDisabled || IsWindowEnabled(h))) v.push_back(h);
  return v;
}

void RestoreMaximised(HWND client) {
  ClientData* d = Data(client);
  if (d && d->merged && IsWindow(d->merged)) ShowWindow(d->merged, SW_RESTORE);
  Reconcile(client);
}

int IconRows(HWND client) {
  ClientData* d = Data(client);
  if (!d) return 0;
  for (HWND h : d->children)
    if (IsIconic(h) && IsWindowVisible(h)) return 1;
  return 0;
}

void Tile(HWND client, UINT how) {
  RestoreMaximised(client);
  ArrangingScope arranging(client);
  ClientData* d = Data(client);
  if (!d) return;
  std::vector<HWND> wins = Arrangeable(*d, how & MDITILE_SKIPDISABLED);
  if (wins.empty()) return;
  RECT rc;
  GetClientRect(client, &rc);
  if (IconRows(client)) rc.bottom = static_cast<SHORT>(rc.bottom - GetSystemMetrics(SM_CYICONSPACING));
  int n = static_cast<int>(wins.size());
  int lines = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  bool horizontal = how & MDITILE_HORIZONTAL;
  int W = rc.right - rc.left, H = rc.bottom - rc.top;
  int k = 0;
  for (int line = 0; line < lines; ++line) {
    int inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
    for (int j = 0; j < inLine; ++j, ++k) {
      int x, y, cx, cy;
      if (horizontal) {  // rows of windows one above the other
        y = H * line / lines, cy = H * (line + 1) / lines - y;
        x = W * j / inLine, cx = W * (j + 1) / inLine - x;
      } else {           // columns of windows side by side
        x = W * line / lines, cx = W * (line + 1) / lines - x;
        y = H * j / inLine, cy = H * (j + 1) / inLine - y;
      }
      SetWindowPos(wins[static_cast<size_t>(k)], nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void Cascade(HWND client) {
  RestoreMaximised(client);
  ArrangingScope arranging(client);
  ClientData* d = Data(client);
  if (!d) return;
  std::vector<HWND> wins = Arrangeable(*d, false);
  if (wins.empty()) return;
  // Back to front: the active window ends up in front, at the last position.
  std::stable_partition(wins.begin(), wins.end(), [&](HWND h) { return h != d->active; });
  RECT rc;
  GetClientRect(client, &rc);
  if (IconRows(client)) rc.bottom = static_cast<SHORT>(rc.bottom - GetSystemMetrics(SM_CYICONSPACING));
  int delta = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
  int n = static_cast<int>(wins.size());
  int W = rc.right - rc.left, H = rc.bottom - rc.top;
  int cx = std::max(W - delta * (n - 1), W / 2), cy = std::max(H - delta * (n - 1), H / 2);
  for (int i = 0; i < n; ++i) {
    int off = (delta * i) % std::max(1, std::min(W - cx, H - cy) + 1);
    SetWindowPos(wins[static_cast<size_t>(i)], HWND_TOP, off, off, cx, cy, SWP_NOACTIVATE);
  }
}

// Where a child made with CW_USEDEFAULT goes: the next cascade step.
void DefaultPlace(HWND client, int* x, int* y, int* cx, int* cy, bool pos, bool size) {
  ClientData* d = Data(client);
  RECT rc;
  GetClientRect(client, &rc);
  int delta = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
  int n = d ? static_cast<int>(d->children.size()) : 0;
  int W = rc.right - rc.left, H = rc.bottom - rc.top;
  if (size) {
    *cx = W * 3 / 4;
    *cy = H * 3 / 4;
  }
  if (pos) {
    int room = std::max(1, std::min(W - *cx, H - *cy));
    *x = *y = (delta * n) % room;
  }
}

HWND CreateChild(HWND client, const MDICREATESTRUCT* mcs) {
  ClientData* d = Data(client);
  if (!d || !mcs) return nullptr;
  DWORD style = static_cast<DWORD>(mcs->style);
  DWORD base = WS_CHILD | WS_CLIPSIBLINGS;
  if (GetWindowLong(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES) style |= base;
  else style = base | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
               (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL | WS_DISABLED));
  bool hidden = GetWindowLong(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES ? !(mcs->style & WS_VISIBLE) : false;
  bool wasMaximised = d->merged && IsWindow(d->merged);
  if (wasMaximised) style |= WS_MAXIMIZE;
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  DefaultPlace(client, &x, &y, &cx, &cy, x == CW_USEDEFAULT, cx == CW_USEDEFAULT);
  if (x == CW_USEDEFAULT) DefaultPlace(client, &x, &y, &cx, &cy, true, false);
  UINT id = d->idFirstChild + static_cast<UINT>(d->children.size());
  HWND child = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~WS_VISIBLE, x,
                              y, cx, cy, client, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                              mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
  if (!child || !(d = Data(client))) return nullptr;
  d->children.push_back(child);
  if (wasMaximised && IsWindow(d->merged) && d->merged != child) ShowWindow(d->merged, SW_RESTORE);
  if (!hidden && IsWindow(child)) {
    ShowWindow(child, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE
                      : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
    if (IsWindow(child)) Activate(client, child);
  }
  if ((d = Data(client))) {
    BuildWindowList(*d);
    Reconcile(client);
  }
  return IsWindow(child) ? child : nullptr;
}

// Called when a child goes (DefMDIChildProc's WM_DESTROY, or WM_MDIDESTROY).
void ChildGone(HWND client, HWND child) {
  ClientData* d = Data(client);
  if (!d) return;
  auto it = std::find(d->children.begin(), d->children.end(), child);
  if (it == d->children.end()) return;
  bool wasActive = d->active == child;
  if (d->merged == child) Unmerge(*d);
  if (auto t = d->titles.find(child); t != d->titles.end()) {
    HWND title = t->second;
    d->titles.erase(t);
    if (IsWindow(title)) DestroyWindow(title);
  }
  if (!(d = Data(client))) return;
  d->children.erase(std::find(d->children.begin(), d->children.end(), child));
  if (wasActive) {
    HWND next = nullptr;
    for (HWND h = GetWindow(client, GW_CHILD); h && !next; h = GetWindow(h, GW_HWNDNEXT))
      if (h != child && !GetWindow(h, GW_OWNER) && IsWindowVisible(h) &&
          std::find(d->children.begin(), d->children.end(), h) != d->children.end())
        next = h;
    d->active = nullptr;
    if (next) Activate(client, next);
  }
  if ((d = Data(client))) {
    RenumberChildren(*d);
    BuildWindowList(*d);
  }
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      ClientData& d = Clients()[hwnd];
      d.frame = GetParent(hwnd);
      if (cs && cs->lpCreateParams) {
        auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        d.windowMenu = ccs->hWindowMenu;
        d.idFirstChild = ccs->idFirstChild;
      }
      // The bars asked for show up only when a child lies out of view.
      DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      d.scrollH = style & WS_HSCROLL;
      d.scrollV = style & WS_VSCROLL;
      if (style & (WS_HSCROLL | WS_VSCROLL)) ShowScrollBar(hwnd, SB_BOTH, FALSE);
      return 0;
    }
    case WM_NCDESTROY:
      Clients().erase(hwnd);
      break;
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(CreateChild(hwnd, reinterpret_cast<MDICREATESTRUCT*>(lParam)));
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (!IsWindow(child) || GetParent(child) != hwnd) return 0;
      ChildGone(hwnd, child);
      DestroyWindow(child);
      return 0;
    }
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (IsWindow(child) && GetParent(child) == hwnd) Activate(hwnd, child);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      ClientData* d = Data(hwnd);
      if (!d) return 0;
      Prune(*d);
      return MAKELONG(HandleToWord(d->active), d->active && IsZoomed(d->active) ? 1 : 0);
    }
    case WM_MDIMAXIMIZE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (!IsWindow(child) || GetParent(child) != hwnd) return 0;
      ClientData* d = Data(hwnd);
      if (d && d->merged && d->merged != child && IsWindow(d->merged)) ShowWindow(d->merged, SW_RESTORE);
      ShowWindow(child, SW_SHOWMAXIMIZED);
      Activate(hwnd, child);
      Reconcile(hwnd);
      return 0;
    }
    case WM_MDIRESTORE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (!IsWindow(child) || GetParent(child) != hwnd) return 0;
      ShowWindow(child, SW_RESTORE);
      Reconcile(hwnd);
      return 0;
    }
    case WM_MDINEXT: {
      ClientData* d = Data(hwnd);
      if (!d) return 0;
      HWND from = wParam ? reinterpret_cast<HWND>(wParam) : d->active;
      HWND next = NextChild(hwnd, from, lParam != 0);
      if (next && next != from) {
        Activate(hwnd, next);
        // The one left goes to the back, so repeated steps visit every child.
        if (!lParam && IsWindow(from))
          SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_MDITILE: Tile(hwnd, static_cast<UINT>(wParam)); return TRUE;
    case WM_MDICASCADE: Cascade(hwnd); return TRUE;
    case WM_MDIICONARRANGE:
      ArrangeIconicWindows(hwnd);
      Reconcile(hwnd);
      return 0;
    case WM_MDISETMENU: {
      ClientData* d = Data(hwnd);
      if (!d) return 0;
      HMENU old = GetMenu(d->frame);
      if (!wParam) {
        HMENU frameMenu = WordToHandle<HMENU>(LOWORD(lParam));
        HMENU windowMenu = WordToHandle<HMENU>(HIWORD(lParam));
        if (windowMenu && IsMenu(windowMenu)) {
          RemoveWindowList(*d);
          d->windowMenu = windowMenu;
        }
        if (frameMenu && IsMenu(frameMenu) && frameMenu != old) {
          HWND max = d->merged;
          Unmerge(*d);
          SetMenu(d->frame, frameMenu);
          if (max && IsWindow(max)) Merge(*d, max);
        }
      }
      BuildWindowList(*d);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFOCUS: {
      ClientData* d = Data(hwnd);
      if (d && d->active && IsWindow(d->active) && !IsIconic(d->active)) SetFocus(d->active);
      return 0;
    }
    case WM_SIZE: {
      ClientData* d = Data(hwnd);
      if (d && d->merged && IsWindow(d->merged)) {
        RECT rc = MakeRect(0, 0, LOWORD(lParam), HIWORD(lParam));
        AdjustWindowRect(&rc, GetWindowLong(d->merged, GWL_STYLE) & ~WS_MAXIMIZE, FALSE);
        SetWindowPos(d->merged, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      CalcChildScroll(hwnd);
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollClientChildren(hwnd, msg, wParam, lParam);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

[[maybe_unused]] const bool kRegistered = [] {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ClientProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.hCursor = nullptr;
  wc.lpszClassName = kClientClass;
  win::detail::RegisterSystemClass(wc);
  return true;
}();

}  // namespace

}  // namespace win::menu

using namespace win::menu;

LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
  ClientData* d = Data(mdiClient);
  if (d) {
    switch (msg) {
      case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        Prune(*d);
        if (id >= d->idFirstChild && id < d->idFirstChild + d->children.size() && !HIWORD(lParam)) {
          HWND child = id - d->idFirstChild == kWindowMenuMax ? PickFromAll(mdiClient)
                                                               : d->children[id - d->idFirstChild];
          if (!child) return 0;
          SendMessage(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
          if (IsIconic(child)) SendMessage(mdiClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
          return 0;
        }
        // The restore button and other system commands of the maximised child.
        if (id >= 0xF000 && d->merged && IsWindow(d->merged)) {
          SendMessage(d->merged, WM_SYSCOMMAND, id, lParam);
          return 0;
        }
        break;
      }
      case WM_NCACTIVATE:
        if (d->active && IsWindow(d->active)) SendMessage(d->active, WM_NCACTIVATE, wParam, lParam);
        break;
      case WM_SETFOCUS:
        SetFocus(mdiClient);
        return 0;
      case WM_SETTEXT: {
        // The frame's own title; a maximised child's goes after it.
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        d->frameTitle = text ? text : "";
        d->titled = true;
        d->shownTitle = ComposedTitle(*d);
        return DefWindowProc(hwnd, WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(d->shownTitle.c_str()));
      }
      case WM_SIZE:
        MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
      case WM_MENUCHAR:
        // Alt+- opens the maximised child's system menu at the front of the bar.
        if (LOWORD(wParam) == '-' && d->merged) return MAKELONG(0, MNC_EXECUTE);
        break;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND client = ClientOf(hwnd);
  if (!client) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (ClientData* d = Data(client)) {
        BuildWindowList(*d);
        if (auto t = d->titles.find(hwnd); t != d->titles.end()) PlaceTitle(t->second, hwnd);
        if (d->merged == hwnd) ShowFrameTitle(*d);
      }
      return r;
    }
    case WM_CLOSE:
      SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case WM_GETMINMAXINFO: {
      // Maximised, the caption and frame lie outside the client: the frame's menu bar
      // carries the system menu and the restore button instead.
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (!mmi) return 0;
      RECT rc;
      GetClientRect(client, &rc);
      AdjustWindowRect(&rc, GetWindowLong(hwnd, GWL_STYLE) & ~(WS_MAXIMIZE | WS_MINIMIZE), FALSE);
      mmi->ptMaxSize = MakePoint(rc.right - rc.left, rc.bottom - rc.top);
      mmi->ptMaxPosition = MakePoint(rc.left, rc.top);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_CHILDACTIVATE:
      if (ClientData* d = Data(client); d && d->active != hwnd) Activate(client, hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (ClientData* d = Data(client); d && d->active != hwnd) Activate(client, hwnd);
      return r;
    }
    case WM_SYSCHAR:
      if (wParam == '-' && !IsZoomed(hwnd)) {
        TrackMenuBar(hwnd, false, MakePoint(0, 0), '-');
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
          SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0);
          return 0;
        case SC_RESTORE:
          SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0);
          return 0;
        case SC_MINIMIZE: {
          ShowWindow(hwnd, SW_MINIMIZE);
          Reconcile(client);
          return 0;
        }
        case SC_NEXTWINDOW:
          SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 0);
          return 0;
        case SC_PREVWINDOW:
          SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 1);
          return 0;
        case SC_MOVE:
        case SC_SIZE:
          if (IsZoomed(hwnd)) return 0;
          break;
        case SC_KEYMENU:
          if (LOWORD(lParam) == '-' && !IsZoomed(hwnd)) break;
          // Other menu keys go to the frame's menu bar.
          return SendMessage(GetParent(client), WM_SYSCOMMAND, wParam, lParam);
      }
      break;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: {
      LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      if (IsWindow(client)) Reconcile(client);
      return r;
    }
    case WM_DESTROY:
      ChildGone(client, hwnd);
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL TranslateMDISysAccel(HWND mdiClient, LPMSG msg) {
  ClientData* d = Data(mdiClient);
  if (!d || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  Prune(*d);
  HWND active = d->active;
  if (!active || !IsWindowEnabled(active)) return FALSE;
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
  UINT cmd = 0;
  switch (msg->wParam) {
    case VK_F4: cmd = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
  }
  SendMessage(active, WM_SYSCOMMAND, cmd, MAKELPARAM(msg->wParam, 0));
  return TRUE;
}

UINT ArrangeIconicWindows(HWND parent) {
  if (!IsWindow(parent)) return 0;
  RECT rc;
  GetClientRect(parent, &rc);
  int sx = GetSystemMetrics(SM_CXICONSPACING), sy = GetSystemMetrics(SM_CYICONSPACING);
  int cx = GetSystemMetrics(SM_CXICON);
  int perRow = std::max(1, (rc.right - rc.left) / sx);
  int k = 0;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsIconic(h) || GetWindow(h, GW_OWNER)) continue;
    int row = k / perRow, col = k % perRow;
    int x = col * sx + (sx - cx) / 2;
    int y = rc.bottom - (row + 1) * sy + 4;
    SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ++k;
  }
  if (ClientData* d = Data(parent)) SyncTitles(parent, *d);
  return k ? static_cast<UINT>(sy) : 0;
}
