// The sort dialog "OrdData": the ORDER BY list of a query as entries "ASC\tNAME" or
// "DESC\tNAME" in list 71 (a name is a column, bare or table.column, or a formula with
// "()"; it is the entry's key, so that a name is listed once). The document's sort list
// (pairs of name and direction) changes only on OK.
#include <string>
#include <vector>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_catalog.h"
#include "query/column_titles.h"
#include "query/formulas.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

using namespace qrydlg;

// Edits the ORDER BY list of a query in a modal dialog and writes it back to the document only
// when OK is accepted. QryAskSortOrder runs DLGORDERDATA, which keeps its state in g_sort from
// WM_INITDIALOG to WM_DESTROY and passes commands to OnCommand. Columns or formulas on offer go
// through Add into the chosen list, whose rows are themselves the working copy. Changes to that
// list are followed by an announced LBN_SELCHANGE, so that OnChosen brings the buttons in line.
// OnOk turns the rows into the new sort list and marks the result as out of date.
constexpr DWORD kHelpContext = 12296;
constexpr char kTabProperty[] = "LBTABSIZE";

struct SortDialog {
  QueryDocument* doc = nullptr;
  // Tells what the offer list holds at the moment; Add qualifies names with a table only for
  // columns.
  int mode = QRY_OFFER_COLUMNS;
};
// One global state means one sort dialog at a time; it is null outside the dialog's life, and
// OnCommand then ignores commands.
SortDialog* g_sort = nullptr;


// An index out of range, such as the -1 of a list without selection, gives an empty string.
std::string Entry(HWND dialog, int index) {
  std::vector<std::string> entries = QryListEntries(Item(dialog, QRY_IDC_CHOSEN));
  return index >= 0 && index < int(entries.size()) ? entries[size_t(index)] : std::string();
}
// "DESC<tab>ORDERS.ID" gives "ORDERS.ID"; an entry without a tab is taken as the name itself.
std::string NameOf(const std::string& entry) {
  size_t tab = entry.find('\t');
  return tab == std::string::npos ? entry : entry.substr(tab + 1);
}
// Compares the part before the tab, so any text other than exactly "ASC" counts as descending.
bool Ascending(const std::string& entry) { return entry.substr(0, entry.find('\t')) == "ASC"; }
std::string MakeEntry(bool ascending, const std::string& name) { return std::string(ascending ? "ASC" : "DESC") + "\t" + name; }

void CheckDirection(HWND dialog, bool ascending) {
  CheckRadioButton(dialog, IDC_SORT_ASCENDING, IDC_SORT_DESCENDING, ascending ? IDC_SORT_ASCENDING : IDC_SORT_DESCENDING);
}

void Add(HWND dialog) {
  QueryDocument* doc = g_sort->doc;
  int row = int(Send(dialog, QRY_IDC_OFFER, LB_GETCURSEL));
  if (row < 0) return;
  std::string text = QryListEntries(Item(dialog, QRY_IDC_OFFER))[size_t(row)];
  std::string name = text;
  if (g_sort->mode == QRY_OFFER_COLUMNS) {
    QryDocumentFields fields(doc);
    // A column name that is not unique among the query's tables is written with the table shown in
    // the picker: ID offered for ORDERS becomes ORDERS.ID. Formulas skip this step.
    if (!QryColumnIsUnique(dialog, fields.fields(), text.c_str(), nullptr)) {
      HWND picker = Item(dialog, QRY_IDC_TABLEPICKER);
      int picked = int(SendMessage(picker, CB_GETCURSEL, 0, 0));
      char table[130] = {};
      if (picked >= 0) SendMessage(picker, CB_GETLBTEXT, picked, reinterpret_cast<LPARAM>(table));
      name = std::string(table) + "." + text;
    }
  }
  // A name already listed is not added again and keeps its direction, whatever the option buttons
  // say.
  if (QryFindListItem(dialog, QRY_IDC_CHOSEN, name.c_str(), FALSE, TRUE) >= 0) {
    Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
    return;
  }
  std::string entry = MakeEntry(SendDlgItemMessage(dialog, IDC_SORT_ASCENDING, BM_GETCHECK, 0, 0) != 0, name);
  // Index -1 appends without sorting, even in a sorted list box. The position matters because the
  // order of the rows is the order of the sort keys.
  int at = int(Send(dialog, QRY_IDC_CHOSEN, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(entry.c_str())));
  Send(dialog, QRY_IDC_CHOSEN, LB_SETCURSEL, at);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
}

