// The list dialogs' shared routines (see the header).
#include "query/list_routines.h"

#include <string>
#include <vector>

#include "common/list_text.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_catalog.h"
#include "query/column_titles.h"
#include "query/formulas.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

// Only the first tab splits the text, so "a<tab>b<tab>c" has the key "b<tab>c".
std::string Key(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(tab + 1);
}

// Appends the entry to list 71 unless it is there; answers the entry's index.
int AddOnce(HWND dialog, const std::string& entry) {
  // Duplicates are judged by key, so an entry that differs only in the text before its first tab
  // counts as present, and the older entry keeps its wording.
  HWND chosen = GetDlgItem(dialog, QRY_IDC_CHOSEN);
  int found = QryFindListItem(dialog, QRY_IDC_CHOSEN, entry.c_str(), FALSE, FALSE);
  if (found >= 0) return found;
  // LB_INSERTSTRING at -1 appends without sorting, even in a list box with the sort style. A
  // failed insert gives a negative value, which SelectAndAnnounce treats as no selection.
  int at = int(SendMessage(chosen, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(entry.c_str())));
  ToolsListChanged(chosen);
  return at;
}

// LB_SETCURSEL sends no LBN_SELCHANGE of its own, so the notification is sent by hand. It goes out
// for a negative index too, with the selection left alone. A handler finds the code in the high
// word of lParam.
void SelectAndAnnounce(HWND dialog, int index) {
  HWND chosen = GetDlgItem(dialog, QRY_IDC_CHOSEN);
  if (index >= 0) SendMessage(chosen, LB_SETCURSEL, index, 0);
  SendMessage(dialog, WM_COMMAND, QRY_IDC_CHOSEN, MAKELPARAM(HandleToWord(chosen), LBN_SELCHANGE));
}

}  // namespace

// A missing control gives the same -1 as a text that is not found.
int QryFindListItem(HWND dialog, int controlId, LPCSTR text, BOOL isCombo, BOOL select) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control) return -1;
  std::string wanted = Key(text);
  int n = int(SendMessage(control, isCombo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string entry = ListItemText(control, i, isCombo);
    if (entry.empty() || Key(entry) != wanted) continue;
    if (select) SendMessage(control, isCombo ? CB_SETCURSEL : LB_SETCURSEL, i, 0);
    return i;
  }
  return -1;
}

void QryAddColumnEntries(HWND dialog, QryQueryFields& q, int index) {
  if (index == -1) return;
  HWND offer = GetDlgItem(dialog, QRY_IDC_OFFER);
  HWND picker = GetDlgItem(dialog, QRY_IDC_TABLEPICKER);
  std::string table;
  // With no picker, a single table or nothing picked, the table stays empty and every column is
  // added bare.
  if (picker && SendMessage(picker, CB_GETCOUNT, 0, 0) > 1) {
    int sel = int(SendMessage(picker, CB_GETCURSEL, 0, 0));
    if (sel >= 0) table = ListItemText(picker, sel, true);
  }
  // For -2 with an empty list, last becomes -1: the loop is skipped, but the change is still
  // announced.
  int first = index == -2 ? 0 : index;
  int last = index == -2 ? int(SendMessage(offer, LB_GETCOUNT, 0, 0)) - 1 : index;
  int selected = -1;
  for (int i = first; i <= last; ++i) {
    std::string column = ListItemText(offer, i, false);
    if (column.empty()) continue;
    // For example, "id" picked from "orders" goes in as "orders.id" when another table makes it
    // ambiguous.
    std::string entry =
        table.empty() || QryColumnIsUnique(dialog, q, column.c_str(), nullptr) ? column : table + "." + column;
    // The last column handled ends up selected, even if it was already in the list.
    selected = AddOnce(dialog, entry);
  }
  SelectAndAnnounce(dialog, selected);
}

// The fields object lives until the inner call returns, so the dialog's handler for list 71 runs
// while it still exists.
void QryAddColumnEntries(HWND dialog, QueryDocument* doc, int index) {
  QryDocumentFields fields(doc);
  QryAddColumnEntries(dialog, fields.fields(), index);
}

void QryCopyListEntries(HWND dialog, int index, HWND source) {
  if (index == -1) return;
  int first = index == -2 ? 0 : index;
  int last = index == -2 ? int(SendMessage(source, LB_GETCOUNT, 0, 0)) - 1 : index;
  int selected = -1;
  for (int i = first; i <= last; ++i) {
    std::string entry = ListItemText(source, i, false);
    if (!entry.empty()) selected = AddOnce(dialog, entry);
  }
  SelectAndAnnounce(dialog, selected);
}

