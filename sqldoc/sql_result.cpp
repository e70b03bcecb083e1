// The result of the document's last SELECT in the kernel's table control below the
// editor: describing and preparing it on the result cursor, the table with its unique
// titles, fetching and counting rows under the row cap, the background fetch, long
// cells, the table commands, clipboard, DDE and transfer answers, the table style, the
// picture for OLE and the test whether the result reads a given table.
//
// Rows stream: the table asks the fetch callback for the rows it shows, and the
// background fetch (the table's timer, 750 ms, at most 5 rows a tick) reads on ahead;
// the driver's result set keeps the rows, nothing here copies them.
//
// Background fetch states (SqlDocument.fetchRunning):
//   off      no table, or the fetch ended;
//   running  the timer is set; each tick fetches the next rows (fetchAhead on);
//   off      a row that cannot be fetched, the last row under the cap, a new result or
//            the table's end stop it (SqlStopFetch kills the timer).
// A tick holds its document for its rows (FetchingTick): the fetch-row slot runs once a
// row and takes the record from the tick instead of finding it through the windows. A
// tick's record is forgotten when the record is freed (a window closed from a message
// box inside the tick), and the tick then ends without touching it.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/document_table.h"
#include "common/document_window.h"
#include "common/fetch_tick.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

extern "C" {
// Both are handed out as callbacks further up than they are defined: the timer procedure by
// StartFetch, the error handler by PositionRow.
void CALLBACK SQLTIMERPROC(HWND table, UINT message, UINT id, DWORD time);
BOOL ERRORPROC(HWND window, DBCURSOR cursor, int code);
}

namespace {

// Rows are fetched inside the timer call, so this number bounds how long one tick holds up the
// window. At 5 rows every 750 ms the background reads fewer than 7 rows a second.
constexpr int kRowsPerTick = 5;
constexpr UINT kTickMs = 750;

int CaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }
int FrameHeight() { return GetSystemMetrics(SM_CYFRAME); }

using TickScope = FetchTickScope<SqlDocument>;
// The ticks now running, entered by the TickScope in SQLTIMERPROC. DocumentOfTable looks here
// first, and SqlForgetFetchingDocument strikes out a record that is being freed.
TickScope* g_ticks = nullptr;

// Outside a tick the record is found through the table's parent, which is the document window.
SqlDocument* DocumentOfTable(HWND table) {
  if (SqlDocument* held = TickScope::DocumentOf(g_ticks, table)) return held;
  return table ? SqlDocumentOf(GetParent(table)) : nullptr;
}


// A name that is an expression rather than a column gets a "Formel" title.
bool IsExpressionName(const char* name) { return !name[0] || std::strpbrk(name, "(|+-*/% ") != nullptr; }

// Replaces a column record's name, keeping the display picture behind it.
void RenameColumn(TblColumn* column, const std::string& name) {
  const char* picture = column->name + std::strlen(column->name) + 1;
  // The name array holds two strings one after the other, the name and then the picture, each with
  // its NUL. The picture is copied out because the memset below wipes the array it lies in.
  std::string rest = picture;
  // Room is kept for the picture, though for no more than half the array. With a picture of 10
  // characters the name is cut at TBLCOL_NAMESIZE - 13, which leaves 11 for the picture, so name,
  // NUL, picture and final NUL always fit.
  std::string text = name.substr(0, TBLCOL_NAMESIZE - 3 - std::min<size_t>(rest.size(), TBLCOL_NAMESIZE / 2));
  rest = rest.substr(0, TBLCOL_NAMESIZE - 2 - text.size());
  std::memset(column->name, 0, sizeof column->name);
  std::memcpy(column->name, text.data(), text.size());
  std::memcpy(column->name + text.size() + 1, rest.data(), rest.size());
}

// Titles: expressions become Formel1, Formel2...; a name equal to an earlier one gets 2,
// then its last character runs up to 10 (unless the server keeps equal titles).
void MakeTitles(SqlDocument* doc, HTBLCOLARRAY columns) {
  int count = TBLCOLARRAYSIZE(columns);
  char formula[32];
  SqlLoadString(IDS_SQL_FORMULA, formula, sizeof formula);
  bool keepEqual = SRVCAPQUERYSERVERBOOL(doc->serverType, 46);
  int formulas = 0;
  for (int i = 0; i < count; ++i) {
    TblColumn* column = TBLCOLARRAYLOCK(columns, i);
    if (!column) continue;
    std::string name = column->name;
    // Only expressions advance the counter: COUNT(*), NAME and A+B get the numbers 1 and 2 for the
    // first and the third, while NAME stays as it is.
    if (IsExpressionName(name.c_str())) {
      name = formula + std::to_string(++formulas);
    } else if (!keepEqual) {
      // Compares with the columns to the left only, whose titles are already final. The first of
      // several equal names therefore keeps its own.
      auto taken = [&](const std::string& n) {
        for (int j = 0; j < i; ++j)
          if (const TblColumn* other = TBLCOLARRAYDREF(columns, j); other && n == other->name) return true;
        return false;
      };
      if (taken(name)) {
        // With NAME three times, the second becomes NAME2. The third tries NAME2, finds it taken,
        // drops the last character and becomes NAME3.
        name += '2';
        for (int next = 3; next <= 10 && taken(name); ++next) {
          name.pop_back();
          name += std::to_string(next);
        }
      }
    }
    if (name != column->name) RenameColumn(column, name);
    TBLCOLARRAYUNLOCK(columns);
  }
}

