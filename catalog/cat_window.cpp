// The catalog window's procedure: the kernel's KDM_ messages, the menu state and
// commands, the edit token that guards every catalog change and the announcement of a
// change to the other documents on the database, the DDE server child of window
// number 1, clipboard rendering, and numbering and titling the windows that browse the
// same catalog table.
//
// Each change command (create, modify and delete tables, views and indexes) runs its
// dialog under the edit token; KDM_INITMENU grays those the server cannot do.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/document_links.h"
#include "common/document_table.h"
#include "common/document_window.h"
#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

namespace {

// Declared ahead of its definition because InitMenu asks it for each change command.
bool CatChangeBuilt(UINT id);

std::vector<HWND> CatalogWindows() { return DocWindowsOfType(catModule.mdiClient, DOCTYPE_CATALOG); }

// A zero withIdentity puts the window's identifier and instance number into the descriptor; a
// nonzero one leaves them out, so two windows on the same table give the same text. No buffer size
// travels with the message, so callers here pass 129 bytes.
bool Describe(HWND window, char* out, WPARAM withIdentity) {
  return SendMessage(window, KDM_GETFILENAME, withIdentity, reinterpret_cast<LPARAM>(out)) != 0;
}

// Compares the descriptors without identity, ignoring case. A window that cannot describe itself
// counts as different, so it never adds to another window's number.
bool SameCatalogTable(HWND a, HWND b) {
  char da[129] = "", db[129] = "";
  return Describe(a, da, 1) && Describe(b, db, 1) && lstrcmpi(da, db) == 0;
}

// Accepts a null record and a server that is gone, so callers may pass whatever CatBrowseOf gives
// them after a rebuild.
void NotifyDdeServer(CatalogBrowseRecord* b) {
  if (b && b->ddeServer && IsWindow(b->ddeServer)) SendMessage(b->ddeServer, DDSM_DATACHANGED, 0, 0);
}

// A failed copy arrives as null and is reported; the old cache and the new one then both go to
// DocKeepRenderCache, whose answer is the handle the record keeps and Close frees.
void StoreRenderCache(HWND window, CatalogBrowseRecord* b, HGLOBAL cache) {
  if (!cache) CatMessage(window, IDS_CAT_CANNOTTRANSFER, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  b->renderCache = DocKeepRenderCache(b->renderCache, cache);
}

// The handle of the DDE command text travels in the high word of lParam. It is locked just long
// enough to read the row range, and is not freed here.
void SelectRows(HWND table, CatalogBrowseRecord* b, LPARAM lParam, bool select) {
  HGLOBAL item = WordToHandle<HGLOBAL>(HIWORD(lParam));
  if (!item) return;
  LONG first = 0, last = -1;
  bool ok = appkrn::DdeRowRange(static_cast<const char*>(GlobalLock(item)), &first, &last);
  GlobalUnlock(item);
  if (!ok) return;
  // Rows beyond the last fetched one must be fetched before they can be selected. With
  // lastFetchedRow 20 and a range of 18 to 22, rows 18 to 20 are flagged at once and row 21 asks
  // for a fetch first; a failed fetch ends the selection there. Deselecting fetches nothing.
  // CAT_LASTROW bounds the loop however large the requested range is.
  for (LONG row = first; row <= last && row <= CAT_LASTROW; ++row) {
    if (select && b->lastFetchedRow >= 0 && b->lastFetchedRow < row && !SendMessage(table, TBLM_FETCHTOROW, 0, row))
      break;
    // The low word names the row, the high word is 1 to set the flag and 0 to clear it.
    SendMessage(table, TBLM_SETROWFLAGS, ROW_ERROR, MAKELONG(static_cast<WORD>(row), select ? 1 : 0));
  }
}

void InitMenu(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b, HMENU menu) {
  auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  auto check = [menu](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  HWND table = CatTableOf(window);
  // The browse command ids lie two apart, hence the step; the check mark follows chosenCommand,
  // not command.
  for (UINT id = IDM_CAT_TABLES; id <= IDM_CAT_TABLECOLUMNS; id += 2) check(id, info->chosenCommand == static_cast<SHORT>(id));
  enable(IDM_CAT_VIEWS, CatCanBrowseViews(info));
  enable(IDM_CAT_CUT, false);
  enable(IDM_CAT_DELETE, false);
  enable(IDM_CAT_PASTE, false);
  HWND focus = GetFocus();
  // With the focus in a cell's edit window, Copy follows the text selection there instead of the
  // table's. EM_GETSEL packs start and end into one value: 0x00050002 is characters 2 to 5 and
  // enables Copy, while 0x00040004 is a bare caret and grays it.
  if (focus && DGTLISEDITWINDOW(focus)) {
    DWORD sel = static_cast<DWORD>(SendMessage(focus, EM_GETSEL, 0, 0));
    enable(IDM_CAT_COPY, LOWORD(sel) != HIWORD(sel));
  } else {
    enable(IDM_CAT_COPY, table && TBLCANDOCOPY(table));
  }
  bool rows = table && b && b->anyRows;
  enable(IDM_CAT_COPYALL, rows);
  enable(IDM_CAT_SELECTALL, rows);
  enable(IDM_CAT_FIND, rows);
  enable(IDM_CAT_FINDNEXT, b && b->search && TBLSEARCHCANREPEAT(b->search));
  check(IDM_CAT_TABLEVIEW, b && !b->formView);
  check(IDM_CAT_FORMVIEW, b && b->formView);
  // A window that is browse-only, as those numbered above 1 become, offers no changes; neither
  // does one whose instance is not ready or that has no browse record.
  bool changes = info->ready && b && !b->browseOnly;
  // Sets the nine change commands alike. The server tests for deleting an index and modifying a
  // table follow and override this result, so they must stay below the loop.
  for (UINT id = IDM_CAT_CREATETABLE; id <= IDM_CAT_DELETEINDEX; id += 2) enable(id, changes && CatChangeBuilt(id));
  enable(IDM_CAT_DELETEINDEX, changes && CatChangeBuilt(IDM_CAT_DELETEINDEX) && SRVCAPQUERYSERVERBOOL(info->serverType, 37));
  // One of the capabilities 7 to 10 is enough to make Modify Table available.
  bool alter = false;
  for (int cap = 7; cap <= 10; ++cap) alter = alter || SRVCAPQUERYSERVERBOOL(info->serverType, cap);
  enable(IDM_CAT_MODIFYTABLE, changes && alter && CatChangeBuilt(IDM_CAT_MODIFYTABLE));
  enable(IDM_CAT_SORT, table != nullptr);
}

// The change commands whose dialogs this build has; the others stay grayed.
bool CatChangeBuilt(UINT id) {
  // Changing an index in place is answered by its guard (no server here alters one).
  return id == IDM_CAT_DELETETABLES || id == IDM_CAT_DELETEVIEWS || id == IDM_CAT_CREATETABLE ||
         id == IDM_CAT_MODIFYTABLE || id == IDM_CAT_CREATEINDEX || id == IDM_CAT_DELETEINDEX ||
         id == IDM_CAT_MODIFYINDEX || id == IDM_CAT_CREATEVIEW || id == IDM_CAT_MODIFYVIEW;
}

// A catalog change (commands 7434 to 7450): guarded by the database's edit token, carried
// out by its dialog, announced to the other documents on the database when it was made.
void RunChange(HWND window, CatalogInstanceInfo* info, WORD id) {
  // Pairs each change command with the message number broadcast to the other documents once the
  // change is made. A new change command needs a row here as well as a case in the switch below.
  static const struct {
    WORD command;
    UINT announcement;
  } kChanges[] = {{IDM_CAT_CREATETABLE, 1576}, {IDM_CAT_CREATEVIEW, 1582},   {IDM_CAT_CREATEINDEX, 1579},
                  {IDM_CAT_MODIFYTABLE, 1577}, {IDM_CAT_MODIFYVIEW, 1583},   {IDM_CAT_MODIFYINDEX, 1580},
                  {IDM_CAT_DELETETABLES, 1578}, {IDM_CAT_DELETEVIEWS, 1584}, {IDM_CAT_DELETEINDEX, 1581}};
  UINT announcement = 0;
  for (const auto& c : kChanges)
    if (c.command == id) announcement = c.announcement;
  // The server's refusals come before the token is requested, so a command that cannot run does
  // not take the token away from another document.
  if (id == IDM_CAT_MODIFYVIEW && !SRVCAPQUERYSERVERBOOL(info->serverType, 19)) {
    CatMessage(window, IDS_CAT_NOVIEWCHANGE, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (id == IDM_CAT_MODIFYINDEX && !SRVCAPQUERYSERVERBOOL(info->serverType, 15)) {
    CatMessage(window, IDS_CAT_NOINDEXCHANGE, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!CatChangeBuilt(id)) return;
  // The token stays with this instance after the dialog, so a second change does not ask again.
  // KDM_RELEASEEDITTOKEN clears the flag, and the next change then requests it anew.
  if (!info->editTokenHeld) {
    DWORD answer = DOCGETEDITTOKEN(window, info->database, catModule.typeIndex, DOCTYPE_CATALOG);
    if (LOWORD(answer) == EDITTOKEN_REFUSED) {
      CatMessage(window, IDS_CAT_NOTOKEN, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
      return;
    }
    // An answer that is neither refused nor granted lets the dialog run but leaves the flag clear,
    // so the next change asks again.
    if (LOWORD(answer) == EDITTOKEN_GRANTED) info->editTokenHeld = 1;
  }
  BOOL done = FALSE;
  switch (id) {
    case IDM_CAT_CREATETABLE: done = CatCreateTable(window, FALSE); break;
    case IDM_CAT_MODIFYTABLE: done = CatModifyTable(window); break;
    case IDM_CAT_DELETETABLES: done = CatDeleteObjects(window, false); break;
    case IDM_CAT_CREATEINDEX: done = CatIndexDialog(window, true); break;
    case IDM_CAT_CREATEVIEW: done = CatCreateView(window); break;
    case IDM_CAT_MODIFYVIEW: done = CatModifyView(window); break;
    case IDM_CAT_DELETEINDEX: done = CatIndexDialog(window, false); break;
    case IDM_CAT_DELETEVIEWS: done = CatDeleteObjects(window, true); break;
    default: break;
  }
  // The window may have been closed while the dialog ran, and info is freed with it, so the test
  // must precede any further use of info. A change that was not made is neither refreshed nor
  // announced.
  if (!done || !IsWindow(window)) return;
  // wParam 1 rebuilds the table at once. A service instance has no browse table to refresh.
  if (!info->service) SendMessage(window, KDM_REFRESH, 1, 0);
  if (DBCNISDATABASECACHED(info->database))
    CatMessage(window, IDS_CAT_CACHED, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
  DOCSENDMSGTOTRANSDOCS(window, info->database, announcement, 0, 0);
}

void SetView(HWND window, CatalogBrowseRecord* b, WORD form) {
  HWND table = CatTableOf(window);
  // Returning when the view is already the requested one keeps the colours from being swapped and
  // the style from being applied again for nothing.
  if (!table || b->formView == form) return;
  b->formView = form;
  // The background changes with the view only while it still has the default of the view being
  // left. Going to form view, white (255) turns to gray (192); a yellow background matches neither
  // default and stays as it is.
  COLORREF from = form ? RGB(255, 255, 255) : RGB(192, 192, 192), to = form ? RGB(192, 192, 192) : RGB(255, 255, 255);
  // Works on a copy because the KDM_SETTABLESTYLE handler hands the stored style and the new one
  // to DocApplyTableStyle side by side; editing the stored one directly would hide the difference.
  TableStyle style = b->tableStyle;
  if (style.backColor == from) style.backColor = to;
  if (style.brush.lbColor == from) style.brush.lbColor = to;
  SendMessage(window, KDM_SETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&style));
  SendMessage(table, TBLM_SETVIEW, form ? TBLVIEW_FORM : TBLVIEW_TABLE, 0);
}

// `builtFrom`: the statement is built already (by the table-choice dialog), and this was
// the browse table before.
void Browse(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b, WORD command,
            const char* builtFrom = nullptr) {
  // Moving to another browse command would change what linked DDE clients are looking at, so it is
  // refused while the server has links. Choosing the current command again passes.
  if (command != info->command && b->ddeServer && IsWindow(b->ddeServer) &&
      SendMessage(b->ddeServer, DDSM_HASLINKS, 0, 0)) {
    CatMessage(window, IDS_CAT_LINKED, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  char oldTable[65];
  lstrcpyn(oldTable, builtFrom ? builtFrom : b->browseTable, sizeof oldTable);
  WORD oldNumber = b->instanceNumber;
  // Without builtFrom both names are equal here, so a change of command decides alone. With it the
  // record already holds the new table: going from the columns of A to those of B keeps the
  // command, yet "A" against "B" still counts as a change.
  bool changed = command != info->command || lstrcmp(oldTable, b->browseTable) != 0;
  info->chosenCommand = static_cast<SHORT>(command);
  info->command = command;
  if (!builtFrom && (!CatBuildStatement(window, info, b, nullptr, command) || !CatBuildDefaultSort(b, command))) return;
  // A changed window is numbered as if newly opened. The number must be zero for CatNumberWindow
  // to count again, and the identifier empty for it to draw a new one. With two other windows
  // already on the new table this one becomes number 3, hence browse-only and without a new DDE
  // server.
  if (changed) {
    b->identifier[0] = '\0';
    b->instanceNumber = 0;
    CatNumberWindow(window);
    b->browseOnly = b->instanceNumber > 1;
    if (b->instanceNumber == 1 && !b->ddeServer) CatCreateDdeServer(window, b);
  }
  CatRebuild(window);
  // The table handle is read again because the rebuild can replace the table or leave none; form
  // view then has to be set on the new one.
  if (b->formView)
    if (HWND table = CatTableOf(window)) SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0);
  // The windows still on the old table are renumbered after this one has its new place. The number
  // passed is one above the one given up: 3 if this window was number 2.
  if (changed) CatRenumberWindows(info->database, info->user, oldTable, static_cast<WORD>(oldNumber + 1));
  NotifyDdeServer(b);
}

// A window without instance data goes straight to the default procedure. A service instance has no
// browse record and takes the short path; a browsing window may first be held by its DDE server,
// then gives up its table and records before the remaining windows are renumbered.
LRESULT Close(HWND window, CatalogInstanceInfo* info, LPARAM lParam) {
  if (!info) return DefMDIChildProc(window, WM_CLOSE, 0, 0);
  CatalogBrowseRecord* b = CatBrowseOf(window);
  if (info->service) {
    DocNotifyFrameClosing(window, lParam);
    CatFreeInstanceInfo(info);  // the connection closes while the window still names it
    RemoveProp(window, CAT_PROP);
    return DefMDIChildProc(window, WM_CLOSE, 0, 0);
  }
  // Copied because both records are freed before the renumbering at the end needs these names.
  char database[65], user[65], browseTable[65];
  lstrcpyn(database, info->database, sizeof database);
  lstrcpyn(user, info->user, sizeof user);
  lstrcpyn(browseTable, b->browseTable, sizeof browseTable);
  WORD number = b->instanceNumber;
  // Kept for a close that the DDE server holds back: when the server later sends
  // DDSN_CLOSEDOCUMENT, the window procedure repeats KDM_CLOSE with this same parameter.
  b->closeParameter = static_cast<DWORD>(lParam);
  // A held close returns with the window fully usable, so nothing may be hidden or freed above
  // this point.
  if (DocDdeHoldsClose(b->ddeServer)) return 0;
  DocNotifyFrameClosing(window, lParam);
  ShowWindow(window, SW_HIDE);
  HWND table = CatTableOf(window);
  if (table) {
    SendMessage(table, WM_CLOSE, 0, 0);
    UNDOCLEARUNDO(table);
  }
  if (b->undoBlock) GlobalFree(b->undoBlock);
  if (b->renderCache) CBSFREERENDERCACHE(HandleToWord(b->renderCache));
  // The table word and the browse property go before the record is freed, so a message arriving
  // during the teardown finds null instead of a dangling pointer.
  SetWindowWord(window, CAT_WW_TABLE, 0);
  RemoveProp(window, CAT_BROWSE_PROP);
  CatFreeBrowseRecord(window, b);
  CatFreeInstanceInfo(info);  // the connection closes while the window still names it
  RemoveProp(window, CAT_PROP);
  DefMDIChildProc(window, WM_CLOSE, 0, 0);
  // Comes after the window is destroyed, so the closing window is not counted among those that
  // remain.
  CatRenumberWindows(database, user, browseTable, static_cast<WORD>(number + 1));
  return 0;
}

// Returns FALSE for a command it does not handle, which the window procedure then passes on to the
// shared document procedure. Closing, printing and printer setup are answered without a table; the
// rest need both table and browse record, since a failed sort or rebuild can leave the window with
// no table.
BOOL Command(HWND window, CatalogInstanceInfo* info, CatalogBrowseRecord* b, WORD id, LPARAM lParam) {
  HWND table = CatTableOf(window);
  switch (id) {
    case IDM_CAT_CLOSE:
      SendMessage(window, WM_CLOSE, 0, 0);
      return TRUE;
    case IDM_CAT_PRINT:
      if (table) {
        char caption[129];
        GetWindowText(window, caption, sizeof caption);
        PRNTPRINTTABLE(table, caption);
      }
      return TRUE;
    case IDM_CAT_PRINTSETUP:
      DocPrinterSetup(window, catModule.helpPath);
      return TRUE;
    default:
      break;
  }
  if (!table || !b) return FALSE;
  switch (id) {
    case IDM_CAT_COPY:
      StoreRenderCache(window, b, TBLDOCOPY(table, b->columns, b->sortBlock));
      return TRUE;
    case IDM_CAT_COPYALL:
      StoreRenderCache(window, b, TBLDOCOPYALL(table, b->columns, b->sortBlock));
      return TRUE;
    case IDM_CAT_SELECTALL:
      TBLDOSELECTALL(table);
      return TRUE;
    case IDM_CAT_FIND:
      if (TBLDODLGSEARCH(table, b->search)) TBLSEARCHEXECUTE(table, b->search, b->longCells);
      return TRUE;
    case IDM_CAT_FINDNEXT:
      TBLSEARCHEXECUTE(table, b->search, b->longCells);
      return TRUE;
    case IDM_CAT_COLUMNSETTINGS: {
      // The titles are taken before and after the dialog so that DDE clients are told only when
      // these actually differ. Both blocks belong to this case and are freed on either outcome.
      HGLOBAL before = TBLGETCOLUMNTITLES(table);
      if (TBLDODLGCOLUMNSETTINGS(table, b->columns, info->serverType)) {
        HGLOBAL after = TBLGETCOLUMNTITLES(table);
        if (!STRGAREBLOCKSEQUAL(before, after)) NotifyDdeServer(b);
        if (after) GlobalFree(after);
        b->columnSettingsChanged = 1;
        TBLLONGUPDATESCROLLSTYLE(b->longCells);
      }
      if (before) GlobalFree(before);
      return TRUE;
    }
    case IDM_CAT_TABLEVIEW:
    case IDM_CAT_FORMVIEW:
      SetView(window, b, id == IDM_CAT_FORMVIEW);
      return TRUE;
    case IDM_CAT_DISPLAYSETTINGS:
      TBLDODLGTABLESETTINGS(table, window);
      return TRUE;
    case IDM_CAT_TABLES:
    case IDM_CAT_VIEWS:
    case IDM_CAT_INDEXES:
    case IDM_CAT_ALLCOLUMNS:
      // Graying the menu item does not stop a WM_COMMAND sent from elsewhere, so the condition is
      // tested again.
      if (id == IDM_CAT_VIEWS && !CatCanBrowseViews(info)) return TRUE;
      Browse(window, info, b, id);
      return TRUE;
    case IDM_CAT_TABLECOLUMNS: {
      // Browse makes the same test, but asking here spares the user a choice of table that would
      // then be refused.
      if (b->ddeServer && IsWindow(b->ddeServer) && info->command != IDM_CAT_TABLECOLUMNS &&
          SendMessage(b->ddeServer, DDSM_HASLINKS, 0, 0)) {
        CatMessage(window, IDS_CAT_LINKED, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
        return TRUE;
      }
      WORD before = info->command;
      // Saved before the dialog because it stores the chosen table in the record; Browse needs the
      // former name to detect the change and to renumber the windows left on it.
      char oldTable[65];
      lstrcpyn(oldTable, b->browseTable, sizeof oldTable);
      if (!CatChooseBrowse(window, info, b, true)) {
        info->command = before;
        return TRUE;
      }
      info->command = before;  // Browse tells the change of command
      Browse(window, info, b, IDM_CAT_TABLECOLUMNS, oldTable);
      return TRUE;
    }
    case IDM_CAT_CREATETABLE:
    case IDM_CAT_CREATEVIEW:
    case IDM_CAT_CREATEINDEX:
    case IDM_CAT_MODIFYTABLE:
    case IDM_CAT_MODIFYVIEW:
    case IDM_CAT_MODIFYINDEX:
    case IDM_CAT_DELETETABLES:
    case IDM_CAT_DELETEVIEWS:
    case IDM_CAT_DELETEINDEX:
      RunChange(window, info, id);
      return TRUE;
    case IDM_CAT_SORT:
      if (CatSortDialog(window, b)) {
        HCURSOR old = SetCursor(catModule.waitCursor);
        if (!CatFill(table, TRUE)) {
          // A table whose sort cannot be read is left empty, not half filled.
          SetWindowWord(table, CAT_TW_RECORD, 0);
          // The table's record word is cleared first, so the table being destroyed no longer leads
          // to the browse record, which the window still owns through its property. Zeroing the
          // window's table word afterwards makes CatTableOf return null, and later table commands
          // are declined.
          DestroyWindow(table);
          SetWindowWord(window, CAT_WW_TABLE, 0);
        } else {
          CatStatus(window, IDS_CAT_READY);
        }
        SetCursor(old);
        NotifyDdeServer(b);
      }
      return TRUE;
    case IDM_CAT_PREFERENCES:
      // DialogBoxParam returns -1 when the dialog cannot be created, which is distinct from the
      // user cancelling it.
      if (DialogBoxParam(catModule.instance, "CatalogPreferences", window, DLGCATPREFERENCES,
                         reinterpret_cast<LPARAM>(window)) == -1)
        CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
      return TRUE;
    case IDM_CAT_SELECTROWS:
    case IDM_CAT_DESELECTROWS:
      SelectRows(table, b, lParam, id == IDM_CAT_SELECTROWS);
      return TRUE;
    case IDM_CAT_COPYHEADERS:
      TBLDOCOPYHEADERS(table, b->columns);
      return TRUE;
    default:
      return FALSE;
  }
}

// The long-cell and search helpers see each notification before the window acts on it, whatever
// the code.
void TableNotify(HWND window, CatalogBrowseRecord* b, HWND table, WORD id, WORD code) {
  if (b->longCells) TBLLONGTABLENOTIFY(b->longCells, id, MAKELONG(HandleToWord(table), code));
  if (b->search) TBLSEARCHTABLENOTIFY(b->search, id, code, table);
  switch (code) {
    case TBLN_OUTOFMEMORY:
      CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
      InvalidateRect(table, nullptr, TRUE);
      break;
    case TBLN_COLUMNMOVED:
      NotifyDdeServer(b);
      break;
    case TBLN_REPAINTPOS:
      DocRedrawCurrentRowHeader(table);
      break;
    case TBLN_SETTINGSREQUEST:
      // Posted rather than sent, so the table finishes its notification before the modal dialog
      // opens.
      PostMessage(window, WM_COMMAND, IDM_CAT_COLUMNSETTINGS, 0);
      break;
    default:
      break;
  }
  // The returned block replaces the stored one and is freed in Close. Other codes leave the undo
  // state alone.
  if (code == TBLN_BEGINEDIT || code == TBLN_CELLEDITED) b->undoBlock = TBLUNDOCELLPREPARE(code, b->undoBlock);
}

// Opening the source builds a block and returns its handle; the fetch messages instead bring a
// block in wParam, and their outcome is written into its status field.
LRESULT Transfer(HWND window, CatalogBrowseRecord* b, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND table = CatTableOf(window);
  if (!b || !table) return 0;
  if (message == DFFM_OPENSOURCE)
    return static_cast<LRESULT>(HandleToWord(ZTTBUILDTABLE(window, table, b->columns, b->sortBlock, 10, 0, 0)));
  HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(wParam));
  if (!block || !GlobalLock(block)) return 1;  // a block that cannot be locked is left alone
  GlobalUnlock(block);
  // The return value is 1 only for status 0: a fetched row gives status 0 and returns 1, a failed
  // one gives status 1 and returns 0, and a request for a long value gives status 4 and returns 0.
  // The block is unlocked while the table helper works on it and locked again just to store the
  // status.
  WORD status = 4;  // long values of the catalog are not served
  if (message != DFFM_FETCHLONG) status = TBLDOZTTMESSAGE(table, b->longCells, message, wParam, lParam) ? 0 : 1;
  if (auto* head = static_cast<ZttBlock*>(GlobalLock(block))) {
    head->status = status;
    GlobalUnlock(block);
  }
  return status == 0;
}

// Describes this window type to DocWindowProc, which receives the messages the catalog procedure
// does not answer itself.
const DocWindowClass kWindowClass = {
    .docType = DOCTYPE_CATALOG,
    .capabilities = CAT_CAPABILITIES,
    .typeIndex = &catModule.typeIndex,
    .iniPath = catModule.iniPath,
    .iniPathSize = sizeof catModule.iniPath,
    .tableOf = CatTableOf,
    .normalRectOf = nullptr,
    .status = CatStatus,
    .loadString = nullptr,  // the caption is the catalog's own (CatSetTitle)
    .titlePrefix = 0,
    .answeredZero = KDM_ANSWEREDZERO_CATALOG,
};

}  // namespace

// The property holds a local memory handle, not a pointer. Null comes back for a null window,
// before WM_NCCREATE has set the property, and after Close has removed it.
CatalogInstanceInfo* CatInfoOf(HWND window) {
  HLOCAL h = window ? static_cast<HLOCAL>(GetProp(window, CAT_PROP)) : nullptr;
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);  // a fixed block: the address stays
  return static_cast<CatalogInstanceInfo*>(p);
}

// Only the parent is tested with IsWindow; the child handle is returned as stored. Code that
// destroys the table must therefore zero the word, as the sort and the close do.
HWND CatTableOf(HWND window) {
  return window && IsWindow(window) ? WordToHandle<HWND>(GetWindowWord(window, CAT_WW_TABLE)) : nullptr;
}

// Reaches the record from the table's own window word; a zero word, as a failed sort leaves it,
// gives null.
CatalogBrowseRecord* CatBrowseOfTable(HWND table) {
  if (!table || !IsWindow(table)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(table, CAT_TW_RECORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);
  return static_cast<CatalogBrowseRecord*>(p);
}

// The browse record outlives a table that a failed rebuild or sort left destroyed: the
// window keeps it as a property too, and the close frees it.
CatalogBrowseRecord* CatBrowseOf(HWND window) {
  HLOCAL h = window ? static_cast<HLOCAL>(GetProp(window, CAT_BROWSE_PROP)) : nullptr;
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);
  return static_cast<CatalogBrowseRecord*>(p);
}

// A number once given is kept; zero asks for a new one. Number 1 has the fixed identifier "0",
// while later windows draw a random identifier once and keep it.
void CatNumberWindow(HWND window) {
  CatalogBrowseRecord* b = CatBrowseOf(window);
  if (!b) return;
  if (!b->instanceNumber) {
    WORD count = 0;
    // Counting the others gives the next free number only because CatRenumberWindows closes gaps:
    // with windows 1 and 2 open, the count of 2 makes this one number 3.
    for (HWND w : CatalogWindows())
      if (w != window && SameCatalogTable(w, window)) ++count;
    b->instanceNumber = static_cast<WORD>(count + 1);
  }
  if (b->instanceNumber == 1)
    lstrcpy(b->identifier, "0");
  else if (!b->identifier[0])
    STRGGETRANDOMIDENTIFIER(b->identifier, sizeof b->identifier);
}

// The title is the prefix, a browse-only tag if it applies, then database:kind, with the number
// added when another window shows the table or this one is above 1. Needs both records and does
// nothing without them.
void CatSetTitle(HWND window) {
  CatalogInstanceInfo* info = CatInfoOf(window);
  CatalogBrowseRecord* b = CatBrowseOf(window);
  if (!info || !b) return;
  char title[300], part[80], kind[40];
  CatLoadString(IDS_CAT_TITLEPREFIX, title, sizeof title);
  if (b->browseOnly) lstrcat(title, CatLoadString(IDS_CAT_BROWSEONLYTAG, part, sizeof part));
  UINT kindId = info->command == IDM_CAT_VIEWS     ? IDS_CAT_KIND_VIEWS
                : info->command == IDM_CAT_INDEXES ? IDS_CAT_KIND_INDEXES
                : info->command == IDM_CAT_TABLES  ? IDS_CAT_KIND_TABLES
                                                   : IDS_CAT_KIND_COLUMNS;
  CatLoadString(kindId, kind, sizeof kind);
  HWND twin = nullptr;
  for (HWND w : CatalogWindows())
    if (w != window && SameCatalogTable(w, window)) twin = w;
  char tail[200];
  if (twin || b->instanceNumber > 1)
    wsprintf(tail, "%s:%s:%d", info->database, kind, b->instanceNumber);
  else
    wsprintf(tail, "%s:%s", info->database, kind);
  lstrcat(title, tail);
  char current[300];
  GetWindowText(window, current, sizeof current);
  // An unchanged title is not set again, which also spares the DDE server a topic it already has.
  // The topic is built anew because it carries the window's number and identifier.
  if (lstrcmp(current, title) != 0) {
    SetWindowText(window, title);
    if (b->instanceNumber == 1 && b->ddeServer && IsWindow(b->ddeServer)) {
      char topic[129];
      if (Describe(window, topic, 0)) SendMessage(b->ddeServer, DDSM_SETTOPIC, 0, reinterpret_cast<LPARAM>(topic));
    }
  }
  if (twin)
    if (CatalogBrowseRecord* o = CatBrowseOf(twin); o && o->instanceNumber == 1) {
      // The first window shows its number too once there is a second.
      char other[300], otherTail[200];
      CatLoadString(IDS_CAT_TITLEPREFIX, other, sizeof other);
      wsprintf(otherTail, "%s:%s:%d", info->database, kind, 1);
      lstrcat(other, otherTail);
      SetWindowText(twin, other);
    }
}

// Collects the windows on the same database, user and browse table. The names come as separate
// strings because the record they were taken from may already be freed.
void CatRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR browseTable, WORD closedNumber) {
  std::vector<HWND> rest;
  for (HWND w : CatalogWindows()) {
    CatalogInstanceInfo* i = CatInfoOf(w);
    CatalogBrowseRecord* o = CatBrowseOf(w);
    if (i && o && lstrcmpi(i->database, database) == 0 && lstrcmp(i->user, user) == 0 &&
        lstrcmp(o->browseTable, browseTable) == 0)
      rest.push_back(w);
  }
  // Each collected window was checked to have a browse record, so these callbacks may use
  // CatBrowseOf without a null test. The window that moves up to number 1 may make changes from
  // then on, takes the identifier "0" and gets a DDE server before its title is set.
  DocRenumberWindows(
      rest, closedNumber, [](HWND w) -> WORD& { return CatBrowseOf(w)->instanceNumber; },
      [](HWND w) {
        CatalogBrowseRecord* o = CatBrowseOf(w);
        o->instanceNumber = 1;
        o->browseOnly = 0;
        lstrcpy(o->identifier, "0");
        if (!o->ddeServer) CatCreateDdeServer(w, o);
        CatSetTitle(w);
      },
      CatSetTitle);
}

// The topic includes the instance number and identifier, so the window must be numbered first.
// Without a descriptor no server is created and the record's handle stays as it was.
void CatCreateDdeServer(HWND window, CatalogBrowseRecord* b) {
  char topic[129] = "";
  if (!Describe(window, topic, 0)) return;
  // Each execute string maps to a menu command id, so DDE requests run through the same Command
  // cases as the menu; the two with %d,%d carry a row range that SelectRows parses.
  static const DocDdeItem kItems[] = {{"[CopyAll]", IDM_CAT_COPYALL},    {"[SelectRows(%d,%d)]", IDM_CAT_SELECTROWS},
                                      {"[Copy]", IDM_CAT_COPY},          {"[CloseDoc]", IDM_CAT_CLOSE},
                                      {"[DeSelectRows(%d,%d)]", IDM_CAT_DESELECTROWS},
                                      {"[CopyHeaders]", IDM_CAT_COPYHEADERS}};
  b->ddeServer = DocCreateDdeServer(window, catModule.kernelInstance, topic, catModule.procs[CATPROC_CANRENDER],
                                    catModule.procs[CATPROC_RENDER], kItems);
}

extern "C" {

BOOL CatCanRenderFormat(WORD unused, UINT format) {
  return format == CF_TEXT || format == CBSGETFORMATNUMBER(3);
}

HGLOBAL CatRenderFormat(HWND server, UINT format) {
  HWND window = GetParent(server);
  CatalogBrowseRecord* b = CatBrowseOf(window);
  HWND table = CatTableOf(window);
  if (!b || !table) return nullptr;
  // For format number 3 this block is itself the result and passes to the caller. For text it is
  // just the source of the conversion and is freed here.
  HGLOBAL block = ZTTBUILDTABLE(window, table, b->columns, b->sortBlock, 10, 0, 0);
  if (format == CBSGETFORMATNUMBER(3)) {
    if (!block) CatMessage(window, IDS_CAT_NOROOMTOTRANSFER, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return block;
  }
  if (!block) return nullptr;
  HGLOBAL rendered = CBSRENDERTABLEINFORMAT(window, CBS_RENDER_ROWS, format, block, nullptr, nullptr);
  GlobalFree(block);
  if (!rendered) CatMessage(window, IDS_CAT_NOROOMTOTRANSFER, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  return rendered;
}

LRESULT CALLBACK CATALOGDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // During WM_NCCREATE the properties are not set yet, so the lookups are skipped and the instance
  // being created is taken from catModule.current. On later messages this window's own instance
  // becomes the current one.
  CatalogInstanceInfo* info = message == WM_NCCREATE ? nullptr : CatInfoOf(window);
  if (info) catModule.current = info;
  CatalogBrowseRecord* b = message == WM_NCCREATE ? nullptr : CatBrowseOf(window);
  switch (message) {
    case WM_NCCREATE: {
      CatalogInstanceInfo* creating = catModule.current;
      SetWindowWord(window, CAT_WW_TABLE, 0);
      if (!creating) return FALSE;
      // The table child comes before the properties: if it cannot be created, returning FALSE
      // cancels the window before it names either record.
      if (!creating->service && catModule.creating) {
        CatalogBrowseRecord* record = catModule.creating;
        record->window = window;
        HWND table = CatCreateTableChild(window, creating, record);
        if (!table) return FALSE;
        SetWindowWord(window, CAT_WW_TABLE, HandleToWord(table));
        SetProp(window, CAT_BROWSE_PROP, LocalHandle(record));
        if (record->formView) SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0);
      }
      SetProp(window, CAT_PROP, LocalHandle(creating));
      creating->window = window;
      break;
    }
    case WM_CREATE:
      if (!info || info->service) return 0;
      if (info->chosenCommand < 0) info->chosenCommand = static_cast<SHORT>(info->command);
      // The order matters: numbering decides whether there is a DDE server and supplies its topic,
      // and the title shows the number and may send the server its topic again.
      CatNumberWindow(window);
      if (b && b->instanceNumber == 1) CatCreateDdeServer(window, b);
      CatSetTitle(window);
      return 0;
    case WM_MDIACTIVATE:
      DocSwitchMenu(catModule.instance, "CatalogMenu", catModule.typeIndex, 5, wParam != 0, lParam);
      // A refresh asked for with wParam 0 waits until the window is activated. The flag is cleared
      // before the rebuild so it runs once, and the record is looked up again afterwards.
      if (wParam && b && b->refreshPending) {
        b->refreshPending = 0;
        CatRebuild(window);
        NotifyDdeServer(CatBrowseOf(window));
      }
      return 0;
    // A DDE initiate broadcast does not reach child windows, so it is handed down to the server
    // child.
    case WM_DDE_INITIATE:
      return b && b->ddeServer && IsWindow(b->ddeServer) ? SendMessage(b->ddeServer, message, wParam, lParam) : 0;
    case DFFM_OPENSOURCE:
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      return Transfer(window, b, message, wParam, lParam);
    case WM_COMMAND:
      // A nonzero low word of lParam is the window of a notifying control. Menu and DDE commands
      // must have zero there, which is why SelectRows finds its item handle in the high word.
      if (LOWORD(lParam)) {
        HWND from = WordToHandle<HWND>(LOWORD(lParam));
        if (b && from == b->ddeServer && HIWORD(lParam) == DDSN_CLOSEDOCUMENT) {
          SendMessage(window, KDM_CLOSE, 0, static_cast<LPARAM>(b->closeParameter));
          return 0;
        }
        if (b) TableNotify(window, b, from, static_cast<WORD>(wParam), HIWORD(lParam));
        return 0;
      }
      if (info && Command(window, info, b, static_cast<WORD>(wParam), lParam)) return 0;
      break;
    case KDM_GETDATABASE:
      if (!info || !lParam) return 0;
      // The caller's buffer must be at least as large as the database field, since no size comes
      // with the message. An empty name is copied but answered with zero.
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), info->database, sizeof info->database);
      return info->database[0] != 0;
    case KDM_INITMENU:
      if (info) InitMenu(window, info, b, reinterpret_cast<HMENU>(wParam));
      return 0;
    case KDM_CLOSE:
      return Close(window, info, lParam);
    case KDM_GETFILENAME: {
      if (!info || !lParam) return 0;
      char prefix[40];
      CatLoadString(IDS_CAT_TITLEPREFIX, prefix, sizeof prefix);
      return LINKBUILDDESCRIPTOR(reinterpret_cast<LPSTR>(lParam), catModule.className, info->database, info->user,
                                 b ? b->browseTable : "", prefix, wParam == 0 && b ? b->identifier : nullptr,
                                 wParam == 0 && b ? b->instanceNumber : static_cast<WORD>(0));
    }
    case KDM_REFRESH:
      if (!b) return 0;
      // Nonzero wParam rebuilds at once and restores form view; zero just marks the window, and
      // the next activation does the work.
      if (wParam) {
        CatRebuild(window);
        if (CatalogBrowseRecord* now = CatBrowseOf(window)) {
          if (now->formView)
            if (HWND table = CatTableOf(window)) SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0);
          NotifyDdeServer(now);
        }
        UpdateWindow(window);
      } else {
        b->refreshPending = 1;
      }
      return 0;
    case KDM_RELEASEEDITTOKEN:
      // Answers 1 only if the token was held. Giving it up makes the columns read-only until
      // something sets them otherwise.
      if (!info || !info->editTokenHeld) return 0;
      info->editTokenHeld = 0;
      if (b) b->columnsReadOnly = 1;
      return 1;
    case KDM_USESTABLE:
      return b && lParam && lstrcmp(reinterpret_cast<LPCSTR>(lParam), b->browseTable) == 0;
    case KDM_GETLINKSTATE:
      return b ? b->instanceNumber : 0;
    case KDM_GETTABLESTYLE:
      if (b) DocCopyTableStyle(b->tableStyle, lParam);
      return 0;
    case KDM_SETTABLESTYLE: {
      HWND table = CatTableOf(window);
      if (!b || !table || !lParam) return 0;
      DocApplyTableStyle(table, b->tableStyle, *reinterpret_cast<const TableStyle*>(lParam), b->backBrush, b->font);
      return 0;
    }
    default:
      break;
  }
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}

}  // extern "C"
