// What the standard controls share: registering their classes, notifications, colours
// and fonts, DCs for painting and measuring, and the Windows 3.x drawing of raised
// faces, arrows and frames.
#include <cstring>
#include <strings.h>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/user/user_internal.h"

namespace win::dlg {

// Gives the controls their window classes and the helpers they paint and talk to their parents
// with. The classes are registered during static initialization, so windows of these classes can
// be created without a setup call. PaintScope and MeasureDc tie a DC to a C++ scope, and the
// drawing helpers create pens and brushes for one call and delete them again. Colours are asked of
// the parent first, with system brushes as the fallback.
static void RegisterOne(const char* name, WNDPROC proc, UINT style, int extra, HCURSOR cursor,
                        HBRUSH brush) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hCursor = cursor;
  wc.hbrBackground = brush;
  wc.lpszClassName = name;
  win::detail::RegisterSystemClass(wc);
}

void RegisterStandardClasses() {
  static bool done = false;
  if (done) return;
  // Set before the work, so that a repeated or nested call returns at once.
  done = true;
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR ibeam = LoadCursor(nullptr, IDC_IBEAM);
  RegisterOne("BUTTON", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 2, arrow, nullptr);
  RegisterOne("STATIC", StaticProc, CS_PARENTDC, 2, arrow, nullptr);
  RegisterOne("EDIT", EditProc, CS_DBLCLKS, 6, ibeam, nullptr);
  RegisterOne("LISTBOX", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 2, arrow, nullptr);
  RegisterOne("COMBOBOX", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, 2, arrow, nullptr);
  // The same procedure as LISTBOX under another name, used for the list of a combo box.
  RegisterOne("COMBOLBOX", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 2, arrow, nullptr);
  RegisterOne("SCROLLBAR", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 2, arrow,
              nullptr);
  RegisterOne("#32770", DefDlgProc, CS_SAVEBITS, DLGWINDOWEXTRA, arrow, nullptr);
}

// The classes exist from the moment the library is loaded.
static const bool kRegistered = (RegisterStandardClasses(), true);

// Sends WM_COMMAND with the control's id in wParam, the handle in the low word of lParam and the
// code in the high word. The send is synchronous: the parent may have destroyed the control by the
// time it returns.
void NotifyParent(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID),
              MAKELPARAM(HandleToWord(hwnd), static_cast<WORD>(code)));
}

// Lets the parent choose the brush and set the DC's text colours through WM_CTLCOLOR. If no brush
// comes back, a system brush is used. The caller does not own the result and must not delete it.
HBRUSH ControlColor(HWND hwnd, HDC hdc, int kind) {
  HWND parent = GetParent(hwnd);
  LRESULT r = 0;
  if (parent)
    r = SendMessage(parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(hdc),
                    MAKELPARAM(HandleToWord(hwnd), static_cast<WORD>(kind)));
  else
    r = DefWindowProc(hwnd, WM_CTLCOLOR, reinterpret_cast<WPARAM>(hdc),
                      MAKELPARAM(HandleToWord(hwnd), static_cast<WORD>(kind)));
  HBRUSH brush = reinterpret_cast<HBRUSH>(r);
  return brush ? brush : GetSysColorBrush(kind == CTLCOLOR_SCROLLBAR ? COLOR_SCROLLBAR : COLOR_WINDOW);
}

