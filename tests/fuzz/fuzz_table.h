// The table the table fuzz targets feed: three ordinary columns, NAME, PRICE and NOTE,
// of the data widths given, 300 × 120 pixels in `parent`. A table that cannot be made
// stops the run: a target without its table tests nothing.
#pragma once

#include <cstdlib>

#include "platform/appkrn/appkrn_table.h"
#include "platform/win/win.h"

namespace orvek_fuzz {

inline HWND NewTable(HWND parent, const WORD (&dataWidths)[3], decltype(TableCreateBlock::rowLimit) rowLimit) {
  static const char* const kTitles[] = {"NAME", "PRICE", "NOTE"};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(4));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = 3;
  b->rowLimit = rowLimit;
  b->initialView = TCB_VIEW_TABLE;
  for (WORD i = 0; i < 3; ++i) {
    b->columns[i].pixelWidth = 60;
    b->columns[i].dataWidth = dataWidths[i];
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
    b->columns[i].ordinary = 1;
    b->columns[i].title = kTitles[i];
  }
  HWND table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 120, parent, nullptr, nullptr, b);
  GlobalUnlock(h);
  GlobalFree(h);
  if (!table) std::abort();
  return table;
}

}  // namespace orvek_fuzz
