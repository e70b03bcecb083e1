// Form-wide routines of the run time: what the form's queries and table windows can do,
// emptying the field windows, the form's link list turned into the join conditions of its
// detail tables, the formula lists freed, and the plan-mode switch.
//
// Join conditions: one SqleCondition per link (origin 2, the value taken from the master
// field when the detail query runs, so it is bound like every value); the links of one
// detail table form a group, stored whole as that table object's FOMP_CONDITIONS.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

constexpr WORD kUpdateRight = 4;
constexpr int kPlanButton = 107, kFormButton = 108;

SqleStatement* StatementOf(FormObject* o) { return o ? static_cast<SqleStatement*>(o->statement) : nullptr; }

// Visits the object and every descendant until the visit answers true.
template <typename Visit>
bool AnyObject(FormObject* o, Visit visit) {
  if (!o) return false;
  // The object is tested before its children, and the first true answer ends the whole walk, so
  // later objects receive no message at all.
  if (visit(o)) return true;
  for (FormObject* c = FomFirstChild(o, 0); c; c = FomNextSibling(c, 0))
    if (AnyObject(c, visit)) return true;
  return false;
}

// The access answer is a bit mask: 3 has no update bit (3 & 4 is 0), while 7 has it. An object
// without a statement counts as not updatable.
bool CanUpdate(SqleStatement* s) { return s && (SqleSend(s, SQLEM_GETACCESS, 0, 0) & kUpdateRight); }

}  // namespace

BOOL FrtAnyTableUpdatable(FormObject* object) {
  return AnyObject(object, [](FormObject* o) { return CanUpdate(StatementOf(o)); });
}

BOOL FrtAnyQueryHasRows(FormObject* object) {
  // Field 5 records what the first fetch found, so this can differ from FrtQueryHasRows, which
  // asks the row cache for its present count.
  return AnyObject(object, [](FormObject* o) { return StatementOf(o) && SqleGetInfo(StatementOf(o), 5) != 0; });
}

BOOL FrtQueryHasRows(FormObject* object) {
  // The statement may belong to the object's first child. A statement without a row cache has id 0
  // and counts as having no rows.
  SqleStatement* s = SqleGetObjectQuery(object, nullptr);
  return s && s->cacheId && CacheGetInfo(s->cacheId, 5) > 0;
}

void FrtClearFields(FormObject* object) {
  // The walk is used for its side effects: the visit answers false on every path, because a true
  // would leave the remaining fields filled.
  AnyObject(object, [](FormObject* o) {
    HWND w = FomGetWindow(o);
    // An object without a window is skipped, but its children are still visited.
    if (!w) return false;
    switch (JFEDWINDOWTYPE(w)) {
      case JFED_KIND_TABLE:
        SendMessage(w, TBLM_CLEARROWS, 0, 0);
        SendMessage(w, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
        SendMessage(w, TBLM_SETCURROW, 0, 0);
        break;
      case JFED_KIND_FIELD:
      case JFED_KIND_MULTILINE: SetWindowText(w, ""); break;
      case JFED_KIND_CHECKBOX:
      case JFED_KIND_OPTION: SendMessage(w, BM_SETCHECK, 0, 0); break;
      // The text goes to the parent table control, with the column named by its control id rather
      // than by its window.
      case JFED_KIND_COLUMN: {
        HWND table = GetParent(w);
        if (table) SendMessage(table, TBLM_SETCELLTEXT, FetColumnControlId(w), reinterpret_cast<LPARAM>(""));
        break;
      }
      // An index of -1 removes the selection and keeps the items.
      case JFED_KIND_LIST: SendMessage(w, LB_SETCURSEL, static_cast<WPARAM>(-1), 0); break;
      case JFED_KIND_COMBO: SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0); break;
      default: break;
    }
    return false;
  });
}

BOOL FrtHasTableChildOnly(FormObject* form) {
  // A form with a table of its own is ruled out first; after that the type of the first child
  // alone decides.
  if (!form || FomHasProp(form, FOMP_TABLE)) return FALSE;
  FormObject* first = FomFirstChild(form, 1);
  return first && FomSendMessage(first, FOMM_GETTYPE, 0, 0) == 3;
}

BOOL FrtIsObjectTable(FormObject* object, LPCSTR name) {
  auto* list = object ? reinterpret_cast<LPCSTR>(FomSendMessage(object, FOMM_FORM_GETTABLES, 0, 0)) : nullptr;
  // Exactly that name: one table, no second in the list.
  return list && name && lstrcmpi(list, name) == 0 && !list[std::strlen(list) + 1];
}

int FrtMatchTableColumn(FormObject* object, LPCSTR tableAndColumn) {
  if (!object || !tableAndColumn) return 0;
  char table[FOM_COLUMNREFSIZE] = "";
  FomGetProp(object, FOMP_TABLE, table, sizeof table);
  // The comparison stops at the first NUL, so it sees only the table part of the double text.
  if (lstrcmpi(table, tableAndColumn) != 0) return 0;
  LPCSTR column = tableAndColumn + std::strlen(tableAndColumn) + 1;
  char none[32] = "";
  FormLoadString(IDS_FRT_NONE, none, sizeof none);
  // The conditional applies to the whole "or": an empty column and the "none" text both give -1.
  return !*column || lstrcmpi(column, none) == 0 ? -1 : 1;
}

