#pragma once

#include "engine/eye_analysis_result.h"
#include "engine/record_enums.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace oravel {

// One message of the catalogue, named by its operation: &l10n::AppLocalizations::normalLabel.
using LocalizedMessage = QString (l10n::AppLocalizations::*)() const;

// The zone text in lower case with every "_" and " " turned into "-"; nothing is trimmed, so a
// leading blank becomes a leading "-" and matches no zone.
QString normalizeZoneKey(const QString& zone);

// Display names and research descriptions of the patterns, forms, zones and nerve-wreath states that
// the result records carry as enumerations and zone texts, in the language of `localizations`.
// Short-lived: a card or report makes one when it needs texts. The description and name lookups
// fall back to the English tables of InterpretationFallbacks when a message cannot be read.
class InterpretationTexts {
public:
    explicit InterpretationTexts(const l10n::AppLocalizations& localizations)
        : localizations_(localizations) {}

    const l10n::AppLocalizations& localizations() const { return localizations_; }

    // The message's text, or `fallback` when reading it fails.
    QString tryLocalized(LocalizedMessage message, const QString& fallback) const;

    QString describeDecentration(DecentrationPattern pattern, bool isRightEye) const;
    QString decentrationLabel(DecentrationPattern pattern) const;
    QString describePupilForm(PupilFormType form) const;
    QString pupilFormLabel(PupilFormType form) const;
    QString describeProtrusion(const QString& zone, bool isRightEye) const;
    QString describeFlattening(const QString& zone, bool isRightEye) const;
    QString zoneLabel(const QString& zone) const;

    QString anwRatioStatusLabel(ANWRatioStatus status) const;
    QString anwFormTypeLabel(ANWFormType formType) const;
    // "Parasympathotonic" and "Sympathotonic" (exactly) are translated; any other text is returned as it is.
    QString tonicStateLabel(const QString& tonicState) const;
    // By the ratio status: spastic and atonic have a sentence, normal has "".
    QString tonicStateDescriptionText(ANWRatioStatus status) const;
    QString constrictionText(const ANWAssessment& assessment) const;
    QString shiftClinicalText(const ANWShift& shift, bool isRightEye) const;

private:
    const l10n::AppLocalizations& localizations_;
};

} // namespace oravel
