/*
 * Builds the four-page help dialog and the free functions that open the support mail, the web site
 * and its privacy page. Each page is a scrolling column filled by a PageBuilder. The builder
 * creates its labels empty and records each one in the dialog's texts_ list, together with a
 * function pointer that reads its text from the catalogue. retranslate walks that list, the tab
 * titles and the buttons, so no text appears until it runs; the constructor calls it last. The tab
 * row's current index drives the stack, so pages must be added in tab order.
 */
#include "shell/help_dialog.h"

#include "l10n/outside_addresses.h"
#include "platform/url_opener.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/tab_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace oravel {

namespace {

using Texts = l10n::AppLocalizations;
using TextOf = QString (*)(const Texts&);

// A tab page as it is being filled: a column in a scroll area, and the list of localized labels.
class PageBuilder {
public:
    // The builder keeps a reference to the caller's list, which must outlive it; the dialog passes
    // its own member. Every label made through label() or note() is appended to that list.
    PageBuilder(QWidget* parent, std::vector<std::pair<QLabel*, TextOf>>& texts) : texts_(texts) {
        scroll_ = makeVerticalScrollArea(parent, ScrollAreaKind::document);
        body_ = new QWidget(scroll_);
        column_ = new QVBoxLayout(body_);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(0);
        scroll_->setWidget(body_);
    }

    // The trailing stretch keeps short pages at the top of their scroll area. Call this once,
    // after the last row; the returned area is what goes into the stack.
    QScrollArea* finish() {
        column_->addStretch(1);
        return scroll_;
    }

    QLabel* label(TextOf text, const theme::TextStyle& style, bool wrap = true) {
        // The label is created empty, and its text arrives only when retranslate calls the stored
        // function.
        QLabel* l = makeLabel(QString(), style, body_, wrap);
        texts_.emplace_back(l, text);
        return l;
    }

    void heading(TextOf text) {
        column_->addWidget(label(text, {16, theme::bold, theme::accent}));
        column_->addSpacing(12);
    }

    // A numbered step or a feature: a leading widget, then a title over a text.
    void titledRow(QWidget* lead, TextOf title, TextOf text) {
        // The lead widget is aligned to the top so a multi-line text starts level with it, and the
        // text column takes the spare width.
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(lead, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(title, {13, theme::bold, theme::white}));
        texts->addWidget(label(text, {12, theme::regular, theme::whiteAt(0.6)}));
        row->addLayout(texts, 1);
        column_->addLayout(row);
        column_->addSpacing(12);
    }

    void step(int number, TextOf title, TextOf text) {
        // A 24 px accent disc holding the step number. The number reads the same in every
        // language, so it is not added to the texts list.
        BoxStyle disc;
        disc.circle = true;
        disc.fill = theme::accent;
        auto* box = new Box(disc, body_);
        box->setFixedSize(24, 24);
        auto* layout = columnIn(box);
        QLabel* digit = makeLabel(QString::number(number), {12, theme::bold, theme::onAccent}, box);
        digit->setAlignment(Qt::AlignCenter);
        layout->addWidget(digit);
        titledRow(box, title, text);
    }

    void feature(icons::Glyph glyph, TextOf title, TextOf text) {
        titledRow(new IconLabel(glyph, 20, theme::accent, body_), title, text);
    }

    void shortcut(const QString& key, TextOf description) {
        auto* row = new QHBoxLayout;
        // The bottom margin of 8 spaces one shortcut from the next, since the column's own spacing
        // is 0.
        row->setContentsMargins(0, 0, 0, 8);
        row->setSpacing(16);
        auto* keyBox = new Box(tintedBox(theme::white, 0.1, 0.24, 4, QMargins(8, 4, 8, 4)), body_);
        // The fixed width of 100 makes the descriptions of all rows start at the same x.
        keyBox->setFixedWidth(100);
        auto* keyLayout = rowIn(keyBox);
        QLabel* keyText = makeLabel(key, {11, theme::regular, theme::white}, keyBox);
        // The monospace font replaces the style's font. The key text is set once here and never
        // retranslated.
        keyText->setFont(theme::monospaceFont(11));
        keyLayout->addWidget(keyText);
        row->addWidget(keyBox, 0, Qt::AlignVCenter);
        row->addWidget(label(description, {13, theme::regular, theme::whiteAt(0.7)}), 1);
        column_->addLayout(row);
    }

