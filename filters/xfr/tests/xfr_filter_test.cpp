// The spreadsheet filter driven as the kernel drives it: a block's rows exported in each
// format and read back by ssconvert and imported again, the format names it takes,
// protected sheets refused, the 32,000-row limit, and the target kept after a failure.
#include <gtest/gtest.h>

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
#include "platform/dlwbc31/dlwbc31.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace au = win::automation;

namespace {

std::string Tmp() { return filtertest::TestFolder("/tmp/xfr_filter_test"); }

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

using filtertest::GetRow;
using filtertest::SetRow;
using filtertest::Status;
using filtertest::Column;
using filtertest::MakeBlock;

// An earlier CSV is deleted first, so a conversion that writes nothing cannot pass on old
// contents. The importer is put into the command as an option and an empty one leaves the choice
// to ssconvert. A failed run gives a text that equals none of the expected sheets, so it shows up
// in the comparison.
std::string Ssconvert(const std::string& path, const char* importer) {
  std::string csv = path + ".csv";
  std::remove(csv.c_str());
  std::string cmd = std::string("ssconvert ") + importer + " -T Gnumeric_stf:stf_csv '" + path + "' '" + csv + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return "(ssconvert failed)";
  return Read(csv);
}

// The user's text of a date, time or both, as the filter makes it.
std::string UserDate(WORD kind, WORD y, WORD m, WORD d, WORD hh = 0, WORD mm = 0, WORD ss = 0) {
  // NumberText in the filter fills the same descriptor, so the expected text follows the user's
  // date settings instead of a fixed format. No picture is set, which matches a column without
  // one.
  ValueConvDesc v;
  ToolsConvInit(&v);
  char out[64] = {};
  v.parts.year = y, v.parts.month = m, v.parts.day = d, v.parts.hour = hh, v.parts.minute = mm, v.parts.second = ss;
  v.wKind = kind;
  v.lpszDest = out;
  v.wDestSize = sizeof out;
  ToolsFormatDateTime(&v);
  return out;
}

// Uses the formatter the filter uses for plain numbers, so expectations do not depend on a
// particular decimal sign.
std::string UserNumber(double value) {
  char out[64] = {};
  ToolsFormatDouble(value, out);
  return out;
}

// Loads the module once for the suite and looks up its entry point for each test. Message boxes
// are cleared before a test and prepared answers after it, so neither reaches the next one.
class XfrFilter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the module is loaded, so settings found through this variable come from the test
    // folder from the start.
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    module_ = LoadLibrary("XFRFLT");
  }
  void SetUp() override {
    // LoadLibrary reports failure as a value below 32, not only as null.
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    init_ = win::ProcAs<DFFINITIALIZEPROC>(GetProcAddress(module_, "DFFINITIALIZE"));
    ASSERT_NE(init_, nullptr);
    au::ClearMessageBoxes();
  }
  void TearDown() override { au::ClearAnswers(); }
  // Exports the rows in a format; the answer of each write.
  std::vector<LRESULT> Export(const char* format, HGLOBAL block, const std::vector<std::vector<std::string>>& rows,
                              const std::string& target, bool* opened = nullptr) {
    HWND f = init_(nullptr, format);
    EXPECT_NE(f, nullptr) << format;
    HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
    filtertest::Exported exported = filtertest::Export(f, block, row, rows, target);
    if (opened) *opened = exported.opened;
    // Destroying the window closes the sheet and moves it over the target, so the target can be
    // judged only after this call. The block stays with the caller, who reads its status and frees
    // it.
    DestroyWindow(f);
    GlobalFree(row);
    return exported.answers;
  }
  // Imports a sheet: every row's texts; null block when it is refused.
  HGLOBAL Import(const char* format, const std::string& path, std::vector<std::vector<std::string>>* rows) {
    HWND f = init_(nullptr, format);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(SendMessage(f, DFFM_OPENSOURCE, 0, reinterpret_cast<LPARAM>(path.c_str())));
    // A block alone does not mean success: XfrOpenSource also returns one with a failed status
    // when the sheet has no rows.
    if (block && Status(block) == ZTT_STATUS_OK) {
      auto* h = static_cast<ZttBlock*>(GlobalLock(block));
      h->server = f;
      // XfrDescribeColumns made this the sum of the columns' text widths, so a buffer of this size
      // passes the fit check in XfrFetchRow. Eight columns of 256 need 2048 bytes.
      WORD width = h->rowWidth;
      GlobalUnlock(block);
      HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, width);
      // The first message resets the row counter and starts the library's import; the later ones
      // only step on, so the order matters.
      for (UINT msg = DFFM_FETCHFIRSTROW;; msg = DFFM_FETCHNEXTROW) {
        LRESULT r = SendMessage(f, msg, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row)));
        if (r != 1) {
          // The end of the rows is -1 with a no-data status. A failed fetch answers 0 and would be
          // caught here.
          EXPECT_EQ(r, -1);
          EXPECT_EQ(Status(block), ZTT_STATUS_NODATA);
          break;
        }
        rows->push_back(GetRow(block, row));
      }
      GlobalFree(row);
    }
    DestroyWindow(f);
    return block;
  }
  static HINSTANCE module_;
  DFFINITIALIZEPROC init_ = nullptr;
};
HINSTANCE XfrFilter::module_ = nullptr;

