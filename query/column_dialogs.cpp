// The column and grouping dialogs (see the header). One of them runs at a time; its
// state lives from WM_INITDIALOG to the end of the dialog.
#include "query/column_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_catalog.h"
#include "query/conditions_dialog.h"
#include "query/formulas.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"

// Moves entries between an offer list box and a chosen list box and, on OK, turns the chosen box
// into a StrBlock that replaces the document's selectedColumns or groupColumns. Both dialogs run
// through ListDialogProc, told apart by the grouping flag, and share the state in g_list. Entries
// stay plain strings throughout: one ending in ")" is a formula and is looked up again in the
// document's expression context when it matters. The OK handlers put the new list into the
// document before QryCheckGroupColumns reads it, so they hold on to the old handle until the check
// has accepted the change.
std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

using namespace qrydlg;

constexpr DWORD kColumnsHelp = 12298, kGroupingHelp = 12302;

// The mode says what the offer list holds now. It decides which routine Add uses, which mixing
// rule applies and whether a change of table refills the offer.
struct ListDialog {
  QueryDocument* doc = nullptr;
  bool grouping = false;
  int mode = QRY_OFFER_COLUMNS;
  bool lastBuildValid = true;
};
// Null outside WM_INITDIALOG to WM_DESTROY; OnCommand ignores notifications that arrive while it
// is null.
ListDialog* g_list = nullptr;


void Stop(HWND window, int textId, LPCSTR insert = nullptr) {
  QryMessage(window, textId, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, insert);
}

// A null handle and a block without strings both mean no grouping.
bool HasGroupColumns(QueryDocument* doc) { return doc->groupColumns && STRGCOUNTBLOCKSTRINGS(doc->groupColumns) > 0; }

// Decided by the text alone: "TOTAL()" is a formula, "EMP.NAME" is a column.
bool IsFormulaEntry(const std::string& entry) { return !entry.empty() && entry.back() == ')'; }

// A formula that can no longer be found counts as not aggregate here; BuildFromChosen is the place
// that reports it.
bool IsAggregateEntry(QueryDocument* doc, const std::string& entry) {
  if (!IsFormulaEntry(entry)) return false;
  HEXPR e = QryFormulaFromRowText(doc->exprContext, entry.c_str());
  return e && XEVISAGGREGATEUSED(doc->exprContext, e);
}

bool AnyAggregate(QueryDocument* doc, const std::vector<std::string>& entries) {
  return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return IsAggregateEntry(doc, e); });
}

