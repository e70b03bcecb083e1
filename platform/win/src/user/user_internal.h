// The window manager's own records and the seam that GDI, the dialog manager and the
// automation API use to reach them.
//
// State of the one task: classes, the window table, focus/active/capture windows, the
// message queue (posted messages FIFO, raw input events, timers), the clock, hooks and
// the clipboard. Everything lives in one UserState reached through State(); nothing
// runs before the first call, so the library needs no set-up.
//
// Windows are reached by handle. Code that has called a window procedure looks the
// window up again afterwards: the procedure may have destroyed it.
//
// Coordinates: a window's rectangle is kept relative to its parent's client area (the
// screen for top-level windows); its client rectangle relative to its own top-left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/win_user.h"

namespace win::detail {

// ---- The seam for GDI and the screen ----

// The window's pending update rectangle (client coordinates) and whether it needs
// erasing; clears both (the window becomes valid). False when nothing is pending.
bool TakeUpdateRegion(HWND hwnd, RECT* update, bool* erase);
// Sends WM_NCPAINT when the window's frame needs drawing (BeginPaint calls it first).
void PaintFrameIfPending(HWND hwnd);
// Screen rectangle of the window's client area and of the whole window.
bool ClientRectOnScreen(HWND hwnd, RECT* rc);
bool WindowRectOnScreen(HWND hwnd, RECT* rc);
// Where a DC of the window may paint, on the screen, as far as `limit` (screen; null:
// anywhere): `area` (the client area, or the whole window, inside every ancestor's
// client area) less the `cuts`, the windows above it that reach into `area` (other
// top-level windows, siblings where the window or the ancestor concerned has
// WS_CLIPSIBLINGS, its own children with WS_CLIPCHILDREN and `clipChildren`). False
// when nothing is left (hidden, or all outside). Answered from the last walk of the
// windows for the same (window, client, clipChildren) while the tree's generation holds
// (UserState::treeGeneration); the limit is applied to that walk's area and cuts.
bool VisibleArea(HWND hwnd, bool client, bool clipChildren, const RECT* limit, RECT* area, std::vector<RECT>* cuts);
// The same by a walk of the windows now, whatever was kept (what the kept answer must equal).
bool WalkVisibleArea(HWND hwnd, bool client, bool clipChildren, const RECT* limit, RECT* area, std::vector<RECT>* cuts);
// Calls f for each window from the bottom of the z-order to the top, children after
// parents (the order in which the screen must be painted); skips hidden windows.
void ForEachVisibleWindowBottomUp(const std::function<void(HWND)>& f);
// Registers a class the system provides (BUTTON, EDIT, ...): found after the
// application's and the global classes, never unregistered.
ATOM RegisterSystemClass(const WNDCLASS& wc);

// What a cursor or icon handle stands for, for whoever draws it: a standard shape
// (no instance; id 32512.. as IDC_ / IDI_) or a module's RT_CURSOR / RT_ICON resource.
struct CursorObject {
  HINSTANCE hInstance = nullptr;
  WORD id = 0;        // a numbered shape or resource
  std::string name;   // a named resource
  bool icon = false;
};
bool GetCursorObject(HANDLE cursorOrIcon, CursorObject* out);
// Whether the mouse cursor is to be drawn (ShowCursor's count is not negative); the
// shape is GetCursor(), the place GetCursorPos().
bool CursorShown();

// ---- The modal loop ----

// What a modal loop's handler did with a message.
enum class ModalStep {
  kTaken,     // handled (or deliberately dropped); next message
  kDispatch,  // TranslateMessage and DispatchMessage, as the program's loop would
  kStop,      // the loop ends after this message
};
// Why a modal loop ended.
enum class ModalEnd { kNotRunning, kQuit, kStopped };

// The one modal message loop: tracking (scroll bars, caption buttons, move and size),
// dialogs, message boxes and menus run it. Each turn, in this order:
//   1. `running()` false ends the loop (kNotRunning) before a message is taken;
//   2. with no message waiting, `idle()` runs (WM_ENTERIDLE) and the loop waits for
//      one, unless `running()` turned false meanwhile;
//   3. WM_QUIT ends the loop (kQuit) and is posted again for the program's loop;
//   4. the WH_MSGFILTER hooks (`filter`, MSGF_*; none when negative) may keep it;
//   5. `handle` takes it, has it dispatched or ends the loop (kStopped).
// A null `running` always runs, a null `idle` does nothing, a null `handle` dispatches.
struct ModalLoop {
  int filter = -1;
  std::function<bool()> running;
  std::function<void()> idle;
  std::function<ModalStep(MSG&)> handle;
};
ModalEnd RunModalLoop(const ModalLoop& loop);

// ---- Internal records ----

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  bool operator==(const Rect&) const = default;
  static Rect From(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
  RECT ToRECT() const {
    return {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
  }
};
// Read inline, as the window layer's other small helpers: every invalidation and paint
// makes several.
inline Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {};
  return r;
}
// The bounding box; an empty side is ignored.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  std::string menuName;  // empty with menuId != 0 for a numbered menu
  WORD menuId = 0;
  bool hasMenu = false;
  int cbWndExtra = 0;
  std::vector<BYTE> extra;  // class extra bytes
  bool global = false;
  bool system = false;
  int windows = 0;  // live windows of this class
};

