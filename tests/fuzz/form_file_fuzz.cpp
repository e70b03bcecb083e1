// Feeds arbitrary bytes to the form file reader (pictures' records 455 included) as a
// whole file: a file it takes is written again, and what it writes must be read back; a
// file it refuses leaves no tree, no heap and no block behind.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form/core/cls_picture.h"
#include "form/core/form_expr.h"
#include "form/core/form_file.h"
#include "form/core/form_heap.h"
#include "form/core/frmobj.h"
#include "form/core/tests/stand_in_classes.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"

namespace au = win::automation;

namespace {

void Free(FormDocument& d) {
  if (d.form) FomDestroyObject(d.form->parent);
  if (d.description) GlobalFree(d.description);
  if (d.contextBlock) GlobalFree(d.contextBlock);
  FormDestroyContext(&d);
  d = FormDocument{};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  formtest::RegisterStandInClasses();
  // Pictures read their records 455 themselves, as the real class does.
  formtest::Answer() = [](FormObject* o, UINT message, LPARAM p1, LPARAM p2, LRESULT* answer) {
    if (o->type != FOMT_PICTURE) return false;
    *answer = FormPicture(o, message, p1, p2);
    return true;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  au::ClearAnswers();
  au::AnswerMessageBox("Form Dokument Fehler", IDOK, 0);
  au::AnswerMessageBox("Form Dokument Warnung", IDOK, 0);  // a refused context record
  const std::string& folder = orvek_fuzz::ProcessFolder("form_file_fuzz");
  std::string input = folder + "/input.jfm", output = folder + "/output.jfm";
  orvek_fuzz::WriteFile(input, data, size);
  int heaps = FormHeapCount();
  FormDocument document{};
  int shown = FormReadFile(nullptr, &document, win::WindowsPath(input).c_str());
  if (shown < 0) {
    if (document.form || document.description || document.contextBlock || document.expressionContext ||
        FormHeapCount() != heaps)
      std::abort();
  } else {
    if (!document.form || shown > 2) std::abort();
    std::string written = win::WindowsPath(output);
    if (!FormWriteFile(nullptr, &document, written.c_str())) std::abort();
    FormDocument again{};
    if (FormReadFile(nullptr, &again, written.c_str()) < 0) {
      for (const auto& box : au::MessageBoxesShown()) std::fprintf(stderr, "%s\n", box.text.c_str());
      std::abort();
    }
    Free(again);
  }
  Free(document);
  au::ClearMessageBoxes();
  return 0;
}
