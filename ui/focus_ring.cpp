/*
 * Draws an accent ring around the control that has the keyboard focus, and only while the last
 * input was a key. One controller, made by install and owned by the application, watches every
 * input event and every focus change, and picks the widget to circle through wantsRing and
 * ringTargetOf. It finds or makes that window's FocusRing and hides the ring it showed before. The
 * ring filters the events of its target and of each ancestor. On any move, resize, show, hide or
 * reparent it places itself again on the next event-loop turn, clipped to the scroll viewports
 * around the target.
 */
#include "ui/focus_ring.h"

#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace oravel {

namespace {

// These are dynamic property names kept on controls: setHasOwnFocusIndicator and setRingTarget
// write them, and wantsRing and ringTargetOf read them.
const char* const kOwnIndicator = "oravelOwnFocusIndicator";
const char* const kRingTarget = "oravelRingTarget";

// What the ring goes around while `focus` has the focus.
QWidget* ringTargetOf(QWidget* focus) {
    if (!focus)
        return nullptr;
    const auto target = focus->property(kRingTarget).value<QPointer<QWidget>>();
    // The stored part is used only while it still exists (the QPointer reads null once it is
    // deleted) and lies inside the focused control. Otherwise the ring goes around the focus
    // itself.
    return target && focus->isAncestorOf(target) ? target.data() : focus;
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// Follows the input the user gives (keyboard or mouse) and the application's focus, and puts the
// ring of the focused control's window around it.
class FocusRingController : public QObject {
public:
    // Its parent is the application, so it lives as long as the application does, and the
    // application-wide filter sees the events of every object.
    FocusRingController() : QObject(qApp) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    }

    bool keyboard = false;
    QPointer<FocusRing> shown;

    void refresh();

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            // A modifier alone does not count, so holding Shift or Ctrl for a mouse click leaves
            // the ring hidden.
            if (!keyboard && !isModifierKey(static_cast<QKeyEvent*>(event)->key()))
                setKeyboard(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (keyboard)
                setKeyboard(false);
            break;
        default:
            break;
        }
        // It never consumes an event; it only watches.
        return false;
    }

private:
    void setKeyboard(bool on) {
        keyboard = on;
        refresh();
        // Item views paint the indicator on their current row themselves.
        if (auto* view = qobject_cast<QAbstractItemView*>(QApplication::focusWidget()))
            view->viewport()->update();
    }
};

// install sets this once and nothing resets it; while it is null, the static queries answer as if
// nothing were shown.
FocusRingController* controller = nullptr;

