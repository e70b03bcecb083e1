// The ordered column lists of the sort and index dialogs.
#include "catalog/cat_order_list.h"

#include "catalog/catdoc.h"
#include "common/list_text.h"

// Keeps a list box of columns with a direction each, the entry text itself being the record: the
// direction word, a tab, the column name. Adding, moving and turning an entry round read the text
// back from the list, take it apart or rebuild it with Entry, and put it in again.
// CatOrderListCommand translates the dialog's control ids into these calls and keeps the two
// direction buttons in step with the selection.
std::string CatOrderEntryColumn(const std::string& entry) { return entry.substr(entry.find('\t') + 1); }

bool CatOrderEntryDescending(const std::string& entry) { return entry.rfind(catModule.desc, 0) == 0; }

static std::string Entry(bool descending, const std::string& column) {
  return std::string(descending ? catModule.desc : catModule.asc) + "\t" + column;
}

bool CatOrderListAdd(HWND list, const std::string& column, bool descending, int maximum, bool* full) {
  if (full) *full = false;
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (CatOrderEntryColumn(ListItemText(list, i)) == column) return false;
  // `full` tells the two refusals apart: a duplicate returns false with it still false, a list at
  // its limit with it true.
  if (maximum && n >= maximum) {
    if (full) *full = true;
    return false;
  }
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Entry(descending, column).c_str()));
  return true;
}

void CatOrderListMove(HWND list, int by) {
  int at = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  if (at < 0 || at + by < 0 || at + by >= n) return;
  std::string e = ListItemText(list, at);
  // Deleting first makes at + by the final position: in A, B, C moving B by 1 leaves A, C, and
  // inserting at 2 gives A, C, B.
  SendMessage(list, LB_DELETESTRING, at, 0);
  SendMessage(list, LB_INSERTSTRING, at + by, reinterpret_cast<LPARAM>(e.c_str()));
  SendMessage(list, LB_SETCURSEL, at + by, 0);
}

void CatOrderListSetDirection(HWND list, bool descending) {
  int at = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (at < 0) return;
  std::string column = CatOrderEntryColumn(ListItemText(list, at));
  SendMessage(list, LB_DELETESTRING, at, 0);
  SendMessage(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(Entry(descending, column).c_str()));
  // Deleting the entry dropped the selection, so it is set again for the next command.
  SendMessage(list, LB_SETCURSEL, at, 0);
}

bool CatOrderListCommand(HWND dialog, int id, int code) {
  HWND list = GetDlgItem(dialog, 71);
  switch (id) {
    case 71: {
      if (code != LBN_SELCHANGE) return false;
      LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
      if (at >= 0)
        CheckRadioButton(dialog, 30, 31, CatOrderEntryDescending(ListItemText(list, static_cast<int>(at))) ? 31 : 30);
      return true;
    }
    case 30:
    case 31:
      if (code != BN_CLICKED) return false;
      CatOrderListSetDirection(list, id == 31);
      return true;
    case 101: {
      LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
      if (at >= 0) SendMessage(list, LB_DELETESTRING, at, 0);
      return true;
    }
    case 102:
      SendMessage(list, LB_RESETCONTENT, 0, 0);
      return true;
    case 103:
    case 104:
      CatOrderListMove(list, id == 103 ? -1 : 1);
      return true;
  }
  return false;
}
