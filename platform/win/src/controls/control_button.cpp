// The BUTTON class: push and default push buttons, check boxes (2- and 3-state, auto),
// radio buttons (auto), group boxes and owner-drawn buttons.
//
// State per button: the check state (0, 1, 2), whether it is pushed (held down by the
// mouse or the space bar) and whether it has the focus; BM_GETSTATE answers them as
// 0..2 | 4 | 8. A click is a press released over the button (or space up after space
// down): the auto styles change their check state, then the parent gets BN_CLICKED.
// A group box draws only its frame and caption, never inside a visible sibling's
// rectangle, since it may paint after the controls it frames.
#include <algorithm>

#include "platform/win/src/dialogs/dialog_internal.h"

namespace win::dlg {

namespace {
// Runs the BUTTON window procedure from one record per window, kept in a map from WM_NCCREATE to
// WM_NCDESTROY. Mouse and keyboard messages set the tracking, space and pushed states; a press
// that completes goes to ButtonClick, which changes the auto styles through SetCheck and then
// notifies the parent. SetCheck and SetPushed ask for a repaint only when the value changes. Focus
// changes, notifications and owner drawing can run other code that destroys the window, so a
// record pointer held across them must be looked up again before use.
struct Button {
  int check = 0;
  bool pushed = false;
  bool focus = false;
  // True from the mouse press until its release or cancellation, also while the pointer is outside
  // and pushed is false.
  bool tracking = false;
  // Marks a space press that began here; a space release without it is no click.
  bool spaceDown = false;
  HFONT font = nullptr;
};
std::map<HWND, Button>& Buttons() {
  static auto* m = new std::map<HWND, Button>;
  return *m;
}
Button* Get(HWND h) {
  auto it = Buttons().find(h);
  return it == Buttons().end() ? nullptr : &it->second;
}
int Kind(HWND h) { return static_cast<int>(GetWindowLong(h, GWL_STYLE) & 0x0F); }
bool IsRadio(int k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsCheck(int k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsPush(int k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON; }
// The highest check state a kind can hold. Zero marks kinds without one, for which BM_GETCHECK
// answers 0 and SetCheck clamps every value to 0.
int MaxCheck(int k) {
  if (k == BS_3STATE || k == BS_AUTO3STATE) return 2;
  if (IsCheck(k) || IsRadio(k)) return 1;
  return 0;
}

// Texts are cut to 511 characters, and a negative length becomes an empty string.
std::string Text(HWND h) {
  char buf[512];
  int n = GetWindowText(h, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(std::max(n, 0)));
}

// Narrows to 16 bits, so coordinates must lie between -32768 and 32767.
RECT R(int l, int t, int r, int b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

void OwnerDraw(HWND h, HDC hdc, UINT action) {
  Button* b = Get(h);
  if (!b) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = GetWindowWord(h, GWW_ID);
  dis.itemID = 0;
  dis.itemAction = action;
  dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focus ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
  dis.hwndItem = h;
  dis.hDC = hdc;
  GetClientRect(h, &dis.rcItem);
  dis.itemData = 0;
  // SendMessage returns only after the parent has handled the message, so the structure can live
  // on this stack. The parent must not keep the pointer.
  SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Takes the visible siblings that overlap the window out of the DC's clip, in the window's
// client coordinates. A sibling that encloses the whole window is what it sits on (a
// frame around a dialog's part), not a control it may cover, and stays.
void ExcludeSiblings(HWND h, HDC hdc) {
  RECT own;
  GetWindowRect(h, &own);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // Walks all siblings from the first in the order, so those above and those below this window are
  // both treated.
  for (HWND s = GetWindow(h, GW_HWNDFIRST); s; s = GetWindow(s, GW_HWNDNEXT)) {
    if (s == h || !IsWindowVisible(s)) continue;
    RECT r, overlap;
    GetWindowRect(s, &r);
    if (!IntersectRect(&overlap, &r, &own)) continue;
    // A sibling at 0,0 to 100,100 around a window at 10,10 to 50,50 is skipped; one with exactly
    // the same rectangle is too.
    if (r.left <= own.left && r.top <= own.top && r.right >= own.right && r.bottom >= own.bottom) continue;
    // Window rectangles are in screen coordinates, the clip in client ones: with the client origin
    // at 100, a left edge at 120 becomes 20.
    ExcludeClipRect(hdc, r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y);
  }
}

void Paint(HWND h, HDC hdc) {
  Button* b = Get(h);
  if (!b || !hdc) return;
  int kind = Kind(h);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  RECT rc;
  GetClientRect(h, &rc);
  // The parent draws all of an owner-drawn button, so nothing is filled beforehand.
  if (kind == BS_OWNERDRAW) {
    OwnerDraw(h, hdc, ODA_DRAWENTIRE);
    return;
  }
  // The parent's WM_CTLCOLOR may give a group box's caption its colour.
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_BTN);
  // Read back now, because the SetTextColor calls below would overwrite the colour the parent may
  // have chosen.
  COLORREF parentText = GetTextColor(hdc);
  HGDIOBJ oldFont = SelectObject(hdc, ControlFont(b->font));
  SetBkMode(hdc, TRANSPARENT);
  bool enabled = IsWindowEnabled(h);
  std::string text = Text(h);
  COLORREF textColor = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
  if (IsPush(kind) || kind == BS_USERBUTTON) {
    FillRect(hdc, &rc, bg);
    DrawButtonFace(hdc, rc, b->pushed, kind == BS_DEFPUSHBUTTON);
    RECT tr = rc;
    // A pushed button's caption moves one pixel right and down, and the focus rectangle follows
    // it.
    if (b->pushed) OffsetRect(&tr, 1, 1);
    SetTextColor(hdc, textColor);
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b->focus) {
      RECT fr = tr;
      DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &fr, DT_CALCRECT | DT_SINGLELINE);
      int w = fr.right - fr.left, hgt = fr.bottom - fr.top;
      int cx = (tr.left + tr.right) / 2, cy = (tr.top + tr.bottom) / 2;
      // Centres the measured text with a margin. For a centre of 50 and a width of 41, the edges
      // are 50 - 20 - 2 = 28 and 50 - 20 + 41 + 2 = 73; adding the whole width back keeps the odd
      // pixel.
      RECT f = R(cx - w / 2 - 2, cy - hgt / 2 - 1, cx - w / 2 + w + 2, cy - hgt / 2 + hgt + 1);
      IntersectRect(&f, &f, &rc);
      InflateRect(&f, 0, 0);
      DrawFocusRect(hdc, &f);
    }
    SelectObject(hdc, oldFont);
    return;
  }
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  if (kind == BS_GROUPBOX) {
    // A group box is only its frame and caption: the controls it frames are its siblings
    // and paint themselves, so it leaves their rectangles and its inside alone (the parent
    // erases that). The caption's band is erased whole, so a shorter caption leaves no
    // rest of a longer one.
    int saved = SaveDC(hdc);
    ExcludeSiblings(h, hdc);
    // The frame's top line runs through the middle of the caption: with a text height of 16 it
    // lies 8 rows down.
    int half = tm.tmHeight / 2;
    RECT band = R(rc.left, rc.top, rc.right, std::min<int>(rc.bottom, rc.top + tm.tmHeight));
    FillRect(hdc, &band, bg);
    DrawFrameRect(hdc, R(rc.left, rc.top + half, rc.right, rc.bottom), GetSysColor(COLOR_WINDOWFRAME));
    if (!text.empty()) {
      RECT tr = R(rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight);
      RECT calc = tr;
      DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
      // Clears the frame line behind the caption, one pixel wider on each side, so this has to
      // follow the frame and precede the text.
      RECT erase = R(calc.left - 1, calc.top, calc.right + 1, calc.bottom);
      FillRect(hdc, &erase, bg);
      SetTextColor(hdc, enabled ? parentText : textColor);
      DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
    }
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
    return;
  }
  FillRect(hdc, &rc, bg);
  // Check boxes and radio buttons: the mark beside the text.
  const int box = 13;
  bool left = (style & BS_LEFTTEXT) != 0;
  // Centres the mark vertically: in a window 20 high, (20 - 13) / 2 puts it at row 3.
  int top = rc.top + (rc.bottom - rc.top - box) / 2;
  int bx = left ? rc.right - box : rc.left;
  RECT mark = R(bx, top, bx + box, top + box);
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  if (IsRadio(kind)) {
    HBRUSH white = CreateSolidBrush(b->pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    HPEN pen = CreatePen(0, 1, frame);
    HGDIOBJ ob = SelectObject(hdc, white), op = SelectObject(hdc, pen);
    Ellipse(hdc, mark.left, mark.top, mark.right - 1, mark.bottom - 1);
    if (b->check) {
      HBRUSH dot = CreateSolidBrush(enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
      SelectObject(hdc, dot);
      Ellipse(hdc, mark.left + 3, mark.top + 3, mark.right - 4, mark.bottom - 4);
      // Takes the dot's brush out of the DC so that it can be deleted.
      SelectObject(hdc, white);
      DeleteObject(dot);
    }
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(white);
    DeleteObject(pen);
  } else {
    FillSolid(hdc, mark, b->pushed ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    DrawFrameRect(hdc, mark, frame);
    // The third state is a gray block two pixels inside the mark; state 1 is a cross.
    if (b->check == 2) {
      RECT in = mark;
      InflateRect(&in, -2, -2);
      FillSolid(hdc, in, GetSysColor(COLOR_GRAYTEXT));
    } else if (b->check == 1) {
      HPEN pen = CreatePen(0, 1, enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
      HGDIOBJ op = SelectObject(hdc, pen);
      // LineTo leaves out its end point. In a mark at 0 to 13 the strokes run from 2,2 to 10,10
      // and from 10,2 to 2,10, covering the same square.
      MoveTo(hdc, mark.left + 2, mark.top + 2);
      LineTo(hdc, mark.right - 2, mark.bottom - 2);
      MoveTo(hdc, mark.right - 3, mark.top + 2);
      LineTo(hdc, mark.left + 1, mark.bottom - 2);
      SelectObject(hdc, op);
      DeleteObject(pen);
    }
  }
  // Leaves four pixels between mark and text: with the mark at 0 to 13 the text starts at 17.
  RECT tr = left ? R(rc.left, rc.top, bx - 4, rc.bottom) : R(bx + box + 4, rc.top, rc.right, rc.bottom);
  SetTextColor(hdc, textColor);
  DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (b->focus && !text.empty()) {
    RECT calc = tr;
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    int hgt = calc.bottom - calc.top;
    int cy = (tr.top + tr.bottom) / 2;
    // The measured height starts at the top of the text area while the text is drawn centred, so
    // the rectangle is centred again here.
    RECT f = R(calc.left - 1, cy - hgt / 2 - 1, calc.right + 1, cy - hgt / 2 + hgt + 1);
    IntersectRect(&f, &f, &rc);
    DrawFocusRect(hdc, &f);
  }
  SelectObject(hdc, oldFont);
}

void Redraw(HWND h) {
  InvalidateRect(h, nullptr, FALSE);
}

void SetCheck(HWND h, int value) {
  Button* b = Get(h);
  if (!b) return;
  int kind = Kind(h);
  // Setting 2 on a two-state check box stores 1.
  value = std::clamp(value, 0, MaxCheck(kind));
  if (IsRadio(kind)) {
    // The checked radio button of a group is its tab stop.
    LONG style = GetWindowLong(h, GWL_STYLE);
    SetWindowLong(h, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    // The style change may lead to other code running, so the record is looked up again before it
    // is written.
    if (!(b = Get(h))) return;
  }
  if (b->check != value) {
    b->check = value;
    Redraw(h);
  }
}

void SetPushed(HWND h, bool pushed) {
  Button* b = Get(h);
  // Repeated mouse moves with the same result stop here and cause no redraw.
  if (!b || b->pushed == pushed) return;
  b->pushed = pushed;
  // An owner-drawn button is drawn at once, so the parent is told that the selection changed and
  // not asked for an entire repaint.
  if (Kind(h) == BS_OWNERDRAW) {
    WindowDc dc(h);
    if (dc.get()) OwnerDraw(h, dc.get(), ODA_SELECT);
    return;
  }
  Redraw(h);
}
}  // namespace

// Tests for a record, not a class name, so a window of another class that passes its messages to
// ButtonProc counts too.
bool IsButtonWindow(HWND h) { return Get(h) != nullptr; }

void ButtonClick(HWND h) {
  if (!Get(h)) return;
  int kind = Kind(h);
  Button* b = Get(h);
  switch (kind) {
    case BS_AUTOCHECKBOX: SetCheck(h, b->check ? 0 : 1); break;
    // Steps through 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SetCheck(h, (b->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: {
      SetCheck(h, 1);
      HWND parent = GetParent(h);
      // The other radio buttons of the group go off, also those of a class built on ours.
      for (HWND c = GetNextDlgGroupItem(parent, h, FALSE); c && c != h;
           c = GetNextDlgGroupItem(parent, c, FALSE)) {
        // Sent as a message, so the procedure of a class built on this one sees the change as
        // well.
        if (IsButtonWindow(c) && IsRadio(Kind(c))) SendMessage(c, BM_SETCHECK, 0, 0);
      }
      break;
    }
  }
  // The parent hears of the click after the check states have changed and can read the new ones.
  // The messages above may have destroyed the window, hence the test.
  if (IsWindow(h)) NotifyParent(h, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: Buttons()[h] = Button{}; break;
    case WM_NCDESTROY: Buttons().erase(h); break;
  }
  Button* b = Get(h);
  if (!b) return DefWindowProc(h, msg, wParam, lParam);
  int kind = Kind(h);
  switch (msg) {
    case WM_NCHITTEST:
      // A group box lets the mouse through to the controls it frames.
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case BM_GETCHECK: return MaxCheck(kind) ? b->check : 0;
    case BM_SETCHECK: SetCheck(h, static_cast<int>(wParam)); return 0;
    case BM_GETSTATE:
      // A checked button that is pushed and has the focus answers 1 | 4 | 8 = 13.
      return (MaxCheck(kind) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(h, wParam != 0); return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLong(h, GWL_STYLE);
      // Replaces only the low 16 bits, where the button styles lie; window flags such as
      // WS_VISIBLE and WS_CHILD are kept.
      SetWindowLong(h, GWL_STYLE, (style & ~0xFFFFL) | static_cast<LONG>(wParam & 0xFFFF));
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // These kinds report a double click and start no press. For the others the second click
      // falls through and counts as a new press.
      if (IsRadio(kind) || kind == BS_OWNERDRAW || kind == BS_USERBUTTON) {
        NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (kind == BS_GROUPBOX) return 0;
      // With the capture, moves and the release arrive here even when the pointer has left the
      // button.
      SetCapture(h);
      if (GetFocus() != h) SetFocus(h);
      // SetFocus runs handlers in this and other windows, one of which may have destroyed this
      // button.
      if (!(b = Get(h))) return 0;
      b->tracking = true;
      SetPushed(h, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking && GetCapture() == h) {
        RECT rc;
        GetClientRect(h, &rc);
        // The cast keeps the sign: left of the window, a captured x of 0xFFFF must read as -1.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        SetPushed(h, PtInRect(&rc, p) != 0);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      b->tracking = false;
      // Saved first, since SetPushed clears it. A click needs both the pushed state and a release
      // inside the button.
      bool was = b->pushed;
      if (GetCapture() == h) ReleaseCapture();
      SetPushed(h, false);
      RECT rc;
      GetClientRect(h, &rc);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (was && PtInRect(&rc, p)) ButtonClick(h);
      return 0;
    }
    // Ends a press without a click.
    case WM_CANCELMODE:
      b->tracking = false;
      if (GetCapture() == h) ReleaseCapture();
      SetPushed(h, false);
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so auto-repeat does not start another press.
      if (wParam == VK_SPACE && !(lParam & (1L << 30)) && kind != BS_GROUPBOX) {
        b->spaceDown = true;
        SetPushed(h, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        SetPushed(h, false);
        ButtonClick(h);
      }
      return 0;
    case WM_CHAR:
      if (IsCheck(kind) && (wParam == '+' || wParam == '=' || wParam == '-')) {
        // Plus and equals check the box, minus clears it. An auto box changes itself and notifies
        // only on a real change; the other kinds only notify and leave the state to the parent.
        int want = wParam == '-' ? 0 : 1;
        if (kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE) {
          if (b->check != want) {
            SetCheck(h, want);
            NotifyParent(h, BN_CLICKED);
          }
        } else {
          NotifyParent(h, BN_CLICKED);
        }
      }
      return 0;
    case WM_SETFOCUS:
      b->focus = true;
      if (kind == BS_OWNERDRAW) {
        WindowDc dc(h);
        if (dc.get()) OwnerDraw(h, dc.get(), ODA_FOCUS);
      } else {
        Redraw(h);
      }
      return 0;
    case WM_KILLFOCUS:
      b->focus = false;
      // Losing the focus drops a space press without a click, so the later key release does
      // nothing.
      if (b->spaceDown) {
        b->spaceDown = false;
        SetPushed(h, false);
      }
      // Looked up again because SetPushed may have sent WM_DRAWITEM to the parent.
      if ((b = Get(h)) && b->tracking) {
        b->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        SetPushed(h, false);
      }
      if (kind == BS_OWNERDRAW) {
        WindowDc dc(h);
        if (dc.get()) OwnerDraw(h, dc.get(), ODA_FOCUS);
      } else {
        Redraw(h);
      }
      return 0;
    case WM_ENABLE: Redraw(h); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      Redraw(h);
      return r;
    }
    case WM_SETFONT:
      b->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(h);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
    // Paint fills what it needs, so nothing is erased here; a group box thus leaves its inside
    // alone.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope ps(h);
      Paint(h, ps.get());
      return 0;
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace win::dlg
