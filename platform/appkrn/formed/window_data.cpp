// The editor's per-window data: our longs and words, fonts, colours and form flags, and
// the process-wide global flags.
#include <cstring>
#include <unordered_map>

#include "platform/appkrn/formed/fed_window_data.h"
#include "platform/win/invariant.h"

namespace fed {
namespace {

constexpr char kProp[] = "Orvek:FedData";

struct Registry {
  std::unordered_map<HWND, WindowData> windows;
  uintptr_t nextSerial = 1;
  size_t sweepAt = 64;
};
Registry& Windows() {
  static Registry r;
  return r;
}

WORD globalFlags = 0;

void FreeObjects(WindowData& d) {
  if (d.font) DeleteObject(d.font);
  if (d.defaultFont) DeleteObject(d.defaultFont);
  if (d.brush) DeleteObject(d.brush);
  d.font = d.defaultFont = nullptr;
  d.brush = nullptr;
}

bool Live(HWND window, const WindowData& d) {
  return IsWindow(window) && reinterpret_cast<uintptr_t>(GetProp(window, kProp)) == d.serial;
}

// Frees the records of windows that are gone; run when the table has doubled.
void Sweep(Registry& r) {
  for (auto it = r.windows.begin(); it != r.windows.end();) {
    if (Live(it->first, it->second)) {
      ++it;
    } else {
      FreeObjects(it->second);
      it = r.windows.erase(it);
    }
  }
  r.sweepAt = r.windows.size() * 2 < 64 ? 64 : r.windows.size() * 2;
}

}  // namespace

WindowData* Data(HWND window, bool create) {
  if (!window || !IsWindow(window)) return nullptr;
  Registry& r = Windows();
  auto it = r.windows.find(window);
  if (it != r.windows.end()) {
    if (Live(window, it->second)) return &it->second;
    FreeObjects(it->second);  // the handle was handed out again
    r.windows.erase(it);
  }
  if (!create) return nullptr;
  if (r.windows.size() >= r.sweepAt) Sweep(r);
  WindowData d;
  d.serial = r.nextSerial++;
  if (!SetProp(window, kProp, reinterpret_cast<HANDLE>(d.serial))) return nullptr;
  WindowData* made = &r.windows.emplace(window, d).first->second;
  ORVEK_INVARIANT(Live(window, *made), "a new record is tied to its window");
  return made;
}

void ForgetWindow(HWND window) {
  Registry& r = Windows();
  auto it = r.windows.find(window);
  if (it == r.windows.end()) return;
  FreeObjects(it->second);
  r.windows.erase(it);
  if (IsWindow(window)) RemoveProp(window, kProp);
}

namespace {

// The store's bytes at an offset for a value of `size` bytes, or null.
BYTE* OurBytes(HWND window, int offset, int size, bool create) {
  if (offset < 0 || offset > JFED_OURBYTES - size) return nullptr;
  WindowData* d = Data(window, create);
  return d ? d->our + offset : nullptr;
}

// A value of our bytes at `offset` (0 outside them or before the window has any).
template <class T>
T ReadOur(HWND window, int offset) {
  BYTE* p = OurBytes(window, offset, sizeof(T), false);
  T v = 0;
  if (p) memcpy(&v, p, sizeof(T));
  return v;
}

// Stores a value in our bytes at `offset`; answers the value before (0 outside them).
template <class T>
T WriteOur(HWND window, int offset, T value) {
  BYTE* p = OurBytes(window, offset, sizeof(T), true);
  T old = 0;
  if (!p) return 0;
  memcpy(&old, p, sizeof(T));
  memcpy(p, &value, sizeof(T));
  return old;
}

HFONT MakeFont(LPCSTR face, int pointSize, BYTE style) {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  if (dpi <= 0) dpi = 96;
  return CreateFont(-MulDiv(pointSize, dpi, 72), 0, 0, 0, (style & JFED_FONT_BOLD) ? FW_BOLD : FW_NORMAL,
                    (style & JFED_FONT_ITALIC) ? 1 : 0, (style & JFED_FONT_UNDERLINE) ? 1 : 0,
                    (style & JFED_FONT_STRIKEOUT) ? 1 : 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

}  // namespace
}  // namespace fed

extern "C" {

LONG JFEDGETOURWINDOWLONG(HWND window, int offset) { return fed::ReadOur<LONG>(window, offset); }
LONG JFEDSETOURWINDOWLONG(HWND window, int offset, LONG value) { return fed::WriteOur(window, offset, value); }
WORD JFEDGETOURWINDOWWORD(HWND window, int offset) { return fed::ReadOur<WORD>(window, offset); }
WORD JFEDSETOURWINDOWWORD(HWND window, int offset, WORD value) { return fed::WriteOur(window, offset, value); }

BOOL JFEDSETFORMFLAGS(HWND form, WORD flags, BOOL on) {
  fed::WindowData* d = fed::Data(form, true);
  if (!d) return FALSE;
  WORD before = d->formFlags;
  d->formFlags = on ? before | flags : before & ~flags;
  if ((before ^ d->formFlags) & JFED_FF_SHOWGRID) InvalidateRect(form, nullptr, TRUE);
  return TRUE;
}

WORD JFEDGETFORMFLAGS(HWND form) {
  fed::WindowData* d = fed::Data(form, false);
  return d ? d->formFlags : 0;
}

BOOL JFEDSETGLOBALFLAGS(WORD flags, BOOL on) {
  fed::globalFlags = on ? fed::globalFlags | flags : fed::globalFlags & ~flags;
  return TRUE;
}

WORD JFEDGETGLOBALFLAGS(void) { return fed::globalFlags; }

BOOL JFEDSETWINDOWFONT(HWND window, LPCSTR face, int pointSize, BYTE style, BOOL redraw, BOOL asDefault) {
  if (!face || !*face || pointSize <= 0) return FALSE;
  fed::WindowData* d = fed::Data(window, true);
  if (!d) return FALSE;
  HFONT font = fed::MakeFont(face, pointSize, style);
  if (!font) return FALSE;
  if (asDefault) {
    HFONT def = fed::MakeFont(face, pointSize, style);
    if (!def) {
      DeleteObject(font);
      return FALSE;
    }
    if (d->defaultFont) DeleteObject(d->defaultFont);
    d->defaultFont = def;
  }
  HFONT old = d->font;
  d->font = font;
  SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw ? TRUE : FALSE, 0));
  // Sending may have let the window go; the record then went with it.
  if (old) DeleteObject(old);
  return TRUE;
}

HFONT JFEDGETWINDOWFONT(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return d ? d->font : nullptr;
}

HFONT JFEDGETDEFAULTFONT(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return d ? d->defaultFont : nullptr;
}

BOOL JFEDSETWINDOWCOLORS(HWND window, COLORREF text, COLORREF background, BOOL redraw) {
  fed::WindowData* d = fed::Data(window, true);
  if (!d) return FALSE;
  if (d->brush && (!d->hasColors || d->background != background)) {
    DeleteObject(d->brush);
    d->brush = nullptr;
  }
  d->hasColors = true;
  d->text = text;
  d->background = background;
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

namespace {

// What shows behind a window without a background of its own: the first frame behind it
// (lower among its siblings) that holds its middle and has a background, else its parent.
HWND Backdrop(HWND window) {
  RECT r;
  if (!JFEDGETWINDOWRECTINPARENT(window, &r)) return nullptr;
  POINT middle{static_cast<SHORT>((r.left + r.right) / 2), static_cast<SHORT>((r.top + r.bottom) / 2)};
  for (HWND w = GetWindow(window, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
    fed::WindowData* d = fed::Data(w, false);
    if (!d || !d->editorWindow || d->kind != JFED_KIND_FRAME || !d->hasColors || d->background == JFED_NOCOLOR ||
        !IsWindowVisible(w))
      continue;
    RECT b;
    JFEDGETWINDOWRECTINPARENT(w, &b);
    if (PtInRect(&b, middle)) return w;
  }
  HWND parent = GetParent(window);
  return parent && JFEDISFEDWINDOW(parent) ? parent : nullptr;
}

}  // namespace

BOOL JFEDGETWINDOWCOLORS(HWND window, COLORREF* text, COLORREF* background) {
  fed::WindowData* d = fed::Data(window, false);
  bool own = d && d->hasColors;
  if (text) *text = own && d->text != JFED_NOCOLOR ? d->text : GetSysColor(COLOR_WINDOWTEXT);
  if (background) {
    if (own && d->background != JFED_NOCOLOR)
      *background = d->background;
    else if (HWND behind = own ? Backdrop(window) : nullptr)
      JFEDGETWINDOWCOLORS(behind, nullptr, background);
    else
      *background = GetSysColor(COLOR_WINDOW);
  }
  return own ? TRUE : FALSE;
}

HBRUSH JFEDGETWINDOWBRUSH(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  if (!d || !d->hasColors) return nullptr;
  if (d->background == JFED_NOCOLOR) {
    HWND behind = Backdrop(window);
    return behind ? JFEDGETWINDOWBRUSH(behind) : nullptr;
  }
  if (!d->brush) d->brush = CreateSolidBrush(d->background);
  return d->brush;
}

void JFEDSYSCOLORCHANGE(void) {
  // Own colours are explicit values and keep their brushes; every window the editor
  // holds is redrawn so that those painted in system colours take the new ones.
  auto& r = fed::Windows();
  fed::Sweep(r);
  for (auto& [window, data] : r.windows) InvalidateRect(window, nullptr, TRUE);
}

}  // extern "C"
