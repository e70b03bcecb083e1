// The dBASE filter and its file library: headers as other programs write them and the
// damaged ones refused, the export read back by python3-dbfread (values, types, widths,
// memo texts, umlauts and the euro sign), a hand-made dBASE III table with its memo
// file imported row by row, and a table and its memo file replaced as one pair whatever
// step of the replacement fails or is cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/dbf/dbf_library.h"
#include "filters/frame/tests/row_buffers.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace au = win::automation;

namespace {

// The folder shared by the fixtures here; files written under the same name replace one another.
std::string Tmp() { return filtertest::TestFolder("/tmp/dbf_filter_test"); }

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

std::string Shell(const std::string& cmd) { return orvek_test::ShellOutput(cmd); }

// A dBASE file made byte by byte: fields (name, type, width, decimals), records as their
// record bytes (the deletion flag first).
std::string DbfBytes(BYTE version, const std::vector<std::tuple<std::string, char, int, int>>& fields,
                     const std::vector<std::string>& records, bool cr = true, int recordLengthDelta = 0) {
  // The header is zero-filled, so whatever is not set below reads as 0.
  std::string b(32, '\0');
  b[0] = static_cast<char>(version);
  // The bytes of the last change, which DBFRHDR copies without checking.
  b[1] = 124, b[2] = 5, b[3] = 17;
  int recordLength = 1;
  for (const auto& f : fields) recordLength += std::get<2>(f);
  // A delta makes the header disagree with its fields: one field of 3 bytes gives 1 + 3 = 4, and a
  // delta of 2 states 6, which the size check refuses.
  recordLength += recordLengthDelta;
  uint32_t n = static_cast<uint32_t>(records.size());
  // Copied in the byte order of the machine, which matches the low-byte-first order that DBFRHDR
  // expects on a little-endian one.
  std::memcpy(&b[4], &n, 4);
  uint16_t header = static_cast<uint16_t>(32 + 32 * fields.size() + 1), rl = static_cast<uint16_t>(recordLength);
  std::memcpy(&b[8], &header, 2);
  std::memcpy(&b[10], &rl, 2);
  for (const auto& [name, type, width, dec] : fields) {
    std::string d(32, '\0');
    // Ten characters at most, which leaves the eleventh name byte as the closing zero.
    std::memcpy(&d[0], name.data(), std::min<size_t>(name.size(), 10));
    d[11] = type;
    d[16] = static_cast<char>(width);
    d[17] = static_cast<char>(dec);
    b += d;
  }
  // Without the CR a zero takes its place, so lengths and offsets stay right and only the check
  // for the CR can fail.
  b += cr ? '\x0D' : '\x00';
  for (const std::string& r : records) b += r;
  b += '\x1A';
  return b;
}

// A record: the deletion flag, then each value padded to its width (right-aligned when
// the width is given negative).
std::string Rec(char flag, const std::vector<std::pair<std::string, int>>& values) {
  // A value longer than its width is cut. {"12", -10} gives eight blanks and "12", as a memo field
  // holds its block number; {"ab", 5} gives "ab" and three blanks.
  std::string r(1, flag);
  for (const auto& [v, w] : values) {
    size_t width = static_cast<size_t>(w < 0 ? -w : w);
    std::string cell = v.substr(0, width);
    std::string pad(width - cell.size(), ' ');
    r += w < 0 ? pad + cell : cell + pad;
  }
  return r;
}

std::string Write(const std::string& name, const std::string& bytes) {
  std::string path = Tmp() + "/" + name;
  // The stream is a temporary, so the file is flushed and closed before the path is handed to a
  // reader.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Base of the fixtures here: gives each test its own configuration folder, an empty list of shown
// boxes and an answer for the library's error box.
class DbfLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    au::ClearMessageBoxes();
    // The caption has to be the one DBFERRMSG passes to MessageBox.
    au::AnswerMessageBox("DBF Library Error", IDOK, -1);
  }
  void TearDown() override { au::ClearAnswers(); }
  // Checks for an empty list first, since back() on one is undefined.
  std::string LastBox() { return au::MessageBoxesShown().empty() ? "" : au::MessageBoxesShown().back().text; }
};

