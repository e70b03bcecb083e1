// The result table's callbacks of a table window: fetching and counting rows (with the
// marks of another user's change or delete), the row header marks, cell colours, the
// check of a cell the user leaves, the start of a new row, the owner hook (closing,
// clipboard rendering, transfers, long values, cell undo, the record's end) and the
// background fetch on the control's timer.
//
// Background fetch (timer 0 of the control, 750 ms): each tick kills the timer, fetches
// up to 5 rows from rows known on, and starts it again when a row came; the end of the
// data stops it (TDOCM_STOPFETCH), the row cap or the fetch limit stops it as the user's
// stop does (KDM_CURSOREVENT 8). After a stop by the user no row is fetched until the
// next select.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// The control's callbacks find their window's record through TdocRecordOfTable, and their row
// reads meet in TdocFetchRow, which positions the record's one fetch cursor, reads the row and
// keeps lastFetchedRow, rowsKnown and fetchEnded up to date. FETCHROWPROC then copies the fetched
// row into the cells, while ReadLongValue reads a long value in pieces from the same cursor
// position. DATATIMERPROC moves rowsKnown forward by asking the control for the next row.
// TdocFetchRow refuses to work until TdocRunSelect has set TSTATE_SELECTED, and YIELDPROC ends the
// record's life when the control is destroyed.
constexpr int kRowsPerTick = 5;

// The codes a fetch reports itself (the end of the rows, locks) stay out of the kernel's
// error boxes.
BOOL FETCHERRORPROC(HWND window, DBCURSOR cursor, int code) {
  // The fetch still fails for its caller, which can ask DBSERROR for the code afterwards and tell
  // a lock from the end of the rows with LockCode.
  return code == DBERR_PASTEND || code == 203 || code == DBERR_LOCKED || code == 6006 || code == 6518 ||
         code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK;
}

bool LockCode(int code) { return code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK; }

std::string Merged(UINT id, const std::string& insert) {
  char buffer[600];
  TdocLoadString(id, buffer, sizeof buffer);
  STRGMERGETEXT(nullptr, buffer, insert.c_str(), sizeof buffer);
  return buffer;
}

// Types outside this list and the date types are accepted by VALIDATEDATAPROC without parsing.
bool IsNumberType(int t) {
  return t == DBTYPE_INTEGER || t == DBTYPE_SMALLINT || t == DBTYPE_FLOAT || t == DBTYPE_DECIMAL;
}

// The picture is a second string packed behind the name in the same array: with the name "PRICE"
// it starts at offset 6. The bound is tested before the byte is read, because a name that fills
// the array leaves no room for a picture.
const char* PictureOf(const TblColumn* c) {
  const char* p = c->name + std::strlen(c->name) + 1;
  return p < c->name + TBLCOL_NAMESIZE && *p ? p : nullptr;
}

