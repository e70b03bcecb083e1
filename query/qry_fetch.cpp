// The result table's callbacks of a query window: fetching and counting rows, cell
// colours, the current row in the status bar and the owner hook; the background fetch
// on the table's timer; long (LONG VARCHAR) values read into kernel memory; the marks
// that tell a copy which columns to take.
//
// Rows stay where they land: the table holds the texts of the rows it fetched, the
// driver's result set holds the rows it read; nothing here copies a result.
//
// Background fetch (the table's timer 0, 750 ms, while timerRunning):
//   each tick  reads the next rows (at most 5) from the row count on, up to the last row
//              the table holds (32752) and the fetch limit;
//   end        a row the table cannot fetch: QRYM_STOPFETCH is posted, the timer dies;
//   limit      the last row or the limit is reached: KDM_CURSOREVENT 8 is posted, which
//              stops the fetch and releases the read locks (QUERYCOMMIT);
//   suspended  while row status is off (KDM_SETROWSTATUS 0) a tick does nothing.
// Counting the rows (QUERYCOUNTROWSPROC) stops it first: the count reads every row.
// A tick holds its document for its rows (FetchingTick): the fetch-row slot runs once a
// row and takes the record from the tick instead of finding it through the windows. A
// tick's record is forgotten when the record is freed (a window closed from a message
// box inside the tick), and the tick then ends without touching it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/fetch_tick.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/exprlib/exprlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/win/exports.h"
#include "query/column_titles.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"

std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

constexpr int kRowsPerTick = 5;
constexpr UINT kTickMs = 750;

bool IsLockError(int code) { return code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK; }

// The long columns of a table (ids from 1).
std::vector<WORD> LongColumns(HWND table) {
  std::vector<WORD> ids;
  WORD count = static_cast<WORD>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (WORD id = 1; id <= count; ++id)
    if (SendMessage(table, TBLM_GETCOLUMNKIND, id, 0) == 1) ids.push_back(id);
  return ids;
}

// The long value the table holds for a row and column, or null.
LongCell* HeldLongValue(HWND table, WORD id, LONG row) {
  return reinterpret_cast<LongCell*>(SendMessage(table, TBLM_GETROWLONGVALUE, id, row));
}

void FreeRowLongs(HWND table, LONG row, const std::vector<WORD>& ids) {
  for (WORD id : ids)
    if (LongCell* cell = HeldLongValue(table, id, row); cell && cell->data) {
      JMEMFREE(cell->data);
      cell->data = nullptr;
      cell->length = 0;
    }
}

// Runs of blanks count as one.
std::string Squeezed(const char* text, size_t limit) {
  std::string out;
  for (const char* p = text; *p && out.size() < limit; ++p) {
    if (*p == ' ' && !out.empty() && out.back() == ' ') continue;
    out += *p;
  }
  return out;
}

using TickScope = FetchTickScope<QueryDocument>;
TickScope* g_ticks = nullptr;

QueryDocument* DocumentOfFetchingTable(HWND table) {
  if (QueryDocument* held = TickScope::DocumentOf(g_ticks, table)) return held;
  return QryDocumentOfTable(table);
}

}  // namespace

void QryForgetFetchingDocument(QueryDocument* doc) {
  TickScope::Forget(g_ticks, doc);
}

extern "C" {

BOOL ERRORPROC(HWND window, DBCURSOR cursor, int code) {
  return code == DBERR_PASTEND || code == DBERR_ROWCHANGED;
}

}  // extern "C"

namespace {

// QryFetchRow for a document already found: the fetch-row slot runs once a row.
BOOL FetchDocumentRow(QueryDocument* doc, HWND table, LONG row, LPINT status) {
  LONG limit = QryFetchLimit();
  if (limit != -1 && row >= limit) {
    doc->endReached = 1;
    return FALSE;
  }
  HWND window = doc->window;
  DBSSETERRORHANDLER(window, &ERRORPROC);
  BOOL positioned = DBSSETSCROLLPOS(table, doc->selectCursor, row);
  DBSSETERRORHANDLER(window, nullptr);
  BOOL fetched = FALSE;
  if (positioned) {
    int s = 0;
    fetched = DBSSCROLLFETCH(table, doc->selectCursor, &s);
    if (status) *status = s;
    if (!fetched && IsLockError(s))
      QryMessage(window, IDS_QRY_PARTLYLOCKED, IDS_QRY_CAPTION, MB_ICONEXCLAMATION, nullptr);
  }
  if (row <= QRY_LASTROW) {
    doc->lastFetchedRow = static_cast<WORD>(row);
    doc->endReached = !fetched;
  } else if (doc->rowStatus) {
    SendMessage(window, QRYM_STOPFETCH, 0, 0);
    doc->rowStatus = 0;
  }
  if (doc->lastFetchedRow > doc->rowCount) doc->rowCount = doc->lastFetchedRow;
  return fetched;
}

}  // namespace

