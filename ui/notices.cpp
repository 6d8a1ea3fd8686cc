/*
 * Shows short-lived notices at the bottom of a navigator's area in two lanes: one for context-free
 * notices and one for page notices. Each lane holds a queue of widget factories and at most one
 * widget on screen. A show call queues a factory, then either builds the widget at once or asks a
 * current notice with no duration to leave. Each widget's gone signal frees its lane, hands back
 * focus, recomputes the space reserved for notices and starts the next one. Route changes decide
 * whether the page notice moves to the new page or goes. NoticeWidget builds its labels and
 * optional action, slides in and out through one animation of shown_, and turns drags into swipes
 * or clicks.
 */
#include "ui/notices.h"

#include "platform/clock.h"
#include "ui/accessibility.h"
#include "ui/navigator.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace oravel {

// A lane's queue of notices not yet built, plus the one on screen. current is a QPointer, so it
// reads null once its widget is deleted. currentStaysOverNextPage copies the flag of the entry
// that became current, because the widget does not keep it.
struct NoticeHost::Lane {
    struct Waiting {
        // Builds the widget only when the lane is free, so a waiting notice creates no widget and
        // starts no timer.
        std::function<NoticeWidget*()> make;
        bool staysOverNextPage = false;
    };
    std::deque<Waiting> waiting;
    QPointer<NoticeWidget> current;
    bool currentStaysOverNextPage = false;
};

namespace {

// A press and release that moved less than this is a click, not a swipe.
constexpr double kClickSlop = 8.0;

// A saved file's path is one long word: a break opportunity (a zero-width space) after each of its
// separators lets it wrap inside the notice instead of running past the edge.
QString breakableAtSeparators(const QString& text) {
    QString out;
    // Reserves room for about one inserted break per eight characters; for example, 80 characters
    // reserve 90.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        out += c;
        // Each '/', '\\' or '_' is followed by U+200B, so "a/b" becomes "a/", a zero-width space,
        // then "b".
        if (c == u'/' || c == u'\\' || c == u'_')
            out += QChar(0x200B);
    }
    return out;
}

// Walks up the parent chain and is true when the widget or any ancestor is a NoticeWidget. A null
// widget gives false.
bool isInNotice(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const NoticeWidget*>(w))
            return true;
    return false;
}

} // namespace

NoticeHost::NoticeHost(Navigator* navigator)
    : QObject(navigator), navigator_(navigator), contextFree_(std::make_unique<Lane>()),
      page_(std::make_unique<Lane>()) {
    connect(navigator, &Navigator::routesChanged, this, &NoticeHost::followRoutes);
    // Where the focus came from when it went to a notice's action, to go back there after.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Records only a move from outside every notice into one, and only when the old widget
        // lies under the navigator. Moves between a notice's own controls therefore keep the first
        // origin.
        if (isInNotice(now) && old && !isInNotice(old) && navigator_->isAncestorOf(old))
            focusBeforeNotice_ = old;
    });
}

NoticeHost::~NoticeHost() = default;

void NoticeHost::showContextFree(const ContextFreeNotice& notice) {
    // Context-free entries take the default flag, so they never stay over the next page.
    contextFree_->waiting.push_back({[this, notice] { return new NoticeWidget(notice, navigator_); }});
    showOrMakeWay(*contextFree_);
}

void NoticeHost::showPageNotice(const PageNotice& notice) {
    page_->waiting.push_back(
        {[this, notice] { return new NoticeWidget(notice, navigator_); }, notice.staysOverNextPage});
    showOrMakeWay(*page_);
}

void NoticeHost::showOrMakeWay(Lane& lane) {
    // With nothing current the notice shows now. A timed current notice is left to expire, and the
    // new one waits. One with no duration is dismissed, and its gone handler then shows the next.
    if (!lane.current)
        showNext(lane);
    else if (lane.current->staysUntilDismissed() && !lane.current->isLeaving())
        lane.current->dismiss();
}

