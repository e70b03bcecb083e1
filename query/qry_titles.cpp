// Window titles, instance numbers and the DDE server of the first window of a
// document: several windows may show one query file; they are numbered 1, 2, ... in
// the order they opened, the first one keeps the DDE server, and a close renumbers the
// rest so that the numbers stay dense.
#include <cstring>

#include "common/document_links.h"
#include "common/document_window.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

// Calls f(window) for each query window among the MDI children (not the icon titles).
template <class F>
void ForEachQueryWindow(F f) {
  // The callback answers true to go on to the next window and false to end the walk, as the
  // searches below do after a hit.
  for (HWND h : DocWindowsOfType(qryModule.mdiClient, DOCTYPE_QUERY))
    if (!f(h)) return;
}

void DocumentName(HWND window, char (&name)[144]) {
  // Emptied first because a window without a record answers KDM_GETFILENAME without touching the
  // buffer; the name is then "".
  name[0] = '\0';
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
}

// Returns a pointer into path, just behind the last separator: "C:\DATA\SALES.QRY" gives
// "SALES.QRY", and a path without separators comes back whole.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

void GiveDdeServerIfMissing(HWND window, QueryDocument* doc) {
  // The handle alone proves nothing, because the server child may have been destroyed since;
  // IsWindow catches that.
  if (!doc->ddeServer || !IsWindow(doc->ddeServer)) QryCreateDdeServer(window, doc);
}

}  // namespace

extern "C" {

int QryGetDocumentName(QueryDocument* doc, LPSTR buffer, int size) {
  char untitled[32];
  QryLoadString(IDS_QRY_UNTITLED, untitled, sizeof untitled);
  return DocFileDocumentName(doc->embedded, doc->fileName, untitled, doc->untitledNumber, buffer, size);
}

// Compares complete document names, case included, and answers the first other window that
// matches, or null when this one is alone.
HWND QryFindSameDocument(HWND window) {
  char own[144], other[144];
  DocumentName(window, own);
  HWND found = nullptr;
  ForEachQueryWindow([&](HWND h) {
    if (h == window) return true;
    DocumentName(h, other);
    if (std::strcmp(own, other) == 0) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

void QryUpdateTitle(HWND window) {
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc) return;
  char prefix[32], title[300], untitled[32];
  QryLoadString(IDS_QRY_TITLEPREFIX, prefix, sizeof prefix);
  HWND same = QryFindSameDocument(window);
  if (doc->fileName[0]) {
    const char* name = BaseName(doc->fileName);
    // A lone window numbered 1 shows just "SALES.QRY". A second window of the file, or any number
    // above 1, adds the number: "SALES.QRY:2".
    if (same || doc->instanceNumber > 1) {
      char number[8];
      wsprintf(number, "%d", doc->instanceNumber);
      wsprintf(title, "%s%s:%s", prefix, name, number);
    } else {
      wsprintf(title, "%s%s", prefix, name);
    }
  } else {
    QryLoadString(IDS_QRY_UNTITLED, untitled, sizeof untitled);
    wsprintf(title, "%s%s:%s%d", prefix, doc->database, untitled, doc->untitledNumber);
  }
  char current[300];
  GetWindowText(window, current, sizeof current);
  // An unchanged title ends the work here, before other windows are looked at.
  if (std::strcmp(current, title) == 0) return;
  SetWindowText(window, title);
  if (same) {
    // The first window of the document gains its ":1" now that it has company.
    ForEachQueryWindow([&](HWND h) {
      if (h == window) return true;
      QueryDocument* other = QryDocumentOf(h);
      char own[144], name[144];
      DocumentName(window, own);
      DocumentName(h, name);
      if (other && other->instanceNumber == 1 && std::strcmp(own, name) == 0) {
        // The recursion ends after one step: the first window now finds company and takes ":1",
        // but its own search skips itself and meets no other number 1.
        QryUpdateTitle(h);
        return false;
      }
      return true;
    });
  }
}

void QryAssignInstance(HWND window) {
  QueryDocument* doc = QryDocumentOf(window);
  // A nonzero number means the window already has its place; later changes go through
  // QryRenumberInstances.
  if (!doc || doc->instanceNumber) return;
  char own[144], other[144];
  DocumentName(window, own);
  int count = 0;
  ForEachQueryWindow([&](HWND h) {
    if (h == window) return true;
    DocumentName(h, other);
    if (std::strcmp(own, other) == 0) ++count;
    return true;
  });
  // With two other windows on the same document this one becomes number 3. It relies on the
  // numbers being dense.
  doc->instanceNumber = static_cast<WORD>(1 + count);
  if (doc->instanceNumber == 1) QryCreateDdeServer(window, doc);
}

// Called once the closing window is gone, so the document is described by three strings. They must
// be the caller's own copies, as the closed record no longer exists. The database name is compared
// without regard to case, user and file name exactly.
void QryRenumberInstances(LPCSTR database, LPCSTR user, LPCSTR fileName, WORD firstNumber) {
  auto sameDocument = [&](QueryDocument* d) {
    return lstrcmpi(d->database, database) == 0 && std::strcmp(d->user, user) == 0 &&
           std::strcmp(d->fileName, fileName) == 0;
  };
  // The matches are collected before any number or title changes, because QryUpdateTitle walks the
  // windows itself.
  std::vector<HWND> same;
  ForEachQueryWindow([&](HWND h) {
    if (QryDocumentOf(h) && sameDocument(QryDocumentOf(h))) same.push_back(h);
    return true;
  });
  DocRenumberWindows(
      same, firstNumber, [](HWND w) -> WORD& { return QryDocumentOf(w)->instanceNumber; },
      [](HWND w) {
        QueryDocument* doc = QryDocumentOf(w);
        // The number is set before the title is built, since QryUpdateTitle reads it. The new
        // first window also takes over the role of DDE server.
        doc->instanceNumber = 1;
        GiveDdeServerIfMissing(w, doc);
        QryUpdateTitle(w);
      },
      QryUpdateTitle);
}

void QryCreateDdeServer(HWND window, QueryDocument* doc) {
  char name[144];
  // The topic is the name the window answers at this moment, so the record must already carry its
  // file name or untitled number.
  DocumentName(window, name);
  doc->ddeServer = QryCreateDdeServerOn(window, name);
}

void QryRegisterObjectClient(HWND window, QueryDocument* doc) {
  char name[144], prefix[40], caption[40];
  DocumentName(window, name);
  QryLoadString(IDS_QRY_OBJECTPREFIX, prefix, sizeof prefix);
  QryLoadString(IDS_QRY_ERRORCAPTION, caption, sizeof caption);
  doc->objectClient = DocRegisterObjectClient(window, name, prefix, caption, IDM_QRY_OBJECT, 17, 1);
}

}  // extern "C"
