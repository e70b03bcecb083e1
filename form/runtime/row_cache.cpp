// The row caches of form queries (states, guards and invariants in row_cache.h).
#include "form/runtime/row_cache.h"

#include "platform/appkrn/appkrn_db.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/probe_query.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"

namespace {

// The caches in creation order; a cache's record stays where it is while it lives (the
// table control calls back into the cache from inside the cache's own messages).
std::vector<std::unique_ptr<RowCache>> g_caches;
WORD g_nextId = 1;
WORD g_rowsPerTick = CACHE_ROWSPERTICK;
BOOL g_timerRunning = FALSE;
UINT g_timer = 0;
WNDPROC g_tableClassProc = nullptr;

BOOL g_fetchedByCallback = FALSE;
int g_fetchRowDepth = 0;  // the table control is inside the fetch-row slot
LONG g_waitingRows = 0;   // rows of all caches whose texts wait for their cells

constexpr WORD kNoRow = static_cast<WORD>(TBL_NOROW);
constexpr int kTextCell = SQLE_VALUESIZE;
constexpr int kRowIdText = 15;

HTBLCOLARRAY ColumnsOf(SqleStatement* s) {
  return s ? reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)) : nullptr;
}
int ColumnCount(HTBLCOLARRAY columns) { return columns ? TBLCOLARRAYSIZE(columns) : 0; }
bool IsLong(const TblColumn* c) { return c->type == DBTYPE_LONGVARCHAR; }
WORD Half(const TblColumn* c) { return IsLong(c) ? SQLE_LONGCELLSIZE : static_cast<WORD>(SQLE_VALUESIZE); }
bool Twice(SqleStatement* s) { return s && (s->flags & SQLEF_BACKGROUND); }
// The half of a column's buffer that holds the row the form shows.
LPBYTE OwnersHalf(SqleStatement* s, TblColumn* c) { return Twice(s) ? c->buffer + Half(c) : c->buffer; }

LRESULT Send(HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  return table && IsWindow(table) ? SendMessage(table, message, wParam, lParam) : 0;
}

// A message to a cache's table on the paths every row takes. A hidden table of the cache's
// own is called straight through the table's class: the cache's subclass handles none of
// these messages and nothing else hooks that window. Any other table gets it sent.
LRESULT TableCall(const RowCache* c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (c->ownWindow && g_tableClassProc && IsWindow(c->table))
    return CallWindowProc(g_tableClassProc, c->table, message, wParam, lParam);
  return Send(c->table, message, wParam, lParam);
}
LONG CurrentRow(HWND table) { return static_cast<LONG>(Send(table, TBLM_GETCURROW, 0, 0)); }
// A row argument below 0 is the current row.
LONG RowOrCurrent(HWND table, LONG row) { return row < 0 ? CurrentRow(table) : row; }
BOOL MakeCurrent(HWND table, LONG row) { return Send(table, TBLM_SETCURROW, 0, row) != 0; }

// Makes a row current for a call and the previous current row current again afterwards.
struct RowForCall {
  HWND table;
  LONG previous;
  bool moved;
  RowForCall(HWND t, LONG row) : table(t), previous(CurrentRow(t)), moved(row >= 0 && row != previous) {
    if (moved) MakeCurrent(table, row);
  }
  ~RowForCall() {
    if (moved && previous != TBL_NOROW) MakeCurrent(table, previous);
  }
};

LongCell ReadLongCell(HWND table, LONG row, WORD columnId) {
  LongCell cell{};
  // The row's own read: the current-row read hands the block over to the caller.
  CellAccess access{static_cast<SHORT>(RowOrCurrent(table, row)), columnId, &cell, sizeof cell};
  Send(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access));
  return cell;
}
void StoreLongCell(HWND table, WORD columnId, LongCell cell) {
  TblLongCellArg arg{&cell, sizeof cell};
  Send(table, TBLM_SETLONGCELL, columnId, reinterpret_cast<LPARAM>(&arg));
}
std::string ReadText(HWND table, LONG row, WORD columnId) {
  char text[kTextCell] = "";
  CellAccess access{static_cast<SHORT>(row), columnId, text, sizeof text};
  Send(table, row < 0 ? TBLM_GETCELLTEXT : TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
  return text;
}
// A copy of a long value in a new block of the same size; false when memory ran out.
bool CopyLong(const LongCell& from, LongCell* to) {
  *to = LongCell{0, from.length, 0, nullptr};
  if (!from.data) return true;
  DWORD size = JMEMSIZE(from.data);
  to->data = JMEMALLOC(size);
  if (!to->data) return false;
  std::memcpy(to->data, from.data, size);
  return true;
}

void NoMemoryBox(HWND over) {
  STRGWRITETEXT(over, FormModuleInstance(), STRG_MESSAGEBOX, nullptr, IDS_FORM_ERRORCAPTION, IDS_FORM_NOMEMORY,
                MB_OK | MB_ICONSTOP);
}
bool IsLockError(int code) { return code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK; }
void LockedRowBox(HWND over) {
  STRGWRITETEXT(over, FormModuleInstance(), STRG_MESSAGEBOX, nullptr, IDS_FRT_DBWARNINGCAPTION, IDS_FRT_LOCKEDROW,
                MB_OK | MB_ICONEXCLAMATION);
}

// The rows of a table a flag search finds, from the start, in order.
std::vector<LONG> FlaggedRows(HWND table, WORD flagsSet, WORD flagsClear) {
  std::vector<LONG> rows;
  RowFlagSearch search{static_cast<SHORT>(TBL_APPENDROW), flagsSet, flagsClear};
  while (Send(table, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search))) {
    rows.push_back(static_cast<WORD>(search.row));
    if (rows.size() > 0x10000) break;
  }
  return rows;
}

// ---- Texts waiting for their cells (see row_cache.h) ----

void DropWaiting(RowCache* c) {
  g_waitingRows -= c->pendingCount;
  c->pendingAt.clear();
  c->pendingTexts.clear();
  c->pendingCount = 0;
}

// The texts of the fetch buffers' row kept for the row's cells; true when the row has a
// long cell too (stored at once by the caller).
bool KeepWaitingTexts(RowCache* c, HTBLCOLARRAY columns, LONG row) {
  auto at = static_cast<size_t>(row);
  if (c->pendingAt.size() <= at) c->pendingAt.resize(at + 1);
  if (!c->pendingAt[at]) {
    ++c->pendingCount;
    ++g_waitingRows;
  }
  std::string& texts = c->pendingTexts;
  c->pendingAt[at] = static_cast<uint32_t>(texts.size() + 1);
  int n = ColumnCount(columns);
  texts.reserve(texts.size() + static_cast<size_t>(n) * (sizeof(WORD) + SQLE_VALUESIZE) + sizeof(WORD));
  bool anyLong = false;
  for (int i = 0; i < n; ++i) {
    const TblColumn* col = TBLCOLARRAYDREF(columns, i);
    anyLong = anyLong || IsLong(col);
    if (!col->buffer || IsLong(col)) continue;
    WORD id = col->colno;
    texts.append(reinterpret_cast<const char*>(&id), sizeof id);
    auto* text = reinterpret_cast<const char*>(col->buffer);
    texts.append(text, strnlen(text, SQLE_VALUESIZE - 1)).push_back('\0');
  }
  WORD last = 0;
  texts.append(reinterpret_cast<const char*>(&last), sizeof last);
  return anyLong;
}

