// The query file: the writer and every reader against byte-exact files built here (the
// current version and each older one), damaged files, and writes that fail.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "query/query_file_records.h"
#include "query/qrydoc.h"
#include "query/tests/fake/fake_kernel.h"

namespace {

using Bytes = std::vector<BYTE>;

// Gives a path in one folder shared by these tests, making that folder first. Only the query_file
// folder itself is made: a name such as "missing/q.jqt" keeps an absent parent, and the last
// failing write below depends on that.
std::string Tmp(const char* name) {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(t ? t : "/tmp/qrydoc_test") + "/query_file";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

// Stores a word low byte first, so 5000 (0x1388) becomes 0x88, 0x13. The at() calls throw when the
// offset lies outside the buffer instead of writing past it.
void PutWord(Bytes& b, size_t at, WORD w) {
  b.at(at) = static_cast<BYTE>(w);
  b.at(at + 1) = static_cast<BYTE>(w >> 8);
}
// Splits the value into two words, low word first. The value turns unsigned before the shift, so
// -200 (0xFFFFFF38) is stored as 38 FF FF FF.
void PutLong(Bytes& b, size_t at, int32_t v) {
  PutWord(b, at, static_cast<WORD>(v));
  PutWord(b, at + 2, static_cast<WORD>(static_cast<uint32_t>(v) >> 16));
}
// Copies the characters without their NUL. The target must already be long enough and zero-filled,
// because the zeros left behind the text are what end it.
void PutText(Bytes& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }
void Append(Bytes& b, std::initializer_list<BYTE> bytes) { b.insert(b.end(), bytes); }
// A record is a six-byte head and its data: the tag word, the length word, then a high length word
// that stays 0 here. The data must therefore not exceed 65,535 bytes; nine bytes of data make a
// record of 15.
void AppendRecord(Bytes& b, WORD tag, const Bytes& data) {
  Append(b, {static_cast<BYTE>(tag), static_cast<BYTE>(tag >> 8), static_cast<BYTE>(data.size()),
             static_cast<BYTE>(data.size() >> 8), 0, 0});
  b.insert(b.end(), data.begin(), data.end());
}
// The end record is tag 16 with length 0, so it is a bare six-byte head. Tests that need a file
// without it cut exactly six bytes off the end.
void AppendEnd(Bytes& b) { Append(b, {16, 0, 0, 0, 0, 0}); }

// A current file: DEMO / SCOTT, maximised, rectangle (10, 20, 300, 200), a description,
// no column settings, three records and the end record.
Bytes CurrentFile() {
  // The fixed header takes 557 bytes: the description field starts at 283 and holds 274 bytes. The
  // zero fill stands for the reserved bytes and ends each text.
  Bytes b(557, 0);
  PutText(b, 0, "JDAD");
  PutText(b, 133, "DEMO");
  PutText(b, 198, "SCOTT");
  PutWord(b, 265, 2);
  PutLong(b, 267, 10);
  PutLong(b, 271, 20);
  PutLong(b, 275, 300);
  // The bottom edge is stored negative and must come back as -200, so reading it with the wrong
  // sign or width would show up in the tests.
  PutLong(b, 279, -200);
  PutText(b, 283, "Staff by dept");
  // A column-settings word of 0 means no settings, yet its two bytes are always there. The first
  // record therefore starts at 557 + 2 = 559.
  Append(b, {0, 0});
  AppendRecord(b, QFT_STATEBITS, {0x02});
  AppendRecord(b, QFT_NODUPLICATES, {1, 0});
  AppendRecord(b, QFT_SELECTTEXT, {'S', 'E', 'L', 'E', 'C', 'T', ' ', '*', 0});
  AppendEnd(b);
  return b;
}

// A header of an older version with the same connection and rectangle.
Bytes OldFile(const char* signature) {
  // Of the three older versions only JDAC has a description, which makes its header 171 + 274 =
  // 445 bytes long; the other two stop at 191. Database and user sit closer together than in the
  // current header, which moves all later fields.
  bool withDescription = std::strcmp(signature, "JDAC") == 0;
  Bytes b(withDescription ? 445 : 191, 0);
  PutText(b, 0, signature);
  PutText(b, 133, "DEMO");
  PutText(b, 142, "SCOTT");
  PutWord(b, 153, 1);
  PutLong(b, 155, 10);
  PutLong(b, 159, 20);
  PutLong(b, 163, 300);
  PutLong(b, 167, -200);
  if (withDescription) PutText(b, 171, "Old description");
  Append(b, {0, 0});
  AppendRecord(b, QFT_TABLES, {'E', 'M', 'P', 0, 0});
  AppendEnd(b);
  return b;
}

// By default an unknown tag makes the reader refuse the file. Passing true for passOver asks it to
// skip such records instead.
QryFileError Parse(const Bytes& b, QryFileImage* image, bool passOver = false) {
  return QryParseQueryFile(b.data(), b.size(), image, passOver);
}

// The image starts with an old signature and a dirty reserved byte, and its column settings are
// left as constructed. The output must still equal CurrentFile(), so the writer itself supplies
// JDAD, the zeros and the empty settings word.
TEST(QueryFile, WriterProducesTheFileByteForByteAndReadsBack) {
  QryFileImage image;
  std::memcpy(image.header.signature, "JDAA", 4);  // the writer always writes the current one
  QrySetHeaderText(image.header.database, 65, "DEMO");
  QrySetHeaderText(image.header.user, 65, "SCOTT");
  image.header.reserved4[7] = 0x55;  // reserved bytes are written as zeros
  image.header.showState = 2;
  image.header.left = 10;
  image.header.top = 20;
  image.header.right = 300;
  image.header.bottom = -200;
  QrySetHeaderText(image.header.description, 274, "Staff by dept");
  image.records = {{QFT_STATEBITS, {0x02}},
                   {QFT_NODUPLICATES, {1, 0}},
                   {QFT_SELECTTEXT, {'S', 'E', 'L', 'E', 'C', 'T', ' ', '*', 0}}};
  Bytes written;
  ASSERT_TRUE(QryEncodeQueryFile(image, &written));
  EXPECT_EQ(written, CurrentFile());

  QryFileImage back;
  ASSERT_EQ(Parse(written, &back), QryFileError::none);
  EXPECT_TRUE(back.IsCurrentVersion());
  EXPECT_STREQ(back.header.database, "DEMO");
  EXPECT_STREQ(back.header.user, "SCOTT");
  EXPECT_EQ(back.header.showState, 2);
  EXPECT_EQ(back.header.bottom, -200);
  EXPECT_STREQ(back.header.description, "Staff by dept");
  ASSERT_EQ(back.records.size(), 3u);
  EXPECT_EQ(back.records[1].tag, QFT_NODUPLICATES);
  EXPECT_EQ(back.records[1].data, (Bytes{1, 0}));
  // Find returns null for a tag that no record in the file carries, so callers must test the
  // result before using it.
  EXPECT_EQ(back.Find(QFT_SORTLIST), nullptr);
}

TEST(QueryFile, OlderVersionsAreMappedIntoTheCurrentHeader) {
  for (const char* signature : {"JDAA", "JDAB", "JDAC"}) {
    SCOPED_TRACE(signature);
    QryFileImage image;
    ASSERT_EQ(Parse(OldFile(signature), &image), QryFileError::none);
    EXPECT_EQ(std::string(image.header.signature, 4), signature);
    EXPECT_FALSE(image.IsCurrentVersion());
    EXPECT_EQ(image.IsFirstVersion(), std::strcmp(signature, "JDAA") == 0);
    EXPECT_STREQ(image.header.database, "DEMO");
    EXPECT_STREQ(image.header.user, "SCOTT");
    EXPECT_EQ(image.header.showState, 1);
    EXPECT_EQ(image.header.left, 10);
    EXPECT_EQ(image.header.top, 20);
    EXPECT_EQ(image.header.right, 300);
    EXPECT_EQ(image.header.bottom, -200);
    // JDAA and JDAB have no description field, so the mapped header must hold an empty text and
    // not whatever bytes follow the rectangle.
    EXPECT_STREQ(image.header.description, std::strcmp(signature, "JDAC") == 0 ? "Old description" : "");
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].tag, QFT_TABLES);

    // Saved again, it is a current file with the same contents.
    Bytes current;
    ASSERT_TRUE(QryEncodeQueryFile(image, &current));
    QryFileImage again;
    ASSERT_EQ(Parse(current, &again), QryFileError::none);
    EXPECT_TRUE(again.IsCurrentVersion());
    EXPECT_STREQ(again.header.description, image.header.description);
    EXPECT_EQ(again.records[0].data, image.records[0].data);
  }
}

