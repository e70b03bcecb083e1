// Object-tree routines of the run time: the form, root and document of an object, the
// binding of objects and windows, marking and what the marked objects allow, deleting the
// object behind a window and choosing what is marked next, merging a font summary into an
// object's records, names, columns and tables not yet shown, the tab-order dialog and the
// steps of the tab-order and plan walks.
//
// A window of the form editor keeps its object's identity in its long 0 (a window long
// holds 32 bits, never a pointer); FetGetWindowObject maps it back.
//
// The marked-object walks go through the windowed children in order and search a child
// with windowed children right after testing it.
//
// The tab-order dialog is one for the module: Closed <-> Open. FrtShowTabOrder opens it
// (or closes it when open); the designer's tab-order hook forgets it when it closes.
// Invariant: dialog != 0 exactly while it is Open, and then `window` is the form window
// it orders.
#include <cstring>

#include "common/str_block.h"

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

constexpr WORD kToolCommandBase = 7388;
constexpr int kPaletteToolBox = 150;
constexpr UINT kPaletteGetTool = 1027, kPaletteSetTool = 1031;
constexpr LPARAM kPointerTool = 0x10001;
constexpr WORD kTabOrderMode = 2;
constexpr UINT kTabOrderCaption = 364;
constexpr int kTableColumnWord = 4;

FrtTabOrderState tabOrder;

bool Marked(const FormObject* o) { return (o->flags & FOMF_MARKED) != 0; }

// Each marked windowed object below `parent`, in walk order, until `step` answers false;
// false when it did.
template <class Step>
bool EachMarked(FormObject* parent, Step& step) {
  for (FormObject* c = FomFirstChild(parent, 1); c; c = FomNextSibling(c, 1)) {
    if (Marked(c) && !step(c)) return false;
    if (FomFirstChild(c, 1) && !EachMarked(c, step)) return false;
  }
  return true;
}

bool Within(const FormObject* o, const FormObject* ancestor) {
  for (; o; o = o->parent)
    if (o == ancestor) return true;
  return false;
}

// The table and column of an object's binding; false without one.
bool BindingOf(FormObject* o, char* table, char* column) {
  char binding[FOM_COLUMNREFSIZE] = {};
  if (FomGetProp(o, FOMP_BINDING, binding, sizeof binding - 1) <= 0 || !binding[0]) return false;
  lstrcpyn(table, binding, FOM_COLUMNREFSIZE);
  lstrcpyn(column, binding + std::strlen(binding) + 1, FOM_COLUMNREFSIZE);
  return true;
}

HMENU FrameMenuOf(const FormDocument* d) {
  HWND client = d && d->documentWindow ? GetParent(d->documentWindow) : nullptr;
  HWND frame = client ? GetParent(client) : nullptr;
  return frame ? GetMenu(frame) : nullptr;
}

// Types a marked child below `parent` fixes, into `type` (-1: none yet); false at the
// first that differs. A type fixed inside a child stays there; `any` notes a marked one.
bool SameType(FormObject* parent, int type, bool& any) {
  for (FormObject* c = FomFirstChild(parent, 1); c; c = FomNextSibling(c, 1)) {
    if (Marked(c)) {
      any = true;
      if (type < 0)
        type = c->type;
      else if (c->type != type)
        return false;
    }
    if (FomFirstChild(c, 1) && !SameType(c, type, any)) return false;
  }
  return true;
}

}  // namespace

FormObject* FetGetWindowObject(HWND window) {
  if (!window) return nullptr;
  return FomObjectOfIdentity(static_cast<DWORD>(JFEDGETOURWINDOWLONG(window, 0)));
}

void FetSetWindowObject(HWND window, FormObject* object) {
  if (window) JFEDSETOURWINDOWLONG(window, 0, object ? static_cast<LONG>(object->identity) : 0);
}

void FetSetObjectWindow(FormObject* object, HWND window) {
  if (object) object->window = window;
}

