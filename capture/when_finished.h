#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// Awaiting the camera layer's futures in the capture logic and its screens, without widgets.
namespace oravel {

// Runs onValue with the future's value, or onError with the failure's text, on the interface thread,
// unless `context` has gone by then (a closed screen does nothing more).
template <typename T, typename OnValue, typename OnError>
void whenFinished(QFuture<T> future, QObject* context, OnValue onValue, OnError onError) {
    future.then(context, std::move(onValue))
        .onFailed(context, [onError = std::move(onError)](const std::exception& e) {
            onError(QString::fromUtf8(e.what()));
        });
}

// The text up to its first line break (the screens show only the first line of an error).
inline QString firstLineOf(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace oravel
