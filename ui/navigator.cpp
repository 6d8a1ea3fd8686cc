#include "ui/navigator.h"

#include "ui/accessibility.h"
#include "ui/focus_ring.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace oravel {

namespace {

const char* const kInitialFocus = "oravelInitialFocus";
const char* const kSkippedByInitialFocus = "oravelSkippedByInitialFocus";
const char* const kFocusedInstead = "oravelFocusedInstead";
const char* const kIgnoresBack = "oravelIgnoresBack";

// Scrolls the focused control into view with its ring, and a little room around it.
bool revealFocused(QWidget* control) {
    const int margin = FocusRing::kGap + FocusRing::kWidth + 4;
    return revealInScrollAreas(control, margin, margin);
}

bool isSkippedByInitialFocus(const QWidget* widget, const QWidget* route) {
    for (const QWidget* w = widget; w && w != route; w = w->parentWidget())
        if (w->property(kSkippedByInitialFocus).toBool())
            return true;
    return false;
}

} // namespace

// The barrier of a dialog or bottom sheet, holding its content.
class ModalBarrier : public QWidget {
public:
    ModalBarrier(QWidget* content, RouteKind kind, ModalOptions options, Navigator* navigator)
        : QWidget(navigator), content_(content), kind_(kind), options_(options), navigator_(navigator) {
        content->setParent(this);
        markAsModalDialog(content);
        content->installEventFilter(this);
        content->show();
    }

    void placeContent() {
        if (!content_)
            return;
        const QRect area = rect();
        if (kind_ == RouteKind::dialog) {
            // The margin keeps the dimmed page visible around the dialog, as on a phone-sized window.
            const QRect available = area.adjusted(40, 24, -40, -24);
            const QSize hint = content_->sizeHint().expandedTo(content_->minimumSizeHint());
            const int width =
                std::clamp(hint.width(), std::min(280, available.width()), std::max(0, available.width()));
            int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : hint.height();
            height = std::min(std::max(height, content_->minimumHeight()), std::max(0, available.height()));
            content_->setGeometry(
                QRect(QPoint(area.center().x() - width / 2 + 1, area.center().y() - height / 2 + 1),
                      QSize(width, height)));
        } else {
            const int width = std::min(area.width(), 640);
            const QSize hint = content_->sizeHint();
            int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : hint.height();
            height = std::min(height, int(area.height() * options_.sheetMaxHeightFraction));
            // The cap gives way to what the content cannot do without: squeezed below its minimum,
            // its rows overlap and its buttons lose the bottom of their text.
            height = std::max(height, std::min(content_->minimumSizeHint().height(), area.height()));
            content_->setGeometry(
                QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height));
        }
    }

    bool dismissible() const { return options_.barrierDismissible; }

protected:
    // Tab and Shift+Tab go round the controls of the dialog and never out to what lies beneath it.
    bool focusNextPrevChild(bool next) override {
        const QList<QWidget*> controls = Navigator::focusableControls(content_);
        if (controls.isEmpty())
            return true;
        const int n = int(controls.size());
        int at = -1;
        for (QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
            at = int(controls.indexOf(w));
        const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        QWidget* target = controls[to];
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        scrollIntoView(target);
        return true;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::barrier);
    }
    void resizeEvent(QResizeEvent*) override { placeContent(); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        pressedOutside_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (pressedOutside_ && options_.barrierDismissible && rect().contains(event->position().toPoint()))
            navigator_->removeRouteOf(this);
        pressedOutside_ = false;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content asks for another size (its texts changed language): place it again.
        if (watched == content_ && event->type() == QEvent::LayoutRequest)
            placeContent();
        return false;
    }

private:
    QPointer<QWidget> content_;
    RouteKind kind_;
    ModalOptions options_;
    Navigator* navigator_;
    bool pressedOutside_ = false;
};

// Draws a route coming in or going out over a still picture of what lies beneath, and keeps input
// away from the routes while it runs.
class RouteTransition : public QWidget {
public:
    explicit RouteTransition(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
        hide();
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
        connect(animation_, &QVariantAnimation::finished, this, [this] { done(); });
    }

