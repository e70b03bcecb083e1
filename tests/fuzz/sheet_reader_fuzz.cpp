// Feeds arbitrary bytes to the spreadsheet library as a sheet to import: a sheet it opens
// has an extent within the formats' limits, and every cell of it can be read by its type.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dlwbc31/dlwbc31.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = DSYSINIT(0, 0);
  (void)started;
  static const std::string path = orvek_fuzz::ProcessFolder("sheet_reader_fuzz") + "/input";
  orvek_fuzz::WriteFile(path, data, size);
  DSYSERRCLEAR();
  DWORD file = DFILEOPENIMPORT(path.c_str(), "", 0);
  if (!file) return 0;
  DWORD rows = 0;
  WORD columns = 0;
  if (!DFILEGETSIZE(file, &rows, &columns) || rows > 0x8000 || columns > 256) std::abort();
  DWORD cell = DOBJECTNEW(DOBJ_CELL);
  DFILEIMPORTSTART(file);
  for (DWORD r = 0; r < rows && r < 200; ++r)
    for (WORD c = 0; c < columns; ++c) {
      if (!DFILEIMPORTCELL(file, cell, r, c)) std::abort();
      WORD type = 0, code = 0, width = 0;
      char text[256];
      short s;
      double d;
      WORD y, m, dd;
      DCELLGETTYPE(cell, &type);
      DCELLGETFORMATCODE(cell, &code);
      DCELLGETWIDTH(cell, &width);
      if (type == DCELL_TEXT) DCELLGETALPHA(cell, text, sizeof text);
      if (type == DCELL_INTEGER) DCELLGETSHORT(cell, &s);
      if (type == DCELL_NUMBER && DCELLGETDOUBLE(cell, &d)) DDATEDECODE(&d, &y, &m, &dd), DTIMEDECODE(&d, &y, &m, &dd);
    }
  DOBJECTDELETE(cell);
  DFILECLOSE(file);
  DSYSERRCLEAR();
  return 0;
}