struct Property {
  std::string name;  // an atom's text when it was set by atom
  ATOM atom = 0;     // set by atom: EnumProps hands the atom back
  HANDLE data = nullptr;
};

struct Window {
  HWND hwnd = nullptr;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE hInstance = nullptr;
  WORD id = 0;           // child windows
  HMENU menu = nullptr;  // other windows
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  Rect rect;                   // in the parent's client coordinates
  Rect client;                 // in the window's own coordinates
  Rect normal;                 // restored rectangle while minimised or maximised
  bool hasNormal = false;
  POINT iconPos = {-1, -1};
  std::string text;
  std::vector<BYTE> extra;
  std::vector<Property> props;
  // painting
  bool updatePending = false;
  Rect update;  // client coordinates
  bool erase = false;
  bool framePending = false;
  bool internalPaint = false;
  // life cycle
  bool created = false;     // WM_NCCREATE answered
  bool dead = false;        // destroyed; the handle stays taken for a while
  bool destroying = false;  // DestroyWindow under way
  bool flashed = false;
  bool hiddenWithOwner = false;  // hidden because its owner was minimised
  HWND lastActivePopup = nullptr;
};

// A raw input event, queued by a backend or the automation API and turned into a
// window message when the message loop retrieves it.
struct InputEvent {
  enum Kind { kKeyDown, kKeyUp, kChar, kMouseMove, kButtonDown, kButtonUp, kWheel } kind;
  UINT vk = 0;      // keys
  BYTE ch = 0;      // character the backend's keyboard layout gave (0: none)
  int button = 0;   // 0 left, 1 right, 2 middle
  int x = 0, y = 0; // screen point
  int wheel = 0;
  WORD keyFlags = 0;  // MK_ flags at the time of the event
  DWORD time = 0;
  bool altDown = false;
  bool ctrlDown = false;
  bool repeat = false;
  WORD repeats = 1;  // key-downs: auto-repeats of a held key merged into this one while queued
  bool layoutChar = false;  // ch is the backend layout's answer, also when 0 (dead keys)
};

struct Timer {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;  // tick at which the next WM_TIMER is generated
  uint64_t order = 0;
  bool tickedQuietly = false;  // fired since the queue last gave anything but timers and paints
};

struct Hook {
  HHOOK handle = nullptr;
  int type = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

struct ClipboardEntry {
  UINT format = 0;
  HANDLE data = nullptr;  // null: rendered on demand
};

struct UserState {
  HandleTable<HWND, Window> windows;
  // Handles of destroyed windows stay taken for the next kRetiredWindows destructions,
  // so that a stale handle is found stale instead of naming a new window at once.
  static constexpr size_t kRetiredWindows = 1024;
  std::deque<HWND> retired;
  std::vector<std::unique_ptr<WindowClass>> classes;
  HWND desktop = nullptr;

  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;

  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::vector<Timer> timers;
  uint64_t timerOrder = 0;
  UINT nextWindowlessTimer = 0x7FFF;

  std::vector<std::unique_ptr<Hook>> hooks;
  HandleTable<HHOOK, Hook> hookHandles;
  // Hooks set and not removed, by type (WH_MSGFILTER..WH_DEBUG): every message sent or
  // retrieved asks whether there are any.
  int liveHooks[WH_DEBUG - WH_MSGFILTER + 1] = {};

