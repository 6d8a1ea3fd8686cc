#pragma once

#include "l10n/app_localizations.h"
#include "reports/report_data.h"

#include <QByteArray>
#include <QString>

namespace oravel {

// The PDF report: A4 portrait, 40-point margins, the header and the "Page N/M" footer on every page,
// the person, both eye images, the size difference, the capture metrics, one section per eye, the
// both-eye nerve-wreath comparison and the reference values, flowing over as many pages as needed.
// Headings are fixed English; interpretation texts and a few labels come from `localizations`.
// The images are the bytes loadReportImage made of the two eye files. Needs a QGuiApplication (fonts).
// The text is drawn with reportFontFamilies; a character that no font can draw is left out of its
// text (the PDF holds no empty box), a console line names it with the text, and `leftOut`, when
// given, receives every such character once, separated by spaces (empty when all were drawn).
// Throws ReportError when an image cannot be embedded or the document cannot be produced.
QByteArray buildPdfReport(const ReportData& data, const l10n::AppLocalizations& localizations,
                          const QByteArray& rightImage, const QByteArray& leftImage,
                          QString* leftOut = nullptr);

} // namespace oravel
