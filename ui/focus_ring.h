#pragma once

#include <QPointer>
#include <QWidget>

namespace oravel {

// The keyboard focus indicator of every control of the kit: a 2 px ring in the accent, 2 px away
// from the control, drawn over the window so that it is not cut by the control's own bounds. It shows
// only while the keyboard is in use: a mouse press hides it, the next key press brings it back, as
// people know it from the web's focus-visible.
//
// Text fields draw their own focused border and item views draw it on their current row (they ask
// isKeyboardFocusVisible); a control that draws its own indicator can opt out with
// setHasOwnFocusIndicator.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 2;
    static constexpr int kGap = 2;

    // Starts following the focus of the whole application (once; later calls do nothing).
    static void install();
    // Whether the focus should be shown now: the last input was a key, not a mouse press.
    static bool isKeyboardFocusVisible();
    // The control the ring is drawn around, or nullptr while none is shown.
    static QWidget* currentTarget();
    // The ring of `window`, or nullptr.
    static FocusRing* of(const QWidget* window);

    static void setHasOwnFocusIndicator(QWidget* control, bool own = true);
    // While `control` has the focus the ring goes around `target`, a part of it (the item a reading
    // area is on); nullptr: around the control itself. Takes effect at once.
    static void setRingTarget(QWidget* control, QWidget* target);
    // Whether the ring goes around `widget` when it has the focus.
    static bool wantsRing(const QWidget* widget);

    // One ring per window, made and moved by the application's focus follower.
    explicit FocusRing(QWidget* window);
    void follow(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedulePlace();
    void place();

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
    QRegion clip_; // in the ring's coordinates
    bool placeScheduled_ = false;
};

} // namespace oravel
