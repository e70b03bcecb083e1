// Windows: the state of the task, creating and destroying windows, the window tree and
// z-order, window words, properties and text.
//
// Creation sends, in order: WM_GETMINMAXINFO (overlapped and thick-frame windows, whose
// size given is kept within its tracking sizes; a size below zero makes them empty),
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY(WM_CREATE)
// up the parent chain, then the show sequence when WS_VISIBLE was given. A window that
// answers 0 to WM_NCCREATE gets WM_NCDESTROY; one that answers -1 to WM_CREATE is
// destroyed; CreateWindow answers NULL for both, and for a window destroyed during
// creation.
//
// Destruction: WM_PARENTNOTIFY(WM_DESTROY), the window is hidden, its owned windows are
// destroyed, WM_RENDERALLFORMATS goes to it when it owns delayed clipboard data,
// activation/focus/capture move away, WM_DESTROY goes to the window and then its
// children (parents first), WM_NCDESTROY to the children and then the window
// (children first); then the handle is freed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win/invariant.h"
#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_menu.h"

namespace win::detail {


// Answers 1 to WM_ERASEBKGND, which tells the sender that the background is dealt with, so
// DefWindowProc never gets to erase the desktop. Everything else has the default treatment.
static LRESULT CALLBACK DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The screen size has to be settled before the desktop window is built, because the desktop's
// rectangle is taken from it. The desktop is put into the table directly, without
// CreateWindowImpl, so it receives no creation messages.
UserState::UserState() {
  for (int i = 0; i <= COLOR_ENDCOLORS; ++i) sysColors[i] = kDefaultSysColors[i];
  if (const char* screen = std::getenv("ORVEK_SCREEN")) {
    int w = 0, h = 0;
    // Both numbers must parse and lie within 320 to 8192 across and 200 to 8192 down. "800x600" is
    // taken; "800" gives one conversion and "100x100" is too small, so both leave the default size
    // in place.
    if (std::sscanf(screen, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 200 && w <= 8192 &&
        h <= 8192) {
      screenWidth = w;
      screenHeight = h;
    }
  }
  // The desktop: the parent of every top-level window. Its class is not registered.
  static WindowClass desktopClass;
  desktopClass.name = "#32769";
  desktopClass.proc = DesktopProc;
  desktopClass.system = true;
  auto* w = new Window;
  w->cls = &desktopClass;
  w->proc = DesktopProc;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  w->rect = {0, 0, screenWidth, screenHeight};
  w->client = w->rect;
  // Marked as created by hand, since no WM_NCCREATE is sent that would lead to it.
  w->created = true;
  w->hwnd = windows.Add(w);
  desktop = w->hwnd;
}

UserState* g_userState = nullptr;

// The local static builds the state on the first call alone; a later call stores and returns the
// same object.
UserState& MakeUserState() {
  static UserState* state = new UserState;  // never destroyed: windows outlive statics
  g_userState = state;
  return *state;
}

// Tombstones left by FreeWindow stay in the handle table, so they are filtered out here and
// callers meet live windows only.
void ForEachWindow(const std::function<void(HWND, Window*)>& f) {
  State().windows.ForEach([&](HWND h, Window* w) {
    if (!w->dead) f(h, w);
  });
}

// Decided by the parent link and not by WS_CHILD. The desktop is not top-level itself, as it has
// no parent.
bool IsTopLevel(const Window* w) { return w && w->parent == State().desktop; }

// Climbs parents, not owners, until the next step would be the desktop. A button inside a panel
// inside a frame gives the frame; the desktop or a handle with no window gives null.
HWND TopLevelOf(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  while (w && w->parent && !IsDesktop(w->parent)) w = GetWindowPtr(w->parent);
  return w && !IsDesktop(w->hwnd) ? w->hwnd : nullptr;
}

// A window counts as visible only if it and each ancestor have WS_VISIBLE and the climb ends at
// the desktop. A chain that breaks off before the desktop counts as not visible.
bool WalkReallyVisible(HWND hwnd) {
  for (Window* w = GetWindowPtr(hwnd); w; w = GetWindowPtr(w->parent)) {
    if (IsDesktop(w->hwnd)) return true;
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return false;
}

// The last window asked about, while the tree's generation holds: a window invalidated,
// found due and painted is asked about several times a paint.
bool IsReallyVisible(HWND hwnd) {
  static struct {
    HWND hwnd = nullptr;
    uint64_t generation = 0;
    bool visible = false;
  } kept;
  const uint64_t generation = State().treeGeneration;
  // The kept answer is valid for one handle and one generation only. Code that changes parents,
  // WS_VISIBLE or the life of a window must therefore call NoteTreeChanged, or a stale answer is
  // returned here.
  if (!hwnd || kept.hwnd != hwnd || kept.generation != generation)
    kept.hwnd = hwnd, kept.generation = generation, kept.visible = WalkReallyVisible(hwnd);
  ORVEK_INVARIANT(kept.visible == WalkReallyVisible(hwnd), "a kept visibility is what a walk of the parents finds");
  return kept.visible;
}

// A window's rect is relative to its parent's client area, and a client rect is relative to its
// own window's corner, so each ancestor adds both origins. A child at (10, 20) in a top-level
// window at (100, 50) whose client starts at (4, 24) is at (114, 94) on the screen.
Rect WindowOnScreen(const Window* w) {
  Rect r = w->rect;
  for (Window* p = GetWindowPtr(w->parent); p && !IsDesktop(p->hwnd); p = GetWindowPtr(p->parent))
    r = r.Offset(p->rect.left + p->client.left, p->rect.top + p->client.top);
  return r;
}

Rect ClientOnScreen(const Window* w) {
  Rect r = WindowOnScreen(w);
  return w->client.Offset(r.left, r.top);
}

// Top-level windows with WS_EX_TOPMOST stay above the others.
static size_t InsertIndex(Window* parent, Window* w, HWND insertAfter) {
  // The children vector is the z-order, front first. Under the desktop it has two bands, topmost
  // windows and then normal ones, and the index returned must not mix them. Other parents have a
  // single band, where firstNormal is 0.
  auto& v = parent->children;
  bool topmostBand = IsDesktop(parent->hwnd);
  auto firstNormal = [&]() {
    size_t i = 0;
    if (topmostBand)
      while (i < v.size() && GetWindowPtr(v[i]) && (GetWindowPtr(v[i])->exStyle & WS_EX_TOPMOST))
        ++i;
    return i;
  };
  bool topmost = topmostBand && (w->exStyle & WS_EX_TOPMOST);
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
    return topmost ? 0 : firstNormal();
  if (insertAfter == HWND_BOTTOM) return topmost ? firstNormal() : v.size();
  auto it = std::find(v.begin(), v.end(), insertAfter);
  if (it == v.end()) return topmost ? 0 : firstNormal();
  // The place just behind insertAfter is pulled back into the window's own band. With topmost T1,
  // T2 and normal A, B, firstNormal is 2: a normal window put after T1 goes from 1 to 2, and a
  // topmost one put after B goes from 4 to 2.
  size_t i = static_cast<size_t>(it - v.begin()) + 1;
  if (!topmost) i = std::max(i, firstNormal());
  if (topmost) i = std::min(i, firstNormal());
  return i;
}

// Adds the handle to the new parent's list without taking it out of an old one, so a window that
// is already linked must go through UnlinkWindow first. If the parent is gone, nothing changes.
void LinkWindow(Window* w, HWND parent, HWND insertAfter) {
  Window* p = GetWindowPtr(parent);
  if (!p) return;
  w->parent = parent;
  size_t i = InsertIndex(p, w, insertAfter);
  p->children.insert(p->children.begin() + static_cast<long>(i), w->hwnd);
  NotePaintMayBePending();
  NoteTreeChanged();
}

// Only the parent's list is changed; w->parent keeps its old value until LinkWindow sets another.
void UnlinkWindow(Window* w) {
  Window* p = GetWindowPtr(w->parent);
  if (!p) return;
  auto& v = p->children;
  v.erase(std::remove(v.begin(), v.end(), w->hwnd), v.end());
  NoteTreeChanged();
}

// Appends the root and then its descendants, each parent ahead of its children and siblings front
// to back. The vector is not cleared first.
void CollectTree(HWND root, std::vector<HWND>* out) {
  Window* w = GetWindowPtr(root);
  if (!w) return;
  out->push_back(root);
  for (HWND c : w->children) CollectTree(c, out);
}

// A null owner removes the link. The desktop, a window as its own owner and an owner that does not
// exist are refused without a change.
void SetWindowOwner(HWND hwnd, HWND owner) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd) || owner == hwnd || (owner && !GetWindowPtr(owner))) return;
  w->owner = owner;
}

