#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/eye_analysis_result.h"
#include "l10n/app_localizations.h"
#include "ui/theme.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The cards of a successful analysis, built from its result records in the texts of `texts`. Each
// builder returns one element of the results column; the caller decides which ones are shown.
namespace oravel {

// A plain-text label of the results list in a theme text style. Its colour goes through the palette,
// which is enough for labels that are built once and never recoloured; a style sheet per label (as
// theme::applyTextStyle sets) made the long list slow to build.
QLabel* cardLabel(const QString& text, const theme::TextStyle& style, QWidget* parent, bool wrap = false);

// One row's value and how it is rated: the colour of the value and the status word under the label.
struct RatedValue {
    QString value;
    QColor color;
    QString status;
};

// The four metric rows and the confidence row of an eye card, rated as the live cards rate them.
RatedValue ratePupilIrisRatio(double ratio, const l10n::AppLocalizations& texts);
RatedValue rateEllipseness(double ellipseness, const l10n::AppLocalizations& texts);
RatedValue rateCircularity(double circularity, const l10n::AppLocalizations& texts);
RatedValue rateDecentralization(double decentralization, const l10n::AppLocalizations& texts);
RatedValue rateConfidence(double confidence, const l10n::AppLocalizations& texts);

// The colour of the anisocoria card by severity: severe red, moderate orange, otherwise dark yellow.
QColor anisocoriaColor(AnisocoriaSeverity severity);
// Whether a comparison difference is drawn in red (above 5 percentage points).
inline bool isComparisonHighlighted(double difference) {
    return difference > 5.0;
}

// Decodes the picture of an eye tile on a worker, upright and at about twice `box` (JPEG decoders
// scale while decoding), and hands it to `done` on `context`'s thread: a null image when the file
// cannot be decoded. The live results' tiles and the stored results' tiles load their pictures so.
void loadTileImageInBackground(const QString& path, QSize box, QObject* context,
                               std::function<void(const QImage&)> done);

// Tests replace the decoding (to hold it back, say); an empty function restores it. Called on the
// worker.
using TileImageDecoder = std::function<QImage(const QString& path, QSize box)>;
void setTileImageDecoderForTesting(TileImageDecoder decoder);

// Draws the image as large as it fits in the area, centred, keeping its aspect ratio.
void drawImageFitted(QPainter& painter, const QRectF& area, const QImage& image);

// An eye picture in a tile: loaded away from the interface thread at the tile's size, so a camera
// picture of many megapixels never holds up the screen.
class EyeImageTile : public QWidget {
    Q_OBJECT
public:
    EyeImageTile(const QString& path, const QString& label, const std::optional<EyeAnalysisResult>& result,
                 QWidget* parent = nullptr);

    QColor color() const { return color_; }
    bool isImageLoaded() const { return loaded_; }
    QString gradeText() const;

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QImage image_;
    bool loaded_ = false;
    QLabel* grade_ = nullptr;
};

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
