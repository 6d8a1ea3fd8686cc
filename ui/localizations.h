#pragma once

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QWidget>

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

} // namespace oravel
