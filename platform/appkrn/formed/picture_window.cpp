// Picture windows (kind 18): the object-manager object or the placeholder icon they
// show, how it is fitted, and the editor's record of objects tied to windows.
//
// A picture window shows, in this order of preference: its object (1574 with a record),
// the icon named by 1574 with wParam JFED_PICTURE_ICON, or nothing. 1081 drops both.
// Fitting: display mode JFED_PICTURE_FIT stretches it over the client area, mode
// JFED_PICTURE_OWNSIZE draws it at its own size times the zoom (percent of 1575's
// lParam, when given); the scale flags of 1579 keep the aspect ratio when fitting and
// centre it. Objects tied to a window (JFEDSETWINDOWOFOBJECT) carry the form's object
// flags; the object manager's reports (JFEDOBXMNOTIFY) repaint the window tied to the
// object, and a release unties it.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_window_data.h"
#include "platform/objlib/objlib.h"
#include "platform/win/exports.h"

namespace fed {
namespace {

struct ObjectTie {
  HWND window = nullptr;
  WORD flags = 0;
};
std::unordered_map<DWORD, ObjectTie>& Ties() {
  static std::unordered_map<DWORD, ObjectTie> ties;
  return ties;
}

constexpr UINT kPictureSetRect = 1036, kPictureGetRect = 1037;

bool IsPicture(WindowData* d) { return d && d->editorWindow && d->kind == JFED_KIND_PICTURE; }

// Pixels of hundredths of a millimetre on the screen.
int ScreenPixels(LONG mm100, int dpi) { return static_cast<int>((static_cast<long long>(mm100) * dpi + 1270) / 2540); }

// Where the picture of a natural size goes in the client rectangle.
RECT Placement(WORD display, DWORD zoom, WORD scale, const RECT& client, int width, int height) {
  int cw = client.right - client.left, ch = client.bottom - client.top;
  int w = width, h = height;
  bool keepAspect = (scale & JFED_PICTURE_KEEPASPECT) != 0;
  if (display != JFED_PICTURE_OWNSIZE) {
    w = cw;
    h = ch;
    if (keepAspect && width > 0 && height > 0) {
      // The largest rectangle of the picture's proportions inside the client area.
      if (static_cast<long long>(cw) * height <= static_cast<long long>(ch) * width) {
        h = static_cast<int>(static_cast<long long>(cw) * height / width);
      } else {
        w = static_cast<int>(static_cast<long long>(ch) * width / height);
      }
    }
  } else if (zoom) {
    w = MulDiv(width, LOWORD(zoom), 100);
    h = MulDiv(height, HIWORD(zoom), 100);
  }
  int x = 0, y = 0;
  if (scale & JFED_PICTURE_CENTRE) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Rect(client.left + x, client.top + y, client.left + x + w, client.top + y + h);
}

HICON PlaceholderIcon(const std::string& name) {
  HINSTANCE kernel = win::ModuleFromAddress(reinterpret_cast<const void*>(&Ties));
  HICON icon = LoadIcon(kernel, name.c_str());
  return icon ? icon : LoadIcon(nullptr, IDI_APPLICATION);
}

}  // namespace

// A picture window's own messages and painting; false for a message it leaves.
bool PictureMessage(HWND window, WindowData* d, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsPicture(d)) return false;
  switch (msg) {
    case JFEDPM_RESET:
      d->pictureObject = 0;
      d->pictureIcon.clear();
      InvalidateRect(window, nullptr, TRUE);
      *result = 1;
      return true;
    case JFEDPM_SETOBJECT:
      *result = 0;
      if (!lParam) return true;
      if (wParam == JFED_PICTURE_ICON) {
        d->pictureIcon = reinterpret_cast<LPCSTR>(lParam);
      } else {
        auto* record = reinterpret_cast<const JFEDPICTUREOBJECT*>(lParam);
        d->pictureObject = record->mode == JFED_PICTURE_NONE ? 0 : record->object;
      }
      InvalidateRect(window, nullptr, TRUE);
      *result = 1;
      return true;
    case JFEDPM_SETDISPLAY:
      *result = 0;
      if (wParam != JFED_PICTURE_FIT && wParam != JFED_PICTURE_OWNSIZE) return true;
      d->pictureDisplay = static_cast<WORD>(wParam);
      if (lParam) d->pictureZoom = static_cast<DWORD>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      *result = 1;
      return true;
    case JFEDPM_SETSCALE:
      d->pictureScale = HIWORD(lParam);
      InvalidateRect(window, nullptr, TRUE);
      *result = 1;
      return true;
    case JFEDPM_GETOBJECT:
      *result = static_cast<LRESULT>(d->pictureObject);
      return true;
    case kPictureSetRect:
    case kPictureGetRect: {
      // As a frame's: the rectangle in parent pixels.
      auto* r = reinterpret_cast<RECT*>(lParam);
      *result = r ? 1 : 0;
      if (!r) return true;
      if (msg == kPictureSetRect)
        MoveWindow(window, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
      else
        JFEDGETWINDOWRECTINPARENT(window, r);
      return true;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      RECT bounds{};
      if (d->pictureObject && OBXMQUERYBOUNDS(d->pictureObject, &bounds)) {
        int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        RECT at = Placement(d->pictureDisplay, d->pictureZoom, d->pictureScale, client, ScreenPixels(bounds.right - bounds.left, dpiX > 0 ? dpiX : 96),
                            ScreenPixels(bounds.bottom - bounds.top, dpiY > 0 ? dpiY : 96));
        OBXMDRAWOBJECT(d->pictureObject, dc, &at, 0, 0, 0);
      } else if (!d->pictureIcon.empty()) {
        int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        // The placeholder stands in the middle at its own size.
        RECT at = Placement(JFED_PICTURE_OWNSIZE, 0, JFED_PICTURE_CENTRE, client, cx, cy);
        DrawIcon(dc, at.left, at.top, PlaceholderIcon(d->pictureIcon));
      }
      if (d->hasDrawStyle) {
        // The frame of the picture's style, over what it shows.
        COLORREF text, back;
        JFEDGETWINDOWCOLORS(window, &text, &back);
        SetTextColor(dc, text);
        JFEDFRAMEPAINT(dc, &client, d->drawStyle);
      }
      EndPaint(window, &ps);
      *result = 0;
      return true;
    }
  }
  return false;
}

}  // namespace fed

