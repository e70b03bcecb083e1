// The table's rows by number keep their records in place while they grow, and erase and
// shrink across chunk ends as a vector would.
#include <gtest/gtest.h>

#include "platform/appkrn/table/table_rows.h"

using namespace appkrn::table;

namespace {

constexpr size_t kChunk = RowSequence::kChunk;

TEST(RowSequence, GrowsInPlaceAndErasesAcrossChunkEnds) {
  RowSequence rows;
  Row& first = rows.emplace_back();
  first.flags = 7;
  for (size_t i = 1; i < 2 * kChunk + 1; ++i) rows.emplace_back().flags = static_cast<WORD>(i);
  EXPECT_EQ(&first, &rows[0]);  // growing moved nothing
  first.flags = 0;

  rows.erase(kChunk - 1);  // the row after it crosses back over the chunk end
  ASSERT_EQ(rows.size(), 2 * kChunk);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].flags, i < kChunk - 1 ? i : i + 1) << i;

  rows.resize(kChunk);  // exactly one full chunk
  ASSERT_EQ(rows.size(), kChunk);
  EXPECT_EQ(rows[kChunk - 1].flags, kChunk);
  rows.resize(kChunk + 2);  // new rows are fresh
  EXPECT_EQ(rows[kChunk].flags, 0);
  EXPECT_EQ(rows[kChunk + 1].flags, 0);

  size_t n = 0;
  for (const Row& r : rows) n += r.flags != 0;
  EXPECT_EQ(n, kChunk - 1);
  rows.clear();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.begin(), rows.end());
}

}  // namespace
