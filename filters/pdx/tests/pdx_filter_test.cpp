// The Paradox filter driven as the kernel drives it: an export read back field by field
// by pxlib's own reader, the columns it refuses and the target it keeps, tables pxlib and
// ssconvert wrote imported (a protected one only with the right password), and the
// engine's error texts; a protected table with a damaged chain of blocks refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "filters/frame/tests/row_buffers.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/db/engine.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace au = win::automation;

namespace {

std::string Tmp() { return filtertest::TestFolder("/tmp/pdx_filter_test"); }

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

using filtertest::GetRow;
using filtertest::SetRow;
using filtertest::Status;
using filtertest::Column;
using filtertest::MakeBlock;

// A table written by pxlib: NAME A12, QTY S, PRICE $, DAY D, AMOUNT N; a full record and
// a blank one.
std::string PxlibTable(const std::string& name, const char* password, int records = 2) {
  std::string path = Tmp() + "/" + name;
  std::remove(path.c_str());
  pxdoc_t* doc = PX_new();
  // Array and names come from the document's own allocator, because pxlib releases them together
  // with the document.
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, 5 * sizeof(pxfield_t), "test"));
  const char* names[] = {"NAME", "QTY", "PRICE", "Date", "AMOUNT"};
  char types[] = {pxfAlpha, pxfShort, pxfCurrency, pxfDate, pxfNumber};
  int lens[] = {12, 2, 8, 4, 8};
  for (int i = 0; i < 5; ++i) f[i] = {PX_strdup(doc, names[i]), types[i], lens[i], 0};
  EXPECT_EQ(PX_create_file(doc, f, 5, path.c_str(), pxfFileTypNonIndexDB), 0);
  PX_set_value(doc, "codepage", 850);  // its texts are OEM
  if (password) PX_set_parameter(doc, "password", password);
  // The fields lie without gaps: 12 + 2 + 8 + 4 + 8 = 34 bytes, starting at 0, 12, 14, 22 and 26.
  char record[34] = {};
  PX_put_data_alpha(doc, record, 12, const_cast<char*>("M\x81ller"));  // OEM ü
  PX_put_data_short(doc, record + 12, 2, -7);
  PX_put_data_double(doc, record + 14, 8, 12.5);
  // Paradox counts days with 1 January of the year 1 as day 1; the subtraction turns pxlib's
  // serial day number into that count.
  PX_put_data_long(doc, record + 22, 4, PX_GregorianToSdn(1995, 1, 2) - 1721425);
  PX_put_data_double(doc, record + 26, 8, 0.25);
  // With records = 0 the table has its fields but no record, the case in which PdxDescribeColumns
  // fails without a box.
  if (records > 0) PX_put_record(doc, record);
  // A record of zero bytes is blank in every field. With 2 records there is one of these, with 400
  // there are 399.
  char blank[34] = {};
  for (int r = 1; r < records; ++r) PX_put_record(doc, blank);
  PX_close(doc);
  PX_delete(doc);
  return path;
}

