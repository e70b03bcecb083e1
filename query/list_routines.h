// Routines the query's list dialogs share: finding an entry by its key, moving columns
// or entries from the offer list (control 70) to the chosen list (71) without
// duplicates, and stacking the arrow buttons.
#pragma once

#ifndef RC_INVOKED
#include "platform/win/win.h"
#endif

#define QRY_IDC_OFFER 70
#define QRY_IDC_CHOSEN 71
#define QRY_IDC_TABLEPICKER 110

#ifndef RC_INVOKED
#include <string>
#include <vector>

struct QueryDocument;
struct QryQueryFields;

// The controls of a query dialog, by id: the small calls every dialog of the module makes.
namespace qrydlg {
inline HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
inline LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
inline void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }
inline void Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }
// The notification a control sends its dialog, sent as the control would.
inline void Announce(HWND dialog, int id, WORD code) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(HandleToWord(GetDlgItem(dialog, id)), code));
}
}  // namespace qrydlg

extern "C" {
// Index of the first entry whose key (the text after its first tab, or all of it)
// equals the key of text, exactly; -1 when none. Empty entries are skipped. With
// select, the entry found becomes the selection.
int QryFindListItem(HWND dialog, int controlId, LPCSTR text, BOOL isCombo, BOOL select);
// Copies the entry at index of source (or with -2 every entry) to list 71 as it stands.
void QryCopyListEntries(HWND dialog, int index, HWND source);
// Moves each button of ids (in order, the first stays) so that its top-left corner
// lies at the left edge of the button above and one pixel above its bottom edge.
void QryStackArrowButtons(HWND dialog, const int* ids, int count);
}

// Adds the column at index of list 70 (or with -2 every column) to list 71: bare when
// unique among the query's tables, else "table.column" of the picked table.
void QryAddColumnEntries(HWND dialog, QryQueryFields& q, int index);
void QryAddColumnEntries(HWND dialog, QueryDocument* doc, int index);

// The offer list of the column, grouping and sort dialogs: the picked table's columns
// (mode 1) or the query's formulas (mode 2), chosen with the kind picker (111).
#define QRY_OFFER_COLUMNS 1
#define QRY_OFFER_FORMULAS 2
// Fills the kind picker with "Spalten" and, when formulas are offered, "Formeln", and
// selects "Spalten".
void QryFillOfferKinds(HWND dialog, bool formulas);
// The picked table's columns (flags of QryListTableColumns) into the offer list, its
// first row selected and announced.
void QryOfferTableColumns(HWND dialog, QueryDocument* doc, int flags);
// The formulas into the offer list, its first row selected and announced.
void QryOfferFormulas(HWND dialog, QueryDocument* doc, bool aggregates);
// "&Formeln...": edits the selected formula (formulas offered) or builds a new one, after
// which the formulas are offered; answers the offer list's mode afterwards.
int QryOfferFormulaButton(HWND dialog, QueryDocument* doc, int mode, bool aggregates);
// The entries of a list box, in order.
std::vector<std::string> QryListEntries(HWND list);
#endif
