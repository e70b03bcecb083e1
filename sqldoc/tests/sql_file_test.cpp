// The SQL file codec: the current header and records, the two older headers, and the
// damaged files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sqldoc/sql_file.h"

namespace {

using Bytes = std::vector<BYTE>;

// Appends the memory of a structure as it stands, so the images built here match the file format
// only as long as the structures have no padding.
void Put(Bytes* b, const void* p, size_t n) {
  const BYTE* q = static_cast<const BYTE*>(p);
  b->insert(b->end(), q, q + n);
}
// Overwrites bytes of a file image in place.
void Poke(Bytes* b, size_t at, const void* p, size_t n) {
  // A range beyond the end leaves the image undamaged. A test that aims wrongly then fails,
  // because the file it expects to be refused still parses.
  if (at + n > b->size()) return;
  std::memcpy(b->data() + at, p, n);
}
// A head of tag and length, then the data. With length 0 only the head is written, so data may be
// null, as it is for the end record.
void Record(Bytes* b, WORD tag, const void* data, LONG length) {
  SqlRecordHead head{tag, length};
  Put(b, &head, sizeof head);
  if (length) Put(b, data, static_cast<size_t>(length));
}

// The fields hold different values, so that a mix-up between neighbours shows when the file is
// read back. The text holds a line break and two statements, 40 characters in all.
SqlFileImage Sample() {
  SqlFileImage image;
  std::strcpy(image.header.database, "DEMO");
  std::strcpy(image.header.user, "SYSADM");
  image.header.showState = 2;
  image.header.left = 100;
  image.header.top = 200;
  image.header.right = 3000;
  image.header.bottom = 2000;
  image.header.selection = 0x00050003;
  std::strcpy(image.header.description, "Monthly totals");
  image.header.skipErrors = 1;
  image.hasText = true;
  image.text = "SELECT * FROM CUSTOMERS;\r\nDELETE FROM T;";
  image.view = 1;
  return image;
}

// An old header (318 bytes) of the given signature, with the end record after it.
Bytes OldFile(const char* signature, WORD skipErrors, size_t padTo = 0) {
  // Zeroed first, so that fields not set below hold no random bytes. The names are copied with
  // exactly nine bytes, their full width in the old header.
  SqlOldFileHeader old = {};
  std::memcpy(old.signature, signature, 4);
  std::memcpy(old.database, "DEMO\0\0\0\0\0", 9);
  std::memcpy(old.user, "SYSADMINX", 9);  // all nine bytes used: no NUL
  old.showState = 1;
  old.left = 5;
  old.bottom = 9;
  old.selection = 7;
  // Text in a part of the old header that the reader has to pass over; the tests expect an empty
  // description in spite of it.
  std::strcpy(reinterpret_cast<char*>(old.unread44), "ignored");
  old.skipErrors = skipErrors;
  Bytes b;
  Put(&b, &old, sizeof old);
  Record(&b, SQLREC_END, nullptr, 0);
  // Padding only lengthens the file, and it lies behind the end record, where the parser must
  // already have stopped.
  if (padTo > b.size()) b.resize(padTo, 0);
  return b;
}

TEST(SqlFile, AWrittenFileReadsBackWithItsRecordsInOrder) {
  Bytes bytes;
  SqlEncodeFile(Sample(), &bytes);
  ASSERT_GE(bytes.size(), sizeof(SqlFileHeader));
  EXPECT_EQ(std::memcmp(bytes.data(), "SD03", 4), 0);
  // Records 1, 3, 2 after the 432-byte header; the text with its NUL.
  SqlRecordHead head;
  std::memcpy(&head, bytes.data() + 432, sizeof head);
  EXPECT_EQ(head.tag, SQLREC_TEXT);
  EXPECT_EQ(head.length, static_cast<LONG>(Sample().text.size() + 1));
  std::memcpy(&head, bytes.data() + 432 + 6 + head.length, sizeof head);
  EXPECT_EQ(head.tag, SQLREC_VIEW);
  EXPECT_EQ(head.length, 2);
  // Header 432, text record 6 + 41, view record 6 + 2, end record 6: 493 bytes. The 41 are the 40
  // characters and the NUL.
  EXPECT_EQ(bytes.size(), 432u + 6 + Sample().text.size() + 1 + 6 + 2 + 6);
  SqlFileImage back;
  ASSERT_EQ(SqlParseFile(bytes.data(), bytes.size(), &back), SqlFileError::none);
  EXPECT_STREQ(back.header.database, "DEMO");
  EXPECT_STREQ(back.header.user, "SYSADM");
  EXPECT_EQ(back.header.showState, 2);
  EXPECT_EQ(back.header.right, 3000);
  EXPECT_EQ(back.header.selection, 0x00050003u);
  EXPECT_STREQ(back.header.description, "Monthly totals");
  EXPECT_EQ(back.header.skipErrors, 1);
  EXPECT_EQ(back.text, Sample().text);
  EXPECT_EQ(back.view, 1);
}

TEST(SqlFile, AnEmptyEditorWritesItsTextRecordAsTheNulAlone) {
  SqlFileImage image = Sample();
  image.text.clear();
  Bytes bytes;
  SqlEncodeFile(image, &bytes);
  SqlRecordHead head;
  std::memcpy(&head, bytes.data() + 432, sizeof head);
  EXPECT_EQ(head.tag, SQLREC_TEXT);
  EXPECT_EQ(head.length, 1);
  SqlFileImage back;
  ASSERT_EQ(SqlParseFile(bytes.data(), bytes.size(), &back), SqlFileError::none);
  // An empty text is still a text: the flag tells it apart from a file without a text record.
  EXPECT_TRUE(back.hasText);
  EXPECT_EQ(back.text, "");
}

TEST(SqlFile, OlderHeadersAreReadIntoTheCurrentLayout) {
  struct Case {
    const char* signature;
    // What the file holds and what the reader should make of it. Both signatures store 1, but only
    // SD02 passes it on; for SD01 the word is not taken over and the result is 0.
    WORD stored;
    WORD skipErrors;
  } cases[] = {{"SD02", 1, 1}, {"SD01", 1, 0}};
  for (const Case& c : cases) {
    Bytes bytes = OldFile(c.signature, c.stored);
    SqlFileImage image;
    ASSERT_EQ(SqlParseFile(bytes.data(), bytes.size(), &image), SqlFileError::none) << c.signature;
    EXPECT_STREQ(image.header.database, "DEMO");
    EXPECT_STREQ(image.header.user, "SYSADMINX") << "a name filling its nine bytes keeps them";
    EXPECT_EQ(image.header.showState, 1);
    EXPECT_EQ(image.header.left, 5);
    EXPECT_EQ(image.header.bottom, 9);
    EXPECT_EQ(image.header.selection, 7u);
    EXPECT_STREQ(image.header.description, "") << "older files carry no description";
    EXPECT_EQ(image.header.skipErrors, c.skipErrors) << c.signature;
  }
}

TEST(SqlFile, DamagedFilesAreRefused) {
  Bytes good;
  SqlEncodeFile(Sample(), &good);
  // 400 bytes are too few for the current header of 432 but more than the old one of 318, so the
  // signature has to decide which size applies.
  Bytes sd03short(good.begin(), good.begin() + 400);
  Bytes noEnd(good.begin(), good.end() - 6);
  Bytes otherTag = good;
  WORD nine = 9;
  // The end record is the last six bytes and its tag the first two of them, so this also takes the
  // end record away.
  Poke(&otherTag, otherTag.size() - 6, &nine, 2);
  Bytes longRecord = good;
  // Close to the largest signed 32-bit number: adding the offset 432 + 6 to it in 32 bits would
  // overflow, so a bounds check done that way could miss it.
  LONG huge = 0x7FFFFFF0;
  Poke(&longRecord, 432 + 2, &huge, 4);
  Bytes negative = good;
  LONG minus = -1;
  Poke(&negative, 432 + 2, &minus, 4);
  Bytes shortView = good;
  // 432 + 6 + 40 + 1 = 479, where the head of the view record begins; its length field lies two
  // bytes further on.
  size_t viewAt = 432 + 6 + Sample().text.size() + 1;
  LONG one = 1;
  Poke(&shortView, viewAt + 2, &one, 4);
  Bytes wrongSignature = good;
  Poke(&wrongSignature, 3, "9", 1);
  Bytes oldTooShort = OldFile("SD02", 0);
  oldTooShort.resize(300);
  struct Case {
    const char* name;
    const Bytes& bytes;
    SqlFileError error;
  } cases[] = {{"400 bytes of SD03", sd03short, SqlFileError::header},
               {"no end record", noEnd, SqlFileError::records},
               {"an unknown tag", otherTag, SqlFileError::records},
               {"a record longer than the file", longRecord, SqlFileError::records},
               {"a negative length", negative, SqlFileError::records},
               {"a view record of one byte", shortView, SqlFileError::records},
               {"another signature", wrongSignature, SqlFileError::header},
               {"an old header cut short", oldTooShort, SqlFileError::header}};
  for (const Case& c : cases) {
    SqlFileImage image;
    EXPECT_EQ(SqlParseFile(c.bytes.data(), c.bytes.size(), &image), c.error) << c.name;
  }
  // 400 bytes with an old signature are an old file.
  Bytes old400 = OldFile("SD01", 0, 400);
  SqlFileImage image;
  SqlFileHeader header;
  size_t consumed = 0;
  EXPECT_TRUE(SqlParseHeader(old400.data(), old400.size(), &header, &consumed));
  // The records begin after the 318 bytes of the old header, not at 432. A reader that judged by
  // the file's size alone would start in the wrong place.
  EXPECT_EQ(consumed, sizeof(SqlOldFileHeader));
  EXPECT_EQ(SqlParseFile(old400.data(), old400.size(), &image), SqlFileError::none);
}

}  // namespace
