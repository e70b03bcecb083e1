// The new-form wizard: "Templates" picks one of five templates (a free form, one table, a
// master with one to three dependents); for a template with tables "ChooseTables" walks
// one step per table, each putting a table or some of its columns into the step's slot.
// It ends with "&Design" or "&Plan"; the slots then become the four plan blocks, kept in
// the document with the state until plan mode takes them.
//
// "ChooseTables" state: `position` 1 at the first step, 2 at the last, 3 after a step
// forward, 4 after a step back; "&Design"/"&Plan" are enabled at the last step (or the
// first of a one-table template) once every slot holds a table. Tree 70 shows the tables
// of the connection (item data: the kernel's table-list mark, 1 table, 0 view), tree 71
// the current slot. Both dialogs are modal: one module-wide state serves them.
#include <cassert>
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_draw.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/designer/fet_services.h"
#include "form/designer/wizard.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/treectrl/treectrl.h"

namespace {

// Bounds two things: the number of templates, and the entries inside one template. Entry 0 stands
// for the template as a whole and one more follows for each table, so a template can have at most
// four tables; LoadTemplates rejects a larger count before it writes to the arrays.
constexpr int kTemplateCount = 5;
// Serves as the resource type and also as the name of the first template resource, so the five
// resources are numbered 3000 to 3004, in the order of the rows in the list.
constexpr WORD kTemplateType = 3000;
constexpr int kTextSize = 256;
constexpr DWORD kHelpTemplates = 26686, kHelpChooseTables = 26680;
// "Templates"
constexpr int kTemplateList = 70, kInstruction = 90;
// "ChooseTables"
constexpr int kAvailable = 70, kChosen = 71, kReadList = 73, kStepPicture = 90, kStepText = 91;
constexpr int kAdd = 100, kRemove = 101, kUp = 102, kDown = 103, kPlan = 104;
constexpr int kFirst = 105, kPrevious = 106, kNext = 107, kLast = 108;
constexpr int kDialogFailed = -1;
constexpr int kEndChosen = 5, kEndCancelled = 6;
// The tree bitmaps: collapsed and expanded roots, tables and columns.
constexpr int kTreeBitmapFirst = 302, kTreeBitmapCount = 6;

// One template as loaded from its resource. Index 0 of both arrays is what the list in "Templates"
// shows; index n is the picture and the instruction for step n in "ChooseTables". Entries above
// `count` stay zero because the block is allocated zeroed, and FreeTemplates relies on that to
// skip them.
struct WizardTemplate {
  WORD count;  // tables of the template
  HBITMAP bitmaps[kTemplateCount];
  char texts[kTemplateCount][kTextSize];
};

// What the "ChooseTables" helpers share, so that they need just the dialog handle. `element`
// points into the global block of the templates and is valid only while the lock taken in
// WM_INITDIALOG is held; EndChoose clears it. `normal` and `selected` are indexed by TreeBitmap.
struct ChooseState {
  WizardState* wizard = nullptr;
  WizardTemplate* element = nullptr;  // the chosen template, while the dialog runs
  HBITMAP normal[kTreeBitmapCount] = {}, selected[kTreeBitmapCount] = {};
} g_choose;

// Returns null without taking a lock when there is no block or the lock fails. After a non-null
// result the caller owes one GlobalUnlock on `s->templates`.
WizardTemplate* LockTemplates(const WizardState* s) {
  return s->templates ? static_cast<WizardTemplate*>(GlobalLock(s->templates)) : nullptr;
}

// Also works on a partly loaded set, since bitmaps that were not reached are still null. The
// handle is cleared at the end, so a second call does nothing.
void FreeTemplates(WizardState* s) {
  if (WizardTemplate* t = LockTemplates(s)) {
    for (int i = 0; i < kTemplateCount; ++i)
      for (HBITMAP b : t[i].bitmaps)
        if (b) DeleteObject(b);
    GlobalUnlock(s->templates);
  }
  if (s->templates) GlobalFree(s->templates);
  s->templates = nullptr;
}

// All five templates, or none: a missing resource, bitmap or string frees what was loaded.
void LoadTemplates(WizardState* s) {
  HINSTANCE instance = FormModuleInstance();
  s->templates = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WizardTemplate) * kTemplateCount);
  WizardTemplate* t = LockTemplates(s);
  if (!t) return;
  bool whole = true;
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < kTemplateCount && whole; ++i) {
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(kTemplateType + i), MAKEINTRESOURCE(kTemplateType));
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    DWORD size = found ? SizeofResource(instance, found) : 0;
    if (!data || size < 2) {
      whole = false;
      break;
    }
    WORD count = 0;
    std::memcpy(&count, data, 2);
    t[i].count = count;
    DWORD at = 2;
    // Runs to `count` inclusive because of the extra entry 0: a template with two tables has three
    // records.
    for (int j = 0; j <= count && whole; ++j) {
      const char* name = reinterpret_cast<const char*>(data + at);
      size_t length = strnlen(name, size - at);
      WORD text = 0;
      // Checked before the id is read. If a name has no null before the end of the resource,
      // `length` equals `size - at`, the sum comes to `size + 3`, and the load is given up rather
      // than reading past the data.
      if (count >= kTemplateCount || at + length + 3 > size) {
        whole = false;
        break;
      }
      // Copied bytewise because the id follows a name of arbitrary length and may lie at an odd
      // address.
      std::memcpy(&text, data + at + length + 1, 2);
      at += static_cast<DWORD>(length + 3);
      HBITMAP picture = LoadBitmap(instance, name);
      // FetMakeTwoStateBitmap builds a new bitmap, so the loaded picture is deleted straight
      // afterwards whether or not the conversion worked. Just the converted one is kept, and
      // FreeTemplates deletes it.
      t[i].bitmaps[j] = picture ? FetMakeTwoStateBitmap(screen, picture, 0) : nullptr;
      if (picture) DeleteObject(picture);
      whole = t[i].bitmaps[j] && LoadString(instance, text, t[i].texts[j], kTextSize) > 0;
    }
  }
  ReleaseDC(nullptr, screen);
  GlobalUnlock(s->templates);
  // Runs after the unlock above, because FreeTemplates takes and releases its own lock before it
  // frees the block.
  if (!whole) FreeTemplates(s);
}

