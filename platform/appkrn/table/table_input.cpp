// User interaction with the table control: scrolling (keys, wheel, scroll bars), moving
// the current cell, row selection, column width dragging and column moving in the
// heading line, and in-place editing of text cells with validation through the slot.
//
// Editing states: idle (no editor) -> editing (an EDIT child over the current cell,
// BeginEdit) -> idle again by EndEdit(commit) when the validate slot accepts (1) or
// restores (3), or by CancelEdit; a refusal (0) keeps the editor and its text.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/appkrn/table/table_control.h"

namespace appkrn::table {
namespace {

constexpr int kGrip = 3;

int FirstShown(Table& t) {
  for (int p = 0; p < static_cast<int>(t.order.size()); ++p)
    if (IsShown(t, p)) return p;
  return 0;
}
int LastShown(Table& t) {
  for (int p = static_cast<int>(t.order.size()) - 1; p >= 0; --p)
    if (IsShown(t, p)) return p;
  return 0;
}
int NextShown(Table& t, int pos, int dir) {
  for (int p = pos + dir; p >= 0 && p < static_cast<int>(t.order.size()); p += dir)
    if (IsShown(t, p)) return p;
  return -1;
}

// The display position whose heading or cell contains x; *border: x is on its right edge.
int PosAtX(Table& t, int x, bool* border) {
  *border = false;
  for (int p = t.leftPos; p < static_cast<int>(t.order.size()); ++p) {
    int left = ColumnX(t, p);
    if (left < 0) continue;
    int right = left + t.columns[t.order[p]].width;
    if (x >= right - kGrip && x <= right + kGrip) {
      *border = true;
      return p;
    }
    if (x >= left && x < right) return p;
  }
  return -1;
}

WNDPROC g_editProc = nullptr;

// The cell editor leaves the keys that end or leave the cell to the table.
LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_RETURN: case VK_TAB: case VK_ESCAPE: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
          return SendMessage(GetParent(hwnd), WM_KEYDOWN, wParam, lParam);
        case 'Z':
          if (GetKeyState(VK_CONTROL) < 0) return SendMessage(GetParent(hwnd), TBLM_UNDO, 0, 0), 0;
          break;
      }
      break;
    case WM_SYSKEYDOWN:
      // Undo goes through the table, so that its owner may take it.
      if (wParam == VK_BACK) return SendMessage(GetParent(hwnd), TBLM_UNDO, 0, 0), 0;
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == '\t' || wParam == 27 || wParam == 0x1A) return 0;
      break;
  }
  return CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
}

}  // namespace

bool Editable(Table& t, int pos, LONG row) {
  if (!IsShown(t, pos) || row == TBL_NOROW) return false;
  const Column& c = t.columns[t.order[pos]];
  return !c.isLong && !(c.state & (TBLCOL_READONLY | TBLCOL_READONLYSTATE));
}

