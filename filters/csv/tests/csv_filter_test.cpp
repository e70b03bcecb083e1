// The CSV filter driven as the kernel drives it: export rows into a file that Python's
// csv module reads back cell for cell, the commit that replaces the target only after a
// successful last write, exports into one folder at once and into one the user may not
// write, and import of a file's lines into the columns the kernel gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/frame/tests/row_buffers.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace {

std::string Tmp() { return filtertest::TestFolder("/tmp/csv_filter_test"); }

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

std::string Shell(const std::string& cmd) { return orvek_test::ShellOutput(cmd); }

using filtertest::GetRow;
using filtertest::SetRow;
using filtertest::Status;
using filtertest::Column;
using filtertest::MakeBlock;

class CsvFilter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    // The list separator is read once per process: every case here uses ';'.
    WriteProfileString("intl", "sList", ";");
    module_ = LoadLibrary("CSVFLT");
  }
  void SetUp() override {
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    init_ = win::ProcAs<DFFINITIALIZEPROC>(GetProcAddress(module_, "DFFINITIALIZE"));
    ASSERT_NE(init_, nullptr);
  }
  HWND Filter() { return filtertest::NewFilter(init_, "", "Orvek:DFFCSV"); }
  // Exports the rows; answers whether every write succeeded.
  bool Export(const std::vector<Column>& cols, const std::vector<std::vector<std::string>>& rows,
              const std::string& target, WORD* status = nullptr) {
    HWND f = Filter();
    HGLOBAL block = MakeBlock(cols, nullptr);
    HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    bool ok = filtertest::Export(f, block, row, rows, target).ok();
    if (status) *status = Status(block);
    DestroyWindow(f);
    GlobalFree(row);
    GlobalFree(block);
    return ok;
  }
  static HINSTANCE module_;
  DFFINITIALIZEPROC init_ = nullptr;
};
HINSTANCE CsvFilter::module_ = nullptr;

TEST_F(CsvFilter, ExportWritesQuotedLinesThatOtherProgramsRead) {
  std::string target = Tmp() + "/out.csv";
  std::remove(target.c_str());
  std::vector<Column> cols = {{"N", DBTYPE_INTEGER, 12}, {"NAME", DBTYPE_CHAR, 40}, {"F", DBTYPE_FLOAT, 25}};
  ASSERT_TRUE(Export(cols, {{"12", "M\xFCller \"Max\"", "1.5"}, {"", "a;b", "-3"}}, target));
  EXPECT_EQ(Read(target),
            "\"12\";\"M\xFCller \"\"Max\"\"\";\"1.5\"\r\n"
            "\"\";\"a;b\";\"-3\"\r\n");
  EXPECT_FALSE(Exists(Tmp() + "/CSVTMPZZ.ZZT"));
  // Python's csv module reads the same cells (the file is Windows-1252).
  std::string cells = Shell("/usr/bin/python3 -c \"import csv,sys; "
                            "[print('|'.join(r)) for r in csv.reader(open('" + target +
                            "', encoding='cp1252', newline=''), delimiter=';')]\"");
  EXPECT_EQ(cells, "12|M\xC3\xBCller \"Max\"|1.5\n|a;b|-3\n");
}

