// The tables dialog: the connection's tables and views offered (70), the chosen ones (71),
// the query type, and a window with the columns of the offered table.
#include "query/tables_dialog.h"

#include <string>
#include <vector>

#include "common/list_text.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_catalog.h"
#include "query/list_routines.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

using namespace qrydlg;

// Lets the user pick the tables of a query and hands them back as the dialog's result.
// QryAskTables fills the shared state and runs the modal dialog; DLGTABLEDATA passes start-up to
// InitDialog and control events to Command. Changes to the lists are followed by list
// notifications that the code raises itself through Announce, so mouse and buttons share one path.
// The document's query type and flags change on OK, where the chosen rows become one block; Cancel
// leaves them alone.
constexpr int kInfoClosed = WM_USER + 1;  // 1025: the column window was closed

// One dialog at a time.
struct TablesDialogState {
  QueryDocument* doc = nullptr;
  WORD oldSimpleQueries = 0;
  // Null while no column window is open, so it also serves as the open flag for the columns button
  // and FillInfo.
  HWND info = nullptr;
  // Goes to ShowWindow for the query type controls. Even when they are hidden, OK still reads the
  // radio button that InitDialog checked.
  int showCommand = SW_SHOW;
};
TablesDialogState state;

int Count(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0)); }
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0)); }


// Goes by the number of rows alone, not by the selection, so Remove can be enabled with no row
// selected; its handler allows for that.
void EnableChosenButtons(HWND dialog) {
  bool any = Count(dialog, QRY_IDC_TABLES_CHOSEN) > 0;
  for (int id : {IDOK, QRY_IDC_TABLES_REMOVE, QRY_IDC_TABLES_REMOVEALL}) EnableWindow(GetDlgItem(dialog, id), any);
}

// Adds row i of the offer to the chosen list once; answers its index there.
int AddTable(HWND dialog, int row) {
  std::string table = ListItemText(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), row);
  if (table.empty()) return -1;
  // A table already chosen is not inserted again; its existing index goes back so that the caller
  // can select that row.
  int found = QryFindListItem(dialog, QRY_IDC_TABLES_CHOSEN, table.c_str(), FALSE, FALSE);
  if (found >= 0) return found;
  HWND chosen = GetDlgItem(dialog, QRY_IDC_TABLES_CHOSEN);
  int at = static_cast<int>(SendMessage(chosen, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(table.c_str())));
  ToolsListChanged(chosen);
  return at;
}

// A negative index leaves the selection as it is, but the notification still goes out and brings
// the buttons up to date.
void SelectChosen(HWND dialog, int index) {
  if (index >= 0) SendDlgItemMessage(dialog, QRY_IDC_TABLES_CHOSEN, LB_SETCURSEL, index, 0);
  Announce(dialog, QRY_IDC_TABLES_CHOSEN, LBN_SELCHANGE);
}

// "Tabelle - %s" with the name as listed, else without creator, else the bare name.
std::string InfoCaption(const std::string& table) {
  char pattern[64];
  QryLoadString(IDS_QRY_TABLECAPTION, pattern, sizeof pattern);
  auto fill = [&](const std::string& name) {
    char text[200];
    wsprintf(text, pattern, name.c_str());
    return std::string(text);
  };
  // The limit of 18 characters covers the whole caption. With the pattern above, SYSADM.EMP makes
  // 20, so the creator is dropped and "Tabelle - EMP" with 13 is used; a bare name of more than 8
  // characters loses the prefix too.
  std::string caption = fill(table);
  if (caption.size() <= 18) return caption;
  std::string creator, bare;
  QrySplitUserTable(table, creator, bare);
  caption = fill(bare);
  return caption.size() <= 18 ? caption : bare;
}

