// The COMBOBOX class: simple (an edit over a list that is always shown), drop-down (an
// edit and a list that drops down) and drop-down list (a selection field and a list
// that drops down), with owner-drawn items.
//
// The edit child has id 1001 and the list child (class COMBOLBOX) id 1000. A simple
// combo box keeps its list below the edit; the dropped list of the other kinds is a
// pop-up placed under the field, as tall as the template gave the combo box, while the
// combo box itself is only as tall as its field. CB_ messages go to the list or the
// edit; the list's selection shows in the edit or the field. Notifications: CBN_
// SELCHANGE when the list selection changes, CBN_EDITUPDATE/CBN_EDITCHANGE for the
// edit's EN_UPDATE/EN_CHANGE, CBN_DROPDOWN and CBN_CLOSEUP, CBN_SETFOCUS and
// CBN_KILLFOCUS when the focus enters or leaves the combo box, CBN_DBLCLK for a double
// click in a simple combo box's list.
#include <algorithm>
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"

namespace win::dlg {

namespace {
// Keeps one Combo record per window and turns the messages of the combo box into work for its two
// children, an edit and a list. ComboBoxProc makes the record at WM_NCCREATE, offers later
// messages to five group handlers in turn and erases the record at WM_NCDESTROY. The list holds
// the items and the selection; Select changes it there and ShowSelection copies it to the edit or
// repaints the field. Notifications go out synchronously, so a parent may destroy the combo box
// inside one. That is why code here looks the record up again with Get after many sends and stops
// when it is gone.
struct Combo {
  HWND edit = nullptr;
  HWND list = nullptr;
  // Full height asked for at creation, field included; DropDown subtracts the window's height from
  // it to size the list.
  int dropHeight = 100;
  bool dropped = false;
  // True while the focus is in the combo box or a child of it; it keeps CBN_SETFOCUS and
  // CBN_KILLFOCUS to one each per visit.
  bool focus = false;
  bool extendedUi = false;
  HFONT font = nullptr;
  // Height of the selection field in pixels, the text height plus 6 for borders and margins.
  int fieldHeight = 20;
  bool settingText = false;  // the combo box itself fills the edit
};
// Allocated once and not deleted, so the map still exists if windows go away while static objects
// are being destroyed. A pointer into it survives the insertion of other combo boxes but not the
// erasing of its own entry.
std::map<HWND, Combo>& Combos() {
  static auto* m = new std::map<HWND, Combo>;
  return *m;
}
// Maps a list window back to its combo box. A dropped list is a pop-up without an id, so the link
// is kept here.
std::map<HWND, HWND>& ListOwners() {
  static auto* m = new std::map<HWND, HWND>;
  return *m;
}
// Returns null before WM_NCCREATE and after WM_NCDESTROY, which callers use to find out whether
// the window survived a send.
Combo* Get(HWND h) {
  auto it = Combos().find(h);
  return it == Combos().end() ? nullptr : &it->second;
}
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
// The low two bits of the style are a number, not flags, so compare the result with a CBS_ kind
// instead of testing bits.
int Kind(HWND h) { return static_cast<int>(Style(h) & 3); }
bool HasEdit(HWND h) { return Kind(h) == CBS_SIMPLE || Kind(h) == CBS_DROPDOWN; }

// The EDIT class procedure that ComboEditProc passes messages on to. One value serves all combo
// boxes because their edits are of the same class.
WNDPROC& EditBase() {
  static WNDPROC p = nullptr;
  return p;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Places the children from the client size and fieldHeight, so it has to run again whenever either
// changes. A dropped list is not placed here but in DropDown.
void Layout(HWND h, Combo& c) {
  RECT rc;
  GetClientRect(h, &rc);
  int bw = Kind(h) == CBS_SIMPLE ? 0 : ButtonWidth();
  // The extra pixel leaves a gap before the button, which PaintField fills. With a client width of
  // 120 and a button 17 wide, the edit is 102 wide.
  if (c.edit) MoveWindow(c.edit, 0, 0, rc.right - bw - (Kind(h) == CBS_SIMPLE ? 0 : 1), c.fieldHeight, TRUE);
  // The list starts one pixel up so that its border overlaps the edit's. With a field of 22 in a
  // client height of 100, it starts at 21, is 79 high and ends at 100.
  if (Kind(h) == CBS_SIMPLE && c.list)
    MoveWindow(c.list, 0, c.fieldHeight - 1, rc.right, std::max(0, rc.bottom - c.fieldHeight + 1), TRUE);
}

int CurSel(const Combo& c) { return static_cast<int>(SendMessage(c.list, LB_GETCURSEL, 0, 0)); }

// Returns an empty string when the list reports an error for the index. The buffer has room beyond
// the reported length for the terminator, and the result is then cut at the first NUL.
std::string ItemText(const Combo& c, int i) {
  LRESULT n = SendMessage(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 8, '\0');
  SendMessage(c.list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(strnlen(s.c_str(), s.size()));
  return s;
}

// Owner-drawn items without CBS_HASSTRINGS are bare data values, so they must not be read as text.
bool ListHasStrings(HWND h) {
  return !(Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (Style(h) & CBS_HASSTRINGS);
}

// Brings the field in line with the list's selection; without a selection, or with items that have
// no strings, the edit is emptied. It sends no notification of its own.
void ShowSelection(HWND h, Combo& c) {
  int sel = CurSel(c);
  if (c.edit) {
    std::string text = sel >= 0 && ListHasStrings(h) ? ItemText(c, sel) : std::string();
    // The edit's notifications of this are not the user's editing.
    HWND edit = c.edit;
    // The edit reports EN_UPDATE and EN_CHANGE while WM_SETTEXT is still running, so the flag has
    // to be set before the send and cleared after it. InputMessage then drops both.
    c.settingText = true;
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Combo* again = Get(h);
    if (!again) return;
    again->settingText = false;
    // Start 0 and end 0xFFFF select the whole text, so that typing replaces it.
    if (again->focus) SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  InvalidateRect(h, nullptr, FALSE);
}

// Does nothing unless the list is down. The accept argument decides only between CBN_SELENDOK and
// CBN_SELENDCANCEL; CBN_CLOSEUP follows either one if the window still exists.
void CloseUp(HWND h, bool accept) {
  Combo* c = Get(h);
  if (!c || !c->dropped) return;
  // Cleared before the capture, the window and the parent are touched, so that a nested call
  // returns at the check above and the notifications are not sent twice.
  c->dropped = false;
  // Only the list's own capture is given up; another window may have taken it in the meantime.
  if (GetCapture() == c->list) ReleaseCapture();
  ShowWindow(c->list, SW_HIDE);
  InvalidateRect(h, nullptr, FALSE);
  NotifyParent(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (IsWindow(h)) NotifyParent(h, CBN_CLOSEUP);
}

void DropDown(HWND h) {
  Combo* c = Get(h);
  if (!c || c->dropped || Kind(h) == CBS_SIMPLE) return;
  // Sent before the list is measured and shown, so that the parent can fill it now. The handler
  // may also destroy the combo box, hence the new lookup.
  NotifyParent(h, CBN_DROPDOWN);
  if (!(c = Get(h))) return;
  RECT wr;
  GetWindowRect(h, &wr);
  // What remains of the full height below the field, but at least one item and two border pixels.
  // A dropHeight of 100 with a window 22 high gives 78.
  int height = std::max(c->dropHeight - (wr.bottom - wr.top), static_cast<int>(SendMessage(c->list, LB_GETITEMHEIGHT, 0, 0)) + 2);
  SetWindowPos(c->list, HWND_TOP, wr.left, wr.bottom, wr.right - wr.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  c->dropped = true;
  int sel = CurSel(*c);
  // Scrolls the selected item into view; without a selection the list keeps its position.
  if (sel >= 0) SendMessage(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(sel), 0);
  // With the capture, the list also gets mouse messages from outside its rectangle. CloseUp gives
  // it back.
  SetCapture(c->list);
  InvalidateRect(h, nullptr, FALSE);
}

// Sets the selection in the list first, since ShowSelection reads it back from there. Pass notify
// for a choice by the user; changes requested by CB_ messages or WM_SETTEXT go without
// CBN_SELCHANGE.
void Select(HWND h, int index, bool notify) {
  Combo* c = Get(h);
  if (!c) return;
  SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (!(c = Get(h))) return;
  ShowSelection(h, *c);
  if (notify) NotifyParent(h, CBN_SELCHANGE);
}

// Moves the selection by delta, or to the first or last item when toEnd is set, where only the
// sign of delta counts. An empty list or an unchanged selection sends nothing.
void StepSelection(HWND h, int delta, bool toEnd) {
  Combo* c = Get(h);
  if (!c) return;
  int n = static_cast<int>(SendMessage(c->list, LB_GETCOUNT, 0, 0));
  if (n == 0) return;
  int sel = CurSel(*c);
  // Without a selection, a step in either direction lands on item 0. Otherwise the target is held
  // in range: in a list of 5, a step of 8 from item 3 stops at item 4.
  int target = toEnd ? (delta < 0 ? 0 : n - 1) : std::clamp(sel < 0 ? 0 : sel + delta, 0, n - 1);
  if (target == sel) return;
  Select(h, target, true);
}

// Keys of the combo box, also seen by its edit: the list's arrows, F4 and Alt+Down.
bool ComboKey(HWND h, UINT vk, LPARAM lParam, bool sys) {
  // Returns true when the key was used up, which makes ComboEditProc keep it from the edit.
  Combo* c = Get(h);
  if (!c) return false;
  if (vk == VK_F4 || (sys && (vk == VK_DOWN || vk == VK_UP))) {
    // A simple combo box has nothing to drop, so the key is left to the caller.
    if (Kind(h) == CBS_SIMPLE) return false;
    if (c->dropped) CloseUp(h, true);
    else DropDown(h);
    return true;
  }
  (void)lParam;
  switch (vk) {
    case VK_UP: case VK_LEFT:
      // Left, Right, Home and End move the caret in an edit, so they step through the list only
      // when there is no edit.
      if (c->edit && vk == VK_LEFT) return false;
      StepSelection(h, -1, false);
      return true;
    case VK_DOWN: case VK_RIGHT:
      if (c->edit && vk == VK_RIGHT) return false;
      StepSelection(h, 1, false);
      return true;
    case VK_PRIOR: StepSelection(h, -8, false); return true;
    case VK_NEXT: StepSelection(h, 8, false); return true;
    case VK_HOME: if (c->edit) return false; StepSelection(h, -1, true); return true;
    case VK_END: if (c->edit) return false; StepSelection(h, 1, true); return true;
    case VK_RETURN:
    case VK_ESCAPE:
      // Enter accepts and Escape cancels a dropped list. With the list up, neither is used here.
      if (c->dropped) {
        CloseUp(h, vk == VK_RETURN);
        return true;
      }
      return false;
  }
  return false;
}

// Subclass procedure of the edit child: it lets the combo box see a key first and passes on what
// ComboKey does not use.
LRESULT CALLBACK ComboEditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(h);
  switch (msg) {
    case WM_KEYDOWN:
      if (ComboKey(combo, static_cast<UINT>(wParam), lParam, false)) return 0;
      break;
    case WM_SYSKEYDOWN:
      if (ComboKey(combo, static_cast<UINT>(wParam), lParam, true)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProc(EditBase(), h, msg, wParam, lParam);
      Combo* c = Get(combo);
      auto* m = reinterpret_cast<const MSG*>(lParam);
      // While the list is down, claiming the message keeps the dialog from giving Enter to its
      // default button and Escape to Cancel. The lParam can be null when no particular message is
      // asked about.
      if (c && c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
  }
  return CallWindowProc(EditBase(), h, msg, wParam, lParam);
}

// Draws what the children do not cover: the background of a simple combo box, the selection field
// of a drop-down list, or the gap beside the edit, and the button for the last two kinds.
void PaintField(HWND h, HDC hdc) {
  Combo* c = Get(h);
  if (!c || !hdc) return;
  RECT rc;
  GetClientRect(h, &rc);
  int kind = Kind(h);
  if (kind == CBS_SIMPLE) {
    FillRect(hdc, &rc, ControlColor(h, hdc, CTLCOLOR_LISTBOX));
    return;
  }
  RECT field{0, 0, static_cast<SHORT>(rc.right - ButtonWidth()), static_cast<SHORT>(c->fieldHeight)};
  RECT button{field.right, 0, rc.right, static_cast<SHORT>(c->fieldHeight)};
  HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_EDIT);
  if (kind == CBS_DROPDOWNLIST) {
    FillRect(hdc, &field, bg);
    DrawFrameRect(hdc, field, GetSysColor(COLOR_WINDOWFRAME));
    RECT inner = field;
    InflateRect(&inner, -2, -2);
    int sel = CurSel(*c);
    bool owner = (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    if (owner) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_COMBOBOX;
      dis.CtlID = GetWindowWord(h, GWW_ID);
      // Without a selection this is -1 as an unsigned number, and itemData is 0; the owner still
      // gets the call so that it can draw an empty field.
      dis.itemID = static_cast<UINT>(sel);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (c->focus && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      dis.hwndItem = h;
      dis.hDC = hdc;
      dis.rcItem = inner;
      dis.itemData = sel >= 0 ? static_cast<DWORD>(SendMessage(c->list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
      SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      HGDIOBJ old = SelectObject(hdc, ControlFont(c->font));
      std::string text = sel >= 0 ? ItemText(*c, sel) : std::string();
      // While the list is down it shows the selection itself, so the field is highlighted only
      // when closed.
      bool hilite = c->focus && !c->dropped;
      if (hilite) {
        FillSolid(hdc, inner, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      // Set after the highlight colour, so that a disabled field gets gray text in either case.
      if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
      SetBkMode(hdc, TRANSPARENT);
      RECT tr = inner;
      tr.left += 1;
      DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      if (hilite) DrawFocusRect(hdc, &inner);
      SelectObject(hdc, old);
    }
  } else {
    // The one pixel between edit and button that Layout leaves free.
    RECT gap{static_cast<SHORT>(field.right - 1), 0, field.right, field.bottom};
    FillRect(hdc, &gap, ControlColor(h, hdc, CTLCOLOR_BTN));
  }
  DrawButtonFace(hdc, button, c->dropped, false);
  DrawArrow(hdc, button, 1, IsWindowEnabled(h));
}
}  // namespace

// Returns null for a list that belongs to no combo box, and also while a combo box's list is still
// being created, because its entry is made afterwards.
HWND ComboOfList(HWND list) {
  auto it = ListOwners().find(list);
  return it == ListOwners().end() ? nullptr : it->second;
}

namespace {

// The combo box's own window: creation, size, dialog code, font, redraw, painting.
LRESULT WindowMessage(HWND h, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      DWORD style = Style(h);
      MeasureDc dc(c->font);
      TEXTMETRIC tm{};
      GetTextMetrics(dc.get(), &tm);
      // A text height of 16, also the fallback when nothing could be measured, gives a field of
      // 22.
      c->fieldHeight = (tm.tmHeight > 0 ? tm.tmHeight : 16) + 6;
      // Has to be saved here, because the window is shrunk to its field at the end of this case.
      c->dropHeight = cs ? cs->cy : 100;
      if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // The owner gives the height of the selection field as item -1.
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = GetWindowWord(h, GWW_ID);
        mis.itemID = static_cast<UINT>(-1);
        mis.itemWidth = cs ? static_cast<UINT>(cs->cx) : 0;
        // Starts from the text height, so an owner that does not answer leaves the field as high
        // as it was.
        mis.itemHeight = static_cast<UINT>(c->fieldHeight - 6);
        SendMessage(GetParent(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        if (!(c = Get(h))) return -1;
        c->fieldHeight = static_cast<int>(mis.itemHeight) + 6;
      }
      HINSTANCE inst = cs ? cs->hInstance : nullptr;
      // The scroll bar styles come from the creation data because ComboBoxProc has removed them
      // from the window's own style. LBS_NOTIFY makes the list report selection changes and double
      // clicks.
      DWORD listStyle = WS_BORDER | LBS_NOTIFY | (cs ? static_cast<DWORD>(cs->style) & (WS_VSCROLL | WS_HSCROLL) : WS_VSCROLL);
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (style & CBS_NOINTEGRALHEIGHT) listStyle |= LBS_NOINTEGRALHEIGHT;
      if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
      HWND list;
      if (Kind(h) == CBS_SIMPLE) {
        list = CreateWindowEx(WS_EX_NOPARENTNOTIFY, "COMBOLBOX", "", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0, h,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(COMBO_LIST_ID)), inst, nullptr);
      } else {
        // A pop-up's id word is its menu: the dropped list keeps none (a menu bar would
        // take the top of it), and tells its combo box apart by its class.
        list = CreateWindowEx(WS_EX_TOPMOST, "COMBOLBOX", "", WS_POPUP | listStyle, 0, 0, 10, 10, h, nullptr, inst,
                              nullptr);
      }
      // Creating a child can run foreign code, so the record is fetched again before it is written
      // to.
      if (!(c = Get(h))) return -1;
      c->list = list;
      if (list) ListOwners()[list] = h;
      if (HasEdit(h)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        editStyle |= WS_BORDER;
        HWND edit = CreateWindowEx(WS_EX_NOPARENTNOTIFY, "EDIT", cs && cs->lpszName ? cs->lpszName : "", editStyle, 0,
                                   0, 0, 0, h, reinterpret_cast<HMENU>(static_cast<uintptr_t>(COMBO_EDIT_ID)), inst,
                                   nullptr);
        if (!(c = Get(h))) return -1;
        c->edit = edit;
        if (edit) {
          WNDPROC base = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
          // Only the first edit's procedure is kept; later edits would give the same one.
          if (!EditBase()) EditBase() = base;
        }
      }
      // Returning -1 from WM_CREATE makes the creation of the combo box fail.
      if (!list || (HasEdit(h) && !c->edit)) return -1;
      if (Kind(h) != CBS_SIMPLE)
        SetWindowPos(h, nullptr, 0, 0, cs ? cs->cx : 100, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Called directly since a simple combo box is not resized above and its children were
      // created with no size.
      if ((c = Get(h))) Layout(h, *c);
      return 0;
    }
    case WM_SIZE: Layout(h, *c); return 0;
    case WM_GETDLGCODE: {
      // A dropped list takes Enter and Escape for itself.
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
      if ((c = Get(h)) && c->list) SendMessage(c->list, WM_SETFONT, wParam, lParam);
      if ((c = Get(h))) {
        MeasureDc dc(c->font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc.get(), &tm);
        // The field follows the new font, and outside the simple kind the window's height follows
        // the field. If measuring fails, the old height stays.
        if (tm.tmHeight > 0) c->fieldHeight = tm.tmHeight + 6;
        if (Kind(h) != CBS_SIMPLE) {
          RECT wr;
          GetWindowRect(h, &wr);
          SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if ((c = Get(h))) Layout(h, *c);
      }
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_SETREDRAW:
      if (c->edit) SendMessage(c->edit, WM_SETREDRAW, wParam, 0);
      if ((c = Get(h)) && c->list) SendMessage(c->list, WM_SETREDRAW, wParam, 0);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wParam != 0);
      if ((c = Get(h)) && c->list) EnableWindow(c->list, wParam != 0);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    // Claims the background as erased, since PaintField fills its areas itself; this avoids a
    // flicker between the two.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PaintScope ps(h);
      PaintField(h, ps.get());
      return 0;
    }
  }
  *handled = false;
  return 0;
}

// The items of its list.
LRESULT ListMessage(HWND h, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case CB_ADDSTRING: return SendMessage(c->list, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING: return SendMessage(c->list, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return SendMessage(c->list, LB_DELETESTRING, wParam, 0);
    case CB_GETCOUNT: return SendMessage(c->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(*c);
    case CB_GETLBTEXT: return SendMessage(c->list, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(c->list, LB_GETTEXTLEN, wParam, 0);
    case CB_RESETCONTENT:
      SendMessage(c->list, LB_RESETCONTENT, 0, 0);
      // Emptying the edit is not the user's editing either, so its notifications are held back as
      // in ShowSelection.
      if ((c = Get(h)) && c->edit) {
        c->settingText = true;
        SendMessage(c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        if ((c = Get(h))) c->settingText = false;
      }
      InvalidateRect(h, nullptr, FALSE);
      return CB_OKAY;
    case CB_FINDSTRING: return SendMessage(c->list, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(c->list, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT i = SendMessage(c->list, LB_FINDSTRING, wParam, lParam);
      if (i < 0) return CB_ERR;
      Select(h, static_cast<int>(i), false);
      return i;
    }
    case CB_SETCURSEL: {
      // The index is a signed 16-bit value, so 0xFFFF is -1. An index outside the list clears the
      // selection and answers CB_ERR.
      int i = static_cast<SHORT>(LOWORD(wParam));
      int n = static_cast<int>(SendMessage(c->list, LB_GETCOUNT, 0, 0));
      if (i < 0 || i >= n) i = -1;
      Select(h, i, false);
      return i < 0 ? CB_ERR : i;
    }
    case CB_GETITEMDATA: return SendMessage(c->list, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return SendMessage(c->list, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMHEIGHT:
      if (static_cast<SHORT>(LOWORD(wParam)) == -1) return c->fieldHeight;
      return SendMessage(c->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT:
      // Item -1 stands for the selection field; other values are items of the list.
      if (static_cast<SHORT>(LOWORD(wParam)) == -1) {
        c->fieldHeight = LOWORD(lParam) + 6;
        if (Kind(h) != CBS_SIMPLE) {
          RECT wr;
          GetWindowRect(h, &wr);
          SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if ((c = Get(h))) Layout(h, *c);
        return CB_OKAY;
      }
      return SendMessage(c->list, LB_SETITEMHEIGHT, wParam, lParam);
  }
  *handled = false;
  return 0;
}

// Its selection field: the text, the edit's limit and selection.
LRESULT FieldMessage(HWND h, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case CB_LIMITTEXT:
      if (!c->edit) return CB_ERR;
      SendMessage(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!c->edit) return CB_ERR;
      return SendMessage(c->edit, EM_GETSEL, 0, 0);
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      SendMessage(c->edit, EM_SETSEL, 0, lParam);
      return TRUE;
    case WM_SETTEXT:
      // settingText stays off here, so EN_UPDATE and EN_CHANGE from this text are passed on to the
      // parent.
      if (c->edit) return SendMessage(c->edit, WM_SETTEXT, wParam, lParam);
      if (lParam) {
        // Without an edit, setting the text means selecting the item that matches it in full; -1
        // starts the search at the top. No match leaves the selection alone.
        LRESULT i = SendMessage(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (i < 0) return CB_ERR;
        Select(h, static_cast<int>(i), false);
      }
      return TRUE;
    case WM_GETTEXT:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXT, wParam, lParam);
      if (lParam && wParam) {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        int sel = CurSel(*c);
        std::string t = sel >= 0 && ListHasStrings(h) ? ItemText(*c, sel) : std::string();
        // wParam counts the terminator, and the check above rules out 0, so the subtraction cannot
        // wrap. "Green" into a buffer of 4 gives "Gre" and returns 3.
        size_t n = std::min(t.size(), static_cast<size_t>(wParam - 1));
        std::memcpy(buffer, t.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
      }
      return 0;
    case WM_GETTEXTLENGTH:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXTLENGTH, 0, 0);
      return CurSel(*c) >= 0 && ListHasStrings(h) ? static_cast<LRESULT>(ItemText(*c, CurSel(*c)).size()) : 0;
  }
  *handled = false;
  return 0;
}

// The drop-down list: shown or hidden, its rectangle, the extended interface.
LRESULT DropDownMessage(HWND h, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown(h);
      else CloseUp(h, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam) {
        RECT wr;
        GetWindowRect(h, &wr);
        // The rectangle runs from the top of the field to the bottom of the dropped list and is
        // never smaller than the window itself.
        wr.bottom = static_cast<SHORT>(wr.top + std::max<int>(c->dropHeight, wr.bottom - wr.top));
        *reinterpret_cast<RECT*>(lParam) = wr;
      }
      return CB_OKAY;
    case CB_SETEXTENDEDUI: c->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c->extendedUi;
  }
  *handled = false;
  return 0;
}

// Its children's notifications, the focus, keys and the mouse.
LRESULT InputMessage(HWND h, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      // NotifyParent packs the child's handle in the low word of lParam and the code in the high
      // word.
      WORD code = HIWORD(lParam);
      if (id == COMBO_EDIT_ID) {
        switch (code) {
          case EN_CHANGE: if (!c->settingText) NotifyParent(h, CBN_EDITCHANGE); break;
          case EN_UPDATE: if (!c->settingText) NotifyParent(h, CBN_EDITUPDATE); break;
          case EN_SETFOCUS:
            if (!c->focus) {
              c->focus = true;
              NotifyParent(h, CBN_SETFOCUS);
            }
            break;
          case EN_KILLFOCUS: {
            HWND to = GetFocus();
            // Focus that moves to the combo box itself or to another of its children has not left
            // it, so the list stays down and no notification is sent.
            if (to != h && !IsChild(h, to) && c->focus) {
              CloseUp(h, false);
              if ((c = Get(h))) c->focus = false;
              NotifyParent(h, CBN_KILLFOCUS);
            }
            break;
          }
        }
        return 0;
      }
      if (id == COMBO_LIST_ID) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(h, *c);
          NotifyParent(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && Kind(h) == CBS_SIMPLE) {
          NotifyParent(h, CBN_DBLCLK);
        } else if (code == 0xFFFF || code == 0xFFFE) {
          // Two private codes ask for the list to be closed: 0xFFFF accepts, 0xFFFE cancels.
          CloseUp(h, code == 0xFFFF);
        }
        return 0;
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (c->edit) {
        // With an edit the focus is handed on, and its EN_SETFOCUS then sets the flag and notifies
        // the parent. Only a combo box without an edit does both itself below.
        SetFocus(c->edit);
        if ((c = Get(h)) && c->edit) SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        return 0;
      }
      if (!c->focus) {
        c->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        NotifyParent(h, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!c->edit && c->focus) {
        CloseUp(h, false);
        if ((c = Get(h))) c->focus = false;
        InvalidateRect(h, nullptr, FALSE);
        NotifyParent(h, CBN_KILLFOCUS);
      }
      return 0;
    case WM_KEYDOWN: ComboKey(h, static_cast<UINT>(wParam), lParam, false); return 0;
    case WM_SYSKEYDOWN:
      if (ComboKey(h, static_cast<UINT>(wParam), lParam, true)) return 0;
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR:
      if (!c->edit && wParam >= ' ') {
        char prefix[2] = {static_cast<char>(wParam), 0};
        // The search begins after the current item and wraps, so repeating a letter walks through
        // its matches. With Apple, Avocado and Banana and Apple selected, "a" selects Avocado, and
        // "a" again returns to Apple.
        LRESULT i = SendMessage(c->list, LB_FINDSTRING, static_cast<WPARAM>(CurSel(*c)), reinterpret_cast<LPARAM>(prefix));
        if (i >= 0 && i != CurSel(*c)) Select(h, static_cast<int>(i), true);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (Kind(h) == CBS_SIMPLE) return 0;
      if (GetFocus() != h && !IsChild(h, GetFocus())) SetFocus(h);
      if (!(c = Get(h))) return 0;
      int x = static_cast<SHORT>(LOWORD(lParam));
      RECT rc;
      GetClientRect(h, &rc);
      // A drop-down list opens from anywhere in its field, the kind with an edit only from its
      // button.
      if (Kind(h) == CBS_DROPDOWNLIST || x >= rc.right - ButtonWidth()) {
        if (c->dropped) CloseUp(h, true);
        else DropDown(h);
      }
      return 0;
    }
  }
  *handled = false;
  return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      // The record has to exist before WM_CREATE, which fills it in.
      Combos()[h] = Combo{};
      // The scroll bar styles are the list's, not the combo box's own.
      LONG style = GetWindowLong(h, GWL_STYLE);
      SetWindowLong(h, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
      break;
    }
    case WM_NCDESTROY: {
      if (Combo* c = Get(h)) {
        // A dropped list is an owned pop-up, not a child, so it is destroyed here by hand; a
        // simple combo box's list goes with its parent.
        if (c->list && IsWindow(c->list) && Kind(h) != CBS_SIMPLE) DestroyWindow(c->list);
        ListOwners().erase(c->list);
      }
      Combos().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    }
  }
  Combo* c = Get(h);
  if (!c) return DefWindowProc(h, msg, wParam, lParam);
  // A group clears handled when it does not know the message. Such a group must leave the record
  // alone, because the next one gets the same pointer.
  for (auto* group : {WindowMessage, ListMessage, FieldMessage, DropDownMessage, InputMessage}) {
    bool handled = true;
    LRESULT answer = group(h, c, msg, wParam, lParam, &handled);
    if (handled) return answer;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

bool IsComboBoxWindow(HWND hwnd) { return Combos().count(hwnd) != 0; }

}  // namespace win::dlg
