// The baseline of every fetch benchmark: a plain sqlite3_step loop over the same SELECT,
// reading every column of every row in its own type, on a connection of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace bench {

// Steps `select` on the database file to `cap` rows (or its end); the rows read, or -1
// when the file or the statement cannot be opened.
inline long RawSqliteStep(const std::string& file, const std::string& select, long cap) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  sqlite3_stmt* st = nullptr;
  long rows = -1;
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    int columns = sqlite3_column_count(st);
    rows = 0;
    while (rows < cap && sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            break;
          case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            break;
          case SQLITE_TEXT:
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
            break;
          default:
            break;
        }
      }
      ++rows;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace bench
