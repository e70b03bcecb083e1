// The table document's dialogs: the sort order ("OrdData"), the unique columns that
// identify rows when the database names no key ("PrimaryKey"), the table chooser
// ("TableData") and the preferences ("Preferences"), with the preferences' INI keys.
//
// Each dialog gets the window record as its parameter and keeps it in a window
// property for its own messages; a dialog that cannot be created says so (message 6)
// and counts as cancelled.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/document_window.h"
#include "common/list_text.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// Lets the user choose a table, its sort order, its unique columns and the start-up preferences,
// each through a modal dialog that a TdocAsk function starts by way of Launch. While a dialog is
// open the choices live in its list boxes and buttons; the window record or the INI values change
// only when OK accepts them, so Cancel has nothing to undo. The INI values pass through
// tdocModule.prefs, and the record owns its sort and key blocks, so a new block replaces a freed
// one. Init messages must store the record before anything calls RecordOfDialog.
constexpr char kRecordProp[] = "TDOCRECORD";
constexpr char kSection[] = "Vorno";

// The path is asked for once and then kept in tdocModule; an empty first character means it has
// not been fetched yet.
const char* IniPath() {
  if (!tdocModule.iniPath[0]) DLLGETVORNOINIPATH(tdocModule.iniPath, sizeof tdocModule.iniPath);
  return tdocModule.iniPath;
}

// Turns the stored local handle back into a pointer. The result is null when the dialog was
// started without a record or after Finish has removed the property, so callers test it.
TableWindowRecord* RecordOfDialog(HWND dialog) {
  HLOCAL h = reinterpret_cast<HLOCAL>(GetProp(dialog, kRecordProp));
  return h ? static_cast<TableWindowRecord*>(LocalLock(h)) : nullptr;
}

// A window property holds a handle, not a pointer, so the record's local heap handle is stored.
// The pointer passed in must therefore be the start of a local heap block.
void KeepRecord(HWND dialog, LPARAM lParam) {
  auto* r = reinterpret_cast<TableWindowRecord*>(lParam);
  SetProp(dialog, kRecordProp, r ? reinterpret_cast<HANDLE>(LocalHandle(r)) : nullptr);
}

// Properties must be removed before their window is destroyed, so this comes before EndDialog.
// Dialogs that called KeepRecord leave through here.
void Finish(HWND dialog, int result) {
  RemoveProp(dialog, kRecordProp);
  EndDialog(dialog, result);
}

// Gives LB_ERR (-1) when nothing is selected, which is why callers compare with 0 before they use
// the index.
int Selected(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }
int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); }

void Help(LPARAM lParam, DWORD context) {
  DocCallHelp(context, lParam);
}

