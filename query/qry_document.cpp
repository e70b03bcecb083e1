// Creation and freeing of query documents: new queries (with or without a template),
// queries opened from a file, embedded and linked OLE objects, the window creation
// they share, and the release of everything a record holds.
#include <cstring>

#include "common/document_window.h"
#include "common/global_array.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "query/qry_execute.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

// Takes a query document from an empty record to an open window, and back to nothing. KRNCREATEDOC
// and KRNCREATEOLEDOC pick the source, then a connection is made, QryCreateWindow reads the file
// if there is one and creates the MDI child, and FirstBuild executes or builds the query.
// QryNewDocument, QryOpenDocument and QryCreateWindow free the record when they fail, so a caller
// that gets null must drop its pointer. The window count, the untitled counter and the flags of a
// creation in progress are shared in qryModule.
void FreeGlobal(Handle16<HGLOBAL>& h) {
  if (HGLOBAL g = h) GlobalFree(g);
  h = nullptr;
}

void DeleteGdi(HGDIOBJ object) {
  if (object) DeleteObject(object);
}

// Conditions refer to operand texts allocated on their own, so they go through QryCondArrayFree
// and not through the plain QryArrayFree.
void FreeConditions(Handle16<HGLOBAL>& h) {
  if (HGLOBAL g = h) {
    QryCondArrayFree(g);
  }
  h = nullptr;
}

// The error of the connection cursor, else of the select cursor (0 for none).
int FirstError(HWND window, QueryDocument* doc) {
  int code = 0;
  if (doc->connectionCursor) DBSERROR(window, doc->connectionCursor, &code);
  if (!code && doc->selectCursor) DBSERROR(window, doc->selectCursor, &code);
  return code;
}

// Must run before DBCNCONNECT, which is given the record's own fields and not those of the open
// record.
void CopyConnection(QueryDocument* doc, const DocOpenInfo* open) {
  lstrcpyn(doc->database, open->database, sizeof doc->database);
  lstrcpyn(doc->user, open->user, sizeof doc->user);
  lstrcpyn(doc->password, open->password, sizeof doc->password);
}

// A database named by a query file is installed now, or the user adds it; its login
// lands in the open record. A server database with no stored login asks for one, the
// file's user (fileUser) offered.
BOOL InstallOrLookUpDatabase(HWND owner, DocOpenInfo* open, LPCSTR fileUser) {
  if (!DBCNISDATABASEINSTALLED(open->database)) {
    char text[400];
    QryLoadString(IDS_QRY_NOTINSTALLED, text, sizeof text);
    STRGMERGETEXT(owner, text, open->database, sizeof text);
    QryMessage(owner, 0, IDS_QRY_CAPTION, MB_OK | MB_ICONEXCLAMATION, text);
    // The login comes from the installation here; the file's user is not offered on this path.
    return DBCNINSTALLDATABASE(owner, open->database, open->user, open->password, 1) != 0;
  }
  // Puts the file's user into the buffer that DBCNGETLOGIN is then given.
  lstrcpyn(open->user, fileUser, sizeof open->user);
  return DBCNGETLOGIN(owner, open->database, open->user, open->password) != 0;
}

// Keeps the first client for as long as its window exists; after that the next caller's client
// takes its place.
void RememberMdiClient(HWND mdiClient) {
  if (!qryModule.mdiClient || !IsWindow(qryModule.mdiClient)) qryModule.mdiClient = mdiClient;
}

// After a window exists: execute it at once or build it without fetching; a database
// error 601 on that first build closes it silently. Answers the window or 0.
HWND FirstBuild(HWND window, WORD executeHow) {
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc) return nullptr;
  // An incomplete query is never executed here, even with autoExecute on; it is only built.
  if (doc->autoExecute && doc->complete) {
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, executeHow));
  } else {
    QryExecute(window, doc, FALSE, 2, 0);
    if (FirstError(window, doc) == DBERR_NOTFOUND) {
      SendMessage(window, KDM_CLOSE, 0, 0);
      return nullptr;
    }
  }
  // The execution may have closed the window itself, for example after Cancel on the failure
  // message, so the handle is tested before it is answered.
  return IsWindow(window) ? window : nullptr;
}

}  // namespace

extern "C" {

// LPTR gives fixed, zero-filled memory. Handles and cursors not yet set are therefore 0, and
// QryFreeDocument can release a record at any stage of its creation.
QueryDocument* QryAllocDocument() {
  HLOCAL h = LocalAlloc(LPTR, sizeof(QueryDocument));
  if (!h) return nullptr;
  return static_cast<QueryDocument*>(LocalLock(h));
}

// Null for a destroyed window and for one whose record word was cleared, so callers have to test
// the answer.
QueryDocument* QryDocumentOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(window, QRY_WW_RECORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);  // a fixed block: the address stays
  return static_cast<QueryDocument*>(p);
}

