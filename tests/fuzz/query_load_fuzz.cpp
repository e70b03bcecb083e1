// Feeds arbitrary bytes to the query document's reading of a query file: a file the
// codec accepts is taken into a document record by record (stored expressions,
// conditions, join keys, value sets, texts and lists) or refused whole; a document that
// took it is stored again, and what it stores must be taken once more.
#include <cstdlib>
#include <string>

#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "query/qry_file_document.h"
#include "query/qrydoc.h"

namespace au = win::automation;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (reinterpret_cast<uintptr_t>(LoadLibrary("QRYDOC")) < 32) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  au::ClearAnswers();
  for (const char* piece : {" ", "e", "."}) au::AnswerMessageBox(piece, IDOK, 0);
  QryFileImage image;
  if (QryParseQueryFile(data, size, &image) != QryFileError::none) return 0;
  QueryDocument* doc = QryAllocDocument();
  if (!doc) return 0;
  lstrcpyn(doc->database, "DEMO", sizeof doc->database);
  lstrcpyn(doc->user, "SYSADM", sizeof doc->user);
  if (QryDocumentFromImage(nullptr, doc, image, "SYSADM")) {
    QryFileImage again;
    std::vector<BYTE> bytes;
    if (QryImageFromDocument(nullptr, doc, &again) && QryEncodeQueryFile(again, &bytes)) {
      QryFileImage back;
      if (QryParseQueryFile(bytes.data(), bytes.size(), &back) != QryFileError::none) std::abort();
      QueryDocument* second = QryAllocDocument();
      lstrcpyn(second->database, "DEMO", sizeof second->database);
      lstrcpyn(second->user, "SYSADM", sizeof second->user);
      if (!QryDocumentFromImage(nullptr, second, back, "SYSADM")) std::abort();
      QryFreeDocument(nullptr, second);
    }
  }
  QryFreeDocument(nullptr, doc);
  au::ClearMessageBoxes();
  return 0;
}
