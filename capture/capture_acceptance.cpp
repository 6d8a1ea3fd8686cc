/*
 * Decides at capture time whether a validated picture is accepted, turns a rejection into a hint
 * and into labels for the dialog, and stores the accepted picture. The raw validator result is
 * relaxed first, and its failed checks then select the hint. cropAndSaveEyeImage reads, decodes,
 * crops, encodes and writes the picture atomically, and removes the camera's file only after the
 * new file has been written.
 */
#include "capture/capture_acceptance.h"

#include "engine/file_reading.h"
#include "platform/atomic_file.h"
#include "platform/console_log.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace oravel {

namespace {

// Every picture saved here is the right eye's: only the right eye is captured this way.
constexpr std::string_view kEyeCode = "OD";
// Passed unchanged to encodeJpeg.
constexpr int kJpegQuality = 95;

struct Rect {
    int x, y, width, height;
};

// The largest 3:4 (width:height) portrait centred in a w x h picture.
Rect portraitCrop(int w, int h) {
    Rect r{};
    // For 1920x1080 the ratio is 1.78, so the picture is too wide. Width becomes round(810) = 810,
    // height stays 1080, and x = (1920 - 810) / 2 = 555.
    if (static_cast<double>(w) / h > 0.75) {
        r.width = static_cast<int>(std::round(h * 0.75));
        r.height = h;
        r.x = (w - r.width) / 2;
        r.y = 0;
    } else {
        // For 600x1000 the ratio is 0.6. Height becomes round(800) = 800 and y = (1000 - 800) / 2
        // = 100.
        r.height = static_cast<int>(std::round(w / 0.75));
        r.width = w;
        r.x = 0;
        r.y = (h - r.height) / 2;
    }
    // The clamps keep the rectangle inside the picture and at least one pixel wide and high, even
    // when rounding overshoots.
    r.x = std::clamp(r.x, 0, w - 1);
    r.y = std::clamp(r.y, 0, h - 1);
    r.width = std::clamp(r.width, 1, w - r.x);
    r.height = std::clamp(r.height, 1, h - r.y);
    return r;
}

// Each row copies width*3 bytes from the pointer pixel() returns for the row's first pixel, so
// each row's pixels must be stored next to each other.
RgbImage cropImage(const RgbImage& image, const Rect& r) {
    RgbImage out;
    out.width = r.width;
    out.height = r.height;
    out.pixels.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * r.width * 3, image.pixel(r.x, r.y + y),
                    static_cast<std::size_t>(r.width) * 3);
    return out;
}

void logCropError(const std::string& error) {
    consoleLog("Crop error: " + error + " - returning original");
}

} // namespace

EyeValidationResult applyCaptureValidationConfig(const EyeValidationResult& raw) {
    EyeValidationResult result;
    result.checks = raw.checks;
    // Forcing these three checks to pass before counting is what waives them. For example, with
    // seven checks, one other failure gives 6/7 = 0.857 and the picture is valid, while two give
    // 5/7 = 0.714 and it is rejected.
    result.checks.set(kCheckAspectRatio, true);
    result.checks.set(kCheckColorDistribution, true);
    result.checks.set(kCheckEdgeDensity, true);
    int passed = 0;
    for (const auto& entry : result.checks)
        passed += entry.second ? 1 : 0;
    result.isValid = static_cast<double>(passed) / static_cast<double>(result.checks.size()) >= 0.8;
    // An accepted result keeps no message.
    if (!result.isValid)
        result.message = raw.message;
    result.confidence = raw.confidence;
    return result;
}

std::string validationHint(const EyeValidationResult& result) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> hints = {{
        {kCheckAspectRatio, "Image shape incorrect - ensure eye fills frame"},
        {kCheckCircle, "No eye detected - center iris in frame"},
        {kCheckConcentricCircles, "No eye detected - center iris in frame"},
        {kCheckDarkCenter, "No pupil detected - ensure good lighting"},
        {kCheckTexture, "No iris texture - move closer to eye"},
        {kCheckColorDistribution, "Unusual colors detected - avoid screens/reflections"},
        {kCheckEdgeDensity, "Too many straight edges - this may not be an eye"},
    }};
    // The hint follows this table's order, not the order of the checks. The circle and
    // concentric-circle checks share one hint. When no listed check fails, a general line is
    // returned.
    for (const auto& [key, hint] : hints)
        if (result.checks.find(key) == false)
            return std::string(hint);
    return "Not a valid eye image - please try again";
}

std::string checkLabel(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> labels = {{
        {kCheckAspectRatio, "Image Shape"},
        {kCheckCircle, "Circular Iris"},
        {kCheckDarkCenter, "Dark Pupil"},
        {kCheckTexture, "Iris Texture"},
        {kCheckConcentricCircles, "Pupil-Iris Structure"},
        {kCheckColorDistribution, "Natural Colors"},
        {kCheckEdgeDensity, "Edge Pattern"},
    }};
    for (const auto& [k, label] : labels)
        if (k == key)
            return std::string(label);
    return std::string(key);
}

std::string cropAndSaveEyeImage(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // The read is capped at kMaxImageFileBytes. Every failure from here on returns the
        // original path unchanged.
        bytes = readFileBytes(path, kMaxImageFileBytes);
    } catch (const std::exception& e) {
        logCropError(e.what());
        return path;
    }
    const std::optional<RgbImage> image = decodeImage(bytes);
    if (!image) {
        consoleLog("Could not decode image, returning original");
        return path;
    }

    // Declared outside the try block so that the path is still available after the save succeeds.
    QString saved;
    Rect crop{};
    try {
        crop = portraitCrop(image->width, image->height);
        const RgbImage portrait = cropImage(*image, crop);

        const QString documents = documentsDirectory();
        if (documents.isEmpty())
            throw std::runtime_error("No Documents folder");
        const QString folder = documents + QStringLiteral("/EyeImages");
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Cannot create folder '" + folder.toStdString() + "'");

        // For example, "eye_OD_<milliseconds since epoch>.jpg". The timestamp keeps successive
        // captures from overwriting each other.
        saved = folder + QStringLiteral("/eye_") + QString::fromLatin1(kEyeCode.data(), kEyeCode.size()) +
                u'_' + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jpg");
        const std::vector<std::uint8_t> jpeg = encodeJpeg(portrait, kJpegQuality);
        if (jpeg.empty())
            throw std::runtime_error("Cannot encode the picture as JPEG");
        // Whole or not at all, with the system's own reason when the disk refuses it: a failed
        // flush must not pass for a saved picture.
        writeFileAtomically(saved.toStdString(), jpeg);

        consoleLog("✅ Saved " + std::string(kEyeCode) + " eye PERMANENTLY: " + saved.toStdString());
        consoleLog("   Original: " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                   " -> Cropped: " + std::to_string(crop.width) + "x" + std::to_string(crop.height));
    } catch (const std::exception& e) {
        logCropError(e.what());
        return path;
    }

    // Reached only after the cropped copy is written. A failed delete is only logged, and the
    // saved path is still returned.
    QFile camera(QString::fromStdString(path));
    if (!camera.remove())
        consoleLog("Could not delete temp file: " + camera.errorString().toStdString());
    return saved.toStdString();
}

} // namespace oravel
