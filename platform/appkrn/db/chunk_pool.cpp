// The kept chunks (see chunk_pool.h): a stack, newest first, so that the chunk taken is
// the one most likely still in the cache.
#include "platform/appkrn/db/chunk_pool.h"

#include <mutex>
#include <new>

#include "platform/win/invariant.h"

namespace appkrn {

namespace {

struct Shelf {
  std::mutex lock;
  void* chunks[ChunkPool::kKeptChunks];
  size_t count = 0;
};

// Never destroyed: stores freed while the process ends still give their chunks back.
Shelf& Pool() {
  static Shelf* pool = new Shelf;
  return *pool;
}

}  // namespace

void* ChunkPool::Take() {
  Shelf& p = Pool();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.count) return p.chunks[--p.count];
  }
  return ::operator new(kChunk);
}

void ChunkPool::Give(void* chunk) {
  if (!chunk) return;
  Shelf& p = Pool();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    ORVEK_INVARIANT(p.count <= kKeptChunks, "the pool keeps at most its cap");
    if (p.count < kKeptChunks) {
      p.chunks[p.count++] = chunk;
      return;
    }
  }
  ::operator delete(chunk);
}

size_t ChunkPool::Kept() {
  Shelf& p = Pool();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.count;
}

}  // namespace appkrn
