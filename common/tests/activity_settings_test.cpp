// The activity settings index: older files read into the current layout, entries found
// by their keys (database and identifier without regard to case, user and table
// exactly), slots reused while the record fits and appended when it grows, and damaged
// bytes refused.
#include <gtest/gtest.h>

#include <cstring>

#include "common/activity_settings.h"

namespace {

// Stores the low byte first and byte by byte, since the values may lie at odd offsets: the second
// older entry starts at 6 + 63 = 69.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
void PutText(std::vector<BYTE>& b, size_t at, const char* s) { std::memcpy(b.data() + at, s, std::strlen(s)); }

// Each older entry takes 63 bytes: a word at 0, the record's offset at 2, its reserved size at 6,
// then texts at 8, 17 and 26. Decoding must bring the entries to the current size while their
// offsets, sizes and texts survive.
TEST(ActivitySettingsIndex, AnOlderTableIndexIsReadIntoTheCurrentEntries) {
  std::vector<BYTE> file(6 + 3 * 63, 0);
  std::memcpy(file.data(), "TA1O", 4);
  Put16(file, 4, 3);
  for (int i = 0; i < 3; ++i) {
    size_t e = 6 + i * 63;
    Put16(file, e, 1);
    // Gives offsets 4, 104 and 204, so the offset read back below shows which entry was found.
    Put32(file, e + 2, 4 + 100 * i);
    Put16(file, e + 6, 90);
    PutText(file, e + 8, i ? "ABCDEFGH" : "0");
    PutText(file, e + 17, "DEMO");
    // Entries 1 and 2 share database and identifier, so only the table name tells them apart.
    PutText(file, e + 26, i == 2 ? "SYSADM.ORDERS" : "EMPLOYEES");
  }
  std::vector<BYTE> block;
  ASSERT_TRUE(SettingsDecodeIndex(SETTINGS_TABLE, file.data(), file.size(), &block));
  ASSERT_EQ(block.size(), 6 + 3 * sizeof(TableSettingsEntry));
  EXPECT_EQ(std::memcmp(block.data(), "TA1O", 4), 0) << "the older signature stays until written";
  SettingsKey key{"demo", nullptr, "abcdefgh", "SYSADM.ORDERS"};
  int found = SettingsFindEntry(SETTINGS_TABLE, block, key);
  ASSERT_EQ(found, 2);
  EXPECT_EQ(SettingsEntryOffset(SETTINGS_TABLE, block, found), 204u);
  EXPECT_EQ(SettingsEntryReserved(SETTINGS_TABLE, block, found), 90);
  // Matches entry 0 in everything but the case of the table name.
  SettingsKey otherCase{"DEMO", nullptr, "0", "employees"};
  EXPECT_EQ(SettingsFindEntry(SETTINGS_TABLE, block, otherCase), -1) << "table names compare exactly";
}

// Both layouts; a table entry is 139 bytes long, so most of its words lie unaligned.
TEST(ActivitySettingsIndex, AnEntryKeepsItsSlotWhileTheRecordFitsAndMovesToTheEndWhenItGrows) {
  for (SettingsVariant v : {SETTINGS_CATALOG, SETTINGS_TABLE}) {
    bool catalog = v == SETTINGS_CATALOG;
    SCOPED_TRACE(catalog ? "catalog" : "table");
    std::vector<BYTE> block = SettingsNewIndex(v);
    ASSERT_EQ(SettingsEntryCount(block), SETTINGS_NEW_ENTRIES);
    SettingsKey key{"DEMO", catalog ? "SYSADM" : nullptr, "0", "SYSSQL.SYSTABLES"};
    DWORD offset = 0;
    // The record needs 300 bytes and the data so far ends at 4, so it lands there; the later calls
    // pass 4 + 300 = 304 as the end.
    int first = SettingsPlaceEntry(v, &block, key, 300, 4, &offset);
    EXPECT_EQ(offset, 4u) << "the first record follows the data file's signature";
    EXPECT_EQ(SettingsPlaceEntry(v, &block, key, 300, 304, &offset), first);
    EXPECT_EQ(offset, 4u) << "an unchanged record reuses its slot";
    if (catalog) {
      SettingsKey user{"DEMO", "sysadm", "0", "SYSSQL.SYSTABLES"};
      EXPECT_EQ(SettingsFindEntry(v, block, user), -1) << "users compare exactly";
    }
    // 400 bytes exceed the 300 reserved, so the record takes another entry, and from then on the
    // key must lead to that one instead of the first.
    int grown = SettingsPlaceEntry(v, &block, key, 400, 304, &offset);
    EXPECT_NE(grown, first);
    EXPECT_EQ(offset, 304u) << "a record that no longer fits gets a new slot at the end";
    EXPECT_EQ(SettingsFindEntry(v, block, key), grown);
    EXPECT_EQ(SettingsEntryOffset(v, block, grown), 304u);
    EXPECT_EQ(SettingsEntryReserved(v, block, grown), 400);
    // The written block decodes to itself.
    std::memcpy(block.data(), catalog ? "CA2O" : "TA2O", 4);
    std::vector<BYTE> back;
    // A block already in the current layout must come through decoding without a changed byte,
    // unused entries included.
    ASSERT_TRUE(SettingsDecodeIndex(v, block.data(), block.size(), &back));
    EXPECT_EQ(back, block);
  }
}

// The short case has 5 bytes, one less than the signature and count take. The second puts the
// catalog's signature on a table index, and the third lacks the final byte of its last entry.
TEST(ActivitySettingsIndex, DamagedBytesAreRefused) {
  std::vector<BYTE> block = SettingsNewIndex(SETTINGS_TABLE);
  std::vector<BYTE> out;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"short", std::vector<BYTE>(block.begin(), block.begin() + 5)},
      {"another signature", [&] { auto b = block; std::memcpy(b.data(), "CA2O", 4); return b; }()},
      {"fewer entries than counted", std::vector<BYTE>(block.begin(), block.end() - 1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(SettingsDecodeIndex(SETTINGS_TABLE, c.bytes.data(), c.bytes.size(), &out)) << c.what;
  // The arguments are offset, size and data length: 2 lies before the first possible offset 4, 96
  // + 10 = 106 exceeds 100, and 4 + 96 = 100 just fits.
  EXPECT_FALSE(SettingsSlotIsSound(2, 10, 100)) << "inside the signature";
  EXPECT_FALSE(SettingsSlotIsSound(96, 10, 100)) << "past the end of the data";
  EXPECT_TRUE(SettingsSlotIsSound(4, 96, 100));
}

}  // namespace