// The selected entry takes the direction; the option button follows.
void SetDirection(HWND dialog, bool ascending) {
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0));
  if (selected >= 0 && Ascending(Entry(dialog, selected)) != ascending) {
    std::string name = NameOf(Entry(dialog, selected));
    // A list box cannot change a row's text, so the row is deleted and inserted again at the same
    // index; redrawing is off meanwhile to avoid flicker.
    SendMessage(chosen, WM_SETREDRAW, FALSE, 0);
    SendMessage(chosen, LB_DELETESTRING, selected, 0);
    std::string entry = MakeEntry(ascending, name);
    // Checked after the deletion, so that the row does not find itself; if the same name stands in
    // another row, this one is not put back.
    if (QryFindListItem(dialog, QRY_IDC_CHOSEN, name.c_str(), FALSE, TRUE) < 0) {
      SendMessage(chosen, LB_INSERTSTRING, selected, reinterpret_cast<LPARAM>(entry.c_str()));
      SendMessage(chosen, LB_SETCURSEL, selected, 0);
    }
    SendMessage(chosen, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(chosen, nullptr, TRUE);
    Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
  }
  // Also done with nothing selected: the option buttons then hold the direction that Add gives to
  // the next entry.
  CheckDirection(dialog, ascending);
}

void OnChosen(HWND dialog, WORD code) {
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  ToolsListChanged(chosen);
  int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0));
  int count = int(SendMessage(chosen, LB_GETCOUNT, 0, 0));
  for (int id : {IDC_SORT_ASCENDING, IDC_SORT_DESCENDING, IDC_SORT_REMOVE}) Enable(dialog, id, selected >= 0);
  Enable(dialog, IDC_SORT_REMOVEALL, count > 1);
  Enable(dialog, IDC_SORT_UP, selected > 0);
  // With 3 rows, Down is enabled for rows 0 and 1, and Up for rows 1 and 2.
  Enable(dialog, IDC_SORT_DOWN, selected >= 0 && selected < count - 1);
  if (selected < 0) return;
  bool ascending = Ascending(Entry(dialog, selected));
  // A changed selection only shows the row's direction, while a double click reverses it.
  // SetDirection announces LBN_SELCHANGE and not LBN_DBLCLK, so this does not loop.
  if (code == LBN_SELCHANGE) CheckDirection(dialog, ascending);
  if (code == LBN_DBLCLK) SetDirection(dialog, !ascending);
}

void Move(HWND dialog, int step, int button) {
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0));
  int to = selected + step;
  // Moves past either end are dropped, as is a move without selection: there selected is -1, and a
  // step of 1 would otherwise reach row 0.
  if (selected < 0 || to < 0 || to >= int(SendMessage(chosen, LB_GETCOUNT, 0, 0))) return;
  std::string entry = Entry(dialog, selected);
  SendMessage(chosen, WM_SETREDRAW, FALSE, 0);
  SendMessage(chosen, LB_DELETESTRING, selected, 0);
  SendMessage(chosen, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(entry.c_str()));
  SendMessage(chosen, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(chosen, nullptr, TRUE);
  SendMessage(chosen, LB_SETCURSEL, to, 0);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
  // OnChosen may just have disabled the pressed button, and a disabled window with the focus would
  // leave the keyboard dead. Moving row 1 up to 0 disables Up, so Down gets the focus; it is
  // enabled because a move needs at least two rows.
  if (!IsWindowEnabled(Item(dialog, button))) SetFocus(Item(dialog, button == IDC_SORT_UP ? IDC_SORT_DOWN : IDC_SORT_UP));
}

// OK and Cancel both close through here, so the property is taken off the list while its window
// still exists.
void End(HWND dialog, int result) {
  RemoveProp(Item(dialog, QRY_IDC_CHOSEN), kTabProperty);
  EndDialog(dialog, result);
}

