// The SQL text dialog and the read-only edit procedure (see the header).
#include "query/show_query_dialog.h"

#include <map>
#include <string>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/win/exports.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"

namespace {

// Shows a query's SELECT text in a modal dialog whose edit filters out typing. QryShowSqlDialog
// hands the document through DialogBoxParam to DLGSHOWQUERY, which at WM_INITDIALOG builds the
// text, fills the edit and subclasses it. From then on EDITSQLPROC sees the edit's messages first
// and forwards them to the procedure kept in PreviousProcs. An entry of that map lives from
// QrySubclassSqlEdit until QryRestoreSqlEdit or the destruction of the edit.
constexpr DWORD kHelpContext = 12304;

// The procedure each subclassed edit had before.
std::map<HWND, WNDPROC>& PreviousProcs() {
  static std::map<HWND, WNDPROC> procs;
  return procs;
}

// The module's own resources, also before its start routine ran. An object of this file
// tells the module: a program that refers to qryModule may hold its own copy of it.
const char kModuleAnchor = 0;
HINSTANCE Resources() { return qryModule.instance ? qryModule.instance : win::ModuleFromAddress(&kModuleAnchor); }

// Each separator moves the start just behind it, so the last one wins: "C:\data\a.qry" gives
// "a.qry", and a path without separators comes back whole.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

BOOL OnInitDialog(HWND dialog, QueryDocument* doc) {
  HGLOBAL select = QryBuildSelect(doc->window, doc, TRUE, TRUE, TRUE);
  // Without a text the dialog ends during its initialisation, and QryShowSqlDialog returns FALSE
  // as it does after Cancel.
  if (!select) {
    EndDialog(dialog, FALSE);
    return TRUE;
  }
  // The edit takes its own copy of the text, so the block can be freed right after.
  SetDlgItemText(dialog, IDC_SQL_TEXT, static_cast<LPCSTR>(GlobalLock(select)));
  GlobalUnlock(select);
  GlobalFree(select);
  QrySubclassSqlEdit(GetDlgItem(dialog, IDC_SQL_TEXT));

  char caption[400];
  GetWindowText(dialog, caption, sizeof caption);
  // The caption already in the dialog stays as the prefix of the file name or of the untitled
  // name, such as "db:" plus the untitled word and its number.
  std::string text = caption;
  if (doc->fileName[0]) {
    text += BaseName(doc->fileName);
  } else {
    char untitled[32], name[160];
    QryLoadString(IDS_QRY_UNTITLED, untitled, sizeof untitled);
    wsprintf(name, "%s:%s%d", doc->database, untitled, doc->untitledNumber);
    text += name;
  }
  SetWindowText(dialog, text.c_str());
  DGTLCENTERDIALOG(dialog);
  return TRUE;
}

}  // namespace

extern "C" {

int QryShowSqlDialog(HWND window, QueryDocument* doc) {
  int result =
      DialogBoxParam(Resources(), "ShowQuery", window, DLGSHOWQUERY, reinterpret_cast<LPARAM>(doc));
  if (result == -1)
    STRGWRITETEXT(window, Resources(), STRG_MESSAGEBOX, nullptr, IDS_QRY_ERRORCAPTION, IDS_QRY_NOMEMORY, MB_ICONHAND);
  if (window) UpdateWindow(window);
  return result;
}

BOOL CALLBACK DLGSHOWQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      if (wParam == IDC_SQL_COPY) {
        SendDlgItemMessage(dialog, IDC_SQL_TEXT, WM_COPY, 0, 0);
      } else if (wParam == IDOK) {
        QryRestoreSqlEdit(GetDlgItem(dialog, IDC_SQL_TEXT));
        EndDialog(dialog, TRUE);
      } else if (wParam == IDCANCEL) {
        // The edit is still subclassed here; EDITSQLPROC removes its map entry itself when
        // WM_NCDESTROY arrives.
        EndDialog(dialog, FALSE);
      }
      return TRUE;
    case KDM_HELP:
      DocCallHelp(kHelpContext, lParam);
      return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK EDITSQLPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = PreviousProcs().find(edit);
  if (found == PreviousProcs().end()) return DefWindowProc(edit, message, wParam, lParam);
  // Copied out of the map because the WM_NCDESTROY branch erases the entry.
  WNDPROC previous = found->second;
  bool changes = message == WM_CHAR || message == WM_PASTE ||
                 (message == WM_KEYDOWN && (wParam == VK_INSERT || wParam == VK_DELETE));
  LRESULT result = changes ? 0 : CallWindowProc(previous, edit, message, wParam, lParam);
  // Last message of the window: the entry must go, since Windows may reuse the handle, and the
  // selection can no longer be asked for.
  if (message == WM_NCDESTROY) {
    PreviousProcs().erase(edit);
    return result;
  }
  // The edit's own procedure tells the selection: asking through the window would come
  // back here.
  DWORD selection = DWORD(CallWindowProc(previous, edit, EM_GETSEL, 0, 0));
  if (HWND copy = GetDlgItem(GetParent(edit), IDC_SQL_COPY)) {
    BOOL any = LOWORD(selection) != HIWORD(selection);
    // This runs after nearly every message, so the button is touched only when its state really
    // changes.
    if (bool(IsWindowEnabled(copy)) != bool(any)) EnableWindow(copy, any);
  }
  return result;
}

void QrySubclassSqlEdit(HWND edit) {
  // A second subclassing would store EDITSQLPROC as its own predecessor, and its forwarding would
  // then recurse without end.
  if (!edit || PreviousProcs().count(edit)) return;
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EDITSQLPROC)));
  PreviousProcs()[edit] = previous;
}

void QryRestoreSqlEdit(HWND edit) {
  auto found = PreviousProcs().find(edit);
  if (found == PreviousProcs().end()) return;
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second));
  PreviousProcs().erase(found);
}

}  // extern "C"
