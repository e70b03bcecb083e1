// Demo host: shows that the window layer runs. It creates a frame window with a child,
// runs the message loop until a timer ends it (half a second), prints the window tree
// and exits with the loop's exit code.
#include <cstdio>

#include "platform/win/automation.h"
#include "platform/win/win.h"

namespace {

// Registers a frame class and a child class, creates the frame and pumps messages until the
// program ends itself. Creating the frame runs WM_CREATE, which adds the child and starts the
// timer; the tick destroys the frame, WM_DESTROY posts the quit message, and its code becomes the
// exit code.
constexpr UINT kQuitTimer = 1;
constexpr WORD kChildId = 100;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // For a child window the menu argument carries its id, which WM_SIZE uses to find it again.
      CreateWindow("OrvekDemoChild", "Ready", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24,
                   hwnd, WordToHandle<HMENU>(kChildId), nullptr, nullptr);
      SetTimer(hwnd, kQuitTimer, 500, nullptr);
      return 0;
    case WM_SIZE: {
      HWND child = nullptr;
      for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindowWord(h, GWW_ID) == kChildId) child = h;
      // Leaves 10 pixels on both sides: a client width of 400 gives a child 380 wide.
      if (child) MoveWindow(child, 10, 10, LOWORD(lParam) - 20, 24, TRUE);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kQuitTimer) {
        // Stops the timer before its window goes away.
        KillTimer(hwnd, kQuitTimer);
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_DESTROY:
      // Without this the loop in main would keep waiting after the frame is gone.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour stands in for a brush as its index plus one, so that index 0 differs from no
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = "OrvekDemoFrame";
  if (!RegisterClass(&wc)) return 1;
  // The structure is reused, so the child class keeps the arrow cursor. It must be registered
  // before the frame is created, because WM_CREATE already needs it.
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "OrvekDemoChild";
  if (!RegisterClass(&wc)) return 1;

  HWND frame = CreateWindow("OrvekDemoFrame", "Orvek", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                            CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  if (!frame) return 1;
  ShowWindow(frame, SW_SHOWNORMAL);
  UpdateWindow(frame);
  // Printed before the loop, since the windows no longer exist after it.
  std::printf("%s", win::automation::DumpTree().c_str());
  std::fflush(stdout);

  MSG msg;
  // GetMessage returns 0 on the quit message, leaving the exit code in msg.wParam.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  std::printf("message loop ended with %d\n", static_cast<int>(msg.wParam));
  return static_cast<int>(msg.wParam);
}
