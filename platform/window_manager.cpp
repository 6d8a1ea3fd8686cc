/*
 * Applies start-up options and window-state calls to one top-level widget held by a guarded
 * pointer, so each call does nothing once the widget is gone. A helper object is made on demand as
 * a child of the window and found again among its children; it keeps the normal maximum size and
 * watches the window's events. Maximising and entering full screen lift that limit before the
 * state changes. WindowDrag uses the window system's move and otherwise moves the window by the
 * offset recorded at the press.
 */
#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace oravel {

namespace {

bool fillsScreen(Qt::WindowStates state) {
    return state & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Keeps a window's maximum size for its normal state. A window manager sizes a maximised or
// full-screen window within the maximum it was given, so the maximum is lifted before the window is
// asked to fill the screen, and whenever it comes to fill it by other means. Back in the normal
// state, the maximum is put back once the window has its normal size again: putting it back at
// once would shrink the still-large window, and that resize would then override the window
// manager's own restore.
class NormalSizeLimits : public QObject {
public:
    explicit NormalSizeLimits(QWidget* window) : QObject(window), window_(window) {
        normalMaximum_ = window->maximumSize();
        window->installEventFilter(this);
        // A window manager that leaves the restored window large: the maximum then applies anyway.
        restoreLater_.setSingleShot(true);
        // The one-second wait starts at the first state change or resize that finds the window
        // still too large. Later resizes do not restart it.
        restoreLater_.setInterval(1000);
        connect(&restoreLater_, &QTimer::timeout, this, [this] { restoreMaximum(); });
    }

    // There is at most one helper per window: an existing child helper is reused. A new one is
    // parented to the window, so the window deletes it.
    static NormalSizeLimits& of(QWidget* window) {
        for (QObject* child : window->children())
            if (auto* limits = dynamic_cast<NormalSizeLimits*>(child))
                return *limits;
        return *new NormalSizeLimits(window);
    }

    void setNormalMaximum(QSize size) {
        normalMaximum_ = size;
        if (fillsScreen(window_->windowState()))
            lift();
        else
            restoreMaximum();
    }

    void lift() {
        restoreLater_.stop();
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

protected:
    // Returns false for every event, so the window still handles it. A change to minimised leaves
    // the maximum as it is, and resizes only count while the delayed restore is waiting.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::WindowStateChange) {
            if (fillsScreen(window_->windowState()))
                lift();
            else if (!(window_->windowState() & Qt::WindowMinimized))
                restoreWhenNormalSized();
        } else if (event->type() == QEvent::Resize && restoreLater_.isActive()) {
            restoreWhenNormalSized();
        }
        return false;
    }

private:
    // For example, with a normal maximum of 1400x900, a window just restored at 1920x1040 starts
    // the timer. A later resize to 500x650 then puts the maximum back at once.
    void restoreWhenNormalSized() {
        const QSize size = window_->size();
        if (size.width() <= normalMaximum_.width() && size.height() <= normalMaximum_.height())
            restoreMaximum();
        else if (!restoreLater_.isActive())
            restoreLater_.start();
    }

    void restoreMaximum() {
        restoreLater_.stop();
        if (!fillsScreen(window_->windowState()))
            window_->setMaximumSize(normalMaximum_);
    }

    QWidget* window_;
    QSize normalMaximum_;
    QTimer restoreLater_;
};

} // namespace

void WindowManager::waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) {
    if (!window_)
        return;
    QWidget* w = window_;
    // Qt::Window keeps the widget a top-level window. Changing the flags can hide a window that is
    // already shown, so this is done before it is shown.
    Qt::WindowFlags flags = w->windowFlags() | Qt::Window;
    flags.setFlag(Qt::FramelessWindowHint, options.hideSystemTitleBar);
    w->setWindowFlags(flags);
    w->setWindowState(w->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));

    w->setMinimumSize(options.minimumSize);
    NormalSizeLimits::of(w).setNormalMaximum(options.maximumSize);
    // The size is capped by the maximum before it is raised to the minimum, so the minimum wins a
    // conflict: 1600x400 becomes 1400x400, then 1400x500.
    w->resize(options.size.boundedTo(options.maximumSize).expandedTo(options.minimumSize));
    if (options.centred) {
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    }
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, options.background);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    w->setWindowTitle(options.title);

    // The call is queued with the widget as its context, so `ready` is not called if the widget is
    // destroyed first. An empty `ready` is skipped.
    QTimer::singleShot(0, w, [ready = std::move(ready)] {
        if (ready)
            ready();
    });
}

bool WindowManager::isFullScreen() const {
    return window_ && window_->isFullScreen();
}
bool WindowManager::isMinimized() const {
    return window_ && window_->isMinimized();
}
bool WindowManager::isMaximized() const {
    return window_ && window_->isMaximized();
}

void WindowManager::show() {
    if (window_)
        window_->show();
}

void WindowManager::focus() {
    if (!window_)
        return;
    window_->raise();
    window_->activateWindow();
    window_->setFocus(Qt::ActiveWindowFocusReason);
}

void WindowManager::restore() {
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

void WindowManager::minimize() {
    if (window_)
        window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void WindowManager::maximize() {
    if (!window_)
        return;
    NormalSizeLimits::of(window_).lift();
    // The limit is lifted before the state changes, so the window manager is not held to the
    // normal maximum while it maximises. A minimised window is also un-minimised.
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void WindowManager::unmaximize() {
    if (window_)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
}

void WindowManager::close() {
    if (window_)
        window_->close();
}

void WindowManager::setFullScreen(bool fullScreen) {
    if (!window_)
        return;
    // Only entering full screen lifts the limit here; leaving full screen is handled by the
    // helper's state-change filter.
    if (fullScreen)
        NormalSizeLimits::of(window_).lift();
    Qt::WindowStates state = window_->windowState();
    state.setFlag(Qt::WindowFullScreen, fullScreen);
    window_->setWindowState(state);
}

void WindowManager::setTitle(const QString& title) {
    if (window_)
        window_->setWindowTitle(title);
}

bool WindowManager::startSystemMove() {
    if (!window_ || !window_->windowHandle())
        return false;
    return window_->windowHandle()->startSystemMove();
}

// Any earlier drag is ended first. A manual drag is only set up when the system move is refused.
void WindowDrag::begin(QWidget* window, QPoint globalPressPos) {
    end();
    WindowManager manager(window);
    if (!window || manager.isFullScreen())
        return;
    if (manager.startSystemMove())
        return;
    window_ = window;
    // The offset is measured from the frame's top-left, as move() places it. A press at (300, 120)
    // on a frame at (200, 100) keeps (100, 20), so a mouse at (500, 400) moves the window to (400,
    // 380).
    pressOffset_ = globalPressPos - window->frameGeometry().topLeft();
    manual_ = true;
}

void WindowDrag::moveTo(QPoint globalPos) {
    if (manual_ && window_)
        window_->move(globalPos - pressOffset_);
}

void WindowDrag::end() {
    manual_ = false;
    window_ = nullptr;
}

} // namespace oravel
