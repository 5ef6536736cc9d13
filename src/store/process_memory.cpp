/*
 * Tunes glibc's allocator and Qt's global pool; without glibc the allocator functions do nothing.
 */
#include "store/process_memory.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cw {

void tuneAllocator() noexcept {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory() noexcept {
#if defined(__GLIBC__)
    // 0 keeps no spare room atop the heap.
    malloc_trim(0);
#endif
}

void limitQtWorkerThreads() {
    QThreadPool::globalInstance()->setMaxThreadCount(2);
}

} // namespace cw
