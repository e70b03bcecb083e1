// The catalog window's browse table: the catalog statement behind each browse command
// (in the kernel's CATALOG language or over SYSADM.SYSVIEWS), its default sort, the
// read-only result table and its callbacks. Rows stay in the driver's result set; the
// table holds the texts of the rows it fetched.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/document_table.h"
#include "common/document_window.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"

namespace {

// Turns a browse command into a filled, read-only table. CatRebuild takes down the old table, has
// the statement written, describes its columns, creates the new child and calls CatFill, which
// prepares and executes the statement on the browse cursor. From then on the table pulls its rows
// through the callbacks at the end, which position that same cursor. All of them share one
// CatalogBrowseRecord, reached through a window word of the table; its CATBR_EXECUTED flag decides
// whether there is a result to read. The statement, the columns and the sort block must be in the
// record before CatFill runs.
constexpr int kStatementSize = 512;

// Error handler that DATAFETCHROW installs around its positioning call: TRUE for the past-end
// code, FALSE for every other.
BOOL PASTENDPROC(HWND window, DBCURSOR cursor, int code) { return code == DBERR_PASTEND; }

std::string Text(UINT id) {
  char buffer[kStatementSize];
  return CatLoadString(id, buffer, sizeof buffer);
}

}  // namespace

// Both conditions must hold, and lstrcmp compares case, so a user name that differs only in case
// is refused.
BOOL CatCanBrowseViews(const CatalogInstanceInfo* info) {
  return info->serverTypeOne && lstrcmp(info->user, catModule.sysadm) == 0;
}

// Writes the statement and browseTable into the record and the table name into info. Every check
// comes before the first of these writes, so a FALSE leaves the earlier values in place.
BOOL CatBuildStatement(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b, LPCSTR table, WORD command) {
  bool system = info->showSystemTables != 0;
  std::string text;
  const char* creator = catModule.syssql;
  const char* name = "SYSTABLES";
  switch (command) {
    case IDM_CAT_TABLES:
      text = Text(system ? IDS_CAT_TABLES_SYS : IDS_CAT_TABLES);
      break;
    case IDM_CAT_VIEWS: {
      creator = catModule.sysadm;
      name = "SYSVIEWS";
      if (system) {
        text = Text(IDS_CAT_VIEWS_SYS);
        break;
      }
      char list[kStatementSize] = "";
      text = Text(IDS_CAT_VIEWS);
      // The list may use only what the base text leaves: 100 characters of text leave 411, so both
      // and the terminator fit in 512 bytes. The condition added below can still go past that,
      // which the length check after the switch catches.
      DBTLLISTSYSTEMTABLES(info->connection, list, static_cast<int>(kStatementSize - text.size() - 1));
      text += list;
      const char* systemCreator = SRVCAPQUERYSERVERSTR(info->serverType, 7);
      if (systemCreator && *systemCreator && !info->serverTypeOne) {
        char notCreator[kStatementSize];
        CatLoadString(IDS_CAT_NOTCREATOR, notCreator, sizeof notCreator);
        STRGMERGETEXT(window, notCreator, systemCreator, sizeof notCreator);
        text += notCreator;
      }
      break;
    }
    case IDM_CAT_INDEXES:
      text = Text(system ? IDS_CAT_INDEXES_SYS : IDS_CAT_INDEXES);
      name = "SYSINDEXES";
      break;
    case IDM_CAT_ALLCOLUMNS:
      text = Text(system ? IDS_CAT_COLUMNS_SYS : IDS_CAT_COLUMNS);
      name = "SYSCOLUMNS";
      break;
    case IDM_CAT_TABLECOLUMNS: {
      char t[kStatementSize], owner[81] = "", bare[81] = "";
      STRGEXTRACTUSERTABLE(table ? table : "", owner, bare);
      // Both names are merged into the SQL text, so each must be a valid identifier; only the
      // owner may be empty.
      if (!STRGISVALIDSQLIDENTIFIER(bare) || (owner[0] && !STRGISVALIDSQLIDENTIFIER(owner))) return FALSE;
      CatLoadString(IDS_CAT_TABLECOLUMNS, t, sizeof t);
      // The owner is merged first and the table name second, so the order of these calls must
      // match the text. A plain EMP is looked up under the connected user, APP.EMP under APP.
      STRGMERGETEXT(window, t, owner[0] ? owner : info->user, sizeof t);
      STRGMERGETEXT(window, t, bare, sizeof t);
      text = t;
      name = "SYSCOLUMNS";
      break;
    }
    default:
      return FALSE;
  }
  // The terminator needs a byte too: 511 characters fit, 512 do not.
  if (text.size() >= kStatementSize) return FALSE;
  if (!b->statement) b->statement = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kStatementSize);
  if (!b->statement) return FALSE;
  std::memcpy(GlobalLock(b->statement), text.c_str(), text.size() + 1);
  GlobalUnlock(b->statement);
  wsprintf(b->browseTable, "%s.%s", creator, name);
  // Kept only for the columns of one table, emptied for the other commands. CatRebuild passes this
  // very field as `table`, so it must not be changed before the text is built.
  lstrcpyn(info->tableName, command == IDM_CAT_TABLECOLUMNS && table ? table : "", sizeof info->tableName);
  return TRUE;
}

