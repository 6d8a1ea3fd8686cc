/*
 * Hosts the root application and lets the frameless window be resized from its edges. The
 * constructor installs the window as an event filter on the whole application, and the destructor
 * removes it. A left press on a widget of this window within kResizeBorder pixels of an edge is
 * then turned into a system resize. showAndFocusWindow brings a window forward through
 * WindowManager.
 */
#include "shell/app_window.h"

#include "platform/window_manager.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace oravel {

namespace {
// How close to an edge a press resizes rather than clicks.
constexpr int kResizeBorder = 5;
} // namespace

// A filter on qApp sees the events of every object; eventFilter narrows them to widgets whose
// window() is this one.
AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appWindow"));
    columnIn(this);
    qApp->installEventFilter(this);
}

AppWindow::~AppWindow() {
    qApp->removeEventFilter(this);
}

void AppWindow::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    layout()->addWidget(content);
}

// With a width of 800, x = 797 is at least 795 and gives RightEdge. (2, 2) gives LeftEdge |
// TopEdge, a diagonal resize.
Qt::Edges AppWindow::edgesAt(QPoint p) const {
    Qt::Edges edges;
    if (p.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (p.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A maximised or full-screen window has no edge to drag, and without a native window there is
    // nothing to resize.
    if (!widget || widget->window() != this || isMaximized() || isFullScreen() || !windowHandle())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Qt::Edges edges = edgesAt(mapFromGlobal(mouse->globalPosition().toPoint()));
    // Returning true consumes the press, so the widget under it does not also act on it. When the
    // system refuses the resize, the press goes through as usual.
    if (edges && windowHandle()->startSystemResize(edges))
        return true;
    return false;
}

void showAndFocusWindow(QWidget* window) {
    WindowManager manager(window);
    // The window is restored first so that showing and focusing act on a window that is on screen.
    if (manager.isMinimized())
        manager.restore();
    manager.show();
    manager.focus();
}

} // namespace oravel
