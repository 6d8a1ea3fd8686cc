// The heap tuning the application and the inspect command start with: large blocks, on any thread,
// come from the one heap, and freeing them leaves their memory in the process for the next one; and
// allocations that cannot be had still fail as the C++ library's own do.
#include "platform/memory_tuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <thread>

namespace oravel {
namespace {

// Where the sanitizers serve malloc with an allocator of their own, the C library's settings do not
// reach it. GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
constexpr bool kSanitizerAllocator = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitizerAllocator = false;
#endif

// The first line of the mapping of this process that holds an address (/proc/self/maps), or nothing.
std::string mappingAt(std::uintptr_t at) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && from <= at && at < to)
            return line;
    }
    return {};
}

TEST(KeepFreedHeapMemory, KeepsLargeBlocksOfEveryThreadInTheOneHeap) {
#if !defined(__GLIBC__) || !defined(__linux__)
    GTEST_SKIP() << "the C library offers no such setting here";
#else
    if (kSanitizerAllocator)
        GTEST_SKIP() << "the sanitizer's own allocator serves malloc here";
    keepFreedHeapMemory();
    // The sizes of the model runtime's weights and of a long history's texts; the last one on a
    // thread that has not allocated before, as the model's loading runs on a worker.
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    for (const std::size_t size : {kMegabyte, 10 * kMegabyte, 30 * kMegabyte}) {
        for (const bool worker : {false, true}) {
            SCOPED_TRACE(::testing::Message() << size << " bytes" << (worker ? " on a new thread" : ""));
            std::uintptr_t middle = 0;
            const auto allocate = [&middle, size] {
                void* const block = std::malloc(size);
                ASSERT_NE(block, nullptr);
                static_cast<char*>(block)[size / 2] = 1;
                middle = reinterpret_cast<std::uintptr_t>(block) + size / 2;
                std::free(block);
            };
            if (worker)
                std::thread(allocate).join();
            else
                allocate();
            // Freed, and still the heap's: no mapping of its own given back to the system.
            const std::string mapping = mappingAt(middle);
            EXPECT_NE(mapping.find("[heap]"), std::string::npos) << mapping;
        }
    }
#endif
}

// Sizes near the largest: once, a replaced aligned operator new rounded every size within 2 MB of it
// up past zero and handed back an address with no memory behind it. (The C++ library's own still
// wraps within the alignment itself of the largest size: GCC 12's libstdc++ rounds the size up before
// it asks the C library. Those sizes are left out here.)
TEST(KeepFreedHeapMemory, AllocationsThatCannotBeHadStillFail) {
    if (kSanitizerAllocator)
        GTEST_SKIP() << "the sanitizer reports such a size instead of failing the allocation";
    keepFreedHeapMemory();
    constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
    const struct {
        std::size_t size;
        std::size_t alignment;
    } cases[] = {
        {kMost - 100, 64},
        {kMost - (std::size_t{2} << 20), 64},
        {kMost - 4096, 4096},
        {kMost / 2 + 1, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes aligned to " << c.alignment);
        const std::align_val_t align{c.alignment};
        EXPECT_THROW(::operator delete(::operator new(c.size, align), align), std::bad_alloc);
        EXPECT_THROW(::operator delete[](::operator new[](c.size, align), align), std::bad_alloc);
        void* volatile single = ::operator new(c.size, align, std::nothrow);
        void* volatile array = ::operator new[](c.size, align, std::nothrow);
        EXPECT_EQ(single, nullptr);
        EXPECT_EQ(array, nullptr);
    }
}

} // namespace
} // namespace oravel
