// The crosstab definition dialog "Kreuzanalyse definieren" and the routines it shares
// with the wizard's pages: loading a crosstab into the definition record, the three
// formula stores and list 309 that shows one of them, the chosen entry's settings, the
// expression builder, and saving what changed back to the engine.
//
// The views: cell (store 4608), rows (4609), columns (4610). List 309 is a copy of the
// current view's store; every change of 309 is copied back at once, so the stores are
// always what the user sees. A wizard page shows one view with its own page controls
// (rows on page 0, columns on page 1, the cell on page 2).
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dialog_record.h"
#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/rdx_xtab_resource.h"
#include "report/engine/rpteng.h"

namespace {

// The window property under which the dialog procedure finds its record. XtabModule also passes
// its address to find the module, so it has to remain an object of this module and not become a
// macro.
constexpr char kDefinitionProperty[] = "DlgEditXTabData";

// The text record of the engine's per-kind and per-category texts.
#pragma pack(push, 1)
struct IndexedText {
  // Says which kind or category the text belongs to. The caller sets it before a get as well as
  // before a set, since the same record carries the question and the answer.
  WORD index;
  char text[kXtabTextSize];
};
#pragma pack(pop)

HEXPRCTX Context(const XtabDefinitionRecord* rec) { return WordToHandle<HEXPRCTX>(rec->context); }

LRESULT Engine(const XtabDefinitionRecord* rec, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return SendMessage(rec->engine, message, w, l);
}
// For messages that pass a record or buffer by address. SendMessage returns after the engine has
// handled the message, so a record on the caller's stack lives long enough.
template <class T>
LRESULT Engine(const XtabDefinitionRecord* rec, UINT message, WPARAM w, T* record) {
  return SendMessage(rec->engine, message, w, reinterpret_cast<LPARAM>(record));
}

// Clears the whole field before copying, so no bytes of an older text stay behind the terminator.
// The statistics block is compared with memcmp, where such leftovers would count as a change.
// Longer text is cut to kXtabTextSize - 1 characters; null gives an empty text.
void Copy64(char* out, const char* in) {
  std::memset(out, 0, kXtabTextSize);
  if (in) std::strncpy(out, in, kXtabTextSize - 1);
}

// Gives an empty string for an index the list does not have, -1 included, because LB_GETTEXTLEN
// then answers a negative number. The extra byte takes the terminator and is trimmed off again.
std::string ListText(HWND list, int index) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, index, 0);
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessage(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Reads at most size - 1 characters. A null window gives an empty string, so a control that was
// not found reads as an empty field.
std::string WindowText(HWND window, int size = kXtabTextSize) {
  std::string text(static_cast<size_t>(size), '\0');
  if (window) GetWindowText(window, text.data(), size);
  text.resize(std::strlen(text.c_str()));
  return text;
}

int Count(HWND list) { return list ? static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)) : 0; }
// Gives -1 for a missing list as well as for one without a choice, so callers need a single test.
int Chosen(HWND list) { return list ? static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)) : -1; }

// One entry of a row or column store.
struct Entry {
  std::string display;
  WORD flags = kXtabNewEntryFlags;
  std::string format;
};

// Splits a store line at its first two tabs: "City", tab, "3", tab, "" gives display City, flags 3
// and no format. A line without a tab keeps the default flags of a new entry.
Entry ParseEntry(const std::string& text) {
  Entry e;
  size_t tab = text.find('\t');
  e.display = text.substr(0, tab);
  if (tab == std::string::npos) return e;
  size_t tab2 = text.find('\t', tab + 1);
  // With no second tab, tab2 is npos and the length becomes huge; substr clips it to the rest of
  // the line, so the flags are still read.
  e.flags = static_cast<WORD>(std::strtoul(text.substr(tab + 1, tab2 - tab - 1).c_str(), nullptr, 10));
  if (tab2 != std::string::npos) e.format = text.substr(tab2 + 1);
  return e;
}

// The reverse of ParseEntry, and the two must keep the same order of fields. Display Amount, flags
// 4 and format 0.00 become "Amount", tab, "4", tab, "0.00".
std::string EntryText(const Entry& e) { return e.display + "\t" + std::to_string(e.flags) + "\t" + e.format; }

// The full dialog keeps its view in the record; a wizard page's view follows from its number.
// Pages past 2 also answer the cell view, so code that can run there has to ask HasLists first.
XtabView ViewOf(const XtabDefinitionRecord* rec) {
  if (rec->full) return rec->view;
  return rec->page == 0 ? kXtabRowView : rec->page == 1 ? kXtabColumnView : kXtabCellView;
}

// These three tests decide which control groups are fetched, filled and read. Page 3 passes none
// of them, so XtabTakeControls and XtabFill do nothing on it.
bool HasLists(const XtabDefinitionRecord* rec) { return rec->full || rec->page <= 2; }
bool HasSummary(const XtabDefinitionRecord* rec) { return rec->full || rec->page == 4; }
bool HasName(const XtabDefinitionRecord* rec) { return rec->full || rec->page == 5; }

// Adding an offset works because the three ids of each set are consecutive, in the order
// ascending, descending, none. CheckRadioButton in ShowEntry relies on the same run of ids.
int SortId(const XtabDefinitionRecord* rec, int which) {  // 0 ascending, 1 descending, 2 none
  return (rec->full ? IDC_XTAB_ASCENDING : IDC_XTAB_WIZ_ASCENDING) + which;
}

// Entries are tied to formulas by their display text, not by a handle, so the handle is looked up
// anew each time. 0 means that no formula has this text.
WORD ExprOfText(const XtabDefinitionRecord* rec, const std::string& display) {
  return FindExpressionByText(rec->context, display.c_str());
}

// 0 number, 1 date, 2 text; 0xFFFF when the text names no expression.
WORD TypeOfText(const XtabDefinitionRecord* rec, const std::string& display) {
  // The callers test for text and for date, so 0xFFFF takes the same path as a number: the number
  // formats are offered and a typed format is checked as a number picture.
  WORD e = ExprOfText(rec, display);
  return e ? XEVGETEXPRESSIONDATATYPE(Context(rec), WordToHandle<HEXPR>(e)) : 0xFFFF;
}

// The length is asked for first and the buffer gets three spare bytes; the result is then cut at
// its terminator. A handle without a text gives an empty string.
std::string DisplayText(const XtabDefinitionRecord* rec, WORD expr) {
  int n = ExpressionDisplayLength(rec->context, expr);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 3, '\0');
  ExpressionDisplayText(rec->context, expr, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Accepts null because the control handles are taken just for the groups a page has.
void Enable(HWND window, bool on) {
  if (window) EnableWindow(window, on ? TRUE : FALSE);
}

// The bool parameter reduces a masked flag to 0 or 1. Passed on raw, a flag of value 2 would ask
// CheckDlgButton for the undetermined state.
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? 1 : 0); }

