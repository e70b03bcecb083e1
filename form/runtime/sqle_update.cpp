// The "UPDATE" statement class: writes the changed cells of one row of a row cache back to
// the one table of its source "SELECT". Before writing, the row is re-read through the
// source (under the write lock) so that another user's change or deletion is reported
// first. Ordinary columns go in one UPDATE whose SET list names only the row's changed
// cells; each changed long column is written by a statement of its own. The row is found
// by the server's row identifier, else by the table's stored update key; the key values
// bound are the ones just re-read, never typed texts.
//
// Stage bits (SqleUpdateData::stage): 1 text built, 2 row re-read and accepted, 4
// compiled, 0x10 bound, 0x20 executed. Building the text resets them all (the text is
// every row's own: its SET list is that row's changed cells); compiling needs 1; binding
// needs 4 or force (a row whose changes are all long columns has no main text); executing
// needs 0x10. The text depends only on the source and on which columns the SET list
// names, so a row naming the columns of the text built last keeps that text (its serial
// says which text it is), and a text compiled last is taken as compiled while the shared
// class-1 cursor's compile stamp says nothing else was compiled on it since.
//
// Binding turns the source's key buffers from the display text the row check re-read
// into the database form in place: the row's later binds (a long column's statement, then
// the main one) take them in that form (keyMode), until the row is read again.
//
// Also here, shared with "INSERT" and "DELETE": the target table, the WHERE part, the
// stored key taken from the form and the row check (which reads a row the apply pass holds
// for its change as held, any other under the write lock).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/table_keys.h"
#include "form/core/form_resource.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

constexpr int kRowIdText = 15;
constexpr int kKeyCompareText = 20, kKeyCompareTail = 21, kKeyBeforeText = 22, kKeyAfterText = 23;

enum : BYTE { kText = 1, kRowChecked = 2, kCompiled = 4, kBound = 0x10, kExecuted = 0x20 };

struct SqleUpdateData {
  WORD bindNumber;
  LONG row;
  WORD longColumns;  // an updatable long column was left out of the SET list, or written
  WORD valuesBound;
  WORD hasCreator;
  // How the source's key values are held: as re-read (display text) until the first bind
  // of the row turns them into the database form in place.
  WORD keyMode;
  SqleStatement* source;
  BYTE stage;
  FormHeap heap;
  DBCURSOR cursor;
  std::string* text;
  SqleStoredKey* storedKey;
  std::string* table;  // the target as the server reads it
  // The columns (their indexes in the source) the text's SET list names, and its source.
  std::vector<int>* textColumns;
  SqleStatement* textSource;
  uint32_t textSerial;      // counts the texts built
  uint32_t compiledSerial;  // the text compiledStamp's statement was compiled from
  uint64_t compiledStamp;   // 0: none to take again
  SqleStatement* tableSource;  // the source `table` was made for
  struct Writable* writable;
  struct RowPlan* plan;
};

// The columns of a source an UPDATE may write (updatable, no identity column, past a
// leading row id), by their indexes in its column array, ordinary and long apart: worked
// out once for a source and its column array.
struct Writable {
  SqleStatement* source = nullptr;
  HTBLCOLARRAY columns = nullptr;
  std::vector<int> ordinary, longs;
};

// The writable columns changed in one row: worked out once for the row's steps. The row
// check before them asks whether the row takes several statements, the text names the
// ordinary ones, the bind writes and binds them; `by` says which of them worked it out,
// so that each later step of the same row takes it and any other call works it out anew.
struct RowPlan {
  enum By { kNone, kSeveral, kText } by = kNone;
  SqleStatement* source = nullptr;
  LONG row = 0;
  std::vector<int> ordinary, longs;
};

SqleUpdateData* Data(SqleStatement* s) { return static_cast<SqleUpdateData*>(SqleGetClassData(s)); }
int ServerKind(SqleStatement* s) { return SqleStatementConnectionInfo(s, 1); }
bool HasRowId(SqleStatement* s) { return !SqleStatementConnectionInfo(s, 0); }

bool IsUpdatable(SqleStatement* source, const TblColumn* c, int kind) {
  if (kind == 1 || (c->flags & TCF_READONLY)) return false;
  BYTE access = static_cast<BYTE>(SqleSend(source, SQLEM_GETACCESS, 0, 0));
  return access == 0x7F || (access & 0x40) || ((c->flags & TCF_UPDATABLE) && (access & 4));
}