// The block is a flat list of pairs, a column and then its direction: the views command appends
// four strings. Each append may hand back another handle, so the result replaces the old one, and
// a null stops the appends that follow.
BOOL CatBuildDefaultSort(CatalogBrowseRecord* b, WORD command) {
  if (b->sortBlock) GlobalFree(b->sortBlock);
  b->sortBlock = QryStrBlockCreate();
  auto add = [b](UINT column) {
    if (b->sortBlock) b->sortBlock = QryStrBlockAppend(b->sortBlock, Text(column).c_str());
    if (b->sortBlock) b->sortBlock = QryStrBlockAppend(b->sortBlock, catModule.asc);
  };
  switch (command) {
    case IDM_CAT_TABLES: add(IDS_CAT_SORT_TBNAME); break;
    case IDM_CAT_VIEWS: add(IDS_CAT_SORT_NAME); add(IDS_CAT_SORT_SEQNO); break;
    case IDM_CAT_INDEXES: add(IDS_CAT_SORT_IXNAME); break;
    default: add(IDS_CAT_SORT_TBNAME); add(IDS_CAT_SORT_COLNO); break;
  }
  return b->sortBlock != nullptr;
}

HWND CatCreateTableChild(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b) {
  WORD count = static_cast<WORD>(TBLCOLARRAYSIZE(b->columns));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(count + 1)));
  if (!block) return nullptr;
  DLLGETDEFAULTTABLESETTINGS(window, &b->tableStyle);
  // The record owns the font and the brush and outlives its tables. CatRebuild has destroyed the
  // previous table by now, so nothing still paints with them.
  if (b->font) DeleteObject(b->font);
  if (b->backBrush) DeleteObject(b->backBrush);
  b->font = CreateFontIndirect(&b->tableStyle.font);
  b->backBrush = CreateBrushIndirect(&b->tableStyle.brush);
  DocTableHead head = {50, static_cast<WORD>(b->formView ? TCB_VIEW_FORM : TCB_VIEW_TABLE), {0x1E, 0xD1, 0x18, 0x00},
                       b->font};
  HWND table = DocCreateTableControl(
      window, catModule.kernelInstance, block, count, head,
      [info, b](WORD i, TableCreateColumn& e, const DocTableMeasure& measure) {
        TblColumn* c = TBLCOLARRAYLOCK(b->columns, i);
        e.dataWidth = static_cast<WORD>(TBLCALCCOLUMNDATAWIDTH(info->serverType, c));
        e.flags = DocIsNumberType(c->type) ? 0x0283 : 0x0203;
        e.ordinary = 0;
        e.isLong = c->type == DBTYPE_LONGVARCHAR ? 1 : 0;
        e.title = c->name;
        // The catalog's own widths: a column of 250 characters or more gets 30 average ones.
        int average = measure.average, titleWidth = measure.TextWidth(c->name) + 10;
        // With an average of 8 pixels, 10 characters give 80, 100 are capped at 184 (23 average
        // ones) and 300 give 240. Below 250 characters a wide title overrides the cap: one of 200
        // pixels gives 210.
        int width =
            e.dataWidth < 250 ? std::max(std::min(e.dataWidth * average, 23 * average), titleWidth) : 30 * average;
        e.pixelWidth = static_cast<WORD>(width);
        TBLCOLARRAYUNLOCK(b->columns);
      });
  if (!table) return nullptr;
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  // The long cells are made for this one table and CatRebuild drops them with it; the search state
  // is kept from table to table.
  if (!b->longCells) b->longCells = TBLLONGINIT(table);
  if (!b->search) b->search = TBLSEARCHINIT();
  if (!b->longCells || !b->search) {
    DestroyWindow(table);
    return nullptr;
  }
  // Set before the callbacks are installed, since they find the record through this word and give
  // up without it.
  SetWindowWord(table, CAT_TW_RECORD, HandleToWord(LocalHandle(b)));
  const FARPROC* procs = catModule.procs;
  DocSetTableProcs(table, {{TBLPROC_YIELD, procs[CATPROC_YIELD]},
                           {TBLPROC_FETCHROW, procs[CATPROC_FETCHROW]},
                           {TBLPROC_COUNTROWS, procs[CATPROC_COUNTROWS]},
                           {TBLPROC_CTLCOLOR, procs[CATPROC_CTLCOLOR]},
                           {TBLPROC_ISYIELDING, procs[CATPROC_ISYIELDING]}});
  for (int i = 0;; ++i) {
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
    if (!column) break;
    SendMessage(column, TBLM_SETCOLUMNSTATE, b->columnsReadOnly, TBLCOL_READONLY);
  }
  return table;
}

