#include "platform/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace oravel {

void keepFreedHeapMemory() {
#if defined(__GLIBC__)
    // Trim only when more than 256 MB lies free at the top of the heap, and grow it in 64 MB steps.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    // Blocks up to 32 MB (the most the C library allows) come from the heap as well instead of a
    // mapping of their own, which goes back to the system when freed: each fresh mapping is faulted in
    // page by page again.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Every thread allocates from the one heap, whose freed memory the next allocation finds faulted
    // in already; each other thread would otherwise get a heap of its own, faulted in afresh: the
    // runtime's workers for their buffers, the application's model loading (a worker's) for all of
    // its memory. The program's threads allocate little at once; the small blocks stay in each
    // thread's own cache.
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace oravel