WORD CacheOf(SqleStatement* s, SqleStatement* source) { return s->cacheId ? s->cacheId : source->cacheId; }

// The key a query found for its table and marked in its columns (the catalog's, when the
// form stores none: a form saved before forms stored their keys), as a stored key
// section of that table; empty without a marked column.
std::string KeyOfSource(SqleStatement* source) {
  auto* list = reinterpret_cast<LPCSTR>(SqleSend(source, SQLEM_GETTABLES, 0, 0));
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
  if (!list || !*list || !columns) return {};
  std::string pairs;
  int count = 0;
  for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n && count < 255; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!(c->flags & (TCF_KEY1 | TCF_KEY2))) continue;
    pairs += std::string(list) + '\0' + FrtStripQualifier(c->name) + '\0';
    ++count;
  }
  return count ? std::string(1, static_cast<char>(count)) + '\0' + pairs : std::string();
}

}  // namespace

// ---- Shared by the writing classes ----

std::string SqleLoadTemplate(SqleStatement* s, UINT id) {
  char text[512] = "";
  LoadString(SqleClassInstance(s), id, text, sizeof text);
  return text;
}

std::string SqleMergeTemplate(SqleStatement* s, std::string text, std::initializer_list<std::string> inserts) {
  size_t room = text.size() + 1;
  for (const std::string& i : inserts) room += i.size();
  std::string buffer(text);
  buffer.resize(room);
  for (const std::string& i : inserts)
    if (!STRGMERGETEXT(SqleCallWindow(s), buffer.data(), i.c_str(), static_cast<int>(room))) return {};
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

SqleStatement* SqleWriteSource(SqleStatement* s, SqleStoredKey** storedKey, FormHeap heap) {
  SqleStatement* source = nullptr;
  const void* key = nullptr;
  if (s->flags & SQLEF_SOURCEGIVEN) {
    source = reinterpret_cast<SqleStatement*>(s->ownerData);
  } else {
    SqleSourceDefinition definition{};
    if (SqleNotifyOwner(s, SQLEN_GETDEFINITION, reinterpret_cast<LPARAM>(&definition), SQLE_DEFINE_SOURCE)) {
      source = definition.source;
      key = definition.storedKey;
    }
  }
  if (!source || !storedKey) return source;
  if (*storedKey) FormHeapFree(*storedKey);
  *storedKey = nullptr;
  // The row identifier addresses rows where the server has one and the source was given.
  if (!(s->flags & SQLEF_SOURCEGIVEN) || !HasRowId(s)) {
    if (!key && s->ownerObject)
      key = reinterpret_cast<const void*>(FomSendMessage(s->ownerObject, FOMM_FORM_GETUPDATEKEYS,
                                                         SqleSend(source, SQLEM_GETTABLES, 0, 0), 0));
    // Without one the row goes by the key the query found: the key it was let edit by.
    std::string found;
    if (!key && !(found = KeyOfSource(source)).empty()) key = found.data();
    DWORD size = key ? FormKeySectionSize(static_cast<const SqleStoredKey*>(key), 0xFFFF) : 0;
    if (!size) return nullptr;
    *storedKey = static_cast<SqleStoredKey*>(FormHeapAllocZero(heap, static_cast<WORD>(size)));
    if (!*storedKey) return nullptr;
    std::memcpy(*storedKey, key, size);
    SqleSourceDefinition taken{source, *storedKey, static_cast<WORD>(size)};
    SqleNotifyOwner(s, SQLEN_DEFINITIONTAKEN, reinterpret_cast<LPARAM>(&taken), SQLE_DEFINE_SOURCE);
  }
  return source;
}

BOOL SqleWriteTargetTable(SqleStatement* s, SqleStatement* source, std::string* table, WORD* hasCreator) {
  auto* list = reinterpret_cast<LPCSTR>(SqleSend(source, SQLEM_GETTABLES, 0, 0));
  if (!list || !*list || list[std::strlen(list) + 1]) return FALSE;  // exactly one table
  *hasCreator = std::strchr(list, '.') != nullptr;
  *table = SrvQuotedPath(ServerKind(s), list);
  return !table->empty();
}

BOOL SqleWriteWherePart(SqleStatement* s, SqleStatement* source, const SqleStoredKey* key, WORD* number,
                        std::string* out) {
  int kind = ServerKind(s);
  std::string where = SqleLoadTemplate(s, IDS_FRT_WHERE);
  if (HasRowId(s)) {
    std::string rowId = SRVCAPQUERYSERVERSTR(kind, kRowIdText);
    if (rowId.empty()) return FALSE;
    where += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_ROWIDEQUALS),
                               {SrvQuotedName(kind, rowId), std::to_string((*number)++)});
    *out = where;
    return TRUE;
  }
  if (!key || !key->count) return FALSE;
  const char* pair = SqleStoredKeyPairs(key);
  for (int k = 0; k < key->count; ++k) {
    std::string table = pair;
    std::string column = pair + table.size() + 1;
    pair += table.size() + column.size() + 2;
    if (k) where += SqleLoadTemplate(s, IDS_FRT_KEYAND);
    std::string reference = SrvQuotedPath(kind, table) + "." + SrvQuotedName(kind, column);
    int conversion = -1;
    int columnKind = DBTLISIDENTCOLUMN(SqleCallWindow(s), kind, column.c_str(), &conversion, 0);
    std::string n = std::to_string((*number)++);
    if (columnKind == 32) {
      char before[128], after[128];
      lstrcpyn(before, SRVCAPQUERYSERVERSTR(kind, kKeyBeforeText), sizeof before);
      lstrcpyn(after, SRVCAPQUERYSERVERSTR(kind, kKeyAfterText), sizeof after);
      where += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_KEYEQUALS),
                                 {reference, TdocColonPart(before, conversion), n, TdocColonPart(after, conversion)});
    } else if (columnKind == 2) {
      // The server's comparison names a bind place: the value is bound, never written in.
      where += SqleMergeTemplate(s, SRVCAPQUERYSERVERSTR(kind, kKeyCompareText), {reference, n}) +
               SRVCAPQUERYSERVERSTR(kind, kKeyCompareTail);
    } else {
      where += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_KEYEQUALS), {reference, "", n, ""});
    }
  }
  (void)source;
  *out = where;
  return TRUE;
}

