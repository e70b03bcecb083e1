// Messages and the queue of the task: SendMessage, PostMessage, GetMessage/PeekMessage,
// DispatchMessage, timers, the clock and hooks.
//
// SendMessage calls the window procedure directly, to any depth. The queue holds
// posted messages (FIFO, WM_QUIT among them) and raw input events. GetMessage and
// PeekMessage look, in this order, at posted messages, input, WM_PAINT for a window
// with a pending update (never removed by PeekMessage: the window must be validated)
// and WM_TIMER for a due timer (removing it schedules the timer's next tick; a timer
// that fell behind fires once). Filtering by window means that exact window.
//
// Timers: (window, id) names a window timer; SetTimer(NULL, ...) makes a task timer
// with a new id. WM_TIMER carries the TIMERPROC in lParam; DispatchMessage calls it
// only when it is the procedure of a live timer, never an arbitrary posted address.
//
// The clock is real (milliseconds of a monotonic clock) unless the automation API
// switched on the virtual clock, which only moves when told to.
//
// A wait is stuck (the automation's stuck handler is asked) when nothing posted, no input
// and no idle action can come and either no timer runs, or every live timer has fired at
// least once since the queue last gave a posted message or input: ticks that post nothing
// (a blink, a flash, a background fetch) never answer a modal window, so they do not keep
// a scripted run waiting. Paints are what ticks draw and do not count as activity.
#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>

#include "platform/win/src/user/user_internal.h"

namespace win::detail {

// ---- Procedure tokens for the 32-bit window longs ----

static std::vector<WNDPROC>& ProcTokens() {
  static auto* v = new std::vector<WNDPROC>;
  return *v;
}

LONG TokenFromProc(WNDPROC proc) {
  if (!proc) return 0;
  auto& v = ProcTokens();
  auto it = std::find(v.begin(), v.end(), proc);
  size_t i = static_cast<size_t>(it - v.begin());
  if (it == v.end()) {
    if (v.size() >= 0xFFFF) return 0;
    v.push_back(proc);
  }
  return static_cast<LONG>(0xFFFF0000u | static_cast<uint32_t>(i));
}

WNDPROC ProcFromToken(LONG value) {
  uint32_t u = static_cast<uint32_t>(value);
  if ((u >> 16) != 0xFFFF) return nullptr;
  auto& v = ProcTokens();
  return (u & 0xFFFF) < v.size() ? v[u & 0xFFFF] : nullptr;
}

// A procedure passed around as a WNDPROC may be a token cast to a pointer, with the
// sign extended or not.
static WNDPROC RealProc(WNDPROC proc) {
  uintptr_t u = reinterpret_cast<uintptr_t>(proc);
  if ((u >> 16) == 0xFFFF || (u >> 16) == (~uintptr_t(0) >> 16))
    if (WNDPROC p = ProcFromToken(static_cast<LONG>(static_cast<uint32_t>(u)))) return p;
  return proc;
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  proc = RealProc(proc);
  if (!proc) return 0;
  UserState& s = State();
  ++s.sendDepth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --s.sendDepth;
  return r;
}

// ---- Clock ----

namespace {
struct Clock {
  bool virtualOn = false;
  DWORD virtualNow = 0;
};
Clock& TheClock() {
  static Clock c;
  return c;
}
}  // namespace

DWORD Now() {
  Clock& c = TheClock();
  if (c.virtualOn) return c.virtualNow;
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool VirtualClock() { return TheClock().virtualOn; }

void SetVirtualClock(bool on, DWORD start) {
  Clock& c = TheClock();
  DWORD before = Now();
  c.virtualOn = on;
  c.virtualNow = start;
  // Timers keep the time they had left.
  DWORD after = Now();
  for (Timer& t : State().timers) t.due = after + (t.due - before);
}

void AdvanceVirtualClock(DWORD ms) { TheClock().virtualNow += ms; }

static bool TimeReached(DWORD now, DWORD due) { return static_cast<int32_t>(now - due) >= 0; }

bool NextTimerDue(DWORD* due) {
  UserState& s = State();
  bool any = false;
  DWORD now = Now();
  for (const Timer& t : s.timers) {
    if (!any || static_cast<int32_t>((t.due - now) - (*due - now)) < 0) *due = t.due;
    any = true;
  }
  return any;
}

// ---- Queue helpers ----

static bool InRange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return msg >= first && msg <= last;
  return false;
}

static bool WindowMatches(HWND msgWindow, HWND filter) { return !filter || msgWindow == filter; }

void RemoveWindowMessages(HWND hwnd) {
  auto& q = State().posted;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
          q.end());
}