extern "C" {

BOOL JFEDWINDOWHASPICTURE(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return fed::IsPicture(d) && (d->pictureObject || !d->pictureIcon.empty());
}

BOOL JFEDSETWINDOWOFOBJECT(HWND window, DWORD object) {
  if (!object) return FALSE;
  auto& ties = fed::Ties();
  if (!window) {
    ties.erase(object);
    return TRUE;
  }
  if (!IsWindow(window)) return FALSE;
  // Ties of windows that are gone and carry no flags are dropped as the table grows.
  if (ties.size() >= 64 && !(ties.size() & (ties.size() - 1)))
    std::erase_if(ties, [](const auto& t) { return !IsWindow(t.second.window) && !t.second.flags; });
  ties[object].window = window;
  return TRUE;
}

BOOL JFEDQUERYOBJECTFLAGS(DWORD object, WORD flags) {
  auto& ties = fed::Ties();
  auto it = ties.find(object);
  return it != ties.end() && (it->second.flags & flags) ? TRUE : FALSE;
}

BOOL JFEDSETOBJECTFLAGS(DWORD object, WORD flags, BOOL on) {
  if (!object) return FALSE;
  auto& ties = fed::Ties();
  fed::ObjectTie& t = ties[object];
  t.flags = on ? t.flags | flags : t.flags & ~flags;
  if (!t.flags && !t.window) ties.erase(object);
  return TRUE;
}

LONG JFEDOBXMNOTIFY(DWORD, DWORD object, WORD code, LPVOID) {
  auto& ties = fed::Ties();
  auto it = ties.find(object);
  if (it == ties.end()) return 1;
  if (IsWindow(it->second.window)) InvalidateRect(it->second.window, nullptr, TRUE);
  if (code == OBXN_RELEASE) ties.erase(it);
  return 1;
}

}  // extern "C"