// A row's long value of a column (from 0), read from the database into a block of the
// kernel's far heap (NUL after it); the control keeps it as the cell's value.
bool ReadLongValue(HWND table, TableWindowRecord* r, TblLongRequest* rq, BOOL errorBoxes) {
  WORD id = static_cast<WORD>(rq->column + 1);
  // Failure is assumed first, so the early returns below leave status 1 behind; the paths that
  // succeed set it to 0.
  rq->status = 1;
  // A value the control already holds wins over the database, so an edit not yet applied is what
  // the reader sees. The pointer handed out is the cell's own block, not a copy.
  if (rq->row <= TDOC_LASTROW) {
    LongCell held = {};
    CellAccess access = {static_cast<SHORT>(rq->row), id, &held, sizeof held};
    if (SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access)) && held.data) {
      rq->value = held.data;
      rq->size = held.length;
      rq->status = 0;
      return true;
    }
  }
  if (rq->row < 0 || rq->row > TDOC_LASTROW) {  // a new row holds what the user gave it
    // This is success without a value: YIELDPROC answers 0 because the pointer is null, while
    // status 0 says that nothing failed.
    rq->value = nullptr;
    rq->size = 0;
    rq->status = 0;
    return true;
  }
  int status = 0;
  // The long value calls below name a column but no row, so the cursor must stand on the wanted
  // row first.
  if (!TdocFetchRow(table, r, rq->row, &status, FALSE)) {
    int code = 0;
    DBSERROR(r->window, r->fetchCursor, &code);
    if (LockCode(code)) TdocMessage(r->window, IDS_TDOC_READLOCKED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  LONG length = 0;
  if (!DBSGETLONGSIZE(table, r->fetchCursor, id, &length) || length < 0) return false;
  // The extra byte holds the closing NUL, and it also makes a length of 0 a valid request.
  auto* block = static_cast<BYTE*>(JMEMALLOC(static_cast<DWORD>(length) + 1));
  if (!block) return false;
  if (!errorBoxes) DBSERRORTOGGLE(0);
  LONG got = 0;
  // One call may return less than was asked for. With a length of 10000 and pieces of 4096, 4096
  // and 1808 the loop runs three times; a result of 0 or less ends it early, and got then holds
  // the true size.
  while (got < length) {
    LONG n = DBSREADLONG(table, r->fetchCursor, id, block + got, length - got);
    if (n <= 0) break;
    got += n;
  }
  // The piecewise read is closed even when the loop stopped early, and before the error boxes are
  // turned on again.
  DBSENDLONG(table, r->fetchCursor);
  if (!errorBoxes) DBSERRORTOGGLE(1);
  block[got] = 0;
  if (!got) {  // no value: nothing to keep
    JMEMFREE(block);
    rq->value = nullptr;
    rq->size = 0;
    rq->status = 0;
    return true;
  }
  // Kept as the row's cell, so that the pane and an apply see the same value.
  SendMessage(table, TBLM_SETCURROW, 0, rq->row);
  LongCell value = {0, got, 0, block};
  TblLongCellArg arg = {&value, sizeof value};
  // The message carries the column id but no row, so it depends on the row set just before. The
  // cell now owns the block, and TdocFreeLongValues releases it later.
  SendMessage(table, TBLM_SETLONGCELL, id, reinterpret_cast<LPARAM>(&arg));
  rq->value = block;
  rq->size = got;
  rq->status = 0;
  return true;
}

}  // namespace

// Collects the ids of the long columns, then walks the filled and inserted rows and frees the
// blocks their cells hold. It reads r->columns, so it has to run before the record is freed.
void TdocFreeLongValues(HWND table, TableWindowRecord* r) {
  std::vector<WORD> ids;
  for (int i = 0; r->columns && i < TBLCOLARRAYSIZE(r->columns); ++i)
    if (TBLCOLARRAYDREF(r->columns, i)->type == DBTYPE_LONGVARCHAR) ids.push_back(static_cast<WORD>(i + 1));
  if (ids.empty()) return;
  RowFlagSearch search = {static_cast<SHORT>(TBL_APPENDROW), ROW_FILLED | ROW_INSERTED, 0};
  // The same search structure goes into each call and returns the row found, from which the next
  // search continues.
  while (SendMessage(table, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search)))
    for (WORD id : ids)
      if (auto* cell = reinterpret_cast<LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, id, search.row));
          cell && cell->data) {
        // The pointer and length are cleared with the block, so a second pass finds nothing to
        // free twice.
        JMEMFREE(cell->data);
        cell->data = nullptr;
        cell->length = 0;
      }
}