void NoticeHost::showNext(Lane& lane) {
    if (lane.waiting.empty())
        return;
    // The factory and flag are read from the front entry before it is popped.
    NoticeWidget* widget = lane.waiting.front().make();
    lane.currentStaysOverNextPage = lane.waiting.front().staysOverNextPage;
    lane.waiting.pop_front();
    lane.current = widget;
    const bool isPage = &lane == page_.get();
    // dismiss emits gone before the slide-out starts. So the lane is freed, the space recomputed
    // and the next notice started while the old widget still animates away. The equality check
    // keeps a newer current from being cleared.
    connect(widget, &NoticeWidget::gone, this, [this, &lane, widget] {
        if (lane.current == widget)
            lane.current = nullptr;
        keepRoutesClear();
        giveBackFocus(widget);
        showNext(lane);
    });
    widget->show();
    // shown_ is still about 0 here, so place puts the widget just below the area's bottom edge,
    // from where the animation slides it up.
    widget->place();
    // The context-free notice is raised last, so it lies above a page notice.
    raiseNotices();
    if (isPage)
        pageNoticeOwner_ = navigator_->currentPage();
    keepRoutesClear();
}

void NoticeHost::giveBackFocus(const NoticeWidget* leaving) {
    QWidget* focus = QApplication::focusWidget();
    // Acts only when the focus is inside the leaving notice, such as on its action button.
    if (!focus || !leaving->isAncestorOf(focus))
        return;
    QWidget* top = navigator_->topRoute();
    QWidget* before = focusBeforeNotice_;
    // The earlier focus is used only if it is the top route or lies inside it, and is visible and
    // enabled. Otherwise the top route's initial control gets the focus.
    if (before && top && (before == top || top->isAncestorOf(before)) && before->isVisible() &&
        before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else if (top)
        Navigator::focusInitialControl(top, true);
}

void NoticeHost::followRoutes() {
    std::vector<QPointer<QWidget>> routes;
    for (int i = 0; i < navigator_->depth(); ++i)
        routes.emplace_back(navigator_->routeAt(i));
    const auto inStack = [&routes](const QWidget* widget) {
        return widget && std::any_of(routes.begin(), routes.end(),
                                     [widget](const QPointer<QWidget>& r) { return r == widget; });
    };
    // True when none of the previously known routes is still in the stack. It is also true when
    // none were known, since none_of over an empty list is true.
    const bool stackReplaced = std::none_of(knownRoutes_.begin(), knownRoutes_.end(),
                                            [&](const QPointer<QWidget>& r) { return inStack(r); });
    knownRoutes_ = routes;
    // knownRoutes_ is already updated, so later calls compare against this stack even when no page
    // notice is up. Waiting page notices stay queued.
    if (!page_->current || page_->current->isLeaving())
        return;
    QWidget* page = navigator_->currentPage();
    if (page == pageNoticeOwner_)
        return;
    // When the whole stack was replaced, the notice stays and is handed to the new page.
    if (stackReplaced) {
        pageNoticeOwner_ = page;
        return;
    }
    // Opened over the notice's page: one that stays over the next page is the new page's, with those
    // waiting that stay too; the others go.
    const bool openedOver = inStack(pageNoticeOwner_);
    // When the owner was closed, every waiting entry is dropped. When a page was opened over it,
    // only entries flagged staysOverNextPage remain.
    std::erase_if(page_->waiting, [openedOver](const Lane::Waiting& waiting) {
        return !(openedOver && waiting.staysOverNextPage);
    });
    if (openedOver && page_->currentStaysOverNextPage)
        pageNoticeOwner_ = page;
    else
        hideCurrentPageNotice();
}

void NoticeHost::keepRoutesClear() {
    // The routes are laid out above every notice that is up (their scroll areas shrink to what is
    // left), so no control of theirs lies under one.
    int covered = 0;
    for (const Lane* lane : {page_.get(), contextFree_.get()})
        if (const NoticeWidget* notice = lane->current; notice && !notice->isLeaving())
            covered = std::max(covered, notice->height() + notice->margin().bottom() + 8);
    reserved_ = covered;
    navigator_->setCoveredAtBottom(covered);
}

bool NoticeHost::isContextFreeNoticeShowing() const {
    return contextFree_->current && !contextFree_->current->isLeaving();
}

bool NoticeHost::closeContextFreeNotice() {
    if (!isContextFreeNoticeShowing())
        return false;
    // Dismissed without a direction, so it slides down out of the area.
    contextFree_->current->dismiss();
    return true;
}

bool NoticeHost::isPageNoticeShowing() const {
    return page_->current && !page_->current->isLeaving();
}

void NoticeHost::hideCurrentPageNotice() {
    if (page_->current && !page_->current->isLeaving())
        page_->current->dismiss();
}

void NoticeHost::clearPageNotices() {
    // The queue is cleared first so that the gone handler's showNext finds nothing to bring in.
    page_->waiting.clear();
    hideCurrentPageNotice();
}

NoticeWidget* NoticeHost::contextFreeNoticeWidget() const {
    return contextFree_->current;
}
NoticeWidget* NoticeHost::pageNoticeWidget() const {
    return page_->current;
}

void NoticeHost::raiseNotices() {
    if (page_->current)
        page_->current->raise();
    if (contextFree_->current)
        contextFree_->current->raise();
}

void NoticeHost::layoutNotices() {
    if (page_->current)
        page_->current->place();
    if (contextFree_->current)
        contextFree_->current->place();
    keepRoutesClear();
}

void NoticeHost::setNoticesVisible(bool visible) {
    // Only visibility changes; the lanes, animations and timers are left as they are.
    for (NoticeWidget* widget : {contextFree_->current.data(), page_->current.data()})
        if (widget)
            widget->setVisible(visible);
}

NoticeWidget::NoticeWidget(const ContextFreeNotice& notice, QWidget* parent)
    : QWidget(parent), background_(notice.background), radius_(notice.radius), margin_(notice.margin) {
    setObjectName(QStringLiteral("contextFreeNotice"));
    // The title is 16 and extra bold. The message is light under a title and regular without one.
    build(notice.title, notice.message, {16, theme::extraBold, notice.textColor},
          {14, notice.title.isEmpty() ? theme::regular : theme::light, notice.textColor}, notice.padding,
          std::nullopt);
    start(notice.durationMs);
}

// Page notices use a fixed radius and margins, and pass padding 0 so that build applies its own
// inner margins.
NoticeWidget::NoticeWidget(const PageNotice& notice, QWidget* parent)
    : QWidget(parent), background_(notice.background.value_or(theme::surface)),
      radius_(theme::pageNoticeRadius), margin_(15, 5, 15, theme::noticeBottomMargin),
      action_(notice.action) {
    setObjectName(QStringLiteral("pageNotice"));
    // Under a title line the text is the detail (a saved report's path), a size smaller.
    build(notice.title, notice.text, {14, theme::bold, notice.textColor},
          {notice.title.isEmpty() ? 14 : 11, theme::regular, notice.textColor}, 0, notice.action);
    start(notice.durationMs);
}

void NoticeWidget::build(const QString& title, const QString& message, const theme::TextStyle& titleStyle,
                         const theme::TextStyle& messageStyle, int padding,
                         const std::optional<NoticeAction>& action) {
    // A notice that waits for an answer (its action) is an alert; the others are notifications,
    // read as they appear. Both are heard without the focus leaving the page.
    if (action)
        markAsAlert(this);
    else
        markAsNotification(this);
    // The background comes from paintEvent, not from a style sheet.
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    if (padding > 0)
        row->setContentsMargins(padding, padding, padding, padding);
    else
        row->setContentsMargins(16, 14, action ? 8 : 16, 14);
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    if (!title.isEmpty()) {
        title_ = makeLabel(title, titleStyle, this, true);
        column->addWidget(title_);
    }
    // messageText() returns the text as given, while the label shows the copy with break
    // opportunities.
    messageText_ = message;
    message_ = makeLabel(breakableAtSeparators(message), messageStyle, this, true);
    message_->setObjectName(QStringLiteral("noticeMessage"));
    // Read as it is written, without the break opportunities of a path.
    message_->setAccessibleName(message);
    column->addWidget(message_);
    row->addLayout(column, 1);
    if (action) {
        ButtonStyle style = textButtonStyle();
        style.padding = QMargins(8, 6, 8, 6);
        style.radius = 4;
        // White reads on every notice colour; the accent would vanish on the green of a saved report.
        style.foreground = theme::white;
        style.text.color = theme::white;
        auto* button = new Button(action->label, style, this);
        button->setObjectName(QStringLiteral("noticeAction"));
        connect(button, &QAbstractButton::clicked, this, &NoticeWidget::triggerAction);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
}

QString NoticeWidget::titleText() const {
    return title_ ? title_->text() : QString();
}
QString NoticeWidget::messageText() const {
    return messageText_;
}

void NoticeWidget::triggerAction() {
    // After dismissal has begun, the action never runs, so a second click does nothing.
    if (!action_ || leaving_)
        return;
    // The callback is copied before dismiss, which emits gone and sets the widget on its way to
    // deletion.
    auto callback = action_->onPressed;
    dismiss();
    if (callback)
        callback();
}

void NoticeWidget::start(int durationMs) {
    // A duration of 0 or less starts no timer, and the notice waits for a swipe, click or action.
    staysUntilDismissed_ = durationMs <= 0;
    animation_ = new QVariantAnimation(this);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        place();
    });
    // Slides in from shown_ 0 to 1.
    animate(1.0, {});
    if (durationMs > 0)
        programClock().singleShot(this, durationMs, [this] { dismiss(); });
}

