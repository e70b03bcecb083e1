// The error position dialog "ErrPos": the statement the database refused in a read-only
// edit, the database's message above it and the word at the error selected.
#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/dbapi/dbapi.h"
#include "platform/win/exports.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/show_query_dialog.h"

namespace {

// The end of the word that starts at `position`: the first blank, comma or ")" after it.
int WordEnd(const std::string& text, int position) {
  // The result is one past the word's last byte, as EM_SETSEL expects: in "SELECT nme, x" position
  // 7 gives 10, selecting "nme". A position already on a delimiter gives an empty selection.
  int end = position;
  int n = static_cast<int>(text.size());
  while (end < n && text[end] != ' ' && text[end] != ',' && text[end] != ')')
    end += IsDBCSLeadByte(static_cast<BYTE>(text[end])) && end + 1 < n ? 2 : 1;
  return end;
}

// The low word of the parameter is the statement's global block, the high word the cursor. The
// block is only read here, not freed; if it is null or cannot be locked, the dialog opens without
// text and message.
void InitDialog(HWND dialog, LPARAM parameter) {
  MessageBeep(0);
  HGLOBAL textBlock = WordToHandle<HGLOBAL>(LOWORD(parameter));
  auto cursor = static_cast<DBCURSOR>(HIWORD(parameter));
  HWND edit = GetDlgItem(dialog, IDC_ERRPOS_TEXT);
  if (const char* p = textBlock ? static_cast<const char*>(GlobalLock(textBlock)) : nullptr) {
    std::string statement = p;
    GlobalUnlock(textBlock);
    SetWindowText(edit, statement.c_str());
    // Position starts at -1 so that the range check below selects nothing unless an error position
    // is supplied.
    int code = 0, position = -1;
    DBSERROR(dialog, cursor, &code);
    DBSERRORPOS(dialog, cursor, &position);
    char message[DBAPI_ERRORTEXT_SIZE + 1] = {};
    DbapiGetErrorText(code, message);
    SetDlgItemText(dialog, IDC_ERRPOS_MESSAGE, message);
    if (position >= 0 && position < static_cast<int>(statement.size())) {
      SetFocus(edit);
      // Posted rather than sent, so the selection is made only once messages are dispatched again,
      // after this initialisation.
      PostMessage(edit, EM_SETSEL, 0, MAKELPARAM(position, WordEnd(statement, position)));
    }
  }
  QrySubclassSqlEdit(edit);
  DGTLCENTERDIALOG(dialog);
}

// Both buttons leave through here, so the edit's subclassing from InitDialog is undone while the
// control still exists.
void End(HWND dialog, int result) {
  QryRestoreSqlEdit(GetDlgItem(dialog, IDC_ERRPOS_TEXT));
  EndDialog(dialog, result);
}

}  // namespace

extern "C" {

BOOL CALLBACK DLGERRORPOS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog, lParam);
      // FALSE keeps the focus InitDialog may have set; TRUE would let Windows move it to the
      // default control.
      return FALSE;
    case WM_COMMAND:
      if (wParam == IDOK) End(dialog, 1);
      if (wParam == IDCANCEL) End(dialog, 0);
      return TRUE;
    case KDM_HELP:
      return TRUE;
  }
  return FALSE;
}

int QryShowErrorPosition(HWND window, LPARAM statementAndCursor) {
  HWND owner = window ? window : GetFocus();
  int result = static_cast<int>(DialogBoxParam(QryResources(), "ErrPos", owner, DLGERRORPOS, statementAndCursor));
  if (result == -1) QryMessage(owner, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
  if (owner) UpdateWindow(owner);
  return result;
}

}  // extern "C"
