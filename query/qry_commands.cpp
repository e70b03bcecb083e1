// The query window's menu commands and menu states, the notifications of its result
// table and DDE server child, and saving: the close question, Save and Save As.
// Commands that DDE clients execute arrive from the DDE server child and run as the menu
// commands do, with the executed text's handle in the high word of lParam.
#include <cstring>
#include <string>

#include "common/document_table.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "query/column_titles.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "query/show_query_dialog.h"

namespace {

// Runs the commands of a query window against its QueryDocument record. QryWindowCommand switches
// on the command id, answers true for an id it handles and leaves the message's answer in *result.
// Changes to the query or its layout set doc->modified, which QryAskToSave reads before a close. A
// change that makes the rows wrong also sets resultOutOfDate, which a successful Execute clears
// and which QrySaveFile looks at before it writes. The result table and the DDE server child reach
// the same record through QryTableNotify, and the child's execute items go on to QryWindowCommand.
void Execute(HWND window, WORD source) { SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, source)); }

// Sent rather than posted, so the handler has returned before the caller goes on to print, copy,
// select or export the rows.
void StopFetch(HWND window) { SendMessage(window, QRYM_STOPFETCH, 0, 0); }

// Copy and Copy All: the marks keep the columns the user did not choose out of it.
void Copy(HWND window, QueryDocument* doc, HWND table, bool all) {
  // The marks are cleared right after the copy and before its result is tested, so a failed copy
  // leaves no column marked. A return added between the two calls would break that.
  QryMarkCopyColumns(doc, TRUE);
  HGLOBAL cache = all ? TBLDOCOPYALL(table, doc->resultColumns, doc->sortList)
                      : TBLDOCOPY(table, doc->resultColumns, doc->sortList);
  QryMarkCopyColumns(doc, FALSE);
  // A null cache means that the copy failed: the user is told and the old renderCache stays.
  // Otherwise DocKeepRenderCache gets both handles, and its answer replaces the field.
  if (!cache)
    QryMessage(window, IDS_QRY_CANNOTTRANSFER, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
  else
    doc->renderCache = DocKeepRenderCache(doc->renderCache, cache);
}

// longCells is a handle kept as a word, 0 while there is none, so it is tested before it is handed
// on. While this answers true, Copy, Copy To and Object go to the long editor instead of the
// table.
bool LongEditorActive(QueryDocument* doc) {
  return doc->longCells && TBLCANEDITLONG(WordToHandle<HGLOBAL>(doc->longCells));
}

// Callers ask LongEditorActive first; a longCells of 0 is not caught here.
LRESULT LongEditCommand(QueryDocument* doc, WORD id, LPARAM lParam) {
  return TBLPROCESSLONGEDITCMD(WordToHandle<HGLOBAL>(doc->longCells), id, lParam);
}

// Prepares the record for a save dialog but shows nothing; the caller passes it to
// SVASDODLGSAVEAS. The window's present file name and description become the starting values.
void FileDialog(HWND window, QueryDocument* doc, FileDialogInfo& info, WORD mode, DWORD flags, int captionId) {
  // Clears the whole record first, so fields not set below are zero and the text buffers are empty
  // strings even if a message leaves them untouched.
  std::memset(&info, 0, sizeof info);
  info.mode = mode;
  info.typeIndex = qryModule.typeIndex;
  info.flags = flags;
  QryLoadString(captionId, info.caption, sizeof info.caption);
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(info.fileName));
  SendMessage(window, KDM_GETDESCRIPTION, sizeof info.description, reinterpret_cast<LPARAM>(info.description));
}

// While a long column is shown the switch is refused in either direction, and the record stays as
// it was.
void ToggleNoDuplicates(HWND window, QueryDocument* doc) {
  if (doc->longColumnShown) {
    QryMessage(window, IDS_QRY_NODUPLONG, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
    return;
  }
  doc->noDuplicates = !doc->noDuplicates;
  doc->modified = 1;
  // Must be set before the execution below. A successful Execute clears it, so setting it
  // afterwards would mark fresh rows as out of date. With autoExecute off it stays set until a
  // later Execute.
  doc->resultOutOfDate = 1;
  QryQueryChanged(window, doc);
  if (doc->complete && doc->autoExecute) Execute(window, 1);
}

// The item is grayed when enabled is false, not when it is true. MF_BYCOMMAND also finds items
// inside submenus, so the caller can pass the top menu.
void Grayed(HMENU menu, UINT id, bool enabled) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}
void Checked(HMENU menu, UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

}  // namespace

