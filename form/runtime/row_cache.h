// Row caches: the rows of one form query held in a window of the kernel's table control.
// A table window of the form is its own cache; the fields placed on the form page show one
// row at a time out of a hidden "Orvek:Table" window the cache creates (its class
// procedure replaced by SQLETABLECACHEPROC, slots 1 and 9 set to CACHEYIELDPROC and
// CACHEFETCHROWPROC; it is counted only when the form moves to its last row). Rows once fetched stay as text cells and are
// never fetched again while the cache lives; local edits are row flags (ROW_INSERTED,
// ROW_UPDATED, ROW_DELETED) until an apply pass writes them; the rows an apply pass
// refused wait in a second hidden table until the next run of the statement.
//
// Module-wide: the caches (found by id), the id counter (from 1, never reused while the
// library is loaded), one timer (id 9000, 750 ms) with the rows-per-tick budget (5 shared
// by the caches that fetch, at least 1 each), the kept class procedure of hidden tables
// and the fetched-by-callback flag.
//
// States of a cache's background fetch (`background` switched by the statement layer
// around every run of its statement, CacheSetFlag 4):
//   idle      --CacheRestart with background-->           fetching
//   fetching  --CacheFetchTick: a row cannot be fetched--> ended (fetchEnded set)
//   ended     --first timer tick with no cache fetching--> idle, owner told SQLEN_FETCHDONE
//   any       --CacheRestart-->                            fetching again from the rows held
// The timer runs while some statement is not being run; ticks skip caches whose
// statement is busy, and the background fetch stops before the row whose fetch counts
// the result (the last row a form holds is reached by moving to it).
//
// Rows-in-table mode (rowsInTable): set by CacheAddRow and SQLEM_SETCACHEMODE, cleared by
// CacheClear; while set, moving to a row reads its cells instead of fetching.
//
// Failed-rows table: created by an apply pass (CacheCreateFailedTable, filled by
// CacheSaveFailedRows); at the next CacheRestart the failed inserts come back as new rows,
// the failed updates onto their own row of the new result (found by its key columns,
// else the row identifier; a row no longer in the result is not brought back), as the
// user chooses; the table is gone after every restart and with the cache.
//
// Re-entrancy guards (the table control calls the fetch-row slot from inside messages the
// cache itself sends):
//   storingRow - set while a background tick stores a fetched row (TBLM_SETCURROW makes
//                the control ask for the row): the fetch-row slot then answers 1 without
//                fetching, so the fetch buffers are not overwritten;
//   fetched-by-callback - cleared by CacheMoveToRow before it asks the control for a row
//                and set by the fetch-row slot: when set, the fetch buffers already hold
//                the row and are copied into the current-row half instead of reading
//                the cells back.
//
// Texts waiting for their cells: a row fetched into a hidden table of the cache's own is
// held (ROW_FILLED) with its text cells empty, its texts kept in the cache (pendingAt,
// pendingTexts), until a message to the table may read or write them: one that names the
// row or the current row writes that row's cells first, any other the cells of every
// waiting row (messages known to touch no text pass at once; clearing or refetching the
// rows drops what waits). Moving through rows thus stores no cells. Long cells are stored
// at once. Nothing is written while the table asks the fetch-row slot for a row.
//
// Invariants between calls: every cache's statement names it (statement->cacheId == id);
// a cache with ownWindow has a hidden table window whose word 4 is its id; failedCount is
// 0 while there is no failed-rows table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"

// The module timer.
#define CACHE_TIMERID 9000
#define CACHE_TIMERMS 750
#define CACHE_ROWSPERTICK 5
// The row limit of every cache table.
#define CACHE_ROWLIMIT 32753
// Window word of a hidden cache table holding its cache id.
#define CACHE_IDWORD 4

struct RowCache {
  WORD ownWindow;
  WORD fetching;
  WORD rowsInTable;
  WORD storingRow;
  WORD background;
  WORD fetchEnded;
  LONG nextRow;
  HWND table;
  WORD failedCount;
  HWND failedTable;
  SqleStatement* statement;
  WORD id;
  HGLOBAL longHandle;
  DWORD ownerData;
  WORD insertedCount, updatedCount, deletedCount;  // of the last apply pass
  std::vector<SqleStatement*> attached;
  // The waiting texts (see above): pendingAt[row] is 1 + the offset of the row's texts in
  // pendingTexts (each a column id, then the text and its NUL; column id 0 ends), 0 for
  // none; pendingCount counts the rows waiting, and pendingTexts is empty when none waits.
  std::vector<uint32_t> pendingAt;
  std::string pendingTexts;
  LONG pendingCount;
};

// ---- Construction and lookup ----
WORD CacheCreate(SqleStatement* statement, HWND table, DWORD ownerData);
HWND CacheCreateTableWindow(SqleStatement* statement, WORD cacheId);
RowCache* CacheFind(WORD cacheId);

// ---- Rows and cells (rows below 0: the current row) ----
BOOL CacheRowToBuffers(WORD cacheId, SqleStatement* statement, LONG row);
// mode 0 into the current row (or the row being fetched), 1 the row made current first,
// 2 as 1 and the previous current row made current again.
BOOL CacheStoreFetchedRow(WORD cacheId, SqleStatement* statement, LONG row, WORD mode);
// Text: the control's answer; long: the cell's block (0 when there is none).
LRESULT CacheGetCell(WORD cacheId, LONG row, WORD columnId, void* buffer, WORD size, BOOL isLong);
void* CacheGetLongCell(WORD cacheId, LONG row, WORD columnId);
LONG CacheGetLongCellSize(WORD cacheId, LONG row, WORD columnId);
BOOL CacheIsCellModified(WORD cacheId, WORD columnId, LONG row, WORD dataType);
LRESULT CacheWriteLong(WORD cacheId, WORD columnId, DWORD bindTarget);
LRESULT CacheSendColumn(WORD cacheId, WORD columnId, LPARAM lParam, WPARAM wParam);
LRESULT CacheFreeLongCells(WORD cacheId, BOOL main);

// ---- The failed-rows table ----
BOOL CacheCreateFailedTable(WORD cacheId);
BOOL CacheDestroyFailedTable(WORD cacheId);
LONG CacheSaveFailedRows(WORD cacheId, WORD flagsSet, WORD flagsClear);
// Failed inserts (flagsSet ROW_INSERTED) come back as new rows; failed updates onto their
// own row of the current result, their cells marked changed.
LONG CacheRestoreFailedRows(WORD cacheId, WORD flagsSet, WORD flagsClear);
// What CacheRestart does with the failed rows once the user has answered: the low byte
// keeps the failed inserts, the high byte the failed updates; the table is destroyed.
void CacheSettleFailedRows(WORD cacheId, WORD keep);

// ---- Background fetch ----
LRESULT CachePauseFetch(SqleStatement* statement, BOOL on);
void CALLBACK CACHETIMERPROC(HWND window, UINT message, UINT timerId, DWORD time);
void CacheFetchTick(WORD cacheId);
WORD CacheCountFetching(BOOL onlyFetching);
void CacheComputeRowsPerTick();
WORD CacheRowsPerTick();
BOOL CacheTimerRunning();

// ---- Commands and callbacks ----
extern "C" {
BOOL CACHEFETCHROWPROC(WORD unused, HWND table, LONG row);
LONG CACHECOUNTROWSPROC(HWND table);
LRESULT CALLBACK SQLETABLECACHEPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
