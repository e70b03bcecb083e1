// The CSV reader over files as programs write them: separators and quotes, line ends of
// every kind, line breaks inside quoted fields, byte order marks and UTF-8, a last line
// without its end, and lines longer than the first buffer.
#include "common/csv_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace {

std::string Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t && *t ? t : "/tmp/csv_reader_test";
  (void)std::system(("mkdir -p '" + dir + "'").c_str());
  return dir;
}

// Every line of a file as its fields.
std::vector<std::vector<std::string>> ReadAll(const std::string& bytes, int columns = 8) {
  std::string path = Tmp() + "/in.csv";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary) << bytes;
  std::vector<std::vector<std::string>> rows;
  HFILE f = _lopen(path.c_str(), OF_READ);
  EXPECT_NE(f, HFILE_ERROR);
  std::vector<WORD> kinds(static_cast<size_t>(columns), CSV_KIND_TEXT);
  HLOCAL r = RpxCsvOpen(f, static_cast<WORD>(columns), kinds.data(), TRUE);
  // Opening already loads the first line, so each pass handles a line before asking for the next.
  // An empty file gives a null reader and therefore no rows.
  for (bool more = r != nullptr; more; more = RpxCsvNextRecord(r, TRUE)) {
    const char* line = RpxCsvLockLine(r);
    std::vector<std::string> fields;
    // Stops at the line's NUL, so an empty line becomes a row without fields.
    for (const char* p = line; *p;) {
      // Must hold the longest field of the cases, 32764 characters, or the comparison would see a
      // cut text.
      static char buf[1 << 16];
      int len = 0;
      p = RpxCsvNextField(p, buf, sizeof buf, &len);
      fields.emplace_back(buf);
    }
    RpxCsvUnlockLine(r);
    rows.push_back(fields);
  }
  if (r) RpxCsvClose(r);
  _lclose(f);
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// Expected texts are in Windows-1252: UTF-8 C3 BC becomes FC and E2 82 AC becomes 80, while bytes
// already in that code page pass unchanged. The last case has no byte order mark, yet its UTF-8 is
// converted too. There 32764 letters, a comma, a quote, "b" and a comma fill 32768 bytes, so that
// boundary falls inside the quoted field, just before the two-byte character.
TEST(CsvReader, LinesAndFieldsAsOtherProgramsWriteThem) {
  struct Case {
    const char* name;
    std::string bytes;
    Rows rows;
  } cases[] = {
      {"plain", "1,2,3\r\n4,5,6\r\n", {{"1", "2", "3"}, {"4", "5", "6"}}},
      {"lf and cr ends", "a\nb\rc\r\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
      {"last line without end", "x,y\r\nz", {{"x", "y"}, {"z"}}},
      {"quoted separators and quotes", "1,\"a,b\",3\r\n\"say \"\"hi\"\"\",x\r\n",
       {{"1", "a,b", "3"}, {"say \"hi\"", "x"}}},
      {"blanks before a field are skipped, after it kept", "  a  , \tb\r\n", {{"a  ", "b"}}},
      {"text after a closing quote is dropped", "\"q\"junk,next\r\n", {{"q", "next"}}},
      {"a line break inside quotes stays in the field", "1,\"two\r\nlines\",3\r\n4,5,6\r\n",
       {{"1", "two\r\nlines", "3"}, {"4", "5", "6"}}},
      {"tabs outside quotes are dropped", "a\tb,c\r\n", {{"ab", "c"}}},
      {"byte order mark and utf-8", "\xEF\xBB\xBFM\xC3\xBCller,\xE2\x82\xAC\r\n", {{"M\xFCller", "\x80"}}},
      {"windows-1252 stays as it is", "M\xFCller,\x80\r\n", {{"M\xFCller", "\x80"}}},
      {"an empty line in the middle is a row", "a\r\n\r\nb\r\n", {{"a"}, {}, {"b"}}},
      {"an empty file has no line", "", {}},
      {"fields across the end of a read block", std::string(32764, 'a') + ",\"b,\xC3\xBC\"\r\nc",
       {{std::string(32764, 'a'), "b,\xFC"}, {"c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes), c.rows);
  }
}

// The first line has 300 + 2 = 302 characters, more than 256 and fewer than 384. The steps share
// one reader, so their order matters: sizes first, then forward to the end, then back to the
// start.
TEST(CsvReader, LongLinesGrowTheBufferAndRewindReadsAgain) {
  std::string longField(300, 'x');
  std::string bytes = longField + ",y\r\nsecond\r\n";
  std::string path = Tmp() + "/long.csv";
  std::ofstream(path, std::ios::binary) << bytes;
  HFILE f = _lopen(path.c_str(), OF_READ);
  WORD kinds[2] = {CSV_KIND_TEXT, CSV_KIND_NUMBER};
  HLOCAL r = RpxCsvOpen(f, 2, kinds, TRUE);
  ASSERT_NE(r, nullptr);
  auto* rec = static_cast<CsvReader*>(LocalLock(r));
  EXPECT_EQ(rec->lineSize, 384u);  // 256 and three steps of 128
  LocalUnlock(r);
  // Columns count from 1 here, while RpxCsvFindField counts fields from 0.
  EXPECT_EQ(RpxCsvFieldSize(r, 1), 301);  // text: its length and the NUL
  // The declared kind decides the size, not the text, which is "y" in this file.
  EXPECT_EQ(RpxCsvFieldSize(r, 2), 8);    // a number
  ASSERT_TRUE(RpxCsvNextRecord(r, TRUE));
  EXPECT_STREQ(RpxCsvLockLine(r), "second");
  RpxCsvUnlockLine(r);
  EXPECT_FALSE(RpxCsvNextRecord(r, TRUE));
  // FALSE goes back to the first line, and works even after the end was reached.
  ASSERT_TRUE(RpxCsvNextRecord(r, FALSE));  // from the start again
  char buf[8];
  int len = 0;
  const char* line = RpxCsvLockLine(r);
  RpxCsvFindField(line, buf, sizeof buf, 0, TRUE, &len);
  RpxCsvUnlockLine(r);
  EXPECT_EQ(len, 300);           // the whole length, though only 7 characters fit
  EXPECT_STREQ(buf, "xxxxxxx");
  RpxCsvClose(r);
  _lclose(f);
}

// Runs on a plain string, without a reader. The four fields are a, b,"c" with its doubled quotes
// made single, d with only its trailing blanks, and an empty one after the last comma.
TEST(CsvReader, FindFieldSkipsAndExtracts) {
  char buf[16];
  // Starts at -1 so that the 0 checked at the end must have been written by the call.
  int len = -1;
  const char* line = "a,\"b,\"\"c\"\"\",  d  ,";
  RpxCsvFindField(line, buf, sizeof buf, 1, TRUE, &len);
  EXPECT_STREQ(buf, "b,\"c\"");
  RpxCsvFindField(line, buf, sizeof buf, 2, TRUE, &len);
  EXPECT_STREQ(buf, "d  ");
  RpxCsvFindField(line, buf, sizeof buf, 3, TRUE, &len);  // the empty last field
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(len, 0);
}

}  // namespace
