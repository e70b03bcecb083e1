// Saving a document on behalf of another window (a graph saving its untitled link
// source, or itself before it closes): the same Save and Save As the File menu runs for
// the active document, with the outcome read back from the document's name.
#include <string>

#include "platform/appkrn/docs/kernel_internal.h"

namespace appkrn {

namespace {

struct DocumentName {
  std::string text;
  bool untitled;
};

DocumentName NameOf(HWND document) {
  char name[260] = {};
  LRESULT untitled = SendKdm(document, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  name[sizeof name - 1] = 0;
  return {name, untitled == 1 || !name[0]};
}

bool IsOpenDocument(HWND window) {
  if (!window || !IsWindow(window)) return false;
  for (HWND d : Documents())
    if (d == window) return true;
  return false;
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

BOOL DLLSAVEACTIVITYAS(HWND, HWND document) {
  if (!IsOpenDocument(document)) return FALSE;
  DocumentName before = NameOf(document);
  LRESULT answer = SendKdm(document, KDM_SAVEAS);
  if (!IsWindow(document)) return FALSE;
  // Documents answer Save As differently; a cancelled dialog leaves the name alone.
  DocumentName after = NameOf(document);
  if (after.untitled) return FALSE;
  return answer != 0 || before.untitled || after.text != before.text;
}

BOOL DLLSAVEACTIVITY(HWND owner, HWND document) {
  if (!IsOpenDocument(document)) return FALSE;
  DocumentName name = NameOf(document);
  if (name.untitled) return DLLSAVEACTIVITYAS(owner, document);
  return SendKdm(document, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(name.text.c_str())) != 0;
}

}  // extern "C"
