// Data entry's side of the menus and the Edit commands: which table's row cache edits a
// long value now (the long-value menu items and commands go to it), the long-value pane's
// notifications passed on to the current table window's cache, the run menu's rules and
// states, and the Edit commands acting in the focused field's edit or on a table window's
// rows through its row cache.
#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"

namespace {
// The row-cache command that takes a long-value pane's notification.
constexpr WORD kCacheLongNotify = 10;
// The cache test: a long value can be edited now.
constexpr WORD kCacheCanEditLong = 7;
}  // namespace

WORD FetFindLongEditTable(HWND, FormDocument* document) {
  if (!document || !document->form) return 0;
  // Table windows are the form's windowed children that have children; not deeper.
  for (FormObject* c = document->form->firstChild; c; c = c->nextSibling) {
    if (!c->window || !c->firstChild) continue;
    auto* statement = static_cast<SqleStatement*>(c->statement);
    auto cache = static_cast<WORD>(SqleGetInfo(statement, 0));
    if (cache && CacheCanDoCommand(cache, kCacheCanEditLong)) return cache;
  }
  return 0;
}

BOOL FetIsLongValueCommand(WORD command) {
  for (WORD c : {TBLCMD_UNDO, TBLCMD_CUT, TBLCMD_COPY, TBLCMD_PASTE, TBLCMD_CLEAR, TBLCMD_SELECTALL, TBLCMD_COPYTOFILE,
                 TBLCMD_INSERTFROMFILE})
    if (command == c) return TRUE;
  return FALSE;
}

void FetForwardTableNotify(HWND, FormDocument* document, WPARAM controlId, LPARAM windowAndCode) {
  if (!document || !document->currentObject) return;
  WORD windowWord = LOWORD(windowAndCode);
  HWND window = WordToHandle<HWND>(windowWord);
  if (!window) return;
  auto cache = static_cast<WORD>(SqleGetInfo(SqleGetTableQuery(document->currentObject), 0));
  if (!cache || reinterpret_cast<HWND>(CacheGetInfo(cache, 6)) != window) return;
  WORD out = 0;
  CacheDoCommand(cache, kCacheLongNotify, &out, static_cast<WORD>(controlId), HIWORD(windowAndCode), windowWord);
}

// ---- Run-mode menu rules ----

namespace {

enum : WORD {
  kUndo = 4609,
  kCut = 4625,
  kCopy = 4641,
  kPaste = 4657,
  kDelete = 4673,
  kPictureCommand = 4770,
  kLinkTables = 4789,
  kFirstRow = 7232,
  kPreviousRow = 7234,
  kNextRow = 7236,
  kLastRow = 7238,
  kSwitchRows = 7230,
  kRibbon = 7180,
  kEdit = 7186,
  kBrowse = 7188,
  kEnterQuery = 7216,
  kExecuteQuery = 7218,
};
constexpr WORD kTableWindowType = 3, kColumnType = 13, kPictureType = 18;
constexpr WORD kCacheCut = 1, kCacheCopy = 2, kCacheClear = 3, kCachePaste = 4, kCacheLongMenu = 8;
constexpr WORD kCacheCurrentCell = 7, kCacheRowsInTable = 3;
constexpr WORD kRibbonEnterButton = 102, kRibbonExecuteButton = 103, kRowIndicator = 90;
constexpr WORD kRibbonAfterPaste = 17, kRibbonAfterClear = 19;

bool Browse(const FormDocument* d) { return d->flagsA & FORMA_BROWSE; }

bool IsTableObject(const FormObject* o) { return o && (o->type == kTableWindowType || o->type == kColumnType); }

// The row cache of the current object's table window when the form holds its own
// statement and the object lies in a table window with another one; 0 otherwise.
WORD TableCache(const FormDocument* d) {
  if (!d->form || !d->currentObject) return 0;
  FormObject* holder = nullptr;
  SqleStatement* form = SqleGetObjectQuery(d->form, &holder);
  SqleStatement* table = SqleGetTableQuery(d->currentObject);
  if (!form || holder != d->form || !table || table == form) return 0;
  return static_cast<WORD>(SqleGetInfo(table, 0));
}

// A cell of the table's cache is being edited: the edit commands go to the edit.
bool CellEdited(WORD cache) { return cache && HIWORD(static_cast<DWORD>(CacheGetInfo(cache, kCacheCurrentCell))) != 0; }

WORD SourceCache(const FormDocument* d) {
  WORD cache = 0;
  return d->currentObject && SqleGetSourceQuery(d->currentObject, &cache) ? cache : 0;
}

// The form's statement: whether the first fetch found a row, the current row, the end.
struct RowState {
  bool rows = false, atEnd = false;
  LONG row = 0;
};
RowState FormRows(const FormDocument* d) {
  RowState s;
  SqleStatement* statement = d->form ? SqleGetObjectQuery(d->form, nullptr) : nullptr;
  if (!statement) return s;
  s.rows = SqleGetInfo(statement, 5) != 0;
  s.row = static_cast<LONG>(SqleSend(statement, SQLEM_GETROW, 0, 0));
  s.atEnd = SqleSend(statement, SQLEM_ISLASTROW, s.row, 0) != 0;
  return s;
}

bool TextOnClipboard() { return IsClipboardFormatAvailable(CF_TEXT); }

}  // namespace

