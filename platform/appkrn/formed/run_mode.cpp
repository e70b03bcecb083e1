// Run mode of the editor's field windows: focus changes with validation, the first
// user change of a field, the modified flag, and the edit commands on the focus.
//
// Tab and Shift+Tab in a field go to the next or previous tab stop of the form.
// A field's life in run mode: focus gained (user event 6) -> first user change (event 3,
// the modified flag set) -> focus lost: the validation hook is asked; accepted gives
// user event 5, refused gives nothing (the hook has put the focus back). The modified
// flag stays until the form clears it (JFEDSETWINDOWMODIFIEDFLAG).
#include <algorithm>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"

namespace fed {

bool ValidateTableFocus(HWND focus, BOOL* answer);

namespace {

bool IsField(const WindowData* d) {
  if (!d || !d->editorWindow) return false;
  switch (d->kind) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE:
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX:
    case JFED_KIND_LIST:
    case JFED_KIND_COMBO:
      return true;
  }
  return false;
}

bool IsEditKind(WORD kind) { return kind == JFED_KIND_FIELD || kind == JFED_KIND_MULTILINE; }

// The field window that holds a window (a combo box's edit is the combo's).
HWND FieldOf(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (IsField(Data(w, false))) return w;
  return nullptr;
}

// The edit control that edit commands act on: an editor edit field or a combo box's
// edit, when it has the focus.
HWND FocusEdit() {
  HWND focus = GetFocus();
  HWND field = FieldOf(focus);
  if (!field) return nullptr;
  WindowData* d = Data(field, false);
  if (IsEditKind(d->kind)) return field;
  if (d->kind == JFED_KIND_COMBO && focus != field) return focus;
  return nullptr;
}

void MarkModifiedByUser(HWND field) {
  WindowData* d = Data(field, false);
  if (!d || d->modified) return;
  d->modified = true;
  CallUserEvent(field, JFED_EVENT_EDITBEGUN, 0, 0);
}

}  // namespace

// A notification from a child to the form window in run mode.
void RunModeChildNotify(HWND child, WORD code) {
  WindowData* d = Data(child, false);
  if (!IsField(d) || !d->runMode) return;
  bool byUser = false;
  switch (d->kind) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE:
      // Only the user's edits leave the control's own modified flag set.
      byUser = code == EN_CHANGE && SendMessage(child, EM_GETMODIFY, 0, 0) != 0;
      break;
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX:
      byUser = code == BN_CLICKED;
      break;
    case JFED_KIND_LIST:
      byUser = code == LBN_SELCHANGE;
      break;
    case JFED_KIND_COMBO:
      byUser = code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
      break;
  }
  if (byUser) MarkModifiedByUser(child);
}

// Focus messages of a field in run mode, after the control had them.
// Tab in a field of a run-mode form moves the focus to the next tab stop among the form's
// children in their order (Shift+Tab to the one before), round the end; true when taken.
bool RunModeKey(HWND window, UINT msg, WPARAM wParam) {
  if ((msg != WM_KEYDOWN && msg != WM_CHAR) || (msg == WM_KEYDOWN ? wParam != VK_TAB : wParam != '\t')) return false;
  if (!IsField(Data(window, false))) return false;
  if (msg == WM_CHAR) return true;  // the key's character is no text
  HWND form = GetParent(window);
  if (!form) return false;
  std::vector<HWND> stops;
  for (HWND w = GetWindow(form, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    LONG style = GetWindowLong(w, GWL_STYLE);
    if (w == window || ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED) && JFEDISFEDWINDOW(w)))
      stops.push_back(w);
  }
  size_t at = static_cast<size_t>(std::find(stops.begin(), stops.end(), window) - stops.begin());
  if (stops.size() < 2 || at == stops.size()) return true;
  bool back = GetKeyState(VK_SHIFT) < 0;
  SetFocus(stops[(at + (back ? stops.size() - 1 : 1)) % stops.size()]);
  return true;
}

void RunModeFocus(HWND window, UINT msg, WPARAM wParam) {
  WindowData* d = Data(window, false);
  if (!IsField(d) || !d->runMode) return;
  if (msg == WM_SETFOCUS) {
    CallUserEvent(window, JFED_EVENT_FOCUSGAINED, 0, 0);
    return;
  }
  // The focus moving inside the field (to a combo box's edit) is no loss.
  HWND to = reinterpret_cast<HWND>(wParam);
  if (to && FieldOf(to) == window) return;
  if (d->validating) return;
  d->validating = true;
  BOOL accepted = CallValidateUserEdit(window, 0, 0);
  if ((d = Data(window, false))) d->validating = false;
  if (accepted && IsWindow(window)) CallUserEvent(window, JFED_EVENT_FOCUSLOST, 0, 0);
}

}  // namespace fed

extern "C" {

BOOL JFEDVALIDATEUSEREDIT(HWND focus) {
  HWND field = fed::FieldOf(focus);
  BOOL tableAnswer = TRUE;
  if (!field) return fed::ValidateTableFocus(focus, &tableAnswer) ? tableAnswer : TRUE;
  fed::WindowData* d = fed::Data(field, false);
  if (!d->runMode) return TRUE;
  return fed::CallValidateUserEdit(field, 0, 0);
}

BOOL JFEDISWINDOWMODIFIED(HWND window) {
  fed::WindowData* d = fed::Data(window, false);
  return d && d->editorWindow && d->modified ? TRUE : FALSE;
}

BOOL JFEDSETWINDOWMODIFIEDFLAG(HWND window, BOOL flag, WORD) {
  fed::WindowData* d = fed::Data(window, false);
  if (!d || !d->editorWindow) return FALSE;
  d->modified = flag != 0;
  if (fed::IsEditKind(d->kind)) SendMessage(window, EM_SETMODIFY, flag ? 1 : 0, 0);
  return TRUE;
}

HWND JFEDGETFIRSTTAB(HWND window) {
  for (HWND w = GetWindow(window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    LONG style = GetWindowLong(w, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED) && JFEDISFEDWINDOW(w)) return w;
  }
  return nullptr;
}

BOOL JFEDEDITCANDOCOMMAND(WORD command) {
  HWND edit = fed::FocusEdit();
  if (!edit) return FALSE;
  bool readOnly = (GetWindowLong(edit, GWL_STYLE) & ES_READONLY) != 0;
  DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
  bool selection = LOWORD(sel) != HIWORD(sel);
  switch (command) {
    case JFED_EDIT_CUT:
    case JFED_EDIT_CLEAR:
      return selection && !readOnly;
    case JFED_EDIT_COPY:
      return selection;
    case JFED_EDIT_PASTE:
      return !readOnly && IsClipboardFormatAvailable(CF_TEXT);
    case JFED_EDIT_UNDO:
      return !readOnly && SendMessage(edit, EM_CANUNDO, 0, 0) != 0;
  }
  return FALSE;
}

BOOL JFEDEDITDOCOMMAND(WORD command) {
  if (!JFEDEDITCANDOCOMMAND(command)) return FALSE;
  HWND edit = fed::FocusEdit();
  UINT msg = command == JFED_EDIT_CUT     ? WM_CUT
             : command == JFED_EDIT_COPY  ? WM_COPY
             : command == JFED_EDIT_PASTE ? WM_PASTE
             : command == JFED_EDIT_CLEAR ? WM_CLEAR
                                          : EM_UNDO;
  SendMessage(edit, msg, 0, 0);
  return TRUE;
}

}  // extern "C"
