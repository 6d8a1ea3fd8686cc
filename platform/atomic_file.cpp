/*
 * Writes through a temporary file created beside the target with O_EXCL: the constructor creates
 * it, write pushes every byte through the replaceable write call, and commit syncs, closes and
 * renames it over the target. Each failure after creation closes and unlinks the temporary before
 * throwing, and descriptor_ is -1 once the file is closed, which stops the destructor and later
 * calls from touching it.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel {

namespace {

long systemWrite(int descriptor, const void* data, std::size_t size) {
    return static_cast<long>(::write(descriptor, data, size));
}

// Atomic, and write loads it once, so one write call uses a single function throughout.
std::atomic<FileWriteCall> writeCall{&systemWrite};

[[noreturn]] void fail(const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(), "Could not write " + path);
}

// A name beside the target that no other writer uses: the process id and a counter.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + '-' + std::to_string(counter++);
}

} // namespace

bool isAtomicWriterTemporaryName(std::string_view fileName) {
    // As temporaryName makes them: a target name, ".tmp-", digits, "-", digits.
    static const std::regex pattern(R"(.+\.tmp-[0-9]+-[0-9]+)");
    return std::regex_match(fileName.begin(), fileName.end(), pattern);
}

void setFileWriteCallForTesting(FileWriteCall call) {
    writeCall = call ? call : &systemWrite;
}

AtomicFileWriter::AtomicFileWriter(std::string path, unsigned permissions) : path_(std::move(path)) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path_, ignored))
        fail(path_, EISDIR);
    // O_EXCL never opens an existing file: a taken name gives EEXIST and the counter gives the
    // next try a new name, up to 100 tries, while any other error fails at once.
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        temporary_ = temporaryName(path_);
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             static_cast<mode_t>(permissions & 07777));
        if (descriptor_ < 0 && errno != EEXIST)
            fail(path_, errno);
    }
    if (descriptor_ < 0)
        fail(path_, EEXIST);
    // A file that is replaced keeps its permissions.
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0)
        ::fchmod(descriptor_, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::abandon(int error) {
    ::close(descriptor_);
    // Marked closed before throwing, so the destructor neither closes nor unlinks it a second
    // time.
    descriptor_ = -1;
    ::unlink(temporary_.c_str());
    fail(path_, error);
}

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    if (descriptor_ < 0)
        fail(path_, EBADF);
    const FileWriteCall call = writeCall.load();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = call(descriptor_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        if (n == 0)
            abandon(ENOSPC); // no progress: the device takes no more
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::commit() {
    if (descriptor_ < 0)
        fail(path_, EBADF);
    // With delayed allocation a full disk may only show here or at close.
    if (::fsync(descriptor_) != 0 && errno != EINVAL && errno != EROFS)
        abandon(errno);
    const int descriptor = descriptor_;
    // Cleared before close so that, whatever close returns, neither this path nor the destructor
    // closes it again.
    descriptor_ = -1;
    if (::close(descriptor) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        fail(path_, error);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, unsigned permissions) {
    AtomicFileWriter writer(path, permissions);
    writer.write(bytes);
    writer.commit();
}

} // namespace oravel