// A waiting row's texts written into its cells, as the fetch would have stored them.
void WriteWaitingRow(RowCache* c, LONG row) {
  auto at = static_cast<size_t>(row);
  if (row < 0 || at >= c->pendingAt.size() || !c->pendingAt[at]) return;
  size_t from = c->pendingAt[at] - 1;
  c->pendingAt[at] = 0;
  auto previous = static_cast<LONG>(TableCall(c, TBLM_GETCURROW, 0, 0));
  if (previous != row) TableCall(c, TBLM_SETCURROW, 0, row);
  const char* texts = c->pendingTexts.data();
  for (;;) {
    WORD id;
    std::memcpy(&id, texts + from, sizeof id);
    from += sizeof id;
    if (!id) break;
    TableCall(c, TBLM_SETCELLTEXT, id, reinterpret_cast<LPARAM>(texts + from));
    from += std::strlen(texts + from) + 1;
  }
  if (previous != row && previous != TBL_NOROW) TableCall(c, TBLM_SETCURROW, 0, previous);
  --g_waitingRows;
  if (--c->pendingCount == 0) DropWaiting(c);
}

void WriteEveryWaitingRow(RowCache* c) {
  for (size_t row = 0; c->pendingCount && row < c->pendingAt.size(); ++row)
    if (c->pendingAt[row]) WriteWaitingRow(c, static_cast<LONG>(row));
}

// Before a message reaches a hidden table with rows waiting: the cells it may read or
// write are written first, or what waits is dropped with the rows.
void BeforeTableMessage(RowCache* c, UINT message, LPARAM lParam) {
  if (g_fetchRowDepth) {
    // Inside the fetch-row slot the control is in the middle of a row: nothing is written.
    if (message == TBLM_CLEARROWS || message == TBLM_RESETFETCH || message == WM_DESTROY) DropWaiting(c);
    return;
  }
  switch (message) {
    // Rows, flags, positions and columns; no cell text.
    case TBLM_GETCURROW:
    case TBLM_SETCURROW:
    case TBLM_HASCURROW:
    case TBLM_TESTROWFLAGS:
    case TBLM_SETROWFLAGS:
    case TBLM_SETROWSFLAGS:
    case TBLM_FINDNEXTFLAGGED:
    case TBLM_FINDPREVFLAGGED:
    case TBLM_GETFLAGGEDROWS:
    case TBLM_GETROWCOUNT:
    case TBLM_GETROWSTATE:
    case TBLM_FETCHTOROW:
    case TBLM_SETPROC:
    case TBLM_SETLASTROW:
    case TBLM_SETROWLIMIT:
    case TBLM_REDRAWROWHEADERS:
    case TBLM_GETCOLUMNCOUNT:
    case TBLM_GETCOLUMNATPOS:
    case TBLM_GETCOLUMNKIND:
    case TBLM_GETCURCELL:
    case TBLM_ISMODIFIED:
    case TBLM_SETMODIFIED:
    case TBLM_GETROWLONGVALUE:  // long cells are stored at once
      return;
    case TBLM_CLEARROWS:
    case TBLM_RESETFETCH:
    case WM_DESTROY:
    case WM_NCDESTROY: DropWaiting(c); return;
    case TBLM_GETROWCELLTEXT:
    case TBLM_GETROWLONGCELL:
      if (lParam) WriteWaitingRow(c, RowOrCurrent(c->table, reinterpret_cast<const CellAccess*>(lParam)->row));
      return;
    case TBLM_GETROWTEXTS:
      if (lParam) WriteWaitingRow(c, RowOrCurrent(c->table, reinterpret_cast<const TblRowTexts*>(lParam)->row));
      return;
    // The current row's cells, and column windows, which act on the current row.
    case TBLM_GETCELLTEXT:
    case TBLM_SETCELLTEXT:
    case TBLM_GETCELLTEXTLENGTH:
    case TBLM_GETLONGCELL:
    case TBLM_SETLONGCELL:
    case TBLM_GETCOLUMNWINDOW: WriteWaitingRow(c, static_cast<LONG>(TableCall(c, TBLM_GETCURROW, 0, 0))); return;
    default: WriteEveryWaitingRow(c); return;
  }
}

void StartTimer() {
  if (g_timerRunning) return;
  g_timer = SetTimer(nullptr, CACHE_TIMERID, CACHE_TIMERMS, CACHETIMERPROC);
  g_timerRunning = g_timer != 0;
}
void StopTimer() {
  if (!g_timerRunning) return;
  KillTimer(nullptr, g_timer);
  g_timerRunning = FALSE;
  g_timer = 0;
}

BOOL EmptyRowSlot(WORD, HWND, LONG) { return TRUE; }

// Whether the cache's statement fetches its rows in the background (the cache's own
// switch is off while the statement runs).
bool BackgroundOf(const RowCache* c) { return c->statement && (c->statement->flags & SQLEF_BACKGROUND); }

void DetachSlots(HWND table) {
  for (WORD slot : {TBLPROC_YIELD, TBLPROC_FETCHROW, TBLPROC_COUNTROWS}) Send(table, TBLM_SETPROC, slot, 0);
}

// The cells of a row of one table copied into the current row of another.
// A cell's modified mark in a table's row (the row made current for the call).
bool CellMarked(HWND table, LONG row, WORD columnId) {
  RowForCall current(table, row);
  auto column = reinterpret_cast<HWND>(Send(table, TBLM_GETCOLUMNWINDOW, columnId - 1u, 0));
  return column && SendMessage(column, TBLM_ISMODIFIED, 0, 0) != 0;
}
void MarkCell(HWND table, WORD columnId) {
  auto column = reinterpret_cast<HWND>(Send(table, TBLM_GETCOLUMNWINDOW, columnId - 1u, 0));
  if (column) SendMessage(column, TBLM_SETMODIFIED, 1, 0);
}