BOOL FetRunCanCopy(HWND, FormDocument* d) {
  if (!d || !d->currentObject) return FALSE;
  WORD cache = TableCache(d);
  // Rows copied from a table are rendered on request by the document, which does not
  // render them yet: a row copy waits for that.
  if (cache && !CellEdited(cache)) return FALSE;
  return JFEDEDITCANDOCOMMAND(JFED_EDIT_COPY);
}

BOOL FetRunCanCut(HWND, FormDocument* d) {
  if (!d || !d->currentObject) return FALSE;
  return JFEDEDITCANDOCOMMAND(JFED_EDIT_CUT);
}

BOOL FetRunCanPaste(HWND, FormDocument* d) {
  if (!d || !d->currentObject || !TextOnClipboard()) return FALSE;
  WORD cache = TableCache(d);
  if (cache && !CellEdited(cache)) return CacheCanDoCommand(cache, kCachePaste);
  return JFEDEDITCANDOCOMMAND(JFED_EDIT_PASTE);
}

BOOL FetRunCanClear(HWND, FormDocument* d) {
  FormObject* o = d ? d->currentObject : nullptr;
  if (!o || (Browse(d) && !(d->flagsA & FORMA_QBE)) || (o->flags & FOMF_READONLY)) return FALSE;
  if (IsTableObject(o)) {
    if (JFEDEDITCANDOCOMMAND(JFED_EDIT_CLEAR)) return TRUE;
    SqleStatement* statement = SqleGetTableQuery(o);
    auto cache = static_cast<WORD>(SqleGetInfo(statement, 0));
    bool rowsInTable = cache && CacheGetInfo(cache, kCacheRowsInTable);
    bool writable = statement && (SqleSend(statement, SQLEM_GETACCESS, 0, 0) & 0x7F);
    return cache && (rowsInTable || writable) && CacheCanDoCommand(cache, kCacheClear);
  }
  HWND focus = GetFocus();
  if (focus && JFEDISEDITWINDOW(focus))
    return JFEDEDITCANDOCOMMAND(JFED_EDIT_CLEAR) || GetWindowTextLength(focus) > 0;
  return o->type == kPictureType && FomHasProp(o, FOMP_DEPENDENTS);
}

