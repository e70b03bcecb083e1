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

// Rows that own nothing are cleared without visiting them: every chunk goes back to the
// pool, and the next rows, on those chunks, start fresh.
TEST(RowSequence, RowsOwningNothingGoWithTheirChunks) {
  std::vector<void*> room;  // the pool must have room for this sequence's chunks
  while (appkrn::ChunkPool::Kept() + 3 > appkrn::ChunkPool::kKeptChunks) room.push_back(appkrn::ChunkPool::Take());
  {
    RowSequence rows;
    for (size_t i = 0; i < 2 * kChunk + 1; ++i) rows.emplace_back().flags = static_cast<WORD>(i + 1);
    size_t kept = appkrn::ChunkPool::Kept();
    rows.ClearOwningNothing();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(appkrn::ChunkPool::Kept(), kept + 3);
    EXPECT_EQ(rows.emplace_back().flags, 0);
    EXPECT_EQ(appkrn::ChunkPool::Kept(), kept + 2);
  }
  for (void* chunk : room) appkrn::ChunkPool::Give(chunk);
}

// A flag search visits only the chunks whose marks hold a flag it seeks (every chunk when
// it seeks ROW_FILLED); a marked row that erase moves into the chunk before is found there.
TEST(RowSequence, FlagSearchesSkipUnmarkedChunksAndMarksFollowErase) {
  RowSequence rows;
  for (size_t i = 0; i < 3 * kChunk; ++i) rows.emplace_back().flags = ROW_FILLED;
  rows[kChunk].flags |= ROW_UPDATED;
  rows.Mark(kChunk, ROW_UPDATED | ROW_FILLED);
  // The rows visited, and those of them with the mask's flags.
  auto found = [&](WORD mask) {
    std::pair<size_t, std::vector<size_t>> out;
    rows.ForEachMayHold(mask, [&](size_t i, const Row& r) {
      ++out.first;
      if (r.flags & mask) out.second.push_back(i);
      return true;
    });
    return out;
  };
  const struct {
    WORD mask;
    size_t visited;
    size_t flagged;
  } cases[] = {
      {ROW_UPDATED, kChunk, 1},
      {ROW_DELETED, 0, 0},
      {ROW_FILLED, 3 * kChunk, 3 * kChunk},  // filled rows are not marked: every chunk
  };
  for (const auto& c : cases) {
    auto [visited, flagged] = found(c.mask);
    EXPECT_EQ(visited, c.visited) << c.mask;
    EXPECT_EQ(flagged.size(), c.flagged) << c.mask;
  }
  EXPECT_EQ(found(ROW_UPDATED).second, std::vector<size_t>{kChunk});
  rows.erase(0);  // the marked row is now the last of chunk 0
  EXPECT_EQ(found(ROW_UPDATED).second, std::vector<size_t>{kChunk - 1});
}

}  // namespace