// The ring is a picture of where the focus is, not a thing of its own: assistive technology, which
// follows the focus itself, is told it is not there to be read.
class FocusRingAccessible : public QAccessibleWidget {
public:
    explicit FocusRingAccessible(QWidget* ring) : QAccessibleWidget(ring, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* focusRingAccessible(const QString&, QObject* object) {
    // It answers only for FocusRing objects and returns nullptr for all others, leaving them to
    // other factories.
    if (auto* ring = qobject_cast<FocusRing*>(object))
        return new FocusRingAccessible(ring);
    return nullptr;
}

} // namespace

void FocusRing::install() {
    if (!controller) {
        controller = new FocusRingController;
        QAccessible::installFactory(focusRingAccessible);
    }
}

bool FocusRing::isKeyboardFocusVisible() {
    return controller && controller->keyboard;
}

QWidget* FocusRing::currentTarget() {
    // A ring that is hidden, for example because its target is hidden or in another window,
    // reports no target.
    if (!controller || !controller->shown || !controller->shown->isVisible())
        return nullptr;
    return controller->shown->target_;
}

FocusRing* FocusRing::of(const QWidget* window) {
    return window ? window->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusRing::setHasOwnFocusIndicator(QWidget* control, bool own) {
    control->setProperty(kOwnIndicator, own);
}

void FocusRing::setRingTarget(QWidget* control, QWidget* target) {
    control->setProperty(kRingTarget, QVariant::fromValue(QPointer<QWidget>(target)));
    if (controller && QApplication::focusWidget() == control)
        controller->refresh();
}

bool FocusRing::wantsRing(const QWidget* widget) {
    if (!widget || widget->isWindow() || widget->property(kOwnIndicator).toBool())
        return false;
    // A control that takes the focus only by click or wheel gets no ring.
    if (!(widget->focusPolicy() & Qt::TabFocus))
        return false;
    // Text inputs show their focus with their border; item views on their current row.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QAbstractItemView*>(widget))
        return false;
    // A whole page that takes the keys itself is no control to point at.
    return !qobject_cast<const Navigator*>(widget->parentWidget());
}

void FocusRingController::refresh() {
    QWidget* focus = QApplication::focusWidget();
    // When the mouse was used last, target is null, so the ring shown until now is hidden below.
    QWidget* target = keyboard && FocusRing::wantsRing(focus) ? ringTargetOf(focus) : nullptr;
    FocusRing* ring = target ? FocusRing::of(target->window()) : nullptr;
    // There is one ring per window, made the first time a control in that window needs it, as a
    // direct child that FocusRing::of finds again.
    if (target && !ring)
        ring = new FocusRing(target->window());
    if (shown && shown != ring)
        shown->follow(nullptr);
    shown = ring;
    if (ring)
        ring->follow(target);
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    // Clicks pass through to the controls under the ring, and NoFocus keeps it from ever taking
    // the focus itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget* target) {
    // The filters on the old target and its ancestors are removed first; entries already deleted
    // read null and are skipped.
    for (const QPointer<QWidget>& w : std::as_const(watched_))
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
    target_ = target;
    if (!target) {
        hide();
        return;
    }
    // The target and every ancestor up to the window are watched, so scrolling or moving any
    // container places the ring again.
    for (QWidget* w = target; w && w != parentWidget(); w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
    place();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // Many such events in one pass lead to a single place call.
        schedulePlace();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::schedulePlace() {
    if (placeScheduled_)
        return;
    placeScheduled_ = true;
    // With the ring as the timer's context, the call is dropped if the ring is destroyed before
    // the next event-loop turn.
    QTimer::singleShot(0, this, [this] {
        placeScheduled_ = false;
        place();
    });
}

void FocusRing::place() {
    QWidget* window = parentWidget();
    // The ring is hidden when there is no target, when the target is hidden, or when it now sits
    // in another window.
    if (!target_ || !target_->isVisible() || target_->window() != window) {
        hide();
        return;
    }
    const int extent = kGap + kWidth;
    const QRect control(target_->mapTo(window, QPoint(0, 0)), target_->size());
    // The ring reaches kGap + kWidth = 4 px beyond the control. For example, a 100×30 control at
    // (10,20) gives a ring 108×38 at (6,16).
    const QRect ring = control.adjusted(-extent, -extent, extent, extent);
    // Cut where the control is cut: by the viewports of the scroll areas it sits in.
    QRegion clip(QRect(QPoint(0, 0), ring.size()));
    // Each viewport's rectangle is mapped into the window and shifted by the ring's top left, so
    // it lands in the ring's own coordinates.
    for (QWidget* w = target_->parentWidget(); w && w != window; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            clip &= QRect(w->mapTo(window, QPoint(0, 0)) - ring.topLeft(), w->size());
    }
    clip_ = clip;
    setGeometry(ring);
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!target_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(clip_);
    // The pen is centred on the path, so an inset of half the pen width keeps the 2 px stroke
    // between 0 and 2. That leaves a 2 px gap before the control, which starts at 4.
    const QRectF line = QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
    double radius = 6.0;
    if (auto* button = qobject_cast<const Button*>(target_.data()))
        radius = button->buttonStyle().radius;
    else if (auto* box = qobject_cast<const Box*>(target_.data()))
        radius = box->style().radius;
    // The radius follows the control's corner outward. A button of radius 8 in a 108×38 ring gives
    // 8+2+1 = 11, which is under half of min(106,36) = 18, so the radius stays 11.
    radius = std::min(radius + kGap + kWidth / 2.0, std::min(line.width(), line.height()) / 2.0);
    painter.setPen(QPen(theme::accent, kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
}

} // namespace oravel