// Makes room for a new table. A window too low for editor and table is enlarged; otherwise the
// editor gives up part of its height if it fills the window, and the table takes what remains
// below it.
void Relayout(HWND window, SqlDocument* doc, HWND table) {
  RECT rc;
  GetClientRect(window, &rc);
  // With a caption of 20 pixels and a frame of 4 the least height is 4 * 20 + 3 * 4 = 92.
  int least = 4 * CaptionHeight() + 3 * FrameHeight();
  if (rc.bottom < least) {
    RECT wr;
    GetWindowRect(window, &wr);
    POINT origin = {wr.left, wr.top};
    // MoveWindow takes a child's position relative to its parent's client area, while
    // GetWindowRect gave screen coordinates.
    ScreenToClient(GetParent(window), &origin);
    MoveWindow(window, origin.x, origin.y, rc.right + 2 * FrameHeight(), least, TRUE);
    InvalidateRect(table, nullptr, TRUE);
  } else {
    HWND editor = SqlEditorOf(window);
    RECT er;
    GetClientRect(editor, &er);
    int h = er.bottom;
    // An editor as high as the window means that no table stood below it so far. At a height of
    // 400 and a ratio of 2 it shrinks to 200.
    if (h >= rc.bottom) {
      h = static_cast<int>(rc.bottom / doc->splitRatio);
      // The table keeps at least two captions. With the sizes above and an editor of 380 out of
      // 400, only 20 would be left, so the editor gets 400 - 4 - 40 = 356 and the table starts at
      // 360 with a height of 40.
      if (rc.bottom - h < 2 * CaptionHeight()) h = rc.bottom - FrameHeight() - 2 * CaptionHeight();
      MoveWindow(editor, 0, 0, rc.right, h, TRUE);
    }
    MoveWindow(table, 0, FrameHeight() + h, rc.right, rc.bottom - FrameHeight() - h, TRUE);
    InvalidateRect(window, nullptr, TRUE);
  }
  UpdateWindow(window);
}

void StartFetch(HWND table, SqlDocument* doc) {
  doc->fetchAhead = 0;  // rows the table holds already come back at once
  // Without a timer the flag is not set here and no rows are read ahead; the table still gets the
  // rows it asks for itself.
  if (SetTimer(table, 0, kTickMs, &SQLTIMERPROC))
    doc->fetchRunning = 1;
}

// Every read of a row goes through here, for the table's cells as well as for long values. It
// moves the cursor to the zero-based row and fetches it.
BOOL PositionRow(HWND table, SqlDocument* doc, LONG row, LPINT status) {
  // The handler stands only around the positioning, where running past the end is expected. It is
  // removed before the fetch, so errors there are treated as usual.
  DBSSETERRORHANDLER(table, &ERRORPROC);
  BOOL positioned = DBSSETSCROLLPOS(table, doc->resultCursor, row);
  DBSSETERRORHANDLER(table, nullptr);
  BOOL fetched = positioned && DBSSCROLLFETCH(table, doc->resultCursor, status);
  // lastFetchedRow is a SHORT, so the row is capped at SQL_LASTROW before the cast. A row beyond
  // the limit leaves the field unchanged, even when its fetch fails.
  if (row <= SQL_ROWLIMIT) doc->lastFetchedRow = fetched ? static_cast<SHORT>(std::min<LONG>(row, SQL_LASTROW)) : SQL_FETCHFAILED;
  return fetched;
}

