// Several SQL windows on one file: their numbers among themselves, the captions that
// show them, the DDE server child that only the first of them keeps (and that moves to
// the new first one when it closes or is saved under another name), the object-library
// client of each window, and the DDE items that select rows of the result table.
//
// Invariant between calls: among the SQL windows whose database, user and file path
// are equal, the same-file numbers are 1..n without gaps, and exactly the window with
// number 1 has a DDE server child (unless creating it failed).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_links.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

// The SQL windows of the module's MDI client: its children without an owner that
// answer KDM_GETTYPE with 58, from the last child to the first.
// Back to front: the window made first comes first.
std::vector<HWND> SqlWindows() {
  std::vector<HWND> windows = DocWindowsOfType(sqlModule.mdiClient, DOCTYPE_SQL);
  std::reverse(windows.begin(), windows.end());
  return windows;
}

std::string FileNameOf(HWND window) {
  char name[144] = "";
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  return name;
}

std::string Caption(HWND window, SqlDocument* doc) {
  char prefix[32], text[300];
  SqlLoadString(IDS_SQL_TITLEPREFIX, prefix, sizeof prefix);
  if (doc->filePath[0]) {
    char file[144];
    FLTLSEPARATEPATHFILE(doc->filePath, file);
    bool shared = doc->sameFileNumber > 1;
    std::string mine = FileNameOf(window);
    for (HWND other : SqlWindows())
      if (other != window && FileNameOf(other) == mine) shared = true;
    if (shared)
      wsprintf(text, "%s%s:%d", prefix, file, doc->sameFileNumber);
    else
      wsprintf(text, "%s%s", prefix, file);
  } else {
    char untitled[32];
    SqlLoadString(IDS_SQL_UNTITLED, untitled, sizeof untitled);
    wsprintf(text, "%s%s:%s%d", prefix, doc->database, untitled, doc->windowNumber);
  }
  return text;
}

bool SameDocument(SqlDocument* doc, LPCSTR database, LPCSTR user, LPCSTR path) {
  return !lstrcmpi(doc->database, database) && !std::strcmp(doc->user, user) && !std::strcmp(doc->filePath, path);
}

}  // namespace

void SqlUpdateCaption(HWND window) {
  SqlDocument* doc = SqlDocumentOf(window);
  if (!doc) return;
  std::string caption = Caption(window, doc);
  char current[300] = "";
  GetWindowText(window, current, sizeof current);
  if (caption == current) return;
  SetWindowText(window, caption.c_str());
  // The first window on the file shows its ":1" once another one shares the file.
  std::string mine = FileNameOf(window);
  for (HWND other : SqlWindows()) {
    if (other == window || FileNameOf(other) != mine) continue;
    if (SqlDocument* o = SqlDocumentOf(other); o && o->sameFileNumber == 1) SqlUpdateCaption(other);
  }
}

void SqlAssignSameFileNumber(HWND window) {
  SqlDocument* doc = SqlDocumentOf(window);
  if (!doc || doc->sameFileNumber) return;
  std::string mine = FileNameOf(window);
  WORD number = 1;
  for (HWND other : SqlWindows())
    if (other != window && FileNameOf(other) == mine) ++number;
  doc->sameFileNumber = number;
}

void SqlRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR filePath, WORD next) {
  std::vector<HWND> same;
  for (HWND h : SqlWindows())
    if (SqlDocument* d = SqlDocumentOf(h); d && SameDocument(d, database, user, filePath)) same.push_back(h);
  DocRenumberWindows(
      same, next, [](HWND w) -> WORD& { return SqlDocumentOf(w)->sameFileNumber; },
      [](HWND w) {
        SqlDocument* d = SqlDocumentOf(w);
        d->sameFileNumber = 1;
        if (!d->ddeServer) SqlCreateDdeServer(w, d);
        SqlUpdateCaption(w);
      },
      SqlUpdateCaption);
}

void SqlCreateDdeServer(HWND window, SqlDocument* doc) {
  static const DocDdeItem kItems[] = {{"[Execute]", IDM_SQL_EXECUTE},        {"[CopyAll]", IDM_SQL_COPYALL},
                                      {"[SelectRows(%d,%d)]", IDM_SQL_SELECTROWS}, {"[Copy]", IDM_SQL_COPY},
                                      {"[CloseDoc]", IDM_SQL_CLOSE},
                                      {"[DeSelectRows(%d,%d)]", IDM_SQL_DESELECTROWS},
                                      {"[Paste]", IDM_SQL_PASTE},            {"[ClearSQL]", IDM_SQL_CLEAR},
                                      {"[CopyHeaders]", IDM_SQL_COPYHEADERS}};
  if (HWND server = DocCreateDdeServer(window, sqlModule.kernelInstance, FileNameOf(window).c_str(),
                                       sqlModule.procs[SQLPROC_CANRENDERFORMAT], sqlModule.procs[SQLPROC_RENDERFORMAT],
                                       kItems))
    doc->ddeServer = server;
}

void SqlRegisterObjectClient(HWND window, SqlDocument* doc) {
  char prefix[40], caption[40];
  SqlLoadString(IDS_SQL_OBJECTPREFIX, prefix, sizeof prefix);
  SqlLoadString(IDS_SQL_ERRORCAPTION, caption, sizeof caption);
  doc->objectClient = DocRegisterObjectClient(window, FileNameOf(window).c_str(), prefix, caption, IDM_SQL_OBJECT, 18, 1);
}

void SqlSelectRowsByDde(HWND window, SqlDocument* doc, WORD id, LPARAM lParam) {
  HGLOBAL handle = WordToHandle<HGLOBAL>(HIWORD(lParam));
  HWND table = SqlTableOf(window);
  if (!handle || !table) return;
  const char* text = static_cast<const char*>(GlobalLock(handle));
  if (!text) return;
  std::string command = text;
  GlobalUnlock(handle);
  size_t open = command.find('(');
  if (open == std::string::npos) return;
  char first[21] = "", second[21] = "";
  const char* p = command.c_str() + open + 1;
  int n = ToolsNextToken(p, ",", " ", first, sizeof first);
  if (n) ToolsNextToken(p + n + 1, ")", " ", second, sizeof second);
  LONG from = std::atol(first) - 1, to = std::atol(second) - 1;
  for (LONG row = from; row <= to && row >= 0; ++row) {
    if (id == IDM_SQL_SELECTROWS) {
      if (doc->lastFetchedRow >= 0 && doc->lastFetchedRow < row && !SendMessage(table, TBLM_FETCHTOROW, 0, row)) break;
      SendMessage(table, TBLM_SETROWFLAGS, ROW_SELECTED, MAKELPARAM(static_cast<WORD>(row), 1));
    } else {
      SendMessage(table, TBLM_SETROWFLAGS, ROW_SELECTED, MAKELPARAM(static_cast<WORD>(row), 0));
    }
  }
  InvalidateRect(table, nullptr, FALSE);
}
