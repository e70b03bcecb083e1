// "Orvek:Table": creation from a TableCreateBlock, the column and heading windows, the
// callback slots and the numbered message protocol the documents drive it with.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/appkrn/table/table_control.h"
#include "platform/win/exports.h"

namespace appkrn::table {
namespace {

// A table enters the map in WM_CREATE and leaves it in WM_NCDESTROY, where the object is deleted
// too. As a local static the map is built on its first use, so code that runs before or during
// static initialisation can't find it unbuilt.
std::unordered_map<HWND, Table*>& Tables() {
  static std::unordered_map<HWND, Table*> map;
  return map;
}

// The table found last: runs of calls are for one table (its messages, and its fetch-row
// slot calling back into it once a row). Holds only a table in the map; dropped with its
// entry.
HWND g_lastHwnd = nullptr;
Table* g_lastTable = nullptr;

// Column windows carry their table column's id in word 0 and their table in word 2.
Table* TableOfColumnWindow(HWND w) { return TableFromWindow(GetParent(w)); }
// The column is found by its id in word 0, not by a position, so moving columns leaves the windows
// valid. Ids start at 1: a window whose word is still zero, as during its own creation, belongs to
// no column yet.
int IndexOfColumnWindow(HWND w) {
  Table* t = TableOfColumnWindow(w);
  if (!t) return -1;
  return ColumnIndexOfId(*t, GetWindowWord(w, 0));
}

// Lets a document treat a column as a child control whose text is that column's cell in the
// current row. Texts and modified marks go on to the table with the column's id, while plain
// properties are answered from the Column record. Messages that arrive while the record does not
// exist, during creation for example, fall through to DefWindowProc.
LRESULT CALLBACK ColumnWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Table* t = TableOfColumnWindow(hwnd);
  int index = IndexOfColumnWindow(hwnd);
  if (!t || index < 0) return DefWindowProc(hwnd, msg, wParam, lParam);
  Column& c = t->columns[index];
  switch (msg) {
    case TBLM_ISMODIFIED:
      return c.modified;
    case TBLM_SETMODIFIED:
      // Sent on rather than set here, because the table also has to mark the current row updated
      // and redraw it.
      return SendMessage(t->hwnd, TBLM_SETMODIFIED, wParam, c.id);
    case TBLM_SETCELLTEXT:
      // lParam is either a text pointer or one of two marker values, so the markers must be tested
      // before anything reads it as text.
      if (static_cast<ULONG_PTR>(lParam) == TBL_LONGHASVALUE ||
          static_cast<ULONG_PTR>(lParam) == TBL_LONGNOVALUE) {
        // A long column's marker only: the cell shows whether a value is there.
        if (Row* r = FindRow(*t, t->curRow)) {
          EnsureLongs(*t, *r);
          // A length already known is kept: 500 stays 500 and 0 becomes 1, just enough to count as
          // having a value. The no-value marker sets 0. The cell's data pointer is not touched
          // either way.
          r->longs[index].length = lParam == TBL_LONGHASVALUE ? std::max<LONG>(r->longs[index].length, 1) : 0;
          InvalidateRow(*t, t->curRow);
        }
        return 1;
      }
      return SendMessage(t->hwnd, TBLM_SETCELLTEXT, c.id, lParam);
    case WM_SETTEXT:
      // Setting the window's text writes the cell by the same path as TBLM_SETCELLTEXT, so during
      // a fetch it lands in the row being fetched.
      return SendMessage(t->hwnd, TBLM_SETCELLTEXT, c.id, lParam);
    case WM_GETTEXT: {
      std::string s = CellText(*t, t->curRow, index);
      // Must come before the subtraction below: wParam is unsigned, and 0 - 1 would wrap to a huge
      // room. With wParam 5 and the text "abcdef", four characters and the null are written and 4
      // is returned.
      if (wParam == 0) return 0;
      size_t n = std::min<size_t>(s.size(), wParam - 1);
      memcpy(reinterpret_cast<char*>(lParam), s.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(CellText(*t, t->curRow, index).size());
    case TBLM_GETCOLUMNKIND:
      return c.isLong ? 1 : 0;
    case TBLM_GETCOLUMNWIDTH:
      return c.width;
    case TBLM_GETCOLUMNPOS:
      // The place in display order, which differs from the column's index once columns have been
      // moved.
      return PositionOfIndex(*t, index);
    case TBLM_SETCOLUMNWIDTH:
      // The window knows its column: wParam (an id or a position to callers) is not read.
      return SendMessage(t->hwnd, TBLM_SETCOLUMNWIDTH, c.id, lParam);
    case TBLM_GETCOLUMNSTATE:
      return c.state & static_cast<WORD>(lParam);
    case TBLM_SETCOLUMNSTATE: {
      // The old state is kept for two uses: it is the answer, and its difference from the new one
      // shows whether the hidden bit really changed. Hiding a column that is already hidden costs
      // no redraw.
      WORD old = c.state;
      WORD mask = static_cast<WORD>(lParam);
      c.state = wParam ? (c.state | mask) : (c.state & ~mask);
      if ((old ^ c.state) & TBLCOL_HIDDEN) {
        UpdateScrollBars(*t);
        InvalidateRect(t->hwnd, nullptr, TRUE);
      }
      return old;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK HeadingWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The default handling runs first so that the new title is stored before the table is told to
  // redraw.
  LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_SETTEXT)
    if (Table* t = TableFromWindow(GetParent(hwnd))) InvalidateRect(t->hwnd, nullptr, TRUE);
  return r;
}

// The windows go before the records, so that messages sent while they are destroyed still find
// their column. longColumns is reset because BuildColumns only ever adds to it.
void DestroyColumns(Table& t) {
  for (Column& c : t.columns) {
    if (c.window) DestroyWindow(c.window);
    if (c.heading) DestroyWindow(c.heading);
  }
  t.columns.clear();
  t.order.clear();
  t.longColumns = false;
}

// Replaces the whole set of columns. Edits and undo end first, since they refer to cells of the
// old columns. A null block leaves a table without columns and counts as success; if a window
// can't be created, the columns built so far are removed and the answer is false.
bool BuildColumns(Table& t, const TableCreateBlock* block) {
  CancelEdit(t);
  CloseLongEditor(t, false);
  UndoForget(t);
  DestroyColumns(t);
  if (!block) return true;
  // A zero in the block means no limit was given, and the one in force stays.
  t.rowLimit = block->rowLimit ? block->rowLimit : t.rowLimit;
  if (block->initialView == TBLVIEW_FORM) t.view = TBLVIEW_FORM;
  memcpy(t.style, block->style, 4);
  if (block->font.value) t.font = WordToHandle<HFONT>(block->font.value);
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowWord(t.hwnd, GWW_HINSTANCE));
  for (WORD i = 0; i < block->columnCount; ++i) {
    const TableCreateColumn& e = block->columns[i];
    Column c;
    // Index, id and the two child ids run in step: the third column (i = 2) has id 3, its window
    // child id 102 and its heading 0x8002. Ids stay with the column when its display position
    // changes.
    c.id = static_cast<WORD>(i + 1);
    c.width = e.pixelWidth ? e.pixelWidth : 80;
    c.dataWidth = e.dataWidth ? e.dataWidth : 10;
    c.flags = e.flags;
    c.isLong = e.isLong == 1;
    c.numeric = (e.flags & TCB_COLFLAG_NUMERIC) != 0;
    // Tested ahead of the selected flag, so a system column becomes read-only as well as hidden
    // even when the document selected it.
    if (e.flags & TCB_COLFLAGS_SYSTEM) c.state |= TBLCOL_HIDDEN | TBLCOL_READONLY;
    // Columns the document did not select (sort and grouping columns it adds) start hidden.
    else if (!(e.flags & TCB_COLFLAG_SELECTED)) c.state |= TBLCOL_HIDDEN;
    // Neither window is made visible or given a size here: the column window is a handle to talk
    // to the column through, and the heading window holds the title.
    c.window = CreateWindow(TBL_COLUMNCLASSNAME, "", WS_CHILD, 0, 0, 0, 0, t.hwnd,
                            WordToHandle<HMENU>(static_cast<WORD>(100 + i)), inst, nullptr);
    c.heading = CreateWindow(TBL_HEADINGCLASSNAME, e.title ? e.title : "", WS_CHILD, 0, 0, 0, 0,
                             t.hwnd, WordToHandle<HMENU>(static_cast<WORD>(0x8000 + i)), inst, nullptr);
    // This pair is not in t.columns yet, so DestroyColumns would miss it and it is destroyed by
    // hand; DestroyColumns then takes the earlier columns.
    if (!c.window || !c.heading) {
      if (c.window) DestroyWindow(c.window);
      if (c.heading) DestroyWindow(c.heading);
      DestroyColumns(t);
      return false;
    }
    // Written before the record is added, so that from then on the window finds its own column.
    SetWindowWord(c.window, 0, c.id);
    t.longColumns |= c.isLong;
    t.columns.push_back(c);
    // Display order starts out equal to column order; t.order maps a position to a column index
    // from here on.
    t.order.push_back(i);
  }
  // Cells are stored by column index and mean nothing under the new columns. Held rows also lose
  // ROW_FILLED so that they count as not fetched; insert rows have no source to be fetched from,
  // so they keep their flags and just lose their contents.
  for (Row& r : t.rows) r.ClearCells(), r.longs.clear(), r.flags &= ~ROW_FILLED;
  for (Row& r : t.inserts) r.ClearCells(), r.longs.clear();
  // The focus stays on a real position: position 7 in a table that now has 3 columns becomes 2,
  // and with no columns it becomes 0.
  t.curPos = std::min<int>(t.curPos, std::max<int>(0, static_cast<int>(t.order.size()) - 1));
  t.leftPos = 0;
  return true;
}

// Forgets the rows, the counts and the position, but not the columns. The order matters: edits end
// while their row exists, the document hears of its long blocks while the cells still point to
// them, and the text arena is emptied after the rows whose texts lie in it.
void ClearRows(Table& t) {
  CancelEdit(t);
  CloseLongEditor(t, false);
  UndoForget(t);
  // Only rows given long cells can hold blocks: without any, no walk of every row's record.
  bool longs = false;
  if (t.rowsHoldLongs)
    for (const Row& r : t.rows)
      for (const LongCell& l : r.longs) longs |= l.data != nullptr;
  for (const Row& r : t.inserts)
    for (const LongCell& l : r.longs) longs |= l.data != nullptr;
  // Sent before any row is cleared, because the document reaches its blocks through the cells, for
  // instance with TBLM_GETROWLONGVALUE.
  if (longs) Notify(t, TBLN_FREELONGS);  // the document owns the blocks
  // Without long cells a row owns nothing (table_rows.h): its records go unvisited.
  if (t.rowsHoldLongs) t.rows.clear();
  else t.rows.ClearOwningNothing();
  t.rowsHoldLongs = false;
  t.inserts.clear();
  t.textArena.Clear();  // no row is left to hold a block of it
  t.fetchForms.KeepOnlyCurrent();  // nor to point to a form
  t.curRow = TBL_NOROW;
  t.topRow = 0;
  t.knownEnd = -1;
  // -2 stands for "not asked yet" and lets the row count be asked for again, while -1 in knownEnd
  // and resultRows means unknown. lastRow, which the document sets, is left as it is.
  t.counted = -2;
  t.resultRows = -1;
  t.allSelected = false;
}

// The row sequence of flag searches: held rows in number order, then the insert rows.
// Walked in place: a pass over the flagged rows asks once a row.
LONG FlagSearchRow(const Table& t, LONG p) {
  // With 3 slots in t.rows, position 2 is row 2 and position 4 is the second insert row,
  // TBL_FIRSTNEWROW + 1.
  const LONG held = static_cast<LONG>(t.rows.size());
  return p < held ? p : TBL_FIRSTNEWROW + (p - held);
}
// A row's flags as the searches see them: a held row's only when it is filled.
WORD FlagSearchFlags(const Table& t, LONG p) {
  const LONG held = static_cast<LONG>(t.rows.size());
  // An unfilled slot answers 0, which meets no setMask, so the searches pass over it without a
  // test of their own.
  return p < held ? (t.rows[p].flags & ROW_FILLED ? t.rows[p].flags : 0) : t.inserts[p - held].flags;
}

// Every row a forward search from the start finds, in one walk (as FlagSearchFlags sees them).
LRESULT CollectFlagged(const Table& t, TblFlaggedRows* s) {
  // Counts past the caller's room: with room for 10 and 14 matches, ten entries are written and 14
  // is returned, so the caller can tell that the list was cut short. A null list just counts.
  DWORD found = 0;
  auto take = [&](LONG row, WORD flags) {
    if (!(flags & s->setMask) || (flags & s->clearMask)) return;
    // The selected bit is taken out because selection is kept in Row::selected; whatever that bit
    // holds in the flags says nothing about it.
    if (found < s->room && s->rows) s->rows[found] = {static_cast<SHORT>(row), static_cast<WORD>(flags & ~ROW_SELECTED)};
    ++found;
  };
  // Only the chunks whose marks may hold the flags sought (table_rows.h).
  t.rows.ForEachMayHold(s->setMask, [&](size_t i, const Row& r) {
    // Each row is tested again: SetRowFlags raises a chunk's marks when it sets a flag but leaves
    // them when it clears one, so a marked chunk may hold no such row any more.
    if (r.flags & ROW_FILLED) take(static_cast<LONG>(i), r.flags);
    return true;
  });
  LONG row = TBL_FIRSTNEWROW;
  for (const Row& r : t.inserts) take(row++, r.flags);
  return static_cast<LRESULT>(found);
}

// TBLM_SETROWFLAGS of one row; false when it is not held.
bool SetRowFlags(Table& t, LONG row, WORD mask, bool on) {
  // Selection and the other flags take different paths: ROW_SELECTED goes to the row's own bool
  // and is then removed from the mask, and the rest of the mask changes r->flags.
  Row* r = FindRow(t, row);
  if (!r) return false;
  if (mask & ROW_SELECTED) {
    r->selected = on;
    // One row deselected means that no longer all rows are selected.
    if (!r->selected) t.allSelected = false;
    mask &= static_cast<WORD>(~ROW_SELECTED);
  }
  if (on) r->flags |= mask; else r->flags &= ~(mask & ~ROW_FILLED);  // held rows stay held
  // The mark keeps flag searches from skipping the row's chunk. Insert rows need none, since the
  // searches walk them in full.
  if (on && !IsInsertRow(row)) MarkRow(t, row, mask);
  InvalidateRow(t, row);
  return true;
}

// Finds the nearest matching row after or before s->row, which itself is not tested, and writes
// the result back there; a caller steps through all matches by sending the same structure again.
// Without a match s->row is left alone. For example, with 5 held slots and 2 insert rows, a
// forward search from the first insert row starts at position 6.
bool FindFlagged(Table& t, RowFlagSearch* s, bool forward) {
  const LONG held = static_cast<LONG>(t.rows.size());
  const LONG total = held + static_cast<LONG>(t.inserts.size());
  auto rowAt = [&](LONG p) { return FlagSearchRow(t, p); };
  // Where the start lies in the sequence (-1: not in it, so the search begins at an end).
  LONG start = NormalRow(s->row);
  LONG pos = -1;
  if (start >= 0 && start < held && (t.rows[start].flags & ROW_FILLED))
    pos = start;
  else if (start >= TBL_FIRSTNEWROW && start - TBL_FIRSTNEWROW < total - held)
    pos = held + (start - TBL_FIRSTNEWROW);
  // The rows' flags read in place (as FindRow would find them: a held row when filled).
  auto match = [&](LONG p) {
    WORD flags = FlagSearchFlags(t, p);
    return (flags & s->setMask) && !(flags & s->clearMask);
  };
  if (forward) {
    for (LONG p = pos + 1; p < total; ++p)
      if (match(p)) return s->row = static_cast<SHORT>(rowAt(p)), true;
  } else {
    // Position 0 and "not in the sequence" must stay apart: from 0 the walk starts at -1 and ends
    // at once, while from -1 it starts at the last row.
    for (LONG p = pos < 0 ? total - 1 : pos - 1; p >= 0; --p)
      if (match(p)) return s->row = static_cast<SHORT>(rowAt(p)), true;
  }
  return false;
}

// size counts the null: a buffer of 4 receives "tab" from "table". A null or zero-sized buffer is
// left alone, which also keeps size - 1 from going below zero.
void CopyOut(const std::string& s, LPVOID buffer, WORD size) {
  if (!buffer || !size) return;
  size_t n = std::min<size_t>(s.size(), size - 1u);
  memcpy(buffer, s.data(), n);
  static_cast<char*>(buffer)[n] = 0;
}

// The owner's callback decides by its return value whether the message was handled. The result
// means something only when it was; without a callback nothing is handled.
LRESULT OfferOwner(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  LRESULT result = 0;
  *handled = t.yield && t.yield(&result, t.hwnd, msg, wParam, lParam);
  return result;
}

// The messages the owner sees before the table. The clipboard ones are here because Copy opens the
// clipboard with the table's window, so the requests to render arrive at the table, while the
// render cache is with the document.
bool OwnerMessage(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_QUERYENDSESSION:
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
    case WM_DESTROY:
    case 1021:
    case 1022:
    case 1023:
    case TBLM_LONGREAD:
    case TBLM_LONGSIZE:
    case TBLM_LONGSTORE:
    case TBLM_UNDO:
    case TBLM_CANUNDO:
      return true;
  }
  return false;
}

// The control's callbacks and its settings (row limit, empty state).
LRESULT SetupMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  HWND hwnd = t.hwnd;
  switch (msg) {
    case TBLM_SETPROC: {
      FARPROC p = reinterpret_cast<FARPROC>(lParam);
      switch (wParam) {
        case TBLPROC_YIELD: t.yield = win::ProcAs<TBLYIELDPROC>(p); break;
        case TBLPROC_CTLCOLOR: t.ctlColor = win::ProcAs<TBLCTLCOLORPROC>(p); break;
        case TBLPROC_FETCHROW: t.fetchRow = win::ProcAs<TBLFETCHROWPROC>(p); break;
        case TBLPROC_NOTIFY: t.notify = win::ProcAs<TBLNOTIFYPROC>(p); break;
        case TBLPROC_INSERTCOLUMN: t.insertColumn = win::ProcAs<TBLINSERTCOLUMNPROC>(p); break;
        case TBLPROC_VALIDATE: t.validate = win::ProcAs<TBLVALIDATEPROC>(p); break;
        case TBLPROC_DRAWROWHEADER: t.drawRowHeader = win::ProcAs<TBLDRAWROWHEADERPROC>(p); break;
        case TBLPROC_INSERTROW: t.insertRow = win::ProcAs<TBLINSERTROWPROC>(p); break;
        // A new counting callback makes the earlier count worthless, so it is put back to "not
        // asked yet".
        case TBLPROC_COUNTROWS: t.countRows = win::ProcAs<TBLCOUNTROWSPROC>(p); t.counted = -2; break;
        case TBLPROC_ISYIELDING: t.isYielding = win::ProcAs<TBLISYIELDINGPROC>(p); break;
        default: return 0;
      }
      return 1;
    }
    case TBLM_SETROWLIMIT:
      t.rowLimit = static_cast<WORD>(wParam);
      return 1;
    case TBLM_SETRESULTROWS:
      // Any negative number is stored as -1, the one value for an unknown result size.
      t.resultRows = lParam >= 0 ? static_cast<LONG>(lParam) : -1;
      return 1;
    case TBLM_SETEMPTY:
      t.empty = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
  }
  *handled = false;
  return 0;
}

// Rows, their flags and the current row and cell.
LRESULT RowMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  HWND hwnd = t.hwnd;
  switch (msg) {
    case TBLM_SETMODIFIED: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(lParam));
      if (index < 0) return 0;
      SetCellModified(t, index, wParam != 0);
      if (wParam)
        if (Row* r = FindRow(t, t.curRow)) {
          // Only held rows become updated; an insert row already carries ROW_INSERTED. Taking a
          // cell's modified mark away does not take ROW_UPDATED off the row.
          if (!IsInsertRow(t.curRow)) r->flags |= ROW_UPDATED, MarkRow(t, t.curRow, ROW_UPDATED);
          InvalidateRow(t, t.curRow);
        }
      return 1;
    }
    case TBLM_ENDCELLEDIT:
    case TBLM_ENDEDIT:
      // 0 tells the caller that the edit could not be ended, so it should not go on as if the cell
      // were stored.
      return EndEdit(t, true) ? 1 : 0;
    case TBLM_REMOVEROW:
      return RemoveRow(t, NormalRow(static_cast<LONG>(lParam))) ? 1 : 0;
    case TBLM_FETCHTOROW:
      return FetchRow(t, NormalRow(static_cast<LONG>(lParam))) ? 1 : 0;
    case TBLM_FINDNEXTFLAGGED:
    case TBLM_FINDPREVFLAGGED:
      if (!lParam) return 0;
      return FindFlagged(t, reinterpret_cast<RowFlagSearch*>(lParam), msg == TBLM_FINDNEXTFLAGGED);
    case TBLM_GETFLAGGEDROWS:
      return lParam ? CollectFlagged(t, reinterpret_cast<TblFlaggedRows*>(lParam)) : 0;
    case TBLM_ADDROW:
      return AddInsertRow(t);
    case TBLM_RESETPOSITION:
      CancelEdit(t);
      t.topRow = 0;
      t.leftPos = 0;
      t.curRow = TBL_NOROW;
      t.curPos = 0;
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_RECOUNT:
      // The counts are forgotten before RowsKnown is asked, or the current row would be measured
      // against the old end. An insert row stays current, since a recount doesn't concern it.
      t.counted = -2;
      t.resultRows = -1;
      t.knownEnd = -1;
      if (t.curRow != TBL_NOROW && !IsInsertRow(t.curRow) && t.curRow >= RowsKnown(t)) t.curRow = TBL_NOROW;
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_GETCURROW:
      return t.curRow;
    case TBLM_GETCURCELL: {
      if (!lParam) return 0;
      auto* p = reinterpret_cast<TblCellPosition*>(lParam);
      p->row = static_cast<SHORT>(t.curRow);
      // Cleared first, so that a focus position outside the columns reports column 0, which is no
      // column's id.
      p->column = 0;
      p->columnWindow = 0;
      p->reserved = 0;
      if (t.curPos >= 0 && t.curPos < static_cast<int>(t.order.size())) {
        const Column& c = t.columns[t.order[t.curPos]];
        p->column = c.id;
        p->columnWindow = HandleToWord(c.window);
      }
      return 1;
    }
    case TBLM_TESTROWFLAGS: {
      Row* r = FindRow(t, NormalRow(static_cast<LONG>(lParam)));
      if (!r) return 0;
      // Selection lives outside r->flags, so it is asked of IsSelected and merged into the answer,
      // and the bit in the stored flags is masked out.
      WORD selected = (wParam & ROW_SELECTED) && IsSelected(t, NormalRow(static_cast<LONG>(lParam))) ? ROW_SELECTED : 0;
      return (r->flags & static_cast<WORD>(wParam) & ~ROW_SELECTED) | selected;
    }
    case TBLM_CLEARROWS:
      ClearRows(t);
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_GETROWSTATE: {
      if (!lParam) return 0;
      auto* s = reinterpret_cast<TblRowState*>(lParam);
      LONG held = 0;
      // Slots in t.rows may be unfilled, so the vector's size is not the number of rows held. With
      // ten slots of which 0 and 3 are filled, and one insert row, rowsHeld is 3 and highestRow is
      // 3.
      for (const Row& r : t.rows) held += (r.flags & ROW_FILLED) ? 1 : 0;
      s->rowsHeld = static_cast<WORD>(held + static_cast<LONG>(t.inserts.size()));
      s->currentRow = static_cast<SHORT>(t.curRow);
      s->highestRow = -1;
      for (LONG i = static_cast<LONG>(t.rows.size()) - 1; i >= 0; --i)
        if (t.rows[i].flags & ROW_FILLED) { s->highestRow = static_cast<SHORT>(i); break; }
      s->lastRow = static_cast<SHORT>(t.lastRow);
      s->rowLimit = t.rowLimit;
      s->insertRows = static_cast<WORD>(t.inserts.size());
      return 1;
    }
    case TBLM_REDRAW:
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_SETCURROW: {
      LONG row = NormalRow(static_cast<LONG>(lParam));
      // The row has to be fetched before it can become current; past the end of the result the
      // message fails and the current row stays.
      if (!FetchRow(t, row)) return 0;
      return SetCurrent(t, row, t.curPos, false) ? 1 : 0;
    }
    case TBLM_SETFOCUSCELL: {
      if (!lParam) return 0;
      auto* f = reinterpret_cast<TblFocusCell*>(lParam);
      // If no column has the window given, the focus stays in its present column and just the row
      // changes.
      int pos = t.curPos;
      for (size_t p = 0; p < t.order.size(); ++p)
        if (HandleToWord(t.columns[t.order[p]].window) == f->columnWindow) pos = static_cast<int>(p);
      LONG row = NormalRow(f->row);
      if (!SetCurrent(t, row, pos)) return 0;
      // The long-cell pane follows the focus cell (not rows a document makes current to
      // load them, TBLM_SETCURROW).
      LongEditorFollow(t);
      EnsureVisible(t, row, pos);
      // Both values at -1 mean that no text selection was asked for. A start of 0 with an end of
      // -1 passes the test and selects the whole text.
      if (t.editor && (f->selStart >= 0 || f->selEnd >= 0))
        SendMessage(t.editor, EM_SETSEL, 0, MAKELONG(f->selStart, f->selEnd));
      return 1;
    }
    case TBLM_MOVETOROW: {
      LONG row = NormalRow(static_cast<LONG>(wParam));
      if (!FetchRow(t, row)) return 0;
      return MoveFocus(t, row, t.curPos) ? 1 : 0;
    }
    case TBLM_SETROWFLAGS:
      // The row is in the low word and on or off in the high one, as in MAKELONG(row, 1). It is
      // read as signed and passed through NormalRow, since numbers of insert rows don't fit a
      // positive SHORT.
      return SetRowFlags(t, NormalRow(static_cast<SHORT>(LOWORD(lParam))), static_cast<WORD>(wParam), HIWORD(lParam) != 0);
    case TBLM_SETROWSFLAGS: {
      auto* a = reinterpret_cast<const TblRowsFlags*>(lParam);
      // An empty list may come with a null pointer; a count without rows is refused. Rows not held
      // are passed over, and the answer is the number that were changed.
      if (!a || (a->count && !a->rows)) return 0;
      LRESULT held = 0;
      for (DWORD i = 0; i < a->count; ++i) held += SetRowFlags(t, NormalRow(a->rows[i]), a->mask, a->on != 0);
      return held;
    }
    case TBLM_SETLASTROW: {
      // Any negative last row means the end is not known. Otherwise rows past it are dropped: with
      // last row 9 at most ten slots remain, and a current row beyond them is given up.
      LONG last = static_cast<SHORT>(HIWORD(lParam));
      t.lastRow = last < 0 ? -1 : last;
      t.knownEnd = -1;
      if (t.lastRow >= 0 && static_cast<LONG>(t.rows.size()) > t.lastRow + 1) t.rows.resize(t.lastRow + 1);
      if (!IsInsertRow(t.curRow) && t.curRow != TBL_NOROW && t.lastRow >= 0 && t.curRow > t.lastRow)
        t.curRow = TBL_NOROW;
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case TBLM_REDRAWROWHEADERS: {
      LONG first = NormalRow(static_cast<SHORT>(LOWORD(lParam)));
      LONG last = NormalRow(static_cast<SHORT>(HIWORD(lParam)));
      // Taken through display indexes because a range may run from held rows into insert rows,
      // whose numbers are far apart. The ends may come in either order; when one is not on display
      // the whole table is redrawn.
      LONG a = DisplayIndexOf(t, first), b = DisplayIndexOf(t, last);
      if (a < 0 || b < 0) {
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
      }
      for (LONG i = std::min(a, b); i <= std::max(a, b); ++i) InvalidateRow(t, RowAtDisplay(t, i));
      return 1;
    }
    case TBLM_RESETFETCH:
      CancelEdit(t);
      CloseLongEditor(t, false);
      UndoForget(t);
      // Unlike TBLM_CLEARROWS this keeps the slots, their other flags, the insert rows and the
      // current row. The texts alone are dropped, and without ROW_FILLED the rows count as not
      // fetched.
      for (Row& r : t.rows) r.flags &= ~ROW_FILLED, r.ClearCells();
      t.knownEnd = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_GETROWCOUNT: {
      LONG held = 0;
      for (const Row& r : t.rows) held += (r.flags & ROW_FILLED) ? 1 : 0;
      return held + static_cast<LONG>(t.inserts.size());
    }
    case TBLM_HASCURROW:
    case TBLM_GETMOVEROW:
      if (msg == TBLM_HASCURROW) return t.curRow != TBL_NOROW;
      return t.curRow;
  }
  *handled = false;
  return 0;
}

