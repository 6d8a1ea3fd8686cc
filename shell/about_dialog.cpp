/*
 * Builds the about dialog as one centred column: a ringed logo, the product name, the edition, a
 * version chip, a divider, two lines of small print, two link buttons and a close button. The
 * constructor creates every label and button with empty text and then calls retranslate, which
 * fills them all from the current localizations. Because retranslate is the only place these texts
 * are set, it can run again when the interface language changes. The link and close clicks call
 * free functions, not members of the dialog.
 */
#include "shell/about_dialog.h"

#include "shell/help_dialog.h"
#include "ui/navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace oravel {

AboutAppDialog::AboutAppDialog(QWidget* parent) : DialogFrame(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    // It shows no title of its own; screen readers read what the title bar's button calls it.
    nameInInterfaceLanguage(this, &l10n::AppLocalizations::aboutButton);
    auto* content = new QWidget(this);
    auto* column = columnIn(content);

    // A 60 px circle with a 2 px accent ring. The 30 px icon is centred inside it by its own
    // column layout, so it fills half the ring's width.
    BoxStyle circle;
    circle.circle = true;
    circle.border = theme::accent;
    circle.borderWidth = 2;
    auto* logo = new Box(circle, content);
    logo->setFixedSize(60, 60);
    auto* logoLayout = columnIn(logo);
    logoLayout->addWidget(new IconLabel(icons::visibility, 30, theme::accent, logo), 0, Qt::AlignCenter);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // Centres a label and appends it to the column. It returns the label so the caller can keep it
    // as a member, as edition_, basedOn_ and legal_ do.
    auto centred = [&](QLabel* label) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        return label;
    };
    centred(makeLabel(QStringLiteral("Oravel"), {22, theme::bold, theme::accent}, content));
    edition_ = centred(makeLabel(QString(), {12, theme::regular, theme::whiteAt(0.54)}, content, true));
    column->addSpacing(8);

    // The version label sits inside the chip's own layout, so the chip is only as wide as the
    // text. AlignHCenter then centres the chip in the column.
    auto* chip = new Box(tintedBox(theme::purple, 0.2, 1.0, 20, QMargins(12, 4, 12, 4)), content);
    auto* chipLayout = columnIn(chip);
    version_ = makeLabel(QString(), {11, theme::bold, theme::purple}, chip);
    version_->setObjectName(QStringLiteral("aboutVersion"));
    chipLayout->addWidget(version_);
    column->addWidget(chip, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(makeDivider(theme::whiteAt(0.24), 16, content));
    column->addSpacing(16);

    basedOn_ = centred(makeLabel(QString(), {10, theme::regular, theme::whiteAt(0.38)}, content, true));
    legal_ = centred(makeLabel(QString(), {10, theme::regular, theme::whiteAt(0.38)}, content, true));
    column->addSpacing(12);

    ButtonStyle linkStyle = textButtonStyle();
    linkStyle.text = {11, theme::medium, theme::accent};
    linkStyle.padding = QMargins(8, 6, 8, 6);
    auto* links = new QHBoxLayout;
    links->setSpacing(4);
    // The stretches on both sides centre the two links and the bullet between them.
    links->addStretch(1);
    website_ = new Button(QString(), linkStyle, content);
    privacy_ = new Button(QString(), linkStyle, content);
    website_->setObjectName(QStringLiteral("website"));
    privacy_->setObjectName(QStringLiteral("privacy"));
    links->addWidget(website_);
    links->addWidget(makeLabel(QStringLiteral("•"), {11, theme::regular, theme::whiteAt(0.24)}, content));
    links->addWidget(privacy_);
    links->addStretch(1);
    column->addLayout(links);

    ButtonStyle closeStyle = textButtonStyle();
    closeStyle.foreground = theme::whiteAt(0.54);
    closeStyle.text = {14, theme::medium, theme::whiteAt(0.54)};
    close_ = new Button(QString(), closeStyle, content);
    close_->setObjectName(QStringLiteral("close"));
    column->addWidget(close_, 0, Qt::AlignHCenter);

    setContent(content, 400);
    // At most 520 px of content; the rest scrolls.
    setMaximumHeight(520 + 48);
    // The lambdas capture nothing. Because `this` is the context object, Qt drops these
    // connections when the dialog is destroyed.
    connect(website_, &QAbstractButton::clicked, this, [] { openWebsite(); });
    connect(privacy_, &QAbstractButton::clicked, this, [] { openPrivacyPolicy(); });
    connect(close_, &QAbstractButton::clicked, this, [] { closeDialog(); });
    // This runs last because retranslate dereferences every label and button member, so all of
    // them must exist first.
    retranslate();
}

// kAppVersion is passed through versionNumber, so each language decides how the version is worded
// around the number.
void AboutAppDialog::retranslate() {
    const auto& texts = localizationsOf(this);
    edition_->setText(texts.researchEdition());
    version_->setText(texts.versionNumber(kAppVersion));
    basedOn_->setText(texts.basedOnProtocol());
    legal_->setText(texts.legalNoticeLine());
    website_->setText(texts.website());
    privacy_->setText(texts.privacy());
    close_->setText(texts.close());
}

} // namespace oravel
