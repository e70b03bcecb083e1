// System values: metrics at 96 dpi, the colour scheme and its brushes, cursors and
// icons as handles, beeps, free resources, and the choice of backend.
//
// The screen is ORVEK_SCREEN=WxH (default 1024x768). Metrics are those of Windows 3.1
// on a VGA display. Standard cursors and icons are handles that name the shape; the
// shapes themselves are drawn by the screen painter. Cursors and icons of a module
// are looked up in its resources when they are loaded.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"


namespace win::detail {

namespace {
HandleTable<HCURSOR, CursorObject>& Cursors() {
  static auto* t = new HandleTable<HCURSOR, CursorObject>;
  return *t;
}
}  // namespace

bool GetCursorObject(HANDLE cursorOrIcon, CursorObject* out) {
  CursorObject* c = Cursors().Get(static_cast<HCURSOR>(cursorOrIcon));
  if (!c) return false;
  if (out) *out = *c;
  return true;
}

static HANDLE LoadShape(HINSTANCE hInstance, LPCSTR name, bool icon) {
  if (!name) return nullptr;
  WORD id = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<uintptr_t>(name)) : 0;
  std::string text = IS_INTRESOURCE(name) ? std::string() : std::string(name);
  if (!hInstance) {
    static const WORD cursors[] = {32512, 32513, 32514, 32515, 32516, 32640,
                                   32641, 32642, 32643, 32644, 32645};
    static const WORD icons[] = {32512, 32513, 32514, 32515, 32516};
    bool known = false;
    if (icon) {
      for (WORD w : icons) known |= w == id;
    } else {
      for (WORD w : cursors) known |= w == id;
    }
    if (!known) return nullptr;
  } else {
    if (!FindResource(hInstance, name, icon ? RT_ICON : RT_CURSOR)) return nullptr;
  }
  // The same shape loaded twice is the same handle, as on Windows.
  HCURSOR found = nullptr;
  Cursors().ForEach([&](HCURSOR h, CursorObject* c) {
    if (!found && c->hInstance == hInstance && c->id == id && c->name == text && c->icon == icon)
      found = h;
  });
  if (found) return found;
  auto* c = new CursorObject{hInstance, id, text, icon};

  HCURSOR h = Cursors().Add(c);
  if (!h) delete c;
  return h;
}

}  // namespace win::detail

using namespace win::detail;

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
  return static_cast<HCURSOR>(LoadShape(hInstance, name, false));
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
  return reinterpret_cast<HICON>(LoadShape(hInstance, name, true));
}

int GetSystemMetrics(int index) {
  UserState& s = State();
  switch (index) {
    case SM_CXSCREEN: return s.screenWidth;
    case SM_CYSCREEN: return s.screenHeight;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 4;
    case SM_CYDLGFRAME: return 4;
    case SM_CYVTHUMB: return 17;
    case SM_CXHTHUMB: return 17;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return s.screenWidth;
    case SM_CYFULLSCREEN: return s.screenHeight - 20;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return 17;
    case SM_CXHSCROLL: return 17;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return s.swapButtons ? 1 : 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 75;
    case SM_CYICONSPACING: return 75;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_PENWINDOWS: return 0;
    case SM_DBCSENABLED: return 0;
  }
  return 0;
}

COLORREF GetSysColor(int index) {
  if (index < 0 || index > COLOR_ENDCOLORS) return 0;
  return State().sysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  UserState& s = State();
  if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
  if (!s.sysBrushes[index]) s.sysBrushes[index] = CreateSolidBrush(s.sysColors[index]);
  return s.sysBrushes[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  UserState& s = State();
  if (!indexes || !colors) return;
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    if (k < 0 || k > COLOR_ENDCOLORS) continue;
    s.sysColors[k] = colors[i];
    if (s.sysBrushes[k]) DeleteObject(s.sysBrushes[k]);
    s.sysBrushes[k] = nullptr;
  }
  SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  InvalidateRect(nullptr, nullptr, TRUE);
}

void MessageBeep(UINT type) { RecordBeep(type); }

// No fixed heaps limit this system: the answer is always comfortably high.
DWORD GetFreeSystemResources(UINT) { return 90; }