namespace {

// The Undo item says whether an edit can be taken back, in the state it is given.
void SetUndoItem(HMENU menu, bool canUndo, bool enabled) {
  if (GetMenuState(menu, kUndo, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
  char text[80] = "";
  FormLoadString(canUndo ? IDS_FET_UNDOEDIT : IDS_FET_CANNOTUNDO, text, sizeof text);
  ModifyMenu(menu, kUndo, MF_BYCOMMAND | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), kUndo, text);
}

}  // namespace

BOOL FetRunCanUndo(FormDocument* d, HMENU menu) {
  BOOL can = d && d->currentObject && JFEDEDITCANDOCOMMAND(JFED_EDIT_UNDO);
  // The item keeps the state the window's rules give it.
  if (menu) SetUndoItem(menu, can, d && FormCommandHandled(kUndo, d));
  return can;
}

int FetRunMenuRule(WORD id, const FormDocument* cd) {
  auto* d = const_cast<FormDocument*>(cd);
  // While a table window edits a long value, its pane takes the Edit commands and sets
  // their items itself.
  if (FetIsLongValueCommand(id) && FetFindLongEditTable(d->documentWindow, d)) return 1;
  switch (id) {
    case kLinkTables:
    case kPictureCommand: return 0;
    case kCopy: return FetRunCanCopy(d->documentWindow, d) ? 1 : 0;
    case kCut: return FetRunCanCut(d->documentWindow, d) ? 1 : 0;
    case kPaste: return FetRunCanPaste(d->documentWindow, d) ? 1 : 0;
    case kDelete: return FetRunCanClear(d->documentWindow, d) ? 1 : 0;
    case kUndo: return FetRunCanUndo(d, nullptr) ? 1 : 0;
    case kSwitchRows: return d->form && FrtQueryHasRows(d->form);
    case kEdit:
    case kBrowse: return (d->flagsA & FORMA_QBE) || (id == kEdit && (d->flagsB & FORMB_NOEDIT)) ? 0 : -1;
    default: break;
  }
  if (id >= kFirstRow && id <= kLastRow) {
    if ((d->flagsA & FORMA_DETAILROW) && d->form && FrtHasSeveralTables(d->form)) return 0;
    RowState s = FormRows(d);
    if (id == kFirstRow) return s.rows && s.row != 0;
    if (id == kPreviousRow) return s.rows && s.row > 0;
    return s.rows && !s.atEnd;
  }
  return -1;
}

void FetUpdateRunMenu(HWND documentWindow, HMENU menu, FormDocument* d) {
  if (!menu || !d) return;
  FetUpdateMenuItems(menu, d);
  if (WORD cache = FetFindLongEditTable(documentWindow, d)) {
    // The long-value pane sets the Edit items; the Undo item's text follows its state.
    WORD out = 0;
    CacheDoCommand(cache, kCacheLongMenu, &out, HandleToWord(menu), 0, 0);
    UINT undo = GetMenuState(menu, kUndo, MF_BYCOMMAND);
    bool paneCanUndo = undo != static_cast<UINT>(-1) && !(undo & MF_GRAYED);
    SetUndoItem(menu, paneCanUndo, paneCanUndo);
  } else {
    FetRunCanUndo(d, menu);
  }
  EnableMenuItem(menu, IDM_KRN_SAVE,
                 MF_BYCOMMAND | ((d->flagsA & FORMA_MODIFIED) && !formModule.runOnly ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, IDM_KRN_SAVEAS, MF_BYCOMMAND | (formModule.runOnly ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu, IDM_KRN_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  auto check = [menu](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  check(kRibbon, d->flagsA & FORMA_RUNRIBBON);
  check(kBrowse, Browse(d));
  check(kEdit, !Browse(d));
  auto down = [d](WORD button) {
    HWND b = d->runRibbon ? GetDlgItem(d->runRibbon, button) : nullptr;
    return b && SendMessage(b, BM_GETCHECK, 0, 0) != 0;
  };
  check(kEnterQuery, down(kRibbonEnterButton));
  check(kExecuteQuery, down(kRibbonExecuteButton));
  FetSetObjectVerbs(documentWindow, menu, d);
}

// ---- Run-mode Edit commands ----

void FetRunCopy(HWND documentWindow, FormDocument* d) {
  if (!d || !d->currentObject) return;
  WORD cache = TableCache(d);
  if (cache && !CellEdited(cache)) {
    WORD out = 0;
    auto block = WordToHandle<HGLOBAL>(static_cast<WORD>(CacheDoCommand(cache, kCacheCopy, &out, 0, 0, 0)));
    if (!block) {
      FormMessage(documentWindow, IDS_FET_NOTRANSFER, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
      return;
    }
    if (d->renderCache && d->renderCache != block) GlobalFree(d->renderCache);
    d->renderCache = block;
    return;
  }
  JFEDEDITDOCOMMAND(JFED_EDIT_COPY);
}

void FetRunPaste(HWND, FormDocument* d) {
  if (!d || !d->currentObject) return;
  WORD cache = TableCache(d);
  if (cache && !CellEdited(cache)) {
    WORD changed = 0;
    CacheDoCommand(cache, kCachePaste, &changed, 0, 0, 0);
    FrtUpdateRunRibbon(d, kRibbonAfterPaste);
    return;
  }
  JFEDEDITDOCOMMAND(JFED_EDIT_PASTE);
  if (cache) return;
  FormObject* holder = nullptr;
  if (SqleGetObjectQuery(d->form, &holder) && holder)
    FomSendMessage(holder, FOMM_COLUMNCHANGED, reinterpret_cast<LPARAM>(d->currentObject), 0);
}

void FetRunCut(HWND documentWindow, FormDocument* d) {
  if (JFEDEDITDOCOMMAND(JFED_EDIT_CUT) || !d || !IsTableObject(d->currentObject)) return;
  WORD cache = SourceCache(d);
  if (!cache) return;
  WORD out = 0;
  auto block = WordToHandle<HGLOBAL>(static_cast<WORD>(CacheDoCommand(cache, kCacheCut, &out, 0, 0, 0)));
  if (!block) {
    FormMessage(documentWindow, IDS_FET_NOTRANSFER, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    return;
  }
  if (d->renderCache && d->renderCache != block) GlobalFree(d->renderCache);
  d->renderCache = block;
  FrtUpdateRunRibbon(d, kRibbonAfterPaste);
}

void FetRunClear(HWND, FormDocument* d) {
  bool did;
  HWND focus = GetFocus();
  if (focus && JFEDISEDITWINDOW(focus)) {
    int length = GetWindowTextLength(focus);
    did = false;
    if (length > 0) {
      auto selection = static_cast<DWORD>(SendMessage(focus, EM_GETSEL, 0, 0));
      int start = LOWORD(selection), end = HIWORD(selection);
      // A caret deletes the character behind it, or at the end the one before it; a
      // selection is deleted as it stands.
      if (start == end) {
        if (start < length)
          SendMessage(focus, EM_SETSEL, 0, MAKELONG(start, start + 1));
        else
          SendMessage(focus, EM_SETSEL, 0, MAKELONG(length - 1, length));
      }
      did = JFEDEDITDOCOMMAND(JFED_EDIT_CLEAR);
    }
  } else {
    did = JFEDEDITDOCOMMAND(JFED_EDIT_CLEAR);
  }
  if (!d) return;
  FormObject* o = d->currentObject;
  if (!(d->flagsA & FORMA_DESIGN) && o && o->type == kPictureType && FomHasProp(o, FOMP_BINDING)) {
    auto* empty = static_cast<LPSTR>(JMEMALLOC(1));
    if (empty) {
      empty[0] = 0;
      if (o->window) JFEDSETWINDOWMODIFIEDFLAG(o->window, TRUE, 0);
      FrtCommitFieldText(o, empty);
      JMEMFREE(empty);
    }
    FomSendMessage(o, FOMM_CLEARVALUE, 0, 0);
    if (o->window) {
      JFEDSETWINDOWMODIFIEDFLAG(o->window, TRUE, 0);
      InvalidateRect(o->window, nullptr, TRUE);
    }
    FrtUpdateRunRibbon(d, kRibbonAfterClear);
    if (HWND indicator = d->runRibbon ? GetDlgItem(d->runRibbon, kRowIndicator) : nullptr)
      InvalidateRect(indicator, nullptr, TRUE);
  }
  if (!did && IsTableObject(o)) {
    if (WORD cache = SourceCache(d)) {
      WORD changed = 0;
      CacheDoCommand(cache, kCacheClear, &changed, 0, 0, 0);
    }
  }
}

void FetRunUndo(HWND, FormDocument*) { JFEDEDITDOCOMMAND(JFED_EDIT_UNDO); }