bool CopyRowCells(HTBLCOLARRAY columns, HWND from, LONG fromRow, HWND to) {
  for (int i = 0; i < ColumnCount(columns); ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (IsLong(c)) {
      LongCell copy{};
      if (!CopyLong(ReadLongCell(from, fromRow, c->colno), &copy)) return false;
      StoreLongCell(to, c->colno, copy);
    } else {
      std::string text = ReadText(from, fromRow, c->colno);
      Send(to, TBLM_SETCELLTEXT, c->colno, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  return true;
}

// The column ids by which a row of the result is known again: the update key's columns,
// else the server's row identifier when the SELECT reads it.
std::vector<WORD> IdentityColumns(SqleStatement* s, HTBLCOLARRAY columns) {
  std::vector<WORD> ids;
  for (int i = 0; i < ColumnCount(columns); ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (c->flags & (TCF_KEY1 | TCF_KEY2)) ids.push_back(c->colno);
  }
  // The form's stored key, which the writing statements find the row by.
  if (ids.empty())
    for (const SourceKeyColumn& k : SqleStoredKeyColumns(s)) ids.push_back(k.column->colno);
  LPCSTR rowId = SRVCAPQUERYSERVERSTR(SqleStatementConnectionInfo(s, 1), kRowIdText);
  for (int i = 0; ids.empty() && rowId && *rowId && i < ColumnCount(columns); ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    const char* dot = std::strrchr(c->name, '.');
    if (lstrcmpi(dot ? dot + 1 : c->name, rowId) == 0) ids.push_back(c->colno);
  }
  return ids;
}

// The row of the table whose identity cells read as the failed row's, fetching rows the
// table does not hold yet; TBL_NOROW when the result has no such row.
LONG FindOwnRow(HWND table, HWND failed, LONG failedRow, const std::vector<WORD>& ids) {
  if (ids.empty()) return TBL_NOROW;
  std::vector<std::string> wanted;
  for (WORD id : ids) wanted.push_back(ReadText(failed, failedRow, id));
  for (LONG row = 0; row < CACHE_ROWLIMIT && Send(table, TBLM_FETCHTOROW, 0, row); ++row) {
    if (Send(table, TBLM_TESTROWFLAGS, ROW_INSERTED | ROW_DELETED, row)) continue;
    bool same = true;
    for (size_t k = 0; same && k < ids.size(); ++k) same = ReadText(table, row, ids[k]) == wanted[k];
    if (same) return row;
  }
  return TBL_NOROW;
}

}  // namespace

// ---- Construction and lookup ----

BOOL CacheInit(HINSTANCE) { return TRUE; }

BOOL CacheTerminate() {
  for (auto& c : g_caches)
    if (c->table && IsWindow(c->table)) DetachSlots(c->table);
  StopTimer();
  return TRUE;
}

RowCache* CacheFind(WORD id) {
  for (auto& c : g_caches)
    if (c->id == id) return c.get();
  return nullptr;
}

WORD CacheFromWindow(HWND table) {
  if (!table) return 0;
  for (auto& c : g_caches)
    if (c->table == table) return c->id;
  return 0;
}

HWND CacheCreateTableWindow(SqleStatement* s, WORD id) {
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!columns || !SqleGetHeap()) return nullptr;
  int n = ColumnCount(columns);
  std::vector<BYTE> storage(TableCreateBlockSize(static_cast<WORD>(n + 1)));
  std::vector<std::string> titles(n);
  auto* block = reinterpret_cast<TableCreateBlock*>(storage.data());
  block->columnCount = static_cast<WORD>(n);
  block->rowLimit = CACHE_ROWLIMIT;
  block->initialView = 1;
  block->style[0] = 0x08;
  block->style[1] = 0x01 | 0x04 | 0x20;
  block->style[2] = 0x08;
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(columns, i);
    TableCreateColumn& e = block->columns[i];
    e.pixelWidth = 10;
    e.dataWidth = IsLong(c) ? SQLE_LONGCELLSIZE : static_cast<WORD>(SQLE_VALUESIZE);
    if (c->createFlag) {
      e.flags |= TCB_COLFLAGS_SYSTEM;
      c->flags |= TCF_MARK;
    }
    e.isLong = IsLong(c) ? 1 : 0;
    const char* dot = std::strchr(c->name, '.');
    titles[i] = dot ? dot + 1 : c->name;
    e.title = titles[i].c_str();
  }
  HWND owner = reinterpret_cast<HWND>(SqleGetInfo(s, 6));
  HWND table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD, 0, 0, 0, 0, owner, nullptr, FormModuleInstance(), block);
  if (!table) return nullptr;
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  SetWindowWord(table, CACHE_IDWORD, id);
  SendMessage(table, TBLM_SETPROC, TBLPROC_YIELD, reinterpret_cast<LPARAM>(win::AsFarProc(&CACHEYIELDPROC)));
  SendMessage(table, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&CACHEFETCHROWPROC)));
  // No count-rows slot: the control asks for the count whenever it marks a row to be
  // drawn, and a count past the rows a form holds shows message 67. A hidden table is
  // counted only when the form moves to its last row (SqleFetchRow).
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(table, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SQLETABLECACHEPROC)));
  if (!g_tableClassProc) g_tableClassProc = previous;
  ORVEK_INVARIANT(g_tableClassProc == previous, "every hidden cache table replaces the same class procedure");
  return table;
}

WORD CacheCreate(SqleStatement* s, HWND table, DWORD ownerData) {
  if (!s || !SqleGetHeap() || !SqleGetClassInfo(s, 4)) return 0;
  auto cache = std::make_unique<RowCache>();
  cache->statement = s;
  cache->id = g_nextId;
  cache->ownerData = ownerData;
  if (table) {
    cache->table = table;
    SendMessage(table, TBLM_SETROWLIMIT, CACHE_ROWLIMIT, 0);
  } else {
    cache->table = CacheCreateTableWindow(s, cache->id);
    cache->ownWindow = cache->table ? 1 : 0;
  }
  if (cache->table) {
    cache->longHandle = TBLLONGINIT(cache->table);
    if (!cache->longHandle && cache->ownWindow) {
      DestroyWindow(cache->table);
      cache->table = nullptr;
    } else if (cache->longHandle) {
      TBLLONGCLIENT(cache->longHandle, static_cast<LPARAM>(ownerData));
    }
  }
  if (!cache->table) return 0;
  // The id is spent only by a cache that came to be.
  ++g_nextId;
  cache->background = (s->flags & SQLEF_BACKGROUND) ? 1 : 0;
  SqleSetInfo(s, 0, cache->id);
  WORD id = cache->id;
  g_caches.push_back(std::move(cache));
  return id;
}

