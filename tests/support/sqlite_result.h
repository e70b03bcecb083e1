// A result from SQLite through the kernel's statements, served to a table control as the
// query document serves it: a scrollable cursor, the fetch-row slot positioning on the
// row, fetching and handing the row over with TBLSETFETCHEDROWTEXT. Shared by the tests
// and the benchmark.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/db/engine.h"
#include "platform/win/exports.h"

namespace tabletest {

struct SqliteResult {
  DBCURSOR cursor = 0;
  HTBLCOLARRAY columns = nullptr;
  long fetches = 0;
};

inline SqliteResult& Result() {
  static SqliteResult r;
  return r;
}

inline BOOL SqliteFetchProc(WORD, HWND table, LONG row) {
  SqliteResult& r = Result();
  ++r.fetches;
  int status = 0;
  if (!DBSSETSCROLLPOS(table, r.cursor, row) || !DBSSCROLLFETCH(table, r.cursor, &status)) return FALSE;
  return TBLSETFETCHEDROWTEXT(table, r.columns, r.cursor);
}
inline LONG SqliteCountProc(HWND table) {
  LONG n = 0;
  if (!DBSNUMBEROFROWS(table, Result().cursor, &n)) return -1;
  return n > 32753 ? 32753 : n;
}

// Writes a database file of the statements given (afresh) and registers it as `name`.
inline bool MakeSqliteDatabase(const std::string& dir, const std::string& name,
                               const std::vector<std::string>& sql) {
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + name + ".sqlite";
  std::filesystem::remove(path);
  setenv("ORVEK_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  appkrn::db::DbError err;
  {
    auto c = appkrn::db::OpenSqlite(path, true, err);
    if (!c) return false;
    for (const std::string& s : sql)
      if (!c->Exec(s, err)) return false;
  }
  return DBSADDDATABASE(nullptr, name.c_str(), name.c_str(), ("sqlite:" + path).c_str());
}

// Opens `select` on a new cursor; the column array is the caller's to change (pictures).
inline bool OpenSqliteResult(const std::string& database, const std::string& select) {
  SqliteResult& r = Result();
  r = SqliteResult{};
  if (!DBCNCONNECT(nullptr, &r.cursor, database.c_str(), "SYSADM", "")) return false;
  if (!DBSSETSCROLLON(nullptr, r.cursor)) return false;
  r.columns = DBTLSELECTDESCRIBE(nullptr, r.cursor, select.c_str(), 1);
  return r.columns && DBTLPREPARE(nullptr, r.cursor, r.columns, 0) && DBSEXECUTE(nullptr, r.cursor);
}

inline void CloseSqliteResult() {
  SqliteResult& r = Result();
  if (r.columns) DBTLDUMPCOLUMNARRAY(r.columns);
  if (r.cursor) DBSDISCONNECT(r.cursor);
  r = SqliteResult{};
}

// A create block for the result's columns, titled by their names; freed by the caller.
inline HGLOBAL CreateBlockFor(HTBLCOLARRAY columns, WORD rowLimit) {
  int n = TBLCOLARRAYSIZE(columns);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(n + 1)));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = static_cast<WORD>(n);
  b->rowLimit = rowLimit;
  b->initialView = TCB_VIEW_TABLE;
  b->word12 = 9;
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    int chars = TBLCALCCOLUMNDATAWIDTH(DBSRV_SQLITE, c);
    b->columns[i].pixelWidth = static_cast<WORD>(chars * 7 + 8);
    b->columns[i].dataWidth = static_cast<WORD>(chars);
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY |
                          (c->type != DBTYPE_VARCHAR && c->type != DBTYPE_CHAR ? TCB_COLFLAG_NUMERIC : 0);
    b->columns[i].ordinary = 1;
    b->columns[i].isLong = c->type == DBTYPE_LONGVARCHAR;
    b->columns[i].title = c->name;
  }
  GlobalUnlock(h);
  return h;
}

}  // namespace tabletest