// A StrBlock of the entries, 0 for none.
HGLOBAL EntriesBlock(HWND window, const std::vector<std::string>& entries) {
  // An empty choice is stored as a null handle, which for the selected columns means all columns.
  if (entries.empty()) return nullptr;
  // The extra byte is for the empty string that ends the block. The copy loop never writes it, so
  // the zeroed allocation has to supply it.
  DWORD size = 1;
  // Each entry reserves at least 40 bytes: "EMP.NAME" needs 9 but counts 40, so two such entries
  // ask for 81.
  for (const std::string& e : entries) size += std::max<DWORD>(DWORD(e.size() + 1), 40);
  HGLOBAL block = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!p) return nullptr;
  for (const std::string& e : entries) {
    std::memcpy(p, e.c_str(), e.size() + 1);
    p += e.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

// The list the chosen entries make; valid is false after a message (a deleted formula,
// or in the grouping dialog a formula with a group function).
HGLOBAL BuildFromChosen(HWND dialog, bool grouping, bool* valid) {
  // Stops at the first refused formula and builds nothing. Callers must test valid and not the
  // handle, since an empty choice also gives null with valid true.
  QueryDocument* doc = g_list->doc;
  std::vector<std::string> entries = QryListEntries(Item(dialog, QRY_IDC_CHOSEN));
  *valid = true;
  for (const std::string& e : entries) {
    if (!IsFormulaEntry(e)) continue;
    HEXPR formula = QryFormulaFromRowText(doc->exprContext, e.c_str());
    // The null test comes first, so the aggregate test gets only a formula that was found.
    int refusal = !formula ? IDS_QRY_FORMULADELETED
                  : grouping && XEVISAGGREGATEUSED(doc->exprContext, formula) ? IDS_QRY_FORMULAGROUPS
                                                                               : 0;
    if (refusal) {
      MessageBeep(0);
      Stop(dialog, refusal, e.c_str());
      *valid = false;
      return nullptr;
    }
  }
  return EntriesBlock(dialog, entries);
}

// The mixing rule of the column dialog: may the offer's entry (or all of them) be added?
bool MayAdd(HWND dialog, bool all) {
  QueryDocument* doc = g_list->doc;
  // With group columns a query may show plain and aggregate entries side by side, and the grouping
  // dialog leaves its aggregate test to BuildFromChosen.
  if (g_list->grouping || HasGroupColumns(doc)) return true;
  std::vector<std::string> chosen = QryListEntries(Item(dialog, QRY_IDC_CHOSEN));
  bool chosenAggregate = AnyAggregate(doc, chosen);
  bool allowed = true;
  if (g_list->mode == QRY_OFFER_COLUMNS) {
    // Plain columns cannot join a choice that already holds an aggregate.
    allowed = !chosenAggregate;
  } else if (!all) {
    HEXPR formula = QrySelectedFormula(dialog, QRY_IDC_OFFER, doc->exprContext);
    // A single aggregate formula is refused only when the chosen list has entries and none of them
    // is aggregate, for instance when it holds just "EMP.NAME".
    allowed = chosen.empty() || chosenAggregate || !(formula && XEVISAGGREGATEUSED(doc->exprContext, formula));
  } else {
    bool offerAggregate = AnyAggregate(doc, QryListEntries(Item(dialog, QRY_IDC_OFFER)));
    // The whole offer is judged by whether it has an aggregate at all. It is refused when it has
    // one and the chosen entries have none, or when it has none and a chosen entry is aggregate.
    allowed = !((offerAggregate && !chosen.empty() && !chosenAggregate) || (!offerAggregate && chosenAggregate));
  }
  if (!allowed) Stop(dialog, IDS_QRY_NOMIXING);
  return allowed;
}

void Add(HWND dialog, bool all) {
  // -2 stands for all entries because LB_GETCURSEL already answers -1 for no selection; in that
  // case Add ends without a message.
  int index = all ? -2 : int(Send(dialog, QRY_IDC_OFFER, LB_GETCURSEL));
  if (index == -1 || !MayAdd(dialog, all)) return;
  if (g_list->mode == QRY_OFFER_COLUMNS)
    QryAddColumnEntries(dialog, g_list->doc, index);
  else
    QryCopyListEntries(dialog, index, Item(dialog, QRY_IDC_OFFER));
}

// With three entries and the last selected, selected is 2 and count 3: Up is enabled and Down is
// not. Without a selection LB_GETCURSEL gives -1, which turns off Remove, Up and Down.
void OnChosenChanged(HWND dialog) {
  int selected = int(Send(dialog, QRY_IDC_CHOSEN, LB_GETCURSEL));
  int count = int(Send(dialog, QRY_IDC_CHOSEN, LB_GETCOUNT));
  Enable(dialog, IDC_LIST_REMOVE, selected >= 0);
  Enable(dialog, IDC_LIST_REMOVEALL, count > 1);
  Enable(dialog, IDC_LIST_UP, selected > 0);
  Enable(dialog, IDC_LIST_DOWN, selected >= 0 && selected < count - 1);
}

void Remove(HWND dialog, bool all) {
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  if (all) {
    SendMessage(chosen, LB_RESETCONTENT, 0, 0);
  } else {
    int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0));
    if (selected < 0) return;
    SendMessage(chosen, LB_DELETESTRING, selected, 0);
  }
  ToolsListChanged(chosen);
  // LB_SETCURSEL sends no notification to the dialog, so the change is announced by hand to bring
  // the buttons up to date.
  SendMessage(chosen, LB_SETCURSEL, WPARAM(-1), 0);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
  // The Remove button has just been disabled and should not keep the focus. With the focus on the
  // offer list, Enter adds an entry again.
  SetFocus(Item(dialog, QRY_IDC_OFFER));
}

