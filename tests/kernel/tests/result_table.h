// A result table in a document window of the kernel's tests: three columns NO, NAME and
// SECRET (hidden), with the rows of kResultCells.
#pragma once

#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"

namespace kerneltest {

// Windows-1252, as the system's texts.
inline const char* const kResultCells[][3] = {
    {"1", "Anna", "x"}, {"2", "tab\there", "y"}, {"3", "back\\slash", "z"}, {"4", "M\xFCller", "w"}};
// Has to match the rows of kResultCells: FetchResultCells takes it as its bound, and a larger
// number would read past the array.
inline constexpr int kResultRows = 4;

// Fills one row on the table's request; FALSE says there is no such row. Columns count from 1, so
// for row 0 cell 0, "1", goes to column 1.
inline BOOL FetchResultCells(WORD, HWND table, LONG row) {
  if (row < 0 || row >= kResultRows) return FALSE;
  for (int c = 0; c < 3; ++c)
    SendMessage(table, TBLM_SETCELLTEXT, c + 1, reinterpret_cast<LPARAM>(kResultCells[row][c]));
  return TRUE;
}

inline HWND AddResultTable(HWND document) {
  const char* titles[] = {"NO", "NAME", "SECRET"};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(4));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = 3;
  b->rowLimit = 32753;
  b->initialView = TCB_VIEW_TABLE;
  b->word12 = 9;
  for (int i = 0; i < 3; ++i) {
    b->columns[i].pixelWidth = 60;
    b->columns[i].dataWidth = 20;
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
    b->columns[i].ordinary = 1;
    b->columns[i].title = titles[i];
  }
  // The block is handed over as the creation parameter, so it stays locked until the window exists
  // and is freed whether or not that worked.
  HWND table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, document, nullptr, nullptr, b);
  GlobalUnlock(h);
  GlobalFree(h);
  if (!table) return nullptr;
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  SendMessage(table, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&FetchResultCells)));
  // Index 2 is SECRET; its state is set through the column's own window.
  HWND third = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 2, 0));
  SendMessage(third, TBLM_SETCOLUMNSTATE, 1, TBLCOL_HIDDEN);
  return table;
}

}  // namespace kerneltest
