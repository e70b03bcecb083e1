// The queries of an open form: one "SELECT" statement per form page or table window that
// has a table list (property 150), held in property 6 from the switch to run mode until
// the switch back. Their owner callback defines them from the object's lists, sort list and
// query-by-example conditions, binds the result columns to the fields (which show the
// statement's buffers directly) and answers the hidden cache table's cell protocol with the
// form's fields. Fetched values become display text in place; a column is described on its
// own for the designer; the statements of an apply pass take the stored update keys.
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_hooks.h"
#include "form/core/form_resource.h"
#include "form/core/form_internal.h"
#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/runtime/form_queries.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_catalog.h"
#include "form/runtime/sqle_statement.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

constexpr WORD kFirstRowCommand = 7232;
constexpr WORD kRowIndicator = 90;
constexpr WORD kRibbonAfterRun = 23;
constexpr WORD kRibbonRequeried = 4;
constexpr int kTitleSize = 64;

// A property's data and length; false when the object has none.
bool Prop(FormObject* o, WORD id, const void** data, WORD* length) {
  void* p = nullptr;
  if (!FomGetPropPtr(o, id, &p, length)) return false;
  *data = p;
  return true;
}

std::vector<std::string> Items(const char* list, size_t length) {
  std::vector<std::string> items;
  const char* end = list + length;
  for (const char* p = list; p && p < end && *p; p += strnlen(p, static_cast<size_t>(end - p)) + 1)
    items.emplace_back(p, strnlen(p, static_cast<size_t>(end - p)));
  return items;
}

FormDocument* DocumentOfObject(FormObject* o) { return o ? FrtGetObjectDocument(o) : nullptr; }
SqleStatement* StatementOf(FormObject* o) { return o ? static_cast<SqleStatement*>(o->statement) : nullptr; }
void SetStatement(FormObject* o, SqleStatement* s) { FomSetProp(o, FOMP_STATEMENT, &s, sizeof s); }
HTBLCOLARRAY ColumnsOf(SqleStatement* s) { return reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)); }

// Windowed children that have children of their own: the table windows.
std::vector<FormObject*> TableWindows(FormObject* o) {
  std::vector<FormObject*> out;
  for (FormObject* c = o ? o->firstChild : nullptr; c; c = c->nextSibling)
    if (c->firstChild && FomHasClassFlag(c, FOMCT_WINDOWED)) out.push_back(c);
  return out;
}

// The objects with a statement: the object itself, then its table windows, depth first.
void WithStatements(FormObject* o, std::vector<FormObject*>& out) {
  if (!o) return;
  if (StatementOf(o)) out.push_back(o);
  for (FormObject* t : TableWindows(o)) WithStatements(t, out);
}

bool HasTableList(FormObject* o) {
  const void* data;
  WORD length;
  return Prop(o, FOMP_QUERYDEF, &data, &length) && length && *static_cast<const char*>(data);
}

// A column reference's column part: what follows the last point.
std::string ColumnPart(const std::string& ref) {
  size_t dot = ref.rfind('.');
  return dot == std::string::npos ? ref : ref.substr(dot + 1);
}

