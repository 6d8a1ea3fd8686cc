#include "engine/prepared_model.h"

#include "engine/model_file.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <sstream>
#include <system_error>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/auxv.h>
#endif

namespace oravel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".ort";

// A temporary file older than this was left by a process that ended before committing it.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

bool isHexDigest(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

#ifndef _WIN32
// Flushes the file to the disk and gives its content's digest; empty when it cannot be read.
std::string flushAndDigest(const fs::path& path) {
    try {
        const MappedModelFile file(path, false);
        if (::fsync(file.descriptor()) != 0)
            return {};
        return file.contentSha256();
    } catch (const std::exception&) {
        return {};
    }
}

void flushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

PreparedModelFolder::PreparedModelFolder(fs::path folder, std::string modelName, std::string key)
    : folder_(std::move(folder)), modelName_(std::move(modelName)), key_(std::move(key)) {}

std::string PreparedModelFolder::prefix() const {
    return modelName_ + "-" + key_ + "-";
}

std::optional<PreparedModelFolder::Found> PreparedModelFolder::find() const {
    std::error_code error;
    const std::string start = prefix();
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= start.size() + 4 || name.compare(0, start.size(), start) != 0 ||
            it->path().extension() != kExtension)
            continue;
        const std::string digest = name.substr(start.size(), name.size() - start.size() - 4);
        std::error_code kind;
        if (isHexDigest(digest) && it->is_regular_file(kind))
            return Found{it->path(), digest};
    }
    return std::nullopt;
}

std::optional<fs::path> PreparedModelFolder::temporaryPath() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error || !fs::is_directory(folder_, error))
        return std::nullopt;
    static std::atomic<unsigned> counter{0};
    std::ostringstream name;
    name << '.' << modelName_ << '-' << key_ << ".tmp-";
#ifndef _WIN32
    name << ::getpid() << '-';
#endif
    name << counter++;
    const fs::path path = folder_ / name.str();
#ifndef _WIN32
    // Made here, so that a folder the program may not write into is found out before the runtime
    // is asked to write there: its failure would cost a second load at every start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
#endif
    return path;
}

void PreparedModelFolder::commit(const fs::path& temporary) const {
#ifndef _WIN32
    const std::string digest = flushAndDigest(temporary);
    if (digest.empty()) {
        discard(temporary);
        return;
    }
    const fs::path target = folder_ / (prefix() + digest + kExtension);
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        discard(temporary);
        return;
    }
    flushFolder(folder_);

    // What this model's earlier files were: prepared for another runtime or processor, damaged, or
    // abandoned half written.
    const std::string ours = modelName_ + "-";
    const std::string oursTemporary = "." + modelName_ + "-";
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (path == target)
            continue;
        std::error_code timeError;
        if (name.compare(0, ours.size(), ours) == 0 && path.extension() == kExtension)
            stale.push_back(path);
        else if (name.compare(0, oursTemporary.size(), oursTemporary) == 0 &&
                 now - fs::last_write_time(path, timeError) > kAbandonedAfter && !timeError)
            stale.push_back(path);
    }
    for (const fs::path& path : stale)
        discard(path);
#else
    discard(temporary);
#endif
}

void PreparedModelFolder::discard(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

std::string processorSignature() {
    std::ostringstream out;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    const unsigned maxLeaf = a;
    out << "x86 " << std::hex << b << '.' << d << '.' << c;
    __cpuid(1, a, b, c, d);
    const unsigned leaf1Features = c;
    // Leaf 1's second register holds the core's own identifier: left out.
    out << ' ' << a << '.' << c << '.' << d;
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        out << ' ' << b << '.' << c << '.' << d;
        __cpuid_count(7, 1, a, b, c, d);
        out << ' ' << a;
    }
    // Which registers the system saves: the wide vector instructions are used only where it does.
    constexpr unsigned kOsSavesExtendedState = 1u << 27;
    if (leaf1Features & kOsSavesExtendedState) {
        unsigned low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        out << " xcr0 " << low << '.' << high;
    }
#elif defined(__linux__)
    out << "hwcap " << std::hex << ::getauxval(AT_HWCAP) << '.' << ::getauxval(AT_HWCAP2);
#endif
    return out.str();
}

} // namespace oravel
