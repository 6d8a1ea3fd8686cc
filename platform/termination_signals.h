#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace oravel {

// SIGTERM (a logout, a shutdown), SIGHUP (the terminal went) and SIGINT (Ctrl+C) handled as a request
// to close, from the event loop: a signal handler may do next to nothing itself, so it only writes the
// signal's number into a pipe that the loop watches (the self-pipe), and `onSignal` then runs on the
// thread that made this object with everything allowed. One at a time per process; while it lives the
// three signals no longer end the process by themselves, and destroying it gives them back the
// actions they had.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace oravel
