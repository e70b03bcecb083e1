// The SQL aid window: a modeless dialog below the editor that lists the tables of the
// document's database and the columns of the selected one; a double click pastes the
// name into the SQL text at the caret. One per document, created on its first showing,
// shown and hidden with the aid command and the document's activation, destroyed with
// the document.
#include <cstring>
#include <string>

#include "common/list_text.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

// Ties a modeless dialog to one document through a window word that holds the document's local
// handle. SqlShowAid passes that handle in WM_INITDIALOG, at creation and again at a later
// showing, and the dialog procedure stores it, places the window and fills the lists. Later
// commands find the document through the same word: a table selection reloads the columns through
// the document's statement cursor, and a double click in either list replaces the editor's
// selection with the name.
constexpr UINT kFocusDocument = WM_USER + 1;  // 1025
constexpr DWORD kHelpContext = 20480;

// Gives null until WM_INITDIALOG has stored the handle, so callers test the result before using
// it.
SqlDocument* DocumentOfAid(HWND dialog) {
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(dialog, SQL_AID_WW_RECORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);
  return static_cast<SqlDocument*>(p);
}

std::string SelectedText(HWND list) {
  return ListItemText(list, static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)));
}

void Place(HWND dialog, SqlDocument* doc) {
  HWND editor = SqlEditorOf(doc->window);
  RECT editorRect, client, frame;
  GetClientRect(editor, &editorRect);
  POINT bottomRight = {editorRect.right, editorRect.bottom};
  ClientToScreen(editor, &bottomRight);
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &frame);
  // Lines up the right edges by client width: an editor ending at screen x 800 and a client area
  // 300 wide give a left edge of 500.
  SetWindowPos(dialog, nullptr, bottomRight.x - client.right, bottomRight.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void Fill(HWND dialog, SqlDocument* doc) {
  char caption[200];
  SqlLoadString(IDS_SQL_AIDTITLEPREFIX, caption, sizeof caption);
  // The limit is the room left after the prefix: 20 characters of prefix leave 180 bytes,
  // terminator included, and a longer database name is cut.
  lstrcpyn(caption + std::strlen(caption), doc->database, static_cast<int>(sizeof caption - std::strlen(caption)));
  SetWindowText(dialog, caption);
  ShowWindow(dialog, SW_SHOWNORMAL);
  HWND tables = GetDlgItem(dialog, IDC_SQLAID_TABLES);
  SendMessage(tables, LB_RESETCONTENT, 0, 0);
  SendMessage(GetDlgItem(dialog, IDC_SQLAID_COLUMNS), LB_RESETCONTENT, 0, 0);
  LISTLISTTABLESTYPE(tables, doc->statementCursor, doc->user, LISTTABLES_ALL, FALSE);
  SendMessage(tables, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL raises no LBN_SELCHANGE, so the notification is sent by hand to load the first
  // table's columns.
  SendMessage(dialog, WM_COMMAND, IDC_SQLAID_TABLES, MAKELPARAM(HandleToWord(tables), LBN_SELCHANGE));
  // Posted rather than sent, so that the focus moves only after the dialog's initialisation has
  // finished.
  PostMessage(dialog, kFocusDocument, 0, 0);
}

}  // namespace

void SqlShowAid(HWND window, SqlDocument* doc, BOOL show) {
  if (show && !doc->aidWindow) {
    CtrlInit(31, -1);
    doc->aidWindow = CreateDialogParam(sqlModule.instance, "SQLAID", window,
                                       win::ProcAs<DLGPROC>(sqlModule.procs[SQLPROC_AIDDLG]),
                                       static_cast<LPARAM>(HandleToWord(LocalHandle(doc))));
  } else if (show && doc->aidWindow && !IsWindowVisible(doc->aidWindow)) {
    // Repeating WM_INITDIALOG places the hidden window again and reloads both lists; Fill is what
    // makes it visible. A window already visible is left alone.
    PostMessage(doc->aidWindow, WM_INITDIALOG, 0, static_cast<LPARAM>(HandleToWord(LocalHandle(doc))));
  } else if (!show && doc->aidWindow) {
    ShowWindow(doc->aidWindow, SW_HIDE);
  }
  doc->aidShown = show ? 1 : 0;
  if (doc->aidWindow) DGTLSETDOCMODELESS(doc->aidWindow, sqlModule.typeIndex);
}

extern "C" BOOL CALLBACK SQLAIDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must come first, since DocumentOfAid reads this word.
      SetWindowWord(dialog, SQL_AID_WW_RECORD, static_cast<WORD>(lParam));
      SqlDocument* doc = DocumentOfAid(dialog);
      if (!doc) return TRUE;
      Place(dialog, doc);
      Fill(dialog, doc);
      return TRUE;
    }
    case WM_COMMAND: {
      SqlDocument* doc = DocumentOfAid(dialog);
      // The control id is in wParam and the notification code in the high word of lParam, the
      // packing Fill uses for its own message.
      WORD id = static_cast<WORD>(wParam), code = HIWORD(lParam);
      if (!doc || (id != IDC_SQLAID_TABLES && id != IDC_SQLAID_COLUMNS)) return FALSE;
      HWND list = GetDlgItem(dialog, id);
      if (id == IDC_SQLAID_TABLES && code == LBN_SELCHANGE) {
        std::string table = SelectedText(list);
        HWND columns = GetDlgItem(dialog, IDC_SQLAID_COLUMNS);
        SendMessage(columns, LB_RESETCONTENT, 0, 0);
        if (!table.empty()) LISTLISTCOLUMNS(columns, doc->statementCursor, table.c_str(), doc->user, FALSE, 0, 0);
        return TRUE;
      }
      if (code == LBN_DBLCLK) {
        std::string name = SelectedText(list);
        if (!name.empty())
          SendMessage(SqlEditorOf(doc->window), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SetFocus(GetParent(sqlModule.mdiClient));
        return TRUE;
      }
      return FALSE;
    }
    case kFocusDocument:
      if (SqlDocument* doc = DocumentOfAid(dialog)) SetFocus(doc->window);
      return TRUE;
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed, so both lists can still be
      // found here.
      LISTFREEDLGPROPS(GetDlgItem(dialog, IDC_SQLAID_TABLES), 0);
      LISTFREEDLGPROPS(GetDlgItem(dialog, IDC_SQLAID_COLUMNS), 0);
      return FALSE;
    case 0x83FF:  // KDM_HELP
      if (lParam) reinterpret_cast<BOOL (*)(WORD, WORD, DWORD)>(lParam)(1, 0, kHelpContext);
      return TRUE;
  }
  return FALSE;
}

extern "C" LRESULT CALLBACK SQLAIDWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(window, message, wParam, lParam);
}