LRESULT ReadLongCell(HWND table, SqlDocument* doc, TblLongRequest* cell, BOOL errorBoxes) {
  if (!cell) return 0;
  // Status 1 stands for failure and is set first, so that each early return below leaves it in
  // place; only a complete read sets 0.
  cell->status = 1;
  int status = 0;
  if (!PositionRow(table, doc, cell->row, &status)) return 0;
  LONG size = 0;
  if (!DBSGETLONGSIZE(table, doc->resultCursor, cell->column + 1, &size)) return 0;
  // A positive size in the request is an upper limit, and zero or less asks for the whole value.
  // With a limit of 100 and a value of 5000, 100 bytes are read.
  if (cell->size > 0 && size > cell->size) size = cell->size;
  auto* block = static_cast<BYTE*>(JMEMALLOC(static_cast<DWORD>(size) + 1));
  if (!block) return 0;
  DBSERRORTOGGLE(errorBoxes);
  BOOL read = appkrn::table::ReadLongInto(table, doc->resultCursor, cell->column + 1, block, size);
  // The boxes are switched on again before the result is looked at, so neither way out leaves
  // errors silenced for later calls.
  if (!errorBoxes) DBSERRORTOGGLE(1);
  if (!read) {
    JMEMFREE(block);
    return 0;
  }
  // From here the block belongs to the requester; this method frees it only when the read has
  // failed.
  cell->value = block;
  cell->size = size;
  cell->status = 0;
  return 1;
}

// Answers the size without reading the value, so the long access is ended right after the
// question. On failure the answer is 0 and the request is left untouched.
LRESULT LongCellSize(HWND table, SqlDocument* doc, TblLongRequest* cell) {
  if (!cell) return 0;
  int status = 0;
  LONG size = 0;
  if (!PositionRow(table, doc, cell->row, &status) || !DBSGETLONGSIZE(table, doc->resultCursor, cell->column + 1, &size))
    return 0;
  DBSENDLONG(table, doc->resultCursor);
  cell->size = size;
  cell->status = 0;
  return 1;
}

void CopyTo(HWND window, SqlDocument* doc, HWND table) {
  FileDialogInfo info = {};
  info.mode = FDI_MODE_EXPORT;
  info.typeIndex = 0;
  info.flags = 0;
  SqlLoadString(IDS_SQL_COPYTOCAPTION, info.caption, sizeof info.caption);
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(info.fileName));
  if (SVASDODLGSAVEAS(table, &info)) DFFDOTBLEXPORT(window, info.typeIndex, info.fileName);
}

// The view is saved with the file, so a real change marks the document as modified. Without a
// table, or with the view already chosen, nothing happens.
void SetView(HWND window, SqlDocument* doc, HWND table, WORD view) {
  if (!table || doc->view == view) return;
  doc->view = view;
  SendMessage(table, TBLM_SETVIEW, view == SQL_VIEW_FORM ? TBLVIEW_FORM : TBLVIEW_TABLE, 0);
  doc->modified = 1;
}

}  // namespace

// Has to run when a document record is freed. A tick still on the stack then learns from
// DocumentFreed that it must not touch the record again.
void SqlForgetFetchingDocument(SqlDocument* doc) {
  TickScope::Forget(g_ticks, doc);
}