// Answers 1 when the close may go on and 0 when the window must stay. An unmodified document asks
// nothing and answers 1, because answer starts as IDYES.
LRESULT QryAskToSave(HWND window, QueryDocument* doc) {
  int answer = IDYES;
  if (doc->modified) {
    // An embedded document needs no file name: QrySaveFile tests embedded before it looks at the
    // name, so an empty doc->fileName does no harm here.
    if (doc->embedded) {
      answer = QryMessage(window, IDS_QRY_UPDATECLIENT, IDS_QRY_ACTIVITY, MB_YESNOCANCEL | MB_ICONQUESTION, nullptr);
      if (answer == IDYES) SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(doc->fileName));
    } else if ((answer = DBCNSAVEDDECONNECTION(window)) == IDYES) {
      // Reached only when DBCNSAVEDDECONNECTION answered IDYES. A No or Cancel given there is
      // already the final answer, and the second question is skipped.
      char text[300], name[129];
      QryLoadString(IDS_QRY_SAVECHANGESTO, text, sizeof text);
      SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
      // Ends up behind the last separator. For C:\DATA\SALES.QRY it moves to \DATA\SALES.QRY, then
      // DATA\SALES.QRY, then SALES.QRY; a name without separators is shown whole.
      const char* bare = name;
      for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') bare = p + 1;
      // strncat's limit does not count the terminator, hence the - 1: after a question of 40
      // characters up to 259 more are added, which with the zero fills the 300 bytes.
      std::strncat(text, bare, sizeof text - std::strlen(text) - 1);
      answer = QryMessage(window, 0, IDS_QRY_SAVEQUERYCAPTION, MB_YESNOCANCEL | MB_ICONQUESTION, text);
      if (answer == IDYES) {
        if (doc->fileName[0]) {
          SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(doc->fileName));
        } else {
          FileDialogInfo info;
          FileDialog(window, doc, info, FDI_MODE_FILE, 0x1028, IDS_QRY_SAVEASCAPTION);
          // Cancelling this dialog saves nothing, so modified is still set and the test further
          // down turns the Yes into IDCANCEL.
          if (SVASDODLGSAVEAS(window, &info)) {
            SendMessage(window, KDM_SETDESCRIPTION, 0, reinterpret_cast<LPARAM>(info.description));
            SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(info.fileName));
          }
        }
      }
    }
    // A save that did not happen keeps the window; No closes without saving.
    if (answer == IDYES && IsWindow(window) && doc->modified) answer = IDCANCEL;
  }
  // Yes after a completed save and No both give 1. A save has to clear doc->modified, or a Yes
  // could not close the window.
  return answer != IDCANCEL;
}

// Answers 1 only after the query file was written. An embedded document is handed to its client
// instead and answers 0, as do a missing name and a failed write.
LRESULT QrySaveFile(HWND window, QueryDocument* doc, LPCSTR fileName) {
  if (doc->embedded) {
    JOLESAVEDOBJECT(doc->oleObject);
    return 0;
  }
  if (!fileName || !fileName[0]) return 0;
  // The same call that FirstBuild uses to build without fetching. resultOutOfDate is not cleared
  // in this function.
  if (doc->resultOutOfDate) QryExecute(window, doc, FALSE, 2, 0);
  // Kept because the record's number is reset to 0 below, before QryRenumberInstances needs the
  // old one.
  WORD number = doc->instanceNumber;
  char database[65], user[65], oldName[129], newName[129];
  lstrcpyn(database, doc->database, sizeof database);
  lstrcpyn(user, doc->user, sizeof user);
  // Copies are needed because fileName may be doc->fileName itself, as when QryAskToSave sends it,
  // and because the field is overwritten before the old name is used for the last time.
  lstrcpyn(oldName, doc->fileName, sizeof oldName);
  lstrcpyn(newName, fileName, sizeof newName);
  // Name, topic and instance number change only after this succeeds, so a failed write leaves the
  // document under its old name.
  if (!QryWriteQueryFile(window, newName)) return 0;
  // A byte comparison: names that differ only in case count as a rename.
  bool renamed = std::strcmp(oldName, newName) != 0;
  lstrcpyn(doc->fileName, newName, sizeof doc->fileName);
  if (renamed && doc->ddeServer && IsWindow(doc->ddeServer))
    SendMessage(doc->ddeServer, DDSM_SETTOPIC, 0, reinterpret_cast<LPARAM>(doc->fileName));
  // The number is cleared, assigned anew under the new name, and only then is the title rebuilt,
  // so the title cannot be made from the old name or number.
  doc->instanceNumber = 0;
  QryAssignInstance(window);
  QryUpdateTitle(window);
  // Starts behind the number this window gave up: if it was instance 2 of the old file, 3 is
  // passed.
  if (renamed) QryRenumberInstances(database, user, oldName, static_cast<WORD>(number + 1));
  return 1;
}

