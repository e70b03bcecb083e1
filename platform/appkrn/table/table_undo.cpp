// The kernel's cell undo buffer: the last committed cell edit of any table, which Undo
// takes back and a second Undo puts again (as an edit control's undo does). While a
// cell is being edited, Undo restores the text the cell had when the edit began.
//
// The table offers TBLM_UNDO and TBLM_CANUNDO to its owner first; a document that does
// not take them gets them served here (TBLDOUNDOMESSAGE). A document that keeps an undo
// block (TBLUNDOCELLPREPARE on TBLN_BEGINEDIT) sees the buffer's state in it.
#include <string>

#include "platform/appkrn/table/table_control.h"

namespace appkrn::table {
namespace {

struct CellUndo {
  HWND table = nullptr;
  LONG row = TBL_NOROW;
  WORD column = 0;  // id
  WORD flagsBefore = 0, flagsAfter = 0;
  std::string before, after;
  bool undone = false;
  HGLOBAL block = nullptr;     // the document's mirror of the state
  HWND blockTable = nullptr;   // the table whose document prepared it
};

HWND& Beginning() {  // the table whose cell edit begins (TBLN_BEGINEDIT is being sent)
  static HWND table = nullptr;
  return table;
}

CellUndo& Buffer() {
  static CellUndo undo;
  return undo;
}

void Mirror() {
  CellUndo& u = Buffer();
  if (!u.block) return;
  auto* b = static_cast<TblUndoBlock*>(GlobalLock(u.block));
  if (!b) {
    u.block = nullptr;  // the document freed it
    return;
  }
  b->table = HandleToWord(u.table);
  b->row = static_cast<SHORT>(u.table ? u.row : TBL_NOROW);
  b->column = u.table ? u.column : 0;
  b->state = !u.table ? TBLUNDO_NONE : u.undone ? TBLUNDO_CANREDO : TBLUNDO_CANUNDO;
  GlobalUnlock(u.block);
}

// Takes back (or puts again) the buffered edit: the cell becomes current, gets its other
// text, and the row the marks of that time; the document hears of it as of an edit.
bool Swap(Table& t) {
  CellUndo& u = Buffer();
  int index = ColumnIndexOfId(t, u.column);
  int pos = index >= 0 ? PositionOfIndex(t, index) : -1;
  if (pos < 0 || !FindRow(t, u.row)) return false;
  if (t.curRow != u.row || t.curPos != pos) {
    if (!MoveFocus(t, u.row, pos)) return false;
    t.anchorRow = u.row;  // a range extended from here starts here
  }
  Row* r = FindRow(t, u.row);
  if (!r) return false;
  bool back = !u.undone;
  // Only the marks the edit made change back: a row marked since (deleted, say) stays so.
  WORD editMarks = u.flagsBefore ^ u.flagsAfter;
  WORD marks = back ? u.flagsBefore : u.flagsAfter;
  r->flags = static_cast<WORD>((r->flags & ~editMarks) | (marks & editMarks) | ROW_FILLED);
  if (!IsInsertRow(u.row)) MarkRow(t, u.row, r->flags);
  SetCellText(t, u.row, index, back ? u.before : u.after);
  t.columns[index].modified = !back;
  uint64_t bit = Row::ModifiedBit(index);
  r->modifiedCells = back ? r->modifiedCells & ~bit : r->modifiedCells | bit;
  u.undone = back;
  Mirror();
  Notify(t, TBLN_CELLEDITED, u.row);
  return true;
}

}  // namespace

void UndoRecordEdit(Table& t, LONG row, int index, WORD flagsBefore, const std::string& before,
                    const std::string& after) {
  CellUndo& u = Buffer();
  Row* r = FindRow(t, row);
  u.table = t.hwnd;
  u.row = row;
  u.column = t.columns[index].id;
  u.flagsBefore = flagsBefore;
  u.flagsAfter = r ? r->flags : flagsBefore;
  u.before = before;
  u.after = after;
  u.undone = false;
  Mirror();
}

void UndoForget(Table& t) {
  if (Buffer().table == t.hwnd || Buffer().blockTable == t.hwnd) UNDOCLEARUNDO(t.hwnd);
}

void UndoEditBegins(Table& t, bool begins) { Beginning() = begins ? t.hwnd : nullptr; }

}  // namespace appkrn::table

using namespace appkrn::table;

extern "C" {

HGLOBAL TBLUNDOCELLPREPARE(WORD code, HGLOBAL undo) {
  if (!undo) undo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TblUndoBlock));
  if (undo && code == TBLN_BEGINEDIT) {
    Buffer().block = undo;
    Buffer().blockTable = Beginning();
    Mirror();
  }
  return undo;
}

BOOL TBLDOUNDOMESSAGE(HWND table, UINT msg, WPARAM, LPARAM, LRESULT* result) {
  Table* t = TableFromWindow(table);
  if (!t || (msg != TBLM_UNDO && msg != TBLM_CANUNDO)) return FALSE;
  CellUndo& u = Buffer();
  bool buffered = u.table == table;
  LRESULT answer = 0;
  if (msg == TBLM_CANUNDO) {
    answer = t->editor || buffered;
  } else if (t->editor) {
    SetWindowText(t->editor, t->editOld.c_str());
    SendMessage(t->editor, EM_SETSEL, 0, MAKELONG(0, t->editOld.size()));
    answer = 1;
  } else if (buffered) {
    answer = Swap(*t);
  }
  if (result) *result = answer;
  return TRUE;
}

void UNDOCLEARUNDO(HWND table) {
  CellUndo& u = Buffer();
  HGLOBAL block = u.block;
  HWND blockTable = u.blockTable;
  if (!table || u.table == table) {
    u = CellUndo{};
    u.block = block;
    u.blockTable = blockTable;
    Mirror();
  }
  if (!table || blockTable == table) {
    u.block = nullptr;  // the document may free its block now
    u.blockTable = nullptr;
  }
}

}  // extern "C"
