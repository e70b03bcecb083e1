// The query window's answers to the kernel-document protocol: creation (the record
// arrives through the module data), the kernel's questions about the document, its
// title and description, and the close, which waits while DDE clients are connected.
#include <cstring>

#include "common/str_block.h"
#include "platform/win/exports.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

// MDI child default processing; until the window layer has MDI, plain windows do.
extern "C" LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) __attribute__((weak));

namespace {

LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefMDIChildProc ? DefMDIChildProc(window, message, wParam, lParam)
                         : DefWindowProc(window, message, wParam, lParam);
}

HWND TableOf(HWND window) { return WordToHandle<HWND>(GetWindowWord(window, QRY_WW_TABLE)); }

// KDM_CLOSE: a close that DDE clients hold up waits for the server's code 1.
LRESULT CloseDocument(HWND window, QueryDocument* doc, LPARAM lParam) {
  WORD number = doc->instanceNumber;
  char database[65], user[65], fileName[129];
  lstrcpyn(database, doc->database, sizeof database);
  lstrcpyn(user, doc->user, sizeof user);
  lstrcpyn(fileName, doc->fileName, sizeof fileName);
  doc->deferredClose = static_cast<DWORD>(lParam);
  if (HWND server = doc->ddeServer; server && IsWindow(server) && SendMessage(server, DDSM_CLOSE, 0, 0))
    return 0;
  DOCNOTIFYFRAME(window, KFN_DOCCLOSING);
  if (lParam == 0) DOCNOTIFYFRAME(window, KFN_DOCCLOSED);
  STATHANDLECONTROLS(window, STAT_HIDE, STATIND_ALL, 0, 0);
  HWND table = TableOf(window);
  if (doc->timerProc) {
    if (table) KillTimer(table, 1);
    FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
    doc->timerRunning = 0;
  }
  if (table && IsWindow(table)) SendMessage(table, WM_CLOSE, 0, 0);
  if (doc->embedded && JOLEDELETINGOBJECT) JOLEDELETINGOBJECT(doc->oleObject);
  QryFreeDocument(window, doc);
  --qryModule.openWindows;
  SetWindowWord(window, QRY_WW_TABLE, 0);
  DefaultProc(window, WM_CLOSE, 0, 0);
  QryRenumberInstances(database, user, fileName, static_cast<WORD>(number + 1));
  return 0;
}

void SetDescription(QueryDocument* doc, LPCSTR text) {
  size_t length = text ? std::strlen(text) : 0;
  HGLOBAL d = doc->description;
  if (!d || GlobalSize(d) < length + 1) {
    HGLOBAL grown = d ? GlobalReAlloc(d, length + 1, GMEM_MOVEABLE) : GlobalAlloc(GHND, length + 1);
    if (!grown) return;
    d = grown;
    doc->description = d;
  }
  if (char* p = static_cast<char*>(GlobalLock(d))) {
    if (length) std::memcpy(p, text, length);
    p[length] = '\0';
    GlobalUnlock(d);
  }
}

}  // namespace

