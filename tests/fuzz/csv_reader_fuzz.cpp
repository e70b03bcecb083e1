// Feeds arbitrary bytes to the CSV reader as a file: every line it delivers is a
// NUL-terminated text within its buffer, and every field of it can be found and copied.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/csv_reader.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = orvek_fuzz::ProcessFolder("csv_reader_fuzz") + "/input";
  orvek_fuzz::WriteFile(path, data, size);
  HFILE f = _lopen(path.c_str(), OF_READ);
  if (f == HFILE_ERROR) return 0;
  WORD kinds[4] = {CSV_KIND_TEXT, CSV_KIND_NUMBER, CSV_KIND_DATE, CSV_KIND_NONE};
  HLOCAL r = RpxCsvOpen(f, 4, kinds, TRUE);
  for (int lines = 0; r && lines < 10000; ++lines) {
    const char* line = RpxCsvLockLine(r);
    size_t len = std::strlen(line);
    char buf[64];
    int fieldLen = 0;
    const char* p = line;
    for (int n = 0; *p && n < 1000; ++n) {
      const char* next = RpxCsvNextField(p, buf, sizeof buf, &fieldLen);
      if (next <= p || next > line + len || std::strlen(buf) >= sizeof buf) std::abort();
      p = next;
    }
    RpxCsvUnlockLine(r);
    for (int n = 1; n <= 4; ++n)
      if (RpxCsvFieldSize(r, n) < 0) std::abort();
    if (!RpxCsvNextRecord(r, TRUE)) break;
  }
  if (r) RpxCsvClose(r);
  _lclose(f);
  return 0;
}