void KillWindowTimers(HWND hwnd) {
  auto& t = State().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }),
          t.end());
}

static void Stamp(MSG* m) {
  UserState& s = State();
  m->time = Now();
  m->pt = s.cursorPos;
}

static bool NextPosted(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  auto& q = State().posted;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!WindowMatches(it->hwnd, filter) || !InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove && it == q.begin()) q.pop_front();  // nearly always: the queue in order
    else if (remove) q.erase(it);
    return true;
  }
  // WM_QUIT comes through any filter, so that a filtered loop still ends.
  if (filter || first || last)
    for (auto it = q.begin(); it != q.end(); ++it)
      if (it->message == WM_QUIT) {
        *out = *it;
        if (remove) q.erase(it);
        return true;
      }
  return false;
}

static bool NextPaint(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  if (!InRange(WM_PAINT, first, last)) return false;
  HWND h = FindPaintWindow(filter);
  if (!h) return false;
  // A paint asked for without an update region is delivered once.
  Window* w = GetWindowPtr(h);
  if (remove && w && !w->updatePending) w->internalPaint = false;
  *out = MSG{h, WM_PAINT, 0, 0, 0, {0, 0}};
  Stamp(out);
  return true;
}

static bool NextTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  if (!InRange(WM_TIMER, first, last)) return false;
  UserState& s = State();
  DWORD now = Now();
  Timer* best = nullptr;
  for (Timer& t : s.timers) {
    if (!TimeReached(now, t.due) || !WindowMatches(t.hwnd, filter)) continue;
    if (filter == nullptr && t.hwnd && !GetWindowPtr(t.hwnd)) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0 ||
        (t.due == best->due && t.order < best->order))
      best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), 0, {0, 0}};
  Stamp(out);
  if (remove) {
    // Behind by several ticks: fire once and continue from now.
    best->due += best->interval;
    if (TimeReached(now, best->due)) best->due = now + best->interval;
    best->order = ++s.timerOrder;
    best->tickedQuietly = true;
  }
  return true;
}

// A posted message, input or an idle action: the program did something besides ticking.
static void NoteActivity() {
  for (Timer& t : State().timers) t.tickedQuietly = false;
}

// Every timer that can still fire has fired since the last activity.
static bool OnlyQuietTicks() {
  bool any = false;
  for (const Timer& t : State().timers) {
    if (t.hwnd && !GetWindowPtr(t.hwnd)) continue;
    if (!t.tickedQuietly) return false;
    any = true;
  }
  return any;
}

static bool PeekImpl(MSG* msg, HWND filter, UINT first, UINT last, UINT flags) {
  UserState& s = State();
  static Backend& backend = CurrentBackend();  // made once, for the process
  backend.PollInput();
  bool remove = flags & PM_REMOVE;
  if (filter && !GetWindowPtr(filter)) return false;
  MSG m{};
  bool activity = (!s.posted.empty() && NextPosted(&m, filter, first, last, remove)) ||
                  (!s.input.empty() && NextInputMessage(&m, filter, first, last, remove));
  if (activity || NextPaint(&m, filter, first, last, remove) || NextTimer(&m, filter, first, last, remove)) {
    if (activity && remove) NoteActivity();
    if (remove && HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, 0, reinterpret_cast<LPARAM>(&m));
    s.lastMessage = m;
    if (msg) *msg = m;
    return true;
  }
  return false;
}

// ---- Hooks ----

static Hook* NextHook(int type, HHOOK after) {
  auto& hooks = State().hooks;
  bool started = after == nullptr;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    Hook* h = it->get();
    if (!started) {
      if (h->handle == after) started = true;
      continue;
    }
    if (h->type == type && !h->removed) return h;
  }
  return nullptr;
}

LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam) {
  Hook* h = NextHook(type, nullptr);
  return h ? h->proc(code, wParam, lParam) : 0;
}

