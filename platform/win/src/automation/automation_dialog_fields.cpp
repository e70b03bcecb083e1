// Automation of dialogs: setting fields as a user would and the record of the modal
// dialogs shown.
#include <algorithm>
#include <map>

#include "platform/win/automation_dialog.h"
#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/win_kernel.h"

namespace win::automation {

namespace {
// The vector is created on first use and never deleted, so the records can still be read while
// other static objects are being destroyed.
std::vector<ShownDialog>& Shown() {
  static auto* v = new std::vector<ShownDialog>;
  return *v;
}
// Dialogs on screen, by window, to the index of their record.
std::map<HWND, size_t>& Open() {
  // The value is an index, not a pointer, because a dialog opened on top of another pushes into
  // Shown() and may move the records in memory.
  static auto* m = new std::map<HWND, size_t>;
  return *m;
}

// The buffer has one byte more than the reported length for the terminator, and is then cut to
// what was really copied: for "OK" the length is 2, the buffer 3 and the result 2.
std::string WindowText(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  int got = GetWindowText(h, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

// Drops each '&' that marks an access key and keeps the character after it, so "&Save" gives
// "Save" and "A && B" gives "A & B". A lone '&' at the very end has nothing to mark and stays.
std::string WithoutPrefix(std::string s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

bool IsList(HWND c) { return win::dlg::IsListBoxWindow(c); }
bool IsCombo(HWND c) { return win::dlg::IsComboBoxWindow(c); }

// A negative length is the control's error answer for a row it does not have, and gives an empty
// text. The spare bytes leave room for the terminator the control writes, and the last resize cuts
// them off again.
std::string RowText(HWND c, int i, bool combo) {
  LRESULT n = SendMessage(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 8, '\0');
  SendMessage(c, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::min(s.size(), static_cast<size_t>(n)));
  return s;
}
}  // namespace

// True says that the control exists, not that it took the text. The copy is needed because a
// string_view need not end in a null, which SetWindowText relies on.
bool SetFieldText(HWND dialog, int id, std::string_view text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return false;
  std::string t(text);
  SetWindowText(c, t.c_str());
  return true;
}

std::string FieldText(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? WindowText(c) : std::string();
}

bool SetCheck(HWND dialog, int id, int state) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !win::dlg::IsButtonWindow(c)) return false;
  // The low four bits of a button's style hold its kind, which is a number and not a set of flags,
  // so it is compared whole.
  DWORD kind = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE)) & 0x0F;
  bool automatic = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE || kind == BS_AUTORADIOBUTTON;
  if (automatic) {
    // The state is read again before each click, so a change made by the program's own handler
    // counts. A 3-state box goes 0, 1, 2, 0, so from 1 to 0 takes two clicks. A state that clicks
    // cannot reach, such as 0 for a checked automatic radio button, ends in false.
    for (int tries = 0; tries < 3 && SendMessage(c, BM_GETCHECK, 0, 0) != state; ++tries) win::dlg::ButtonClick(c);
    return SendMessage(c, BM_GETCHECK, 0, 0) == state;
  }
  // A manual box changes when its owner answers the click.
  if (SendMessage(c, BM_GETCHECK, 0, 0) != state) win::dlg::ButtonClick(c);
  // Here true does not promise the new state, since the owner may leave the box as it was; a
  // caller that must know reads BM_GETCHECK afterwards.
  return true;
}

bool PickRowIndex(HWND dialog, int id, int index) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return false;
  if (IsCombo(c)) {
    // An index of -1 has to be refused here, because CB_SETCURSEL would take it as a request to
    // clear the selection. An empty combo refuses every index.
    if (index < 0 || index >= SendMessage(c, CB_GETCOUNT, 0, 0)) return false;
    SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Setting the selection by message does not notify the parent, so the notification a click
    // would cause is sent by hand, with the control's handle and the code packed into lParam.
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(HandleToWord(c), CBN_SELCHANGE));
    return true;
  }
  if (!IsList(c)) return false;
  if (index < 0 || index >= SendMessage(c, LB_GETCOUNT, 0, 0)) return false;
  DWORD style = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
  // LB_SETCURSEL works on single-selection lists only. In a multiple-selection list LB_SETSEL adds
  // the row and leaves the rows already selected as they are.
  if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
    SendMessage(c, LB_SETSEL, TRUE, MAKELPARAM(index, 0));
  else
    SendMessage(c, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // A list without LBS_NOTIFY does not report selections to its parent, so sending one would show
  // the dialog something a real click never does.
  if (style & LBS_NOTIFY)
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(HandleToWord(c), LBN_SELCHANGE));
  return true;
}

// Created on first call, so a handler can be registered from a static initialiser in any source
// file, whatever order those run in.
std::map<std::string, PickHandler>& PickHandlers() {
  static auto* m = new std::map<std::string, PickHandler>;
  return *m;
}

// A second handler for the same class name replaces the first.
void RegisterPickHandler(const char* className, PickHandler handler) { PickHandlers()[className] = handler; }

