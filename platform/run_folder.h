#pragma once

#include <string>

namespace oravel {

// A folder that belongs to one running process: made in a parent folder under a name of its own (a
// prefix and 32 random hexadecimal digits), readable by the owner alone (0700), and locked (flock)
// by this object for as long as it lives. Another process tells it from the folder of a process that
// has gone by that lock alone, never by its age: the lock goes with the process however it ends,
// kill -9 and a power cut included, and removeFoldersOfEndedRuns then removes what it left.
class RunFolder {
public:
    // Makes the folder in `parent`, which must exist. Throws std::system_error whose what() names
    // the parent, with the system's reason.
    RunFolder(std::string parent, const std::string& prefix);
    // Gives up the lock; the folder itself stays unless remove() was called.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& parent() const { return parent_; }

    // Whether the folder this object made and locked is still at its path (a cleaner of the
    // temporary folder may have removed it, and another folder may have taken its name since).
    bool stillThere() const;

    // Removes everything in the folder and keeps the folder. Empty when everything went, else the
    // paths that stayed with the system's reasons.
    std::string empty();
    // Removes the folder with everything in it, when it is still the one this object made; the lock
    // goes with it. Empty when it went, else why not.
    std::string remove();

private:
    std::string parent_;
    std::string path_;
    int descriptor_ = -1;
};

// Removes, with everything in them, the folders directly in `parent` named `prefix` and 32
// hexadecimal digits that belong to the current user and that no process holds locked: those of runs
// that have ended. The folders of running processes (this one's included), other users' folders,
// links and everything else are left alone. Returns the number of folders removed.
int removeFoldersOfEndedRuns(const std::string& parent, const std::string& prefix);

} // namespace oravel