// Each position is read after the button above has moved, so the order of ids matters. If a button
// is missing, both it and the one after it stay where they are.
void QryStackArrowButtons(HWND dialog, const int* ids, int count) {
  for (int i = 1; i < count; ++i) {
    HWND above = GetDlgItem(dialog, ids[i - 1]), button = GetDlgItem(dialog, ids[i]);
    if (!above || !button) continue;
    RECT a, b;
    GetWindowRect(above, &a);
    GetWindowRect(button, &b);
    // The bottom of a RECT is exclusive: with a.bottom at 120 the button starts at 119, the last
    // pixel row of the one above. MoveWindow needs the corner in the dialog's client coordinates.
    POINT corner{a.left, SHORT(a.bottom - 1)};
    ScreenToClient(dialog, &corner);
    MoveWindow(button, corner.x, corner.y, b.right - b.left, b.bottom - b.top, TRUE);
  }
}

// The order is relied on elsewhere: QryOfferFormulaButton selects the formulas by index 1.
void QryFillOfferKinds(HWND dialog, bool formulas) {
  HWND kinds = GetDlgItem(dialog, IDC_LIST_KIND);
  char text[32];
  SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(QryLoadString(IDS_QRY_KINDCOLUMNS, text, sizeof text)));
  if (formulas)
    SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(QryLoadString(IDS_QRY_KINDFORMULAS, text, sizeof text)));
  SendMessage(kinds, CB_SETCURSEL, 0, 0);
}

// An empty list is announced as well, so the dialog's handler also runs when there is nothing to
// select.
static void SelectFirstOffer(HWND dialog) {
  HWND offer = GetDlgItem(dialog, QRY_IDC_OFFER);
  if (SendMessage(offer, LB_GETCOUNT, 0, 0) > 0) SendMessage(offer, LB_SETCURSEL, 0, 0);
  SendMessage(dialog, WM_COMMAND, QRY_IDC_OFFER, MAKELPARAM(HandleToWord(offer), LBN_SELCHANGE));
}

void QryOfferTableColumns(HWND dialog, QueryDocument* doc, int flags) {
  HWND offer = GetDlgItem(dialog, QRY_IDC_OFFER), picker = GetDlgItem(dialog, QRY_IDC_TABLEPICKER);
  std::string table = ListItemText(picker, int(SendMessage(picker, CB_GETCURSEL, 0, 0)), true);
  {
    // This block ends the fields object before SelectFirstOffer runs the dialog's handler.
    QryDocumentFields fields(doc);
    if (QryListTableColumns(offer, dialog, fields.fields(), table.c_str(), false, flags) < 0)
      SendMessage(offer, LB_RESETCONTENT, 0, 0);
  }
  SelectFirstOffer(dialog);
}

void QryOfferFormulas(HWND dialog, QueryDocument* doc, bool aggregates) {
  QryListFormulas(dialog, doc, QRY_IDC_OFFER, aggregates);
  SelectFirstOffer(dialog);
}

// The caller must keep the returned mode, since a formula built while columns are offered switches
// the list to formulas.
int QryOfferFormulaButton(HWND dialog, QueryDocument* doc, int mode, bool aggregates) {
  HEXPRCTX context = doc->exprContext;
  HEXPR edited = mode == QRY_OFFER_FORMULAS ? QrySelectedFormula(dialog, QRY_IDC_OFFER, context) : nullptr;
  HEXPR made = XEVBUILDEXPRESSION(dialog, context, edited, 254);
  HWND offer = GetDlgItem(dialog, QRY_IDC_OFFER);
  if (mode == QRY_OFFER_COLUMNS) {
    // Without a new formula the column list and its selection stay untouched, and nothing is
    // announced.
    if (!made) return mode;
    // CB_SETCURSEL does not notify the dialog, so the mode is changed here and the list refilled
    // below.
    SendDlgItemMessage(dialog, IDC_LIST_KIND, CB_SETCURSEL, 1, 0);
    mode = QRY_OFFER_FORMULAS;
  }
  QryListFormulas(dialog, doc, QRY_IDC_OFFER, aggregates);
  // Refilling loses the selection, so it is restored in order of preference: the formula just
  // built, then the one that was edited, then the first row.
  if ((!made || QrySelectFormula(dialog, QRY_IDC_OFFER, context, made) < 0) &&
      (!edited || QrySelectFormula(dialog, QRY_IDC_OFFER, context, edited) < 0) &&
      SendMessage(offer, LB_GETCOUNT, 0, 0) > 0)
    SendMessage(offer, LB_SETCURSEL, 0, 0);
  SendMessage(dialog, WM_COMMAND, QRY_IDC_OFFER, MAKELPARAM(HandleToWord(offer), LBN_SELCHANGE));
  return mode;
}

// Empty entries are kept, so a position in the result equals the list box index.
std::vector<std::string> QryListEntries(HWND list) {
  std::vector<std::string> out;
  for (int i = 0, n = int(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) out.push_back(ListItemText(list, i, false));
  return out;
}
