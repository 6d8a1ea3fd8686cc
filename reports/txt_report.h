#pragma once

#include "engine/eye_analysis_result.h"
#include "reports/interpretation_texts.h"
#include "reports/report_data.h"

#include <QString>
#include <QStringList>

namespace oravel {

// The plain-text report: fixed English headings and labels, interpretation texts from `texts` (so
// they follow the interface language), one line per item, each ending with a line feed.
QString buildTxtReport(const ReportData& data, const InterpretationTexts& texts);

// The lines of one eye's section, appended to `lines`; the prefix is "D" for the right eye and "S"
// for the left.
void writeTxtEyeSection(QStringList& lines, const EyeAnalysisResult& result, bool isRightEye,
                        const InterpretationTexts& texts);

// The research observations of both eyes and the both-eye lines, appended to `lines`.
void writeTxtObservations(QStringList& lines, const ReportData& data, const InterpretationTexts& texts);

} // namespace oravel