LRESULT CellBegin(FormObject* o, SqleStatement* s, TblCellPosition* cell, WORD cacheId) {
  if (!cell) return 0;
  *cell = TblCellPosition{static_cast<SHORT>(SqleSend(s, SQLEM_GETROW, 0, 0)), 0, 0, 0};
  FormDocument* document = DocumentOfObject(o);
  FormObject* field = document ? document->currentObject : nullptr;
  if (!field || !ColumnsOf(s)) return 0;
  char binding[FOM_COLUMNREFSIZE] = "";
  if (!FomGetColumnRef(field, binding) || !binding[0]) return 0;
  std::string column = ColumnPart(binding);
  auto count = static_cast<WORD>(CacheSendTable(cacheId, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (WORD position = 0; position < count; ++position) {
    auto index = static_cast<WORD>(CacheSendTable(cacheId, TBLM_GETCOLUMNATPOS, position, 0));
    // The column's title is its heading's text.
    auto heading = reinterpret_cast<HWND>(CacheSendTable(cacheId, TBLM_GETCOLUMNWINDOW, index | 0x8000, 0));
    char title[kTitleSize + 1] = "";
    if (heading) GetWindowText(heading, title, sizeof title);
    if (column == title) {
      auto window = reinterpret_cast<HWND>(CacheSendTable(cacheId, TBLM_GETCOLUMNWINDOW, index, 0));
      cell->column = static_cast<WORD>(index + 1);
      cell->columnWindow = HandleToWord(window);
      cell->reserved = HandleToWord(field->window);
      return 1;
    }
  }
  return 0;
}

LRESULT CellFocus(FormObject* o, SqleStatement* s, const TblFocusCell* focus, WORD cacheId) {
  if (!focus) return 0;
  if (focus->row != static_cast<SHORT>(SqleSend(s, SQLEM_GETROW, 0, 0))) SqleFetchRow(s, focus->row);
  HWND column = WordToHandle<HWND>(focus->columnWindow);
  WORD index = FetColumnControlId(column);
  auto heading = reinterpret_cast<HWND>(CacheSendTable(cacheId, TBLM_GETCOLUMNWINDOW, (index - 1u) | 0x8000, 0));
  char title[kTitleSize + 1] = "";
  if (heading) GetWindowText(heading, title, sizeof title);
  if (FormObject* field = FrtFindColumnObject(o, nullptr, title)) FrtFocusField(field, focus->selStart, focus->selEnd);
  return 1;
}

}  // namespace

// ---- Creating and destroying the statements ----

BOOL SqleCreateFormQueries(HWND window, FormObject* object, WORD connection) {
  if (!object) return FALSE;
  if (HasTableList(object) && !StatementOf(object)) {
    SqleStatementDesc d{window, SQLEF_BACKGROUND, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(object),
                        FrtQueryOwnerProc, connection, "SELECT", object};
    SqleStatement* s = SqleCreateStatement(&d);
    if (!s) return FALSE;
    SetStatement(object, s);
  }
  for (FormObject* t : TableWindows(object))
    if (!SqleCreateFormQueries(window, t, connection)) return FALSE;
  return TRUE;
}

void SqleDestroyFormQueries(FormObject* object) {
  if (!object) return;
  if (SqleStatement* s = StatementOf(object)) {
    SetStatement(object, nullptr);
    SqleDestroyStatement(s);
  }
  for (FormObject* t : TableWindows(object)) SqleDestroyFormQueries(t);
}

SqleStatement* SqleGetObjectQuery(FormObject* object, FormObject** holder) {
  if (holder) *holder = nullptr;
  if (!object) return nullptr;
  FormObject* with = StatementOf(object) ? object : nullptr;
  // Else only the first windowed child counts.
  for (FormObject* c = object->firstChild; !with && c; c = c->nextSibling)
    if (FomHasClassFlag(c, FOMCT_WINDOWED)) {
      with = StatementOf(c) ? c : nullptr;
      break;
    }
  if (holder) *holder = with;
  return StatementOf(with);
}

SqleStatement* SqleGetTableQuery(FormObject* object) {
  if (!object) return nullptr;
  auto type = static_cast<WORD>(FomSendMessage(object, FOMM_GETTYPE, 0, 0));
  return StatementOf(type == FOMT_FORM || type == FOMT_TABLE ? object : FomGetParent(object));
}

SqleStatement* SqleGetSourceQuery(FormObject* object, WORD* cacheId) {
  if (cacheId) *cacheId = 0;
  SqleStatement* s = StatementOf(FrtGetDataSource(object));
  if (s && cacheId) *cacheId = s->cacheId;
  return s;
}

// The table windows of the form whose queries found a row (and, unless all are asked for,
// may be updated): 134-byte entries of the table window, 1 when the window is the form's
// own (a table window, no hidden table), and at byte 69 the object's table list or name.
HGLOBAL FrtListTableWindows(HWND, FormObject* form, WORD all) {
  constexpr WORD kEntrySize = 134, kTextAt = 69, kTextSize = 65;
  std::vector<FormObject*> objects;
  WithStatements(form, objects);
  HGLOBAL list = nullptr;
  int count = 0;
  for (FormObject* o : objects) {
    SqleStatement* s = StatementOf(o);
    RowCache* cache = CacheFind(s->cacheId);
    if (!cache || !SqleGetInfo(s, 5)) continue;
    if (!all && !(SqleSend(s, SQLEM_GETACCESS, 0, 0) & 4)) continue;
    HGLOBAL grown = list ? QryArrayInsert(list, -1) : QryArrayCreate(MAKELONG(1, kEntrySize));
    if (!grown) {
      if (list) QryArrayFree(list);
      return nullptr;
    }
    list = grown;
    auto* entry = static_cast<BYTE*>(QryArrayLock(list, count));
    std::memset(entry, 0, kEntrySize);
    WORD window = HandleToWord(cache->table), own = cache->ownWindow ? 0 : 1;
    std::memcpy(entry, &window, 2);
    std::memcpy(entry + 2, &own, 2);
    const void* tables;
    WORD length;
    char name[FOM_NAMESIZE] = "";
    LPCSTR text = Prop(o, FOMP_QUERYDEF, &tables, &length) && length ? static_cast<LPCSTR>(tables) : name;
    if (text == name) FomGetProp(o, FOMP_NAME, name, sizeof name - 1);
    lstrcpyn(reinterpret_cast<char*>(entry + kTextAt), text, kTextSize);
    QryArrayUnlock(list);
    ++count;
  }
  return list;
}

// ---- Opening and re-running ----

LRESULT FrtResultHasUpdateKey(FormObject* object) {
  SqleStatement* s = SqleGetObjectQuery(object, nullptr);
  if (!s) return 0;
  if (SqleGetClassInfo(s, 2) && !SqleGetConnectionInfo(s->connection, 0) && s->sourceKind == SQLE_SOURCE_FORM)
    return -1;
  FormObject* form = FrtFindFormObject(object);
  FormDocument* document = DocumentOfObject(object);
  auto tables = reinterpret_cast<LPCSTR>(form ? FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0) : 0);
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!tables || !document || !document->catalog || !columns) return 0;
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1) {
    HGLOBAL key = SqleGetTableUpdateKey(document->catalog, t);
    if (!key) continue;
    int count = HIWORD(QryArrayGetDims(key));
    for (int k = 0; k < count; ++k) {
      std::string name = static_cast<const char*>(QryArrayLock(key, k)) + TDOC_KEYNAMEOFFSET;
      QryArrayUnlock(key);
      if (DBTLFINDCOLUMN(columns, name.c_str()) >= 0 || FormFindTableColumn(columns, name.c_str(), nullptr))
        return 1;
    }
  }
  return 0;
}

