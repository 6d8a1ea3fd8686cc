#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace oravel {

// The permissions of a picture of a person's eyes that the program writes: the owner's alone.
inline constexpr unsigned kPicturePermissions = 0600;

// Writes a file whole or not at all. The bytes go to a new file beside the target, are flushed to
// the disk on commit() and only then replace the target, so a failure (full disk, no permission, a
// folder in the way) leaves an earlier file exactly as it was and no partial file behind; so does
// destroying the writer before commit(). Every failure throws std::system_error whose what() is
// "Could not write " and the path, then the system's reason (e.g. "No space left on device").
//
// A new file gets `permissions` less the umask (0666: as any newly created file; kPicturePermissions
// for a person's pictures); a file that is replaced keeps its own.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path, unsigned permissions = 0666);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void commit();

private:
    [[noreturn]] void abandon(int error);

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
};

// Whether `fileName` (a name without its folder) is one of the temporary files AtomicFileWriter makes
// beside its target: the target's name, ".tmp-", the process id, "-" and a number. One that stays
// behind was left by a process killed while writing.
bool isAtomicWriterTemporaryName(std::string_view fileName);

// The whole file in one go, through AtomicFileWriter.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         unsigned permissions = 0666);

// The system call that writes each piece, replaceable so tests can make writes fail as a full disk
// does. Returns the bytes written or -1 with errno set, like POSIX write(); nullptr restores it.
using FileWriteCall = long (*)(int descriptor, const void* data, std::size_t size);
void setFileWriteCallForTesting(FileWriteCall call);

} // namespace oravel