// Loads the library once for the suite and gives each test fresh lists of boxes and dialogs.
// Export and Import each create their own filter window and destroy it before returning, so a test
// sees the finished state of the files.
class PdxFilter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the library is loaded, so that code run during loading already finds it.
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    module_ = LoadLibrary("PDXFLT");
  }
  void SetUp() override {
    // LoadLibrary of 16-bit Windows reports errors as values below 32, so a check for null would
    // miss them.
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    init_ = win::ProcAs<DFFINITIALIZEPROC>(GetProcAddress(module_, "DFFINITIALIZE"));
    ASSERT_NE(init_, nullptr);
    au::ClearMessageBoxes();
    au::ClearDialogs();
  }
  // Answers a test prepared but did not use must not reach the next one.
  void TearDown() override { au::ClearAnswers(); }
  HWND Filter() { return filtertest::NewFilter(init_, "", "Orvek:DFFPDX"); }
  bool Export(const std::vector<Column>& cols, const std::vector<std::vector<std::string>>& rows,
              const std::string& target, WORD* status = nullptr) {
    HWND f = Filter();
    HGLOBAL block = MakeBlock(cols);
    // Room for the widest block used here: 16 texts of 256 bytes take 4096.
    HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8192);
    bool ok = filtertest::Export(f, block, row, rows, target).ok();
    // Read while the block still exists; it is freed a few lines below.
    if (status) *status = Status(block);
    // Destroying the window closes the table and moves it over the target, so callers may look at
    // the target as soon as this helper returns.
    DestroyWindow(f);
    GlobalFree(row);
    GlobalFree(block);
    return ok;
  }
  // Imports a table: the block's columns as "name:type:textWidth", then every row.
  struct Imported {
    // The test frees it, also when its status says that the description failed.
    HGLOBAL block = nullptr;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    WORD endStatus = 0;
  };
  // The server type decides the column types and widths; by default the expectations are those for
  // SQLite.
  Imported Import(const std::string& path, int serverType = appkrn::db::kServerSqlite) {
    Imported out;
    HWND f = Filter();
    // Sent ahead of the source, as the prompt may open during DFFM_OPENSOURCE. Zero gives it no
    // owner.
    SendMessage(f, DFFM_SETOWNER, 0, 0);
    out.block = reinterpret_cast<HGLOBAL>(SendMessage(f, DFFM_OPENSOURCE, static_cast<WPARAM>(serverType),
                                                      reinterpret_cast<LPARAM>(path.c_str())));
    // Covers both refusals: no block at all, or a block with a failed status. The tests tell them
    // apart by out.block.
    if (!out.block || Status(out.block) != ZTT_STATUS_OK) {
      DestroyWindow(f);
      return out;
    }
    auto* h = static_cast<ZttBlock*>(GlobalLock(out.block));
    for (WORD c = 0; c < h->columnCount; ++c)
      out.columns.push_back(std::string(h->columns[c].name) + ":" + std::to_string(h->columns[c].type) + ":" +
                            std::to_string(h->columns[c].textWidth));
    h->server = f;
    // The filter states how much memory a row needs, and the row below is allocated to exactly
    // that size, which tests the layout as well.
    WORD width = h->rowWidth;
    GlobalUnlock(out.block);
    HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, width);
    // The first pass asks for the first row, later passes for the next one.
    for (UINT msg = DFFM_FETCHFIRSTROW;; msg = DFFM_FETCHNEXTROW) {
      LRESULT r = SendMessage(f, msg, reinterpret_cast<WPARAM>(out.block), MAKELONG(0, HandleToWord(row)));
      // Both the end (-1) and a failure (0) leave the loop; endStatus tells which it was.
      if (r != 1) {
        // Taken before the repeated request below, which writes the status again.
        out.endStatus = Status(out.block);
        if (r == -1) {  // asked again after the end: the same answer
          EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(out.block), MAKELONG(0, HandleToWord(row))), -1);
        }
        break;
      }
      out.rows.push_back(GetRow(out.block, row));
    }
    DestroyWindow(f);
    GlobalFree(row);
    return out;
  }
  static HINSTANCE module_;
  DFFINITIALIZEPROC init_ = nullptr;
};
HINSTANCE PdxFilter::module_ = nullptr;

