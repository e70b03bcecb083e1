// Feeds arbitrary bytes to a report's CSV data source as its file: every line the
// reader delivers has each field converted as a text, a number and a date/time input
// would take it; numbers come out NULL or as valid DbNumbers, dates within 13 bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/csv_reader.h"
#include "platform/numlib/numlib.h"
#include "platform/win/win.h"
#include "common/csv_values.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = orvek_fuzz::ProcessFolder("csv_source_fuzz") + "/input.csv";
  orvek_fuzz::WriteFile(path, data, size);
  HFILE f = _lopen(path.c_str(), OF_READ);
  if (f == HFILE_ERROR) return 0;
  WORD kinds[3] = {CSV_KIND_TEXT, CSV_KIND_NUMBER, CSV_KIND_DATETIME};
  HLOCAL r = RpxCsvOpen(f, 3, kinds, TRUE);
  for (int lines = 0; r && lines < 2000; ++lines) {
    const char* line = RpxCsvLockLine(r);
    for (int n = 0; n < 3; ++n) {
      char field[80] = {};
      int length = 0;
      RpxCsvFindField(line, field, sizeof field, n, TRUE, &length);
      if (std::strlen(field) >= sizeof field) std::abort();
      DbNumber number{};
      RpxCsvNumber(field, &number);
      if (number.len > 12) std::abort();
      if (number.len) {
        char text[NUM_TEXT_MAX] = {};
        if (NumToText(&number, text, sizeof text) <= 0) std::abort();
      }
      BYTE date[13];
      RpxCsvDateTime(field, date);
      if (date[0] > 12) std::abort();
    }
    RpxCsvUnlockLine(r);
    if (!RpxCsvNextRecord(r, TRUE)) break;
  }
  if (r) RpxCsvClose(r);
  _lclose(f);
  return 0;
}
