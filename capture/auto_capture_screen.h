#pragma once

#include "capture/auto_capture_state.h"
#include "capture/capture_result.h"
#include "ui/localizations.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QVariantAnimation;

namespace oravel {

class Button;
class ProgressSpinner;

// Pushes the auto-capture screen on the application's navigator; onResult runs once when it closes,
// with the capture or with nothing when it was closed without one.
void openAutoCaptureScreen(std::function<void(std::optional<CaptureResult>)> onResult);

// The live picture with everything drawn over it: guide circle, pupil marker, quality panel,
// countdown, status chip and the white panel of a capture; the zoom slider and the sound button are
// its children. Before the camera streams it shows the starting view.
class AutoCaptureLiveView : public QWidget {
    Q_OBJECT
public:
    explicit AutoCaptureLiveView(AutoCaptureScreenState& state, QWidget* parent = nullptr);

    // The 3:4 picture area inside the view.
    QRectF previewRect() const;
    QString chipText() const;
    QColor chipColor() const;
    QColor guideColor() const;
    // The rows of the quality panel as shown ("Sharp: 120"), with whether each passes.
    std::vector<std::pair<QString, bool>> qualityRows() const;

    Button* soundButton() const { return sound_; }
    QSlider* zoomSlider() const { return zoom_; }

    // Takes the new state: the slider's range, the sound icon and the animated colours.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintStarting(QPainter& painter);
    void paintLive(QPainter& painter);
    void paintQualityPanel(QPainter& painter, const QRectF& preview);
    void paintChip(QPainter& painter, const QRectF& preview);
    void placeControls();
    void watchController();

    AutoCaptureScreenState& state_;
    Button* sound_;
    QSlider* zoom_;
    ProgressSpinner* spinner_;
    QPointer<CameraController> watched_;
    // Colours move to their new values over 200 ms.
    struct Look {
        QColor guide;
        double guideWidth = 2;
        QColor glow;
        QColor chip;
    };
    Look targetLook() const;
    Look shownLook() const;
    Look from_;
    Look to_;
    QVariantAnimation* animation_;
    QImage guideGlow_;
    QColor guideGlowColor_;
};

// The round capture button: white when a capture can be taken, faint otherwise.
class CaptureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CaptureButton(QWidget* parent = nullptr);
    void setLook(bool canCapture, bool hintShown);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool canCapture_ = false;
    bool hint_ = false;
    double shown_ = 0.0; // 0 faint, 1 ready
    QVariantAnimation* animation_;
    QImage glow_;
};

// The screen that photographs the right eye hands-free.
class AutoCaptureScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit AutoCaptureScreen(Clock& clock = programClock(), QWidget* parent = nullptr);
    ~AutoCaptureScreen() override;

    AutoCaptureScreenState& state() { return *state_; }
    AutoCaptureLiveView* liveView() const { return live_; }
    Button* closeButton() const { return close_; }
    Button* switchButton() const { return switch_; }
    CaptureButton* captureButton() const { return capture_; }
    QString statusLineText() const;
    QString progressText() const;
    bool progressShown() const;
    double progressFraction() const;

signals:
    // The close icon was pressed (the screen closes without a result).
    void closeRequested();

protected:
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AutoCaptureScreenState* state_;
    Button* close_;
    QLabel* title_;
    QLabel* subtitle_;
    Button* switch_;
    AutoCaptureLiveView* live_;
    QWidget* progressRow_;
    class FrameCountBar* progressBar_;
    QLabel* progressLabel_;
    CaptureButton* capture_;
    QLabel* statusLine_;
};

} // namespace oravel
