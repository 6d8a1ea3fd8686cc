#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace oravel {

// What the window is set up with before it is first shown. It is a normal window with a task-bar
// button, never always on top.
struct WindowOptions {
    QSize size{500, 650};
    bool centred = true;
    QSize minimumSize{400, 500};
    QSize maximumSize{1400, 900};
    QColor background{0x0A, 0x0E, 0x21};
    QString title = QStringLiteral("Oravel");
    bool hideSystemTitleBar = true;
};

// The desktop window manager's calls on one top-level window. Calls on a window that is gone do
// nothing and report the window as in its normal state.
//
// The size limits of the options hold for the normal window only: maximised and in full screen the
// window fills its screen, however large, and once it is back to normal the maximum holds again.
class WindowManager {
public:
    explicit WindowManager(QWidget* window) : window_(window) {}

    QWidget* window() const { return window_; }

    // Applies the options (system title bar hidden, out of full screen, un-maximised, sized, centred,
    // size limits, background, title), then calls `ready` on the next turn of the
    // event loop.
    void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready);

    bool isFullScreen() const;
    bool isMinimized() const;
    bool isMaximized() const;

    void show();
    void focus();
    void restore();
    void minimize();
    void maximize();
    void unmaximize();
    void close();
    void setFullScreen(bool fullScreen);
    void setTitle(const QString& title);

    // Asks the window system to move the window with the mouse until the button is released. Returns
    // false where the platform cannot (some X11 set-ups, offscreen); WindowDrag then moves it by hand.
    bool startSystemMove();

private:
    QPointer<QWidget> window_;
};

// A window drag started from a press on the application's own title bar: the window system's move
// where it has one, else the window follows the mouse moves it is given.
class WindowDrag {
public:
    // Starts the drag at the press position (global coordinates). Does nothing in full screen.
    void begin(QWidget* window, QPoint globalPressPos);
    // The mouse moved while the drag runs (only has an effect on a manual drag).
    void moveTo(QPoint globalPos);
    void end();

private:
    QPointer<QWidget> window_;
    QPoint pressOffset_;
    bool manual_ = false;
};

} // namespace oravel