extern "C" LRESULT CALLBACK QUERYDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QueryDocument* doc = message == WM_NCCREATE ? nullptr : QryDocumentOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowWord(window, QRY_WW_TABLE, 0);
      SetWindowWord(window, QRY_WW_RECORD,
                    qryModule.creating ? HandleToWord(LocalHandle(qryModule.creating)) : 0);
      break;
    case WM_CREATE:
      if (!doc) return 0;
      QryAssignInstance(window);
      QryUpdateTitle(window);
      if (doc->instanceNumber == 1) {
        STATHANDLECONTROLS(window, STAT_PREPARE, 0, 0, 0);
        STATHANDLECONTROLS(window, STAT_PREPARE2, 0, 0, 0);
      }
      QryRegisterObjectClient(window, doc);
      return 0;
    case WM_CLOSE:
      if (SendMessage(window, KDM_QUERYCLOSE, 0, 0)) SendMessage(window, KDM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      if (doc && ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_MAXIMIZE))
        GetWindowRect(window, &doc->savedRect);
      break;
    case WM_DDE_INITIATE:
      if (doc && doc->ddeServer && IsWindow(doc->ddeServer))
        SendMessage(doc->ddeServer, message, wParam, lParam);
      return 0;
    case WM_COMMAND:
      if (doc && doc->ddeServer && reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(lParam))) != nullptr &&
          WordToHandle<HWND>(LOWORD(lParam)) == static_cast<HWND>(doc->ddeServer)) {
        if (HIWORD(lParam) == DDSN_CLOSEDOCUMENT)
          SendMessage(window, KDM_CLOSE, 0, static_cast<LPARAM>(doc->deferredClose));
        return 0;
      }
      if (wParam == IDM_QRY_CLOSE) {
        if (SendMessage(window, KDM_QUERYCLOSE, 0, 0)) SendMessage(window, KDM_CLOSE, 0, 0);
        return 0;
      }
      if (wParam == IDM_QRY_INFORMATION && doc) {
        QryDescriptionDialog(window, doc);
        return 0;
      }
      break;
    case KDM_GETDATABASE:
      if (!doc || !lParam) return 0;
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), doc->database, sizeof doc->database);
      return 1;
    case KDM_GETCAPS:
      return qryModule.capabilities;
    case KDM_GETTYPEINDEX:
      return MAKELRESULT(1, qryModule.typeIndex);
    case KDM_GETTYPE:
      return DOCTYPE_QUERY;
    case KDM_QUERYCLOSE: {
      HWND table = TableOf(window);
      return table ? SendMessage(table, WM_QUERYENDSESSION, 0, 0) : 1;
    }
    case KDM_CLOSE:
      return doc ? CloseDocument(window, doc, lParam) : 0;
    case KDM_GETFILENAME:
      if (!doc || !lParam) return 0;
      return QryGetDocumentName(doc, reinterpret_cast<LPSTR>(lParam), 129);
    case KDM_USESTABLE:
      return doc && doc->tables && lParam &&
             QryStrBlockContains(doc->tables, reinterpret_cast<LPCSTR>(lParam));
    case KDM_GETLINKSTATE:
      return doc ? doc->instanceNumber : 0;
    case KDM_SETINIPATH:
      if (lParam) lstrcpyn(qryModule.iniPath, reinterpret_cast<LPCSTR>(lParam), sizeof qryModule.iniPath);
      return 0;
    case KDM_GETCURSOR:
      return doc ? doc->selectCursor : 0;
    case 1560:
      return 0;
    case KDM_SETTITLE: {
      char title[300];
      QryLoadString(IDS_QRY_TITLEPREFIX, title, sizeof title);
      size_t n = std::strlen(title);
      lstrcpyn(title + n, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", static_cast<int>(sizeof title - n));
      SetWindowText(window, title);
      return 0;
    }
    case KDM_GETDESCRIPTION: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      int size = static_cast<int>(wParam);
      if (!buffer || size <= 0) return 0;
      buffer[0] = '\0';
      if (doc && doc->description)
        if (const char* p = static_cast<const char*>(GlobalLock(doc->description))) {
          lstrcpyn(buffer, p, size);
          GlobalUnlock(doc->description);
        }
      return 0;
    }
    case KDM_SETDESCRIPTION:
      if (doc) SetDescription(doc, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case KDM_SETMODIFIED:
      if (doc) doc->modified = 1;
      return 0;
    case KDM_GETOLESTATE:
      return doc ? doc->oleState : 0;
    case KDM_SETOLESTATE:
      if (doc) doc->oleState = static_cast<WORD>(wParam);
      return 0;
    case KDM_HELP: {
      if (lParam) reinterpret_cast<KRNHELPPROC>(lParam)(1, 0, static_cast<DWORD>(wParam));
      return 0;
    }
    default:
      break;
  }
  return DefaultProc(window, message, wParam, lParam);
}