    void start(const QPixmap& base, const QPixmap& moving, bool entering, bool page, int durationMs,
               std::function<void()> onFinished) {
        finish();
        base_ = base;
        moving_ = moving;
        entering_ = entering;
        page_ = page;
        onFinished_ = std::move(onFinished);
        progress_ = 0.0;
        if (durationMs <= 0) {
            done();
            return;
        }
        setGeometry(parentWidget()->rect());
        show();
        raise();
        animation_->setDuration(durationMs);
        animation_->setEasingCurve(entering ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
        animation_->start();
    }

    bool running() const { return animation_->state() == QAbstractAnimation::Running; }

    // The route coming in changed after its picture was taken (it scrolled to its focus).
    void setMoving(const QPixmap& moving) {
        moving_ = moving;
        update();
    }

    void finish() {
        if (running()) {
            animation_->stop();
            done();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(0, 0, base_);
        const double t = entering_ ? progress_ : 1.0 - progress_;
        painter.setOpacity(std::clamp(t, 0.0, 1.0));
        if (page_) {
            // The page grows into place from slightly smaller, as it fades in.
            const double scale = 0.94 + 0.06 * t;
            painter.translate(width() / 2.0, height() / 2.0);
            painter.scale(scale, scale);
            painter.translate(-width() / 2.0, -height() / 2.0);
        }
        painter.drawPixmap(0, 0, moving_);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    void done() {
        hide();
        base_ = {};
        moving_ = {};
        if (auto callback = std::exchange(onFinished_, {}))
            callback();
    }

    QVariantAnimation* animation_;
    QPixmap base_;
    QPixmap moving_;
    bool entering_ = true;
    bool page_ = true;
    double progress_ = 0.0;
    std::function<void()> onFinished_;
};

struct Navigator::Route {
    RouteKind kind = RouteKind::page;
    QPointer<QWidget> content; // the widget given by the caller
    QPointer<QWidget> holder;  // what sits in the stack: the page itself, or the modal barrier
    std::type_index type = typeid(void);
    ModalOptions options;
    RouteResultCallback onPopped;
    QPointer<QWidget> opener; // had the focus before the route came; it gets it back when it goes
};

namespace {
QPointer<Navigator> applicationNavigator;
}

Navigator::Navigator(QWidget* parent)
    : QWidget(parent), transition_(new RouteTransition(this)), notices_(new NoticeHost(this)),
      pageMs_(theme::pageTransitionMs), modalMs_(theme::modalTransitionMs) {
    setAutoFillBackground(false);
    FocusRing::install();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepFocusInTopRoute(now); });
}

Navigator::~Navigator() {
    if (applicationNavigator == this)
        applicationNavigator = nullptr;
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    return nullptr;
}

Navigator* Navigator::application() {
    return applicationNavigator;
}

void Navigator::setApplication(Navigator* navigator) {
    applicationNavigator = navigator;
}

void Navigator::setTransitionDurations(int pageMs, int modalMs) {
    pageMs_ = std::max(0, pageMs);
    modalMs_ = std::max(0, modalMs);
}

QWidget* Navigator::routeAt(int index) const {
    if (index < 0 || index >= depth())
        return nullptr;
    return routes_[std::size_t(index)]->content;
}

RouteKind Navigator::topKind() const {
    return routes_.empty() ? RouteKind::page : routes_.back()->kind;
}

QWidget* Navigator::currentPage() const {
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
        if ((*it)->kind == RouteKind::page)
            return (*it)->content;
    return nullptr;
}

bool Navigator::isTransitioning() const {
    return transition_->running();
}

void Navigator::finishTransition() {
    transition_->finish();
}

QPixmap Navigator::snapshot() {
    transition_->hide();
    notices_->setNoticesVisible(false);
    QPixmap picture = grab();
    notices_->setNoticesVisible(true);
    return picture;
}

void Navigator::startTransition(const QPixmap& base, const QPixmap& moving, bool entering, bool page) {
    if (!isVisible()) {
        updateVisibility();
        return;
    }
    transition_->start(base, moving, entering, page, page ? pageMs_ : modalMs_, [this] {
        updateVisibility();
        emit transitionFinished();
    });
    restack();
}

void Navigator::layoutRoute(Route& route) {
    if (route.holder)
        route.holder->setGeometry(QRect(0, 0, width(), height() - std::min(coveredAtBottom_, height())));
}

void Navigator::setCoveredAtBottom(int px) {
    px = std::max(0, px);
    if (px == coveredAtBottom_)
        return;
    coveredAtBottom_ = px;
    for (auto& route : routes_)
        layoutRoute(*route);
    update();
    // The focused control may have been in the part that the notice now takes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* focus = QApplication::focusWidget();
            if (focus && isAncestorOf(focus)) {
                settlePendingLayouts();
                revealFocused(focus);
            }
        },
        Qt::QueuedConnection);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason || !isAncestorOf(control))
        return false;
    if (revealFocused(control))
        revealedFocus_ = true;
    // Once pending layouts have settled (a route just shown, texts that changed), again.
    QMetaObject::invokeMethod(
        this,
        [control = QPointer<QWidget>(control)] {
            if (control && control->hasFocus()) {
                settlePendingLayouts();
                revealFocused(control);
            }
        },
        Qt::QueuedConnection);
    return false;
}

