/*
 * Builds a document's result table and serves the finished control. The creation routine fills the
 * head of the caller's block, selects the table's font into the window's DC, has the document's
 * callback fill each column entry, and passes the still locked block as the window's creation
 * parameter. The later routines reach the control by messages, or exchange one render cache for
 * another.
 */
#include "common/document_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"

int DocTableMeasure::TextWidth(const char* text) const {
  return LOWORD(GetTextExtent(dc, text, static_cast<int>(std::strlen(text))));
}

// The title's minimum is applied after the cap, so it can exceed it. With an average of 7, 40
// characters of text ask for 280 but are cut to 161 (23 * 7); a title 180 wide then raises the
// column to 190.
WORD DocTableMeasure::ColumnWidth(int dataWidth, BYTE type, const char* title) const {
  int charWidth = type == DBTYPE_DATE || type == DBTYPE_TIME || type == DBTYPE_DATETIME ? zeroWidth : average;
  int width = std::min(dataWidth * charWidth, 23 * average);
  return static_cast<WORD>(std::max(width, TextWidth(title) + 10));
}

bool DocIsNumberType(BYTE type) {
  return type == DBTYPE_INTEGER || type == DBTYPE_SMALLINT || type == DBTYPE_FLOAT || type == DBTYPE_DECIMAL;
}

HWND DocCreateTableControl(HWND window, HINSTANCE kernel, HGLOBAL block, WORD columns, const DocTableHead& head,
                           DocColumnFill fill, void* context) {
  if (!block) return nullptr;
  assert(GlobalSize(block) >= TableCreateBlockSize(columns));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
  if (!b) {
    GlobalFree(block);
    return nullptr;
  }
  b->columnCount = columns;
  b->rowLimit = head.rowLimit;
  b->initialView = head.initialView;
  std::memcpy(b->style, head.style, sizeof b->style);
  b->font = head.font;
  b->word12 = 9;
  b->thumbWidth = static_cast<WORD>(GetSystemMetrics(SM_CXHTHUMB));

  HDC dc = GetDC(window);
  HGDIOBJ oldFont = SelectObject(dc, head.font);
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  DocTableMeasure measure = {dc, std::max<int>(1, tm.tmAveCharWidth), 0};
  // Set in a second step because TextWidth needs the DC already in the struct. The callbacks below
  // rely on both widths and on the font staying selected until the loop ends.
  measure.zeroWidth = measure.TextWidth("0");
  for (WORD i = 0; i < columns; ++i) fill(context, i, b->columns[i], measure);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);

  HWND table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr, kernel, b);
  GlobalUnlock(block);
  GlobalFree(block);
  if (!table) DLLFATALERRORMESSAGE();
  return table;
}

HGLOBAL DocKeepRenderCache(HGLOBAL held, HGLOBAL cache) {
  if (!cache) return held;
  if (held && held != cache) CBSFREERENDERCACHE(HandleToWord(held));
  return cache;
}

void DocRedrawCurrentRowHeader(HWND table) {
  TblCellPosition pos = {};
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&pos));
  SendMessage(table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(pos.row, pos.row));
}

void DocSetTableProcs(HWND table, std::initializer_list<DocTableProc> procs) {
  for (const DocTableProc& p : procs)
    if (p.proc) SendMessage(table, TBLM_SETPROC, p.slot, reinterpret_cast<LPARAM>(p.proc));
}