TEST_F(XfrFilter, FormatNamesAreTakenExactly) {
  for (const char* name : {"Excel", "Lotus 1-2-3 1.0", "Lotus 1-2-3 2.0", "Lotus 1-2-3 3.0"}) {
    HWND f = init_(nullptr, name);
    ASSERT_NE(f, nullptr) << name;
    char cls[32];
    GetClassName(f, cls, sizeof cls);
    EXPECT_STREQ(cls, "Orvek:DFFXFR");
    DestroyWindow(f);
  }
  au::AnswerMessageBox("XFR Filterfehler!", IDOK, -1);
  // Near misses: other case, a trailing space, nothing, and only the start of a name. The filter
  // compares with strcmp, so none of them may match.
  for (const char* name : {"lotus 1-2-3 2.0", "Excel ", "", "Lotus"}) {
    au::ClearMessageBoxes();
    EXPECT_EQ(init_(nullptr, name), nullptr) << name;
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u) << name;
    EXPECT_EQ(au::MessageBoxesShown()[0].text, "Der ausgew\xE4hlte Dateifilter kann nicht gefunden werden!");
  }
}

TEST_F(XfrFilter, RowsGoOutInEachFormatAndComeBack) {
  struct Case {
    const char* format;
    const char* extension;
    const char* importer;
    const char* csv;  // as ssconvert reads the sheet
  } cases[] = {
      {"Excel", "xls", "",
       "1,M\xC3\xBC" "ller,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\",-32768,123\n,,,1900/03/01,,,,\n"},
      {"Lotus 1-2-3 1.0", "wks", "",
       "1,M\xC3\xBC" "ller,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\",-32768,123\n,,,1900/03/01,,,,\n"},
      {"Lotus 1-2-3 2.0", "wk1", "",
       "1,M\xC3\xBC" "ller,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\",-32768,123\n,,,1900/03/01,,,,\n"},
      {"Lotus 1-2-3 3.0", "wk3", "-I Gnumeric_lotus:lotus",
       "1,M\xC3\xBC" "ller,-3.5,45351,0.57326388888888890616,45351.573263888887595,-32768,123\n,,,61,,,,\n"},
  };
  // The types reach the number, text and date branches of XfrWriteRow. There are two SMALLINT
  // columns because that type can end up in either of two cell types.
  std::vector<Column> cols = {{"N", DBTYPE_INTEGER, 12},   {"NAME", DBTYPE_CHAR, 21},     {"F", DBTYPE_FLOAT, 25},
                              {"D", DBTYPE_DATE, 11},      {"T", DBTYPE_TIME, 9},         {"DT", DBTYPE_DATETIME, 20},
                              {"S1", DBTYPE_SMALLINT, 7},  {"S2", DBTYPE_SMALLINT, 7}};
  for (const Case& c : cases) {
    std::string target = Tmp() + "/out." + c.extension;
    std::remove(target.c_str());
    HGLOBAL block = MakeBlock(cols);
    std::vector<LRESULT> answers =
        Export(c.format, block, {{"1", "M\xFCller", "-3,5", "2024-02-29", "13:45:30", "2024-02-29 13:45:30", "-32768", "123"},
                                 {"", "", "", "1900-03-01", "", "", "", ""}},
               target);
    EXPECT_EQ(answers, (std::vector<LRESULT>{1, 1})) << c.format;
    GlobalFree(block);
    EXPECT_FALSE(std::ifstream(Tmp() + "/XFRTMPZZ.ZZT").good());
    EXPECT_EQ(Ssconvert(target, c.importer), c.csv) << c.format;
    // -32768 goes the number way, 123 is an integer cell.
    DSYSINIT(0, 0);
    // The test reads the sheet through the library itself, since the texts from the filter would
    // not show the cell types. The filter ended its own use of the library when its window was
    // destroyed, hence the separate start and exit around this.
    DWORD file = DFILEOPENIMPORT(target.c_str(), "", 0);
    DWORD cell = DOBJECTNEW(DOBJ_CELL);
    WORD t6 = 0, t7 = 0;
    ASSERT_TRUE(DFILEIMPORTSTART(file));
    DFILEIMPORTCELL(file, cell, 0, 6), DCELLGETTYPE(cell, &t6);
    DFILEIMPORTCELL(file, cell, 0, 7), DCELLGETTYPE(cell, &t7);
    // XfrWriteRow makes an integer cell only for whole values above -32768 and up to 32767, so the
    // lowest short just misses it.
    EXPECT_EQ(t6, DCELL_NUMBER) << c.format;
    EXPECT_EQ(t7, DCELL_INTEGER) << c.format;
    DFILECLOSE(file);
    DSYSEXIT(0, 0);

    std::vector<std::vector<std::string>> rows;
    HGLOBAL in = Import(c.format, target, &rows);
    ASSERT_NE(in, nullptr) << c.format;
    auto* h = static_cast<ZttBlock*>(GlobalLock(in));
    EXPECT_EQ(h->columnCount, 8);
    // The library's cell width of 255 plus one byte for the terminating zero.
    EXPECT_EQ(h->columns[1].textWidth, 256);  // the kernel settles each column's type and width
    EXPECT_EQ(h->columns[1].type, 0);
    GlobalUnlock(in);
    GlobalFree(in);
    // Dates and times in a wk3 sheet come back as bare serial numbers, because NumberText sees no
    // date or time format code. 13:45:30 is 49530 seconds, and 49530 / 86400 is about 0.573 of a
    // day; 2024-02-29 is day 45351.
    bool wk3 = std::string(c.extension) == "wk3";
    std::vector<std::vector<std::string>> expected = {
        {"1", "M\xFCller", UserNumber(-3.5), wk3 ? "45351" : UserDate(TCK_DATE, 2024, 2, 29),
         wk3 ? UserNumber(49530.0 / 86400) : UserDate(TCK_TIME, 0, 0, 0, 13, 45, 30),
         wk3 ? UserNumber(45351 + 49530.0 / 86400) : UserDate(TCK_DATETIME, 2024, 2, 29, 13, 45, 30), "-32768", "123"},
        {"", "", "", wk3 ? "61" : UserDate(TCK_DATE, 1900, 3, 1), "", "", "", ""}};
    EXPECT_EQ(rows, expected) << c.format;
  }
}

