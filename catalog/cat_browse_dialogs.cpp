// The dialogs that choose what a catalog window browses: the browse-item dialog of a
// new window without a preferred item, and the table-choice dialog of the columns of
// one table.
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cat_order_list.h"
#include "common/document_window.h"
#include "common/list_text.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_table.h"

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
// Set by CatChooseBrowse for as long as its modal dialog runs and put back afterwards. The pointer
// refers to a local of that function, so it must not be kept beyond the call.
BrowseChoice* g_choice = nullptr;

}  // namespace

extern "C" {

// Runs on its own or on top of DLGSELBROWSEITEM. It ends with TRUE once the statement and default
// sort for the picked table are built, and with FALSE on Cancel or when the table list cannot be
// filled.
BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dialog, 70);
      DBSCACHETOGGLE(0);
      // The result is kept in a variable rather than acted on at once, so that the cache call with
      // 1 is reached after a failure too.
      BOOL filled = g_choice && LISTLISTTABLESTYPE(list, g_choice->info->connection, g_choice->info->user, 0, FALSE);
      DBSCACHETOGGLE(1);
      if (!filled) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      SendMessage(list, LB_SETCURSEL, 0, 0);
      // LB_GETCURSEL gives a negative value when the list is empty, which leaves OK disabled.
      EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(list, LB_GETCURSEL, 0, 0) >= 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      // Control messages are read in the 16-bit layout: the id is in wParam, the notification code
      // in the high word of lParam.
      if (LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_SELCHANGE) {
        EnableWindow(GetDlgItem(dialog, IDOK), SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0) >= 0);
        return TRUE;
      }
      if ((LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_DBLCLK) || wParam == IDOK) {
        LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
        char table[81] = "";
        // LB_GETTEXT takes no buffer size, so the length is tested first. 80 characters plus the
        // terminator fit in table; with 81 or more the click is ignored and the dialog stays open.
        if (at < 0 || SendDlgItemMessage(dialog, 70, LB_GETTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof table))
          return TRUE;
        SendDlgItemMessage(dialog, 70, LB_GETTEXT, at, reinterpret_cast<LPARAM>(table));
        CatalogInstanceInfo* info = g_choice->info;
        if (!CatBuildStatement(dialog, info, g_choice->browse, table, IDM_CAT_TABLECOLUMNS) ||
            !CatBuildDefaultSort(g_choice->browse, IDM_CAT_TABLECOLUMNS))
          return TRUE;
        // Both command fields change only after the statement and the sort have been built, so a
        // failed build leaves them as they were and the user can pick another table.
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
      DocCallHelp(HELP_CAT_TABLEDATA, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

BOOL CALLBACK DLGSELBROWSEITEM(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Button 31 stands for browsing views and can be chosen only if CatCanBrowseViews allows it
      // for this window.
      EnableWindow(GetDlgItem(dialog, 31), g_choice && CatCanBrowseViews(g_choice->info));
      CheckRadioButton(dialog, 30, 34, 30);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        // Button 30 is the fallback should no button of the group be checked.
        int button = 30;
        for (int id = 30; id <= 34; ++id)
          if (IsDlgButtonChecked(dialog, id)) button = id;
        // The menu commands are derived from the button ids: 30 gives 7364 + 60 = 7424, 31 gives
        // 7426, and so on up to 34 with 7432. The five command ids must therefore stay two apart
        // and in the order of the buttons.
        WORD command = static_cast<WORD>(7364 + 2 * button);
        // For this command DLGTABLEDATA builds the statement and the sort itself, because they
        // need the table name; the other commands are built here without a table.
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
      DocCallHelp(HELP_CAT_SELECTBROWSEITEM, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // extern "C"

// Returns TRUE only when a choice was made and the browse record was filled for it. Cancel, a
// failed table list and a dialog that could not be created all give FALSE.
BOOL CatChooseBrowse(HWND owner, CatalogInstanceInfo* info, CatalogBrowseRecord* b, bool tableOnly) {
  BrowseChoice choice = {info, b};
  // The previous pointer is saved and restored, so a call made while another choice is open does
  // not leave the outer dialog with a dead pointer.
  BrowseChoice* outer = g_choice;
  g_choice = &choice;
  int r = DialogBox(catModule.instance, tableOnly ? "TableData" : "SelectBrowseList", owner,
                    tableOnly ? DLGTABLEDATA : DLGSELBROWSEITEM);
  g_choice = outer;
  // DialogBox gives -1 when the dialog cannot be created. A dialog that ended itself with FALSE
  // gets no message here.
  if (r == -1) CatMessage(owner, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  return r == TRUE;
}

// ---- The sort dialog ----

namespace {

// The record DLGORDERDATA works on, set by CatSortDialog for the duration of the dialog.
CatalogBrowseRecord* g_sorting = nullptr;

// The sort entry's column as list 70 names it: exactly, else without regard to case.
std::string Listed(HWND columns, const std::string& name) {
  int n = static_cast<int>(SendMessage(columns, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (ListItemText(columns, i) == name) return name;
  // This second pass runs only after the exact search has failed. With both Name and NAME in the
  // list, each is thus found as itself and not as whichever comes first.
  for (int i = 0; i < n; ++i)
    if (lstrcmpi(ListItemText(columns, i).c_str(), name.c_str()) == 0) return ListItemText(columns, i);
  // A column that is not in the list keeps its stored spelling, so its sort entry is still shown.
  return name;
}

void AddSortColumn(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
  if (at >= 0)
    CatOrderListAdd(GetDlgItem(dialog, 71), ListItemText(GetDlgItem(dialog, 70), static_cast<int>(at)),
                    IsDlgButtonChecked(dialog, 31) != 0, 0, nullptr);
}

// The new direction is the opposite of what the entry's own text says; the radio buttons play no
// part, unlike in AddSortColumn.
void FlipSortEntry(HWND dialog) {
  HWND list = GetDlgItem(dialog, 71);
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at >= 0) CatOrderListSetDirection(list, !CatOrderEntryDescending(ListItemText(list, static_cast<int>(at))));
}

}  // namespace

extern "C" BOOL CALLBACK DLGORDERDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND columns = GetDlgItem(dialog, 70), sorted = GetDlgItem(dialog, 71);
  switch (message) {
    case WM_INITDIALOG: {
      CatalogBrowseRecord* b = g_sorting;
      int n = TBLCOLARRAYSIZE(b->columns);
      for (int i = 0; i < n; ++i)
        SendMessage(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TBLCOLARRAYDREF(b->columns, i)->name));
      LISTSETTABSTOP(sorted, 8);
      std::vector<std::string> pairs;
      // The sort block is a run of null-terminated strings, column and direction in turn, ended by
      // an empty string. With ASC and DESC as the direction words, NAME, ASC, CITY, DESC start at
      // offsets 0, 5, 9 and 14, and the empty string at 19 ends the loop.
      if (b->sortBlock) {
        // GlobalSize may report more than was asked for, so the size serves only as an upper
        // bound; strnlen keeps the last string inside it even without a terminator.
        DWORD size = GlobalSize(b->sortBlock);
        const char* p = static_cast<const char*>(GlobalLock(b->sortBlock));
        for (DWORD at = 0; p && at < size && p[at];) {
          size_t len = strnlen(p + at, size - at);
          pairs.emplace_back(p + at, len);
          at += static_cast<DWORD>(len) + 1;
        }
        GlobalUnlock(b->sortBlock);
      }
      // Writing the test as i + 1 < size drops a column without a direction and also copes with an
      // empty vector, where size - 1 would wrap around. A direction other than catModule.desc
      // counts as ascending.
      for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        CatOrderListAdd(sorted, Listed(columns, pairs[i]), lstrcmpi(pairs[i + 1].c_str(), catModule.desc) == 0, 0,
                        nullptr);
      CheckRadioButton(dialog, 30, 31, 30);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if ((id == 70 && code == LBN_DBLCLK) || id == 100) {
        AddSortColumn(dialog);
        return TRUE;
      }
      if (id == 71 && code == LBN_DBLCLK) {
        FlipSortEntry(dialog);
        return TRUE;
      }
      // The commands shared by the ordered lists are offered to CatOrderListCommand before OK and
      // Cancel are looked at.
      if (CatOrderListCommand(dialog, id, code)) return TRUE;
      switch (id) {
        case IDOK: {
          // Enter in one of the lists acts as its double-click; a click on OK is OK.
          HWND focus = (GetKeyState(VK_RETURN) & 0x8000) ? GetFocus() : nullptr;
          if (focus == columns) {
            AddSortColumn(dialog);
            return TRUE;
          }
          if (focus == sorted) {
            FlipSortEntry(dialog);
            return TRUE;
          }
          DBSCACHETOGGLE(0);
          HGLOBAL block = QryStrBlockCreate();
          int n = static_cast<int>(SendMessage(sorted, LB_GETCOUNT, 0, 0));
          // Each append returns the block to go on with, or null on failure, which ends the loop.
          // An empty list still yields a block, so OK can also remove the old sort.
          for (int i = 0; i < n && block; ++i) {
            std::string e = ListItemText(sorted, i);
            std::string column = CatOrderEntryColumn(e);
            if (column == "LABEL") column = "\"LABEL\"";
            block = QryStrBlockAppend(block, column.c_str());
            if (block) block = QryStrBlockAppend(block, CatOrderEntryDescending(e) ? catModule.desc : catModule.asc);
          }
          DBSCACHETOGGLE(1);
          // On failure the dialog stays open and the record keeps its previous sort block.
          if (!block) return TRUE;
          // The old block is freed only now that its replacement is complete; from here on the
          // record holds the new one.
          if (g_sorting->sortBlock) GlobalFree(g_sorting->sortBlock);
          g_sorting->sortBlock = block;
          if (char* text = g_sorting->statement ? static_cast<char*>(GlobalLock(g_sorting->statement)) : nullptr) {
            if (char* order = std::strstr(text, "ORDER")) *order = '\0';
            GlobalUnlock(g_sorting->statement);
          }
          EndDialog(dialog, TRUE);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, FALSE);
          return TRUE;
        default:
          break;
      }
      break;
    }
    case KDM_HELP:
      DocCallHelp(HELP_CAT_ORDERDATA, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

// The record must exist and have its columns filled, as the dialog reads them while opening.
// Cancel leaves the record unchanged and returns FALSE.
BOOL CatSortDialog(HWND window, CatalogBrowseRecord* b) {
  CatalogBrowseRecord* outer = g_sorting;
  g_sorting = b;
  int r = DialogBox(catModule.instance, "OrderData", window, DLGORDERDATA);
  g_sorting = outer;
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  return r == TRUE;
}