bool PickRow(HWND dialog, int id, std::string_view text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return false;
  if (!IsCombo(c) && !IsList(c)) {
    // For a control that is neither list nor combo, the first handler whose class fits decides
    // alone; its false is the final answer.
    for (const auto& [name, handler] : PickHandlers())
      if (win::dlg::ClassIs(c, name.c_str())) return handler(c, text);
    return false;
  }
  std::string t(text);
  // Starting at -1 searches from the first row, and the exact search ignores case. Among rows with
  // equal text the first one is picked.
  LRESULT i = SendMessage(c, IsCombo(c) ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(t.c_str()));
  if (i < 0) return false;
  return PickRowIndex(dialog, id, static_cast<int>(i));
}

// A control of class BUTTON gets a real click; another control with that id only has its
// WM_COMMAND sent to the dialog. A disabled control is refused before either.
bool PressButton(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (c && !IsWindowEnabled(c)) return false;
  if (c && win::dlg::ClassIs(c, "BUTTON")) {
    win::dlg::ButtonClick(c);
    return true;
  }
  // IDOK and IDCANCEL go through without a control, as Enter and Esc can send them in a dialog
  // that has no such button; the handle in lParam is then 0.
  if (!c && id != IDOK && id != IDCANCEL) return false;
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(HandleToWord(c), BN_CLICKED));
  return true;
}

bool PressButtonText(HWND dialog, std::string_view text) {
  std::string want(text);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!win::dlg::ClassIs(c, "BUTTON")) continue;
    // Both sides lose their '&', so "&Yes" and "Yes" each find the button "&Yes". The first match
    // among the dialog's direct children is pressed through its id, so a disabled one gives false
    // and no later button is tried.
    if (lstrcmpi(WithoutPrefix(WindowText(c)).c_str(), WithoutPrefix(want).c_str()) == 0)
      return PressButton(dialog, GetDlgCtrlID(c));
  }
  return false;
}

bool ClickControl(HWND dialog, int id, int x, int y) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !IsWindowEnabled(c) || !IsWindowVisible(c)) return false;
  RECT r;
  GetClientRect(c, &r);
  // Right and bottom lie outside the area: in a control 80 wide, x may be 0 to 79.
  if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return false;
  // A point the dialog's edge cuts off is out of the user's reach.
  POINT at{static_cast<SHORT>(x), static_cast<SHORT>(y)};
  ClientToScreen(c, &at);
  ScreenToClient(dialog, &at);
  RECT inside;
  GetClientRect(dialog, &inside);
  if (!PtInRect(&inside, at)) return false;
  ClickWindow(c, x, y);
  // ClickWindow only queues the events. Running the queue here lets the caller see the effect on
  // return, which may include the dialog having closed.
  RunUntilIdle();
  return true;
}

bool DialogEnded(HWND dialog) {
  // The window is tested first, so a destroyed dialog counts as ended without its data being
  // looked up.
  const win::dlg::DialogInfo* d = IsWindow(dialog) ? win::dlg::GetDialogInfo(dialog) : nullptr;
  return !d || d->ended;
}

std::vector<ControlState> DescribeControls(HWND dialog) {
  std::vector<ControlState> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ControlState s;
    s.id = static_cast<WORD>(GetDlgCtrlID(c));
    char cls[64];
    GetClassName(c, cls, sizeof cls);
    s.className = cls;
    s.text = WindowText(c);
    s.enabled = IsWindowEnabled(c) != 0;
    s.visible = IsWindowVisible(c) != 0;
    if (win::dlg::ClassIs(c, "BUTTON")) s.check = static_cast<int>(SendMessage(c, BM_GETCHECK, 0, 0));
    bool combo = IsCombo(c);
    if (combo || IsList(c)) {
      DWORD style = static_cast<DWORD>(GetWindowLong(c, GWL_STYLE));
      // An owner-drawn list without LBS_HASSTRINGS keeps a program value per row instead of text,
      // so there is no string to fetch. Such rows are recorded as empty texts, which keeps the row
      // count right.
      bool strings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
      // Combo styles have bits of their own, so the answer worked out from the list bits is
      // replaced.
      if (combo) strings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
      int n = static_cast<int>(SendMessage(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) s.rows.push_back(strings ? RowText(c, i, combo) : std::string());
      s.selected = static_cast<int>(SendMessage(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// This is the live record: later dialogs add to it and ClearDialogs empties it, so copy what must
// outlast them.
const std::vector<ShownDialog>& DialogsShown() { return Shown(); }
// Both go together, since an index left in Open() would point at a wrong record once new dialogs
// are added.
void ClearDialogs() {
  Shown().clear();
  Open().clear();
}

}  // namespace win::automation

namespace win::dlg {

void RecordDialogOpened(HWND dialog, const std::string& name) {
  using namespace win::automation;
  ShownDialog d;
  d.name = name;
  d.caption = WindowText(dialog);
  d.opened = DescribeControls(dialog);
  Shown().push_back(std::move(d));
  // Assigning by window also overwrites a leftover entry when a handle value is used again.
  Open()[dialog] = Shown().size() - 1;
}

// Must run while the dialog's controls still exist, because their closing state is read from the
// windows. A dialog that was open when ClearDialogs ran is not found and leaves no record.
void RecordDialogClosed(HWND dialog, int result) {
  using namespace win::automation;
  auto it = Open().find(dialog);
  if (it == Open().end()) return;
  if (it->second < Shown().size()) {
    ShownDialog& d = Shown()[it->second];
    d.closed = DescribeControls(dialog);
    d.result = result;
    d.ended = true;
  }
  Open().erase(it);
}

}  // namespace win::dlg
