// The "INSERT" and "DELETE" statement classes: new rows of a row cache written into the
// one table of the source "SELECT", and rows marked deleted removed after each is re-read
// through the source. The target table, the WHERE part, the stored key and the row check
// are the "UPDATE" class's (sqle_update.cpp).
//
// INSERT stages: 1 text built, 4 compiled, 0x10 bound, 0x20 executed. The text is built
// and compiled once per pass; each new row is then bound (which clears 0x10 and 0x20) and
// executed. Columns the server fills (its row identifier, generated and identity columns,
// as the kernel names them for the target table) are left out of the column list.
// DELETE stages: 1 text built, 4 compiled, 0x10 bound, 0x20 executed, for every row after
// its row check.
#include <cstring>
#include <string>

#include "form/core/form_resource.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

// Each step tests the bit set by the step before it, so a step called too early returns 0 and does
// nothing. Building the text starts again from 0, which forces a new compile and bind.
enum : BYTE { kText = 1, kCompiled = 4, kBound = 0x10, kExecuted = 0x20 };
constexpr int kNotUnique = 805, kLocked = 1805, kRowChanged = 806;
constexpr LONG kFirstNewRow = -32750;

// The block comes zeroed from the form heap and no constructor runs on it, so the strings are held
// by pointer: created on SQLEM_CREATE, deleted on SQLEM_DESTROY.
struct SqleInsertData {
  WORD bindNumber;  // 1 plus the number of listed columns
  LONG row;
  WORD hasCreator;
  WORD longValues;
  SHORT rowIdColumn;  // the source column left to the server, -1 for none
  // Set whenever kText is set, because InsertText gives up before that bit when there is no
  // source. InsertBind relies on this and does not test it.
  SqleStatement* source;
  BYTE stage;
  // The connection's class 1 cursor, shared with its other statements, so destroying this
  // statement leaves it open.
  DBCURSOR cursor;
  FormHeap heap;
  std::string* text;
  std::string* listed;  // a byte a source column: 1 when the INSERT lists it
};

struct SqleDeleteData {
  WORD bindNumber;
  LONG row;
  BYTE stage;
  FormHeap heap;
  SqleStatement* source;
  DBCURSOR cursor;
  std::string* text;
  // Filled by SqleWriteSource while the text is built. The WHERE part and DeleteBind must use this
  // same key, so that the places in the text and the bound values agree. Freed on SQLEM_DESTROY.
  SqleStoredKey* storedKey;
};

HTBLCOLARRAY ColumnsOf(SqleStatement* source) {
  return reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0));
}
int ServerKind(SqleStatement* s) { return SqleStatementConnectionInfo(s, 1); }
int KindOf(SqleStatement* s, const TblColumn* c) {
  int conversion = -1;
  return DBTLISIDENTCOLUMN(SqleCallWindow(s), ServerKind(s), FrtStripQualifier(c->name), &conversion, 0);
}
// As KindOf, asking the server too whether it fills the column of `table` itself (an
// identity or generated column): such a column is left to it.
int InsertKindOf(SqleStatement* s, const std::string& table, const TblColumn* c) {
  int kind = KindOf(s, c);
  // The answer from the name alone wins. The server is asked only when that answer is 0 and there
  // is a table name to qualify the column with.
  if (kind || table.empty()) return kind;
  int conversion = -1;
  std::string qualified = table + "." + FrtStripQualifier(c->name);
  return DBTLISIDENTCOLUMN(SqleCallWindow(s), ServerKind(s), qualified.c_str(), &conversion,
                           SqleOpenStatementCursor(s, 1));
}
// The statement's own cache goes before the source's; the result is 0 when neither has one.
WORD CacheOf(SqleStatement* s, SqleStatement* source) { return s->cacheId ? s->cacheId : source->cacheId; }

int Box(SqleStatement* s, UINT text, LPCSTR insert, UINT style) {
  return STRGWRITETEXT(SqleCallWindow(s), SqleClassInstance(s), STRG_MESSAGEBOX, insert, IDS_FRT_DBERRORCAPTION,
                       static_cast<WORD>(text), style);
}

// The cursor is stored through the pointer before compiling, so it stays set even when the compile
// fails. Busy is held only around the kernel call and is cleared on both outcomes, otherwise later
// steps that test it would refuse.
bool Compile(SqleStatement* s, DBCURSOR* cursor, const std::string& text) {
  *cursor = SqleOpenStatementCursor(s, 1);
  if (!*cursor) return false;
  SqleSetBusy(s);
  BOOL compiled = DBSCOMPILE(SqleCallWindow(s), *cursor, text.c_str(), 0);
  SqleClearBusy(s);
  return compiled;
}

