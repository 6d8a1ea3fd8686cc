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
    // mapping of their own, which goes back to the system when freed. Loading the model allocates
    // and frees its weights in blocks of up to 10 MB several times over; each fresh mapping was
    // faulted in page by page again, and that made up a third of a new process's loading time.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

} // namespace oravel
