// Rows of the table served to a transfer (an export, DDE, another document, the
// clipboard) through the fetch messages: TBLDOZTTMESSAGE writes the table's rows, in row
// order, into the row buffers the transfer block describes, and hands long values out as
// global blocks. Blocks the table made itself name their columns and rows in a tail.
#include <algorithm>
#include <cstring>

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

// Writes the row at transfer position idx (or the first one after it that can be
// fetched) into the row buffer: 1 served, 0 past the last row, -1 a block or buffer that
// cannot be used.
int ServeRow(Table& t, HGLOBAL block, HGLOBAL buffer, LONG idx) {
  TransferView v;
  ReadTransferView(t, block, &v);
  LONG row = TransferRow(t, v, idx);
  while (row != TBL_NOROW && !FetchRow(t, row)) {
    LONG again = TransferRow(t, v, idx);  // a refused fetch ends the result here
    if (again == row) again = TransferRow(t, v, ++idx);
    row = again;
  }
  if (row == TBL_NOROW) return 0;
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  auto* out = static_cast<BYTE*>(GlobalLock(buffer));
  DWORD room = GlobalSize(buffer);
  bool ok = z && out && GlobalSize(block) >= ZttBlockSize(z->columnCount);
  if (ok) {
    memset(out, 0, std::min<DWORD>(room, z->rowWidth));
    for (WORD i = 0; i < z->columnCount && i < v.columns.size(); ++i) {
      const ZttColumn& c = z->columns[i];
      int index = v.columns[i];
      if (index < 0 || !c.textWidth || static_cast<DWORD>(c.textOffset) + c.textWidth > room) continue;
      std::string s = t.columns[index].isLong ? std::string() : CellText(t, row, index);
      size_t n = std::min<size_t>(s.size(), c.textWidth - 1u);
      memcpy(out + c.textOffset, s.data(), n);
      out[c.textOffset + n] = 0;
    }
  }
  if (out) GlobalUnlock(buffer);
  if (z) GlobalUnlock(block);
  t.transferIndex = idx;
  return ok ? 1 : -1;
}

}  // namespace

namespace appkrn::table {

HGLOBAL MakeTransferBlock(Table& t, HTBLCOLARRAY columns, const TransferView& view) {
  WORD n = static_cast<WORD>(view.columns.size());
  DWORD head = ZttBlockSize(n);
  DWORD tail = sizeof(TransferTail) + 2u * n + (view.allRows ? 0 : 4u * static_cast<DWORD>(view.rows.size()));
  if (!n || 255u * n > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, head + tail);
  if (!block) return nullptr;
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  z->rowCount = view.allRows ? -1 : static_cast<LONG>(view.rows.size());
  z->columnCount = n;
  z->source = columns;
  z->server = t.hwnd;
  z->rowWidth = static_cast<WORD>(255u * n);
  char title[256];
  for (WORD i = 0; i < n; ++i) {
    int index = view.columns[i];
    ZttColumn& c = z->columns[i];
    const TblColumn* tc = columns && index < TBLCOLARRAYSIZE(columns) ? TBLCOLARRAYDREF(columns, index) : nullptr;
    c.type = tc ? tc->type : t.columns[index].isLong ? DBTYPE_LONGVARCHAR : DBTYPE_VARCHAR;
    c.sourceWidth = tc ? tc->length : static_cast<WORD>(t.columns[index].dataWidth);
    c.precision = tc ? tc->length : 0;
    c.scale = tc ? tc->scale : 255;
    c.textOffset = static_cast<WORD>(255u * i);
    c.textWidth = 255;
    GetWindowText(t.columns[index].heading, title, sizeof title);
    lstrcpyn(c.name, title, sizeof c.name);
  }
  auto* tl = reinterpret_cast<TransferTail*>(reinterpret_cast<BYTE*>(z) + head);
  tl->magic = kTailMagic;
  tl->columns = n;
  tl->rows = z->rowCount;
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
  DWORD head = ZttBlockSize(n), size = GlobalSize(block);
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
    for (WORD i = 0; i < n; ++i) v->columns.push_back(i < t.columns.size() ? i : -1);
  }
  GlobalUnlock(block);
  return true;
}

}  // namespace appkrn::table

extern "C" {

LRESULT TBLDOZTTMESSAGE(HWND table, HGLOBAL longHandle, UINT msg, WPARAM wParam, LPARAM lParam, LONG lowWord) {
  if (lowWord != -1) lParam = MAKELONG(lowWord, lParam);
  Table* t = TableFromWindow(table);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(wParam);
  if (!t || !block) return 0;
  switch (msg) {
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      HGLOBAL buffer = WordToHandle<HGLOBAL>(HIWORD(lParam));
      if (!buffer) {
        SetStatus(block, ZTT_STATUS_FAILED);
        return 0;
      }
      LONG idx = msg == DFFM_FETCHFIRSTROW ? 0 : t->transferIndex + 1;
      int served = ServeRow(*t, block, buffer, idx);
      SetStatus(block, served < 0 ? ZTT_STATUS_FAILED : ZTT_STATUS_OK);
      return served > 0 ? 1 : 0;
    }
    case DFFM_FETCHLONG: {
      TransferView v;
      ReadTransferView(*t, block, &v);
      int index = LOWORD(lParam) < v.columns.size() ? v.columns[LOWORD(lParam)] : -1;
      Row* r = FindRow(*t, TransferRow(*t, v, t->transferIndex));
      const LongCell* cell =
          r && index >= 0 && static_cast<size_t>(index) < r->longs.size() ? &r->longs[index] : nullptr;
      LONG len = cell && cell->data ? cell->length : 0;
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(len + 1));
      if (!h) {
        SetStatus(block, ZTT_STATUS_FAILED);
        return 0;
      }
      auto* p = static_cast<BYTE*>(GlobalLock(h));
      if (len) memcpy(p, cell->data, static_cast<size_t>(len));
      p[len] = 0;
      GlobalUnlock(h);
      SetStatus(block, ZTT_STATUS_OK);
      return reinterpret_cast<LRESULT>(h);
    }
  }
  SetStatus(block, ZTT_STATUS_UNSUPPORTED);
  return 0;
}

}  // extern "C"