  MSG lastMessage = {};
  int sendDepth = 0;
  // Changes whenever something VisibleArea reads may have changed: a window's rectangle,
  // client area or style (WS_DISABLED aside, which neither shows nor clips), its parent,
  // its place among its siblings, its creation or destruction. Every writer of those fields calls NoteTreeChanged(); what is kept
  // from a walk of the tree is good while the generation it was made at holds.
  uint64_t treeGeneration = 0;
  // False only while no window can have a WM_PAINT coming: an empty queue then answers
  // without walking every window. Everything that can make a paint due sets it (an
  // update area or internal paint asked for, a window made visible or linked into the
  // tree); a search of the whole tree that finds none clears it.
  bool paintMayBePending = true;
  // While paintMayBePending: the windows given an update area or internal paint since
  // the last search that found none, when that is all that can have made a paint due
  // (at most kPaintCandidates); otherwise (a window shown or linked, or more windows)
  // paintSearchAll, and only a walk of the tree knows.
  static constexpr size_t kPaintCandidates = 8;
  std::vector<HWND> paintCandidates;
  bool paintSearchAll = true;
  int cascade = 0;

  // input state
  BYTE keyState[256] = {};       // as of the last message retrieved
  BYTE asyncKeyState[256] = {};  // as the events arrived
  POINT cursorPos = {0, 0};
  HCURSOR cursor = nullptr;
  int cursorShowCount = 0;
  UINT doubleClickTime = 500;
  bool swapButtons = false;
  // last button press, for double clicks
  HWND lastClickWindow = nullptr;
  int lastClickButton = -1;
  int lastClickHit = 0;
  DWORD lastClickTime = 0;
  int lastClickX = 0, lastClickY = 0;
  bool lastClickWasDouble = false;
  // character a backend supplied with the last key message retrieved
  UINT lastKeyVk = 0;
  DWORD lastKeyTime = 0;
  BYTE lastKeyChar = 0;
  bool lastKeyLayoutChar = false;
  UINT lastSysKey = 0;  // for Alt or F10 pressed and released alone

  COLORREF sysColors[COLOR_ENDCOLORS + 1];
  HBRUSH sysBrushes[COLOR_ENDCOLORS + 1] = {};
  int screenWidth = 1024, screenHeight = 768;

  // registered names (window classes, clipboard formats, window messages)
  std::vector<std::string> atomNames;  // index = atom - 0xC000

  UserState();
};

// The window layer's state, made on first use and never destroyed (windows outlive
// statics). Read inline, as are window lookups: nearly every call makes several.
extern UserState* g_userState;
UserState& MakeUserState();
inline UserState& State() { return g_userState ? *g_userState : MakeUserState(); }

// Window lookup: null for a handle that is not a live window.
inline Window* GetWindowPtr(HWND hwnd) {
  if (!hwnd || hwnd == HWND_BROADCAST) return nullptr;
  Window* w = State().windows.Get(hwnd);
  return w && !w->dead ? w : nullptr;
}
// What decides where windows may paint changed (see UserState::treeGeneration).
inline void NoteTreeChanged() { ++State().treeGeneration; }
// Calls f(hwnd, window) for every live window.
void ForEachWindow(const std::function<void(HWND, Window*)>& f);
inline bool IsDesktop(HWND hwnd) { return hwnd && hwnd == State().desktop; }
bool IsTopLevel(const Window* w);
HWND TopLevelOf(HWND hwnd);
// Visible and every ancestor visible: kept for the last window asked about while the
// tree's generation holds; WalkReallyVisible looks at the parents now.
bool IsReallyVisible(HWND hwnd);
bool WalkReallyVisible(HWND hwnd);
Rect ClientOnScreen(const Window* w);
Rect WindowOnScreen(const Window* w);
void LinkWindow(Window* w, HWND parent, HWND insertAfter);
void UnlinkWindow(Window* w);
// Makes `owner` the owner of any window, a child too (an MDI icon's title window is a
// child owned by the icon). Owned windows are destroyed before their owner.
void SetWindowOwner(HWND hwnd, HWND owner);
// Windows of the tree, each parent before its children, topmost first.
void CollectTree(HWND root, std::vector<HWND>* out);

// Classes
WindowClass* FindClass(std::string_view name, HINSTANCE hInstance);
ATOM AddRegisteredName(std::string_view name);  // 0xC000.. (same name, same number)
const std::string* RegisteredName(UINT atom);
bool EqualNoCase(std::string_view a, std::string_view b);

// Non-client layout of a window with these styles (offsets of the client area from
// the window rectangle), as the default WM_NCCALCSIZE computes it.
Rect DefaultClientFromWindow(const Rect& window, DWORD style, DWORD exStyle, bool hasMenu);
bool HasMenuBar(const Window* w);
LRESULT DefaultHitTest(HWND hwnd, int x, int y);

// Painting
void AddUpdate(Window* w, const Rect& client, bool erase);
void InvalidateSubtree(HWND hwnd, bool erase);
void InvalidateScreenArea(const Rect& screen, HWND except);
HWND FindPaintWindow(HWND filter);
// A window may have become due for painting (see UserState::paintMayBePending):
// some window (shown, linked into the tree), or the one given.
void NotePaintMayBePending();
void NotePaintMayBePending(HWND hwnd);

// Messages
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WNDPROC ProcFromToken(LONG value);
LONG TokenFromProc(WNDPROC proc);
void RemoveWindowMessages(HWND hwnd);
void KillWindowTimers(HWND hwnd);
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);
inline bool HasHooks(int type) {
  return type >= WH_MSGFILTER && type <= WH_DEBUG && State().liveHooks[type - WH_MSGFILTER] > 0;
}

