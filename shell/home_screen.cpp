/*
 * Builds the home screen's centred column of logo, title, chip, two buttons and a disclaimer link,
 * and connects them to starting an examination, the history and the disclaimer. Starting clears
 * the shared examination state and pushes the person form, whose static callback stores the person
 * and pushes the image source screen. After the first paint, a zero-delay timer runs the
 * disclaimer check. That check waits for any running navigator transition, and shows the dialog
 * unless the preference records an acceptance.
 */
#include "shell/home_screen.h"

#include "capture/capture_slots.h"
#include "capture/image_source_screen.h"
#include "capture/person_form_screen.h"
#include "platform/examination_folder.h"
#include "platform/preference_store.h"
#include "results/history_screen.h"
#include "shell/disclaimer_dialog.h"
#include "ui/navigation.h"
#include "ui/widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace oravel {

namespace {
// The column with its 24 px margins: as wide as the window it opens in.
constexpr int kColumnMaxWidth = 500;
} // namespace

HomeScreen::HomeScreen(QWidget* parent) : LocalizedWidget(parent) {
    setObjectName(QStringLiteral("homeScreen"));
    setAutoFillBackground(true);

    auto* page = columnIn(this);
    auto* scroll = makeVerticalScrollArea(this);
    page->addWidget(scroll);

    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    // 16 at the sides leaves the start button its whole label in long languages at 400 px.
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(0);
    // The stretches above and below centre the content vertically when the viewport is taller;
    // when it is shorter, the area scrolls.
    column->addStretch(1);

    BoxStyle logoStyle;
    logoStyle.circle = true;
    logoStyle.border = theme::accent;
    logoStyle.borderWidth = 2;
    logoStyle.glow = {theme::withOpacity(theme::accent, 0.2), 20, 5};
    auto* logo = new Box(logoStyle, body);
    const int extent = logoStyle.glow.extent();
    // The box grows by the glow's extent on every side, so the 100 px circle keeps its size with
    // the glow drawn around it.
    logo->setFixedSize(100 + 2 * extent, 100 + 2 * extent);
    auto* logoLayout = columnIn(logo);
    logoLayout->addWidget(new IconLabel(icons::visibility, 50, theme::accent, logo), 0, Qt::AlignCenter);
    // The glow reaches into the gaps around the logo; the gaps are measured from the circle.
    column->addWidget(logo, 0, Qt::AlignHCenter);
    // The gap is clamped at 0, so a glow reaching 24 px or more adds no extra space.
    column->addSpacing(std::max(0, 24 - extent));

    title_ = makeLabel(QString(), {26, theme::bold, theme::white}, body, true);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    column->addSpacing(8);

    auto* chip = new Box(tintedBox(theme::purple, 0.2, 0.5, 20, QMargins(16, 8, 16, 8)), body);
    auto* chipLayout = columnIn(chip);
    chip_ = makeLabel(QString(), {14, theme::bold, theme::purple}, chip);
    chipLayout->addWidget(chip_);
    column->addWidget(chip, 0, Qt::AlignHCenter);
    column->addSpacing(48);

    ButtonStyle startStyle = filledButtonStyle();
    startStyle.padding = QMargins(16, 18, 16, 18);
    startStyle.radius = 16;
    startStyle.iconPx = 28;
    startStyle.text = {18, theme::bold, theme::onAccent};
    start_ = new Button(icons::playArrow, QString(), startStyle, body);
    start_->setObjectName(QStringLiteral("startNewAnalysis"));
    // Expanding widths make the main buttons fill the column.
    start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(start_);
    column->addSpacing(16);

    ButtonStyle historyStyle = outlinedButtonStyle();
    historyStyle.foreground = theme::white;
    historyStyle.padding = QMargins(24, 16, 24, 16);
    historyStyle.radius = 16;
    historyStyle.iconPx = 24;
    historyStyle.text = {16, theme::semiBold, theme::white};
    history_ = new Button(icons::history, QString(), historyStyle, body);
    history_->setObjectName(QStringLiteral("viewHistory"));
    history_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(history_);
    column->addSpacing(24);

    ButtonStyle linkStyle = textButtonStyle();
    linkStyle.foreground = theme::whiteAt(0.38);
    linkStyle.text = {12, theme::regular, theme::whiteAt(0.38)};
    linkStyle.underline = true;
    disclaimerLink_ = new Button(QString(), linkStyle, body);
    disclaimerLink_->setObjectName(QStringLiteral("viewResearchDisclaimer"));
    column->addWidget(disclaimerLink_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // In a maximised or full-screen window the column keeps the width of the default window,
    // centred, rather than stretching its buttons across the screen.
    body->setMaximumWidth(kColumnMaxWidth);
    // Centres the narrower body inside a wider viewport.
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setWidget(body);

    connect(start_, &QAbstractButton::clicked, this, &HomeScreen::beginNewScan);
    connect(history_, &QAbstractButton::clicked, this, &HomeScreen::openScanHistory);
    connect(disclaimerLink_, &QAbstractButton::clicked, this, &HomeScreen::viewDisclaimer);
    // Only while nothing covers the home screen: over its own history or a dialog the key does nothing.
    auto* historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(historyKey, &QShortcut::activated, this, [this] {
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->topRoute() == this)
            openScanHistory();
    });
    retranslate();
}

void HomeScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    title_->setText(texts.appTitleEyeCapture());
    chip_->setText(texts.researchEducationalTool());
    start_->setText(texts.startNewAnalysis());
    history_->setText(texts.viewHistory());
    disclaimerLink_->setText(texts.viewResearchDisclaimer());
}

void HomeScreen::paintEvent(QPaintEvent* event) {
    LocalizedWidget::paintEvent(event);
    // Only the first paint schedules the check; every later repaint returns here.
    if (firstFrameSeen_)
        return;
    firstFrameSeen_ = true;
    // The zero-delay timer runs the check after this paint has finished, so the dialog is never
    // opened from inside paintEvent.
    QTimer::singleShot(0, this, &HomeScreen::checkDisclaimerOnStart);
}

void HomeScreen::checkDisclaimerOnStart() {
    PreferenceStore& preferences = preferenceStore();
    std::optional<bool> shown;
    try {
        shown = preferences.getBool(kDisclaimerShownKey);
    } catch (const PreferenceError&) {
        // A preference that cannot be read shows no dialog, and the check is not retried.
        return;
    }
    // A missing value reads as false, so the first start shows the dialog.
    if (shown.value_or(false))
        return;
    Navigator* navigator = Navigator::of(this);
    // The dialog shows only while the home screen is the navigator's current page; otherwise the
    // check ends without a retry.
    if (!navigator || navigator->currentPage() != this)
        return;
    if (navigator->isTransitioning()) {
        // Let the home screen finish coming in first; then look again.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(navigator, &Navigator::transitionFinished, this, [this, connection] {
            disconnect(*connection);
            QTimer::singleShot(0, this, &HomeScreen::checkDisclaimerOnStart);
        });
        return;
    }
    // The store already read is passed on, so the dialog records the acceptance in that same
    // store.
    showDisclaimerDialog(&preferences);
}

void HomeScreen::showDisclaimerDialog(PreferenceStore* preferences) {
    PreferenceStore& store = preferences ? *preferences : preferenceStore();
    showDialogFrom(this, new DisclaimerDialog(store), ModalOptions{.barrierDismissible = false});
}

void HomeScreen::viewDisclaimer() {
    // The disclaimer is shown whatever the preference holds, with the process-wide store.
    showDisclaimerDialog(nullptr);
}

void HomeScreen::beginNewScan() {
    // The shared examination state and the pictures folder are cleared before the form is pushed,
    // so the new examination carries nothing over from the last one.
    savedRightEyePath.reset();
    currentPerson.reset();
    emptyExaminationPicturesFolder();
    pushPage(personFormRoute());
}

void HomeScreen::openScanHistory() {
    pushPageFrom(this, new HistoryScreen);
}

void HomeScreen::onPersonEntered(const Person& person) {
    currentPerson = person;
    // The shared currentPerson is set before the image source screen is pushed.
    pushPage(new ImageSourceScreen);
}

QWidget* personFormRoute() {
    // The callback is a static member, so the form needs no HomeScreen instance to submit to.
    return new PersonFormScreen(&HomeScreen::onPersonEntered);
}

} // namespace oravel
