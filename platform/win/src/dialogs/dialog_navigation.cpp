// Keyboard navigation in dialogs: IsDialogMessage, tab and group order.
//
// Order is the z-order of the dialog's direct children (template order). A tab stop
// is a visible, enabled child with WS_TABSTOP; a group runs from a child with WS_GROUP
// to the next one. Each key is offered to the focused control first through
// WM_GETDLGCODE (with the message in lParam): a control that wants it gets it.
//   Tab / Shift+Tab   next / previous tab stop
//   arrows            next / previous control of the group; a radio button reached so
//                     is clicked
//   Enter             the focused push button, else the default id (DM_GETDEFID, IDOK)
//   Escape            IDCANCEL
//   Alt+letter, or a letter the focus does not take: the control with that mnemonic
//                     (a static's mnemonic goes to the control after it)
#include <cctype>

#include "platform/win/src/dialogs/dialog_internal.h"

namespace win::dlg {

static std::vector<HWND> Children(HWND dlg) {
  std::vector<HWND> v;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
  return v;
}

static DWORD Style(HWND c) { return static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)); }
// The control's own bits count, so that a dialog not shown yet has its tab order.
static bool Usable(HWND c) { return (Style(c) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

static std::string TextOf(HWND c) {
  char buf[256];
  int n = GetWindowText(c, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

static void PressDefault(HWND dlg, HWND focus, LRESULT code) {
  WORD id;
  HWND button;
  if (focus && (code & DLGC_DEFPUSHBUTTON) && IsChild(dlg, focus)) {
    button = focus;
    id = static_cast<WORD>(GetDlgCtrlID(focus));
  } else {
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
    button = GetDlgItem(dlg, id);
    if (button && !IsWindowEnabled(button)) {
      MessageBeep(0);
      return;
    }
  }
  SendMessage(dlg, WM_COMMAND, id, MAKELPARAM(HandleToWord(button), BN_CLICKED));
}

static bool DoMnemonic(HWND dlg, HWND focus, char ch) {
  ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<HWND> kids = Children(dlg);
  if (kids.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == focus || IsChild(kids[i], focus)) start = i + 1;
  for (size_t n = 0; n < kids.size(); ++n) {
    HWND c = kids[(start + n) % kids.size()];
    if (!Usable(c)) continue;
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    bool isStatic = (code & DLGC_STATIC) != 0;
    if (!isStatic && !(code & DLGC_BUTTON)) continue;
    if (ClassIs(c, "STATIC") && (Style(c) & SS_NOPREFIX)) continue;
    if (Mnemonic(TextOf(c)) != ch) continue;
    if (isStatic) {
      // A label's mnemonic names the control after it.
      size_t at = (start + n) % kids.size();
      for (size_t k = 1; k < kids.size(); ++k) {
        HWND next = kids[(at + k) % kids.size()];
        if (!Usable(next)) continue;
        if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;
        DialogSetFocus(dlg, next);
        return true;
      }
      return true;
    }
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(c)),
                  MAKELPARAM(HandleToWord(c), BN_CLICKED));
    } else {
      DialogSetFocus(dlg, c);
      ButtonClick(c);
    }
    return true;
  }
  return false;
}

}  // namespace win::dlg

using namespace win::dlg;

extern "C" {

// The dialog's child that holds a control (a combo box for its edit).
static HWND DirectChild(HWND dialog, HWND control) {
  while (control && GetParent(control) != dialog && IsChild(dialog, control)) control = GetParent(control);
  return control;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  control = DirectChild(dialog, control);
  std::vector<HWND> kids = Children(dialog);
  if (kids.empty()) return nullptr;
  size_t n = kids.size();
  size_t at = previous ? 0 : n - 1;  // with no control: the first (last) tab stop
  for (size_t i = 0; i < n; ++i)
    if (kids[i] == control) at = i;
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (at + n - k) % n : (at + k) % n;
    HWND c = kids[i];
    if ((Style(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  control = DirectChild(dialog, control);
  std::vector<HWND> kids = Children(dialog);
  size_t n = kids.size(), at = n;
  for (size_t i = 0; i < n; ++i)
    if (kids[i] == control) at = i;
  if (at == n) return n ? kids[0] : nullptr;
  size_t first = at;
  while (first > 0 && !(Style(kids[first]) & WS_GROUP)) --first;
  size_t last = at + 1;
  while (last < n && !(Style(kids[last]) & WS_GROUP)) ++last;
  size_t size = last - first;
  for (size_t k = 1; k < size; ++k) {
    size_t i = first + (previous ? (at - first + size - k) % size : (at - first + k) % size);
    if (Usable(kids[i])) return kids[i];
  }
  return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  HWND focus = GetFocus();
  if (focus && !IsChild(dialog, focus)) focus = nullptr;
  focus = DirectChild(dialog, focus);
  LRESULT code = 0;
  if (msg->hwnd && msg->hwnd != dialog)
    code = SendMessage(msg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg));
  bool handled = false;
  if (!(code & DLGC_WANTMESSAGE)) {
    if (m == WM_KEYDOWN) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
          handled = true;
          break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          if (!focus) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus, back);
          if (next && next != focus) {
            DialogSetFocus(dialog, next);
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) ButtonClick(next);
          }
          handled = true;
          break;
        }
        case VK_RETURN:
          PressDefault(dialog, focus, focus ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0);
          handled = true;
          break;
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(cancel), BN_CLICKED));
          handled = true;
          break;
        }
      }
    } else if (m == WM_SYSCHAR || (m == WM_CHAR && !(code & DLGC_WANTCHARS))) {
      BYTE ch = static_cast<BYTE>(msg->wParam);
      if (ch == '\t' || ch == '\r' || ch == 27) {
        handled = true;  // the key was the navigation
      } else if (ch > ' ') {
        handled = DoMnemonic(dialog, focus, static_cast<char>(ch));
        if (!handled && m == WM_CHAR && focus) handled = false;
      }
    }
  }
  if (!handled) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  return TRUE;
}

}  // extern "C"
