// The message-sequence recorder of the tests: window and dialog procedures record what
// they receive, and a test compares the record with a table of expected messages.
//
// Each entry says how the message came: sent (through SendMessage), posted (taken from
// the queue and dispatched), or neither (the layer called the procedure itself), and
// whether it was sent while a recording procedure was inside DefWindowProc. The two
// hooks that tell them apart are installed by Start() and removed by Stop().
//
// An expectation names the message and, only where it matters, the window, wParam,
// lParam (under a mask), the flags and whether the entry may be missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace msgrec {

enum Flags : unsigned {
  kSent = 1,     // through SendMessage
  kPosted = 2,   // from the queue, through DispatchMessage
  kDefProc = 4,  // sent while a recording procedure was in DefWindowProc
};
// An expectation's flags when they are not checked.
inline constexpr unsigned kAnyFlags = ~0u;

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  unsigned flags = 0;
};

struct Expect {
  UINT msg;
  HWND hwnd = nullptr;                              // null: any window
  std::optional<WPARAM> wParam = std::nullopt;
  std::optional<LPARAM> lParam = std::nullopt;      // compared under lParamMask
  LPARAM lParamMask = ~LPARAM(0);
  unsigned flags = kAnyFlags;                       // else exactly these Flags
  bool optional = false;                            // the entry may be missing
};

struct RecorderState {
  std::vector<Logged> log;
  bool on = true;
  int defProcDepth = 0;
  HHOOK callHook = nullptr, getHook = nullptr;
  std::optional<CWPSTRUCT> sending;  // the message SendMessage is delivering
  std::optional<MSG> taken;          // the message last taken from the queue
};
inline RecorderState& Recorder() {
  static RecorderState s;
  return s;
}
inline std::vector<Logged>& Log() { return Recorder().log; }
inline bool& Logging() { return Recorder().on; }

inline LRESULT CALLBACK RecorderCallHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) Recorder().sending = *reinterpret_cast<const CWPSTRUCT*>(lParam);
  return CallNextHookEx(Recorder().callHook, code, wParam, lParam);
}
inline LRESULT CALLBACK RecorderGetHook(int code, WPARAM wParam, LPARAM lParam) {
  LRESULT r = CallNextHookEx(Recorder().getHook, code, wParam, lParam);
  if (code >= 0) {
    Recorder().taken = *reinterpret_cast<const MSG*>(lParam);  // as later hooks left it
    Recorder().sending.reset();
  }
  return r;
}

inline void Start() {
  RecorderState& s = Recorder();
  if (!s.callHook) s.callHook = SetWindowsHookEx(WH_CALLWNDPROC, RecorderCallHook, nullptr, nullptr);
  if (!s.getHook) s.getHook = SetWindowsHookEx(WH_GETMESSAGE, RecorderGetHook, nullptr, nullptr);
}
inline void Stop() {
  RecorderState& s = Recorder();
  if (s.callHook) UnhookWindowsHookEx(s.callHook);
  if (s.getHook) UnhookWindowsHookEx(s.getHook);
  s.callHook = s.getHook = nullptr;
  s.sending.reset();
  s.taken.reset();
  s.defProcDepth = 0;
}

// Records a message a procedure received (when recording is on).
inline void Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RecorderState& s = Recorder();
  unsigned flags = 0;
  if (s.sending && s.sending->hwnd == hwnd && s.sending->message == msg && s.sending->wParam == wParam &&
      s.sending->lParam == lParam) {
    flags |= kSent;
    s.sending.reset();
  } else if (s.taken && s.taken->hwnd == hwnd && s.taken->message == msg && s.taken->wParam == wParam &&
             s.taken->lParam == lParam) {
    flags |= kPosted;
    s.taken.reset();
  }
  if (s.defProcDepth > 0 && (flags & kSent)) flags |= kDefProc;
  if (s.on) s.log.push_back({hwnd, msg, wParam, lParam, flags});
}

// DefWindowProc, with what it sends marked kDefProc.
inline LRESULT RecordedDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++Recorder().defProcDepth;
  LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  --Recorder().defProcDepth;
  return r;
}

// Messages most window tests do not care about.
inline bool Ignored(UINT msg) {
  switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_CTLCOLOR:
    case WM_QUERYOPEN:
      return true;
  }
  return false;
}

// A window procedure that records all but the ignored messages and leaves the rest to
// DefWindowProc.
inline LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Ignored(msg)) Record(hwnd, msg, wParam, lParam);
  return RecordedDefProc(hwnd, msg, wParam, lParam);
}

