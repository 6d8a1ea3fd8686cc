#pragma once

#include <cstddef>
#include <functional>

namespace oravel {

// How many threads the measurement code may use: the processors this process may run on.
int workerCount();

// Runs body(i) for every i in [0, count), spread over up to workerCount() threads (the caller's thread
// included) and handed out one index at a time. The order in which indices run is unspecified, so a
// body must only write to its own slot; the first exception thrown is rethrown after all have stopped.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

} // namespace oravel
