// What the editor's windows do with the messages the hooks leave: painting of forms,
// frames and lines, their rectangle messages, and the split between run mode (the
// standard control handles everything) and design mode (the editor owns the input).
#include <algorithm>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"

namespace fed {

LRESULT CallBase(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void RunModeChildNotify(HWND child, WORD code);
void RunModeFocus(HWND window, UINT msg, WPARAM wParam);
bool RunModeKey(HWND window, UINT msg, WPARAM wParam);
bool DesignMouse(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void PaintHandles(HWND form, HDC dc);
bool DesignKey(HWND window, UINT msg, WPARAM wParam);
void FormLayout(HWND form);
void PaintPageLines(HWND form, HDC dc);
void FormScroll(HWND form, UINT msg, WPARAM wParam, LPARAM lParam);
bool PictureMessage(HWND window, WindowData* d, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

int StrokeWidth(DWORD style) {
  int w = static_cast<int>(style & JFED_STYLE_WIDTH);
  return w < 1 ? 1 : w;
}

DWORD DrawStyle(HWND window, const WindowData* d) {
  return d && d->hasDrawStyle ? d->drawStyle : static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

// The diameter of a rounded frame's corners in pixels.
constexpr int kRoundedCorner = 12;

namespace {

// Frame and line windows: set the rectangle (parent pixels), answer it.
constexpr UINT kLineSetRect = 1032;
constexpr UINT kLineGetRect = 1033;
constexpr UINT kFrameSetRect = 1036;
constexpr UINT kFrameGetRect = 1037;

bool IsInput(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST);
}

void PaintGrid(HWND form, HDC dc) {
  RECT r;
  GetClientRect(form, &r);
  JFEDCHARBOX box;
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  // One dot every tenth of an inch of form coordinates.
  int step = std::max(2, JFEDPIXELOFCOORD(100, JFED_AXIS_X, &box));
  POINT origin = JFEDGETFORMPOINT(form, 1);
  COLORREF dot = GetSysColor(COLOR_WINDOWTEXT);
  int x0 = origin.x % step, y0 = origin.y % step;
  for (int y = y0; y < r.bottom; y += step)
    for (int x = x0; x < r.right; x += step) SetPixel(dc, x, y, dot);
}

// The rectangle a line window covers for the endpoints, with room for its width.
RECT LineBounds(const RECT& ends, int width) {
  RECT b = Rect(std::min(ends.left, ends.right), std::min(ends.top, ends.bottom), std::max(ends.left, ends.right),
                std::max(ends.top, ends.bottom));
  b.right += width;
  b.bottom += width;
  return b;
}

// A line window takes the bounds of its endpoints (parent pixels) with room for its width,
// keeping the endpoints relative to itself.
void PlaceLine(HWND window, WindowData* d, const RECT& ends) {
  RECT b = LineBounds(ends, StrokeWidth(DrawStyle(window, d)));
  d->lineEnds = fed::Rect(ends.left - b.left, ends.top - b.top, ends.right - b.left, ends.bottom - b.top);
  d->hasLineEnds = true;
  MoveWindow(window, b.left, b.top, b.right - b.left, b.bottom - b.top, TRUE);
}

RECT LineEndsInParent(HWND window, const WindowData* d) {
  RECT w;
  JFEDGETWINDOWRECTINPARENT(window, &w);
  RECT e = d->hasLineEnds ? d->lineEnds : fed::Rect(0, 0, w.right - w.left, 0);
  return fed::Rect(w.left + e.left, w.top + e.top, w.left + e.right, w.top + e.bottom);
}

// JFEDM_SETDRAWSTYLE: the style the window draws with from now on; a line's window grows
// or shrinks with its width around the same endpoints.
LRESULT SetDrawStyle(HWND window, WindowData* d, WPARAM redraw, LPARAM style) {
  RECT ends{};
  bool line = d->kind == JFED_KIND_LINE;
  if (line) ends = LineEndsInParent(window, d);
  d->drawStyle = static_cast<DWORD>(style);
  d->hasDrawStyle = true;
  if (line && d->hasLineEnds) PlaceLine(window, d, ends);
  if (d->kind == JFED_KIND_PICTURE && (GetWindowLong(window, GWL_STYLE) & WS_BORDER)) {
    // The picture's frame is its style now, not the window's border.
    SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) & ~static_cast<LONG>(WS_BORDER));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

}  // namespace

LRESULT EditorDefault(HWND window, WindowData* d, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!d || !d->editorWindow) return CallBase(window, msg, wParam, lParam);
  bool design = !d->runMode;
  bool drawn = d->kind == JFED_KIND_FRAME || d->kind == JFED_KIND_LINE || d->kind == JFED_KIND_PICTURE;
  if (drawn && msg == JFEDM_SETDRAWSTYLE) return SetDrawStyle(window, d, wParam, lParam);
  if (LRESULT r = 0; d->kind == JFED_KIND_PICTURE && PictureMessage(window, d, msg, wParam, lParam, &r)) return r;
  switch (d->kind) {
    case JFED_KIND_FORM:
    case JFED_KIND_FORMFAST:
      if (msg == WM_COMMAND && !design && LOWORD(lParam)) {
        // Win16 packing: the child in the low word of lParam, its code in the high word.
        RunModeChildNotify(reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam))), HIWORD(lParam));
        return DefWindowProc(window, msg, wParam, lParam);
      }
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (design && (d->formFlags & JFED_FF_SHOWGRID) == JFED_FF_SHOWGRID) PaintGrid(window, dc);
        if (design) PaintPageLines(window, dc);
        if (design) PaintHandles(window, dc);
        EndPaint(window, &ps);
        return 0;
      }
      if (msg == WM_SIZE) {
        LRESULT r = DefWindowProc(window, msg, wParam, lParam);
        FormLayout(window);
        return r;
      }
      if (msg == WM_ERASEBKGND) {
        // The form's own background colour, when it has one.
        if (HBRUSH brush = JFEDGETWINDOWBRUSH(window)) {
          RECT r;
          GetClientRect(window, &r);
          FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
          return 1;
        }
        break;
      }
      if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
        FormScroll(window, msg, wParam, lParam);
        return 0;
      }
      break;
    case JFED_KIND_FRAME:
      if (msg == kFrameSetRect || msg == kFrameGetRect) {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        if (msg == kFrameSetRect)
          MoveWindow(window, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
        else
          JFEDGETWINDOWRECTINPARENT(window, r);
        return 1;
      }
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        COLORREF text, back;
        if (JFEDGETWINDOWCOLORS(window, &text, &back)) {
          // A frame without a background of its own is hollow.
          if (d->background != JFED_NOCOLOR) FillRect(dc, &r, JFEDGETWINDOWBRUSH(window));
          SetTextColor(dc, text);
        }
        JFEDFRAMEPAINT(dc, &r, DrawStyle(window, d));
        EndPaint(window, &ps);
        return 0;
      }
      if (msg == WM_ERASEBKGND) return 1;
      break;
    case JFED_KIND_LINE:
      if (msg == kLineSetRect) {
        auto* ends = reinterpret_cast<const RECT*>(lParam);
        if (!ends) return 0;
        PlaceLine(window, d, *ends);
        return 1;
      }
      if (msg == kLineGetRect) {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        *r = LineEndsInParent(window, d);
        return 1;
      }
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        RECT e = d->hasLineEnds ? d->lineEnds : fed::Rect(0, 0, r.right, 0);
        COLORREF text, back;
        JFEDGETWINDOWCOLORS(window, &text, &back);
        SetTextColor(dc, text);
        JFEDLINEPAINT(dc, &e, DrawStyle(window, d));
        EndPaint(window, &ps);
        return 0;
      }
      if (msg == WM_ERASEBKGND) return 1;
      break;
    default:
      break;
  }
  // In design mode the children take no input of their own: the editor's design
  // handling has it (a click on a child's inside does not reach the control).
  bool button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP ||
                msg == WM_RBUTTONDOWN;
  if (design && button && DesignMouse(window, msg, wParam, lParam))
    return 0;
  if (design && msg == WM_KEYDOWN && DesignKey(window, msg, wParam)) return 0;
  if (design && d->kind != JFED_KIND_FORM && d->kind != JFED_KIND_FORMFAST && IsInput(msg)) return 0;
  if (!design && RunModeKey(window, msg, wParam)) return 0;
  if (!design && (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)) {
    LRESULT r = CallBase(window, msg, wParam, lParam);
    RunModeFocus(window, msg, wParam);
    return r;
  }
  return CallBase(window, msg, wParam, lParam);
}