// Passes the state to the dialog procedure as the lParam of WM_INITDIALOG. A dialog that cannot be
// created is reported here, so callers just have to treat -1 as "not chosen". The owner is
// repainted at once, before the caller goes on with longer work.
int RunDialog(HWND owner, LPCSTR name, DLGPROC procedure, WizardState* s) {
  int result = DialogBoxParam(FormModuleInstance(), name, owner, procedure, reinterpret_cast<LPARAM>(s));
  if (result == kDialogFailed) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONHAND);
  if (owner) UpdateWindow(owner);
  return result;
}


// ---- "Templates" ----

void DrawTemplateItem(const WizardState* s, const DRAWITEMSTRUCT* item) {
  // A list box sends item id -1 when it is empty and only the focus is to be drawn; there is no
  // template to look up then.
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = item->itemState & ODS_SELECTED;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The row background is already filled at this point, so when the templates could not be loaded
  // the rows appear blank but still show the selection.
  WizardTemplate* t = LockTemplates(s);
  if (!t || item->itemID >= static_cast<UINT>(kTemplateCount)) {
    if (t) GlobalUnlock(s->templates);
    return;
  }
  const WizardTemplate& e = t[item->itemID];
  int border = GetSystemMetrics(SM_CXBORDER);
  FetDrawTwoStateBitmap(dc, e.bitmaps[0], r.left, r.top + 2 * border);
  RECT text = r;
  // The text starts to the right of the picture: 64 pixels for the picture plus the width of a
  // scroll bar as a gap. With a scroll bar of 17 pixels that is 81 pixels from the row's left
  // edge.
  text.left = static_cast<SHORT>(r.left + 64 + GetSystemMetrics(SM_CXVSCROLL));
  text.top = static_cast<SHORT>(r.top + 2 * border);
  text.bottom = static_cast<SHORT>(r.bottom - 2 * border);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawText(dc, e.texts[0], -1, &text, DT_WORDBREAK);
  GlobalUnlock(s->templates);
}

// Set in WM_INITDIALOG and read on later messages. It is not cleared when the dialog ends, so it
// must not be used outside the dialog's lifetime.
WizardState* g_templatesState = nullptr;

}  // namespace

