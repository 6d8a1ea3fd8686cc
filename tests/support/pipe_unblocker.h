#pragma once

// For tests that hand a named pipe to code that must refuse it: while one of these lives, a thread
// keeps opening the pipe for writing, so code that did open it goes on at once with no bytes instead
// of hanging the test.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace oravel::testing {

class PipeUnblocker {
public:
    explicit PipeUnblocker(const QString& pipe)
        : path_(QFile::encodeName(pipe)), writer_([this] {
              while (!stop_) {
                  const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PipeUnblocker() {
        stop_ = true;
        writer_.join();
    }
    PipeUnblocker(const PipeUnblocker&) = delete;
    PipeUnblocker& operator=(const PipeUnblocker&) = delete;

private:
    const QByteArray path_;
    std::atomic<bool> stop_ = false;
    std::thread writer_;
};

} // namespace oravel::testing