// Runs on each selection change in the offer, and does nothing while the column window is closed
// or no row is selected.
void FillInfo(HWND dialog) {
  int row = Selection(dialog, QRY_IDC_TABLES_OFFER);
  if (!state.info || row < 0) return;
  std::string table = ListItemText(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), row);
  SetWindowText(state.info, InfoCaption(table).c_str());
  // The columns of any listed table: described through a list of that one table.
  HGLOBAL one = QryStrBlockAppend(QryStrBlockCreate(), table.c_str());
  if (!one) return;
  QryQueryFields q;
  // Local cache handles keep this description out of the document's own cache, so browsing the
  // offer does not disturb it.
  Handle16<HGLOBAL> cache{nullptr}, effective{nullptr};
  q.tables = one;
  q.tableColumnArrays = &cache;
  q.effectiveSelectList = &effective;
  q.connectionCursor = state.doc->connectionCursor;
  q.serverType = state.doc->serverType;
  q.database = state.doc->database;
  q.user = state.doc->user;
  QryListTableColumns(state.info, dialog, q, table.c_str(), false, 0);
  QryFreeTableColumns(q);
  GlobalFree(one);
}

void CloseInfo() {
  // The window may already be gone, so the handle is tested first; clearing it afterwards makes a
  // second call do nothing.
  if (state.info && IsWindow(state.info)) DestroyWindow(state.info);
  state.info = nullptr;
}