void Move(HWND dialog, int step) {
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  int selected = int(SendMessage(chosen, LB_GETCURSEL, 0, 0));
  int to = selected + step;
  // Refuses a move without a selection, above the first entry or below the last.
  if (selected < 0 || to < 0 || to >= int(SendMessage(chosen, LB_GETCOUNT, 0, 0))) return;
  // The text is copied first, because the delete below removes it from the list box.
  std::string entry = QryListEntries(chosen)[size_t(selected)];
  SendMessage(chosen, WM_SETREDRAW, FALSE, 0);
  SendMessage(chosen, LB_DELETESTRING, selected, 0);
  // The target index holds in both directions although the list is one shorter by now. Moving B
  // down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
  SendMessage(chosen, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(entry.c_str()));
  SendMessage(chosen, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint what changed meanwhile, so the box is invalidated.
  InvalidateRect(chosen, nullptr, TRUE);
  SendMessage(chosen, LB_SETCURSEL, to, 0);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
}

// Long columns are left out for grouping. They are also left out of the column dialog once the
// query has group columns, since every plain column shown must then be a group column.
int OfferFlags(QueryDocument* doc) {
  if (g_list->grouping) return QRY_LIST_NOSYSTEM | QRY_LIST_NOLONG;
  return QRY_LIST_NOSYSTEM | (HasGroupColumns(doc) ? QRY_LIST_NOLONG : 0);
}

// The selected columns in the order the result table shows them.
std::vector<std::string> DisplayOrder(QueryDocument* doc) {
  std::vector<std::string> entries = QryStrBlockStrings(doc->selectedColumns);
  HTBLCOLARRAY columns = doc->resultColumns;
  // Without a result there are no display positions, and the stored order is used.
  if (!columns || entries.empty()) return entries;
  std::vector<std::string> placed(entries.size());
  int records = TBLCOLARRAYSIZE(columns);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Fewer records than entries means the result does not match this selection, so the stored
    // order is kept.
    if (int(i) >= records) return entries;
    // The cast to SHORT makes a word of 0xFFFF read as -1, which the range test below catches
    // before it is used as an index.
    int position = SHORT(TBLCOLARRAYDREF(columns, int(i))->docWords[2]);  // the display position
    if (position < 0 || position >= int(entries.size())) continue;
    // Two entries at one place: the positions are not the table's, the stored order holds.
    if (!placed[size_t(position)].empty()) return entries;
    // Entries A, B, C at positions 2, 0, 1 come out as B, C, A.
    placed[size_t(position)] = entries[i];
  }
  std::erase_if(placed, [](const std::string& e) { return e.empty(); });
  return placed;
}

