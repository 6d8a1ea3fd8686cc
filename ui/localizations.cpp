#include "ui/localizations.h"

namespace oravel {

void LocalizedWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace oravel