BOOL CALLBACK DLGTEMPLATES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  WizardState* s = g_templatesState;
  switch (message) {
    // Can arrive while the dialog's controls are being created, before WM_INITDIALOG, so it must
    // not touch the state. With a border of 1 the height is 4 * 17 = 68: 64 rows for the picture
    // and two borders each above and below, which matches the offsets in DrawTemplateItem.
    case WM_MEASUREITEM:
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))
        m->itemHeight = static_cast<UINT>(4 * (16 + GetSystemMetrics(SM_CXBORDER)));
      return TRUE;
    case WM_INITDIALOG: {
      s = g_templatesState = reinterpret_cast<WizardState*>(lParam);
      LoadTemplates(s);
      HWND list = GetDlgItem(dialog, kTemplateList);
      HFONT font = DLLGETVORNOSYSVARPITCHFONT();
      SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      char text[kTextSize] = "";
      FormLoadString(IDS_FORM_TEMPLATE_ITEM, text, sizeof text);
      // Every row gets the same string, as the strings merely create the rows. DrawTemplateItem
      // takes picture and text from the template with the row's index, so the row order is the
      // template order.
      for (int i = 0; i < kTemplateCount; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      SendMessage(list, LB_SETCURSEL, 0, 0);
      FormLoadString(IDS_FORM_TEMPLATE_INSTRUCTION, text, sizeof text);
      SetDlgItemText(dialog, kInstruction, text);
      SendDlgItemMessage(dialog, kInstruction, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case CTLM_OWNERDRAW:
      DrawTemplateItem(s, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (wParam == kTemplateList && HIWORD(lParam) == LBN_DBLCLK) {
        // Posted rather than handled here, so that the list box finishes its double-click before
        // the dialog ends, and so that both ways of confirming run through the IDOK branch.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      if (wParam == IDOK && IsWindowEnabled(GetDlgItem(dialog, IDOK))) {
        LRESULT chosen = SendDlgItemMessage(dialog, kTemplateList, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives -1 when nothing is selected; that falls back to 0, the free form. The
        // index matters beyond the list: later code also uses it as the number of tables.
        s->templateIndex = static_cast<WORD>(chosen < 0 ? 0 : chosen);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP:
      KrnShowHelp(lParam, kHelpTemplates);
      return TRUE;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

// ---- "ChooseTables" ----
namespace {

// Order matters: each "closed" value is followed directly by its "open" partner, which FillBitmaps
// reaches with + 1, and the values are offsets from kTreeBitmapFirst. The column bitmaps, for
// example, are 4 and 5, loaded from resources 306 and 307.
enum TreeBitmap { kRootClosed, kRootOpen, kTableClosed, kTableOpen, kColumnClosed, kColumnOpen };

HWND Tree(HWND dialog, int id) { return GetDlgItem(dialog, id); }
HTREEITEM Next(HWND tree, WPARAM how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TRM_GETNEXT, how, reinterpret_cast<LPARAM>(item)));
}
HTREEITEM Root(HWND tree) { return Next(tree, TRGN_ROOT, nullptr); }
HTREEITEM Selected(HWND tree) { return Next(tree, TRGN_SELECTED, nullptr); }
bool IsExpanded(HWND tree, HTREEITEM item) {
  return SendMessage(tree, TRM_ISEXPANDED, 0, reinterpret_cast<LPARAM>(item)) != 0;
}
// 0 the root, 1 a table, 2 a column.
int Depth(HWND tree, HTREEITEM item) {
  int depth = 0;
  for (HTREEITEM p = Next(tree, TRGN_PARENT, item); p; p = Next(tree, TRGN_PARENT, p)) ++depth;
  return depth;
}

// Pass the "closed" value of a pair; an "open" one would mix two kinds or, for kColumnOpen, read
// beyond the arrays.
void FillBitmaps(HBITMAP (&out)[4], TreeBitmap closed) {
  out[TREE_BMP_COLLAPSED] = g_choose.normal[closed];
  out[TREE_BMP_COLLAPSEDSELECTED] = g_choose.selected[closed];
  out[TREE_BMP_EXPANDED] = g_choose.normal[closed + 1];
  out[TREE_BMP_EXPANDEDSELECTED] = g_choose.selected[closed + 1];
}

// Adds the item after its siblings, so the trees keep the order in which the callers walk their
// lists. The item is given handles from `g_choose`, which is why LoadTreeBitmaps must run before
// the first insertion.
HTREEITEM Insert(HWND tree, HTREEITEM parent, LPCSTR text, DWORD data, TreeBitmap closed) {
  TreeInsert insert{parent, TREE_LAST, text, data, {}};
  FillBitmaps(insert.bitmaps, closed);
  return reinterpret_cast<HTREEITEM>(SendMessage(tree, TRM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

void DeleteChildren(HWND tree, HTREEITEM item) {
  SendMessage(tree, TRM_DELETECHILDREN, 0, reinterpret_cast<LPARAM>(item));
}

// Returns a reference, so that Add and Remove can replace or clear the slot itself. `step` counts
// from 1, so slot 0 is not used by the steps.
void*& CurrentSlot() { return g_choose.wizard->slots[g_choose.wizard->step]; }
FormHeap Heap() { return g_choose.wizard->document->heap; }
// A slot is the level word followed by null-terminated names, closed by an empty one: for table T
// with columns A and B, the level, then "T", "A", "B", "". Index 0 is the table, so the columns
// begin at index 1.
LPCSTR SlotColumns(const void* slot) { return FormStrListAt(WizardSlotTable(slot), 1); }

// The system colours are built into the bitmaps when they are loaded, the window colour for normal
// items and the highlight colour for selected ones. Call DeleteTreeBitmaps before loading again,
// or the old handles are overwritten and lost.
void LoadTreeBitmaps() {
  for (int i = 0; i < kTreeBitmapCount; ++i) {
    g_choose.normal[i] = FormLoadBitmapWithColor(GetSysColor(COLOR_WINDOW), MAKEINTRESOURCE(kTreeBitmapFirst + i));
    g_choose.selected[i] = FormLoadBitmapWithColor(GetSysColor(COLOR_HIGHLIGHT), MAKEINTRESOURCE(kTreeBitmapFirst + i));
  }
}

void DeleteTreeBitmaps() {
  for (int i = 0; i < kTreeBitmapCount; ++i) {
    if (g_choose.normal[i]) DeleteObject(g_choose.normal[i]);
    if (g_choose.selected[i]) DeleteObject(g_choose.selected[i]);
    g_choose.normal[i] = g_choose.selected[i] = nullptr;
  }
}

// The list box 73 filled with the tables or one table's columns.
HWND ReadList(HWND dialog) { return GetDlgItem(dialog, kReadList); }

void FillAvailable(HWND dialog) {
  HWND tree = Tree(dialog, kAvailable);
  HTREEITEM root = Root(tree);
  // Tables are read from the connection once per dialog. When the root already has children, as
  // after a change of step, the open tables are just collapsed. If an earlier read failed, the
  // root is still empty and the next call tries again.
  if (HTREEITEM first = Next(tree, TRGN_CHILD, root)) {
    for (HTREEITEM t = first; t; t = Next(tree, TRGN_NEXT, t))
      if (IsExpanded(tree, t)) SendMessage(tree, TRM_EXPAND, FALSE, reinterpret_cast<LPARAM>(t));
    return;
  }
  const FormDocument* d = g_choose.wizard->document;
  HWND list = ReadList(dialog);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (!LISTLISTTABLESTYPE(list, d->cursor, d->user, LISTTABLES_ALL, FALSE)) return;
  char name[FORM_PLANNAMESIZE + 20] = "";
  for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    // LB_GETTEXT takes no buffer size, so the length is checked first. A name that would not fit
    // with its null is left out of the tree.
    if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof name)) continue;
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    // The list's item data becomes the tree's item data, from where Add later stores it as the
    // slot's level.
    DWORD level = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    Insert(tree, root, name, level, kTableClosed);
  }
}

// The columns of a table in list 73; FALSE when they cannot be read.
bool ReadColumns(HWND dialog, LPCSTR table) {
  const FormDocument* d = g_choose.wizard->document;
  HWND list = ReadList(dialog);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  return LISTLISTCOLUMNS(list, d->cursor, table, d->user, FALSE, LISTCOLS_NOSYSTEM, 0) != 0;
}

std::string ListText(HWND list, LRESULT i) {
  // A name too long for the buffer, counting its null, is returned as an empty string.
  char text[TBLCOL_NAMESIZE] = "";
  if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text))
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// Rebuilds the tree from the slot, which is the authoritative copy; the tree is just its display.
// An empty slot leaves the bare root. The existing items are deleted first, so handles taken from
// this tree earlier are no longer valid afterwards.
void FillChosen(HWND dialog) {
  HWND tree = Tree(dialog, kChosen);
  HTREEITEM root = Root(tree);
  DeleteChildren(tree, root);
  void* slot = CurrentSlot();
  if (!slot) return;
  HTREEITEM table = Insert(tree, root, WizardSlotTable(slot), WizardSlotLevel(slot), kTableClosed);
  for (LPCSTR c = SlotColumns(slot); c && *c; c += std::strlen(c) + 1) Insert(tree, table, c, 0, kColumnClosed);
  if (table) SendMessage(tree, TRM_EXPAND, TRUE, reinterpret_cast<LPARAM>(table));
}

// Whether the item's text is the table of a slot other than the current step's.
bool TableUsedElsewhere(const WizardState* s, HTREEITEM item) {
  for (int i = 1; i < WIZARD_SLOTS; ++i)
    if (i != s->step && s->slots[i] && !lstrcmp(WizardSlotTable(s->slots[i]), TreeItemText(item))) return true;
  return false;
}

// The table item an available item is or belongs to.
HTREEITEM TableOf(HWND tree, HTREEITEM item) { return Depth(tree, item) == 2 ? Next(tree, TRGN_PARENT, item) : item; }

// An empty slot accepts any table that no other step uses, or a column of one. A filled slot
// accepts just its own table and columns: with T1 in the slot, T2 is refused until T1 has been
// removed. The root is refused in both cases.
bool CanAdd(HWND dialog) {
  HWND tree = Tree(dialog, kAvailable);
  HTREEITEM item = Selected(tree);
  if (!item || Depth(tree, item) == 0) return false;
  void* slot = CurrentSlot();
  if (!slot) return !TableUsedElsewhere(g_choose.wizard, TableOf(tree, item));
  return !lstrcmp(WizardSlotTable(slot), TreeItemText(TableOf(tree, item)));
}

// Any selected item will do, even the root, because Remove treats everything above a column as the
// whole table.
bool CanRemove(HWND dialog) { return Selected(Tree(dialog, kChosen)) && CurrentSlot(); }

// Only a column with a neighbour in that direction can move. This also protects the slot's string
// list: the first column has no previous sibling, so it cannot change places with the table name
// in front of it.
bool CanMove(HWND dialog, bool up) {
  HWND tree = Tree(dialog, kChosen);
  HTREEITEM item = Selected(tree);
  return item && Depth(tree, item) == 2 && Next(tree, up ? TRGN_PREVIOUS : TRGN_NEXT, item);
}

void EnableKeepingFocus(HWND dialog, int id, bool enable, int focusTo) {
  HWND button = GetDlgItem(dialog, id);
  // Focus has to leave the button before it is disabled, because a disabled window that keeps the
  // focus swallows the keyboard input of the dialog.
  if (!enable && GetFocus() == button) SetFocus(GetDlgItem(dialog, focusTo));
  EnableWindow(button, enable);
}

// Derived from the selections in both trees and the current slot, so it must run after either of
// them changes.
void EnableSlotButtons(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, kAdd), CanAdd(dialog));
  EnableWindow(GetDlgItem(dialog, kRemove), CanRemove(dialog));
  EnableKeepingFocus(dialog, kUp, CanMove(dialog, true), kDown);
  EnableKeepingFocus(dialog, kDown, CanMove(dialog, false), kUp);
}

void UpdateOkState(HWND dialog) {
  const WizardState* s = g_choose.wizard;
  int tables = g_choose.element ? g_choose.element->count : s->templateIndex;
  bool filled = true;
  for (int i = 1; i <= tables; ++i) filled = filled && s->slots[i];
  // A template with one table stays at position 1, where its only step is both first and last.
  // With two tables, filled slots are not enough at position 1; the user has to reach step 2,
  // which sets position 2.
  bool enable = filled && (s->position == 2 || (s->position == 1 && tables == 1));
  EnableWindow(GetDlgItem(dialog, IDOK), enable);
  EnableWindow(GetDlgItem(dialog, kPlan), enable);
}

void UpdateStepButtons(HWND dialog) {
  const WizardState* s = g_choose.wizard;
  int tables = g_choose.element ? g_choose.element->count : s->templateIndex;
  // The test for two tables is needed because a one-table template starts at position 1, not 2,
  // and would otherwise offer a step forward.
  bool back = s->position != 1, forward = s->position != 2 && tables >= 2;
  EnableKeepingFocus(dialog, kFirst, back, kNext);
  EnableKeepingFocus(dialog, kPrevious, back, kNext);
  EnableKeepingFocus(dialog, kNext, forward, kPrevious);
  EnableKeepingFocus(dialog, kLast, forward, kPrevious);
  InvalidateRect(GetDlgItem(dialog, kStepPicture), nullptr, TRUE);
  SetDlgItemText(dialog, kStepText, g_choose.element ? g_choose.element->texts[s->step] : "");
}

// A new slot block: the level word, the table name, the columns.
void* MakeSlot(WORD level, LPCSTR table) {
  // Appending to no list creates the block, with room for the level word in front of the names.
  // The word is then filled in here; null means the block could not be made.
  void* slot = FormStrListAppend(Heap(), nullptr, sizeof(WORD), table);
  if (slot) *static_cast<WORD*>(slot) = level;
  return slot;
}

// A column already in the slot is ignored, so adding it twice keeps its first place. If the list
// cannot grow, the slot pointer stays as it was, without the new column.
void AppendColumn(void*& slot, LPCSTR column) {
  if (FormStrListContains(SlotColumns(slot), column)) return;
  if (void* grown = FormStrListAppend(Heap(), slot, sizeof(WORD), column)) slot = grown;
}

// Call after CanAdd, which guarantees a selected table or column and a slot that is empty or holds
// the same table.
void Add(HWND dialog) {
  HWND tree = Tree(dialog, kAvailable);
  HTREEITEM item = Selected(tree);
  void*& slot = CurrentSlot();
  HTREEITEM table = TableOf(tree, item);
  WORD level = static_cast<WORD>(TreeItemData(table));
  // Adding the table itself starts the slot afresh with all the columns that can be read,
  // discarding a former selection and its order. If the slot held T with B, A, it holds T with A,
  // B afterwards when the database lists them so.
  if (item == table) {
    if (slot) FormHeapFree(slot);
    slot = MakeSlot(level, TreeItemText(table));
    if (!slot) return;
    // An expanded table already has its columns in the tree, which saves a query. Otherwise they
    // come from the scratch list; if they cannot be read, the slot holds the table name alone.
    if (IsExpanded(tree, table)) {
      for (HTREEITEM c = Next(tree, TRGN_CHILD, table); c; c = Next(tree, TRGN_NEXT, c)) AppendColumn(slot, TreeItemText(c));
    } else if (ReadColumns(dialog, TreeItemText(table))) {
      HWND list = ReadList(dialog);
      for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i)
        AppendColumn(slot, ListText(list, i).c_str());
    }
    return;
  }
  // The first column added also brings its table into the slot; later columns are appended behind
  // it.
  if (!slot) slot = MakeSlot(level, TreeItemText(table));
  if (slot) AppendColumn(slot, TreeItemText(item));
}

void Remove(HWND dialog) {
  HWND tree = Tree(dialog, kChosen);
  HTREEITEM item = Selected(tree);
  void*& slot = CurrentSlot();
  // Removing the root, the table or the last column empties the slot. With T and the single column
  // A the count is 1, so removing A drops T too; with A and B the count is 2 and only the chosen
  // column goes.
  if (Depth(tree, item) < 2 || FormStrListCount(SlotColumns(slot)) < 2) {
    FormHeapFree(slot);
    slot = nullptr;
    return;
  }
  // The shorter list is a separate block, so the old one is freed here. If it cannot be made, the
  // slot is left unchanged.
  if (void* smaller = FormStrListRemove(Heap(), sizeof(WORD), slot, TreeItemText(item))) {
    FormHeapFree(slot);
    slot = smaller;
  }
}

// Changes the slot and the tree in parallel instead of rebuilding the tree with FillChosen, so the
// item survives and can be selected again for a further move. Both must change together, as the
// order in the slot is what the form is generated from.
void Move(HWND dialog, bool up) {
  HWND tree = Tree(dialog, kChosen);
  HTREEITEM item = Selected(tree);
  HTREEITEM sibling = Next(tree, up ? TRGN_PREVIOUS : TRGN_NEXT, item);
  std::string text = TreeItemText(item);
  // The list functions called with a prefix size skip the level word themselves; this one gets the
  // address of the first name, so the word is skipped here.
  FormStrListMoveItem(static_cast<LPSTR>(CurrentSlot()) + sizeof(WORD), text.c_str(), up);
  TreeMove move{item, sibling, static_cast<WORD>(up ? 1 : 0)};
  SendMessage(tree, TRM_MOVEITEM, 0, reinterpret_cast<LPARAM>(&move));
  SendMessage(tree, TRM_SELECTITEM, 0, reinterpret_cast<LPARAM>(item));
}

// Runs after the slot or the step has changed. The buttons come last because they depend on the
// selection in the tree that FillChosen has just rebuilt.
void Refresh(HWND dialog) {
  FillChosen(dialog);
  UpdateOkState(dialog);
  EnableSlotButtons(dialog);
}

// Keeps `step` and `position` in agreement; the buttons are derived from `position`. With four
// tables, forward from step 1 gives step 2 and position 3, and on reaching step 4 position 2; back
// from there gives step 3 and position 4, and at step 1 position 1 again.
void Step(HWND dialog, int command) {
  WizardState* s = g_choose.wizard;
  int tables = g_choose.element ? g_choose.element->count : s->templateIndex;
  switch (command) {
    case kFirst: s->step = 1, s->position = 1; break;
    case kPrevious:
      if (s->step > 1) --s->step;
      s->position = s->step == 1 ? 1 : 4;
      break;
    case kNext:
      if (s->step < tables) ++s->step;
      s->position = s->step == tables ? 2 : 3;
      break;
    case kLast: s->step = static_cast<WORD>(tables), s->position = 2; break;
  }
  FillAvailable(dialog);
  UpdateStepButtons(dialog);
  UpdateOkState(dialog);
  Refresh(dialog);
}

void Expanding(HWND dialog, int id, const TreeExpandInfo* info) {
  HWND tree = Tree(dialog, id);
  HTREEITEM item = info->item;
  int depth = Depth(tree, item);
  TreeInsert bitmaps{item, nullptr, nullptr, 0, {}};
  // This bit marks a collapse. A table loses its column items here, so the next expansion reads
  // them again in tree 70 or takes them from the slot in tree 71.
  if (info->flags & 1) {
    if (depth == 0) return;  // a root keeps its items
    DeleteChildren(tree, item);
    if (depth == 1) {
      FillBitmaps(bitmaps.bitmaps, kTableClosed);
      SendMessage(tree, TRM_SETBITMAPS, 0, reinterpret_cast<LPARAM>(&bitmaps));
    }
    return;
  }
  if (id == kAvailable) {
    if (depth == 0) {
      FillAvailable(dialog);
    } else if (depth == 1) {
      // Columns are read only when the table has no children yet, so a repeated notification does
      // not insert them twice. Each gets its table's item data.
      if (!Next(tree, TRGN_CHILD, item) && ReadColumns(dialog, TreeItemText(item))) {
        HWND list = ReadList(dialog);
        for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i)
          Insert(tree, item, ListText(list, i).c_str(), TreeItemData(item), kColumnClosed);
      }
      FillBitmaps(bitmaps.bitmaps, kTableClosed);
      SendMessage(tree, TRM_SETBITMAPS, 0, reinterpret_cast<LPARAM>(&bitmaps));
    } else {
      // Opening a column puts it into the slot; it stays closed, so it can be opened again.
      SendMessage(tree, TRM_SELECTITEM, 0, reinterpret_cast<LPARAM>(item));
      // Add works on the selected item, hence the selection just before. The command is posted so
      // that it runs after the tree has finished with this notification, and it goes through
      // CanAdd like the button.
      PostMessage(dialog, WM_COMMAND, kAdd, 0);
    }
    return;
  }
  if (!CurrentSlot()) return;
  if (depth == 0) {
    if (!Next(tree, TRGN_CHILD, item)) FillChosen(dialog);
  } else if (depth == 1) {
    // FillChosen inserts the columns before it expands the table; the check for a child keeps them
    // from appearing twice.
    if (!Next(tree, TRGN_CHILD, item))
      for (LPCSTR c = SlotColumns(CurrentSlot()); c && *c; c += std::strlen(c) + 1) Insert(tree, item, c, 0, kColumnClosed);
  } else {
    SendMessage(tree, TRM_SELECTITEM, 0, reinterpret_cast<LPARAM>(item));
    // Must not be done directly: Remove is followed by FillChosen, which deletes the items of the
    // very tree that is still sending this notification.
    PostMessage(dialog, WM_COMMAND, kRemove, 0);
  }
}

