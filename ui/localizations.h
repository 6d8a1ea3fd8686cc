#pragma once

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QWidget>

#include <functional>

namespace oravel {

// The catalogue of the interface language for a screen: every text a screen, dialog or notice shows
// comes from here. Read the texts when building or handling, never keep the catalogue: after a
// language change the screens get QEvent::LanguageChange and read their texts again.
inline const l10n::AppLocalizations& localizationsOf(const QWidget* /*screen*/) {
    // One interface language for the whole window, so every screen shares the process's scope.
    return l10n::localizationsOf();
}

// A widget whose texts come from the catalogue. A subclass sets its texts in retranslate(), calls it
// at the end of its constructor, and gets it called again whenever the interface language changes.
class LocalizedWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    virtual void retranslate() {}

    void changeEvent(QEvent* event) override;
};

// Runs `apply` with the interface language's catalogue now and again after every language change,
// for as long as `widget` lives: for a widget that has no retranslate() of its own.
void followInterfaceLanguage(QWidget* widget, std::function<void(const l10n::AppLocalizations&)> apply);

// The name screen readers read for `widget` (an icon-only button, a value), a message of the
// interface language that follows every language change. With `alsoToolTip` the mouse's tooltip
// says the same.
using ControlNameMessage = QString (l10n::AppLocalizations::*)() const;
void nameInInterfaceLanguage(QWidget* widget, ControlNameMessage message, bool alsoToolTip = false);

} // namespace oravel