void OnOk(HWND dialog) {
  QueryDocument* doc = g_sort->doc;
  HWND focus = GetFocus();
  // Enter arrives as IDOK without moving the focus. In the offer list it therefore adds the
  // selected row, in the chosen list it reverses the direction, and only from elsewhere does it
  // accept the dialog.
  if (focus == Item(dialog, QRY_IDC_OFFER)) {
    Add(dialog);
    return;
  }
  if (focus == Item(dialog, QRY_IDC_CHOSEN)) {
    int selected = int(Send(dialog, QRY_IDC_CHOSEN, LB_GETCURSEL));
    if (selected >= 0) SetDirection(dialog, !Ascending(Entry(dialog, selected)));
    return;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HGLOBAL built = LISTBUILDORDERBYSTRING(Item(dialog, QRY_IDC_CHOSEN));
  // A formula deleted meanwhile cannot be sorted by: the former list stays.
  if (built) {
    const char* p = static_cast<const char*>(GlobalLock(built));
    std::string deleted;
    // The block is a run of zero-terminated strings closed by an empty one. Even positions hold
    // names and odd ones directions, so only strings 0, 2, 4 and so on are tested as formulas,
    // recognised by their closing parenthesis.
    for (int i = 0; p && *p; ++i) {
      std::string s = p;
      p += s.size() + 1;
      if (i % 2 == 0 && !s.empty() && s.back() == ')' && !QryFormulaFromRowText(doc->exprContext, s.c_str()))
        deleted = s;
      if (!deleted.empty()) break;
    }
    GlobalUnlock(built);
    // The dialog stays open with its rows untouched, and the new block is freed because the
    // document never took it over.
    if (!deleted.empty()) {
      SetCursor(old);
      MessageBeep(0);
      QryMessage(dialog, IDS_QRY_FORMULADELETED, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, deleted.c_str());
      GlobalFree(built);
      return;
    }
  }
  // The document owns its sort list: the former block is freed and the new one handed over without
  // a copy, so built must not be freed after this.
  if (HGLOBAL previous = doc->sortList) GlobalFree(previous);
  doc->sortList = built;
  // Set before QryQueryChanged is called, and also when the rows are the same as before.
  doc->modified = 1;
  doc->resultOutOfDate = 1;
  QryQueryChanged(doc->window, doc);
  SetCursor(old);
  End(dialog, 1);
}

BOOL OnInitDialog(HWND dialog, QueryDocument* doc) {
  delete g_sort;
  g_sort = new SortDialog;
  g_sort->doc = doc;
  RECT ascending, descending, offer, kind;
  GetWindowRect(Item(dialog, IDC_SORT_ASCENDING), &ascending);
  GetWindowRect(Item(dialog, IDC_SORT_DESCENDING), &descending);
  // Puts Descending directly to the right of Ascending, overlapping it by one pixel; the sizes
  // stay as they were.
  POINT at{SHORT(ascending.right - 1), ascending.top};
  ScreenToClient(dialog, &at);
  MoveWindow(Item(dialog, IDC_SORT_DESCENDING), at.x, at.y, descending.right - descending.left,
             descending.bottom - descending.top, TRUE);
  const int arrows[] = {IDC_LIST_ADD, IDC_SORT_REMOVE, IDC_SORT_REMOVEALL};
  QryStackArrowButtons(dialog, arrows, 3);
  GetWindowRect(Item(dialog, QRY_IDC_OFFER), &offer);
  GetWindowRect(Item(dialog, IDC_LIST_KIND), &kind);
  POINT below{offer.left, SHORT(offer.bottom + 2)};
  ScreenToClient(dialog, &below);
  MoveWindow(Item(dialog, IDC_LIST_KIND), below.x, below.y, kind.right - kind.left, kind.bottom - kind.top, TRUE);
  QryFillOfferKinds(dialog, true);
  LISTLISTSTRINGBLOCK(Item(dialog, QRY_IDC_TABLEPICKER), doc->tables, TRUE);
  if (doc->sortList) LISTLISTORDERBYSTRING(Item(dialog, QRY_IDC_CHOSEN), doc->sortList);
  Send(dialog, QRY_IDC_TABLEPICKER, CB_SETCURSEL, 0);
  // CB_SETCURSEL sends no notification of its own, so the change is announced by hand to fill the
  // offer list with the first table's columns.
  Announce(dialog, QRY_IDC_TABLEPICKER, CBN_SELCHANGE);
  LISTSETTABSTOP(Item(dialog, QRY_IDC_CHOSEN), 8);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
  // Comes after the announcement, because OnChosen may set the option buttons from a selected row.
  CheckDirection(dialog, true);
  DGTLCENTERDIALOG(dialog);
  return TRUE;
}

BOOL OnCommand(HWND dialog, WORD id, WORD code) {
  if (!g_sort) return FALSE;
  QueryDocument* doc = g_sort->doc;
  switch (id) {
    case IDC_LIST_KIND:
      if (code != CBN_SELCHANGE) return TRUE;
      if (Send(dialog, IDC_LIST_KIND, CB_GETCURSEL) == 1) {
        g_sort->mode = QRY_OFFER_FORMULAS;
        QryOfferFormulas(dialog, doc, true);
      } else {
        g_sort->mode = QRY_OFFER_COLUMNS;
        // The mode must be back to columns before this arrives, since the table picker's case
        // ignores the change while formulas are offered. The message packs the notification code
        // into the high word of lParam, where DLGORDERDATA reads it.
        PostMessage(dialog, WM_COMMAND, QRY_IDC_TABLEPICKER,
                    MAKELPARAM(HandleToWord(Item(dialog, QRY_IDC_TABLEPICKER)), CBN_SELCHANGE));
      }
      return TRUE;
    case QRY_IDC_TABLEPICKER:
      // While formulas are offered, another table must not replace them with its columns.
      if (code == CBN_SELCHANGE && g_sort->mode == QRY_OFFER_COLUMNS)
        QryOfferTableColumns(dialog, doc, QRY_LIST_NOSYSTEM | QRY_LIST_NOLONG);
      return TRUE;
    case QRY_IDC_OFFER:
      if (code == LBN_SELCHANGE) Enable(dialog, IDC_LIST_ADD, Send(dialog, QRY_IDC_OFFER, LB_GETCURSEL) >= 0);
      if (code == LBN_DBLCLK) Add(dialog);
      return TRUE;
    case QRY_IDC_CHOSEN:
      OnChosen(dialog, code);
      return TRUE;
    case IDC_LIST_ADD:
      Add(dialog);
      return TRUE;
    case IDC_SORT_ASCENDING:
    case IDC_SORT_DESCENDING:
      SetDirection(dialog, id == IDC_SORT_ASCENDING);
      return TRUE;
    case IDC_SORT_REMOVE:
    case IDC_SORT_REMOVEALL: {
      HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
      if (id == IDC_SORT_REMOVEALL) {
        CheckDirection(dialog, true);
        SendMessage(chosen, LB_RESETCONTENT, 0, 0);
      } else if (int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0)); selected >= 0) {
        SendMessage(chosen, LB_DELETESTRING, selected, 0);
        // Clears the selection, so that OnChosen disables Remove and a repeated press cannot take
        // the next row as well.
        SendMessage(chosen, LB_SETCURSEL, WPARAM(-1), 0);
      }
      Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
      // The pressed button is disabled by now, so the focus moves on to the offer list.
      SetFocus(Item(dialog, QRY_IDC_OFFER));
      return TRUE;
    }
    case IDC_SORT_UP:
    case IDC_SORT_DOWN:
      Move(dialog, id == IDC_SORT_UP ? -1 : 1, id);
      return TRUE;
    case IDC_SORT_FORMULAS:
      // The returned mode must be kept, as Add and the table picker's case depend on it.
      g_sort->mode = QryOfferFormulaButton(dialog, doc, g_sort->mode, true);
      return TRUE;
    case IDOK:
      OnOk(dialog);
      return TRUE;
    case IDCANCEL:
      // Nothing to undo: up to here only the list box was changed, not the document.
      End(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" {

BOOL CALLBACK DLGORDERDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      return OnCommand(dialog, WORD(wParam), HIWORD(lParam));
    case WM_DESTROY:
      delete g_sort;
      g_sort = nullptr;
      return FALSE;
    case KDM_HELP:
      DocCallHelp(kHelpContext, lParam);
      return TRUE;
  }
  return FALSE;
}

int QryAskSortOrder(HWND window, QueryDocument* doc) {
  int result = DialogBoxParam(QryResources(), "OrdData", window, DLGORDERDATA, reinterpret_cast<LPARAM>(doc));
  if (result == -1) QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, nullptr);
  // Only an accepted dialog runs the query again. The command is sent, not posted, so it is
  // handled before this function returns.
  if (result == 1 && QryWantsReexecute(doc)) SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  // The command above may have closed the window, so the handle is checked first.
  if (IsWindow(window)) UpdateWindow(window);
  return result;
}

}  // extern "C"