BOOL CacheDestroy(WORD id) {
  auto at = std::find_if(g_caches.begin(), g_caches.end(), [&](auto& c) { return c->id == id; });
  if (at == g_caches.end()) return FALSE;
  RowCache* c = at->get();
  DropWaiting(c);
  std::vector<SqleStatement*> attached;
  attached.swap(c->attached);
  for (SqleStatement* s : attached) {
    SqleSend(s, SQLEM_CACHECLOSING, id, 0);
    SqleNotifyOwner(s, SQLEN_CACHECLOSING, id, 0);
  }
  // The long cells' blocks are the cache's in a form's table window as well as in a table
  // of its own: the control leaves them to whoever filled its rows.
  if (c->table && IsWindow(c->table)) CacheFreeLongCells(id, TRUE);
  if (c->ownWindow && c->table && IsWindow(c->table)) DestroyWindow(c->table);
  if (c->failedTable) CacheDestroyFailedTable(id);
  if (c->longHandle) TBLLONGFINISH(c->longHandle);
  // The record may be gone already when a closing statement destroyed the cache itself.
  at = std::find_if(g_caches.begin(), g_caches.end(), [&](auto& r) { return r->id == id; });
  if (at != g_caches.end()) g_caches.erase(at);
  return TRUE;
}

LRESULT CacheSendTable(WORD id, UINT message, WPARAM wParam, LPARAM lParam) {
  RowCache* c = CacheFind(id);
  return c ? Send(c->table, message, wParam, lParam) : 0;
}

LRESULT CacheGetInfo(WORD id, WORD what) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  switch (what) {
    case 1: return reinterpret_cast<LRESULT>(c->statement);
    case 2: return c->ownWindow;
    case 3: return c->rowsInTable;
    case 4: return c->background;
    case 5: return Send(c->table, TBLM_GETROWCOUNT, 0, 0);
    case 6: return reinterpret_cast<LRESULT>(c->table);
    case 7: {
      TblCellPosition cell{};
      Send(c->table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&cell));
      return MAKELONG(static_cast<WORD>(cell.row), cell.column);
    }
    case 8: return c->storingRow;
    default: return 0;
  }
}

LRESULT CacheSetFlag(WORD id, WORD what, LRESULT value) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  LRESULT previous;
  switch (what) {
    case 4:
      // The statement layer switches background fetching off before every run of the
      // statement and on again after it: the module's timer follows.
      previous = c->background;
      c->background = value ? 1 : 0;
      if (value)
        StartTimer();
      else
        StopTimer();
      return previous;
    case 8:
      previous = c->storingRow;
      c->storingRow = value ? 1 : 0;
      return previous;
    default: return 0;
  }
}

LRESULT CacheSetTableMode(WORD id, WORD mode) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  WORD previous = c->rowsInTable;
  c->rowsInTable = mode;
  return previous;
}

BOOL CacheAttachStatement(WORD id, SqleStatement* s) {
  RowCache* c = CacheFind(id);
  if (!c || !s || s == c->statement) return FALSE;
  if (std::find(c->attached.begin(), c->attached.end(), s) == c->attached.end()) c->attached.push_back(s);
  return TRUE;
}

BOOL CacheDetachStatement(WORD id, SqleStatement* s) {
  RowCache* c = CacheFind(id);
  if (!c || !s || s == c->statement) return FALSE;
  auto at = std::find(c->attached.begin(), c->attached.end(), s);
  if (at == c->attached.end()) return FALSE;
  c->attached.erase(at);
  return TRUE;
}

// ---- Rows and cells ----

BOOL CacheMoveToRow(WORD id, LONG row) {
  RowCache* c = CacheFind(id);
  if (!c) return FALSE;
  g_fetchedByCallback = FALSE;
  if (c->rowsInTable) {
    if (!MakeCurrent(c->table, row)) return FALSE;
    CacheRowToBuffers(id, c->statement, -1);
    return TRUE;
  }
  if (!c->ownWindow) return MakeCurrent(c->table, row);
  {
    // The rows up to a far row (the last one) are fetched in one pass: others' changes
    // are looked for once (a page of keys at a time on a server), not once a row. A move
    // to the row after those held fetches one row, outside a pass: moves in order then
    // read a page of keys ahead on a server, each row as current as its page.
    std::optional<appkrn::db::FetchPass> pass;
    if (row > 0 && !TableCall(c, TBLM_TESTROWFLAGS, ROW_FILLED, row - 1)) pass.emplace();
    if (!TableCall(c, TBLM_FETCHTOROW, 0, row)) return FALSE;
  }
  if (!TableCall(c, TBLM_SETCURROW, 0, row)) return FALSE;
  if (g_fetchedByCallback)
    SqleSaveFetchBuffers(c->statement);
  else
    CacheRowToBuffers(id, c->statement, -1);
  return TRUE;
}

BOOL CacheRowToBuffers(WORD id, SqleStatement* s, LONG row) {
  RowCache* c = CacheFind(id);
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!c || !ColumnCount(columns)) return FALSE;
  LONG from = RowOrCurrent(c->table, row);
  for (int i = 0; i < ColumnCount(columns); ++i) {
    TblColumn* col = TBLCOLARRAYDREF(columns, i);
    if (!col->buffer) continue;
    LPBYTE to = OwnersHalf(s, col);
    if (IsLong(col)) {
      LongCell cell = ReadLongCell(c->table, from, col->colno);
      std::memcpy(to, &cell, sizeof cell);
    } else {
      CellAccess access{static_cast<SHORT>(from), col->colno, to, static_cast<WORD>(SQLE_VALUESIZE)};
      Send(c->table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
    }
  }
  return TRUE;
}

BOOL CacheBuffersToRow(WORD id, SqleStatement* s, LONG row, BOOL force) {
  RowCache* c = CacheFind(id);
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!c || !columns) return FALSE;
  if (row >= 0 || force) MakeCurrent(c->table, row >= 0 ? row : CurrentRow(c->table));
  for (int i = 0; i < ColumnCount(columns); ++i) {
    TblColumn* col = TBLCOLARRAYDREF(columns, i);
    if (IsLong(col) || !col->buffer) continue;
    Send(c->table, TBLM_SETCELLTEXT, col->colno, reinterpret_cast<LPARAM>(OwnersHalf(s, col)));
  }
  return TRUE;
}

BOOL CacheStoreFetchedRow(WORD id, SqleStatement* s, LONG row, WORD mode) {
  RowCache* c = CacheFind(id);
  HTBLCOLARRAY columns = ColumnsOf(s);
  if (!c || !columns) return FALSE;
  LONG previous = mode > 1 ? CurrentRow(c->table) : TBL_NOROW;
  if (mode != 0 && !MakeCurrent(c->table, row)) return FALSE;
  // A hidden table of the cache's own keeps the texts until its cells are asked for; long
  // cells are stored at once.
  bool wait = c->ownWindow && row >= 0 && row < CACHE_ROWLIMIT;
  bool storeCells = !wait || KeepWaitingTexts(c, columns, row);
  for (int i = 0, n = storeCells ? ColumnCount(columns) : 0; i < n; ++i) {
    TblColumn* col = TBLCOLARRAYDREF(columns, i);
    if (!col->buffer || (wait && !IsLong(col))) continue;
    if (IsLong(col)) {
      LongCell cell;
      std::memcpy(&cell, col->buffer, sizeof cell);
      StoreLongCell(c->table, col->colno, cell);
    } else {
      TableCall(c, TBLM_SETCELLTEXT, col->colno, reinterpret_cast<LPARAM>(col->buffer));
    }
  }
  if (mode > 1 && previous != TBL_NOROW) MakeCurrent(c->table, previous);
  return TRUE;
}