// Shows an entry's settings (index -1: none).
void ShowEntry(XtabDefinitionRecord* rec, int index) {
  HWND d = rec->dialog;
  // The offered formats depend on the entry's data type, so those of the entry shown before are
  // cleared first. For a text entry the field then stays empty.
  if (rec->format) {
    SendMessage(rec->format, CB_RESETCONTENT, 0, 0);
    SetWindowText(rec->format, "");
  }
  // The cell formula has no heading, sort order or format, so the cell view is treated like a list
  // without a choice.
  if (index < 0 || ViewOf(rec) == kXtabCellView) {
    Check(d, IDC_XTAB_SHOW, false);
    Check(d, IDC_XTAB_SUPPRESS, false);
    Enable(rec->show, false);
    Enable(rec->suppress, false);
    Enable(rec->format, false);
    // The radio buttons are cleared one by one, because CheckRadioButton would leave one of them
    // checked.
    for (int s = 0; s < 3; ++s) Check(d, SortId(rec, s), false);
    return;
  }
  Entry e = ParseEntry(ListText(rec->chosen, index));
  Enable(rec->show, true);
  Enable(rec->suppress, true);
  Check(d, IDC_XTAB_SHOW, e.flags & kXtabShowHeading);
  Check(d, IDC_XTAB_SUPPRESS, e.flags & kXtabSuppressRepeats);
  // Descending wins if both bits are set, and ascending has no bit of its own: flags with neither
  // bit give 0, the first of the three buttons.
  int sort = (e.flags & kXtabDescending) ? 1 : (e.flags & kXtabNoSort) ? 2 : 0;
  CheckRadioButton(d, SortId(rec, 0), SortId(rec, 2), SortId(rec, sort));
  WORD type = TypeOfText(rec, e.display);
  if (type == XEV_TEXT) {
    Enable(rec->format, false);
    return;
  }
  Enable(rec->format, true);
  SendMessage(rec->engine, RPXM_FILLFORMATCOMBO, reinterpret_cast<WPARAM>(rec->format), type == XEV_DATE ? 1 : 0);
  if (!e.format.empty()) {
    // A format that the engine's list does not offer is added to the combo box and searched again
    // to learn its position.
    LRESULT at = SendMessage(rec->format, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(e.format.c_str()));
    if (at < 0) ToolsComboAddString(rec->format, e.format.c_str(), 0);
    at = SendMessage(rec->format, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(e.format.c_str()));
    SendMessage(rec->format, CB_SETCURSEL, at, 0);
    // This has to follow CB_SETCURSEL, because selecting -1 empties the edit field and would wipe
    // the text.
    if (at < 0) SetWindowText(rec->format, e.format.c_str());
  }
}

// Refills list 308 for the current view and chooses its first formula, so that Add has something
// to work on. The earlier choice is lost; RunBuilder therefore chooses again afterwards.
void FillFormulas(XtabDefinitionRecord* rec) {
  if (!rec->formulas) return;
  FillExpressionList(rec->context, rec->formulas, ViewOf(rec) == kXtabCellView, FALSE, FALSE, nullptr, TRUE);
  if (Count(rec->formulas) > 0) SendMessage(rec->formulas, LB_SETCURSEL, 0, 0);
}

