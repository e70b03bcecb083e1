// The table window's procedure: the kernel's KDM_ messages, the commands of "DataMenu",
// the table control's notifications, running the select, browse and edit mode under
// the database's edit token, the caption, the menu state and the close.
//
// Commands a window cannot carry out now are grayed in KDM_INITMENU; the object
// commands of the Edit menu belong to the long-cell pane and are grayed without it.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/document_table.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// DATADOCWNDPROC receives the window's messages, finds the record through the table control's
// window word and passes the work to Command, Notify, InitMenu or Close; what it does not handle
// goes to the shared DocWindowProc. TdocRunSelect executes the statement, resets the row counters,
// starts the background timer and ends in TdocSetMode, which settles browse or edit mode and has
// TdocApplyColumnStates lock the columns. A failed select during a refresh destroys the control
// and with it the record, so a window can live on without either and the handlers test for null.
// Pending edits are rows with one of these flags and without ROW_APPLIED.
constexpr WORD kPendingFlags = ROW_UPDATED | ROW_INSERTED | ROW_DELETED;

void ChooseUniqueColumns(HWND window, HWND table, TableWindowRecord* r);

// Installed while the select executes: TRUE marks a lock as dealt with by the message shown here,
// and FALSE leaves other codes to the usual error handling.
BOOL LOCKERRORPROC(HWND window, DBCURSOR cursor, int code) {
  if (code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK) {
    TdocMessage(window, IDS_TDOC_LOCKED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  return FALSE;
}

// Sent rather than posted, so the timer is gone when the call returns. The zero wParam keeps it
// from counting as a stop by the user.
void StopFetch(HWND window) { SendMessage(window, TDOCM_STOPFETCH, 0, 0); }

// A null cache means the copy or cut failed, and the user is told. DocKeepRenderCache receives the
// old and the new handle, and the record keeps what it returns.
void StoreRenderCache(HWND window, TableWindowRecord* r, HGLOBAL cache) {
  if (!cache) TdocMessage(window, IDS_TDOC_CANNOTTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
  r->renderCache = DocKeepRenderCache(r->renderCache, cache);
}

// Marks or unmarks the row range named in a global text block. A null handle or a text without a
// valid range changes nothing.
void SelectRows(HWND table, TableWindowRecord* r, HGLOBAL item, bool select) {
  if (!item) return;  // the value pair dialog comes with the table document's dialogs
  const char* text = static_cast<const char*>(GlobalLock(item));
  LONG first = 0, last = -1;
  bool ok = appkrn::DdeRowRange(text, &first, &last);
  GlobalUnlock(item);
  if (!ok) return;
  for (LONG row = first; row <= last && row <= TDOC_LASTROW; ++row) {
    // Selecting may reach past the rows fetched so far, so the missing ones are requested one by
    // one, and the first that does not come ends the loop. Deselecting fetches nothing.
    if (select && !r->fetchEnded && row > r->lastFetchedRow && !SendMessage(table, TBLM_FETCHTOROW, 0, row)) break;
    // ROW_ERROR is the row flag that carries the selection here: a high word of 1 sets it and 0
    // clears it.
    SendMessage(table, TBLM_SETROWFLAGS, ROW_ERROR, MAKELONG(static_cast<WORD>(row), select ? 1 : 0));
  }
}

void Activate(HWND window, TableWindowRecord* r, WPARAM active, LPARAM lParam) {
  r->windowActive = active ? 1 : 0;
  DocSwitchMenu(tdocModule.instance, "DataMenu", tdocModule.typeIndex, 5, active != 0, lParam, [r](HMENU menu) {
    // An embedded object has no store of its own to save to, so its Save item gets the text of
    // IDS_TDOC_UPDATE.
    if (!r->embedded) return;
    char text[80];
    DocRenameMenuItem(menu, IDM_TDOC_SAVE, TdocLoadString(IDS_TDOC_UPDATE, text, sizeof text));
  });
  if (active) {
    // A refresh put off by KDM_REFRESH with wParam 0 is made up for here. The flag is cleared
    // before the command is sent, so another activation during the refresh does not start it
    // again.
    if (r->refreshPending) {
      r->refreshPending = 0;
      SendMessage(window, WM_COMMAND, IDM_TDOC_REFRESH, 0);
    }
    STATHANDLECONTROLS(window, STAT_SHOW, STATIND_ROWS | STATIND_ROWCOUNT | STATIND_POSITION, 0, 0);
    STATHANDLECONTROLS(window, STAT_ROWMODE, STATIND_ROWS, 0, 2);
    STATHANDLECONTROLS(window, STAT_VALUES, STATIND_POSITION, static_cast<LONG>(r->rowsKnown), 0);
  } else {
    STATHANDLECONTROLS(window, STAT_HIDE, STATIND_ALL & ~STATIND_OUTOFDATE, 0, 0);
  }
}

// Takes the window down in a fixed order: DDE servers are asked, undo data is released, the frame
// is told, then the control, the window word and the window itself go. A server that holds the
// close makes it return 0 with the window still open.
LRESULT Close(HWND window, TableWindowRecord* r, LPARAM lParam) {
  HWND table = TdocTableOf(window);
  // The names and the number are copied now because the record is freed together with the control,
  // yet the renumbering at the end needs them.
  char database[65] = "", user[65] = "", name[80] = "";
  WORD number = 0;
  DWORD embeddedObject = r && r->embedded ? r->oleObject : 0;
  if (r) {
    lstrcpyn(database, r->database, sizeof database);
    lstrcpyn(user, r->user, sizeof user);
    lstrcpyn(name, r->table, sizeof name);
    number = r->instanceNumber;
    // Kept in the record so that a close held up by a DDE server can be resumed with the same
    // parameter when DDSN_CLOSEDOCUMENT arrives.
    r->closeParameter = static_cast<DWORD>(lParam);
    for (HWND server : r->ddeServers)
      if (DocDdeHoldsClose(server)) return 0;
  }
  if (table) {
    UNDOCLEARUNDO(table);
    if (r && r->undoBlock) {
      GlobalFree(r->undoBlock);
      r->undoBlock = nullptr;
    }
  }
  DocNotifyFrameClosing(window, lParam);
  STATHANDLECONTROLS(window, STAT_HIDE, STATIND_ALL & ~STATIND_OUTOFDATE, 0, 0);
  ShowWindow(window, SW_HIDE);
  if (table && IsWindow(table)) {
    // The timer must be off before the control it belongs to is closed.
    if (r) StopFetch(window);
    SendMessage(table, WM_CLOSE, 0, 0);  // its YIELDPROC frees the record
  }
  // The record is gone by now and r serves just as a test for null. Clearing the word makes
  // TdocTableOf return null for messages that arrive while the window closes.
  SetWindowWord(window, TDOC_WW_TABLE, 0);
  // The container keeps the object's data; it learns that its window is gone.
  if (embeddedObject) JOLEDELETINGOBJECT(embeddedObject);
  DefMDIChildProc(window, WM_CLOSE, 0, 0);
  // The remaining windows of the same table move up: closing number 2 starts the renumbering at 3.
  if (r) TdocRenumberWindows(database, user, name, static_cast<WORD>(number + 1));
  return 0;
}

// Sets the menu from the present state each time it opens. The clipboard commands depend on where
// the user is working: in the long-cell pane, in a cell's edit window, or in the table as a whole.
void InitMenu(HWND window, TableWindowRecord* r, HMENU menu) {
  HWND table = TdocTableOf(window);
  auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  auto check = [menu](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  bool pending = table && TdocPendingEdits(table);
  bool rows = table && r->hasRows;
  bool edit = !r->browseMode;
  enable(IDM_TDOC_EDIT, !r->sharedBrowse && !r->browseOnly);
  HWND focus = GetFocus();
  if (r->longCells && TBLCANEDITLONG(r->longCells)) {
    TBLSETLONGMENUSTATE(table, r->longCells, menu);
  } else if (focus && DGTLISEDITWINDOW(focus)) {
    DWORD sel = static_cast<DWORD>(SendMessage(focus, EM_GETSEL, 0, 0));
    // EM_GETSEL packs the start and end of the selection into two words: 4 and 9 mean five
    // selected characters, 4 and 4 a bare caret with nothing to copy.
    bool selection = LOWORD(sel) != HIWORD(sel);
    enable(IDM_TDOC_COPY, selection);
    enable(IDM_TDOC_CUT, selection && edit);
    enable(IDM_TDOC_CLEAR, selection && edit);
    enable(IDM_TDOC_PASTE, IsClipboardFormatAvailable(CF_TEXT) && edit);
  } else {
    bool copy = table && TBLCANDOCOPY(table);
    enable(IDM_TDOC_COPY, copy);
    enable(IDM_TDOC_PASTE, table && (r->privileges & TPRIV_INSERT) && TBLCANDOPASTE(table) && edit);
    // Outside a cell edit, cut and clear need the delete privilege and paste the insert privilege,
    // unlike the text edit above, which asks only for edit mode.
    enable(IDM_TDOC_CUT, (r->privileges & TPRIV_DELETE) && edit && copy);
    enable(IDM_TDOC_CLEAR, (r->privileges & TPRIV_DELETE) && edit && copy);
  }
  // The object commands are grayed first; if there is a long-cell pane, it sets their state at the
  // end of this function.
  for (UINT id : {IDM_TDOC_OBJECT, IDM_TDOC_INSERTOBJECT, IDM_TDOC_OBJECTLINKS}) enable(id, false);
  bool longEditor = r->longCells && TBLCANEDITLONG(r->longCells);
  bool filters = DFFCOUNTFILTERS(DFF_ALL) > 0;
  enable(IDM_TDOC_COPYTOFILE, !longEditor && filters && rows);
  enable(IDM_TDOC_INSERTFROMFILE, !longEditor && filters && (r->privileges & TPRIV_INSERT) && edit);
  enable(IDM_TDOC_REPLACE, (r->privileges & TPRIV_UPDATE) && rows && edit);
  enable(IDM_TDOC_SAVE, pending && !r->embedded);
  enable(IDM_TDOC_APPLY, pending);
  // Offered only when the database names no key. Pending edits or a browse-only window block it,
  // except when keyDroppedByUser is set.
  enable(IDM_TDOC_UNIQUECOLUMNS, r->noDatabaseKey && ((!r->browseOnly && !pending) || r->keyDroppedByUser));
  enable(IDM_TDOC_COPYALL, rows);
  enable(IDM_TDOC_SELECTALL, rows);
  enable(IDM_TDOC_FIND, rows);
  enable(IDM_TDOC_INSERTROW, (r->privileges & TPRIV_INSERT) && edit);
  enable(IDM_TDOC_FINDNEXT, r->search && TBLSEARCHCANREPEAT(r->search));
  enable(IDM_TDOC_SWITCHPANE, table && SendMessage(table, TBLM_GETROWCOUNT, 0, 0) > 0);
  // Changing to browse mode and the two settings dialogs are held back while edits wait to be
  // applied.
  enable(IDM_TDOC_BROWSE, !pending);
  check(IDM_TDOC_BROWSE, r->browseMode);
  check(IDM_TDOC_EDIT, !r->browseMode);
  check(IDM_TDOC_TABLEVIEW, !r->formView);
  check(IDM_TDOC_FORMVIEW, r->formView);
  enable(IDM_TDOC_COLUMNSETTINGS, !pending);
  enable(IDM_TDOC_DISPLAYSETTINGS, !pending);
  enable(IDM_TDOC_DISCARD, pending);
  if (r->longCells) {
    // A maximized MDI child puts its system menu at position 0 of the menu bar, which moves the
    // Edit menu from position 1 to 2.
    HMENU popup = GetSubMenu(menu, IsZoomed(window) ? 2 : 1);
    if (popup) TBLSETOBJECTMENUSTATE(r->longCells, popup);
  }
}

// Ends the cell edit, asks about pending edits and runs the select again. It returns true only
// when the new rows are in place.
bool DiscardAndRefresh(HWND window, HWND table, TableWindowRecord* r) {
  // The text in the cell is about to be thrown away, so a bad value must not hold the user in the
  // cell.
  tdocModule.suppressValidation = TRUE;
  TblCellPosition pos = {};
  SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&pos));
  BOOL ended = SendMessage(table, TBLM_ENDEDIT, 0, 0) != 0;
  tdocModule.suppressValidation = FALSE;
  if (!ended) return false;
  if (TdocPendingEdits(table) &&
      TdocMessage(window, IDS_TDOC_DISCARDEDITS, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    // When the user keeps the edits, the focus returns to the cell noted before the edit was
    // ended.
    TblFocusCell focus = {pos.row, pos.columnWindow, -1, -1};
    SendMessage(table, TBLM_SETFOCUSCELL, 0, reinterpret_cast<LPARAM>(&focus));
    return false;
  }
  if (!TdocRunSelect(table, TRUE)) {
    TdocMessage(window, IDS_TDOC_REFRESHFAILED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    // Destroying the control also frees the record through YIELDPROC, so r must not be used after
    // this. The window stays open, and Command then accepts only the close command.
    DestroyWindow(table);
    SetWindowWord(window, TDOC_WW_TABLE, 0);
    return false;
  }
  TdocStatus(window, IDS_TDOC_READY);
  return true;
}

// Returns TRUE when the command was handled; FALSE lets DATADOCWNDPROC pass it on to the shared
// procedure.
BOOL Command(HWND window, TableWindowRecord* r, WORD id, LPARAM lParam) {
  HWND table = TdocTableOf(window);
  // Without a control there is no record to ask, so the close goes by plain WM_CLOSE instead of
  // the query and KDM_CLOSE.
  if (!table) return id == IDM_TDOC_CLOSE ? (SendMessage(window, WM_CLOSE, 0, 0), TRUE) : FALSE;
  // While the long-cell pane can edit, it receives the clipboard commands in place of the table.
  bool longEditor = r->longCells && TBLCANEDITLONG(r->longCells);
  switch (id) {
    case IDM_TDOC_CLOSE:
      // A zero answer to the query, such as after Cancel, keeps the window open.
      if (SendMessage(window, KDM_QUERYCLOSE, 0, 0)) SendMessage(window, KDM_CLOSE, 0, 0);
      return TRUE;
    case IDM_TDOC_PRINT: {
      StopFetch(window);
      char caption[129];
      GetWindowText(window, caption, sizeof caption);
      PRNTPRINTTABLE(table, caption);
      return TRUE;
    }
    case IDM_TDOC_PRINTSETUP:
      DocPrinterSetup(window, tdocModule.helpPath);
      return TRUE;
    case IDM_TDOC_COPY:
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        StoreRenderCache(window, r, TBLDOCOPY(table, r->columns, r->sortBlock));
      return TRUE;
    case IDM_TDOC_CUT:
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        StoreRenderCache(window, r, TBLDOCUT(table, r->columns, r->sortBlock));
      return TRUE;
    case IDM_TDOC_PASTE:
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else if (!TBLDOPASTE(table, r->columns))
        TdocMessage(window, IDS_TDOC_CANNOTTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      return TRUE;
    case IDM_TDOC_CLEAR:
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        TBLDOCLEAR(table);
      return TRUE;
    case IDM_TDOC_COPYALL:
      StopFetch(window);
      StoreRenderCache(window, r, TBLDOCOPYALL(table, r->columns, r->sortBlock));
      return TRUE;
    case IDM_TDOC_SELECTALL:
      StopFetch(window);
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        TBLDOSELECTALL(table);
      return TRUE;
    case IDM_TDOC_FIND:
      if (TBLDODLGSEARCH(table, r->search)) TBLSEARCHEXECUTE(table, r->search, r->longCells);
      return TRUE;
    case IDM_TDOC_FINDNEXT:
      TBLSEARCHEXECUTE(table, r->search, r->longCells);
      return TRUE;
    case IDM_TDOC_COLUMNSETTINGS:
      if (TBLDODLGCOLUMNSETTINGS(table, r->columns, r->serverType)) {
        r->settingsChanged = 1;
        TBLLONGUPDATESCROLLSTYLE(r->longCells);
        TdocNotifyDdeServers(r);
      }
      return TRUE;
    case IDM_TDOC_TABLEVIEW:
    case IDM_TDOC_FORMVIEW: {
      WORD form = id == IDM_TDOC_FORMVIEW;
      // Choosing the view already shown neither redraws the table nor marks the settings as
      // changed.
      if (form != r->formView) {
        r->formView = form;
        r->settingsChanged = 1;
        SendMessage(table, TBLM_SETVIEW, form ? TBLVIEW_FORM : TBLVIEW_TABLE, 0);
      }
      return TRUE;
    }
    case IDM_TDOC_DISPLAYSETTINGS:
      if (TBLDODLGTABLESETTINGS(window, table)) r->settingsChanged = 1;
      return TRUE;
    case IDM_TDOC_BROWSE:
    case IDM_TDOC_EDIT:
      TdocSetMode(table, id == IDM_TDOC_BROWSE, FALSE);
      return TRUE;
    case IDM_TDOC_SWITCHPANE:
      SendMessage(table, TBLM_SWITCHPANE, 0, 0);
      return TRUE;
    case IDM_TDOC_INSERTROW:
      // Mode and privilege are tested again because INSERTROWPROC posts this command directly,
      // without the menu's graying in between.
      if (!r->browseMode && (r->privileges & TPRIV_INSERT)) TdocInsertRow(table, r);
      return TRUE;
    case IDM_TDOC_APPLY:
      TdocApplyEdits(table, TRUE);
      return TRUE;
    case IDM_TDOC_REPLACE:
      TBLDODLGREPLACE(table);
      return TRUE;
    case IDM_TDOC_COPYTOFILE:
      if (longEditor)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        TdocCopyToFile(window, table, r);
      return TRUE;
    case IDM_TDOC_INSERTFROMFILE:
      if (longEditor && !r->browseMode)
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
      else
        TdocInsertFromFile(window, table, r);
      return TRUE;
    case IDM_TDOC_SORT:
      if (TdocAskSortOrder(window, r)) {
        r->settingsChanged = 1;
        DiscardAndRefresh(window, table, r);
      }
      return TRUE;
    case IDM_TDOC_UNIQUECOLUMNS:
      ChooseUniqueColumns(window, table, r);
      return TRUE;
    case IDM_TDOC_PREFERENCES:
      TdocAskPreferences(window);
      return TRUE;
    case IDM_TDOC_DISCARD:
    case IDM_TDOC_REFRESH:
      DiscardAndRefresh(window, table, r);
      return TRUE;
    case IDM_TDOC_SELECTROWS:
    case IDM_TDOC_DESELECTROWS:
      // The handle travels in the high word, since a low word other than 0 would make WM_COMMAND a
      // control's notification. Without a handle, as when KDM_DOVERB posts the command, SelectRows
      // does nothing.
      SelectRows(table, r, WordToHandle<HGLOBAL>(HIWORD(lParam)), id == IDM_TDOC_SELECTROWS);
      return TRUE;
    case IDM_TDOC_COPYHEADERS:
      TBLDOCOPYHEADERS(table, r->columns);
      return TRUE;
    default:
      // The object verbs take up seven consecutive ids, and they mean something only to the
      // long-cell pane.
      if (id >= IDM_TDOC_OBJECT && id <= IDM_TDOC_OBJECT + 6 && longEditor) {
        TBLPROCESSLONGEDITCMD(r->longCells, id, lParam);
        return TRUE;
      }
      return FALSE;
  }
}

// The long-cell pane and the search are told of each notification first, before the window acts on
// it.
void Notify(HWND window, TableWindowRecord* r, HWND table, WORD id, WORD code) {
  if (r->longCells) TBLLONGTABLENOTIFY(r->longCells, id, MAKELONG(HandleToWord(table), code));
  if (r->search) TBLSEARCHTABLENOTIFY(r->search, id, code, table);
  switch (code) {
    case TBLN_BEGINEDIT:
      // The undo block is prepared in two steps, when the edit begins and again when the cell has
      // been edited, and the handle returned by the first step is handed to the second.
      r->undoBlock = TBLUNDOCELLPREPARE(code, r->undoBlock);
      // Starting to edit in a window that is not active brings that window to the front.
      if (reinterpret_cast<HWND>(SendMessage(GetParent(window), WM_MDIGETACTIVE, 0, 0)) != window)
        SendMessage(GetParent(window), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
      break;
    case TBLN_CELLEDITED:
      r->undoBlock = TBLUNDOCELLPREPARE(code, r->undoBlock);
      break;
    case TBLN_FREELONGS:
      TdocFreeLongValues(table, r);
      break;
    case TBLN_ROWCHANGED: {
      // The cast to SHORT brings back the negative numbers of new rows.
      SHORT row = static_cast<SHORT>(SendMessage(table, TBLM_GETMOVEROW, 0, 0));
      bool wasInsert = r->currentRow < 0;
      r->currentRow = row;
      // Column locks differ between new and existing rows, so they are set again only when the
      // sign changes: going from row 5 to 6 does nothing, going from 5 to -2 does.
      if (wasInsert != (row < 0)) TdocApplyColumnStates(table);
      break;
    }
    case TBLN_WIDTHCHANGED:
    case TBLN_SETTINGSCHANGED:
      r->settingsChanged = 1;
      break;
    case TBLN_COLUMNMOVED:
      r->settingsChanged = 1;
      TdocNotifyDdeServers(r);
      break;
    case TBLN_REPAINTPOS:
      DocRedrawCurrentRowHeader(table);
      break;
    case TBLN_SETTINGSREQUEST:
      // Posted, so the dialog opens after the control has finished sending this notification.
      PostMessage(window, WM_COMMAND, IDM_TDOC_COLUMNSETTINGS, 0);
      break;
    default:
      break;
  }
}

// Ends the timer fetch and releases its procedure. A stop by the user also fixes the table's
// length at the rows known; otherwise further rows can still be fetched on request.
void StopBackgroundFetch(HWND window, TableWindowRecord* r, bool byUser) {
  HWND table = TdocTableOf(window);
  // The last row is one below the count: 120 known rows end the table at row 119.
  if (byUser && table) SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, static_cast<WORD>(r->rowsKnown - 1)));
  if (table && r->timerRunning) KillTimer(table, 0);
  // The procedure instance is freed after the timer is killed, since a tick in between would call
  // into freed code.
  if (r->timerProc) FreeProcInstance(win::AsFarProc(r->timerProc));
  r->timerProc = nullptr;
  r->timerRunning = 0;
  r->fetchRunning = 0;
  // This flag makes FETCHROWPROC refuse rows until TdocRunSelect clears it.
  if (byUser) r->fetchStoppedByUser = 1;
}

// Answers 0 when no token is held, 1 when it was given up and 2 when the window keeps it because
// the user cancelled or because applying or discarding failed.
LRESULT ReleaseEditToken(HWND window, TableWindowRecord* r) {
  HWND table = TdocTableOf(window);
  if (!r->editTokenHeld) return 0;
  LRESULT answer = 1;
  if (table && TdocPendingEdits(table)) {
    // Timer 1 makes the window flash every half second, through WM_TIMER, while the question is
    // open, because the request can come when this window is not in front.
    SetTimer(window, 1, 500, nullptr);
    int choice = TdocMessage(tdocModule.mdiClient, IDS_TDOC_RELEASEEDITS, IDS_TDOC_NOTECAPTION, MB_YESNOCANCEL, r->table);
    if (choice == IDCANCEL)
      answer = 2;
    else if (choice == IDNO)
      answer = TdocRunSelect(table, TRUE) ? 1 : 2;
    else
      answer = TdocApplyEdits(table, TRUE) ? 1 : 2;
    KillTimer(window, 1);
    // Brings the caption back to its normal state whichever phase the flashing ended in.
    FlashWindow(window, FALSE);
    r->flashState = 0;
  }
  TdocStatus(window, IDS_TDOC_READY);
  if (answer != 1) return answer;
  // The token is given up before the forced change to browse mode, and a later change to edit mode
  // has to ask for it again.
  r->editTokenHeld = 0;
  if (table) TdocSetMode(table, TRUE, TRUE);
  return 1;
}

// The unique columns that identify rows when the database names none: chosen by the
// user, offered for the pending edits first, then the statements and rows anew.
void ChooseUniqueColumns(HWND window, HWND table, TableWindowRecord* r) {
  if (TdocPendingEdits(table)) {
    int choice = TdocMessage(window, IDS_TDOC_RELEASEEDITS, IDS_TDOC_NOTECAPTION, MB_YESNOCANCEL, r->table);
    if (choice == IDCANCEL) return;
    // Answering No goes on without applying; the edits are then lost with the select below, unless
    // the next dialog is cancelled.
    if (choice == IDYES && !TdocApplyEdits(table, TRUE)) return;
  }
  if (!TdocAskUniqueColumns(window, r, FALSE)) return;
  r->settingsChanged = 1;
  TdocSetCaption(window);
  // The statements depend on the key columns, so they are built again before the select uses them.
  TdocBuildStatements(r);
  if (!TdocRunSelect(table, TRUE)) {
    TdocMessage(window, IDS_TDOC_REFRESHFAILED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    DestroyWindow(table);
    SetWindowWord(window, TDOC_WW_TABLE, 0);
  }
}

// Tells the shared DocWindowProc how to reach this kind of window's control, rectangle, texts and
// status line. The type index is passed by address, so a value assigned later is seen too.
const DocWindowClass kWindowClass = {
    .docType = DOCTYPE_TABLE,
    .capabilities = TDOC_CAPABILITIES,
    .typeIndex = &tdocModule.typeIndex,
    .iniPath = tdocModule.iniPath,
    .iniPathSize = sizeof tdocModule.iniPath,
    .tableOf = TdocTableOf,
    .normalRectOf = [](HWND window) -> RECT* {
      TableWindowRecord* r = TdocRecordOf(window);
      return r ? &r->normalRect : nullptr;
    },
    .status = TdocStatus,
    .loadString = TdocLoadString,
    .titlePrefix = IDS_TDOC_TITLEPREFIX,
    .answeredZero = KDM_ANSWEREDZERO,
};

}  // namespace

// The control's window word holds the record's local handle. A null or destroyed window, or a
// cleared word, gives null, which is how callbacks notice that the record is gone.
TableWindowRecord* TdocRecordOfTable(HWND table) {
  if (!table || !IsWindow(table)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(table, TDOC_TW_RECORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);  // a fixed block: the address stays
  return static_cast<TableWindowRecord*>(p);
}

HWND TdocTableOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  return WordToHandle<HWND>(GetWindowWord(window, TDOC_WW_TABLE));
}

TableWindowRecord* TdocRecordOf(HWND window) { return TdocRecordOfTable(TdocTableOf(window)); }

BOOL TdocPendingEdits(HWND table) { return TBLFLAGSEXIST(table, kPendingFlags, ROW_APPLIED); }

void TdocNotifyDdeServers(TableWindowRecord* r) {
  for (HWND server : r->ddeServers)
    if (server && IsWindow(server)) SendMessage(server, DDSM_DATACHANGED, 0, 0);
}

// Prepares the cursor again, executes the select and sets the window up for the new rows. With
// reset the control also drops the rows it holds, and pending edits with them, so callers settle
// those first. On failure it returns FALSE and leaves the next step to the caller.
BOOL TdocRunSelect(HWND table, BOOL reset) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return FALSE;
  HWND window = GetParent(table);
  HCURSOR old = SetCursor(tdocModule.waitCursor);
  TdocStatus(window, IDS_TDOC_READINGROWS);
  // No timer tick may fetch from the cursor while its statement is being replaced.
  StopFetch(window);
  BOOL ok = TRUE;
  // Scroll mode is switched off if it was on and then on again for the new statement; the state
  // bit records whether the switch succeeded. If switching off fails, the remaining steps are
  // skipped.
  if (r->state & TSTATE_SCROLLMODE) {
    ok = DBSSETSCROLLOFF(window, r->fetchCursor, nullptr);
    r->state &= ~TSTATE_SCROLLMODE;
  }
  if (ok && DBSSETSCROLLON(window, r->fetchCursor)) r->state |= TSTATE_SCROLLMODE;
  if (ok) {
    HGLOBAL order = DBTLBUILDORDERBYLIST(window, 0, r->sortBlock);
    const char* text = static_cast<const char*>(GlobalLock(r->selectText));
    // Without a sort order the select is prepared with an empty order list.
    const char* list = order ? static_cast<const char*>(GlobalLock(order)) : "";
    bool rowIds = (TBLCOLARRAYSIZE(r->columns) > 0 && (TBLCOLARRAYDREF(r->columns, 0)->flags & TCF_MARK));
    ok = DBTLSELECTPREPARE(window, r->fetchCursor, r->columns, text, list, rowIds ? 1 : 0);
    GlobalUnlock(r->selectText);
    if (order) {
      GlobalUnlock(order);
      GlobalFree(order);
    }
  }
  if (ok) {
    DBSSETERRORHANDLER(window, &LOCKERRORPROC);
    ok = DBSEXECUTE(window, r->fetchCursor);
    DBSSETERRORHANDLER(window, nullptr);
  }
  if (ok) {
    // The counters are reset before the control hears of the new result, since the messages below
    // can make it fetch rows at once and TdocFetchRow updates these fields.
    r->currentRow = 0;
    r->rowsKnown = 0;
    r->lastFetchedRow = 0;
    r->fetchEnded = 0;
    if (reset) {
      SendMessage(table, TBLM_CLEARROWS, 0, 0);
      SendMessage(table, TBLM_SETEMPTY, 0, 4);
      InvalidateRect(table, nullptr, TRUE);
    }
    // Set before the control is told to refetch, as TdocFetchRow and COUNTROWSPROC return nothing
    // without it.
    r->state |= TSTATE_SELECTED;
    r->fetchStoppedByUser = 0;
    SendMessage(table, TBLM_RESETFETCH, 0, 0);
    SendMessage(table, TBLM_RECOUNT, 0, 0);
    r->hasRows = static_cast<WORD>(DBTLANYROWSINRESULTSET(window, r->fetchCursor));
    if (r->backgroundFetch && !r->timerRunning) {
      if (!r->timerProc)
        r->timerProc = win::ProcAs<TIMERPROC>(MakeProcInstance(win::AsFarProc(&DATATIMERPROC), tdocModule.instance));
      if (r->timerProc && SetTimer(table, 0, 750, r->timerProc)) {
        r->timerRunning = r->fetchRunning = 1;
      } else {
        if (r->timerProc) FreeProcInstance(win::AsFarProc(r->timerProc));
        r->timerProc = nullptr;
        // If no timer can be had, background fetch is turned off for this window and rows come on
        // request.
        r->backgroundFetch = 0;
      }
    }
    STATHANDLECONTROLS(window, STAT_HIDE, STATIND_ALL & ~STATIND_OUTOFDATE, 0, 0);
    if (r->backgroundFetch) STATHANDLECONTROLS(window, STAT_SHOW, 15, 0, 0);
    // Forced, so the columns get their states again even though the mode itself has not changed.
    TdocSetMode(table, r->browseMode, TRUE);
  }
  SetCursor(old);
  return ok;
}

// Without force a call for the present mode does nothing. Edit mode needs sufficient privileges
// and the database's edit token; a missing privilege or a refused token ends in browse mode.
void TdocSetMode(HWND table, BOOL browse, BOOL force) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return;
  HWND window = GetParent(table);
  if (!force && (browse ? 1 : 0) == r->browseMode) return;
  if (r->privileges < TPRIV_INSERT || r->browseOnly || r->sharedBrowse) browse = TRUE;
  // The token is asked for once and kept while the user goes back to browsing; ReleaseEditToken
  // gives it up. An answer that is neither refused nor granted leaves the mode as it was.
  if (!browse && !r->editTokenHeld) {
    DWORD answer = DOCGETEDITTOKEN(window, r->database, tdocModule.typeIndex, DOCTYPE_TABLE);
    if (LOWORD(answer) == EDITTOKEN_REFUSED) {
      TdocMessage(window, IDS_TDOC_NOEDITTOKEN, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      browse = TRUE;
    } else if (LOWORD(answer) == EDITTOKEN_GRANTED) {
      r->editTokenHeld = 1;
    } else {
      return;
    }
  }
  r->browseMode = browse ? 1 : 0;
  TdocApplyColumnStates(table);
}

// Works out for each column whether the user may type in it, from the mode, the kind of row, the
// privileges and the column's flags. It has to run again whenever one of these changes.
void TdocApplyColumnStates(HWND table) {
  TableWindowRecord* r = TdocRecordOfTable(table);
  if (!r) return;
  int n = TBLCOLARRAYSIZE(r->columns);
  bool insertRow = r->currentRow < 0;
  bool updateGranted = (r->privileges & TPRIV_UPDATE) != 0;
  bool everyColumn = r->privileges == TPRIV_OWNER || (r->privileges & TPRIV_ALLCOLUMNS);
  for (int i = 0; i < n; ++i) {
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
    if (!column) break;
    const TblColumn* c = TBLCOLARRAYDREF(r->columns, i);
    bool hidden = (c->flags & TCF_MARK) != 0;
    bool readOnly;
    if (r->browseMode) {
      readOnly = true;
    } else if (insertRow) {
      // A new row leaves key columns open, because their values have to be entered; the generated
      // column stays locked.
      readOnly = hidden || r->privileges == 0 || i == r->generatedColumn;
    } else {
      readOnly = hidden || !updateGranted || !(everyColumn || (c->flags & TCF_UPDATABLE));
      // In an existing row the chosen key columns identify the row and are locked, except on
      // SQLite.
      if ((c->flags & TCF_KEY2) && r->serverType != DBSRV_SQLITE) readOnly = true;
      if ((c->flags & TCF_READONLY) || i == r->generatedColumn) readOnly = true;
    }
    SendMessage(column, TBLM_SETCOLUMNSTATE, readOnly ? 1 : 0, TBLCOL_READONLY);
    SendMessage(column, TBLM_SETCOLUMNSTATE, readOnly ? 1 : 0, TBLCOL_READONLYSTATE);
  }
  if (r->longCells) TBLLONGMODE(r->longCells, r->browseMode);
}

// Builds the caption from the prefix, the browse-only tag if it applies, and database and table,
// such as "SALES:ORDERS". The window number is added when a twin exists or the number is above 1.
void TdocSetCaption(HWND window) {
  TableWindowRecord* r = TdocRecordOf(window);
  if (!r) return;
  char caption[300], browseOnly[40];
  TdocLoadString(IDS_TDOC_BROWSEONLYTAG, browseOnly, sizeof browseOnly);
  TdocLoadString(IDS_TDOC_TITLEPREFIX, caption, sizeof caption);
  if (r->sharedBrowse || r->browseOnly) lstrcat(caption, browseOnly);
  HWND twin = TdocFindTwin(window, r);
  char tail[200];
  if (twin || r->instanceNumber > 1)
    wsprintf(tail, "%s:%s:%d", r->database, r->table, r->instanceNumber);
  else
    wsprintf(tail, "%s:%s", r->database, r->table);
  lstrcat(caption, tail);
  char current[300];
  GetWindowText(window, current, sizeof current);
  // Setting the text only when it differs avoids repainting the title bar for nothing.
  if (lstrcmp(current, caption) != 0) SetWindowText(window, caption);
  if (twin) {
    TableWindowRecord* o = TdocRecordOf(twin);
    // The first window was captioned without a number while it was alone. Once a second one opens,
    // its "SALES:ORDERS" becomes "SALES:ORDERS:1".
    if (o && o->instanceNumber == 1) {
      char other[300], otherTail[200];
      TdocLoadString(IDS_TDOC_TITLEPREFIX, other, sizeof other);
      if (o->sharedBrowse || o->browseOnly) lstrcat(other, browseOnly);
      wsprintf(otherTail, "%s:%s:%d", o->database, o->table, o->instanceNumber);
      lstrcat(other, otherTail);
      SetWindowText(twin, other);
    }
  }
}

// The record is looked up anew for each message and may be null: before the control exists, after
// it was destroyed, or when a select failed. During WM_NCCREATE the window word is not yet set, so
// no lookup is made.
extern "C" LRESULT CALLBACK DATADOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TableWindowRecord* r = message == WM_NCCREATE ? nullptr : TdocRecordOf(window);
  switch (message) {
    case WM_NCCREATE: {
      SetWindowWord(window, TDOC_WW_TABLE, 0);
      TableWindowRecord* creating = tdocModule.creating;
      if (creating) {
        // The control is created this early so that WM_CREATE already finds the record through it.
        // Returning FALSE makes the creation of the window fail.
        HWND table = TdocCreateTableControl(window, creating);
        if (!table) return FALSE;
        SetWindowWord(window, TDOC_WW_TABLE, HandleToWord(table));
        creating->window = window;
      }
      break;
    }
    case WM_CREATE:
      if (!r) return 0;
      TdocNumberWindow(window, r);
      TdocSetCaption(window);
      // DDE servers belong to the first window of a table; further windows of the same table open
      // without them.
      if (r->instanceNumber == 1) TdocCreateDdeServers(window, r);
      if (r->instanceNumber == 1) {
        STATHANDLECONTROLS(window, STAT_PREPARE, 0, 0, 0);
        STATHANDLECONTROLS(window, STAT_PREPARE2, 0, 0, 0);
      }
      TdocRegisterObjectClient(window, r);
      return 0;
    case WM_COMMAND:
      // A low word other than 0 is the handle of a control, with its notification code in the high
      // word; 0 means a command from the menu or from code.
      if (LOWORD(lParam)) {
        HWND from = WordToHandle<HWND>(LOWORD(lParam));
        if (r && HIWORD(lParam) == DDSN_CLOSEDOCUMENT &&
            std::find(std::begin(r->ddeServers), std::end(r->ddeServers), from) != std::end(r->ddeServers)) {
          // A server that held up the close has finished, so the close starts again with the
          // parameter Close kept.
          SendMessage(window, KDM_CLOSE, 0, static_cast<LPARAM>(r->closeParameter));
          return 0;
        }
        if (r) Notify(window, r, from, static_cast<WORD>(wParam), HIWORD(lParam));
        return 0;
      }
      if (r && Command(window, r, static_cast<WORD>(wParam), lParam)) return 0;
      if (!r && wParam == IDM_TDOC_CLOSE) {
        SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_TIMER:
      if (r && wParam == 1) {
        FlashWindow(window, r->flashState);
        r->flashState = !r->flashState;
        return 0;
      }
      break;
    case WM_MDIACTIVATE:
      if (r) Activate(window, r, wParam, lParam);
      return 0;
    case WM_DDE_INITIATE:
      if (r)
        for (HWND server : r->ddeServers)
          if (server && IsWindow(server)) SendMessage(server, message, wParam, lParam);
      return 0;
    case KDM_GETDATABASE:
      if (!r || !lParam) return 0;
      // The copy is bounded by the size of the record's field, so the caller's buffer must be at
      // least that large.
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), r->database, sizeof r->database);
      return reinterpret_cast<LRESULT>(TdocTableOf(window)) ? 1 : 0;
    case KDM_SAVEFILE:
      if (HWND table = TdocTableOf(window); r && table) {
        // Pending edits are applied before the container is told that its object was saved.
        if (TdocPendingEdits(table)) SendMessage(window, WM_COMMAND, IDM_TDOC_APPLY, 0);
        if (r->embedded && r->oleObject) JOLESAVEDOBJECT(r->oleObject);
      }
      return 0;
    case KDM_SAVEAS:
      return 0;
    case KDM_RENDERFORMAT:
      return r ? static_cast<LRESULT>(HandleToWord(TdocRenderDefinition(window, r, static_cast<UINT>(wParam)))) : 0;
    case KDM_GETNATIVEDATA:
      return r ? static_cast<LRESULT>(HandleToWord(TdocNativeData(window, r))) : 0;
    case DFFM_OPENSOURCE:
    case DFFM_GETCONNECTION:
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      return TdocTransferMessage(window, message, wParam, lParam);
    case KDM_INITMENU:
      if (r) InitMenu(window, r, reinterpret_cast<HMENU>(wParam));
      return 0;
    case KDM_CLOSE:
      return Close(window, r, lParam);
    case KDM_GETFILENAME: {
      if (!r || !lParam) return 0;
      char prefix[40];
      TdocLoadString(IDS_TDOC_TITLEPREFIX, prefix, sizeof prefix);
      if (r->embedded) {
        lstrcpy(reinterpret_cast<LPSTR>(lParam), "EMBEDDED");
        return 1;
      }
      // With wParam 0 the descriptor names this very window by identifier and number; otherwise it
      // names just the table.
      return LINKBUILDDESCRIPTOR(reinterpret_cast<LPSTR>(lParam), tdocModule.className, r->database, r->user, r->table,
                                 prefix, wParam == 0 ? r->identifier : nullptr,
                                 wParam == 0 ? r->instanceNumber : static_cast<WORD>(0));
    }
    case KDM_REFRESH:
      if (!r) return 0;
      // A zero wParam puts the refresh off until the window is next activated; another value
      // carries it out now.
      if (wParam == 0) {
        r->refreshPending = 1;
        return 0;
      }
      SendMessage(window, WM_COMMAND, IDM_TDOC_REFRESH, 0);
      if (HWND table = TdocTableOf(window); table && r->formView) SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0);
      TdocNotifyDdeServers(r);
      UpdateWindow(window);
      return 0;
    case KDM_RELEASEEDITTOKEN:
      return r ? ReleaseEditToken(window, r) : 0;
    case KDM_USESTABLE: {
      if (!r || !lParam) return 0;
      char c1[81], t1[81], c2[81], t2[81];
      STRGEXTRACTUSERTABLE(reinterpret_cast<LPCSTR>(lParam), c1, t1);
      STRGEXTRACTUSERTABLE(r->table, c2, t2);
      // A name without an owner is taken as the user's own, and the record's table falls back to
      // its creator first. With user ANN and creator SYS, "ORDERS" gives ANN against SYS, but
      // since neither name has a dot the second test still matches them.
      if (!c1[0]) lstrcpy(c1, r->user);
      if (!c2[0]) lstrcpyn(c2, r->creator[0] ? r->creator : r->user, sizeof c2);
      return (lstrcmp(c1, c2) == 0 || (lstrcmp(c1, r->user) == 0 && !std::strchr(reinterpret_cast<LPCSTR>(lParam), '.') &&
                                       !std::strchr(r->table, '.'))) &&
             lstrcmp(t1, t2) == 0;
    }
    case KDM_GETLINKSTATE:
      return r ? r->instanceNumber : 0;
    case KDM_GETCURSOR:
      return r ? r->fetchCursor : 0;
    case KDM_GETMETAFILE: {
      HWND table = TdocTableOf(window);
      return table ? static_cast<LRESULT>(HandleToWord(TBLMETAFILE(table))) : 0;
    }
    case KDM_DOVERB: {
      static const WORD kVerbs[] = {IDM_TDOC_COPYALL, IDM_TDOC_SELECTROWS,   IDM_TDOC_COPY,
                                    IDM_TDOC_CLOSE,   IDM_TDOC_DESELECTROWS, IDM_TDOC_COPYHEADERS};
      // Verbs count from 1, so verb 3 takes entry 2, the copy command. It is posted, and the
      // caller gets its answer before the command runs.
      if (wParam >= 1 && wParam <= 6) PostMessage(window, WM_COMMAND, kVerbs[wParam - 1], 0);
      return 0;
    }
    case KDM_GETTABLESTYLE:
      if (r) DocCopyTableStyle(r->tableStyle, lParam);
      return 0;
    case KDM_SETTABLESTYLE: {
      HWND table = TdocTableOf(window);
      if (!r || !table || !lParam) return 0;
      DocApplyTableStyle(table, r->tableStyle, *reinterpret_cast<const TableStyle*>(lParam), r->backBrush, r->font);
      return 0;
    }
    case KDM_CURSOREVENT:
      // DATATIMERPROC sends this at the row cap or the fetch limit; the 1 passed on makes it count
      // as a stop by the user.
      if (r && wParam == KDM_CURSOREVENT_STOPFETCH) {
        SendMessage(window, TDOCM_STOPFETCH, 1, 0);
        STATHANDLECONTROLS(window, STAT_SHOW, STATIND_LOCKSFREE, 0, 0);
      }
      return 0;
    case KDM_DATEFORMATCHANGED:
      // The cells hold formatted text, so a new date format shows only after the rows are read
      // again.
      if (r) SendMessage(window, KDM_REFRESH, 1, 0);
      return 0;
    case KDM_SETMODIFIED:
      if (r) r->settingsChanged = 1;
      return 0;
    case KDM_GETOLESTATE:
      return r ? r->oleState : 0;
    case KDM_SETOLESTATE:
      if (r) r->oleState = static_cast<WORD>(wParam);
      return 0;
    case KDM_SETROWSTATUS:
      // The window's setting can change only where the preferences permit background fetch.
      if (r && tdocModule.prefs.backgroundFetch) r->backgroundFetch = static_cast<WORD>(wParam);
      return 0;
    case TDOCM_SHAREDBROWSEENDS:
      if (r) {
        // The window stops being a shared browse window, and the caption loses its tag unless
        // browseOnly is set. The forced call keeps the present mode but sets the column states
        // anew, and edit mode can now be chosen.
        r->sharedBrowse = 0;
        lstrcpy(r->identifier, "0");
        TdocSetCaption(window);
        if (HWND table = TdocTableOf(window)) TdocSetMode(table, r->browseMode, TRUE);
      }
      return 0;
    case TDOCM_STOPFETCH:
      if (r) StopBackgroundFetch(window, r, wParam != 0);
      return 0;
    default:
      break;
  }
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}