TEST_F(PdxFilter, ExportWritesATablePxlibReads) {
  std::string target = Tmp() + "/out.db";
  std::remove(target.c_str());
  // The columns are chosen for their names and types: both kinds of brackets, a repeated Qty,
  // leading blanks and a name over 25 characters. The CHAR column states no source width, so its
  // row width of 21 makes an A20 field.
  std::vector<Column> cols = {{"NUMBER", DBTYPE_INTEGER, 12},   {"Price (DM)", DBTYPE_CHAR, 21},
                              {"Price [DM]", DBTYPE_DECIMAL, 14}, {"Qty", DBTYPE_SMALLINT, 7},
                              {"Qty", DBTYPE_DATE, 11},         {"  ein sehr langer Spaltenname fuer Paradox", DBTYPE_FLOAT, 25}};
  ASSERT_TRUE(Export(cols, {{"1", "M\xFCller", "12.50", "-3", "2024-02-29", "1.5e10"}, {"2", "", "", "", "", ""}}, target))
      << (au::MessageBoxesShown().empty() ? "" : au::MessageBoxesShown().back().text);
  // The temporary table is gone once it has been moved over the target.
  EXPECT_FALSE(std::ifstream(Tmp() + "/PDXTMPZZ.DB").good());

  pxdoc_t* doc = PX_new();
  ASSERT_EQ(PX_open_file(doc, target.c_str()), 0);
  ASSERT_EQ(PX_get_num_fields(doc), 6);
  std::vector<std::string> fields;
  for (int i = 0; i < 6; ++i) {
    pxfield_t* f = PX_get_field(doc, i);
    // Name, pxlib's type number and length: an INTEGER column reads back as 6 with 8 bytes, a
    // Paradox number.
    fields.push_back(std::string(f->px_fname) + ":" + std::to_string(f->px_ftype) + ":" + std::to_string(f->px_flen));
  }
  // Only the first bracket of each kind is replaced; the second Qty moves on to Rty.
  EXPECT_EQ(fields, (std::vector<std::string>{"NUMBER:6:8", "Price _DM):1:20", "Price _DM]:6:8", "Qty:3:2", "Rty:2:4",
                                              "ein sehr langer Spalten:6:8"}));
  ASSERT_EQ(PX_get_num_records(doc), 2);
  // The six fields take 8 + 20 + 8 + 2 + 4 + 8 = 50 bytes and start at 0, 8, 28, 36, 38 and 42,
  // the offsets used below.
  char record[64];
  ASSERT_NE(PX_get_record(doc, 0, record), nullptr);
  double number = 0, price = 0, big = 0;
  char* name = nullptr;
  short qty = 0;
  long day = 0;
  // These readers answer 1 for a value and 0 for a blank field; the second record is checked by
  // the 0.
  EXPECT_EQ(PX_get_data_double(doc, record, 8, &number), 1);
  EXPECT_EQ(PX_get_data_alpha(doc, record + 8, 20, &name), 1);
  EXPECT_EQ(PX_get_data_double(doc, record + 28, 8, &price), 1);
  EXPECT_EQ(PX_get_data_short(doc, record + 36, 2, &qty), 1);
  EXPECT_EQ(PX_get_data_long(doc, record + 38, 4, &day), 1);
  EXPECT_EQ(PX_get_data_double(doc, record + 42, 8, &big), 1);
  EXPECT_EQ(number, 1);
  EXPECT_STREQ(name, "M\x81ller");  // OEM in the table
  // The text was allocated by pxlib, so it goes back through the document's own free.
  doc->free(doc, name);
  EXPECT_EQ(price, 12.5);
  EXPECT_EQ(qty, -3);
  // The same day count as in PxlibTable, here for a leap day.
  EXPECT_EQ(day, PX_GregorianToSdn(2024, 2, 29) - 1721425);
  EXPECT_EQ(big, 1.5e10);
  // Empty texts are blank fields.
  ASSERT_NE(PX_get_record(doc, 1, record), nullptr);
  EXPECT_EQ(PX_get_data_alpha(doc, record + 8, 20, &name), 0);
  EXPECT_EQ(PX_get_data_double(doc, record + 28, 8, &price), 0);
  EXPECT_EQ(PX_get_data_short(doc, record + 36, 2, &qty), 0);
  EXPECT_EQ(std::string(record + 38, 4), std::string(4, '\0'));  // a blank date is four zero bytes
  PX_close(doc);
  PX_delete(doc);
}

