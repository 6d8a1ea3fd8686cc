#pragma once

#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "engine/scan_record.h"
#include "l10n/app_localizations.h"

#include <QColor>
#include <QString>

#include <cstddef>

#include <optional>
#include <string>
#include <vector>

// The results of a stored examination as its results screen shows them, apart from the widgets.
// The screen's limits are its own and differ from the live result cards.
namespace oravel {

struct StoredResults {
    std::optional<EyeAnalysisResult> rightResult;
    std::optional<AnisocoriaResult> anisocoria;
    std::optional<EyeAnalysisResult> leftResult;
    // Why the reading stopped early, or nothing when every present text could be read.
    std::optional<std::string> error;
};

// The longest result text and the longest list in one that the screen reads: many times what the
// analysis writes (a few kilobytes, at most one flattening and one protrusion per clock zone).
inline constexpr std::size_t kMaxStoredResultBytes = 64 * 1024;
inline constexpr std::size_t kMaxStoredListLength = 32;

// Reads right_eye_json, left_eye_json and anisocoria_json in that order. The first text that is not
// JSON, not an object or of the wrong shape, longer than kMaxStoredResultBytes or holding a list
// longer than kMaxStoredListLength, or an eye whose shown values are out of their range (a
// percentage outside 0 to 100, a confidence outside 0 to 1, a grade other than A to D), stops the
// reading: what was read before stays, the rest stays absent, and "Error loading results: " with the
// error goes to the console. Every text of the results read is shortened as shownStoredText
// shortens it. Never throws.
StoredResults loadStoredResults(const ScanRecord& scan);

// What the stored results say when neither eye's result can be shown: that the results were not
// saved when the row holds none, or, when a stored text could not be read, that they are saved but
// cannot be shown.
QString storedResultsWarning(const StoredResults& results, const l10n::AppLocalizations& texts);

// A value with one decimal and "%".
QString percentText(double value);

// One row of an eye panel: the label with the status word under it, and the value in its colour.
struct StoredMetricRow {
    QString label;
    QString value;
    QColor colour;
    QString statusWord;

    bool operator==(const StoredMetricRow&) const = default;
};

// P/I ratio, ellipseness, circularity, decentralization, the nerve-wreath ratio when the result has
// one, and the confidence.
std::vector<StoredMetricRow> storedMetricRows(const EyeAnalysisResult& result,
                                              const l10n::AppLocalizations& texts);

// 0.8 or more "High", 0.6 or more "Good", 0.4 or more "Fair", otherwise "Low".
QString confidenceLabel(double confidence, const l10n::AppLocalizations& texts);

// The first character in upper case and the rest in lower case; "" stays "".
QString capitalize(const QString& text);

// By the lower-cased value name: "mild" yellow, "moderate" orange, anything else red.
QColor storedSeverityColor(AnisocoriaSeverity severity);

// One row of the nerve-wreath panel; the status icon marks `good`.
struct NerveWreathRow {
    QString label;
    QString value;
    QString statusWord;
    QColor colour;
    bool good = false;

    bool operator==(const NerveWreathRow&) const = default;
};

// Ratio (with the fixed English status word), asymmetry and form type (as stored).
std::vector<NerveWreathRow> storedNerveWreathRows(const ANWAssessment& assessment,
                                                  const l10n::AppLocalizations& texts);

// "D" for the right eye, "S" for the left.
QString sideLetter(bool isRightEye);

// One row of the both-eye comparison: right value first, the absolute difference, highlighted above 5.
struct ComparisonRow {
    QString label;
    double right = 0;
    double left = 0;
    double difference = 0;
    bool highlight = false;

    bool operator==(const ComparisonRow&) const = default;
};

// P/I ratio, ellipseness, circularity, and the nerve-wreath ratio when both eyes have an assessment.
std::vector<ComparisonRow> storedComparisonRows(const EyeAnalysisResult& right, const EyeAnalysisResult& left,
                                                const l10n::AppLocalizations& texts);

} // namespace oravel
