// The graph file: the bytes of new and saved graphs (the description's offset after the
// column list), versions outside 1..98 read with a warning and written back as 1, what the
// reader takes into bounds and what it refuses, and the description for the kernel's file
// lists cut to its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "graph/chartdoc.h"
#include "graph/grf_file.h"

namespace {

// The zeroed struct leaves the bytes behind each text 0. strcpy checks no length, so name and
// alias must fit their fields with the end mark.
GraphFileColumn Column(const char* name, const char* alias, WORD flags) {
  GraphFileColumn c{};
  std::strcpy(c.name, name);
  std::strcpy(c.alias, alias);
  c.flags = flags;
  return c;
}

// In the header only the version is set; the encoder works out the description's offset and
// length. numericCount has to agree with the columns, here PRICE and INSTOCK, since the reader
// refuses a count above the number of columns.
GraphFileImage ThreeColumns() {
  GraphFileImage image;
  image.header.version = 1;
  std::strcpy(image.settings.application, "Orvek");
  std::strcpy(image.settings.topic, "C:\\DATA\\PRODUCTS.JQT");
  std::strcpy(image.settings.item, "Table");
  image.settings.background = 7;
  image.settings.chartType = 4;
  image.settings.options = 0x40C0;
  std::strcpy(image.settings.title, "Produkte");
  image.settings.labelColumn = 0;
  image.settings.legendColumn = -1;
  image.columns = {Column("DESCRIPTION", "DESCRIPTION", 0), Column("PRICE", "Preis", 1), Column("INSTOCK", "INSTOCK", 1)};
  image.numericCount = 2;
  image.description = "Preise und Bestand";
  return image;
}

GrfDecode Decode(const std::string& bytes, GraphFileImage* image) {
  return GrfDecodeFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image);
}

// memcpy reads the word at any offset, whatever its alignment.
WORD WordAt(const std::string& bytes, size_t at) {
  WORD w;
  std::memcpy(&w, bytes.data() + at, 2);
  return w;
}
// Overwrites two bytes in place and never lengthens the string, so both must already exist.
void PutWord(std::string& bytes, size_t at, WORD value) { std::memcpy(bytes.data() + at, &value, 2); }

TEST(GraphFile, TheDescriptionFollowsTheColumnList) {
  GraphFileImage empty;
  empty.header.version = 1;
  std::string bytes = GrfEncodeFile(empty);
  // 40 bytes of header, 646 of settings and two count words make 690.
  EXPECT_EQ(bytes.size(), 690u) << "header, settings and an empty list";
  EXPECT_EQ(WordAt(bytes, 2), 690);
  EXPECT_EQ(WordAt(bytes, 686), 0);
  EXPECT_EQ(WordAt(bytes, 688), 0);

  GraphFileImage image = ThreeColumns();
  bytes = GrfEncodeFile(image);
  EXPECT_EQ(WordAt(bytes, 0), 1);
  // A column takes 130 bytes: 690 + 3 * 130 = 1080.
  EXPECT_EQ(WordAt(bytes, 2), 1080);
  // The 18 characters of the text, stored without an end mark.
  EXPECT_EQ(WordAt(bytes, 4), 18);
  EXPECT_EQ(bytes.substr(1080), "Preise und Bestand");
  EXPECT_EQ(bytes.substr(40 + 402, 8), std::string("Produkte"));

  GraphFileImage back;
  ASSERT_EQ(Decode(bytes, &back), GrfDecode::Ok);
  // Compares every byte of the settings, also those behind the ends of the texts.
  EXPECT_EQ(std::memcmp(&back.settings, &image.settings, sizeof image.settings), 0);
  ASSERT_EQ(back.columns.size(), 3u);
  EXPECT_STREQ(back.columns[1].alias, "Preis");
  EXPECT_EQ(back.columns[2].flags, 1);
  EXPECT_EQ(back.numericCount, 2);
  EXPECT_EQ(back.description, "Preise und Bestand");
}

TEST(GraphFile, AnOldVersionIsReadWithoutItsDescriptionAndWrittenAsOne) {
  for (WORD version : {0, 99, 500}) {
    SCOPED_TRACE(version);
    std::string bytes = GrfEncodeFile(ThreeColumns());
    // The version is patched into finished bytes, so the case does not depend on how the encoder
    // treats such a number. The description is still in the file, but must not come back.
    PutWord(bytes, 0, version);
    GraphFileImage back;
    ASSERT_EQ(Decode(bytes, &back), GrfDecode::OldVersion);
    EXPECT_EQ(back.description, "");
    EXPECT_EQ(back.columns.size(), 3u) << "the rest is read";
    std::string again = GrfEncodeFile(back);
    EXPECT_EQ(WordAt(again, 0), 1);
    EXPECT_EQ(WordAt(again, 4), 0);
  }
  std::string kept = GrfEncodeFile(ThreeColumns());
  PutWord(kept, 0, 98);
  GraphFileImage back;
  ASSERT_EQ(Decode(kept, &back), GrfDecode::Ok);
  EXPECT_EQ(WordAt(GrfEncodeFile(back), 0), 98) << "a valid version stays";
}