TEST_F(PdxFilter, RefusedColumnsAndFailedRowsLeaveTheTarget) {
  std::string target = Tmp() + "/kept.db";
  // A recognisable content: if any refused export touched the target, "old" would be gone.
  std::ofstream(target) << "old";
  au::AnswerMessageBox("Fehler beim Kopieren", IDOK, -1);
  au::AnswerMessageBox("Argument is out of range", IDOK, -1);
  // One column more than the 255 allowed; without its last entry the same list becomes the export
  // that must succeed.
  std::vector<Column> wide(256, Column{"N", DBTYPE_INTEGER, 12});
  // Distinct names keep the renaming of duplicates out of this test.
  for (size_t i = 0; i < wide.size(); ++i) wide[i].name = "N" + std::to_string(i);
  std::vector<Column> full(wide.begin(), wide.end() - 1);
  struct Case {
    const char* what;
    std::vector<Column> cols;
    std::vector<std::string> row;
    WORD status;
    // A null here leaves the boxes of that case unchecked.
    const char* box;  // the text shown, or null
  } cases[] = {
      {"256 fields", wide, {}, ZTT_STATUS_FAILED, "mehr als die in einer Paradox-Datei erlaubten 255 Felder"},
      {"a time column", {{"N", DBTYPE_INTEGER, 12}, {"WANN", DBTYPE_TIME, 9}}, {}, ZTT_STATUS_REFUSED,
       "Der Spaltentyp von Spalte WANN wird von Paradox nicht unterst\xFCtzt."},
      {"a long column", {{"NOTE", DBTYPE_LONGVARCHAR, 1}}, {}, ZTT_STATUS_REFUSED, "Spalte NOTE"},
      {"over 4000 characters", std::vector<Column>(16, Column{"T", DBTYPE_CHAR, 256, 255}), {}, ZTT_STATUS_TOOWIDE,
       "zuviele Zeichen f\xFCr Paradox"},
      {"a word for a number", {{"N", DBTYPE_INTEGER, 12}}, {"zwei"}, ZTT_STATUS_FAILED, nullptr},
      {"a text for a date", {{"D", DBTYPE_DATE, 11}}, {"morgen"}, ZTT_STATUS_FAILED, nullptr},
      {"a small integer out of range", {{"S", DBTYPE_SMALLINT, 7}}, {"-32768"}, ZTT_STATUS_FAILED, nullptr},
      {"a text longer than its field", {{"T", DBTYPE_CHAR, 8, 3}}, {"abcdef"}, ZTT_STATUS_FAILED,
       "Argument is out of range"},
  };
  for (Case& c : cases) {
    au::ClearMessageBoxes();
    // Compared as a std::string, since comparing two char pointers would compare addresses.
    if (c.what == std::string("over 4000 characters"))
      for (size_t i = 0; i < c.cols.size(); ++i) c.cols[i].name = "T" + std::to_string(i);
    WORD status = 0;
    std::vector<std::vector<std::string>> rows;
    // Cases about refused columns have no row: their export must fail when the table is opened,
    // before anything is written.
    if (!c.row.empty()) rows.push_back(c.row);
    EXPECT_FALSE(Export(c.cols, rows, target, &status)) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    if (c.box) {
      ASSERT_FALSE(au::MessageBoxesShown().empty()) << c.what;
      EXPECT_NE(au::MessageBoxesShown().back().text.find(c.box), std::string::npos) << c.what;
    }
    // Holds for both kinds of failure, a refused block and a row that could not be stored. In the
    // second kind a temporary table existed and must have been removed.
    EXPECT_EQ(Read(target), "old") << c.what;
    EXPECT_FALSE(std::ifstream(Tmp() + "/PDXTMPZZ.DB").good()) << c.what;
  }
  // 255 fields fit.
  EXPECT_TRUE(Export(full, {std::vector<std::string>(255, "7")}, target));
  // The 255 numbers count 255 * 15 = 3825 toward the 4000 allowed, so this export passes both
  // limits and replaces the old content.
  EXPECT_NE(Read(target), "old");
}

