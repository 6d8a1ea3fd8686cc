/*
 * Builds the window content: the title bar on top, the navigator filling the rest, and the splash
 * pushed as the first route. Its navigator becomes the application navigator, and the destructor
 * clears that only while it is still this one. Locale changes from the controller run applyLocale,
 * which updates the catalogue, Qt's translations and the title, then sends LanguageChange so
 * screens read their texts again. Title-bar signals open dialogs or the reports folder, and two
 * shortcuts toggle full screen and go back.
 */
#include "shell/root_app.h"

#include "l10n/localization_scope.h"
#include "platform/qt_translations.h"
#include "platform/window_manager.h"
#include "reports/report_files.h"
#include "shell/about_dialog.h"
#include "shell/camera_settings_dialog.h"
#include "shell/help_dialog.h"
#include "shell/home_screen.h"
#include "shell/language_controller.h"
#include "shell/language_dialog.h"
#include "shell/language_tables.h"
#include "shell/splash_screen.h"
#include "shell/title_bar.h"
#include "ui/app_fonts.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace oravel {

namespace {

void installThemeOnce() {
    // An immediately invoked lambda in a static initializer loads the fonts, emoji fallback and
    // theme once per process, however many RootApps are built.
    static const bool installed = [] {
        loadApplicationFonts();
        installEmojiFallback();
        theme::installAppTheme();
        return true;
    }();
    (void)installed;
}

} // namespace

RootApp::RootApp(LanguageController& controller, QWidget* parent) : QWidget(parent) {
    installThemeOnce();
    setObjectName(QStringLiteral("rootApp"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::pageBackground);
    setPalette(palette);

    auto* column = columnIn(this);
    titleBar_ = new TitleBar(this);
    navigator_ = new Navigator(this);
    navigator_->setObjectName(QStringLiteral("navigator"));
    column->addWidget(titleBar_);
    column->addWidget(navigator_, 1);
    Navigator::setApplication(navigator_);
    // The splash's finishSplash replaces itself with what this factory returns.
    setHomeScreenRoute([] { return new HomeScreen; });

    // Applied once before the connection, so the first frame already shows the restored language;
    // later changes arrive through the signal.
    applyLocale(controller.currentLocale());
    connect(&controller, &LanguageController::currentLocaleChanged, this, &RootApp::applyLocale);

    connect(titleBar_, &TitleBar::languageRequested, this, &RootApp::openLanguageDialog);
    connect(titleBar_, &TitleBar::reportsFolderRequested, this, &openReportsFolder);
    connect(titleBar_, &TitleBar::cameraSettingsRequested, this, &RootApp::openCameraSettings);
    connect(titleBar_, &TitleBar::helpRequested, this, &RootApp::openHelpDialog);
    connect(titleBar_, &TitleBar::aboutRequested, this, &RootApp::openAboutDialog);

    // The other keys of the help dialog's list belong to screens that bind them themselves.
    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(fullScreen, &QShortcut::activated, this, &RootApp::toggleFullScreen);
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, this, &RootApp::goBack);

    navigator_->push(new SplashScreen);
}

RootApp::~RootApp() {
    // Another RootApp may have replaced the application navigator since; only this one's own entry
    // is cleared.
    if (Navigator::application() == navigator_)
        Navigator::setApplication(nullptr);
}

void RootApp::applyLocale(const l10n::Locale& locale) {
    // The catalogue gets the resolved locale (pt_PT becomes pt_BR, an unknown language becomes
    // English), while Qt's translations get the controller's full locale text.
    l10n::LocalizationScope::current().setLocale(resolveInterfaceLocale(locale));
    // Qt's own dialogs (the gallery's file dialog) speak the interface language too.
    useQtTranslationsFor(QString::fromStdString(locale.toString()));
    // For "ja" the title becomes "Oravel (JP)".
    titleBar_->setTitle(appTitleForLanguage(locale.languageCode()));
    // Every screen on the stack, dialogs and covered pages included, reads its texts again.
    QEvent change(QEvent::LanguageChange);
    // Both sends are synchronous, the navigator before the title bar, and both happen after the
    // catalogue and title above have changed.
    QCoreApplication::sendEvent(navigator_, &change);
    QCoreApplication::sendEvent(titleBar_, &change);
}

void RootApp::openLanguageDialog() {
    navigator_->showDialog(new LanguageDialog);
}
void RootApp::openCameraSettings() {
    navigator_->showDialog(new CameraSettingsDialog);
}
void RootApp::openHelpDialog() {
    navigator_->showDialog(new HelpDialog);
}
void RootApp::openAboutDialog() {
    navigator_->showDialog(new AboutAppDialog);
}

void RootApp::toggleFullScreen() {
    WindowManager manager(window());
    // Reads the current state each time, so repeated F11 presses alternate.
    manager.setFullScreen(!manager.isFullScreen());
}

void RootApp::goBack() {
    // Esc handles one thing per press: a context-free notice first, then a page notice, then the
    // navigator's back.
    if (navigator_->notices().closeContextFreeNotice())
        return;
    // With no dialog or sheet open, Esc first sends a page's notice away, as a click on it does.
    if (navigator_->topKind() == RouteKind::page && navigator_->notices().isPageNoticeShowing()) {
        navigator_->notices().hideCurrentPageNotice();
        return;
    }
    navigator_->handleBack();
}

} // namespace oravel
