// The form as a row source: the transfer messages 1020 to 1023 that the kernel, a filter or
// a link sends the form's document window, and the transfer block of the form's fields that
// the clipboard and DDE rendering build the same way.
//
// The columns of the block are the form's data fields and table columns in tree order (a
// table window stands for its columns); a row is the master row with the current rows of
// the dependent tables, walked like an outer join:
//
//   first row:  master on its first row; the dependents re-run and put on theirs, each
//               marked exhausted when it has none.
//   next row:   every dependent not yet exhausted moves on; one that cannot is marked
//               exhausted. When none moved, the master moves on (none left: the end)
//               and the dependents start again as for the first row.
// The fields of an exhausted dependent are served empty.
//
// Invariants between fetches: the statement list in the block holds, per table, the row
// of the last answer; before a next row is served every statement is put back on it (the
// user may have moved the form meanwhile). The end of the rows is answered 0 with status 0,
// as the kernel's readers take a document's end; a failure is 0 with another status.
//
// Command 4721 (without a picture's object) copies these rows into a file through a filter.
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_dde.h"
#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"

LRESULT FrtFieldDescOwnerProc(SqleStatement* statement, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2);

namespace {

constexpr WORD kRibbonRowServed = 4;
constexpr WORD kExportMode = 2;
constexpr DWORD kExportDialogFlags = 0x102C;
constexpr int kProposedNameLength = 8;
constexpr WORD kNoField = 0xFFFF;
constexpr BYTE kNoColumnWidth = 255;
constexpr BYTE kTextType = DBTYPE_VARCHAR;

bool TakesPart(const FormObject* o) { return !(o->flags & FOMF_NOSAVE) && FomHasClassFlag(o, FOMCT_DATA); }

// The field entries of the block: the form's children in order, a child with children of
// its own (a table window) replaced by them.
std::vector<FormObject*> FieldEntries(FormObject* form) {
  std::vector<FormObject*> out;
  for (FormObject* c = form ? form->firstChild : nullptr; c; c = c->nextSibling) {
    if (c->firstChild) {
      if (c->flags & FOMF_NOSAVE) continue;
      for (FormObject* g = c->firstChild; g; g = g->nextSibling)
        if (TakesPart(g)) out.push_back(g);
    } else if (TakesPart(c) && c->type != FOMT_TABLE) {
      out.push_back(c);
    }
  }
  return out;
}

// The distinct column references the fields are bound to, in the order of the entries: the
// select list of the description, so that column k of it is the k-th of these.
std::vector<std::string> ColumnRefs(FormObject* form) {
  std::vector<std::string> refs;
  for (FormObject* o : FieldEntries(form)) {
    char ref[FOM_COLUMNREFSIZE] = "";
    if (!FomGetColumnRef(o, ref) || !ref[0]) continue;
    bool listed = false;
    for (const std::string& r : refs) listed |= lstrcmpi(r.c_str(), ref) == 0;
    if (!listed) refs.emplace_back(ref);
  }
  return refs;
}

DWORD DoubleNulLength(LPCSTR list) {
  LPCSTR p = list;
  while (*p) p += std::strlen(p) + 1;
  return static_cast<DWORD>(p - list + 1);
}

std::string ObjectName(FormObject* o) {
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  name[sizeof name - 1] = 0;
  return name;
}

// The field's width in thousandths of an inch, as the screen maps its pixels.
DWORD DisplayWidth(FormObject* o) {
  FomRect rect{};
  if (FomGetProp(o, FOMP_RECT, &rect, sizeof rect) != sizeof rect) return 1;
  POINT extent{static_cast<SHORT>(JFEDPIXELOFCOORD(rect.right - rect.left, JFED_AXIS_X, FormScale())), 0};
  HDC screen = GetDC(nullptr);
  int mode = SetMapMode(screen, MM_HIENGLISH);
  DPtoLP(screen, &extent, 1);
  SetMapMode(screen, mode);
  ReleaseDC(nullptr, screen);
  return static_cast<DWORD>(extent.x < 0 ? -extent.x : extent.x);
}

// ---- The walk ----

struct Walk {
  ZttBlock* head;
  FormTableStatementEntry* tables;
  WORD count;  // leading entries with a statement; entry 0 is the master
};

Walk WalkOf(HGLOBAL block, ZttBlock* head, FormObject* form) {
  Walk w{head, nullptr, 0};
  DWORD listAt = ZttBlockSize(head->columnCount, head->mapCount);
  DWORD size = GlobalSize(block);
  if (size <= listAt) return w;
  w.tables = reinterpret_cast<FormTableStatementEntry*>(reinterpret_cast<BYTE*>(head) + listAt);
  DWORD room = (size - listAt) / sizeof(FormTableStatementEntry);
  DWORD tables = 0;
  if (auto* list = reinterpret_cast<LPCSTR>(FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0)))
    for (LPCSTR t = list; *t; t += std::strlen(t) + 1) ++tables;
  while (w.count < room && w.count < tables && w.tables[w.count].statement) ++w.count;
  return w;
}