extern "C" {

BOOL QryFetchRow(HWND table, LONG row, LPINT status) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc) return FALSE;
  return FetchDocumentRow(doc, table, row, status);
}

BOOL QUERYFETCHROWPROC(WORD unused, HWND table, LONG row) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  // A statement that did not run has no rows to fetch.
  if (!doc || doc->locksReleased || !(doc->stateBits & QRY_STATE_EXECUTED)) return FALSE;
  int status = 0;
  if (FetchDocumentRow(doc, table, row, &status)) {
    BOOL result = TBLSETFETCHEDROWTEXT(table, doc->resultColumns, doc->selectCursor);
    if (qryModule.prefs.backgroundFetch && doc->longColumnShown && SRVCAPQUERYSERVERBOOL(doc->serverType, 47))
      QryFetchRowLongCells(table, row);
    return result;
  }
  if (row == 0) doc->rowsAttached = 0;
  QUERYCOMMIT(doc);
  return FALSE;
}

LONG QUERYCOUNTROWSPROC(HWND table) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc) return 0;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (qryModule.prefs.backgroundFetch) SendMessage(doc->window, QRYM_STOPFETCH, 0, 0);
  LONG count = 0;
  if (!DBSNUMBEROFROWS(table, doc->selectCursor, &count)) count = 0;
  LONG limit = QryFetchLimit();
  if (limit != -1 && count > limit) count = limit;
  // The table holds no more than its limit; an export tells how many rows the result
  // holds besides.
  SendMessage(table, TBLM_SETRESULTROWS, 0, count);
  if (count > QRY_ROWLIMIT) {
    char format[200], text[240];
    QryLoadString(IDS_QRY_TOOMANYROWS, format, sizeof format);
    wsprintf(text, format, static_cast<unsigned long>(count));
    QryMessage(doc->window, 0, IDS_QRY_ERRORCAPTION, MB_ICONHAND, text);
    count = QRY_ROWLIMIT;
  }
  doc->rowCount = count;
  SetCursor(cursor);
  return count;
}

HBRUSH QUERYCTLCOLORPROC(HWND table, HDC dc) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc) return nullptr;
  if (doc->formView) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return doc->formBrush;
  }
  SetTextColor(dc, doc->tableStyle.textColor);
  SetBkColor(dc, doc->tableStyle.backColor);
  return doc->backBrush;
}

BOOL QUERYVALIDATEPROC(HWND table, WORD low, WORD high, LONG row) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc || doc->fetchRunning || !doc->rowStatus) return 1;
  if (LOWORD(row) & 0x8000) {
    QryRowDisplay(doc->window, 2, -1, -1);
    return 1;
  }
  LONG total = std::max<LONG>(doc->lastFetchedRow, doc->rowCount);
  if (total > 0) QryRowDisplay(doc->window, 3, row + 1, total);
  return 1;
}

void CALLBACK QUERYTIMERPROC(HWND table, UINT message, UINT id, DWORD time) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc || !doc->rowStatus) return;
  HWND window = doc->window;
  KillTimer(table, 0);
  doc->timerRunning = 0;
  appkrn::db::FetchPass pass;  // the tick's rows are checked for others' changes once
  TickScope tick(g_ticks, table, doc);
  LONG limit = QryFetchLimit();
  int fetched = 0;
  bool stopped = false, atLimit = false, modeReported = false;
  for (int n = 0; n < kRowsPerTick; ++n) {
    LONG next = doc->rowCount;
    // Row 32752 is the last the table holds: the cap is 32753 rows.
    if (next > QRY_LASTROW || (limit != -1 && next >= limit)) {
      atLimit = true;
      break;
    }
    BOOL ok = SendMessage(table, TBLM_FETCHTOROW, 0, next) != 0;
    if (tick.DocumentFreed()) return;
    if (!ok || !IsWindow(table)) {
      doc->fetchRunning = 0;
      PostMessage(window, QRYM_STOPFETCH, 0, 0);
      stopped = true;
      break;
    }
    // The row display's mode is reported with the first row the window is active for:
    // the fetches after it run with fetchRunning set, so nothing between them reports
    // another mode.
    if (doc->active) QryRowDisplay(window, modeReported ? 0 : 1, next, next);
    modeReported = doc->active;
    ++fetched;
    doc->fetchRunning = 1;
    ++doc->rowCount;
  }
  if (!stopped && (atLimit || doc->rowCount > QRY_LASTROW || (limit != -1 && doc->rowCount >= limit)))
    PostMessage(window, KDM_CURSOREVENT, KDM_CURSOREVENT_STOPFETCH, 0);
  if (fetched == 0 || !IsWindow(table)) {
    if (doc->timerProc) FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
    return;
  }
  if (doc->timerProc && SetTimer(table, 0, kTickMs, doc->timerProc)) doc->timerRunning = 1;
}

