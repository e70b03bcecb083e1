// Rows of the table served to a transfer (an export, DDE, another document) through the
// fetch messages: TBLDOZTTMESSAGE writes the table's rows, in row order, into the row
// buffers the transfer block describes, and hands long values out as global blocks.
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

// Writes the row at display index idx into the row buffer; false past the last row.
bool ServeRow(Table& t, HGLOBAL block, HGLOBAL buffer, LONG idx) {
  LONG row = RowAtDisplay(t, idx);
  while (row != TBL_NOROW && !FetchRow(t, row)) {
    LONG again = RowAtDisplay(t, idx);  // a refused fetch ends the result here
    if (again == row) again = RowAtDisplay(t, ++idx);
    row = again;
  }
  if (row == TBL_NOROW) return false;
  auto* z = static_cast<ZttBlock*>(GlobalLock(block));
  auto* out = static_cast<BYTE*>(GlobalLock(buffer));
  DWORD room = GlobalSize(buffer);
  bool ok = z && out;
  if (ok) {
    memset(out, 0, std::min<DWORD>(room, z->rowWidth));
    for (WORD i = 0; i < z->columnCount && i < t.columns.size(); ++i) {
      const ZttColumn& c = z->columns[i];
      if (!c.textWidth || static_cast<DWORD>(c.textOffset) + c.textWidth > room) continue;
      std::string s = t.columns[i].isLong ? std::string() : CellText(t, row, i);
      size_t n = std::min<size_t>(s.size(), c.textWidth - 1u);
      memcpy(out + c.textOffset, s.data(), n);
      out[c.textOffset + n] = 0;
    }
  }
  if (out) GlobalUnlock(buffer);
  if (z) GlobalUnlock(block);
  t.transferIndex = idx;
  return ok;
}

}  // namespace

extern "C" {

LRESULT TBLDOZTTMESSAGE(HWND table, HGLOBAL longHandle, UINT msg, WPARAM wParam, LPARAM lParam) {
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
      bool served = ServeRow(*t, block, buffer, idx);
      SetStatus(block, ZTT_STATUS_OK);
      return served ? 1 : 0;
    }
    case DFFM_FETCHLONG: {
      int index = LOWORD(lParam);
      Row* r = FindRow(*t, RowAtDisplay(*t, t->transferIndex));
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