// Cell texts, long cells and the undo of cell edits.
LRESULT CellMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  HWND hwnd = t.hwnd;
  switch (msg) {
    case TBLM_SETCELLTEXT: {
      // Inside a fetch the text goes to the row being fetched, else to the current row.
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      LONG row = t.inFetch ? t.fetching : t.curRow;
      if (index < 0 || !lParam || row == TBL_NOROW) return 0;
      // The row being fetched may not be filled yet, and FindRow finds just filled ones, so it is
      // reached through RowSlot. This path returns early: the text comes from the source and is no
      // edit of the user's.
      if (t.inFetch && !IsInsertRow(row)) {
        Row& r = RowSlot(t, row);
        EnsureCells(t, r);
        r.SetText(t.textArena, index, reinterpret_cast<const char*>(lParam));
        return 1;
      }
      SetCellText(t, row, index, reinterpret_cast<const char*>(lParam));
      // An editor open on this very cell would otherwise go on showing the old text.
      if (t.editor && row == t.editRow && t.editPos >= 0 && t.order[t.editPos] == index)
        SetWindowText(t.editor, reinterpret_cast<const char*>(lParam));
      return 1;
    }
    case TBLM_GETCELLTEXT:
    case TBLM_GETROWCELLTEXT: {
      if (!lParam) return 0;
      auto* a = reinterpret_cast<CellAccess*>(lParam);
      int index = ColumnIndexOfId(t, a->column);
      LONG row = msg == TBLM_GETCELLTEXT ? t.curRow : NormalRow(a->row);
      // A row that is not held is not fetched for this; the caller gets an empty string and 0.
      if (index < 0 || !FindRow(t, row)) {
        CopyOut("", a->buffer, a->size);
        return 0;
      }
      std::string s = CellText(t, row, index);
      // While the cell is being edited the editor has the newest text, so it is read in place of
      // the stored one, up to 255 characters.
      if (t.editor && row == t.editRow && t.editPos >= 0 && t.order[t.editPos] == index) {
        char buf[256];
        GetWindowText(t.editor, buf, sizeof buf);
        s = buf;
      }
      CopyOut(s, a->buffer, a->size);
      // The number of characters copied, not the full length: a text of 12 in a buffer of 8 gives
      // 7.
      return static_cast<LRESULT>(std::min<size_t>(s.size(), a->size ? a->size - 1u : 0));
    }
    case TBLM_GETROWTEXTS: {
      // What TBLM_GETROWCELLTEXT and TBLM_TESTROWFLAGS give a cell and a row, in one
      // message: a document comparing whole rows asks once, not once a cell.
      auto* a = reinterpret_cast<TblRowTexts*>(lParam);
      if (!a) return 0;
      LONG row = NormalRow(a->row);
      Row* r = FindRow(t, row);
      if (!r) return 0;
      bool editing = t.editor && row == t.editRow && t.editPos >= 0;
      char edited[256];
      edited[0] = 0;
      if (editing) GetWindowText(t.editor, edited, sizeof edited);
      // Limited by the columns and by the entries the caller's ends array can take; without that
      // array no text is returned, just the flags.
      size_t n = std::min<size_t>(t.columns.size(), a->ends ? a->room : 0);
      size_t used = 0;
      bool copied = false;
      const CellTexts& cells = CellsOf(t, *r);
      // The single copy is ruled out during an edit, because one of the texts must then come from
      // the editor, and when the row has fewer cells than asked for.
      if (!editing && a->buffer && n > 0 && n <= cells.size()) {
        // The row's texts lie back to back: one copy when they all fit.
        const char* from = cells[0].data();
        std::string_view last = cells[n - 1];
        size_t all = static_cast<size_t>(last.data() + last.size() - from);
        if (all <= a->size) {
          memcpy(a->buffer, from, all);
          // The ends are offsets into the buffer, with no nulls between texts: "ab", "" and "cde"
          // become "abcde" with ends 2, 2 and 5. A cell's text starts where the one before it
          // ends.
          for (size_t i = 0; i < n; ++i) a->ends[i] = static_cast<DWORD>(cells[i].data() + cells[i].size() - from);
          copied = true;
        }
      }
      for (size_t i = 0; !copied && i < n; ++i) {
        std::string_view text = i < cells.size() ? cells[i] : std::string_view();
        if (editing && t.order[t.editPos] == static_cast<int>(i)) text = edited;
        // Fills what room there is and cuts the rest: "ab" and "cde" in a buffer of 4 give "abcd"
        // with ends 2 and 4. used never passes a->size, so the unsigned subtraction can't wrap.
        size_t k = a->buffer ? std::min<size_t>(text.size(), a->size - used) : 0;
        if (k) memcpy(a->buffer + used, text.data(), k);
        used += k;
        a->ends[i] = static_cast<DWORD>(used);
      }
      a->count = static_cast<WORD>(n);
      a->flags = static_cast<WORD>((r->flags & ~ROW_SELECTED) | (IsSelected(t, row) ? ROW_SELECTED : 0));
      return 1;
    }
    case TBLM_GETCELLTEXTLENGTH: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      return index >= 0 ? static_cast<LRESULT>(CellText(t, t.curRow, index).size()) : 0;
    }
    case TBLM_SETLONGCELL: {
      // As a text cell: inside a fetch it goes to the row being fetched.
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      auto* arg = reinterpret_cast<TblLongCellArg*>(lParam);
      bool fetching = t.inFetch && !IsInsertRow(t.fetching) && t.fetching != TBL_NOROW;
      Row* r = fetching ? &RowSlot(t, t.fetching) : FindRow(t, t.curRow);
      if (index < 0 || !arg || !arg->cell || !r) return 0;
      EnsureLongs(t, *r);
      // Copies the cell's record with its pointer, not the bytes it points to; the block still
      // belongs to the document.
      r->longs[index] = *arg->cell;
      if (!fetching) InvalidateRow(t, t.curRow);
      return 1;
    }
    case TBLM_GETROWLONGCELL:
    case TBLM_GETLONGCELL: {
      auto* a = reinterpret_cast<CellAccess*>(lParam);
      if (!a || !a->buffer) return 0;
      LONG row = msg == TBLM_GETLONGCELL ? t.curRow : NormalRow(a->row);
      int index = ColumnIndexOfId(t, a->column);
      Row* r = FindRow(t, row);
      // Starts empty, so that a missing row, column or long cell still gives the caller a defined,
      // empty record.
      LongCell out{};
      if (index >= 0 && r && static_cast<size_t>(index) < r->longs.size()) out = r->longs[index];
      memcpy(a->buffer, &out, std::min<size_t>(a->size, sizeof out));
      // TBLM_GETLONGCELL hands the block over, and the cell must forget it or two holders would
      // each think it theirs. TBLM_GETROWLONGCELL just looks and leaves the cell as it was.
      if (index >= 0 && r && msg == TBLM_GETLONGCELL && static_cast<size_t>(index) < r->longs.size())
        r->longs[index] = LongCell{};  // the caller takes the block over
      return out.data != nullptr;
    }
    case TBLM_LONGREAD:
    case TBLM_LONGSIZE:
    case TBLM_LONGSTORE:
      return LongCellMessage(t, msg, lParam);
    case TBLM_UNDO:
    case TBLM_CANUNDO: {
      LRESULT answer = 0;
      TBLDOUNDOMESSAGE(hwnd, msg, wParam, lParam, &answer);
      return answer;
    }
    case TBLM_GETROWLONGVALUE: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      Row* r = FindRow(t, NormalRow(static_cast<LONG>(lParam)));
      if (index < 0 || !r || static_cast<size_t>(index) >= r->longs.size()) return 0;
      // A pointer into the row's own storage: it holds only until the row's long cells are
      // changed, cleared or rebuilt, so a caller should not keep it.
      return reinterpret_cast<LRESULT>(&r->longs[index]);
    }
  }
  *handled = false;
  return 0;
}

