#include "ui/app_bar.h"

#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>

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
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    title_ = makeLabel(title, theme::appBarTitle(), this);
    title_->setAlignment(Qt::AlignCenter);
    // The title sits in the middle of the whole bar, whatever the arrow's width.
    grid->addWidget(title_, 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(back_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* actions = new QWidget(this);
    actions_ = rowIn(actions, 0);
    grid->addWidget(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        emit backPressed();
        if (backClosesPage_)
            popRoute(this);
    });
}

Button* AppBar::addAction(icons::Glyph glyph, const QString& tooltip) {
    auto* button = new Button(glyph, QString(), back_->buttonStyle(), this);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    actions_->addWidget(button);
    return button;
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString AppBar::title() const {
    return title_->text();
}

} // namespace oravel