BOOL OnInitDialog(HWND dialog, QueryDocument* doc, bool grouping) {
  delete g_list;
  // Must be set before the Announce calls below, which end in OnCommand.
  g_list = new ListDialog;
  g_list->doc = doc;
  g_list->grouping = grouping;
  const int arrows[] = {IDC_LIST_ADD, IDC_LIST_REMOVE, IDC_LIST_ADDALL, IDC_LIST_REMOVEALL};
  QryStackArrowButtons(dialog, arrows, 4);
  LISTLISTSTRINGBLOCK(Item(dialog, QRY_IDC_TABLEPICKER), doc->tables, TRUE);
  HWND chosen = Item(dialog, QRY_IDC_CHOSEN);
  SendMessage(chosen, WM_SETREDRAW, FALSE, 0);
  for (const std::string& e : grouping ? QryStrBlockStrings(doc->groupColumns) : DisplayOrder(doc))
    SendMessage(chosen, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
  SendMessage(chosen, WM_SETREDRAW, TRUE, 0);
  QryFillOfferKinds(dialog, !grouping || SRVCAPQUERYSERVERBOOL(doc->serverType, 2));
  Send(dialog, QRY_IDC_TABLEPICKER, CB_SETCURSEL, 0);
  if (Send(dialog, QRY_IDC_CHOSEN, LB_GETCOUNT) > 0) Send(dialog, QRY_IDC_CHOSEN, LB_SETCURSEL, 0);
  // Setting the selections by message notified nobody. These two calls fill the offer list for the
  // first table and set the state of the buttons.
  Announce(dialog, QRY_IDC_TABLEPICKER, CBN_SELCHANGE);
  Announce(dialog, QRY_IDC_CHOSEN, LBN_SELCHANGE);
  DGTLCENTERDIALOG(dialog);
  return TRUE;
}

void OnOkColumns(HWND dialog, QueryDocument* doc) {
  // Enter in the offer list arrives as IDOK and adds the selected entry. A click on OK has moved
  // the focus to the button and goes on to close the dialog.
  if (GetFocus() == Item(dialog, QRY_IDC_OFFER)) {
    Add(dialog, false);
    return;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool valid = true;
  HGLOBAL built = BuildFromChosen(dialog, false, &valid);
  HGLOBAL previous = doc->selectedColumns;
  // The check below reads the list from the document, so the new one has to be in place first.
  doc->selectedColumns = valid ? built : previous;
  if (valid) {
    doc->modified = 1;
    doc->resultOutOfDate = 1;
    QryQueryChanged(doc->window, doc);
  }
  SetCursor(old);
  if (valid && QryCheckGroupColumns(dialog, doc)) {
    if (previous && previous != static_cast<HGLOBAL>(doc->selectedColumns)) GlobalFree(previous);
    EndDialog(dialog, 1);
    return;
  }
  // The former selection stays; the check may have given the query the group columns.
  if (HGLOBAL current = doc->selectedColumns; current && current != previous) GlobalFree(current);
  doc->selectedColumns = previous;
}

void OnOkGrouping(HWND dialog, QueryDocument* doc) {
  if (GetFocus() == Item(dialog, QRY_IDC_OFFER)) {
    Add(dialog, false);
    return;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool valid = true;
  HGLOBAL built = BuildFromChosen(dialog, true, &valid);
  g_list->lastBuildValid = valid;
  HGLOBAL previous = doc->groupColumns;
  doc->groupColumns = valid ? built : previous;
  bool ended = false;
  if (valid && QryCheckGroupColumns(dialog, doc)) {
    // Reached when the user has removed the last group column. An aggregate and a plain entry may
    // not stand together without grouping, so the old list returns; the new handle is null and
    // needs no freeing.
    if (previous && !doc->groupColumns && QryMixesAggregates(doc)) {
      Stop(dialog, IDS_QRY_NOMIXWITHOUTGROUPS);
      doc->groupColumns = previous;
    } else {
      if (previous && previous != static_cast<HGLOBAL>(doc->groupColumns)) GlobalFree(previous);
      ended = true;
    }
  } else if (valid) {
    // The handle is read again from the document because the check may have replaced the built
    // block while appending columns to it.
    if (HGLOBAL current = doc->groupColumns; current && current != previous) GlobalFree(current);
    doc->groupColumns = previous;
  }
  if (valid) {
    doc->modified = 1;
    doc->resultOutOfDate = 1;
    QryQueryChanged(doc->window, doc);
  }
  SetCursor(old);
  if (ended) EndDialog(dialog, 1);
}

BOOL OnCommand(HWND dialog, WORD id, WORD code) {
  if (!g_list) return FALSE;
  QueryDocument* doc = g_list->doc;
  switch (id) {
    case IDC_LIST_KIND:
      if (code != CBN_SELCHANGE) return TRUE;
      if (Send(dialog, IDC_LIST_KIND, CB_GETCURSEL) == 1) {
        g_list->mode = QRY_OFFER_FORMULAS;
        QryOfferFormulas(dialog, doc, !g_list->grouping);
      } else {
        g_list->mode = QRY_OFFER_COLUMNS;
        // The mode is set first, since the table picker's handler refills the offer only in column
        // mode.
        PostMessage(dialog, WM_COMMAND, QRY_IDC_TABLEPICKER,
                    MAKELPARAM(HandleToWord(Item(dialog, QRY_IDC_TABLEPICKER)), CBN_SELCHANGE));
      }
      return TRUE;
    case QRY_IDC_TABLEPICKER:
      if (code == CBN_SELCHANGE && g_list->mode == QRY_OFFER_COLUMNS) {
        QryOfferTableColumns(dialog, doc, OfferFlags(doc));
        Enable(dialog, IDC_LIST_ADDALL, Send(dialog, QRY_IDC_OFFER, LB_GETCOUNT) > 0);
      }
      return TRUE;
    case QRY_IDC_OFFER:
      if (code == LBN_SELCHANGE) Enable(dialog, IDC_LIST_ADD, Send(dialog, QRY_IDC_OFFER, LB_GETCURSEL) >= 0);
      if (code == LBN_DBLCLK) Add(dialog, false);
      return TRUE;
    case QRY_IDC_CHOSEN:
      if (code == LBN_SELCHANGE) OnChosenChanged(dialog);
      return TRUE;
    case IDC_LIST_ADD:
    case IDC_LIST_ADDALL:
      Add(dialog, id == IDC_LIST_ADDALL);
      return TRUE;
    case IDC_LIST_REMOVE:
    case IDC_LIST_REMOVEALL:
      Remove(dialog, id == IDC_LIST_REMOVEALL);
      return TRUE;
    case IDC_LIST_UP:
    case IDC_LIST_DOWN:
      Move(dialog, id == IDC_LIST_UP ? -1 : 1);
      return TRUE;
    case IDC_LIST_FORMULAS:
      g_list->mode = QryOfferFormulaButton(dialog, doc, g_list->mode, !g_list->grouping);
      return TRUE;
    case IDC_LIST_CONDITIONS:
      if (!g_list->grouping) return TRUE;
      // Makes the conditions dialog work on the group conditions. The flag must be cleared
      // afterwards, or the next ordinary use would still be in that mode.
      doc->havingMode = 1;
      QryAskConditions(dialog, doc);
      doc->havingMode = 0;
      return TRUE;
    case IDOK:
      if (g_list->grouping)
        OnOkGrouping(dialog, doc);
      else
        OnOkColumns(dialog, doc);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

BOOL ListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool grouping) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<QueryDocument*>(lParam), grouping);
    case WM_COMMAND:
      // These messages are packed the 16-bit way: the control id is in wParam and the notification
      // code in the high word of lParam.
      return OnCommand(dialog, WORD(wParam), HIWORD(lParam));
    case WM_DESTROY:
      // The window is destroyed before DialogBoxParam returns, so callers get only the result code
      // and the changed document.
      delete g_list;
      g_list = nullptr;
      return FALSE;
    case KDM_HELP:
      DocCallHelp(grouping ? kGroupingHelp : kColumnsHelp, lParam);
      return TRUE;
  }
  return FALSE;
}

int RunListDialog(HWND window, QueryDocument* doc, bool grouping) {
  int result = DialogBoxParam(QryResources(), grouping ? "GROUPDATA" : "SelList", window,
                              grouping ? DLGGROUPDATA : DLGSELLIST, reinterpret_cast<LPARAM>(doc));
  if (result == -1) QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, nullptr);
  return result;
}

}  // namespace