// The first word decides how the length is found. 0 means the block is just that word, 12 means
// the second word holds the length, and 400 (bytes 0x90, 0x01) is itself the length. The length
// counts the leading words too, so it can't be below 4 in the second form.
TEST(QueryFile, ColumnSettingsAreSkippedByTheirLengthWords) {
  struct Case {
    const char* what;
    Bytes block;
    size_t expected;  // 0: refused
  } cases[] = {
      {"no block", {0, 0}, 2},
      {"word 12, length in the second word", {12, 0, 10, 0, 9, 9, 9, 9, 9, 9}, 10},
      {"word 400 is the length", [] { Bytes b(400, 7); b[0] = 0x90; b[1] = 0x01; return b; }(), 400},
      {"second word smaller than the two words", {12, 0, 3, 0}, 0},
      {"length past the end", {12, 0, 0xD0, 0x07, 1, 2}, 0},
      {"word 400 past the end", {0x90, 0x01, 1, 2}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The length function sees the block alone here, while Parse below sees it inside a file,
    // followed by the end record.
    EXPECT_EQ(QryColumnSettingsLength(c.block.data(), c.block.size()), c.expected);
    Bytes file(557, 0);
    PutText(file, 0, "JDAD");
    file.insert(file.end(), c.block.begin(), c.block.end());
    AppendEnd(file);
    QryFileImage image;
    // The end record's six bytes may be counted into a block that runs past its data.
    QryFileError e = Parse(file, &image);
    if (c.expected) {
      EXPECT_EQ(e, QryFileError::none);
      // The block is kept whole, length words included, so that it can be written back unchanged.
      EXPECT_EQ(image.columnSettings, c.block);
    } else {
      EXPECT_NE(e, QryFileError::none);
    }
  }
}

// Each case spoils one thing in an otherwise good file, so the reason returned can only come from
// that change. A refusal must also leave the caller's image as it was.
TEST(QueryFile, DamagedFilesAreRefusedWholeWithTheirReason) {
  Bytes good = CurrentFile();
  // The first record's tag is at 559, its length word at 561 and the high length word at 563. Its
  // length is 1, so writing 1 into the high word claims 65,536 + 1 = 65,537 bytes.
  size_t firstRecord = 557 + 2;
  struct Case {
    const char* what;
    Bytes file;
    QryFileError expected;
  } cases[] = {
      {"empty file", {}, QryFileError::shortHeader},
      {"truncated header", Bytes(good.begin(), good.begin() + 300), QryFileError::shortHeader},
      {"truncated old header", [] { Bytes b = OldFile("JDAC"); b.resize(300); return b; }(),
       QryFileError::shortHeader},
      {"unknown signature", [&] { Bytes b = good; b[3] = 'Z'; return b; }(), QryFileError::unknownSignature},
      {"no column-settings word", Bytes(good.begin(), good.begin() + 557), QryFileError::badColumnSettings},
      {"record length past the end", [&] { Bytes b = good; PutWord(b, firstRecord + 2, 5000); return b; }(),
       QryFileError::shortRecord},
      {"record head cut short", [&] { Bytes b = good; b.resize(firstRecord + 3); return b; }(),
       QryFileError::shortRecord},
      {"record over 65,535 bytes", [&] { Bytes b = good; PutWord(b, firstRecord + 4, 1); return b; }(),
       QryFileError::recordTooLong},
      {"unknown tag 13", [&] { Bytes b = good; PutWord(b, firstRecord, 13); return b; }(), QryFileError::unknownTag},
      {"unknown tag 23", [&] { Bytes b = good; PutWord(b, firstRecord, 23); return b; }(), QryFileError::unknownTag},
      {"unknown tag 29", [&] { Bytes b = good; PutWord(b, firstRecord, 29); return b; }(), QryFileError::unknownTag},
      {"option record without its word",
       [&] { Bytes b(good.begin(), good.begin() + firstRecord); AppendRecord(b, QFT_AUTOEXECUTE, {1}); AppendEnd(b);
             return b; }(),
       QryFileError::shortField},
      {"table style shorter than 130 bytes",
       [&] { Bytes b(good.begin(), good.begin() + firstRecord); AppendRecord(b, QFT_TABLESTYLE, Bytes(129, 0));
             AppendEnd(b); return b; }(),
       QryFileError::shortField},
      {"no end record", Bytes(good.begin(), good.end() - 6), QryFileError::noEndRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QryFileImage image;
    // The image already holds a record before the call. If the reader filled the image while still
    // parsing, this record would be gone or joined by others.
    image.records = {{QFT_TABLES, {'X', 0}}};
    EXPECT_EQ(Parse(c.file, &image), c.expected);
    EXPECT_STRNE(QryFileErrorText(c.expected), "");
    // Nothing of a refused file reaches the caller.
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].data, (Bytes{'X', 0}));
  }
}

