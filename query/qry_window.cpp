// The query window's procedure: its answers to the kernel-document protocol (the
// document's name, database, style, verbs, native data, refresh and the close, which
// waits while DDE clients are connected), its activation (menu and status bar), its
// own stop-fetch message, the record freed when the window is destroyed before its close
// could finish, and the routing of WM_COMMAND to the table notifications and the menu
// commands (qry_commands.cpp).
#include <algorithm>
#include <cstring>

#include "common/document_window.h"
#include "common/str_block.h"
#include "platform/win/exports.h"
#include "query/qry_execute.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

extern "C" HGLOBAL TBLMETAFILE(HWND table);

namespace {

LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProc(window, message, wParam, lParam);
}

void Execute(HWND window, WORD source) {
  // The low word of lParam is 0, which makes QUERYDOCWNDPROC treat this as a menu command and not
  // as a notification from a control. The high word carries the source: 1 for the user or a change
  // of the query, 2 for the kernel, a verb or another document.
  SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, source));
  // The window may be gone after the command, for instance when the user chose to leave.
  if (IsWindow(window)) UpdateWindow(window);
}

// KDM_CLOSE: a close that DDE clients hold up waits for the server's code 1.
LRESULT CloseDocument(HWND window, QueryDocument* doc, LPARAM lParam) {
  // Number and names are copied now because QryRenumberInstances needs them after the record has
  // been freed.
  WORD number = doc->instanceNumber;
  char database[65], user[65], fileName[129];
  lstrcpyn(database, doc->database, sizeof database);
  lstrcpyn(user, doc->user, sizeof user);
  lstrcpyn(fileName, doc->fileName, sizeof fileName);
  // Stored before the test below, so that a close held up by DDE clients can later be resumed with
  // the same argument. Until then the record and the window stay complete.
  doc->deferredClose = static_cast<DWORD>(lParam);
  if (DocDdeHoldsClose(doc->ddeServer)) return 0;
  DocNotifyFrameClosing(window, lParam);
  QryHideIndicators(window, STATIND_ALL);
  HWND table = QryTableOf(window);
  // The timer is stopped before its procedure instance is released; the other way round a tick
  // could call through a freed address.
  if (doc->timerProc) {
    if (table) KillTimer(table, 0);
    FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
    doc->timerRunning = 0;
  }
  if (table && IsWindow(table)) {
    // The long data is released while the table still exists, since it is reached through the
    // table's handle.
    QryFreeAllLongData(table);
    SendMessage(table, WM_CLOSE, 0, 0);
  }
  // Needs oleObject from the record, so it comes before QryFreeDocument.
  if (doc->embedded) JOLEDELETINGOBJECT(doc->oleObject);
  QryFreeDocument(window, doc);
  --qryModule.openWindows;
  SetWindowWord(window, QRY_WW_TABLE, 0);
  // The window must be gone before the renumbering, or the walk over the query windows would still
  // meet it.
  DefaultProc(window, WM_CLOSE, 0, 0);
  // Renumbering starts behind the closed window: closing number 1 of three passes 2, and the
  // former second window becomes the first.
  QryRenumberInstances(database, user, fileName, static_cast<WORD>(number + 1));
  return 0;
}

void SetDescription(QueryDocument* doc, LPCSTR text) {
  // When DocStoreText answers 0, the record keeps the handle it had.
  if (HGLOBAL d = DocStoreText(doc->description, text)) doc->description = d;
}

// KDM_GETNATIVEDATA: the query file's bytes behind the window's handle, in one block.
HGLOBAL NativeData(HWND window) {
  WORD handle = HandleToWord(window);
  return DocNativeData(
      [window](LPCSTR temp) {
        // Writing a file names the document after it and clears its modified mark; native
        // data is a copy, so the document keeps its own name and state.
        QueryDocument* doc = QryDocumentOf(window);
        char fileName[sizeof doc->fileName] = {};
        WORD modified = 0;
        if (doc) {
          lstrcpyn(fileName, doc->fileName, sizeof fileName);
          modified = doc->modified;
        }
        BOOL written = QryWriteQueryFile(window, temp);
        // Name and modified mark are put back whether or not the writing succeeded.
        if (doc) {
          lstrcpyn(doc->fileName, fileName, sizeof doc->fileName);
          doc->modified = modified;
        }
        return written != FALSE;
      },
      &handle, sizeof handle, 65534);
}

