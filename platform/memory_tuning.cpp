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
#endif
}

} // namespace oravel