// Answers 0 when the dialog is cancelled, before the description or the file is touched.
LRESULT QrySaveAs(HWND window, QueryDocument* doc) {
  FileDialogInfo info;
  FileDialog(window, doc, info, FDI_MODE_FILE, 0x1028, doc->embedded ? IDS_QRY_SAVEEMBEDDED : IDS_QRY_SAVEASCAPTION);
  if (!SVASDODLGSAVEAS(window, &info)) return 0;
  SendMessage(window, KDM_SETDESCRIPTION, 0, reinterpret_cast<LPARAM>(info.description));
  if (doc->embedded) {
    // Writing an embedded query to a file only makes a copy, and its client has not been updated.
    // The flag is therefore put back to its value from before the write.
    WORD modified = doc->modified;
    BOOL written = QryWriteQueryFile(window, info.fileName);
    doc->modified = modified;
    return written;
  }
  return SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(info.fileName));
}

extern "C" {

// Sorts by sender: the result table's notifications reach the switch at the end, while other
// children are dealt with in the first block and never get there.
void QryTableNotify(HWND window, WORD id, WORD code, HWND child) {
  QueryDocument* doc = QryDocumentOf(window);
  HWND table = QryTableOf(window);
  if (!doc) return;
  if (!table || child != table) {
    // From a child other than the table, id 0 means a notification and not a command. Only the
    // close request is acted on, with the record's deferredClose passed along.
    if (id == 0) {
      if (code == DDSN_CLOSEDOCUMENT) SendMessage(window, KDM_CLOSE, 0, static_cast<LPARAM>(doc->deferredClose));
      return;
    }
    // An execute item of a DDE client; its Execute runs as another document's (source 2).
    if (child && child == static_cast<HWND>(doc->ddeServer)) {
      // Needed for the call, then dropped, since this function returns nothing.
      LRESULT result = 0;
      // For items other than Execute, code holds the item text's handle. It goes into the high
      // word, where CommandText looks for it.
      QryWindowCommand(window, doc, id, id == IDM_QRY_EXECUTE ? MAKELPARAM(0, 2) : MAKELPARAM(0, code), &result);
    }
    return;
  }
  // The long editor and the search see each table notification, also those the switch below
  // ignores.
  if (doc->longCells) TBLLONGTABLENOTIFY(WordToHandle<HGLOBAL>(doc->longCells), id, MAKELPARAM(HandleToWord(table), code));
  if (doc->search) TBLSEARCHTABLENOTIFY(WordToHandle<HGLOBAL>(doc->search), id, code, table);
  switch (code) {
    case TBLN_WIDTHCHANGED:
    case TBLN_SETTINGSCHANGED:
      doc->modified = 1;
      break;
    case TBLN_COLUMNMOVED:
      doc->modified = 1;
      if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
      break;
    case TBLN_SETTINGSREQUEST:
      // Posted, so the dialog opens after the table has returned from its notification and not
      // inside it.
      PostMessage(window, WM_COMMAND, IDM_QRY_COLUMNSETTINGS, 0);
      break;
    case TBLN_FREELONGS:
      // For this code id carries a row number, not a control or command id.
      QryFreeRowLongData(table, static_cast<LONG>(id));
      break;
  }
}

// Works the states out anew from the record at each call, so commands need not update the menu
// when they change a field.
void QryInitMenu(HWND window, HMENU menu) {
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc || !menu) return;
  HWND table = QryTableOf(window);
  bool hasTable = table != nullptr;
  if (!doc->simpleQueries) Grayed(menu, IDM_QRY_GROUPING, SRVCAPQUERYSERVERBOOL(doc->serverType, 6));
  Grayed(menu, IDM_KRN_CUT, false);
  Grayed(menu, IDM_KRN_DELETE, false);
  Grayed(menu, IDM_KRN_PASTE, false);
  bool longEditing = LongEditorActive(doc);
  // Copy has three sources: the long editor sets its own states, a focused edit control needs a
  // selection, and otherwise the table decides.
  if (longEditing) {
    TBLSETLONGMENUSTATE(table, WordToHandle<HGLOBAL>(doc->longCells), menu);
  } else if (HWND focus = GetFocus(); focus && DGTLISEDITWINDOW(focus)) {
    // The low word is the start of the selection and the high word its end. 5 and 5 is a bare
    // caret and grays Copy; 5 and 9 enables it.
    DWORD sel = static_cast<DWORD>(SendMessage(focus, EM_GETSEL, 0, 0));
    Grayed(menu, IDM_QRY_COPY, hasTable && LOWORD(sel) != HIWORD(sel));
  } else {
    Grayed(menu, IDM_QRY_COPY, hasTable && TBLCANDOCOPY(table));
  }
  // Left out during long editing, so that a state set by TBLSETLONGMENUSTATE is not overwritten.
  if (!longEditing) Grayed(menu, IDM_QRY_COPYTO, DFFCOUNTFILTERS(-1) > 0 && doc->rowsAttached && hasTable);
  for (UINT id : {IDM_QRY_SELECTALL, IDM_QRY_COPYALL, IDM_QRY_COLUMNSETTINGS, IDM_QRY_DISPLAYSETTINGS,
                  IDM_QRY_TABLEVIEW, IDM_QRY_FORMVIEW})
    Grayed(menu, id, hasTable);
  Grayed(menu, IDM_QRY_FIND, doc->rowsAttached);
  Grayed(menu, IDM_QRY_FINDNEXT,
         doc->rowsAttached && doc->search && TBLSEARCHCANREPEAT(WordToHandle<HGLOBAL>(doc->search)));
  // A join takes two tables, so a single string in the block keeps the item gray.
  Grayed(menu, IDM_QRY_JOINS, doc->tables && STRGCOUNTBLOCKSTRINGS(doc->tables) > 1);
  Checked(menu, IDM_QRY_NODUPLICATES, doc->noDuplicates);
  Checked(menu, IDM_QRY_AUTOEXECUTE, doc->autoExecute);
  Checked(menu, IDM_QRY_SHOWSTATISTICS, doc->showStatistics);
  Checked(menu, IDM_QRY_TABLEVIEW, !doc->formView);
  Checked(menu, IDM_QRY_FORMVIEW, doc->formView);
  Grayed(menu, IDM_QRY_EXECUTE, doc->complete);
  // A maximized MDI child puts its system menu in front of the menu bar, which moves the popup at
  // position 1 to position 2.
  HMENU edit = GetSubMenu(menu, IsZoomed(window) ? 2 : 1);
  if (edit) {
    if (doc->longCells) TBLSETOBJECTMENUSTATE(WordToHandle<HGLOBAL>(doc->longCells), edit);
    if (HMENU objects = GetSubMenu(edit, 17))
      Grayed(objects, IDM_QRY_OBJECT + 1, false);
    else
      Grayed(edit, IDM_QRY_OBJECT, false);
  }
  if (!doc->complete) QrySetStaleIndicator(window, doc, doc->alertBitmap != nullptr);
}

}  // extern "C"

