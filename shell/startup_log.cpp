#include "shell/startup_log.h"

#include "platform/known_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace oravel {

QString startupLogTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Floor division, so times before the epoch still get a microsecond part in 0..999.
    auto millis = micros / 1000;
    auto microPart = micros % 1000;
    if (microPart < 0) {
        microPart += 1000;
        millis -= 1;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microPart != 0)
        text += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
    return text;
}

QString startupLogPath() {
    return QDir(applicationSupportDirectory()).filePath(QStringLiteral("startup_log.txt"));
}

void writeStartupLog(const QString& message) {
    try {
        const QString folder = applicationSupportDirectory();
        if (folder.isEmpty())
            return;
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            return;
        QFile file(QDir(folder).filePath(QStringLiteral("startup_log.txt")));
        // Binary mode: the line ends in a line feed on every platform.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString line = QLatin1Char('[') + startupLogTimestamp(std::chrono::system_clock::now()) +
                             QStringLiteral("] ") + message + QLatin1Char('\n');
        file.write(line.toUtf8());
    } catch (...) {
        // The log must never take the start-up down with it.
    }
}

} // namespace oravel
