#include "platform/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#endif

namespace oravel {

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// Loading the model writes some 120 MB of fresh heap memory (the runtime's copies of the weights, their
// reordered forms, its buffers). Each first touch of a page costs a fault, and on a virtual machine a
// dear one: in 4 KB pages the faults took two thirds of the load (30 000 of them), in the system's
// huge pages a fifth as long. The heap is therefore grown once by a block of this size, which stays
// untouched (it costs no memory until used) and, being freed, in the heap below the trim threshold,
// and the kernel is asked to back that stretch with huge pages where it can.
constexpr std::size_t kHugePageHeap = std::size_t{160} << 20;

std::size_t hugePageSize() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::size_t size = 0;
    if (!(in >> size) || size == 0 || (size & (size - 1)) != 0)
        return 0;
    return size;
}

void backHeapWithHugePages() {
    const std::size_t huge = hugePageSize();
    if (huge == 0)
        return; // no huge pages for ordinary memory here
    // From the heap itself rather than a mapping of its own, which would go back to the system when
    // freed.
    mallopt(M_MMAP_MAX, 0);
    void* const block = std::malloc(kHugePageHeap);
    mallopt(M_MMAP_MAX, 65536); // the C library's default
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only where the block lies in the main heap's stretch (called from another thread it lies in
    // a heap of that thread's, which this does not reach).
    if (block && begin < top) {
        const std::uintptr_t from = (begin + huge - 1) & ~(huge - 1);
        const std::uintptr_t to = top & ~(huge - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(block);
}
#endif

} // namespace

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
#if defined(__linux__)
    backHeapWithHugePages();
#endif
#endif
}

} // namespace oravel