namespace {
// The rows of a source the apply pass running holds for its change.
SqleStatement* g_heldSource = nullptr;
const std::vector<LONG>* g_heldRows = nullptr;
}  // namespace

void SqleSetHeldRows(SqleStatement* source, const std::vector<LONG>* rows) {
  g_heldSource = rows ? source : nullptr;
  g_heldRows = rows;
}

LRESULT SqleWriteCheckRow(SqleStatement* s, SqleStatement* source, LONG row) {
  if (!source) return 0;
  HWND window = SqleCallWindow(s);
  int status = 0;
  // A held row was read under the pass's lock already: its fetch gives what that read found.
  bool held = source == g_heldSource && std::binary_search(g_heldRows->begin(), g_heldRows->end(), row);
  BOOL read = SqleFetchCursorRow(source, window, row, &status, !held);
  SqleDropReReadLongs(source);
  WORD cache = CacheOf(s, source);
  std::string shown = std::to_string(row + 1);
  auto ask = [&](UINT text) {
    int answer = STRGWRITETEXT(window, SqleClassInstance(s), STRG_MESSAGEBOX, shown.c_str(), IDS_FRT_DBWARNINGCAPTION,
                               static_cast<WORD>(text), MB_YESNO | MB_ICONEXCLAMATION);
    return answer == IDYES ? 0x10000 : 0;
  };
  // One test for both marks: a row neither changed nor deleted by another is the rule.
  if (cache && CacheTestRowFlags(cache, row, ROW_CHANGEDBYOTHER | ROW_DELETEDBYOTHER)) {
    if (read && CacheTestRowFlags(cache, row, ROW_CHANGEDBYOTHER)) return ask(IDS_FRT_CHANGEDBYOTHER);
    if (CacheTestRowFlags(cache, row, ROW_DELETEDBYOTHER)) return ask(IDS_FRT_DELETEDBYOTHER);
  }
  if (!read) {
    if (status == 1805 || status == 6911 || status == 20051)
      STRGWRITETEXT(window, SqleClassInstance(s), STRG_MESSAGEBOX, nullptr, IDS_FRT_DBWARNINGCAPTION,
                    IDS_FRT_ROWLOCKED, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

// ---- The UPDATE class ----

namespace {

HTBLCOLARRAY ColumnsOf(SqleStatement* source) {
  return reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
}

int KindOf(SqleStatement* s, const TblColumn* c) {
  int conversion = -1;
  return DBTLISIDENTCOLUMN(SqleCallWindow(s), ServerKind(s), FrtStripQualifier(c->name), &conversion, 0);
}

const Writable& WritableOf(SqleStatement* s, SqleUpdateData* d, SqleStatement* source) {
  Writable& w = *d->writable;
  HTBLCOLARRAY columns = ColumnsOf(source);
  if (w.source == source && w.columns == columns) return w;
  w.source = source;
  w.columns = columns;
  w.ordinary.clear();
  w.longs.clear();
  for (int i = SqleLeadsWithRowId(source) ? 1 : 0, n = columns ? TBLCOLARRAYSIZE(columns) : 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (IsUpdatable(source, c, KindOf(s, c))) (c->type == DBTYPE_LONGVARCHAR ? w.longs : w.ordinary).push_back(i);
  }
  return w;
}

// The row's plan: taken when the step before of the same row (`after`) worked it out.
const RowPlan& PlanOf(SqleStatement* s, SqleUpdateData* d, SqleStatement* source, LONG row, RowPlan::By after) {
  RowPlan& plan = *d->plan;
  if (after != RowPlan::kNone && plan.by == after && plan.source == source && plan.row == row) return plan;
  const Writable& w = WritableOf(s, d, source);
  WORD cache = CacheOf(s, source);
  plan.source = source;
  plan.row = row;
  plan.ordinary.clear();
  plan.longs.clear();
  for (int i : w.ordinary) {
    const TblColumn* c = TBLCOLARRAYDREF(w.columns, i);
    if (CacheIsCellModified(cache, CacheColumnId(cache, c), row, c->type)) plan.ordinary.push_back(i);
  }
  for (int i : w.longs) {
    const TblColumn* c = TBLCOLARRAYDREF(w.columns, i);
    if (CacheIsCellModified(cache, CacheColumnId(cache, c), row, c->type)) plan.longs.push_back(i);
  }
  return plan;
}

LRESULT BuildText(SqleStatement* s, SqleUpdateData* d) {
  d->stage = 0;
  d->bindNumber = 1;
  d->longColumns = 0;
  // A source given as the owner's data stays the statement's, and so does its stored key.
  if (!(s->flags & SQLEF_SOURCEGIVEN) || !d->source || d->source != reinterpret_cast<SqleStatement*>(s->ownerData))
    d->source = SqleWriteSource(s, &d->storedKey, d->heap);
  if (!d->source) return 0;
  if (d->tableSource != d->source) {
    d->tableSource = nullptr;
    if (!SqleWriteTargetTable(s, d->source, d->table, &d->hasCreator)) return 0;
    d->tableSource = d->source;
  }
  HTBLCOLARRAY columns = ColumnsOf(d->source);
  const RowPlan& plan = PlanOf(s, d, d->source, d->row, RowPlan::kSeveral);
  d->plan->by = RowPlan::kText;
  if (!WritableOf(s, d, d->source).longs.empty()) d->longColumns = 1;
  const std::vector<int>& named = plan.ordinary;
  if (named.empty()) return 0;  // the long columns alone are written by a forced bind
  if (d->textSerial && d->textSource == d->source && *d->textColumns == named) {
    d->stage |= kText;
    return 1;
  }
  std::string set;
  for (int i : named) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!set.empty()) set += ", ";
    set += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_SETITEM),
                             {SrvQuotedName(ServerKind(s), FrtStripQualifier(c->name)), std::to_string(d->bindNumber++)});
  }
  std::string where;
  if (!SqleWriteWherePart(s, d->source, d->storedKey, &d->bindNumber, &where)) return 0;
  *d->text = SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_PROBEUPDATE), {*d->table}) + set + where;
  *d->textColumns = named;
  d->textSource = d->source;
  ++d->textSerial;
  d->stage |= kText;
  return 1;
}