void InitTree(HWND dialog, int id, UINT rootText) {
  HWND tree = Tree(dialog, id);
  TreeMetrics metrics{0, 23, 17, 1};
  SendMessage(tree, TRM_SETMETRICS, 0, reinterpret_cast<LPARAM>(&metrics));
  SendMessage(tree, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), 0);
  char text[kTextSize] = "";
  FormLoadString(rootText, text, sizeof text);
  Insert(tree, nullptr, text, 0, kRootClosed);
}

// The step picture's static asks the dialog to draw it: CTLM_OWNERDRAW with its device
// context and no DRAWITEMSTRUCT.
WNDPROC g_pictureBase = nullptr;
// Takes over just WM_PAINT and leaves everything else to the static's own procedure. The drawing
// is sent, not posted, because the device context is valid only until EndPaint.
LRESULT CALLBACK StepPictureProc(HWND picture, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(picture, &ps);
    SendMessage(GetParent(picture), CTLM_OWNERDRAW, reinterpret_cast<WPARAM>(dc), 0);
    EndPaint(picture, &ps);
    return 0;
  }
  return CallWindowProc(g_pictureBase, picture, message, wParam, lParam);
}

// Both ways out of the dialog go through here. The items are deleted before the bitmaps they were
// given, and the unlock balances the lock from WM_INITDIALOG. The slots are left alone, as they
// are the result; the caller frees them after a cancel.
void EndChoose(HWND dialog, int result) {
  DeleteChildren(Tree(dialog, kAvailable), nullptr);
  DeleteChildren(Tree(dialog, kChosen), nullptr);
  DeleteTreeBitmaps();
  if (g_choose.element) GlobalUnlock(g_choose.wizard->templates);
  g_choose.element = nullptr;
  EndDialog(dialog, result);
}

}  // namespace

