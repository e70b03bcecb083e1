// Feeds arbitrary bytes to the kernel's import as a file of one of the filters' formats
// (the first byte picks it: CSV, dBASE, Paradox, Excel, Lotus 1-2-3 1.0, 2.0, 3.0, or a
// dBASE table with its memo file, the table's length in the next two bytes): the
// filter opens it and serves its rows, the kernel measures and names the columns, makes
// the new table and inserts the rows into an SQLite database, or the import fails with
// a message and leaves no table. Every import is rolled back afterwards.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"

namespace au = win::automation;

namespace {

std::string g_folder;
DBCURSOR g_cursor = 0;

// The filters' types in the order they are loaded, and the extension of each.
const char* const kExtensions[] = {"csv", "dbf", "db", "xls", "wks", "wk1", "wk3"};
constexpr int kTypes = sizeof kExtensions / sizeof kExtensions[0];

void Answer() {
  au::ClearAnswers();
  // Every box is answered OK (a sheet of too many rows is read on); a password asked
  // for is not given.
  for (const char* piece : {" ", "e", ".", "Daten\xFC" "bertragung"}) au::AnswerMessageBox(piece, IDOK, 0);
  au::AnswerDialog("GetPassword", [](HWND dialog) { EndDialog(dialog, IDCANCEL); }, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = orvek_fuzz::ProcessFolder("table_import_fuzz");
  setenv("ORVEK_CONFIG_HOME", g_folder.c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  Answer();
  DBSERRORTOGGLE(0);
  for (const char* filter : {"CSVFLT", "DBFFLT", "PDXFLT", "XFRFLT"})
    if (!appkrn::LoadFilterModule(filter)) std::abort();
  // An empty file is an empty SQLite database.
  std::string database = g_folder + "/import.sqlite", def = "sqlite:" + database;
  if (FILE* empty = std::fopen(database.c_str(), "wb")) std::fclose(empty);
  if (!DBSADDDATABASE(nullptr, "FUZZDB", "FUZZDB", def.c_str()) ||
      !DBCNCONNECT(nullptr, &g_cursor, "FUZZDB", "SYSADM", ""))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int type = data[0] % (kTypes + 1);
  const uint8_t* file = data + 1;
  size_t length = size - 1, memo = 0;
  std::remove((g_folder + "/input.dbt").c_str());
  if (type == kTypes) {  // a dBASE table and its memo file
    if (size < 3) return 0;
    type = 1;
    file = data + 3;
    length = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    memo = size - 3 - length;
    orvek_fuzz::WriteFile(g_folder + "/input.dbt", file + length, memo);
  }
  std::string path = g_folder + "/input." + kExtensions[type];
  orvek_fuzz::WriteFile(path, file, length);
  Answer();
  DFFDOTBLCREATION(nullptr, path.c_str(), type, g_cursor, "IMPORTED", 1, 0);
  DBSROLLBACK(nullptr, g_cursor);
  au::ClearMessageBoxes();
  au::RunUntilIdle();
  return 0;
}
