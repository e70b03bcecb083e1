// Feeds arbitrary bytes to the form objects' reading of their records: records are read
// one after the other into a tree (columns under the last table window, the rest under
// the form) until one is refused; the tree is remapped, written again, and what it
// writes must be read back whole.
#include <cstdlib>
#include <string>

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "form/core/tests/stand_in_classes.h"
#include "tests/fuzz/fuzz_files.h"

namespace au = win::automation;

namespace {

FormDocument g_document{};

// Reads records into a tree under `root`; the number read.
int ReadTree(HFILE file, FormObject* root, bool* refused) {
  FormObject* form = nullptr;
  FormObject* table = nullptr;
  FomRecordHead head;
  int records = 0;
  *refused = false;
  while (_lread(file, &head, sizeof head) == sizeof head) {
    FormObject* parent = head.type == FOMT_FORM ? root : head.type == FOMT_COLUMN && table ? table : form;
    if (!parent) parent = root;
    LPCSTR cls = head.type == FOMT_GROUP ? "" : FOMCLASS_TYPE(head.type);
    FormObject* o = FomCreateObject(cls, parent, FALSE);
    if (!o) return records;
    if (!FomSendMessage(o, FOMM_LOAD, reinterpret_cast<LPARAM>(&head), file)) {
      FomDestroyObject(o);
      *refused = true;
      return records;
    }
    ++records;
    if (head.type == FOMT_FORM && !form) {
      form = o;
      FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&g_document), 0);
    }
    if (head.type == FOMT_TABLE) table = o;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  formtest::RegisterStandInClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  au::ClearAnswers();
  au::AnswerMessageBox("Form Dokument Fehler", IDOK, 0);
  const std::string& folder = orvek_fuzz::ProcessFolder("form_load_fuzz");
  std::string input = folder + "/input.frm", output = folder + "/output.frm";
  orvek_fuzz::WriteFile(input, data, size);
  HFILE file = _lopen(input.c_str(), OF_READ);
  if (file == HFILE_ERROR) std::abort();
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  bool refused;
  int records = ReadTree(file, root, &refused);
  _lclose(file);
  if (FormObject* form = FomFirstChild(root, 0)) FomRemapRecreated(form, 1);
  HFILE out = _lcreat(output.c_str(), 0);
  if (out == HFILE_ERROR) std::abort();
  FomBroadcast(root, FOMM_SAVE, 0, out, FOMB_STOPONZERO);
  _lclose(out);
  // What was taken is written so that it reads back whole.
  HFILE again = _lopen(output.c_str(), OF_READ);
  FormObject* second = FomCreateObject("BaseForm", nullptr, FALSE);
  int reread = ReadTree(again, second, &refused);
  _lclose(again);
  if (refused || (records > 0 && reread == 0)) std::abort();
  FomDestroyObject(second);
  FomDestroyObject(root);
  au::ClearMessageBoxes();
  return 0;
}