LONG CacheAddRow(WORD id) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  HTBLCOLARRAY columns = ColumnsOf(c->statement);
  if (!columns) {
    STRGWRITETEXT(c->table, FormModuleInstance(), STRG_MESSAGEBOX, nullptr, IDS_FORM_ERRORCAPTION,
                  IDS_FRT_NOMOREROWS, MB_OK | MB_ICONSTOP);
    return 0;
  }
  Send(c->table, TBLM_ENDCELLEDIT, 2, 0);
  if (Send(c->table, TBLM_GETROWCOUNT, 0, 0) == 0) Send(c->table, TBLM_SETEMPTY, 1, 4);
  LONG row = static_cast<LONG>(Send(c->table, TBLM_ADDROW, 0, TBL_APPENDROW));
  if (row == TBL_NOROW || row == 0 || !MakeCurrent(c->table, row)) return 0;
  for (WORD i = 0;; ++i) {
    auto column = reinterpret_cast<HWND>(Send(c->table, TBLM_GETCOLUMNWINDOW, i, 0));
    if (!column) break;
    if (SendMessage(column, TBLM_GETCOLUMNKIND, 0, 0) == 1) {
      StoreLongCell(c->table, static_cast<WORD>(i + 1), LongCell{});
      SendMessage(column, TBLM_SETCELLTEXT, 0, TBL_LONGNOVALUE);
    }
  }
  if (IsWindowVisible(c->table)) {
    // The first column shown: a hidden one (SQLite's leading row id) takes no typing.
    HWND column = nullptr;
    for (WORD pos = 0, count = static_cast<WORD>(Send(c->table, TBLM_GETCOLUMNCOUNT, 0, 0)); pos < count; ++pos) {
      auto index = static_cast<WORD>(Send(c->table, TBLM_GETCOLUMNATPOS, pos, 0));
      column = reinterpret_cast<HWND>(Send(c->table, TBLM_GETCOLUMNWINDOW, index, 0));
      if (column && !(SendMessage(column, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN) & TBLCOL_HIDDEN)) break;
    }
    TblFocusCell focus{static_cast<SHORT>(row), HandleToWord(column), -1, -1};
    Send(c->table, TBLM_SETFOCUSCELL, 0, reinterpret_cast<LPARAM>(&focus));
  }
  for (int i = 0; i < ColumnCount(columns); ++i) {
    TblColumn* col = TBLCOLARRAYDREF(columns, i);
    if (col->buffer) std::memset(col->buffer, 0, Twice(c->statement) ? 2u * Half(col) : Half(col));
  }
  CacheSetRowFlags(id, row, MAKELONG(1, ROW_INSERTED));
  c->rowsInTable = 1;
  return row;
}

BOOL CacheTestRowFlags(WORD id, LONG row, WORD mask) {
  RowCache* c = CacheFind(id);
  return c && Send(c->table, TBLM_TESTROWFLAGS, mask, RowOrCurrent(c->table, row)) != 0;
}

LRESULT CacheSetRowFlags(WORD id, LONG row, DWORD flags) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  auto at = static_cast<WORD>(RowOrCurrent(c->table, row));
  LRESULT answer = TableCall(c, TBLM_SETROWFLAGS, HIWORD(flags), MAKELONG(at, LOWORD(flags) ? 1 : 0));
  if (IsWindowVisible(c->table)) Send(c->table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(at, at));
  return answer;
}

LONG CacheFindFlaggedRow(WORD id, WORD flagsSet, WORD flagsClear, LONG start, BOOL forward, BOOL makeCurrent) {
  RowCache* c = CacheFind(id);
  if (!c) return makeCurrent ? TBL_NOROW : 1;
  RowFlagSearch search{static_cast<SHORT>(start), flagsSet, flagsClear};
  BOOL found = Send(c->table, forward ? TBLM_FINDNEXTFLAGGED : TBLM_FINDPREVFLAGGED, 0,
                    reinterpret_cast<LPARAM>(&search)) != 0;
  if (!makeCurrent) return found ? 0 : 1;
  if (!found) return TBL_NOROW;
  LONG row = static_cast<WORD>(search.row);
  MakeCurrent(c->table, row);
  return row;
}

WORD CacheColumnId(WORD id, const TblColumn* column) {
  RowCache* c = CacheFind(id);
  if (!c || !column) return 0;
  if (c->ownWindow || !c->table || !FetGetWindowObject(c->table)) return column->colno;
  return FetStatementColumnControlId(c->table, column);
}

LRESULT CacheGetCell(WORD id, LONG row, WORD columnId, void* buffer, WORD size, BOOL isLong) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  if (isLong) return reinterpret_cast<LRESULT>(ReadLongCell(c->table, row, columnId).data);
  if (!buffer) return 0;
  CellAccess access{static_cast<SHORT>(row), columnId, buffer, size};
  return Send(c->table, row < 0 ? TBLM_GETCELLTEXT : TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
}

void* CacheGetLongCell(WORD id, LONG row, WORD columnId) {
  RowCache* c = CacheFind(id);
  return c ? ReadLongCell(c->table, row, columnId).data : nullptr;
}

LONG CacheGetLongCellSize(WORD id, LONG row, WORD columnId) {
  RowCache* c = CacheFind(id);
  return c ? ReadLongCell(c->table, row, columnId).length : 0;
}

BOOL CacheSetCell(WORD id, LONG row, WORD columnId, const void* data, LONG size, WORD isLong) {
  RowCache* c = CacheFind(id);
  if (!c) return FALSE;
  RowForCall current(c->table, row);
  if (!isLong) return Send(c->table, TBLM_SETCELLTEXT, columnId, reinterpret_cast<LPARAM>(data)) != 0;
  JMEMFREE(ReadLongCell(c->table, -1, columnId).data);
  LongCell cell{0, size, 0, nullptr};
  if (size > 0) {
    cell.data = JMEMALLOC(static_cast<DWORD>(size));
    if (!cell.data) {
      // The old block is gone already: the cell must not go on naming it.
      StoreLongCell(c->table, columnId, LongCell{});
      NoMemoryBox(c->table);
      return FALSE;
    }
    if (data) std::memcpy(cell.data, data, static_cast<size_t>(size));
  }
  StoreLongCell(c->table, columnId, cell);
  return TRUE;
}

