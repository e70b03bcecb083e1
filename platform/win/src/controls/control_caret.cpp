// The caret: one per task, owned by a window, drawn by inverting its rectangle on the
// owner's DC. ShowCaret/HideCaret nest as in Windows (a hide count); a control that
// repaints its window hides the caret around the painting. On an interactive screen
// the caret blinks at the blink time through a timer without a window; on the headless
// screen it stays on, so that screenshots are stable and a loop with nothing to do
// still ends.
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/user/user_internal.h"

namespace win::dlg {

namespace {
struct Caret {
  HWND owner = nullptr;
  int width = 0, height = 0;
  int x = 0, y = 0;
  int hideCount = 1;  // a new caret is hidden
  bool drawn = false;
  UINT blink = 530;
  UINT timer = 0;
};
Caret& C() {
  static Caret c;
  return c;
}

void Invert() {
  Caret& c = C();
  if (!c.owner || !IsWindow(c.owner)) return;
  WindowDc dc(c.owner);
  if (!dc.get()) return;
  RECT r{static_cast<SHORT>(c.x), static_cast<SHORT>(c.y), static_cast<SHORT>(c.x + c.width),
         static_cast<SHORT>(c.y + c.height)};
  InvertRect(dc.get(), &r);
}

void Draw(bool on) {
  Caret& c = C();
  if (c.drawn == on) return;
  if (on && (c.hideCount > 0 || !IsWindowVisible(c.owner))) return;
  Invert();
  c.drawn = on;
}

bool Interactive() { return std::strcmp(win::detail::CurrentBackend().Name(), "headless") != 0; }

void CALLBACK Blink(HWND, UINT, UINT, DWORD) {
  Caret& c = C();
  if (!c.owner || !IsWindow(c.owner) || c.hideCount > 0) return;
  Draw(!c.drawn);
}

void StartBlinking() {
  Caret& c = C();
  if (c.timer || !Interactive()) return;
  c.timer = SetTimer(nullptr, 0, c.blink, Blink);
}

void StopBlinking() {
  Caret& c = C();
  if (!c.timer) return;
  KillTimer(nullptr, c.timer);
  c.timer = 0;
}
}  // namespace

void CaretPaintBegin(HWND hwnd) {
  if (C().owner == hwnd) Draw(false);
}
void CaretPaintEnd(HWND hwnd) {
  if (C().owner == hwnd && C().hideCount == 0) Draw(true);
}
void CaretWindowDestroyed(HWND hwnd) {
  if (C().owner == hwnd) {
    StopBlinking();
    UINT blink = C().blink;
    C() = Caret{};
    C().blink = blink;
  }
}

}  // namespace win::dlg

using namespace win::dlg;

extern "C" {

void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (!IsWindow(hwnd)) return;
  DestroyCaret();
  Caret& c = C();
  c.owner = hwnd;
  // A bitmap caret (or (HBITMAP)1 for a gray one) takes the width and height given.
  (void)bitmap;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.x = c.y = 0;
  c.hideCount = 1;
  c.drawn = false;
}

void DestroyCaret() {
  Caret& c = C();
  if (!c.owner) return;
  Draw(false);
  CaretWindowDestroyed(c.owner);
}

void ShowCaret(HWND hwnd) {
  Caret& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return;
  if (c.hideCount > 0) --c.hideCount;
  if (c.hideCount == 0) {
    Draw(true);
    StartBlinking();
  }
}

void HideCaret(HWND hwnd) {
  Caret& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return;
  Draw(false);
  ++c.hideCount;
  StopBlinking();
}

void SetCaretPos(int x, int y) {
  Caret& c = C();
  if (!c.owner) return;
  if (c.x == x && c.y == y) return;
  bool was = c.drawn;
  Draw(false);
  c.x = x;
  c.y = y;
  if (was || c.hideCount == 0) Draw(true);
}

void GetCaretPos(POINT* pt) {
  if (!pt) return;
  pt->x = static_cast<SHORT>(C().x);
  pt->y = static_cast<SHORT>(C().y);
}

void SetCaretBlinkTime(UINT ms) {
  Caret& c = C();
  c.blink = ms ? ms : 1;
  if (c.timer) {
    StopBlinking();
    StartBlinking();
  }
}
UINT GetCaretBlinkTime() { return C().blink; }

}  // extern "C"