static void PurgeRemovedHooks() {
  auto& hooks = State().hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                             [](const std::unique_ptr<Hook>& h) { return h->removed; }),
              hooks.end());
}

// ---- Idle actions (automation) ----

static std::deque<IdleAction>& IdleActions() {
  static auto* q = new std::deque<IdleAction>;
  return *q;
}

bool RunIdleAction() {
  auto& q = IdleActions();
  if (q.empty()) return false;
  IdleAction a = std::move(q.front());
  q.pop_front();
  NoteActivity();
  a();
  return true;
}

void QueueIdleAction(IdleAction action) { IdleActions().push_back(std::move(action)); }

static std::function<bool()>& StuckHandler() {
  static auto* h = new std::function<bool()>;
  return *h;
}

bool RunStuckHandler() { return StuckHandler() && StuckHandler()(); }

static bool AnythingPending() {
  MSG m;
  return PeekImpl(&m, nullptr, 0, 0, PM_NOREMOVE);
}

}  // namespace win::detail

using namespace win::detail;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UserState& s = State();
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> top = GetWindowPtr(s.desktop)->children;
    for (HWND h : top)
      if (GetWindowPtr(h)) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  Window* w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, TRUE, reinterpret_cast<LPARAM>(&cwp));
    // The hook may change the message, as a Windows 3.x hook could.
    hwnd = cwp.hwnd;
    msg = cwp.message;
    wParam = cwp.wParam;
    lParam = cwp.lParam;
    if (!(w = GetWindowPtr(hwnd))) return 0;
  }
  return CallProc(w->proc, hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UserState& s = State();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : GetWindowPtr(s.desktop)->children) {
      MSG m{h, msg, wParam, lParam, 0, {0, 0}};
      Stamp(&m);
      s.posted.push_back(m);
    }
    return TRUE;
  }
  if (hwnd && !GetWindowPtr(hwnd)) return FALSE;
  MSG m{hwnd, msg, wParam, lParam, 0, {0, 0}};
  Stamp(&m);
  s.posted.push_back(m);
  return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam) {
  // One task: every task handle that is not null names it.
  if (!task) return FALSE;
  return PostMessage(nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  MSG m{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {0, 0}};
  Stamp(&m);
  State().posted.push_back(m);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  return PeekImpl(msg, hwnd, first, last, flags) ? TRUE : FALSE;
}

// A filter window that is not (or no longer) a window is an error (-1), as on 32-bit
// Windows, rather than a wait that can never end.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  MSG m;
  for (;;) {
    if (hwnd && !GetWindowPtr(hwnd)) return -1;
    if (PeekImpl(&m, hwnd, first, last, PM_REMOVE)) break;
    WaitMessage();
  }
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

void WaitMessage() {
  if (AnythingPending()) return;
  if (RunIdleAction()) return;
  Backend& backend = CurrentBackend();
  DWORD due;
  bool timer = NextTimerDue(&due);
  if (timer && StuckHandler() && OnlyQuietTicks()) {
    // Asked once per quiet round: a handler with nothing to end waits for the ticks again.
    NoteActivity();
    if (RunStuckHandler()) return;
  }
  DWORD now = Now();
  if (timer && TimeReached(now, due)) return;
  if (VirtualClock()) {
    // Virtual time passes only when nothing else can happen.
    backend.PollInput();
    if (AnythingPending()) return;
    backend.BeforeWait();
    if (timer) {
      AdvanceVirtualClock(due - now);
      return;
    }
  } else if (backend.WaitForInput(timer ? due - now : 0, !timer)) {
    return;
  }
  if (RunStuckHandler()) return;
  std::fprintf(stderr, "orvek: the message loop waits, but nothing can arrive (%s backend, "
                       "no timer, nothing posted)\n", backend.Name());
  std::exit(3);
}


namespace win::automation {
void WhenStuck(std::function<bool()> handler) { win::detail::StuckHandler() = std::move(handler); }
}  // namespace win::automation

LONG DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  UserState& s = State();
  if (msg->message == WM_TIMER && msg->lParam) {
    for (const Timer& t : s.timers)
      if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
          reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
        TIMERPROC proc = t.proc;
        proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), Now());
        return 0;
      }
    return 0;  // not (or no longer) a timer's procedure
  }
  Window* w = GetWindowPtr(msg->hwnd);
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    LRESULT r = CallProc(w->proc, msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
    return static_cast<LONG>(r);
  }
  return static_cast<LONG>(CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam));
}