extern "C" {

// Answers TRUE for the two codes that belong to normal scrolling: a position past the end, which
// is how the end of the rows is found, and a row changed meanwhile.
BOOL ERRORPROC(HWND window, DBCURSOR cursor, int code) {
  return code == DBERR_PASTEND || code == DBERR_ROWCHANGED;
}

BOOL SQLFETCHROWPROC(WORD unused, HWND table, LONG row) {
  SqlDocument* doc = DocumentOfTable(table);
  // SqlExecuteResult clears the executed flag while it prepares a result and resets the table, so
  // a request for a row in that time is refused and does not reach the cursor.
  if (!doc || !(doc->resultFlags & SQL_RESULT_EXECUTED)) return FALSE;
  int status = 0;
  if (PositionRow(table, doc, row, &status)) return TBLSETFETCHEDROWTEXT(table, doc->columns, doc->resultCursor);
  // Rows count from 0, so failing on the very first one means that the result is empty.
  if (row == 0) doc->resultHasRows = 0;
  return FALSE;
}

LONG SQLCOUNTROWSPROC(HWND table) {
  SqlDocument* doc = DocumentOfTable(table);
  if (!doc || !(doc->resultFlags & SQL_RESULT_EXECUTED)) return 0;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LONG count = 0;
  // A count that fails is answered as 0 rows.
  if (!DBSNUMBEROFROWS(table, doc->resultCursor, &count)) count = 0;
  // The table holds no more than its limit; an export tells how many rows the result
  // holds besides.
  SendMessage(table, TBLM_SETRESULTROWS, 0, count);
  // The user is told the full number, but the table gets only the limit: with one row over it, the
  // box appears and SQL_ROWLIMIT is returned.
  if (count > SQL_ROWLIMIT) {
    char format[200], text[240];
    SqlLoadString(IDS_SQL_TOOMANYROWS, format, sizeof format);
    wsprintf(text, format, static_cast<unsigned long>(count));
    STRGWRITETEXT(doc->window, sqlModule.instance, STRG_MESSAGEBOX5, text, IDS_SQL_ERRORCAPTION, 0, MB_ICONHAND);
    count = SQL_ROWLIMIT;
  }
  SetCursor(cursor);
  return count;
}

// Reads the next few rows by asking the table for them, which brings the request back to
// SQLFETCHROWPROC. fetchAhead is the next row to ask for: the first full tick takes rows 0 to 4
// and the next one 5 to 9.
void CALLBACK SQLTIMERPROC(HWND table, UINT message, UINT id, DWORD time) {
  SqlDocument* doc = DocumentOfTable(table);
  // KillTimer does not remove a timer message that is already queued, so a tick can still arrive
  // after SqlStopFetch and must end without fetching.
  if (!doc || !doc->fetchRunning) {
    KillTimer(table, 0);
    return;
  }
  appkrn::db::FetchPass pass;  // the tick's rows are checked for others' changes once
  TickScope tick(g_ticks, table, doc);
  for (int n = 0; n < kRowsPerTick; ++n) {
    LONG next = doc->fetchAhead;
    bool ok = next <= SQL_LASTROW && SendMessage(table, TBLM_FETCHTOROW, 0, next);
    // Must come before any use of doc: the message above can open a box from which the user closes
    // the window, and the record is then gone.
    if (tick.DocumentFreed()) return;
    // The table can also be destroyed while its document lives on, as when a new result replaces
    // it. The timer is then not touched, but the flag is still cleared.
    if (!ok || !IsWindow(table)) {
      if (IsWindow(table)) KillTimer(table, 0);
      doc->fetchRunning = 0;
      return;
    }
    ++doc->fetchAhead;
  }
}

// The return value says whether the message was handled, and the answer itself goes into *result.
// Messages common to all table documents are tried first, then the ones for long cells.
BOOL SQLYIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  // One static record serves all documents. Its functions capture nothing and get the window or
  // document as a parameter.
  static const DocYieldClass kYieldClass = {
      .askToClose = [](HWND window, HWND, void* doc) -> LRESULT { return SqlQueryClose(window, static_cast<SqlDocument*>(doc)); },
      .cannotTransfer =
          [](HWND window) { SqlMessage(window, IDS_SQL_CANNOTTRANSFER, IDS_SQL_ERRORCAPTION, MB_ICONHAND); },
      .undo = false,
      .transfer = SqlServeTransfer,
  };
  *result = 0;
  SqlDocument* doc = DocumentOfTable(table);
  if (!doc) return FALSE;
  if (DocYieldMessage(kYieldClass, doc->window, table, doc, doc->renderCache, message, wParam, lParam, result))
    return TRUE;
  switch (message) {
    case TBLM_LONGREAD:
      *result = ReadLongCell(table, doc, reinterpret_cast<TblLongRequest*>(lParam), static_cast<BOOL>(wParam));
      return TRUE;
    case TBLM_LONGSIZE:
      *result = LongCellSize(table, doc, reinterpret_cast<TblLongRequest*>(lParam));
      return TRUE;
    // Reported as handled with the answer 0: nothing is stored, since long values are only read
    // here.
    case TBLM_LONGSTORE:
      return TRUE;
  }
  return FALSE;
}

BOOL SqlCanRenderFormat(WORD unused, UINT format) {
  return format == CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER) || CBSCANRENDERTABLEINFORMAT(format);
}

// Builds the transfer block first, whatever the format. For the transfer format that block is
// itself the answer and passes to the caller; for others it is only the source and is freed after
// rendering.
HGLOBAL SqlRenderFormat(HWND server, UINT format) {
  HWND window = GetParent(server);
  SqlDocument* doc = SqlDocumentOf(window);
  HWND table = SqlTableOf(window);
  if (!doc || !table) return nullptr;
  HGLOBAL block = ZTTBUILDTABLE(window, table, doc->columns, nullptr, 10, 0, 0);
  if (block)
    if (auto* z = static_cast<ZttBlock*>(GlobalLock(block))) {
      z->flags |= 0x01;
      GlobalUnlock(block);
    }
  if (format == CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)) {
    if (!block) SqlMessage(window, IDS_SQL_NORENDERMEMORY, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return block;
  }
  if (!block) return nullptr;
  WORD cache = 0, rows = 0;
  HGLOBAL rendered = CBSRENDERTABLEINFORMAT(window, CBS_RENDER_ROWS, format, block, &cache, &rows);
  // No later request uses this cache, so it is released at once, whether or not the rendering
  // succeeded.
  if (cache) CBSFREERENDERCACHE(cache);
  GlobalFree(block);
  if (!rendered) SqlMessage(window, IDS_SQL_NORENDERMEMORY, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
  return rendered;
}

}  // extern "C"