// False means the id is unknown here and the caller has to deal with it. A known command that
// cannot run, for example without a table, still answers true with *result 0.
bool QryWindowCommand(HWND window, QueryDocument* doc, WORD id, LPARAM lParam, LRESULT* result) {
  *result = 0;
  HWND table = QryTableOf(window);
  switch (id) {
    case IDM_QRY_CLOSE:
      // KDM_QUERYCLOSE may be refused by the user, and only a nonzero answer closes. Nothing after
      // the close uses window or doc, which may be gone by then.
      if (SendMessage(window, KDM_QUERYCLOSE, 0, 0)) SendMessage(window, KDM_CLOSE, 0, 0);
      return true;
    case IDM_QRY_PRINT: {
      char title[300] = {};
      GetWindowText(window, title, sizeof title);
      StopFetch(window);
      if (table) PRNTPRINTTABLE(table, title);
      return true;
    }
    case IDM_QRY_PRINTSETUP:
      DocPrinterSetup(window, "");
      return true;
    case IDM_QRY_COPY:
      // The comma expression stores the editor's answer in *result and then returns true.
      if (LongEditorActive(doc)) return *result = LongEditCommand(doc, id, lParam), true;
      if (table && TBLCANDOCOPY(table)) Copy(window, doc, table, false);
      return true;
    case IDM_QRY_COPYALL:
      StopFetch(window);
      if (table) Copy(window, doc, table, true);
      return true;
    case IDM_QRY_SELECTALL:
      StopFetch(window);
      if (table) TBLDOSELECTALL(table);
      return true;
    case IDM_QRY_COPYTO: {
      if (LongEditorActive(doc)) return *result = LongEditCommand(doc, id, lParam), true;
      if (!table) return true;
      FileDialogInfo info;
      FileDialog(window, doc, info, FDI_MODE_EXPORT, 0x102C, IDS_QRY_COPYTOCAPTION);
      // The fetch is stopped only after the dialog is confirmed, so cancelling leaves it running.
      if (!SVASDODLGSAVEAS(table, &info)) return true;
      StopFetch(window);
      QryMarkCopyColumns(doc, TRUE);
      DFFDOTBLEXPORT(window, info.typeIndex, info.fileName);
      QryMarkCopyColumns(doc, FALSE);
      return true;
    }
    case IDM_QRY_FIND:
      if (table && doc->search && TBLDODLGSEARCH(table, WordToHandle<HGLOBAL>(doc->search)))
        TBLSEARCHEXECUTE(table, WordToHandle<HGLOBAL>(doc->search), WordToHandle<HGLOBAL>(doc->longCells));
      return true;
    case IDM_QRY_FINDNEXT:
      if (table && doc->search) TBLSEARCHEXECUTE(table, WordToHandle<HGLOBAL>(doc->search), WordToHandle<HGLOBAL>(doc->longCells));
      return true;
    case IDM_QRY_OBJECT:
      if (LongEditorActive(doc)) return *result = LongEditCommand(doc, id, lParam), true;
      return true;
    case IDM_QRY_COLUMNSETTINGS: {
      if (!table) return true;
      // Set for as long as the dialog runs and cleared at the single exit below; an early return
      // in between would leave it set.
      qryModule.columnSettingsRunning = TRUE;
      // Compared with the titles after the dialog to decide on a rebuild. If either block is null
      // the titles count as changed. Both blocks are freed here.
      HGLOBAL before = TBLGETCOLUMNTITLES(table);
      if (TBLDODLGCOLUMNSETTINGS(table, doc->resultColumns, doc->serverType)) {
        qryModule.restorePositions = TRUE;
        HGLOBAL after = TBLGETCOLUMNTITLES(table);
        if (!(before && after && STRGAREBLOCKSEQUAL(before, after))) {
          if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
          QryRebuildTitles(table, doc);
        }
        if (after) GlobalFree(after);
        doc->modified = 1;
        if (doc->longCells) TBLLONGUPDATESCROLLSTYLE(WordToHandle<HGLOBAL>(doc->longCells));
        if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
      }
      if (before) GlobalFree(before);
      qryModule.columnSettingsRunning = FALSE;
      return true;
    }
    case IDM_QRY_TABLEVIEW:
    case IDM_QRY_FORMVIEW: {
      WORD form = id == IDM_QRY_FORMVIEW;
      // Choosing the view already shown does nothing and, above all, does not mark the document
      // modified.
      if (!table || doc->formView == form) return true;
      doc->formView = form;
      SendMessage(table, TBLM_SETVIEW, form ? TBLVIEW_FORM : TBLVIEW_TABLE, 0);
      doc->modified = 1;
      return true;
    }
    case IDM_QRY_DISPLAYSETTINGS: {
      if (!table) return true;
      if (TBLDODLGTABLESETTINGS(window, table)) doc->modified = 1;
      return true;
    }
    case IDM_QRY_EXECUTE: {
      // A plain menu choice has lParam 0 and counts as source 1. Otherwise the high word is the
      // source, so MAKELPARAM(0, 2) gives 2.
      WORD source = lParam == 0 ? 1 : HIWORD(lParam);
      // Set before the execution starts and taken back below only when no table came out of it.
      doc->fetchRunning = 1;
      // Failure closes the window, which may free the record, so the handler returns without
      // touching doc again.
      if (!QryExecute(window, doc, TRUE, source, LOWORD(lParam))) {
        SendMessage(window, KDM_CLOSE, 0, 0);
        return true;
      }
      doc->resultOutOfDate = 0;
      QrySetStaleIndicator(window, doc, FALSE);
      // Looked up again, because the handle read at the top may be null or outdated after the
      // execution.
      table = QryTableOf(window);
      if (table && doc->formView) SendMessage(table, TBLM_SETVIEW, TBLVIEW_FORM, 0);
      if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
      if (table) return *result = 1, true;
      doc->fetchRunning = 0;
      int code = 0;
      if (doc->connectionCursor) DBSERROR(window, doc->connectionCursor, &code);
      if (!code && doc->selectCursor) DBSERROR(window, doc->selectCursor, &code);
      // A lost connection is no fault of the query: the kernel said what happened, and
      // the query stays open with its edits for the next Execute, which connects again.
      if (code == DBERR_CONNECTIONLOST) return *result = 1, true;
      // DBERR_NOTFOUND closes without a question, since the || stops before the message. For other
      // codes, 0 included, OK keeps the window and Cancel closes it.
      if (code == DBERR_NOTFOUND ||
          QryMessage(window, IDS_QRY_EXECUTEFAILED, IDS_QRY_CAPTION, MB_OKCANCEL | MB_ICONHAND, nullptr) == IDCANCEL)
        SendMessage(window, KDM_CLOSE, 0, 0);
      return *result = 1, true;
    }
    case IDM_QRY_STATISTICS:
      if (QryAskStatistics(window, doc) == 1) PostMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 2));
      return true;
    case IDM_QRY_TABLES:
      if (QryChangeTables(window, doc) && doc->autoExecute && doc->complete) Execute(window, 1);
      return true;
    case IDM_QRY_JOINS:
      QryAskJoinKeys(window, doc);
      return true;
    case IDM_QRY_COLUMNS:
      if (table && doc->resultColumns) {
        WORD count = static_cast<WORD>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
        // Stores each column's present position before the columns dialog opens. The message
        // counts from 1, so element 0 asks for column 1, and the loop ends at the smaller of the
        // two counts.
        for (WORD i = 0; i < count && i < TBLCOLARRAYSIZE(doc->resultColumns); ++i)
          if (TblColumn* c = TBLCOLARRAYLOCK(doc->resultColumns, i)) {
            c->docWords[2] = static_cast<WORD>(SendMessage(table, TBLM_GETCOLUMNPOS, i + 1, 0));
            TBLCOLARRAYUNLOCK(doc->resultColumns);
          }
      }
      QryAskColumns(window, doc);
      return true;
    case IDM_QRY_CONDITIONS:
      QryAskConditions(window, doc);
      return true;
    case IDM_QRY_SORT:
      if (QryAskSortOrder(window, doc) == 1) QryStatus(window, IDS_QRY_READY);
      return true;
    case IDM_QRY_GROUPING:
      if (doc->longColumnShown)
        QryMessage(window, IDS_QRY_NOGROUPLONG, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
      else if (QryAskGrouping(window, doc) == 1)
        QryStatus(window, IDS_QRY_READY);
      return true;
    case IDM_QRY_NODUPLICATES:
      ToggleNoDuplicates(window, doc);
      return true;
    case IDM_QRY_SHOWSQL:
      QryShowSqlDialog(window, doc);
      return true;
    case IDM_QRY_PREFERENCES:
      // -1 means that the dialog could not be created; other answers need no handling here.
      if (DialogBoxParam(QryResources(), "PREFER", window, &DLGPREFERPROC, reinterpret_cast<LPARAM>(doc)) == -1)
        QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
      return true;
    case IDM_QRY_AUTOEXECUTE:
      doc->autoExecute = !doc->autoExecute;
      return true;
    case IDM_QRY_SHOWSTATISTICS:
      doc->showStatistics = !doc->showStatistics;
      doc->modified = 1;
      return true;
    case IDM_QRY_INFORMATION:
      QryDescriptionDialog(window, doc);
      return true;
    case IDM_QRY_SELECTROWS:
    case IDM_QRY_CHANGECONDITION:
    case IDM_QRY_DESELECTROWS:
      QryRowSelectionCommand(window, doc, id, lParam);
      return true;
    case IDM_QRY_COPYHEADERS:
      if (!table) return true;
      QryMarkCopyColumns(doc, TRUE);
      TBLDOCOPYHEADERS(table, doc->resultColumns);
      QryMarkCopyColumns(doc, FALSE);
      return true;
  }
  return false;
}