    void issueGroup(TextOf title, std::initializer_list<TextOf> bullets) {
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(new IconLabel(icons::warningAmber, 18, theme::orange, body_), 0,
                            Qt::AlignVCenter);
        titleRow->addWidget(label(title, {13, theme::bold, theme::white}), 1);
        column_->addLayout(titleRow);
        column_->addSpacing(6);
        for (TextOf bullet : bullets) {
            auto* row = new QHBoxLayout;
            // The 26 px indent equals the title row's 18 px icon plus its 8 px spacing, so the
            // bullets line up under the title text.
            row->setContentsMargins(26, 0, 0, 2);
            row->setSpacing(0);
            // The bullet mark is fixed text and stays out of the texts list.
            row->addWidget(makeLabel(QStringLiteral("• "), {12, theme::regular, theme::success}, body_), 0,
                           Qt::AlignTop);
            row->addWidget(label(bullet, {12, theme::regular, theme::whiteAt(0.6)}), 1);
            column_->addLayout(row);
        }
        column_->addSpacing(16);
    }

    // A tinted box with an icon and an italic note.
    void note(icons::Glyph glyph, const QColor& color, TextOf text) {
        auto* box = new Box(tintedBox(color, 0.1, 0.3, 8, QMargins(12, 12, 12, 12)), body_);
        auto* row = rowIn(box, 12);
        row->addWidget(new IconLabel(glyph, 20, color, box), 0, Qt::AlignTop);
        QLabel* l = makeLabel(QString(), {12, theme::regular, color, 0.0, true}, box, true);
        // This label is made without label() because its parent is the box rather than body_, so
        // it is recorded in the texts list by hand.
        texts_.emplace_back(l, text);
        row->addWidget(l, 1);
        column_->addWidget(box);
    }

