/*
 * Delivers interface language changes to widgets in two ways. LocalizedWidget rereads its texts in
 * changeEvent, and for any other widget a LanguageFollower it owns runs a callback again.
 */
#include "ui/localizations.h"

namespace oravel {

void LocalizedWidget::changeEvent(QEvent* event) {
    // retranslate runs before the base handler, on every LanguageChange the widget receives.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

namespace {

class LanguageFollower : public QObject {
public:
    LanguageFollower(QWidget* widget, std::function<void(const l10n::AppLocalizations&)> apply)
        : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        apply_(localizationsOf(widget));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            apply_(localizationsOf(static_cast<QWidget*>(watched)));
        // It returns false so the widget itself still gets the event.
        return false;
    }

private:
    std::function<void(const l10n::AppLocalizations&)> apply_;
};

} // namespace

void followInterfaceLanguage(QWidget* widget, std::function<void(const l10n::AppLocalizations&)> apply) {
    new LanguageFollower(widget, std::move(apply));
}

void nameInInterfaceLanguage(QWidget* widget, ControlNameMessage message, bool alsoToolTip) {
    followInterfaceLanguage(widget, [widget, message, alsoToolTip](const l10n::AppLocalizations& texts) {
        const QString name = (texts.*message)();
        // The kit's icon buttons take their name from a new tooltip, so the tooltip goes first.
        if (alsoToolTip)
            widget->setToolTip(name);
        widget->setAccessibleName(name);
    });
}

} // namespace oravel