// Reads one row and leaves the cursor on it for the caller to take values from. The lock request
// covers this single fetch. A marks value of 0 or more is taken as the row's present flags and
// spares asking the control; a negative one makes the function ask.
BOOL TdocFetchRow(HWND table, TableWindowRecord* r, LONG row, LPINT status, BOOL lock, int marks) {
  if (!(r->state & TSTATE_SELECTED)) return FALSE;  // nothing runs before the first select
  // Rows count from 0, so a limit of 100 lets rows 0 to 99 through and ends the fetch at row 100.
  // The value -1 means no limit, and without background fetch the limit does not apply.
  if (r->backgroundFetch && tdocModule.prefs.fetchLimit != -1 && row >= tdocModule.prefs.fetchLimit) {
    r->fetchEnded = 1;
    return FALSE;
  }
  // The quiet handler stays in place for the positioning and the fetch, then is removed so that
  // other database calls report their errors as usual.
  DBSSETERRORHANDLER(r->window, &FETCHERRORPROC);
  BOOL ok = DBSSETSCROLLPOS(table, r->fetchCursor, row);
  int s = 0;
  if (ok) {
    if (lock) DBSSETINFO(r->fetchCursor, DBINFO_LOCKFETCH, 1);
    ok = DBSSCROLLFETCH(table, r->fetchCursor, &s);
    // Switched back even after a failed fetch, or later fetches on this cursor would ask for locks
    // as well.
    if (lock) DBSSETINFO(r->fetchCursor, DBINFO_LOCKFETCH, 0);
  }
  DBSSETERRORHANDLER(r->window, nullptr);
  if (row == 0) r->hasRows = ok ? 1 : 0;
  if (status) *status = s;
  if (ok && row <= TDOC_LASTROW) {
    // The marks of another user's change follow the row as read now.
    WORD mark = s == DBFETCH_CHANGED ? ROW_CHANGEDBYOTHER : s == DBFETCH_DELETED ? ROW_DELETEDBYOTHER : 0;
    // Old marks are cleared before a new one is set; otherwise a row first seen as changed and
    // later as deleted would carry both. When neither mark is present the clearing message is
    // saved.
    const WORD others = ROW_CHANGEDBYOTHER | ROW_DELETEDBYOTHER;
    if (marks >= 0 ? (marks & others) != 0 : SendMessage(table, TBLM_TESTROWFLAGS, others, row) != 0)
      SendMessage(table, TBLM_SETROWFLAGS, others, MAKELONG(static_cast<WORD>(row), 0));
    if (mark) SendMessage(table, TBLM_SETROWFLAGS, mark, MAKELONG(static_cast<WORD>(row), 1));
  }
  if (row <= TDOC_LASTROW) {
    r->lastFetchedRow = static_cast<WORD>(row);
    r->fetchEnded = !ok;
    // rowsKnown is a count, one more than the highest row read: row 41 makes it 42. Reading an
    // earlier row again does not lower it.
    if (ok && static_cast<DWORD>(row + 1) > r->rowsKnown) r->rowsKnown = static_cast<DWORD>(row + 1);
  } else if (r->backgroundFetch) {
    SendMessage(r->window, TDOCM_STOPFETCH, 0, 0);
  }
  return ok;
}

extern "C" {

BOOL DATAFETCHROW(HWND table, LONG row, LPINT status, BOOL lock) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  return r ? TdocFetchRow(table, r, row, status, lock) : FALSE;
}

// Fetches the row, then fills its cells from the cursor. A lock is reported to the user, while the
// end of the rows just returns FALSE. After a stop by the user it refuses until TdocRunSelect
// clears the flag.
BOOL FETCHROWPROC(WORD unused, HWND table, LONG row) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || r->fetchStoppedByUser) return FALSE;
  int status = 0;
  if (!TdocFetchRow(table, r, row, &status, FALSE)) {
    int code = 0;
    DBSERROR(r->window, r->fetchCursor, &code);
    if (LockCode(code)) TdocMessage(r->window, IDS_TDOC_ROWLOCKED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TBLSETFETCHEDROWTEXT(table, r->columns, r->fetchCursor);
}

// Counts the result's rows and returns no more than the table can hold. The background fetch is
// stopped first because it shares the cursor and rowsKnown; nothing here starts it again.
LONG COUNTROWSPROC(HWND table) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || !(r->state & TSTATE_SELECTED)) return 0;
  HCURSOR old = SetCursor(tdocModule.waitCursor);
  SendMessage(r->window, TDOCM_STOPFETCH, 0, 0);
  LONG count = 0;
  if (!DBSNUMBEROFROWS(table, r->fetchCursor, &count)) count = 0;
  // With background fetch the limit also caps the count: a limit of 500 turns 1200 rows into 500.
  if (r->backgroundFetch && tdocModule.prefs.fetchLimit != -1) count = std::min(count, tdocModule.prefs.fetchLimit);
  // The table holds no more than its limit; an export tells how many rows the result
  // holds besides.
  SendMessage(table, TBLM_SETRESULTROWS, 0, count);
  if (count > TDOC_ROWLIMIT) {
    char format[200], text[260];
    TdocLoadString(IDS_TDOC_TOOMANYROWS, format, sizeof format);
    wsprintf(text, format, static_cast<unsigned long>(count));
    TdocMessage(r->window, 0, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND, text);
    count = TDOC_ROWLIMIT;
  }
  r->rowsKnown = static_cast<DWORD>(count);
  SetCursor(old);
  return count;
}