extern "C" {

int QryAskColumns(HWND window, QueryDocument* doc) {
  int result = RunListDialog(window, doc, false);
  if (result == 1) {
    qryModule.restorePositions = FALSE;
    if (QryWantsReexecute(doc)) SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  }
  // The execution sent above may have closed the window.
  if (IsWindow(window)) UpdateWindow(window);
  return result;
}

int QryAskGrouping(HWND window, QueryDocument* doc) {
  int result = RunListDialog(window, doc, true);
  if (result == 1 && QryWantsReexecute(doc) && doc->complete)
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  if (IsWindow(window)) UpdateWindow(window);
  return result;
}

BOOL CALLBACK DLGSELLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListDialogProc(dialog, message, wParam, lParam, false);
}

BOOL CALLBACK DLGGROUPDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListDialogProc(dialog, message, wParam, lParam, true);
}

BOOL CALLBACK DLGGRPCHG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The block in lParam stays the caller's, which frees it once the dialog has ended.
    case WM_INITDIALOG: {
      LISTLISTSTRINGBLOCK(Item(dialog, QRY_IDC_OFFER), reinterpret_cast<HGLOBAL>(lParam), FALSE);
      char text[300];
      SetDlgItemText(dialog, IDC_GRPCHG_TEXT, QryLoadString(IDS_QRY_GROUPSADDED, text, sizeof text));
      MessageBeep(0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, wParam == IDOK ? 1 : 0);
      return TRUE;
  }
  return FALSE;
}

