// Rows of the table served to a transfer (an export, DDE, another document, the
// clipboard) through the fetch messages: TBLDOZTTMESSAGE writes the table's rows, in row
// order, into the row buffers the transfer block describes, and hands long values out in
// the asker's ZttLongValue. Blocks the table made itself map the table's columns (a
// table column is a source column) and name their columns and rows in a tail after the
// map.
#include <algorithm>
#include <cstring>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/table/table_control.h"

using namespace appkrn::table;

namespace {

void SetStatus(HGLOBAL block, WORD status) {
  if (auto* z = static_cast<ZttBlock*>(GlobalLock(block))) {
    z->status = status;
    GlobalUnlock(block);
  }
}

#pragma pack(push, 1)
struct TransferTail {
  DWORD magic;
  WORD columns;
  LONG rows;  // -1 every row
  // WORD column[columns]; LONG row[rows]
};
#pragma pack(pop)
constexpr DWORD kTailMagic = 0x54424C54;  // "TLBT"

// The row a transfer's position idx stands for; TBL_NOROW past the end.
LONG TransferRow(Table& t, const TransferView& v, LONG idx) {
  if (v.allRows) return RowAtDisplay(t, idx);
  return idx >= 0 && idx < static_cast<LONG>(v.rows.size()) ? v.rows[idx] : TBL_NOROW;
}

// Every row was served: when they filled the table to its limit, or the document told of
// more rows than it let the table show, the block gets the count of the result (asked
// now, once), or ZTT_ROWS_MOREUNKNOWN when it cannot be counted. The insert rows come
// after the result's rows.
void NoteResultRows(Table& t, HGLOBAL block) {
  if (t.lastRow >= 0) return;
  LONG served = RowsKnown(t);
  if (served < t.rowLimit && t.resultRows <= served) return;
  AskRowCount(t);
  LONG rows = 0;  // all of them served
  if (t.resultRows > served)
    rows = t.resultRows + static_cast<LONG>(t.inserts.size());
  else if (t.counted < served)
    rows = ZTT_ROWS_MOREUNKNOWN;
  if (rows)
    if (auto* z = static_cast<ZttBlock*>(GlobalLock(block))) {
      z->rowCount = rows;
      GlobalUnlock(block);
    }
}

// Writes the row at transfer position idx (or the first one after it that can be
// fetched) into the row buffer: ZTT_STATUS_OK with *served when a row was written (none
// past the last row), else why the block or the buffer cannot be used.
WORD ServeRow(Table& t, HGLOBAL block, HGLOBAL buffer, LONG idx, bool* served) {
  *served = false;
  TransferView v;
  ReadTransferView(t, block, &v);
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  bool intact = ZttBlockIntact(z, GlobalSize(block));
  DWORD need = 0;
  for (WORD i = 0; intact && i < z->columnCount; ++i) {
    const ZttColumn& c = z->columns[i];
    if (c.textWidth) need = std::max<DWORD>(need, DWORD(c.textOffset) + c.textWidth);
  }
  if (z) GlobalUnlock(block);
  if (!intact) return ZTT_STATUS_FAILED;
  if (GlobalSize(buffer) < need) return ZTT_STATUS_BUFFERTOOSMALL;
  LONG row = TransferRow(t, v, idx);
  while (row != TBL_NOROW && !FetchRow(t, row)) {
    LONG again = TransferRow(t, v, idx);  // a refused fetch ends the result here
    if (again == row) again = TransferRow(t, v, ++idx);
    row = again;
  }
  t.transferIndex = idx;
  if (row == TBL_NOROW) {
    if (v.allRows) NoteResultRows(t, block);
    return ZTT_STATUS_OK;
  }
  z = static_cast<ZttBlock*>(GlobalLock(block));
  auto* out = static_cast<BYTE*>(GlobalLock(buffer));
  if (!z || !out) {
    if (z) GlobalUnlock(block);
    return ZTT_STATUS_FAILED;
  }
  memset(out, 0, need);
  for (WORD i = 0; i < z->columnCount && i < v.columns.size(); ++i) {
    const ZttColumn& c = z->columns[i];
    int index = v.columns[i];
    if (index < 0 || !c.textWidth) continue;
    std::string s = t.columns[index].isLong ? std::string() : CellText(t, row, index);
    size_t n = std::min<size_t>(s.size(), c.textWidth - 1u);
    memcpy(out + c.textOffset, s.data(), n);
    out[c.textOffset + n] = 0;
  }
  GlobalUnlock(buffer);
  GlobalUnlock(block);
  *served = true;
  return ZTT_STATUS_OK;
}

// Fills the asker's ZttLongValue with the long value of the current row's column it
// names (its source column, through the block's map); a column that is not there gets
// nothing.
WORD ServeLong(Table& t, HGLOBAL block, HGLOBAL request) {
  auto* out = static_cast<ZttLongValue*>(GlobalLock(request));
  if (!out) return ZTT_STATUS_NOLONGVALUE;
  TransferView v;
  ReadTransferView(t, block, &v);
  int column = -1;
  if (auto* z = static_cast<const ZttBlock*>(GlobalLock(block))) {
    if (ZttBlockIntact(z, GlobalSize(block))) column = ZttBlockColumnOf(z, out->sourceColumn);
    GlobalUnlock(block);
  }
  int index = column >= 0 && static_cast<size_t>(column) < v.columns.size() ? v.columns[column] : -1;
  LONG row = index >= 0 ? TransferRow(t, v, t.transferIndex) : TBL_NOROW;
  Row* r = index >= 0 ? FindRow(t, row) : nullptr;
  WORD status = ZTT_STATUS_OK;
  if (r) {
    const LongCell* cell = static_cast<size_t>(index) < r->longs.size() ? &r->longs[index] : nullptr;
    const void* data = cell && cell->data && cell->length > 0 ? cell->data : nullptr;
    DWORD len = data ? static_cast<DWORD>(cell->length) : 0;
    if (!data) {
      // Not read yet: the owner reads it, as it does for the long-value pane (a document
      // keeps its long values with the database, not in the table).
      TblLongRequest rq{static_cast<BYTE>(index), 0, row, nullptr, out->limit, 0};
      if (SendMessage(t.hwnd, TBLM_LONGREAD, 0, reinterpret_cast<LPARAM>(&rq)) && !rq.status && rq.value) {
        data = rq.value;
        len = static_cast<DWORD>(std::max<LONG>(rq.size, 0));
        if (out->limit) len = std::min<DWORD>(len, out->limit);
      }
    }
    auto* p = static_cast<BYTE*>(JMEMALLOC(len + 1));
    if (p) {
      if (len) memcpy(p, data, len);
      p[len] = 0;
      out->value = p;
      out->size = len + 1;
      out->length = len;
      out->hasData = 1;
    } else {
      status = ZTT_STATUS_BUFFERTOOSMALL;
    }
  }
  GlobalUnlock(request);
  return status;
}

}  // namespace