// Accepts a record at any stage. window is null when the creation failed and no window owns the
// record any more.
void QryFreeDocument(HWND window, QueryDocument* doc) {
  if (!doc) return;
  // The module's own references to the record are dropped before anything in it is released.
  if (qryModule.creating == doc) qryModule.creating = nullptr;
  QryForgetFetchingDocument(doc);
  // Needs the select cursor, so it must come before that cursor is disconnected below.
  if ((doc->stateBits & QRY_STATE_SCROLLMODE) && doc->selectCursor)
    DBSSETSCROLLOFF(window, doc->selectCursor, nullptr);
  FreeGlobal(doc->selectText);
  DeleteGdi(doc->font);
  DeleteGdi(doc->backBrush);
  DeleteGdi(doc->formBrush);
  DeleteGdi(doc->alertBitmap);
  FreeGlobal(doc->sortList);
  if (HGLOBAL joins = doc->joinRecords) QryArrayFree(joins);
  if (HGLOBAL arrays = doc->tableColumnArrays) {
    int count = HIWORD(QryArrayGetDims(arrays));
    for (int i = 0; i < count; ++i) {
      // Each element holds the handle of a column array. It is read and the element unlocked
      // before the array is freed; the outer array goes last, because it holds the handles.
      auto* element = static_cast<WORD*>(QryArrayLock(arrays, i));
      if (!element) continue;
      WORD columns = *element;
      QryArrayUnlock(arrays);
      if (columns) DBTLDUMPCOLUMNARRAY(WordToHandle<HTBLCOLARRAY>(columns));
    }
    QryArrayFree(arrays);
  }
  FreeGlobal(doc->tables);
  FreeGlobal(doc->groupColumns);
  FreeConditions(doc->whereConditions);
  if (HGLOBAL groups = doc->whereGroups) QryArrayFree(groups);
  if (HEXPRCTX context = doc->exprContext) XEVDESTROYEC(context);
  FreeConditions(doc->havingConditions);
  if (HGLOBAL groups = doc->havingGroups) QryArrayFree(groups);
  if (doc->selectCursor) DBSDISCONNECT(doc->selectCursor);
  // The objects the window's client still holds go with it.
  if (doc->objectClient) OBXMUNREGISTERCLIENT(doc->objectClient);
  if (doc->connectionCursor) DBSDISCONNECT(doc->connectionCursor);
  if (HTBLCOLARRAY columns = doc->resultColumns) DBTLDUMPCOLUMNARRAY(columns);
  if (doc->longCells) TBLLONGFINISH(WordToHandle<HGLOBAL>(doc->longCells));
  if (doc->search) TBLSEARCHFINISH(WordToHandle<HGLOBAL>(doc->search));
  FreeGlobal(doc->description);
  FreeGlobal(doc->columnTitles);
  FreeGlobal(doc->effectiveSelectList);
  FreeGlobal(doc->selectedColumns);
  // Cleared only while the window still points to this record. Afterwards QryDocumentOf answers
  // null instead of an address in freed memory.
  if (window && IsWindow(window) && QryDocumentOf(window) == doc) SetWindowWord(window, QRY_WW_RECORD, 0);
  // The password leaves no copy behind in the freed block.
  std::memset(doc->password, 0, sizeof doc->password);
  // Callers hold only the address, so the handle is found from it. This has to stay the last step.
  LocalFree(LocalHandle(doc));
}