TEST(QueryFile, ReaderForAnotherActivityPassesOverUnknownTagsOnly) {
  Bytes b = CurrentFile();
  // Turns the first of the three records into unknown tag 29 but leaves its length alone, since
  // the reader needs that length to step over the data to the next record. Two records remain.
  PutWord(b, 557 + 2, 29);
  QryFileImage image;
  ASSERT_EQ(Parse(b, &image, true), QryFileError::none);
  EXPECT_EQ(image.records.size(), 2u);
  // Passing over unknown tags relaxes nothing else: without the six bytes of the end record the
  // file is still refused.
  Bytes cut(b.begin(), b.end() - 6);
  EXPECT_EQ(Parse(cut, &image, true), QryFileError::noEndRecord);
}

// 65,536 bytes is the first size that no longer fits the low length word. The encoder then returns
// false and leaves the output buffer as it was; with one byte less it succeeds.
TEST(QueryFile, RecordsOver65535BytesAreNotWritten) {
  QryFileImage image;
  image.records = {{QFT_SELECTTEXT, Bytes(65536, 'x')}};
  Bytes out{1, 2, 3};
  EXPECT_FALSE(QryEncodeQueryFile(image, &out));
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
  image.records[0].data.resize(65535);
  EXPECT_TRUE(QryEncodeQueryFile(image, &out));
}