// Returns the value the dialog procedure passed to EndDialog, or -1 when the dialog could not be
// created. That case is reported here, so callers need no message of their own.
int Launch(HWND owner, LPCSTR name, DLGPROC proc, TableWindowRecord* r) {
  int result = static_cast<int>(DialogBoxParam(tdocModule.instance, name, owner, proc, reinterpret_cast<LPARAM>(r)));
  if (result == -1) TdocMessage(owner, IDS_TDOC_NOMEMORY, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
  if (owner) InvalidateRect(owner, nullptr, TRUE);
  return result;
}

// Sort entries as the kernel's lists hold them: "ASC<TAB>COLUMN" or "DESC<TAB>COLUMN".
std::string EntryColumn(const std::string& entry) {
  // "DESC<TAB>NAME" gives "NAME"; an entry without a tab is taken whole as the column name.
  size_t tab = entry.find('\t');
  return tab == std::string::npos ? entry : entry.substr(tab + 1);
}
// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
// Anything without the "ASC<TAB>" prefix counts as descending.
bool EntryAscending(const std::string& entry) { return entry.rfind("ASC\t", 0) == 0; }
std::string Entry(const std::string& column, bool ascending) { return (ascending ? "ASC\t" : "DESC\t") + column; }

// A list box cannot change an item's text in place, so the item is deleted and inserted again at
// the same index. Deleting drops the selection, hence the final LB_SETCURSEL.
void Replace(HWND list, int at, const std::string& text) {
  SendMessage(list, LB_DELETESTRING, at, 0);
  SendMessage(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessage(list, LB_SETCURSEL, at, 0);
}

// Must run after each change to the sort list or its selection. Of three entries with the first
// selected, 103 (up) is disabled and 104 (down) enabled. With no selection the radio buttons keep
// their state, which then sets the direction of the next column added.
void SortButtons(HWND dialog) {
  HWND list = GetDlgItem(dialog, 71);
  int at = Selected(list), n = Count(list);
  for (int id : {30, 31, 101}) EnableWindow(GetDlgItem(dialog, id), at >= 0);
  EnableWindow(GetDlgItem(dialog, 102), n > 0);
  EnableWindow(GetDlgItem(dialog, 103), at > 0);
  EnableWindow(GetDlgItem(dialog, 104), at >= 0 && at < n - 1);
  if (at >= 0) {
    bool ascending = EntryAscending(ListItemText(list, at));
    CheckRadioButton(dialog, 30, 31, ascending ? 30 : 31);
  }
}

void AddSortColumn(HWND dialog) {
  HWND columns = GetDlgItem(dialog, 70), list = GetDlgItem(dialog, 71);
  int at = Selected(columns);
  if (at < 0) return;
  std::string column = ListItemText(columns, at);
  // Compares column names without their direction, so a column already listed as descending is not
  // added a second time as ascending.
  for (int i = 0, n = Count(list); i < n; ++i)
    if (EntryColumn(ListItemText(list, i)) == column) {
      SendMessage(list, LB_SETCURSEL, i, 0);  // listed once: only selected
      SortButtons(dialog);
      return;
    }
  bool ascending = IsDlgButtonChecked(dialog, 30) != 0;
  int added = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Entry(column, ascending).c_str())));
  SendMessage(list, LB_SETCURSEL, added, 0);
  SortButtons(dialog);
}

// Moves the selected entry by one place, -1 up or 1 down; a move past either end does nothing.
void MoveSortEntry(HWND dialog, int by) {
  HWND list = GetDlgItem(dialog, 71);
  int at = Selected(list), to = at + by;
  if (at < 0 || to < 0 || to >= Count(list)) return;
  std::string text = ListItemText(list, at);
  SendMessage(list, LB_DELETESTRING, at, 0);
  // The target index also holds for the list shortened by the deletion: moving B down in A, B, C
  // leaves A, C, and inserting at 2, now the end, gives A, C, B.
  SendMessage(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessage(list, LB_SETCURSEL, to, 0);
  SortButtons(dialog);
}

void UniqueButtons(HWND dialog, TableWindowRecord* r) {
  HWND list = GetDlgItem(dialog, 71);
  EnableWindow(GetDlgItem(dialog, 101), Selected(list) >= 0);
  EnableWindow(GetDlgItem(dialog, 103), Count(list) >= 2);
  // An empty list may be accepted only when the record already has a key, since OK then means
  // dropping that key.
  EnableWindow(GetDlgItem(dialog, IDOK), Count(list) > 0 || (r && r->updateKeyBlock));
}

// A column already in the list is only selected, so the key never gets the same column twice from
// here.
void AddUnique(HWND dialog, const std::string& column) {
  HWND list = GetDlgItem(dialog, 71);
  int at = LISTFINDLISTEDITEM(list, column.c_str());
  if (at < 0) at = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(column.c_str())));
  SendMessage(list, LB_SETCURSEL, at, 0);
}

}  // namespace

