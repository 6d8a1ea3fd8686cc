#include "capture/file_bytes.h"

#include <QFile>

#include <stdexcept>

namespace oravel {

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file '" + path + "': " + file.errorString().toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read file '" + path + "': " + file.errorString().toStdString());
    return {data.begin(), data.end()};
}

} // namespace oravel
