// Field states in run mode: whether each data field of a form may be edited (browse and
// query-by-example modes, the user's access to the table and column, lookups, formulas,
// automatic values, a statement without a row), applied to its window and to the column
// of its row cache's hidden table; the focus to the first field the user can edit;
// emptying the fields for a new row; and the form editor's bottom message filter.
//
// A field's state is decided whole each time (FrtUpdateFieldStates after a mode switch, a
// new query or a new row): FOMF_READONLY then holds the decision, and the window shows it
// (read-only edits, disabled other controls), except in query-by-example mode, where
// every data field takes conditions whatever the access.
#include <cstring>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"

namespace {

constexpr UINT kColumnReadOnly = 1074;  // to a column window: wParam 1 read-only, lParam 0x200
constexpr LPARAM kColumnReadOnlyFlag = 0x200;
constexpr BYTE kColumnKeepState = TCF_MARK;
constexpr BYTE kAnyAccess = 0x7F, kUpdateAllColumns = 0x40;
constexpr WORD kFormatAutoReadOnly = 0x0010, kFormatPreviousRow = 0x0040;

struct Decision {
  bool readOnly = false;
  WORD cache = 0;
  WORD columnId = 0;
  bool columnKnown = false;
};

// The column record of the field in its statement's column array, 0 when there is none.
const TblColumn* FieldColumn(FormObject* o, SqleStatement* statement) {
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(statement, SQLEM_GETCOLUMNS, 0, 0));
  char ref[FOM_COLUMNREFSIZE];
  if (!columns || !FomGetColumnRef(o, ref) || !ref[0]) return nullptr;
  return static_cast<const TblColumn*>(FormFindTableColumn(columns, ref, nullptr));
}

bool AutomaticValue(FormObject* o) {
  char record[FOM_FORMATSIZE] = {};
  if (!FomSendMessage(o, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(record), 0)) return false;
  WORD flags;
  std::memcpy(&flags, record, sizeof flags);
  return (flags & kFormatAutoReadOnly) && ((flags & kFormatPreviousRow) || FomHasProp(o, FOMP_INITVALUE));
}

// Steps 2-8 of a field's decision; false when the field keeps the state it has.
bool Decide(FormObject* o, bool browse, bool decide, Decision* d) {
  if (!decide) return true;
  if (browse || FomSendMessage(o, FOMM_GETLOOKUP, 0, 0) || FomHasProp(o, FOMP_EXPRESSION)) {
    d->readOnly = true;
    return true;
  }
  FormObject* parent = o->parent;
  auto* statement = parent ? static_cast<SqleStatement*>(parent->statement) : nullptr;
  if (!statement) return false;
  bool inTable = parent->parent && FrtIsFormObject(parent->parent);
  d->cache = static_cast<WORD>(SqleGetInfo(statement, 0));
  bool newRows = d->cache && CacheGetInfo(d->cache, 3);
  if (!newRows && !SqleGetInfo(statement, 5)) {
    d->readOnly = true;
    return true;
  }
  const TblColumn* column = FieldColumn(o, statement);
  if (!column || (column->flags & kColumnKeepState)) return false;
  d->columnId = d->cache ? CacheColumnId(d->cache, column) : column->colno;
  d->columnKnown = d->cache != 0;
  FormDocument* document = FrtGetObjectDocument(o);
  if (inTable && d->cache) {
    WORD out = 0;
    CacheDoCommand(d->cache, 11, &out, document && (document->flagsA & FORMA_BROWSE) ? 1 : 0, 0, 0);
  }
  auto access = static_cast<BYTE>(SqleSend(statement, SQLEM_GETACCESS, 0, 0));
  BYTE flags = static_cast<BYTE>(column->flags);
  bool editable = (access & kAnyAccess) != 0;
  if (!newRows) {
    editable = editable && ((access & kUpdateAllColumns) || (flags & TCF_UPDATABLE));
    // Without row ids a row is found again by its key, which therefore may not change.
    if ((flags & TCF_KEY2) && SqleStatementConnectionInfo(statement, 0)) editable = false;
    if (flags & TCF_READONLY) editable = false;
  }
  if ((inTable || !newRows) && (o->flags & FOMF_LINKCOLUMN)) editable = false;
  if (editable && AutomaticValue(o)) editable = false;
  d->readOnly = !editable;
  return true;
}

void ColumnMessage(const Decision& d) {
  if (d.columnKnown) CacheSendColumn(d.cache, d.columnId, kColumnReadOnlyFlag, d.readOnly ? 1 : 0);
}