// Sets the text and background colours in the DC and returns the record's brush to go with them.
// Form view takes the system's button colours, table view the window's own style.
HBRUSH DATACTLCOLORPROC(HWND table, HDC dc) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return nullptr;
  if (r->formView) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return r->formBrush;
  }
  SetTextColor(dc, r->tableStyle.textColor);
  SetBkColor(dc, r->tableStyle.backColor);
  return r->backBrush;
}

BOOL DRAWROWHEADERPROC(HWND table, HDC dc, WORD unused, WORD rowFlags, RECT* rect) {
  // A written row shows no mark; a new row stays marked new even when also marked deleted.
  HBITMAP bitmap = nullptr;
  // The order of the tests decides when several flags are set: inserted and updated gives the
  // first bitmap, deleted and updated the second.
  if (rowFlags & ROW_APPLIED)
    bitmap = nullptr;
  else if (rowFlags & ROW_INSERTED)
    bitmap = tdocModule.rowBitmaps[0];
  else if (rowFlags & ROW_DELETED)
    bitmap = tdocModule.rowBitmaps[1];
  else if (rowFlags & ROW_UPDATED)
    bitmap = tdocModule.rowBitmaps[2];
  if (!bitmap || !tdocModule.memoryDC || !rect) return FALSE;
  BITMAP bm = {};
  GetObject(bitmap, sizeof bm, &bm);
  int saved = SaveDC(dc);
  // SelectClipRgn works with a copy of the region, so the region can be deleted at the end;
  // RestoreDC removes the clipping.
  HRGN clip = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  SelectClipRgn(dc, clip);
  HGDIOBJ old = SelectObject(tdocModule.memoryDC, bitmap);
  int x = rect->left, y = rect->top;
  if (SendMessage(table, TBLM_GETVIEW, 0, 0) == TBLVIEW_FORM) {
    // Form view centres the mark: a rectangle 40 wide and a bitmap 16 wide give an offset of 12. A
    // larger bitmap starts at the edge and is clipped.
    x += std::max(0, (static_cast<int>(rect->right - rect->left) - bm.bmWidth) / 2);
    y += std::max(0, (static_cast<int>(rect->bottom - rect->top) - bm.bmHeight) / 2);
  }
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, tdocModule.memoryDC, 0, 0, SRCCOPY);
  // The memory DC is shared between calls, and a bitmap can be selected into one DC at a time, so
  // the former object goes back.
  SelectObject(tdocModule.memoryDC, old);
  RestoreDC(dc, saved);
  DeleteObject(clip);
  return TRUE;
}

BOOL INSERTROWPROC(HWND table) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || r->browseMode) return FALSE;
  TblCellPosition pos = {};
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&pos));
  // Bit 0x8000 is the sign of a 16-bit row number, and new rows have negative numbers. The command
  // is posted so that the row is inserted after this callback has returned.
  if (pos.row & 0x8000) PostMessage(r->window, WM_COMMAND, IDM_TDOC_INSERTROW, 0);
  return TRUE;
}