// A frame with corners of a radius: the same kinds as the square frame, each outline a
// rounded rectangle drawn inside its bounds.
void PaintRoundedFrame(HDC dc, const RECT& r, DWORD kind, int w) {
  int corner = std::max(2, std::min({kRoundedCorner, r.right - r.left, r.bottom - r.top}));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  auto outline = [&](const RECT& b, COLORREF colour) {
    HPEN pen = CreatePen(PS_INSIDEFRAME, w, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    RoundRect(dc, b.left, b.top, b.right, b.bottom, corner, corner);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  RECT inner = Rect(r.left, r.top, r.right - w, r.bottom - w), outer = Rect(r.left + w, r.top + w, r.right, r.bottom);
  if (kind & JFED_STYLE_ETCHED) {
    outline(outer, GetSysColor(COLOR_BTNHIGHLIGHT));
    outline(inner, GetSysColor(COLOR_BTNSHADOW));
  } else if (kind & JFED_STYLE_DROPSHADOW) {
    outline(outer, GetSysColor(COLOR_BTNSHADOW));
    outline(inner, GetTextColor(dc));
  } else if (kind & JFED_STYLE_RAISEDSHADOW) {
    outline(outer, GetSysColor(COLOR_BTNSHADOW));
    outline(inner, GetSysColor(COLOR_BTNHIGHLIGHT));
  } else {
    outline(r, GetTextColor(dc));
  }
  SelectObject(dc, oldBrush);
}

}  // namespace fed

extern "C" {

void JFEDLINEPAINT(HDC dc, const RECT* rect, DWORD style) {
  if (!dc || !rect) return;
  int width = fed::StrokeWidth(style);
  auto stroke = [&](COLORREF colour, int dx, int dy) {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, rect->left + dx, rect->top + dy);
    LineTo(dc, rect->right + dx, rect->bottom + dy);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  if (style & JFED_STYLE_ETCHED) {
    // A groove: the shadow line with the highlight one width below and right of it.
    bool vertical = rect->left == rect->right;
    stroke(GetSysColor(COLOR_BTNSHADOW), 0, 0);
    stroke(GetSysColor(COLOR_BTNHIGHLIGHT), vertical ? width : 0, vertical ? 0 : width);
  } else {
    stroke(GetTextColor(dc), 0, 0);
  }
}

void JFEDFRAMEPAINT(HDC dc, const RECT* rect, DWORD style) {
  if (!dc || !rect) return;
  DWORD kind = style & ~static_cast<DWORD>(JFED_STYLE_WIDTH | JFED_STYLE_ROUNDED);
  if (!(kind & (JFED_STYLE_SOLID | JFED_STYLE_ETCHED | JFED_STYLE_DROPSHADOW | JFED_STYLE_RAISEDSHADOW))) return;
  int w = fed::StrokeWidth(style);
  RECT r = *rect;
  if (style & JFED_STYLE_ROUNDED) {
    fed::PaintRoundedFrame(dc, r, kind, w);
    return;
  }
  auto box = [&](const RECT& b, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT edges[] = {fed::Rect(b.left, b.top, b.right, b.top + w), fed::Rect(b.left, b.bottom - w, b.right, b.bottom),
                    fed::Rect(b.left, b.top, b.left + w, b.bottom), fed::Rect(b.right - w, b.top, b.right, b.bottom)};
    for (const RECT& e : edges) FillRect(dc, &e, brush);
    DeleteObject(brush);
  };
  auto fill = [&](const RECT& b, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &b, brush);
    DeleteObject(brush);
  };
  if (kind & JFED_STYLE_ETCHED) {
    box(fed::Rect(r.left + w, r.top + w, r.right, r.bottom), GetSysColor(COLOR_BTNHIGHLIGHT));
    box(fed::Rect(r.left, r.top, r.right - w, r.bottom - w), GetSysColor(COLOR_BTNSHADOW));
  } else if (kind & JFED_STYLE_DROPSHADOW) {
    // The frame with a shadow of its width below and right of it.
    box(fed::Rect(r.left, r.top, r.right - w, r.bottom - w), GetTextColor(dc));
    fill(fed::Rect(r.left + w, r.bottom - w, r.right, r.bottom), GetSysColor(COLOR_BTNSHADOW));
    fill(fed::Rect(r.right - w, r.top + w, r.right, r.bottom), GetSysColor(COLOR_BTNSHADOW));
  } else if (kind & JFED_STYLE_RAISEDSHADOW) {
    // Lit from the top left: highlight there, shadow at the bottom right.
    fill(fed::Rect(r.left, r.top, r.right, r.top + w), GetSysColor(COLOR_BTNHIGHLIGHT));
    fill(fed::Rect(r.left, r.top, r.left + w, r.bottom), GetSysColor(COLOR_BTNHIGHLIGHT));
    fill(fed::Rect(r.left, r.bottom - w, r.right, r.bottom), GetSysColor(COLOR_BTNSHADOW));
    fill(fed::Rect(r.right - w, r.top, r.right, r.bottom), GetSysColor(COLOR_BTNSHADOW));
  } else {
    box(r, GetTextColor(dc));
  }
}

}  // extern "C"
