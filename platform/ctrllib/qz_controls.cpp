// The QZ controls: superclasses of the standard controls that keep every standard
// message, plus the library's buttons with bitmap captions, its canvas (bar and
// separator), its spin arrows and its two dialog classes.
//
// A QZ button keeps two words after the standard button's window bytes: its own check
// state (for buttons drawn by the library) and its tracking flags. Buttons with a
// "name|0x00BBGGRR" caption are drawn and tracked here; all others go to BUTTON.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ctrllib/ctrllib.h"
#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// The window procedure and window byte count of a standard class, saved by Superclass. The QZ
// procedures pass on to `proc` what they do not handle themselves.
struct BaseClass {
  WNDPROC proc = nullptr;
  int extra = 0;
};
// The five button classes share g_button; each registration stores the same BUTTON values in it
// again.
BaseClass g_button, g_edit, g_static, g_list, g_combo, g_scroll;

// The two properties differ in ownership: a bitmap under the first belongs to the button and is
// deleted with it, one under the second stays with whoever set it.
const char kBitmapProp[] = "QZBitmap";
const char kStaticBitmapProp[] = "QZStaticBitmap";

// Bits of a button's flags word. kPressed shows the button down, kTracking means a mouse press is
// being followed, and kBitmapCaption makes LibraryDrawn route messages to the library. Code that
// writes the whole word must include kBitmapCaption, or the button falls back to BUTTON.
enum : WORD { kPressed = 1, kTracking = 2, kBitmapCaption = 4 };

// Both words lie behind BUTTON's own window bytes, so the offsets are valid only after Superclass
// has filled g_button.
int StateOffset() { return g_button.extra; }
int FlagsOffset() { return g_button.extra + 2; }

bool IsClass(HWND hwnd, const char* name) {
  char buf[64];
  GetClassName(hwnd, buf, sizeof buf);
  return lstrcmpi(buf, name) == 0;
}

// The bitmap and transparent colour a caption names; false for a plain text caption.
bool ParseBitmapCaption(const char* text, std::string* name, COLORREF* key) {
  // "ok|0x00C0C0C0" gives the name "ok" and the key 0xC0C0C0. An empty name before the bar makes
  // it a plain caption. The number may also be decimal, since strtoul picks the base from the
  // prefix, and text without digits gives 0, which is black.
  const char* bar = std::strchr(text, '|');
  if (!bar || bar == text) return false;
  name->assign(text, bar - text);
  *key = static_cast<COLORREF>(std::strtoul(bar + 1, nullptr, 0)) & 0x00FFFFFF;
  return true;
}

// A view of what the window's properties hold. The handle stays the button's, so callers must not
// delete it; null means no bitmap is loaded.
struct CaptionBitmap {
  HBITMAP bitmap = nullptr;
  COLORREF key = 0;
};

// The loaded bitmap of a button, kept as a property (its key colour beside it).
CaptionBitmap ButtonBitmap(HWND hwnd) {
  CaptionBitmap cb;
  cb.bitmap = static_cast<HBITMAP>(GetProp(hwnd, kBitmapProp));
  cb.key = static_cast<COLORREF>(reinterpret_cast<uintptr_t>(GetProp(hwnd, "QZBitmapKey")));
  return cb;
}

// Deletes the bitmap along with its property, so a handle obtained earlier from ButtonBitmap is
// dead afterwards.
void DropButtonBitmap(HWND hwnd) {
  if (HBITMAP b = static_cast<HBITMAP>(RemoveProp(hwnd, kBitmapProp))) DeleteObject(b);
  RemoveProp(hwnd, "QZBitmapKey");
}

// Loads the caption's bitmap; false when the caption names none.
bool LoadButtonBitmap(HWND hwnd, const char* text) {
  // The old bitmap goes first, whatever the new caption is, so a change to plain text releases it
  // too.
  DropButtonBitmap(hwnd);
  std::string name;
  COLORREF key;
  if (!text || !ParseBitmapCaption(text, &name, &key)) return false;
  HINSTANCE inst = WordToHandle<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
  HBITMAP bm = LoadBitmap(inst, name.c_str());
  // A name not found in the window's own module is tried once more with a null instance.
  if (!bm && inst) bm = LoadBitmap(nullptr, name.c_str());
  if (bm) SetProp(hwnd, kBitmapProp, bm);
  SetProp(hwnd, "QZBitmapKey", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(key)));
  // True even if no bitmap could be loaded: the form of the caption alone decides who draws the
  // button. CtrlOwnerDraw tries the load again when it paints.
  return true;
}

