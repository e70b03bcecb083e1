// Transfer blocks as the tests' serving windows hand them out: the block that answers a
// DFFM_OPENSOURCE, and a fetched row's texts put into the asker's row buffer.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/appkrn/appkrn_transfer.h"

namespace ktest {

// A block of these columns served by `server`, its row width the sum of their text
// widths, with the column map `map` (none when empty) and the row count the server tells.
inline HGLOBAL ServedBlock(HWND server, std::initializer_list<ZttColumn> columns,
                           std::initializer_list<WORD> map = {}, LONG rowCount = 0) {
  WORD count = static_cast<WORD>(columns.size());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(count, static_cast<WORD>(map.size())));
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  h->rowCount = rowCount;
  h->columnCount = count;
  h->mapCount = static_cast<WORD>(map.size());
  h->server = server;
  WORD i = 0;
  for (const ZttColumn& c : columns) {
    h->columns[i++] = c;
    h->rowWidth = static_cast<WORD>(h->rowWidth + c.textWidth);
  }
  std::copy(map.begin(), map.end(), ZttColumnMap(h));
  GlobalUnlock(block);
  return block;
}

// Writes a row's texts, one a column from the first, at their columns' offsets into the
// row buffer of a DFFM_FETCHFIRSTROW or DFFM_FETCHNEXTROW (its handle in HIWORD(lParam)).
inline void PutRowTexts(const ZttBlock* h, LPARAM lParam, std::initializer_list<const char*> texts) {
  HGLOBAL buffer = WordToHandle<HGLOBAL>(HIWORD(lParam));
  char* b = static_cast<char*>(GlobalLock(buffer));
  WORD i = 0;
  for (const char* t : texts) strcpy(b + h->columns[i++].textOffset, t);
  GlobalUnlock(buffer);
}

// Answers a DFFM_FETCHFIRSTROW or DFFM_FETCHNEXTROW from `rows` rows, `next` counting
// them: `put(block, next)` writes that row's texts. The fetch of row `failAt` fails, for
// the tests that ask for it (-1: none does).
template <class Put>
LRESULT ServeFetch(UINT msg, WPARAM wParam, int& next, int rows, Put put, int failAt = -1) {
  if (msg == DFFM_FETCHFIRSTROW) next = 0;
  auto* h = static_cast<ZttBlock*>(GlobalLock(reinterpret_cast<HGLOBAL>(wParam)));
  if (!h) return 0;
  bool fail = next == failAt;
  h->status = fail ? ZTT_STATUS_FAILED : ZTT_STATUS_OK;
  bool row = !fail && next < rows;
  if (row) {
    put(h, next);
    ++next;
  }
  GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
  return row;
}

}  // namespace ktest
