#pragma once

#include "platform/window_manager.h"
#include "ui/hover.h"
#include "ui/icons.h"

#include <QPoint>
#include <QWidget>

namespace oravel {

// One of the five buttons of the title bar: 36 x 32, the icon at 16 px, white at 70 % at rest and
// cyan on #2A2F4A while hovered.
class TitleBarButton : public TapArea {
    Q_OBJECT
public:
    TitleBarButton(icons::Glyph glyph, QWidget* parent = nullptr);
    icons::Glyph glyph() const { return glyph_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    icons::Glyph glyph_;
};

// Minimise, maximise/restore or close: 46 x 40 with square corners; the close button turns red
// while hovered, the others #2A2F4A.
class WindowControlButton : public TapArea {
    Q_OBJECT
public:
    WindowControlButton(icons::Glyph glyph, bool isClose, QWidget* parent = nullptr);
    bool isClose() const { return isClose_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    icons::Glyph glyph_;
    bool isClose_;
};

// The application's own title bar, 40 px across the top of the window above every page and dialog:
// the eye, the title of the interface language, the five dialog and folder buttons and the window
// controls. A press and move anywhere on it moves the window (not in full screen); a click on a
// button is that button's tap. The bar only reports the five buttons; whoever owns it opens the
// dialogs and the folder.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);

    // The title shown (appTitleForLanguage of the interface language).
    void setTitle(const QString& title);
    QString title() const { return title_; }
    // The title as it is drawn at the bar's present width (its end elided when short of room).
    QString shownTitle() const;

    TitleBarButton* languageButton() const { return language_; }
    TitleBarButton* reportsFolderButton() const { return reportsFolder_; }
    TitleBarButton* cameraSettingsButton() const { return cameraSettings_; }
    TitleBarButton* helpButton() const { return help_; }
    TitleBarButton* aboutButton() const { return about_; }
    WindowControlButton* minimizeButton() const { return minimize_; }
    WindowControlButton* maximizeButton() const { return maximize_; }
    WindowControlButton* closeButton() const { return close_; }

    // The buttons' names in the interface language; again on every language change.
    void retranslate();

    // The window actions of the controls.
    void minimizeWindow();
    void toggleMaximizeWindow();
    void closeWindow();

signals:
    void languageRequested();
    void reportsFolderRequested();
    void cameraSettingsRequested();
    void helpRequested();
    void aboutRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The press-and-move of a pan, from a press at `global` on `source` (the bar or a button).
    void pressAt(QPoint global, QWidget* source);
    void moveTo(QPoint global);
    void release();

    QString title_;
    class GradientTitle* titleLabel_;
    TitleBarButton* language_;
    TitleBarButton* reportsFolder_;
    TitleBarButton* cameraSettings_;
    TitleBarButton* help_;
    TitleBarButton* about_;
    WindowControlButton* minimize_;
    WindowControlButton* maximize_;
    WindowControlButton* close_;

    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QWidget* pressSource_ = nullptr;
    WindowDrag drag_;
};

} // namespace oravel
