// Table windows' notifications passed on by the form, and cell edits in table columns.
//
// In run mode a table column is a field of the form whose value is the current row's
// cell: the user beginning a cell edit (or a cell changed by pasting) is the column's
// first change (the modified flag set, user event 3 once), a finished cell edit is the
// column's focus loss (the validation hook with the cell's row; accepted gives user
// event 5). Every notification
// also reaches the form as user event 2 (wParam the table's control id, lParam packed
// as WM_COMMAND packs it). Design mode passes nothing on: the form handles columns being
// sized or moved itself.
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/fed_window_data.h"

namespace fed {
namespace {

// The column window of the table's current cell, when the editor knows it as a column.
HWND CurrentColumn(HWND table) {
  TblCellPosition cell{};
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&cell));
  HWND column = WordToHandle<HWND>(cell.columnWindow);
  WindowData* d = Data(column, false);
  return d && d->editorWindow && d->kind == JFED_KIND_COLUMN ? column : nullptr;
}

}  // namespace

// JFEDVALIDATEUSEREDIT for a focus inside a run-mode table window: its current row.
bool ValidateTableFocus(HWND focus, BOOL* answer) {
  for (HWND w = focus; w; w = GetParent(w)) {
    WindowData* d = Data(w, false);
    if (!d || !d->editorWindow || d->kind != JFED_KIND_TABLE) continue;
    if (!d->runMode) return false;
    *answer = CallValidateTableRow(w, static_cast<LONG>(SendMessage(w, TBLM_GETCURROW, 0, 0)));
    return true;
  }
  return false;
}

}  // namespace fed

extern "C" {

BOOL JFEDPASSTABLENOTIFICATION(HWND table, WORD code, LPARAM argument) {
  fed::WindowData* d = fed::Data(table, false);
  if (!d || !d->editorWindow || d->kind != JFED_KIND_TABLE) return FALSE;
  if (!d->runMode) return TRUE;
  LONG row = static_cast<LONG>(argument);
  if (code == TBLN_BEGINEDIT || code == TBLN_CELLEDITED) {
    // A pasted cell changes without an edit begun: it is the user's change all the same.
    HWND column = fed::CurrentColumn(table);
    fed::WindowData* c = fed::Data(column, false);
    if (c && !c->modified) {
      c->modified = true;
      fed::CallUserEvent(column, JFED_EVENT_EDITBEGUN, 0, 0);
    }
    c = fed::Data(column, false);
    if (code == TBLN_CELLEDITED && c && !c->validating) {
      c->validating = true;
      BOOL accepted = fed::CallValidateUserEdit(column, 0, row);
      if ((c = fed::Data(column, false))) c->validating = false;
      if (accepted && IsWindow(column)) fed::CallUserEvent(column, JFED_EVENT_FOCUSLOST, 0, 0);
    }
  }
  if (IsWindow(table))
    fed::CallUserEvent(table, JFED_EVENT_TABLENOTIFY, static_cast<WPARAM>(GetWindowWord(table, GWW_ID)),
                       MAKELONG(HandleToWord(table), code));
  return TRUE;
}

}  // extern "C"