// Switches menu, status indicators and out-of-date mark with the activation, and may run the query
// again when the window comes to the front. The order matters: the indicators are set first,
// because executing comes last and can take the window away.
void Activate(HWND window, QueryDocument* doc, WPARAM activated, LPARAM lParam) {
  doc->active = activated ? 1 : 0;
  // The menu is adjusted to this record: simple queries lose the grouping command, and embedded
  // ones show the update and save-copy texts instead of the usual save commands.
  DocSwitchMenu(qryModule.instance, "QUERYMENU", qryModule.typeIndex, 5, activated != 0, lParam, [doc](HMENU menu) {
    if (doc->simpleQueries) DeleteMenu(menu, IDM_QRY_GROUPING, MF_BYCOMMAND);
    if (!doc->embedded) return;
    char text[80];
    DocRenameMenuItem(menu, IDM_QRY_SAVE, QryLoadString(IDS_QRY_UPDATE, text, sizeof text));
    DocRenameMenuItem(menu, IDM_QRY_SAVEAS, QryLoadString(IDS_QRY_SAVECOPYAS, text, sizeof text));
  });
  if (doc->rowStatus) {
    if (!activated) {
      QryHideIndicators(window, STATIND_ALL);
    } else {
      QryShowIndicators(window, STATIND_ROWS | STATIND_ROWCOUNT | STATIND_POSITION);
      // A negative row count is displayed as 0. The count is left out while rows are still being
      // fetched or after the locks were released, where the indicators below tell the state.
      if (!doc->fetchRunning && !doc->locksReleased) QryRowDisplay(window, 2, std::max<LONG>(0, doc->rowCount), std::max<LONG>(0, doc->rowCount));
      if (doc->fetchRunning)
        QryShowIndicators(window, STATIND_BACKFETCH);
      else if (doc->locksReleased)
        QryShowIndicators(window, STATIND_LOCKSFREE);
    }
  }
  if (!activated) {
    QrySetStaleIndicator(window, doc, FALSE);
    return;
  }
  // Without automatic execution the user is only told that the result is old, and only when there
  // is a bitmap to show it with.
  if (!doc->autoExecute) {
    QrySetStaleIndicator(window, doc, doc->resultOutOfDate && doc->alertBitmap);
  } else if (doc->complete && doc->resultOutOfDate && !qryModule.documentBeingCreated) {
    // While the database library yields, another statement is still in progress, so the execution
    // is posted to be tried again later. A document still being created is not executed here at
    // all.
    if (DBSISYIELDING())
      PostMessage(window, KDM_REEXECUTE, 0, 0);
    else
      Execute(window, 2);
  }
}

// Describes the query window to DocWindowProc, which handles the messages that QUERYDOCWNDPROC
// leaves over. The callbacks give it access to the record and the table without knowing their
// layout.
const DocWindowClass kWindowClass = {
    .docType = DOCTYPE_QUERY,
    .capabilities = QRY_CAPABILITIES,
    .typeIndex = &qryModule.typeIndex,
    .iniPath = qryModule.iniPath,
    .iniPathSize = sizeof qryModule.iniPath,
    .tableOf = QryTableOf,
    .normalRectOf = [](HWND window) -> RECT* {
      QueryDocument* doc = QryDocumentOf(window);
      return doc ? &doc->savedRect : nullptr;
    },
    .status = [](HWND window, UINT item) { QryStatus(window, static_cast<int>(item)); },
    .loadString = QryLoadString,
    .titlePrefix = IDS_QRY_TITLEPREFIX,
    .answeredZero = KDM_ANSWEREDZERO,
};

}  // namespace