BOOL FrtIsFormObject(const FormObject* object) {
  if (!object || !object->classProc) return FALSE;
  int form = FomFindClass("Form");
  return form >= 0 && object->classIndex == form;
}

BOOL FrtIsTopLevel(const FormObject* object) { return object && !object->parent; }

FormObject* FrtFindFormObject(FormObject* object) {
  while (object && !FrtIsFormObject(object)) object = object->parent;
  return object;
}

FormObject* FrtGetRootObject(FormObject* object) {
  while (object && object->parent) object = object->parent;
  return object;
}

FormDocument* FrtGetObjectDocument(FormObject* object) {
  FormObject* form = FrtFindFormObject(object);
  if (!form) return nullptr;
  // A form not shown yet (or no longer) knows its document itself.
  if (!form->window || !IsWindow(form->window))
    return reinterpret_cast<FormDocument*>(FomSendMessage(form, FOMM_GETDOCUMENT, 0, 0));
  HWND documentWindow = GetParent(form->window);
  if (!documentWindow || !IsWindow(documentWindow)) return nullptr;
  if (WORD local = GetWindowWord(documentWindow, FORMDOC_WINDOWWORD)) {
    HLOCAL handle = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(local));
    auto* document = static_cast<FormDocument*>(LocalLock(handle));
    if (document) {
      LocalUnlock(handle);
      return document;
    }
  }
  // A form window whose parent is no document window (a test host, a dialog's sample).
  return reinterpret_cast<FormDocument*>(FomSendMessage(form, FOMM_GETDOCUMENT, 0, 0));
}

FormObject* FrtFindObjectByWindow(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  return object && object->window == window ? object : nullptr;
}

void FrtDeleteObjectWindow(HWND window, WORD selectAnother) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return;
  FormDocument* d = FrtGetObjectDocument(object);
  FormObject* parent = object->parent;
  bool current = d && d->currentObject && Within(d->currentObject, object);
  if (d) FormDeleteExpressionItem(object, d);
  FetSetWindowObject(window, nullptr);
  object->window = nullptr;
  if (window && IsWindow(window)) {
    // A column's window belongs to the table control; the table learns it is orphaned.
    if (JFEDWINDOWTYPE(window) == JFED_KIND_COLUMN)
      JFEDSETOURWINDOWWORD(GetParent(window), kTableColumnWord, 1);
    else
      DestroyWindow(window);
  }
  // The current object never outlives its object, whether another is selected or not.
  if (current && d->documentWindow) SendMessage(d->documentWindow, FOMM_CHILDNOTIFY, FOMCN_NOCURRENT, 0);
  if (current) d->currentObject = nullptr;
  FomDestroyObject(object);
  if (d) d->flagsA |= FORMA_MODIFIED;
  if (selectAnother && current && parent) FrtSelectAfterDelete(parent);
}

LRESULT CALLBACK FrtDeleteWindowCallback(HWND window, LPARAM) {
  FrtDeleteObjectWindow(window, 0);
  return 1;
}

void FrtSelectAfterDelete(FormObject* parent) {
  if (!parent) return;
  FormDocument* d = FrtGetObjectDocument(parent);
  FormObject* next = FrtFindFirstMarked(parent);
  if (!next) next = FomFirstChild(parent, 1);
  if (!next && parent->parent) {
    next = FomFirstChild(parent->parent, 1);
    if (d && next == d->form) next = nullptr;
  }
  if (next) {
    FrtMarkObject(next->window, next, 1);
    return;
  }
  if (d && d->documentWindow) {
    SendMessage(d->documentWindow, FOMM_CHILDNOTIFY, FOMCN_RIBBONFONT, reinterpret_cast<LPARAM>(parent));
    SendMessage(d->documentWindow, FOMM_CHILDNOTIFY, FOMCN_NOCURRENT, 0);
  }
}

