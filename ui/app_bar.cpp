#include "ui/app_bar.h"

#include "ui/elided_label.h"
#include "ui/localizations.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

namespace oravel {

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent) {
    setFixedHeight(56);
    // A page opens with the focus on its own first control, not on the way back.
    Navigator::setSkippedByInitialFocus(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 0, 4, 0);
    ButtonStyle style = textButtonStyle();
    style.foreground = theme::white;
    style.padding = QMargins(12, 12, 12, 12);
    style.radius = 24;
    style.iconPx = 24;
    back_ = new Button(icons::arrowBack, QString(), style, this);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setFocusPolicy(Qt::TabFocus);
    // The arrow has no text; screen readers and tests find it by this name.
    nameInInterfaceLanguage(back_, &l10n::AppLocalizations::backButton, true);
    // A title too long for the room between the arrow and the actions ends in "…".
    title_ = new ElidedLabel(title, this);
    theme::applyTextStyle(title_, theme::appBarTitle());
    title_->setAlignment(Qt::AlignCenter);
    // The title sits in the middle of the whole bar, whatever the arrow's width.
    grid->addWidget(title_, 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(back_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    actionsBox_ = new QWidget(this);
    auto* actions = actionsBox_;
    actions_ = rowIn(actions, 0);
    grid->addWidget(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        emit backPressed();
        if (backClosesPage_)
            popRoute(this);
    });
}

void AppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centred in the whole bar, the title keeps clear of the wider of the two sides.
    const int side = std::max(back_->sizeHint().width(), actionsBox_->sizeHint().width());
    title_->setMaximumWidth(std::max(0, width() - 2 * (side + 8)));
}

Button* AppBar::addAction(icons::Glyph glyph, const QString& tooltip) {
    auto* button = new Button(glyph, QString(), back_->buttonStyle(), this);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    actions_->addWidget(button);
    return button;
}

Button* AppBar::addAction(icons::Glyph glyph, const QString& tooltip, ControlNameMessage name) {
    Button* button = addAction(glyph, tooltip);
    // The tooltip stays as given; screen readers get the name in the interface language.
    followInterfaceLanguage(button, [button, name](const l10n::AppLocalizations& texts) {
        button->setAccessibleName((texts.*name)());
    });
    return button;
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString AppBar::title() const {
    return title_->text();
}

} // namespace oravel