// Answers 1 for an accepted cell, 0 when the user chooses Retry and 3 when he chooses Cancel. An
// accepted number or date is also written back in the column's display format.
BOOL VALIDATEDATAPROC(HWND table, WORD column, WORD flags, LONG row) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return 1;
  // While the timer fetch runs, it writes the position indicator itself; this branch takes over
  // when it rests. Rows are shown counting from 1.
  if (r->backgroundFetch && !r->fetchRunning && r->windowActive) {
    DWORD total = std::max<DWORD>(r->lastFetchedRow, r->rowsKnown);
    if (!(flags & 0x8000) && total > 0)
      STATHANDLECONTROLS(r->window, STAT_VALUES, STATIND_POSITION, row + 1, static_cast<LONG>(total));
  }
  // Only a cell whose text the user changed is checked.
  if (tdocModule.suppressValidation || column == 0xFFFF || r->browseMode || !(flags & 1)) return 1;
  int index = column - 1;
  if (index < 0 || index >= TBLCOLARRAYSIZE(r->columns)) return 1;
  const TblColumn* c = TBLCOLARRAYDREF(r->columns, index);
  if (c->type == DBTYPE_LONGVARCHAR) return 1;
  char text[256] = "";
  CellAccess a{static_cast<SHORT>(row), column, text, sizeof text};
  SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&a));
  std::string value = text;
  size_t first = value.find_first_not_of(" \t");
  bool empty = first == std::string::npos;
  auto ask = [&](UINT id) {
    // The message box takes the focus from the cell, which could start another check of the same
    // text; the flag makes such a call return 1 at once.
    tdocModule.suppressValidation = TRUE;
    int answer = TdocMessage(r->window, 0, IDS_TDOC_ERRORCAPTION, MB_RETRYCANCEL | MB_ICONHAND,
                             Merged(id, c->name).c_str());
    tdocModule.suppressValidation = FALSE;
    return answer == IDRETRY ? 0 : 3;
  };
  if (empty) return (c->flags & (TCF_NOTNULL | TCF_KEY2)) ? ask(IDS_TDOC_REQUIRED) : 1;
  if (IsNumberType(c->type)) {
    DbNumber n{};
    if (!TdocParseNumber(c, text, &n)) return ask(IDS_TDOC_BADNUMBER);
    char out[256] = "";
    ValueConvDesc d;
    ToolsConvInit(&d);
    d.lpszDest = out;
    d.wDestSize = sizeof out;
    d.number = n;
    // A picture takes precedence. Without one, a decimal column of scale 2 gets two decimals and
    // no thousands separator; scale 0 or 255 keeps the defaults set by ToolsConvInit.
    if (const char* picture = PictureOf(c)) {
      d.wKind = TCK_PICTURE;
      d.lpszPicture = picture;
    } else if (c->type == DBTYPE_DECIMAL && c->scale != 255 && c->scale > 0) {
      d.wUseDefaults = 0;
      d.chThousand = 0;
      d.wDecimals = c->scale;
    }
    // The cell is written when the formatted text differs, so text already in the right form is
    // left alone.
    if (ToolsFormatNumber(&d) && std::strcmp(out, text) != 0)
      SendMessage(table, TBLM_SETCELLTEXT, column, reinterpret_cast<LPARAM>(out));
    return 1;
  }
  if (c->type == DBTYPE_DATE || c->type == DBTYPE_TIME || c->type == DBTYPE_DATETIME) {
    ValueConvDesc d;
    // The descriptor TdocParseDate fills is used again for output, so just the output fields are
    // set below.
    if (!TdocParseDate(c, text, &d)) return ask(IDS_TDOC_BADDATE);
    char out[256] = "";
    d.lpszDest = out;
    d.wDestSize = sizeof out;
    d.lpszOutPicture = PictureOf(c);
    if (ToolsFormatDateTime(&d) && out[0] && std::strcmp(out, text) != 0)
      SendMessage(table, TBLM_SETCELLTEXT, column, reinterpret_cast<LPARAM>(out));
    return 1;
  }
  return 1;
}