LRESULT CacheSetCellModified(WORD id, WORD columnId, LONG row, WORD dataType, BOOL set) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  if (dataType == DBTYPE_LONGVARCHAR)
    return CacheSetRowFlags(id, row, MAKELONG(set ? 1 : 0, ROW_LONGCHANGED));
  RowForCall current(c->table, row);
  auto column = reinterpret_cast<HWND>(Send(c->table, TBLM_GETCOLUMNWINDOW, columnId - 1u, 0));
  return column ? SendMessage(column, TBLM_SETMODIFIED, set ? 1 : 0, 0) : 0;
}

BOOL CacheIsCellModified(WORD id, WORD columnId, LONG row, WORD dataType) {
  RowCache* c = CacheFind(id);
  if (!c) return FALSE;
  if (dataType == DBTYPE_LONGVARCHAR) return CacheTestRowFlags(id, row, ROW_LONGCHANGED);
  RowForCall current(c->table, row);
  auto column = reinterpret_cast<HWND>(Send(c->table, TBLM_GETCOLUMNWINDOW, columnId - 1u, 0));
  return column && SendMessage(column, TBLM_ISMODIFIED, 0, 0) != 0;
}

LRESULT CacheWriteLong(WORD id, WORD columnId, DWORD bindTarget) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  auto cursor = static_cast<DBCURSOR>(SqleSend(c->statement, SQLEM_GETCURSOR, 0, 0));
  return TBLWRITELONG(c->table, cursor, columnId, static_cast<int>(bindTarget));
}

LRESULT CacheSendColumn(WORD id, WORD columnId, LPARAM lParam, WPARAM wParam) {
  RowCache* c = CacheFind(id);
  if (!c || !columnId) return 0;
  auto column = reinterpret_cast<HWND>(Send(c->table, TBLM_GETCOLUMNWINDOW, columnId - 1u, 0));
  return column ? SendMessage(column, TBLM_SETCOLUMNSTATE, wParam, lParam) : 0;
}

void CacheClear(WORD id, WORD clear) {
  RowCache* c = CacheFind(id);
  if (!c || !clear) return;
  CacheFreeLongCells(id, TRUE);
  Send(c->table, TBLM_CLEARROWS, 0, 0);
  c->rowsInTable = 0;
  if (Send(c->table, TBLM_GETROWCOUNT, 0, 0)) Send(c->table, TBLM_SETEMPTY, 0, 0);
}

void CacheRestart(WORD id) {
  RowCache* c = CacheFind(id);
  if (!c) return;
  Send(c->table, TBLM_RESETFETCH, 0, 0);
  // A restart comes inside the statement's run, while its background fetch is paused: the
  // statement's flag says whether the new result is fetched in the background.
  c->fetching = BackgroundOf(c);
  c->fetchEnded = 0;
  if (c->fetching) {
    if (c->ownWindow) {
      // The form shows the first row at once; the timer goes on from the first row that
      // is not held.
      c->nextRow = 0;
    } else {
      TblRowState state{};
      Send(c->table, TBLM_GETROWSTATE, 0, reinterpret_cast<LPARAM>(&state));
      c->nextRow = state.highestRow + 1;
    }
  }
  CacheComputeRowsPerTick();
  if (c->fetching) StartTimer();
  if (c->failedTable && IsWindow(c->failedTable))
    CacheSettleFailedRows(id, FrtAskApplyConflicts(reinterpret_cast<HWND>(SqleGetInfo(c->statement, 6)), id));
}

void CacheSettleFailedRows(WORD id, WORD keep) {
  RowCache* c = CacheFind(id);
  if (!c || !c->failedTable) return;
  if (LOBYTE(keep)) CacheRestoreFailedRows(id, ROW_INSERTED, ROW_DELETED | ROW_APPLIED);
  if (HIBYTE(keep)) CacheRestoreFailedRows(id, ROW_UPDATED, ROW_INSERTED | ROW_DELETED | ROW_APPLIED);
  CacheDestroyFailedTable(id);
}

// ---- The failed-rows table ----

BOOL CacheCreateFailedTable(WORD id) {
  RowCache* c = CacheFind(id);
  if (!c) return FALSE;
  if (c->failedTable) CacheDestroyFailedTable(id);
  c->failedTable = CacheCreateTableWindow(c->statement, id);
  // Its rows are the cache's to fill: a row it is asked for is made empty, never fetched.
  if (c->failedTable) {
    DetachSlots(c->failedTable);
    Send(c->failedTable, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&EmptyRowSlot)));
  }
  return c->failedTable != nullptr;
}

BOOL CacheDestroyFailedTable(WORD id) {
  RowCache* c = CacheFind(id);
  if (!c || !c->failedTable || !IsWindow(c->failedTable)) return FALSE;
  CacheFreeLongCells(id, FALSE);
  BOOL destroyed = DestroyWindow(c->failedTable);
  c->failedTable = nullptr;
  c->failedCount = 0;
  return destroyed;
}

LONG CacheSaveFailedRows(WORD id, WORD flagsSet, WORD flagsClear) {
  RowCache* c = CacheFind(id);
  if (!c || !c->failedTable) return 0;
  HTBLCOLARRAY columns = ColumnsOf(c->statement);
  LONG previous = CurrentRow(c->table);
  LONG copied = 0;
  for (LONG row : FlaggedRows(c->table, flagsSet, flagsClear)) {
    Send(c->failedTable, TBLM_SETLASTROW, 0, MAKELONG(0, c->failedCount));
    LONG target = c->failedCount;
    if (!Send(c->failedTable, TBLM_SETCURROW, 0, target)) break;
    if (!CopyRowCells(columns, c->table, row, c->failedTable)) {
      NoMemoryBox(c->table);
      break;
    }
    Send(c->failedTable, TBLM_SETROWFLAGS, flagsSet, MAKELONG(static_cast<WORD>(target), 1));
    // A refused update keeps which of its cells the user changed: only those go back.
    if (!(flagsSet & ROW_INSERTED)) {
      for (int i = 0; i < ColumnCount(columns); ++i) {
        const TblColumn* col = TBLCOLARRAYDREF(columns, i);
        if (!IsLong(col) && CellMarked(c->table, row, col->colno)) MarkCell(c->failedTable, col->colno);
      }
      if (Send(c->table, TBLM_TESTROWFLAGS, ROW_LONGCHANGED, row))
        Send(c->failedTable, TBLM_SETROWFLAGS, ROW_LONGCHANGED, MAKELONG(static_cast<WORD>(target), 1));
    }
    ++c->failedCount;
    ++copied;
  }
  if (previous != TBL_NOROW) MakeCurrent(c->table, previous);
  return copied;
}

