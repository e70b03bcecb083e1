// The table document's shared key and statement-text routines: key columns marked by the
// names of a key list on a described table of DEMO, default literals merged by type, and
// the colon parts of a server's conversion texts.
#include "common/table_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "platform/appkrn/appkrn_db.h"

namespace {

// Lays the names out in fixed slots of TDOC_KEYNAMESIZE bytes, filled up with zeros, so name n
// starts at n times that size. A name must not be longer than its slot, or the padding length
// would wrap around. The caller frees the list with QryArrayFree.
HGLOBAL KeyList(std::vector<std::string> names) {
  std::string flat;
  for (const std::string& n : names) flat += n + std::string(TDOC_KEYNAMESIZE - n.size(), '\0');
  return TdocKeyListFromNames(flat.data(), static_cast<int>(names.size()));
}

struct KeyColumns : ::testing::Test {
  void SetUp() override {
    // ORVEK_TEST_TMP and ORVEK_BUILD_DIR must be set, because a std::string cannot be built from
    // the null that getenv returns otherwise. The settings are made before connecting so that they
    // are in place for the first database call.
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
    ASSERT_TRUE(DBCNCONNECT(nullptr, &cursor, "DEMO", "", ""));
    columns = DBTLSELECTDESCRIBE(nullptr, cursor, "SELECT EMPNO, LASTNAME, PHONE FROM EMPLOYEES", 0);
    ASSERT_TRUE(columns);
  }
  // Runs even when an assertion in SetUp failed, so either handle may still be unset.
  void TearDown() override {
    if (columns) DBTLDUMPCOLUMNARRAY(columns);
    if (cursor) DBSDISCONNECT(cursor);
  }
  // Masks out whatever other flags the describe call set, leaving the bits the tests compare.
  WORD Flags(int i) const { return TBLCOLARRAYDREF(columns, i)->flags & (TCF_KEY1 | TCF_KEY2 | TCF_UPDATABLE); }
  DBCURSOR cursor = 0;
  HTBLCOLARRAY columns = nullptr;
};

TEST_F(KeyColumns, MarksTheNamedColumnsAfresh) {
  TBLCOLARRAYDREF(columns, 0)->flags |= TCF_KEY1 | TCF_KEY2 | TCF_UPDATABLE;  // an earlier key
  HGLOBAL keys = KeyList({"PHONE", "NOSUCH", "LASTNAME"});
  ASSERT_TRUE(keys);
  // NOSUCH matches no column and is passed over, so three names yield 2. The order of the list
  // need not be that of the columns.
  EXPECT_EQ(TdocMarkKeyColumns(nullptr, columns, keys, 3), 2);
  EXPECT_EQ(Flags(0), TCF_UPDATABLE);  // only the key bits go
  EXPECT_EQ(Flags(1), TCF_KEY1 | TCF_KEY2);
  EXPECT_EQ(Flags(2), TCF_KEY1 | TCF_KEY2);
  QryArrayFree(keys);
}

TEST_F(KeyColumns, NoUsableKeyLeavesTheColumnsAlone) {
  TBLCOLARRAYDREF(columns, 0)->flags |= TCF_KEY1 | TCF_KEY2;
  HGLOBAL keys = KeyList({"LASTNAME"});
  EXPECT_EQ(TdocMarkKeyColumns(nullptr, columns, keys, 2), 0);  // key kind 2
  EXPECT_EQ(TdocMarkKeyColumns(nullptr, columns, nullptr, 1), 0);
  EXPECT_EQ(TdocMarkKeyColumns(nullptr, nullptr, keys, 1), 0);
  // After all three refusals the earlier key is still marked, and LASTNAME is not, although the
  // list names it.
  EXPECT_EQ(Flags(0), TCF_KEY1 | TCF_KEY2);
  EXPECT_EQ(Flags(1), 0);
  QryArrayFree(keys);
}

TEST(TdocMergeDefaultLiteral, MergesTheLiteralOfTheType) {
  struct Case {
    int server, type;
    const char* merged;
  } cases[] = {
      {1, 1, "SET A = 0"}, {1, 7, "SET A = 0"},          {1, 8, "SET A = 1900-01-01"}, {1, 9, "SET A = 00:00:00"},
      {2, 10, "SET A = 1900-01-01 00:00:00"}, {2, 5, "SET A = 1"}, {1, 6, "SET A = 1"},
  };
  for (const Case& c : cases) {
    char text[40] = "SET A = %%";
    EXPECT_TRUE(TdocMergeDefaultLiteral(nullptr, c.server, c.type, text, sizeof text)) << c.type;
    EXPECT_STREQ(text, c.merged) << c.server << " " << c.type;
  }
  char none[20] = "SET A = 1";
  EXPECT_FALSE(TdocMergeDefaultLiteral(nullptr, 1, 1, none, sizeof none));
  // The text and its zero fill all 11 bytes, so only a literal of at most two characters could
  // take the place of %%.
  char small[11] = "SET A = %%";
  EXPECT_FALSE(TdocMergeDefaultLiteral(nullptr, 1, 10, small, sizeof small));  // no room: left as it was
  EXPECT_STREQ(small, "SET A = %%");
}

TEST(TdocColonPart, CutsThePartAskedForInPlace) {
  struct Case {
    const char* text;
    int n;
    const char* part;
  } cases[] = {
      {"CAST(:CONVERT(:", 0, "CAST("}, {"CAST(:CONVERT(:", 1, "CONVERT("}, {"a:b:c", 2, "c"},
      {"a:b", 5, "b"},  // fewer parts: the last one
      {"a:b", -1, "a:b"}, {"plain", 0, "plain"}, {"", 0, ""},
  };
  for (const Case& c : cases) {
    // The cut is made in the text itself, so each case gets a writable copy of its own. Parts
    // count from 0; a negative number leaves the text whole.
    std::string text = c.text;
    EXPECT_STREQ(TdocColonPart(text.data(), c.n), c.part) << c.text << " " << c.n;
  }
  EXPECT_EQ(TdocColonPart(nullptr, 0), nullptr);
}

}  // namespace