BOOL CALLBACK DLGCHOOSETABLES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_choose.wizard = reinterpret_cast<WizardState*>(lParam);
      // Stays locked for as long as the dialog runs, since `element` points into the block.
      // Without templates `element` is null, the step text and picture stay empty, and the table
      // count falls back to the template index.
      WizardTemplate* all = LockTemplates(g_choose.wizard);
      g_choose.element = all ? all + g_choose.wizard->templateIndex : nullptr;
      // Must come before InitTree, whose root items already need the bitmaps. Tree 71 starts with
      // its bare root; its items appear with the first Refresh or when the root is opened.
      LoadTreeBitmaps();
      g_pictureBase = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
          GetDlgItem(dialog, kStepPicture), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StepPictureProc)));
      InitTree(dialog, kAvailable, IDS_FORM_WIZARD_AVAILABLE);
      InitTree(dialog, kChosen, IDS_FORM_WIZARD_CHOSEN);
      SendDlgItemMessage(dialog, kStepText, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), 0);
      UpdateStepButtons(dialog);
      UpdateOkState(dialog);
      FillAvailable(dialog);
      EnableSlotButtons(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case TRN_EXPAND:
      Expanding(dialog, static_cast<int>(wParam), reinterpret_cast<const TreeExpandInfo*>(lParam));
      return TRUE;
    case TRN_SELCHANGED:
      EnableSlotButtons(dialog);
      return TRUE;
    case CTLM_OWNERDRAW:
      // A zero lParam identifies the request from StepPictureProc, which passes the device context
      // in wParam. Other owner-draw requests go to the default procedure.
      if (lParam == 0 && wParam && g_choose.element) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r;
        GetClientRect(GetDlgItem(dialog, kStepPicture), &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        FetDrawTwoStateBitmap(dc, g_choose.element->bitmaps[g_choose.wizard->step], 0, 0);
        return TRUE;
      }
      break;
    case WM_SYSCOLORCHANGE:
      DeleteTreeBitmaps();
      LoadTreeBitmaps();
      FillAvailable(dialog);
      FillChosen(dialog);
      SendDlgItemMessage(dialog, kAvailable, message, wParam, lParam);
      SendDlgItemMessage(dialog, kChosen, message, wParam, lParam);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kAdd:
          // The condition is tested again here because the command can also come from opening a
          // column in the tree, where the state of the button plays no part.
          if (CanAdd(dialog)) Add(dialog), Refresh(dialog);
          return TRUE;
        case kRemove:
          if (CanRemove(dialog)) Remove(dialog), Refresh(dialog);
          return TRUE;
        case kUp:
        case kDown:
          if (CanMove(dialog, wParam == kUp)) Move(dialog, wParam == kUp), EnableSlotButtons(dialog);
          return TRUE;
        case kFirst:
        case kPrevious:
        case kNext:
        case kLast:
          if (IsWindowEnabled(GetDlgItem(dialog, static_cast<int>(wParam)))) Step(dialog, static_cast<int>(wParam));
          return TRUE;
        case IDOK:
        case kPlan:
          if (IsWindowEnabled(GetDlgItem(dialog, IDOK)) || IsWindowEnabled(GetDlgItem(dialog, kPlan))) {
            // 2 stands for "&Design" and 1 for "&Plan". FetRunNewFormWizard returns this value,
            // and FetStartNewForm later compares the document's result with 2.
            g_choose.wizard->exit = wParam == IDOK ? 2 : 1;
            EndChoose(dialog, kEndChosen);
          }
          return TRUE;
        case IDCANCEL:
          EndChoose(dialog, kEndCancelled);
          return TRUE;
      }
      break;
    case KDM_HELP:
      KrnShowHelp(lParam, kHelpChooseTables);
      return TRUE;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