LONG CacheRestoreFailedRows(WORD id, WORD flagsSet, WORD flagsClear) {
  RowCache* c = CacheFind(id);
  if (!c || !c->failedTable) return 0;
  HTBLCOLARRAY columns = ColumnsOf(c->statement);
  bool updates = !(flagsSet & ROW_INSERTED);
  std::vector<WORD> ids = updates ? IdentityColumns(c->statement, columns) : std::vector<WORD>{};
  LONG restored = 0;
  for (LONG row : FlaggedRows(c->failedTable, flagsSet, flagsClear)) {
    LONG target;
    if (updates) {
      // A failed update goes back onto its own row: a new row would be inserted next time
      // as a second copy of it.
      target = FindOwnRow(c->table, c->failedTable, row, ids);
      if (target == TBL_NOROW || !MakeCurrent(c->table, target)) continue;
      // Only the cells the user changed: the others show the row as read again, another
      // user's change included, which the next apply must not write over unasked.
      bool copied = true;
      for (int i = 0; i < ColumnCount(columns); ++i) {
        const TblColumn* col = TBLCOLARRAYDREF(columns, i);
        if (IsLong(col) || !CellMarked(c->failedTable, row, col->colno)) continue;
        std::string text = ReadText(c->failedTable, row, col->colno);
        Send(c->table, TBLM_SETCELLTEXT, col->colno, reinterpret_cast<LPARAM>(text.c_str()));
        CacheSetCellModified(id, col->colno, -1, col->type, TRUE);
      }
      if (Send(c->failedTable, TBLM_TESTROWFLAGS, ROW_LONGCHANGED, row))
        for (int i = 0; i < ColumnCount(columns) && copied; ++i) {
          const TblColumn* col = TBLCOLARRAYDREF(columns, i);
          if (!IsLong(col)) continue;
          LongCell copy{};
          copied = CopyLong(ReadLongCell(c->failedTable, row, col->colno), &copy);
          if (!copied) break;
          JMEMFREE(ReadLongCell(c->table, target, col->colno).data);
          StoreLongCell(c->table, col->colno, copy);
          CacheSetCellModified(id, col->colno, target, col->type, TRUE);
        }
      if (!copied) {
        NoMemoryBox(c->table);
        break;
      }
      CacheSetRowFlags(id, target, MAKELONG(1, ROW_UPDATED));
    } else {
      target = CacheAddRow(id);
      if (!target) break;
      if (!CopyRowCells(columns, c->failedTable, row, c->table)) {
        NoMemoryBox(c->table);
        break;
      }
    }
    ++restored;
  }
  return restored;
}

