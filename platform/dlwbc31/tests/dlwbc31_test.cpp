// The spreadsheet file library: serial dates and times both ways, a sheet of every kind
// of cell written in each format and read back by gnumeric's ssconvert and by the
// library itself, and damaged or protected files refused with their error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dlwbc31/dlwbc31.h"
#include "tests/support/shell.h"

namespace {

std::string Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t && *t ? t : "/tmp/dlwbc31_test";
  (void)std::system(("mkdir -p '" + dir + "'").c_str());
  return dir;
}

std::string Read(const std::string& path) { return orvek_test::ReadFile(path); }

WORD LastError() {
  WORD code = 0;
  DSYSGETERRORCODE(&code);
  DSYSERRCLEAR();
  return code;
}

class Sheets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DSYSINIT(0, 0));
    DSYSERRCLEAR();
  }
  void TearDown() override { EXPECT_TRUE(DSYSEXIT(0, 0)); }
};

TEST_F(Sheets, SerialDatesCountFromTheFirstOfJanuary1900BothWays) {
  struct Case {
    WORD y, m, d;
    double serial;
  } dates[] = {{1900, 1, 1, 1},       {1900, 2, 28, 59},      {1900, 3, 1, 61},       {1900, 12, 31, 366},
               {1970, 1, 1, 25569},   {1999, 12, 31, 36525},  {2000, 2, 29, 36585},   {2024, 2, 29, 45351},
               {9999, 12, 31, 2958465}};
  for (const Case& c : dates) {
    double serial = 0;
    ASSERT_TRUE(DDATEENCODE(c.y, c.m, c.d, &serial)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(serial, c.serial) << c.y << "-" << c.m << "-" << c.d;
    WORD y = 0, m = 0, d = 0;
    ASSERT_TRUE(DDATEDECODE(&c.serial, &y, &m, &d));
    EXPECT_EQ(std::vector<WORD>({y, m, d}), std::vector<WORD>({c.y, c.m, c.d})) << c.serial;
  }
  // Serial 60 is the 29 February 1900 that both formats count; no date encodes to it.
  double sixty = 60, serial = 0;
  WORD y, m, d;
  ASSERT_TRUE(DDATEDECODE(&sixty, &y, &m, &d));
  EXPECT_EQ(std::vector<WORD>({y, m, d}), std::vector<WORD>({1900, 2, 29}));
  EXPECT_FALSE(DDATEENCODE(1900, 2, 29, &serial));
  EXPECT_EQ(LastError(), DERR_DATE);
  EXPECT_FALSE(DDATEENCODE(1899, 12, 31, &serial));
  EXPECT_FALSE(DDATEENCODE(2023, 2, 29, &serial));
  double zero = 0;
  EXPECT_FALSE(DDATEDECODE(&zero, &y, &m, &d));
  DSYSERRCLEAR();

  struct Time {
    WORD h, m, s;
    double fraction;
  } times[] = {{0, 0, 0, 0}, {0, 0, 1, 1.0 / 86400}, {12, 0, 0, 0.5}, {13, 45, 30, 49530.0 / 86400}, {23, 59, 59, 86399.0 / 86400}};
  for (const Time& t : times) {
    double s = 0;
    ASSERT_TRUE(DTIMEENCODE(t.h, t.m, t.s, &s));
    EXPECT_DOUBLE_EQ(s, t.fraction);
    WORD h = 9, mi = 9, se = 9;
    ASSERT_TRUE(DTIMEDECODE(&t.fraction, &h, &mi, &se));
    EXPECT_EQ(std::vector<WORD>({h, mi, se}), std::vector<WORD>({t.h, t.m, t.s})) << t.fraction;
  }
  EXPECT_FALSE(DTIMEENCODE(24, 0, 0, &serial));
  DSYSERRCLEAR();
  // A date, then its time: one serial, and both come back from it.
  serial = 0;
  ASSERT_TRUE(DDATEENCODE(2024, 2, 29, &serial));
  ASSERT_TRUE(DTIMEENCODE(13, 45, 30, &serial));
  EXPECT_DOUBLE_EQ(serial, 45351 + 49530.0 / 86400);
  WORD h, mi, se;
  ASSERT_TRUE(DDATEDECODE(&serial, &y, &m, &d));
  ASSERT_TRUE(DTIMEDECODE(&serial, &h, &mi, &se));
  EXPECT_EQ(std::vector<WORD>({y, m, d, h, mi, se}), std::vector<WORD>({2024, 2, 29, 13, 45, 30}));
}

// A sheet of every kind of cell: a text with an umlaut, small integers (one negative),
// numbers, a date, a time, a date and time, the first day after the one that never was,
// and an empty cell before a last text two rows down.
void WriteSheet(const std::string& path, const char* type) {
  DWORD f = DFILEOPENEXPORT(path.c_str(), type, 0);
  ASSERT_NE(f, 0u) << type;
  DWORD col = DOBJECTNEW(DOBJ_COLUMN);
  ASSERT_TRUE(DCOLPUTWIDTH(col, 12));
  for (WORD i = 0; i < 6; ++i) ASSERT_TRUE(DFILEPUTCOL(f, i, col));
  EXPECT_EQ(DOBJECTDELETE(col), 0);
  ASSERT_TRUE(DFILEPUTSIZE(f, 3, 6));
  ASSERT_TRUE(DFILEEXPORTSTART(f));
  DWORD c = DOBJECTNEW(DOBJ_CELL);
  auto put = [&](DWORD row, WORD column, WORD cellType, WORD code, double value, const char* text = "") {
    ASSERT_TRUE(DCELLPUTTYPE(c, cellType));
    ASSERT_TRUE(DCELLPUTFORMATCODE(c, code));
    if (cellType == DCELL_INTEGER) {
      ASSERT_TRUE(DCELLPUTSHORT(c, static_cast<short>(value)));
    } else if (cellType == DCELL_NUMBER) {
      ASSERT_TRUE(DCELLPUTDOUBLE(c, &value));
    } else if (cellType == DCELL_TEXT) {
      ASSERT_TRUE(DCELLPUTALPHA(c, text));
    }
    ASSERT_TRUE(DFILEEXPORTCELL(f, c, row, column)) << type << " " << row << "," << column;
  };
  double date = 0, time = 0, both = 0, march = 0;
  DDATEENCODE(2024, 2, 29, &date);
  DTIMEENCODE(13, 45, 30, &time);
  DDATEENCODE(2024, 2, 29, &both);
  DTIMEENCODE(13, 45, 30, &both);
  DDATEENCODE(1900, 3, 1, &march);
  // Excel sheets hold ANSI texts, 1-2-3 sheets OEM texts.
  put(0, 0, DCELL_TEXT, DFMT_TEXT, 0, std::string(type) == "XLS2" ? "M\xFCller" : "M\x81ller");
  put(0, 1, DCELL_INTEGER, DFMT_NUMBER, 123);
  put(0, 2, DCELL_NUMBER, DFMT_NUMBER, -3.5);
  put(0, 3, DCELL_NUMBER, DFMT_DATE, date);
  put(0, 4, DCELL_NUMBER, DFMT_TIME, time);
  put(0, 5, DCELL_NUMBER, DFMT_DATETIME, both);
  put(1, 0, DCELL_INTEGER, DFMT_NUMBER, -7);
  put(1, 1, DCELL_TEXT, DFMT_TEXT, 0, "");
  put(1, 2, DCELL_NUMBER, DFMT_NUMBER, 1.5e10);
  put(1, 3, DCELL_NUMBER, DFMT_DATE, march);
  put(2, 5, DCELL_TEXT, DFMT_TEXT, 0, "letzte");
  EXPECT_EQ(DOBJECTDELETE(c), 0);
  WORD flags = 0;
  ASSERT_TRUE(DFILEGETFLAGS(f, &flags));
  EXPECT_EQ(flags, DFILE_EXPORTING);
  ASSERT_TRUE(DFILEEXPORTSTOP(f));
  ASSERT_TRUE(DFILECLOSE(f));
}

struct FormatCase {
  const char* type;
  const char* extension;
  const char* importer;  // forced where ssconvert's guess does not take the file
  const char* csv;
};
// 1-2-3 release 3 keeps no number formats in its sheet: its dates stay serials.
const FormatCase kFormats[] = {
    {"XLS2", "xls", "",
     "M\xC3\xBCller,123,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\"\n-7,,15000000000,1900/03/01,,\n,,,,,letzte\n"},
    {"WKS", "wks", "",
     "M\xC3\xBCller,123,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\"\n-7,,15000000000,1900/03/01,,\n,,,,,letzte\n"},
    {"WK1", "wk1", "",
     "M\xC3\xBCller,123,-3.5,2024/02/29,13:45:30,\"2024/02/29 13:45:30\"\n-7,,15000000000,1900/03/01,,\n,,,,,letzte\n"},
    {"WK3", "wk3", "-I Gnumeric_lotus:lotus ",
     "M\xC3\xBCller,123,-3.5,45351,0.57326388888888890616,45351.573263888887595\n-7,,15000000000,61,,\n,,,,,letzte\n"},
};

TEST_F(Sheets, EachFormatIsReadBySsconvertWithTheSameCells) {
  for (const FormatCase& f : kFormats) {
    std::string path = Tmp() + "/sheet." + f.extension, csv = Tmp() + "/sheet_" + f.extension + ".csv";
    std::remove(csv.c_str());
    WriteSheet(path, f.type);
    std::string cmd = std::string("ssconvert ") + f.importer + "-T Gnumeric_stf:stf_csv '" + path +
                      "' '" + csv + "' 2>&1";
    std::string log;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, p)) log += buf;
      pclose(p);
    }
    EXPECT_EQ(Read(csv), f.csv) << f.type << "\n" << log;
  }
}