TEST_F(XfrFilter, ProtectedSheetsAreRefused) {
  au::AnswerMessageBox("XFR Filterfehler!", IDOK, -1);
  struct Case {
    const char* format;
    std::string bytes;
    // Tells whether the filter's own probe refuses the sheet. Import gives no block in any of the
    // three cases; only the message differs.
    bool refused;
  } cases[] = {
      {"Excel", std::string("\x09\x00\x04\x00\x02\x00\x10\x00\x2F\x00\x04\x00xxxx\x0A\x00\x00\x00", 20), true},
      {"Lotus 1-2-3 2.0", std::string("\x00\x00\x02\x00\x06\x04\x4B\x00\x02\x00xx\x01\x00\x00\x00", 16), true},
      // The 1-2-3 release 1A and 3 formats have no probe: an empty sheet is read.
      {"Lotus 1-2-3 1.0", std::string("\x00\x00\x02\x00\x04\x04\x4B\x00\x02\x00xx\x01\x00\x00\x00", 16), false},
  };
  for (const Case& c : cases) {
    std::string path = Tmp() + "/locked";
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the import opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    au::ClearMessageBoxes();
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(Import(c.format, path, &rows), nullptr) << c.format;
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u) << c.format;
    bool byProbe = au::MessageBoxesShown()[0].text.find("Sie m\xFCssen dieses entfernen") != std::string::npos;
    EXPECT_EQ(byProbe, c.refused) << c.format;  // else the library finds the password record
  }
}