    void space(int px) { column_->addSpacing(px); }

private:
    std::vector<std::pair<QLabel*, TextOf>>& texts_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* column_;
};

QString fromView(std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

void emailSupport() {
    // Each opener builds its URL by joining a scheme with an address or domain taken from the l10n
    // outside addresses.
    urlOpener().openUrl(QUrl(QStringLiteral("mailto:") + fromView(supportEmailAddress)));
}

void openWebsite() {
    urlOpener().openUrl(QUrl(QStringLiteral("https://") + fromView(organisationWebDomain)));
}

void openPrivacyPolicy() {
    // The privacy page is a fixed path under the site's domain.
    urlOpener().openUrl(QUrl(QStringLiteral("https://") + fromView(organisationWebDomain) +
                             QStringLiteral("/privacy-policy-2/")));
}

HelpDialog::HelpDialog(QWidget* parent) : DialogFrame(parent) {
    setObjectName(QStringLiteral("helpDialog"));
    setTitle(icons::help, theme::accent, QString());

    // 550 x 450 when the window has the room; smaller windows shrink the tab pages, which scroll.
    // The height stays 450 whatever the width: the tab row's wrapping is taken from the pages.
    class TabArea : public QWidget {
    public:
        using QWidget::QWidget;
        QSize sizeHint() const override { return {550, 450}; }
        bool hasHeightForWidth() const override { return false; }
    };
    auto* content = new TabArea(this);
    auto* column = columnIn(content);
    tabs_ = new TabRow(content);
    tabs_->setObjectName(QStringLiteral("helpTabs"));
    // Four empty tabs, one for each page added below; their titles come from retranslate.
    for (int i = 0; i < 4; ++i)
        tabs_->addTab(QString());
    column->addWidget(tabs_);
    pages_ = new QStackedWidget(content);
    // Stretch 1 gives the pages all the height the tab row leaves.
    column->addWidget(pages_, 1);

    // Each builder's scroll area starts as a child of the stack and becomes a page through
    // addWidget. The order of these four blocks is the tab order, index 0 to 3.
    PageBuilder quick(pages_, texts_);
    // The unary + turns each captureless lambda into the plain function pointer TextOf, which the
    // texts list stores and the braced bullet lists require.
    quick.heading(+[](const Texts& t) { return t.gettingStarted(); });
    quick.step(
        1, +[](const Texts& t) { return t.connectYourIriscope(); },
        +[](const Texts& t) { return t.connectDinoLiteOrIriscope(); });
    quick.step(
        2, +[](const Texts& t) { return t.enterPatientInformation(); },
        +[](const Texts& t) { return t.fillInPatientDetails(); });
    quick.step(
        3, +[](const Texts& t) { return t.captureRightEyeOd(); },
        +[](const Texts& t) { return t.positionIriscopeRightEye(); });
    quick.step(
        4, +[](const Texts& t) { return t.captureLeftEyeOs(); },
        +[](const Texts& t) { return t.repeatForLeftEye(); });
    quick.step(
        5, +[](const Texts& t) { return t.reviewAnalysis(); },
        +[](const Texts& t) { return t.appAnalyzesPiRatio(); });
    quick.step(
        6, +[](const Texts& t) { return t.exportReport(); },
        +[](const Texts& t) { return t.saveAsPdfTxtJson(); });
    // This 4 px gap, added to the last step's 12 px, separates the note from the steps.
    quick.space(4);
    quick.note(
        icons::lightbulbOutline, theme::success,
        +[](const Texts& t) { return t.bestResultsLightingDistance(); });
    pages_->addWidget(quick.finish());

    PageBuilder features(pages_, texts_);
    features.heading(+[](const Texts& t) { return t.protocolFeatures(); });
    features.feature(
        icons::donutLarge, +[](const Texts& t) { return t.pupilIrisRatioLabel(); },
        +[](const Texts& t) { return t.normalRange20To30(); });
    features.feature(
        icons::lens, +[](const Texts& t) { return t.pupilFormAnalysis(); },
        +[](const Texts& t) { return t.detectsOvalPatterns(); });
    features.feature(
        icons::blurCircular, +[](const Texts& t) { return t.anwCollaretteAssessment(); },
        +[](const Texts& t) { return t.analyzesRatioFormShifts(); });
    features.feature(
        icons::gridOn, +[](const Texts& t) { return t.zoneAnalysis(); },
        +[](const Texts& t) { return t.mapsToOrganZones(); });
    features.feature(
        icons::compare, +[](const Texts& t) { return t.bilateralComparison(); },
        +[](const Texts& t) { return t.comparesOdVsOs(); });
    features.feature(
        icons::psychology, +[](const Texts& t) { return t.mlEnhancement(); },
        +[](const Texts& t) { return t.resNet18SecondaryMeasurements(); });
    pages_->addWidget(features.finish());

    PageBuilder keys(pages_, texts_);
    keys.heading(+[](const Texts& t) { return t.keyboardShortcuts(); });
    // The key names are the same in every language.
    keys.shortcut(
        QStringLiteral("Space"), +[](const Texts& t) { return t.captureImage(); });
    keys.shortcut(
        QStringLiteral("Ctrl + S"), +[](const Texts& t) { return t.savePdfReport(); });
    keys.shortcut(
        QStringLiteral("Ctrl + O"), +[](const Texts& t) { return t.openGalleryImage(); });
    keys.shortcut(
        QStringLiteral("Ctrl + H"), +[](const Texts& t) { return t.viewScanHistory(); });
    keys.shortcut(
        QStringLiteral("F11"), +[](const Texts& t) { return t.toggleFullscreen(); });
    keys.shortcut(
        QStringLiteral("Esc"), +[](const Texts& t) { return t.goBackCancel(); });
    // This 24 px, added to the last shortcut's 8 px bottom margin, comes before the second
    // heading.
    keys.space(24);
    keys.heading(+[](const Texts& t) { return t.cameraControls(); });
    keys.shortcut(
        QStringLiteral("Scroll"), +[](const Texts& t) { return t.zoomInOut(); });
    keys.shortcut(
        QStringLiteral("Double-click"), +[](const Texts& t) { return t.resetZoom(); });
    pages_->addWidget(keys.finish());

    PageBuilder issues(pages_, texts_);
    issues.heading(+[](const Texts& t) { return t.commonIssues(); });
    issues.issueGroup(+[](const Texts& t) { return t.cameraNotDetected(); },
                      {+[](const Texts& t) { return t.checkUsbConnection(); },
                       +[](const Texts& t) { return t.tryDifferentUsbPort(); },
                       +[](const Texts& t) { return t.installDinoLiteDrivers(); },
                       +[](const Texts& t) { return t.restartApplication(); }});
    issues.issueGroup(+[](const Texts& t) { return t.pupilDetectionFails(); },
                      {+[](const Texts& t) { return t.ensureAdequateLighting(); },
                       +[](const Texts& t) { return t.centerPupilInFrame(); },
                       +[](const Texts& t) { return t.cleanIriscopeLens(); },
                       +[](const Texts& t) { return t.adjustFocusManually(); }});
    issues.issueGroup(+[](const Texts& t) { return t.pdfExportFails(); },
                      {+[](const Texts& t) { return t.checkFolderPermissions(); },
                       +[](const Texts& t) { return t.ensureDiskSpace(); },
                       +[](const Texts& t) { return t.closeOpenPdfFiles(); },
                       +[](const Texts& t) { return t.tryTxtExportFirst(); }});
    issues.note(
        icons::supportAgent, theme::amber, +[](const Texts& t) { return t.contactForAssistance(); });
    pages_->addWidget(issues.finish());

    setContent(content, 550, false);
    // Both actions start without text until retranslate runs.
    contact_ = addAction(QString(), dialogTextActionStyle());
    close_ = addAction(QString(), dialogFilledActionStyle());
    contact_->setObjectName(QStringLiteral("contactSupport"));
    close_->setObjectName(QStringLiteral("close"));

    // The tab index equals the page index, so choosing tab i shows the i-th page added above.
    connect(tabs_, &TabRow::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    // The dialog opens on the text of its first page: screen readers say the dialog's name as the
    // focus comes into it (not when it comes to a tab), then the page, which they can read on.
    Navigator::setInitialFocus(this, pages_->widget(0));
    // The contact action only starts the mail, and the dialog stays open.
    connect(contact_, &QAbstractButton::clicked, this, [] { emailSupport(); });
    connect(close_, &QAbstractButton::clicked, this, [] { closeDialog(); });
    // This call comes last, after every label has been recorded, so all of them receive their
    // first text together.
    retranslate();
}

void HelpDialog::retranslate() {
    // Texts come from the catalogue of this widget's current language. They are set at
    // construction and again each time retranslate runs.
    const auto& texts = localizationsOf(this);
    setTitleText(texts.helpAndUserGuide());
    tabs_->setTabText(0, texts.quickStart());
    tabs_->setTabText(1, texts.protocolAnalysis());
    tabs_->setTabText(2, texts.shortcuts());
    tabs_->setTabText(3, texts.troubleshooting());
    // Each page scrolls on its own and is a stop of Tab, read by its tab's name.
    for (int i = 0; i < pages_->count() && i < tabs_->count(); ++i)
        pages_->widget(i)->setAccessibleName(tabs_->tabText(i));
    // Each stored function reads its own catalogue entry, so a label keeps the same text across
    // languages.
    for (const auto& [label, text] : texts_)
        label->setText(text(texts));
    contact_->setText(texts.contactSupport());
    close_->setText(texts.close());
}

} // namespace oravel
