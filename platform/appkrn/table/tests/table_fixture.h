// A table control over a fake row source of the tests' own: an array of rows served by
// the callback slots, with every slot call and notification written to a call log that
// the tests compare with tables of expected calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"

namespace tabletest {

struct Source {
  std::vector<std::vector<std::string>> rows;
  LONG count = -1;        // answer of the count-rows slot
  int validateAnswer = 1; // answer of the validate slot
  bool logFetches = true;
  std::vector<std::string> calls;
  HGLOBAL cache = nullptr;  // render cache of the last copy
};

inline Source& Src() {
  static Source s;
  return s;
}

inline BOOL FetchProc(WORD, HWND table, LONG row) {
  Source& s = Src();
  if (s.logFetches) s.calls.push_back("fetch " + std::to_string(row));
  if (row < 0 || row >= static_cast<LONG>(s.rows.size())) return FALSE;
  for (size_t i = 0; i < s.rows[row].size(); ++i)
    SendMessage(table, TBLM_SETCELLTEXT, i + 1, reinterpret_cast<LPARAM>(s.rows[row][i].c_str()));
  return TRUE;
}
inline LONG CountProc(HWND) {
  Src().calls.push_back("count");
  return Src().count;
}
inline BOOL ValidateProc(HWND table, WORD column, WORD flags, LONG row) {
  Src().calls.push_back("validate " + std::to_string(column) + " " + std::to_string(flags) + " " +
                        std::to_string(row));
  return Src().validateAnswer;
}
inline BOOL InsertRowProc(HWND table) {
  Src().calls.push_back("insertrow");
  return SendMessage(table, TBLM_ADDROW, 0, TBL_APPENDROW) != TBL_NOROW;
}
// The documents' yield hook renders the copy through the kernel.
inline BOOL YieldProc(LRESULT* result, HWND table, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_RENDERFORMAT && Src().cache) {
    *result = TBLDORENDERFORMAT(table, Src().cache, static_cast<UINT>(wParam));
    return TRUE;
  }
  if (msg == WM_RENDERALLFORMATS && Src().cache) {
    *result = TBLDORENDERALLFORMATS(table, Src().cache);
    return TRUE;
  }
  return FALSE;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    Src().calls.push_back("notify " + std::to_string(HIWORD(lParam)));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = "TableTestParent";
      ASSERT_TRUE(RegisterClass(&wc));
      registered = true;
    }
    win::automation::UseVirtualClock();
    Src() = Source{};
    parent = CreateWindow("TableTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                          500, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
    win::automation::RunUntilIdle();
  }

  // n rows of `columns` columns, cell texts "r<row>c<column>".
  static void Fill(int n, int columns) {
    Src().rows.clear();
    for (int r = 0; r < n; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < columns; ++c) row.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
      Src().rows.push_back(row);
    }
  }

  // A table of the given column titles (widths 60), created as the documents do and
  // laid over the parent's client area; the slots are attached.
  HWND Create(std::vector<std::string> titles, WORD rowLimit = 32753, bool attach = true,
              std::vector<int> longColumns = {}, std::vector<int> unselected = {}) {
    WORD n = static_cast<WORD>(titles.size());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(n + 1)));
    auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
    b->columnCount = n;
    b->rowLimit = rowLimit;
    b->initialView = TCB_VIEW_TABLE;
    b->word12 = 9;
    for (WORD i = 0; i < n; ++i) {
      b->columns[i].pixelWidth = 60;
      b->columns[i].dataWidth = 20;
      b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
      b->columns[i].ordinary = 1;
      b->columns[i].title = titles[i].c_str();
    }
    for (int i : unselected) b->columns[i].flags &= ~TCB_COLFLAG_SELECTED;
    for (int i : longColumns) {
      b->columns[i].isLong = 1;
      b->columns[i].dataWidth = 12;
    }
    table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, b);
    GlobalUnlock(h);
    GlobalFree(h);
    if (!table) return nullptr;
    SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
    if (attach) {
      Slot(TBLPROC_FETCHROW, win::AsFarProc(&FetchProc));
      Slot(TBLPROC_COUNTROWS, win::AsFarProc(&CountProc));
      Slot(TBLPROC_VALIDATE, win::AsFarProc(&ValidateProc));
      Slot(TBLPROC_YIELD, win::AsFarProc(&YieldProc));
    }
    RECT rc;
    GetClientRect(parent, &rc);
    MoveWindow(table, 0, 0, rc.right, rc.bottom, TRUE);
    return table;
  }
  void Slot(int slot, FARPROC proc) { SendMessage(table, TBLM_SETPROC, slot, reinterpret_cast<LPARAM>(proc)); }

  // Paints what is pending and answers the slot calls made meanwhile.
  std::vector<std::string> Paint() {
    Src().calls.clear();
    UpdateWindow(table);
    return Take();
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> c = Src().calls;
    Src().calls.clear();
    return c;
  }
  static std::vector<std::string> Fetches(LONG first, LONG last) {
    std::vector<std::string> v;
    for (LONG r = first; r <= last; ++r) v.push_back("fetch " + std::to_string(r));
    return v;
  }
  appkrn::table::Table& T() { return *appkrn::table::TableFromWindow(table); }
  // Rows in view, the partly shown last one included.
  int Lines() {
    RECT rc;
    GetClientRect(table, &rc);
    return (rc.bottom - T().headerHeight + T().lineHeight - 1) / T().lineHeight;
  }
  // Client point in the middle of a cell (display line from the top, display position).
  POINT CellPoint(int line, int pos) {
    POINT p;
    p.x = static_cast<SHORT>(appkrn::table::ColumnX(T(), pos) + 20);
    p.y = static_cast<SHORT>(T().headerHeight + line * T().lineHeight + T().lineHeight / 2);
    return p;
  }
  std::string Cell(LONG row, WORD column) {
    char buf[256] = "";
    CellAccess a{static_cast<SHORT>(row), column, buf, sizeof buf};
    SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&a));
    return buf;
  }

  HWND parent = nullptr;
  HWND table = nullptr;
};

using Calls = std::vector<std::string>;

// A table over n rows of the fake source, driven by input as a user makes it.
class TableInputTest : public TableTest {
 protected:
  void Open(int rows, int columns) {
    Fill(rows, columns);
    Src().count = rows;
    std::vector<std::string> titles;
    for (int c = 0; c < columns; ++c) titles.push_back("T" + std::to_string(c));
    ASSERT_TRUE(Create(titles));
    Paint();
  }
  void Click(int line, int pos, bool dbl = false) {
    POINT p = CellPoint(line, pos);
    win::automation::AdvanceClock(1000);  // never a double click by accident
    if (dbl) win::automation::DoubleClickWindow(table, p.x, p.y);
    else win::automation::ClickWindow(table, p.x, p.y);
    win::automation::RunUntilIdle();
  }
  void Key(UINT vk) {
    win::automation::PressKey(vk);
    win::automation::RunUntilIdle();
  }
  LONG Current() { return static_cast<LONG>(SendMessage(table, TBLM_GETCURROW, 0, 0)); }
  WORD CurrentColumn() {
    TblCellPosition p{};
    SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&p));
    return p.column;
  }
  static Calls Without(Calls c, const char* prefix) {
    Calls out;
    for (auto& s : c)
      if (s.rfind(prefix, 0) != 0) out.push_back(s);
    return out;
  }
};

}  // namespace tabletest