TEST_F(XfrFilter, AnExportStopsAt32000Rows) {
  std::string target = Tmp() + "/many.xls";
  std::remove(target.c_str());
  HGLOBAL block = MakeBlock({{"N", DBTYPE_INTEGER, 12}}, nullptr, 40000);
  std::vector<std::vector<std::string>> rows(32001, std::vector<std::string>{"5"});
  // The question is asked while the export is opened, before any output is created. A No therefore
  // leaves no answers and no target.
  au::AnswerMessageBox("mehr Zeilen als Excel", IDNO);
  bool opened = true;
  EXPECT_TRUE(Export("Excel", block, rows, target, &opened).empty());
  EXPECT_FALSE(opened);
  EXPECT_FALSE(std::ifstream(target).good());
  au::AnswerMessageBox("mehr Zeilen als Excel", IDYES);
  std::vector<LRESULT> answers = Export("Excel", block, rows, target);
  ASSERT_EQ(answers.size(), 32001u);
  // Row index 31999 finds the counter at 31999 and is written as the 32,000th row. The next one
  // finds it at 32000 and is skipped, but still marks the export as good, so the sheet is moved to
  // the target.
  EXPECT_EQ(answers[31999], 1);
  EXPECT_EQ(answers[32000], -1);  // past the limit: not written, and no failure
  EXPECT_EQ(Status(block), ZTT_STATUS_OK);
  GlobalFree(block);
  DSYSINIT(0, 0);
  DWORD file = DFILEOPENIMPORT(target.c_str(), "", 0);
  DWORD count = 0;
  WORD columns = 0;
  ASSERT_TRUE(DFILEGETSIZE(file, &count, &columns));
  EXPECT_EQ(count, 32000u);
  DFILECLOSE(file);
  DSYSEXIT(0, 0);
}

TEST_F(XfrFilter, AnExportIntoAFolderTheUserMayNotWriteSaysWhy) {
  // Mode 555 lets the folder be read but not written, so the temporary sheet beside the target
  // cannot be created.
  std::string folder = Tmp() + "/read_only_folder";
  (void)std::system(("rm -rf '" + folder + "'; mkdir -p '" + folder + "'; chmod 555 '" + folder + "'").c_str());
  std::string said = filtertest::ExportIntoReadOnlyFolder([&] { return init_(nullptr, "Excel"); },
                                                          {{"T", DBTYPE_VARCHAR, 20}}, {"x"}, folder + "/x.xls",
                                                          "XFR Filterfehler!");
  EXPECT_EQ(said, "Die Datei \"" + folder + "/x.xls\" kann nicht geschrieben werden:\n"
                  "die Datei oder ihr Ordner ist schreibgesch\xFCtzt.\n");
  EXPECT_EQ(filtertest::FolderEntries(folder), std::vector<std::string>{});
}

TEST_F(XfrFilter, AFailedExportKeepsTheTarget) {
  std::string target = Tmp() + "/kept.wk1";
  // Not a sheet at all, so any replacement of the target would change what is read back.
  std::ofstream(target) << "old";
  // A long column is refused with status 4 and no message.
  HGLOBAL longBlock = MakeBlock({{"L", DBTYPE_LONGVARCHAR, 1}});
  bool opened = true;
  Export("Lotus 1-2-3 2.0", longBlock, {{""}}, target, &opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Status(longBlock), ZTT_STATUS_REFUSED);
  EXPECT_TRUE(au::MessageBoxesShown().empty());
  GlobalFree(longBlock);
  // A row that cannot be written: the rows before it are not committed either.
  struct Bad {
    BYTE type;
    const char* good;
    const char* text;
  } bad[] = {{DBTYPE_INTEGER, "1", "zwei"}, {DBTYPE_DATE, "1900-03-01", "morgen"}};
  for (auto [type, good, text] : bad) {
    HGLOBAL block = MakeBlock({{"X", type, 12}});
    // The first row succeeds and marks the export for committing; the second clears that mark
    // before it fails on its text. Destroying the window then drops the temporary sheet and leaves
    // the target alone.
    std::vector<LRESULT> answers = Export("Lotus 1-2-3 2.0", block, {{good}, {text}}, target);
    EXPECT_EQ(answers.back(), 0) << text;
    EXPECT_EQ(Status(block), ZTT_STATUS_FAILED);
    GlobalFree(block);
    EXPECT_EQ(Read(target), "old") << text;
    EXPECT_FALSE(std::ifstream(Tmp() + "/XFRTMPZZ.ZZT").good());
  }
}

}  // namespace