// The root counts as part of its own subtree. SetParent relies on this to refuse a window as its
// own parent as well as a move below one of its descendants.
static bool IsInSubtree(HWND hwnd, HWND root) {
  for (Window* w = GetWindowPtr(hwnd); w; w = GetWindowPtr(w->parent))
    if (w->hwnd == root) return true;
  return false;
}

static void SendParentNotify(HWND hwnd, UINT event) {
  Window* w = GetWindowPtr(hwnd);
  while (w && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    // The parent and id are copied before the send, because the handler may destroy windows and w
    // may not be used afterwards. The climb stops at the first window that is not a child, that
    // has WS_EX_NOPARENTNOTIFY, or whose parent is the desktop.
    HWND parent = w->parent;
    WORD id = w->id;
    if (!GetWindowPtr(parent) || IsDesktop(parent)) break;
    SendMessage(parent, WM_PARENTNOTIFY, event, MAKELPARAM(HandleToWord(hwnd), id));
    w = GetWindowPtr(parent);
  }
}

// Position of the next window created with CW_USEDEFAULT: cascading down the screen.
static void DefaultPosition(bool defaultPos, bool defaultSize, int* x, int* y, int* cx, int* cy) {
  UserState& s = State();
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (defaultPos) {
    // The cascade covers the top quarter of the screen and then starts over. At 1024x768 the step
    // is 20 + 4 = 24 and there are 192 / 24 = 8 slots, so windows start at 0, 24 and so on to 168,
    // then at 0 again. The max keeps the modulo from dividing by zero.
    int slots = std::max(1, (s.screenHeight / 4) / step);
    int n = s.cascade++ % slots;
    *x = n * step;
    *y = n * step;
  }
  // Both sizes are replaced when only the width was CW_USEDEFAULT, giving 768x576 on a 1024x768
  // screen.
  if (defaultSize) {
    *cx = s.screenWidth * 3 / 4;
    *cy = s.screenHeight * 3 / 4;
  }
}