BOOL SqleOpenObjectQuery(FormObject* object, WORD) {
  SqleStatement* s = SqleGetObjectQuery(object, nullptr);
  if (!s) return object != nullptr;
  if (!SqleRun(s, SQLE_STEPS_RUN)) return FALSE;
  FormDocument* document = DocumentOfObject(object);
  if (!document) return TRUE;
  switch (FrtResultHasUpdateKey(object)) {
    case 0:
      document->flagsA |= FORMA_BROWSE;
      document->flagsB |= FORMB_NOEDIT;
      break;
    case 1: document->flagsB &= ~FORMB_NOEDIT; break;
    default: break;
  }
  return TRUE;
}

BOOL SqleRequeryObject(FormObject* object) {
  if (!SqleOpenObjectQuery(object, 0)) return FALSE;
  if (FormDocument* document = DocumentOfObject(object)) {
    FrtSetBrowseMode(object->window, (document->flagsA & FORMA_BROWSE) != 0, TRUE);
    FrtUpdateRunRibbon(document, kRibbonAfterRun);
  }
  return TRUE;
}

void FrtRequeryForm(FormDocument* document) {
  if (!document || document->closing || !(document->flagsA & FORMA_RUNRIBBON)) return;
  SqleStatement* s = StatementOf(document->form);
  if (!s || !SqleRun(s, SQLE_STEPS_REQUERY)) return;
  if (!SqleFetchFirst(s)) FrtClearFields(document->form);
  FormRecalcDependents(document->form, 0, nullptr);
  FrtUpdateRunRibbon(document, kRibbonRequeried);
  if (HWND indicator = document->runRibbon ? GetDlgItem(document->runRibbon, kRowIndicator) : nullptr) {
    InvalidateRect(indicator, nullptr, TRUE);
    UpdateWindow(indicator);
  }
}