// Executes with the kernel's error boxes off: the error code, 0 on success, -1 when the
// failure has no code.
int ExecuteQuietly(SqleStatement* s, DBCURSOR cursor) {
  HWND window = SqleCallWindow(s);
  // With the boxes off the callers can pick their own message by code. They are switched on again
  // before the outcome is looked at, so no way out leaves them off.
  DBSERRORTOGGLE(0);
  SqleSetBusy(s);
  BOOL executed = DBSEXECUTE(window, cursor);
  SqleClearBusy(s);
  DBSERRORTOGGLE(1);
  if (executed) return 0;
  int code = 0;
  DBSERROR(window, cursor, &code);
  return code ? code : -1;
}

// ---- INSERT ----

SqleInsertData* InsertData(SqleStatement* s) { return static_cast<SqleInsertData*>(SqleGetClassData(s)); }

LRESULT InsertText(SqleStatement* s, SqleInsertData* d) {
  // Cleared first, so that a build that fails half way leaves no stage bit and the old text cannot
  // be compiled or handed out.
  d->stage = 0;
  d->bindNumber = 1;
  d->rowIdColumn = -1;
  // No stored key is asked for: an INSERT has no WHERE part.
  d->source = SqleWriteSource(s, nullptr, d->heap);
  if (!d->source) return 0;
  std::string table;
  if (!SqleWriteTargetTable(s, d->source, &table, &d->hasCreator)) return 0;
  HTBLCOLARRAY columns = ColumnsOf(d->source);
  int n = columns ? TBLCOLARRAYSIZE(columns) : 0;
  auto* tables = reinterpret_cast<LPCSTR>(SqleSend(d->source, SQLEM_GETTABLES, 0, 0));
  std::string source = tables ? tables : "";
  std::string list;
  d->listed->assign(static_cast<size_t>(n), '\0');
  // A leading row identifier is stepped over and keeps its 0 byte in `listed`, so InsertBind skips
  // it as well.
  for (int i = SqleLeadsWithRowId(d->source) ? 1 : 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    int kind = InsertKindOf(s, source, c);
    if (kind == 2 || kind == 32) d->rowIdColumn = static_cast<SHORT>(i);
    // A column left out gets neither a `listed` byte nor a bind number, which keeps text and
    // binding in step. With columns A, B, C and B filled by the server, `listed` is 1, 0, 1,
    // bindNumber ends at 3, and InsertBind gives A place 1 and C place 2.
    if (kind != 0) continue;
    (*d->listed)[static_cast<size_t>(i)] = 1;
    if (!list.empty()) list += ", ";
    list += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_COLUMNITEM),
                              {SrvQuotedName(ServerKind(s), FrtStripQualifier(c->name))});
    ++d->bindNumber;
  }
  if (list.empty() || d->bindNumber < 2) return 0;
  std::string values = SqleLoadTemplate(s, IDS_FRT_VALUES);
  // bindNumber is one past the last place: 4 for three listed columns, which gives places 1, 2 and
  // 3.
  for (WORD k = 1; k < d->bindNumber; ++k) {
    if (k > 1) values += ", ";
    values += SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_BINDPLACE), {std::to_string(k)});
  }
  *d->text = SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_INSERTINTO), {table}) + list + values + ")";
  d->stage |= kText;
  return 1;
}

LRESULT InsertCompile(SqleStatement* s, SqleInsertData* d) {
  if (s->busy || !(d->stage & kText)) return 0;
  if (!Compile(s, &d->cursor, *d->text)) return 0;
  d->stage |= kCompiled;
  return 1;
}

// True means the row must be refused and the user has already been told which column is empty; the
// caller just returns 0.
bool EmptyNotNull(SqleStatement* s, const TblColumn* c) {
  if (!(c->flags & (TCF_NOTNULL | TCF_KEY2))) return false;
  Box(s, IDS_FRT_NOTNULL, FrtStripQualifier(c->name), MB_OK | MB_ICONSTOP);
  return true;
}