LRESULT FrtMarkObject(HWND window, FormObject* object, WORD mark) {
  if (!object) return 0;
  if (!window) window = object->window;
  bool on = mark != 0;
  if (on != Marked(object)) {
    FomSetFlags(object, FOMF_MARKED, on);
    if (window) JFEDMARKWINDOW(window, on);
  }
  if (!on) return FomSendMessage(object, FOMM_DESELECTED, 0, 0);
  FormObject* form = FrtFindFormObject(object);
  LRESULT marked = FomEnumObjects(form ? form : object, nullptr, TRUE, nullptr, 0, 0,
                                  FOME_WINDOWED | FOME_COUNT | FOME_MARKED);
  LRESULT answer = FomSendMessage(object, FOMM_SELECTED, marked == 1 ? 1 : 0, 0);
  FormDocument* d = marked == 1 ? FrtGetObjectDocument(object) : nullptr;
  if (!d) return answer;
  // The only marked object's kind becomes the checked tool, in the menu and the palette.
  if (WORD kind = window ? JFEDWINDOWTYPE(window) : 0)
    FetSetToolMenuCheck(d, FrameMenuOf(d), static_cast<WORD>(kToolCommandBase + kind));
  if (mark < 2 && d->toolPalette && IsWindow(d->toolPalette)) {
    HWND box = GetDlgItem(d->toolPalette, kPaletteToolBox);
    if (box && SendMessage(box, kPaletteGetTool, 0, 0) != 2) SendMessage(box, kPaletteSetTool, 0, kPointerTool);
  }
  return answer;
}

FormObject* FrtFindFirstMarked(FormObject* object) {
  return reinterpret_cast<FormObject*>(FomEnumObjects(
      object, nullptr, TRUE, [](FormObject* o, LPARAM, LPARAM) -> LRESULT { return reinterpret_cast<LRESULT>(o); }, 0,
      0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED | FOME_STOPONNONZERO));
}

BOOL FrtSameTypeMarked(FormObject* form, WORD type) {
  bool any = false;
  // Nothing marked: no type to share.
  return form && SameType(form, type ? type : -1, any) && any;
}

BOOL FrtMarkedAllow(FormObject* object, WORD, DWORD mask) {
  auto allows = [mask](FormObject* o) {
    return (static_cast<DWORD>(FomSendMessage(o, FOMM_GETATTRIBCAPS, 0, 0)) & mask) != 0;
  };
  return object && EachMarked(object, allows);
}

BOOL FrtHasBoundChildren(FormObject* object) {
  int bound = 0;
  auto hasBinding = [&bound](FormObject* o) {
    if (!FomHasProp(o, FOMP_BINDING)) return false;
    ++bound;
    return true;
  };
  return object && EachMarked(object, hasBinding) && bound > 0;
}

BOOL FrtAnyColumnFlag(FormObject* object, WORD mask) {
  FormDocument* d = FrtGetObjectDocument(object);
  if (!d || !d->catalog) return FALSE;
  auto noFlag = [d, mask](FormObject* o) {
    char table[FOM_COLUMNREFSIZE], column[FOM_COLUMNREFSIZE];
    if (!BindingOf(o, table, column)) return true;
    return (SqleGetColumnInfo(d->catalog, table, column, SQLE_COLINFO_FLAGS) & mask) == 0;
  };
  return !EachMarked(object, noFlag);
}

BOOL FrtMergeDisplayFont(const FomFontSummary* summary, FomFontRecord* font) {
  if (!summary || !font) return FALSE;
  bool keepMixed = summary->state != 0;
  if (!keepMixed || summary->pointSize) font->pointSize = summary->pointSize;
  if (!keepMixed || summary->faceName[0]) lstrcpyn(font->faceName, summary->faceName, sizeof font->faceName);
  const BYTE values[4] = {summary->bold, summary->italic, summary->underline, summary->strikeout};
  const BYTE bits[4] = {JFED_FONT_BOLD, JFED_FONT_ITALIC, JFED_FONT_UNDERLINE, JFED_FONT_STRIKEOUT};
  for (int i = 0; i < 4; ++i) {
    if (values[i] == 2) continue;
    font->style = values[i] ? (font->style | bits[i]) : (font->style & ~bits[i]);
  }
  return TRUE;
}

