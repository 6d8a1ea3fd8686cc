// The heap tuning the application and the inspect command start with: the stretch of heap the
// model's loading writes into may be backed by huge pages, and the large aligned blocks the runtime
// keeps its weights in lie apart from the heap and are given back when freed, all but the one freed
// last.
#include "platform/memory_tuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

namespace oravel {
namespace {

// The mapping of this process that holds an address, as /proc/self/smaps describes it.
struct Mapping {
    bool found = false;
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    std::string header;
    std::string flags; // VmFlags, each followed by a space
};

Mapping mappingAt(std::uintptr_t at) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Mapping current;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping's first line starts with its range; the lines about it name a field first.
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            current = Mapping{from <= at && at < to, from, to, line, {}};
            continue;
        }
        if (current.found && line.rfind("VmFlags:", 0) == 0) {
            current.flags = line.substr(8) + " ";
            return current;
        }
    }
    return {};
}

Mapping mappingOf(const void* address) {
    return mappingAt(reinterpret_cast<std::uintptr_t>(address));
}

#if defined(ORAVEL_SANITIZER_ALLOCATOR)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kMegabyte = std::size_t{1} << 20;
[[maybe_unused]] constexpr std::size_t kHugePage = 2 * kMegabyte; // not used where the tests of it skip

bool hugePagesOffered() {
    return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
}

TEST(KeepFreedHeapMemory, BacksTheHeapTheModelLoadsIntoWithHugePages) {
#if !defined(__GLIBC__) || !defined(__linux__)
    GTEST_SKIP() << "the C library offers no such setting here";
#else
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's own allocator serves malloc here";
    if (!hugePagesOffered())
        GTEST_SKIP() << "this system has no huge pages for ordinary memory";
    keepFreedHeapMemory();
    // Blocks of the sizes the runtime's copies of the weights have, allocated after the tuning;
    // their middles lie past the first huge-page boundary of the heap's free stretch.
    for (const std::size_t size : {5 * kMegabyte, 9 * kMegabyte, 30 * kMegabyte}) {
        void* const block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        const Mapping mapping = mappingOf(static_cast<const char*>(block) + size / 2);
        EXPECT_NE(mapping.flags.find(" hg "), std::string::npos) << size << " bytes: " << mapping.header;
        std::free(block);
    }
#endif
}

TEST(KeepFreedHeapMemory, GivesEveryThreadTheHeapBackedByHugePages) {
#if !defined(__GLIBC__) || !defined(__linux__)
    GTEST_SKIP() << "the C library offers no such setting here";
#else
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's own allocator serves malloc here";
    keepFreedHeapMemory();
    // A block of the sizes the model's loading on a worker asks for, on a thread that has not
    // allocated before; its middle lies past the first huge-page boundary of the heap's free stretch.
    std::uintptr_t middle = 0; // freed, but the heap keeps the stretch it lay in
    std::thread([&middle] {
        void* const block = std::malloc(5 * kMegabyte);
        middle = reinterpret_cast<std::uintptr_t>(block) + 5 * kMegabyte / 2;
        std::free(block);
    }).join();
    const Mapping mapping = mappingAt(middle);
    ASSERT_TRUE(mapping.found);
    EXPECT_NE(mapping.header.find("[heap]"), std::string::npos) << mapping.header;
    if (hugePagesOffered()) {
        EXPECT_NE(mapping.flags.find(" hg "), std::string::npos) << mapping.header;
    }
#endif
}

TEST(KeepFreedHeapMemory, GivesLargeAlignedBlocksMappingsOfTheirOwn) {
#if !defined(__GLIBC__) || !defined(__linux__) || defined(ORAVEL_SANITIZER_ALLOCATOR)
    GTEST_SKIP() << "the program's allocation functions are not replaced here";
#else
    keepFreedHeapMemory();
    const struct {
        std::size_t size;
        std::size_t alignment;
        bool ownMapping;
    } cases[] = {
        {9 * kMegabyte, 64, true},             // a reordered convolution weight
        {kMegabyte, 4096, true},               // the smallest given one
        {kMegabyte - 64, 64, false},           // smaller ones
        {9 * kMegabyte, 4 * kMegabyte, false}, // aligned beyond a huge page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes aligned to " << c.alignment);
        const std::align_val_t alignment{c.alignment};
        void* const block = ::operator new(c.size, alignment);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
        static_cast<char*>(block)[0] = 1;
        static_cast<char*>(block)[c.size - 1] = 2; // the whole block is usable
        const Mapping mapping = mappingOf(block);
        ASSERT_TRUE(mapping.found);
        // Blocks of the heap lie in its mappings, whatever their alignment (the heap's stretch backed
        // by huge pages is one apart, starting on a huge page's boundary); a block of its own lies
        // outside them, where it may adjoin another such block.
        const bool ownMapping = mapping.header.find("[heap]") == std::string::npos;
        EXPECT_EQ(ownMapping, c.ownMapping) << mapping.header;
        if (c.ownMapping) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u)
                << "starts on a huge page's boundary";
            if (hugePagesOffered()) {
                EXPECT_NE(mapping.flags.find(" hg "), std::string::npos) << mapping.header;
            }
        }
        ::operator delete(block, alignment);
    }
    // The array and no-throw forms pair up the same way.
    void* const array = ::operator new[](3 * kMegabyte, std::align_val_t{64}, std::nothrow);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mappingOf(array).header.find("[heap]"), std::string::npos);
    ::operator delete[](array, 3 * kMegabyte, std::align_val_t{64});
#endif
}

TEST(KeepFreedHeapMemory, KeepsTheLargeAlignedBlockFreedLastForTheNextOneItCanHold) {
#if !defined(__GLIBC__) || !defined(__linux__) || defined(ORAVEL_SANITIZER_ALLOCATOR)
    GTEST_SKIP() << "the program's allocation functions are not replaced here";
#else
    keepFreedHeapMemory();
    const std::align_val_t alignment{64};
    const auto givenBack = [](const void* block, std::size_t offset = 0) {
        return !mappingAt(reinterpret_cast<std::uintptr_t>(block) + offset).found;
    };
    // A weight's copy, freed once it is reordered: the next copy of its size gets the same pages.
    void* const copy = ::operator new(9 * kMegabyte, alignment);
    ::operator delete(copy, alignment);
    EXPECT_FALSE(givenBack(copy));
    void* const next = ::operator new(9 * kMegabyte, alignment);
    EXPECT_EQ(next, copy);
    // Only the block freed last is kept.
    void* const other = ::operator new(3 * kMegabyte, alignment);
    EXPECT_NE(other, next);
    ::operator delete(next, alignment);
    ::operator delete(other, alignment);
    EXPECT_TRUE(givenBack(next));
    EXPECT_FALSE(givenBack(other));
    // A smaller request takes it, and what it does not need goes back.
    void* const smaller = ::operator new(kMegabyte, alignment);
    EXPECT_EQ(smaller, other);
    EXPECT_TRUE(givenBack(other, kHugePage));
    ::operator delete(smaller, alignment);
    // A large block goes back at once and leaves the kept one kept.
    void* const large = ::operator new(40 * kMegabyte, alignment);
    EXPECT_NE(large, smaller);
    ::operator delete(large, alignment);
    EXPECT_TRUE(givenBack(large));
    void* const last = ::operator new(2 * kMegabyte, alignment);
    EXPECT_EQ(last, smaller);
    ::operator delete(last, alignment);
#endif
}

} // namespace
} // namespace oravel
