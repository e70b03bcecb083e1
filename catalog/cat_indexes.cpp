// Creating and deleting indexes: the user picks a table, moves its columns into an
// ordered index list with a direction each (where the server takes one) and sets
// uniqueness; or collects indexes to drop, each dropped in its own commit. Changing an
// index is answered by the change command itself: neither server alters an index in
// place, so the user drops it and creates it anew.
#include <string>
#include <vector>

#include "catalog/cat_order_list.h"
#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/document_window.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

// Limit handed to CatOrderListAdd by AddColumn.
constexpr int kMaxIndexColumns = 10;

// State of one open index dialog. It lives on the stack of CatIndexDialog, and the helpers reach
// it through g_index.
struct IndexDialog {
  HWND window;
  CatalogInstanceInfo* info;
  int table = -1;  // the combo entry whose columns are listed
};
// Valid only while CatIndexDialog runs its dialog; the helpers use it without testing for null.
IndexDialog* g_index = nullptr;

int ServerType() { return g_index->info->serverType; }
// Asks whether the server of the current window has capability n. Differences between servers in
// this code are decided through these numbers.
bool Cap(int n) { return SRVCAPQUERYSERVERBOOL(ServerType(), n) != FALSE; }

std::string ChosenTable(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 110, CB_GETCURSEL, 0, 0);
  // The last argument tells ListItemText to read from a combo box instead of a list box. No
  // selection gives an empty name.
  return at < 0 ? "" : ListItemText(GetDlgItem(dialog, 110), static_cast<int>(at), true);
}

// Takes an entry of the table combo apart. If it names no creator, the connected user is taken as
// the creator.
void SplitTable(const std::string& table, std::string* creator, std::string* name) {
  char c[81] = "", t[81] = "";
  STRGEXTRACTUSERTABLE(table.c_str(), c, t);
  *creator = c[0] ? c : g_index->info->user;
  *name = t;
}

std::string Trimmed(const char* s) {
  std::string out = s;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool FillTables(HWND dialog) {
  HWND combo = GetDlgItem(dialog, 110);
  DBSCACHETOGGLE(0);
  BOOL ok = LISTLISTTABLESTYPE(combo, g_index->info->connection, g_index->info->user, LISTTABLES_TABLES, TRUE);
  DBSCACHETOGGLE(1);
  // Having no tables at all still counts as success; the combo then has no selection and
  // ChosenTable returns an empty string.
  if (ok && SendMessage(combo, CB_GETCOUNT, 0, 0) > 0) SendMessage(combo, CB_SETCURSEL, 0, 0);
  return ok != FALSE;
}

void ListColumns(HWND dialog) {
  HWND list = GetDlgItem(dialog, 70);
  // The list is cleared first, so with no table chosen it ends up empty and disabled.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::string table = ChosenTable(dialog);
  DBSCACHETOGGLE(0);
  if (!table.empty())
    LISTLISTCOLUMNS(list, g_index->info->connection, table.c_str(), g_index->info->user, FALSE, LISTCOLS_NOLONG, 0);
  DBSCACHETOGGLE(1);
  EnableWindow(list, !table.empty());
  // Remembered so that the combo can be set back if the user declines to give up the columns
  // already chosen.
  g_index->table = static_cast<int>(SendDlgItemMessage(dialog, 110, CB_GETCURSEL, 0, 0));
}

// The index names of a table, from the catalogue.
bool ListIndexes(HWND dialog, HWND list) {
  CatStatus(dialog, IDS_CAT_LISTINGINDEXES);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::string creator, name;
  SplitTable(ChosenTable(dialog), &creator, &name);
  std::string statement = CatText(IDS_CAT_INDEXNAMES);
  // Each round fills the first %% still left, so the template must hold two of them, the creator's
  // before the table's.
  for (const std::string* part : {&creator, &name}) {
    size_t p = statement.find("%%");
    statement.replace(p, 2, SrvQuotedName(ServerType(), *part));
  }
  DBCURSOR cursor = LISTGETTEMPCURSOR(dialog, g_index->info->connection);
  char ix[129] = "", ixCreator[129] = "";
  // The steps stop at the first failure, beginning with a missing cursor, and the fetch loop is
  // then skipped.
  bool ok = cursor && DBSCOMPILEEXECUTE(dialog, cursor, statement.c_str()) &&
            DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, ix, sizeof ix) &&
            DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, ixCreator, sizeof ixCreator);
  int r = 1;
  while (ok && (r = DBSFETCH(dialog, cursor)) == 0) {
    // With capability 14, users other than catModule.sysadm see only indexes they created. The
    // delete dialog can name an index there without its creator, so an index of somebody else must
    // not be offered. Creators are compared without regard to case and without their padding.
    if (Cap(14) && lstrcmp(g_index->info->user, catModule.sysadm) != 0 &&
        lstrcmpi(Trimmed(ixCreator).c_str(), g_index->info->user) != 0)
      continue;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Trimmed(ix).c_str()));
  }
  if (cursor) DBSDISCONNECT(cursor);
  CatStatus(dialog, IDS_CAT_READY);
  // True only if the fetch ran to the end of the rows, which it reports with 1.
  return ok && r == 1;
}

