// Memory chunks of one size for the stores that grow by chunks (a result set's spill
// store and row index, a table's rows and texts), kept for the next store when one is
// freed.
//
// Why: a result and its table are freed and taken anew each time a query runs again or a
// table is reopened. Freed, their chunks went back to the heap, whose top glibc gives back
// to the system, and the next result faulted every page of its memory in again (about a
// fifth of a fetch's time). Chunks given back here are kept, up to kKeptBytes in all, and
// the next store takes them warm; past the cap they go back to the heap as before.
//
// A chunk comes uninitialised, holding whatever its last user wrote: every store reads
// only what it wrote itself. Thread-safe (one lock, taken once a chunk).
#pragma once

#include <cstddef>
#include <memory>

namespace appkrn {

class ChunkPool {
 public:
  static constexpr size_t kChunk = 64u << 10;
  // What the pool keeps at most: the chunks of a result at the table's row cap and of
  // its table (about 10 MB for 32,753 rows of ten columns), so that running such a query
  // again reuses all of them.
  static constexpr size_t kKeptBytes = 16u << 20;
  static constexpr size_t kKeptChunks = kKeptBytes / kChunk;

  // A chunk of kChunk bytes (kept or new; operator new's alignment).
  static void* Take();
  static void Give(void* chunk);  // null: nothing
  static size_t Kept();           // chunks held for reuse now
};

struct ChunkGiver {
  void operator()(void* chunk) const { ChunkPool::Give(chunk); }
};
// A chunk owned by a store, given back to the pool when the store goes.
using PooledChunk = std::unique_ptr<char, ChunkGiver>;
inline PooledChunk TakeChunk() { return PooledChunk(static_cast<char*>(ChunkPool::Take())); }

}  // namespace appkrn
