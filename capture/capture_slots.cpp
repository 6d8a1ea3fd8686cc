#include "capture/capture_slots.h"

#include "platform/console_log.h"

#include <QFile>
#include <QStringList>

namespace oravel {

std::optional<QString> savedRightEyePath;
std::optional<Person> currentPerson;
std::optional<double> capturedIrisDiameterPx;
std::optional<double> capturedZoomLevel;

namespace {
QStringList examinationPictures;
}

void noteExaminationPicture(const QString& path) {
    if (!examinationPictures.contains(path))
        examinationPictures << path;
}

void removeExaminationPictures() {
    for (const QString& path : std::exchange(examinationPictures, {})) {
        QFile picture(path);
        if (picture.exists() && !picture.remove())
            consoleLog("Could not delete temp file: " + path.toStdString() + ": " +
                       picture.errorString().toStdString());
    }
}

} // namespace oravel
