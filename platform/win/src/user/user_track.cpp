// The system move and size loops that DefWindowProc runs for a press on the caption or
// the thick frame (WM_SYSCOMMAND SC_MOVE / SC_SIZE).
//
// The loop holds the capture and runs until the button comes up (or Enter); Escape puts
// the window back. Each message is offered to the WH_MSGFILTER hooks (MSGF_MOVE,
// MSGF_SIZE) first; mouse moves move or size the window live, clamped to
// WM_GETMINMAXINFO's tracking sizes; other messages are dispatched as usual, and a
// WM_QUIT ends the loop and is posted again for the program's loop.
#include <algorithm>
#include <cstring>

#include "platform/win/src/user/user_internal.h"

namespace win::detail {

void TrackMoveSize(HWND hwnd, UINT command, int hit) {
  UserState& s = State();
  Window* w = GetWindowPtr(hwnd);
  if (!w || (w->style & WS_MAXIMIZE) || (command == SC_SIZE && (w->style & WS_MINIMIZE))) return;
  bool moving = command == SC_MOVE;
  int filter = moving ? MSGF_MOVE : MSGF_SIZE;
  Rect start = w->rect;
  // Where the press was: the last message retrieved.
  DWORD pos = GetMessagePos();
  POINT origin{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  MINMAXINFO mmi;
  std::memset(&mmi, 0, sizeof mmi);
  mmi.ptMinTrackSize = {static_cast<SHORT>(GetSystemMetrics(SM_CXMINTRACK)),
                        static_cast<SHORT>(GetSystemMetrics(SM_CYMINTRACK))};
  mmi.ptMaxTrackSize = {static_cast<SHORT>(s.screenWidth + 2 * GetSystemMetrics(SM_CXFRAME)),
                        static_cast<SHORT>(s.screenHeight + 2 * GetSystemMetrics(SM_CYFRAME))};
  if (!moving) SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  HWND oldCapture = SetCapture(hwnd);
  bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;

  auto place = [&](const Rect& r) {
    if (!GetWindowPtr(hwnd)) return;
    SetWindowPosition(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                      SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
  };
  ModalLoop loop;
  loop.filter = filter;
  loop.running = [&] { return GetWindowPtr(hwnd) && s.capture == hwnd; };
  loop.handle = [&](MSG& m) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      int dx = m.pt.x - origin.x, dy = m.pt.y - origin.y;
      Rect r = start;
      if (moving) {
        r = start.Offset(dx, dy);
      } else {
        if (left) r.left = std::clamp(start.left + dx, start.right - mmi.ptMaxTrackSize.x,
                                      start.right - mmi.ptMinTrackSize.x);
        if (right) r.right = std::clamp(start.right + dx, start.left + mmi.ptMinTrackSize.x,
                                        start.left + mmi.ptMaxTrackSize.x);
        if (top) r.top = std::clamp(start.top + dy, start.bottom - mmi.ptMaxTrackSize.y,
                                    start.bottom - mmi.ptMinTrackSize.y);
        if (bottom) r.bottom = std::clamp(start.bottom + dy, start.top + mmi.ptMinTrackSize.y,
                                          start.top + mmi.ptMaxTrackSize.y);
      }
      place(r);
      return m.message == WM_LBUTTONUP ? ModalStep::kStop : ModalStep::kTaken;
    }
    if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
      if (m.wParam == VK_ESCAPE) place(start);
      return ModalStep::kStop;
    }
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) return ModalStep::kTaken;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) return ModalStep::kTaken;
    return ModalStep::kDispatch;
  };
  RunModalLoop(loop);
  if (s.capture == hwnd) SetCapture(GetWindowPtr(oldCapture) ? oldCapture : nullptr);
}

}  // namespace win::detail