LRESULT CacheFreeLongCells(WORD id, BOOL main) {
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  HWND table = main ? c->table : c->failedTable;
  if (!table) return 0;
  // The table's own long columns: a form's table window numbers its columns after its
  // children, not after the statement's (a leading row identifier has no column there).
  std::vector<WORD> longs;
  auto count = static_cast<WORD>(Send(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (WORD column = 1; column <= count; ++column)
    if (Send(table, TBLM_GETCOLUMNKIND, column, 0) == 1) longs.push_back(column);
  if (longs.empty()) return 0;
  LRESULT freed = 0;
  for (LONG row : FlaggedRows(table, ROW_FILLED, 0))
    for (WORD column : longs) {
      auto* cell = reinterpret_cast<LongCell*>(Send(table, TBLM_GETROWLONGVALUE, column, row));
      if (cell && cell->data) {
        JMEMFREE(cell->data);
        *cell = LongCell{};
        ++freed;
      }
    }
  return freed;
}

// ---- Background fetch ----

LRESULT CachePauseFetch(SqleStatement* s, BOOL on) {
  if (!s || !CacheFind(s->cacheId)) return 1;
  return CacheSetFlag(s->cacheId, 4, on);
}

WORD CacheCountFetching(BOOL onlyFetching) {
  WORD n = 0;
  for (auto& c : g_caches)
    if (BackgroundOf(c.get()) && (!onlyFetching || c->fetching)) ++n;
  return n;
}

void CacheComputeRowsPerTick() {
  WORD n = CacheCountFetching(TRUE);
  g_rowsPerTick = n ? static_cast<WORD>(std::max(1, CACHE_ROWSPERTICK / n)) : CACHE_ROWSPERTICK;
}

WORD CacheRowsPerTick() { return g_rowsPerTick; }
BOOL CacheTimerRunning() { return g_timerRunning; }

void CacheFetchTick(WORD id) {
  RowCache* c = CacheFind(id);
  if (!c) return;
  // A tick that comes while the statement's own call yields waits for the next one.
  if (SqleIsBusy(c->statement)) return;
  c->fetching = 0;
  bool lastFetched = false;
  appkrn::db::FetchPass pass;  // the tick's rows are looked at for others' changes once
  for (WORD k = 0; k < g_rowsPerTick; ++k) {
    // The last row a form holds is counted when it is fetched (message 67): it is reached
    // by moving to it, never from the timer.
    while (c->nextRow < SQLE_MAXROW && Send(c->table, TBLM_TESTROWFLAGS, ROW_FILLED, c->nextRow)) ++c->nextRow;
    int error = 0;
    if (c->nextRow >= SQLE_MAXROW || !SqleFetchCursorRow(c->statement, c->table, c->nextRow, &error, FALSE)) {
      if (IsLockError(error)) LockedRowBox(c->table);
      c->fetchEnded = 1;
      lastFetched = false;
      break;
    }
    c->storingRow = 1;
    CacheStoreFetchedRow(id, c->statement, c->nextRow, 2);
    c->storingRow = 0;
    ++c->nextRow;
    lastFetched = true;
  }
  if (lastFetched) c->fetching = 1;
}

void CALLBACK CACHETIMERPROC(HWND, UINT, UINT, DWORD) {
  std::vector<WORD> ids;
  for (auto& c : g_caches) ids.push_back(c->id);
  for (WORD id : ids) {
    RowCache* c = CacheFind(id);
    if (!c || !c->background) continue;
    if (c->fetching) {
      CacheFetchTick(id);
    } else if (c->fetchEnded) {
      c->fetchEnded = CacheCountFetching(TRUE) > 0 ? 1 : 0;
      if (!c->fetchEnded) SqleNotifyOwner(c->statement, SQLEN_FETCHDONE, 0, 0);
    }
  }
}

// ---- Commands ----

BOOL CacheCanDoCommand(WORD id, WORD command) {
  RowCache* c = CacheFind(id);
  if (!c) return FALSE;
  switch (command) {
    case 2: return TBLCANDOCOPY(c->table);
    case 4: return TBLCANDOPASTE(c->table);
    case 7:
    case 12: return c->longHandle && TBLCANEDITLONG(c->longHandle);
    default: return FALSE;
  }
}

LONG CacheDoCommand(WORD id, WORD command, WORD* out, WORD b, WORD cw, WORD d) {
  WORD ignored = 0;
  if (!out) out = &ignored;
  *out = 0;
  RowCache* c = CacheFind(id);
  if (!c) return 0;
  // The clipboard and the long editor read the table's cells themselves.
  if (command != 8 && command != 11) WriteEveryWaitingRow(c);
  HTBLCOLARRAY columns = ColumnsOf(c->statement);
  auto withOrder = [&](auto call) -> LONG {
    if (!columns) return 0;
    auto order = reinterpret_cast<HGLOBAL>(SqleSend(c->statement, SQLEM_GETORDERCOPY, 0, 0));
    HGLOBAL answer = call(order);
    if (order) GlobalFree(order);
    return HandleToWord(answer);
  };
  switch (command) {
    case 1: return withOrder([&](HGLOBAL order) { return TBLDOCUT(c->table, columns, order, out); });
    case 2: return withOrder([&](HGLOBAL order) { return TBLDOCOPY(c->table, columns, order); });
    case 3: TBLDOCLEAR(c->table, out); return 0;
    case 4:
      if (columns) TBLDOPASTE(c->table, columns, out);
      return 0;
    case 5: return withOrder([&](HGLOBAL order) { return TBLDOCOPYALL(c->table, columns, order); });
    case 6: TBLDOSELECTALL(c->table); return 0;
    case 8:
      if (c->longHandle) TBLSETLONGMENUSTATE(c->table, c->longHandle, WordToHandle<HMENU>(b));
      return 0;
    case 9:
      if (c->longHandle) TBLPROCESSLONGEDITCMD(c->longHandle, b, MAKELONG(cw, d));
      return 0;
    case 10:
      if (c->longHandle) TBLLONGTABLENOTIFY(c->longHandle, b, MAKELONG(d, cw));
      return 0;
    case 11:
      if (c->longHandle) TBLLONGMODE(c->longHandle, b != 0);
      return 0;
    case 12: return c->longHandle ? HandleToWord(TBLLONGGETEDITWND(c->longHandle)) : 0;
    case 13:
      if (c->longHandle) TBLSENDDISPLAYMESSAGE(c->longHandle);
      return 0;
    default: return 0;
  }
}

// ---- Callbacks ----

extern "C" BOOL CACHEFETCHROWPROC(WORD, HWND table, LONG row) {
  RowCache* c = CacheFind(GetWindowWord(table, CACHE_IDWORD));
  if (!c) return FALSE;
  if (c->storingRow) return TRUE;
  g_fetchedByCallback = TRUE;
  struct Depth {
    Depth() { ++g_fetchRowDepth; }
    ~Depth() { --g_fetchRowDepth; }
  } inSlot;
  int error = 0;
  if (!SqleFetchCursorRow(c->statement, table, row, &error, FALSE)) {
    if (IsLockError(error)) LockedRowBox(table);
    return FALSE;
  }
  return CacheStoreFetchedRow(c->id, c->statement, row, 0);
}

extern "C" LONG CACHECOUNTROWSPROC(HWND table) {
  RowCache* c = CacheFind(CacheFromWindow(table));
  return c ? SqleCountRows(c->statement, table) : 0;
}

BOOL CACHEYIELDPROC(LRESULT* out, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT ignored = 0;
  if (!out) out = &ignored;
  *out = 0;
  RowCache* c = CacheFind(CacheFromWindow(table));
  if (!c) return FALSE;
  auto* request = reinterpret_cast<TblLongRequest*>(lParam);
  switch (message) {
    case WM_COMMAND:
      if (WordToHandle<HWND>(LOWORD(lParam)) == table && !c->ownWindow && c->longHandle)
        TBLLONGTABLENOTIFY(c->longHandle, wParam, lParam);
      return FALSE;
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
      *out = SendMessage(reinterpret_cast<HWND>(SqleGetInfo(c->statement, 6)), message, wParam, lParam);
      return TRUE;
    case 1021:
    case 1022:
    case 1023:
      *out = TBLDOZTTMESSAGE(table, c->longHandle, message, wParam, lParam);
      return TRUE;
    case TBLM_LONGREAD:
      if (!request) return FALSE;
      request->status = 0;
      request->value = CacheGetLongCell(c->id, request->row, static_cast<WORD>(request->column + 1));
      request->size = request->value ? CacheGetLongCellSize(c->id, request->row, request->column + 1u) : 0;
      *out = request->value != nullptr;
      return TRUE;
    case TBLM_LONGSIZE:
      if (!request) return FALSE;
      request->size = CacheGetLongCellSize(c->id, request->row, static_cast<WORD>(request->column + 1));
      *out = request->size != 0;
      return TRUE;
    case TBLM_LONGSTORE:
      if (!request) return FALSE;
      *out = CacheSetCell(c->id, request->row, static_cast<WORD>(request->column + 1), request->value,
                          request->value ? static_cast<LONG>(JMEMSIZE(request->value)) : 0, 1);
      return TRUE;
    default: return FALSE;
  }
}

extern "C" LRESULT CALLBACK SQLETABLECACHEPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only three messages are the cache's; the rest pass at once, once the cells they may
  // touch hold their texts.
  bool ours = message == TBLM_SETMODIFIED || message == TBLM_GETCURCELL || message == TBLM_SETFOCUSCELL;
  RowCache* c = ours || g_waitingRows ? CacheFind(GetWindowWord(window, CACHE_IDWORD)) : nullptr;
  if (c && c->table == window && c->pendingCount) BeforeTableMessage(c, message, lParam);
  if (c && c->table == window && ours) {
    switch (message) {
      case TBLM_SETMODIFIED:
        // The control's own form names a column; without one it is the cell's validation.
        if (lParam == 0) return SqleNotifyOwner(c->statement, SQLEN_CELLVALIDATE, 0, 0);
        break;
      case TBLM_GETCURCELL: return SqleNotifyOwner(c->statement, SQLEN_CELLBEGIN, lParam, c->id);
      case TBLM_SETFOCUSCELL: return SqleNotifyOwner(c->statement, SQLEN_CELLFOCUS, lParam, c->id);
      default: break;
    }
  }
  return g_tableClassProc ? CallWindowProc(g_tableClassProc, window, message, wParam, lParam)
                          : DefWindowProc(window, message, wParam, lParam);
}

// ---- The form's run start ----

LRESULT CacheAttachObjectQuery(FormObject* object, LPARAM client, LPARAM) {
  auto* s = object ? static_cast<SqleStatement*>(object->statement) : nullptr;
  if (!s) return 1;
  FormObject* parent = FomGetParent(object);
  bool tableWindow = parent && FomGetParent(parent);
  WORD id = CacheCreate(s, tableWindow ? object->window : nullptr, static_cast<DWORD>(client));
  if (!id) return 0;
  CacheRestart(id);
  if (parent && parent->window) {
    FormDocument* document = FrtGetObjectDocument(object);
    WORD out = 0;
    CacheDoCommand(id, 11, &out, document && (document->flagsA & FORMA_BROWSE) ? 1 : 0, 0, 0);
  }
  return 1;
}