BOOL FrtHasSeveralTables(FormObject* form) {
  void* data;
  WORD length;
  if (!form || !FomGetPropPtr(form, FOMP_FORMAT, &data, &length) || !length) return FALSE;
  auto* p = static_cast<const char*>(data);
  const char* end = p + length;
  int count = 0;
  // The stored length bounds the scan as well as the empty closing name, so a last name without a
  // terminator cannot lead the read past the block. "A", "B" and the closing NUL give 2.
  for (; p < end && *p; p += strnlen(p, end - p) + 1) ++count;
  return count >= 2;
}

BOOL FrtFreeFormulaLists(FormObject* object) {
  if (!object) return FALSE;
  auto* record = static_cast<FormDependencies*>(object->dependents);
  if (record) {
    // The members go before the record that holds their handles, each through the release call of
    // its own kind of memory.
    if (record->tableWindows) FormArrayFree(record->tableWindows);
    if (record->lookups) FormArrayFree(record->lookups);
    if (record->formulaNames) GlobalFree(record->formulaNames);
    FormHeapFree(record);
  }
  void* none = nullptr;
  FomSetProp(object, FOMP_DEPENDENTS, &none, sizeof none);
  return TRUE;
}

// Only the first dot counts: "creator.table.column" gives "table.column". A null name comes back
// as null.
LPCSTR FrtStripQualifier(LPCSTR name) {
  LPCSTR dot = name ? std::strchr(name, '.') : nullptr;
  return dot ? dot + 1 : name;
}

BOOL SqleBuildJoinConditions(FormObject* form) {
  auto* links = form ? reinterpret_cast<FormLinkListHead*>(FomSendMessage(form, FOMM_FORM_GETLINKS, 0, 0)) : nullptr;
  if (!links) return FALSE;
  FormObject* holder = nullptr;
  SqleGetObjectQuery(form, &holder);
  // Master fields are searched below the object that holds the query, which can be a child of the
  // form; detail tables are searched from the form itself.
  FormObject* masters = holder ? holder : form;
  FormArray group = nullptr;
  FormObject* detail = nullptr;
  FormLinkEntry* entries = FormLinkEntries(links);
  for (WORD i = 0; i < links->count; ++i) {
    const FormLinkEntry& link = entries[i];
    // A group is created for the first link and again after each closed one. On failure the groups
    // already stored on earlier detail tables stay there.
    if (!group && !(group = FormArrayCreate(FomHeapOf(form), sizeof(SqleCondition), 0))) return FALSE;
    FormObject* field = FrtFindColumnObject(masters, link.masterTable, link.masterColumn);
    FormObject* table = FrtFindTableObject(form, link.dependentTable);
    // A link whose master field or detail table is not found adds no condition, but it can still
    // close the group below.
    if (field && table) {
      // The high word of the array info is the entry count, so the new condition goes at the end
      // and link order is kept.
      SHORT at = static_cast<SHORT>(HIWORD(FormArrayInfo(group)));
      FormArray grown = FormArrayInsert(group, at);
      // The insert answers the handle to use from now on; when it fails, the old array is still
      // ours to free.
      if (!grown) {
        FormArrayFree(group);
        return FALSE;
      }
      group = grown;
      auto* c = static_cast<SqleCondition*>(FormArrayAt(group, at));
      std::memset(c, 0, sizeof *c);
      c->origin = 2;
      c->form = 1;
      WORD type = 0;
      FomGetProp(field, FOMP_DATATYPE, &type, sizeof type);
      c->dataType = static_cast<BYTE>(type);
      lstrcpyn(c->connector, " AND ", sizeof c->connector);
      FomGetProp(field, FOMP_NAME, c->field, sizeof c->field);
      lstrcpyn(c->table, link.dependentTable, sizeof c->table);
      lstrcpyn(c->column, link.dependentColumn, sizeof c->column);
      // A link without a comparison operator joins on equality.
      lstrcpyn(c->op, link.comparison[0] ? link.comparison : "=", sizeof c->op);
      detail = table;
    }
    if (link.lastOfTable) {
      // With no link of the group resolved there is no detail object, and no conditions are
      // stored.
      if (detail) {
        DWORD info = FormArrayInfo(group);
        // The length is a 4-byte head plus entry size (low word) times count (high word): 3
        // entries of 100 bytes would give 304.
        FomSetProp(detail, FOMP_CONDITIONS, group, static_cast<SHORT>(4 + DWORD(LOWORD(info)) * HIWORD(info)));
      }
      FormArrayFree(group);
      group = nullptr;
      detail = nullptr;
    }
  }
  // Reached with a group only when the last link did not carry the end mark; that group is
  // released without being stored.
  if (group) FormArrayFree(group);
  return TRUE;
}

void FrtSetPlanMode(HWND documentWindow, BOOL on, WORD force) {
  FormDocument* document = FormDocumentOf(documentWindow);
  if (!document) return;
  bool inPlan = document->flagsB & FORMB_PLAN;
  if (on) {
    // A request for the mode already active does nothing here unless forced. The plan menus are
    // enabled only once the plan window exists.
    if ((!inPlan || force) && FetCreatePlanWindow(documentWindow, document)) FetEnablePlanMenus(document);
  } else if (inPlan || force) {
    FetLeavePlanMode(documentWindow, document);
  }
  // The two buttons are set on every call, also when the mode did not change, and exactly one of
  // them is checked.
  if (document->designRibbon) {
    CheckDlgButton(document->designRibbon, kPlanButton, on ? 1 : 0);
    CheckDlgButton(document->designRibbon, kFormButton, on ? 0 : 1);
  }
}
