// The dialog manager: dialogs made from templates, DefDlgProc, the modal loop and
// EndDialog, dialog units.
//
// Creating a dialog: the template's font is made (DS_SETFONT) and gives the dialog
// base units; the window of the template's class ("#32770" when none) is created
// hidden, with its client area at the template position (relative to the owner's
// client area unless DS_ABSALIGN); the dialog procedure is attached, the dialog gets
// WM_SETFONT, each control is created in template order and gets WM_SETFONT, then
// WM_INITDIALOG(first tab stop, param) — TRUE puts the focus on that control — and a
// WS_VISIBLE dialog is shown.
//
// A modal dialog disables its owner's top-level window, is shown, offered to the
// automation script registered for it, and runs its loop: each message goes through
// the message-filter hook (MSGF_DIALOGBOX; MSGF_MESSAGEBOX for message boxes), then
// IsDialogMessage, then TranslateMessage/DispatchMessage, so posted messages
// (WM_INITDIALOG, WM_COMMAND) reach the dialog as they come. EndDialog marks the
// result, re-enables the owner and hides the dialog; the loop then destroys it.
#include <algorithm>
#include <cstring>

#include "platform/win/automation.h"
#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_menu.h"
#include "platform/win/win_resource.h"

namespace win::dlg {

namespace {
// Allocated once and not freed, so it stays usable while static objects are destroyed. A map keeps
// its elements in place, so adding another dialog does not move a record that is in use.
std::map<HWND, DialogInfo>& Dialogs() {
  static auto* m = new std::map<HWND, DialogInfo>;
  return *m;
}
}  // namespace

// The pointer is good only until ForgetDialog erases the record at WM_NCDESTROY. Code that sends a
// message in between has to look the record up again, since a handler may destroy the dialog.
DialogInfo* GetDialogInfo(HWND hwnd) {
  auto& m = Dialogs();
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : &it->second;
}

void ForgetDialog(HWND hwnd) { Dialogs().erase(hwnd); }

void FontBaseUnits(HFONT font, int* cx, int* cy) {
  MeasureDc dc(font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc.get(), &tm);
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int width = dc.Width(kAlphabet, 52);
  // The alphabet's mean width, rounded; a font without widths falls back on its metric.
  int x = width > 0 ? (width / 26 + 1) / 2 : tm.tmAveCharWidth;
  *cx = x > 0 ? x : 8;
  *cy = tm.tmHeight > 0 ? tm.tmHeight : 16;
}

// On success the caller holds *block and must unlock and free it, but only after it has finished
// with the returned bytes.
static const BYTE* LockTemplate(HINSTANCE hInstance, LPCSTR name, size_t* size, HGLOBAL* block) {
  HRSRC res = FindResource(hInstance, name, RT_DIALOG);
  if (!res) return nullptr;
  *block = LoadResource(hInstance, res);
  if (!*block) return nullptr;
  *size = SizeofResource(hInstance, res);
  return static_cast<const BYTE*>(LockResource(*block));
}

// An integer name becomes text, for example 5 gives "#5", so that scripts and records can name
// such a dialog too.
static std::string ResourceNameText(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

// The template's own font (DS_SETFONT), made at the screen's resolution; 0 for the
// system font.
static HFONT TemplateFont(const DialogTemplate& t) {
  if (!(t.style & DS_SETFONT) || t.pointSize <= 0) return nullptr;
  // An information context is enough to ask for the resolution; 96 dots per inch stands in when
  // none can be made.
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) DeleteDC(screen);
  // The negative height asks for a character height rather than a cell height. At 96 dots per
  // inch, 8 points give MulDiv(8, 96, 72) = 11, passed as -11.
  return CreateFont(-MulDiv(t.pointSize, dpi, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                    t.faceName.c_str());
}

// Dialog units to pixels at base units bx, by (a template in pixels keeps its values).
struct DialogUnits {
  int bx, by;
  bool pixels;
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. With base units 8 by 16, a size of 100 by 50 units becomes 200 by 100 pixels.
  int X(int v) const { return pixels ? v : MulDiv(v, bx, 4); }
  int Y(int v) const { return pixels ? v : MulDiv(v, by, 8); }
  // Position and size are converted separately and then added, so items of equal size stay equal
  // wherever they stand. With bx 6, x = 1 and cx = 1 give a right edge of 2 + 2 = 4, while
  // converting the sum 2 would give 3.
  RECT Box(int x, int y, int cx, int cy) const {
    return {static_cast<SHORT>(X(x)), static_cast<SHORT>(Y(y)), static_cast<SHORT>(X(x) + X(cx)),
            static_cast<SHORT>(Y(y) + Y(cy))};
  }
};

// Answers null whenever the dialog is gone, because each message sent here can run application
// code that destroys it. Until the record is filled in, this function owns the font; afterwards
// WM_NCDESTROY frees it.
HWND CreateFromTemplate(HINSTANCE hInstance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param, const std::string& name, bool pixels) {
  HFONT font = TemplateFont(t);
  bool ownsFont = font != nullptr;
  int bx, by;
  FontBaseUnits(font, &bx, &by);
  const DialogUnits units{bx, by, pixels};
  auto px = [&](int v) { return units.X(v); };
  auto py = [&](int v) { return units.Y(v); };

  // Held back so that the window does not appear before its controls exist and WM_INITDIALOG has
  // run; t.style keeps the original bit for the test at the end.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;

  RECT rc{0, 0, static_cast<SHORT>(px(t.cx)), static_cast<SHORT>(py(t.cy))};
  HMENU menu = nullptr;
  if (t.hasMenu)
    menu = LoadMenu(hInstance, t.menuId ? MAKEINTRESOURCE(t.menuId) : t.menuName.c_str());
  // Turns the client size into a window rectangle whose left and top go negative by the frame's
  // thickness. With a left of -4 and a top of -24, a client position of 100, 100 puts the window
  // at 96, 76.
  AdjustWindowRectEx(&rc, style, menu != nullptr, exStyle);
  POINT pos{static_cast<SHORT>(px(t.x)), static_cast<SHORT>(py(t.y))};
  if (owner && !(t.style & DS_ABSALIGN) && !(style & WS_CHILD)) ClientToScreen(owner, &pos);
  int x = pos.x + rc.left, y = pos.y + rc.top;
  if (!(style & WS_CHILD)) {
    // A top-level dialog is kept on the screen.
    int cxw = rc.right - rc.left, cyw = rc.bottom - rc.top;
    // The inner min moves the dialog back from the far edge and the outer max then wins, so an
    // oversized dialog starts at 0. On a screen 640 wide, a 700 wide dialog gets min(x, -60),
    // raised to 0.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - cxw));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - cyw));
  }

  const char* cls = t.className.empty() ? "#32770" : t.className.c_str();
  HWND hwnd = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, x, y, rc.right - rc.left,
                             rc.bottom - rc.top, owner, menu, hInstance, nullptr);
  // There is no record yet, so nothing else would free the font.
  if (!hwnd) {
    if (ownsFont) DeleteObject(font);
    return nullptr;
  }
  // The record is made only once the window exists, so DefDlgProc finds no dialog procedure for
  // messages sent during creation and gives them the default treatment.
  DialogInfo& d = Dialogs()[hwnd];
  d.proc = proc;
  d.font = font;
  d.ownsFont = ownsFont;
  d.baseX = bx;
  d.baseY = by;
  d.resourceName = name;
  if (font) SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (!IsWindow(hwnd)) return nullptr;

  for (const ItemTemplate& it : t.items) {
    LPCSTR text = it.textIsId ? MAKEINTRESOURCE(it.textId) : it.text.c_str();
    // WS_CHILD is forced on and WS_POPUP off because only for a child window does the menu
    // argument carry the control id.
    HWND ctl = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.className.c_str(), text,
                              (it.style | WS_CHILD) & ~WS_POPUP, px(it.x), py(it.y), px(it.cx),
                              py(it.cy), hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)),
                              hInstance, nullptr);
    if (!ctl) {
      // A control that cannot be made (an unknown class) fails the whole dialog.
      DestroyWindow(hwnd);
      return nullptr;
    }
    if (font) SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (!IsWindow(hwnd)) return nullptr;
    // The low four bits mean a button type only for the BUTTON class; other classes use them for
    // other styles. With several default buttons the last one sets the id, and with none it stays
    // IDOK.
    if ((it.style & 0x0F) == BS_DEFPUSHBUTTON && it.className == "BUTTON") {
      if (DialogInfo* di = GetDialogInfo(hwnd)) di->defId = it.id;
    }
  }

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT focus = SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  // The 1 in lParam says that wParam is a window handle rather than a direction. Sending the
  // message instead of calling DialogSetFocus lets the dialog procedure see the change.
  if (focus && first && IsWindow(first)) SendMessage(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), 1);
  if (!IsWindow(hwnd)) return nullptr;
  DialogInfo* di = GetDialogInfo(hwnd);
  // A procedure that called EndDialog during WM_INITDIALOG has already finished the dialog, so it
  // is not shown.
  if ((t.style & WS_VISIBLE) && di && !di->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateFromBytes(HINSTANCE hInstance, const BYTE* bytes, size_t size, HWND owner,
                     DLGPROC proc, LPARAM param, const std::string& name) {
  DialogTemplate t;
  if (!ParseDialogTemplate(bytes, size, &t)) return nullptr;
  return CreateFromTemplate(hInstance, t, owner, proc, param, name, false);
}

// Lists the windows before disabling any, so handlers that run on the change cannot disturb the
// walk. Windows that were already disabled are left out, and EnableAgain therefore leaves them
// disabled.
void DisableTask(std::vector<HWND>* disabled, HWND except) {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != except && IsWindowEnabled(w)) disabled->push_back(w);
  for (HWND w : *disabled) EnableWindow(w, FALSE);
}

