#pragma once

#include "engine/record_enums.h"
#include "l10n/app_localizations.h"

#include <QColor>
#include <QString>

namespace oravel {

// Status colours and words shared by the live result cards, the stored-scan panels and the reports.

// The live cards' grade colour: "A" green, "B" light green, "C" orange, any other text red.
QColor gradeColor(const QString& grade);

// The PDF report's grade chip: "A" green, "B" orange, any other text red.
QColor reportGradeColor(const QString& grade);

// The colour of a nerve-wreath ratio status: normal green, spastic blue, atonic orange.
QColor anwStatusColor(ANWRatioStatus status);

// The status word of a pupil/iris ratio in percent: below 15 "Miosis", below 20 "Constricted",
// up to 30 "normal", up to 40 "Dilated", above 40 or not a number "Mydriasis".
QString pupilIrisRatioStatus(double ratio, const l10n::AppLocalizations& localizations);

} // namespace oravel
