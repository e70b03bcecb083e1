// Feeds arbitrary bytes to the dBASE table reader as a file: a header it accepts describes
// fields within its records, and every record and field can then be read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "filters/dbf/dbf_library.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library reports a damaged file in a message box: answered at once here.
  static const bool answered = (win::automation::AnswerMessageBox("DBF Library Error", IDOK, -1), true);
  (void)answered;
  static const std::string path = orvek_fuzz::ProcessFolder("dbf_library_fuzz") + "/input";
  orvek_fuzz::WriteFile(path, data, size);
  dbf_file f{};
  if (!DBFOPEN(path.c_str(), nullptr, &f)) return 0;
  DWORD sum = 1;
  for (WORD i = 1; i <= f.fields; ++i) sum += f.fieldTable[i]->width;
  if (sum != f.recordLength) std::abort();
  char text[300];
  for (DWORD r = 0; r < f.records && r < 1000 && DBFNEXTR(&f) == 0; ++r)
    for (WORD i = 1; i <= f.fields; ++i) {
      DWORD block = 0;
      DBFGETFLD(&f, DBF_TEXT, i, text);
      DBFGETFLD(&f, DBF_VALUE, i, f.fieldTable[i]->type == 'M' ? static_cast<void*>(&block) : text);
    }
  DBFCLOSE(&f);
  return 0;
}