TEST_F(PdxFilter, AnExportIntoAFolderTheUserMayNotWriteSaysWhy) {
  // Built anew on each run, because a folder left by an earlier run would already be
  // write-protected.
  std::string folder = Tmp() + "/locked";
  (void)std::system(("rm -rf '" + folder + "'; mkdir -p '" + folder + "'; chmod 555 '" + folder + "'").c_str());
  std::string said = filtertest::ExportIntoReadOnlyFolder([&] { return Filter(); }, {{"T", DBTYPE_VARCHAR, 20}}, {"x"},
                                                          folder + "/x.db", "PDX-Filterfehler!");
  // The message names the target the user chose, not the temporary table beside it.
  EXPECT_EQ(said, "Die Datei \"" + folder + "/x.db\" kann nicht geschrieben werden:\n"
                  "die Datei oder ihr Ordner ist schreibgesch\xFCtzt.\n");
  // No temporary table may be left in the folder either.
  EXPECT_EQ(filtertest::FolderEntries(folder), std::vector<std::string>{});
}

TEST_F(PdxFilter, ImportsATablePxlibWrote) {
  Imported in = Import(PxlibTable("in.db", nullptr));
  ASSERT_NE(in.block, nullptr);
  // Numbers in the user's format (decimal comma here); money as DECIMAL (the server takes 15 digits), a short as INTEGER (no SMALLINT width),
  // the field named DATE renamed.
  EXPECT_EQ(in.columns, (std::vector<std::string>{"NAME:5:13", "QTY:1:8", "PRICE:7:19", "DATE_FIELD:8:11", "AMOUNT:3:60"}));
  ASSERT_EQ(in.rows.size(), 2u);
  // The name was stored as OEM byte 81 and arrives as ANSI byte FC; the day number comes back as a
  // year-month-day text.
  EXPECT_EQ(in.rows[0], (std::vector<std::string>{"M\xFCller", "-7", "12,5", "1995-01-02", "0,25"}));
  // The zero-filled record gives empty texts, not zeros or a first day of the calendar.
  EXPECT_EQ(in.rows[1], (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_EQ(in.endStatus, ZTT_STATUS_NODATA);
  GlobalFree(in.block);
  // A table without records gives a block with status 6 and no box.
  Imported none = Import(PxlibTable("none.db", nullptr, 0));
  // The block exists although there is nothing to import; its status carries the refusal.
  ASSERT_NE(none.block, nullptr);
  EXPECT_EQ(Status(none.block), ZTT_STATUS_FAILED);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  GlobalFree(none.block);
  // A damaged table: the engine's text, no block.
  std::string damaged = Tmp() + "/damaged.db";
  std::string bytes = Read(PxlibTable("whole.db", nullptr));
  // Half of a good file: the header says more than the file still holds.
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  au::AnswerMessageBox("Table is corrupted", IDOK);
  EXPECT_EQ(Import(damaged).block, nullptr);
  // One box and no more: the first failing engine call ends the import.
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
}

// A table gnumeric's ssconvert wrote (its Paradox export takes "name,type" headings).
TEST_F(PdxFilter, ImportsATableSsconvertWrote) {
  std::string csv = Tmp() + "/gnumeric.csv", path = Tmp() + "/gnumeric.db";
  // The input is UTF-8, so the name passes through a different program's conversion before the
  // filter reads it.
  std::ofstream(csv, std::ios::binary) << "\"NAME,A,20\",\"QTY,S\",\"PRICE,$\",\"AMOUNT,N\",\"DAY,D\"\n"
                                          "M\xC3\xBCller,3,12.5,0.25,2024/02/29\nAnna,,7,,\n";
  std::remove(path.c_str());
  // Needs ssconvert on the search path; a missing or failing program fails the test here, before
  // the filter is involved.
  ASSERT_EQ(std::system(("ssconvert -T Gnumeric_paradox:paradox '" + csv + "' '" + path + "' >/dev/null 2>&1").c_str()), 0);
  Imported in = Import(path);
  ASSERT_NE(in.block, nullptr);
  // The A20 heading gives a text width of 21. The other widths equal those of the pxlib table,
  // since they follow from type and server alone.
  EXPECT_EQ(in.columns, (std::vector<std::string>{"NAME:5:21", "QTY:1:8", "PRICE:7:19", "AMOUNT:3:60", "DAY:8:11"}));
  EXPECT_EQ(in.rows, (std::vector<std::vector<std::string>>{{"M\xFCller", "3", "12,5", "0,25", "2024-02-29"},
                                                            {"Anna", "", "7", "", ""}}));
  GlobalFree(in.block);
}

// A text field wider than the target server's character columns: the user is asked,
// and may stop the import or go on with one character less.
TEST_F(PdxFilter, ATextFieldWiderThanTheServersAsksFirst) {
  std::string path = Tmp() + "/wide.db";
  std::remove(path.c_str());
  pxdoc_t* doc = PX_new();
  auto* f = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t), "test"));
  // The widest alpha field there is, one character over the limit of 254 that leads to the
  // question.
  f[0] = {PX_strdup(doc, "LANG"), pxfAlpha, 255, 0};
  ASSERT_EQ(PX_create_file(doc, f, 1, path.c_str(), pxfFileTypNonIndexDB), 0);
  std::string record(255, 'x');
  PX_put_record(doc, record.data());
  PX_close(doc);
  PX_delete(doc);
  // SQLite's character columns hold 254.
  au::AnswerMessageBox("Spalte LANG ist f\xFCr die Zieldatenbank zu umfangreich", IDCANCEL);
  // Cancel returns a block with a failed status, not null, because the table itself had opened.
  Imported stopped = Import(path);
  ASSERT_NE(stopped.block, nullptr);
  EXPECT_EQ(Status(stopped.block), ZTT_STATUS_FAILED);
  GlobalFree(stopped.block);
  au::AnswerMessageBox("Spalte LANG ist f\xFCr die Zieldatenbank zu umfangreich", IDOK);
  Imported in = Import(path);
  ASSERT_NE(in.block, nullptr);
  auto* h = static_cast<ZttBlock*>(GlobalLock(in.block));
  EXPECT_EQ(h->columns[0].sourceWidth, 254);
  // The text width is not reduced with the source width: 255 characters and the terminator.
  EXPECT_EQ(h->columns[0].textWidth, 256);
  GlobalUnlock(in.block);
  GlobalFree(in.block);
  ASSERT_EQ(in.rows.size(), 1u);
  // The whole text arrives, which shows that the fetch uses the field's real width and not the
  // lowered 254.
  EXPECT_EQ(in.rows[0][0], std::string(255, 'x'));
  // One question for each of the two imports.
  EXPECT_EQ(au::MessageBoxesShown().size(), 2u);
}