// Runs the record's statement and makes the table start again from row 0. `refilling` is for a
// table that already shows rows; a new one has none to clear.
BOOL CatFill(HWND table, BOOL refilling) {
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  if (!b) return FALSE;
  HWND window = b->window;
  HCURSOR old = SetCursor(catModule.waitCursor);
  CatStatus(window, IDS_CAT_READING);
  BOOL ok = TRUE;
  // A refill leaves scroll mode before entering it again for the new result. The flag is set only
  // when the switch succeeded, so it tells CatRebuild whether there is a mode to leave; a failure
  // to enter it does not stop the fill.
  if (b->flags & CATBR_SCROLLMODE) {
    ok = DBSSETSCROLLOFF(window, b->browseCursor, nullptr);
    b->flags &= ~CATBR_SCROLLMODE;
  }
  if (ok && DBSSETSCROLLON(window, b->browseCursor)) b->flags |= CATBR_SCROLLMODE;
  if (ok) {
    HGLOBAL order = DBTLBUILDORDERBYLIST(window, 0, b->sortBlock);
    const char* text = static_cast<const char*>(GlobalLock(b->statement));
    // A failed prepare skips the execute. Without a sort list the order text is empty. The order
    // block is freed below, while the statement is only unlocked, as the record keeps it.
    ok = DBTLSELECTPREPARE(window, b->browseCursor, b->columns, text, order ? static_cast<LPCSTR>(GlobalLock(order)) : "",
                           0) &&
         DBSEXECUTE(window, b->browseCursor);
    GlobalUnlock(b->statement);
    if (order) {
      GlobalUnlock(order);
      GlobalFree(order);
    }
  }
  if (ok) {
    // Executed before the table hears of the new result: a recount asks for the rows at
    // once, and an answer given as if nothing had run would leave the table without rows.
    b->flags |= CATBR_EXECUTED;
    if (refilling) SendMessage(table, TBLM_CLEARROWS, 0, 0);
    b->lastFetchedRow = 0;
    SendMessage(table, TBLM_RESETFETCH, 0, 0);
    SendMessage(table, TBLM_RESETPOSITION, 0, 0);
    SendMessage(table, TBLM_RECOUNT, 0, 0);
    SendMessage(table, TBLM_SETCURROW, 0, 0);
    SendMessage(table, TBLM_MOVETOROW, 0, 0);
    SendMessage(table, TBLM_REDRAW, 0, 0);
    b->anyRows = static_cast<WORD>(DBTLANYROWSINRESULTSET(window, b->browseCursor));
  }
  CatStatus(window, IDS_CAT_READY);
  SetCursor(old);
  return ok;
}

// Builds the table anew from info's command and table name. By the time it can return FALSE for a
// failed step the old table is gone; if only the fill failed, the new table stays in the window.
BOOL CatRebuild(HWND window) {
  CatalogInstanceInfo* info = CatInfoOf(window);
  CatalogBrowseRecord* b = CatBrowseOf(window);
  if (!info || !b) return FALSE;
  HCURSOR old = SetCursor(catModule.waitCursor);
  if (HWND table = CatTableOf(window)) {
    // The record is detached first, so that a callback arriving during the destruction finds none
    // and does nothing.
    SetWindowWord(table, CAT_TW_RECORD, 0);
    DestroyWindow(table);
    SetWindowWord(window, CAT_WW_TABLE, 0);
  }
  if (b->flags & CATBR_SCROLLMODE) DBSSETSCROLLOFF(window, b->browseCursor, nullptr);
  // This also clears CATBR_EXECUTED, so the new table counts no rows until CatFill has executed.
  b->flags = 0;
  if (b->longCells) TBLLONGFINISH(b->longCells);
  b->longCells = nullptr;
  // The browse cursor is connected once and kept for later rebuilds. The describe below uses
  // info's own connection instead.
  if (!b->browseCursor && !DBCNCONNECT(window, &b->browseCursor, info->database, info->user, info->password)) {
    SetCursor(old);
    return FALSE;
  }
  bool ok = CatBuildStatement(window, info, b, info->tableName, info->command);
  HTBLCOLARRAY columns = nullptr;
  if (ok) {
    columns = DBTLSELECTDESCRIBE(window, info->connection, static_cast<LPCSTR>(GlobalLock(b->statement)), 1);
    GlobalUnlock(b->statement);
  }
  if (columns) {
    // The old columns are released only once the new description exists; when the describe fails,
    // the record keeps them.
    if (b->columns) DBTLDUMPCOLUMNARRAY(b->columns);
    b->columns = columns;
  }
  HWND table = columns ? CatCreateTableChild(window, info, b) : nullptr;
  if (table) {
    SetWindowWord(window, CAT_WW_TABLE, HandleToWord(table));
    CatSetTitle(window);
    ok = CatFill(table, FALSE) != FALSE;
    // Restored before the client area is measured, since a minimized window would not give the
    // size the table needs.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    RECT rc;
    GetClientRect(window, &rc);
    MoveWindow(table, 0, 0, rc.right, rc.bottom, TRUE);
    SetFocus(table);
  } else {
    ok = false;
  }
  CatStatus(window, IDS_CAT_READY);
  SetCursor(old);
  return ok;
}