BOOL QryCheckGroupColumns(HWND window, QueryDocument* doc) {
  if (!HasGroupColumns(doc)) return TRUE;
  if (!doc->selectedColumns) {
    // A null selection would show all columns, also those outside the grouping. It gets its own
    // copy, so that each list can be freed by itself.
    doc->selectedColumns = MEMCOPYSEGMENT(window, doc->groupColumns);
    return doc->selectedColumns != nullptr;
  }
  // With EMP.DEPT as the group column and EMP.DEPT, EMP.NAME and an aggregate formula selected,
  // only EMP.NAME is missing.
  std::vector<std::string> missing;
  for (const std::string& e : QryStrBlockStrings(doc->selectedColumns))
    if (!IsAggregateEntry(doc, e) && !QryStrBlockContains(doc->groupColumns, e.c_str())) missing.push_back(e);
  if (missing.empty()) return TRUE;
  HGLOBAL block = EntriesBlock(window, missing);
  if (!block) {
    Stop(window, IDS_QRY_NOMEMORY);
    return FALSE;
  }
  int answer = DialogBoxParam(QryResources(), "GRPCHG", window, DLGGRPCHG, reinterpret_cast<LPARAM>(block));
  GlobalFree(block);
  // A dialog that could not be created answers -1 and counts as a refusal.
  if (answer != 1) return FALSE;
  for (const std::string& e : missing) {
    // Appending may give back another handle, so it is stored after every step.
    HGLOBAL grown = QryStrBlockAppend(doc->groupColumns, e.c_str());
    doc->groupColumns = grown;
    if (!grown) {
      Stop(window, IDS_QRY_NOMEMORY);
      return FALSE;
    }
  }
  return TRUE;
}

// Looks at the effective list because sort and group columns can add entries to the selection. An
// empty list does not mix.
BOOL QryMixesAggregates(QueryDocument* doc) {
  QryDocumentFields fields(doc);
  HGLOBAL list = QryEffectiveSelectList(doc->window, &fields.fields());
  std::vector<std::string> entries = QryStrBlockStrings(list);
  if (list) GlobalFree(list);
  bool aggregate = false, plain = false;
  for (const std::string& e : entries) (IsAggregateEntry(doc, e) ? aggregate : plain) = true;
  return aggregate && plain;
}

}  // extern "C"