static void FreeWindow(HWND hwnd) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  // The class's window count must drop before the object is cleared below, since clearing it loses
  // the class pointer.
  if (w->cls) --w->cls->windows;
  // A tombstone keeps the handle taken; what the window held goes now.
  *w = Window{};
  w->dead = true;
  NoteTreeChanged();
  // Retired handles wait in a queue, oldest first, and leave the table only when more than
  // kRetiredWindows are waiting. Until then a late use of an old handle finds the tombstone and
  // not a newer window with the same number.
  s.retired.push_back(hwnd);
  while (s.retired.size() > UserState::kRetiredWindows) {
    delete s.windows.Remove(s.retired.front());
    s.retired.pop_front();
  }
}

// WM_NCDESTROY to the children, then to the window; frees the handles.
static void FinalDestroy(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  // A copy is walked because each child's own FinalDestroy unlinks it from this window's list,
  // which would upset a loop over the original.
  std::vector<HWND> children = w->children;
  for (HWND c : children) FinalDestroy(c);
  w = GetWindowPtr(hwnd);
  if (!w) return;
  RemoveWindowMessages(hwnd);
  KillWindowTimers(hwnd);
  UserState& s = State();
  if (s.lastClickWindow == hwnd) s.lastClickWindow = nullptr;
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  win::gdi::FreeOwnWindowDc(hwnd);
  // The WM_NCDESTROY handler may have destroyed the window itself, so the pointer is fetched again
  // before it is used.
  w = GetWindowPtr(hwnd);
  if (!w) return;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  // Owned windows outliving their owner (children that own popups) lose the link.
  ForEachWindow([&](HWND, Window* o) {
    if (o->owner == hwnd) o->owner = nullptr;
    if (o->lastActivePopup == hwnd) o->lastActivePopup = nullptr;
  });
  // A menu bar goes with its window.
  HMENU menu = (w->style & WS_CHILD) ? nullptr : w->menu;
  UnlinkWindow(w);
  FreeWindow(hwnd);
  if (menu) DestroyMenu(menu);
}

