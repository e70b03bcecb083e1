// The result table's callbacks of a table window: fetching and counting rows, the row
// header, cell colours, the owner hook (closing, clipboard rendering, cell undo, the
// record's end) and the background fetch on the control's timer.
//
// Background fetch (timer 0 of the control, 750 ms, while timerRunning): each tick
// fetches the next rows up to the last row the control holds and the fetch limit; a row
// that cannot be fetched, or the limit, stops it (TDOCM_STOPFETCH).
#include <algorithm>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

constexpr int kRowsPerTick = 5;

BOOL PASTENDPROC(HWND window, DBCURSOR cursor, int code) { return code == DBERR_PASTEND; }

}  // namespace

extern "C" {

BOOL DATAFETCHROW(HWND table, LONG row, LPINT status) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || !(r->state & TSTATE_SELECTED)) return FALSE;  // nothing runs before the first select
  if (tdocModule.prefs.fetchLimit != -1 && row >= tdocModule.prefs.fetchLimit) {
    r->fetchEnded = 1;
    return FALSE;
  }
  DBSSETERRORHANDLER(r->window, &PASTENDPROC);
  BOOL ok = DBSSETSCROLLPOS(table, r->fetchCursor, row);
  DBSSETERRORHANDLER(r->window, nullptr);
  int s = 0;
  if (ok) ok = DBSSCROLLFETCH(table, r->fetchCursor, &s);
  if (status) *status = s;
  if (row <= TDOC_LASTROW) {
    r->lastFetchedRow = static_cast<WORD>(row);
    r->fetchEnded = !ok;
    if (ok && static_cast<DWORD>(row + 1) > r->rowsKnown) r->rowsKnown = static_cast<DWORD>(row + 1);
  }
  return ok;
}

BOOL FETCHROWPROC(WORD unused, HWND table, LONG row) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return FALSE;
  int status = 0;
  if (!DATAFETCHROW(table, row, &status)) return FALSE;
  return TBLSETFETCHEDROWTEXT(table, r->columns, r->fetchCursor);
}

LONG COUNTROWSPROC(HWND table) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || !(r->state & TSTATE_SELECTED)) return 0;
  HCURSOR old = SetCursor(tdocModule.waitCursor);
  SendMessage(r->window, TDOCM_STOPFETCH, 0, 0);
  LONG count = 0;
  if (!DBSNUMBEROFROWS(table, r->fetchCursor, &count)) count = 0;
  if (tdocModule.prefs.fetchLimit != -1) count = std::min(count, tdocModule.prefs.fetchLimit);
  count = std::min<LONG>(count, TDOC_ROWLIMIT);
  r->rowsKnown = static_cast<DWORD>(count);
  SetCursor(old);
  return count;
}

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
  HBITMAP bitmap = nullptr;
  if (rowFlags & ROW_DELETED)
    bitmap = tdocModule.rowBitmaps[1];
  else if (rowFlags & ROW_INSERTED)
    bitmap = tdocModule.rowBitmaps[0];
  else if (rowFlags & ROW_UPDATED)
    bitmap = tdocModule.rowBitmaps[2];
  if (!bitmap || !tdocModule.memoryDC || !rect) return FALSE;
  BITMAP bm = {};
  GetObject(bitmap, sizeof bm, &bm);
  HGDIOBJ old = SelectObject(tdocModule.memoryDC, bitmap);
  int x = rect->left + std::max(0, (static_cast<int>(rect->right - rect->left) - bm.bmWidth) / 2);
  int y = rect->top + std::max(0, (static_cast<int>(rect->bottom - rect->top) - bm.bmHeight) / 2);
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, tdocModule.memoryDC, 0, 0, SRCCOPY);
  SelectObject(tdocModule.memoryDC, old);
  return TRUE;
}

// Inserting rows comes with applying edits; the control is told no row was added.
BOOL INSERTROWPROC(HWND table) { return FALSE; }

BOOL VALIDATEDATAPROC(HWND table, WORD low, WORD high, LONG row) { return TRUE; }

void CALLBACK DATATIMERPROC(HWND table, UINT message, UINT id, DWORD time) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r || !r->backgroundFetch) return;
  for (int n = 0; n < kRowsPerTick; ++n) {
    LONG next = static_cast<LONG>(r->rowsKnown);
    bool atLimit = next > TDOC_LASTROW ||
                   (tdocModule.prefs.fetchLimit != -1 && next >= tdocModule.prefs.fetchLimit);
    if (atLimit || !SendMessage(table, TBLM_FETCHTOROW, 0, next)) {
      PostMessage(r->window, TDOCM_STOPFETCH, 0, 0);
      SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, static_cast<WORD>(r->rowsKnown ? r->rowsKnown - 1 : 0xFFFF)));
      return;
    }
  }
}

BOOL YIELDPROC(LRESULT* result, HWND table, UINT message, WPARAM wParam, LPARAM lParam) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return FALSE;
  *result = 0;
  switch (message) {
    case WM_QUERYENDSESSION: {
      if (TdocPendingEdits(table) &&
          TdocMessage(r->window, IDS_TDOC_DISCARDEDITS, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        *result = 0;
        return TRUE;
      }
      int keep = DBCNSAVEDDECONNECTION(r->window);
      if (keep == IDYES) {
        TdocSaveWindowSettings(r->window, table, r);
        *result = 1;
      } else {
        *result = keep != IDNO;
      }
      return TRUE;
    }
    case WM_RENDERFORMAT:
      if (!r->renderCache) return FALSE;
      if (!TBLDORENDERFORMAT(table, r->renderCache, static_cast<UINT>(wParam)))
        TdocMessage(r->window, IDS_TDOC_CANNOTTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      return TRUE;
    case WM_RENDERALLFORMATS:
      if (!r->renderCache) return FALSE;
      if (!TBLDORENDERALLFORMATS(table, r->renderCache))
        TdocMessage(r->window, IDS_TDOC_CANNOTTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      CBSFREERENDERCACHE(HandleToWord(r->renderCache));
      r->renderCache = nullptr;
      return TRUE;
    case WM_DESTROYCLIPBOARD:
      if (!r->renderCache) return FALSE;
      CBSFREERENDERCACHE(HandleToWord(r->renderCache));
      r->renderCache = nullptr;
      return TRUE;
    case TBLM_UNDO:
    case TBLM_CANUNDO:
      return TBLDOUNDOMESSAGE(table, message, wParam, lParam, result);
    case WM_DESTROY:
      // The record goes with its control.
      if (r->timerRunning) KillTimer(table, 0);
      if (r->timerProc) FreeProcInstance(win::AsFarProc(r->timerProc));
      r->timerProc = nullptr;
      r->timerRunning = 0;
      SetWindowWord(table, TDOC_TW_RECORD, 0);
      TdocFreeRecord(GetParent(table), r);
      return FALSE;
    default:
      return FALSE;
  }
}

// The table's DDE and OLE server is not part of this build: nothing is offered.
BOOL TdocCanRenderFormat(WORD unused, UINT format) { return FALSE; }
HGLOBAL TdocRenderFormat(HWND server, UINT format) { return nullptr; }

}  // extern "C"
