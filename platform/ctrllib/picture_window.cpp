// "Orvek:Picture21": the box and picture windows of the report designer and the preview
// of the box dialog. Picture windows switch to a procedure of their own as they are
// created, since the designer tells the kinds apart by window procedure. The window copies its creation record; the picture in the record's
// slot stays the creator's (the preview's creator frees it through the "HDIB" property).
#include <algorithm>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

struct PictureWindow {
  CtrlPictureRecord record{};
  bool selected = false;
};

PictureWindow* Get(HWND hwnd) { return reinterpret_cast<PictureWindow*>(GetWindowLongPtr(hwnd, 0)); }

LRESULT Tell(HWND hwnd, PictureWindow& w, UINT code, WPARAM wParam, LPARAM lParam) {
  return w.record.notify ? w.record.notify(hwnd, code, wParam, lParam) : 0;
}

// Where the picture goes inside the frame.
RECT PicturePlace(const CtrlPictureRecord& r, const RECT& frame) {
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  int pw = std::max<int>(1, r.picture.width), ph = std::max<int>(1, r.picture.height);
  if (r.placementMode & CTRLPLACE_BESTSIZE) {
    // As large as fits, proportions kept, centred.
    int w = fw, h = static_cast<int>(static_cast<long>(fw) * ph / pw);
    if (h > fh) h = fh, w = static_cast<int>(static_cast<long>(fh) * pw / ph);
    int x = frame.left + (fw - w) / 2, y = frame.top + (fh - h) / 2;
    return Rect(x, y, x + w, y + h);
  }
  if (r.placementMode & CTRLPLACE_FIT) return frame;
  int w = static_cast<int>(static_cast<long>(pw) * (r.horizontalScale ? r.horizontalScale : 100) / 100);
  int h = static_cast<int>(static_cast<long>(ph) * (r.verticalScale ? r.verticalScale : 100) / 100);
  return Rect(frame.left, frame.top, frame.left + w, frame.top + h);
}

void Paint(HWND hwnd, PictureWindow& w) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int border = std::min<int>(w.record.borderStyle, 2);
  RECT frame = rc;
  for (int i = 0; i < border; ++i) {
    FrameRect(hdc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&frame, -1, -1);
  }
  if (w.record.graphicType == CTRLGRAPHIC_PICTURE && w.record.picture.hPicture) {
    RECT place = PicturePlace(w.record, frame);
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, frame.left, frame.top, frame.right, frame.bottom);
    CtrlDrawPictureDib(hdc, &place, w.record.picture.hPicture);
    RestoreDC(hdc, saved);
  }
  Tell(hwnd, w, PWN_PAINT, reinterpret_cast<WPARAM>(hdc), 0);
  if (w.selected) {
    // Four corner handles.
    const int s = 4;
    for (int corner = 0; corner < 4; ++corner) {
      int x = corner & 1 ? rc.right - s : rc.left, y = corner & 2 ? rc.bottom - s : rc.top;
      RECT h = Rect(x, y, x + s, y + s);
      FillRect(hdc, &h, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PictureKindProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool pictureKind) {
  PictureWindow* wp = Get(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    auto* w = new PictureWindow;
    if (cs && cs->lpCreateParams) w->record = *static_cast<const CtrlPictureRecord*>(cs->lpCreateParams);
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(w));
    // A picture window runs its own procedure from here on, which marks its kind.
    if (w->record.graphicType == CTRLGRAPHIC_PICTURE && !pictureKind)
      SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureKindProc));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!wp) return DefWindowProc(hwnd, msg, wParam, lParam);
  PictureWindow& w = *wp;
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      delete wp;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case PWM_SETSELECTED:
      if (w.selected != (wParam != 0)) {
        w.selected = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case PWM_ISSELECTED:
      return w.selected ? 1 : 0;
    case WM_PAINT:
      Paint(hwnd, w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      return Tell(hwnd, w, PWN_LBUTTONDOWN, wParam, lParam), 0;
    case WM_LBUTTONUP:
      return Tell(hwnd, w, PWN_LBUTTONUP, wParam, lParam), 0;
    case WM_MOUSEMOVE:
      return Tell(hwnd, w, PWN_MOUSEMOVE, wParam, lParam), 0;
    case WM_LBUTTONDBLCLK:
      return Tell(hwnd, w, PWN_DBLCLK, wParam, lParam), 0;
    case WM_RBUTTONDOWN:
      return Tell(hwnd, w, PWN_RBUTTONDOWN, wParam, lParam), 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The two procedures differ in the kind they pass, so they cannot be folded into one.
LRESULT CALLBACK PictureWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Handle(hwnd, msg, wParam, lParam, false);
}
LRESULT CALLBACK PictureKindProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Handle(hwnd, msg, wParam, lParam, true);
}

}  // namespace

bool RegisterPictureWindow() {
  return RegisterOwn("Orvek:Picture21", PictureWindowProc, sizeof(void*), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace ctrl