TEST_F(Sheets, EachFormatIsReadBackCellForCell) {
  for (const FormatCase& f : kFormats) {
    std::string path = Tmp() + "/back." + f.extension;
    WriteSheet(path, f.type);
    DWORD file = DFILEOPENIMPORT(path.c_str(), "", 0);
    ASSERT_NE(file, 0u) << f.type << " " << LastError();
    DWORD rows = 0;
    WORD columns = 0;
    ASSERT_TRUE(DFILEGETSIZE(file, &rows, &columns));
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(columns, 6);
    ASSERT_TRUE(DFILEIMPORTSTART(file));
    DWORD c = DOBJECTNEW(DOBJ_CELL);
    std::vector<std::string> cells;
    for (DWORD r = 0; r < rows; ++r)
      for (WORD k = 0; k < columns; ++k) {
        ASSERT_TRUE(DFILEIMPORTCELL(file, c, r, k));
        WORD type = 0, code = 0;
        DCELLGETTYPE(c, &type);
        DCELLGETFORMATCODE(c, &code);
        char text[64] = {};
        short s = 0;
        double d = 0;
        if (type == DCELL_TEXT) DCELLGETALPHA(c, text, sizeof text);
        if (type == DCELL_INTEGER) DCELLGETSHORT(c, &s), std::snprintf(text, sizeof text, "%d", s);
        if (type == DCELL_NUMBER) DCELLGETDOUBLE(c, &d), std::snprintf(text, sizeof text, "%.10g/%04X", d, code);
        cells.push_back(std::to_string(type) + ":" + text);
      }
    bool wk3 = std::string(f.type) == "WK3";
    const char* date = wk3 ? "3:45351/2000" : "3:45351/2040";
    const char* time = wk3 ? "3:0.5732638889/2000" : "3:0.5732638889/2400";
    const char* both = wk3 ? "3:45351.57326/2000" : "3:45351.57326/2200";
    const char* march = wk3 ? "3:61/2000" : "3:61/2040";
    // Excel keeps no negative integers: -7 comes back as a number.
    const char* minus = std::string(f.type) == "XLS2" ? "3:-7/2000" : "2:-7";
    std::string name = std::string("4:") + (std::string(f.type) == "XLS2" ? "M\xFCller" : "M\x81ller");
    EXPECT_EQ(cells, (std::vector<std::string>{name, "2:123", "3:-3.5/2000", date, time, both, minus, "1:",
                                               "3:1.5e+10/2000", march, "1:", "1:", "1:", "1:", "1:", "1:", "1:",
                                               "4:letzte"}))
        << f.type;
    EXPECT_EQ(DOBJECTDELETE(c), 0);
    ASSERT_TRUE(DFILEIMPORTSTOP(file));
    ASSERT_TRUE(DFILECLOSE(file));
  }
}