void UpdateCreateEnables(HWND dialog) {
  bool named = GetWindowTextLength(GetDlgItem(dialog, 10)) > 0;
  // Both lists must hold something: the table must have columns to offer and the index at least
  // one column.
  bool lists = SendDlgItemMessage(dialog, 70, LB_GETCOUNT, 0, 0) > 0 && SendDlgItemMessage(dialog, 71, LB_GETCOUNT, 0, 0) > 0;
  EnableWindow(GetDlgItem(dialog, IDOK), named && lists);
  // The direction buttons follow capability 21, the same test by which CreateIndex decides whether
  // to write directions.
  EnableWindow(GetDlgItem(dialog, 30), Cap(21));
  EnableWindow(GetDlgItem(dialog, 31), Cap(21));
}

void AddColumn(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  // Raised by CatOrderListAdd when the list already has its maximum of columns; the user is then
  // told why nothing was added.
  bool full = false;
  CatOrderListAdd(GetDlgItem(dialog, 71), ListItemText(GetDlgItem(dialog, 70), static_cast<int>(at)),
                  IsDlgButtonChecked(dialog, 31) != 0, kMaxIndexColumns, &full);
  if (full) CatMessage(dialog, IDS_CAT_TOOMANYINDEXCOLUMNS, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
}

void SetDirection(HWND dialog, bool descending) { CatOrderListSetDirection(GetDlgItem(dialog, 71), descending); }

// Index and table names qualified as the server wants them.
void Qualify(const std::string& index, const std::string& table, std::string* qi, std::string* qt) {
  CatalogInstanceInfo* info = g_index->info;
  char creator[81] = "", bare[81] = "";
  STRGEXTRACTUSERTABLE(table.c_str(), creator, bare);
  // Take user OPS, database SALES, index IX1. With capability 34, table PARTS gives SALES.PARTS
  // and SALES.IX1. Without 34 and 25 both names stay as they are. With 25, PARTS becomes OPS.PARTS
  // while the index stays IX1; DEV.PARTS is kept, and the index becomes DEV.IX1 with capability 13
  // or OPS.IX1 without it.
  if (Cap(34)) {
    *qt = std::string(info->database) + "." + table;
    *qi = std::string(info->database) + "." + index;
  } else if (!Cap(25)) {
    *qt = table;
    *qi = index;
  } else {
    *qt = creator[0] ? table : std::string(info->user) + "." + table;
    *qi = creator[0] ? (Cap(13) ? std::string(creator) : std::string(info->user)) + "." + index : index;
  }
}

// Builds and runs the statement but does not commit; the caller ends the transaction either way.
bool CreateIndex(HWND dialog) {
  char name[129] = "";
  GetDlgItemText(dialog, 10, name, sizeof name);
  std::string qi, qt;
  Qualify(name, ChosenTable(dialog), &qi, &qt);
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, name, 0, IDS_CAT_CREATINGINDEX, 0);
  std::string text = CatText(IDS_CAT_CREATEINDEXSQL);
  std::string kind = CatText(IsDlgButtonChecked(dialog, 50) ? IDS_CAT_UNIQUEINDEXWORD : IDS_CAT_INDEXWORD);
  // Fills the three %% of the template in this order: the kind of index, the index name, the table
  // name.
  for (const std::string& part : {kind, SrvQuotedPath(ServerType(), qi), SrvQuotedPath(ServerType(), qt)}) {
    size_t p = text.find("%%");
    text.replace(p, 2, part);
  }
  HWND list = GetDlgItem(dialog, 71);
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string e = ListItemText(list, i);
    // The comma goes before each column but the first. With capability 21, NAME ascending and CITY
    // descending come out as NAME and CITY, quoted as the server needs, each followed by its
    // direction word.
    text += std::string(i ? ", " : "") + SrvQuotedName(ServerType(), CatOrderEntryColumn(e)) + " ";
    if (Cap(21)) text += CatOrderEntryDescending(e) ? catModule.desc : catModule.asc;
  }
  // Closes the column list, so the template itself must end with the parenthesis open. Any create
  // options follow after the blank.
  text += ") ";
  char options[256] = "";
  if (DBTLGETCREATEOPTIONS(dialog, 2, options) && options[0]) text += options;
  return DBSCOMPILEEXECUTE(dialog, g_index->info->connection, text.c_str()) != FALSE;
}