void SqlStopFetch(HWND window, SqlDocument* doc) {
  // The table is looked up through the window, so this has to be called while the window still
  // knows it.
  if (HWND table = SqlTableOf(window)) KillTimer(table, 0);
  doc->fetchRunning = 0;
}

void SqlDataChanged(HWND window, SqlDocument* doc) {
  // While all statements are being run, the DDE server is not told of each one; the flag records
  // that a notice is due. A call made after the run clears it and sends the message.
  if (doc->executingAll) {
    doc->deferredNotify = 1;
    return;
  }
  doc->deferredNotify = 0;
  if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
}

// Needs doc->columns and returns null when any part cannot be made. The caller stores the window
// in the document's window word and executes the result; here the table is only created and given
// its callbacks.
HWND SqlCreateResultTable(HWND window) {
  SqlDocument* doc = SqlDocumentOf(window);
  if (!doc || !doc->columns) return nullptr;
  int count = TBLCOLARRAYSIZE(doc->columns);
  HGLOBAL blockHandle = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(count)));
  if (!blockHandle) return nullptr;
  // The defaults are read afresh for each table until SqlSetTableStyle has given the document a
  // style of its own.
  if (!doc->tableStyleSet) DLLGETDEFAULTTABLESETTINGS(window, &doc->tableStyle);
  // The old font and brush may go only because SqlShowResult has destroyed the former table by
  // now; a control still drawing with them would lose them.
  if (doc->font) DeleteObject(doc->font);
  if (doc->brush) DeleteObject(doc->brush);
  doc->font = CreateFontIndirect(&doc->tableStyle.font);
  doc->brush = CreateBrushIndirect(&doc->tableStyle.brush);
  // Titles have to be final before the control is created, since both the width and the title of
  // each column are taken from column->name.
  MakeTitles(doc, doc->columns);

  // 0x40 in the third style byte: rows are counted only when asked for (the end of the
  // table), so that a large result shows its first screen at once and streams. The row
  // cap: the control takes it as the rows it holds at most.
  DocTableHead head = {SQL_ROWLIMIT, static_cast<WORD>(doc->view == SQL_VIEW_FORM ? TCB_VIEW_FORM : TCB_VIEW_TABLE),
                       {0x1E, 0xD1, 0x58, 0x00}, doc->font};
  HWND table = DocCreateTableControl(
      window, sqlModule.kernelInstance, blockHandle, static_cast<WORD>(count), head,
      [doc](WORD i, TableCreateColumn& entry, const DocTableMeasure& measure) {
        const TblColumn* column = TBLCOLARRAYDREF(doc->columns, i);
        int dataWidth = TBLCALCCOLUMNDATAWIDTH(doc->serverType, column);
        entry.pixelWidth = measure.ColumnWidth(dataWidth, column->type, column->name);
        entry.dataWidth = static_cast<WORD>(dataWidth);
        entry.flags =
            DocIsNumberType(column->type) ? TCB_COLFLAGS_ORDINARY | TCB_COLFLAG_NUMERIC : TCB_COLFLAGS_ORDINARY;
        entry.ordinary = 0;
        entry.isLong = column->type == DBTYPE_LONGVARCHAR ? 1 : 0;
        entry.title = column->name;
      });
  if (!table) return nullptr;
  doc->longCells = TBLLONGINIT(table);
  if (!doc->longCells) {
    // A table without its long-cell helper is not kept, so the caller gets either a complete table
    // or null.
    DestroyWindow(table);
    return nullptr;
  }
  TBLLONGMODE(doc->longCells, TRUE);
  TBLLONGCLIENT(doc->longCells, static_cast<LPARAM>(doc->objectClient));
  const FARPROC* procs = sqlModule.procs;
  DocSetTableProcs(table, {{TBLPROC_YIELD, procs[SQLPROC_YIELD]},
                           {TBLPROC_FETCHROW, procs[SQLPROC_FETCHROW]},
                           {TBLPROC_COUNTROWS, procs[SQLPROC_COUNTROWS]},
                           {TBLPROC_ISYIELDING, procs[SQLPROC_ISYIELDING]}});
  // Rows are assumed until SQLFETCHROWPROC fails on row 0 or the statement itself fails.
  doc->resultHasRows = 1;
  return table;
}