// A listed window may have been destroyed while the dialog ran, hence the check on each handle.
void EnableAgain(std::vector<HWND>* disabled) {
  for (HWND w : *disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  disabled->clear();
}

// Disables the other windows, shows the dialog, runs its script and then the loop, and finally
// undoes the disabling and destroys the dialog. The record is looked up again between these steps,
// since handlers and scripts may destroy the window.
int RunModal(HWND dlg, HWND owner, int filter, bool scripted) {
  DialogInfo* d = GetDialogInfo(dlg);
  if (!d) return -1;
  d->modal = true;
  // A system-modal dialog holds every other window of the task.
  std::vector<HWND> task;
  // Runs before the owner is handled. An owner disabled here fails the IsWindowEnabled test below,
  // so it is EnableAgain that restores it and not EndDialog.
  if (GetWindowLong(dlg, GWL_STYLE) & DS_SYSMODAL) DisableTask(&task, dlg);
  HWND disabled = nullptr;
  // An owner that was already disabled, say by an outer modal dialog, is not noted and so stays
  // disabled afterwards.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = owner;
    // The copy in the record lets EndDialog enable the owner before the loop has unwound.
    if ((d = GetDialogInfo(dlg))) d->disabledOwner = owner;
  }
  d = GetDialogInfo(dlg);
  if (d && !d->ended && IsWindow(dlg)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    // Focus set by WM_INITDIALOG is left alone; activation is requested only when the focus lies
    // outside the dialog.
    if (!GetFocus() || !IsChild(dlg, GetFocus())) {
      if (GetActiveWindow() != dlg) SetActiveWindow(dlg);
    }
  }
  if (scripted && IsWindow(dlg)) {
    char caption[256] = {};
    GetWindowText(dlg, caption, sizeof caption);
    d = GetDialogInfo(dlg);
    std::string name = d ? d->resourceName : std::string();
    RecordDialogOpened(dlg, name);
    if (auto script = win::automation::TakeDialogScript(name, caption)) {
      // Runs before the loop starts. If the script calls EndDialog, the record is marked as ended,
      // which is the condition loop.running tests.
      if (d && !d->ended) (*script)(dlg);
    }
  }
  int result = -1;
  win::detail::ModalLoop loop;
  loop.filter = filter;
  // Looks the record up by handle each time instead of keeping a pointer, so a dialog destroyed by
  // its own handler simply reads as no longer running.
  loop.running = [dlg] {
    DialogInfo* info = GetDialogInfo(dlg);
    return info && IsWindow(dlg) && !info->ended;
  };
  // Tells the owner that the dialog is waiting, with the filter code and the dialog's handle,
  // unless the DS_NOIDLEMSG style declines it.
  loop.idle = [owner, dlg, filter] {
    if (owner && !(GetWindowLong(dlg, GWL_STYLE) & DS_NOIDLEMSG))
      SendMessage(owner, WM_ENTERIDLE, static_cast<WPARAM>(filter), MAKELPARAM(HandleToWord(dlg), 0));
  };
  loop.handle = [dlg](MSG& m) {
    return IsDialogMessage(dlg, &m) ? win::detail::ModalStep::kTaken : win::detail::ModalStep::kDispatch;
  };
  win::detail::RunModalLoop(loop);
  // A dialog destroyed directly has no record left: the result stays -1 and no closing is
  // recorded. A record that was never marked as ended also gives -1.
  if ((d = GetDialogInfo(dlg))) {
    result = d->ended ? d->result : result;
    if (scripted) RecordDialogClosed(dlg, result);
  }
  d = GetDialogInfo(dlg);
  // EndDialog clears disabledOwner when it enables the owner itself, so the owner is not enabled a
  // second time here. This must come before DestroyWindow, so that the owner can take the
  // activation when the dialog goes.
  if (disabled && IsWindow(disabled) && (!d || d->disabledOwner)) EnableWindow(disabled, TRUE);
  EnableAgain(&task);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

// Climbs from a child window to its top-level parent, since disabling only a control would leave
// the rest of its window open to input. A null or stale handle means no owner.
static HWND ModalOwner(HWND owner) {
  if (!owner || !IsWindow(owner)) return nullptr;
  HWND top = owner;
  while ((GetWindowLong(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
  return top;
}

static int DialogBoxFrom(HINSTANCE hInstance, const BYTE* bytes, size_t size, HWND owner,
                         DLGPROC proc, LPARAM param, const std::string& name) {
  HWND top = ModalOwner(owner);
  HWND dlg = CreateFromBytes(hInstance, bytes, size, top, proc, param, name);
  if (!dlg) return -1;
  return RunModal(dlg, top, MSGF_DIALOGBOX, true);
}

// The default push button follows the focus: a push button that takes the focus shows
// as the default; leaving for another kind of control gives the look back to the
// dialog's default id.
static void UpdateDefaultButton(HWND dlg, HWND focus) {
  DialogInfo* d = GetDialogInfo(dlg);
  if (!d) return;
  // Without a focus the code is 0, which selects the button with the dialog's default id.
  LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, 0, 0) : 0;
  HWND want = nullptr;
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
    want = focus;
  else
    want = GetDlgItem(dlg, d->defId);
  // The old default look is removed before the new one is given, so that two buttons do not show
  // it together.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LRESULT cc = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if ((cc & DLGC_DEFPUSHBUTTON) && c != want) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  // Only a push button that is not yet the default reports DLGC_UNDEFPUSHBUTTON, so a button that
  // already has the look is not restyled or redrawn.
  if (want && IsWindow(want) && (SendMessage(want, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(want, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void DialogSetFocus(HWND dlg, HWND ctl) {
  if (!ctl || !IsWindow(ctl)) return;
  LRESULT code = SendMessage(ctl, WM_GETDLGCODE, 0, 0);
  // The packed range runs from 0 in the low word to 0xFFFF in the high word, which selects the
  // whole text.
  if (code & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SetFocus(ctl);
  if (IsWindow(dlg)) UpdateDefaultButton(dlg, ctl);
}

// Focus outside the dialog is not stored, so an earlier saved control remains the one to return
// to.
static void SaveFocus(HWND dlg) {
  HWND f = GetFocus();
  DialogInfo* d = GetDialogInfo(dlg);
  if (d && f && IsChild(dlg, f)) d->focusSaved = f;
}

static void RestoreFocus(HWND dlg) {
  DialogInfo* d = GetDialogInfo(dlg);
  if (!d) return;
  HWND f = d->focusSaved;
  // The saved control may have been destroyed or moved elsewhere since; the first tab stop then
  // takes its place.
  if (!f || !IsWindow(f) || !IsChild(dlg, f)) f = GetNextDlgTabItem(dlg, nullptr, FALSE);
  if (f) DialogSetFocus(dlg, f);
}

// For these messages the dialog procedure's return value is itself the answer, such as a brush or
// a comparison result. DefDlgProc passes it on and does not read DWL_MSGRESULT.
static bool ReturnsBoolDirectly(UINT msg) {
  switch (msg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
  }
  return false;
}

static LRESULT DefaultDialogMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogInfo* d = GetDialogInfo(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      if (!hdc) return 0;
      int kind = d && d->messageBox ? CTLCOLOR_MSGBOX : CTLCOLOR_DLG;
      // The dialog asks itself for the brush, which gives its own procedure the chance to choose
      // the background; a null answer falls back to the window colour.
      HBRUSH brush = reinterpret_cast<HBRUSH>(
          SendMessage(hwnd, WM_CTLCOLOR, wParam, MAKELPARAM(HandleToWord(hwnd), static_cast<WORD>(kind))));
      if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(hdc, &rc, brush);
      return 1;
    }
    case WM_SHOWWINDOW:
      if (!wParam) SaveFocus(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    // Does not go on to DefWindowProc, which would put the focus on the dialog window itself
    // rather than on the control just restored.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        SaveFocus(hwnd);
      } else {
        RestoreFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS: RestoreFocus(hwnd); return 0;
    // Closing acts as a click on Cancel, so the dialog procedure decides what happens. A disabled
    // Cancel button blocks it, while a dialog without one still gets the command, with a null
    // handle.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(cancel), BN_CLICKED));
      return 0;
    }
    // Frees only a font made from the template. After ForgetDialog the pointer d is dangling, so
    // nothing below may use it.
    case WM_NCDESTROY:
      if (d) {
        if (d->ownsFont && d->font) DeleteObject(d->font);
        ForgetDialog(hwnd);
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case DM_GETDEFID:
      if (d && d->defId) return MAKELRESULT(d->defId, DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      if (d) {
        d->defId = static_cast<WORD>(wParam);
        // Moves the default look at once, unless the focus is on a push button, which keeps the
        // look while it has the focus.
        UpdateDefaultButton(hwnd, GetFocus() && IsChild(hwnd, GetFocus()) ? GetFocus() : nullptr);
      }
      return TRUE;
    // A nonzero low word of lParam makes wParam the target's handle; otherwise a nonzero wParam
    // steps backwards and zero forwards. If the focus is outside the dialog, the search has no
    // starting control.
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND f = GetFocus();
        if (!f || !IsChild(hwnd, f)) f = nullptr;
        target = GetNextDlgTabItem(hwnd, f, wParam != 0);
      }
      if (target && IsChild(hwnd, target)) DialogSetFocus(hwnd, target);
      return 0;
    }
    case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    // Ignored by default, because the base units and the layout were computed from the font chosen
    // at creation.
    case WM_SETFONT: return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace win::dlg

using namespace win::dlg;

extern "C" {

// Offers each message to the dialog procedure first and uses the default treatment only when that
// answers FALSE.
LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogInfo* d = GetDialogInfo(hwnd);
  if (d && d->proc) {
    DLGPROC proc = d->proc;
    // The result slot takes four extra window bytes, and a class of the application's own may not
    // reserve them; the procedure's return value is then used instead.
    bool canResult = GetClassLong(hwnd, GCW_CBWNDEXTRA) >= 4;
    // Cleared so that a procedure which sets no result answers 0 and not the value left by an
    // earlier message.
    if (canResult) SetWindowLong(hwnd, DWL_MSGRESULT, 0);
    BOOL handled = proc(hwnd, msg, wParam, lParam);
    // The window's extra bytes are gone once it is destroyed, so the result slot cannot be read.
    if (!IsWindow(hwnd)) return handled;
    if (handled) {
      if (ReturnsBoolDirectly(msg)) return handled;
      return canResult ? GetWindowLong(hwnd, DWL_MSGRESULT) : handled;
    }
  }
  return DefaultDialogMessage(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
  if (!dialogTemplate) return nullptr;
  // An in-memory template carries no size; its items bound it.
  return CreateFromBytes(hInstance, static_cast<const BYTE*>(dialogTemplate), SIZE_MAX / 2, owner,
                         proc, param, {});
}

HWND CreateDialogIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                          DLGPROC proc) {
  return CreateDialogIndirectParam(hInstance, dialogTemplate, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc,
                       LPARAM param) {
  size_t size = 0;
  HGLOBAL block = nullptr;
  const BYTE* bytes = LockTemplate(hInstance, templateName, &size, &block);
  if (!bytes) return nullptr;
  HWND hwnd = CreateFromBytes(hInstance, bytes, size, owner, proc, param, ResourceNameText(templateName));
  // The resource can go now: parsing put the template into a DialogTemplate of its own, and the
  // controls have been created.
  UnlockResource(block);
  FreeResource(block);
  return hwnd;
}

HWND CreateDialog(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParam(hInstance, templateName, owner, proc, 0);
}

// Answers -1 when the template is missing or the dialog cannot be created, the same value RunModal
// gives for a dialog that went away without EndDialog.
int DialogBoxParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc,
                   LPARAM param) {
  size_t size = 0;
  HGLOBAL block = nullptr;
  const BYTE* bytes = LockTemplate(hInstance, templateName, &size, &block);
  if (!bytes) return -1;
  // The template is copied so that the resource is free while the dialog runs.
  std::vector<BYTE> copy(bytes, bytes + size);
  UnlockResource(block);
  FreeResource(block);
  return DialogBoxFrom(hInstance, copy.data(), copy.size(), owner, proc, param,
                       ResourceNameText(templateName));
}

int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(hInstance, templateName, owner, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE hInstance, HGLOBAL dialogTemplate, HWND owner, DLGPROC proc,
                           LPARAM param) {
  if (!dialogTemplate) return -1;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dialogTemplate));
  if (!bytes) return -1;
  // Copied so that the caller's block is not kept locked for as long as the dialog runs.
  std::vector<BYTE> copy(bytes, bytes + GlobalSize(dialogTemplate));
  GlobalUnlock(dialogTemplate);
  return DialogBoxFrom(hInstance, copy.data(), copy.size(), owner, proc, param, {});
}

int DialogBoxIndirect(HINSTANCE hInstance, HGLOBAL dialogTemplate, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(hInstance, dialogTemplate, owner, proc, 0);
}

// Does not destroy the window, so a dialog procedure may call it and carry on. A modeless dialog
// is only marked: it is neither hidden nor destroyed here.
void EndDialog(HWND hwnd, int result) {
  DialogInfo* d = GetDialogInfo(hwnd);
  if (!d) return;
  d->ended = true;
  d->result = result;
  if (d->modal) {
    // The owner is enabled before the dialog is hidden, because a disabled window could not take
    // over the activation. Clearing the field tells RunModal that this has been done.
    HWND owner = d->disabledOwner;
    d->disabledOwner = nullptr;
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    ShowWindow(hwnd, SW_HIDE);
  }
  // Wakes a loop that is waiting for input, so that it notices the ended mark without needing
  // another event.
  PostMessage(hwnd, WM_NULL, 0, 0);
}

void MapDialogRect(HWND dialog, RECT* rect) {
  DialogInfo* d = GetDialogInfo(dialog);
  if (!rect) return;
  int bx, by;
  // A window without a dialog record is measured with the system font instead of being refused.
  if (d) {
    bx = d->baseX, by = d->baseY;
  } else {
    FontBaseUnits(nullptr, &bx, &by);
  }
  // With base units 8 by 16, the edges 4, 8, 40, 80 become 8, 16, 80, 160.
  rect->left = static_cast<SHORT>(MulDiv(rect->left, bx, 4));
  rect->right = static_cast<SHORT>(MulDiv(rect->right, bx, 4));
  rect->top = static_cast<SHORT>(MulDiv(rect->top, by, 8));
  rect->bottom = static_cast<SHORT>(MulDiv(rect->bottom, by, 8));
}

DWORD GetDialogBaseUnits() {
  int bx, by;
  FontBaseUnits(nullptr, &bx, &by);
  // The width is in the low word and the height in the high word, so 8 by 16 gives 0x00100008.
  return static_cast<DWORD>(MAKELONG(bx, by));
}

}  // extern "C"

namespace win {

// The layout owns its font, so the handle must not be used after the layout is gone.
DialogLayout::~DialogLayout() {
  if (font) DeleteObject(font);
}

// Computes the layout with the same font and unit conversion as a real dialog, without creating
// windows. A template that fails to parse leaves *out as it was; on success, a layout used before
// has its font and items replaced.
bool LayOutDialogTemplate(const void* dialogTemplate, size_t size, DialogLayout* out) {
  DialogTemplate t;
  if (!out || !ParseDialogTemplate(static_cast<const BYTE*>(dialogTemplate), size, &t)) return false;
  if (out->font) DeleteObject(out->font);
  out->font = TemplateFont(t);
  FontBaseUnits(out->font, &out->baseX, &out->baseY);
  const DialogUnits units{out->baseX, out->baseY, false};
  // The client rectangle starts at 0, 0, leaving out the template's own position, and item boxes
  // are relative to it.
  out->client = units.Box(0, 0, t.cx, t.cy);
  out->caption = t.caption;
  out->items.clear();
  for (const ItemTemplate& it : t.items)
    out->items.push_back({it.className, it.textIsId ? std::string() : it.text, it.style, it.id,
                          units.Box(it.x, it.y, it.cx, it.cy)});
  return true;
}

}  // namespace win