void CALLBACK DATATIMERPROC(HWND table, UINT message, UINT id, DWORD time) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || !r->backgroundFetch) return;
  // The timer works as a single shot: it is killed before the fetches, so a slow tick is not
  // followed by another one while it still runs.
  KillTimer(table, 0);
  r->timerRunning = 0;
  int fetched = 0;
  for (int n = 0; n < kRowsPerTick; ++n) {
    LONG next = static_cast<LONG>(r->rowsKnown);
    if (next >= TDOC_LASTROW || (tdocModule.prefs.fetchLimit != -1 && next >= tdocModule.prefs.fetchLimit)) {
      // The message is posted, so the stop is handled after this tick. If rows came before the cap
      // was met, the timer is started below and the posted message kills it.
      PostMessage(r->window, KDM_CURSOREVENT, KDM_CURSOREVENT_STOPFETCH, 0);
      break;
    }
    if (!SendMessage(table, TBLM_FETCHTOROW, 0, next)) {
      r->fetchRunning = 0;
      // With wParam 0 the stop does not count as the user's, and FETCHROWPROC goes on serving rows
      // on request.
      PostMessage(r->window, TDOCM_STOPFETCH, 0, 0);
      break;
    }
    r->fetchRunning = 1;
    if (r->windowActive) STATHANDLECONTROLS(r->window, STAT_VALUES, STATIND_POSITION, next + 1, 0);
    // Moves the count past the row just delivered, so the next pass asks for a new one.
    if (static_cast<DWORD>(next + 1) > r->rowsKnown) r->rowsKnown = static_cast<DWORD>(next + 1);
    ++fetched;
  }
  // timerProc is tested again because a stop handled during the fetches frees it and sets it to
  // null.
  if (fetched && r->timerProc && SetTimer(table, 0, 750, r->timerProc)) {
    r->timerRunning = 1;
  } else if (!fetched && r->timerProc) {
    FreeProcInstance(win::AsFarProc(r->timerProc));
    r->timerProc = nullptr;
  }
}

// Returns TRUE with the answer in result when a message is handled here, or FALSE to leave it to
// the control. Messages common to document windows are tried first.
BOOL YIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  static const DocYieldClass kYieldClass = {
      .askToClose = [](HWND window, HWND table, void* record) -> LRESULT {
        auto* r = static_cast<TableWindowRecord*>(record);
        if (TdocPendingEdits(table)) {
          int answer =
              TdocMessage(window, IDS_TDOC_SAVEBEFOREEXIT, IDS_TDOC_WARNCAPTION, MB_YESNOCANCEL | MB_ICONQUESTION);
          // A failed apply is treated as Cancel, so the window stays open and the edits are kept.
          if (answer == IDYES && !TdocApplyEdits(table, TRUE)) answer = IDCANCEL;
          if (answer == IDCANCEL) return 0;
        }
        return DocAskToKeepConnection(window, [&] { TdocSaveWindowSettings(window, table, r); });
      },
      .cannotTransfer =
          [](HWND window) { TdocMessage(window, IDS_TDOC_CANNOTTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND); },
      .undo = true,
      .transfer = TdocTransferMessage,
  };
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return FALSE;
  *result = 0;
  if (DocYieldMessage(kYieldClass, r->window, table, r, r->renderCache, message, wParam, lParam, result))
    return TRUE;
  switch (message) {
    case TBLM_LONGREAD: {
      // wParam says whether database error boxes may appear during the read.
      auto* rq = reinterpret_cast<TblLongRequest*>(lParam);
      *result = rq && ReadLongValue(table, r, rq, static_cast<BOOL>(wParam)) && rq->value ? 1 : 0;
      return TRUE;
    }
    case TBLM_LONGSIZE: {
      auto* rq = reinterpret_cast<TblLongRequest*>(lParam);
      if (!rq) return FALSE;
      // The size is found without loading the value: from the cell if it holds one, otherwise from
      // the database. A new row without a value reports 0.
      LongCell held = {};
      CellAccess access = {static_cast<SHORT>(rq->row), static_cast<WORD>(rq->column + 1), &held, sizeof held};
      LONG size = 0;
      int status = 0;
      if (rq->row <= TDOC_LASTROW && SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access)) &&
          held.data)
        size = held.length;
      else if (rq->row >= 0 && rq->row <= TDOC_LASTROW && TdocFetchRow(table, r, rq->row, &status, FALSE))
        DBSGETLONGSIZE(table, r->fetchCursor, rq->column + 1, &size);
      rq->size = size;
      rq->status = 0;
      *result = 1;
      return TRUE;
    }
    case WM_DESTROY:
      // The record goes with its control.
      if (r->timerRunning) KillTimer(table, 0);
      if (r->timerProc) FreeProcInstance(win::AsFarProc(r->timerProc));
      r->timerProc = nullptr;
      r->timerRunning = 0;
      SetWindowWord(table, TDOC_TW_RECORD, 0);
      TdocFreeLongValues(table, r);
      TdocFreeRecord(GetParent(table), r);
      return FALSE;
    default:
      return FALSE;
  }
}


}  // extern "C"