BOOL SqlExecuteResult(HWND window, BOOL reset) {
  SqlDocument* doc = SqlDocumentOf(window);
  HWND table = SqlTableOf(window);
  if (!doc || !table) return FALSE;
  SqlStatus(window, IDS_SQL_READINGROWS);
  // Scroll mode left on by an earlier execution is switched off and on again for the new one. The
  // flag follows each successful call, so a failure between the two leaves it telling the truth.
  if (doc->resultFlags & SQL_RESULT_SCROLLMODE) {
    if (!DBSSETSCROLLOFF(table, doc->resultCursor, "")) return FALSE;
    doc->resultFlags &= ~SQL_RESULT_SCROLLMODE;
  }
  if (!DBSSETSCROLLON(table, doc->resultCursor)) return FALSE;
  doc->resultFlags |= SQL_RESULT_SCROLLMODE;
  // A result that cannot be read says why: the table alone would stand empty as if the
  // SELECT had found no rows.
  doc->resultFlags &= ~SQL_RESULT_EXECUTED;
  // Shared ending for a failed prepare or execute. Error boxes are enabled again before the error
  // is shown, because they are switched off for both calls.
  auto empty = [&]() {
    doc->resultHasRows = 0;
    DBSERRORTOGGLE(1);
    SendMessage(table, TBLM_SETLASTROW, 0, MAKELPARAM(0, 0xFFFF));
    SqlShowDatabaseError(window, doc, doc->resultCursor, nullptr);
  };
  // Off during prepare and execute, so that a failure is shown by the ending above and not by a
  // box from each call as well.
  DBSERRORTOGGLE(0);
  const char* text = static_cast<const char*>(GlobalLock(doc->resultSelect));
  BOOL prepared = DBTLSELECTPREPARE(window, doc->resultCursor, doc->columns, text, "", 0);
  GlobalUnlock(doc->resultSelect);
  if (!prepared) {
    empty();
    return FALSE;
  }
  SqlStatus(window, IDS_SQL_EXECUTING);
  if (!DBSEXECUTE(table, doc->resultCursor)) {
    empty();
    return FALSE;
  }
  SqlStatus(window, IDS_SQL_READY);
  DBSERRORTOGGLE(1);
  doc->resultFlags &= ~SQL_RESULT_EXECUTED;
  if (reset) SendMessage(table, TBLM_CLEARROWS, 0, 0);
  // The executed flag is off during these messages, so a callback they trigger is refused and does
  // not read rows for a table that is only half reset.
  for (UINT message : {TBLM_RESETFETCH, TBLM_FETCHTOROW, TBLM_RESETPOSITION, TBLM_SETCURROW, TBLM_MOVETOROW,
                       TBLM_RECOUNT, TBLM_REDRAW})
    SendMessage(table, message, 0, 0);
  // Must precede StartFetch: a tick gets its rows through SQLFETCHROWPROC, and a refusal there
  // would end the background fetch at its first row.
  doc->resultFlags |= SQL_RESULT_EXECUTED;
  StartFetch(table, doc);
  return TRUE;
}

// Replaces the table with one for the current SELECT: takes the old one down, connects if needed,
// describes the columns, creates the control and executes. Whatever fails, the window is laid out
// again and the pointer restored.
void SqlShowResult(HWND window, SqlDocument* doc) {
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (HWND old = SqlTableOf(window)) {
    SqlStopFetch(window, doc);
    DestroyWindow(old);
  }
  // Cleared at once, so that SqlTableOf does not return the destroyed window while the new one is
  // being made.
  SetWindowWord(window, SQL_WW_TABLE, 0);
  if (doc->longCells) TBLLONGFINISH(doc->longCells);
  doc->longCells = nullptr;
  doc->lastFetchedRow = -1;
  HWND table = nullptr;
  // The result has a cursor of its own, opened on first use and kept for later results.
  bool connected = doc->resultCursor != 0;
  if (!connected) {
    DBCURSOR c = 0;
    connected = DBCNCONNECT(window, &c, doc->database, doc->user, doc->password);
    if (connected) doc->resultCursor = c;
  }
  // The former columns are set aside and given up only after the new table is in place. The
  // document points to no array meanwhile, so a failed describe leaves null and not stale columns.
  HTBLCOLARRAY former = doc->columns;
  doc->columns = nullptr;
  if (connected && doc->resultSelect) {
    const char* text = static_cast<const char*>(GlobalLock(doc->resultSelect));
    doc->columns = DBTLSELECTDESCRIBE(window, doc->statementCursor, text, 1);
    GlobalUnlock(doc->resultSelect);
    if (!doc->columns)
      doc->resultHasRows = 0;
    else
      table = SqlCreateResultTable(window);
  }
  // Stored before SqlExecuteResult, which finds the table through this word. A null table stores
  // 0.
  SetWindowWord(window, SQL_WW_TABLE, HandleToWord(table));
  if (former) DBTLDUMPCOLUMNARRAY(former);
  if (table) {
    if (!doc->embedded) SqlUpdateCaption(window);
    // The answer is not needed: after a failure the error has its own message and the empty table
    // is still laid out.
    SqlExecuteResult(window, FALSE);
    Relayout(window, doc, table);
  } else {
    RECT rc;
    GetClientRect(window, &rc);
    SqlLayout(window, rc.right, rc.bottom);
    InvalidateRect(window, nullptr, TRUE);
  }
  SetCursor(cursor);
}

