// The kept chunks (see chunk_pool.h): a stack, newest first, so that the chunk taken is
// the one most likely still in the cache.
#include "platform/appkrn/db/chunk_pool.h"

#include <mutex>
#include <new>

#include "platform/win/invariant.h"

// Under AddressSanitizer a kept chunk is poisoned until it is taken again, so that a
// store still reading a chunk it gave back is caught as a freed block's reader would be.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEK_POOL_ASAN 1
#endif
#endif
#if defined(ORVEK_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define ORVEK_POOL_HIDE(p) ASAN_POISON_MEMORY_REGION((p), ChunkPool::kChunk)
#define ORVEK_POOL_SHOW(p) ASAN_UNPOISON_MEMORY_REGION((p), ChunkPool::kChunk)
#else
#define ORVEK_POOL_HIDE(p) ((void)(p))
#define ORVEK_POOL_SHOW(p) ((void)(p))
#endif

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
    if (p.count) {
      void* chunk = p.chunks[--p.count];
      ORVEK_POOL_SHOW(chunk);
      return chunk;
    }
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
      ORVEK_POOL_HIDE(chunk);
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
