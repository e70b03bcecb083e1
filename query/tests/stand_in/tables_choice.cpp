// A stand-in for the tables dialog in scripted runs of the kernel's program: preloaded
// into `orvek`, it chooses the tables named in ORVEK_TEST_QUERY_TABLES (comma separated)
// for a new query, so that a script can execute a query without answering the dialog.
// A build whose module has the dialog calls its own and never reaches this one.
#include <cstdlib>
#include <string>

#include "common/str_block.h"
#include "query/qrydoc.h"

extern "C" BOOL QryChangeTables(HWND window, QueryDocument* doc) {
  const char* names = std::getenv("ORVEK_TEST_QUERY_TABLES");
  if (!names || !*names || !doc) return FALSE;
  HGLOBAL tables = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  std::string list = names;
  for (size_t at = 0; tables && at <= list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (comma > at) tables = QryStrBlockAppend(tables, list.substr(at, comma - at).c_str());
    at = comma + 1;
  }
  if (!tables) return FALSE;
  if (HGLOBAL old = doc->tables) GlobalFree(old);
  doc->tables = tables;
  return TRUE;
}