// ---- Bitmaps ----

HBITMAP FetMakeTwoStateBitmap(HDC dc, HBITMAP bitmap, COLORREF transparent) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  HBITMAP copy = FormCopyBitmap(bitmap);
  HBITMAP mask = copy ? FormMakeMaskBitmap(dc, copy, transparent, 0, 0, transparent == 0) : nullptr;
  HBITMAP both = mask ? CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight * 2) : nullptr;
  if (both) {
    HDC to = CreateCompatibleDC(dc), from = CreateCompatibleDC(dc);
    HGDIOBJ oldTo = SelectObject(to, both);
    HGDIOBJ oldFrom = SelectObject(from, mask);
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, copy);
    BitBlt(to, 0, bm.bmHeight, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    // A bitmap has to be selected out of its device context before it can be deleted, as happens
    // to the mask and the copy below.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
  }
  if (mask) DeleteObject(mask);
  if (copy) DeleteObject(copy);
  return both;
}

// Expects the layout made by FetMakeTwoStateBitmap. The mask is ANDed onto the target, then the
// picture is XORed in: where the mask is white and the picture black the background stays, and
// where the mask is black the picture replaces it. A null bitmap draws nothing.
void FetDrawTwoStateBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  int half = bm.bmHeight / 2;
  HDC from = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(from, bitmap);
  // For a monochrome bitmap BitBlt turns its bits into these two colours, so they must be pure
  // black and white for AND and XOR to work. The former colours are restored because the device
  // context belongs to the caller.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, bm.bmWidth, half, from, 0, 0, SRCAND);
  BitBlt(dc, x, y, bm.bmWidth, half, from, 0, half, SRCINVERT);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SelectObject(from, old);
  DeleteDC(from);
}

