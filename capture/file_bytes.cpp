#include "capture/file_bytes.h"

#include "engine/file_reading.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <string>

namespace oravel {

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Looked at before opening: opening a named pipe waits until someone writes to it, and a device
    // such as /dev/zero never ends.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        throw std::runtime_error(
            "Cannot open file '" + path +
            "': " + (info.isDir() ? "it is a folder" : "it is no regular file (a pipe or a device)"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file '" + path + "': " + file.errorString().toStdString());
    // Checked before reading: a huge file that is no picture must not take all memory first.
    if (static_cast<std::uintmax_t>(file.size()) > kMaxImageFileBytes)
        throw std::runtime_error("Cannot read file '" + path + "': it has " +
                                 std::to_string(file.size() >> 20) + " MB, more than any image file (" +
                                 std::to_string(kMaxImageFileBytes >> 20) + " MB)");
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read file '" + path + "': " + file.errorString().toStdString());
    return {data.begin(), data.end()};
}

} // namespace oravel
