// The replaced global operator new and delete of heap_count.h. In a file of its own, so
// the compiler never sees the allocation (malloc) and its release through operator delete
// in one body.
#include "bench/heap_count.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
std::size_t g_heap = 0, g_heap_peak = 0;
}

void* operator new(std::size_t n) {
  void* p = std::malloc(n);
  if (!p) throw std::bad_alloc();
  g_heap += malloc_usable_size(p);
  g_heap_peak = std::max(g_heap_peak, g_heap);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) g_heap -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace bench {
std::size_t heap_in_use() { return g_heap; }
std::size_t heap_peak() { return g_heap_peak; }
void start_peak() { g_heap_peak = g_heap; }
}  // namespace bench