BOOL InSendMessage() { return FALSE; }

void ReplyMessage(LRESULT) {}

DWORD GetMessagePos() {
  const MSG& m = State().lastMessage;
  return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime() { return static_cast<LONG>(State().lastMessage.time); }

BOOL GetInputState() { return State().input.empty() ? FALSE : TRUE; }

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  return AddRegisteredName(name);
}

// ---- Timers ----

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  UserState& s = State();
  if (hwnd && !GetWindowPtr(hwnd)) return 0;
  UINT interval = std::max<UINT>(elapse, 1);
  if (hwnd) {
    for (Timer& t : s.timers)
      if (t.hwnd == hwnd && t.id == id) {
        t.interval = interval;
        t.proc = proc;
        t.due = Now() + interval;
        t.order = ++s.timerOrder;
        return id ? id : 1;
      }
  } else {
    // Task timers get ids of their own, never 0.
    for (;;) {
      id = s.nextWindowlessTimer = s.nextWindowlessTimer >= 0x7FFF ? 1 : s.nextWindowlessTimer + 1;
      bool used = false;
      for (Timer& t : s.timers)
        if (!t.hwnd && t.id == id) used = true;
      if (!used) break;
    }
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.interval = interval;
  t.proc = proc;
  t.due = Now() + interval;
  t.order = ++s.timerOrder;
  s.timers.push_back(t);
  // Windows answers the id; an id of 0 on a window still counts as success.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& timers = State().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->hwnd == hwnd && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

DWORD GetTickCount() { return Now(); }
DWORD GetCurrentTime() { return Now(); }

// ---- Hooks ----

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
  UserState& s = State();
  if (!proc || idHook < WH_MSGFILTER || idHook > WH_DEBUG) return nullptr;
  auto h = std::make_unique<Hook>();
  h->type = idHook;
  h->proc = proc;
  h->handle = s.hookHandles.Add(h.get());
  if (!h->handle) return nullptr;
  HHOOK handle = h->handle;
  s.hooks.push_back(std::move(h));
  ++s.liveHooks[idHook - WH_MSGFILTER];
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  UserState& s = State();
  Hook* h = s.hookHandles.Remove(hook);
  if (!h) return FALSE;
  // Kept in the list, marked, so that a chain being walked stays valid.
  h->removed = true;
  --s.liveHooks[h->type - WH_MSGFILTER];
  if (s.sendDepth == 0) PurgeRemovedHooks();
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  UserState& s = State();
  Hook* self = nullptr;
  for (auto& h : s.hooks)
    if (h->handle == hook) self = h.get();
  if (!self) return 0;
  Hook* next = NextHook(self->type, hook);
  return next ? next->proc(code, wParam, lParam) : 0;
}

BOOL CallMsgFilter(MSG* msg, int code) {
  if (!msg) return FALSE;
  if (HasHooks(WH_SYSMSGFILTER) &&
      CallHooks(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)))
    return TRUE;
  if (HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)))
    return TRUE;
  return FALSE;
}

HHOOK SetWindowsHook(int idHook, HOOKPROC proc) {
  Hook* previous = NextHook(idHook, nullptr);
  if (!SetWindowsHookEx(idHook, proc, nullptr, nullptr)) return nullptr;
  // The old API hands back the next hook in the chain; 0 when this is the only one.
  return previous ? previous->handle : nullptr;
}

BOOL UnhookWindowsHook(int idHook, HOOKPROC proc) {
  for (auto it = State().hooks.rbegin(); it != State().hooks.rend(); ++it)
    if ((*it)->type == idHook && (*it)->proc == proc && !(*it)->removed)
      return UnhookWindowsHookEx((*it)->handle);
  return FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK* next) {
  if (!next || !*next) return 0;
  Hook* h = State().hookHandles.Get(*next);
  if (!h || h->removed) return 0;
  return h->proc(code, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallProc(proc, hwnd, msg, wParam, lParam);
}