TEST(GraphFile, DamagedFilesAreRefused) {
  const std::string good = GrfEncodeFile(ThreeColumns());
  // The cuts fall just short of a boundary: 39 of the 40 header bytes, 685 of the 686 up to the
  // counts, 1079 of the 1080 up to the description. At 686 the counts are missing altogether.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no file", ""},
      {"a short header", good.substr(0, 39)},
      {"short settings", good.substr(0, 685)},
      {"no column list", good.substr(0, 686)},
      {"a column cut off", good.substr(0, 1079)},
      {"a short description", good.substr(0, good.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphFileImage image;
    EXPECT_EQ(Decode(c.bytes, &image), GrfDecode::Damaged);
  }
  // First the column count, then the numeric count. 0xFFFF is -1 as a signed word, 4 numeric
  // columns cannot be among 3, and 0x7FFF columns would need over 4 million bytes in a file of
  // 1098.
  for (auto counts : {std::pair<WORD, WORD>{0xFFFF, 0}, {3, 0xFFFF}, {3, 4}, {0x7FFF, 1}}) {
    SCOPED_TRACE(counts.first);
    std::string bytes = good;
    PutWord(bytes, 686, counts.first);
    PutWord(bytes, 688, counts.second);
    GraphFileImage image;
    EXPECT_EQ(Decode(bytes, &image), GrfDecode::Damaged) << "a negative or impossible count";
  }
}

TEST(GraphFile, WhatTheReaderKeepsStaysInBounds) {
  GraphFileImage image = ThreeColumns();
  // Values just outside or far outside their ranges: with three columns the last valid index is 2,
  // so 3 becomes -1, as does -7, and background 20 falls back to 7.
  image.settings.background = 20;
  image.settings.labelColumn = 3;
  image.settings.legendColumn = -7;
  std::string bytes = GrfEncodeFile(image);
  // Texts that fill their fields without an end, and a description of 300 characters.
  std::memset(bytes.data() + 40 + 128, 'T', 128);
  std::memset(bytes.data() + 690 + 130, 'N', 64);
  // Drops the old description so that the new one starts at the offset the header names; the
  // length word is then raised to match, or only 18 characters would count.
  bytes.resize(1080);
  bytes += std::string(300, 'D');
  PutWord(bytes, 4, 300);
  GraphFileImage back;
  ASSERT_EQ(Decode(bytes, &back), GrfDecode::Ok);
  EXPECT_EQ(back.settings.background, 7);
  EXPECT_EQ(back.settings.labelColumn, -1);
  EXPECT_EQ(back.settings.legendColumn, -1);
  EXPECT_EQ(std::strlen(back.settings.topic), 127u);
  EXPECT_EQ(std::strlen(back.columns[1].name), 63u);
  EXPECT_EQ(back.description, std::string(254, 'D'));
}

TEST(GraphFile, TheKernelsDescriptionIsCutToItsBuffer) {
  // ORVEK_TEST_TMP must be set, since a path cannot be built from a null pointer.
  std::filesystem::path folder = std::getenv("ORVEK_TEST_TMP");
  std::filesystem::create_directories(folder);
  std::string file = (folder / "DESC.JGT").string();
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(file, std::ios::binary) << GrfEncodeFile(ThreeColumns());
  char buffer[64] = "x";
  EXPECT_NE(GrfReadDescription(file.c_str(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Preise und Bestand");
  // Room for six letters and the end mark.
  char small[7];
  EXPECT_NE(GrfReadDescription(file.c_str(), small, sizeof small), 0);
  EXPECT_STREQ(small, "Preise");

  GraphFileImage none = ThreeColumns();
  none.description.clear();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << GrfEncodeFile(none);
  // The old text is replaced by "x", so an empty result proves that the buffer was written. A
  // graph without a description still counts as read; 0 is returned for a file that is missing or
  // shorter than its header.
  std::strcpy(buffer, "x");
  EXPECT_NE(GrfReadDescription(file.c_str(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(20, '\1');
  EXPECT_EQ(GrfReadDescription(file.c_str(), buffer, sizeof buffer), 0) << "no header";
  EXPECT_EQ(GrfReadDescription((folder / "MISSING.JGT").string().c_str(), buffer, sizeof buffer), 0);
}

}  // namespace