void TdocReadPreferences() {
  const char* ini = IniPath();
  TdocPreferences& p = tdocModule.prefs;
  // Only the value 2 means edit mode. It is also the default, so an INI file without the key
  // starts windows in edit mode.
  p.editMode = GetPrivateProfileInt(kSection, "DataInitialMode", 2, ini) == 2 ? 1 : 0;
  p.formView = GetPrivateProfileInt(kSection, "DataInitialView", 0, ini) == 1 ? 1 : 0;
  p.backgroundFetch = GetPrivateProfileInt(kSection, "DataBkgdFetching", 0, ini) == 1 ? 1 : 0;
  // The function returns an unsigned value, so the cast to short brings a stored -1 back as
  // negative. A stored 40000 becomes -25536, fails the range test and counts as no limit, as 0
  // does.
  int limit = static_cast<int>(static_cast<short>(GetPrivateProfileInt(kSection, "DataFetchLimit", -1, ini)));
  p.fetchLimit = limit >= 1 && limit <= 32767 ? limit : -1;
}

// Writes the codes TdocReadPreferences expects, 2 or 1 for the mode and 1 or 0 for the others; the
// two functions must change together. No limit is stored as -1.
void TdocWritePreferences(const TdocPreferences* p) {
  const char* ini = IniPath();
  char value[16];
  WritePrivateProfileString(kSection, "DataInitialMode", p->editMode ? "2" : "1", ini);
  WritePrivateProfileString(kSection, "DataInitialView", p->formView ? "1" : "0", ini);
  WritePrivateProfileString(kSection, "DataBkgdFetching", p->backgroundFetch ? "1" : "0", ini);
  wsprintf(value, "%ld", static_cast<long>(p->fetchLimit));
  WritePrivateProfileString(kSection, "DataFetchLimit", value, ini);
}

extern "C" {

// Ends with TRUE when the record has taken a new sort block and FALSE when it was left alone.
// Column list 70 feeds sort list 71, whose order from top to bottom is the order of the sort.
BOOL CALLBACK DLGORDERDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      KeepRecord(dialog, lParam);
      TableWindowRecord* r = RecordOfDialog(dialog);
      HWND columns = GetDlgItem(dialog, 70), list = GetDlgItem(dialog, 71);
      // The table is looked up under its catalogue creator where that is known, otherwise under
      // the user's name.
      if (!r || !LISTLISTCOLUMNS(columns, r->statementCursor, r->table, r->creator[0] ? r->creator : r->user, FALSE, LISTCOLS_NOLONG, 0)) {
        Finish(dialog, FALSE);
        return TRUE;
      }
      LISTSETTABSTOP(list, 10);
      if (r->sortBlock) LISTLISTORDERBYSTRING(list, r->sortBlock);
      CheckRadioButton(dialog, 30, 31, 30);
      SendMessage(columns, LB_SETCURSEL, 0, 0);
      SortButtons(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      // In 16-bit Windows, WM_COMMAND carries the control id in wParam and the notification code
      // in the high word of lParam.
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      HWND list = GetDlgItem(dialog, 71);
      switch (id) {
        case 70:
          if (code == LBN_DBLCLK) AddSortColumn(dialog);
          return TRUE;
        case 71:
          if (code == LBN_DBLCLK) {
            int at = Selected(list);
            if (at >= 0) {
              std::string e = ListItemText(list, at);
              // A double click flips the direction and keeps the column: "ASC<TAB>NAME" becomes
              // "DESC<TAB>NAME".
              Replace(list, at, Entry(EntryColumn(e), !EntryAscending(e)));
            }
          }
          SortButtons(dialog);
          return TRUE;
        case 30:
        case 31: {
          int at = Selected(list);
          // With an entry selected, the radio button rewrites that entry; with none, it only sets
          // the direction for the next column added.
          if (at >= 0) Replace(list, at, Entry(EntryColumn(ListItemText(list, at)), id == 30));
          SortButtons(dialog);
          return TRUE;
        }
        case 100:
          AddSortColumn(dialog);
          return TRUE;
        case 101:
          if (Selected(list) >= 0) SendMessage(list, LB_DELETESTRING, Selected(list), 0);
          // Nothing stays selected after a removal, so a second click cannot delete the next entry
          // unasked.
          SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          SortButtons(dialog);
          return TRUE;
        case 102:
          CheckRadioButton(dialog, 30, 31, 30);
          SendMessage(list, LB_RESETCONTENT, 0, 0);
          SortButtons(dialog);
          return TRUE;
        case 103:
        case 104:
          MoveSortEntry(dialog, id == 103 ? -1 : 1);
          return TRUE;
        case IDOK: {
          // Enter on a column not yet sorted by adds it; otherwise OK takes the list.
          HWND focus = GetFocus(), columns = GetDlgItem(dialog, 70);
          // Enter leaves the focus in the column list, while a mouse click on OK moves it to the
          // button; that is how the two are told apart. A second Enter on the same column finds it
          // listed and closes the dialog.
          if (focus == columns && Selected(columns) >= 0) {
            std::string column = ListItemText(columns, Selected(columns));
            bool listed = false;
            for (int i = 0, n = Count(list); i < n && !listed; ++i) listed = EntryColumn(ListItemText(list, i)) == column;
            if (!listed) {
              AddSortColumn(dialog);
              return TRUE;
            }
          }
          TableWindowRecord* r = RecordOfDialog(dialog);
          if (!r) return TRUE;
          HCURSOR old = SetCursor(tdocModule.waitCursor);
          // The record owns its sort block, so the old one is freed before the handle is
          // overwritten.
          if (r->sortBlock) GlobalFree(r->sortBlock);
          r->sortBlock = LISTBUILDORDERBYSTRING(list);
          LISTFREEDLGPROPS(list, 0);
          SetCursor(old);
          Finish(dialog, TRUE);
          return TRUE;
        }
        case IDCANCEL:
          LISTFREEDLGPROPS(list, 0);
          Finish(dialog, FALSE);
          return TRUE;
      }
      return FALSE;
    }
    case KDM_HELP:
      Help(lParam, 8192);
      return TRUE;
  }
  return FALSE;
}

