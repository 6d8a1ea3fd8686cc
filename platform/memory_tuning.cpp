#include "platform/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__) && defined(__linux__) && !defined(ORAVEL_SANITIZER_ALLOCATOR)
// The sanitizers bring allocation functions of their own: the C library's heap is not theirs, and a
// block to back it with huge pages would only be a large allocation for them to poison, hold in
// quarantine and unpoison at every start.
#define ORAVEL_OWN_ALIGNED_BLOCKS 1
#define ORAVEL_HUGE_PAGE_HEAP 1
#endif

#if defined(__GLIBC__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#endif

namespace oravel {

namespace {

#if defined(ORAVEL_HUGE_PAGE_HEAP)
// Loading the model writes some 120 MB of fresh memory (the runtime's copies of the weights, their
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

#if defined(ORAVEL_OWN_ALIGNED_BLOCKS)
// The weights the runtime keeps for a session, in their reordered forms, are blocks of 1 to 10 MB it
// asks for with an alignment while it builds the session, between its own short-lived copies of the
// weights. Laid into the heap among those, they left the heap's freed stretches in holes it could not
// use again, and the process's peak memory was some 35 MB above anything it held at once. Aligned
// blocks of at least this size are therefore each given a mapping of their own, whole huge pages
// (their last one filled only in part: less than the holes cost), handed back when freed. Smaller
// ones, and all of them until the tuning is switched on, come from the heap as the C++ library's own
// would.
//
// For each large weight the runtime first copies it into such a block, reorders it into another and
// frees the first; the next weight's copy is usually of the same size. The block freed last is
// therefore kept, its memory already faulted in, and given to the next request it can hold (the
// rest of it handed back); the fresh memory a load touches, dear on a virtual machine, shrinks by
// about a quarter. Only one block, and only one of moderate size, is kept this way.
constexpr std::size_t kOwnMappingFrom = std::size_t{1} << 20;
constexpr std::size_t kKeptBlockAtMost = std::size_t{16} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20; // huge pages on x86-64 and most others

std::atomic<bool> ownMappingsOn{false};
std::atomic<std::size_t> ownMappingCount{0};

std::mutex& ownMappingsMutex() {
    static auto* mutex = new std::mutex; // never destroyed: blocks may be freed at the process's end
    return *mutex;
}

std::map<void*, std::size_t>& ownMappings() {
    static auto* mappings = new std::map<void*, std::size_t>;
    return *mappings;
}

// The block freed last and kept for reuse, guarded by ownMappingsMutex().
struct KeptBlock {
    void* block = nullptr;
    std::size_t length = 0;
};
KeptBlock kept;

void* ownMapping(std::size_t size) {
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    {
        const std::lock_guard lock(ownMappingsMutex());
        if (kept.block && kept.length >= length) {
            void* const block = kept.block;
            if (kept.length > length)
                ::munmap(static_cast<char*>(block) + length, kept.length - length);
            kept = {};
            ownMappings().emplace(block, length);
            ownMappingCount.fetch_add(1);
            return block;
        }
    }
    // Room to start the block on a huge page's boundary; what lies outside it is given back at once.
    const std::size_t room = length + kHugePage;
    void* const reserved = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (start > at)
        ::munmap(reserved, start - at);
    if (at + room > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), at + room - (start + length));
    void* const block = reinterpret_cast<void*>(start);
    ::madvise(block, length, MADV_HUGEPAGE);
    const std::lock_guard lock(ownMappingsMutex());
    ownMappings().emplace(block, length);
    ownMappingCount.fetch_add(1);
    return block;
}

void* alignedBlock(std::size_t size, std::align_val_t alignment, bool throwing) {
    const auto align = static_cast<std::size_t>(alignment);
    if (size >= kOwnMappingFrom && align <= kHugePage && ownMappingsOn.load(std::memory_order_relaxed))
        if (void* block = ownMapping(size))
            return block;
    void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!block && throwing)
        throw std::bad_alloc();
    return block;
}

void freeAlignedBlock(void* block) noexcept {
    if (!block)
        return;
    if (ownMappingCount.load() > 0) {
        const std::lock_guard lock(ownMappingsMutex());
        auto& mappings = ownMappings();
        const auto found = mappings.find(block);
        if (found != mappings.end()) {
            const std::size_t length = found->second;
            mappings.erase(found);
            ownMappingCount.fetch_sub(1);
            if (length <= kKeptBlockAtMost) {
                if (kept.block)
                    ::munmap(kept.block, kept.length);
                kept = {block, length};
            } else {
                ::munmap(block, length);
            }
            return;
        }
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
    // Every thread allocates from the one heap. Each other thread would otherwise get a heap of its
    // own, faulted in 4 KB at a time, outside the stretch backed by huge pages: the runtime's workers
    // their buffers, the digest its reader, the application's model loading (a worker's) all of its
    // memory. In a new process that cost the model command 300 faults and a twentieth of its time. The
    // program's threads allocate little at once; the small blocks stay in each thread's own cache.
    mallopt(M_ARENA_MAX, 1);
#if defined(ORAVEL_HUGE_PAGE_HEAP)
    backHeapWithHugePages();
#endif
#if defined(ORAVEL_OWN_ALIGNED_BLOCKS)
    ownMappingsOn = true;
#endif
#endif
}

} // namespace oravel

#if defined(ORAVEL_OWN_ALIGNED_BLOCKS)
// The aligned forms of the global allocation functions, replaced for the whole program (the runtime
// library's calls reach these too); the others stay the C++ library's.
void* operator new(std::size_t size, std::align_val_t alignment) {
    return oravel::alignedBlock(size, alignment, true);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return oravel::alignedBlock(size, alignment, true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return oravel::alignedBlock(size, alignment, false);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return oravel::alignedBlock(size, alignment, false);
}
void operator delete(void* block, std::align_val_t) noexcept {
    oravel::freeAlignedBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    oravel::freeAlignedBlock(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    oravel::freeAlignedBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    oravel::freeAlignedBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    oravel::freeAlignedBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    oravel::freeAlignedBlock(block);
}
#endif
