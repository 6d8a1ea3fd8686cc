#pragma once

#include "l10n/locale.h"

#include <QWidget>

namespace oravel {

class LanguageController;
class Navigator;
class TitleBar;

// The root of the screen tree: the title bar over the navigator, whose first screen is the splash.
// It follows the language controller (catalogue, title-bar title, every screen's texts), opens the
// title bar's dialogs and folder, and handles F11 (full screen) and Esc (back).
class RootApp : public QWidget {
    Q_OBJECT
public:
    explicit RootApp(LanguageController& controller, QWidget* parent = nullptr);
    ~RootApp() override;

    TitleBar* titleBar() const { return titleBar_; }
    Navigator* navigator() const { return navigator_; }

    void openLanguageDialog();
    void openCameraSettings();
    void openHelpDialog();
    void openAboutDialog();

    void toggleFullScreen();
    // Esc: a context-free notice first, then the top route unless it must not be dismissed.
    void goBack();

private:
    void applyLocale(const l10n::Locale& locale);

    TitleBar* titleBar_;
    Navigator* navigator_;
};

} // namespace oravel