// ---- Pending row edits ----

namespace {

LRESULT CALLBACK PendingRowsStep(FormObject* o, LPARAM, LPARAM) {
  SqleStatement* s = StatementOf(o);
  return s && s->cacheId ? CacheHasPendingRows(s->cacheId) : 0;
}

LRESULT CALLBACK ApplyStep(FormObject* o, LPARAM, LPARAM) {
  SqleStatement* s = StatementOf(o);
  if (!s || !s->cacheId) return 1;
  WORD cache = s->cacheId;
  if (!CacheHasPendingRows(cache)) {
    CacheClear(cache, 1);
    return 1;
  }
  WORD out = 0;
  CacheDoCommand(cache, 13, &out, 0, 0, 0);
  SqleFlushBuffers(s);
  if (!FrtCheckRowsBeforeApply(o, cache)) return 0;
  LRESULT applied = CacheApplyEdits(cache);
  if (applied) {
    CacheClear(cache, 1);
    FrtResetCounters(o);
    if (FormDocument* document = DocumentOfObject(o)) DOCNOTIFYFRAME(document->documentWindow, 1847);
  }
  return applied;
}

LRESULT ApplyAll(FormObject* object) {
  JFEDVALIDATEUSEREDIT(GetFocus());
  return FomEnumObjects(object, nullptr, TRUE, ApplyStep, 0, 0,
                        FOME_INCLUDESELF | FOME_HASCHILDREN | FOME_STOPONZERO | FOME_WINDOWED);
}

// The master row a form stands on, to come back to once it is run again: a row of the
// database, not a new one (whose place the run decides).
LONG RowToComeBackTo(FormObject* form) {
  SqleStatement* s = StatementOf(form);
  return s && s->currentRow > 0 && s->currentRow <= SQLE_MAXROW ? s->currentRow : 0;
}

// The form run again goes back to that row (its last row when fewer come back), its
// dependents following; to its first row without one.
void ComeBackTo(FormObject* form, LONG row) {
  SqleStatement* s = StatementOf(form);
  if (!s || !row) {
    FOMDEFPROC(form, FOMM_COMMAND, kFirstRowCommand, 0);
    return;
  }
  FrtClearValueFlags(form);
  if (!SqleFetchRow(s, row) && !SqleFetchLast(s)) {
    FOMDEFPROC(form, FOMM_COMMAND, kFirstRowCommand, 0);
    return;
  }
  FormRecalcDependents(FrtFindFormObject(form), FORM_RECALC_QUERIES, nullptr);
  FormRecalcDependents(FrtFindFormObject(form), FORM_RECALC_FORMULAS, nullptr);
}

}  // namespace

BOOL FrtCheckPendingEdits(HWND window, FormObject* object, BOOL askAlways) {
  FormDocument* document = DocumentOfObject(object);
  if (!document) return TRUE;
  if (!askAlways && (document->flagsB & FORMB_AUTOAPPLY)) {
    BOOL settled = ApplyAll(object) ? SqleRequeryObject(object) : FALSE;
    FomClsEndHintSuppression();  // no focus of the apply's own follows
    return settled;
  }
  WORD selection = FOME_HASCHILDREN | FOME_STOPONNONZERO | FOME_WINDOWED | (askAlways ? FOME_INCLUDESELF : 0);
  if (!FomEnumObjects(object, nullptr, TRUE, PendingRowsStep, 0, 0, selection)) return TRUE;
  int answer = STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX, nullptr, IDS_FORM_WARNINGCAPTION,
                             IDS_FRT_PENDINGEDITS, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  if (answer == IDCANCEL) return FALSE;
  if (answer == IDYES) {
    // Rows the apply could not write stay pending: the action waits rather than drop them.
    FrtApplyFormEdits(window, document);
    FomClsEndHintSuppression();  // no focus of the apply's own follows
    return !FomEnumObjects(object, nullptr, TRUE, PendingRowsStep, 0, 0, selection);
  }
  LONG row = RowToComeBackTo(object);
  if (!document->closing && SqleRequeryObject(object)) ComeBackTo(object, row);
  return TRUE;
}

