#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/eye_analysis_result.h"
#include "l10n/app_localizations.h"
#include "results/card_parts.h"

#include <QString>
#include <QWidget>

#include <optional>

// The cards of a successful analysis, built from its result records in the texts of `texts`. Each
// builder returns one element of the results column; the caller decides which ones are shown. Every
// card (and each eye tile) carries its spoken text, so that the results read as one line a card.
namespace oravel {

// The four metric rows and the confidence row of an eye card, rated as the live cards rate them.
MetricLine ratePupilIrisRatio(double ratio, const l10n::AppLocalizations& texts);
MetricLine rateEllipseness(double ellipseness, const l10n::AppLocalizations& texts);
MetricLine rateCircularity(double circularity, const l10n::AppLocalizations& texts);
MetricLine rateDecentralization(double decentralization, const l10n::AppLocalizations& texts);
MetricLine rateConfidence(double confidence, const l10n::AppLocalizations& texts);

// The colour of the anisocoria card by severity: severe red, moderate orange, otherwise dark yellow.
QColor anisocoriaColor(AnisocoriaSeverity severity);
// Whether a comparison difference is drawn in red (above 5 percentage points).
inline bool isComparisonHighlighted(double difference) {
    return difference > 5.0;
}

// The head of a nerve-wreath card, the same on the live and the stored results: its title, the
// overall word and the two sizes in pixels.
NerveWreathView nerveWreathHead(const ANWAssessment& anw, const l10n::AppLocalizations& texts);

// A tile of the live results: the grade's colour (grey without a result), the label and the grade
// in the bar under the picture, which it loads itself.
EyeTile* buildEyeImageTile(const QString& path, const QString& label,
                           const std::optional<EyeAnalysisResult>& result,
                           const l10n::AppLocalizations& texts, QWidget* parent);

QWidget* buildEyeImagesRow(const QString& rightImage, const QString& leftImage,
                           const std::optional<EyeAnalysisResult>& rightResult,
                           const std::optional<EyeAnalysisResult>& leftResult,
                           const l10n::AppLocalizations& texts, QWidget* parent);
QWidget* buildAnisocoriaCard(const AnisocoriaResult& anisocoria, const l10n::AppLocalizations& texts,
                             QWidget* parent);
QWidget* buildAgeNormCard(const AgeNormResult& ageNorm, const l10n::AppLocalizations& texts, QWidget* parent);
QWidget* buildCaptureMetricsCard(const CaptureDistanceMetrics& metrics, const l10n::AppLocalizations& texts,
                                 QWidget* parent);
QWidget* buildEyeCard(const EyeAnalysisResult& result, const QString& label, bool isRightEye,
                      const l10n::AppLocalizations& texts, QWidget* parent);
QWidget* buildComparisonCard(const EyeAnalysisResult& right, const EyeAnalysisResult& left,
                             const l10n::AppLocalizations& texts, QWidget* parent);

} // namespace oravel
