// The heap tuning the application and the inspect command start with: the stretch of heap the
// model's loading writes into is one the kernel may back with huge pages.
#include "platform/memory_tuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace oravel {
namespace {

// The VmFlags of the mapping of this process that holds `address`; empty when none does.
std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return {};
}

TEST(KeepFreedHeapMemory, BacksTheHeapTheModelLoadsIntoWithHugePages) {
#if !defined(__GLIBC__) || !defined(__linux__)
    GTEST_SKIP() << "the C library offers no such setting here";
#else
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size"))
        GTEST_SKIP() << "this system has no huge pages for ordinary memory";
    keepFreedHeapMemory();
    // Blocks of the sizes the runtime's larger copies of the weights have, allocated after the
    // tuning; their middles lie past the first huge-page boundary of the heap's free stretch.
    for (const std::size_t size : {std::size_t{5} << 20, std::size_t{9} << 20, std::size_t{30} << 20}) {
        void* const block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        const void* const middle = static_cast<const char*>(block) + size / 2;
        EXPECT_NE(mappingFlags(middle).find(" hg "), std::string::npos)
            << size << " bytes: " << mappingFlags(middle);
        std::free(block);
    }
#endif
}

} // namespace
} // namespace oravel