// ---- The wizard ----

void FetFreeWizardState(WizardState* s) {
  if (!s) return;
  FreeTemplates(s);
  for (void*& slot : s->slots) {
    if (slot) FormHeapFree(slot);
    slot = nullptr;
  }
  FormHeapFree(s);
}

int FetRunTemplatesDialog(HWND owner, WizardState* s) { return RunDialog(owner, "TEMPLATES", DLGTEMPLATES, s); }
int FetRunChooseTablesDialog(HWND owner, WizardState* s) {
  return RunDialog(owner, "CHOOSETABLES", DLGCHOOSETABLES, s);
}

// Returns 0 when the wizard was cancelled or failed, 1 for the free form or "&Plan", and 2 for
// "&Design". For the free form no state is attached to the document. After "ChooseTables" was
// confirmed the document owns the state and the four blocks.
int FetRunNewFormWizard(HWND owner, FormDocument* d) {
  auto* s = static_cast<WizardState*>(FormHeapAllocZero(d->heap, sizeof(WizardState)));
  if (!s) return 0;
  if (FetRunTemplatesDialog(owner, s) != 1) {
    FetFreeWizardState(s);
    return 0;
  }
  if (s->templateIndex == 0) {
    FetFreeWizardState(s);
    return 1;
  }
  // The state is allocated zeroed, so the step has to be set to 1 before the dialog runs, or it
  // would work on slot 0. The document is needed as well, for its heap, cursor and user.
  s->position = 1;
  s->step = 1;
  s->document = d;
  int result = FetRunChooseTablesDialog(owner, s);
  s->position = static_cast<WORD>(result < 0 ? 0 : result);
  if (result != kEndChosen) {
    FetFreeWizardState(s);
    return 0;
  }
  int answer = s->exit;
  d->wizardBlocks[0] = FetWizardTableList(owner, s);
  d->wizardBlocks[1] = FetWizardTableLevels(owner, s);
  HGLOBAL links = FetWizardLinkList(owner, s);
  // -1 is distinct from null here: null just means that there is no link block, while -1 turns the
  // answer into 0. It is replaced by null because the blocks are later tested and freed as
  // handles.
  if (links == reinterpret_cast<HGLOBAL>(-1)) {
    answer = 0;
    links = nullptr;
  }
  d->wizardBlocks[2] = links;
  HGLOBAL keys = nullptr;
  DWORD keyed = FetWizardUpdateKeys(owner, s, &keys);
  d->wizardBlocks[3] = keys;
  if (SqleGetConnectionInfo(d->connection, 0) != 0 && !HIWORD(keyed)) d->flagsB |= FORMB_NOEDIT;
  d->flagsB |= FORMB_WIZARDPLAN;
  d->wizard = s;
  return answer;
}

