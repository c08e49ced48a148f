/*
 * Replaces the process's C allocation functions with wrappers that call glibc's own entry points
 * and keep a count of the usable bytes held, plus the highest count reached. Each allocation goes
 * through Took, which adds the block's malloc_usable_size and raises peak when the new total is
 * higher. Each release goes through Gave, which subtracts it. Reset takes the bytes held now as
 * base and restarts peak from there, and Peak reports peak less base. The three counters are
 * process-wide atomics, so allocations from any thread count.
 */
#include "heap/PeakHeap.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

// glibc's own entry points, under the names it exports for allocators that wrap it.
extern "C" {
// Declared here so the wrappers below can reach glibc's allocator directly; calling malloc or free
// from inside them would come back into the wrappers.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// held is the usable bytes held now, peak the highest value held has reached since Reset, and base
// the value of held at Reset.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};
std::atomic<std::int64_t> base{0};

void Took(void* block) {
  if (!block) return;
  // fetch_add returns the total before the addition, so the size is added again: with 1000 bytes
  // held and a 48-byte block, now is 1048.
  const std::int64_t now = held.fetch_add(std::int64_t(malloc_usable_size(block))) +
                           std::int64_t(malloc_usable_size(block));
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads seen with the current peak, so the loop ends as soon
  // as peak is at least now.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void Gave(void* block) {
  if (block) held.fetch_sub(std::int64_t(malloc_usable_size(block)));
}

}  // namespace

namespace peakheap {

void Reset() {
  base = held.load();
  peak = base.load();
}

std::int64_t Peak() { return peak - base; }

}  // namespace peakheap

extern "C" {

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  Took(block);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  Took(block);
  return block;
}

void* realloc(void* old, std::size_t size) {
  // Read before the call, because the old block may be freed or moved by it.
  const std::int64_t before = old ? std::int64_t(malloc_usable_size(old)) : 0;
  void* block = __libc_realloc(old, size);
  // On success the old block's size leaves the count and the new block's size enters it; a null
  // result with a nonzero size changes nothing, since the old block is still held.
  if (block) {
    held.fetch_sub(before);
    Took(block);
  } else if (size == 0) {
    held.fetch_sub(before);  // freed
  }
  return block;
}

void free(void* block) {
  // Counted before __libc_free, because malloc_usable_size cannot be read from a block after it is
  // freed.
  Gave(block);
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  Took(block);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  // The alignment must be a power of two and a multiple of sizeof(void*): with 8-byte pointers, 16
  // passes, 12 fails the first test and 24 fails the second.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  // A zero size that gives a null block still returns 0, with null stored in out.
  if (!block && size != 0) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(std::size_t size) { return memalign(4096, size); }

// The size is rounded up to a multiple of 4096: 5000 becomes 8192 and 4096 stays 4096.
void* pvalloc(std::size_t size) { return memalign(4096, (size + 4095) & ~std::size_t{4095}); }

}  // extern "C"