// What `body` writes on the standard error (of this process and its children).
std::string StandardErrorOf(const std::function<void()>& body) {
  std::string file = Tmp() + "/stderr.txt";
  // Earlier output still in the buffer belongs to the old target and must leave before the switch.
  std::fflush(stderr);
  // The copy in saved is what allows the real standard error to be restored afterwards.
  int saved = dup(2), out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Works on the descriptor, not on the stream, so child processes inherit the redirection too.
  dup2(out, 2);
  body();
  // Flushed again before switching back, or the last output of the body would miss the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(out);
  return orvek_test::ReadFile(file);
}

TEST_F(PdxFilter, AProtectedTableWhoseBlocksRunInACircleIsRefusedQuietly) {
  // Its second block leads back to the first, which pxlib would follow for ever: the
  // chain is checked first, in the time it takes to read the file.
  std::string path = std::string(std::getenv("ORVEK_SOURCE_DIR")) + "/tests/fuzz/corpus/pdx_import_fuzz/protected_loop.db";
  au::AnswerMessageBox("Table is corrupted", IDOK);
  // The empty string means that neither this process nor a child complained on standard error
  // while refusing the table.
  EXPECT_EQ(StandardErrorOf([&] { EXPECT_EQ(Import(path).block, nullptr); }), "");
  // Refused before any password is asked: no dialog answer has been prepared yet at this point.
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(au::MessageBoxesShown()[0].text, "Table is corrupted");
  // A sound protected table of many blocks passes the same check.
  std::string whole = PxlibTable("many_blocks.db", "geheim", 400);
  au::AnswerDialog("GetPassword", [](HWND d) {
    au::SetFieldText(d, 10, "geheim");
    au::PressButton(d, IDOK);
  });
  Imported in = Import(whole);
  ASSERT_NE(in.block, nullptr);
  // Blank records count as rows as well, so all 400 must come through.
  EXPECT_EQ(in.rows.size(), 400u);
  GlobalFree(in.block);
}

