#pragma once

// For tests that hand a named pipe to code that must refuse it: while one of these lives, a thread
// holds the pipe's writing end open each time a reader comes, so code that did open it goes on at
// once with no bytes instead of hanging the test. The pipe must outlive it.

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravel::testing {

class PipeUnblocker {
public:
    explicit PipeUnblocker(const QString& pipe)
        : path_(QFile::encodeName(pipe)), writer_([this] {
              while (!stop_) {
                  // Returns once a reader has opened the pipe (the code under test, or the destructor).
                  const int fd = ::open(path_.constData(), O_WRONLY);
                  if (fd < 0 && errno == EINTR)
                      continue;
                  if (fd < 0)
                      return;
                  struct stat status {};
                  const bool isPipe = ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
                  ::close(fd);
                  if (!isPipe)
                      return;
              }
          }) {}
    ~PipeUnblocker() {
        stop_ = true;
        // A reader of our own lets the writer's waiting open return, and any later one at once.
        const int reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (reader >= 0)
            ::close(reader);
    }
    PipeUnblocker(const PipeUnblocker&) = delete;
    PipeUnblocker& operator=(const PipeUnblocker&) = delete;

private:
    const QByteArray path_;
    std::atomic<bool> stop_ = false;
    std::thread writer_;
};

} // namespace oravel::testing