LRESULT Compile(SqleStatement* s, SqleUpdateData* d) {
  if (s->busy || !(d->stage & kText) || (d->stage & kCompiled)) return 0;
  d->cursor = SqleOpenStatementCursor(s, 1);
  if (!d->cursor) return 0;
  if (d->compiledStamp && d->compiledStamp == appkrn::db::CompileStamp(d->cursor) &&
      d->compiledSerial == d->textSerial) {
    d->stage |= kCompiled;
    return 1;
  }
  d->compiledStamp = 0;
  SqleSetBusy(s);
  BOOL compiled = DBSCOMPILE(SqleCallWindow(s), d->cursor, d->text->c_str(), 0);
  SqleClearBusy(s);
  if (!compiled) return 0;
  d->compiledStamp = appkrn::db::CompileStamp(d->cursor);
  d->compiledSerial = d->textSerial;
  d->stage |= kCompiled;
  return 1;
}

// One long column of the row by a statement of its own, on the class-8 cursor.
bool WriteLongColumn(SqleStatement* s, SqleUpdateData* d, const TblColumn* c) {
  if (s->busy) return false;
  WORD cache = CacheOf(s, d->source);
  WORD id = CacheColumnId(cache, c);
  void* block = CacheGetLongCell(cache, d->row, id);
  if (!block) return true;  // nothing to write
  LONG size = CacheGetLongCellSize(cache, d->row, id);
  DBCURSOR cursor = SqleOpenStatementCursor(s, 8);
  if (!cursor) return false;
  WORD number = 2;
  std::string where;
  if (!SqleWriteWherePart(s, d->source, d->storedKey, &number, &where)) return false;
  std::string text = SqleLoadTemplate(s, IDS_FRT_UPDATELONG);
  size_t at1 = text.find("%1"), at2 = text.find("%2");
  if (at1 == std::string::npos || at2 == std::string::npos || at2 < at1) return false;
  text = text.substr(0, at1) + *d->table + text.substr(at1 + 2, at2 - at1 - 2) +
         SrvQuotedName(ServerKind(s), FrtStripQualifier(c->name)) + text.substr(at2 + 2) + where;
  HWND window = SqleCallWindow(s);
  WORD keyNumber = 2;
  SqleSetBusy(s);
  bool ok = DBSCOMPILE(window, cursor, text.c_str(), 0);
  SqleClearBusy(s);
  ok = ok && SqleBindKey(d->keyMode, &keyNumber, cursor, d->storedKey, d->source);
  if (ok) d->keyMode = SQLE_BIND_DATABASE;
  ok = ok && DBSBINDLONGBYNUMBER(window, cursor, 1);
  if (!ok) return false;
  SqleSetBusy(s);
  ok = DBSWRITELONG(window, cursor, block, static_cast<int>(size)) && DBSENDLONG(window, cursor) &&
       DBSEXECUTE(window, cursor);
  SqleClearBusy(s);
  if (!ok) return false;
  d->longColumns = 1;
  if (SqleStatementConnectionInfo(s, 6)) {
    int status = 0;
    BOOL read = SqleFetchCursorRow(d->source, window, d->row, &status, TRUE);
    SqleDropReReadLongs(d->source);
    d->keyMode = SQLE_BIND_DISPLAY;  // read again as text
    if (!read && (status == 1805 || status == 6911 || status == 20051)) {
      STRGWRITETEXT(window, SqleClassInstance(s), STRG_MESSAGEBOX, nullptr, IDS_FRT_DBWARNINGCAPTION,
                    IDS_FRT_ROWLOCKED, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  return true;
}

LRESULT Bind(SqleStatement* s, SqleUpdateData* d, LONG row, bool force) {
  if (!force && !(d->stage & kCompiled)) return 0;
  if (!d->source) d->source = SqleWriteSource(s, &d->storedKey, d->heap);
  if (!d->source || (d->table->empty() && !SqleWriteTargetTable(s, d->source, d->table, &d->hasCreator))) return 0;
  d->row = row;
  d->valuesBound = 0;
  HTBLCOLARRAY columns = ColumnsOf(d->source);
  WORD cache = CacheOf(s, d->source);
  const RowPlan& plan = PlanOf(s, d, d->source, row, RowPlan::kText);
  d->plan->by = RowPlan::kNone;
  for (int i : plan.longs)
    if (!WriteLongColumn(s, d, TBLCOLARRAYDREF(columns, i))) return 0;
  WORD number = 1;
  HWND window = SqleCallWindow(s);
  for (size_t k = 0; k < plan.ordinary.size() && (d->stage & kCompiled); ++k) {
    TblColumn* c = TBLCOLARRAYDREF(columns, plan.ordinary[k]);
    d->valuesBound = 1;
    std::memset(c->buffer, 0, c->bufSize);
    CacheGetCell(cache, row, CacheColumnId(cache, c), c->buffer, static_cast<WORD>(c->bufSize - 1), FALSE);
    if (!SqleBindValue(window, d->cursor, c, SQLE_BIND_DISPLAY, &number)) return 0;
  }
  // The key values are in the source's buffers as the row check re-read them.
  if (d->valuesBound) {
    if (!SqleBindKey(d->keyMode, &number, d->cursor, d->storedKey, d->source)) return 0;
    d->keyMode = SQLE_BIND_DATABASE;
  }
  d->stage |= kBound;
  return 1;
}

LRESULT Execute(SqleStatement* s, SqleUpdateData* d) {
  if (s->busy || !(d->stage & kBound)) return 0;
  if (d->valuesBound) {
    SqleSetBusy(s);
    BOOL executed = DBSEXECUTE(SqleCallWindow(s), d->cursor);
    SqleClearBusy(s);
    if (!executed) return 0;
  }
  d->stage |= kExecuted;
  return 1;
}

LRESULT Commit(SqleStatement* s, SqleUpdateData* d) {
  if (s->busy) return 0;
  DBCURSOR cursor = d->cursor;
  if (!cursor && d->longColumns) cursor = SqleOpenStatementCursor(s, 8);
  return cursor ? DBSCOMMIT(SqleCallWindow(s), cursor) : 0;
}

LRESULT Destroy(SqleStatement* s, SqleUpdateData* d) {
  if (d->storedKey) FormHeapFree(d->storedKey);
  delete d->text;
  delete d->table;
  delete d->textColumns;
  delete d->writable;
  delete d->plan;
  FormHeapFree(d);
  SqleSetClassData(s, nullptr);
  return 1;
}

}  // namespace

LRESULT SqleUpdateClassProc(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  if (message == SQLEM_CREATE) {
    auto* d = static_cast<SqleUpdateData*>(FormHeapAllocZero(SqleGetHeap(), sizeof(SqleUpdateData)));
    if (!d) return 0;
    d->heap = SqleGetHeap();
    d->keyMode = SQLE_BIND_DISPLAY;
    d->text = new std::string;
    d->table = new std::string;
    d->textColumns = new std::vector<int>;
    d->writable = new Writable;
    d->plan = new RowPlan;
    SqleSetClassData(s, d);
    return 1;
  }
  SqleUpdateData* d = Data(s);
  if (!d) return SQLEDEFCLASSPROC(s, message, p1, p2);
  switch (message) {
    case SQLEM_DESTROY: return Destroy(s, d);
    case SQLEM_BUILDTEXT: return BuildText(s, d);
    case SQLEM_DESCRIBE: return Compile(s, d);
    case SQLEM_BIND: return Bind(s, d, static_cast<LONG>(p2), p1 == 1);
    case SQLEM_EXECUTE: return Execute(s, d);
    case SQLEM_CHECKROW: {
      d->stage &= ~kRowChecked;
      SqleStatement* source = SqleWriteSource(s, nullptr, d->heap);
      d->row = static_cast<LONG>(p2);
      d->keyMode = SQLE_BIND_DISPLAY;
      LRESULT answer = SqleWriteCheckRow(s, source, d->row);
      if (answer) d->stage |= kRowChecked;
      return answer;
    }
    case SQLEM_GETTABLES:
    case SQLEM_GETLIST: return d->source ? SqleSend(d->source, SQLEM_GETTABLES, 0, 0) : 0;
    case SQLEM_GETCURSOR: return d->cursor;
    case SQLEM_COMMIT: return Commit(s, d);
    case SQLEM_GETCOLUMNS: return d->longColumns;
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

BOOL SqleUpdateRunsSeveral(SqleStatement* s, LONG row) {
  SqleUpdateData* d = s && s->classProc == SqleUpdateClassProc ? Data(s) : nullptr;
  SqleStatement* source = d ? SqleWriteSource(s, nullptr, d->heap) : nullptr;
  if (!source) return FALSE;
  const RowPlan& plan = PlanOf(s, d, source, row, RowPlan::kNone);
  d->plan->by = RowPlan::kSeveral;
  return plan.longs.size() + (plan.ordinary.empty() ? 0 : 1) > 1;
}

LPCSTR SqleWriteText(SqleStatement* s) {
  SqleUpdateData* d = s && s->classProc == SqleUpdateClassProc ? Data(s) : nullptr;
  return d && (d->stage & kText) ? d->text->c_str() : nullptr;
}
