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

// The same preparation for bytes already read.
QByteArray prepareReportImage(const QByteArray& bytes);

} // namespace oravel
