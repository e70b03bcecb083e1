// The dialogs that choose what a catalog window browses: the browse-item dialog of a
// new window without a preferred item, and the table-choice dialog of the columns of
// one table.
#include <string>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"

namespace {

// The window whose records the dialogs fill (a dialog parameter of its own would not
// reach the table-choice dialog that the browse-item dialog opens).
struct BrowseChoice {
  CatalogInstanceInfo* info;
  CatalogBrowseRecord* browse;
};
BrowseChoice* g_choice = nullptr;

}  // namespace

extern "C" {

BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dialog, 70);
      DBSCACHETOGGLE(0);
      BOOL filled = g_choice && LISTLISTTABLESTYPE(list, g_choice->info->connection, g_choice->info->user, 0, FALSE);
      DBSCACHETOGGLE(1);
      if (!filled) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      SendMessage(list, LB_SETCURSEL, 0, 0);
      EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) >= 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_SELCHANGE) {
        EnableWindow(GetDlgItem(dialog, IDOK), SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0) >= 0);
        return TRUE;
      }
      if ((LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_DBLCLK) || wParam == IDOK) {
        LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
        char table[81] = "";
        if (at < 0 || SendDlgItemMessage(dialog, 70, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof table))
          return TRUE;
        SendDlgItemMessage(dialog, 70, LB_GETTEXT, at, reinterpret_cast<LPARAM>(table));
        CatalogInstanceInfo* info = g_choice->info;
        if (!CatBuildStatement(dialog, info, g_choice->browse, table, IDM_CAT_TABLECOLUMNS) ||
            !CatBuildDefaultSort(g_choice->browse, IDM_CAT_TABLECOLUMNS))
          return TRUE;
        info->command = IDM_CAT_TABLECOLUMNS;
        info->chosenCommand = IDM_CAT_TABLECOLUMNS;
        EndDialog(dialog, TRUE);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    case KDM_HELP:
      if (lParam) reinterpret_cast<KRNHELPPROC>(lParam)(1, 0, 16416);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

BOOL CALLBACK DLGSELBROWSEITEM(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      EnableWindow(GetDlgItem(dialog, 31), g_choice && CatCanBrowseViews(g_choice->info));
      CheckRadioButton(dialog, 30, 34, 30);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        int button = 30;
        for (int id = 30; id <= 34; ++id)
          if (IsDlgButtonChecked(dialog, id)) button = id;
        WORD command = static_cast<WORD>(7364 + 2 * button);
        if (command == IDM_CAT_TABLECOLUMNS) {
          // A cancelled table choice leaves this dialog open.
          if (DialogBox(catModule.instance, "TableData", dialog, DLGTABLEDATA) != TRUE) return TRUE;
        } else if (!CatBuildStatement(dialog, g_choice->info, g_choice->browse, nullptr, command) ||
                   !CatBuildDefaultSort(g_choice->browse, command)) {
          return TRUE;
        }
        g_choice->info->command = command;
        g_choice->info->chosenCommand = static_cast<SHORT>(command);
        EndDialog(dialog, TRUE);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    case KDM_HELP:
      if (lParam) reinterpret_cast<KRNHELPPROC>(lParam)(1, 0, 16414);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // extern "C"

BOOL CatChooseBrowse(HWND owner, CatalogInstanceInfo* info, CatalogBrowseRecord* b, bool tableOnly) {
  BrowseChoice choice = {info, b};
  BrowseChoice* outer = g_choice;
  g_choice = &choice;
  int r = DialogBox(catModule.instance, tableOnly ? "TableData" : "SelectBrowseList", owner,
                    tableOnly ? DLGTABLEDATA : DLGSELBROWSEITEM);
  g_choice = outer;
  if (r == -1) CatMessage(owner, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  return r == TRUE;
}