void Apply(FormObject* o, const Decision& d, bool qbe) {
  HWND w = o->window;
  if (!w) return;
  auto setReadOnly = [&](bool readOnly) { FomSetFlags(o, FOMF_READONLY, readOnly ? TRUE : FALSE); };
  switch (JFEDWINDOWTYPE(w)) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE: {
      ColumnMessage(d);
      bool readOnly = d.readOnly && !qbe;
      setReadOnly(readOnly);
      SendMessage(w, EM_SETREADONLY, readOnly ? 1 : 0, 0);
      if (!qbe && !IsWindowEnabled(w)) EnableWindow(w, TRUE);
      break;
    }
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX:
      ColumnMessage(d);
      setReadOnly(d.readOnly);
      EnableWindow(w, TRUE);
      break;
    case JFED_KIND_COLUMN:
      setReadOnly(d.readOnly);
      SendMessage(w, kColumnReadOnly, d.readOnly ? 1 : 0, kColumnReadOnlyFlag);
      break;
    case JFED_KIND_LIST:
    case JFED_KIND_COMBO:
      ColumnMessage(d);
      setReadOnly(d.readOnly && !qbe);
      break;
    case JFED_KIND_TABLE:
      ColumnMessage(d);
      break;
    default: {
      ColumnMessage(d);
      bool readOnly = d.readOnly && !qbe;
      setReadOnly(readOnly);
      EnableWindow(w, !d.readOnly || qbe);
      break;
    }
  }
}

struct StateWalk {
  bool browse, qbe, decide;
};

LRESULT CALLBACK FieldStateStep(FormObject* o, LPARAM p1, LPARAM) {
  const auto* walk = reinterpret_cast<const StateWalk*>(p1);
  FomPostMessage(o, FOMM_SETCAPTION, 0, 0);
  Decision d;
  if (Decide(o, walk->browse, walk->decide, &d)) Apply(o, d, walk->qbe);
  return 1;
}

constexpr WORD kWindowedData = FOME_DATA | FOME_WINDOWED;

}  // namespace

void FrtUpdateFieldStates(FormObject* form, BOOL decide) {
  FormDocument* document = FrtGetObjectDocument(form);
  if (!form || !document) return;
  StateWalk walk{(document->flagsA & FORMA_BROWSE) != 0, (document->flagsA & FORMA_QBE) != 0, decide != 0};
  FomEnumObjects(form, nullptr, TRUE, FieldStateStep, reinterpret_cast<LPARAM>(&walk), 0, kWindowedData);
}

void FrtFocusFirstField(FormObject* form) {
  auto first = reinterpret_cast<FormObject*>(FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
        HWND w = o->window;
        if (!w || (o->flags & FOMF_READONLY) || !IsWindowEnabled(w)) return 0;
        // An option button takes the focus only when it is the one set.
        if (JFEDWINDOWTYPE(w) == JFED_KIND_OPTION && !SendMessage(w, WM_USER, 0, 0)) return 0;
        return reinterpret_cast<LRESULT>(o);
      },
      0, 0, kWindowedData | FOME_STOPONNONZERO));
  if (first) FrtFocusField(first, 0, -1);
}

void FrtClearModified(FormObject* form) {
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
        FrtSetFieldModified(o, FALSE);
        FomSendMessage(o, FOMM_CLEARVALUE, 0, 0);
        return 1;
      },
      0, 0, kWindowedData);
}

void FrtClearValueFlags(FormObject* object) {
  FomEnumObjects(
      object, nullptr, TRUE,
      [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
        FomSetFlags(o, FOMF_TEXTCURRENT, FALSE);
        return 1;
      },
      0, 0, kWindowedData);
}

BOOL FETMSGFILTERBOTTOM(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE || message == WM_GETMINMAXINFO) return FALSE;
  switch (JFEDWINDOWTYPEFAST(window)) {
    case JFED_KIND_FORM:
    case JFED_KIND_FORMFAST:
      // A form window is closed with its document, never by WM_CLOSE.
      if (result) *result = 0;
      return message == WM_CLOSE;
    case JFED_KIND_TABLE:
    case JFED_KIND_COLUMN:
      return FormIsRunMode(FrtGetObjectDocument(FetGetWindowObject(window)))
                 ? FetTableFilterRun(result, window, message, wParam, lParam)
                 : FetTableFilterDesign(result, window, message, wParam, lParam);
    default: break;
  }
  FormObject* o = FetGetWindowObject(window);
  if (!FormIsRunMode(FrtGetObjectDocument(o))) {
    if (result) *result = 0;  // design mode filters nothing here
    return FALSE;
  }
  bool space = (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) && wParam == VK_SPACE;
  if (!space || GetWindowTextLength(window) > 0) return FALSE;
  // A space in an empty field opens its pick list instead of typing a blank.
  if (message == WM_KEYDOWN && o && JFEDWINDOWTYPE(window) == JFED_KIND_FIELD)
    FomPostMessage(o, FOMM_OPENPICKLIST, 0, 0);
  if (result) *result = 0;
  return TRUE;
}
