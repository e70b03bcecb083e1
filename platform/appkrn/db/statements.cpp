// Statements on a cursor: compile, bind, execute, fetch into column arrays or output
// buffers, long values; DBS* and the DBTL describe/prepare calls.
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "resources/appkrn/appkrn_ids.h"
#include "platform/numlib/numlib.h"

namespace appkrn::db {

// Takes a cursor from SQL text to stored rows. Compile drops the old statement and prepares the
// new one, the bind calls put values into the cursor, Execute hands them to the engine and runs
// it, and a fetch moves each row through StoreOutputs into the column array and the output
// buffers. The Cursor holds the state between calls, so their order matters: Compile empties the
// binds and output buffers set before it. With scroll on, a query goes to a result set instead of
// being stepped row by row.
bool OpenResultSet(HWND window, Cursor* c);          // resultset.cpp
bool ResultSetPosition(HWND window, Cursor* c, long row);
bool ResultSetFetch(HWND window, Cursor* c, int* status);
bool ResultSetCount(HWND window, Cursor* c, long* rows);
bool ResultSetAnyRows(Cursor* c);

namespace {

// Whatever is not known as a read or the end of a transaction counts as a change, kCmdOther
// included, so that Execute calls BeginChange for it too.
bool IsChange(int command) {
  return command != kCmdSelect && command != kCmdCatalog && command != kCmdCommit && command != kCmdRollback;
}

// A DELETE or UPDATE that names its row by bound key values and finds none: the row
// was changed or deleted by another user since it was read.
bool IsKeyedChange(const Cursor* c) {
  // "DELETE FROM T WHERE ID = :1" that changes 0 rows ends as kErrRowChanged in Execute; with a
  // literal key there is no bind, and 0 rows is an ordinary result.
  return (c->command == kCmdDelete || c->command == kCmdUpdate) && c->bind_count > 0 &&
         Upper(c->text).find(" WHERE ") != std::string::npos;
}

// Whether bind number n of the cursor's statement sets a binary column, so that a long
// value bound there goes as its bytes.
bool LongBindIsBinary(Cursor* c, int n) {
  // The cursor's bind count covers the whole text, while one engine statement may take fewer, so n
  // is checked against each statement's own count before it is asked.
  for (EngineStmt& es : c->stmts)
    if (es.stmt && n <= es.stmt->ParamCount() && es.stmt->ParamIsBinary(n)) return true;
  return false;
}

// The current row's long value of column (from 1) as the caller reads it: a binary
// value's bytes, a text in the system's code page (converted into `converted`).
std::string_view LongValueBytes(Cursor* c, int column, std::string& converted) {
  // The view points into row_text or into `converted`, so the caller must keep both unchanged
  // while using it.
  const std::string& v = c->row_text[column - 1];
  if (c->row_binary[column - 1]) return v;
  converted = AnsiFromUtf8(v);
  return converted;
}

}  // namespace

// Leaves text, binds and outs alone: Compile resets them itself, and RunQueryAgain needs them
// after the statement is gone. row_text stays too, but with has_row false the long-value calls no
// longer give it out.
void DropStatement(Cursor* c) {
  c->rs.reset();
  c->stmts.clear();
  c->rebuilds.clear();
  c->views_aside.clear();
  c->compiled = false;
  c->has_row = false;
  c->executing_query = false;
  // An unfinished long value goes as well: its number may lie outside the binds of the next
  // statement.
  c->long_bind = 0;
  c->long_data.clear();
}

// The statement compiled on the group's connection as it is. lost: where the connection
// turns out to be gone while preparing, say so there instead of reporting it.
bool CompileOn(HWND window, Cursor* c, const std::string& text, bool* lost) {
  // These two get no engine statement; Execute calls CommitCursor or RollbackCursor instead.
  if (c->command == kCmdCommit || c->command == kCmdRollback) {
    c->compiled = true;
    return true;
  }
  Rewritten r;
  if (c->command == kCmdCatalog) {
    MappedText m;
    std::string err;
    int pos = -1;
    if (!TranslateCatalog(text, c->group->server_type, m, err, pos)) {
      ReportError(window, c, kErrSyntax, err, pos);
      return false;
    }
    // The catalog's SELECT goes through the same rewriting (owner names, binds).
    Rewritten inner = RewriteForEngine(m.text(), {c->group->server_type, c->group->owner, c->group->strip_sysadm});
    if (!inner.error.empty()) {
      ReportError(window, c, kErrSyntax, inner.error, -1);
      return false;
    }
    // Engine positions inside the translated text mean nothing in the CATALOG text.
    r.statements.push_back(std::move(inner.statements[0]));
    r.bind_count = inner.bind_count;
  } else {
    r = RewriteForEngine(text, {c->group->server_type, c->group->owner, c->group->strip_sysadm});
    if (!r.error.empty()) {
      ReportError(window, c, kErrSyntax, r.error, r.error_pos);
      return false;
    }
  }
  c->bind_count = r.bind_count;
  // Bind numbers start at 1, so slot 0 stays unused: 3 binds make 4 entries.
  c->binds.assign(r.bind_count + 1, BindValue());
  for (TableRebuild& rb : r.rebuilds) {
    // The engine keeps its names in UTF-8.
    rb.schema = Utf8FromAnsi(rb.schema);
    rb.table = Utf8FromAnsi(rb.table);
    for (ColumnChange& ch : rb.columns) {
      ch.name = Utf8FromAnsi(ch.name);
      ch.type = Utf8FromAnsi(ch.type);
    }
    c->rebuilds.push_back(std::move(rb));
  }
  // A table named here makes Execute give all the statement texts to AlterWithViewsAside instead
  // of running them one by one.
  if (!r.views_aside.empty()) c->views_aside = Utf8FromAnsi(r.views_aside[0].table);
  for (size_t i = 0; i < r.statements.size(); ++i) {
    EngineStmt es;
    es.text = r.statements[i];
    // Preparing the first statement now brings its errors out at compile time. Execute prepares
    // the others when their turn comes, after the earlier ones have run.
    if (i == 0) {
      DbError err;
      es.stmt = c->group->conn->Prepare(Utf8FromAnsi(es.text.text()), err);
      if (!es.stmt) {
        c->stmts.clear();
        // The comma expression sets the flag and returns false. Nothing is reported here, because
        // Compile tries once more; that second attempt passes no `lost`, so another loss is
        // reported and ends there.
        if (lost && err.code == kErrConnectionLost && !c->group->conn->Alive()) return *lost = true, false;
        if (c->command == kCmdCatalog) err.position = -1;
        ReportEngineError(window, c, err, &es.text);
        return false;
      }
    }
    c->stmts.push_back(std::move(es));
  }
  c->compiled = true;
  return true;
}

bool Compile(HWND window, Cursor* c, const std::string& text) {
  static uint64_t compiles = 0;
  // A new text cancels a pending rerun, which would otherwise run this text in place of the query
  // it was meant for.
  c->run_again = false;
  DropStatement(c);
  // Counted before anything can fail, so each text given to Compile has its own stamp.
  // RunQueryAgain goes straight to CompileOn and keeps the stamp, as its text is the same.
  c->compile_stamp = ++compiles;
  ClearError(c);
  c->text = text;
  c->command = CommandTypeOf(text);
  // Emptied before connecting: if that fails, the bind calls find a count of 0 and refuse every
  // number.
  c->bind_count = 0;
  c->binds.clear();
  // Output buffers belong to the statement they were set for; a later fetch must not
  // write into buffers an earlier caller has since freed.
  c->outs.clear();
  if (!EnsureConnection(window, c)) return false;
  // A server that went away since the last statement is found out by the prepare: the
  // connection is made again once and the statement compiled on the new one.
  bool lost = false;
  if (CompileOn(window, c, text, &lost)) return true;
  // With `lost` still false the failure has been reported already, and a second attempt would only
  // report it again.
  return lost && EnsureConnection(window, c) && CompileOn(window, c, text, nullptr);
}

// Can be called repeatedly after one Compile, each time with the binds the cursor holds then. A
// change begins its transaction first, then come the table rebuilds, then the statements. On false
// the error has been reported.
bool Execute(HWND window, Cursor* c) {
  ClearError(c);
  c->rows_changed = 0;
  if (!c->compiled) {
    ReportError(window, c, kErrNoStatement, "no statement is compiled on this cursor", -1);
    return false;
  }
  DbError err;
  if (c->command == kCmdCommit || c->command == kCmdRollback) {
    bool ok = c->command == kCmdCommit ? CommitCursor(c, err) : RollbackCursor(c, err);
    if (!ok) ReportEngineError(window, c, err, nullptr);
    return ok;
  }
  // The pieces reach the bind only in DBSENDLONG; running now would send the value it held before.
  if (c->long_bind) {
    ReportError(window, c, kErrBadArgument, "a long value is still being written", -1);
    return false;
  }
  c->rs.reset();
  c->has_row = false;
  c->executing_query = false;
  Group* g = c->group;
  // The columns the server fills may be others after a change of the schema.
  if (c->command == kCmdCreate || c->command == kCmdDrop || c->command == kCmdAlter || c->command == kCmdOther)
    g->server_filled.clear();
  if (IsChange(c->command)) {
    if (!BeginChange(c, err)) {
      ReportEngineError(window, c, err, nullptr);
      return false;
    }
    // Raised before anything runs, so the counters have moved even if a later statement fails
    // after an earlier one changed rows.
    ++g->write_gen;
    ++WritesOfAllGroups();
  }
  // A failed rebuild ends the call before any statement of the text runs. An error without a code
  // is reported as kErrEngine, so that it does not look like success.
  for (const TableRebuild& rb : c->rebuilds)
    if (!RebuildTableWithChanges(*g->conn, rb, err)) {
      // Positions here are offsets into the caller's text already.
      ReportError(window, c, err.code ? err.code : kErrEngine, AnsiFromUtf8(err.message), err.position);
      return false;
    }
  if (!c->views_aside.empty()) {
    std::vector<std::string> texts;
    for (const EngineStmt& es : c->stmts) texts.push_back(Utf8FromAnsi(es.text.text()));
    // Stays -1 when the failure belongs to none of these texts; then there is no text in which a
    // position could be shown.
    int failed = -1;
    if (!AlterWithViewsAside(*g->conn, c->views_aside, texts, err, &failed)) {
      if (failed < 0) err.position = -1;
      ReportEngineError(window, c, err, failed >= 0 ? &c->stmts[failed].text : nullptr);
      return false;
    }
    return true;
  }
  int64_t changes = 0;
  for (EngineStmt& es : c->stmts) {
    if (!es.stmt) {
      // Kept in the cursor's entry, so a second Execute finds it prepared.
      es.stmt = g->conn->Prepare(Utf8FromAnsi(es.text.text()), err);
      if (!es.stmt) {
        ReportEngineError(window, c, err, &es.text);
        return false;
      }
    }
    // A change statement runs at once on values the cursor keeps until the next Execute,
    // which binds them again: they are lent, not copied.
    bool runsAtOnce = !es.stmt->IsQuery();
    // Both limits are needed: c->binds ends at bind_count, and this engine statement may take
    // fewer parameters than the whole text has.
    for (int n = 1, params = es.stmt->ParamCount(); n <= c->bind_count && n <= params; ++n) {
      if (runsAtOnce) es.stmt->BindBorrowed(n, c->binds[n]);
      else es.stmt->Bind(n, c->binds[n]);
    }
    // The result set takes over here, so the reader below is not used and no row is stepped.
    // DBSFETCH asks for executing_query even when a result set is open.
    if (es.stmt->IsQuery() && c->scroll) {
      c->executing_query = true;
      return OpenResultSet(window, c);
    }
    Statement* run = es.stmt.get();
    // Decided anew on each run, because QueryStatement fetches from reader_stmt wherever this is
    // set, and ReaderFor may give no reader this time.
    es.on_reader = false;
    if (run->IsQuery()) {
      // Read where no old snapshot can stay behind on the group's connection.
      if (Connection* reader = ReaderFor(c)) {
        // A failed prepare on the reader is no error: `run` stays the group's own statement, which
        // is bound already. The reader's binds are set with Bind, not lent, since rows are still
        // read after Execute returns and the cursor's values may have changed by then.
        if (!es.reader_stmt) es.reader_stmt = reader->Prepare(Utf8FromAnsi(es.text.text()), err);
        if (es.reader_stmt) {
          run = es.reader_stmt.get();
          es.on_reader = true;
          for (int n = 1; n <= c->bind_count && n <= run->ParamCount(); ++n) run->Bind(n, c->binds[n]);
        }
      }
    }
    if (!run->Execute(err)) {
      ReportEngineError(window, c, err, &es.text);
      return false;
    }
    // One text can become several engine statements: two that change 3 and 2 rows count as 5.
    changes += run->Changes();
    if (run->IsQuery()) c->executing_query = true;
    else if (IsChange(c->command)) g->wrote = true;
  }
  if (g->strip_sysadm && FirstWord(c->text) == "LABEL") {
    // The first label made the labels table: the session's catalog views show it from
    // now on, and the readers' views follow once it is committed (ReaderFor).
    if (!PreparePgSessionViews(*g->conn, err)) {
      ReportEngineError(window, c, err, nullptr);
      return false;
    }
    ++g->session_views;
  }
  // Other statements leave the engines' counts of the last row change standing.
  if (c->command == kCmdInsert || c->command == kCmdUpdate || c->command == kCmdDelete) c->rows_changed = changes;
  if (changes == 0 && IsKeyedChange(c)) {
    ReportError(window, c, kErrRowChanged, "the row was changed or deleted by another user", -1);
    return false;
  }
  return true;
}

// Looks for the source of the rows in a fixed order: the open result set, a statement run on the
// reader, then a prepared query. It answers after a compile alone, which Describe relies on, so a
// fetch has to check executing_query besides.
Statement* QueryStatement(Cursor* c) {
  if (c->rs) return c->rs->stmt.get();
  for (EngineStmt& es : c->stmts) {
    if (es.on_reader) return es.reader_stmt.get();  // only queries run there
    if (es.stmt && es.stmt->IsQuery()) return es.stmt.get();
  }
  return nullptr;
}

// Writes one row to two independent places, the column array and the buffers of DBSSETSELECT.
// kinds[i] tells which of ints, reals and texts holds column i; the other two may still carry
// values of an earlier row.
void StoreOutputs(Cursor* c, int ncols, ValueKind* kinds, const int64_t* ints, const double* reals,
                  const std::string_view* texts) {
  ColArray* a = c->columns ? FindColArray(c->columns) : nullptr;
  // The long-value calls check their column number against this size, so it follows the query's
  // column count.
  if (c->row_text.size() != static_cast<size_t>(ncols)) {
    c->row_text.resize(ncols);
    c->row_binary.resize(ncols);
  }
  // The array and the query may differ in width: 5 columns fetched into an array of 3 fill 3.
  int in_array = a ? std::min(ncols, static_cast<int>(a->cols.size())) : 0;
  if (in_array && FillColumns(a->cols.data(), in_array, kinds, ints, reals, texts)) {
    Statement* st = QueryStatement(c);
    for (int i = 0; i < in_array; ++i) {
      // texts[i] may point into engine memory that the next step overwrites, so long values are
      // copied for DBSGETLONGSIZE and DBSREADLONG, which come later.
      if (a->cols[i].type != kColLong) continue;
      if (kinds[i] == ValueKind::Text) c->row_text[i].assign(texts[i]);
      else c->row_text[i].clear();
      c->row_binary[i] = st && i < st->ColumnCount() && st->Column(i).binary;
    }
  }
  int bound = std::min(ncols, static_cast<int>(c->outs.size()));
  for (int i = 0; i < bound; ++i) {
    // Setting only column 3 leaves entries 1 and 2 without a buffer.
    if (c->outs[i].buffer) {
      OutBind& o = c->outs[i];
      switch (o.type) {
        case DBBIND_INT16: case DBBIND_INT32: {
          // A real loses its fraction, a text is read as far as its digits go ("12ab" gives 12),
          // and NULL is stored as 0.
          int64_t v = kinds[i] == ValueKind::Integer ? ints[i]
                      : kinds[i] == ValueKind::Real ? static_cast<int64_t>(reals[i])
                      : kinds[i] == ValueKind::Text ? atoll(std::string(texts[i]).c_str()) : 0;
          if (o.type == DBBIND_INT16 && o.size >= 2) {
            int16_t s = static_cast<int16_t>(v);
            memcpy(o.buffer, &s, 2);
          } else if (o.size >= 4) {
            int32_t s = static_cast<int32_t>(v);
            memcpy(o.buffer, &s, 4);
          }
          break;
        }
        case DBBIND_DOUBLE: {
          double v = kinds[i] == ValueKind::Integer ? static_cast<double>(ints[i])
                     : kinds[i] == ValueKind::Real ? reals[i]
                     : kinds[i] == ValueKind::Text ? atof(std::string(texts[i]).c_str()) : 0;
          if (o.size >= 8) memcpy(o.buffer, &v, 8);
          break;
        }
        case DBBIND_NUMBER: case DBBIND_DBNUMBER: case DBBIND_DATE: case DBBIND_TIME: case DBBIND_DATETIME: {
          // FillColumnBuffer writes to a table column, so a throwaway one is set up around n. n
          // starts zeroed, and no more of it is copied than the caller's buffer holds.
          TblColumn tmp{};
          DbNumber n{};
          tmp.buffer = reinterpret_cast<LPBYTE>(&n);
          tmp.bufSize = sizeof n;
          tmp.type = o.type == DBBIND_NUMBER || o.type == DBBIND_DBNUMBER ? kColDecimal
                     : o.type == DBBIND_DATE ? kColDate : o.type == DBBIND_TIME ? kColTime : kColDatetime;
          FillColumnBuffer(tmp, kinds[i], ints[i], reals[i], texts[i]);
          memcpy(o.buffer, &n, std::min<size_t>(o.size, sizeof n));
          break;
        }
        default: {  // text
          TblColumn tmp{};
          tmp.buffer = static_cast<LPBYTE>(o.buffer);
          // bufSize is a WORD: a buffer of 70000 bytes is taken as 65535, where a plain cast would
          // make it 4464.
          tmp.bufSize = static_cast<WORD>(std::min(o.size, 0xFFFF));
          tmp.type = kColVarchar;
          if (o.size > 0) FillColumnBuffer(tmp, kinds[i], ints[i], reals[i], texts[i]);
          break;
        }
      }
    }
  }
  // Opens the long-value calls for this row; DropStatement, Execute and the end of the rows close
  // them again.
  c->has_row = true;
}

// Moves the engine's current row into the cursor's outputs.
void StoreEngineRow(Cursor* c, Statement& st, int ncols) {
  // The arrays belong to the cursor and are reused for every row. The texts are views of the
  // engine's current row, so they must be stored before the next Step.
  RowValues& v = c->values;
  v.Resize(ncols);
  st.ReadRow(ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
  StoreOutputs(c, ncols, v.kinds.data(), v.ints.data(), v.reals.data(), v.texts.data());
}

// Makes one attempt for a query whose statement was dropped: the flag is cleared first, so a
// failure is not tried again by the next call. Without scroll there is no result set to bring
// back, and the request simply lapses.
bool RunQueryAgain(HWND window, Cursor* c) {
  if (!c->run_again) return true;
  c->run_again = false;
  if (!c->scroll) return true;
  // The text, binds and outputs are the cursor's still: only the statement went. Compiling
  // sets up empty binds, so the values the query ran with are put back.
  std::string text = c->text;
  std::vector<BindValue> binds = c->binds;
  // CompileOn appends to c->stmts, so the old statements must be gone by now.
  if (!EnsureConnection(window, c) || !CompileOn(window, c, text, nullptr)) return false;
  // If the rewriting counted the binds differently this time, the new empty ones stay, so that
  // every number up to bind_count still has its slot.
  if (c->binds.size() == binds.size()) c->binds = std::move(binds);
  if (!Execute(window, c)) return false;
  STRGWRITETEXT(window, nullptr, STRG_STATUS, KrnText(IDS_DB_RESULTREAD), 0, 0, 0);
  return true;
}

}  // namespace appkrn::db

using namespace appkrn::db;

namespace {

// Reports the bad handle itself, so callers only have to stop on null.
Cursor* Need(HWND window, DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (!c) ReportError(window, nullptr, kErrBadArgument, "not a database cursor", -1);
  return c;
}

// Needs a compiled query but no Execute, since the columns are described by the prepared
// statement.
HTBLCOLARRAY Describe(HWND window, Cursor* c) {
  Statement* st = QueryStatement(c);
  if (!st) {
    ReportError(window, c, kErrNoStatement, "the statement is not a SELECT", -1);
    return nullptr;
  }
  HTBLCOLARRAY h = NewColArray(*st, st->ColumnCount());
  if (!h) ReportError(window, c, kErrEngine, "too many column arrays", -1);
  return h;
}

}  // namespace

extern "C" {

BOOL DBSCOMPILE(HWND window, DBCURSOR cursor, LPCSTR text, int) {
  Cursor* c = Need(window, cursor);
  return c && text && Compile(window, c, text);
}

BOOL DBSEXECUTE(HWND window, DBCURSOR cursor) {
  Cursor* c = Need(window, cursor);
  return c && Execute(window, c);
}

// The count is 64 bits wide inside and capped here: 3000000000 changed rows read as 2147483647,
// not as a negative number.
BOOL DBSROWSCHANGED(HWND window, DBCURSOR cursor, LPLONG rows) {
  Cursor* c = Need(window, cursor);
  if (!c || !rows) return FALSE;
  *rows = static_cast<LONG>(std::min<int64_t>(c->rows_changed, 0x7FFFFFFF));
  return TRUE;
}

BOOL DBSCOMPILEEXECUTE(HWND window, DBCURSOR cursor, LPCSTR text) {
  Cursor* c = Need(window, cursor);
  if (!c || !text) return FALSE;
  // A single statement run at once needs no result set.
  bool scroll = c->scroll;
  // Put back below whether the run succeeds or not. A query run this way has no result set, so
  // DBSFETCH steps it directly.
  c->scroll = false;
  bool ok = Compile(window, c, text) && Execute(window, c);
  c->scroll = scroll;
  return ok;
}

// Only the address is kept: the buffer must stay valid for every fetch until the next compile,
// which forgets it. Columns count from 1.
BOOL DBSSETSELECT(HWND window, DBCURSOR cursor, int column, int type, LPVOID buffer, int size) {
  Cursor* c = Need(window, cursor);
  if (!c || column < 1 || !buffer || size <= 0) return FALSE;
  if (static_cast<int>(c->outs.size()) < column) c->outs.resize(column);
  c->outs[column - 1] = OutBind{type, buffer, size};
  return TRUE;
}

// Returns 0 with a row stored, 1 after the last row, otherwise an error code.
int DBSFETCH(HWND window, DBCURSOR cursor) {
  Cursor* c = Need(window, cursor);
  if (!c) return kErrBadArgument;
  ClearError(c);
  Statement* st = QueryStatement(c);
  if (!st || !c->executing_query) {
    ReportError(window, c, kErrNoStatement, "no SELECT has been executed on this cursor", -1);
    return kErrNoStatement;
  }
  if (c->rs) {  // in result-set mode the next row of the set
    long next = c->rs->position + 1;
    int status = 0;
    // A result set tells its end as kErrPastEnd; it becomes 1 here, so that both modes end alike
    // for the caller.
    if (!ResultSetPosition(window, c, next)) return c->error == kErrPastEnd ? 1 : c->error;
    return ResultSetFetch(window, c, &status) ? 0 : c->error;
  }
  DbError err;
  int rc = st->Step(err);
  if (rc == 0) {
    // Without this the long-value calls would go on giving out the last row.
    c->has_row = false;
    return 1;
  }
  if (rc < 0) {
    ReportEngineError(window, c, err, nullptr);
    return c->error;
  }
  StoreEngineRow(c, *st, st->ColumnCount());
  return 0;
}

// Stores the value in the cursor only; the engine gets it at the next Execute. The statement must
// be compiled first, because that sets the count the number is checked against and the slot it
// goes into.
BOOL DBSBINDBYNUMBER(HWND owner, DBCURSOR cursor, int number, LPCVOID value, int length, int type) {
  Cursor* c = Need(owner, cursor);
  if (!c) return FALSE;
  if (number < 1 || number > c->bind_count) {
    ReportError(owner, c, kErrBadArgument, "the statement has no bind variable :" + std::to_string(number), -1);
    return FALSE;
  }
  std::string why;
  if (!BindFromCaller(type, value, length, c->binds[number], why)) {
    ReportError(owner, c, kErrBadValue, why, -1);
    return FALSE;
  }
  return TRUE;
}

// Starts a long value: DBSWRITELONG appends the pieces and DBSENDLONG makes them the bind's value.
// Starting again before the end discards the pieces gathered so far.
BOOL DBSBINDLONGBYNUMBER(HWND window, DBCURSOR cursor, int number) {
  Cursor* c = Need(window, cursor);
  if (!c) return FALSE;
  if (number < 1 || number > c->bind_count) {
    ReportError(window, c, kErrBadArgument, "the statement has no bind variable :" + std::to_string(number), -1);
    return FALSE;
  }
  c->long_bind = number;
  c->long_data.clear();
  return TRUE;
}

BOOL DBSWRITELONG(HWND window, DBCURSOR cursor, LPCVOID data, int length) {
  Cursor* c = Need(window, cursor);
  // A piece of length 0 is accepted, even with a null pointer, and adds nothing.
  if (!c || !c->long_bind || length < 0 || (length && !data)) return FALSE;
  c->long_data.append(static_cast<const char*>(data), length);
  return TRUE;
}

// Closes writing and reading alike: the read position goes back to the start even when no write
// was open.
BOOL DBSENDLONG(HWND window, DBCURSOR cursor) {
  Cursor* c = Need(window, cursor);
  if (!c) return FALSE;
  if (c->long_bind) {
    BindValue& b = c->binds[c->long_bind];
    b = BindValue();
    // With no data written, the bind keeps the fresh BindValue rather than becoming an empty text.
    if (!c->long_data.empty()) {
      b.kind = ValueKind::Text;
      // Bytes for a binary column must stay as they are; the conversion to UTF-8 would turn one
      // above 0x7F into several.
      b.binary = LongBindIsBinary(c, c->long_bind);
      b.text = b.binary ? c->long_data : Utf8FromAnsi(c->long_data);
    }
    c->long_bind = 0;
    c->long_data.clear();
  }
  c->long_read_col = 0;
  c->long_read_pos = 0;
  return TRUE;
}

// Counts the bytes DBSREADLONG will deliver, not those stored: a character held as 2 bytes of
// UTF-8 may count as 1. It also sets reading back to the start of the column.
BOOL DBSGETLONGSIZE(HWND table, DBCURSOR cursor, int column, LPLONG size) {
  Cursor* c = Need(table, cursor);
  if (!c || !size) return FALSE;
  if (!c->has_row || column < 1 || column > static_cast<int>(c->row_text.size())) {
    ReportError(table, c, kErrBadArgument, "no current row or no such column", -1);
    return FALSE;
  }
  std::string converted;
  *size = static_cast<LONG>(LongValueBytes(c, column, converted).size());
  c->long_read_col = column;
  c->long_read_pos = 0;
  return TRUE;
}

}  // extern "C"

namespace appkrn::db {

// Gives the first line of a long value, at most `limit` bytes, and leaves the read position of
// DBSREADLONG where it is.
std::string LongValueStart(DBCURSOR cursor, int column, size_t limit) {
  Cursor* c = FindCursor(cursor);
  if (!c || !c->has_row || column < 1 || column > static_cast<int>(c->row_text.size())) return {};
  std::string_view v = c->row_text[column - 1];
  if (c->row_binary[column - 1]) {
    // The explicit length 3 makes the zero byte a stop as well. With no stop found the search
    // gives the largest size_t, so `limit` decides.
    v = v.substr(0, std::min(v.find_first_of(std::string_view("\r\n\0", 3)), limit));
    return std::string(v);
  }
  size_t end = std::min(v.find_first_of("\r\n"), v.size());
  // Enough UTF-8 for limit characters, cut where a character begins.
  if (end > limit * 4) {
    // A UTF-8 character has at most 4 bytes, so a limit of 10 needs no more than 40. If the byte
    // at 40 continues a character, the cut moves back to that character's first byte and leaves it
    // out whole.
    end = limit * 4;
    while (end > 0 && (static_cast<unsigned char>(v[end]) & 0xC0) == 0x80) --end;
  }
  std::string line = AnsiFromUtf8(v.substr(0, end));
  if (line.size() > limit) line.resize(limit);
  return line;
}

}  // namespace appkrn::db

extern "C" {

LONG DBSREADLONG(HWND table, DBCURSOR cursor, int column, LPVOID buffer, LONG size) {
  Cursor* c = Need(table, cursor);
  if (!c || !buffer || size <= 0 || !c->has_row || column < 1 || column > static_cast<int>(c->row_text.size()))
    return 0;
  // Another column starts at its beginning; to read the same one again from the start, call
  // DBSENDLONG or DBSGETLONGSIZE first.
  if (c->long_read_col != column) {
    c->long_read_col = column;
    c->long_read_pos = 0;
  }
  std::string converted;
  std::string_view v = LongValueBytes(c, column, converted);
  if (c->long_read_pos >= v.size()) return 0;
  // The position counts bytes after conversion, across calls: 10 bytes read with a buffer of 4
  // come as 4, 4, 2 and then 0 for the end.
  size_t n = std::min<size_t>(size, v.size() - c->long_read_pos);
  memcpy(buffer, v.data() + c->long_read_pos, n);
  c->long_read_pos += n;
  return static_cast<LONG>(n);
}

HTBLCOLARRAY DBTLSELECTDESCRIBE(HWND window, DBCURSOR cursor, LPCSTR text, int keepCompiled) {
  Cursor* c = Need(window, cursor);
  if (!c || !text) return nullptr;
  if (!Compile(window, c, text)) return nullptr;
  HTBLCOLARRAY h = Describe(window, c);
  // Only after Describe, which reads the columns from the statement dropped here.
  if (!keepCompiled) DropStatement(c);
  return h;
}

HTBLCOLARRAY DBTLDESCRIBE(HWND owner, DBCURSOR cursor, int) {
  Cursor* c = Need(owner, cursor);
  return c ? Describe(owner, c) : nullptr;
}

BOOL DBTLPREPARE(HWND table, DBCURSOR cursor, HTBLCOLARRAY columns, int) {
  Cursor* c = Need(table, cursor);
  if (!c || !FindColArray(columns)) return FALSE;
  if (!c->compiled) {
    ReportError(table, c, kErrNoStatement, "no statement is compiled on this cursor", -1);
    return FALSE;
  }
  // StoreOutputs looks the handle up again for each row, so an array that is gone by then is not
  // filled.
  c->columns = columns;
  return TRUE;
}

BOOL DBTLSELECTPREPARE(HWND window, DBCURSOR cursor, HTBLCOLARRAY columns, LPCSTR text, LPCSTR orderBy, int) {
  Cursor* c = Need(window, cursor);
  if (!c || !text || !FindColArray(columns)) return FALSE;
  std::string t = text;
  if (orderBy && *orderBy) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::string ob = orderBy;
    size_t b = ob.find_first_not_of(' ');
    ob = b == std::string::npos ? "" : ob.substr(b);
    // The words are optional: "NAME" and "order by NAME" both give a valid clause, and a string of
    // blanks adds nothing.
    if (!ob.empty()) t += Upper(ob).rfind("ORDER BY", 0) == 0 ? " " + ob : " ORDER BY " + ob;
  }
  if (!Compile(window, c, t)) return FALSE;
  c->columns = columns;
  return TRUE;
}

BOOL DBSSETSCROLLON(HWND window, DBCURSOR cursor) {
  Cursor* c = Need(window, cursor);
  if (!c) return FALSE;
  // Takes effect at the next Execute; a query already running is still fetched row by row.
  c->scroll = true;
  return TRUE;
}

BOOL DBSSETSCROLLOFF(HWND window, DBCURSOR cursor, LPCSTR) {
  Cursor* c = Need(window, cursor);
  if (!c) return FALSE;
  c->scroll = false;
  c->rs.reset();
  // The statement stays compiled, but its rows went with the result set: DBSFETCH refuses until it
  // is executed again.
  c->executing_query = false;
  return TRUE;
}

BOOL DBSSETSCROLLPOS(HWND window, DBCURSOR cursor, LONG row) {
  Cursor* c = Need(window, cursor);
  return c && ResultSetPosition(window, c, row);
}

BOOL DBSSCROLLFETCH(HWND window, DBCURSOR cursor, LPINT status) {
  Cursor* c = Need(window, cursor);
  int s = 0;
  bool ok = c && ResultSetFetch(window, c, &s);
  // Carries the row's status on success and the error code on failure; without a cursor there is
  // no stored error, hence the fixed code.
  if (status) *status = ok ? s : (c ? c->error : kErrBadArgument);
  return ok;
}

BOOL DBSNUMBEROFROWS(HWND window, DBCURSOR cursor, LPLONG rows) {
  Cursor* c = Need(window, cursor);
  long n = 0;
  if (!c || !rows || !ResultSetCount(window, c, &n)) return FALSE;
  *rows = static_cast<LONG>(n);
  return TRUE;
}

BOOL DBTLANYROWSINRESULTSET(HWND window, DBCURSOR cursor) {
  // Not Need: a bad handle simply answers FALSE here, with no error reported.
  Cursor* c = FindCursor(cursor);
  return c && ResultSetAnyRows(c);
}

}  // extern "C"
