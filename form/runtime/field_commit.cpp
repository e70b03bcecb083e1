// Committing the text typed into a data field when it loses the focus (outside
// query-by-example mode): converted and stored as the field's value and as the cell of the
// current row, then the table window or page that owns the row is told and, for a link
// column, every dependent table window refills its link values.
//
// An empty text is refused with the required-field prompt (message 89) for a required
// field, and for a key, NOT NULL or link column the user cleared, once the row exists.
// Nothing is checked while the form moves the focus itself (FrtSetRequiredPrompt) or while
// the focus goes to another top-level window (a box coming up). Answers: 1 the
// text is taken, 0 refused (the focus stays in the field), 2 the user cancelled the edit.
//
// A long text's value is the row cache's own copy of it (the caller's block is its own and
// goes when the commit returns); a field without a row keeps its old value.
#include <cstring>

#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

BOOL g_requiredPrompt = TRUE;

// A field's value buffer holds a text of the column's length, at most this.
constexpr int kValueTextMax = 254;
// Key and NOT NULL bits of a column record's flags.
constexpr WORD kMustHaveValue = TCF_KEY2 | TCF_NOTNULL;

SqleStatement* StatementOf(FormObject* o) { return o ? static_cast<SqleStatement*>(o->statement) : nullptr; }

HTBLCOLARRAY ColumnsOf(SqleStatement* s) {
  return s ? reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)) : nullptr;
}

// Whether the focus leaves the field for a window of its own (a message box taking it as
// it comes up): the field is not checked then, but when the user leaves it in the form.
// Asking there would put a second box into the first one's coming up.
bool LeavingForAnotherWindow(FormObject* field) {
  HWND top = field->window;
  while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
  HWND active = GetActiveWindow();
  return top && active && active != top;
}

// The prompt over the parent's window: 2 Cancel, else 0; the focus goes back to the field.
int RefuseEmpty(FormObject* field) {
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(field, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  HWND owner = field->parent && field->parent->window ? field->parent->window : field->window;
  int answer = STRGWRITETEXT(owner, FormModuleInstance(), STRG_MESSAGEBOX, name, IDS_FORM_ERRORCAPTION,
                             IDS_FRT_REQUIRED, MB_OKCANCEL | MB_ICONSTOP);
  FrtFocusField(field, 0, -1);
  return answer == IDCANCEL ? 2 : 0;
}

// The cache's own block of the field's long cell in the current row, null without one.
void* CachedLongValue(FormObject* field) {
  SqleStatement* s = StatementOf(field->parent);
  HTBLCOLARRAY columns = ColumnsOf(s);
  char ref[FOM_COLUMNREFSIZE];
  auto* column = FomGetColumnRef(field, ref) ? static_cast<LPTBLCOLUMN>(FormFindTableColumn(columns, ref, nullptr)) : nullptr;
  WORD cache = column ? static_cast<WORD>(SqleGetInfo(s, 0)) : 0;
  return cache ? CacheGetLongCell(cache, -1, CacheColumnId(cache, column)) : nullptr;
}

LRESULT CALLBACK FillTableLinks(FormObject* o, LPARAM, LPARAM) {
  if (o->type == FOMT_TABLE) FrtFillLinkValuesStep(o, 0);
  return 1;
}

void TellParent(FormObject* field) {
  if (field->parent && field->parent->parent)
    FomSendMessage(field->parent, FOMM_COLUMNCHANGED, reinterpret_cast<LPARAM>(field), 0);
}

int CommitText(FormObject* field, LPCSTR text) {
  int stored = FrtSetValueFromText(field, text);
  if (stored != 1) return stored;
  if (field->dataType == DBTYPE_LONGVARCHAR) {
    if (void* block = CachedLongValue(field)) FomSendMessage(field, FOMM_SETVALUEPTR, reinterpret_cast<LPARAM>(block), 0);
  } else if (auto* value = reinterpret_cast<LPSTR>(FomSendMessage(field, FOMM_GETVALUE, 0, 0))) {
    int limit = field->columnLength ? field->columnLength : kValueTextMax;
    if (limit > kValueTextMax) limit = kValueTextMax;
    lstrcpyn(value, text, limit + 1);
    FomSendMessage(field, FOMM_SHOWVALUE, 0, 0);
  }
  // Every dependent table window, not only the first: their link values follow the master.
  if ((field->flags & FOMF_LINKCOLUMN) && field->parent)
    FomEnumObjects(field->parent, nullptr, TRUE, FillTableLinks, 0, 0, FOME_EVERY);
  TellParent(field);
  return 1;
}

int CommitEmpty(FormObject* field) {
  if (!g_requiredPrompt || LeavingForAnotherWindow(field)) return 1;
  if (FrtIsFieldRequired(field)) return RefuseEmpty(field);
  SqleStatement* s = StatementOf(field->parent);
  if (!s || !SqleGetInfo(s, 5)) return 1;
  // Only a field the user cleared is an edit: one left empty as it came (a new row's key
  // the form moves the focus away from) is not, and its row's INSERT names the column.
  if (!FrtIsFieldModified(field)) return 1;
  char ref[FOM_COLUMNREFSIZE];
  WORD flags = FomGetColumnRef(field, ref) ? FormGetTableColumnId(ColumnsOf(s), ref) : 0;
  if ((flags & kMustHaveValue) || (field->flags & FOMF_LINKCOLUMN)) return RefuseEmpty(field);
  int stored = FrtSetValueFromText(field, "");
  if (stored != 1) return stored;
  FrtSetFieldModified(field, TRUE);
  TellParent(field);
  return 1;
}

}  // namespace

int FrtCommitFieldText(FormObject* object, LPCSTR text) {
  if (!object) return 0;
  return text && *text ? CommitText(object, text) : CommitEmpty(object);
}

LRESULT CALLBACK FrtFillLinkValuesStep(FormObject* object, LPARAM) {
  FomSendMessage(object, FOMM_FILLLINKVALUESALL, 0, 0);
  return 1;
}

BOOL FrtSetRequiredPrompt(BOOL on) {
  BOOL previous = g_requiredPrompt;
  g_requiredPrompt = on;
  return previous;
}