LRESULT InsertBind(SqleStatement* s, SqleInsertData* d, LONG row) {
  if (!(d->stage & kCompiled)) return 0;
  // Text and compile stay valid for the next row, but the old binding does not: if a value below
  // fails, InsertExecute refuses instead of sending a half-bound row.
  d->stage &= ~(kBound | kExecuted);
  d->row = row;
  HTBLCOLARRAY columns = ColumnsOf(d->source);
  WORD cache = CacheOf(s, d->source);
  HWND window = SqleCallWindow(s);
  int n = columns ? TBLCOLARRAYSIZE(columns) : 0;
  WORD number = 1;
  // `listed` was sized when the text was built, so the second test keeps the index inside it
  // should the source have more columns by now.
  for (int i = 0; i < n && static_cast<size_t>(i) < d->listed->size(); ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!(*d->listed)[static_cast<size_t>(i)]) continue;
    if (c->type == DBTYPE_LONGVARCHAR) {
      WORD id = CacheColumnId(cache, c);
      void* block = CacheGetLongCell(cache, row, id);
      LONG size = block ? CacheGetLongCellSize(cache, row, id) : 0;
      if (!block) {
        // No value: NULL, not an unbound place (a server refuses those).
        if (!DBSBINDBYNUMBER(window, d->cursor, number++, "", 0, DBBIND_TEXT)) return 0;
        continue;
      }
      d->longValues = 1;
      if (!size && EmptyNotNull(s, c)) return 0;
      // The place is bound first, then the data written, then the long value ended. `number` is
      // advanced through its pointer here, whereas the NULL case above advances it itself.
      if (!SqleBindValue(window, d->cursor, c, SQLE_BIND_DISPLAY, &number) ||
          !DBSWRITELONG(window, d->cursor, block, static_cast<int>(size)) || !DBSENDLONG(window, d->cursor))
        return 0;
      continue;
    }
    // The source's own column buffer is the work space, so its previous value is lost. Clearing it
    // and offering one byte less than its size keeps the text terminated: a buffer of 255 takes at
    // most 254. An empty first byte then means no value.
    std::memset(c->buffer, 0, c->bufSize);
    CacheGetCell(cache, row, CacheColumnId(cache, c), c->buffer, static_cast<WORD>(c->bufSize - 1), FALSE);
    if (!c->buffer[0] && EmptyNotNull(s, c)) return 0;
    if (!SqleBindValue(window, d->cursor, c, SQLE_BIND_DISPLAY, &number)) return 0;
  }
  d->stage |= kBound;
  return 1;
}

LRESULT InsertExecute(SqleStatement* s, SqleInsertData* d) {
  if (!(d->stage & kBound)) return 0;
  d->stage &= ~kExecuted;
  // Only a retry after a lock goes round again, with the same binding; every other outcome leaves
  // the loop.
  for (;;) {
    int code = ExecuteQuietly(s, d->cursor);
    if (!code) break;
    if (code == kNotUnique) {
      // New rows are numbered from -32750; the user counts them from 1.
      SHORT position = static_cast<SHORT>(d->row - kFirstNewRow);
      // Row -32750 gives position 0 and is shown as 1; row -32748 gives 2 and is shown as 3.
      std::string shown = std::to_string((position < 0 ? -position : position) + 1);
      Box(s, IDS_FRT_NOTUNIQUE, shown.c_str(), MB_OK | MB_ICONSTOP);
      return 0;
    }
    if (code == kLocked) {
      if (Box(s, IDS_FRT_INSERTLOCKED, nullptr, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY) continue;
      return 0;
    }
    // A failure without a code arrives as -1 and ends without a box.
    if (code > 0) DBSERRORMSG(SqleCallWindow(s), d->cursor);
    return 0;
  }
  d->stage |= kExecuted;
  return 1;
}

// Asks for a cursor but for no stage, so one commit can follow a whole run of bound and executed
// rows.
LRESULT InsertCommit(SqleStatement* s, SqleInsertData* d) {
  if (s->busy || !d->cursor) return 0;
  return DBSCOMMIT(SqleCallWindow(s), d->cursor);
}

// ---- DELETE ----

SqleDeleteData* DeleteData(SqleStatement* s) { return static_cast<SqleDeleteData*>(SqleGetClassData(s)); }

LRESULT DeleteText(SqleStatement* s, SqleDeleteData* d) {
  d->stage = 0;
  // The WHERE part numbers its places from here, and DeleteBind starts at 1 too; both must begin
  // at the same number.
  d->bindNumber = 1;
  d->source = SqleWriteSource(s, &d->storedKey, d->heap);
  if (!d->source) return 0;
  std::string table, where;
  WORD hasCreator = 0;
  if (!SqleWriteTargetTable(s, d->source, &table, &hasCreator)) return 0;
  if (!SqleWriteWherePart(s, d->source, d->storedKey, &d->bindNumber, &where)) return 0;
  *d->text = SqleMergeTemplate(s, SqleLoadTemplate(s, IDS_FRT_DELETEFROM), {table}) + where;
  d->stage |= kText;
  return 1;
}

LRESULT DeleteCompile(SqleStatement* s, SqleDeleteData* d) {
  if (s->busy || !(d->stage & kText)) return 0;
  if (!Compile(s, &d->cursor, *d->text)) return 0;
  d->stage |= kCompiled;
  return 1;
}

// Clears no bits, unlike InsertBind: a DELETE goes through all its stages for each row, and
// DeleteText has already set them to 0.
LRESULT DeleteBind(SqleStatement* s, SqleDeleteData* d, LONG row) {
  if (!(d->stage & kCompiled)) return 0;
  d->row = row;
  WORD number = 1;
  if (!SqleBindKey(SQLE_BIND_DISPLAY, &number, d->cursor, d->storedKey, d->source)) return 0;
  d->stage |= kBound;
  return 1;
}

LRESULT DeleteExecute(SqleStatement* s, SqleDeleteData* d) {
  if (s->busy || !(d->stage & kBound)) return 0;
  int code = ExecuteQuietly(s, d->cursor);
  // This code gets a message with the row number, row 0 shown as 1. Other codes go to the kernel's
  // own message, and there is no retry for a lock.
  if (code == kRowChanged) {
    std::string shown = std::to_string(d->row + 1);  // as the row check shows it
    Box(s, IDS_FRT_DELETEFAILED, shown.c_str(), MB_OK | MB_ICONSTOP);
    return 0;
  }
  if (code) {
    if (code > 0) DBSERRORMSG(SqleCallWindow(s), d->cursor);
    return 0;
  }
  d->stage |= kExecuted;
  return 1;
}

}  // namespace