void FrtApplyFormEdits(HWND, FormDocument* document) {
  if (!document || !document->form) return;
  FormObject* form = document->form;
  LONG row = RowToComeBackTo(form);
  if (ApplyAll(form) && !document->closing) {
    if (SqleStatement* s = StatementOf(form)) SqleRun(s, SQLE_STEPS_RUN);
    ComeBackTo(form, row);
    FrtUpdateFieldStates(form, TRUE);
    if (HWND indicator = document->runRibbon ? GetDlgItem(document->runRibbon, kRowIndicator) : nullptr)
      InvalidateRect(indicator, nullptr, TRUE);
  }
  if (!document->closing) FrtUpdateRunRibbon(document, kRibbonAfterRun);
}

// ---- The owner callback ----

HGLOBAL FrtBuildOrderList(FormObject* object, const char* sortList, WORD length, DWORD* size) {
  std::string block;
  for (const std::string& entry : Items(sortList, length)) {
    size_t tab = entry.find('\t');
    if (tab == std::string::npos) continue;
    std::string direction = entry.substr(0, tab), name = entry.substr(tab + 1);
    FormObject* field = FomFindChildByName(object, name.c_str());
    char ref[FOM_COLUMNREFSIZE] = "";
    // A sort entry whose field is gone is left out: an empty reference is not SQL.
    if (!field || !FomGetQualifiedColumnRef(field, ref) || !ref[0]) continue;
    block.append(ref).push_back(0);
    block.append(direction).push_back(0);
  }
  if (block.empty()) return nullptr;
  block.push_back(0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), block.data(), block.size());
  *size = static_cast<DWORD>(block.size());
  return h;  // locked: the definition points into it until it is taken
}

BOOL FrtShowQueryRow(FormObject* object, SqleStatement* s) {
  if (!object) return FALSE;
  RowCache* cache = s ? CacheFind(s->cacheId) : nullptr;
  HTBLCOLARRAY columns = s ? ColumnsOf(s) : nullptr;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling) {
    if (!FomHasClassFlag(c, FOMCT_WINDOWED)) continue;
    DWORD longLength = 0;
    if (c->dataType == DBTYPE_LONGVARCHAR && c->value) longLength = static_cast<FomLongValue*>(c->value)->size;
    if (cache && cache->ownWindow && columns) {
      char ref[FOM_COLUMNREFSIZE] = "";
      if (FomGetColumnRef(c, ref) && ref[0])
        if (auto* column = static_cast<TblColumn*>(FormFindTableColumn(columns, ref, nullptr)))
          FrtSetFieldModified(c, CacheIsCellModified(cache->id, column->colno, -1, column->type));
    }
    if (!FomSendMessage(c, FOMM_SHOWVALUE, reinterpret_cast<LPARAM>(s), static_cast<LPARAM>(longLength))) break;
  }
  return TRUE;
}

