// The run-mode dialogs and the sort list. "SortData" edits the sort list (FOMP_SORTLIST) of
// the form or of one of its table windows; "ApplyEditsConflict" asks which refused rows of
// an apply pass are kept for writing again; the launcher of "ColumnConflict"; the caption
// routine of the object dialogs; and five dialog procedures whose dialogs nothing opens.
//
// A sort list is a double-NUL list of "ASC\tname" or "DESC\tname" entries, name the
// FOMP_NAME of a column object of that table window (or field of that form), in the order
// of the sort; the property is removed when the list becomes empty.
//
// Sort dialog state (one dialog at a time): the object whose list is edited, the object the
// dialog was opened for, and the changed flag. Invariant between messages: the changed
// flag is set exactly while "Anwenden" is enabled, and while it is clear list 71 shows
// the edited object's stored list.
#include <cassert>
#include <cstring>
#include <string>

#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/designer/fet_services.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/run_dialogs.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

// Runs modal dialogs over form objects and keeps the sort list in step with its columns. A
// launcher passes the object or row cache as the dialog's start parameter; the dialog procedure
// fills the controls from it, and the value given to EndDialog comes back as the launcher's
// result. In the sort dialog the list box is the working copy: commands change only the box and
// the shared g_sort state until ApplySort writes the property. The functions that rename, remove
// or look up a sort column work on the stored property directly, without that state.
ORVEK_EXPORTS(ORVEK_EXPORT(DLGSORTDATA) ORVEK_EXPORT(DLGAPPLYEDITSCONFLICT) ORVEK_EXPORT(DLGGOTORECORD)
                  ORVEK_EXPORT(DLGDELETEQUERY) ORVEK_EXPORT(DLGSAVEQUERY) ORVEK_EXPORT(DLGUSEQUERY)
                      ORVEK_EXPORT(DLGPRINT))

namespace {

constexpr UINT kControlLibrarySetup = 4040;
constexpr DWORD kSortHelp = 26670, kConflictHelp = 26677;
constexpr WORD kAscending = 1, kDescending = 2;
constexpr WORD kKeepEveryRow = 0x0101;  // the conflict dialog's answer: updates and inserts

enum : int {
  kTableCombo = 180,
  kColumns = 70,
  kSortList = 71,
  kAdd = 100,
  kRemove = 101,
  kRemoveAll = 102,
  kUp = 103,
  kDown = 104,
  kOptionAsc = 30,
  kOptionDesc = 31,
  kApply = 105,
  kTablesText = 90,
  kKeepUpdates = 130,
  kKeepInserts = 131,
};

// The pointers are borrowed from the form. `openedFor` stays fixed while the dialog is up, because
// the combo box's names are looked up below it; `edited` moves whenever another table is chosen.
struct SortDialogState {
  FormObject* edited = nullptr;
  FormObject* openedFor = nullptr;
  bool changed = false;
};
SortDialogState g_sort;

void CommonStart(HWND dialog) {
  SendMessage(dialog, kControlLibrarySetup, 1, 0);
  DGTLCENTERDIALOG(dialog);
}

// The dialog procedures call this before their own switch; TRUE means the message was the help
// request and is finished.
BOOL HelpAnswer(UINT message, LPARAM lParam, DWORD context) {
  if (message != KDM_HELP) return FALSE;
  KrnShowHelp(lParam, context);
  return TRUE;
}

void NoMemory(HWND owner) { FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP); }

std::string NameOf(FormObject* o) {
  char name[FOM_NAMESIZE] = "";
  if (o) FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  return name;
}

