#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oravel {

// The runtime's own, already optimised form of a checked model, kept in a folder of the program's so
// that a later process loads it in a fraction of the time the model file takes: the optimisations
// (the layout reordering of every weight above all) are done once instead of at every start.
//
// A prepared file belongs to one model digest, one runtime version and one processor (the
// optimisations pick the processor's instructions); `key` names all three. Its own content digest is
// part of its name, "<model name>-<key>-<content digest>.ort", so that a file damaged since it was
// written is recognised, and it appears under that name whole or not at all: it is written under a
// temporary name, flushed and then renamed.
class PreparedModelFolder {
public:
    PreparedModelFolder(std::filesystem::path folder, std::string modelName, std::string key);

    // The prepared file for the key, if one is there (with the content digest its name gives).
    struct Found {
        std::filesystem::path path;
        std::string contentSha256;
    };
    std::optional<Found> find() const;

    // A new, empty file in the folder (the folder made first) for the runtime to write a prepared
    // form into. Nothing when the folder cannot be made or written into.
    std::optional<std::filesystem::path> temporaryPath() const;

    // Flushes the file written at `temporary` and gives it its name; the folder's other prepared files
    // of the same model (other keys, damaged ones) are removed. Any failure leaves no file behind and
    // is otherwise silent: the model has loaded, only the next start is not quicker.
    void commit(const std::filesystem::path& temporary) const;

    // Removes a prepared file that turned out not to load or not to match its name, or a temporary
    // one that is not to be committed.
    static void discard(const std::filesystem::path& path);

private:
    std::string prefix() const; // "<model name>-<key>-"

    std::filesystem::path folder_;
    std::string modelName_;
    std::string key_;
};

// What the processor offers that the runtime chooses its kernels by, as text: two machines give the
// same text only where the runtime would optimise a model the same way on both. Empty where it
// cannot be told; nothing is prepared then.
std::string processorSignature();

} // namespace oravel