LRESULT FrtQueryOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  auto* object = reinterpret_cast<FormObject*>(ownerData);
  switch (code) {
    case SQLEN_GETDEFINITION: {
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      const void *tables, *columns, *levels;
      WORD tablesLength, columnsLength, levelsLength;
      if (!def || !Prop(object, FOMP_QUERYDEF, &tables, &tablesLength) ||
          !Prop(object, FOMP_COLUMNLIST, &columns, &columnsLength) ||
          !Prop(object, FOMP_TABLELEVELS, &levels, &levelsLength))
        return 0;
      def->tables = static_cast<LPCSTR>(tables);
      def->tablesLength = tablesLength;
      def->columns = static_cast<LPCSTR>(columns);
      def->columnsLength = columnsLength;
      def->keyBlock = levels;
      def->keyBlockLength = levelsLength;
      if (FomSendMessage(object, FOMM_COLLECTQUERY, 0, 0)) {
        const void* conditions;
        WORD length;
        if (!Prop(object, FOMP_CONDITIONS, &conditions, &length)) return 0;
        def->conditions = const_cast<void*>(conditions);
        def->conditionsLength = length;
      }
      const void* sort;
      WORD sortLength;
      if (Prop(object, FOMP_SORTLIST, &sort, &sortLength) && sortLength && *static_cast<const char*>(sort)) {
        DWORD size = 0;
        HGLOBAL order = FrtBuildOrderList(object, static_cast<const char*>(sort), sortLength, &size);
        if (order) {
          def->order = static_cast<LPCSTR>(GlobalLock(order));
          GlobalUnlock(order);
          def->orderLength = static_cast<WORD>(size);
        }
      }
      return 1;
    }
    case SQLEN_DEFINITIONTAKEN: {
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      if (def && def->order)
        if (HGLOBAL order = GlobalHandle(def->order)) {
          GlobalUnlock(order);
          GlobalFree(order);
        }
      return 0;
    }
    case SQLEN_BINDCOLUMN:
      // A column no field shows (a sort column, the row identifier) binds nothing.
      FomSetValueForColumn(object, reinterpret_cast<void*>(p1), reinterpret_cast<LPCSTR>(p2));
      return 1;
    case SQLEN_ROWCHANGED: return FrtShowQueryRow(object, s);
    case SQLEN_CELLBEGIN: return CellBegin(object, s, reinterpret_cast<TblCellPosition*>(p1), static_cast<WORD>(p2));
    case SQLEN_CELLFOCUS: return CellFocus(object, s, reinterpret_cast<const TblFocusCell*>(p1), static_cast<WORD>(p2));
    case SQLEN_CELLVALIDATE: {
      FormDocument* document = DocumentOfObject(object);
      if (!document || !document->currentObject) return 0;
      return FETVALIDATEUSEREDIT(document->currentObject->window, 0, s ? s->currentRow : 0) == 1;
    }
    default: return SQLEDEFOBJECTPROC(s, ownerData, code, p1, p2);
  }
}

// ---- Values as display text ----

namespace {

// Whether a fetched column is the server's row identifier, which keeps its own form. The
// answers for the last column array asked about are kept, each with the name it was
// given for, so that moving through rows asks the kernel once a column.
bool IsRowIdentifier(HTBLCOLARRAY columns, int index, HWND window, int kind, const char* name) {
  struct Known {
    std::string name;
    bool identifier;
  };
  static HTBLCOLARRAY knownArray = nullptr;
  static int knownKind = -1;
  static std::vector<Known> known;
  if (columns != knownArray || kind != knownKind) {
    knownArray = columns;
    knownKind = kind;
    known.clear();
  }
  if (static_cast<size_t>(index) < known.size() && std::strcmp(known[index].name.c_str(), name) == 0)
    return known[index].identifier;
  const char* dot = std::strchr(name, '.');
  int conversion = -1;
  bool identifier = DBTLISIDENTCOLUMN(window, kind, dot ? dot + 1 : name, &conversion, 0) != 0;
  if (static_cast<size_t>(index) >= known.size()) known.resize(static_cast<size_t>(index) + 1);
  known[index] = Known{name, identifier};
  return identifier;
}

}  // namespace