inline const char* MessageName(UINT msg) {
  switch (msg) {
#define N(m) \
  case m: return #m;
    N(WM_CREATE) N(WM_DESTROY) N(WM_MOVE) N(WM_SIZE) N(WM_ACTIVATE) N(WM_SETFOCUS)
    N(WM_KILLFOCUS) N(WM_ENABLE) N(WM_SETTEXT) N(WM_PAINT) N(WM_CLOSE) N(WM_QUIT)
    N(WM_ERASEBKGND) N(WM_SHOWWINDOW) N(WM_ACTIVATEAPP) N(WM_CANCELMODE) N(WM_SETCURSOR)
    N(WM_MOUSEACTIVATE) N(WM_CHILDACTIVATE) N(WM_GETMINMAXINFO) N(WM_WINDOWPOSCHANGING)
    N(WM_WINDOWPOSCHANGED) N(WM_NCCREATE) N(WM_NCDESTROY) N(WM_NCCALCSIZE) N(WM_NCHITTEST)
    N(WM_NCPAINT) N(WM_NCACTIVATE) N(WM_KEYDOWN) N(WM_KEYUP) N(WM_CHAR) N(WM_SYSKEYDOWN)
    N(WM_SYSKEYUP) N(WM_SYSCHAR) N(WM_COMMAND) N(WM_SYSCOMMAND) N(WM_TIMER) N(WM_MOUSEMOVE)
    N(WM_LBUTTONDOWN) N(WM_LBUTTONUP) N(WM_LBUTTONDBLCLK) N(WM_RBUTTONDOWN) N(WM_RBUTTONUP)
    N(WM_NCLBUTTONDOWN) N(WM_NCLBUTTONUP) N(WM_NCMOUSEMOVE) N(WM_NCLBUTTONDBLCLK)
    N(WM_PARENTNOTIFY) N(WM_RENDERFORMAT) N(WM_RENDERALLFORMATS) N(WM_DESTROYCLIPBOARD)
    N(WM_SYSCOLORCHANGE) N(WM_INITMENU) N(WM_INITMENUPOPUP) N(WM_MENUSELECT) N(WM_MENUCHAR)
    N(WM_SETFONT) N(WM_INITDIALOG) N(WM_USER)
#undef N
  }
  static char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

inline std::string FlagText(unsigned flags) {
  std::string s;
  if (flags & kSent) s += " sent";
  if (flags & kPosted) s += " posted";
  if (flags & kDefProc) s += " defproc";
  return s;
}

inline std::string Describe(const std::vector<Logged>& log) {
  std::string s;
  for (auto& l : log) {
    char line[128];
    std::snprintf(line, sizeof line, "  %s hwnd=%u wParam=0x%lx lParam=0x%lx%s\n", MessageName(l.msg),
                  HandleToWord(l.hwnd), static_cast<unsigned long>(l.wParam), static_cast<unsigned long>(l.lParam),
                  FlagText(l.flags).c_str());
    s += line;
  }
  return s;
}

inline bool Matches(const Expect& e, const Logged& l) {
  return l.msg == e.msg && (!e.hwnd || l.hwnd == e.hwnd) && (!e.wParam || l.wParam == *e.wParam) &&
         (!e.lParam || (l.lParam & e.lParamMask) == (*e.lParam & e.lParamMask)) &&
         (e.flags == kAnyFlags || l.flags == e.flags);
}

// Compares the entries `only` accepts (all when null) with the table, in order; an
// optional expectation that does not match the next entry is passed over.
inline ::testing::AssertionResult Sequence(const std::vector<Expect>& expected,
                                           const std::function<bool(const Logged&)>& only = nullptr) {
  std::vector<Logged> log;
  for (const Logged& l : Log())
    if (!only || only(l)) log.push_back(l);
  size_t j = 0;
  bool ok = true;
  for (const Expect& e : expected) {
    if (j < log.size() && Matches(e, log[j])) {
      ++j;
    } else if (!e.optional) {
      ok = false;
      break;
    }
  }
  if (ok && j == log.size()) return ::testing::AssertionSuccess();
  std::string want;
  for (auto& e : expected) {
    want += "  ";
    want += MessageName(e.msg);
    if (e.hwnd) want += " hwnd=" + std::to_string(HandleToWord(e.hwnd));
    if (e.wParam) want += " wParam=" + std::to_string(*e.wParam);
    if (e.lParam) want += " lParam=" + std::to_string(*e.lParam & e.lParamMask);
    if (e.flags != kAnyFlags) want += FlagText(e.flags);
    if (e.optional) want += " (optional)";
    want += "\n";
  }
  return ::testing::AssertionFailure() << "expected:\n" << want << "got:\n" << Describe(log);
}

}  // namespace msgrec