namespace {

// Moves the body's pixels by `lines` lines (up when positive) and invalidates only what
// the move uncovers. False when the screen cannot be trusted to hold the body: part of it
// covered by another window or a child (the editor) drawn over it.
bool MoveBodyPixels(Table& t, const RECT& body, LONG lines) {
  if (t.view != TBLVIEW_TABLE) return false;
  for (HWND c = GetWindow(t.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) return false;
  HDC dc = GetDC(t.hwnd);
  RECT shown{};
  bool whole = GetClipBox(dc, &shown) == SIMPLEREGION && shown.left <= body.left && shown.top <= body.top &&
               shown.right >= body.right && shown.bottom >= body.bottom;
  int dy = -static_cast<int>(lines) * t.lineHeight;
  // Only the kept part is copied; it is the whole source of the move.
  RECT kept = body;
  if (dy < 0) kept.top = static_cast<SHORT>(kept.top - dy);
  else kept.bottom = static_cast<SHORT>(kept.bottom - dy);
  if (whole) ScrollDC(dc, 0, dy, &kept, &body, nullptr, nullptr);
  ReleaseDC(t.hwnd, dc);
  if (!whole) return false;
  MovePaintedLines(t, lines);
  // What was waiting to be painted moved with the pixels; the old place stays pending too,
  // which costs nothing more in a single update rectangle and is never wrong.
  RECT pending;
  if (GetUpdateRect(t.hwnd, &pending, FALSE) && IntersectRect(&pending, &pending, &body)) {
    OffsetRect(&pending, 0, dy);
    if (IntersectRect(&pending, &pending, &body)) InvalidateRect(t.hwnd, &pending, FALSE);
  }
  // In whole lines: the line the last one moved into holds only the part of it that was in
  // view, and a line painted whole is known to hold its row (see RedrawBodyInPlace).
  RECT uncovered = body;
  if (dy < 0) uncovered.top = static_cast<SHORT>(body.top + (body.bottom + dy - body.top) / t.lineHeight * t.lineHeight);
  else uncovered.bottom = static_cast<SHORT>(body.top + dy);
  InvalidateRect(t.hwnd, &uncovered, FALSE);
  return true;
}

}  // namespace

void ScrollRows(Table& t, LONG top) {
  LONG maxTop = std::max<LONG>(0, DisplayRowCount(t) - VisibleRowCount(t));
  top = std::clamp<LONG>(top, 0, maxTop);
  if (top == t.topRow) return;
  LONG lines = top - t.topRow;
  t.topRow = top;
  // The heading and the columns stay; only the body changes. A move of a few lines keeps
  // most of it on the screen, and the rows uncovered are fetched by the paint that follows.
  // A page keeps a line, cheaper drawn than copied with the rest: its rows are drawn at
  // once over the screen's drawing of the page before, which keeps the background, the
  // rules and whatever else is alike, or else by the paint that follows.
  RECT body;
  GetClientRect(t.hwnd, &body);
  body.top = static_cast<SHORT>(std::min<int>(body.bottom, t.headerHeight));
  bool page = std::abs(lines) * 2 > VisibleRowCount(t);
  // More input waiting (queued scroll-bar clicks, a drag's next move) moves the table
  // again before anyone sees this: the paint after the last move draws once for all.
  bool drawNow = !GetInputState();
  if (!drawNow || (page ? !RedrawBodyInPlace(t) : !MoveBodyPixels(t, body, lines)))
    InvalidateRect(t.hwnd, &body, FALSE);
  UpdateScrollBars(t);
  LayoutEditor(t);
}

void OnVScroll(Table& t, int code, int pos) {
  if (t.view == TBLVIEW_FORM) {
    LONG idx = DisplayIndexOf(t, t.curRow);
    LONG to = idx;
    switch (code) {
      case SB_LINEUP: case SB_PAGEUP: to = idx - 1; break;
      case SB_LINEDOWN: case SB_PAGEDOWN: to = idx + 1; break;
      case SB_THUMBPOSITION: case SB_THUMBTRACK: to = pos; break;
      case SB_TOP: to = 0; break;
      default: return;
    }
    LONG row = RowAtDisplay(t, std::max<LONG>(0, to));
    if (row != TBL_NOROW) MoveFocus(t, row, t.curPos);
    return;
  }
  int page = std::max(1, VisibleRowCount(t) - 1);
  switch (code) {
    case SB_LINEUP: ScrollRows(t, t.topRow - 1); break;
    case SB_LINEDOWN: ScrollRows(t, t.topRow + 1); break;
    case SB_PAGEUP: ScrollRows(t, t.topRow - page); break;
    case SB_PAGEDOWN: ScrollRows(t, t.topRow + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollRows(t, pos); break;
    case SB_TOP: ScrollRows(t, 0); break;
    case SB_BOTTOM:
      if (CountsOnDemand(t)) AskRowCount(t);
      ScrollRows(t, DisplayRowCount(t));
      break;
  }
}

void OnHScroll(Table& t, int code, int pos) {
  int to = t.leftPos;
  switch (code) {
    case SB_LINEUP: case SB_PAGEUP: to = NextShown(t, t.leftPos, -1); break;
    case SB_LINEDOWN: case SB_PAGEDOWN: to = NextShown(t, t.leftPos, 1); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: to = pos; break;
    case SB_TOP: to = FirstShown(t); break;
    case SB_BOTTOM: to = LastShown(t); break;
    default: return;
  }
  if (to < 0 || to >= static_cast<int>(t.order.size()) || to == t.leftPos) return;
  t.leftPos = to;
  InvalidateRect(t.hwnd, nullptr, FALSE);
  UpdateScrollBars(t);
  LayoutEditor(t);
}

void LayoutEditor(Table& t) {
  if (!t.editor) return;
  RECT rc;
  if (t.view == TBLVIEW_TABLE && CellRect(t, t.editRow, t.editPos, &rc)) {
    MoveWindow(t.editor, rc.left + 1, rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2, TRUE);
    ShowWindow(t.editor, SW_SHOWNA);
  } else {
    ShowWindow(t.editor, SW_HIDE);
  }
}

bool BeginEdit(Table& t, const char* initial) {
  if (t.editor) return true;
  TblCellPosition cur = CurrentCell(t);
  LONG row = NormalRow(cur.row);
  int index = ColumnIndexOfId(t, cur.column);
  int pos = index >= 0 ? PositionOfIndex(t, index) : t.curPos;
  // A long cell is shown and edited in the long-cell pane, where there is one.
  if (IsShown(t, pos) && t.columns[t.order[pos]].isLong && FindRow(t, row))
    return OpenLongEditor(t, row, t.order[pos]);
  if (!Editable(t, pos, row) || !FindRow(t, row)) return false;
  EnsureVisible(t, row, pos);
  UndoEditBegins(t, true);
  Notify(t, TBLN_BEGINEDIT, row);
  UndoEditBegins(t, false);
  if (!IsWindow(t.hwnd)) return false;
  t.editRow = row;
  t.editPos = pos;
  t.editOld = CellText(t, row, t.order[pos]);
  if (Row* r = FindRow(t, row)) t.editFlags = r->flags;
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowWord(t.hwnd, GWW_HINSTANCE));
  t.editor = CreateWindow("EDIT", initial ? initial : t.editOld.c_str(), WS_CHILD | ES_AUTOHSCROLL, 0, 0, 0, 0,
                          t.hwnd, WordToHandle<HMENU>(1), inst, nullptr);
  if (!t.editor) {
    Notify(t, TBLN_OUTOFMEMORY);
    return false;
  }
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(t.editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
  if (!g_editProc) g_editProc = previous;
  SendMessage(t.editor, WM_SETFONT, reinterpret_cast<WPARAM>(CellFont(t)), 0);
  SendMessage(t.editor, EM_LIMITTEXT, std::clamp(t.columns[t.order[pos]].dataWidth, 1, 254), 0);
  LayoutEditor(t);
  int len = GetWindowTextLength(t.editor);
  if (initial) SendMessage(t.editor, EM_SETSEL, 0, MAKELONG(len, len));
  else SendMessage(t.editor, EM_SETSEL, 0, MAKELONG(0, len));
  SetFocus(t.editor);
  return true;
}

void CancelEdit(Table& t) {
  if (!t.editor) return;
  HWND e = t.editor;
  t.editor = nullptr;
  bool focused = GetFocus() == e;
  DestroyWindow(e);
  if (focused) SetFocus(t.hwnd);
  InvalidateRow(t, t.editRow);
  t.editRow = TBL_NOROW;
  t.editPos = -1;
}

int ValidateCellText(Table& t, LONG row, int index, const std::string& before, const char* text) {
  // The document validates the new text where it reads it: in the cell.
  SetCellText(t, row, index, text);
  int answer = 1;
  if (t.validate) {
    WORD flags = IsInsertRow(row) ? 0x8000 : 0;
    answer = t.validate(t.hwnd, t.columns[index].id, flags | 1, row);
    if (!IsWindow(t.hwnd)) return -1;
  }
  if (answer == 0 || answer == 3) SetCellText(t, row, index, before);
  return answer;
}

void MarkEdited(Table& t, LONG row, int index, WORD flagsBefore, const std::string& before, const std::string& after) {
  SendMessage(t.hwnd, TBLM_SETMODIFIED, 1, t.columns[index].id);
  UndoRecordEdit(t, row, index, flagsBefore, before, after);
  Notify(t, TBLN_CELLEDITED, row);
}

bool EndEdit(Table& t, bool commit) {
  if (!t.editor) return true;
  if (!commit) {
    CancelEdit(t);
    return true;
  }
  char buf[256];
  GetWindowText(t.editor, buf, sizeof buf);
  int index = t.order[t.editPos];
  LONG row = t.editRow;
  if (t.editOld == buf) {
    CancelEdit(t);
    return true;
  }
  std::string before = t.editOld;
  WORD flagsBefore = t.editFlags;
  int answer = ValidateCellText(t, row, index, before, buf);
  if (answer < 0) return false;
  if (answer == 0) {
    MessageBeep(0);
    if (t.editor) SetFocus(t.editor);
    return false;
  }
  CancelEdit(t);
  if (answer != 3) MarkEdited(t, row, index, flagsBefore, before, buf);
  return true;
}

LRESULT OnKeyDown(Table& t, UINT vk, int repeats) {
  // A held key's repeats merged while the program was busy: each one moves, as if it had
  // come on its own.
  bool steps = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_LEFT || vk == VK_RIGHT;
  if (repeats > 1 && steps) {
    for (int i = 0; i < repeats && IsWindow(t.hwnd); ++i) OnKeyDown(t, vk, 1);
    return 0;
  }
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (vk == 'Z' && ctrl) {
    SendMessage(t.hwnd, TBLM_UNDO, 0, 0);
    return 0;
  }
  if (t.editor) {
    switch (vk) {
      case VK_ESCAPE: EndEdit(t, false); return 0;
      case VK_RETURN:
      case VK_TAB:
      case VK_UP:
      case VK_DOWN:
        break;  // leave the cell below
      default:
        return 0;
    }
  }
  TblCellPosition cur = CurrentCell(t);
  LONG row = cur.row == static_cast<SHORT>(TBL_NOROW) ? TBL_NOROW : NormalRow(cur.row);
  int index = ColumnIndexOfId(t, cur.column);
  int pos = index >= 0 ? PositionOfIndex(t, index) : t.curPos;
  LONG idx = DisplayIndexOf(t, row);
  int page = std::max(1, VisibleRowCount(t) - 1);
  if (t.view == TBLVIEW_FORM) page = 1;
  auto go = [&](LONG newIdx, int newPos, bool extend) {
    newIdx = std::clamp<LONG>(newIdx, 0, std::max<LONG>(0, DisplayRowCount(t) - 1));
    LONG target = RowAtDisplay(t, newIdx);
    if (target == TBL_NOROW) return;
    // A fetch that fails past the end shortens the result: step back to the last row.
    while (!FetchRow(t, target) && newIdx > 0) target = RowAtDisplay(t, --newIdx);
    if (!MoveFocus(t, target, newPos)) return;
    if (extend) SelectRange(t, t.anchorRow, target, false);
    else t.anchorRow = target;
  };
  if (row == TBL_NOROW) {
    if (vk == VK_DOWN || vk == VK_HOME || vk == VK_NEXT || vk == VK_RETURN || vk == VK_TAB) go(0, FirstShown(t), false);
    return 0;
  }
  switch (vk) {
    case VK_UP: go(idx - 1, pos, shift); break;
    case VK_DOWN: go(idx + 1, pos, shift); break;
    case VK_PRIOR: go(idx - page, pos, shift); break;
    case VK_NEXT: go(idx + page, pos, shift); break;
    case VK_LEFT: { int p = NextShown(t, pos, -1); if (p >= 0) MoveFocus(t, row, p); break; }
    case VK_RIGHT: { int p = NextShown(t, pos, 1); if (p >= 0) MoveFocus(t, row, p); break; }
    case VK_HOME:
      if (ctrl) go(0, FirstShown(t), shift);
      else MoveFocus(t, row, FirstShown(t));
      break;
    case VK_END:
      // The end as known so far: never a fetch of the whole result.
      if (ctrl && CountsOnDemand(t) && t.lastRow < 0) AskRowCount(t);
      if (ctrl) go(DisplayRowCount(t) - 1, LastShown(t), shift);
      else MoveFocus(t, row, LastShown(t));
      break;
    case VK_RETURN:
      if (!EndEdit(t, true)) break;
      go(idx + 1, pos, false);
      break;
    case VK_TAB: {
      if (!EndEdit(t, true)) break;
      int p = NextShown(t, pos, shift ? -1 : 1);
      if (p >= 0) {
        MoveFocus(t, row, p);
      } else if (shift) {
        if (idx > 0) go(idx - 1, LastShown(t), false);
      } else if (idx + 1 < DisplayRowCount(t) && FetchRow(t, RowAtDisplay(t, idx + 1))) {
        go(idx + 1, FirstShown(t), false);
      } else if (t.insertRow) {
        // Past the last cell: the document may start a new row.
        LONG before = static_cast<LONG>(t.inserts.size());
        if (t.insertRow(t.hwnd) && IsWindow(t.hwnd) && static_cast<LONG>(t.inserts.size()) > before)
          MoveFocus(t, TBL_FIRSTNEWROW + static_cast<LONG>(t.inserts.size()) - 1, FirstShown(t));
      }
      break;
    }
    case VK_F2:
      BeginEdit(t, nullptr);
      break;
    case VK_SPACE:
      if (shift) SelectRange(t, row, row, ctrl);
      break;
    case 'A':
      if (ctrl) {
        t.allSelected = true;
        InvalidateRect(t.hwnd, nullptr, FALSE);
      }
      break;
  }
  return 0;
}

LRESULT OnChar(Table& t, BYTE ch) {
  if (t.editor || ch < 32 || ch == 127) return 0;
  if (GetKeyState(VK_CONTROL) < 0) return 0;
  char text[2] = {static_cast<char>(ch), 0};
  BeginEdit(t, text);
  return 0;
}

void OnMouseDown(Table& t, int x, int y, WPARAM keys, bool dbl) {
  if (t.view == TBLVIEW_FORM) return;
  bool border = false;
  int pos = PosAtX(t, x, &border);
  if (y < t.headerHeight) {
    if (!EndEdit(t, true)) return;
    if (pos < 0) return;
    if (dbl && !border) {
      Notify(t, TBLN_SETTINGSREQUEST, t.columns[t.order[pos]].id);
      return;
    }
    t.drag = border ? Table::Drag::Width : Table::Drag::Move;
    t.dragPos = pos;
    t.dragStartX = x;
    t.dragStartWidth = t.columns[t.order[pos]].width;
    SetCapture(t.hwnd);
    return;
  }
  LONG idx = t.topRow + (y - t.headerHeight) / t.lineHeight;
  LONG row = RowAtDisplay(t, idx);
  if (row == TBL_NOROW || !FetchRow(t, row)) return;
  bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  if (x < t.rowHeaderWidth) {
    if (!MoveFocus(t, row, t.curPos)) return;
    if (shift) SelectRange(t, t.anchorRow, row, ctrl);
    else {
      if (!ctrl) ClearSelection(t);
      t.anchorRow = row;
      if (Row* r = FindRow(t, row)) r->selected = !(ctrl && r->selected);
      InvalidateRow(t, row);
    }
    t.drag = Table::Drag::Rows;
    SetCapture(t.hwnd);
    return;
  }
  if (pos < 0) return;
  if (t.allSelected || shift) {
    if (shift) SelectRange(t, t.anchorRow, row, ctrl);
    else ClearSelection(t);
  }
  if (!MoveFocus(t, row, pos)) return;
  if (!shift) t.anchorRow = row;
  if (dbl) BeginEdit(t, nullptr);
}

void OnMouseMove(Table& t, int x, int y) {
  switch (t.drag) {
    case Table::Drag::Width: {
      int w = std::max(4, t.dragStartWidth + x - t.dragStartX);
      t.columns[t.order[t.dragPos]].width = w;
      InvalidateRect(t.hwnd, nullptr, FALSE);
      LayoutEditor(t);
      break;
    }
    case Table::Drag::Rows: {
      LONG idx = t.topRow + std::max(0, y - t.headerHeight) / t.lineHeight;
      LONG row = RowAtDisplay(t, idx);
      if (row != TBL_NOROW) SelectRange(t, t.anchorRow, row, false);
      break;
    }
    default:
      break;
  }
}

void OnMouseUp(Table& t, int x, int y) {
  Table::Drag d = t.drag;
  t.drag = Table::Drag::None;
  if (GetCapture() == t.hwnd) ReleaseCapture();
  if (d == Table::Drag::Width) {
    UpdateScrollBars(t);
    Notify(t, TBLN_WIDTHCHANGED, t.columns[t.order[t.dragPos]].id);
  } else if (d == Table::Drag::Move) {
    bool border = false;
    int to = PosAtX(t, x, &border);
    if (x < t.rowHeaderWidth) to = t.leftPos;
    if (to < 0) to = LastShown(t);
    if (to != t.dragPos && std::abs(x - t.dragStartX) > kGrip) {
      WORD id = t.columns[t.order[t.dragPos]].id;
      SendMessage(t.hwnd, TBLM_SETCOLUMNPOS, id, to);
      Notify(t, TBLN_COLUMNMOVED, id);
    }
  }
  (void)y;
}

}  // namespace appkrn::table
