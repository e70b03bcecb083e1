// Feeds arbitrary bytes to the design clipboard's reading of a design block: the block
// is checked and pasted into a form (with and without its bindings), what was pasted is
// made into a block again, and that block must read back whole.
#include <cstdlib>
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "form/core/tests/stand_in_classes.h"
#include "form/designer/design_edit.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"

namespace {

FormDocument g_document{};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  formtest::RegisterStandInClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size ? size : 1));
  if (!block) return 0;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = FomCreateObject("Form", root, FALSE);
  g_document = FormDocument{};
  g_document.flagsA = FORMA_DESIGN;
  g_document.form = form;
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&g_document), 0);
  WORD options = size && (data[size - 1] & 1) ? FET_PASTE_DROPBINDINGS : 0;
  FetPasteBlock(nullptr, &g_document, nullptr, form, block, options, 0, 0);
  GlobalFree(block);
  // What was taken is written again so that it reads back whole.
  int pasted = 0;
  for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1)) {
    FomSetFlags(c, FOMF_MARKED, TRUE);
    ++pasted;
  }
  if (HGLOBAL again = FetMakeDesignBlock(form, TRUE)) {
    auto* bytes = static_cast<const BYTE*>(GlobalLock(again));
    WORD count;
    std::memcpy(&count, bytes, 2);
    if (FetCheckDesignBlock(bytes, GlobalSize(again)) != count || count < pasted) std::abort();
    GlobalUnlock(again);
    GlobalFree(again);
  } else if (pasted) {
    std::abort();
  }
  FomDestroyObject(root);
  win::automation::ClearMessageBoxes();
  return 0;
}