TEST_F(CsvFilter, TheTargetChangesOnlyAfterASuccessfulLastWrite) {
  std::string target = Tmp() + "/kept.csv";
  { std::ofstream(target) << "old"; }
  std::vector<Column> cols = {{"T", DBTYPE_VARCHAR, 20}};
  // Opened but no row written: the old file stays, the temporary file goes.
  EXPECT_TRUE(Export(cols, {}, target));
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(Exists(Tmp() + "/CSVTMPZZ.ZZT"));
  // A long column is refused with status 4 and no file at all.
  WORD status = 0;
  EXPECT_FALSE(Export({{"L", DBTYPE_LONGVARCHAR, 1}}, {{""}}, target, &status));
  EXPECT_EQ(status, ZTT_STATUS_REFUSED);
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(Exists(Tmp() + "/CSVTMPZZ.ZZT"));
  // A folder that does not exist: status 6, and the user is told which file and why.
  win::automation::ClearMessageBoxes();
  win::automation::AnswerMessageBox("kann nicht geschrieben werden", IDOK, 1);
  EXPECT_FALSE(Export(cols, {{"x"}}, Tmp() + "/missing/x.csv", &status));
  EXPECT_EQ(status, ZTT_STATUS_FAILED);
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text,
            "Die Datei \"" + Tmp() + "/missing/x.csv\" kann nicht geschrieben werden:\nder Ordner ist nicht vorhanden.");
  // Written: replaced.
  EXPECT_TRUE(Export(cols, {{"neu"}}, target));
  EXPECT_EQ(Read(target), "\"neu\"\r\n");
  // A read-only target is kept and the user told; a link is written through.
  chmod(target.c_str(), 0444);
  win::automation::ClearMessageBoxes();
  win::automation::AnswerMessageBox("CSV Filter Error.", IDOK, 1);
  Export(cols, {{"nicht"}}, target);
  EXPECT_EQ(Read(target), "\"neu\"\r\n");
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_NE(win::automation::MessageBoxesShown()[0].text.find("kann nicht geschrieben werden:\ndie Datei oder ihr Ordner"),
            std::string::npos);
  chmod(target.c_str(), 0640);
  std::string link = Tmp() + "/link.csv";
  std::remove(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_TRUE(Export(cols, {{"durch"}}, link));
  EXPECT_EQ(Read(target), "\"durch\"\r\n");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CsvFilter, TwoExportsIntoOneFolderAtOnceEachWriteTheirOwnRows) {
  std::string folder = Tmp() + "/shared";
  Shell("rm -rf '" + folder + "'; mkdir -p '" + folder + "'");
  // A link planted under the name earlier versions wrote to, pointing at someone's file,
  // and a temporary file such a version left.
  std::string victim = Tmp() + "/victim.txt";
  std::ofstream(victim) << "untouched";
  ASSERT_EQ(symlink(victim.c_str(), (folder + "/CSVTMPZZ.ZZT").c_str()), 0);
  std::ofstream(folder + "/DBFTMPZZ.ZZT") << "left by a killed export";
  std::vector<Column> cols = {{"T", DBTYPE_VARCHAR, 20}};
  struct Run {
    std::string target, name;
    HWND filter;
    HGLOBAL block, row;
  } runs[] = {{folder + "/BIG.csv", "big"}, {folder + "/OTHER.csv", "other"}};
  for (Run& r : runs) {
    r.filter = Filter();
    r.block = MakeBlock(cols);
    r.row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_TRUE(SendMessage(r.filter, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(r.block),
                            reinterpret_cast<LPARAM>(r.target.c_str())));
  }
  for (int n = 1; n <= 3; ++n)
    for (Run& r : runs) {
      SetRow(r.block, r.row, {r.name + " " + std::to_string(n)});
      ASSERT_TRUE(SendMessage(r.filter, n == 1 ? DFFM_WRITEFIRSTROW : DFFM_WRITENEXTROW, reinterpret_cast<WPARAM>(r.block),
                              MAKELONG(0, HandleToWord(r.row))));
    }
  for (Run& r : runs) {
    DestroyWindow(r.filter);
    GlobalFree(r.row);
    GlobalFree(r.block);
  }
  EXPECT_EQ(Read(folder + "/BIG.csv"), "\"big 1\"\r\n\"big 2\"\r\n\"big 3\"\r\n");
  EXPECT_EQ(Read(folder + "/OTHER.csv"), "\"other 1\"\r\n\"other 2\"\r\n\"other 3\"\r\n");
  EXPECT_EQ(Read(victim), "untouched");
  // Nothing of the exports is left; the stale file is gone, the link is someone else's.
  EXPECT_EQ(filtertest::FolderEntries(folder), (std::vector<std::string>{"BIG.csv", "CSVTMPZZ.ZZT", "OTHER.csv"}));
}