// Focus and activation
void ActivateWindow(HWND hwnd, int how);
void ActivateOtherWindow(HWND leaving);
void FocusLeavingWindow(HWND hwnd);

// Positions
void SetWindowPosition(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void SendSizeMessage(HWND hwnd);
// Minimises (SW_MINIMIZE), maximises (SW_MAXIMIZE) or restores (SW_RESTORE) the
// window's rectangle and style without showing or activating it.
void ApplyMinMax(HWND hwnd, int cmd);
void SendMoveMessage(HWND hwnd);

// Input: turns raw events into messages (the backend seam)
// Mouse moves coalesce into the last queued move unless told not to.
void QueueInput(const InputEvent& e, bool coalesce = true);
// The next input message matching the filter; removes the event when remove.
bool NextInputMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove);

// ---- Backends ----
// Where input comes from and where the screen goes. The headless backend (the default,
// ORVEK_BACKEND=headless) has no input of its own. A backend turns its events into
// InputEvents with QueueInput, from PollInput (called before the queue is searched) or
// WaitForInput (called when the message loop has nothing to do).
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual void PollInput() = 0;
  // Waits up to `timeoutMs` (forever when `forever`) for input; answers false when
  // nothing can come this way.
  virtual bool WaitForInput(DWORD timeoutMs, bool forever) = 0;
  // The program is about to wait (on the virtual clock: for time to pass, or for the
  // test's next input): what it drew is shown. Backends that show the screen in
  // WaitForInput need nothing more.
  virtual void BeforeWait() {}
};
Backend& CurrentBackend();
// Installs a backend (the SDL backend registers itself for ORVEK_BACKEND=sdl).
using BackendFactory = std::unique_ptr<Backend> (*)();
void RegisterBackend(const char* name, BackendFactory factory);

// Extensions of DefWindowProc for the pieces built on top of USER (menus, scroll bars,
// the drawn frame): asked first, in the order added; true when one answered.
using DefProcExtension = bool (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                  LRESULT* result);
void AddDefWindowProcExtension(DefProcExtension extension);

// System move and size loops (WM_SYSCOMMAND SC_MOVE / SC_SIZE)
void TrackMoveSize(HWND hwnd, UINT command, int hit);

// Clock
DWORD Now();
bool VirtualClock();
void SetVirtualClock(bool on, DWORD start);
void AdvanceVirtualClock(DWORD ms);
// Tick of the earliest timer, or false when there is none.
bool NextTimerDue(DWORD* due);

// Clipboard: called by DestroyWindow for the clipboard's owner and opener.
void ClipboardWindowDestroyed(HWND hwnd);
// A desktop clipboard a backend bridges CF_TEXT to (Windows-1252 texts). Before the
// clipboard is opened or asked about, text another program put there since the last
// exchange replaces what the layer's clipboard holds; when the clipboard is closed
// after CF_TEXT was set, that text goes to the desktop; CF_TEXT promised is rendered and
// goes there when the backend calls FinishDesktopExport (before it waits for input).
// A bitmap set without text goes to the desktop as a PNG when the backend can offer
// pictures (publishPicture not null); otherwise it stays on the layer's clipboard.
struct DesktopClipboard {
  bool (*takeChanged)(std::string* text);
  void (*publish)(const std::string& text);
  void (*publishPicture)(const std::string& png);
};
void SetDesktopClipboard(const DesktopClipboard* bridge);
void FinishDesktopExport();

// Automation hooks into the queue
using IdleAction = std::function<void()>;
void QueueIdleAction(IdleAction action);
bool RunIdleAction();
// The handler a scripted run gives for a wait that nothing can end; true when it
// ended the wait's cause (WaitMessage then returns).
bool RunStuckHandler();
void RecordBeep(UINT type);

}  // namespace win::detail
