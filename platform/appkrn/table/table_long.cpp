// Long values between the database and the table's long cells (TBLREADLONG,
// TBLWRITELONG), and the table's picture as a metafile for embedding (TBLMETAFILE).
#include <algorithm>
#include <cstring>

#include "platform/appkrn/table/table_control.h"

using namespace appkrn::table;

namespace {

// Bytes from address to the end of the global block that holds it; 0 when no block does.
LONG RoomAt(LPVOID address) {
  HGLOBAL h = GlobalHandle(address);
  if (!h) return 0;
  auto* base = static_cast<BYTE*>(GlobalLock(h));
  LONG room = 0;
  if (base) {
    LONG offset = static_cast<LONG>(static_cast<BYTE*>(address) - base);
    room = std::max<LONG>(0, static_cast<LONG>(GlobalSize(h)) - offset);
  }
  GlobalUnlock(h);
  return room;
}

}  // namespace

namespace appkrn::table {

BOOL ReadLongInto(HWND table, DBCURSOR cursor, int column, BYTE* buffer, LONG room) {
  LONG got = 0;
  while (got < room) {
    LONG n = DBSREADLONG(table, cursor, column, buffer + got, room - got);
    if (n <= 0) break;
    got += n;
  }
  buffer[got] = 0;
  return DBSENDLONG(table, cursor);
}

}  // namespace appkrn::table

extern "C" {

// Reads the current database row's long value of column (from 1) into block, NUL-ended.
// The value is cut to the block that holds the address, never written past it.
BOOL TBLREADLONG(HWND table, DBCURSOR cursor, int column, LPVOID block) {
  if (!block || column < 1) return FALSE;
  LONG room = RoomAt(block) - 1;  // the NUL
  if (room < 0) return FALSE;
  ReadLongInto(table, cursor, column, static_cast<BYTE*>(block), room);
  return TRUE;
}

// Writes the current row's long cell of a column as the long bind variable `number`.
BOOL TBLWRITELONG(HWND table, DBCURSOR cursor, WORD column, int number) {
  Table* t = TableFromWindow(table);
  if (!t) return FALSE;
  int index = ColumnIndexOfId(*t, column);
  Row* r = FindRow(*t, t->curRow);
  if (index < 0 || !DBSBINDLONGBYNUMBER(table, cursor, number)) return FALSE;
  BOOL ok = TRUE;
  if (r && static_cast<size_t>(index) < r->longs.size() && r->longs[index].data && r->longs[index].length > 0) {
    const auto* p = static_cast<const BYTE*>(r->longs[index].data);
    LONG left = r->longs[index].length;
    while (ok && left > 0) {
      int piece = static_cast<int>(std::min<LONG>(left, 0x7FFF));
      ok = DBSWRITELONG(table, cursor, p, piece);
      p += piece;
      left -= piece;
    }
  }
  return DBSENDLONG(table, cursor) && ok;
}

// The visible table as a metafile picture (a global METAFILEPICT block) for OLE.
HGLOBAL TBLMETAFILE(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return nullptr;
  RECT rc;
  GetClientRect(table, &rc);
  HDC mdc = CreateMetaFile(nullptr);
  if (!mdc) return nullptr;
  SetMapMode(mdc, MM_ANISOTROPIC);
  SetWindowExt(mdc, rc.right, rc.bottom);
  Paint(*t, mdc, rc);
  HMETAFILE mf = CloseMetaFile(mdc);
  if (!mf) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  if (!h) {
    DeleteMetaFile(mf);
    return nullptr;
  }
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(h));
  pict->mm = MM_ANISOTROPIC;
  // HIMETRIC at 96 pixels per inch.
  pict->xExt = static_cast<SHORT>(std::min<long>(32767, rc.right * 2540L / 96));
  pict->yExt = static_cast<SHORT>(std::min<long>(32767, rc.bottom * 2540L / 96));
  pict->hMF = mf;
  GlobalUnlock(h);
  return h;
}

}  // extern "C"