namespace {

// A copy that failed keeps the cache the clipboard may still render from.
void KeepCopy(HWND window, SqlDocument* doc, HGLOBAL cache) {
  if (!cache) SqlMessage(window, IDS_SQL_CANNOTTRANSFER, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
  doc->renderCache = DocKeepRenderCache(doc->renderCache, cache);
}

}  // namespace

// TRUE means that the command belongs to the table, even if there was nothing to act on; FALSE
// leaves other ids to the caller.
BOOL SqlTableCommand(HWND window, SqlDocument* doc, WORD id, LPARAM lParam) {
  HWND table = SqlTableOf(window);
  bool longActive = doc->longCells && TBLCANEDITLONG(doc->longCells);
  switch (id) {
    case IDM_SQL_PRINT:
      if (table) {
        char title[200];
        GetWindowText(window, title, sizeof title);
        PRNTPRINTTABLE(table, title);
      }
      return TRUE;
    case IDM_SQL_COPY:
      // The active long cell comes first, then the table unless the editor has the focus. The
      // editor is also the fallback when the table has nothing to copy.
      if (longActive) {
        TBLPROCESSLONGEDITCMD(doc->longCells, id, lParam);
      } else if (table && GetFocus() != SqlEditorOf(window) && TBLCANDOCOPY(table)) {
        KeepCopy(window, doc, TBLDOCOPY(table, doc->columns, nullptr));
      } else if (HWND editor = SqlEditorOf(window)) {
        SendMessage(editor, WM_COPY, 0, 0);
      }
      return TRUE;
    case IDM_SQL_COPYALL:
      if (table) KeepCopy(window, doc, TBLDOCOPYALL(table, doc->columns, nullptr));
      return TRUE;
    case IDM_SQL_SELECTALL:
      if (table) TBLDOSELECTALL(table);
      return TRUE;
    case IDM_SQL_COPYTO:
      if (longActive)
        TBLPROCESSLONGEDITCMD(doc->longCells, id, lParam);
      else if (table)
        CopyTo(window, doc, table);
      return TRUE;
    case IDM_SQL_FIND:
      // A cancelled dialog starts no search. The find-next command repeats with the criteria kept
      // in doc->search, without asking.
      if (table && TBLDODLGSEARCH(table, doc->search)) TBLSEARCHEXECUTE(table, doc->search, doc->longCells);
      return TRUE;
    case IDM_SQL_FINDNEXT:
      if (table) TBLSEARCHEXECUTE(table, doc->search, doc->longCells);
      return TRUE;
    case IDM_SQL_OBJECT:
      if (longActive) TBLPROCESSLONGEDITCMD(doc->longCells, id, lParam);
      return TRUE;
    case IDM_SQL_TABLEVIEW:
      SetView(window, doc, table, SQL_VIEW_TABLE);
      return TRUE;
    case IDM_SQL_FORMVIEW:
      SetView(window, doc, table, SQL_VIEW_FORM);
      return TRUE;
    case IDM_SQL_COPYHEADERS:
      if (table) TBLDOCOPYHEADERS(table, doc->columns);
      return TRUE;
  }
  return FALSE;
}

void SqlTableNotify(HWND window, SqlDocument* doc, WORD id, WORD code, HWND table) {
  if (doc->longCells) TBLLONGTABLENOTIFY(doc->longCells, id, MAKELPARAM(HandleToWord(table), code));
  if (doc->search) TBLSEARCHTABLENOTIFY(doc->search, id, code, table);
  if (code == TBLN_WIDTHCHANGED) {
    doc->modified = 1;
  } else if (code == TBLN_COLUMNMOVED) {
    // Moving a column changes the order of the data that DDE clients receive, so they are told; a
    // new width alone only marks the document as changed.
    doc->modified = 1;
    SqlDataChanged(window, doc);
  }
}

LRESULT SqlServeTransfer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SqlDocument* doc = SqlDocumentOf(window);
  HWND table = SqlTableOf(window);
  if (!doc || !table) return 0;
  // Opening a source builds the block and answers with its handle as a word. The later messages of
  // the transfer bring that word back in wParam.
  if (message == DFFM_OPENSOURCE) {
    HGLOBAL block = ZTTBUILDTABLE(reinterpret_cast<HWND>(wParam), table, doc->columns, nullptr, 10, 0, 0);
    if (block)
      if (auto* z = static_cast<ZttBlock*>(GlobalLock(block))) {
        z->flags |= 0x01;
        GlobalUnlock(block);
      }
    return static_cast<LRESULT>(HandleToWord(block));
  }
  HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(wParam));
  // Locking serves only as a test that the word is a usable handle; the table gets the word
  // itself, so the lock is released at once.
  if (!GlobalLock(block)) return 0;
  GlobalUnlock(block);
  // The table writes the block's status: 0 with the answer 0 is the end of the rows, which
  // a reader must not take for a failure.
  return TBLDOZTTMESSAGE(table, doc->longCells, message, wParam, HIWORD(lParam), LOWORD(lParam)) ? 1 : 0;
}