BOOL FrtMergeDisplayColor(const FomFontSummary* summary, FomColors* colors) {
  if (!summary || !colors) return FALSE;
  // A mixed summary leaves an unchanged colour (-1) alone; a whole one is taken as it is.
  if (summary->state == 0 || summary->textColor != -1) colors->text = static_cast<COLORREF>(summary->textColor);
  return TRUE;
}

HGLOBAL FrtCollectObjectNames(FormObject* form, WORD mask) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
  if (!block || !form) return block;
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM names, LPARAM) -> LRESULT {
        auto* out = reinterpret_cast<HGLOBAL*>(names);
        if ((o->flags & FOMF_NOSAVE) || FomFirstChild(o, 1)) return 1;
        char name[FOM_NAMESIZE] = "";
        if (FomGetProp(o, FOMP_NAME, name, sizeof name) <= 0 || !name[0]) return 1;
        *out = QryStrBlockAppend(*out, name);
        return *out ? 1 : 0;
      },
      reinterpret_cast<LPARAM>(&block), 0, static_cast<WORD>(mask | FOME_STOPONZERO));
  return block;
}

int FrtFindUnusedColumn(HWND list, FormObject* table, LPCSTR tableName, BOOL skipFirst, BOOL combo) {
  if (!list || !table || !tableName) return -1;
  int count = static_cast<int>(SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = skipFirst ? 1 : 0; i < count; ++i) {
    char item[FOM_COLUMNREFSIZE] = "";
    if (SendMessage(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof item)) continue;
    SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    char ref[2 * FOM_COLUMNREFSIZE];
    FrtMakeColumnRef(ref, tableName, item);
    if (!FrtFindColumnObject(table, ref, ref + std::strlen(ref) + 1)) return i;
  }
  return -1;
}

LPCSTR FrtFindUnusedTable(FormObject* form) {
  auto* tables = form ? reinterpret_cast<LPCSTR>(FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0)) : nullptr;
  if (!tables) return nullptr;
  for (LPCSTR name = tables; *name; name += std::strlen(name) + 1) {
    auto shows = [](FormObject* o, LPARAM wanted, LPARAM) -> LRESULT {
      char table[FOM_COLUMNREFSIZE] = "";
      return FomGetProp(o, FOMP_TABLE, table, sizeof table - 1) > 0 &&
             lstrcmpi(table, reinterpret_cast<LPCSTR>(wanted)) == 0;
    };
    if (!shows(form, reinterpret_cast<LPARAM>(name), 0) &&
        !FomEnumObjects(form, nullptr, TRUE, shows, reinterpret_cast<LPARAM>(name), 0,
                        FOME_HASCHILDREN | FOME_STOPONNONZERO))
      return name;
  }
  return nullptr;
}

BOOL FrtIsCurrentColumn(LPCSTR column, WORD windowKind, const FormDocument* d, BOOL noneCounts) {
  if (!column || !column[0] || !d || !(d->flagsA & FORMA_COLUMNCHOICE)) return FALSE;
  char none[40] = "";
  FormLoadString(IDS_FRT_NONE, none, sizeof none);
  if (noneCounts && lstrcmpi(column, none) == 0) return FALSE;
  FormObject* current = d->currentObject;
  if (!current || windowKind != JFED_KIND_OPTION) return FALSE;
  int index = current->classProc ? current->classIndex : -1;
  const FomClassInfo* cls = index >= 0 ? FomClassAt(index) : nullptr;
  if (!cls || !(cls->record.classFlags & FOMCF_RADIO)) return FALSE;
  char table[FOM_COLUMNREFSIZE], bound[FOM_COLUMNREFSIZE];
  return BindingOf(current, table, bound) && lstrcmpi(bound, column) == 0;
}

