// Moving a SELECT statement between its rows and counting them. A statement with a row
// cache moves through the cache; one without fetches straight from its scroll cursor: the
// direct fetch positions the cursor, fetches into the value buffers, reads long values into
// memory, records what the server says of other users' changes as row flags and turns the
// values into display text.
//
// A form counts and moves to at most row 32752 (its table control holds 32753 rows): a
// larger result is reported with message 67 and shown cut. The past-the-end mark is one
// module-wide word: SQLEERRORPROC sets it when the kernel reports error 144 during a
// positioning, and every positioning clears it first.
#include <cstdio>
#include <cstring>

#include "form/core/form_resource.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

DBCURSOR CursorOf(SqleStatement* s) { return static_cast<DBCURSOR>(SqleSend(s, SQLEM_GETCURSOR, 0, 0)); }
HTBLCOLARRAY ColumnsOf(SqleStatement* s) {
  return reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
}

// The hourglass while the server counts; the previous mouse cursor on every way out.
struct WaitCursor {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~WaitCursor() { SetCursor(previous); }
};

}  // namespace

BOOL& SqlePastEndMark() {
  static BOOL mark = FALSE;
  return mark;
}

BOOL SQLEERRORPROC(HWND, DBCURSOR, int code) {
  if (code == DBERR_PASTEND) {
    SqlePastEndMark() = TRUE;
    return TRUE;
  }
  return code == DBERR_ROWCHANGED;
}

WORD SqleCountRows(SqleStatement* s, HWND window) {
  WaitCursor wait;
  if (!s || s->busy) return 0;
  DBCURSOR cursor = CursorOf(s);
  if (!cursor) return 0;
  window = window ? window : GetActiveWindow();
  LONG rows = 0;
  SqleSetBusy(s);
  BOOL counted = DBSNUMBEROFROWS(window, cursor, &rows);
  SqleClearBusy(s);
  if (!counted) return 0;
  if (HIWORD(rows) & 0x8000) return LOWORD(rows);
  if (rows <= SQLE_MAXROW) return static_cast<WORD>(rows);
  char count[16];
  std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(rows));
  STRGWRITETEXT(window, SqleClassInstance(s), STRG_MESSAGEBOX, count, IDS_FORM_ERRORCAPTION, IDS_FRT_TOOMANYROWS,
                MB_OK | MB_ICONSTOP);
  return static_cast<WORD>(SQLE_MAXROW);
}

BOOL SqleFetchRow(SqleStatement* s, LONG rowOrCode) {
  if (!s) return FALSE;
  LONG target = rowOrCode, start = TBL_APPENDROW;
  BOOL forward = TRUE;
  bool code = rowOrCode <= SQLE_FETCH_FIRST && rowOrCode >= SQLE_FETCH_LAST;
  switch (rowOrCode) {
    case SQLE_FETCH_FIRST: target = 0; break;
    case SQLE_FETCH_NEXT:
      target = s->currentRow + 1;
      start = s->currentRow;
      break;
    case SQLE_FETCH_PREVIOUS:
      target = s->currentRow > 0 ? s->currentRow - 1 : 0;
      start = s->currentRow;
      forward = FALSE;
      break;
    case SQLE_FETCH_LAST:
      if (s->lastRow == -1) s->lastRow = static_cast<LONG>(SqleCountRows(s, nullptr)) - 1;
      target = s->lastRow;
      start = SQLE_MAXROW;
      forward = FALSE;
      break;
    default: break;
  }
  BOOL moved;
  if (WORD cache = s->cacheId) {
    moved = TRUE;
    if (code && CacheGetInfo(cache, 3)) {
      target = CacheFindFlaggedRow(cache, ROW_INSERTED, ROW_DELETED | ROW_APPLIED, start, forward, TRUE);
      moved = target >= 0 && target != TBL_NOROW;
    }
    if (moved)
      moved = CacheGetInfo(cache, 2) ? SqleFlushAndMoveToRow(s, cache, target)
                                     : CacheSendTable(cache, TBLM_MOVETOROW, static_cast<WPARAM>(target), 0) != 0;
  } else {
    // An empty result has no last row to go to.
    int status = 0;
    moved = target >= 0 && SqleFetchCursorRow(s, nullptr, target, &status, FALSE);
  }
  if (!moved) return FALSE;
  s->currentRow = target;
  if (s->lastRow == -1 && target == SQLE_MAXROW) s->lastRow = SQLE_MAXROW;
  // A visible table window reports its row changes itself.
  if (!s->cacheId || CacheGetInfo(s->cacheId, 2)) SqleNotifyOwner(s, SQLEN_ROWCHANGED, 0, 0);
  return TRUE;
}

BOOL SqleFetchFirst(SqleStatement* s) { return SqleFetchRow(s, SQLE_FETCH_FIRST); }
BOOL SqleFetchNext(SqleStatement* s) { return SqleFetchRow(s, SQLE_FETCH_NEXT); }
BOOL SqleFetchPrevious(SqleStatement* s) { return SqleFetchRow(s, SQLE_FETCH_PREVIOUS); }
BOOL SqleFetchLast(SqleStatement* s) { return SqleFetchRow(s, SQLE_FETCH_LAST); }