// Runs whole files through DBFOPEN and compares the box with the library's text. The file cut at
// 40 bytes still has its full 32-byte header but only 8 bytes of the field descriptor, so it is
// the read of the field that fails.
TEST_F(DbfLibrary, HeadersAreAcceptedOrRefusedWithTheirMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // null: accepted
  } cases[] = {
      {"dBASE III", DbfBytes(0x03, {{"A", 'C', 3, 0}}, {" abc"}), nullptr},
      {"dBASE III with memo", DbfBytes(0x83, {{"A", 'C', 3, 0}}, {" abc"}), nullptr},
      {"dBASE IV with memo", DbfBytes(0x8B, {{"A", 'C', 3, 0}}, {" abc"}), nullptr},
      {"dBASE II", DbfBytes(0x02, {{"A", 'C', 3, 0}}, {" abc"}), "DBFRHDR: Unsupported dBase format"},
      {"Visual FoxPro", DbfBytes(0x30, {{"A", 'C', 3, 0}}, {" abc"}), "DBFRHDR: Unsupported dBase format"},
      {"record length off", DbfBytes(0x03, {{"A", 'C', 3, 0}}, {" abc"}, true, 2), "DBFRHDR: record size check error"},
      {"no CR after the header", DbfBytes(0x03, {{"A", 'C', 3, 0}}, {" abc"}, false), "DBFRHDR: no <CR> after header"},
      {"cut in the header", DbfBytes(0x03, {{"A", 'C', 3, 0}}, {}).substr(0, 40), "DBFRHDR: read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    au::ClearMessageBoxes();
    // Zeroed for each case, because DBFCLOSE would otherwise return an error left by an earlier
    // one.
    dbf_file f{};
    dbf_file* open = DBFOPEN(Write("h.dbf", c.bytes).c_str(), nullptr, &f);
    if (!c.error) {
      ASSERT_NE(open, nullptr) << LastBox();
      // A result of 0 also says that no error was stored while the header was read.
      EXPECT_EQ(DBFCLOSE(&f), 0);
    } else {
      // There is no close here: a refused open has already closed the file and freed the tables.
      EXPECT_EQ(open, nullptr);
      EXPECT_EQ(LastBox(), c.error);
    }
  }
}