// Asks the window for its text, so it must not be called while WM_GETTEXT is being handled.
// LibraryDrawn reads the stored flag for that reason.
bool HasBitmapCaption(HWND hwnd) {
  char text[128];
  GetWindowText(hwnd, text, sizeof text);
  std::string name;
  COLORREF key;
  return ParseBitmapCaption(text, &name, &key);
}

// Set from the caption when it is given (creation, WM_SETTEXT); asking for the text
// here would come back through WM_GETTEXT.
bool LibraryDrawn(HWND hwnd) {
  // Owner-drawn buttons and group boxes stay with BUTTON even if their caption names a bitmap.
  DWORD type = GetWindowLong(hwnd, GWL_STYLE) & 0x0F;
  return type != BS_OWNERDRAW && type != BS_GROUPBOX &&
         (GetWindowWord(hwnd, g_button.extra + 2) & kBitmapCaption);
}

// Changes the one bit and keeps the pressed and tracking bits.
void MarkCaption(HWND hwnd, bool bitmap) {
  WORD f = GetWindowWord(hwnd, g_button.extra + 2);
  SetWindowWord(hwnd, g_button.extra + 2, bitmap ? (f | kBitmapCaption) : (f & ~kBitmapCaption));
}

// Uses the 16-bit packing of WM_COMMAND: the identifier alone in wParam, the control's handle in
// the low word of lParam and BN_CLICKED in the high word.
void NotifyClicked(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID),
                MAKELPARAM(HandleToWord(hwnd), BN_CLICKED));
}

// A click on a library-drawn button: toggles, or checks it and clears its group.
void Click(HWND hwnd) {
  // Plain command buttons skip this part and only notify. For the others the new state is set
  // before the parent hears of the click, so a handler that asks for BM_GETCHECK sees the result.
  if (IsClass(hwnd, "QZOptionButton21") || IsClass(hwnd, "QZCheckBox21") ||
      IsClass(hwnd, "QZRadioButton21")) {
    DWORD style = GetWindowLong(hwnd, GWL_STYLE);
    WORD state = GetWindowWord(hwnd, StateOffset());
    if (style & QZBS_TOGGLE) {
      // A toggle that shows a mixed state turns on.
      SendMessage(hwnd, BM_SETCHECK, state == 1 ? 0 : 1, 0);
    } else if (IsClass(hwnd, "QZCheckBox21")) {
      // Unlike a toggle, a check box in the mixed state 2 turns off.
      SendMessage(hwnd, BM_SETCHECK, state ? 0 : 1, 0);
    } else {
      HWND parent = GetParent(hwnd);
      // The group runs from the WS_GROUP item before this one to the next WS_GROUP item.
      HWND first = hwnd;
      // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
      while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
      }
      for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != first && (GetWindowLong(w, GWL_STYLE) & WS_GROUP)) break;
        // Toggles standing inside the group are independent of it and keep their state.
        if (w != hwnd && GetParent(w) == parent && IsClass(w, "QZOptionButton21") &&
            !(GetWindowLong(w, GWL_STYLE) & QZBS_TOGGLE))
          SendMessage(w, BM_SETCHECK, 0, 0);
      }
      SendMessage(hwnd, BM_SETCHECK, 1, 0);
    }
  }
  NotifyClicked(hwnd);
}

