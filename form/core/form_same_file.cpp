// The searches among the module's document windows: another window on the same file,
// database and user (caption, instance numbers).
#include <vector>

#include "common/document_window.h"
#include "form/core/form_module.h"
#include "platform/appkrn/appkrn_protocol.h"

namespace {

// Finds sibling form windows showing the same file for the same database and user, and picks the
// lowest instance number they leave free. Both searches filter one list, which leaves out the
// window itself and windows without a document record.
std::vector<HWND> Others(HWND window) {
  std::vector<HWND> out;
  HWND client = window ? GetParent(window) : nullptr;
  for (HWND w : DocWindowsOfType(client, DOCTYPE_FORM))
    if (w != window && FormDocumentOf(w)) out.push_back(w);
  return out;
}

bool SameFile(const FormDocument* a, const FormDocument* b) {
  // A document without a file name equals nothing, so an untitled window gets number 1.
  return a->file[0] && lstrcmpi(a->file, b->file) == 0 && lstrcmpi(a->database, b->database) == 0 &&
         lstrcmpi(a->user, b->user) == 0;
}

}  // namespace

HWND FormOtherWindowOnFile(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  if (!d) return nullptr;
  for (HWND w : Others(window))
    if (SameFile(FormDocumentOf(w), d)) return w;
  return nullptr;
}

WORD FormNextInstanceNumber(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  if (!d) return 1;
  WORD number = 1;
  // With 1 and 3 taken, the passes try 1, then 2, and return 2.
  for (bool taken = true; taken; ++number) {
    taken = false;
    for (HWND w : Others(window)) {
      FormDocument* o = FormDocumentOf(w);
      if (SameFile(o, d) && o->instanceNumber == number) taken = true;
    }
    if (!taken) return number;
  }
  return number;
}