// The table an object shows: its own (a table window's), or for a form page the master
// table of its table list.
std::string TableOf(FormObject* o) {
  char table[FOM_COLUMNREFSIZE] = "";
  if (!o) return table;
  // An object's own table property wins, also for a form; the table list is asked only when that
  // property is missing or empty.
  if (FomGetProp(o, FOMP_TABLE, table, sizeof table) > 0 && table[0]) return table;
  // The list is double-NUL terminated, and the conversion to a string stops at the first NUL, so
  // only its first name is returned.
  if (FrtIsFormObject(o))
    if (auto* listed = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_FORM_GETTABLES, 0, 0)); listed && *listed)
      return listed;
  // An empty result means "no table", and callers use it as that test: StartSortDialog and
  // TableChosen decide by it whether the object itself can be sorted.
  return {};
}

// The entries of an object's parent's sort list.
LPCSTR SortListOf(FormObject* o) {
  // Reads the property of the object passed in, so code that starts from a column must pass the
  // column's parent. Fewer than 2 bytes counts as no list, and null then means "not sorted" to the
  // callers.
  void* data = nullptr;
  WORD length = 0;
  if (!o || !FomGetPropPtr(o, FOMP_SORTLIST, &data, &length) || length < 2) return nullptr;
  return static_cast<LPCSTR>(data);
}

// Index of the entry "direction\tname" (direction 0: either), -1 when absent.
int FindSortEntry(LPCSTR list, const std::string& name, WORD direction, WORD* found = nullptr) {
  // Walks the entries by their lengths and compares the whole text after the tab,
  // case-sensitively. With the entries "ASC\tCity" and "DESC\tName", looking for "Name" gives 1
  // with direction 0 or 2, and -1 with direction 1. A null list also gives -1, and `found` is
  // written only on a match.
  int index = 0;
  for (LPCSTR p = list; p && *p; p += std::strlen(p) + 1, ++index) {
    LPCSTR tab = std::strchr(p, '\t');
    if (!tab || lstrcmp(tab + 1, name.c_str()) != 0) continue;
    WORD d = std::strncmp(p, "DESC", 4) == 0 ? kDescending : kAscending;
    if (direction && d != direction) continue;
    if (found) *found = d;
    return index;
  }
  return -1;
}

// Writes the block's list to the object, or deletes the property when the list has no entries,
// which counts as success. The block is only locked here; the caller still owns it and frees it.
bool StoreSortList(FormObject* o, HGLOBAL block) {
  auto* bytes = static_cast<LPCSTR>(GlobalLock(block));
  bool stored = false;
  if (bytes) {
    int size = FormStrListSize(bytes);
    stored = size > 1 ? FomSetProp(o, FOMP_SORTLIST, bytes, static_cast<SHORT>(size)) != 0
                      : (FomDeleteProp(o, FOMP_SORTLIST), true);
    GlobalUnlock(block);
  }
  return stored;
}

// The list helpers that replace or remove an entry work on a global handle, so the stored list is
// copied first and not edited in place. The caller frees the block; null means there was no
// memory.
HGLOBAL CopyToGlobal(LPCSTR list) {
  int size = FormStrListSize(list);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
  if (auto* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr) {
    std::memcpy(p, list, static_cast<size_t>(size));
    GlobalUnlock(block);
  }
  return block;
}