// Columns: their windows, widths, positions, data widths and colours.
LRESULT ColumnMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  HWND hwnd = t.hwnd;
  switch (msg) {
    case TBLM_REBUILDCOLUMNS: {
      auto* block = reinterpret_cast<const TableCreateBlock*>(lParam);
      if (!block) return 0;
      // The metrics and scroll bars are brought up to date even after a failure, since the old
      // columns are gone by then too.
      bool ok = BuildColumns(t, block);
      UpdateMetrics(t);
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return ok;
    }
    case TBLM_GETCOLUMNWINDOW: {
      WORD i = static_cast<WORD>(wParam);
      // wParam is an index, not an id, and its top bit picks the heading: 2 is the third column's
      // window and 0x8002 its heading.
      bool heading = (i & 0x8000) != 0;
      i &= 0x7FFF;
      if (i >= t.columns.size()) return 0;
      return reinterpret_cast<LRESULT>(heading ? t.columns[i].heading : t.columns[i].window);
    }
    case TBLM_GETCOLUMNKIND: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      return index >= 0 && t.columns[index].isLong ? 1 : 0;
    }
    case TBLM_GETCOLUMNWIDTH: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      return index >= 0 ? t.columns[index].width : 0;
    }
    case TBLM_SETCOLUMNWIDTH: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      if (index < 0) return 0;
      t.columns[index].width = std::clamp<int>(static_cast<int>(lParam), 0, 4000);
      // An editor open on a cell has to move or change size with the column.
      LayoutEditor(t);
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case TBLM_GETCOLUMNPOS: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      return index >= 0 ? PositionOfIndex(t, index) : -1;
    }
    case TBLM_SETCOLUMNPOS: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      if (index < 0) return 0;
      // The position counts after the column has been taken out. Moving column 1 to position 3 in
      // {0, 1, 2, 3} gives {0, 2, 3} and then {0, 2, 3, 1}; the highest value allowed is the end
      // of the shortened list.
      int to = std::clamp<int>(static_cast<int>(lParam), 0, static_cast<int>(t.order.size()) - 1);
      int from = PositionOfIndex(t, index);
      // The focus is remembered by column, not by position, so it stays on the same cell. In a
      // move of column 1 from position 1 to 3, a focus on column 3 goes from position 3 to 2.
      int curIndex = t.curPos < static_cast<int>(t.order.size()) ? t.order[t.curPos] : -1;
      t.order.erase(t.order.begin() + from);
      t.order.insert(t.order.begin() + to, index);
      if (curIndex >= 0) t.curPos = PositionOfIndex(t, curIndex);
      if (t.editor) t.editPos = t.curPos;
      LayoutEditor(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case TBLM_GETCOLUMNCOUNT:
      return static_cast<LRESULT>(t.columns.size());
    case TBLM_GETCOLUMNATPOS:
      // Gives the column's index, from 0, and not its id; -1 when the position is past the last
      // column.
      return wParam < t.order.size() ? t.order[wParam] : -1;
    case TBLM_SETDATAWIDTH: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      if (index < 0) return 0;
      int old = t.columns[index].dataWidth;
      t.columns[index].dataWidth = std::clamp<int>(static_cast<int>(lParam), 1, 255);
      return old;
    }
    case TBLM_SETCOLUMNCOLOR: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      if (index < 0) return 0;
      t.columns[index].color = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    }
  }
  *handled = false;
  return 0;
}