void Navigator::paintEvent(QPaintEvent*) {
    // The strip the notices take stays dimmed with the routes while a dialog or sheet is open.
    if (coveredAtBottom_ <= 0 || topKind() == RouteKind::page)
        return;
    QPainter painter(this);
    painter.fillRect(rect().adjusted(0, height() - coveredAtBottom_, 0, 0), theme::barrier);
}

void Navigator::swapIn(int removeCount, RouteKind kind, QWidget* widget, ModalOptions options,
                       RouteResultCallback onPopped) {
    transition_->finish();
    const bool animate = isVisible() && !routes_.empty();
    const QPixmap before = animate ? snapshot() : QPixmap();
    QPointer<QWidget> opener = QApplication::focusWidget();

    std::vector<std::unique_ptr<Route>> removed;
    for (int i = 0; i < removeCount && !routes_.empty(); ++i) {
        removed.push_back(std::move(routes_.back()));
        routes_.pop_back();
        if (QWidget* holder = removed.back()->holder) {
            holder->hide();
            holder->deleteLater();
        }
    }

    auto route = std::make_unique<Route>();
    route->kind = kind;
    route->content = widget;
    route->type = std::type_index(typeid(*widget));
    route->options = options;
    route->onPopped = std::move(onPopped);
    // A route put in place of another hands the focus back to where that one would have.
    route->opener = removed.empty() ? opener : removed.front()->opener;
    if (kind == RouteKind::page) {
        widget->setParent(this);
        route->holder = widget;
    } else {
        route->holder = new ModalBarrier(widget, kind, options, this);
    }
    Route& added = *route;
    routes_.push_back(std::move(route));
    layoutRoute(added);
    added.holder->show();
    // The route's first frame (the picture that fades in) is the one it keeps: laid out at its
    // final size, not as it was before its texts and layouts had settled.
    settlePendingLayouts();
    // Whether the route took the focus itself on being shown; hiding the page beneath moves the
    // focus on by itself, which is no choice of the route's.
    QWidget* focus = QApplication::focusWidget();
    const bool routeChoseFocus = focus && (focus == widget || widget->isAncestorOf(focus));
    restack();
    if (animate)
        startTransition(before, added.holder->grab(), true, kind == RouteKind::page);
    else
        updateVisibility();
    revealedFocus_ = false;
    focusInitialControl(widget, !routeChoseFocus);
    if (revealedFocus_ && transition_->running() && added.holder)
        transition_->setMoving(added.holder->grab());
    emit routesChanged();
    // Top first, as if each had been popped in turn.
    for (auto& old : removed)
        if (old->onPopped)
            old->onPopped(QVariant());
}

void Navigator::push(QWidget* page, RouteResultCallback onPopped) {
    swapIn(0, RouteKind::page, page, {}, std::move(onPopped));
}