namespace appkrn::table {

HGLOBAL MakeTransferBlock(Table& t, HTBLCOLARRAY columns, const TransferView& view) {
  WORD n = static_cast<WORD>(view.columns.size());
  WORD sources = static_cast<WORD>(std::min<size_t>(t.columns.size(), 0x7FFF));
  DWORD head = ZttBlockSize(n, sources);
  DWORD tail = sizeof(TransferTail) + 2u * n + (view.allRows ? 0 : 4u * static_cast<DWORD>(view.rows.size()));
  if (!n || 255u * n > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, head + tail);
  if (!block) return nullptr;
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  z->rowCount = view.allRows ? 0 : static_cast<LONG>(view.rows.size());
  z->mapCount = sources;
  z->columnCount = n;
  z->source = columns;
  z->server = t.hwnd;
  z->rowWidth = static_cast<WORD>(255u * n);
  WORD* map = ZttColumnMap(z);
  for (WORD j = 0; j < sources; ++j) map[j] = ZTT_NOCOLUMN;
  char title[256];
  for (WORD i = 0; i < n; ++i) {
    int index = view.columns[i];
    ZttColumn& c = z->columns[i];
    const TblColumn* tc = columns && index < TBLCOLARRAYSIZE(columns) ? TBLCOLARRAYDREF(columns, index) : nullptr;
    bool number = tc && (tc->type == DBTYPE_DECIMAL || tc->type == DBTYPE_FLOAT);
    c.type = tc ? tc->type : t.columns[index].isLong ? DBTYPE_LONGVARCHAR : DBTYPE_VARCHAR;
    c.sourceWidth = tc ? tc->length : static_cast<BYTE>(std::min(t.columns[index].dataWidth, 255));
    c.precision = tc ? tc->length : 0;
    c.scale = number && tc->scale != 255 ? tc->scale : 0;
    c.textOffset = static_cast<WORD>(255u * i);
    c.textWidth = 255;
    c.displayWidth = 1;
    GetWindowText(t.columns[index].heading, title, sizeof title);
    lstrcpyn(c.name, title, sizeof c.name);
    if (index >= 0 && index < sources && map[index] == ZTT_NOCOLUMN) map[index] = i;
  }
  auto* tl = reinterpret_cast<TransferTail*>(reinterpret_cast<BYTE*>(z) + head);
  tl->magic = kTailMagic;
  tl->columns = n;
  tl->rows = view.allRows ? -1 : static_cast<LONG>(view.rows.size());
  auto* cols = reinterpret_cast<WORD*>(tl + 1);
  for (WORD i = 0; i < n; ++i) cols[i] = static_cast<WORD>(view.columns[i]);
  if (!view.allRows) memcpy(cols + n, view.rows.data(), view.rows.size() * sizeof(LONG));
  GlobalUnlock(block);
  return block;
}

// Without a tail of this table the block's columns are the table's in creation order.
bool ReadTransferView(Table& t, HGLOBAL block, TransferView* v) {
  *v = TransferView{};
  auto* z = static_cast<const ZttBlock*>(GlobalLock(block));
  if (!z) return false;
  WORD n = z->columnCount;
  DWORD head = ZttBlockSize(n, z->mapCount), size = GlobalSize(block);
  const TransferTail* tl = nullptr;
  if (size >= head + sizeof(TransferTail) && z->server == t.hwnd) {
    tl = reinterpret_cast<const TransferTail*>(reinterpret_cast<const BYTE*>(z) + head);
    DWORD rows = tl->rows < 0 ? 0 : static_cast<DWORD>(tl->rows);
    if (tl->magic != kTailMagic || tl->columns != n || size < head + sizeof *tl + 2u * n + 4u * rows) tl = nullptr;
  }
  if (tl) {
    const auto* cols = reinterpret_cast<const WORD*>(tl + 1);
    for (WORD i = 0; i < n; ++i) v->columns.push_back(cols[i] < t.columns.size() ? cols[i] : -1);
    if (tl->rows >= 0) {
      v->allRows = false;
      const auto* rows = reinterpret_cast<const BYTE*>(cols + n);
      v->rows.resize(static_cast<size_t>(tl->rows));
      memcpy(v->rows.data(), rows, v->rows.size() * sizeof(LONG));
    }
  } else {
    // Block column i shows the source column the map names for it (itself without a map).
    for (WORD i = 0; i < n; ++i) {
      WORD source = ZttSourceColumnOf(z, i);
      v->columns.push_back(source != ZTT_NOCOLUMN && source < t.columns.size() ? source : -1);
    }
  }
  GlobalUnlock(block);
  return true;
}

}  // namespace appkrn::table

extern "C" {

LRESULT TBLDOZTTMESSAGE(HWND table, HGLOBAL, UINT msg, WPARAM wParam, LPARAM lParam, LONG lowWord) {
  if (lowWord != -1) lParam = MAKELONG(lowWord, lParam);
  Table* t = TableFromWindow(table);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(wParam);
  if (!t || !block) return 0;
  switch (msg) {
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      HGLOBAL buffer = WordToHandle<HGLOBAL>(HIWORD(lParam));
      if (!buffer) {
        SetStatus(block, ZTT_STATUS_BUFFERTOOSMALL);
        return 0;
      }
      bool served = false;
      WORD status = ServeRow(*t, block, buffer, msg == DFFM_FETCHFIRSTROW ? 0 : t->transferIndex + 1, &served);
      SetStatus(block, status);
      return served ? 1 : 0;
    }
    case DFFM_FETCHLONG: {
      HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
      WORD status = request ? ServeLong(*t, block, request) : ZTT_STATUS_NOLONGVALUE;
      SetStatus(block, status);
      return status == ZTT_STATUS_OK;
    }
  }
  SetStatus(block, ZTT_STATUS_REFUSED);
  return 0;
}

}  // extern "C"
