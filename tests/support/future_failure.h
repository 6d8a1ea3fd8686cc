#pragma once

#include <QFuture>
#include <QString>

#include <exception>
#include <type_traits>

namespace oravel::testing {

// The text a future failed with, or an empty text when it ended with its value. Waits for it: only
// for layers whose futures end without the event loop (the fakes answer at once).
template <typename T> QString failureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            future.result();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace oravel::testing