bool Navigator::pushUnlessTopIsSameKind(QWidget* page, RouteResultCallback onPopped) {
    if (!routes_.empty() && routes_.back()->type == std::type_index(typeid(*page))) {
        delete page;
        return false;
    }
    push(page, std::move(onPopped));
    return true;
}

void Navigator::replace(QWidget* page, RouteResultCallback onPopped) {
    swapIn(1, RouteKind::page, page, {}, std::move(onPopped));
}

void Navigator::clearAndShow(QWidget* page) {
    swapIn(depth(), RouteKind::page, page, {}, {});
}

void Navigator::showDialog(QWidget* content, ModalOptions options, RouteResultCallback onClosed) {
    swapIn(0, RouteKind::dialog, content, options, std::move(onClosed));
}

void Navigator::showBottomSheet(QWidget* content, ModalOptions options, RouteResultCallback onClosed) {
    swapIn(0, RouteKind::bottomSheet, content, options, std::move(onClosed));
}

bool Navigator::pop(const QVariant& result) {
    if (routes_.size() <= 1)
        return false;
    auto* guarded = dynamic_cast<PopGuardedPage*>(topRoute());
    closeRouteAt(depth() - 1, result, true);
    if (guarded)
        guarded->afterPopped();
    return true;
}

bool Navigator::handleBack() {
    if (routes_.size() <= 1)
        return false;
    const Route& top = *routes_.back();
    if (top.kind != RouteKind::page && !top.options.barrierDismissible)
        return false;
    if (top.kind == RouteKind::page && top.content && top.content->property(kIgnoresBack).toBool())
        return false;
    return pop();
}

void Navigator::setIgnoresBack(QWidget* page) {
    page->setProperty(kIgnoresBack, true);
}

int Navigator::indexOfRouteHolding(const QWidget* widget) const {
    for (int i = depth() - 1; i >= 0; --i) {
        const QWidget* holder = routes_[std::size_t(i)]->holder;
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (w == holder)
                return i;
    }
    return -1;
}

bool Navigator::removeRouteOf(const QWidget* widget, const QVariant& result) {
    const int index = indexOfRouteHolding(widget);
    if (index < 0 || routes_.size() <= 1)
        return false;
    closeRouteAt(index, result, index == depth() - 1);
    return true;
}

void Navigator::closeRouteAt(int index, const QVariant& result, bool animate) {
    transition_->finish();
    const bool wasTop = index == depth() - 1;
    std::unique_ptr<Route> route = std::move(routes_[std::size_t(index)]);
    routes_.erase(routes_.begin() + index);
    QWidget* focus = QApplication::focusWidget();
    const bool focusWasInRoute = focus && route->holder && route->holder->isAncestorOf(focus);
    const bool page = route->kind == RouteKind::page;
    QPixmap leaving;
    if (animate && isVisible() && route->holder)
        leaving = route->holder->grab();
    if (route->holder) {
        route->holder->hide();
        // Later, not now: the route may be closing itself from one of its own buttons.
        route->holder->deleteLater();
    }
    updateVisibility();
    restack();
    if (!leaving.isNull())
        startTransition(snapshot(), leaving, false, page);
    if (QWidget* top = topRoute(); top && (wasTop || focusWasInRoute)) {
        // Back to the control that opened the route, when it is still there to take it.
        QWidget* opener = route->opener;
        const QWidget* topHolder = routes_.back()->holder;
        const bool openerUsable = opener && opener->isVisible() && opener->isEnabled() &&
                                  (!isAncestorOf(opener) || (topHolder && topHolder->isAncestorOf(opener)));
        if (openerUsable)
            opener->setFocus(Qt::OtherFocusReason);
        else
            focusInitialControl(top, true);
    }
    emit routesChanged();
    if (route->onPopped)
        route->onPopped(result);
}

void Navigator::setInitialFocus(QWidget* route, QWidget* control) {
    route->setProperty(kInitialFocus, QVariant::fromValue(static_cast<QObject*>(control)));
}

void Navigator::setSkippedByInitialFocus(QWidget* bar) {
    bar->setProperty(kSkippedByInitialFocus, true);
}

