// Feeds arbitrary bytes to the Paradox engine as a table, the way the Paradox filter
// imports one: a table it opens describes fields within its records, and every field of
// every record can be read by its type.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pxengine/pxengine.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The password of the protected seed, so that its records are read too.
  static const bool started = (PXWinInit("fuzz", 0), PXPswAdd("geheim"), true);
  (void)started;
  static const std::string path = orvek_fuzz::ProcessFolder("pdx_import_fuzz") + "/input.db";
  orvek_fuzz::WriteFile(path, data, size);
  int isProtected = 0;
  if (PXTblProtected(path.c_str(), &isProtected) != PXSUCCESS) return 0;
  TABLEHANDLE table = 0;
  if (PXTblOpen(path.c_str(), &table, 0, 0) != PXSUCCESS) return 0;
  long records = 0;
  int fields = 0;
  RECORDHANDLE record = 0;
  if (PXTblNRecs(table, &records) || PXRecNFlds(table, &fields) || fields < 1 || PXRecBufOpen(table, &record)) {
    PXTblClose(table);
    return 0;
  }
  for (long r = 0; r < records && r < 2000; ++r) {
    if ((r && PXRecNext(table)) || PXRecGet(table, record)) break;
    for (FIELDHANDLE f = 1; f <= fields; ++f) {
      char type[10] = {}, text[300];
      int blank = 0;
      if (PXFldType(table, f, sizeof type, type) || PXFldBlank(record, f, &blank)) std::abort();
      short s;
      double d;
      long date;
      int m, dd, y;
      switch (type[0]) {
        case 'A': PXGetAlpha(record, f, sizeof text, text); break;
        case 'S': PXGetShort(record, f, &s); break;
        case 'N': case '$': PXGetDoub(record, f, &d); break;
        case 'D':
          if (PXGetDate(record, f, &date) == PXSUCCESS) PXDateDecode(date, &m, &dd, &y);
          break;
      }
    }
  }
  PXRecBufClose(record);
  PXTblClose(table);
  return 0;
}