// The chosen tables as a StrBlock; a bare table that is also chosen with a creator is
// written with the connected user as creator, so that the two stay apart.
HGLOBAL BuildTableList(HWND dialog) {
  HWND chosen = GetDlgItem(dialog, QRY_IDC_TABLES_CHOSEN);
  int n = Count(dialog, QRY_IDC_TABLES_CHOSEN);
  if (n <= 0) return nullptr;
  std::vector<std::string> tables;
  for (int i = 0; i < n; ++i) tables.push_back(ListItemText(chosen, i));
  // With user SYSADM, the rows EMP and OTHER.EMP become SYSADM.EMP and OTHER.EMP. Once a row has a
  // creator, the test on ci fails and it is not qualified again.
  for (size_t i = 0; i < tables.size(); ++i)
    for (size_t j = 0; j < tables.size(); ++j) {
      std::string ci, ti, cj, tj;
      QrySplitUserTable(tables[i], ci, ti);
      QrySplitUserTable(tables[j], cj, tj);
      if (i != j && ci.empty() && !cj.empty() && ti == tj) tables[i] = std::string(state.doc->user) + "." + ti;
    }
  // Each name takes its length plus a terminator, and one more byte ends the block: EMP and DEPT
  // need 1 + 4 + 5 = 10. The zeroed allocation supplies that last byte, since the copy loop does
  // not write it.
  DWORD size = 1;
  for (const auto& t : tables) size += static_cast<DWORD>(t.size() + 1);
  HGLOBAL block = MEMGLOBALALLOC(dialog, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  for (const auto& t : tables) {
    lstrcpy(p, t.c_str());
    p += t.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

BOOL InitDialog(HWND dialog) {
  static const int arrows[] = {QRY_IDC_TABLES_ADD, QRY_IDC_TABLES_REMOVE, QRY_IDC_TABLES_ADDALL,
                               QRY_IDC_TABLES_REMOVEALL};
  QryStackArrowButtons(dialog, arrows, 4);
  QueryDocument* doc = state.doc;
  // Without a list of tables the dialog ends at once with 0, the same result as a cancel.
  if (!LISTLISTTABLESTYPE(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), doc->connectionCursor, doc->user, 0, FALSE)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (doc->tables) {
    HWND chosen = GetDlgItem(dialog, QRY_IDC_TABLES_CHOSEN);
    bool asStored = SRVCAPQUERYSERVERBOOL(doc->serverType, 34);
    SendMessage(chosen, WM_SETREDRAW, FALSE, 0);
    QryDocumentFields fields(doc);
    for (const std::string& table : QryTableNames(fields.fields())) {
      std::string creator, bare;
      QrySplitUserTable(table, creator, bare);
      // Unless the server setting asks for names as stored, the user's own tables are shown bare:
      // for user SYSADM, SYSADM.EMP appears as EMP while OTHER.EMP stays whole.
      std::string shown = !asStored && !creator.empty() && creator == doc->user ? bare : table;
      SendMessage(chosen, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessage(chosen, WM_SETREDRAW, TRUE, 0);
    ToolsListChanged(chosen);
  }
  SetCursor(cursor);
  // LB_SETCURSEL sends no notification of its own, so the selection change is announced
  // separately.
  SendDlgItemMessage(dialog, QRY_IDC_TABLES_OFFER, LB_SETCURSEL, 0, 0);
  Announce(dialog, QRY_IDC_TABLES_OFFER, LBN_SELCHANGE);
  CheckRadioButton(dialog, QRY_IDC_TABLES_NORMAL, QRY_IDC_TABLES_SUMMARY,
                   doc->simpleQueries ? QRY_IDC_TABLES_NORMAL : QRY_IDC_TABLES_SUMMARY);
  for (int id : {QRY_IDC_TABLES_TYPEGROUP, QRY_IDC_TABLES_NORMAL, QRY_IDC_TABLES_SUMMARY})
    ShowWindow(GetDlgItem(dialog, id), state.showCommand);
  DGTLCENTERDIALOG(dialog);
  EnableChosenButtons(dialog);
  return TRUE;
}

void Command(HWND dialog, int id, int code) {
  switch (id) {
    case QRY_IDC_TABLES_ADD:
      // Add takes the double-click path; that branch also refreshes the buttons, so this one can
      // return directly.
      Announce(dialog, QRY_IDC_TABLES_OFFER, LBN_DBLCLK);
      return;
    case QRY_IDC_TABLES_OFFER:
      if (code == LBN_DBLCLK) {
        SelectChosen(dialog, AddTable(dialog, Selection(dialog, QRY_IDC_TABLES_OFFER)));
      } else if (code == LBN_SELCHANGE) {
        FillInfo(dialog);
        return;
      }
      break;
    case QRY_IDC_TABLES_ADDALL: {
      int last = -1;
      // AddTable also answers the index of a table chosen before, so the last offered row ends up
      // selected even if nothing new was added.
      for (int i = 0, n = Count(dialog, QRY_IDC_TABLES_OFFER); i < n; ++i) last = AddTable(dialog, i);
      SelectChosen(dialog, last);
      break;
    }
    case QRY_IDC_TABLES_REMOVE: {
      int row = Selection(dialog, QRY_IDC_TABLES_CHOSEN);
      HWND chosen = GetDlgItem(dialog, QRY_IDC_TABLES_CHOSEN);
      // The selection can be missing here, because EnableChosenButtons enables Remove whenever the
      // list has rows.
      if (row >= 0) SendMessage(chosen, LB_DELETESTRING, row, 0);
      ToolsListChanged(chosen);
      SendMessage(chosen, LB_SETCURSEL, WPARAM(-1), 0);
      Announce(dialog, QRY_IDC_TABLES_CHOSEN, LBN_SELCHANGE);
      // The focus moves away because an emptied list disables the button just pressed, and a
      // disabled window receives no keyboard input.
      SetFocus(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER));
      break;
    }
    case QRY_IDC_TABLES_REMOVEALL: {
      HWND chosen = GetDlgItem(dialog, QRY_IDC_TABLES_CHOSEN);
      SendMessage(chosen, LB_RESETCONTENT, 0, 0);
      ToolsListChanged(chosen);
      Announce(dialog, QRY_IDC_TABLES_CHOSEN, LBN_SELCHANGE);
      SetFocus(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER));
      break;
    }
    case QRY_IDC_TABLES_CHOSEN:
      // Returns without EnableChosenButtons, which would override these finer rules: Remove needs
      // a selected row, and Remove All more than one row.
      EnableWindow(GetDlgItem(dialog, QRY_IDC_TABLES_REMOVE), Selection(dialog, QRY_IDC_TABLES_CHOSEN) >= 0);
      EnableWindow(GetDlgItem(dialog, QRY_IDC_TABLES_REMOVEALL), Count(dialog, QRY_IDC_TABLES_CHOSEN) > 1);
      return;
    case QRY_IDC_TABLES_NORMAL:
    case QRY_IDC_TABLES_SUMMARY:
      CheckRadioButton(dialog, QRY_IDC_TABLES_NORMAL, QRY_IDC_TABLES_SUMMARY, id);
      break;
    case QRY_IDC_TABLES_COLUMNS:
      if (state.info) {
        CloseInfo();
        EnableWindow(GetDlgItem(dialog, QRY_IDC_TABLES_COLUMNS), TRUE);
      } else if (int row = Selection(dialog, QRY_IDC_TABLES_OFFER); row >= 0) {
        std::string caption = InfoCaption(ListItemText(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), row));
        state.info = CREATEINFOWINDOW(dialog, caption.c_str(), qryModule.instance, 8, 30);
        // The button stays enabled: pressed again, it closes the window.
        if (state.info) {
          ShowWindow(state.info, SW_SHOWNOACTIVATE);
          // Announcing the current row again makes FillInfo load the columns into the window just
          // created.
          Announce(dialog, QRY_IDC_TABLES_OFFER, LBN_SELCHANGE);
        }
      }
      break;
    case IDOK: {
      // IDOK can also arrive from the keyboard without a click on the button, so its enabled state
      // is checked; it is disabled while no table is chosen.
      if (code != 0 || !IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
      HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      QueryDocument* doc = state.doc;
      doc->simpleQueries = IsDlgButtonChecked(dialog, QRY_IDC_TABLES_NORMAL) ? 1 : 0;
      HGLOBAL tables = BuildTableList(dialog);
      LISTFREEDLGPROPS(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), 0);
      CloseInfo();
      if (tables) {
        doc->modified = 1;
        doc->resultOutOfDate = 1;
      }
      {
        // The cached column descriptions belong to the old choice of tables, so they are dropped
        // before the caller works with the new one.
        QryDocumentFields fields(doc);
        QryFreeTableColumns(fields.fields());
      }
      SetCursor(cursor);
      // The block now belongs to the caller. A null handle gives 0, so an empty list or a failed
      // allocation looks like a cancel.
      EndDialog(dialog, HandleToWord(tables));
      return;
    }
    case IDCANCEL:
      LISTFREEDLGPROPS(GetDlgItem(dialog, QRY_IDC_TABLES_OFFER), 0);
      CloseInfo();
      EndDialog(dialog, 0);
      return;
    default:
      return;
  }
  EnableChosenButtons(dialog);
}

}  // namespace

extern "C" {

BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      state.doc = reinterpret_cast<QueryDocument*>(lParam);
      return InitDialog(dialog);
    case WM_COMMAND:
      // The message uses the 16-bit layout: the control id fills wParam and the notification code
      // is the high word of lParam.
      Command(dialog, static_cast<int>(wParam), HIWORD(lParam));
      return TRUE;
    case kInfoClosed:
      // Only the window currently held counts; a late message from an earlier one must not clear
      // the handle of its successor.
      if (reinterpret_cast<HWND>(wParam) == state.info) {
        state.info = nullptr;
        EnableWindow(GetDlgItem(dialog, QRY_IDC_TABLES_COLUMNS), TRUE);
      }
      return TRUE;
    case KDM_HELP:
      if (lParam) reinterpret_cast<BOOL (*)(WORD, WORD, DWORD)>(lParam)(1, 0, 12294);
      return TRUE;
    default:
      return FALSE;
  }
}

int QryAskTables(HWND window, QueryDocument* doc, int showCommand) {
  // The previous state is put back afterwards, so an outer run of the dialog would find its own
  // document and column window again.
  TablesDialogState saved = state;
  state = TablesDialogState{doc, doc->simpleQueries, nullptr, showCommand};
  int result = DialogBoxParam(qryModule.instance, "QueryData", window, DLGTABLEDATA, reinterpret_cast<LPARAM>(doc));
  state = saved;
  if (result == -1) QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP | MB_OK, nullptr);
  // The owner may have been destroyed while the dialog ran, hence the IsWindow test before it is
  // repainted.
  if (window && IsWindow(window)) UpdateWindow(window);
  return result;
}

}  // extern "C"