static void SendDestroyMessages(HWND hwnd) {
  if (!GetWindowPtr(hwnd)) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  Window* w = GetWindowPtr(hwnd);
  if (!w) return;
  // The list is copied after WM_DESTROY has been handled, so children that the handler destroyed
  // are no longer in it. Handlers of the children may change the original list during the loop.
  std::vector<HWND> children = w->children;
  for (HWND c : children) SendDestroyMessages(c);
}

// Each message sent from here can run program code that destroys the window, so after each one the
// handle is looked up again and null is returned if it is gone. Keep that pattern when adding a
// step, and do not carry w across a send.
static HWND CreateWindowImpl(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                             int x, int y, int cx, int cy, HWND parent, HMENU menu,
                             HINSTANCE hInstance, LPVOID param) {
  UserState& s = State();
  std::string name;
  if (className && IS_INTRESOURCE(className)) {
    const std::string* n =
        RegisteredName(static_cast<UINT>(reinterpret_cast<uintptr_t>(className)));
    if (n) name = *n;
  } else if (className) {
    name = className;
  }
  WindowClass* cls = FindClass(name, hInstance);
  if (!cls) return nullptr;

  HWND owner = nullptr;
  if (style & WS_CHILD) {
    if (!parent || !GetWindowPtr(parent)) return nullptr;
  } else {
    // For a window without WS_CHILD the parent argument names an owner, while its place in the
    // tree is always under the desktop. Given a button as parent, TopLevelOf makes the frame
    // around the button the owner.
    if (parent && !GetWindowPtr(parent)) return nullptr;
    if (parent && !IsDesktop(parent)) owner = TopLevelOf(parent);
    parent = s.desktop;
  }

  // Default position and size: overlapped windows only; anything else gets 0.
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  if (overlapped) {
    // Only x and cx are tested for CW_USEDEFAULT. A default x replaces y too, and a default cx
    // replaces cy, whatever values came with them.
    bool defPos = x == CW_USEDEFAULT, defSize = cx == CW_USEDEFAULT;
    if (defPos || defSize) DefaultPosition(defPos, defSize, &x, &y, &cx, &cy);
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  if (overlapped) style |= WS_CLIPSIBLINGS | WS_CAPTION;

  // A top-level window without a menu of its own gets its class's menu.
  if (!(style & WS_CHILD) && !menu && cls->hasMenu)
    menu = LoadMenu(hInstance ? hInstance : cls->hInstance,
                    cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());

  auto* w = new Window;
  w->cls = cls;
  w->proc = cls->proc;
  // WS_VISIBLE is held back so that the window stays hidden through its creation messages; the
  // show step at the end works from the caller's style. The CREATESTRUCT still carries the bit.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->hInstance = hInstance;
  w->owner = owner;
  if (style & WS_CHILD)
    w->id = HandleToWord(menu);
  else
    w->menu = menu;
  // The extra bytes start as zeros, and their number fixes the range that GetWindowWord and
  // GetWindowLong accept.
  w->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
  w->hwnd = s.windows.Add(w);
  if (w->hwnd == HWND_BROADCAST) {
    // 0xFFFF means every top-level window; it stays a tombstone, never a window.
    auto* reserved = new Window;
    reserved->dead = true;
    s.windows.Remove(w->hwnd);
    s.windows.Add(reserved);
    w->hwnd = s.windows.Add(w);
  }
  if (!w->hwnd) {
    delete w;
    return nullptr;
  }
  ++cls->windows;
  HWND hwnd = w->hwnd;
  // New children go below their siblings (creation order is tab order), new top-level
  // windows on top.
  LinkWindow(w, parent, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);

  if ((style & WS_THICKFRAME) || overlapped) {
    // The structure is filled with defaults first, so a handler needs to change only the fields it
    // cares about. On a 1024x768 screen the largest size is 1032x776, placed at (-4, -4) so that
    // the frame falls outside the screen.
    MINMAXINFO mmi;
    std::memset(&mmi, 0, sizeof mmi);
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    mmi.ptMaxSize = {static_cast<SHORT>(s.screenWidth + 2 * fx),
                     static_cast<SHORT>(s.screenHeight + 2 * fy)};
    mmi.ptMaxPosition = {static_cast<SHORT>(-fx), static_cast<SHORT>(-fy)};
    mmi.ptMinTrackSize = {static_cast<SHORT>(GetSystemMetrics(SM_CXMINTRACK)),
                          static_cast<SHORT>(GetSystemMetrics(SM_CYMINTRACK))};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!GetWindowPtr(hwnd)) return nullptr;
    // The upper limit is applied before the lower one, so the minimum wins if a handler sets it
    // above the maximum. With the default limits a width of 2000 becomes 1032 and 50 becomes 100,
    // while -1 passes through and turns into 0 below.
    cx = std::min<int>(cx, mmi.ptMaxTrackSize.x);
    cy = std::min<int>(cy, mmi.ptMaxTrackSize.y);
    // A size below zero asks for an empty window (one kept out of sight until it is
    // placed), as SetWindowPos makes it: the tracking minimum is for sizes given.
    if (cx >= 0 && cx < mmi.ptMinTrackSize.x) cx = mmi.ptMinTrackSize.x;
    if (cy >= 0 && cy < mmi.ptMinTrackSize.y) cy = mmi.ptMinTrackSize.y;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  w = GetWindowPtr(hwnd);
  w->rect = {x, y, x + cx, y + cy};
  // Until WM_NCCALCSIZE is answered the client area is taken to be the whole window.
  w->client = {0, 0, cx, cy};
  NoteTreeChanged();

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = hInstance;
  cs.hMenu = menu;
  cs.hwndParent = (style & WS_CHILD) ? parent : owner;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // FinalDestroy is called directly, so no WM_DESTROY is sent to a window that refused
    // WM_NCCREATE.
    FinalDestroy(hwnd);
    return nullptr;
  }
  if (!(w = GetWindowPtr(hwnd))) return nullptr;
  w->created = true;

  RECT rc = w->rect.ToRECT();
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  if (!(w = GetWindowPtr(hwnd))) return nullptr;
  // The handler works on the rectangle in the parent's coordinates; the offset makes it relative
  // to the window's corner. A window at (100, 50) answered with a left and top of (104, 74) has
  // its client at (4, 24). An inside-out answer is flattened to an empty client area.
  w->client = Rect::From(rc).Offset(-w->rect.left, -w->rect.top);
  if (w->client.right < w->client.left) w->client.right = w->client.left;
  if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
  NoteTreeChanged();

  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!(w = GetWindowPtr(hwnd))) return nullptr;

  // Minimised or maximised from the start: the state is applied before the first size.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    bool minimize = w->style & WS_MINIMIZE;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    NoteTreeChanged();
    // If both styles were given, minimising wins.
    ApplyMinMax(hwnd, minimize ? SW_MINIMIZE : SW_MAXIMIZE);
    if (!(w = GetWindowPtr(hwnd))) return nullptr;
  }
  SendSizeMessage(hwnd);
  if (!GetWindowPtr(hwnd)) return nullptr;
  SendMoveMessage(hwnd);
  if (!GetWindowPtr(hwnd)) return nullptr;
  SendParentNotify(hwnd, WM_CREATE);
  if (!GetWindowPtr(hwnd)) return nullptr;

  if (style & WS_VISIBLE) {
    w = GetWindowPtr(hwnd);
    // The state is read from the window and not from the caller's style, as handlers may have
    // changed it since.
    int cmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
              : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                         : SW_SHOW;
    ShowWindow(hwnd, cmd);
    if (!GetWindowPtr(hwnd)) return nullptr;
  }
  return hwnd;
}

}  // namespace win::detail