BOOL SqleFormatFetchedRow(SqleStatement* s) {
  if (!s || !SqleGetClassInfo(s, 4)) return FALSE;
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!columns) return FALSE;
  HWND window = SqleCallWindow(s);
  int kind = SqleGetConnectionInfo(s->connection, 1);
  for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    // Texts stay as read; of the rest, the row identifier keeps its own form.
    if (!c->buffer || !FrtIsConvertedType(c->type)) continue;
    if (IsRowIdentifier(columns, i, window, kind, c->name)) continue;
    // NULL shows as empty text in every converted type; other values are formed in place
    // (the conversion reads the value before it writes its text).
    const char* picture = c->valueLen == 0xFFFF ? nullptr : c->name + std::strlen(c->name) + 1;
    if (FrtFormatTypedValue(c->type, c->buffer, sizeof(DbNumber), picture, reinterpret_cast<char*>(c->buffer),
                            SQLE_VALUESIZE) &&
        c->valueLen == 0xFFFF)
      c->buffer[0] = 0;
  }
  return TRUE;
}

// ---- One column described ----

namespace {

struct DescribeRequest {
  std::string table, column, text;
  std::string tables, columns;
};

}  // namespace

LRESULT SqleDescribeOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  auto* request = reinterpret_cast<DescribeRequest*>(ownerData);
  if (code != SQLEN_GETDEFINITION) return SQLEDEFOBJECTPROC(s, ownerData, code, p1, p2);
  auto* def = reinterpret_cast<SqleDefinition*>(p1);
  if (!def || !request) return 0;
  def->fullText = 1;
  def->text = request->text.c_str();
  def->textLength = static_cast<WORD>(request->text.size() + 1);
  def->tables = request->tables.data();
  def->tablesLength = static_cast<WORD>(request->tables.size());
  def->columns = request->columns.data();
  def->columnsLength = static_cast<WORD>(request->columns.size());
  return 1;
}

BOOL SqleDescribeColumn(FormObject* form, HWND window, LPCSTR columnRef, WORD connection, TblColumn* out) {
  if (!columnRef || !*columnRef || !out) return FALSE;
  DescribeRequest request;
  request.table = columnRef;
  request.column = columnRef + request.table.size() + 1;
  if (request.column.empty()) return FALSE;
  std::string bare = request.table.substr(request.table.find('.') == std::string::npos ? 0 : request.table.find('.') + 1);
  std::string qualified = request.column.find('.') == std::string::npos ? bare + "." + request.column : request.column;
  int kind = SqleGetConnectionInfo(connection, 1);
  request.text = "SELECT " + SrvQuotedPath(kind, qualified) + " FROM " + SrvQuotedPath(kind, request.table);
  request.tables = request.table + '\0' + '\0';
  request.columns = qualified + '\0' + '\0';
  SqleStatementDesc d{window, 0, SQLE_SOURCE_AUX, reinterpret_cast<LPARAM>(&request), SqleDescribeOwnerProc,
                      connection, "SELECT", form};
  SqleStatement* s = SqleCreateStatement(&d);
  if (!s) return FALSE;
  BOOL found = SqleRun(s, SQLE_STEPS_DESCRIBE) &&
               SqleSend(s, SQLEM_FINDCOLUMN, reinterpret_cast<LPARAM>(qualified.c_str()), reinterpret_cast<LPARAM>(out));
  SqleDestroyStatement(s);
  return found;
}

// ---- The statements of an apply pass ----

namespace {

LRESULT StoredKeysDefinition(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  if (code != SQLEN_GETDEFINITION) return SQLEDEFOBJECTPROC(s, ownerData, code, p1, p2);
  auto* def = reinterpret_cast<SqleSourceDefinition*>(p1);
  const void* keys;
  WORD length;
  if (!def || !Prop(reinterpret_cast<FormObject*>(ownerData), FOMP_INITVALUE, &keys, &length)) return 0;
  def->storedKey = keys;
  def->storedKeyLength = length;
  return 1;
}

}  // namespace

LRESULT FrtUpdateOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  return StoredKeysDefinition(s, ownerData, code, p1, p2);
}
LRESULT FrtDeleteOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  return StoredKeysDefinition(s, ownerData, code, p1, p2);
}
LRESULT FrtInsertOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  return SQLEDEFOBJECTPROC(s, ownerData, code, p1, p2);
}