// Covers the reading of each kind of field and then the smallest written table. The read table has
// records of 1 + 1 + 10 + 8 + 5 = 25 bytes, with the memo field at offset 2, the date at 12 and
// the text at 20.
TEST_F(DbfLibrary, FieldsReadAndWriteAsTheirTypesSay) {
  std::string path = Write("t.dbf", DbfBytes(0x83, {{"L", 'L', 1, 0}, {"M", 'M', 10, 0}, {"D", 'D', 8, 0}, {"C", 'C', 5, 0}},
                                             {Rec(' ', {{"?", 1}, {"12", -10}, {"19940517", 8}, {"ab", 5}}),
                                              Rec(' ', {{"y", 1}, {"", 10}, {" 1234567", 8}, {"", 5}}),
                                              Rec('*', {{"t", 1}, {"", 10}, {"12345678", 8}, {"x", 5}})}));
  dbf_file f{};
  ASSERT_NE(DBFOPEN(path.c_str(), nullptr, &f), nullptr);
  // Both start at 9, a value no field here yields, so a call that writes nothing would be noticed.
  BYTE flag = 9;
  DWORD block = 9;
  char text[32];
  ASSERT_EQ(DBFNEXTR(&f), 0);
  DBFGETFLD(&f, DBF_VALUE, 1, &flag);
  EXPECT_EQ(flag, 0);  // '?' is neither true nor false: the default, false
  DBFGETFLD(&f, DBF_VALUE, 2, &block);
  EXPECT_EQ(block, 12u);
  DBFGETFLD(&f, DBF_TEXT, 3, text);
  EXPECT_STREQ(text, "19940517");
  DBFGETFLD(&f, DBF_TEXT, 4, text);
  EXPECT_STREQ(text, "ab");  // trailing blanks go
  ASSERT_EQ(DBFNEXTR(&f), 0);
  DBFGETFLD(&f, DBF_VALUE, 1, &flag);
  // The record holds a small y: letters are compared in upper case, and Y counts as true like T.
  EXPECT_EQ(flag, 1);
  DBFGETFLD(&f, DBF_VALUE, 2, &block);
  EXPECT_EQ(block, 0u);  // ten blanks: no memo
  DBFGETFLD(&f, DBF_TEXT, 3, text);
  EXPECT_STREQ(text, "");  // a date beginning with a blank is empty
  ASSERT_EQ(DBFNEXTR(&f), 0);
  DBFGETFLD(&f, DBF_VALUE, 0, &flag);
  EXPECT_EQ(flag, 1);  // deleted
  EXPECT_EQ(DBFCLOSE(&f), 0);
  // A new table with no records: header, CR, and the end mark.
  dbf_file w{};
  // The record length of 6 passed here is ignored; it comes about as 1 for the flag plus the 5
  // that DBFLDSET adds.
  ASSERT_NE(DBFALLOC(&w, 0x03, 1, 6), nullptr);
  DBFLDSET(&w, 1, "NAME", 'C', 5, 0);
  std::string out = Tmp() + "/empty.dbf";
  ASSERT_NE(DBFOPEN(nullptr, out.c_str(), &w), nullptr);
  DBPRINTF(&w, DBF_TEXT, 1, "longer than five");
  // The first blank is the deletion flag, cleared together with field 1, and the text is cut after
  // five characters.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(w.record), 6), " longe");
  // The formed record was never passed to DBFWREC, so the file ends with its 65-byte header and
  // the count comes out as (65 - 65) / 6 = 0.
  EXPECT_EQ(DBFCLOSE(&w), 0);
  std::string bytes = Read(out);
  EXPECT_EQ(bytes.size(), 32u + 32 + 1 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
}

// Drives the filter as the kernel does.
class DbfFilter : public DbfLibrary {
 protected:
  // Runs before the first SetUp, so the configuration folder has to be set here as well, ahead of
  // loading the module that all tests of the suite share.
  static void SetUpTestSuite() {
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    module_ = LoadLibrary("DBFFLT");
  }
  // Makes a new filter window, or returns null when the module lacks the entry point. The test
  // destroys the window itself.
  HWND Filter() {
    auto init = win::ProcAs<DFFINITIALIZEPROC>(GetProcAddress(module_, "DFFINITIALIZE"));
    return init ? init(nullptr, "") : nullptr;
  }
  static HINSTANCE module_;
};
HINSTANCE DbfFilter::module_ = nullptr;

using Col = filtertest::Column;

// Long values of the rows, served to the filter's DFFM_FETCHLONG.
std::vector<std::string> g_longs;
// The row being exported. The export loops count with this global instead of a local, because
// LongServer picks the long value by it while a row message is being handled.
size_t g_row = 0;

// Plays the source of the data: the filter asks it for the long column of the current row through
// a request block whose handle is in the high word of lParam.
LRESULT CALLBACK LongServer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == DFFM_FETCHLONG) {
    HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
    auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
    // An empty text leaves the request untouched, so hasData keeps its value, and the answer is
    // still 1.
    const std::string& text = g_longs[g_row];
    if (!text.empty()) {
      // One byte more than the length, for the terminator, which v->length does not count.
      v->value = JMEMALLOC(static_cast<DWORD>(text.size() + 1));
      std::memcpy(v->value, text.c_str(), text.size() + 1);
      v->length = static_cast<DWORD>(text.size());
      v->hasData = 1;
    }
    GlobalUnlock(request);
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HGLOBAL Block(const std::vector<Col>& cols, HWND server) { return filtertest::MakeBlock(cols, server); }

// Exports two rows with every kind of column used here and lets an independent reader judge the
// files. The names test the ten-character limit: "Amount 1998" and "Amount 1999" would both become
// AMOUNT_199, so the second one gets a changed first letter.
TEST_F(DbfFilter, ExportedTablesReadBackInDbfread) {
  // By the old Windows convention, LoadLibrary returns a value below 32 as an error code and not
  // as a module.
  ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
  WNDCLASS wc{};
  wc.lpfnWndProc = LongServer;
  wc.lpszClassName = "DbfLongServer";
  RegisterClass(&wc);
  HWND server = CreateWindow("DbfLongServer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::vector<Col> cols = {{"Order No", DBTYPE_INTEGER, 12, 11, 10, 0},
                           {"Name", DBTYPE_VARCHAR, 21, 20, 20, 0},
                           {"Betrag", DBTYPE_DECIMAL, 12, 9, 9, 2},
                           {"Order Date", DBTYPE_DATE, 11, 10, 10, 0},
                           {"Notiz", DBTYPE_LONGVARCHAR, 1, 0, 0, 0},
                           {"Amount 1998", DBTYPE_INTEGER, 12, 11, 10, 0},
                           {"Amount 1999", DBTYPE_INTEGER, 12, 11, 10, 0}};
  // The texts are in the Windows code page, with decimal commas and day-first dates. The split in
  // "Stra\xDF" "e" is needed because the e would otherwise be read as another digit of the hex
  // escape.
  std::vector<std::vector<std::string>> rows = {
      {"1", "M\xFCller & S\xF6hne", "1234,5", "17.05.1994", "", "7", "8"},
      {"2", "Stra\xDF" "e \x80", "-3,567", "", "", "", "9"},
  };
  // One entry per row: 601 characters and more for the first, nothing for the second, which must
  // come back as None.
  g_longs = {std::string(600, 'x') + "\xE4nde", ""};
  std::string target = Tmp() + "/export.dbf";
  // Both files go first, so that what is read back can only come from this export.
  std::remove(target.c_str());
  std::remove((Tmp() + "/export.DBT").c_str());
  HWND f = Filter();
  ASSERT_NE(f, nullptr);
  HGLOBAL block = Block(cols, server);
  HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256);
  ASSERT_TRUE(SendMessage(f, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(block), reinterpret_cast<LPARAM>(target.c_str())));
  // The first row has a message of its own, the others use the one for the next row. Both carry
  // the row's handle in the high word.
  for (g_row = 0; g_row < rows.size(); ++g_row) {
    filtertest::SetRow(block, row, rows[g_row]);
    ASSERT_TRUE(SendMessage(f, g_row ? DFFM_WRITENEXTROW : DFFM_WRITEFIRSTROW, reinterpret_cast<WPARAM>(block),
                            MAKELONG(0, HandleToWord(row)))) << LastBox();
  }
  // The filter has to be gone before the files are read from outside.
  DestroyWindow(f);
  // The script stands between double quotes on the shell's command line, so its own strings use
  // single ones. With strict decoding, a byte that does not fit the code page raises an error
  // instead of being replaced.
  std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" + target + "', encoding='cp858', char_decode_errors='strict')\n"
      "print([(x.name, x.type, x.length, x.decimal_count) for x in t.fields])\n"
      "for r in t: print(list(r.values()))\n";
  // Error output is captured too, so a Python traceback appears in the failure message.
  std::string out = Shell("/usr/bin/python3 -c \"" + script + "\" 2>&1");
  EXPECT_NE(out.find("[('ORDER_NO', 'N', 11, 0), ('NAME', 'C', 20, 0), ('BETRAG', 'N', 11, 2), ('ORDER_DATE', 'D', 8, 0), "
                     "('NOTIZ', 'M', 10, 0), ('AMOUNT_199', 'N', 11, 0), ('BMOUNT_199', 'N', 11, 0)]"),
            std::string::npos)
      << out;
  // Python prints UTF-8, so the expected umlauts are two bytes each here, though the table holds
  // one byte for each.
  EXPECT_NE(out.find("[1, 'M\xC3\xBCller & S\xC3\xB6hne', 1234.5, datetime.date(1994, 5, 17), '" +
                     std::string(600, 'x') + "\xC3\xA4nde', 7, 8]"),
            std::string::npos)
      << out;
  // -3,567 comes back as -3.56: the third decimal is cut, where rounding would give -3.57.
  EXPECT_NE(out.find("[2, 'Stra\xC3\x9F" "e \xE2\x82\xAC', -3.56, None, None, None, 9]"), std::string::npos) << out;
  // The decimals are written in full, those beyond the field's cut off.
  std::string bytes = Read(target);
  // Checked in the raw bytes, because the reader turns 1234.50 into 1234.5. Both texts are padded
  // on the left to the field's 11 characters.
  EXPECT_NE(bytes.find("    1234.50"), std::string::npos);
  EXPECT_NE(bytes.find("      -3.56"), std::string::npos);
  // A number too wide for its field fails the row: the target stays as it was.
  std::string kept = Read(target);
  f = Filter();
  HGLOBAL narrow = Block({{"N", DBTYPE_DECIMAL, 6, 5, 5, 2}}, server);
  ASSERT_TRUE(SendMessage(f, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(narrow), reinterpret_cast<LPARAM>(target.c_str())));
  filtertest::SetRow(narrow, row, {"123456,7"});
  EXPECT_FALSE(SendMessage(f, DFFM_WRITEFIRSTROW, reinterpret_cast<WPARAM>(narrow), MAKELONG(0, HandleToWord(row))));
  DestroyWindow(f);
  // Compares the whole file, so even a rewritten header would count as a change.
  EXPECT_EQ(Read(target), kept);
  GlobalFree(narrow);
  GlobalFree(row);
  GlobalFree(block);
  DestroyWindow(server);
}

