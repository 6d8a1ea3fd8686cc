#pragma once

#include <QWidget>

namespace oravel {

// The program's one top-level window, without the system's title bar: it holds the root application
// and lets the window be resized from its edges, which the hidden system frame would otherwise
// have offered.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    explicit AppWindow(QWidget* parent = nullptr);
    ~AppWindow() override;

    // Puts the root application in the window (owned by it).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges edgesAt(QPoint windowPos) const;

    QWidget* content_ = nullptr;
};

// Shows the window: restored when minimised, shown as the active window, then given the focus.
void showAndFocusWindow(QWidget* window);

} // namespace oravel