// Encloses the end of the transaction in the two frame notices, so that begin and end are sent as
// a pair.
void EndChange(HWND dialog, bool commit) {
  DOCNOTIFYFRAME(g_index->window, KFN_BEGINDBCHANGE);
  if (commit)
    DBSCOMMIT(dialog, g_index->info->connection);
  else
    DBSROLLBACK(dialog, g_index->info->connection);
  DOCNOTIFYFRAME(g_index->window, KFN_ENDDBCHANGE);
}

bool AskLeave(HWND dialog) {
  return CatMessage(dialog, IDS_CAT_LEAVEINDEX, IDS_CAT_QUESTIONCAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

extern "C" {

BOOL CALLBACK DLGCREATENEWINDEX(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The name field accepts as many characters as the server reports for names. The buffers
      // that read it hold 128 characters and the terminator.
      SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, static_cast<WPARAM>(SRVCAPQUERYSERVERINT(ServerType(), 0)), 0);
      CheckRadioButton(dialog, 30, 31, 30);
      if (!FillTables(dialog)) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      // The columns are listed before UpdateCreateEnables, which counts them.
      ListColumns(dialog);
      LISTSETTABSTOP(GetDlgItem(dialog, 71), 8);
      UpdateCreateEnables(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if (id == 10 && code == EN_CHANGE) {
        char typed[129] = "";
        GetDlgItemText(dialog, 10, typed, sizeof typed);
        char cased[129];
        lstrcpyn(cased, typed, sizeof cased);
        // Rule 0 turns the name into capitals and rule 1 into small letters; with other values it
        // stays as typed.
        int rule = SRVCAPQUERYSERVERINT(ServerType(), 5);
        if (rule == 0) ToolsUpperCase(cased);
        if (rule == 1) ToolsLowerCase(cased);
        // Setting the text raises EN_CHANGE again. On that second pass the text already has the
        // right case, so the comparison ends the recursion: c becomes C, and C is left alone.
        if (lstrcmp(cased, typed) != 0) {
          SetDlgItemText(dialog, 10, cased);
          // Replacing the text moves the caret to the start, so it is put back behind the last
          // character for further typing.
          SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELPARAM(lstrlen(cased), lstrlen(cased)));
        }
        UpdateCreateEnables(dialog);
        return TRUE;
      }
      if (id == 110 && code == CBN_SELCHANGE) {
        // Chosen columns belong to the old table and are lost on a change, so the user is asked
        // first. On a no the combo returns to the remembered entry; CB_SETCURSEL sends no
        // CBN_SELCHANGE, so this does not ask again.
        if (SendDlgItemMessage(dialog, 71, LB_GETCOUNT, 0, 0) > 0 && !AskLeave(dialog)) {
          SendDlgItemMessage(dialog, 110, CB_SETCURSEL, g_index->table, 0);
          return TRUE;
        }
        SendDlgItemMessage(dialog, 71, LB_RESETCONTENT, 0, 0);
        ListColumns(dialog);
        UpdateCreateEnables(dialog);
        return TRUE;
      }
      if ((id == 70 && code == LBN_DBLCLK) || id == 100) {
        AddColumn(dialog);
        UpdateCreateEnables(dialog);
        return TRUE;
      }
      if (id == 71 && code == LBN_DBLCLK && Cap(21)) {
        // The new direction is taken from the radio buttons, which are switched only afterwards.
        // With ascending checked, the entry becomes descending and then button 31 is checked, so
        // both agree; in the reverse order the entry would get the old direction.
        SetDirection(dialog, !IsDlgButtonChecked(dialog, 31));
        CheckRadioButton(dialog, 30, 31, IsDlgButtonChecked(dialog, 31) ? 30 : 31);
        return TRUE;
      }
      if (CatOrderListCommand(dialog, id, code)) {
        // Such a command may have emptied the index list, which must disable OK.
        UpdateCreateEnables(dialog);
        return TRUE;
      }
      switch (id) {
        case IDOK: {
          char name[129] = "";
          GetDlgItemText(dialog, 10, name, sizeof name);
          if (!STRGISVALIDSQLIDENTIFIER(name)) {
            CatMessage(dialog, IDS_CAT_BADNAME, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
            SetFocus(GetDlgItem(dialog, 10));
            return TRUE;
          }
          // On success the change is committed and the dialog closes. On failure it is rolled back
          // and the dialog stays open with its entries, so the user can correct them and try
          // again.
          if (CreateIndex(dialog)) {
            CatStatus(dialog, IDS_CAT_INDEXCREATED);
            EndChange(dialog, true);
            EndDialog(dialog, TRUE);
          } else {
            DBSROLLBACK(dialog, g_index->info->connection);
            CatStatus(dialog, IDS_CAT_READY);
          }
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
      DocCallHelp(HELP_CAT_CREATEINDEX, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

// Indexes of several tables can be collected: changing the table refills list 70 only, while list
// 71 keeps what was chosen.
BOOL CALLBACK DLGDELETEINDEX(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND chosen = GetDlgItem(dialog, 71);
  auto update = [&] { EnableWindow(GetDlgItem(dialog, IDOK), SendMessage(chosen, LB_GETCOUNT, 0, 0) > 0); };
  auto add = [&](int i) {
    std::string table = ChosenTable(dialog);
    // The entry carries its table, because the combo may show another table by the time the index
    // is dropped.
    std::string entry = table + "." + ListItemText(GetDlgItem(dialog, 70), i, false);
    // An index already collected is not added twice, which also lets the add-all button be pressed
    // repeatedly. The -1 makes the search cover the whole list.
    if (SendMessage(chosen, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str())) < 0)
      SendMessage(chosen, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  };
  switch (message) {
    case WM_INITDIALOG:
      if (!FillTables(dialog)) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      DBSCACHETOGGLE(0);
      // A table without indexes just leaves the list empty; the dialog stays open so that another
      // table can be chosen.
      ListIndexes(dialog, GetDlgItem(dialog, 70));
      DBSCACHETOGGLE(1);
      update();
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if (id == 110 && code == CBN_SELCHANGE) {
        DBSCACHETOGGLE(0);
        ListIndexes(dialog, GetDlgItem(dialog, 70));
        DBSCACHETOGGLE(1);
        return TRUE;
      }
      if ((id == 70 && code == LBN_DBLCLK) || id == 100) {
        LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
        if (at >= 0) add(static_cast<int>(at));
        update();
        return TRUE;
      }
      if (id == 102) {
        int n = static_cast<int>(SendDlgItemMessage(dialog, 70, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) add(i);
        update();
        return TRUE;
      }
      if ((id == 71 && code == LBN_DBLCLK) || id == 101) {
        LRESULT at = SendMessage(chosen, LB_GETCURSEL, 0, 0);
        if (at >= 0) SendMessage(chosen, LB_DELETESTRING, at, 0);
        update();
        return TRUE;
      }
      if (id == 103) {
        SendMessage(chosen, LB_RESETCONTENT, 0, 0);
        update();
        return TRUE;
      }
      if (id == IDOK) {
        if (CatMessage(dialog, IDS_CAT_CONFIRMVIEWS, IDS_CAT_NOTECAPTION, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return TRUE;
        DOCNOTIFYFRAME(g_index->window, KFN_BEGINDBCHANGE);
        int n = static_cast<int>(SendMessage(chosen, LB_GETCOUNT, 0, 0));
        bool ok = true;
        // Stops at the first failure. Indexes dropped before it are already committed and are not
        // restored by the rollback.
        for (int i = 0; i < n && ok; ++i) {
          // creator.table.index, or table.index
          std::string e = ListItemText(chosen, i, false);
          // The last dot separates the index: DEV.PARTS.IX1 gives table DEV.PARTS and index IX1.
          // Entries are built with a dot between table and index, so one is found.
          size_t last = e.rfind('.');
          std::string index = e.substr(last + 1), table = e.substr(0, last);
          std::string creator, bare;
          SplitTable(table, &creator, &bare);
          // For DEV.PARTS.IX1, capability 26 gives PARTS.IX1, else capability 14 gives IX1, else
          // the result is DEV.IX1. The order of the tests matters, as 26 wins when both are set.
          std::string drop = Cap(26) ? bare + "." + index : Cap(14) ? index : creator + "." + index;
          // Without capability 45 the part up to the first dot is cut off, so DEV.IX1 is sent as
          // IX1.
          if (!Cap(45) && drop.find('.') != std::string::npos) drop = drop.substr(drop.find('.') + 1);
          STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, drop.c_str(), 0, IDS_CAT_DROPPINGINDEX, 0);
          std::string statement = CatText(IDS_CAT_DROPINDEX);
          statement.replace(statement.find("%%"), 2, SrvQuotedPath(ServerType(), drop));
          ok = DBSCOMPILEEXECUTE(dialog, g_index->info->connection, statement.c_str()) != FALSE;
          if (ok) {
            CatStatus(dialog, IDS_CAT_INDEXDROPPED);
            DBSCOMMIT(dialog, g_index->info->connection);
          } else {
            DBSROLLBACK(dialog, g_index->info->connection);
          }
        }
        if (ok) {
          DOCNOTIFYFRAME(g_index->window, KFN_ENDDBCHANGE);
          EndDialog(dialog, TRUE);
        } else {
          CatStatus(dialog, IDS_CAT_READY);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    }
    case KDM_HELP:
      DocCallHelp(HELP_CAT_DELETEINDEX, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // extern "C"

BOOL CatIndexDialog(HWND window, bool create) {
  IndexDialog state = {window, CatInfoOf(window)};
  // A window without catalog information opens no dialog and shows no message.
  if (!state.info) return FALSE;
  // Saved and restored around the modal call, so g_index does not point to this function's local
  // after it returns.
  IndexDialog* outer = g_index;
  g_index = &state;
  int r = DialogBox(catModule.instance, create ? "CreateNewIndex" : "DeleteIndex", window,
                    create ? DLGCREATENEWINDEX : DLGDELETEINDEX);
  g_index = outer;
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  // TRUE means that the dialog finished its work; Cancel, an unreadable table list and a dialog
  // that could not be created give FALSE.
  return r == TRUE;
}