void RefreshDependents(FormObject* form) {
  FormRecalcDependents(form, FORM_RECALC_QUERIES, nullptr);
  FormRecalcDependents(form, FORM_RECALC_FORMULAS, nullptr);
}

// Each dependent table on its first row, or exhausted with its fields emptied.
void StartDependents(const Walk& w) {
  for (WORD i = 1; i < w.count; ++i) {
    FormTableStatementEntry& e = w.tables[i];
    e.exhausted = SqleFetchFirst(e.statement) ? 0 : 1;
  }
}

bool Exhausted(const Walk& w, const FormObject* shows) {
  for (WORD i = 1; i < w.count; ++i)
    if (w.tables[i].object == shows) return w.tables[i].exhausted != 0;
  return false;
}

LONG RowOf(SqleStatement* s) { return static_cast<LONG>(SqleSend(s, SQLEM_GETROW, 0, 0)); }

void FillRow(FormDocument* d, const Walk& w, HGLOBAL rowBuffer) {
  auto* row = static_cast<BYTE*>(GlobalLock(rowBuffer));
  if (row) {
    DWORD room = GlobalSize(rowBuffer);
    for (WORD k = 0; k < w.head->columnCount; ++k) {
      const ZttColumn& c = w.head->columns[k];
      if (!c.textWidth || DWORD(c.textOffset) + c.textWidth > room) continue;
      row[c.textOffset] = 0;
      char name[sizeof c.name + 1] = "";
      std::memcpy(name, c.name, sizeof c.name);
      FormObject* field = FomFindChildByName(d->form, name);
      // The fields of a dependent table without a further row stay empty.
      if (field && !Exhausted(w, field->parent))
        FomSendMessage(field, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(row + c.textOffset), c.textWidth);
      row[c.textOffset + c.textWidth - 1] = 0;
    }
    GlobalUnlock(rowBuffer);
  }
  for (WORD i = 0; i < w.count; ++i) w.tables[i].row = RowOf(w.tables[i].statement);
  FrtUpdateRunRibbon(d, kRibbonRowServed);
}

WORD FetchFirst(HWND window, FormDocument* d, const Walk& w, HGLOBAL rowBuffer, bool* served) {
  if (!w.count) return ZTT_STATUS_NODATA;
  if (!FrtCheckPendingEdits(window, d->form, TRUE)) return ZTT_STATUS_NODATA;
  if (!SqleFetchFirst(w.tables[0].statement)) return ZTT_STATUS_OK;  // no rows: the end at once
  RefreshDependents(d->form);
  StartDependents(w);
  FillRow(d, w, rowBuffer);
  *served = true;
  return ZTT_STATUS_OK;
}

}  // namespace

