// The table the query and SQL documents' benchmarks read: 100,000 DEMO-like order lines
// (SALESLINES) in a SQLite database of the benchmark's own, registered for the kernel.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/sqlite_result.h"

namespace bench {

// Makes the database `name` afresh in $ORVEK_BENCH_TMP (else `fallbackDir`); *file names
// its file. False when it cannot be made.
inline bool MakeSalesLinesDatabase(const std::string& name, const char* fallbackDir, std::string* file) {
  constexpr int kRows = 100000;
  const char* t = getenv("ORVEK_BENCH_TMP");
  std::string dir = t ? t : fallbackDir;
  std::vector<std::string> sql = {
      "CREATE TABLE SALESLINES (ORDERNO INTEGER NOT NULL, LINENO SMALLINT NOT NULL, PRODNO INTEGER NOT NULL, "
      "DESCRIPTION VARCHAR(40), QUANTITY INTEGER NOT NULL, PRICE DECIMAL(9,2), DISCOUNT DECIMAL(5,2), "
      "SHIPPED DATE, PRIMARY KEY (ORDERNO, LINENO))",
      "WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRows - 1) +
          ") INSERT INTO SALESLINES SELECT 1 + I / 5, 1 + I % 5, 5001 + I % 120, 'Bracket type ' || (I % 120), "
          "1 + I % 40, (I * 37 % 100000) / 100.0, (I % 4) * 2.5, date('2010-01-01', '+' || (I % 4000) || ' days') "
          "FROM N"};
  if (!tabletest::MakeSqliteDatabase(dir, name, sql)) return false;
  *file = dir + "/" + name + ".sqlite";
  return true;
}

}  // namespace bench
