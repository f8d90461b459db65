/*
 * Rounds a buffer's start up and its end down to 2 MB boundaries and requests huge pages for that
 * range on Linux; elsewhere it does nothing.
 */
#include "archive/MemoryHint.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseLargeBuffer(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  // From 4 MB on, at least one whole aligned 2 MB page fits at whatever address p has.
  if (!p || n < 2 * kLarge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}