TEST_F(PdxFilter, AProtectedTableAsksForItsPassword) {
  std::string path = PxlibTable("secret.db", "geheim");
  // Prepares the reply to the next prompt: it types the given password and presses the given
  // button, checking the state of OK on the way.
  auto answer = [](const char* password, int button) {
    au::AnswerDialog("GetPassword", [password, button](HWND d) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));  // nothing typed yet
      au::SetFieldText(d, 10, password);
      // Setting the text sends EN_CHANGE, by which the dialog enables OK.
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
      au::PressButton(d, button);
    });
  };
  // The right password is typed but cancelled: what stands in the field must not be used, and no
  // error is shown.
  answer("geheim", IDCANCEL);
  EXPECT_EQ(Import(path).block, nullptr);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  answer("falsch", IDOK);
  // A wrong password is reported with the engine's own text, not with one of the filter's.
  au::AnswerMessageBox("Insufficient password rights", IDOK);
  EXPECT_EQ(Import(path).block, nullptr);
  EXPECT_EQ(au::MessageBoxesShown().size(), 1u);
  answer("geheim", IDOK);
  Imported in = Import(path);
  ASSERT_NE(in.block, nullptr);
  ASSERT_EQ(in.rows.size(), 2u);
  // Readable text shows that the records were really decrypted, not merely that the table opened.
  EXPECT_EQ(in.rows[0][0], "M\xFCller");
  GlobalFree(in.block);
  // One prompt for each of the three imports: after a wrong password the same import does not ask
  // again.
  ASSERT_EQ(au::DialogsShown().size(), 3u);
  EXPECT_EQ(au::DialogsShown()[0].caption, "Pa\xDFwort festlegen");
}

TEST_F(PdxFilter, EngineErrorsHaveTheirTexts) {
  // Fetched through the export table, as PdxErrorText is not linked into the test.
  auto text = win::ProcAs<LPCSTR (*)(int)>(GetProcAddress(module_, "PdxErrorText"));
  ASSERT_NE(text, nullptr);
  // Besides listed codes, the cases cover both ends of the internal range, the first code behind
  // it and a gap in the table.
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, "No error"},
               {11, "Sharing violation"},
               {116, "Invalid password"},
               {134, "Can't share Paradox net file -- is SHARE.EXE loaded?"},
               {137, "Timed out trying to get a lock"},
               {200, "Internal error no: 200"},
               {250, "Internal error no: 250"},
               {251, "Undefined errorcode"},
               {17, "Undefined errorcode"}};
  // Compared before the next call, since internal errors share one static buffer.
  for (const Case& c : cases) EXPECT_STREQ(text(c.code), c.text) << c.code;
}

}  // namespace
