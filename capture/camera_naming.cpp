/*
 * Turns the raw names the camera interface reports into what the screens show, and picks which
 * camera to open first. cameraDisplayName tries three sources in turn: a known model looked up by
 * the USB ids, then a name cleaned of its device path, then a fixed default. parseCameraInfo adds
 * the ids in upper case to that display name. The regular expressions are compiled once, in
 * function-local statics, on first use.
 */
#include "capture/camera_naming.h"

#include "platform/console_log.h"

#include <QRegularExpression>
#include <QString>

#include <array>

namespace oravel {

namespace {

// Returned when the name is empty or nothing readable is left after cleaning.
constexpr std::string_view kDefaultCameraName = "USB Camera";

// Matched case-sensitively, in this order. The first word found whose product text is not empty
// wins.
constexpr std::array<std::string_view, 5> kVendorWords = {"Dino-Lite", "Logitech", "Microsoft", "Razer",
                                                          "Creative"};

// Matched as substrings of the lower-cased name, so "usb" also matches inside a longer word.
constexpr std::array<std::string_view, 5> kPreferredWords = {"usb", "external", "uvc", "microscope", "iris"};

// A string_view need not end in a terminating zero, so the length is passed explicitly.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// White space is Unicode white space throughout (trimming and the "\s" classes); digits are ASCII.
QRegularExpression pattern(const char* source, QRegularExpression::PatternOptions options = {}) {
    QRegularExpression re(QString::fromLatin1(source), options);
    // Compiles the pattern now, not at its first match.
    re.optimize();
    return re;
}

// The order of the steps matters. The whole bracketed or "usb#" device paths go first, while their
// separators still mark where they end. Only then are the leftover separators turned into blanks
// and runs of blanks collapsed. For example, "1 & 2" becomes "1   2", then "1 2", which is only
// digits and blanks, so the result is empty.
std::string stripDevicePath(std::string_view name) {
    // Compiled once; the naming functions run on the interface thread.
    static const std::array<std::pair<QRegularExpression, QString>, 8> steps = {{
        {pattern(R"(<\\\\[^>]+>)"), QString()},
        {pattern(R"(\\\\[?]\\usb#[^#]+#[^#]+#[^#]+)"), QString()},
        {pattern(R"(#\{[^}]+\})"), QString()},
        {pattern(R"(&mi_\d+)"), QString()},
        {pattern(R"(vid_[0-9a-f]+)", QRegularExpression::CaseInsensitiveOption), QString()},
        {pattern(R"(pid_[0-9a-f]+)", QRegularExpression::CaseInsensitiveOption), QString()},
        {pattern(R"([&#{}<>\\])"), QStringLiteral(" ")},
        {pattern(R"(\s+)", QRegularExpression::UseUnicodePropertiesOption), QStringLiteral(" ")},
    }};
    static const QRegularExpression digitsAndBlanks =
        pattern(R"(^[0-9\s]+$)", QRegularExpression::UseUnicodePropertiesOption);

    QString text = fromUtf8(name);
    for (const auto& [re, replacement] : steps)
        text.replace(re, replacement);
    text = text.trimmed();
    // An empty result is what cameraDisplayName treats as having no usable name.
    if (text.isEmpty() || digitsAndBlanks.match(text).hasMatch())
        return {};
    return text.toStdString();
}

// The ids are hexadecimal digits, so ASCII upper case is all they need.
std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// The keys are lower case because vidPidKey lowers the name before extracting the ids.
const std::map<std::string, std::string, std::less<>>& knownCameraModels() {
    static const std::map<std::string, std::string, std::less<>> models = {
        {"a168_0879", "Dino-Lite Premier"},         {"a168_0878", "Dino-Lite Pro"},
        {"a168_0877", "Dino-Lite Basic"},           {"a168_0876", "Dino-Lite Edge"},
        {"a168_0875", "Dino-Lite AM4113"},          {"a168_0874", "Dino-Lite AM7115"},
        {"a168_0873", "Dino-Lite AM4515"},          {"046d_0825", "Logitech Webcam C270"},
        {"046d_082d", "Logitech HD Pro C920"},      {"046d_0843", "Logitech Brio"},
        {"045e_0779", "Microsoft LifeCam HD-3000"}, {"1bcf_2883", "Generic USB Camera"},
    };
    return models;
}

// Each pattern takes its first match and exactly four hex digits after the separator. For example,
// "USB#VID_046D&PID_0825" gives "046d_0825". A name with only one of the two ids gives nothing.
std::optional<std::string> vidPidKey(std::string_view name) {
    static const QRegularExpression vid =
        pattern(R"(vid[_:]([0-9a-f]{4}))", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pid =
        pattern(R"(pid[_:]([0-9a-f]{4}))", QRegularExpression::CaseInsensitiveOption);
    const QString lower = fromUtf8(name).toLower();
    const QRegularExpressionMatch v = vid.match(lower);
    const QRegularExpressionMatch p = pid.match(lower);
    if (!v.hasMatch() || !p.hasMatch())
        return std::nullopt;
    return (v.captured(1) + u'_' + p.captured(1)).toStdString();
}

// The product text starts at the vendor word itself, so the vendor stays in the result. For
// example, "Logitech Brio <\\...>" gives "Logitech Brio". When no vendor word appears, the device
// path is stripped instead.
std::string cleanDeviceName(std::string_view name) {
    // The product name that follows a vendor word runs up to the device path; "<" marks it first,
    // then "\", then "#", whichever of them exists at all (not the nearest).
    for (std::string_view word : kVendorWords) {
        const std::size_t start = name.find(word);
        if (start == std::string_view::npos)
            continue;
        std::size_t end = name.find('<', start);
        if (end == std::string_view::npos)
            end = name.find('\\', start);
        if (end == std::string_view::npos)
            end = name.find('#', start);
        if (end == std::string_view::npos)
            end = name.size();
        const QString product = fromUtf8(name.substr(start, end - start)).trimmed();
        if (!product.isEmpty())
            return product.toStdString();
    }
    return stripDevicePath(name);
}

std::string cameraDisplayName(std::string_view name) {
    if (name.empty())
        return std::string(kDefaultCameraName);
    // A known model name wins over anything the name itself says.
    if (const std::optional<std::string> key = vidPidKey(name)) {
        const auto& models = knownCameraModels();
        if (const auto found = models.find(*key); found != models.end())
            return found->second;
    }
    std::string cleaned = cleanDeviceName(name);
    if (!cleaned.empty())
        return cleaned;
    return std::string(kDefaultCameraName);
}

CameraDeviceInfo parseCameraInfo(std::string_view name) {
    CameraDeviceInfo info;
    if (const std::optional<std::string> key = vidPidKey(name)) {
        // vidPidKey always builds "vvvv_pppp", so the split falls between the two ids. For
        // example, "046d_082d" becomes vid "046D" and pid "082D". Without a key, both ids stay
        // empty.
        const std::size_t split = key->find('_');
        info.vid = asciiUpper(key->substr(0, split));
        info.pid = asciiUpper(key->substr(split + 1));
    }
    info.name = cameraDisplayName(name);
    return info;
}

std::string vidPidLabel(const CameraDeviceInfo& info) {
    if (!info.vid || !info.pid)
        return {};
    return "VID:" + *info.vid + " PID:" + *info.pid;
}

std::string toString(const CameraDeviceInfo& info) {
    const std::string label = vidPidLabel(info);
    // The blank is added even when there is no label, so the text then ends in a blank.
    std::string text = info.name + " ";
    if (!label.empty())
        text += "(" + label + ")";
    return text;
}

// Cameras are tried in list order, and the first one whose name contains any preferred word wins.
// Otherwise two cameras or fewer give -1, while three or more give the last index (for example 2
// of 3). An empty list gives -1.
int preferredCameraIndex(std::span<const std::string> cameraNames) {
    for (std::size_t i = 0; i < cameraNames.size(); ++i) {
        const QString lower = fromUtf8(cameraNames[i]).toLower();
        for (std::string_view word : kPreferredWords) {
            if (!lower.contains(QLatin1String(word.data(), static_cast<qsizetype>(word.size()))))
                continue;
            consoleLog("🎯 Found external camera at index " + std::to_string(i) + ": " +
                       cameraDisplayName(cameraNames[i]));
            return static_cast<int>(i);
        }
    }
    const int count = static_cast<int>(cameraNames.size());
    return count < 3 ? -1 : count - 1;
}

} // namespace oravel