using namespace win::detail;

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param) {
  return CreateWindowImpl(exStyle, className, windowName, style, x, y, cx, cy, parent, menu,
                          hInstance, param);
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param) {
  return CreateWindowImpl(0, className, windowName, style, x, y, cx, cy, parent, menu, hInstance,
                          param);
}

BOOL DestroyWindow(HWND hwnd) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd)) return FALSE;
  // The flag is set before the first message goes out, so a handler that calls DestroyWindow on
  // the same window gets TRUE at once and does not start a second destruction.
  if (w->destroying) return TRUE;
  w->destroying = true;
  bool child = w->style & WS_CHILD;

  // A window that never got past WM_NCCREATE was not announced to its parent, so its end is not
  // announced either.
  if (w->created) SendParentNotify(hwnd, WM_DESTROY);
  if (!(w = GetWindowPtr(hwnd))) return TRUE;

  // A top-level window is hidden with SWP_NOACTIVATE, which leaves activation to the
  // ActivateOtherWindow call further down.
  if (w->style & WS_VISIBLE) {
    if (child)
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (!GetWindowPtr(hwnd)) return TRUE;

  {
    // The search starts over after each owned window, because its handlers may create or destroy
    // others. Windows already being destroyed are skipped, so the loop cannot pick the same one
    // twice.
    for (;;) {
      HWND ownedWindow = nullptr;
      ForEachWindow([&](HWND h, Window* o) {
        if (!ownedWindow && o->owner == hwnd && !o->destroying) ownedWindow = h;
      });
      if (!ownedWindow) break;
      DestroyWindow(ownedWindow);
    }
  }
  if (!GetWindowPtr(hwnd)) return TRUE;

  ClipboardWindowDestroyed(hwnd);
  if (!GetWindowPtr(hwnd)) return TRUE;

  // Activation, focus and capture leave the dying tree before it hears WM_DESTROY.
  if (s.active && IsInSubtree(s.active, hwnd)) ActivateOtherWindow(hwnd);
  if (s.focus && IsInSubtree(s.focus, hwnd)) FocusLeavingWindow(hwnd);
  if (s.capture && IsInSubtree(s.capture, hwnd)) s.capture = nullptr;

  SendDestroyMessages(hwnd);
  FinalDestroy(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return GetWindowPtr(hwnd) != nullptr; }

HWND GetDesktopWindow() { return State().desktop; }

// The answer for a window without WS_CHILD is its owner, not the desktop that it is linked under.
HWND GetParent(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || IsDesktop(hwnd)) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  UserState& s = State();
  Window* w = GetWindowPtr(child);
  if (!w || IsDesktop(child)) return nullptr;
  if (!newParent) newParent = s.desktop;
  // A new parent inside the child's own subtree would close the tree into a ring, and the climbs
  // over parents would never end.
  if (!GetWindowPtr(newParent) || IsInSubtree(newParent, child)) return nullptr;
  HWND old = w->parent;
  bool visible = w->style & WS_VISIBLE;
  // The window is hidden under its old parent and shown under the new one, without activation.
  // WS_CHILD is not touched. Null is returned on failure and also when the old parent was the
  // desktop.
  if (visible) ShowWindow(child, SW_HIDE);
  if (!(w = GetWindowPtr(child))) return nullptr;
  UnlinkWindow(w);
  LinkWindow(w, newParent, HWND_TOP);
  if (visible) ShowWindow(child, SW_SHOWNA);
  return IsDesktop(old) ? nullptr : old;
}