BOOL QUERYYIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  static const DocYieldClass kYieldClass = {
      .askToClose = [](HWND window, HWND, void* doc) { return QryAskToSave(window, static_cast<QueryDocument*>(doc)); },
      .cannotTransfer =
          [](HWND window) { QryMessage(window, IDS_QRY_CANNOTTRANSFER, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr); },
      .undo = false,
      // Also while the query yields: its window serves the transfer.
      .transfer = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return SendMessage(window, message, wParam, lParam);
      },
  };
  QueryDocument* doc = DocumentOfFetchingTable(table);
  if (!doc) return FALSE;
  if (DocYieldMessage(kYieldClass, doc->window, table, doc, doc->renderCache, message, wParam, lParam, result))
    return TRUE;
  switch (message) {
    case TBLM_LONGREAD: {
      LONG size = 0;
      *result = QryReadLongCell(table, reinterpret_cast<void*>(lParam), &size, static_cast<BOOL>(wParam), FALSE);
      return TRUE;
    }
    case TBLM_LONGSIZE: {
      auto* cell = reinterpret_cast<TblLongRequest*>(lParam);
      LONG size = 0;
      *result = cell ? QryLongCellSize(table, cell->row, cell->column, &size) : 0;
      if (cell) {
        cell->size = *result ? size : 0;
        cell->status = *result ? 0 : 1;
      }
      return TRUE;
    }
    case TBLM_LONGSTORE:
      *result = 0;
      return TRUE;
  }
  return FALSE;
}

LONG QryReadLongCell(HWND table, void* record, LONG* size, BOOL errorBoxes, BOOL whole) {
  auto* cell = static_cast<TblLongRequest*>(record);
  QueryDocument* doc = DocumentOfFetchingTable(table);
  *size = 0;
  if (!cell || !doc) return 0;
  cell->status = 1;
  WORD id = static_cast<WORD>(cell->column + 1);
  if (cell->row <= QRY_LASTROW) {
    LongCell held = {};
    CellAccess access = {static_cast<SHORT>(cell->row), id, &held, sizeof held};
    if (SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access)) && held.data) {
      *size = static_cast<LONG>(JMEMSIZE(held.data));
      cell->value = held.data;
      cell->size = held.length;
      cell->status = 0;
      return *size;
    }
  }
  int status = 0;
  if (!whole && !QryFetchRow(table, cell->row, &status)) return 0;
  LONG length = 0;
  if (!DBSGETLONGSIZE(table, doc->selectCursor, id, &length)) return 0;
  // A value the table keeps as the cell's is read whole: a cut one would be copied and
  // served as if it were all of it.
  bool kept = cell->row <= QRY_LASTROW;
  if (!whole && !kept && cell->size > 0 && length > cell->size) length = cell->size;
  void* block = JMEMALLOC(static_cast<DWORD>(length) + 1);
  if (!block) return 0;
  QryErrorBoxes(errorBoxes);
  BOOL read = appkrn::table::ReadLongInto(table, doc->selectCursor, id, static_cast<BYTE*>(block), length);
  QryErrorBoxes(TRUE);
  if (!read) {
    JMEMFREE(block);
    return 0;
  }
  if (kept) {
    SendMessage(table, TBLM_SETCURROW, 0, cell->row);
    LongCell value = {0, length, 0, block};
    TblLongCellArg arg = {&value, sizeof value};
    SendMessage(table, TBLM_SETLONGCELL, id, reinterpret_cast<LPARAM>(&arg));
    SendMessage(table, TBLM_SETROWFLAGS, ROW_LONGDATA, MAKELONG(static_cast<WORD>(cell->row), 1));
  }
  cell->value = block;
  cell->size = length;
  cell->status = 0;
  *size = length;
  return length;
}