// rfind with start position 0 can match only at the front of the name, so this tests for the
// prefix "JUT". It checks the whole folder, which means leftovers of an earlier run count as well.
bool NoTemporaryFilesIn(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("JUT", 0) == 0) return false;
  return true;
}

TEST(QueryFile, AFailedWriteLeavesTheOldFileIntact) {
  std::string path = Tmp("failing.jqt");
  Bytes old = CurrentFile();
  ASSERT_TRUE(QryReplaceFile(path.c_str(), old));
  Bytes read;
  ASSERT_TRUE(LoadFileBytes(path.c_str(), &read));
  EXPECT_EQ(read, old);

  // The disk runs full half-way: the file size limit makes write() fail.
  Bytes bigger(200000, 0xAB);
  // Writing beyond RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, write() returns an error that QryReplaceFile can report.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards. 200,000 bytes can't fit in 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after limit and signal are restored. A fatal assertion in
  // between would leave the test with the limit still in force for everything that runs later.
  bool ok = QryReplaceFile(path.c_str(), bigger);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(LoadFileBytes(path.c_str(), &read));
  EXPECT_EQ(read, old);
  EXPECT_TRUE(NoTemporaryFilesIn(std::filesystem::path(path).parent_path()));

  // The final rename fails (the target is a folder): the folder and its contents stay.
  std::string folder = Tmp("folder.jqt");
  // The subfolder makes the target a folder that isn't empty, which a rename can't replace with a
  // file.
  std::filesystem::create_directories(folder + "/inside");
  EXPECT_FALSE(QryReplaceFile(folder.c_str(), old));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  EXPECT_TRUE(NoTemporaryFilesIn(std::filesystem::path(folder).parent_path()));

  // No folder to put the temporary file in.
  EXPECT_FALSE(QryReplaceFile(Tmp("missing/q.jqt").c_str(), old));
}

