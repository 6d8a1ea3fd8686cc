#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace oravel {

namespace {

constexpr std::array<int, 3> kCloseSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends while a TerminationSignals lives; the handler only reads the write end.
int closeSignalPipe[2] = {-1, -1};
std::array<struct sigaction, kCloseSignals.size()> actionsBefore{};

extern "C" void writeCloseSignal(int signal) {
    // Nothing but write(), which may be called from a handler; a full pipe drops the byte (the
    // close is asked for already).
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(closeSignalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (closeSignalPipe[0] >= 0)
        throw std::logic_error("The termination signals are handled already");
    if (::pipe2(closeSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Could not make the signal pipe");
    notifier_ = std::make_unique<QSocketNotifier>(closeSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        unsigned char number = 0;
        while (::read(closeSignalPipe[0], &number, 1) == 1)
            onSignal_(number);
    });
    struct sigaction action {};
    action.sa_handler = writeCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &action, &actionsBefore[i]);
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < kCloseSignals.size(); ++i)
        ::sigaction(kCloseSignals[i], &actionsBefore[i], nullptr);
    notifier_.reset();
    for (int& end : closeSignalPipe) {
        ::close(end);
        end = -1;
    }
}

} // namespace oravel
