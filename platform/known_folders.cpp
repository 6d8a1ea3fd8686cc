#include "platform/known_folders.h"

#include <QStandardPaths>

namespace oravel {

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documentsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString temporaryDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

} // namespace oravel