TEST_F(Sheets, DamagedOrProtectedFilesAreRefusedWithTheirError) {
  WriteSheet(Tmp() + "/good.xls", "XLS2");
  WriteSheet(Tmp() + "/good.wk1", "WK1");
  std::string xls = Read(Tmp() + "/good.xls"), wk1 = Read(Tmp() + "/good.wk1");
  std::string filepass = xls.substr(0, 8) + std::string("\x2F\x00\x04\x00\x01\x02\x03\x04", 8) + xls.substr(8);
  std::string password = wk1.substr(0, 6) + std::string("\x4B\x00\x02\x00\x01\x02", 6) + wk1.substr(6);
  struct Case {
    const char* what;
    std::string bytes;
    WORD error;
  } cases[] = {
      {"empty", "", DERR_FORMAT},
      {"a later Excel's compound file", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), DERR_FORMAT},
      {"cut inside a record", xls.substr(0, xls.size() - 10), DERR_DAMAGED},
      {"no end record", xls.substr(0, xls.size() - 4), DERR_DAMAGED},
      {"a record longer than the file", xls.substr(0, 10) + "\xFF\xFF", DERR_DAMAGED},
      {"Excel with a password", filepass, DERR_PROTECTED},
      {"1-2-3 with a password", password, DERR_PROTECTED},
      {"a cell beyond the rows a sheet has", xls.substr(0, xls.size() - 4) +
           std::string("\x03\x00\x0F\x00\x00\x90\x00\x00\x00\x00\x00", 11) + std::string(8, '\0') + "\x0A\x00\x00\x00",
       DERR_RANGE},
  };
  for (const Case& c : cases) {
    std::string path = Tmp() + "/bad";
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(DFILEOPENIMPORT(path.c_str(), "", 0), 0u) << c.what;
    WORD code = 0;
    ASSERT_TRUE(DSYSGETERRORCODE(&code)) << c.what;
    EXPECT_EQ(code, c.error) << c.what;
    char text[81] = {};
    EXPECT_TRUE(DSYSGETERRORMSG(code, text, 81));
    EXPECT_NE(text[0], 0);
    DSYSERRCLEAR();
  }
  EXPECT_EQ(DFILEOPENIMPORT((Tmp() + "/none.xls").c_str(), "", 0), 0u);
  EXPECT_EQ(LastError(), DERR_OPEN);
  EXPECT_EQ(DFILEOPENEXPORT((Tmp() + "/x.xls").c_str(), "XLS5", 0), 0u);
  EXPECT_EQ(LastError(), DERR_FORMAT);
  // What a format cannot hold is refused, never cut.
  DWORD f = DFILEOPENEXPORT((Tmp() + "/limits.wk1").c_str(), "WK1", 0);
  ASSERT_TRUE(DFILEEXPORTSTART(f));
  DWORD c = DOBJECTNEW(DOBJ_CELL);
  EXPECT_FALSE(DCELLPUTALPHA(c, std::string(256, 'x').c_str()));
  EXPECT_EQ(LastError(), DERR_TEXTLENGTH);
  DCELLPUTTYPE(c, DCELL_TEXT);
  DCELLPUTALPHA(c, "x");
  EXPECT_FALSE(DFILEEXPORTCELL(f, c, 0x8000, 0));
  EXPECT_EQ(LastError(), DERR_RANGE);
  EXPECT_FALSE(DFILEEXPORTCELL(f, c, 0, 256));
  EXPECT_EQ(LastError(), DERR_RANGE);
  EXPECT_NE(DOBJECTDELETE(12345), 0);
  EXPECT_EQ(LastError(), DERR_OBJECT);
  DOBJECTDELETE(c);
  ASSERT_TRUE(DFILECLOSE(f));
}

}  // namespace
