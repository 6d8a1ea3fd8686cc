#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace oravel {

void WindowManager::waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) {
    if (!window_)
        return;
    QWidget* w = window_;
    Qt::WindowFlags flags = w->windowFlags() | Qt::Window;
    flags.setFlag(Qt::FramelessWindowHint, options.hideSystemTitleBar);
    w->setWindowFlags(flags);
    w->setWindowState(w->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));

    w->setMinimumSize(options.minimumSize);
    w->setMaximumSize(options.maximumSize);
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

    QTimer::singleShot(0, w, [ready = std::move(ready)] {
        if (ready)
            ready();
    });
}

bool WindowManager::isFullScreen() const { return window_ && window_->isFullScreen(); }
bool WindowManager::isMinimized() const { return window_ && window_->isMinimized(); }
bool WindowManager::isMaximized() const { return window_ && window_->isMaximized(); }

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
    if (window_)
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

void WindowDrag::begin(QWidget* window, QPoint globalPressPos) {
    end();
    WindowManager manager(window);
    if (!window || manager.isFullScreen())
        return;
    if (manager.startSystemMove())
        return;
    window_ = window;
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