// The climb follows windows with WS_CHILD only, so a popup is not a child of its owner, and a
// window is not a child of itself.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = GetWindowPtr(w->parent);
  }
  return FALSE;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  // Owner and child are answered from the window itself; the remaining commands need its place in
  // the parent's list, so for the desktop they give null.
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  Window* p = GetWindowPtr(w->parent);
  if (!p) return nullptr;
  auto& v = p->children;
  auto it = std::find(v.begin(), v.end(), hwnd);
  if (it == v.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return it + 1 == v.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd ? hwnd : State().desktop);
  return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetNextWindow(HWND hwnd, UINT cmd) {
  if (cmd != GW_HWNDNEXT && cmd != GW_HWNDPREV) return nullptr;
  return GetWindow(hwnd, cmd);
}

// Goes depth first, each window before its own children, over copies of the lists because the
// procedure may create or destroy windows. A false from the procedure ends the whole walk, while a
// window that has vanished only ends its own branch.
static bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* w = GetWindowPtr(parent);
  if (!w) return true;
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (!GetWindowPtr(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumChildren(c, proc, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc || !GetWindowPtr(parent)) return FALSE;
  return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // The walk uses a copy of the z-order, and each handle is checked again before its call, as an
  // earlier call may have destroyed it.
  std::vector<HWND> top = GetWindowPtr(State().desktop)->children;
  for (HWND h : top)
    if (GetWindowPtr(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  std::string cname;
  if (className && IS_INTRESOURCE(className)) {
    const std::string* n =
        RegisteredName(static_cast<UINT>(reinterpret_cast<uintptr_t>(className)));
    if (!n) return nullptr;
    cname = *n;
  } else if (className) {
    cname = className;
  }
  // Searches front to back, so the frontmost match wins. A null class name or title matches
  // anything, and both comparisons ignore case.
  for (HWND h : GetWindowPtr(State().desktop)->children) {
    Window* w = GetWindowPtr(h);
    if (!w) continue;
    if (className && !EqualNoCase(w->cls->name, cname)) continue;
    if (windowName && !EqualNoCase(w->text, windowName)) continue;
    return h;
  }
  return nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
  if (!GetWindowPtr(hwnd)) return FALSE;
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND GetLastActivePopup(HWND hwnd) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  if (w->lastActivePopup && GetWindowPtr(w->lastActivePopup)) return w->lastActivePopup;
  return hwnd;
}

// ---- Window words ----

static bool ExtraRange(Window* w, int index, size_t size) {
  // The sign is tested before the cast, since a negative index would turn into a huge size. With 4
  // extra bytes, a word at index 2 fits (2 + 2 = 4), but a long at index 2 does not (2 + 4 = 6).
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, 2)) return 0;
    WORD v;
    // Copied with memcpy because the index may be odd, where a direct WORD access would be
    // misaligned.
    std::memcpy(&v, &w->extra[index], 2);
    return v;
  }
  switch (index) {
    case GWW_HINSTANCE: return HandleToWord(w->hInstance);
    case GWW_HWNDPARENT: return HandleToWord(GetParent(hwnd));
    case GWW_ID: return (w->style & WS_CHILD) ? w->id : HandleToWord(w->menu);
  }
  return 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  // The old value is read before any change, as SetParent below may send messages and alter the
  // window.
  WORD old = GetWindowWord(hwnd, index);
  if (index >= 0) {
    if (!ExtraRange(w, index, 2)) return 0;
    std::memcpy(&w->extra[index], &value, 2);
    return old;
  }
  switch (index) {
    case GWW_HINSTANCE: w->hInstance = WordToHandle<HINSTANCE>(value); break;
    case GWW_ID:
      if (w->style & WS_CHILD)
        w->id = value;
      else
        w->menu = WordToHandle<HMENU>(value);
      break;
    case GWW_HWNDPARENT: {
      HWND h = WordToHandle<HWND>(value);
      if (w->style & WS_CHILD) {
        SetParent(hwnd, h);
      } else {
        // As at creation, the owner is the top-level window around the handle given. A result
        // equal to the window itself is ignored and the owner stays as it was.
        HWND owner = h ? TopLevelOf(h) : nullptr;
        if (owner != hwnd) w->owner = owner;
      }
      break;
    }
    default: return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, 4)) return 0;
    LONG v;
    std::memcpy(&v, &w->extra[index], 4);
    return v;
  }
  switch (index) {
    // A procedure address may not fit in a LONG, so a token stands in for it, and SetWindowLong
    // turns the token back into the procedure.
    case GWL_WNDPROC: return TokenFromProc(w->proc);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
  }
  return GetWindowWord(hwnd, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, 4)) return 0;
    LONG old;
    std::memcpy(&old, &w->extra[index], 4);
    std::memcpy(&w->extra[index], &value, 4);
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: {
      WNDPROC proc = ProcFromToken(value);
      // A value that matches no procedure leaves the present one in place and returns 0.
      if (!proc) return 0;
      LONG old = TokenFromProc(w->proc);
      w->proc = proc;
      return old;
    }
    case GWL_STYLE: {
      LONG old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      NotePaintMayBePending();
      // An unchanged style does not advance the tree, so the kept visibility stays usable.
      // Changing the bits here sends no message and does not show or hide the window through
      // ShowWindow.
      if (static_cast<DWORD>(old) != w->style) NoteTreeChanged();
      return old;
    }
    case GWL_EXSTYLE: {
      LONG old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      if (static_cast<DWORD>(old) != w->exStyle) NoteTreeChanged();
      return old;
    }
  }
  // The other negative indexes are word values, so only the low 16 bits of the value are kept.
  return SetWindowWord(hwnd, index, static_cast<WORD>(value));
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, sizeof(LONG_PTR))) return 0;
    LONG_PTR v;
    std::memcpy(&v, &w->extra[index], sizeof v);
    return v;
  }
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  return GetWindowLong(hwnd, index);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, sizeof(LONG_PTR))) return 0;
    LONG_PTR old;
    std::memcpy(&old, &w->extra[index], sizeof old);
    std::memcpy(&w->extra[index], &value, sizeof value);
    return old;
  }
  if (index == GWLP_WNDPROC) {
    // A value that fits in a LONG may be a token from GetWindowLong, so that reading is tried
    // first; if no token matches, the value is taken as the address itself. This lets callers mix
    // the two forms when they restore a procedure.
    WNDPROC proc = static_cast<LONG>(value) == value ? ProcFromToken(static_cast<LONG>(value))
                                                     : nullptr;
    if (!proc) proc = reinterpret_cast<WNDPROC>(value);
    if (!proc) return 0;
    LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = proc;
    return old;
  }
  return SetWindowLong(hwnd, index, static_cast<LONG>(value));
}