// Opens a table and memo file built here as a source and follows the rows, the memo value and the
// end of the data through the filter's messages.
TEST_F(DbfFilter, ImportsAHandMadeTableWithItsMemoFile) {
  ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
  // Two fields called DATE, a deleted record, a memo value over two blocks with a soft
  // line end (0x8D) and OEM text.
  std::string memo(512, '\0');
  memo[0] = 3;
  // 510 letters and the two-byte line end fill block 1 exactly, so the four characters after them
  // lie in block 2. A reader that stops at the block's end loses them.
  std::string value = std::string(510, 'm') + "\x8D\nK\x94ln";
  memo += value + "\x1A\x1A";
  // Three blocks of 512: the header block and the two that hold the value.
  memo.resize(512 * 3, '\0');
  std::string table = DbfBytes(0x83, {{"NAME", 'C', 6, 0}, {"DATE", 'D', 8, 0}, {"Date", 'D', 8, 0}, {"N", 'N', 6, 2}, {"MEMO", 'M', 10, 0}},
                               {Rec(' ', {{"K\x94ln", 6}, {"19940517", 8}, {"", 8}, {"12.50", -6}, {"1", -10}}),
                                Rec('*', {{"gone", 6}, {"20000101", 8}, {"", 8}, {"1.00", -6}, {"", 10}}),
                                Rec(' ', {{"Bonn", 6}, {"", 8}, {"20201231", 8}, {"-3.00", -6}, {"", 10}})});
  std::string path = Write("import.dbf", table);
  // The memo file has the table's base name, and no message passes its path: the filter has to
  // find it by itself.
  Write("import.DBT", memo);
  // dbfread reads the fixture as intended first.
  std::string check = Shell("/usr/bin/python3 -c \"import dbfread; t=dbfread.DBF('" + path +
                            "', encoding='cp858'); print([list(r.values())[0] for r in t])\" 2>&1");
  ASSERT_NE(check.find("['K\xC3\xB6ln', 'Bonn']"), std::string::npos) << check;
  HWND f = Filter();
  // The result is cut to 32 bits before it is widened to a handle, so a set top bit is not spread
  // over the upper half.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(static_cast<DWORD>(
      SendMessage(f, DFFM_OPENSOURCE, 1, reinterpret_cast<LPARAM>(path.c_str())))));
  ASSERT_NE(block, nullptr) << LastBox();
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  ASSERT_EQ(h->columnCount, 5);
  // Both date fields get the same new name; the import does not tell them apart by name, only by
  // position.
  EXPECT_STREQ(h->columns[1].name, "DATE_FIELD");
  EXPECT_STREQ(h->columns[2].name, "DATE_FIELD");
  EXPECT_EQ(h->columns[0].type, DBTYPE_CHAR);
  EXPECT_EQ(h->columns[3].type, DBTYPE_DECIMAL);
  EXPECT_EQ(h->columns[4].type, DBTYPE_LONGVARCHAR);
  // Names the filter's own window as the server of long values, the window that answers
  // DFFM_FETCHLONG below.
  h->server = f;
  WORD width = h->rowWidth;
  // Offsets are copied out while the block is locked, since h may not be used after the unlock.
  std::vector<WORD> offsets;
  for (WORD c = 0; c < 5; ++c) offsets.push_back(h->columns[c].textOffset);
  GlobalUnlock(block);
  HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, width);
  // Reads the row as one zero-terminated text per column, each at its offset, and copies the texts
  // before the row is unlocked.
  auto texts = [&]() {
    std::vector<std::string> out;
    const char* d = static_cast<const char*>(GlobalLock(row));
    for (WORD o : offsets) out.emplace_back(d + o);
    GlobalUnlock(row);
    return out;
  };
  EXPECT_EQ(SendMessage(f, DFFM_FETCHFIRSTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), 1);
  // The row arrives in display form: Windows code page, dates as year-month-day, a decimal comma
  // and no trailing zero, so "12.50" becomes "12,5". The memo column stays empty because its value
  // is fetched separately.
  EXPECT_EQ(texts(), (std::vector<std::string>{"K\xF6ln", "1994-05-17", "", "12,5", ""}));
  HGLOBAL request = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ZttLongValue));
  // The low word is the column, counted from 0, so 4 is MEMO; the high word is the request's
  // handle.
  EXPECT_TRUE(SendMessage(f, DFFM_FETCHLONG, reinterpret_cast<WPARAM>(block), MAKELONG(4, HandleToWord(request))));
  auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
  ASSERT_TRUE(v->hasData);
  // The soft line end 0x8D 0x0A arrives as a plain CR LF, and the OEM byte 0x94 as 0xF6.
  EXPECT_EQ(std::string(static_cast<const char*>(v->value), v->length), std::string(510, 'm') + "\r\nK\xF6ln");
  // The value belongs to whoever asked for it and is freed separately from the request block.
  JMEMFREE(v->value);
  GlobalUnlock(request);
  GlobalFree(request);
  EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Bonn", "", "2020-12-31", "-3", ""}));  // the deleted record is skipped
  EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), -1);
  // Asked a second time, because the end of the data has to stay the end.
  EXPECT_EQ(SendMessage(f, DFFM_FETCHNEXTROW, reinterpret_cast<WPARAM>(block), MAKELONG(0, HandleToWord(row))), -1);
  DestroyWindow(f);
  GlobalFree(row);
  GlobalFree(block);
}

}  // namespace

