#pragma once

#include <QByteArray>
#include <QString>

namespace oravel {

// Pictures wider than this are scaled down before they go into a report, which bounds its size.
inline constexpr int kReportImageMaxWidth = 2000;
inline constexpr int kReportImageJpegQuality = 85;

// An eye image prepared for the PDF report: decoded (format from the data), scaled to at most 2000
// pixels wide by linear interpolation keeping its proportions, and re-encoded as JPEG quality 85.
// Bytes that do not decode as an image come back unchanged. Throws ReportError when the file cannot
// be read.
QByteArray loadReportImage(const QString& path);

// Both eye images of a report, right then left. The two are prepared at the same time (each is a
// decode of a camera-sized picture), and a failure is reported as the sequential order would: the
// right image's first.
struct ReportImages {
    QByteArray right;
    QByteArray left;
};
ReportImages loadReportImages(const QString& rightPath, const QString& leftPath);

// The same preparation for bytes already read.
QByteArray prepareReportImage(const QByteArray& bytes);

} // namespace oravel