HFONT ControlFont(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

bool ClassIs(HWND hwnd, const char* name) {
  char buf[64];
  GetClassName(hwnd, buf, sizeof buf);
  return strcasecmp(buf, name) == 0;
}

PaintScope::PaintScope(HWND hwnd) : hwnd_(hwnd) {
  // The caret is drawn by inversion, so it has to be off before the pixels under it change, or the
  // next inversion would leave a stain.
  CaretPaintBegin(hwnd);
  hdc_ = BeginPaint(hwnd, &ps_);
  // Without a DC nothing can be painted; validating the window keeps WM_PAINT from coming again
  // and again.
  if (!hdc_) ValidateRect(hwnd, nullptr);
}

PaintScope::~PaintScope() {
  if (hdc_) EndPaint(hwnd_, &ps_);
  // Runs after EndPaint, so that the caret is inverted over the finished picture, and also when
  // there was no DC.
  CaretPaintEnd(hwnd_);
}

// A memory DC allows text to be measured without a window. If it cannot be created, Width answers
// 0.
MeasureDc::MeasureDc(HFONT font) {
  hdc_ = CreateCompatibleDC(nullptr);
  if (hdc_) old_ = SelectObject(hdc_, ControlFont(font));
}

MeasureDc::~MeasureDc() {
  if (!hdc_) return;
  // The old font goes back first, so that the control's font is not still selected when the DC is
  // deleted.
  SelectObject(hdc_, old_);
  DeleteDC(hdc_);
}

int MeasureDc::Width(const char* text, int count) const {
  if (!hdc_ || count <= 0) return 0;
  // The extent has the width in its low word and the height in its high word.
  return LOWORD(GetTextExtent(hdc_, text, count));
}

void FillSolid(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end point, so callers pass one past the last pixel they want.
static void Line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(0, 1, color);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveTo(hdc, x1, y1);
  LineTo(hdc, x2, y2);
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void DrawFrameRect(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FrameRect(hdc, &r, b);
  DeleteObject(b);
}

void DrawButtonFace(HDC hdc, const RECT& r, bool pressed, bool thickBorder) {
  // A black outline with clipped corners, then the face with a highlight on the top and
  // left and a two-pixel shadow on the bottom and right; a pressed face shows its
  // shadow on the top and left only.
  COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
           light = GetSysColor(COLOR_BTNHIGHLIGHT), frame = GetSysColor(COLOR_WINDOWFRAME);
  // rt and b are the last column and row inside the rectangle, not one past them.
  int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
  if (rt <= l || b <= t) return;
  RECT inner{static_cast<SHORT>(l + 1), static_cast<SHORT>(t + 1), static_cast<SHORT>(rt), static_cast<SHORT>(b)};
  FillSolid(hdc, inner, face);
  // Each side starts and ends one pixel in, which leaves the four corners unpainted.
  Line(hdc, l + 1, t, rt, t, frame);
  Line(hdc, l + 1, b, rt, b, frame);
  Line(hdc, l, t + 1, l, b, frame);
  Line(hdc, rt, t + 1, rt, b, frame);
  int o = 1;
  if (thickBorder) {
    DrawFrameRect(hdc, RECT{static_cast<SHORT>(l + 1), static_cast<SHORT>(t + 1), static_cast<SHORT>(rt), static_cast<SHORT>(b)}, frame);
    o = 2;
  }
  // The face inside the outline, with inclusive edges. For a 20 by 20 button, rt is 19 and il to
  // ir is 1 to 18, or 2 to 17 with the thick border.
  int il = l + o, it = t + o, ir = rt - o, ib = b - o;
  if (pressed) {
    Line(hdc, il, it, ir + 1, it, shadow);
    Line(hdc, il, it, il, ib + 1, shadow);
    return;
  }
  Line(hdc, il, it, ir, it, light);
  Line(hdc, il, it, il, ib, light);
  Line(hdc, il + 1, it + 1, ir - 1, it + 1, light);
  Line(hdc, il + 1, it + 1, il + 1, ib - 1, light);
  // Drawn after the highlight, so the shadow owns the corners where the two meet.
  Line(hdc, ir, it, ir, ib + 1, shadow);
  Line(hdc, il, ib, ir + 1, ib, shadow);
  Line(hdc, ir - 1, it + 1, ir - 1, ib, shadow);
  Line(hdc, il + 1, ib - 1, ir, ib - 1, shadow);
}

void DrawArrow(HDC hdc, const RECT& r, int direction, bool enabled) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, at least 2. A 17 by 22 button gives 4, and direction 1 then has
  // its tip at (8, 14) and its base from (4, 9) to (12, 9).
  int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  auto pt = [](int x, int y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; };
  // 0 points up, 1 down, 2 left and other values right.
  switch (direction) {
    case 0: p[0] = pt(cx, cy - size / 2 - 1); p[1] = pt(cx - size, cy + size / 2); p[2] = pt(cx + size, cy + size / 2); break;
    case 1: p[0] = pt(cx, cy + size / 2 + 1); p[1] = pt(cx - size, cy - size / 2); p[2] = pt(cx + size, cy - size / 2); break;
    case 2: p[0] = pt(cx - size / 2 - 1, cy); p[1] = pt(cx + size / 2, cy - size); p[2] = pt(cx + size / 2, cy + size); break;
    default: p[0] = pt(cx + size / 2 + 1, cy); p[1] = pt(cx - size / 2, cy - size); p[2] = pt(cx - size / 2, cy + size); break;
  }
  COLORREF c = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  HBRUSH b = CreateSolidBrush(c);
  HPEN pen = CreatePen(0, 1, c);
  HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, pen);
  Polygon(hdc, p, 3);
  // Both old objects are selected back before the brush and pen are deleted, since a selected
  // object must not be deleted.
  SelectObject(hdc, ob);
  SelectObject(hdc, op);
  DeleteObject(b);
  DeleteObject(pen);
}

// A control's non-client area: the one-pixel WS_BORDER frame and its scroll bars.
void PaintControlFrame(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (WS_BORDER | WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  if (style & WS_BORDER) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
    RECT r{0, 0, static_cast<SHORT>(wr.right - wr.left), static_cast<SHORT>(wr.bottom - wr.top)};
    DrawFrameRect(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  }
  DrawWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

}  // namespace win::dlg