// Fills a store from the crosstab's loaded settings.
void LoadStoreFromEngine(XtabDefinitionRecord* rec, XtabView view) {
  HWND store = rec->stores[view];
  if (!store) return;
  SendMessage(store, LB_RESETCONTENT, 0, 0);
  if (view == kXtabCellView) {
    // Without a cell formula the store stays empty, which XtabSaveDefinition reports in the full
    // dialog.
    if (rec->cellExpr) {
      std::string text = DisplayText(rec, rec->cellExpr);
      SendMessage(store, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return;
  }
  const WORD* exprs = view == kXtabRowView ? rec->rowExprs : rec->colExprs;
  UINT getFlags = view == kXtabRowView ? RPXM_GETXTABROWHEAD : RPXM_GETXTABCOLHEAD;
  UINT getFormat = view == kXtabRowView ? RPXM_GETXTABROWTEXT : RPXM_GETXTABCOLTEXT;
  // A handle of 0 ends the list, so fewer than kXtabCategories entries need no separate count.
  // Without gaps, i is both the engine's category number and the line number in the store.
  for (int i = 0; i < kXtabCategories && exprs[i]; ++i) {
    Entry e;
    e.display = DisplayText(rec, exprs[i]);
    e.flags = static_cast<WORD>(Engine(rec, getFlags, rec->xtabId, i));
    IndexedText t{static_cast<WORD>(i), {}};
    Engine(rec, getFormat, rec->xtabId, &t);
    e.format = t.text;
    std::string text = EntryText(e);
    SendMessage(store, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// Lines are copied whole, with flags and format, and the target is emptied first, so both lists
// end up with the same lines in the same order.
void CopyList(HWND from, HWND to) {
  if (!from || !to) return;
  SendMessage(to, LB_RESETCONTENT, 0, 0);
  for (int i = 0, n = Count(from); i < n; ++i) {
    std::string text = ListText(from, i);
    SendMessage(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// An index outside the list clears the choice. LB_SETCURSEL sends no LBN_SELCHANGE, so the caller
// has to bring buttons and settings up to date itself.
void Choose(HWND list, int index) {
  int n = Count(list);
  SendMessage(list, LB_SETCURSEL, index >= 0 && index < n ? index : static_cast<WPARAM>(-1), 0);
}

bool CommitAt(XtabDefinitionRecord* rec, int at);

// After a change of list 309: the buttons, the chosen entry's settings, the store.
void Changed(XtabDefinitionRecord* rec, int chosen) {
  Choose(rec->chosen, chosen);
  rec->remembered[ViewOf(rec)] = chosen < 0 ? 0 : chosen;
  XtabCopyToStore(rec);
  XtabUpdateButtons(rec);
  ShowEntry(rec, chosen);
}

// Add, remove and move take the chosen entry's settings first; a refused format stops them.
void Add(XtabDefinitionRecord* rec) {
  if (!XtabCommitEntry(rec)) return;
  int from = Chosen(rec->formulas);
  int n = Count(rec->chosen);
  bool cell = ViewOf(rec) == kXtabCellView;
  // The cell takes one formula, a row or column axis kXtabCategories. Whether the formula is in
  // the list already is not asked.
  if (from < 0 || n >= (cell ? 1 : kXtabCategories)) return;
  std::string display = ListText(rec->formulas, from);
  // A cell line is the bare display text because saving looks up the whole line as a formula;
  // flags behind it would make that lookup fail. A new category starts with the default flags and
  // no format.
  std::string text = cell ? display : EntryText(Entry{display, kXtabNewEntryFlags, {}});
  Changed(rec, static_cast<int>(SendMessage(rec->chosen, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))));
}

// Nothing is committed here, since the settings on display belong to the entry that goes away.
void Remove(XtabDefinitionRecord* rec) {
  int at = Chosen(rec->chosen);
  if (at < 0) return;
  SendMessage(rec->chosen, LB_DELETESTRING, at, 0);
  int n = Count(rec->chosen);
  // The entry that moved up into the gap is chosen, or else the last one. Of three entries,
  // removing index 2 leaves n = 2 and chooses 1; removing a single entry gives -1, no choice.
  Changed(rec, at < n ? at : n - 1);
}

void Move(XtabDefinitionRecord* rec, int by) {
  int at = Chosen(rec->chosen);
  int to = at + by;
  // The bounds are tested before the commit, so a move past either end changes nothing. The commit
  // must come before the line is read below, because it rewrites that line; otherwise the entry
  // would move with its old settings.
  if (at < 0 || to < 0 || to >= Count(rec->chosen) || !XtabCommitEntry(rec)) return;
  std::string moved = ListText(rec->chosen, at);
  SendMessage(rec->chosen, LB_DELETESTRING, at, 0);
  SendMessage(rec->chosen, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(moved.c_str()));
  Changed(rec, to);
}

// The builder on the formula chosen in 308: a new one when none is chosen; a named one
// is edited itself; an unnamed one is copied first when the report uses it elsewhere.
void RunBuilder(XtabDefinitionRecord* rec) {
  HEXPRCTX ctx = Context(rec);
  int from = Chosen(rec->formulas);
  std::string oldText = from >= 0 ? ListText(rec->formulas, from) : std::string();
  HEXPR old = from >= 0 ? WordToHandle<HEXPR>(FindExpressionByText(rec->context, oldText.c_str())) : nullptr;
  HWND owner = rec->designWindow ? rec->designWindow : rec->dialog;
  HEXPR result = nullptr, copy = nullptr;
  bool inPlace = false;
  if (!old) {
    result = WordToHandle<HEXPR>(static_cast<WORD>(Engine(rec, RPXM_BUILDEXPR, reinterpret_cast<WPARAM>(owner), 0)));
  } else {
    // A generated name does not count: such a formula is treated as unnamed.
    bool named = XEVGETEXPRESSIONNAMELENGTH(ctx, old) > 0 && !XEVISEXPNAMEGENERATED(ctx, old);
    HEXPR target = old;
    if (!named && Engine(rec, RPXM_ISEXPRUSED, HandleToWord(old), 0)) {
      copy = WordToHandle<HEXPR>(CopyExpression(rec->context, HandleToWord(old), rec->dialog));
      // Without the copy the function leaves before list 308 is touched, so the user's choice
      // stays.
      if (!copy) return;
      target = copy;
    }
    // True for a named formula and for an unnamed one that the report does not use; false when a
    // copy is being edited.
    inPlace = target == old;
    // The engine's builder message only makes new expressions; an existing one is
    // edited by the expression library's builder itself, which keeps its handle.
    result = XEVBUILDEXPRESSION(owner, ctx, target, 0);
    // Editing in place keeps the handle, so a comparison of handles on saving would find no
    // difference. This flag makes XtabSaveDefinition send the row and column formulas anyway.
    if (result && inPlace) rec->exprEdited = true;
  }
  // The builder may have added a formula or altered a text, so the list is rebuilt first and the
  // choice is then found by text.
  FillFormulas(rec);
  if (result) {
    std::string text = DisplayText(rec, HandleToWord(result));
    Choose(rec->formulas, ToolsFindListString(rec->formulas, text.c_str()));
  } else {
    // The copy was made for this edit alone; left in place after a cancelled builder it would
    // remain as an extra formula.
    if (copy) XEVDESTROYEXP(ctx, copy);
    // After a cancelled builder the old formula is chosen again if it is named or if a copy was
    // edited in its stead. An unnamed formula edited in place ends with no choice, and so does a
    // cancelled new one.
    bool keepsOld = old && !(inPlace && !(XEVGETEXPRESSIONNAMELENGTH(ctx, old) > 0 && !XEVISEXPNAMEGENERATED(ctx, old)));
    Choose(rec->formulas, keepsOld ? ToolsFindListString(rec->formulas, oldText.c_str()) : -1);
  }
  XtabUpdateButtons(rec);
}

// Reads the selection words, pictures, headings and order of a crosstab.
void LoadStatistics(XtabDefinitionRecord* rec, XtabStatisticsBlock* block) {
  int selected = 0;
  for (int k = 0; k < kXtabStatistics; ++k) {
    block->selected[k] = static_cast<WORD>(Engine(rec, RPXM_GETXTABSTATSELECT, rec->xtabId, MAKELONG(k, 0)));
    if (block->selected[k]) ++selected;
    // The record starts zeroed and its whole text field is copied below, so the bytes behind a
    // short text are defined for the later memcmp.
    IndexedText t{static_cast<WORD>(k), {}};
    Engine(rec, RPXM_GETXTABSTATFORMAT, rec->xtabId, &t);
    std::memcpy(block->format[k], t.text, kXtabTextSize);
    IndexedText h{static_cast<WORD>(k), {}};
    Engine(rec, RPXM_GETXTABSTATHEADING, rec->xtabId, &h);
    std::memcpy(block->heading[k], h.text, kXtabTextSize);
  }
  // The order as the engine shows the cells: by its table when that is a whole order of
  // the 13 kinds, else by kind. Either way the first n positions are the selected kinds.
  WORD table[kXtabStatistics] = {};
  bool seen[kXtabStatistics] = {};
  bool whole = true;
  for (int p = 0; p < kXtabStatistics; ++p) {
    table[p] = static_cast<WORD>(Engine(rec, RPXM_GETXTABSTATORDER, rec->xtabId, MAKELONG(p, 0)));
    // The range test has to stand first, since it guards the index into seen. A repeated kind also
    // spoils the order: with 13 positions, one kind twice means another is absent.
    if (table[p] >= kXtabStatistics || seen[table[p]]) whole = false;
    else seen[table[p]] = true;
  }
  int n = 0;
  for (int p = 0; p < kXtabStatistics && n < selected; ++p) {
    // Example: kinds 0 and 2 are selected and the table begins 2, 0, 1. A whole table gives the
    // order 2, 0; if it named kind 2 twice, going by kind would give 0, 2.
    WORD kind = whole ? table[p] : static_cast<WORD>(p);
    if (block->selected[kind]) block->order[n++] = kind;
  }
  block->standardHeading = static_cast<WORD>(Engine(rec, RPXM_GETXTABSTATNAMES, rec->xtabId));
}

void SwitchViewCommand(XtabDefinitionRecord* rec, int id) {
  static const int radios[kXtabViews] = {IDC_XTAB_VIEWCELL, IDC_XTAB_VIEWROWS, IDC_XTAB_VIEWCOLUMNS};
  XtabView to = id == IDC_XTAB_VIEWCELL ? kXtabCellView : id == IDC_XTAB_VIEWROWS ? kXtabRowView : kXtabColumnView;
  // Clicking the view already shown must not reload list 309 from the store.
  if (to == rec->view) return;
  // The entry's settings go with it before its view is left; a refused format stays.
  if (!XtabCommitEntry(rec)) {
    // The click has already moved the radio button, so it is set back to the view that stays. The
    // range runs from the cell id to the rows id, which requires the columns id to lie between
    // them.
    CheckRadioButton(rec->dialog, IDC_XTAB_VIEWCELL, IDC_XTAB_VIEWROWS, radios[rec->view]);
    return;
  }
  // This must happen while rec->view still names the old view, because that decides which store
  // receives list 309. XtabShowView then changes the view and overwrites the list.
  XtabCopyToStore(rec);
  if (Chosen(rec->chosen) >= 0) rec->remembered[rec->view] = Chosen(rec->chosen);
  CheckRadioButton(rec->dialog, IDC_XTAB_VIEWCELL, IDC_XTAB_VIEWROWS, id);
  XtabShowView(rec, to);
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

}  // namespace

// ---- Shared routines ----

HINSTANCE XtabModule() {
  static HINSTANCE module = win::ModuleFromAddress(kDefinitionProperty);
  return module;
}

int XtabBox(HWND owner, UINT textId, UINT style) {
  return ToolsMessageBox(XtabModule(), owner, textId, IDS_RDX_PRODUCT, 0, style);
}

// The buffer must hold 64 bytes. It is cleared first, so an engine that writes nothing leaves an
// empty name, and the last byte is forced to zero in case the name fills it.
void XtabStatName(HWND engine, int kind, char* out) {
  std::memset(out, 0, 64);
  SendMessage(engine, RPXM_GETXTABSTATNAME, kind, reinterpret_cast<LPARAM>(out));
  out[63] = '\0';
}

// The caller owns the bitmap and has to delete it. If loading fails the result is null and both
// sizes are 0, so an area computed from them is empty.
HBITMAP XtabLoadPicture(const char* name, int* width, int* height) {
  HBITMAP bitmap = LoadBitmap(XtabModule(), name);
  BITMAP info{};
  if (bitmap && GetObject(bitmap, sizeof info, &info)) {
    *width = info.bmWidth;
    *height = info.bmHeight;
  } else {
    *width = *height = 0;
  }
  return bitmap;
}

void XtabDrawPicture(HDC dc, HBITMAP picture, int x, int y) {
  if (!picture) return;
  BITMAP info{};
  if (!GetObject(picture, sizeof info, &info)) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The picture is taken out of the memory context before that is deleted; a bitmap still selected
  // into a device context cannot be deleted by its owner.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// This count is also the number of valid positions in block.order, so whoever changes a selection
// has to keep the order in step.
int XtabSelectedStatistics(const XtabStatisticsBlock& block) {
  int n = 0;
  for (WORD s : block.selected)
    if (s) ++n;
  return n;
}

int XtabStoreCount(const XtabDefinitionRecord* rec, XtabView view) { return Count(rec->stores[view]); }

// Fills the loaded values and then the working values from them. The loaded ones serve for going
// back and for finding what changed on saving; the working ones take the user's input. It returns
// false if the engine, the report information or the crosstab's name cannot be had.
bool XtabLoadDefinition(XtabDefinitionRecord* rec) {
  RpxReportInfo info{};
  if (!rec->engine || !Engine(rec, RPXM_GETREPORTINFO, rec->reportId, &info)) return false;
  rec->context = info.exprContext;
  if (rec->xtabId) {
    if (!Engine(rec, RPXM_GETXTABNAME, rec->xtabId, rec->loadedName)) return false;
    // The name is later compared with strcmp, so its end is enforced here.
    rec->loadedName[kXtabTextSize - 1] = '\0';
    rec->loadedRecalc = static_cast<WORD>(Engine(rec, RPXM_GETXTABRESET, rec->xtabId));
    LoadStatistics(rec, &rec->loadedStats);
    rec->loadedSummary = static_cast<WORD>(Engine(rec, RPXM_GETXTABSUMMARY, rec->xtabId));
    Engine(rec, RPXM_GETXTABCOLTOTALHEAD, rec->xtabId, rec->loadedColTitle);
    Engine(rec, RPXM_GETXTABROWTOTALHEAD, rec->xtabId, rec->loadedRowTitle);
    rec->cellExpr = static_cast<WORD>(Engine(rec, RPXM_GETXTABCELLEXPR, rec->xtabId));
    Engine(rec, RPXM_GETXTABROWEXPRS, rec->xtabId, rec->rowExprs);
    Engine(rec, RPXM_GETXTABCOLEXPRS, rec->xtabId, rec->colExprs);
  } else {
    // A new crosstab starts with one statistic, the sum, at position 0, with standard headings on
    // and the engine's own name for the sum as its heading.
    rec->loadedStats = {};
    rec->loadedStats.standardHeading = 1;
    rec->loadedStats.selected[kXtabSumKind] = 1;
    rec->loadedStats.order[0] = kXtabSumKind;
    char name[64];
    XtabStatName(rec->engine, kXtabSumKind, name);
    Copy64(rec->loadedStats.heading[kXtabSumKind], name);
  }
  std::memcpy(rec->name, rec->loadedName, kXtabTextSize);
  rec->recalc = rec->loadedRecalc;
  rec->stats = rec->loadedStats;
  rec->summary = rec->loadedSummary;
  std::memcpy(rec->rowTitle, rec->loadedRowTitle, kXtabTextSize);
  std::memcpy(rec->colTitle, rec->loadedColTitle, kXtabTextSize);
  return true;
}

// The stores are list boxes that are never shown: no visible style and no size. Without a parent
// they are made as popups, since a child window cannot be created without one. If one fails, those
// already made are destroyed.
bool XtabCreateStores(XtabDefinitionRecord* rec, HWND parent) {
  static const int ids[kXtabViews] = {IDC_XTAB_STORE_CELL, IDC_XTAB_STORE_ROWS, IDC_XTAB_STORE_COLUMNS};
  for (int v = 0; v < kXtabViews; ++v) {
    // No sort style is given, because the order of the lines is the order of the categories.
    rec->stores[v] = CreateWindow("QZListBox21", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ids[v])), XtabModule(), nullptr);
    if (!rec->stores[v]) {
      XtabDestroyStores(rec);
      return false;
    }
  }
  return true;
}

// Can be called after a partial creation or a second time: handles are cleared, and IsWindow skips
// a store that already went down with its parent window.
void XtabDestroyStores(XtabDefinitionRecord* rec) {
  for (HWND& store : rec->stores) {
    if (store && IsWindow(store)) DestroyWindow(store);
    store = nullptr;
  }
}

void XtabLoadStore(XtabDefinitionRecord* rec, XtabView view) { LoadStoreFromEngine(rec, view); }

// Must run before XtabFill, which works through these handles. Just the groups that belong to the
// page are fetched. The text limits leave one byte for the terminator in the record's fields.
void XtabTakeControls(XtabDefinitionRecord* rec) {
  HWND d = rec->dialog;
  if (HasName(rec)) {
    rec->nameEdit = Item(d, IDC_XTAB_NAME);
    SendMessage(rec->nameEdit, EM_LIMITTEXT, kXtabTextSize - 1, 0);
    // The position in this combo box is the recalculation value itself: XtabFill selects by it and
    // XtabSaveDefinition stores the selected index.
    rec->recalcCombo = Item(d, IDC_XTAB_RECALC);
    Engine(rec, RPXM_FILLXTABRESETS, reinterpret_cast<WPARAM>(rec->recalcCombo), 0);
  }
  if (HasSummary(rec)) {
    rec->colTitleEdit = Item(d, IDC_XTAB_COLTITLE);
    rec->rowTitleEdit = Item(d, IDC_XTAB_ROWTITLE);
    SendMessage(rec->colTitleEdit, EM_LIMITTEXT, kXtabTextSize - 1, 0);
    SendMessage(rec->rowTitleEdit, EM_LIMITTEXT, kXtabTextSize - 1, 0);
  }
  if (HasLists(rec)) {
    rec->formulas = Item(d, IDC_XTAB_FORMULAS);
    rec->chosen = Item(d, IDC_XTAB_CHOSEN);
    // Only the display text shows; the flags and the format sit past the far stop.
    int stops[2] = {320, 32};
    SendMessage(rec->chosen, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    rec->add = Item(d, IDC_XTAB_ADD);
    rec->remove = Item(d, IDC_XTAB_REMOVE);
    rec->down = Item(d, IDC_XTAB_DOWN);
    rec->up = Item(d, IDC_XTAB_UP);
    rec->show = Item(d, IDC_XTAB_SHOW);
    rec->format = Item(d, IDC_XTAB_FORMAT);
    rec->suppress = Item(d, IDC_XTAB_SUPPRESS);
    if (rec->format) SendMessage(rec->format, CB_LIMITTEXT, kXtabTextSize - 1, 0);
  }
}

// Replaces the contents of list 309 without taking the settings on display, so a caller leaving a
// view must commit and copy first. On a wizard page the view follows from the page and the
// argument is not used.
void XtabShowView(XtabDefinitionRecord* rec, XtabView view) {
  if (rec->full) {
    // Set first, because ViewOf decides below which formulas, which store and which remembered
    // choice are used.
    rec->view = view;
    static const UINT second[kXtabViews] = {IDS_RDX_XTAB_CELLVALUE, IDS_RDX_XTAB_ROWCATEGORIES,
                                            IDS_RDX_XTAB_COLUMNCATEGORIES};
    char text[80] = {};
    LoadString(XtabModule(), view == kXtabCellView ? IDS_RDX_XTAB_VALUES : IDS_RDX_XTAB_CATEGORIES, text, sizeof text);
    SetDlgItemText(rec->dialog, IDC_XTAB_CAPTION1, text);
    LoadString(XtabModule(), second[view], text, sizeof text);
    SetDlgItemText(rec->dialog, IDC_XTAB_CAPTION2, text);
  }
  FillFormulas(rec);
  CopyList(rec->stores[ViewOf(rec)], rec->chosen);
  Choose(rec->chosen, rec->remembered[ViewOf(rec)]);
  XtabUpdateButtons(rec);
  ShowEntry(rec, Chosen(rec->chosen));
  if (rec->full) {
    static const char* const pictures[kXtabViews] = {"xtab3", "xtab1", "xtab2"};
    // The record owns one picture at a time; the previous one is released before its handle is
    // overwritten.
    if (rec->picture) DeleteObject(rec->picture);
    rec->picture = XtabLoadPicture(pictures[view], &rec->pictureWidth, &rec->pictureHeight);
    // The corner 10, 10 is the one WM_PAINT draws at. A picture of 100 by 60 gives the area from
    // 10, 10 to 110, 70.
    RECT area{10, 10, static_cast<SHORT>(10 + rec->pictureWidth), static_cast<SHORT>(10 + rec->pictureHeight)};
    InvalidateRect(rec->dialog, &area, TRUE);
  }
}

// Works out the buttons from the two lists alone, so it can be called after any change. With three
// entries and index 2 chosen, Up is on and Down is off; with one entry both are off.
void XtabUpdateButtons(XtabDefinitionRecord* rec) {
  if (HasLists(rec) && rec->chosen) {
    int n = Count(rec->chosen);
    int at = Chosen(rec->chosen);
    bool cell = ViewOf(rec) == kXtabCellView;
    bool formula = Chosen(rec->formulas) >= 0;
    Enable(rec->add, formula && (cell ? n == 0 : n < kXtabCategories));
    Enable(rec->remove, at >= 0);
    Enable(rec->up, at > 0);
    Enable(rec->down, at >= 0 && at < n - 1 && n > 1);
    // Without a chosen entry (and in the cell view) the settings show nothing.
    if (cell || at < 0) ShowEntry(rec, -1);
  }
  // Also reached on wizard pages without lists, so the wizard's navigation is brought up to date
  // there too.
  if (!rec->full) XtabWizardUpdateNavigation(rec);
}

// Succeeds without doing anything when no entry is chosen, so callers need not test for that.
bool XtabCommitEntry(XtabDefinitionRecord* rec) { return CommitAt(rec, Chosen(rec->chosen)); }

namespace {
// Takes the settings shown into entry `at` of list 309.
bool CommitAt(XtabDefinitionRecord* rec, int at) {
  if (!HasLists(rec) || ViewOf(rec) == kXtabCellView || !rec->chosen) return true;
  if (at < 0 || at >= Count(rec->chosen)) return true;
  HWND d = rec->dialog;
  Entry e = ParseEntry(ListText(rec->chosen, at));
  // The four bits that the controls stand for are cleared and set anew; other bits of the entry
  // are kept.
  WORD flags = static_cast<WORD>(e.flags & ~(kXtabShowHeading | kXtabSuppressRepeats | kXtabDescending | kXtabNoSort));
  if (IsDlgButtonChecked(d, IDC_XTAB_SHOW)) {
    flags |= kXtabShowHeading;
    // Suppressing repeats counts only with the heading shown. If the heading is off, its check
    // mark is removed as well, so the dialog shows what is stored.
    if (IsDlgButtonChecked(d, IDC_XTAB_SUPPRESS)) flags |= kXtabSuppressRepeats;
  } else {
    Check(d, IDC_XTAB_SUPPRESS, false);
  }
  if (IsDlgButtonChecked(d, SortId(rec, 1))) flags |= kXtabDescending;
  else if (IsDlgButtonChecked(d, SortId(rec, 2))) flags |= kXtabNoSort;
  std::string format = WindowText(rec->format);
  WORD type = TypeOfText(rec, e.display);
  if (type == XEV_TEXT) {
    // A text category has no format, so one left from earlier is dropped. For other types an empty
    // format is accepted unchecked.
    format.clear();
  } else if (!format.empty()) {
    bool valid;
    UINT refusal;
    if (type == XEV_DATE) {
      valid = ToolsCheckDatePicture(format.c_str());
      refusal = IDS_RDX_XTAB_BADDATEFORMAT;
    } else {
      ValueConvDesc conv{};
      conv.wKind = 1;
      conv.lpszPicture = format.c_str();
      valid = ToolsCheckNumberPicture(&conv);
      refusal = IDS_RDX_XTAB_BADNUMBERFORMAT;
    }
    if (!valid) {
      // The box takes the focus from the format field: that is no new commit.
      rec->refusing = true;
      XtabBox(d, refusal, MB_ICONEXCLAMATION);
      rec->refusing = false;
      // The user lands in the field that has to be corrected, with the typed text still there.
      SetFocus(rec->format);
      return false;
    }
  }
  e.flags = flags;
  e.format = format;
  std::string text = EntryText(e);
  // Read before the line is replaced, because deleting the selected line drops the selection. The
  // new line goes in at the same index, so the old index still fits.
  int chosen = Chosen(rec->chosen);
  SendMessage(rec->chosen, LB_DELETESTRING, at, 0);
  SendMessage(rec->chosen, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
  Choose(rec->chosen, chosen);
  return true;
}
}  // namespace

void XtabCopyToStore(XtabDefinitionRecord* rec) {
  // ViewOf must still name the view that list 309 shows; after a change of view this would
  // overwrite another view's store.
  CopyList(rec->chosen, rec->stores[ViewOf(rec)]);
  ORVEK_INVARIANT(Count(rec->stores[kXtabCellView]) <= 1 && Count(rec->stores[kXtabRowView]) <= kXtabCategories &&
                      Count(rec->stores[kXtabColumnView]) <= kXtabCategories,
                  "a store holds at most 8 categories and the cell store at most one formula");
}

// Returns true for the ids it looks after, even if the notification needed no action, and false
// for others, so a caller can tell whether the command was handled.
bool XtabViewCommand(XtabDefinitionRecord* rec, int id, int code) {
  if (!HasLists(rec) || !rec->chosen) return false;
  // The sort ids differ between the full dialog and the wizard and are computed at run time, so
  // they cannot be case labels below.
  if (id == IDC_XTAB_SHOW || id == IDC_XTAB_SUPPRESS || id == SortId(rec, 0) || id == SortId(rec, 1) ||
      id == SortId(rec, 2)) {
    if (code == BN_CLICKED && XtabCommitEntry(rec)) XtabCopyToStore(rec);
    return true;
  }
  switch (id) {
    case IDC_XTAB_FORMAT:
      if (code == CBN_KILLFOCUS) {
        // GetFocus tells where the user is going. On the way to Cancel or to button 4, which
        // reloads the definition, the typed format is about to be thrown away, so it is not
        // checked and no message gets in the way.
        HWND to = GetFocus();
        if (rec->refusing || to == Item(rec->dialog, IDCANCEL) || to == Item(rec->dialog, 4)) return true;
        if (XtabCommitEntry(rec)) XtabCopyToStore(rec);
      }
      return true;
    case IDC_XTAB_FORMULAS:
      if (code == LBN_SELCHANGE) XtabUpdateButtons(rec);
      else if (code == LBN_DBLCLK && IsWindowEnabled(rec->add)) Add(rec);
      return true;
    case IDC_XTAB_CHOSEN:
      if (code == LBN_SELCHANGE) {
        // The entry shown until now keeps its settings; a refused format keeps it chosen.
        int to = Chosen(rec->chosen);
        int was = rec->remembered[ViewOf(rec)];
        if (was != to && !CommitAt(rec, was)) {
          // Puts the selection back on the refused entry; the controls still show its settings, so
          // nothing else needs refreshing.
          Choose(rec->chosen, was);
          return true;
        }
        if (to >= 0) rec->remembered[ViewOf(rec)] = to;
        XtabCopyToStore(rec);
        XtabUpdateButtons(rec);
        ShowEntry(rec, to);
      } else if (code == LBN_DBLCLK && IsWindowEnabled(rec->remove)) {
        Remove(rec);
      }
      return true;
    case IDC_XTAB_ADD:
      Add(rec);
      return true;
    case IDC_XTAB_REMOVE:
      Remove(rec);
      return true;
    case IDC_XTAB_DOWN:
      Move(rec, 1);
      return true;
    case IDC_XTAB_UP:
      Move(rec, -1);
      return true;
    case IDC_XTAB_EDITOR:
      RunBuilder(rec);
      return true;
  }
  return false;
}

// With fromLoaded the loaded values replace the working ones and the stores are read again, which
// discards the user's changes. Without it the record's working values and the stores are shown as
// they stand.
void XtabFill(XtabDefinitionRecord* rec, bool fromLoaded) {
  HWND d = rec->dialog;
  if (HasName(rec)) {
    if (fromLoaded) {
      std::memcpy(rec->name, rec->loadedName, kXtabTextSize);
      rec->recalc = rec->loadedRecalc;
    }
    SetWindowText(rec->nameEdit, rec->name);
    SendMessage(rec->recalcCombo, CB_SETCURSEL, rec->recalc, 0);
  }
  // The statistics have no controls here, so resetting the record is enough. On a wizard page they
  // are left alone.
  if (rec->full && fromLoaded) rec->stats = rec->loadedStats;
  if (HasSummary(rec)) {
    if (fromLoaded) {
      rec->summary = rec->loadedSummary;
      std::memcpy(rec->rowTitle, rec->loadedRowTitle, kXtabTextSize);
      std::memcpy(rec->colTitle, rec->loadedColTitle, kXtabTextSize);
    }
    Check(d, IDC_XTAB_COLSUMS, rec->summary & kXtabColumnTotals);
    Check(d, IDC_XTAB_ROWSUMS, rec->summary & kXtabRowTotals);
    Check(d, IDC_XTAB_MATRIX, rec->summary & kXtabMatrixTotal);
    SetWindowText(rec->colTitleEdit, rec->colTitle);
    SetWindowText(rec->rowTitleEdit, rec->rowTitle);
  }
  if (HasLists(rec)) {
    if (fromLoaded) {
      if (rec->full) {
        for (int v = 0; v < kXtabViews; ++v) {
          LoadStoreFromEngine(rec, static_cast<XtabView>(v));
          rec->remembered[v] = 0;
        }
      } else {
        // A wizard page reloads its own store, so what was chosen on the other pages stays.
        LoadStoreFromEngine(rec, ViewOf(rec));
        rec->remembered[ViewOf(rec)] = 0;
      }
    }
    // XtabShowView does not touch the view buttons, so they are set here to match the columns view
    // it is given below.
    if (rec->full) CheckRadioButton(d, IDC_XTAB_VIEWCELL, IDC_XTAB_VIEWROWS, IDC_XTAB_VIEWCOLUMNS);
    XtabShowView(rec, rec->full ? kXtabColumnView : ViewOf(rec));
  }
  if (HasName(rec) && rec->nameEdit) SetFocus(rec->nameEdit);
}

// Checks come first and the engine is changed afterwards, part by part and just where something
// differs. False means the user was told why and the dialog should stay open. On the wizard's call
// the name, recalculation, totals and titles are taken from the record; the full dialog reads them
// from its controls.
bool XtabSaveDefinition(XtabDefinitionRecord* rec, bool* changed) {
  *changed = false;
  // What is typed in the entry's format counts even when its field never lost the focus.
  if (!XtabCommitEntry(rec)) return false;
  if (HasLists(rec)) XtabCopyToStore(rec);
  HEXPRCTX ctx = Context(rec);
  if (rec->full) {
    std::string name = WindowText(rec->nameEdit);
    if (!XEVVALIDNAME(ctx, name.c_str(), 0, 0)) {
      XtabBox(rec->dialog, IDS_RDX_XTAB_BADNAME, MB_ICONEXCLAMATION);
      SetFocus(rec->nameEdit);
      return false;
    }
    Copy64(rec->name, name.c_str());
    struct Missing {
      XtabView view;
      UINT text;
      int radio;
    };
    static const Missing missing[] = {{kXtabColumnView, IDS_RDX_XTAB_NOCOLUMNS, IDC_XTAB_VIEWCOLUMNS},
                                      {kXtabRowView, IDS_RDX_XTAB_NOROWS, IDC_XTAB_VIEWROWS},
                                      {kXtabCellView, IDS_RDX_XTAB_NOCELL, IDC_XTAB_VIEWCELL}};
    // Stops at the first empty view, in the order columns, rows, cell, so the user gets one
    // message at a time.
    for (const Missing& m : missing) {
      if (XtabStoreCount(rec, m.view) == 0) {
        XtabBox(rec->dialog, m.text, MB_ICONEXCLAMATION);
        CheckRadioButton(rec->dialog, IDC_XTAB_VIEWCELL, IDC_XTAB_VIEWROWS, m.radio);
        // Sent as if the user had clicked, so SwitchViewCommand does the change of view. The id
        // travels in wParam, the control and the code in the low and high word of lParam, as the
        // dialog procedure reads them. The focus is set after that.
        SendMessage(rec->dialog, WM_COMMAND, m.radio, MAKELONG(HandleToWord(Item(rec->dialog, m.radio)), BN_CLICKED));
        SetFocus(rec->formulas);
        return false;
      }
    }
  }

  bool created = false;
  if (rec->xtabId) {
    if (std::strcmp(rec->name, rec->loadedName) != 0) {
      // The engine has the last word on the name; a refusal leaves loadedName as it was, so the
      // next attempt tries the rename again.
      if (!Engine(rec, RPXM_RENAMEXTAB, rec->xtabId, rec->name)) {
        XtabBox(rec->dialog, IDS_RDX_XTAB_BADNAME, MB_ICONEXCLAMATION);
        if (rec->nameEdit) SetFocus(rec->nameEdit);
        return false;
      }
      std::memcpy(rec->loadedName, rec->name, kXtabTextSize);
      *changed = true;
    }
  } else {
    WORD id = static_cast<WORD>(Engine(rec, RPXM_CREATEXTAB, 0, rec->name));
    if (!id) {
      XtabBox(rec->dialog, IDS_RDX_XTAB_BADNAME, MB_ICONEXCLAMATION);
      if (rec->nameEdit) SetFocus(rec->nameEdit);
      return false;
    }
    // Kept in the record at once: the settings below need the id, a later save then changes this
    // crosstab instead of creating another, and RdxRunXtabDefinition returns it.
    rec->xtabId = id;
    std::memcpy(rec->loadedName, rec->name, kXtabTextSize);
    created = true;
    *changed = true;
  }
  WORD x = rec->xtabId;

  // The blocks are compared byte by byte, selection order and texts included. A new crosstab is
  // sent in full even if the user left the defaults, since those exist just in the record.
  if (created || std::memcmp(&rec->stats, &rec->loadedStats, sizeof rec->stats) != 0) {
    Engine(rec, RPXM_SETXTABSTATNAMES, x, rec->stats.standardHeading);
    for (int k = 0; k < kXtabStatistics; ++k) {
      // The kind goes in the low word, its selection in the high word.
      Engine(rec, RPXM_SETXTABSTATSELECT, x, MAKELONG(k, rec->stats.selected[k]));
      IndexedText f{static_cast<WORD>(k), {}};
      std::memcpy(f.text, rec->stats.format[k], kXtabTextSize);
      Engine(rec, RPXM_SETXTABSTATFORMAT, x, &f);
      IndexedText h{static_cast<WORD>(k), {}};
      std::memcpy(h.text, rec->stats.heading[k], kXtabTextSize);
      Engine(rec, RPXM_SETXTABSTATHEADING, x, &h);
    }
    // Only the first n positions count; the rest get the kinds not shown, so that the
    // engine's table is a whole order of the 13 kinds, which is what it renders by.
    WORD order[kXtabStatistics] = {};
    bool placed[kXtabStatistics] = {};
    int n = XtabSelectedStatistics(rec->stats);
    // Example: with order 5, 3 and n = 2, positions 0 and 1 get 5 and 3, and the loop below puts
    // 0, 1, 2, 4 and 6 to 12 into positions 2 to 12.
    for (int p = 0; p < n; ++p) {
      order[p] = rec->stats.order[p];
      if (order[p] < kXtabStatistics) placed[order[p]] = true;
    }
    for (int k = 0, p = n; k < kXtabStatistics && p < kXtabStatistics; ++k)
      if (!placed[k]) order[p++] = static_cast<WORD>(k);
    // Here the kind is in the low word and the position in the high word, whereas the get message
    // in LoadStatistics takes the position in the low word.
    for (int p = 0; p < kXtabStatistics; ++p) Engine(rec, RPXM_SETXTABSTATORDER, x, MAKELONG(order[p], p));
    rec->loadedStats = rec->stats;
    *changed = true;
  }

  if (rec->full) {
    LRESULT choice = SendMessage(rec->recalcCombo, CB_GETCURSEL, 0, 0);
    // With nothing selected the index is negative and the earlier value stays.
    if (choice >= 0) rec->recalc = static_cast<WORD>(choice);
  }
  // Compared with what the engine holds now, not with the loaded value, so a crosstab created a
  // moment ago is covered by the same test.
  if (rec->recalc != static_cast<WORD>(Engine(rec, RPXM_GETXTABRESET, x))) {
    Engine(rec, RPXM_SETXTABRESET, x, rec->recalc);
    *changed = true;
  }

  if (rec->full) {
    rec->summary = static_cast<WORD>((IsDlgButtonChecked(rec->dialog, IDC_XTAB_COLSUMS) ? kXtabColumnTotals : 0) |
                                     (IsDlgButtonChecked(rec->dialog, IDC_XTAB_ROWSUMS) ? kXtabRowTotals : 0) |
                                     (IsDlgButtonChecked(rec->dialog, IDC_XTAB_MATRIX) ? kXtabMatrixTotal : 0));
    Copy64(rec->rowTitle, WindowText(rec->rowTitleEdit).c_str());
    Copy64(rec->colTitle, WindowText(rec->colTitleEdit).c_str());
  }
  if (rec->summary != static_cast<WORD>(Engine(rec, RPXM_GETXTABSUMMARY, x))) {
    Engine(rec, RPXM_SETXTABSUMMARY, x, rec->summary);
    *changed = true;
  }
  if (std::strcmp(rec->rowTitle, rec->loadedRowTitle) != 0) {
    Engine(rec, RPXM_SETXTABROWTOTALHEAD, x, rec->rowTitle);
    *changed = true;
  }
  if (std::strcmp(rec->colTitle, rec->loadedColTitle) != 0) {
    Engine(rec, RPXM_SETXTABCOLTOTALHEAD, x, rec->colTitle);
    *changed = true;
  }

  if (XtabStoreCount(rec, kXtabCellView) == 1) {
    WORD cell = ExprOfText(rec, ListText(rec->stores[kXtabCellView], 0));
    // 0 means that the line's text no longer names a formula; the engine then keeps the cell
    // formula it has.
    if (cell && cell != static_cast<WORD>(Engine(rec, RPXM_GETXTABCELLEXPR, x))) {
      Engine(rec, RPXM_SETXTABCELLEXPR, x, cell);
      *changed = true;
    }
  }

  // One row of messages per axis lets the same loop save rows and columns. The set and get
  // messages of a row must belong to the same axis, as each comparison depends on it.
  struct Axis {
    XtabView view;
    UINT setExprs, getExprs, setFlags, getFlags, setFormat, getFormat;
  };
  static const Axis axes[] = {
      {kXtabRowView, RPXM_SETXTABROWEXPRS, RPXM_GETXTABROWEXPRS, RPXM_SETXTABROWHEAD, RPXM_GETXTABROWHEAD,
       RPXM_SETXTABROWTEXT, RPXM_GETXTABROWTEXT},
      {kXtabColumnView, RPXM_SETXTABCOLEXPRS, RPXM_GETXTABCOLEXPRS, RPXM_SETXTABCOLHEAD, RPXM_GETXTABCOLHEAD,
       RPXM_SETXTABCOLTEXT, RPXM_GETXTABCOLTEXT},
  };
  for (const Axis& a : axes) {
    HWND store = rec->stores[a.view];
    // Unused positions stay 0 and so end the list for the engine. Comparing the full arrays also
    // catches a shortened list: 7, 9 against 9 alone differs in the first two positions.
    WORD exprs[kXtabCategories] = {}, current[kXtabCategories] = {};
    Entry entries[kXtabCategories];
    int n = 0;
    for (int i = 0, count = Count(store); i < count && n < kXtabCategories; ++i) {
      Entry e = ParseEntry(ListText(store, i));
      WORD expr = ExprOfText(rec, e.display);
      if (!expr) continue;  // a formula deleted meanwhile
      // Counted by n, not by i, so a skipped formula leaves no gap and entries[n] keeps matching
      // exprs[n].
      exprs[n] = expr;
      entries[n++] = e;
    }
    Engine(rec, a.getExprs, x, current);
    if (rec->exprEdited || std::memcmp(exprs, current, sizeof exprs) != 0) {
      Engine(rec, a.setExprs, x, exprs);
      *changed = true;
    }
    // Runs after the formulas have been sent, because formats and flags are addressed by position.
    // Each is compared with what the engine now holds at that position, so an entry that was moved
    // takes its own settings along.
    for (int i = 0; i < n; ++i) {
      IndexedText t{static_cast<WORD>(i), {}};
      Engine(rec, a.getFormat, x, &t);
      if (entries[i].format != t.text) {
        IndexedText f{static_cast<WORD>(i), {}};
        Copy64(f.text, entries[i].format.c_str());
        Engine(rec, a.setFormat, x, &f);
        *changed = true;
      }
      if (entries[i].flags != static_cast<WORD>(Engine(rec, a.getFlags, x, i))) {
        Engine(rec, a.setFlags, x, MAKELONG(i, entries[i].flags));
        *changed = true;
      }
    }
  }
  // Not every crosstab setter marks the report changed (the cell formula's does not).
  if (*changed) Engine(rec, RPXM_SETMODIFIED, 1);
  return true;
}

// ---- The definition dialog ----

BOOL CALLBACK RDXEDITXTABDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* rec = DialogRecord<XtabDefinitionRecord>(dialog, kDefinitionProperty);
  // Messages common to the dialogs are answered first; those handled there do not reach the
  // switch.
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kDefinitionProperty, RDX_HELP_XTAB_DEFINITION)) return *answer;
  switch (message) {
    case WM_INITDIALOG:
      rec = AdoptDialogRecord<XtabDefinitionRecord>(dialog, kDefinitionProperty, lParam);
      if (!rec) return TRUE;
      rec->dialog = dialog;
      XtabTakeControls(rec);
      XtabFill(rec, true);
      ToolsPlaceDialog(dialog);
      // FALSE keeps the focus that XtabFill has put into the name field; TRUE would let Windows
      // move it to the default control.
      return FALSE;
    case WM_PAINT: {
      if (!rec) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      XtabDrawPicture(dc, rec->picture, 10, 10);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!rec) return FALSE;
      int id = static_cast<int>(wParam);
      int code = HIWORD(lParam);
      switch (id) {
        case IDOK: {
          bool changed = false;
          // If saving is refused the dialog stays open with the user's input. The engine's
          // crosstab is changed through this call alone, so leaving by Cancel leaves its
          // definition as it was.
          if (XtabSaveDefinition(rec, &changed)) EndDialog(dialog, changed ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case 4:
          XtabFill(rec, true);
          return TRUE;
        case IDC_XTAB_STATISTICS:
          // Works directly on the record's working statistics; they reach the engine when the
          // definition is saved.
          RdxRunXtabStatistics(dialog, rec->engine, rec->reportId, rec->designWindow, &rec->stats, rec->passThrough);
          return TRUE;
        case IDC_XTAB_VIEWCELL:
        case IDC_XTAB_VIEWCOLUMNS:
        case IDC_XTAB_VIEWROWS:
          if (code == BN_CLICKED) SwitchViewCommand(rec, id);
          return TRUE;
      }
      return XtabViewCommand(rec, id, code) ? TRUE : FALSE;
    }
  }
  return FALSE;
}

// Returns the crosstab's id, or 0 when loading or creating the stores failed or a new crosstab was
// cancelled. For an existing crosstab the id comes back whether or not anything changed.
LRESULT RdxRunXtabDefinition(HWND owner, HWND engine, WORD reportId, WORD xtabId, HWND designWindow,
                             const char* helpFile) {
  return RunDialogWithRecord<XtabDefinitionRecord>(
      XtabModule(), nullptr, owner, nullptr, 0,
      [&](XtabDefinitionRecord* r) {
        r->owner = owner;
        r->engine = engine;
        r->reportId = reportId;
        r->xtabId = xtabId;
        r->designWindow = designWindow;
        r->helpFile = helpFile ? helpFile : "";
        r->full = 1;
        r->view = kXtabColumnView;
      },
      [&](XtabDefinitionRecord* r, int) -> LRESULT {
        r->picture = XtabLoadPicture("xtab2", &r->pictureWidth, &r->pictureHeight);
        LRESULT answer = 0;
        // The order matters: WM_INITDIALOG fills the stores from the loaded handles, so both the
        // definition and the stores must exist before the dialog opens.
        if (XtabLoadDefinition(r) && XtabCreateStores(r, owner)) {
          DialogBoxParam(XtabModule(), RDX_XTAB_DEFINITION_TEMPLATE, owner, RDXEDITXTABDLGPROC,
                         reinterpret_cast<LPARAM>(r));
          // Read after the dialog has closed, since saving a new crosstab puts its id into the
          // record.
          answer = r->xtabId;
        }
        // The stores are children of the owner, not of the dialog, so they outlive it and have to
        // be destroyed here. The picture deleted next is whichever XtabShowView loaded last.
        XtabDestroyStores(r);
        if (r->picture) DeleteObject(r->picture);
        return answer;
      });
}

ORVEK_EXPORTS(
  ORVEK_EXPORT(RDXEDITXTABDLGPROC)
  ORVEK_EXPORT(RDXEDITXTABSDLGPROC)
  ORVEK_EXPORT(RDXEDITXTABTYPESDLGPROC)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC1)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC2)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC3)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC4)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC5)
  ORVEK_EXPORT(RDXQUICKXTABDLGPROC6)
  ORVEK_EXPORT(RDXQXPICTPROC))