extern "C" LRESULT CALLBACK QUERYDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // At WM_NCCREATE the window words are not filled yet, so there is no record to look up; later
  // messages find it through word 2, and it may still be null.
  QueryDocument* doc = message == WM_NCCREATE ? nullptr : QryDocumentOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowWord(window, QRY_WW_TABLE, 0);
      // Stores the local handle of the record in a 16-bit window word, taken from
      // qryModule.creating, which the creator must have set before making the window.
      SetWindowWord(window, QRY_WW_RECORD,
                    qryModule.creating ? HandleToWord(LocalHandle(qryModule.creating)) : 0);
      break;
    case WM_CREATE:
      if (!doc) return 0;
      // The number comes first: the title shows it, and the test for the first window below reads
      // it.
      QryAssignInstance(window);
      QryUpdateTitle(window);
      if (doc->instanceNumber == 1) {
        STATHANDLECONTROLS(window, STAT_PREPARE, 0, 0, 0);
        STATHANDLECONTROLS(window, STAT_PREPARE2, 0, 0, 0);
      }
      QryRegisterObjectClient(window, doc);
      return 0;
    case WM_MDIACTIVATE:
      if (doc) Activate(window, doc, wParam, lParam);
      return 0;
    case WM_DDE_INITIATE:
      // Only a window with a living server child passes the request on; the others let it go by,
      // so a document opened several times answers through its first window.
      if (doc && doc->ddeServer && IsWindow(doc->ddeServer))
        SendMessage(doc->ddeServer, message, wParam, lParam);
      return 0;
    case WM_COMMAND:
      // A nonzero low word is the handle of the control that sent the notification; menu commands
      // and Execute have 0 there.
      if (LOWORD(lParam)) {
        QryTableNotify(window, static_cast<WORD>(wParam), HIWORD(lParam), WordToHandle<HWND>(LOWORD(lParam)));
        return 0;
      }
      if (LRESULT result = 0; doc && QryWindowCommand(window, doc, static_cast<WORD>(wParam), lParam, &result))
        return result;
      break;
    case DFFM_OPENSOURCE:
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      // Also while the query yields: the yield procedure sends them on to this window.
      return QryServeTransfer(window, message, wParam, lParam);
    case QRYM_STOPFETCH:
      if (doc) QryStopFetch(window, doc, wParam != 0);
      return 0;
    case KDM_GETDATABASE:
      if (!doc || !lParam) return 0;
      // The caller's buffer must hold 65 characters, the size of the record's field.
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), doc->database, sizeof doc->database);
      return 1;
    case KDM_SAVEFILE:
      return doc ? QrySaveFile(window, doc, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case KDM_SAVEAS:
      return doc ? QrySaveAs(window, doc) : 0;
    case KDM_INITMENU:
      if (doc) QryInitMenu(window, reinterpret_cast<HMENU>(wParam));
      return 0;
    case KDM_CLOSE:
      return doc ? CloseDocument(window, doc, lParam) : 0;
    case WM_DESTROY:
      // Destroyed while DDE clients still held its close up (the frame went first): the
      // record goes with the window.
      if (doc) {
        QryFreeDocument(window, doc);
        --qryModule.openWindows;
      }
      break;
    case KDM_GETFILENAME:
      if (!doc || !lParam) return 0;
      // The caller's buffer must hold 129 characters; DocumentName in qry_titles.cpp offers 144.
      return QryGetDocumentName(doc, reinterpret_cast<LPSTR>(lParam), 129);
    case KDM_REFRESH:
      if (!doc || !doc->complete) return 0;
      // With automatic execution off, or with wParam 0, the refresh only marks the result as old.
      // An incomplete query ignores it altogether.
      if (!doc->autoExecute || wParam == 0) {
        doc->resultOutOfDate = 1;
        return 0;
      }
      Execute(window, 2);
      return 0;
    case KDM_USESTABLE:
      return doc && doc->tables && lParam &&
             QryStrBlockContains(doc->tables, reinterpret_cast<LPCSTR>(lParam));
    case KDM_GETLINKSTATE:
      return doc ? doc->instanceNumber : 0;
    case KDM_GETCURSOR:
      return doc ? doc->selectCursor : 0;
    case KDM_GETNATIVEDATA:
      return doc ? static_cast<LRESULT>(HandleToWord(NativeData(window))) : 0;
    case KDM_GETMETAFILE: {
      HWND table = QryTableOf(window);
      return table ? static_cast<LRESULT>(HandleToWord(TBLMETAFILE(table))) : 0;
    }
    case KDM_DOVERB: {
      static const WORD kVerbCommands[] = {IDM_QRY_COPYALL, IDM_QRY_SELECTROWS, IDM_QRY_COPY,       IDM_QRY_CLOSE,
                                           IDM_QRY_CHANGECONDITION, IDM_QRY_DESELECTROWS, IDM_QRY_COPYHEADERS};
      // Verb 1 runs the query at once. Verbs 2 to 8 index the table from 0, so 2 posts
      // IDM_QRY_COPYALL and 8 posts IDM_QRY_COPYHEADERS; other numbers do nothing.
      if (wParam == 1)
        Execute(window, 2);
      else if (wParam >= 2 && wParam <= 8)
        PostMessage(window, WM_COMMAND, kVerbCommands[wParam - 2], 0);
      return 0;
    }
    case KDM_GETDESCRIPTION: {
      DocCopyText(doc ? static_cast<HGLOBAL>(doc->description) : nullptr, reinterpret_cast<LPSTR>(lParam),
                  static_cast<int>(wParam));
      return 0;
    }
    case KDM_SETDESCRIPTION:
      if (doc) SetDescription(doc, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case KDM_RENDERFORMAT:
      return doc ? static_cast<LRESULT>(HandleToWord(QryRenderFormat(window, doc, static_cast<UINT>(wParam)))) : 0;
    case KDM_GETTABLESTYLE:
      if (doc && QryTableOf(window)) DocCopyTableStyle(doc->tableStyle, lParam);
      return 0;
    case KDM_SETTABLESTYLE: {
      HWND table = QryTableOf(window);
      if (!doc || !table || !lParam) return 0;
      DocApplyTableStyle(table, doc->tableStyle, *reinterpret_cast<const TableStyle*>(lParam), doc->backBrush,
                         doc->font);
      doc->styleSet = 1;
      return 0;
    }
    case KDM_CURSOREVENT:
      if (!doc) return 0;
      if (wParam == KDM_CURSOREVENT_STOPFETCH) {
        // The fetch is stopped before the commit, as no more rows may be expected from the cursor
        // afterwards. wParam 1 also fixes the table's last row.
        SendMessage(window, QRYM_STOPFETCH, 1, 0);
        QryShowIndicators(window, STATIND_LOCKSFREE);
        doc->locksReleased = 1;
        QUERYCOMMIT(doc);
      } else if (wParam == KDM_CURSOREVENT_EXECUTE) {
        Execute(window, 1);
      }
      return 0;
    case KDM_DATEFORMATCHANGED:
      // wParam 1 lets KDM_REFRESH execute again when automatic execution is on; otherwise the
      // result is just marked as old.
      if (doc && QryHasDefaultDateColumn(window)) SendMessage(window, KDM_REFRESH, 1, 0);
      return 0;
    case KDM_SETMODIFIED:
      if (!doc) return 0;
      doc->modified = 1;
      if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
      return 0;
    case KDM_GETOLESTATE:
      return doc ? doc->oleState : 0;
    case KDM_SETOLESTATE:
      if (doc) doc->oleState = static_cast<WORD>(wParam);
      return 0;
    case KDM_REEXECUTE:
      if (!doc) return 0;
      // The message goes back into the queue for as long as the library yields, so the execution
      // waits without blocking.
      if (DBSISYIELDING())
        PostMessage(window, KDM_REEXECUTE, wParam, lParam);
      else
        Execute(window, 2);
      return 0;
    case KDM_SETROWSTATUS:
      // Row status is accepted only while the background fetching preference is on; otherwise the
      // record keeps its former value.
      if (doc && QryTableOf(window) && qryModule.prefs.backgroundFetch) doc->rowStatus = static_cast<WORD>(wParam);
      return 0;
    default:
      break;
  }
  // Reached by unknown messages and by the cases that break: WM_NCCREATE, WM_DESTROY and commands
  // that QryWindowCommand did not take.
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}
