/*
 * Counts the processors this process may use, turns an amount of work into a thread count, and
 * runs an index loop across threads. parallelFor gives out indices one at a time from a shared
 * atomic counter, to helper threads and to the calling thread itself. Once any body throws, the
 * remaining indices are skipped and the first exception is rethrown after every thread has been
 * joined.
 */
#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace oravel {

int workerCount() {
#ifdef __linux__
    // hardware_concurrency() ignores an affinity mask (taskset, container CPU sets); running more
    // threads than allowed processors only adds switching.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return allowed;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t threadsFor(double work, double workPerThread) {
    // Written as a negated comparison so that a NaN work also gives one thread. For example, work
    // 3.5e6 at 1e6 per thread gives 3, truncated and capped by workerCount.
    if (!(work > workPerThread))
        return 1;
    return static_cast<std::size_t>(std::min(work / workPerThread, static_cast<double>(workerCount())));
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxThreads) {
    if (count == 0)
        return;
    std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(workerCount()), count);
    if (maxThreads > 0)
        threads = std::min(threads, maxThreads);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto work = [&] {
        for (;;) {
            // Relaxed order is enough here: the counter only has to hand each index to one thread,
            // and the joins below order the bodies' writes before the caller reads them.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || failed.load(std::memory_order_relaxed))
                return;
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers only means slower
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace oravel