// Takes over doc: when the answer is null the record has been freed, and the caller must not use
// or free it again.
HWND QryCreateWindow(HWND mdiClient, QueryDocument* doc, MDICREATESTRUCT* create, LPCSTR user,
                     BOOL isTemplate) {
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Not taken back on failure, so untitled numbers can have gaps. The window count below is
  // corrected.
  doc->untitledNumber = ++qryModule.untitledCounter;
  ++qryModule.openWindows;
  bool ok = true;
  if (doc->fileName[0]) {
    if (!QryReadQueryFile(mdiClient, doc, doc->fileName, user) ||
        qryModule.creationFailed) {
      ok = false;
    } else if (isTemplate) {
      // A query from a template must not be saved over the template. Without a name the close
      // question leads to Save As, and modified makes sure that the question is asked.
      doc->fileName[0] = '\0';
      doc->modified = 1;
      FreeGlobal(doc->description);
    } else {
      // Placed off screen; the stored placement follows the first execution.
      create->x = create->y = -200;
      create->cx = create->cy = -100;
    }
  }
  HWND window = nullptr;
  if (ok) {
    QryStatus(mdiClient, IDS_QRY_BUILDING);
    window = DocCreateMdiChild(mdiClient, create, qryModule.className, qryModule.instance, nullptr, qryModule.creating,
                               doc);
    if (window) {
      QryStatus(mdiClient, IDS_QRY_READY);
      doc->window = window;
      // A window without search state is not kept: 0 here takes the window down again and counts
      // as a failed creation.
      doc->search = HandleToWord(TBLSEARCHINIT());
      if (!doc->search) {
        // The window goes, but the record is freed once, below.
        SetWindowWord(window, QRY_WW_RECORD, 0);
        SendMessage(mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        window = nullptr;
      }
    }
  }
  if (!window) {
    // Failed reading, a failed window and a failed search state all end here. No window refers to
    // the record at this point, hence the null.
    QryFreeDocument(nullptr, doc);
    --qryModule.openWindows;
    qryModule.creationFailed = FALSE;
  }
  SetCursor(cursor);
  return window;
}

HWND QryOpenDocument(HWND mdiClient, QueryDocument* doc, DocOpenInfo* open, MDICREATESTRUCT* create,
                     BOOL isTemplate) {
  lstrcpyn(doc->fileName, open->fileName, sizeof doc->fileName);
  if (!QryReadConnection(mdiClient, doc, doc->fileName)) {
    QryFreeDocument(nullptr, doc);
    return nullptr;
  }
  // InstallOrLookUpDatabase works on the open record, so the file's database goes there first.
  // CopyConnection later brings the login back into the document.
  lstrcpyn(open->database, doc->database, sizeof open->database);
  if (!InstallOrLookUpDatabase(mdiClient, open, doc->user)) {
    QryFreeDocument(nullptr, doc);
    return nullptr;
  }
  char storedUser[65];
  // CopyConnection replaces doc->user with the login's user. The file's user is saved first,
  // because QryReadQueryFile is given it later.
  lstrcpyn(storedUser, doc->user, sizeof storedUser);
  CopyConnection(doc, open);
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(mdiClient, &cursor, doc->database, doc->user, doc->password)) {
    QryFreeDocument(nullptr, doc);
    return nullptr;
  }
  // Stored only after a successful connect, so QryFreeDocument never disconnects a cursor that was
  // not opened.
  doc->connectionCursor = cursor;
  qryModule.applyStoredPlacement = TRUE;
  WORD serverType = 0;
  DBSGETINFO(mdiClient, cursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
  doc->serverType = serverType;
  return QryCreateWindow(mdiClient, doc, create, storedUser, isTemplate);
}

// Has three outcomes. Null means failed or cancelled, with the record freed. A document with
// *window set was opened from a template. A document with *window null is connected and has its
// tables, but the caller must still create the window.
QueryDocument* QryNewDocument(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, HWND* window) {
  *window = nullptr;
  QueryDocument* doc = QryAllocDocument();
  if (!doc) return nullptr;
  if (qryModule.prefs.useTemplates) {
    FileDialogInfo info = {};
    info.mode = FDI_MODE_FILE;
    info.typeIndex = qryModule.typeIndex;
    info.flags = 512;
    QryLoadString(IDS_QRY_NEWCAPTION, info.caption, sizeof info.caption);
    QryLoadString(IDS_QRY_TEMPLATENAME, info.fileName, sizeof info.fileName);
    if (!OPENDODLGOPENTEMPLATE(&info)) {
      QryFreeDocument(nullptr, doc);
      return nullptr;
    }
    // An empty name means that no template was chosen, and the plain new query below follows.
    // Cancelling the dialog has already ended the creation above.
    if (info.fileName[0]) {
      lstrcpyn(open->fileName, info.fileName, sizeof open->fileName);
      ToolsUpperCase(open->fileName);
      *window = QryOpenDocument(mdiClient, doc, open, create, TRUE);
      // QryOpenDocument has freed doc when it answers null, so the pointer must not be returned
      // then.
      return *window ? doc : nullptr;
    }
  }
  CopyConnection(doc, open);
  DBCURSOR cursor = 0;
  if (DBCNCONNECT(mdiClient, &cursor, doc->database, doc->user, doc->password)) {
    doc->connectionCursor = cursor;
    const QryPreferences& prefs = qryModule.prefs;
    doc->simpleQueries = static_cast<WORD>(prefs.simpleQueries);
    WORD serverType = 0;
    DBSGETINFO(mdiClient, cursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    // When this answers false the code falls through to QryFreeDocument, which also closes the
    // connection just made.
    if (QryChangeTables(mdiClient, doc)) {
      WORD local = 0;
      DBSGETINFO(mdiClient, cursor, DBINFO_LOCALDATABASE, &local, 0, 0);
      // The user keeps separate settings for local and remote databases, and the connection tells
      // which one applies.
      doc->autoExecute = static_cast<WORD>(local ? prefs.autoExec : prefs.autoExecRemote);
      doc->showStatistics = static_cast<WORD>(prefs.autoEstimate);
      doc->complete = 1;
      doc->formView = !prefs.tableView;
      FreeGlobal(doc->description);
      PostMessage(mdiClient, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
      return doc;
    }
  }
  QryFreeDocument(nullptr, doc);
  return nullptr;
}

HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  qryModule.creationFailed = FALSE;
  // Tested before a record is allocated or a dialog shown, so there is nothing to undo.
  if (qryModule.openWindows >= QRY_MAXWINDOWS) {
    QryMessage(mdiClient, IDS_QRY_TOOMANY, IDS_QRY_CAPTION, MB_ICONHAND, nullptr);
    return nullptr;
  }
  HWND window = nullptr;
  bool fromTemplate = false;
  if (mode == KRNCREATEDOC_NEW) {
    qryModule.documentBeingCreated = TRUE;
    RememberMdiClient(mdiClient);
    HWND templateWindow = nullptr;
    QueryDocument* doc = QryNewDocument(mdiClient, open, create, &templateWindow);
    // A template has its window already; creating another one here would give two windows to one
    // record.
    if (doc && templateWindow) {
      window = templateWindow;
      fromTemplate = true;
    } else if (doc) {
      // A query that executes at once is not opened minimized, even if the caller asked for it.
      if (doc->autoExecute) create->style &= ~WS_MINIMIZE;
      window = QryCreateWindow(mdiClient, doc, create, nullptr, FALSE);
      if (window && !doc->autoExecute) QrySetStaleIndicator(window, doc, TRUE);
    }
  } else if (mode == KRNCREATEDOC_OPEN) {
    if (QueryDocument* doc = QryAllocDocument()) {
      RememberMdiClient(mdiClient);
      ToolsUpperCase(open->fileName);
      window = QryOpenDocument(mdiClient, doc, open, create, FALSE);
    }
  }
  if (window) {
    // The first build may close the window again, so its answer replaces the handle, and null is
    // passed on to the caller.
    window = FirstBuild(window, 1);
    if (window) {
      QueryDocument* doc = QryDocumentOf(window);
      if (mode == KRNCREATEDOC_NEW && !fromTemplate) QryQueryChanged(window, doc);
      SendMessage(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    }
  }
  QryStatus(mdiClient, IDS_QRY_READY);
  // Reached after success and failure alike, so the flag does not stay set once the creation is
  // over.
  qryModule.documentBeingCreated = FALSE;
  return window;
}

// Tries the sources in a fixed order: a new object, then native data, then a linked file. doc must
// be null or belong to a live window when the branches meet, because the common part below writes
// to it.
HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole) {
  qryModule.creationFailed = FALSE;
  if (qryModule.openWindows >= QRY_MAXWINDOWS) {
    QryMessage(mdiClient, IDS_QRY_TOOMANY, IDS_QRY_CAPTION, MB_ICONHAND, nullptr);
    return nullptr;
  }
  HWND window = nullptr;
  QueryDocument* doc = nullptr;
  char tempFile[144] = "";
  enum { kNone, kNew, kNative, kLinked } kind = kNone;
  if (ole->isNew) {
    kind = kNew;
    RememberMdiClient(mdiClient);
    if (DBCNINSTALLDATABASE(mdiClient, open->database, open->user, open->password, 1)) {
      HWND templateWindow = nullptr;
      doc = QryNewDocument(mdiClient, open, create, &templateWindow);
      if (doc && templateWindow) {
        window = templateWindow;
      } else if (doc) {
        if (doc->autoExecute) create->style &= ~WS_MINIMIZE;
        window = QryCreateWindow(mdiClient, doc, create, nullptr, FALSE);
        if (window && !doc->autoExecute)
          QrySetStaleIndicator(window, doc, TRUE);
      }
      doc = window ? QryDocumentOf(window) : nullptr;  // a failed creation freed it
      if (doc) doc->embedded = 1;
    }
  } else if (HGLOBAL data = ole->nativeData) {
    kind = kNative;
    // The native data: a window word, then the query file's bytes.
    DWORD size = GlobalSize(data);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(data));
    bool written = false;
    // More than 2 bytes are required, so that something follows the leading word: 1002 bytes of
    // data write 1000 to the file. GetTempFileName with 0 creates the file and fills tempFile, and
    // that name later triggers the deletion.
    if (bytes && size > 2 && size < 65535 && GetTempFileName(0, "JUT", 0, tempFile)) {
      HFILE file = _lcreat(tempFile, 0);
      if (file != HFILE_ERROR) {
        UINT n = static_cast<UINT>(size - 2);
        // A short write, as on a full disk, counts as failure, and no record is allocated for it.
        written = _lwrite(file, reinterpret_cast<LPCSTR>(bytes + 2), n) == n;
        _lclose(file);
      }
    }
    if (bytes) GlobalUnlock(data);
    doc = written ? QryAllocDocument() : nullptr;
    if (doc && QryReadConnection(mdiClient, doc, tempFile)) {
      lstrcpyn(open->database, doc->database, sizeof open->database);
      char storedUser[65];
      lstrcpyn(storedUser, doc->user, sizeof storedUser);
      DBCURSOR cursor = 0;
      // The comma expression copies the login between the look-up that fills it and the connect
      // that uses it; its value is true, so it does not affect the test.
      if (InstallOrLookUpDatabase(mdiClient, open, storedUser) && (CopyConnection(doc, open), true) &&
          DBCNCONNECT(mdiClient, &cursor, doc->database, doc->user, doc->password)) {
        doc->connectionCursor = cursor;
        WORD serverType = 0;
        DBSGETINFO(mdiClient, cursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
        doc->serverType = serverType;
        qryModule.applyStoredPlacement = TRUE;
        // Lets QryCreateWindow read the query from the temporary file like any other. The name is
        // removed again after the first build, as the file is deleted below.
        lstrcpyn(doc->fileName, tempFile, sizeof doc->fileName);
        doc->embedded = 1;
        window = QryCreateWindow(mdiClient, doc, create, storedUser, FALSE);
        if (!window) doc = nullptr;  // freed by the window creation
      } else {
        QryFreeDocument(nullptr, doc);
        doc = nullptr;
      }
    } else if (doc) {
      QryFreeDocument(nullptr, doc);
      doc = nullptr;
    }
  } else if (ole->linkedFile[0]) {
    kind = kLinked;
    lstrcpyn(open->fileName, ole->linkedFile, sizeof open->fileName);
    doc = QryAllocDocument();
    if (doc) {
      ToolsUpperCase(open->fileName);
      doc->embedded = 1;
      window = QryOpenDocument(mdiClient, doc, open, create, FALSE);
      doc = window ? QryDocumentOf(window) : nullptr;
    }
  }

  if (window) {
    // Passes source 2, the one used for another document's request, where KRNCREATEDOC passes 1
    // for the user.
    window = FirstBuild(window, 2);
    // Read again from the window: if the first build closed it, the old pointer may refer to a
    // freed record.
    doc = window ? QryDocumentOf(window) : nullptr;
    if (window) {
      if (kind == kNew) QryQueryChanged(window, doc);
      if (kind == kNative) doc->fileName[0] = '\0';
      SendMessage(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    }
  }
  // The temporary copy of native data never outlives the call.
  if (tempFile[0]) {
    OFSTRUCT of;
    OpenFile(tempFile, &of, OF_DELETE);
  }
  QryStatus(mdiClient, IDS_QRY_READY);
  qryModule.creationFailed = FALSE;
  // Marked modified even though nothing was edited, so closing asks whether to update the client.
  if (doc) {
    doc->oleObject = ole->object;
    doc->oleState = ole->state;
    doc->modified = 1;
  }
  if (window && ole->title && ole->title[0])
    SendMessage(window, KDM_SETTITLE, 0, reinterpret_cast<LPARAM>(ole->title));
  return window;
}

// Cancelling leaves the record untouched, modified included.
void QryDescriptionDialog(HWND window, QueryDocument* doc) {
  char text[255], caption[64], label[64];
  QryLoadString(IDS_QRY_INFOCAPTION, caption, sizeof caption);
  QryLoadString(IDS_QRY_INFOLABEL, label, sizeof label);
  if (!DocEditDescription(window, doc->description, caption, label, doc->database, doc->user, doc->fileName, 12305,
                          text))
    return;
  // An emptied text removes the description instead of storing an empty block.
  if (!text[0]) {
    FreeGlobal(doc->description);
  } else if (HGLOBAL d = DocStoreText(doc->description, text)) {
    // DocStoreText is given the old handle and may answer another one, so the field has to take
    // its answer.
    doc->description = d;
  } else {
    return;  // the old description stays as it was
  }
  doc->modified = 1;
}

}  // extern "C"