// ---- The tab-order dialog ----

FrtTabOrderState* FrtTabOrder() { return &tabOrder; }

BOOL FrtIsTabOrderOpen() { return tabOrder.dialog && IsWindow(tabOrder.dialog); }

void FrtShowTabOrder(HWND formWindow, FormDocument* d) {
  if (FrtIsTabOrderOpen()) {
    SendMessage(tabOrder.dialog, WM_CLOSE, 0, 0);
    return;
  }
  if (!formWindow || !d) return;
  HWND active = GetActiveWindow();
  HWND owner = active && JFEDISFEDWINDOW(active) ? active : d->documentWindow;
  HWND dialog = JFEDCREATETABORDERDLG(owner, formWindow, 0, 0);
  if (!dialog) return;
  tabOrder.dialog = dialog;
  tabOrder.window = formWindow;
  char caption[80] = "";
  if (FormLoadString(kTabOrderCaption, caption, sizeof caption) && caption[0]) SetWindowText(dialog, caption);
  if (tabOrder.placeSaved)
    SetWindowPos(dialog, nullptr, tabOrder.place.left, tabOrder.place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (d->toolPalette && IsWindow(d->toolPalette)) {
    bool shown = (d->flagsA & FORMA_PALETTE) != 0;
    FetHideToolPalette(d->documentWindow, d);
    if (shown) d->flagsA |= FORMA_PALETTE;  // to be shown again when the dialog closes
    tabOrder.paletteHidden = TRUE;
  }
  JFEDSETGLOBALFLAGS(kTabOrderMode, TRUE);
}

void FrtCloseTabOrder(HWND) {
  if (!FrtIsTabOrderOpen()) return;
  // Hidden first so that closing it paints nothing of it over the switching form.
  SetWindowLong(tabOrder.dialog, GWL_STYLE, GetWindowLong(tabOrder.dialog, GWL_STYLE) & ~WS_VISIBLE);
  SendMessage(tabOrder.dialog, WM_CLOSE, 0, 0);
  if (tabOrder.dialog && !IsWindow(tabOrder.dialog)) tabOrder.dialog = nullptr;
}

void FrtCloseTabOrderFor(HWND window) {
  if (FrtIsTabOrderOpen() && window && (tabOrder.window == window || GetParent(tabOrder.window) == window))
    FrtCloseTabOrder(window);
}

// ---- Steps of the tab-order and plan walks ----

LRESULT CALLBACK FrtCountTabStopStep(FormObject* o, LPARAM count, LPARAM) {
  if (FomSendMessage(o, FOMM_CANHAVELABEL, 0, 0) && count) ++*reinterpret_cast<LONG*>(count);
  return 1;
}

LRESULT CALLBACK FrtCollectTabStopStep(FormObject* o, LPARAM record, LPARAM) {
  auto* r = reinterpret_cast<FrtTabStopRecord*>(record);
  if (!r || !FomSendMessage(o, FOMM_CANHAVELABEL, 0, 0) || !o->window || !JFEDISFEDWINDOW(o->window)) return 1;
  if (r->count >= r->limit) return 0;
  ++r->count;
  *r->next++ = JFEDTABORDERENTRY{HandleToWord(o->window), static_cast<WORD>(r->count), 0, 0};
  return 1;
}

LRESULT CALLBACK FrtDropBindingStep(FormObject* o, LPARAM document, LPARAM) {
  if (document) FormDeleteExpressionItem(o, reinterpret_cast<FormDocument*>(document));
  FomDeleteProp(o, FOMP_TABLE);
  FomDeleteProp(o, FOMP_BINDING);
  return 0;
}

LRESULT CALLBACK FrtDeleteObjectStep(FormObject* o, LPARAM document, LPARAM) {
  if (document) FormDeleteExpressionItem(o, reinterpret_cast<FormDocument*>(document));
  FomDestroyObject(o);
  return 0;
}