TEST_F(CsvFilter, AnExportIntoAFolderTheUserMayNotWriteSaysWhy) {
  std::string folder = Tmp() + "/locked";
  Shell("rm -rf '" + folder + "'; mkdir -p '" + folder + "'; chmod 555 '" + folder + "'");
  std::string said = filtertest::ExportIntoReadOnlyFolder([&] { return Filter(); }, {{"T", DBTYPE_VARCHAR, 20}}, {"x"},
                                                          folder + "/x.csv", "CSV Filter Error.");
  EXPECT_EQ(said, "Die Datei \"" + folder + "/x.csv\" kann nicht geschrieben werden:\n"
                  "die Datei oder ihr Ordner ist schreibgesch\xFCtzt.\n");
  EXPECT_EQ(filtertest::FolderEntries(folder), std::vector<std::string>{});
}

TEST_F(CsvFilter, ImportServesEachLineInTheColumnsTheKernelGives) {
  std::string source = Tmp() + "/in.csv";
  std::ofstream(source, std::ios::binary) << "1;\"a;b\";  lang und l\xE4nger\r\n2;\"x\"\"y\";kurz";
  HWND f = Filter();
  HGLOBAL empty = reinterpret_cast<HGLOBAL>(
      SendMessage(f, DFFM_OPENSOURCE, 0, reinterpret_cast<LPARAM>(source.c_str())));
  ASSERT_NE(empty, nullptr);
  EXPECT_GE(GlobalSize(empty), 110u);  // no columns: the kernel supplies them
  auto* h = static_cast<ZttBlock*>(GlobalLock(empty));
  EXPECT_EQ(h->columnCount, 0);
  GlobalUnlock(empty);
  GlobalFree(empty);
  HGLOBAL block = MakeBlock({{"N", DBTYPE_INTEGER, 12}, {"T", DBTYPE_CHAR, 10}, {"L", DBTYPE_CHAR, 8}}, f);
  HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  LRESULT first = SendMessage(f, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row)));
  EXPECT_GT(first, 0);
  EXPECT_EQ(GetRow(block, row), (std::vector<std::string>{"1", "a;b", "lang un"}));  // cut to the width
  EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), 1);
  EXPECT_EQ(GetRow(block, row), (std::vector<std::string>{"2", "x\"y", "kurz"}));  // the last line has no line end
  // The long value of a field is its whole text.
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ZttLongValue));
  EXPECT_TRUE(SendMessage(f, DFFM_FETCHLONG, reinterpret_cast<WPARAM>(block), MAKELONG(1, HandleToWord(request))));
  auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
  ASSERT_TRUE(v->hasData);
  EXPECT_EQ(std::string(static_cast<const char*>(v->value), v->length), "x\"y");
  JMEMFREE(v->value);
  GlobalUnlock(request);
  GlobalFree(request);
  EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), -1);
  DestroyWindow(f);
  GlobalFree(row);
  GlobalFree(block);
  // An empty file delivers no first row.
  std::ofstream(source, std::ios::binary | std::ios::trunc);
  f = Filter();
  HGLOBAL none = reinterpret_cast<HGLOBAL>(SendMessage(f, DFFM_OPENSOURCE, 0, reinterpret_cast<LPARAM>(source.c_str())));
  block = MakeBlock({{"N", DBTYPE_INTEGER, 12}}, f);
  row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  EXPECT_EQ(SendMessage(f, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), 0);
  DestroyWindow(f);
  GlobalFree(none);
  GlobalFree(row);
  GlobalFree(block);
  // A file that does not exist gives no block.
  f = Filter();
  EXPECT_EQ(SendMessage(f, DFFM_OPENSOURCE, 0, reinterpret_cast<LPARAM>("/no/such/file.csv")), 0);
  DestroyWindow(f);
}

}  // namespace