// Searches the text of the SELECT for the table after each FROM. Both the given name and every
// name found are split into creator and table and folded by the server's case rule before they are
// compared.
BOOL SqlUsesTable(HWND window, SqlDocument* doc, LPCSTR name) {
  if (!name || !SqlTableOf(window) || !doc->resultSelect) return FALSE;
  std::string select = static_cast<const char*>(GlobalLock(doc->resultSelect));
  GlobalUnlock(doc->resultSelect);
  ToolsUpperCase(select.data());
  char creator[65] = "", tableName[129] = "";
  STRGEXTRACTUSERTABLE(name, creator, tableName);
  // A name without a creator means the document's own user, here and for the names in the SELECT:
  // for the user SCOTT, EMP and SCOTT.EMP are the same table.
  if (!creator[0]) lstrcpyn(creator, doc->user, sizeof creator);
  int caseRule = SRVCAPQUERYSERVERINT(doc->serverType, 5);
  auto fold = [&](char* text) {
    if (caseRule == 0) ToolsUpperCase(text);
    if (caseRule == 1) ToolsLowerCase(text);
  };
  fold(creator);
  fold(tableName);
  const char* delimiters = " \t\r()*+-/|,;\"";
  const char* from = ToolsStrFind(select.c_str(), " FROM ");
  while (from) {
    const char* p = from + 6;
    bool endedByWord = false;
    char token[260];
    // Each call returns how far it advanced, and 0 ends the loop at the end of the text.
    while (int next = ToolsNextToken(p, delimiters, delimiters, token, sizeof token)) {
      p += next;
      // These words end a list of tables, but a subselect may follow. In "SELECT * FROM A WHERE X
      // IN (SELECT Y FROM B)" the loop reads A, stops at WHERE, and the search below goes on to B.
      if (!lstrcmp(token, "WHERE") || !lstrcmp(token, "ORDER") || !lstrcmp(token, "GROUP") || !lstrcmp(token, "HAVING")) {
        endedByWord = true;
        break;
      }
      char tokenCreator[65] = "", tokenTable[129] = "";
      STRGEXTRACTUSERTABLE(token, tokenCreator, tokenTable);
      if (!tokenCreator[0]) lstrcpyn(tokenCreator, doc->user, sizeof tokenCreator);
      fold(tokenCreator);
      fold(tokenTable);
      if (!lstrcmp(tokenCreator, creator) && !lstrcmp(tokenTable, tableName)) return TRUE;
    }
    // Without such a word the tokens ran to the end of the statement, so every later name has been
    // compared already.
    if (!endedByWord) return FALSE;
    from = ToolsStrFind(p, " FROM ");
  }
  return FALSE;
}

HGLOBAL SqlMetafile(HWND window) {
  HWND table = SqlTableOf(window);
  // A hidden table yields no picture, the same as no table at all.
  return table && IsWindowVisible(table) ? TBLMETAFILE(table) : nullptr;
}

void SqlSetTableStyle(HWND window, SqlDocument* doc, const TableStyle* style) {
  DocApplyTableStyle(SqlTableOf(window), doc->tableStyle, *style, doc->brush, doc->font);
  // From now on SqlCreateResultTable keeps this style for new tables and no longer loads the
  // defaults.
  doc->tableStyleSet = 1;
}

BOOL SqlHasDefaultDateColumn(SqlDocument* doc) {
  if (!doc->columns) return FALSE;
  int count = TBLCOLARRAYSIZE(doc->columns);
  for (int i = 0; i < count; ++i) {
    const TblColumn* column = TBLCOLARRAYDREF(doc->columns, i);
    if (!column || (column->type != DBTYPE_DATE && column->type != DBTYPE_DATETIME)) continue;
    // The display picture follows the NUL of the name in the same array, as in RenameColumn. An
    // empty one means that the date has no format of its own.
    if (!column->name[std::strlen(column->name) + 1]) return TRUE;
  }
  return FALSE;
}