// Ends with 1 when the record's key was replaced or given up, and 0 when it was left unchanged.
// Cases that end in break go on to UniqueButtons, as they may have changed the list.
BOOL CALLBACK DLGPRIMARYKEYS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      KeepRecord(dialog, lParam);
      TableWindowRecord* r = RecordOfDialog(dialog);
      HWND columns = GetDlgItem(dialog, 70), list = GetDlgItem(dialog, 71);
      if (!r || !LISTLISTCOLUMNS(columns, r->statementCursor, r->table, r->creator[0] ? r->creator : r->user, FALSE, LISTCOLS_NOLONG, 0)) {
        Finish(dialog, 0);
        return TRUE;
      }
      if (r->updateKeyBlock) LISTLISTSTRINGBLOCK(list, r->updateKeyBlock, FALSE);
      SendMessage(columns, LB_SETCURSEL, 0, 0);
      UniqueButtons(dialog, r);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      TableWindowRecord* r = RecordOfDialog(dialog);
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      HWND columns = GetDlgItem(dialog, 70), list = GetDlgItem(dialog, 71);
      switch (id) {
        case 70:
          if (code == LBN_DBLCLK && Selected(columns) >= 0) AddUnique(dialog, ListItemText(columns, Selected(columns)));
          break;
        case 100:
          if (Selected(columns) >= 0) AddUnique(dialog, ListItemText(columns, Selected(columns)));
          break;
        case 101:
          if (Selected(list) >= 0) SendMessage(list, LB_DELETESTRING, Selected(list), 0);
          break;
        case 102:
          for (int i = 0, n = Count(columns); i < n; ++i) AddUnique(dialog, ListItemText(columns, i));
          break;
        case 103:
          SendMessage(list, LB_RESETCONTENT, 0, 0);
          break;
        case IDOK: {
          // IDOK can also come from the keyboard, so the button's state is checked again here.
          if (!r || !IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
          HCURSOR old = SetCursor(tdocModule.waitCursor);
          HGLOBAL block = QryStrBlockCreate();
          // Appending may return a different handle, so the result replaces the old one; the loop
          // stops as soon as it is null.
          for (int i = 0, n = Count(list); i < n && block; ++i) block = QryStrBlockAppend(block, ListItemText(list, i).c_str());
          SetCursor(old);
          int result = 1;
          // Without unique columns the rows cannot be told apart for editing, so the user must
          // agree to browse only. No ends the dialog with 0 and keeps the old key.
          if (!Count(list)) {
            result = TdocMessage(dialog, IDS_TDOC_BROWSEONLYASK, IDS_TDOC_NOTECAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
            if (result && r->updateKeyBlock) r->keyDroppedByUser = 1;
            if (block) GlobalFree(block);
            // "No key" is a null handle, not an empty block; TdocAskUniqueColumns and
            // UniqueButtons test for null.
            block = nullptr;
          }
          if (result) {
            if (r->updateKeyBlock) GlobalFree(r->updateKeyBlock);
            r->updateKeyBlock = block;
          } else if (block) {
            GlobalFree(block);
          }
          Finish(dialog, result);
          return TRUE;
        }
        case IDCANCEL:
          Finish(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
      UniqueButtons(dialog, r);
      return TRUE;
    }
    case KDM_HELP:
      Help(lParam, 8198);
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK DLGTABLEDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      KeepRecord(dialog, lParam);
      TableWindowRecord* r = RecordOfDialog(dialog);
      HWND list = GetDlgItem(dialog, 70);
      if (!r || !LISTLISTTABLESTYPE(list, r->statementCursor, r->user, LISTTABLES_ALL, FALSE)) {
        Finish(dialog, 0);
        return TRUE;
      }
      SendMessage(list, LB_SETCURSEL, 0, 0);
      // Selecting item 0 of an empty list fails, which leaves OK disabled when there is no table
      // to choose.
      EnableWindow(GetDlgItem(dialog, IDOK), Selected(list) >= 0);
      // Must come after the list has been filled: settings of tables it does not name are freed,
      // so running this on an unfilled list would lose stored settings.
      TdocPurgeSettingsEntries(dialog, list, r);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      HWND list = GetDlgItem(dialog, 70);
      if (LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_SELCHANGE) {
        EnableWindow(GetDlgItem(dialog, IDOK), Selected(list) >= 0);
        return TRUE;
      }
      if ((LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_DBLCLK) || wParam == IDOK) {
        TableWindowRecord* r = RecordOfDialog(dialog);
        int at = Selected(list);
        if (!r || at < 0) return TRUE;
        std::string table = ListItemText(list, at);
        // A name that does not fit, 80 characters or more, is refused and the dialog stays open;
        // cut short, it could name a different table.
        if (table.size() >= sizeof r->table) return TRUE;
        lstrcpyn(r->table, table.c_str(), sizeof r->table);
        // Item data of 1 marks a table the user may edit; other values make it not editable.
        r->editable = SendMessage(list, LB_GETITEMDATA, at, 0) == 1 ? 1 : 0;
        Finish(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        Finish(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    case KDM_HELP:
      Help(lParam, 8194);
      return TRUE;
  }
  return FALSE;
}

// Works on module-wide preferences and gets no record, so it stores no property and leaves through
// EndDialog directly.
BOOL CALLBACK DLGDATAPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      TdocReadPreferences();
      const TdocPreferences& p = tdocModule.prefs;
      CheckRadioButton(dialog, 30, 31, p.editMode ? 31 : 30);
      CheckRadioButton(dialog, 32, 33, p.formView ? 33 : 32);
      // Two settings map to three buttons: 36 is no background fetching, 37 is fetching without a
      // limit, 38 with one. Background fetching with a limit of 500 checks 38 and shows 500 in
      // field 10.
      int fetch = !p.backgroundFetch ? 36 : p.fetchLimit == -1 ? 37 : 38;
      CheckRadioButton(dialog, 36, 38, fetch);
      if (fetch == 38) SetDlgItemInt(dialog, 10, static_cast<UINT>(p.fetchLimit), TRUE);
      EnableWindow(GetDlgItem(dialog, 10), fetch == 38);
      DGTLCENTERDIALOG(dialog);
      SetFocus(GetDlgItem(dialog, p.editMode ? 31 : 30));
      // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
      // control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 38:
          EnableWindow(GetDlgItem(dialog, 10), TRUE);
          SetDlgItemText(dialog, 10, "");
          SetFocus(GetDlgItem(dialog, 10));
          return TRUE;
        case 36:
        case 37:
          SetDlgItemText(dialog, 10, "");
          EnableWindow(GetDlgItem(dialog, 10), FALSE);
          return TRUE;
        case IDOK: {
          TdocReadPreferences();
          // The changes go into a copy, so a refused limit leaves the module's preferences as they
          // were read.
          TdocPreferences p = tdocModule.prefs;
          p.editMode = IsDlgButtonChecked(dialog, 31) ? 1 : 0;
          p.formView = IsDlgButtonChecked(dialog, 33) ? 1 : 0;
          p.backgroundFetch = IsDlgButtonChecked(dialog, 36) ? 0 : 1;
          p.fetchLimit = -1;
          if (IsDlgButtonChecked(dialog, 38)) {
            char text[32] = "";
            GetDlgItemText(dialog, 10, text, sizeof text);
            char* end = nullptr;
            long limit = std::strtol(text, &end, 10);
            // The whole text must be a number: "12a" stops at the "a" and an empty field has no
            // first character, so both are refused.
            bool number = text[0] && end && *end == '\0';
            // The upper bound matches TdocReadPreferences, which reads the limit through a short.
            if (!number || limit < 1 || limit > 32767) {
              TdocMessage(dialog, IDS_TDOC_BADLIMIT, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
              // Selects the whole text so that typing replaces it; 16-bit EM_SETSEL takes start
              // and end packed in lParam.
              SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
              SetFocus(GetDlgItem(dialog, 10));
              return TRUE;
            }
            p.fetchLimit = limit;
          }
          TdocWritePreferences(&p);
          tdocModule.prefs = p;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case KDM_HELP:
      Help(lParam, 8196);
      return TRUE;
  }
  return FALSE;
}

}  // extern "C"

BOOL TdocAskSortOrder(HWND window, TableWindowRecord* r) { return Launch(window, "OrdData", DLGORDERDATA, r) == TRUE; }

// Returns TRUE when the record's key and browse state have been settled, FALSE when the dialog
// failed or the user backed out. With ask set, cancelling leads to the browse-only question, and
// Yes there carries on as if the dialog had been accepted.
BOOL TdocAskUniqueColumns(HWND owner, TableWindowRecord* r, BOOL ask) {
  int result = Launch(owner, "PrimaryKey", DLGPRIMARYKEYS, r);
  if (result == -1) return FALSE;
  if (result == 0 && ask &&
      TdocMessage(owner, IDS_TDOC_BROWSEONLYASK, IDS_TDOC_NOTECAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return FALSE;
  if (result == 0 && !ask) return FALSE;  // cancelled: the window stays as it was
  // The record may have no window yet; then only its fields are set and the calls on the table
  // control are skipped.
  HWND table = r->window ? TdocTableOf(r->window) : nullptr;
  // The key block decides, not the dialog's result: after a cancel answered with Yes, a record
  // that still has its key stays editable.
  if (r->updateKeyBlock) {
    r->browseOnly = 0;
  } else {
    r->browseOnly = 1;
    if (table) TdocSetMode(table, TRUE, TRUE);
    // Set here as well because TdocSetMode is not called when there is no table control.
    r->browseMode = 1;
  }
  TdocApplyKeyBlock(r->columns, r->updateKeyBlock);
  if (table) TdocApplyColumnStates(table);
  return TRUE;
}

// Gives 1 when a table was chosen and stored in the record, 0 when cancelled or when the list
// could not be filled, and -1 when the dialog could not be created.
int TdocAskTable(HWND owner, TableWindowRecord* r) { return Launch(owner, "TableData", DLGTABLEDATA, r); }

BOOL TdocAskPreferences(HWND owner) { return Launch(owner, "Preferences", DLGDATAPREFERENCES, nullptr) == 1; }