namespace {

// Frees the slots and clears the flag together, so that the document does not claim a wizard plan
// without a state behind it.
void DropWizard(FormDocument* d) {
  FetFreeWizardState(d->wizard);
  d->wizard = nullptr;
  d->flagsB &= ~FORMB_WIZARDPLAN;
}

}  // namespace

void FetStartNewForm(HWND documentWindow, FormDocument* d) {
  HGLOBAL* blocks = d->wizardBlocks;
  // The table list and the levels are both required; links and update keys are optional and are
  // sent only when present.
  bool planned = (d->flagsB & FORMB_WIZARDPLAN) && d->form && blocks[0] && blocks[1];
  if (planned) {
    FomSendMessage(d->form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(blocks[0]), 0);
    // The catalog is built from the same list that the form has just received, so that both
    // describe the same tables. The block is locked only for this call.
    SqleBuildCatalog(d->form, &d->catalog, documentWindow, static_cast<LPCSTR>(GlobalLock(blocks[0])), d->connection);
    GlobalUnlock(blocks[0]);
    FomSendMessage(d->form, FOMM_FORM_SETTABLELEVELS, reinterpret_cast<LPARAM>(blocks[1]), 0);
    if (blocks[2]) FomSendMessage(d->form, FOMM_FORM_SETLINKS, reinterpret_cast<LPARAM>(blocks[2]), 0);
    if (blocks[3]) FomSendMessage(d->form, FOMM_FORM_SETUPDATEKEYS, reinterpret_cast<LPARAM>(blocks[3]), 0);
    d->flagsA |= FORMA_MODIFIED;
  }
  // The handles still belong to the document after the messages, so the receiver must not keep
  // them. GlobalFree returns null on success, which also clears the entry.
  for (HGLOBAL& block : d->wizardBlocks)
    if (block) block = GlobalFree(block);
  if (!planned) {
    // The free template, no wizard, or blocks that could not be made: an empty plan.
    if (d->wizard) DropWizard(d);
    FrtSetPlanMode(documentWindow, TRUE, 0);
    return;
  }
  if (d->wizardResult == 2) {
    FetGenerateWizardForm(documentWindow, d);
    return;
  }
  // The slots stay with the document: leaving plan mode generates the form from them.
  FrtSetPlanMode(documentWindow, TRUE, 0);
}

// Slot 1, the master or only table, supplies the form's fields; each further slot becomes a table
// window. `next` is handed from call to call so that each can use and update the position. Without
// a state, a form or a first slot it returns FALSE without a message.
BOOL FetGenerateWizardForm(HWND documentWindow, FormDocument* d) {
  WizardState* s = d->wizard;
  bool made = false;
  if (s && d->form && s->slots[1]) {
    RECT next{};
    made = FrtGenerateFields(documentWindow, d, s->slots[1], &next);
    // Uses the template index as the number of tables: index 3 visits slots 2 and 3. A failure in
    // one of the table windows does not change the result, which depends on the fields alone.
    for (int i = 2; made && i <= s->templateIndex && i < WIZARD_SLOTS; ++i)
      if (s->slots[i]) FrtGenerateTableWindow(documentWindow, d, s->slots[i], &next);
    if (!made)
      FormMessage(documentWindow, IDS_FORM_WIZARD_NOTGENERATED, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONEXCLAMATION,
                  WizardSlotTable(s->slots[1]));
  }
  // Done on failure too, so generation is attempted once per wizard run. It has to follow the
  // message above, which still reads the table name from slot 1.
  DropWizard(d);
  if (!made) return FALSE;
  d->flagsA |= FORMA_MODIFIED;
  FetShowFormWindow(documentWindow, d);
  FrtSelectAfterDelete(d->form);
  return TRUE;
}
