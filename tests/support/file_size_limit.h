#pragma once

// A file-size limit stands in for a full disk: while one of these lives, writes of this process past
// `bytes` fail with EFBIG ("File too large") instead of ending it with SIGXFSZ.

#include <csignal>

#include <sys/resource.h>

namespace oravel::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool active() const { return active_; }

private:
    void (*previousHandler_)(int);
    rlimit saved_{};
    bool active_ = false;
};

} // namespace oravel::testing