// Handles input, painting and state for a button with a bitmap caption. When *handled comes back
// false, QzButtonProc gives the message to BUTTON.
LRESULT LibraryButtonMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD flags = GetWindowWord(hwnd, FlagsOffset());
  // Stores and repaints only on a real change, so repeated mouse moves cause no flicker. `flags`
  // is the copy read on entry and is not updated by the call.
  auto setFlags = [&](WORD f) {
    if (f != flags) {
      SetWindowWord(hwnd, FlagsOffset(), f);
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  };
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        // Builds the request an owner-drawn button would send to its parent and draws it directly,
        // so both kinds look the same. Check state 1 becomes ODS_CHECKED and 2 becomes ODS_GRAYED.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = GetWindowWord(hwnd, GWW_ID);
        dis.itemAction = ODA_DRAWENTIRE;
        WORD state = GetWindowWord(hwnd, StateOffset());
        if (flags & kPressed) dis.itemState |= ODS_SELECTED;
        if (state == 1) dis.itemState |= ODS_CHECKED;
        if (state == 2) dis.itemState |= ODS_GRAYED;
        if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
        if (GetFocus() == hwnd) dis.itemState |= ODS_FOCUS;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        GetClientRect(hwnd, &dis.rcItem);
        CtrlOwnerDraw(&dis);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    // CtrlOwnerDraw fills the whole rectangle, so erasing first would only flicker.
    case WM_ERASEBKGND:
      return 1;
    case BM_GETCHECK:
      return GetWindowWord(hwnd, StateOffset());
    case BM_SETCHECK:
      if (GetWindowWord(hwnd, StateOffset()) != (wParam & 3)) {
        SetWindowWord(hwnd, StateOffset(), static_cast<WORD>(wParam & 3));
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      // The check state takes the two lowest bits and BST_PUSHED and BST_FOCUS lie above them, so
      // the parts can be joined without overlap.
      return GetWindowWord(hwnd, StateOffset()) | ((flags & kPressed) ? BST_PUSHED : 0) |
             (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      setFlags(wParam ? (flags | kPressed) : (flags & ~kPressed));
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as this message. Treating it as a normal press
    // makes fast clicking count each time.
    case WM_LBUTTONDBLCLK:
      // With the capture the release arrives even when the pointer has left the button.
      SetCapture(hwnd);
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      setFlags(kBitmapCaption | kPressed | kTracking);
      return 0;
    case WM_MOUSEMOVE:
      if (flags & kTracking) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The casts to SHORT keep the sign: with the capture held, a pointer 5 pixels left of the
        // button arrives as 0xFFFB and must be read as -5.
        POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        // The button pops up while the pointer is outside and goes down again on return; kTracking
        // stays set throughout.
        setFlags(kBitmapCaption | (PtInRect(&rc, pt) ? (kPressed | kTracking) : kTracking));
      }
      return 0;
    case WM_LBUTTONUP:
      if (flags & kTracking) {
        bool inside = flags & kPressed;
        // Flags and capture are settled before Click, because Click sends messages to the parent,
        // whose handler may do anything, even destroy this window. Nothing touches the button
        // after Click.
        setFlags(kBitmapCaption);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (inside) Click(hwnd);
      }
      return 0;
    // Ends the press without a click.
    case WM_CANCELMODE:
      if (flags & kTracking) {
        setFlags(kBitmapCaption);
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        // Sets kPressed without kTracking, so mouse moves do not disturb a press made with the
        // space bar. Key repeat finds the same flags and changes nothing.
        setFlags(kBitmapCaption | kPressed);
        return 0;
      }
      break;
    case WM_KEYUP:
      // The click comes on release, and only if the press is still there: losing the focus in
      // between clears kPressed and so cancels it.
      if (wParam == VK_SPACE && (flags & kPressed)) {
        setFlags(kBitmapCaption);
        Click(hwnd);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      // Losing the focus drops a press under way, whether it came from the mouse or the keyboard.
      if (msg == WM_KILLFOCUS) setFlags(kBitmapCaption);
      return 0;
    // The dialog manager uses this answer to find the default button and to treat option buttons
    // as radio buttons.
    case WM_GETDLGCODE: {
      DWORD type = GetWindowLong(hwnd, GWL_STYLE) & 0x0F;
      bool option = IsClass(hwnd, "QZOptionButton21") || IsClass(hwnd, "QZRadioButton21");
      return option ? DLGC_BUTTON | DLGC_RADIOBUTTON
                    : DLGC_BUTTON | (type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    default:
      break;
  }
  *handled = false;
  return 0;
}

// Procedure of all five button classes. It settles style and caption kind at creation, follows
// caption changes, and then sends each message either to LibraryButtonMessage or to BUTTON.
LRESULT CALLBACK QzButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      DWORD style = cs->style;
      DWORD type = style & 0x0F;
      // The name may be a resource number instead of a pointer, so that is ruled out before strchr
      // reads it.
      bool bitmap = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && std::strchr(cs->lpszName, '|');
      // A text option or check button named only by its class behaves as the automatic kind.
      if (!bitmap && type <= BS_DEFPUSHBUTTON) {
        // Only the two push button types are replaced, so a type the creator chose explicitly is
        // kept. A QZOptionButton21 of type 0 becomes BS_AUTOCHECKBOX with QZBS_TOGGLE and
        // BS_AUTORADIOBUTTON without it.
        DWORD newType = type;
        if (IsClassName(cs->lpszClass, "QZCheckBox21")) newType = BS_AUTOCHECKBOX;
        else if (IsClassName(cs->lpszClass, "QZRadioButton21")) newType = BS_AUTORADIOBUTTON;
        else if (IsClassName(cs->lpszClass, "QZOptionButton21"))
          newType = (style & QZBS_TOGGLE) ? BS_AUTOCHECKBOX : BS_AUTORADIOBUTTON;
        if (newType != type) {
          style = (style & ~0x0FL) | newType;
          // The style is changed both in the creation record and in the window, before BUTTON sees
          // the message, so that both places agree on the type.
          cs->style = style;
          SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
        }
      }
      if (IsClassName(cs->lpszClass, "QZGroupBox21") && type != BS_GROUPBOX) {
        cs->style = (style & ~0x0FL) | BS_GROUPBOX;
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(cs->style));
      }
      LRESULT r = CallWindowProc(g_button.proc, hwnd, msg, wParam, lParam);
      // The flag set here decides from now on who handles the button's messages.
      if (bitmap) MarkCaption(hwnd, LoadButtonBitmap(hwnd, cs->lpszName));
      return r;
    }
    case WM_SETTEXT: {
      LRESULT r = CallWindowProc(g_button.proc, hwnd, msg, wParam, lParam);
      // A new caption can move the button from BUTTON's drawing to the library's or back. BUTTON
      // has stored the text by now, and the repaint erases what the other side drew.
      MarkCaption(hwnd, LoadButtonBitmap(hwnd, reinterpret_cast<LPCSTR>(lParam)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    // The bitmap belongs to the button and goes with it; BUTTON still gets the message afterwards.
    case WM_DESTROY:
      DropButtonBitmap(hwnd);
      break;
    default:
      if (LibraryDrawn(hwnd)) {
        bool handled;
        LRESULT r = LibraryButtonMessage(hwnd, msg, wParam, lParam, &handled);
        if (handled) return r;
      }
      break;
  }
  return CallWindowProc(g_button.proc, hwnd, msg, wParam, lParam);
}

// Adds nothing to EDIT; the superclass only provides the library's class name. The list, combo and
// spin procedures below work the same way.
LRESULT CALLBACK QzEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(g_edit.proc, hwnd, msg, wParam, lParam);
}

// Paints the bitmap given through CtrlSetBitmap, unscaled at the top left corner. Without one,
// STATIC paints as usual.
LRESULT CALLBACK QzStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    if (HBITMAP bm = static_cast<HBITMAP>(GetProp(hwnd, kStaticBitmapProp))) {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The parent may supply the background brush, as it can for a standard static; a null
        // answer falls back to the window colour.
        HBRUSH br = reinterpret_cast<HBRUSH>(SendMessage(
            GetParent(hwnd), WM_CTLCOLOR, reinterpret_cast<WPARAM>(hdc),
            MAKELPARAM(HandleToWord(hwnd), CTLCOLOR_STATIC)));
        FillRect(hdc, &rc, br ? br : GetSysColorBrush(COLOR_WINDOW));
        DrawBitmapAt(hdc, bm, 0, 0);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
  }
  // Only the property is removed. The bitmap itself is not deleted, as it belongs to the caller of
  // CtrlSetBitmap.
  if (msg == WM_DESTROY) RemoveProp(hwnd, kStaticBitmapProp);
  return CallWindowProc(g_static.proc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK QzListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(g_list.proc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK QzComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(g_combo.proc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK QzSpinProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(g_scroll.proc, hwnd, msg, wParam, lParam);
}

// "QZCanvas21": a bar in the button face colour; a thin one is an etched separator.
LRESULT CALLBACK QzCanvasProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        RECT line = rc;
        // A canvas 10 wide gets its line from 4 to 6, two pixels in the middle.
        if (w < h) {  // vertical divider, in the middle
          line.left = rc.left + w / 2 - 1;
          line.right = line.left + 2;
          CtrlDraw3DRectEx(hdc, &line, FALSE, 1, 1);
        } else if (h < 4 * w && (GetWindowLong(hwnd, GWL_STYLE) & 0x0F) != 0) {
          // A canvas at least as wide as it is high gets a line across its middle only when one of
          // its low four style bits is set; otherwise it stays a plain bar.
          line.top = rc.top + h / 2 - 1;
          line.bottom = line.top + 2;
          CtrlDraw3DRectEx(hdc, &line, FALSE, 1, 1);
        }
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Forwards an owner-draw request to the dialog as the library's message, or draws a
// library button itself. True when it was drawn.
bool HandleDrawItem(HWND dialog, const DRAWITEMSTRUCT* dis) {
  if (!dis) return false;
  if (dis->CtlType == ODT_BUTTON) return CtrlOwnerDraw(dis);
  if (dis->CtlType == ODT_LISTBOX || dis->CtlType == ODT_COMBOBOX) {
    static int depth = 0;  // a dialog that answers 1123 by calling us again stops here
    if (depth) return false;
    ++depth;
    SendMessage(dialog, CTLM_OWNERDRAW, 0, reinterpret_cast<LPARAM>(dis));
    --depth;
    // List and combo items count as drawn whatever the dialog answers; only a nested request is
    // refused.
    return true;
  }
  return false;
}

// The set-up message: every child without a font gets the dialog's.
void DialogSetUp(HWND dialog) {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  // A dialog without a font of its own leaves its children alone.
  if (!font) return;
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (!SendMessage(w, WM_GETFONT, 0, 0)) SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

// Window procedure of the library's dialog class. DefDlgProc, and through it the dialog's own
// procedure, comes first; the library steps in afterwards for what was left unanswered.
LRESULT CALLBACK QzDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // A default QZ command button is the dialog's default, as a default BUTTON is.
    for (HWND w = GetWindow(hwnd, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
      if (IsClass(w, "QZCommandButton21") && (GetWindowLong(w, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
        // Done before DefDlgProc delivers WM_INITDIALOG, so the dialog's own procedure can still
        // choose another default. The first match ends the search.
        SendMessage(hwnd, DM_SETDEFID, GetWindowWord(w, GWW_ID), 0);
        break;
      }
  }
  LRESULT r = DefDlgProc(hwnd, msg, wParam, lParam);
  // A dialog can answer through the return value or through DWL_MSGRESULT, so both must be zero
  // before the library draws.
  if (msg == WM_DRAWITEM && !r && !GetWindowLong(hwnd, DWL_MSGRESULT))
    return HandleDrawItem(hwnd, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  // The dialog sees the set-up message first; fonts it gives its children there are then kept by
  // DialogSetUp.
  if (msg == CTLM_DIALOGSETUP && wParam == 1) {
    DialogSetUp(hwnd);
    return 1;
  }
  return r;
}

// "QZPanel": a dialog that sizes itself around its controls.
LRESULT CALLBACK QzPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = QzDialogProc(hwnd, msg, wParam, lParam);
  if (msg == WM_SIZE && wParam != SIZE_MINIMIZED) {
    RECT want = Rect(0, 0, 0, 0);
    for (HWND w = GetWindow(hwnd, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      // Hidden children take no room in a visible panel. While the panel itself is hidden all
      // children count, so it can be sized before it is shown.
      if (!(GetWindowLong(w, GWL_STYLE) & WS_VISIBLE) && IsWindowVisible(hwnd)) continue;
      RECT rc;
      GetWindowRect(w, &rc);
      POINT br{rc.right, rc.bottom};
      ScreenToClient(hwnd, &br);
      want.right = std::max<int>(want.right, br.x);
      want.bottom = std::max<int>(want.bottom, br.y);
    }
    RECT client;
    GetClientRect(hwnd, &client);
    // SetWindowPos below brings another WM_SIZE into this procedure. The test ends that cycle as
    // soon as the client area matches the controls.
    if (want.right != client.right || want.bottom != client.bottom) {
      // Turns the wanted client size into a window size. The left and top edges may become
      // negative, so the width and height are taken as differences.
      AdjustWindowRectEx(&want, GetWindowLong(hwnd, GWL_STYLE), FALSE, GetWindowLong(hwnd, GWL_EXSTYLE));
      SetWindowPos(hwnd, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return r;
}

// Registers a copy of a standard class under a new name with its own procedure. `keep` receives
// the original procedure, without which the new one could not pass messages on. False if the base
// class is missing or the registration fails.
bool Superclass(const char* base, const char* name, WNDPROC proc, BaseClass* keep, int ownExtra) {
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, base, &wc)) return false;
  if (keep) {
    keep->proc = wc.lpfnWndProc;
    keep->extra = wc.cbWndExtra;
  }
  wc.style |= CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // The extra bytes are added behind the base class's own, which StateOffset and FlagsOffset rely
  // on.
  wc.cbWndExtra += ownExtra;
  wc.hInstance = LibraryInstance();
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

// UnregisterClasses works from this list, so a class added to RegisterClasses must be entered here
// too or it stays registered.
const char* const kClassNames[] = {
    "QZCommandButton21", "QZOptionButton21", "QZRadioButton21", "QZCheckBox21", "QZGroupBox21",
    "QZEdit21", "QZStatic21", "QZListBox21", "QZComboBox21", "QZSpin", "QZCanvas21",
    "BorDlgQZDialog21", "QZPanel", "PicList21", "LinkCtl21", "QZToolbox", "Orvek:Picture21", "Orvek:Ruler21"};

// Set only after every class has been registered.
bool g_registered = false;

}  // namespace

// The class in a creation record can be an atom instead of a string. Such a value must not be read
// as a pointer and matches no name.
bool IsClassName(LPCSTR given, const char* name) {
  return given && !IS_INTRESOURCE(given) && lstrcmpi(given, name) == 0;
}

// Finds the module that contains this function from the function's address, once, on first use.
// Registering and unregistering must use the same instance.
HINSTANCE LibraryInstance() {
  static HINSTANCE inst = win::ModuleFromAddress(reinterpret_cast<const void*>(&LibraryInstance));
  return inst;
}

// Every message but WM_GETFONT is taken as WM_SETFONT, so callers must pass only these two. The
// font is kept as a bare handle and never deleted here.
LRESULT ControlFontMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
  font = reinterpret_cast<HFONT>(wParam);
  if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

// Registers a class that is not built on a standard one. With a null brush the window has to paint
// its own background.
bool RegisterOwn(const char* name, WNDPROC proc, int extra, UINT style, HBRUSH brush) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = LibraryInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = brush;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

// Can be called repeatedly; once all classes are in place it returns at once.
bool RegisterClasses() {
  if (g_registered) return true;
  bool ok = true;
  // Room for two WORDs, the check state and the flags.
  const int buttonExtra = 4;
  for (const char* n : {"QZCommandButton21", "QZOptionButton21", "QZRadioButton21", "QZCheckBox21",
                        "QZGroupBox21"})
    ok &= Superclass("BUTTON", n, QzButtonProc, &g_button, buttonExtra);
  ok &= Superclass("EDIT", "QZEdit21", QzEditProc, &g_edit, 0);
  ok &= Superclass("STATIC", "QZStatic21", QzStaticProc, &g_static, 0);
  ok &= Superclass("LISTBOX", "QZListBox21", QzListProc, &g_list, 0);
  ok &= Superclass("COMBOBOX", "QZComboBox21", QzComboProc, &g_combo, 0);
  ok &= Superclass("SCROLLBAR", "QZSpin", QzSpinProc, &g_scroll, 0);
  ok &= RegisterOwn("QZCanvas21", QzCanvasProc, 0, CS_HREDRAW | CS_VREDRAW, nullptr);
  // DefDlgProc keeps its own data in the window bytes, so a dialog class needs at least
  // DLGWINDOWEXTRA of them.
  ok &= RegisterOwn("BorDlgQZDialog21", QzDialogProc, DLGWINDOWEXTRA, CS_SAVEBITS, nullptr);
  ok &= RegisterOwn("QZPanel", QzPanelProc, DLGWINDOWEXTRA, CS_SAVEBITS, nullptr);
  ok &= RegisterPicList();
  ok &= RegisterLinkCtl();
  ok &= RegisterToolbox();
  ok &= RegisterPictureWindow();
  ok &= RegisterRuler();
  if (!ok) {
    // All or nothing: a partial set is taken back, so a later call can start afresh.
    UnregisterClasses();
    return false;
  }
  g_registered = true;
  return true;
}

// Results are ignored, so names that never got registered do no harm after a partial registration.
void UnregisterClasses() {
  for (const char* n : kClassNames) UnregisterClass(n, LibraryInstance());
  g_registered = false;
}

}  // namespace ctrl

using namespace ctrl;

extern "C" {

BOOL CtrlInit(int version, int flags) { return RegisterClasses() ? TRUE : FALSE; }

void CtrlStartUp() { RegisterClasses(); }

// Calls are not counted: one CtrlTerminate undoes any number of CtrlInit calls.
void CtrlTerminate() { UnregisterClasses(); }

// Gives dialogs that do not use the library's dialog class the same drawing and font set-up. FALSE
// means the message was not dealt with.
BOOL CtrlDefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DRAWITEM:
      return HandleDrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case CTLM_DIALOGSETUP:
      if (wParam == 1) {
        DialogSetUp(dialog);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Draws a complete button, for library-drawn buttons as well as for WM_DRAWITEM requests of
// owner-drawn ones. FALSE means nothing was drawn.
BOOL CtrlOwnerDraw(const DRAWITEMSTRUCT* dis) {
  if (!dis || dis->CtlType != ODT_BUTTON || !dis->hDC) return FALSE;
  HWND hwnd = dis->hwndItem;
  HDC hdc = dis->hDC;
  RECT rc = dis->rcItem;
  // A checked button looks pressed as well; the mixed state ODS_GRAYED does not.
  bool down = dis->itemState & (ODS_SELECTED | ODS_CHECKED);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  // Black outline, then a raised (or, pressed, a sunken) face.
  FrameRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT face = rc;
  InflateRect(&face, -1, -1);
  CtrlDraw3DRect(hdc, &face, down ? FALSE : TRUE, down ? 1 : 2);
  // The caption moves one pixel right and down along with the sunken face.
  int shift = down ? 1 : 0;
  if (dis->itemState & ODS_CHECKED && !(dis->itemState & ODS_SELECTED)) {
    // A latched option button shows a dithered-looking lighter face.
    RECT in = face;
    InflateRect(&in, -1, -1);
    HBRUSH light = CreateSolidBrush(RGB(224, 224, 224));
    FillRect(hdc, &in, light);
    DeleteObject(light);
  }
  CaptionBitmap cb = hwnd ? ButtonBitmap(hwnd) : CaptionBitmap{};
  // No bitmap is held although the caption names one, so it is loaded now. If that fails too, the
  // caption is drawn as text.
  if (hwnd && !cb.bitmap && HasBitmapCaption(hwnd)) {
    char text[128];
    GetWindowText(hwnd, text, sizeof text);
    LoadButtonBitmap(hwnd, text);
    cb = ButtonBitmap(hwnd);
  }
  if (cb.bitmap) {
    BITMAP bm{};
    GetObject(cb.bitmap, sizeof bm, &bm);
    // A 20-pixel bitmap on an 80-pixel button starts 30 pixels in, or 31 when down.
    int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2 + shift;
    int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2 + shift;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The colour passed for the transparent pixels must match the lighter latched face, or the
    // bitmap would stand in a visible box.
    if (dis->itemState & ODS_CHECKED && !(dis->itemState & ODS_SELECTED)) face = RGB(224, 224, 224);
    DrawBitmapKeyed(hdc, cb.bitmap, x, y, cb.key, face, (dis->itemState & ODS_DISABLED) != 0);
  } else if (hwnd) {
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    const char* shown = text;
    RECT tr = face;
    OffsetRect(&tr, shift, shift);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor((dis->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    DrawText(hdc, shown, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The font belongs to the control, so it must not stay selected in a device context that is
    // handed back.
    if (old) SelectObject(hdc, old);
  }
  if (dis->itemState & ODS_FOCUS) {
    RECT f = face;
    InflateRect(&f, -3, -3);
    DrawFocusRect(hdc, &f);
  }
  return TRUE;
}

// Returns the previous bitmap, which the caller may then delete; neither the old nor the new one
// is freed here. Null removes the bitmap and lets STATIC paint again.
HBITMAP CtrlSetBitmap(HWND control, HBITMAP bitmap) {
  HBITMAP old = static_cast<HBITMAP>(GetProp(control, kStaticBitmapProp));
  if (bitmap) SetProp(control, kStaticBitmapProp, bitmap);
  else RemoveProp(control, kStaticBitmapProp);
  InvalidateRect(control, nullptr, TRUE);
  return old;
}

}  // extern "C"
