// Creating and freeing SQL documents: new documents, documents opened from an SQL file,
// new embedded objects, the window creation they share and the release of everything a
// record holds.
#include <cstring>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

void FreeGlobal(HGLOBAL& h) {
  if (h) GlobalFree(h);
  h = nullptr;
}

void RememberMdiClient(HWND mdiClient) {
  if (!sqlModule.mdiClient || !IsWindow(sqlModule.mdiClient)) sqlModule.mdiClient = mdiClient;
}

void CopyConnection(SqlDocument* doc, const DocOpenInfo* open) {
  lstrcpyn(doc->database, open->database, sizeof doc->database);
  lstrcpyn(doc->user, open->user, sizeof doc->user);
  lstrcpyn(doc->password, open->password, sizeof doc->password);
}

BOOL Connect(HWND mdiClient, SqlDocument* doc) {
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(mdiClient, &cursor, doc->database, doc->user, doc->password)) return FALSE;
  doc->statementCursor = cursor;
  return TRUE;
}

// An embedded object is one from the start: its caption, name and menu, set while the
// window is created and activated, depend on it.
HWND NewDocument(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, const OleOpenInfo* ole = nullptr) {
  SqlDocument* doc = SqlAllocDocument();
  if (!doc) return nullptr;
  CopyConnection(doc, open);
  if (ole) {
    doc->embedded = 1;
    doc->oleObject = ole->object;
  }
  if (!Connect(mdiClient, doc)) {
    SqlFreeDocument(doc);
    return nullptr;
  }
  return SqlCreateWindow(mdiClient, doc, create);
}

HWND OpenDocument(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create) {
  SqlDocument* doc = SqlAllocDocument();
  if (!doc) return nullptr;
  // The full path, in upper case as a saved file is named: windows on one file compare
  // their names.
  OFSTRUCT of = {};
  if (OpenFile(open->fileName, &of, OF_PARSE) != HFILE_ERROR) lstrcpyn(open->fileName, of.szPathName, sizeof open->fileName);
  ToolsUpperCase(open->fileName);
  lstrcpyn(doc->filePath, open->fileName, sizeof doc->filePath);
  if (!SqlReadFileHeader(mdiClient, doc->filePath, doc)) {
    SqlFreeDocument(doc);
    return nullptr;
  }
  lstrcpyn(open->database, doc->database, sizeof open->database);
  // The login is the kernel's: the user named in the file is only offered.
  lstrcpyn(open->user, doc->user, sizeof open->user);
  if (!DBCNGETLOGIN(mdiClient, open->database, open->user, open->password)) {
    SqlFreeDocument(doc);
    return nullptr;
  }
  CopyConnection(doc, open);
  if (!Connect(mdiClient, doc)) {
    SqlFreeDocument(doc);
    return nullptr;
  }
  doc->restorePlacement = 1;
  HWND window = SqlCreateWindow(mdiClient, doc, create);
  if (!window) return nullptr;
  doc = SqlDocumentOf(window);
  if (HGLOBAL text = doc->loadedText) {
    if (const char* p = static_cast<const char*>(GlobalLock(text))) {
      SetWindowText(SqlEditorOf(window), p);
      GlobalUnlock(text);
    }
    FreeGlobal(doc->loadedText);
  }
  SqlRestorePlacement(window, doc->filePath);
  return window;
}

}  // namespace

SqlDocument* SqlAllocDocument() {
  HLOCAL h = LocalAlloc(LPTR, sizeof(SqlDocument));
  if (!h) return nullptr;
  return static_cast<SqlDocument*>(LocalLock(h));
}

SqlDocument* SqlDocumentOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(window, SQL_WW_RECORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);  // a fixed block: the address stays
  return static_cast<SqlDocument*>(p);
}

HWND SqlTableOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND table = WordToHandle<HWND>(GetWindowWord(window, SQL_WW_TABLE));
  return table && IsWindow(table) ? table : nullptr;
}

void SqlFreeDocument(SqlDocument* doc) {
  if (!doc) return;
  if (sqlModule.creating == doc) sqlModule.creating = nullptr;
  SqlForgetFetchingDocument(doc);
  if (doc->resultCursor) DBSDISCONNECT(doc->resultCursor);
  if (doc->statementCursor) DBSDISCONNECT(doc->statementCursor);
  if (doc->longCells) TBLLONGFINISH(doc->longCells);
  // The objects the window's client still holds go with it.
  if (doc->objectClient) OBXMUNREGISTERCLIENT(doc->objectClient);
  if (doc->search) TBLSEARCHFINISH(doc->search);
  if (doc->aidWindow && IsWindow(doc->aidWindow)) DestroyWindow(doc->aidWindow);
  if (doc->font) DeleteObject(doc->font);
  if (doc->brush) DeleteObject(doc->brush);
  if (doc->columns) DBTLDUMPCOLUMNARRAY(doc->columns);
  if (doc->renderCache) CBSFREERENDERCACHE(HandleToWord(doc->renderCache));
  FreeGlobal(doc->description);
  FreeGlobal(doc->resultSelect);
  FreeGlobal(doc->loadedText);
  // The password leaves no copy behind in the freed block.
  std::memset(doc->password, 0, sizeof doc->password);
  LocalFree(LocalHandle(doc));
}

HWND SqlCreateWindow(HWND mdiClient, SqlDocument* doc, MDICREATESTRUCT* create) {
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  doc->windowNumber = ++sqlModule.windowCounter;
  WORD serverType = 0;
  DBSGETINFO(mdiClient, doc->statementCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
  doc->serverType = serverType;
  doc->lastFetchedRow = -1;
  HWND window = nullptr;
  if (!doc->filePath[0] || SqlReadFileRecords(mdiClient, doc, doc->filePath)) {
    window = DocCreateMdiChild(mdiClient, create, sqlModule.className, sqlModule.instance, nullptr, sqlModule.creating,
                               doc);
  }
  if (window) {
    SqlStatus(mdiClient, IDS_SQL_READY);
    doc->window = window;
    doc->search = TBLSEARCHINIT();
    if (!doc->search) {
      // The window goes, the record is freed once, below.
      SetWindowWord(window, SQL_WW_RECORD, 0);
      SendMessage(mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
      window = nullptr;
    }
  }
  if (!window) SqlFreeDocument(doc);
  SetCursor(cursor);
  return window;
}

void SqlSetDescription(SqlDocument* doc, LPCSTR text) {
  // A block that cannot grow keeps the old description.
  if (HGLOBAL d = DocStoreText(doc->description, text)) doc->description = d;
}

int SqlDocumentName(const SqlDocument* doc, LPSTR out, int size) {
  char untitled[32];
  SqlLoadString(IDS_SQL_UNTITLED, untitled, sizeof untitled);
  return DocFileDocumentName(doc->embedded, doc->filePath, untitled, doc->windowNumber, out, size);
}

extern "C" {

HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  if (mode != KRNCREATEDOC_NEW && mode != KRNCREATEDOC_OPEN) return nullptr;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  RememberMdiClient(mdiClient);
  HWND window = mode == KRNCREATEDOC_NEW ? NewDocument(mdiClient, open, create) : OpenDocument(mdiClient, open, create);
  SetCursor(cursor);
  if (window) SqlStatus(window, IDS_SQL_READY);
  return window;
}

HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole) {
  // Only new objects: the native data of an existing one is not read.
  if (!ole || !ole->isNew) return nullptr;
  RememberMdiClient(mdiClient);
  return NewDocument(mdiClient, open, create, ole);
}

}  // extern "C"