LRESULT SqleInsertClassProc(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  if (message == SQLEM_CREATE) {
    auto* d = static_cast<SqleInsertData*>(FormHeapAllocZero(SqleGetHeap(), sizeof(SqleInsertData)));
    if (!d) return 0;
    d->heap = SqleGetHeap();
    d->rowIdColumn = -1;
    d->text = new std::string;
    d->listed = new std::string;
    SqleSetClassData(s, d);
    return 1;
  }
  SqleInsertData* d = InsertData(s);
  // Before a successful create and after destroy there is no data, and everything goes to the
  // default procedure.
  if (!d) return SQLEDEFCLASSPROC(s, message, p1, p2);
  switch (message) {
    case SQLEM_DESTROY:
      // The strings go before the block that holds their pointers, and the class data is cleared
      // so that a later message does not find freed memory.
      delete d->text;
      delete d->listed;
      FormHeapFree(d);
      SqleSetClassData(s, nullptr);
      return 1;
    case SQLEM_BUILDTEXT: return InsertText(s, d);
    case SQLEM_DESCRIBE: return InsertCompile(s, d);
    case SQLEM_BIND: return InsertBind(s, d, static_cast<LONG>(p2));
    case SQLEM_EXECUTE: return InsertExecute(s, d);
    case SQLEM_GETTABLES: return d->source ? SqleSend(d->source, SQLEM_GETTABLES, 0, 0) : 0;
    case SQLEM_GETCURSOR: return d->cursor;
    case SQLEM_COMMIT: return InsertCommit(s, d);
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

LRESULT SqleDeleteClassProc(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  if (message == SQLEM_CREATE) {
    auto* d = static_cast<SqleDeleteData*>(FormHeapAllocZero(SqleGetHeap(), sizeof(SqleDeleteData)));
    if (!d) return 0;
    d->heap = SqleGetHeap();
    d->text = new std::string;
    SqleSetClassData(s, d);
    return 1;
  }
  SqleDeleteData* d = DeleteData(s);
  if (!d) return SQLEDEFCLASSPROC(s, message, p1, p2);
  switch (message) {
    case SQLEM_DESTROY:
      if (d->storedKey) FormHeapFree(d->storedKey);
      delete d->text;
      FormHeapFree(d);
      SqleSetClassData(s, nullptr);
      return 1;
    case SQLEM_BUILDTEXT: return DeleteText(s, d);
    case SQLEM_DESCRIBE: return DeleteCompile(s, d);
    case SQLEM_BIND: return DeleteBind(s, d, static_cast<LONG>(p2));
    case SQLEM_EXECUTE: return DeleteExecute(s, d);
    case SQLEM_CHECKROW: {
      d->row = static_cast<LONG>(p2);
      // The row check may come before any text is built, so the source is looked up for this call
      // when none is stored yet.
      return SqleWriteCheckRow(s, d->source ? d->source : SqleWriteSource(s, nullptr, d->heap), d->row);
    }
    case SQLEM_GETTABLES: return d->source ? SqleSend(d->source, SQLEM_GETTABLES, 0, 0) : 0;
    case SQLEM_GETCURSOR: return d->cursor;
    case SQLEM_COMMIT:
      if (s->busy || !d->cursor) return 0;
      return DBSCOMMIT(SqleCallWindow(s), d->cursor);
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

LPCSTR SqleInsertDeleteText(SqleStatement* s) {
  // The class procedure is compared first because the class data is cast by it. The pointer
  // returned belongs to the statement and holds until its text is rebuilt or it is destroyed;
  // without a built text the result is null.
  if (s && s->classProc == SqleInsertClassProc && InsertData(s))
    return (InsertData(s)->stage & kText) ? InsertData(s)->text->c_str() : nullptr;
  if (s && s->classProc == SqleDeleteClassProc && DeleteData(s))
    return (DeleteData(s)->stage & kText) ? DeleteData(s)->text->c_str() : nullptr;
  return nullptr;
}
