#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace oravel {

// The first screen: the glowing eye and the product name fade in and settle with a spring over
// 1.5 s, then the splash replaces itself by the home screen 3 s after it was created.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    // Called once, at the first frame the splash paints (the start-up measurement hooks in here).
    static void setFirstPaintObserver(std::function<void()> observer);

    // The animation's values at a point of time (0 to 1 of its 1500 ms): opacity with an ease-in
    // cubic, scale from 0.8 to 1.0 through an elastic-out curve of period 0.4 (it overshoots 1.0).
    static double fadeAt(double t);
    static double scaleAt(double t);

    double progress() const { return progress_; }

signals:
    // Once, after the first frame has been painted (after the observer above).
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finishSplash();

    QVariantAnimation* animation_;
    QVariantAnimation* spinner_;
    double progress_ = 0.0;
    double spin_ = 0.0;
    bool painted_ = false;
    bool waitingForTop_ = false;
};

} // namespace oravel