BOOL FrtRestoreRowPositions(FormDocument* d, HWND window, FormTableStatementEntry* tables, WORD count) {
  if (!count) return FALSE;
  SqleStatement* master = tables[0].statement;
  if (RowOf(master) == tables[0].row) {
    for (WORD i = 1; i < count; ++i)
      if (RowOf(tables[i].statement) != tables[i].row && !SqleFetchRow(tables[i].statement, tables[i].row))
        return FALSE;
    return TRUE;
  }
  // The user moved the form since the last answer.
  if (!FrtCheckPendingEdits(window, d->form, TRUE) || !SqleFetchRow(master, tables[0].row)) return FALSE;
  RefreshDependents(d->form);
  for (WORD i = 1; i < count; ++i) {
    FormTableStatementEntry& e = tables[i];
    if (!SqleFetchFirst(e.statement)) {
      e.exhausted = 1;
      continue;
    }
    e.exhausted = 0;
    if (RowOf(e.statement) != e.row && !SqleFetchRow(e.statement, e.row)) return FALSE;
  }
  return TRUE;
}

namespace {

WORD FetchNext(HWND window, FormDocument* d, const Walk& w, HGLOBAL rowBuffer, bool* served) {
  if (!w.count) return ZTT_STATUS_NODATA;
  if (!FrtRestoreRowPositions(d, window, w.tables, w.count)) return ZTT_STATUS_FAILED;
  bool moved = false;
  for (WORD i = 1; i < w.count; ++i) {
    FormTableStatementEntry& e = w.tables[i];
    if (e.exhausted) continue;
    if (SqleFetchNext(e.statement)) {
      moved = true;
    } else {
      e.exhausted = 1;
    }
  }
  if (!moved) {
    if (!SqleFetchNext(w.tables[0].statement)) return ZTT_STATUS_OK;  // the end
    RefreshDependents(d->form);
    StartDependents(w);
  }
  FillRow(d, w, rowBuffer);
  *served = true;
  return ZTT_STATUS_OK;
}

WORD FetchLong(FormDocument* d, ZttBlock* head, HGLOBAL request) {
  auto* v = request ? static_cast<ZttLongValue*>(GlobalLock(request)) : nullptr;
  if (!v) return ZTT_STATUS_NOLONGVALUE;
  WORD status = ZTT_STATUS_OK;
  const WORD* map = ZttColumnMap(head);
  WORD entry = map && v->sourceColumn < head->mapCount ? map[v->sourceColumn] : kNoField;
  FormObject* field = nullptr;
  if (entry < head->columnCount) {
    char name[sizeof head->columns[0].name + 1] = "";
    std::memcpy(name, head->columns[entry].name, sizeof head->columns[0].name);
    field = FomFindChildByName(d->form, name);
  }
  if (field) {
    LRESULT length = FomSendMessage(field, FOMM_GETVALUELENGTH, 0, 0);
    DWORD size = static_cast<DWORD>(length > 0 ? length : 0) + 1;
    auto* text = static_cast<LPSTR>(JMEMALLOC(size));
    if (!text) {
      status = ZTT_STATUS_BUFFERTOOSMALL;
    } else {
      text[0] = 0;
      if (length > 0) FomSendMessage(field, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(text), static_cast<LPARAM>(size));
      text[size - 1] = 0;
      v->value = text;
      v->size = size;
      v->length = static_cast<DWORD>(std::strlen(text));
      v->hasData = 1;
    }
  }
  GlobalUnlock(request);
  return status;
}

}  // namespace

HTBLCOLARRAY FrtDescribeFormColumns(HWND ownerWindow, FormObject* form, WORD connection) {
  SqleStatementDesc desc{ownerWindow,           SQLEF_KEEPNAMES, SQLE_SOURCE_AUX, reinterpret_cast<LPARAM>(form),
                         FrtFieldDescOwnerProc, connection,      "SELECT",        form};
  SqleStatement* s = SqleCreateStatement(&desc);
  if (!s) return nullptr;
  FormDocument* d = FrtGetObjectDocument(form);
  if (!d) {
    SqleDestroyStatement(s);
    return nullptr;
  }
  // The document keeps it: the block's column array is the statement's.
  d->exchangeStatement = s;
  if (!SqleRun(s, SQLE_STEPS_DESCRIBE)) return nullptr;
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  // The description names its columns as the server does (without their table): each gets
  // the reference of its place in the select list, which is how the fields name theirs.
  std::vector<std::string> refs = ColumnRefs(form);
  if (!columns || TBLCOLARRAYSIZE(columns) != static_cast<int>(refs.size())) return nullptr;
  for (size_t i = 0; i < refs.size(); ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, static_cast<int>(i));
    std::memset(c->name, 0, sizeof c->name);
    lstrcpyn(c->name, refs[i].c_str(), sizeof c->name);
  }
  return columns;
}

