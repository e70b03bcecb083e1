// The result set's stores give back every row as appended, across chunk ends, rows larger
// than a chunk, and the switch to the file at the memory cap; stores on chunks another
// store gave back read only their own rows; the chunk pool keeps at most its cap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/db/chunk_pool.h"
#include "platform/appkrn/db/cursor.h"

using namespace appkrn::db;

namespace {

constexpr size_t kChunk = SpillStore::kChunk;

std::string Bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((seed * 131 + i * 7) & 0xFF);
  return s;
}

TEST(SpillStore, RowsComeBackAcrossChunksLargeRowsAndTheFile) {
  // Lengths that fill the first chunk exactly, leave a tail too short for the next row,
  // exceed a chunk, then run on past the memory cap into the file's write buffer and file.
  std::vector<size_t> lengths = {kChunk / 2, kChunk / 2, kChunk - 10, 11, 0, 3 * kChunk + 5, 100, kChunk - 200};
  for (int i = 0; i < 6000; ++i) lengths.push_back(700 + i % 500);
  lengths.push_back(5 * kChunk);  // larger than a chunk once the file is in use
  for (int i = 0; i < 100; ++i) lengths.push_back(300);

  SpillStore store;
  std::vector<uint64_t> at;
  std::vector<std::string> rows;
  bool spilled_seen = false;
  uint64_t last_end = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    rows.push_back(Bytes(lengths[i], static_cast<int>(i)));
    at.push_back(store.Append(rows.back()));
    ASSERT_GE(at.back(), last_end) << i;
    last_end = at.back() + lengths[i];
    if (!store.Spilling()) {
      // A row in memory never straddles a chunk end unless it has a block of its own.
      if (lengths[i] <= kChunk && lengths[i] > 0) {
        EXPECT_EQ(at.back() / kChunk, (last_end - 1) / kChunk) << i;
      }
    } else {
      spilled_seen = true;
    }
  }
  ASSERT_TRUE(spilled_seen);
  EXPECT_EQ(at[1], kChunk / 2);
  EXPECT_EQ(at[2], kChunk);       // after a chunk filled exactly
  EXPECT_EQ(at[3], 2 * kChunk);   // the tail of 10 was too short
  EXPECT_EQ(at[5], 3 * kChunk);   // a large row starts a block of its own
  EXPECT_EQ(at[6], 6 * kChunk + 5);  // and the next row uses that block's tail
  EXPECT_LE(store.MemoryBytes(), 4u << 20);

  std::string scratch, copy;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string_view v;
    ASSERT_TRUE(store.View(at[i], lengths[i], scratch, v)) << i;
    EXPECT_EQ(v, rows[i]) << i;
    ASSERT_TRUE(store.Read(at[i], lengths[i], copy)) << i;
    EXPECT_EQ(copy, rows[i]) << i;
  }
}

TEST(RowIndex, EntriesComeBackFromMemoryAndFile) {
  static_assert(appkrn::ChunkPool::kChunk / sizeof(RowRef) == 2259, "the chunk ends the cases below test");
  RowIndex index;
  const size_t n = 65536 + 20000;
  for (size_t i = 0; i < n; ++i) index.Push({i * 10, static_cast<uint32_t>(i), i, i + 1, 0});
  for (size_t i : {size_t{5}, size_t{2258}, size_t{2259}, size_t{65535}, size_t{65536}, size_t{70000}, n - 1})
    index.Set(i, {i, 1, 2, 3, 4});
  ASSERT_EQ(index.size(), n);
  for (size_t i = 0; i < n; ++i) {
    RowRef r = index.Get(i);
    bool set = i == 5 || i == 2258 || i == 2259 || i == 65535 || i == 65536 || i == 70000 || i == n - 1;
    ASSERT_EQ(r.offset, set ? i : i * 10) << i;
    ASSERT_EQ(r.status, set ? 4 : 0) << i;
  }
}

TEST(SpillStore, StoresOnReusedChunksHoldOnlyTheirOwnRows) {
  // A first result of long rows and many index entries, freed: its chunks are kept.
  {
    SpillStore store;
    RowIndex index;
    for (int i = 0; i < 200; ++i) {
      uint64_t at = store.Append(Bytes(1000, 7));
      index.Push({at, 1000, 9, 9, 2});
    }
  }
  ASSERT_GT(appkrn::ChunkPool::Kept(), 0u);
  // The next one, on those chunks, sees only what it appended: shorter rows, other bytes,
  // fresh index entries, and nothing past its own end.
  SpillStore store;
  RowIndex index;
  std::vector<uint64_t> at;
  for (int i = 0; i < 50; ++i) {
    at.push_back(store.Append(Bytes(10 + i, i)));
    index.Push({at.back(), static_cast<uint32_t>(10 + i), 0, 0, 0});
  }
  ASSERT_EQ(index.size(), 50u);
  EXPECT_EQ(store.MemoryBytes(), at.back() + 59);
  std::string copy;
  for (int i = 0; i < 50; ++i) {
    RowRef r = index.Get(static_cast<size_t>(i));
    EXPECT_EQ(r.offset, at[i]);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(store.Read(r.offset, r.length, copy));
    EXPECT_EQ(copy, Bytes(10 + i, i)) << i;
  }
}

TEST(ChunkPool, KeepsGivenChunksUpToItsCapAndHandsThemOutAgain) {
  using appkrn::ChunkPool;
  // Empty it first: other tests in this process may have left chunks.
  std::vector<void*> taken;
  while (ChunkPool::Kept()) taken.push_back(ChunkPool::Take());
  for (size_t i = taken.size(); i < ChunkPool::kKeptChunks + 5; ++i) taken.push_back(ChunkPool::Take());
  for (void* c : taken) std::memset(c, 0xAB, ChunkPool::kChunk);  // each a whole chunk
  for (void* c : taken) ChunkPool::Give(c);
  EXPECT_EQ(ChunkPool::Kept(), ChunkPool::kKeptChunks);  // the five over the cap were freed
  ChunkPool::Give(nullptr);
  EXPECT_EQ(ChunkPool::Kept(), ChunkPool::kKeptChunks);
  // The chunk taken next is the one given last and kept (the newest, warm in the cache).
  void* again = ChunkPool::Take();
  EXPECT_EQ(again, taken[ChunkPool::kKeptChunks - 1]);
  EXPECT_EQ(ChunkPool::Kept(), ChunkPool::kKeptChunks - 1);
  ChunkPool::Give(again);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a chunk given back is as unreadable as a freed block.
TEST(ChunkPoolDeathTest, AChunkGivenBackCannotBeRead) {
  void* chunk = appkrn::ChunkPool::Take();
  appkrn::ChunkPool::Give(chunk);
  EXPECT_DEATH((void)static_cast<volatile char*>(chunk)[100], "use-after-");
}
#endif

}  // namespace