BOOL QryLongCellSize(HWND table, LONG row, int column, LONG* size) {
  QueryDocument* doc = DocumentOfFetchingTable(table);
  int status = 0;
  if (!doc || !QryFetchRow(table, row, &status)) return FALSE;
  BOOL ok = DBSGETLONGSIZE(table, doc->selectCursor, column + 1, size);
  DBSENDLONG(table, doc->selectCursor);
  return ok;
}

void QryFetchRowLongCells(HWND table, LONG row) {
  for (WORD id : LongColumns(table)) {
    TblLongRequest cell = {static_cast<BYTE>(id - 1), 0, row, nullptr, 0, 0};
    LONG size = 0;
    QryReadLongCell(table, &cell, &size, FALSE, TRUE);
  }
}

void QryFreeRowLongData(HWND table, LONG row) { FreeRowLongs(table, row, LongColumns(table)); }

void QryFreeAllLongData(HWND table) {
  std::vector<WORD> ids = LongColumns(table);
  if (ids.empty()) return;
  RowFlagSearch search = {static_cast<SHORT>(TBL_APPENDROW), ROW_LONGDATA, 0};
  while (SendMessage(table, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search))) {
    FreeRowLongs(table, search.row, ids);
    SendMessage(table, TBLM_SETROWFLAGS, ROW_LONGDATA, MAKELONG(static_cast<WORD>(search.row), 0));
  }
}

int QryCompareExprText(LPCSTR a, LPCSTR b) {
  return Squeezed(a ? a : "", 97) == Squeezed(b ? b : "", 97) ? 0 : 1;
}

void QryMarkCopyColumns(QueryDocument* doc, BOOL set) {
  HTBLCOLARRAY columns = doc->resultColumns;
  HGLOBAL selected = doc->selectedColumns;
  if (!columns || !selected) return;
  HEXPRCTX context = doc->exprContext;
  // Pair i of the titles list titles result column i. The list also pairs the sort and
  // grouping columns the result added, so a plain column is chosen when its pair is one
  // a chosen column finds (its heading may have been retitled since the table was built).
  std::vector<int> chosenPairs;
  if (doc->columnTitles) {
    QryDocumentFields fields(doc);
    for (const std::string& entry : QryStrBlockStrings(selected))
      chosenPairs.push_back(QryColumnTitlePair(doc->window, fields.fields(), doc->columnTitles, entry.c_str(), nullptr));
  }
  for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    bool marked = true;
    if (c->formulaText) {
      std::string text;
      if (const char* t = static_cast<const char*>(GlobalLock(c->formulaText))) {
        text = t;
        GlobalUnlock(c->formulaText);
      }
      // The formula's SQL text is "(" + its expression + ")".
      if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
      for (WORD k = 0, count = context ? XEVGETEXPRESSIONCOUNT(context) : 0; k < count && marked; ++k) {
        HEXPR e = XEVHEXPFROMORDINAL(context, k);
        if (!e) continue;
        char extended[512], name[80];
        XEVGETEXTENDEDTEXT(context, e, 1, sizeof extended, extended);
        if (QryCompareExprText(extended, text.c_str()) != 0) continue;
        XEVGETEXPRESSIONNAME(context, e, sizeof name - 3, name);
        std::strcat(name, "()");
        if (QryStrBlockContains(selected, name)) marked = false;
      }
    } else if (std::find(chosenPairs.begin(), chosenPairs.end(), i) != chosenPairs.end()) {
      marked = false;
    }
    if (!marked) continue;
    if (TblColumn* w = TBLCOLARRAYLOCK(columns, i)) {
      if (set)
        w->flags |= TCF_MARK;
      else
        w->flags &= ~TCF_MARK;
      TBLCOLARRAYUNLOCK(columns);
    }
  }
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(QUERYYIELDPROC)
  ORVEK_EXPORT(QUERYFETCHROWPROC)
  ORVEK_EXPORT(QUERYCOUNTROWSPROC)
  ORVEK_EXPORT(QUERYCTLCOLORPROC)
  ORVEK_EXPORT(QUERYVALIDATEPROC)
  ORVEK_EXPORT(QUERYTIMERPROC)
  ORVEK_EXPORT(ERRORPROC)
  ORVEK_EXPORT(QUERYCOMMIT))