LRESULT FrtFieldDescOwnerProc(SqleStatement* s, LPARAM ownerData, WORD code, LPARAM p1, LPARAM p2) {
  auto* form = reinterpret_cast<FormObject*>(ownerData);
  switch (code) {
    case SQLEN_GETDEFINITION: {
      FormDocument* d = FrtGetObjectDocument(form);
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      auto* tables = reinterpret_cast<LPCSTR>(FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0));
      if (!d || !def || !tables || !*tables) return 0;
      d->exchangeStatement = s;
      std::string list;
      for (const std::string& r : ColumnRefs(form)) list.append(r).push_back(0);
      list.push_back(0);
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(list.size()));
      auto* text = block ? static_cast<LPSTR>(GlobalLock(block)) : nullptr;
      if (!text) {
        if (block) GlobalFree(block);
        return 0;
      }
      std::memcpy(text, list.data(), list.size());
      def->tables = tables;
      def->tablesLength = static_cast<WORD>(DoubleNulLength(tables));
      def->columns = text;
      def->columnsLength = static_cast<WORD>(list.size());
      return 1;
    }
    case SQLEN_DEFINITIONTAKEN: {
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      if (def && def->columns)
        if (HGLOBAL block = GlobalHandle(def->columns)) {
          GlobalUnlock(block);
          GlobalFree(block);
        }
      if (def) def->columns = nullptr;
      return 1;
    }
    default: return SQLEDEFOBJECTPROC(s, ownerData, code, p1, p2);
  }
}

WORD FrtFillFieldDesc(FormObject* field, ZttColumn* entry, HTBLCOLARRAY columns, WORD offset) {
  char ref[FOM_COLUMNREFSIZE] = "";
  WORD textWidth = kNoColumnWidth;
  BYTE sourceWidth = kNoColumnWidth;
  if (FomGetColumnRef(field, ref) && ref[0]) {
    int index = -1;
    if (FormFindTableColumn(columns, ref, &index) && index >= 0) {
      const TblColumn* c = TBLCOLARRAYLOCK(columns, index);
      textWidth = c->bufSize;
      sourceWidth = c->length;
      TBLCOLARRAYUNLOCK(columns);
    }
  }
  // A number's display text has its grouping signs and sign beyond the digits.
  if (textWidth < 32 && field->dataType != DBTYPE_CHAR && field->dataType != DBTYPE_VARCHAR) textWidth = 32;
  std::memset(entry, 0, sizeof *entry);
  entry->sourceWidth = sourceWidth;
  entry->type = field->dataType ? field->dataType : kTextType;
  entry->textOffset = offset;
  entry->textWidth = textWidth;
  std::string name = ObjectName(field);
  std::memcpy(entry->name, name.data(), name.size() < sizeof entry->name ? name.size() : sizeof entry->name - 1);
  // The transfer block counts sort places from 1 (0: not sorted).
  entry->sortDirection = FrtSortDirection(field);
  entry->sortPosition = entry->sortDirection ? static_cast<BYTE>(FrtSortIndex(field, entry->sortDirection) + 1) : 0;
  entry->displayWidth = DisplayWidth(field);
  return static_cast<WORD>(offset + textWidth);
}

