#pragma once

#include <cstddef>
#include <functional>

namespace oravel {

// How many threads the measurement code may use: the processors this process may run on.
int workerCount();

// Runs body(i) for every i in [0, count), spread over up to min(workerCount(), maxThreads) threads (the
// caller's thread included; maxThreads 0 means no further limit) and handed out one index at a time. The
// order in which indices run is unspecified, so a body must only write to its own slot; the first
// exception thrown is rethrown after all have stopped.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxThreads = 0);

// How many threads a job of `work` units deserves when each thread should get at least `workPerThread`:
// small jobs stay on the caller's thread, where starting threads would cost more than it saves (and on a
// busy machine waiting for a late thread costs far more).
std::size_t threadsFor(double work, double workPerThread);

} // namespace oravel