// ---- The sort dialog ----

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
LRESULT SortSend(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, kSortList, message, wParam, lParam);
}
int SortCount(HWND dialog) { return static_cast<int>(SortSend(dialog, LB_GETCOUNT)); }
int SortSelection(HWND dialog) { return static_cast<int>(SortSend(dialog, LB_GETCURSEL)); }
std::string SortItem(HWND dialog, int index) {
  char text[FOM_COLUMNREFSIZE] = "";
  // The length excludes the closing NUL, so it must be below the buffer size. An entry that does
  // not fit comes back as an empty string, in which SetEntryDirection finds no tab and so leaves
  // the entry alone.
  if (SortSend(dialog, LB_GETTEXTLEN, index) < static_cast<LRESULT>(sizeof text))
    SortSend(dialog, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

// The flag and the button are set together here and cleared together in ApplySort; SortCommand
// asserts that they agree. Code that changes the list box has to come through here, or ApplySort
// will skip the change.
void MarkChanged(HWND dialog) {
  g_sort.changed = true;
  EnableWindow(Item(dialog, kApply), TRUE);
}

// Derives every button from the selection and the count. With 3 entries and the first selected, up
// is off and down is on; with a single entry both arrows and "remove all" are off, and plain
// remove does the work.
void EnableSortButtons(HWND dialog) {
  int selection = SortSelection(dialog), count = SortCount(dialog);
  bool selected = selection != LB_ERR;
  EnableWindow(Item(dialog, kOptionAsc), selected);
  EnableWindow(Item(dialog, kOptionDesc), selected);
  EnableWindow(Item(dialog, kRemove), selected);
  EnableWindow(Item(dialog, kRemoveAll), count > 1);
  EnableWindow(Item(dialog, kUp), selected && selection > 0);
  EnableWindow(Item(dialog, kDown), selected && selection < count - 1);
}

// Has to be called after each change made by code, since a list box sends no selection notice for
// LB_SETCURSEL or for deleted items. The buttons are set before the early return so that they also
// go off when nothing is selected.
void SortSelectionChanged(HWND dialog) {
  EnableSortButtons(dialog);
  int selection = SortSelection(dialog);
  if (selection == LB_ERR) return;
  bool ascending = SortItem(dialog, selection).find("ASC") != std::string::npos;
  CheckRadioButton(dialog, kOptionAsc, kOptionDesc, ascending ? kOptionAsc : kOptionDesc);
}

// The entry at `index` put back with the direction (1 ascending, 2 descending).
void SetEntryDirection(HWND dialog, int index, WORD direction) {
  std::string entry = SortItem(dialog, index);
  size_t tab = entry.find('\t');
  // The tab is kept as part of the tail: "ASC\tCity" has it at position 3, so "DESC" plus the rest
  // from there gives "DESC\tCity".
  if (tab == std::string::npos) return;
  std::string changed = (direction == kDescending ? "DESC" : "ASC") + entry.substr(tab);
  // Choosing the direction the entry already has must not count as a change, or "Anwenden" would
  // be enabled for nothing.
  if (changed == entry) return;
  // A list box cannot change an item's text, so the entry is deleted and inserted again at the
  // same index, which is its place in the sort order. Deleting drops the selection, so it is set
  // again; drawing is off meanwhile so that the gap is not seen.
  SortSend(dialog, WM_SETREDRAW, FALSE);
  SortSend(dialog, LB_DELETESTRING, index);
  SortSend(dialog, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(changed.c_str()));
  SortSend(dialog, LB_SETCURSEL, index);
  SortSend(dialog, WM_SETREDRAW, TRUE);
  InvalidateRect(Item(dialog, kSortList), nullptr, TRUE);
  MarkChanged(dialog);
}

// Replaces the box's contents with the stored list and selects the first entry. It leaves the
// changed flag alone, so pending edits have to be applied before it is called.
void ShowSortList(HWND dialog, FormObject* o) {
  SortSend(dialog, LB_RESETCONTENT);
  if (LPCSTR list = SortListOf(o)) {
    FormStrListFillControl(Item(dialog, kSortList), list, TRUE, FALSE);
    SortSend(dialog, LB_SETCURSEL, 0);
  }
  SortSelectionChanged(dialog);
}

// The object's table as its children's bindings name it (with or without its creator).
std::string BoundTableOf(FormObject* o) {
  std::string table = TableOf(o);
  // The first child whose binding names the same table decides the spelling. If the object says
  // ORDERS and a child is bound to X.ORDERS, the result is X.ORDERS; without a match the object's
  // own spelling is used.
  for (FormObject* c = FomFirstChild(o, 1); c; c = FomNextSibling(c, 1)) {
    void* data = nullptr;
    WORD length = 0;
    if (!FomGetPropPtr(c, FOMP_BINDING, &data, &length) || !length) continue;
    // The property is measured by its length and need not end in a NUL, so the search for the end
    // is limited to that length.
    std::string bound(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
    if (lstrcmpi(FrtStripQualifier(bound.c_str()), FrtStripQualifier(table.c_str())) == 0) return bound;
  }
  return table;
}

// Selects the columns by the table name as the children's bindings spell it, which can differ from
// what TableOf returns.
void FillColumns(HWND dialog, FormObject* o) {
  std::string table = BoundTableOf(o);
  FrtFillObjectList(Item(dialog, kColumns), o, table.c_str(),
                    FRT_LIST_NOLONG | FRT_LIST_CLEAR | FRT_LIST_TABLE | FRT_LIST_DATA | FRT_LIST_CHILDREN);
  ToolsListChanged(Item(dialog, kColumns));
}

void AddSelectedColumn(HWND dialog) {
  int selection = static_cast<int>(SendDlgItemMessage(dialog, kColumns, LB_GETCURSEL, 0, 0));
  if (selection == LB_ERR) return;
  char name[FOM_COLUMNREFSIZE] = "";
  // A name that does not fit the buffer is not added at all, since a cut name would match no
  // column.
  if (SendDlgItemMessage(dialog, kColumns, LB_GETTEXTLEN, selection, 0) >= static_cast<LRESULT>(sizeof name)) return;
  SendDlgItemMessage(dialog, kColumns, LB_GETTEXT, selection, reinterpret_cast<LPARAM>(name));
  std::string entry = std::string(IsDlgButtonChecked(dialog, kOptionDesc) ? "DESC" : "ASC") + "\t" + name;
  // A column already in the list keeps its place and direction; its entry is selected.
  if (FormListFindItem(dialog, kSortList, entry.c_str(), FALSE, TRUE) == -1) {
    int added = static_cast<int>(SortSend(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())));
    SortSend(dialog, LB_SETCURSEL, added);
    MarkChanged(dialog);
  }
  SortSelectionChanged(dialog);
}

void RemoveSelected(HWND dialog) {
  int selection = SortSelection(dialog);
  if (selection == LB_ERR) return;
  SortSend(dialog, LB_DELETESTRING, selection);
  int count = SortCount(dialog);
  // The selection stays at the same place, or moves to the new last entry: removing index 2 of 3
  // leaves 2 entries and selects index 1. When the last entry goes, nothing is selected and the
  // call below turns the buttons off.
  if (count) SortSend(dialog, LB_SETCURSEL, selection < count ? selection : count - 1);
  MarkChanged(dialog);
  SortSelectionChanged(dialog);
}

void MoveSelected(HWND dialog, bool up) {
  int selection = SortSelection(dialog), count = SortCount(dialog);
  int to = up ? selection - 1 : selection + 1;
  // The test for no selection is needed besides the range test: LB_ERR is -1, so moving down would
  // give target 0, which is a valid index.
  if (selection == LB_ERR || to < 0 || to >= count) return;
  if (FormListMoveItem(Item(dialog, kSortList), selection, to) == LB_ERR) return;
  MarkChanged(dialog);
  SortSelectionChanged(dialog);
  // A button that was disabled by the move hands the focus to the other arrow.
  HWND pressed = Item(dialog, up ? kUp : kDown);
  if (GetFocus() != pressed || !IsWindowEnabled(pressed)) SetFocus(Item(dialog, up ? kDown : kUp));
}

// Does nothing unless there is a change, so OK and a change of table can call it freely. When
// storing fails, the flag and the button stay set and the list box keeps the user's entries.
void ApplySort(HWND dialog) {
  if (!g_sort.changed || !g_sort.edited) return;
  if (SortCount(dialog) > 0) {
    DWORD size = 0;
    HGLOBAL block = FormStrListFromControl(Item(dialog, kSortList), 0, &size, FALSE);
    bool stored = block && StoreSortList(g_sort.edited, block);
    if (block) GlobalFree(block);
    if (!stored) {
      NoMemory(dialog);
      return;
    }
  } else {
    // An empty box removes the property, because the absence of a list is how "not sorted" is
    // stored.
    FomDeleteProp(g_sort.edited, FOMP_SORTLIST);
  }
  g_sort.changed = false;
  EnableWindow(Item(dialog, kApply), FALSE);
}

// The combo box's items after the object's own table: its windowed children that hold
// children of their own (its table windows).
LRESULT AddSortNameStep(HWND combo, FormObject* object) {
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    if (!FomFirstChild(c, 1)) continue;
    // A child without a name is left out, because TableChosen finds the chosen table window again
    // by the name shown.
    std::string name = NameOf(c);
    if (!name.empty()) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  return 1;
}

void TableChosen(HWND dialog) {
  // The entries in the box belong to the object edited so far, so they are written before
  // g_sort.edited moves on and the box is refilled.
  ApplySort(dialog);
  int index = static_cast<int>(SendDlgItemMessage(dialog, kTableCombo, CB_GETCURSEL, 0, 0));
  if (index == CB_ERR) return;
  FormObject* chosen;
  // Item 0 is the object itself only when it has a table of its own; its text is then a table
  // name, not an object name, and cannot be looked up among the children. Without such a table,
  // item 0 is already a child's name.
  if (index == 0 && !TableOf(g_sort.openedFor).empty()) {
    chosen = g_sort.openedFor;
  } else {
    char name[FOM_NAMESIZE] = "";
    if (SendDlgItemMessage(dialog, kTableCombo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof name)) return;
    SendDlgItemMessage(dialog, kTableCombo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
    chosen = FomFindChildByName(g_sort.openedFor, name);
  }
  if (!chosen) return;
  g_sort.edited = chosen;
  SortSend(dialog, LB_RESETCONTENT);
  FillColumns(dialog, chosen);
  ShowSortList(dialog, chosen);
}

void StartSortDialog(HWND dialog, FormObject* object) {
  g_sort = SortDialogState{};
  g_sort.openedFor = object;
  // An object without a table, such as an unbound form, starts with its first child instead. If
  // there is none either, nothing can be edited and OK is disabled below.
  g_sort.edited = !TableOf(object).empty() ? object : FomFirstChild(object, 1);
  CommonStart(dialog);
  int tabs[2] = {50, 100};
  SendDlgItemMessage(dialog, kColumns, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
  if (!g_sort.edited) {
    EnableWindow(Item(dialog, IDOK), FALSE);
  } else {
    FillColumns(dialog, g_sort.edited);
    CheckRadioButton(dialog, kOptionAsc, kOptionDesc, kOptionAsc);
    ShowSortList(dialog, g_sort.edited);
  }
  HWND combo = Item(dialog, kTableCombo);
  std::string own = TableOf(object);
  // The object's own table has to be added first: TableChosen relies on it being item 0.
  if (!own.empty()) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(own.c_str()));
  AddSortNameStep(combo, object);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  if (SendMessage(combo, CB_GETCOUNT, 0, 0) < 2) EnableWindow(combo, FALSE);
  // The flag is still clear from the reset above, so "Anwenden" starts disabled, as the assertion
  // in SortCommand expects.
  EnableWindow(Item(dialog, kApply), g_sort.changed);
}

// Changes made here stay in the list box until "Anwenden", OK or a change of table writes them.
// Cancel drops only what has not been written yet; lists already applied stay stored.
BOOL SortCommand(HWND dialog, int id, WORD code) {
  assert(g_sort.changed == (IsWindowEnabled(Item(dialog, kApply)) != 0));
  switch (id) {
    case kColumns:
      if (code == LBN_DBLCLK) AddSelectedColumn(dialog);
      return TRUE;
    case kAdd: AddSelectedColumn(dialog); return TRUE;
    case kSortList:
      ToolsListChanged(Item(dialog, kSortList));
      if (code == LBN_SELCHANGE) {
        SortSelectionChanged(dialog);
      } else if (code == LBN_DBLCLK && SortSelection(dialog) != LB_ERR) {
        int selection = SortSelection(dialog);
        // Double-clicking an entry turns its direction round. Only the start of the text is
        // compared, so a column name that contains ASC makes no difference.
        bool ascending = SortItem(dialog, selection).rfind("ASC", 0) == 0;
        SetEntryDirection(dialog, selection, ascending ? kDescending : kAscending);
        SortSelectionChanged(dialog);
      }
      return TRUE;
    case kOptionAsc:
    case kOptionDesc:
      // Without a selected entry the option buttons have nothing to change; they are also disabled
      // then by EnableSortButtons.
      if (SortSelection(dialog) != LB_ERR) {
        CheckRadioButton(dialog, kOptionAsc, kOptionDesc, id);
        SetEntryDirection(dialog, SortSelection(dialog), id == kOptionAsc ? kAscending : kDescending);
      }
      return TRUE;
    case kRemove: RemoveSelected(dialog); return TRUE;
    case kRemoveAll:
      SortSend(dialog, LB_RESETCONTENT);
      MarkChanged(dialog);
      SortSelectionChanged(dialog);
      return TRUE;
    case kUp:
    case kDown: MoveSelected(dialog, id == kUp); return TRUE;
    case kApply: ApplySort(dialog); return TRUE;
    case kTableCombo:
      if (code == CBN_SELCHANGE) TableChosen(dialog);
      return TRUE;
    case IDOK:
      // OK is disabled when there is no object to edit, and the command is then taken without
      // closing the dialog.
      if (!IsWindowEnabled(Item(dialog, IDOK))) return TRUE;
      ApplySort(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// ---- The apply conflict dialog ----

bool FailedRowsHold(HWND failed, WORD set, WORD clear) {
  if (!failed || !IsWindow(failed)) return false;
  RowFlagSearch search{static_cast<SHORT>(TBL_APPENDROW), set, clear};
  return SendMessage(failed, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search)) != 0;
}

void StartConflictDialog(HWND dialog, RowCache* cache) {
  CommonStart(dialog);
  std::string tables;
  auto* listed = cache && cache->statement
                     ? reinterpret_cast<LPCSTR>(SqleSend(cache->statement, SQLEM_GETTABLES, 0, 0))
                     : nullptr;
  // Joins the statement's table names for display: the entries A and B become "A, B". Without a
  // cache or statement the text is empty.
  for (LPCSTR t = listed; t && *t; t += std::strlen(t) + 1) tables += (tables.empty() ? "" : ", ") + std::string(t);
  SetDlgItemText(dialog, kTablesText, tables.c_str());
  HWND failed = cache ? cache->failedTable : nullptr;
  struct {
    int id;
    WORD set, clear;
  } const boxes[] = {{kKeepUpdates, ROW_UPDATED, 0xC8}, {kKeepInserts, ROW_INSERTED, 0xC0}};
  // A box is checked and enabled only if refused rows of its kind exist. A disabled box is
  // therefore unchecked and adds 0 to the dialog's answer.
  for (const auto& b : boxes) {
    bool held = FailedRowsHold(failed, b.set, b.clear);
    CheckDlgButton(dialog, b.id, held ? 1 : 0);
    EnableWindow(Item(dialog, b.id), held);
  }
}

// The common part of the dialogs nothing opens.
BOOL PlainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DWORD help) {
  if (HelpAnswer(message, lParam, help)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWL_USER, lParam);
      CommonStart(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && IsWindowEnabled(Item(dialog, IDOK))) EndDialog(dialog, 1);
      else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// ---- Launchers ----

int FrtRunSortDialog(HWND owner, FormDocument*, FormObject* object) {
  if (!object) return 0;
  auto result = static_cast<int>(
      DialogBoxParam(FormModuleInstance(), "SortData", owner, DLGSORTDATA, reinterpret_cast<LPARAM>(object)));
  // Clears the borrowed object pointers, so that none of them outlives the dialog.
  g_sort = SortDialogState{};
  if (result == -1) {
    NoMemory(owner);
    result = 0;
  }
  if (owner) UpdateWindow(owner);
  return result;
}

// The answer holds two flags: the high byte for keeping refused updates, the low byte for keeping
// refused inserts. 0x0100 keeps only the updates, 0x0001 only the inserts, 0 neither.
WORD FrtRunApplyConflictDialog(HWND owner, RowCache* cache) {
  auto result = static_cast<int>(DialogBoxParam(FormModuleInstance(), "ApplyEditsConflict", owner,
                                                DLGAPPLYEDITSCONFLICT, reinterpret_cast<LPARAM>(cache)));
  if (result == -1) {
    NoMemory(owner);
    return kKeepEveryRow;  // nobody chose to drop them
  }
  return static_cast<WORD>(result);
}

// Looks the cache up by its id first; for an unknown id there is nobody to ask about, and the
// answer is 0.
WORD FrtAskApplyConflicts(HWND owner, WORD cacheId) {
  RowCache* cache = CacheFind(cacheId);
  return cache ? FrtRunApplyConflictDialog(owner, cache) : 0;
}

int FrtRunColumnConflictDialog(HWND owner, LPARAM parameter) {
  auto result = static_cast<int>(
      DialogBoxParam(FormModuleInstance(), "ColumnConflict", owner, DLGCOLUMNCONFLICT, parameter));
  // Unlike the sort launcher, this one reports the failure and still hands -1 to the caller, who
  // has to expect it.
  if (result == -1) NoMemory(owner);
  return result;
}

// Puts the object the dialog works on behind its title and returns the number of marked objects.
// From two marked objects on, a general text replaces the name; an object without a name gets a
// text of its own.
int FrtSetDialogCaption(HWND dialog, FormObject* form, FormObject* current) {
  char title[41] = "";
  GetWindowText(dialog, title, sizeof title);
  // A title set before (the dialog shown again) keeps only its own part.
  if (char* bracket = std::strstr(title, " - [")) *bracket = 0;
  int marked = form ? static_cast<int>(FomEnumObjects(form, nullptr, TRUE, nullptr, 0, 0,
                                                      FOME_WINDOWED | FOME_COUNT | FOME_MARKED))
                    : 0;
  char name[FOM_NAMESIZE] = "";
  if (marked >= 2) {
    FormLoadString(IDS_FRT_SEVERALOBJECTS, name, sizeof name);
  } else if (NameOf(current).empty()) {
    FormLoadString(IDS_FRT_CURRENTOBJECT, name, sizeof name);
  } else {
    lstrcpyn(name, NameOf(current).c_str(), sizeof name);
  }
  std::string caption = std::string(title) + " - [" + name + "]";
  SetWindowText(dialog, caption.c_str());
  return marked;
}

// ---- The sort list ----

BOOL FrtRenameSortColumn(FormObject* object, LPCSTR oldName, LPCSTR newName) {
  LPCSTR list = SortListOf(object);
  WORD direction = 0;
  // The search ignores the direction but reports it, because the replacement below compares whole
  // entries, direction included. FALSE also covers a column that is not in the list.
  if (!list || !oldName || !newName || FindSortEntry(list, oldName, 0, &direction) < 0) return FALSE;
  std::string prefix = direction == kDescending ? "DESC\t" : "ASC\t";
  HGLOBAL block = CopyToGlobal(list);
  if (!block) return FALSE;
  HGLOBAL replaced = FormStrListReplace(block, (prefix + oldName).c_str(), (prefix + newName).c_str());
  bool stored = replaced && StoreSortList(object, replaced);
  // Exactly one handle is freed: the one returned by the replacement, or the copy when the
  // replacement failed.
  GlobalFree(replaced ? replaced : block);
  return stored ? TRUE : FALSE;
}

// FALSE means only that the user refused to drop the column from the sort, and the caller should
// then leave the column in place. A column that is not sorted gives TRUE without a question.
BOOL FrtRemoveSortColumn(FormObject* column) {
  FormObject* parent = column ? FomGetParent(column) : nullptr;
  LPCSTR list = SortListOf(parent);
  std::string name = NameOf(column);
  WORD direction = 0;
  if (!list || FindSortEntry(list, name, 0, &direction) < 0) return TRUE;
  if (FormMessage(GetFocus(), IDS_FRT_SORTCRITERION, IDS_FORM_WARNINGCAPTION, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return FALSE;
  std::string entry = (direction == kDescending ? "DESC\t" : "ASC\t") + name;
  HGLOBAL block = CopyToGlobal(list);
  HGLOBAL rest = block ? FormStrListRemoveGlobal(block, entry.c_str()) : nullptr;
  if (!rest) {
    if (block) GlobalFree(block);
    return TRUE;
  }
  // If this was the last entry, StoreSortList deletes the property instead of storing an empty
  // list.
  StoreSortList(parent, rest);
  GlobalFree(rest);
  return TRUE;
}

// Gives 1 for ascending, 2 for descending, and 0 when the column, its parent's list or its entry
// is missing.
WORD FrtSortDirection(FormObject* column) {
  WORD direction = 0;
  LPCSTR list = column ? SortListOf(FomGetParent(column)) : nullptr;
  return list && FindSortEntry(list, NameOf(column), 0, &direction) >= 0 ? direction : 0;
}

// The index counts from 0, and 0 is also the answer for a column not found, so ask
// FrtSortDirection first. The transfer block does this: for "ASC\tA" and "DESC\tB", A becomes
// place 1, B place 2, and an unsorted column 0.
BYTE FrtSortIndex(FormObject* column, WORD direction) {
  LPCSTR list = column ? SortListOf(FomGetParent(column)) : nullptr;
  int index = list ? FindSortEntry(list, NameOf(column), direction) : -1;
  return index > 0 ? static_cast<BYTE>(index) : 0;
}

// ---- Dialog procedures ----

extern "C" {

BOOL CALLBACK DLGSORTDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HelpAnswer(message, lParam, kSortHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: StartSortDialog(dialog, reinterpret_cast<FormObject*>(lParam)); return TRUE;
    case WM_COMMAND: return SortCommand(dialog, LOWORD(wParam), HIWORD(lParam));
    default: return FALSE;
  }
}

BOOL CALLBACK DLGAPPLYEDITSCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HelpAnswer(message, lParam, kConflictHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: StartConflictDialog(dialog, reinterpret_cast<RowCache*>(lParam)); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && IsWindowEnabled(Item(dialog, IDOK))) {
        // Each checked box counts 1, so both give 1 * 256 + 1 = 257, the same value as
        // kKeepEveryRow.
        EndDialog(dialog, IsDlgButtonChecked(dialog, kKeepUpdates) * 256 + IsDlgButtonChecked(dialog, kKeepInserts));
      } else if (LOWORD(wParam) == IDCANCEL) {
        // Cancel decides nothing: the held-back rows stay the user's, as typed.
        EndDialog(dialog, kKeepEveryRow);
      }
      return TRUE;
    default: return FALSE;
  }
}

BOOL CALLBACK DLGGOTORECORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PlainDialog(dialog, message, wParam, lParam, 26700);
}
BOOL CALLBACK DLGDELETEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PlainDialog(dialog, message, wParam, lParam, 26691);
}
BOOL CALLBACK DLGSAVEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PlainDialog(dialog, message, wParam, lParam, 26690);
}
BOOL CALLBACK DLGUSEQUERY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PlainDialog(dialog, message, wParam, lParam, 26689);
}
BOOL CALLBACK DLGPRINT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Sets the starting choices and then goes on to the common part, which still has to centre the
  // dialog for the same message.
  if (message == WM_INITDIALOG) {
    CheckDlgButton(dialog, 30, 1);
    CheckDlgButton(dialog, 33, 1);
  }
  return PlainDialog(dialog, message, wParam, lParam, 26684);
}

}  // extern "C"