BOOL SqleFetchCursorRow(SqleStatement* s, HWND window, LONG row, int* status, BOOL lockSetting) {
  if (!s || s->busy) return FALSE;
  SqleFlushBuffers(s);
  window = window ? window : GetActiveWindow();
  DBCURSOR cursor = CursorOf(s);
  if (!cursor) return FALSE;
  // Counting caps a larger result and reports it; it refuses on a busy statement, so it
  // runs before busy is set.
  if (row == SQLE_MAXROW) SqleCountRows(s, window);
  SqleSetBusy(s);
  SqlePastEndMark() = FALSE;
  DBSSETERRORHANDLER(window, SQLEERRORPROC);
  BOOL ok = DBSSETSCROLLPOS(window, cursor, row);
  if (!ok) {
    int code = 0;
    DBSERROR(window, cursor, &code);
    if (status) *status = code;
  }
  DBSSETERRORHANDLER(window, nullptr);
  if (SqlePastEndMark()) {
    s->lastRow = row - 1;
    ok = FALSE;
  }
  if (ok && lockSetting) ok = DBSSETINFO(cursor, DBINFO_LOCKFETCH, 1);
  int fetched = DBFETCH_OK;
  if (ok) {
    ok = DBSSCROLLFETCH(window, cursor, &fetched);
    if (ok && status) *status = fetched;
  }
  if (row == 0) s->firstFetchFound = ok ? 1 : 0;
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (ok && columns) {
    int n = TBLCOLARRAYSIZE(columns);
    for (int i = 0; i < n; ++i) {
      TblColumn* c = TBLCOLARRAYDREF(columns, i);
      LONG size = 0;
      if (c->type == DBTYPE_LONGVARCHAR && DBSGETLONGSIZE(window, cursor, c->colno, &size))
        SqleReadLongColumn(s, window, c);
    }
  }
  if (ok && s->cacheId && row <= SQLE_MAXROW) {
    CacheSetRowFlags(s->cacheId, row, MAKELONG(0, ROW_CHANGEDBYOTHER | ROW_DELETEDBYOTHER));
    if (fetched == DBFETCH_CHANGED) CacheSetRowFlags(s->cacheId, row, MAKELONG(1, ROW_CHANGEDBYOTHER));
    if (fetched == DBFETCH_DELETED) CacheSetRowFlags(s->cacheId, row, MAKELONG(1, ROW_DELETEDBYOTHER));
  }
  if (ok) ok = SqleFormatFetchedRow(s);
  if (lockSetting) DBSSETINFO(cursor, DBINFO_LOCKFETCH, 0);
  SqleClearBusy(s);
  return ok;
}

LRESULT SqleReadLongColumn(SqleStatement* s, HWND window, TblColumn* column) {
  DBCURSOR cursor = s ? CursorOf(s) : 0;
  if (!cursor || !column || !column->buffer) return 0;
  window = window ? window : GetActiveWindow();
  auto* cell = reinterpret_cast<LongCell*>(column->buffer);
  LONG size = 0;
  if (!DBSGETLONGSIZE(window, cursor, column->colno, &size)) return 0;
  // Without a cache the block is the statement's own; with one it belongs to the cache's cell.
  if (!s->cacheId && cell->data) JMEMFREE(cell->data);
  cell->data = nullptr;
  void* block = JMEMALLOC(static_cast<DWORD>(size) + 1);
  bool read = block != nullptr;
  // The block is the kernel's far memory, not a global block: it is read piece by piece.
  for (LONG got = 0; read && got < size;) {
    LONG n = DBSREADLONG(window, cursor, column->colno, static_cast<BYTE*>(block) + got, size - got);
    if (n <= 0) read = false;
    got += n;
  }
  if (size > 0) read = DBSENDLONG(window, cursor) && read;
  if (!read) {
    if (block) JMEMFREE(block);
    std::memset(cell, 0, sizeof *cell);
    return 0;
  }
  cell->reserved0 = 0;
  cell->length = size > 0 ? size + 1 : 0;
  cell->data = block;
  return SqleNotifyOwner(s, SQLEN_LONGLOADED, reinterpret_cast<LPARAM>(block), reinterpret_cast<LPARAM>(column->name));
}

void SqleReleaseLongBlocks(SqleStatement* s) {
  HTBLCOLARRAY columns = s ? ColumnsOf(s) : nullptr;
  if (!columns) return;
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (c->type != DBTYPE_LONGVARCHAR || !c->buffer) continue;
    auto* cell = reinterpret_cast<LongCell*>(c->buffer);
    if (!s->cacheId && cell->data) JMEMFREE(cell->data);
    std::memset(cell, 0, sizeof *cell);
  }
}

void SqleDropReReadLongs(SqleStatement* s) {
  if (!s || !s->cacheId) return;
  HTBLCOLARRAY columns = ColumnsOf(s);
  for (int i = 0, n = columns ? TBLCOLARRAYSIZE(columns) : 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (c->type != DBTYPE_LONGVARCHAR || !c->buffer) continue;
    auto* cell = reinterpret_cast<LongCell*>(c->buffer);
    if (cell->data) JMEMFREE(cell->data);
    std::memset(cell, 0, sizeof *cell);
  }
}

BOOL SqleSaveFetchBuffers(SqleStatement* s) {
  if (!s) return FALSE;
  if (!(s->flags & SQLEF_BACKGROUND)) return TRUE;
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!columns) return FALSE;
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (!c->buffer) continue;
    WORD half = c->type == DBTYPE_LONGVARCHAR ? SQLE_LONGCELLSIZE : SQLE_VALUESIZE;
    std::memcpy(c->buffer + half, c->buffer, half);
  }
  return TRUE;
}
