/*
 * Maps quality grades, nerve-wreath ratio statuses and pupil/iris ratios to the colours and
 * localized words that the displays share. Each mapping is a chain of tests in which anything
 * unmatched ends in the last case.
 */
#include "reports/result_status.h"

#include <cmath>

namespace oravel {

namespace {
const QColor green(0x4C, 0xAF, 0x50);
const QColor lightGreen(0x8B, 0xC3, 0x4A);
const QColor orange(0xFF, 0x98, 0x00);
const QColor red(0xF4, 0x43, 0x36);
const QColor blue(0x21, 0x96, 0xF3);
} // namespace

QColor gradeColor(const QString& grade) {
    if (grade == u"A")
        return green;
    if (grade == u"B")
        return lightGreen;
    if (grade == u"C")
        return orange;
    return red;
}

// The report chip has no light green: "C" falls through to red here, unlike gradeColor.
QColor reportGradeColor(const QString& grade) {
    if (grade == u"A")
        return green;
    if (grade == u"B")
        return orange;
    return red;
}

QColor anwStatusColor(ANWRatioStatus status) {
    switch (status) {
    case ANWRatioStatus::spastic:
        return blue;
    case ANWRatioStatus::atonic:
        return orange;
    case ANWRatioStatus::normal:
        break;
    }
    // Reached for normal, and also for any value outside the three enumerators.
    return green;
}

QString pupilIrisRatioStatus(double ratio, const l10n::AppLocalizations& localizations) {
    if (std::isnan(ratio))
        return localizations.mydriasis();
    if (ratio < 15)
        return localizations.miosis();
    if (ratio < 20)
        return localizations.constricted();
    // Bounds are inclusive from above: 20 and 30 both read normal, 30.5 and 40 dilated, 40.1
    // mydriasis.
    if (ratio <= 30)
        return localizations.normalLabel();
    if (ratio <= 40)
        return localizations.dilated();
    return localizations.mydriasis();
}

} // namespace oravel