HGLOBAL FrtBuildFieldDescBlock(HWND servingWindow, FormDocument* d, WORD tableCount, void* statements) {
  if (!d || !d->form || !tableCount || !statements) return nullptr;
  std::vector<FormObject*> fields = FieldEntries(d->form);
  auto e = static_cast<WORD>(fields.size());
  DWORD listSize = DWORD(tableCount) * sizeof(FormTableStatementEntry);
  DWORD listAt = ZttBlockSize(e, e);
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, listAt + listSize);
  if (!block) return nullptr;
  // The description of the last block goes first: its column array is the new head's.
  if (d->exchangeStatement) {
    SqleDestroyStatement(d->exchangeStatement);
    d->exchangeStatement = nullptr;
  }
  HTBLCOLARRAY columns = FrtDescribeFormColumns(d->documentWindow, d->form, d->connection);
  auto* head = static_cast<ZttBlock*>(GlobalLock(block));
  head->server = servingWindow;
  head->source = columns;
  WORD offset = 0;
  for (WORD k = 0; k < e; ++k) offset = FrtFillFieldDesc(fields[k], &head->columns[k], columns, offset);
  head->rowWidth = offset;
  head->columnCount = e;
  head->mapCount = e;
  WORD* map = ZttColumnMap(head);
  for (WORD k = 0; k < e; ++k) map[k] = kNoField;
  for (WORD k = 0; k < e; ++k) {
    char ref[FOM_COLUMNREFSIZE] = "";
    int p = -1;
    if (!FomGetColumnRef(fields[k], ref) || !ref[0]) continue;
    auto* column = static_cast<TblColumn*>(FormFindTableColumn(columns, ref, &p));
    if (!column || p < 0) continue;
    // Positions beyond the entries have no place in the map.
    if (p < e) map[p] = k;
    if (fields[k]->type == FOMT_PICTURE && column->type == DBTYPE_LONGVARCHAR) column->longPicture = 1;
  }
  std::memcpy(reinterpret_cast<BYTE*>(head) + listAt, statements, listSize);
  GlobalUnlock(block);
  return block;
}

LRESULT FrtHandleDataExchange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FormDocument* d = FormDocumentOf(window);
  if (!d || !d->form) return 0;
  if (message == DFFM_OPENSOURCE) {
    HGLOBAL list = nullptr;
    DWORD size = FormBuildTableStatementList(d, &list);
    if (!size || !list) return 0;
    HGLOBAL block = FrtBuildFieldDescBlock(reinterpret_cast<HWND>(wParam), d,
                                           static_cast<WORD>(size / sizeof(FormTableStatementEntry)), GlobalLock(list));
    GlobalUnlock(list);
    GlobalFree(list);
    return static_cast<LRESULT>(HandleToWord(block));
  }
  HGLOBAL block = WordToHandle<HGLOBAL>(LOWORD(wParam));
  auto* head = block ? static_cast<ZttBlock*>(GlobalLock(block)) : nullptr;
  if (!head) return 0;
  WORD status = ZTT_STATUS_REFUSED;
  bool served = false;
  HGLOBAL buffer = WordToHandle<HGLOBAL>(HIWORD(lParam));
  switch (message) {
    case DFFM_FETCHLONG:
      status = FetchLong(d, head, buffer);
      served = status == ZTT_STATUS_OK;
      break;
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      Walk w = WalkOf(block, head, d->form);
      status = message == DFFM_FETCHFIRSTROW ? FetchFirst(window, d, w, buffer, &served)
                                             : FetchNext(window, d, w, buffer, &served);
      break;
    }
    default: break;
  }
  head->status = status;
  GlobalUnlock(block);
  // After the last row: 0 with status 0.
  return served ? 1 : 0;
}

// ---- Command 4721: the form's rows copied into a file ----

BOOL FrtCanCopyFormToFile(FormDocument* d) {
  return d && d->form && FormIsRunMode(d) && !(d->flagsB & FORMB_PLAN) && DFFCOUNTFILTERS(DFF_ALL) > 0 &&
         SqleGetObjectQuery(d->form, nullptr) != nullptr;
}

void FrtCopyFormToFile(HWND window, FormDocument* d) {
  if (!FrtCanCopyFormToFile(d)) return;
  if (!FrtCheckPendingEdits(window, d->form, FALSE)) return;
  FileDialogInfo info{};
  info.mode = kExportMode;
  info.flags = kExportDialogFlags;
  FormLoadString(IDS_FRT_COPYTOFILE, info.caption, sizeof info.caption);
  // The first table's name without its creator, as short as the old file names.
  if (auto* tables = reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0)))
    lstrcpyn(info.fileName, FrtStripQualifier(tables), kProposedNameLength + 1);
  if (!SVASDODLGSAVEAS(window, &info)) return;
  DFFDOTBLEXPORT(window, info.typeIndex, info.fileName);
}