// The table and form views and the columns' places in the form view.
LRESULT ViewMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  HWND hwnd = t.hwnd;
  switch (msg) {
    case TBLM_SWITCHPANE:
      // Goes through TBLM_SETVIEW so that an edit that can't be ended stops this switch as well.
      return SendMessage(hwnd, TBLM_SETVIEW, t.view == TBLVIEW_FORM ? TBLVIEW_TABLE : TBLVIEW_FORM, 0);
    case TBLM_SETVIEW:
      if (wParam != TBLVIEW_TABLE && wParam != TBLVIEW_FORM) return 0;
      if (!EndEdit(t, true)) return 0;
      t.view = static_cast<int>(wParam);
      // The form view gets a current row if there is none: the first row, provided that it can be
      // fetched.
      if (t.view == TBLVIEW_FORM && t.curRow == TBL_NOROW && FetchRow(t, 0)) SetCurrent(t, 0, 0, false);
      UpdateScrollBars(t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    case TBLM_GETVIEW:
      return t.view;
    case TBLM_SETFORMPOS:
    case TBLM_GETFORMPOS:
    case TBLM_GETFORMSIZE:
    case TBLM_SETFORMSIZE:
    case TBLM_GETFORMSTATE:
    case TBLM_SETFORMSTATE: {
      int index = ColumnIndexOfId(t, static_cast<WORD>(wParam));
      // Position queries use -1 for failure, because 0 is a real answer, the point (0, 0).
      if (index < 0) return msg == TBLM_GETFORMPOS ? -1 : 0;
      TblFormColumnState& f = t.columns[index].form;
      switch (msg) {
        case TBLM_SETFORMPOS: f.x = static_cast<SHORT>(LOWORD(lParam)); f.y = static_cast<SHORT>(HIWORD(lParam)); break;
        case TBLM_GETFORMPOS: return t.view == TBLVIEW_FORM ? MAKELONG(f.x, f.y) : -1;
        case TBLM_GETFORMSIZE: return MAKELONG(f.cx, f.cy);
        case TBLM_SETFORMSIZE: f.cx = static_cast<SHORT>(LOWORD(lParam)); f.cy = static_cast<SHORT>(HIWORD(lParam)); break;
        case TBLM_GETFORMSTATE: if (lParam) *reinterpret_cast<TblFormColumnState*>(lParam) = f; break;
        case TBLM_SETFORMSTATE: if (lParam) f = *reinterpret_cast<const TblFormColumnState*>(lParam); break;
      }
      if (t.view == TBLVIEW_FORM) InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
  }
  *handled = false;
  return 0;
}

// Asks the groups in turn until one knows the message. Each starts with handled true and sets it
// false only when it runs out of its switch, so an answer of 0 ends the search like any other. A
// new message must return from its case; breaking out of the switch would pass it on as unknown.
LRESULT TableMessage(Table& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  for (auto* group : {SetupMessage, RowMessage, CellMessage, ColumnMessage, ViewMessage}) {
    bool handled = true;
    LRESULT answer = group(t, msg, wParam, lParam, &handled);
    if (handled) return answer;
  }
  return DefWindowProc(t.hwnd, msg, wParam, lParam);
}

// Messages pass through stages: WM_CREATE makes the table, the owner is offered the ones in
// OwnerMessage, the switch handles window messages, and what remains from WM_USER up goes to
// TableMessage. Messages that come before the table exists get the default handling.
LRESULT CALLBACK TableWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* t = new Table;
    t->hwnd = hwnd;
    t->parent = GetParent(hwnd);
    // Entered before the columns are built, because their windows look up the table through their
    // parent as soon as they receive messages.
    Tables()[hwnd] = t;
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    // -1 makes the window's creation fail. The table is already in the map by then, and is
    // released like any other in WM_NCDESTROY.
    if (!BuildColumns(*t, static_cast<const TableCreateBlock*>(cs->lpCreateParams))) return -1;
    UpdateMetrics(*t);
    UpdateScrollBars(*t);
    return 0;
  }
  Table* t = TableFromWindow(hwnd);
  if (!t) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (OwnerMessage(msg)) {
    bool handled = false;
    LRESULT r = OfferOwner(*t, msg, wParam, lParam, &handled);
    // The owner may act on WM_DESTROY but can't keep it from the table, whose own clean-up must
    // run.
    if (handled && msg != WM_DESTROY) return r;
  }
  switch (msg) {
    case WM_DESTROY:
      // The edit, the undo and the long-cell support go while the columns they work on still
      // exist.
      CancelEdit(*t);
      UndoForget(*t);
      EndLongSupport(*t);
      DestroyColumns(*t);
      return 0;
    case WM_NCDESTROY:
      Tables().erase(hwnd);
      // The remembered pair has to go with the map entry, or TableFromWindow would hand out a
      // deleted table.
      if (g_lastHwnd == hwnd) g_lastHwnd = nullptr, g_lastTable = nullptr;
      if (t->ownFont && t->font) DeleteObject(t->font);
      delete t;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      // A font the table made for itself goes when another one comes.
      if (t->ownFont && t->font && t->font != reinterpret_cast<HFONT>(wParam)) DeleteObject(t->font);
      t->ownFont = false;
      t->font = reinterpret_cast<HFONT>(wParam);
      UpdateMetrics(*t);
      if (t->editor) SendMessage(t->editor, WM_SETFONT, reinterpret_cast<WPARAM>(CellFont(*t)), FALSE);
      LayoutEditor(*t);
      if (t->longSupport) TBLLONGUPDATESCROLLSTYLE(t->longSupport);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_SETREDRAW:
      // A document changing many rows at once holds the redraw; the whole table is drawn
      // once when it lets go.
      t->redrawHeld = !wParam;
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SIZE:
      UpdateScrollBars(*t);
      LayoutLongEditor(*t);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so that it isn't cleared just before Paint draws, which
      // would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(*t, dc, ps.rcPaint);
      if (t->scrollBarStale) UpdateVerticalScrollBar(*t);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case kSyncScrollBarMessage:
      // Tested again on arrival, because a paint in between may have done the work already.
      if (t->scrollBarStale) UpdateVerticalScrollBar(*t);
      return 0;
    case kCountAtCapMessage:
      // Asks for the count only if it is still wanted: it may have been found, or the end set or
      // reached, since the message was sent.
      if (t->counted == -2 && t->lastRow < 0 && t->knownEnd < 0) {
        AskRowCount(*t);
        // The document's counting callback runs during the call above and may destroy the window,
        // and *t with it.
        if (IsWindow(hwnd)) UpdateScrollBars(*t);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (t->curRow != TBL_NOROW) InvalidateRow(*t, t->curRow);
      return 0;
    case WM_KEYDOWN:
      // The low word is the repeat count; a message sent with 0 there still counts as one key
      // press.
      return OnKeyDown(*t, static_cast<UINT>(wParam), std::max(1, static_cast<int>(LOWORD(lParam))));
    case WM_SYSKEYDOWN:
      if (wParam == VK_BACK) return SendMessage(hwnd, TBLM_UNDO, 0, 0), 0;  // Alt+Backspace
      break;
    case WM_CHAR:
      return OnChar(*t, static_cast<BYTE>(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      OnMouseDown(*t, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), wParam,
                  msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      // The words are read as signed, so a point left of or above the window stays a small
      // negative number and does not become one near 65535.
      OnMouseMove(*t, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      OnMouseUp(*t, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case WM_VSCROLL:
      OnVScroll(*t, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(lParam)));
      return 0;
    case WM_HSCROLL:
      OnHScroll(*t, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(lParam)));
      return 0;
    case WM_MOUSEWHEEL: {
      int delta = static_cast<SHORT>(HIWORD(wParam));
      // One wheel notch is 120 and so moves three rows: from top row 30, a turn away from the user
      // (+120) leads to 27 and a turn back to 33. Turns under 40 move nothing.
      ScrollRows(*t, t->topRow - delta / 40);
      return 0;
    }
    case WM_COMMAND:
      // The editor reports its changes; nothing to do until the cell is left.
      return 0;
    case WM_TIMER:
      if (wParam != kSkippedRowsTimer) break;
      RepaintSkippedRows(*t);
      return 0;
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      // An owner that does not serve the transfer itself leaves it to the kernel.
      return TBLDOZTTMESSAGE(hwnd, nullptr, msg, wParam, lParam);
  }
  if (msg >= WM_USER) return TableMessage(*t, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// Takes a row out and closes the gap, so that higher numbers of the same kind move down by one. A
// caller removing several must go from the highest number down, as DeleteRows does. Held rows and
// insert rows are numbered apart, and removing one kind leaves the numbers of the other alone.
bool RemoveRow(Table& t, LONG row) {
  if (t.editor && t.editRow == row) CancelEdit(t);
  CloseLongEditor(t, false);  // row numbers move
  UndoForget(t);  // row numbers move
  if (IsInsertRow(row)) {
    size_t k = static_cast<size_t>(row - TBL_FIRSTNEWROW);
    if (row < TBL_FIRSTNEWROW || k >= t.inserts.size()) return false;
    t.inserts.erase(t.inserts.begin() + static_cast<long>(k));
  } else {
    if (row < 0 || row >= RowsKnown(t)) return false;
    // A row may be known to exist without having a slot yet; then just the counts change.
    if (row < static_cast<LONG>(t.rows.size())) t.rows.erase(static_cast<size_t>(row));
    // Each count is lowered only while it holds a real number, so the negative values for unknown
    // and not asked survive.
    if (t.lastRow >= 0) --t.lastRow;
    if (t.counted > 0) --t.counted;
    if (t.knownEnd > 0) --t.knownEnd;
  }
  if (t.curRow == row) {
    t.curRow = TBL_NOROW;
  } else if (!IsInsertRow(row) && !IsInsertRow(t.curRow) && t.curRow > row) {
    // The current row follows its data: with row 7 current, removing row 4 makes it 6.
    --t.curRow;
  } else if (IsInsertRow(row) && IsInsertRow(t.curRow) && t.curRow > row) {
    --t.curRow;
  }
  UpdateScrollBars(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  return true;
}

LONG AddInsertRow(Table& t) {
  // Two limits apply: held and insert rows together stay within the row limit, and row numbers
  // must fit 16 bits. With a limit of 100, 98 known rows and 2 insert rows, the next one is
  // refused with TBL_NOROW.
  if (static_cast<LONG>(t.inserts.size()) + RowsKnown(t) >= t.rowLimit ||
      TBL_FIRSTNEWROW + static_cast<LONG>(t.inserts.size()) > 0xFFFF)
    return TBL_NOROW;
  Row r;
  r.flags = ROW_FILLED | ROW_INSERTED;
  t.inserts.push_back(std::move(r));
  // Done on the stored row, since r has been moved from.
  EnsureCells(t, t.inserts.back());
  UpdateScrollBars(t);
  LONG row = TBL_FIRSTNEWROW + static_cast<LONG>(t.inserts.size()) - 1;
  InvalidateRow(t, row);
  return row;
}

Table* TableFromWindow(HWND hwnd) {
  // Answers repeated calls for one window without a search. Only a window found in the map is
  // remembered, so a failed search leaves the pair as it was.
  if (hwnd && hwnd == g_lastHwnd) return g_lastTable;
  auto& m = Tables();
  auto it = m.find(hwnd);
  if (it == m.end()) return nullptr;
  g_lastHwnd = hwnd;
  g_lastTable = it->second;
  return it->second;
}

void RegisterTableClasses() {
  WNDCLASS probe;
  // The table's class stands for all three, as they are registered together; a second call finds
  // it and does nothing.
  if (GetClassInfo(nullptr, TBL_CLASSNAME, &probe)) return;
  WNDCLASS wc{};
  // CS_GLOBALCLASS lets other modules create these windows by name, and CS_DBLCLKS is needed for
  // WM_LBUTTONDBLCLK to arrive at all.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = TableWndProc;
  wc.cbWndExtra = TBL_WNDEXTRA;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = TBL_CLASSNAME;
  RegisterClass(&wc);
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = ColumnWndProc;
  // Reserves the window words that hold the column's id; without them SetWindowWord in
  // BuildColumns would have nowhere to write.
  wc.cbWndExtra = TBL_COLUMNWNDEXTRA;
  wc.lpszClassName = TBL_COLUMNCLASSNAME;
  RegisterClass(&wc);
  wc.lpfnWndProc = HeadingWndProc;
  wc.cbWndExtra = 0;
  wc.lpszClassName = TBL_HEADINGCLASSNAME;
  RegisterClass(&wc);
}

namespace {
// The classes exist as soon as the kernel is loaded, as documents create tables by name.
const struct ClassRegistration {
  ClassRegistration() { RegisterTableClasses(); }
} registration;
}  // namespace

}  // namespace appkrn::table