// ---- Properties ----

// A property name given as an atom means the atom's text ("#n" for an integer atom),
// so a name and its atom reach the same property, as on Windows.
static std::string PropName(LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return name;
  ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  char text[256];
  // Atoms from 0xC000 up stand for strings and are looked up by name. Atom 5 becomes "#5", and so
  // does a failed lookup in form: 0xC010 gives "#49168".
  if (atom >= 0xC000 && GlobalGetAtomName(atom, text, sizeof text)) return text;
  return "#" + std::to_string(atom);
}

static Property* FindProp(Window* w, std::string_view name) {
  for (auto& p : w->props)
    if (EqualNoCase(p.name, name)) return &p;
  return nullptr;
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !name) return FALSE;
  if (!IS_INTRESOURCE(name) && !*name) return FALSE;
  std::string key = PropName(name);
  // Setting an existing name replaces only its data, so the property keeps its place and the form,
  // atom or text, in which it was first set.
  if (Property* p = FindProp(w, key)) {
    p->data = data;
    return TRUE;
  }
  Property p;
  p.name = key;
  if (IS_INTRESOURCE(name)) p.atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  p.data = data;
  w->props.push_back(std::move(p));
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !name) return nullptr;
  // A text name is searched for as it is, which spares building a string on each lookup; an atom
  // is turned into its text first.
  Property* p = IS_INTRESOURCE(name) ? FindProp(w, PropName(name)) : FindProp(w, name);
  return p ? p->data : nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !name) return nullptr;
  Property* p = FindProp(w, PropName(name));
  if (!p) return nullptr;
  // The data is taken out before the erase, after which p no longer points at this property. The
  // pointer difference gives its index in the vector.
  HANDLE data = p->data;
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return data;
}

int EnumProps(HWND hwnd, PROPENUMPROC proc) {
  Window* w = GetWindowPtr(hwnd);
  if (!w || !proc) return -1;
  // A snapshot: the procedure may remove the property it is given.
  std::vector<Property> props = w->props;
  int last = -1;
  // The newest property comes first. The result is the procedure's last answer, or -1 if there was
  // no property to show it; an answer of 0 stops the walk.
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    LPCSTR name = it->atom ? MAKEINTATOM(it->atom) : it->name.c_str();
    last = proc(hwnd, name, it->data);
    if (!last) break;
  }
  return last;
}

// ---- Text ----

void SetWindowText(HWND hwnd, LPCSTR text) {
  if (!GetWindowPtr(hwnd)) return;
  // The text goes through WM_SETTEXT and is not stored here, so the window's procedure decides
  // what to do with it. A null text is sent as an empty string.
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!GetWindowPtr(hwnd) || !buffer || size <= 0) return 0;
  // The buffer is ended before the send, so the caller has a valid empty string even if the
  // window's procedure writes nothing.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!GetWindowPtr(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