void NoticeWidget::animate(double to, std::function<void()> then) {
    animation_->stop();
    // Removes the previous run's finished callback so it cannot fire at the end of this run.
    disconnect(animation_, &QVariantAnimation::finished, this, nullptr);
    animation_->setStartValue(shown_);
    animation_->setEndValue(to);
    // The duration scales with distance: 0 to 1 takes 251 ms, 0.4 to 0 takes 101 ms, and the +1
    // keeps it above zero when nothing is left to move.
    animation_->setDuration(int(250 * std::abs(to - shown_)) + 1);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    if (then)
        connect(animation_, &QVariantAnimation::finished, this, std::move(then));
    animation_->start();
}

void NoticeWidget::dismiss(int direction) {
    if (leaving_)
        return;
    // Set before gone is emitted, so handlers such as keepRoutesClear already see the notice as
    // leaving.
    leaving_ = true;
    emit gone();
    if (direction != 0) {
        // Swiped: carry on sideways out of the area.
        drag_.setX(direction * double(parentWidget()->width()));
        place();
        deleteLater();
        return;
    }
    animate(0.0, [this] { deleteLater(); });
}

void NoticeWidget::place() {
    QWidget* area = parentWidget();
    if (!area)
        return;
    const int width = std::max(0, area->width() - margin_.left() - margin_.right());
    // The height for the given width counts wrapped label lines.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int restingY = area->height() - margin_.bottom() - height;
    // With a height of 60 and a bottom margin of 20, shown_ 0 gives 80 (top edge at the area's
    // bottom) and 0.5 gives 40.
    const double hiddenOffset = (1.0 - shown_) * (height + margin_.bottom());
    setGeometry(QRect(int(margin_.left() + drag_.x()),
                      int(restingY + hiddenOffset + std::max(0.0, drag_.y())), width, height));
}

void NoticeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BoxStyle box;
    box.fill = background_;
    box.radius = radius_;
    paintBox(painter, rect(), box);
}

void NoticeWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || leaving_)
        return;
    pressed_ = true;
    // Global positions are used because the widget itself moves during the drag, which would shift
    // local coordinates.
    pressPos_ = event->globalPosition();
    event->accept();
}

void NoticeWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    drag_ = event->globalPosition() - pressPos_;
    place();
}

void NoticeWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    pressed_ = false;
    drag_ = event->globalPosition() - pressPos_;
    // Under 8 px on both axes counts as a click and dismisses downward.
    if (std::abs(drag_.x()) < kClickSlop && std::abs(drag_.y()) < kClickSlop) {
        // A click away from its action sends it away, as a swipe does.
        drag_ = {};
        dismiss();
    } else if (std::abs(drag_.x()) > width() * 0.25) {
        dismiss(drag_.x() > 0 ? 1 : -1);
    } else if (drag_.y() > height() * 0.5) {
        drag_ = {};
        dismiss();
    } else {
        drag_ = {};
        place();
    }
}

void showContextFreeNotice(const ContextFreeNotice& notice) {
    // Does nothing when there is no application navigator.
    if (Navigator* navigator = Navigator::application())
        navigator->notices().showContextFree(notice);
}

void showPageNotice(const QWidget* screen, const PageNotice& notice) {
    Navigator* navigator = Navigator::of(screen);
    if (!navigator)
        navigator = Navigator::application();
    if (navigator)
        navigator->notices().showPageNotice(notice);
}

} // namespace oravel