TEST(QueryFile, StoredQueryHandsOutTerminatedPartsAndNothingOfADamagedFile) {
  std::string path = Tmp("stored.jqt");
  Bytes file = CurrentFile();
  // Keeps the header and the empty column-settings word (557 + 2 bytes) and drops all records with
  // the end record, so that new ones can be appended.
  file.resize(559);
  AppendRecord(file, QFT_ROWCONDITION, Bytes(166, 0));
  AppendRecord(file, QFT_SELECTTEXT, {'S', 'E', 'L'});  // stored without its NUL
  AppendRecord(file, QFT_COLUMNTITLES, {'A', 0, 'T', 0, 0});
  AppendEnd(file);
  ASSERT_TRUE(QryReplaceFile(path.c_str(), file));

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(StoredQueryBlock));
  auto* s = static_cast<StoredQueryBlock*>(GlobalLock(block));
  std::strcpy(s->queryFile, path.c_str());
  // The block is unlocked before its handle is passed on, and locked again afterwards to get a
  // fresh pointer, because a moveable block may change its address while unlocked.
  GlobalUnlock(block);
  ASSERT_EQ(QryReadStoredQuery(nullptr, block), 1);
  s = static_cast<StoredQueryBlock*>(GlobalLock(block));
  EXPECT_EQ(s->hasConditions, 1);
  EXPECT_EQ(static_cast<HGLOBAL>(s->sortList), nullptr);
  EXPECT_EQ(static_cast<HGLOBAL>(s->selectedColumns), nullptr);
  ASSERT_NE(static_cast<HGLOBAL>(s->selectText), nullptr);
  // Three stored characters need four bytes once the reader adds the NUL. The check is "at least",
  // since GlobalSize may report more than was asked for.
  EXPECT_GE(GlobalSize(s->selectText), 4u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(s->selectText)), "SEL");
  GlobalUnlock(s->selectText);
  // The parts handed out are separate blocks, and this test frees them itself before it reads into
  // the same StoredQueryBlock again.
  GlobalFree(s->selectText);
  GlobalFree(s->columnTitles);

  // A damaged file: nothing is stored.
  s->selectText = nullptr;
  file.resize(file.size() - 6);
  ASSERT_TRUE(QryReplaceFile(path.c_str(), file));
  GlobalUnlock(block);
  EXPECT_EQ(QryReadStoredQuery(nullptr, block), 0);
  s = static_cast<StoredQueryBlock*>(GlobalLock(block));
  EXPECT_EQ(static_cast<HGLOBAL>(s->selectText), nullptr);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(QueryFile, DescriptionIsCutToTheBufferAndADamagedFileLeavesItUntouched) {
  std::string path = Tmp("description.jqt");
  ASSERT_TRUE(QryReplaceFile(path.c_str(), CurrentFile()));
  // Room for five characters and the NUL, so "Staff by dept" is cut to "Staff". The '#' fill would
  // show a missing terminator.
  char buffer[6];
  std::memset(buffer, '#', sizeof buffer);
  QryReadFileDescription(nullptr, path.c_str(), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Staff");
  char full[64];
  QryReadFileDescription(nullptr, path.c_str(), full, sizeof full);
  EXPECT_STREQ(full, "Staff by dept");

  Bytes bad = CurrentFile();
  bad[0] = 'X';
  ASSERT_TRUE(QryReplaceFile(path.c_str(), bad));
  // A marker text: with the signature spoiled to "XDAD" the call must not write into the buffer at
  // all, not even an empty string.
  std::strcpy(full, "before");
  QryReadFileDescription(nullptr, path.c_str(), full, sizeof full);
  EXPECT_STREQ(full, "before");
}

TEST(QueryFile, ConnectionComesFromTheHeaderOfEveryVersion) {
  struct Case {
    Bytes file;
    std::vector<int> boxes;  // an old file warns that it must be saved anew
  } cases[] = {{CurrentFile(), {}}, {OldFile("JDAB"), {QRY_MSG_OLDVERSION}}};
  for (const auto& c : cases) {
    // Starts each case with no recorded boxes, so the comparison below sees just those that this
    // one call raised.
    qrytest::Kernel().Reset();
    std::string path = Tmp("connection.jqt");
    ASSERT_TRUE(QryReplaceFile(path.c_str(), c.file));
    QueryDocument doc{};
    ASSERT_TRUE(QryReadConnection(nullptr, &doc, path.c_str()));
    EXPECT_STREQ(doc.database, "DEMO");
    EXPECT_STREQ(doc.user, "SCOTT");
    EXPECT_EQ(qrytest::Kernel().BoxIds(), c.boxes);
  }
  qrytest::Kernel().Reset();
  // With no file to read, the call fails, the database name stays empty and exactly one message is
  // shown.
  QueryDocument doc{};
  EXPECT_FALSE(QryReadConnection(nullptr, &doc, Tmp("absent.jqt").c_str()));
  EXPECT_STREQ(doc.database, "");
  EXPECT_EQ(qrytest::Kernel().BoxIds(), std::vector<int>{QRY_MSG_CANNOTREAD});
}

}  // namespace