QList<QWidget*> Navigator::focusableControls(const QWidget* route) {
    QList<QWidget*> controls;
    if (!route)
        return controls;
    // The focus chain runs through the whole window; the route's part of it is what lies inside.
    QWidget* start = route->window();
    QWidget* w = start;
    do {
        // Visible as far as the route goes: a route added before its window is shown has its
        // focus in place for when the window comes.
        if (route->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(route) &&
            w->isEnabled() && !w->focusProxy() && w->window() == start)
            controls.append(w);
        w = w->nextInFocusChain();
    } while (w && w != start);
    return controls;
}

void Navigator::focusInitialControl(QWidget* route, bool anew) {
    if (!route)
        return;
    // A route that took the focus itself while it was being shown keeps it there.
    if (QWidget* focus = QApplication::focusWidget();
        !anew && focus && (focus == route || route->isAncestorOf(focus)))
        return;
    auto* chosen = qobject_cast<QWidget*>(route->property(kInitialFocus).value<QObject*>());
    if (chosen && chosen->isVisibleTo(route) && chosen->isEnabled()) {
        chosen->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* instead = route;
    for (QWidget* control : focusableControls(route)) {
        // A scroll area that only holds other controls is no place to start from.
        const bool container = qobject_cast<QScrollArea*>(control) != nullptr;
        if (!container && !isSkippedByInitialFocus(control, route)) {
            instead = control;
            break;
        }
    }
    instead->setFocus(Qt::OtherFocusReason);
    if (chosen)
        route->setProperty(kFocusedInstead, QVariant::fromValue(QPointer<QObject>(instead)));
}

void Navigator::initialControlEnabled(QWidget* route) {
    const QPointer<QObject> instead = route->property(kFocusedInstead).value<QPointer<QObject>>();
    route->setProperty(kFocusedInstead, QVariant());
    auto* chosen = qobject_cast<QWidget*>(route->property(kInitialFocus).value<QObject*>());
    if (instead && chosen && chosen->isEnabled() && chosen->isVisibleTo(route) &&
        QApplication::focusWidget() == instead)
        chosen->setFocus(Qt::OtherFocusReason);
}

void Navigator::keepFocusInTopRoute(QWidget* now) {
    if (!now || routes_.empty() || routes_.back()->kind == RouteKind::page || !isAncestorOf(now))
        return;
    const Route& top = *routes_.back();
    if (!top.holder || top.holder->isAncestorOf(now))
        return;
    // The notices float over every route; their actions stay within reach.
    for (QWidget* w = now; w && w != this; w = w->parentWidget())
        if (qobject_cast<NoticeWidget*>(w))
            return;
    // Later, not from inside the focus change that is still being delivered.
    QMetaObject::invokeMethod(
        this,
        [this, content = top.content] {
            if (content && !routes_.empty() && routes_.back()->content == content) {
                QWidget* focus = QApplication::focusWidget();
                if (!focus || (focus != content && !content->isAncestorOf(focus)))
                    focusInitialControl(content, true);
            }
        },
        Qt::QueuedConnection);
}

void Navigator::updateVisibility() {
    // Everything from the topmost page upwards is drawn; pages under it are hidden while covered
    // (they keep their state).
    int firstShown = 0;
    for (int i = depth() - 1; i >= 0; --i)
        if (routes_[std::size_t(i)]->kind == RouteKind::page) {
            firstShown = i;
            break;
        }
    for (int i = 0; i < depth(); ++i)
        if (QWidget* holder = routes_[std::size_t(i)]->holder)
            holder->setVisible(i >= firstShown);
}

void Navigator::restack() {
    for (auto& route : routes_)
        if (route->holder)
            route->holder->raise();
    if (transition_->isVisible())
        transition_->raise();
    notices_->raiseNotices();
    if (coveredAtBottom_ > 0)
        update(); // the strip below the routes follows whether a dialog is open
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (auto& route : routes_)
        layoutRoute(*route);
    transition_->finish();
    notices_->layoutNotices();
}

} // namespace oravel