extern "C" {

// Positions the cursor on `row` and fetches it. FALSE before the first execute, past the end or on
// an error; `status` may be null.
BOOL DATAFETCHROW(HWND table, LONG row, LPINT status) {
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  if (!b || !(b->flags & CATBR_EXECUTED)) return FALSE;
  DBSSETERRORHANDLER(b->window, &PASTENDPROC);
  BOOL ok = DBSSETSCROLLPOS(table, b->browseCursor, row);
  // The handler covers the positioning alone and is removed on success and failure alike, so the
  // fetch runs without it.
  DBSSETERRORHANDLER(b->window, nullptr);
  int s = 0;
  if (ok) ok = DBSSCROLLFETCH(table, b->browseCursor, &s);
  if (status) *status = s;
  if (!ok && (s == DBERR_LOCKED || s == DBERR_LOCKTIMEOUT || s == DBERR_DEADLOCK))
    CatMessage(b->window, IDS_CAT_ROWLOCKED, IDS_CAT_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
  // A failed fetch is recorded as -100, which is no row number. Rows outside 0 to CAT_LASTROW
  // leave the field as it was, so the cast to SHORT is made only within that range.
  if (row >= 0 && row <= CAT_LASTROW) b->lastFetchedRow = ok ? static_cast<SHORT>(row) : -100;
  return ok;
}

// Brings the cursor to the row first, because the texts are then taken from the cursor's current
// row.
BOOL FETCHROWPROC(WORD unused, HWND table, LONG row) {
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  if (!b || !DATAFETCHROW(table, row, nullptr)) return FALSE;
  return TBLSETFETCHEDROWTEXT(table, b->columns, b->browseCursor);
}

LONG COUNTROWSPROC(HWND table) {
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  if (!b || !(b->flags & CATBR_EXECUTED)) return 0;  // nothing runs before the first fill
  HCURSOR old = SetCursor(catModule.waitCursor);
  LONG count = 0;
  if (!DBSNUMBEROFROWS(table, b->browseCursor, &count)) count = 0;
  // Past the cap the user is told and the table gets only the first CAT_ROWCAP rows. The return
  // below keeps 16 bits, so the cap must fit in them: 70,000 would come out as 4,464.
  if (count > CAT_ROWCAP) {
    CatMessage(b->window, IDS_CAT_TOOMANYROWS, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
    count = CAT_ROWCAP;
  }
  SetCursor(old);
  return LOWORD(count);
}

// The brush stays the record's own, so the caller must not delete it.
HBRUSH CATALOGCTLCOLORPROC(HWND table, HDC dc) {
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  if (!b) return nullptr;
  SetTextColor(dc, b->tableStyle.textColor);
  SetBkColor(dc, b->tableStyle.backColor);
  return b->backBrush;
}

BOOL YIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  // One set of hooks serves every catalog table. They capture nothing, so the window, table and
  // record arrive as arguments, the record as a void pointer that is cast back.
  static const DocYieldClass kYieldClass = {
      .askToClose = [](HWND window, HWND table, void* b) {
        return DocAskToKeepConnection(
            window, [&] { CatSaveWindowSettings(window, table, static_cast<CatalogBrowseRecord*>(b)); });
      },
      .cannotTransfer =
          [](HWND window) { CatMessage(window, IDS_CAT_CANNOTTRANSFER, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND); },
      .undo = true,
      .transfer = nullptr,
  };
  CatalogBrowseRecord* b = CatBrowseOfTable(table);
  *result = 0;
  // Without a record the result stays 0 and FALSE reports the message as not handled here.
  if (!b) return FALSE;
  return DocYieldMessage(kYieldClass, b->window, table, b, b->renderCache, message, wParam, lParam, result);
}

}  // extern "C"
