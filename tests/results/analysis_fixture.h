#pragma once

// Eye pictures for the analysis screen's tests and benchmark: synthetic eyes written as JPEG files,
// and a scan database of the test's own.

#include "engine/person.h"
#include "platform/image_codec.h"
#include "tools/synth/synth_eye.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace oravel::testing {

// Writes a synthetic eye of `width` x `height` as a JPEG file; `pupilScale` widens or narrows the
// pupil (anisocoria between two eyes).
inline QString writeSynthEye(const QString& folder, const QString& name, int width, int height,
                             SynthEyeSide side, double pupilScale = 1.0, std::uint64_t seed = 1) {
    SynthEyeParams params = defaultParams(width, height, side);
    params.seed = seed;
    params.pupilMajorAxis *= pupilScale;
    params.pupilMinorAxis *= pupilScale;
    const std::vector<std::uint8_t> bytes = encodeJpeg(renderSynthEye(params), 92);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

inline Person testPerson(std::optional<std::string> complaints = std::nullopt) {
    Person person;
    person.name = "Anna-Maria O'Neil";
    person.sex = Sex::female;
    person.age = 42;
    person.mainComplaints = std::move(complaints);
    return person;
}

} // namespace oravel::testing