namespace {

// The steps of the pair's replacement, counted: keep the old memo, rename the memo,
// rename the table (the commit point), drop the kept memo. Step g_failStep fails; in a
// child, step g_dieStep ends the process as a kill would.
int g_pairStep = 0, g_failStep = 0, g_dieStep = 0;
// Called before a step is carried out: false makes that step fail, and a death here leaves it
// undone. _exit skips exit handlers and the flushing of streams, and its status 0 tells the parent
// that the chosen step was reached.
bool PairStep(const char*, const std::string&, const std::string&) {
  if (++g_pairStep == g_dieStep) _exit(0);
  return g_pairStep != g_failStep;
}

// A table with a memo field, exported through the filter and read by dbfread.
class DbfPair : public DbfFilter {
 protected:
  void SetUp() override {
    DbfFilter::SetUp();
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    WNDCLASS wc{};
    wc.lpfnWndProc = LongServer;
    wc.lpszClassName = "DbfPairServer";
    RegisterClass(&wc);
    server_ = CreateWindow("DbfPairServer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    folder_ = Tmp() + "/pair";
    // Starts from an empty folder, so LeftBehind sees only what the current test produced.
    Shell("rm -rf '" + folder_ + "'; mkdir -p '" + folder_ + "'");
    target_ = folder_ + "/t.dbf";
    g_pairStep = g_failStep = g_dieStep = 0;
  }
  void TearDown() override {
    // The hook is global and would otherwise go on counting in later tests.
    win::SetReplacementStepHook(nullptr);
    DestroyWindow(server_);
    DbfFilter::TearDown();
  }
  // Exports rows of an id and its note (the memo); `rows` empty: the export opens and
  // writes nothing. Answers whether the target opened and every row was written.
  bool Export(const std::vector<std::string>& notes) {
    // The result is settled before the window is destroyed. A failure that arises only while the
    // window closes is therefore not in it and has to be seen from the message box or the files.
    HWND f = Filter();
    HGLOBAL block = Block({{"ID", DBTYPE_INTEGER, 12, 11, 10, 0}, {"NOTE", DBTYPE_LONGVARCHAR, 1, 0, 0, 0}}, server_);
    HGLOBAL row = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    g_longs = notes;
    bool ok = SendMessage(f, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(block), reinterpret_cast<LPARAM>(target_.c_str()));
    for (g_row = 0; ok && g_row < notes.size(); ++g_row) {
      // The note's cell stays empty; its text reaches the filter through LongServer, which looks
      // it up by g_row.
      filtertest::SetRow(block, row, {std::to_string(g_row + 1), ""});
      ok = SendMessage(f, g_row ? DFFM_WRITENEXTROW : DFFM_WRITEFIRSTROW, reinterpret_cast<WPARAM>(block),
                       MAKELONG(0, HandleToWord(row)));
    }
    DestroyWindow(f);
    GlobalFree(row);
    GlobalFree(block);
    return ok;
  }
  // The pair as dbfread reads it: "id=note" per record.
  std::string Pair() {
    return Shell("/usr/bin/python3 -c \"import dbfread\n"
                 "for r in dbfread.DBF('" + target_ + "'): print('%s=%s' % (r['ID'], r['NOTE']))\" 2>&1");
  }
  // What exports leave beside the pair.
  std::vector<std::string> LeftBehind() {
    // Anything but the two files of the pair counts, so a forgotten temporary or kept memo file
    // fails the test by its name.
    std::vector<std::string> out;
    for (const std::string& name : filtertest::FolderEntries(folder_))
      if (name != "t.dbf" && name != "t.dbt") out.push_back(name);
    return out;
  }
  static constexpr char kCaption[] = "DBF Library Error";
  const std::string kOld = "1=old one\n2=old two\n", kNew = "1=new one\n2=new two\n3=new three\n";
  HWND server_ = nullptr;
  std::string folder_, target_;
};

// The table is made read-only while its folder stays writable, so a rename over it would still be
// possible; the export has to refuse because of the file's own mode.
TEST_F(DbfPair, AReadOnlyTableKeepsTheOldPairWhole) {
  ASSERT_TRUE(Export({"old one", "old two"}));
  ASSERT_EQ(Pair(), kOld);
  chmod(target_.c_str(), 0444);
  au::ClearMessageBoxes();
  // Refused before a row is written, naming the table and why.
  EXPECT_FALSE(Export({"new one", "new two", "new three"}));
  // Exactly one box: the refusal must not be reported again when the filter window closes.
  ASSERT_EQ(au::MessageBoxesShown().size(), 1u);
  EXPECT_NE(LastBox().find("\"" + target_ + "\" kann nicht geschrieben werden:\ndie Datei oder ihr Ordner ist schreibgesch"),
            std::string::npos) << LastBox();
  EXPECT_EQ(Pair(), kOld);
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  chmod(target_.c_str(), 0644);
}

TEST_F(DbfPair, AnExportIntoAFolderTheUserMayNotWriteSaysWhy) {
  Shell("chmod 555 '" + folder_ + "'");
  std::string said = filtertest::ExportIntoReadOnlyFolder([&] { return Filter(); }, {{"T", DBTYPE_VARCHAR, 20}}, {"x"},
                                                          target_, kCaption);
  EXPECT_EQ(said, "Die Datei \"" + target_ + "\" kann nicht geschrieben werden:\n"
                  "die Datei oder ihr Ordner ist schreibgesch\xFCtzt.\n");
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  // Made writable again, or the next test could not empty the folder.
  Shell("chmod 755 '" + folder_ + "'");
}

// Stops at step 3 because the fourth comes after the commit point, when the new pair is already in
// place.
TEST_F(DbfPair, AFailureAtAnyStepLeavesTheOldPair) {
  win::SetReplacementStepHook(PairStep);
  for (int step = 1; step <= 3; ++step) {
    // The hook stays installed while the old pair is exported, so the failure has to be switched
    // off for that export and the counter reset before the next one.
    g_pairStep = g_failStep = 0;
    ASSERT_TRUE(Export({"old one", "old two"}));
    g_pairStep = 0, g_failStep = step;
    au::ClearMessageBoxes();
    // The result is not checked, since the replacement may fail after the last row was accepted;
    // the single box and the unchanged pair are the evidence.
    Export({"new one", "new two", "new three"});
    EXPECT_EQ(Pair(), kOld) << "step " << step;
    ASSERT_EQ(au::MessageBoxesShown().size(), 1u) << "step " << step;
    EXPECT_NE(LastBox().find("kann nicht geschrieben werden"), std::string::npos) << LastBox();
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "step " << step;
  }
}

// Each round lets a child process die at one step and then looks at what the parent's next export
// makes of the remains.
TEST_F(DbfPair, AKillAtAnyStepIsPutRightByTheNextExport) {
  win::SetReplacementStepHook(PairStep);
  for (int step = 1; step <= 4; ++step) {
    g_pairStep = g_dieStep = 0;
    ASSERT_TRUE(Export({"old one", "old two"}));
    // The child works on its own copy of the counters, so the step set there never ends the
    // parent.
    pid_t child = fork();
    if (child == 0) {
      g_pairStep = 0, g_dieStep = step;
      Export({"new one", "new two", "new three"});
      // Reached only if the child got through the export without dying, which the check of the
      // status below reports as a failure.
      _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << step;
    // The next export of the pair, even one that writes nothing, puts the old memo file
    // back beside the old table, or clears what the new pair no longer needs.
    ASSERT_TRUE(Export({}));
    // A kill at step 3 comes before the table is renamed, so the old pair still counts. At step 4
    // the rename is done, only the kept memo is left to drop, and the new pair must stand.
    EXPECT_EQ(Pair(), step <= 3 ? kOld : kNew) << "step " << step;
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "step " << step;
  }
}

}  // namespace
