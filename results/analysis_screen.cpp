/*
 * Shows one AnalysisRun and what it ends with, then exports its results. The constructor builds
 * four stacked views (progress, rejected, error and results), creates the run, wires its
 * stateChanged to buildAnalysisBody and starts it. From then on every state change goes through
 * buildAnalysisBody, which picks the view from the run's state, fills its labels and builds the
 * results list the first time results appear. The run is stopped when the screen leaves its
 * navigator or is deleted. Exports make a ReportData snapshot of the state, then save it on the
 * global thread pool behind a modal spinner through runExport and an ExportJob.
 */
#include "results/analysis_screen.h"

#include "engine/local_date_time.h"
#include "platform/worker_queue.h"
#include "reports/interpretation_texts.h"
#include "reports/json_report.h"
#include "reports/pdf_report.h"
#include "reports/report_files.h"
#include "reports/report_image.h"
#include "reports/txt_report.h"
#include "results/result_cards.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/button_row.h"
#include "ui/icons.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/reading_area.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace oravel {
namespace {

// One full breath of the pulsing glow lasts 2000 ms.
constexpr int kPulseMs = 2000;
// Diameter in pixels of the eye ring on the progress and rejected views.
constexpr int kEyeCircle = 120;
constexpr int kGlowBlur = 20;
constexpr int kGlowSpread = 5;

// One style serves the pulse widget's size, its pre-drawn glow and its ring, and the progress
// view's spacing, so all four stay in step.
BoxStyle pulseRingStyle() {
    BoxStyle style;
    style.circle = true;
    style.fill = theme::pageBackground;
    style.border = theme::accent;
    style.borderWidth = 3;
    style.glow = {theme::accent, kGlowBlur, kGlowSpread};
    return style;
}

// The stretches above and below centre the inner column vertically, with 32 px side margins; the
// inner layout is handed back through `layout` for the caller to fill.
QWidget* centredColumn(QWidget* parent, QVBoxLayout** layout) {
    auto* view = new QWidget(parent);
    auto* outer = columnIn(view);
    outer->addStretch(1);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(32, 0, 32, 0);
    inner->setSpacing(0);
    outer->addLayout(inner);
    outer->addStretch(1);
    *layout = inner;
    return view;
}

// The spinning ring of the export's progress dialog.
class ExportProgressIndicator : public QWidget {
public:
    explicit ExportProgressIndicator(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("exportProgressIndicator"));
        nameInInterfaceLanguage(this, &l10n::AppLocalizations::exportReport);
        setFixedSize(96, 96);
        // Goes from 0 to 360 degrees in 1000 ms and loops forever (loop count -1), so the ring
        // makes one turn per second.
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(360.0);
        animation->setDuration(1000);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toDouble();
            update();
        });
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BoxStyle box;
        box.fill = theme::surface;
        box.radius = theme::dialogRadius;
        paintBox(painter, rect(), box);
        painter.setPen(QPen(theme::accent, 4, Qt::SolidLine, Qt::RoundCap));
        // A 28 px inset on each side of the 96 px widget leaves a 40 px ring.
        const QRectF ring = QRectF(rect()).adjusted(28, 28, -28, -28);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise, so the negated
        // angle turns the 270 degree arc clockwise and leaves a 90 degree gap that shows the
        // turning.
        painter.drawArc(ring, int(-angle_ * 16), 270 * 16);
    }

private:
    double angle_ = 0;
};

// The filled button style with 15 pt bold text on the accent colour and taller padding, shared by
// the export buttons.
ButtonStyle exportButtonStyle() {
    ButtonStyle style = filledButtonStyle();
    style.text = {15, theme::bold, theme::onAccent};
    style.padding = QMargins(12, 14, 12, 14);
    return style;
}

} // namespace

// --- pulse ------------------------------------------------------------------------------------------

PulsingEye::PulsingEye(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pulsingEye")); // named with the run's status, as the bar is
    // The widget is the ring plus the glow's extent on every side, so the glow is drawn without
    // being clipped.
    const int extent = pulseRingStyle().glow.extent();
    setFixedSize(kEyeCircle + 2 * extent, kEyeCircle + 2 * extent);
    // The glow at full strength once; each frame draws it at the frame's opacity.
    glow_ = glowImage(QSizeF(kEyeCircle, kEyeCircle), pulseRingStyle());
    // The animation value runs from 0 to 1 over one pulse period and loops; glowOpacity turns it
    // into the glow's strength.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kPulseMs);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        value_ = value.toDouble();
        update();
    });
    animation_->start();
}

// One sine period per cycle around 0.3: t = 0 gives 0.3, t = 0.25 gives 0.5 and t = 0.75 gives
// 0.1, so the glow stays between 0.1 and 0.5 opacity.
double PulsingEye::glowOpacity(double t) {
    return 0.3 + 0.2 * std::sin(2 * std::numbers::pi * t);
}

QSize PulsingEye::sizeHint() const {
    return size();
}

void PulsingEye::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int extent = pulseRingStyle().glow.extent();
    // The ring sits inset by the glow extent, matching the size set in the constructor.
    const QRectF circle(extent, extent, kEyeCircle, kEyeCircle);
    painter.setOpacity(glowOpacity(value_));
    painter.drawImage(QPointF(0, 0), glow_);
    painter.setOpacity(1.0);
    BoxStyle ring = pulseRingStyle();
    // The glow was already drawn from the cached image, so the ring is painted without it, at full
    // opacity.
    ring.glow = {};
    // Inset by 1.5 px, half the 3 px border, so the stroke stays inside the circle.
    paintBox(painter, circle.adjusted(1.5, 1.5, -1.5, -1.5), ring);
    paintIcon(painter, circle, icons::visibility, 60, theme::accent);
    emit framePainted();
}

// --- screen -----------------------------------------------------------------------------------------

AnalysisScreen::AnalysisScreen(QString leftImage, QString rightImage, std::function<void()> onFinish,
                               std::function<void()> onNewScan, Person person, bool isGalleryImport,
                               EyeImageCheck checkEyeImage, std::optional<double> capturedIrisDiameterPx,
                               AnalysisServices services, QWidget* parent)
    : LocalizedWidget(parent), leftImage_(std::move(leftImage)), rightImage_(std::move(rightImage)),
      onFinish_(std::move(onFinish)), onNewScan_(std::move(onNewScan)), person_(std::move(person)) {
    // The object name lets the screen be found by name; the palette plus auto fill paints the page
    // background behind all views.
    setObjectName(QStringLiteral("analysisScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::pageBackground);
    setPalette(palette);

    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    page->addWidget(appBar_);
    views_ = new QStackedWidget(this);
    page->addWidget(views_, 1);
    // buildAnalysisBody uses int(View) as the stack index, so these four must be added in this
    // order: progress, rejected, error, results.
    views_->addWidget(buildProgressView());
    views_->addWidget(buildRejectedView());
    views_->addWidget(buildErrorView());
    results_ = new ReadingArea(views_);
    results_->setObjectName(QStringLiteral("analysisResults"));
    nameInInterfaceLanguage(results_, &l10n::AppLocalizations::analysisResults);
    views_->addWidget(results_);

    // Ctrl+S saves the PDF only while the results are shown, the screen is visible and it is the
    // navigator's top route (or has no navigator), so a covered screen does not export.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        const Navigator* navigator = Navigator::of(this);
        if (view() == View::results && isVisible() && (!navigator || navigator->topRoute() == this))
            exportPdf();
    });

    // The paths and person are copied, not moved, because the screen keeps its own for the cards,
    // the image row and the PDF.
    AnalysisRequest request{
        leftImage_, rightImage_, person_, isGalleryImport, std::move(checkEyeImage), capturedIrisDiameterPx};
    // The run is the screen's child; its signals are connected and the labels translated before
    // start() so that every state change reaches filled views.
    run_ = new AnalysisRun(std::move(request), std::move(services), this);
    connect(run_, &AnalysisRun::stateChanged, this, &AnalysisScreen::buildAnalysisBody);
    connect(run_, &AnalysisRun::finished, this, &AnalysisScreen::runFinished);
    retranslate();
    run_->start();
}

AnalysisScreen::~AnalysisScreen() {
    // Stopping before Qt deletes the child run means no later step of it shows or stores anything.
    run_->stop();
}

// Rejection is checked before the error because a rejection also carries its message in
// errorMessage (both views read it there); a finished run with neither shows the results.
AnalysisScreen::View AnalysisScreen::view() const {
    const AnalysisScreenState& s = state();
    if (s.isAnalyzing)
        return View::progress;
    if (s.isImageRejected)
        return View::rejected;
    if (s.errorMessage)
        return View::error;
    return View::results;
}

void AnalysisScreen::showEvent(QShowEvent* event) {
    // The navigator may only exist once the screen is placed and shown, so the route is watched
    // from here; watchRoute itself runs once.
    LocalizedWidget::showEvent(event);
    watchRoute();
}

// The run stops as soon as the screen leaves its navigator (back arrow, a new stack), before the
// screen itself is deleted, so no step that is still to come can store a row.
void AnalysisScreen::watchRoute() {
    Navigator* navigator = Navigator::of(this);
    // Without a navigator nothing is watched yet; a later show tries again.
    if (routeWatched_ || !navigator)
        return;
    routeWatched_ = true;
    // A route anywhere in the stack counts, so a screen merely covered by another keeps its run;
    // only removal from the stack stops it.
    connect(navigator, &Navigator::routesChanged, this, [this, navigator] {
        for (int i = 0; i < navigator->depth(); ++i)
            if (navigator->routeAt(i) == this)
                return;
        run_->stop();
    });
}

void AnalysisScreen::buildAnalysisBody() {
    const AnalysisScreenState& s = state();
    // Progress 0 to 1 is scaled to the bar's 0 to 1000 range, e.g. 0.4567 becomes 457.
    progressBar_->setValue(int(std::lround(s.progress * 1000)));
    // Each step of the run is said as it comes, wherever the focus is, while the run is on screen.
    if (s.isAnalyzing && s.statusText != status_->text() && isVisible())
        announce(this, s.statusText);
    status_->setText(s.statusText);
    progressBar_->setAccessibleName(s.statusText);
    pulse_->setAccessibleName(s.statusText);
    // Both message labels get the same text; only the view on top shows it.
    rejectedMessage_->setText(s.errorMessage.value_or(QString()));
    errorMessage_->setText(s.errorMessage.value_or(QString()));
    // What the retake button is there for is said with it, when the focus comes onto it.
    rejectedRetake_->setAccessibleDescription(rejectedTitle_->text() + QStringLiteral(". ") +
                                              s.errorMessage.value_or(QString()));
    errorRetake_->setAccessibleDescription(s.errorMessage.value_or(QString()));
    const View shown = view();
    // The results list is built once, when the results first appear; after that only retranslate
    // rebuilds it.
    if (shown == View::results && !resultsContent_)
        buildResultsList();
    // Stops the endless pulse once the progress view is left, so it stops repainting unseen.
    if (shown != View::progress)
        pulse_->animation()->stop();
    // Taken before the switch so the focus moves only when the view really changes, not on every
    // state update.
    const bool changed = views_->currentIndex() != int(shown);
    views_->setCurrentIndex(int(shown));
    if (changed && shown != View::progress)
        focusShownView();
}

// The results, the rejection or the error replace the progress view under the keyboard: the focus
// moves onto what came, unless a dialog or another screen has it meanwhile.
void AnalysisScreen::focusShownView() {
    const Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->topRoute() != this)
        return;
    // Focus held by a widget outside this screen, e.g. another window's, is left where it is.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != this && !isAncestorOf(focus))
        return;
    // The results are read as one whole, a card at a time; Tab goes on into their buttons.
    if (view() == View::results && (results_->focusPolicy() & Qt::TabFocus)) {
        results_->setFocus(Qt::OtherFocusReason);
        return;
    }
    Navigator::focusInitialControl(views_->currentWidget(), true);
}

QWidget* AnalysisScreen::buildProgressView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = centredColumn(views_, &column);
    view->setObjectName(QStringLiteral("progressView"));
    pulse_ = new PulsingEye(view);
    column->addWidget(pulse_, 0, Qt::AlignHCenter);
    // The pulse widget includes its glow margin, so subtracting it leaves 40 px between the
    // visible ring and the bar.
    column->addSpacing(40 - pulseRingStyle().glow.extent());
    progressBar_ = new QProgressBar(view);
    progressBar_->setObjectName(QStringLiteral("analysisProgress"));
    // A range of 1000 gives the bar steps of 0.1 percent.
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedSize(250, 8);
    progressBar_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(theme::whiteAt(0.12).name(QColor::HexArgb), theme::accent.name()));
    column->addWidget(progressBar_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    status_ = makeLabel(QString(), {16, theme::regular, theme::whiteAt(0.7)}, view, true);
    status_->setObjectName(QStringLiteral("analysisStatus"));
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    column->addSpacing(8);
    personLine_ = makeLabel(QString(), {14, theme::regular, theme::whiteAt(0.38)}, view, true);
    personLine_->setAlignment(Qt::AlignCenter);
    column->addWidget(personLine_);
    return view;
}

// The rejected and error views each get one; both lead to newScan.
Button* AnalysisScreen::makeRetakeButton(QWidget* parent) {
    auto* button = new Button(icons::refresh, QString(), filledButtonStyle(), parent);
    button->setObjectName(QStringLiteral("retakeButton"));
    connect(button, &QAbstractButton::clicked, this, &AnalysisScreen::newScan);
    return button;
}

void AnalysisScreen::newScan() {
    // With no new-scan callback the button does nothing.
    if (onNewScan_)
        onNewScan_();
}

QWidget* AnalysisScreen::buildRejectedView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = centredColumn(views_, &column);
    view->setObjectName(QStringLiteral("rejectedView"));
    BoxStyle circle;
    circle.circle = true;
    circle.fill = theme::withOpacity(theme::error, 0.2);
    circle.border = theme::error;
    circle.borderWidth = 3;
    auto* ring = new Box(circle, view);
    ring->setFixedSize(kEyeCircle, kEyeCircle);
    auto* ringLayout = columnIn(ring);
    ringLayout->addWidget(new IconLabel(icons::brokenImage, 60, theme::error, ring), 0, Qt::AlignCenter);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    rejectedTitle_ = makeLabel(QString(), {24, theme::bold, theme::error}, view, true);
    rejectedTitle_->setAlignment(Qt::AlignCenter);
    column->addWidget(rejectedTitle_);
    column->addSpacing(16);
    rejectedMessage_ = makeLabel(QString(), {16, theme::regular, theme::whiteAt(0.7)}, view, true);
    rejectedMessage_->setObjectName(QStringLiteral("rejectedMessage"));
    rejectedMessage_->setAlignment(Qt::AlignCenter);
    column->addWidget(rejectedMessage_);
    column->addSpacing(32);
    rejectedRetake_ = makeRetakeButton(view);
    column->addWidget(rejectedRetake_, 0, Qt::AlignHCenter);
    return view;
}

QWidget* AnalysisScreen::buildErrorView() {
    QVBoxLayout* column = nullptr;
    QWidget* view = centredColumn(views_, &column);
    view->setObjectName(QStringLiteral("errorView"));
    column->addWidget(new IconLabel(icons::error, 80, theme::error, view), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    errorMessage_ = makeLabel(QString(), {16, theme::regular, theme::white}, view, true);
    errorMessage_->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_->setAlignment(Qt::AlignCenter);
    errorMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(errorMessage_);
    column->addSpacing(32);
    errorRetake_ = makeRetakeButton(view);
    column->addWidget(errorRetake_, 0, Qt::AlignHCenter);
    return view;
}

void AnalysisScreen::buildResultsList() {
    // Order of the cards: notice, person, the two images with the right eye first, then the
    // optional cards, each shown only when its result exists.
    const auto& texts = localizationsOf(this);
    const AnalysisScreenState& s = state();
    auto* content = new QWidget(results_);
    content->setObjectName(QStringLiteral("resultsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 24);
    column->setSpacing(16);
    column->addWidget(buildResearchNotice(content));
    column->addWidget(buildPersonCard(content));
    column->addWidget(
        buildEyeImagesRow(rightImage_, leftImage_, s.rightResult, s.leftResult, texts, content));
    // An anisocoria result of severity none gets no card.
    if (s.anisocoria && s.anisocoria->severity != AnisocoriaSeverity::none)
        column->addWidget(buildAnisocoriaCard(*s.anisocoria, texts, content));
    if (s.ageNorm)
        column->addWidget(buildAgeNormCard(*s.ageNorm, texts, content));
    // The capture card needs the right eye's iris diameter; without it the metrics are not shown.
    if (s.captureMetrics && s.captureMetrics->odIrisDiameterPx)
        column->addWidget(buildCaptureMetricsCard(*s.captureMetrics, texts, content));
    if (s.rightResult)
        column->addWidget(buildEyeCard(*s.rightResult, texts.rightEyeOd(), true, texts, content));
    if (s.leftResult)
        column->addWidget(buildEyeCard(*s.leftResult, texts.leftEyeOs(), false, texts, content));
    // The comparison needs both eyes' results.
    if (s.rightResult && s.leftResult)
        column->addWidget(buildComparisonCard(*s.rightResult, *s.leftResult, texts, content));
    column->addWidget(buildExportButtons(content));
    column->addStretch(1);
    results_->setColumn(content); // deletes the list built for the previous language, keeps the place
    // Marks the list as built; exportButton and retranslate look here.
    resultsContent_ = content;
}

QWidget* AnalysisScreen::buildResearchNotice(QWidget* parent) {
    BoxStyle style = tintedBox(theme::amber, 0.15, 1.0, 12, QMargins(16, 16, 16, 16));
    style.borderWidth = 2;
    auto* box = new Box(style, parent);
    box->setObjectName(QStringLiteral("researchNotice"));
    columnIn(box, 8);
    const auto& texts = localizationsOf(this);
    addHeader(box, icons::science, theme::amber, texts.researchEducationalToolOnly(),
              {16, theme::bold, theme::amber}, 22);
    columnOf(box)->addWidget(
        cardLabel(texts.researchDisclaimerFull(), {12, theme::regular, theme::whiteAt(0.7)}, box, true));
    CardSpeech speech;
    speech.add(texts.researchEducationalToolOnly());
    speech.add(texts.researchDisclaimerFull());
    finishCard(box, speech);
    return box;
}

QWidget* AnalysisScreen::buildPersonCard(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    BoxStyle style;
    style.fill = theme::surface;
    style.border = theme::withOpacity(theme::accent, 0.3);
    style.borderWidth = 1;
    style.radius = theme::cardRadius;
    style.padding = QMargins(16, 16, 16, 16);
    auto* card = new Box(style, parent);
    card->setObjectName(QStringLiteral("personCard"));
    auto* column = columnIn(card, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Any sex other than male gets the pink colour and the female icon.
    const bool male = person_.sex == Sex::male;
    const QColor sexColour = male ? theme::blue : theme::pink;
    BoxStyle avatarStyle;
    avatarStyle.circle = true;
    avatarStyle.fill = theme::withOpacity(sexColour, 0.2);
    avatarStyle.padding = QMargins(10, 10, 10, 10);
    auto* avatar = new Box(avatarStyle, card);
    auto* avatarLayout = columnIn(avatar);
    avatarLayout->addWidget(new IconLabel(male ? icons::male : icons::female, 28, sexColour, avatar));
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = cardLabel(QString::fromStdString(person_.name), {18, theme::bold, theme::white}, card, true);
    name->setObjectName(QStringLiteral("personName"));
    names->addWidget(name);
    // The sex words are the same in every language.
    auto* details = cardLabel(QString::fromStdString(sexLabel(person_.sex)) + QStringLiteral(", ") +
                                  QString::number(person_.age) + QLatin1Char(' ') + texts.years(),
                              {14, theme::regular, theme::whiteAt(0.6)}, card);
    details->setObjectName(QStringLiteral("personDetails"));
    names->addWidget(details);
    row->addLayout(names, 1);
    auto* ageChip = new Box(tintedBox(theme::purple, 0.2, 1.0, 12, QMargins(10, 4, 10, 4)), card);
    auto* chipLayout = rowIn(ageChip);
    // Takes the text of ageYears() up to its first space and adds the age, so a text "Age years"
    // with age 34 would read "Age 34".
    chipLayout->addWidget(cardLabel(texts.ageYears().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') +
                                        QString::number(person_.age),
                                    {13, theme::bold, theme::purple}, ageChip));
    row->addWidget(ageChip, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The complaints row appears only for a non-empty text; the speech below repeats the same test
    // so the spoken card matches the shown one.
    if (person_.mainComplaints && !person_.mainComplaints->empty()) {
        column->addWidget(makeDivider(theme::whiteAt(0.12), 1, card));
        auto* complaints = new QWidget(card);
        complaints->setObjectName(QStringLiteral("complaintsRow"));
        auto* complaintsRow = rowIn(complaints, 12);
        complaintsRow->addWidget(new IconLabel(icons::notes, 20, theme::orange, complaints), 0, Qt::AlignTop);
        auto* texts2 = new QVBoxLayout;
        texts2->setSpacing(2);
        texts2->addWidget(cardLabel(texts.mainComplaintsLabel() + QLatin1Char(':'),
                                    {12, theme::regular, theme::whiteAt(0.54)}, complaints));
        texts2->addWidget(cardLabel(QString::fromStdString(*person_.mainComplaints),
                                    {13, theme::regular, theme::whiteAt(0.7)}, complaints, true));
        complaintsRow->addLayout(texts2, 1);
        column->addWidget(complaints);
    }
    // The card is read as one piece: name, details and complaints.
    CardSpeech speech;
    speech.add(name->text());
    speech.add(details->text());
    if (person_.mainComplaints && !person_.mainComplaints->empty())
        speech.add(texts.mainComplaintsLabel() + QStringLiteral(": ") +
                   QString::fromStdString(*person_.mainComplaints));
    finishCard(card, speech);
    return card;
}

QWidget* AnalysisScreen::buildExportButtons(QWidget* parent) {
    const auto& texts = localizationsOf(this);
    auto* buttons = new QWidget(parent);
    buttons->setObjectName(QStringLiteral("exportButtons"));
    auto* column = columnIn(buttons, 12);
    const auto make = [&](icons::Glyph glyph, const QString& text, const char* name,
                          const ButtonStyle& style) {
        auto* button = new Button(glyph, text, style, buttons);
        button->setObjectName(QString::fromLatin1(name));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    // Each pair shares a row while both labels fit, and stacks when a language's labels are long.
    auto* first = new ButtonRow(buttons, 12);
    // The format names are the same in every language, so the TXT and JSON labels and tooltips are
    // not translated.
    Button* txt = make(icons::description, QStringLiteral("TXT"), "txtButton", exportButtonStyle());
    Button* json = make(icons::listAlt, QStringLiteral("JSON"), "jsonButton", exportButtonStyle());
    txt->setToolTip(QStringLiteral("TXT"));
    json->setToolTip(QStringLiteral("JSON"));
    first->addButton(txt);
    first->addButton(json);
    column->addWidget(first);
    auto* second = new ButtonRow(buttons, 12);
    Button* pdf = make(icons::pictureAsPdf, texts.savePdf(), "savePdfButton", exportButtonStyle());
    // The tooltip also names the shortcut that saves the same PDF.
    pdf->setToolTip(texts.savePdf() + QStringLiteral(" (Ctrl+S)"));
    ButtonStyle exitStyle = exportButtonStyle();
    exitStyle.fill = theme::error;
    exitStyle.text.color = theme::white;
    exitStyle.foreground = theme::white;
    Button* exit = make(icons::close, texts.exitApp(), "exitAppButton", exitStyle);
    second->addButton(pdf);
    second->addButton(exit);
    column->addWidget(second);
    ButtonStyle retakeStyle = outlinedButtonStyle();
    retakeStyle.padding = QMargins(12, 0, 12, 0);
    Button* retake = make(icons::refresh, texts.retakePhotos(), "retakePhotosButton", retakeStyle);
    retake->setFixedHeight(50);
    column->addWidget(retake);

    connect(txt, &QAbstractButton::clicked, this, &AnalysisScreen::exportTxt);
    connect(json, &QAbstractButton::clicked, this, &AnalysisScreen::exportJson);
    connect(pdf, &QAbstractButton::clicked, this, &AnalysisScreen::exportPdf);
    // Exits at once; nothing is saved first.
    connect(exit, &QAbstractButton::clicked, this, [] { exitApplication(); });
    connect(retake, &QAbstractButton::clicked, this, &AnalysisScreen::newScan);
    return buttons;
}

// Found by object name, so after a rebuild for a new language it finds the new buttons; before the
// results exist it returns nullptr.
Button* AnalysisScreen::exportButton(const char* objectName) const {
    return resultsContent_ ? resultsContent_->findChild<Button*>(QString::fromLatin1(objectName)) : nullptr;
}

// The run's status texts keep the language the run started with; only the screen's own labels and
// the results list follow the new one.
void AnalysisScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    appBar_->setTitle(texts.pupilAnalysis());
    personLine_->setText(texts.personLabel(QString::fromStdString(person_.name)));
    rejectedTitle_->setText(texts.invalidEyeImage());
    rejectedRetake_->setText(texts.retake());
    errorRetake_->setText(texts.retake());
    // The list is rebuilt only once it exists; before that buildAnalysisBody builds it in the
    // current language.
    if (resultsContent_)
        buildResultsList();
}

// A copy of the results at the given time, so an export does not read the state while it works.
ReportData AnalysisScreen::reportData(LocalDateTime time) const {
    const AnalysisScreenState& s = state();
    return ReportData{person_,         s.rightResult,    s.leftResult,
                      s.rightMlResult, s.leftMlResult,   s.anisocoria,
                      s.ageNorm,       s.captureMetrics, time};
}

// --- exports ----------------------------------------------------------------------------------------

// One export: what to make and save on the worker, and the notices and follow-up of its outcome.
struct AnalysisScreen::ExportJob {
    std::function<QString()> save; // returns the saved path; throws on failure
    std::function<PageNotice(const QString& path)> savedNotice;
    std::function<QString(const QString& error)> failedText;
    // Whether a successful save also calls onFinish_; of the three exports only TXT sets it.
    bool finishesExamination = false;
};

// The spinner dialog cannot be dismissed by clicking outside it, and the save runs on the global
// thread pool, not on the analysis worker.
void AnalysisScreen::runExport(ExportJob job) {
    auto* indicator = new ExportProgressIndicator;
    ModalOptions options;
    options.barrierDismissible = false;
    showDialogFrom(this, indicator, options);
    // The dialog may already be gone when the save ends, so it is held weakly and closeProgress
    // then does nothing.
    QPointer<QWidget> dialog(indicator);
    const auto closeProgress = [dialog] {
        if (!dialog)
            return;
        if (Navigator* navigator = Navigator::of(dialog))
            navigator->removeRouteOf(dialog);
    };
    // Both outcomes close the spinner first; success shows the saved notice and may finish the
    // examination, failure shows a red notice for 4000 ms.
    whenFinished(
        this, queueOnPool(*QThreadPool::globalInstance(), job.save),
        [this, job, closeProgress](const QString& saved) {
            closeProgress();
            showPageNotice(this, job.savedNotice(saved));
            if (job.finishesExamination && onFinish_)
                onFinish_();
        },
        [this, job, closeProgress](const QString& error) {
            closeProgress();
            PageNotice failure;
            failure.text = job.failedText(error);
            failure.background = theme::noticeError;
            failure.durationMs = 4000;
            showPageNotice(this, failure);
        });
}

namespace {

PageNotice savedReportNotice(const QString& text, const QString& path, const l10n::AppLocalizations& texts) {
    PageNotice notice;
    notice.text = text;
    notice.background = theme::noticeSuccess;
    notice.durationMs = 0; // stays until its action is used or it is swiped away
    notice.action = NoticeAction{texts.open(), [path] { openReportFile(path); }};
    return notice;
}

// The first few of the characters a report left out, so that the notice stays a few lines long.
QString shortenedCharacterList(const QString& characters) {
    // Characters are separated by spaces: 30 of them show as the first 24 and " …", 24 or fewer
    // stay as given.
    constexpr qsizetype kMostShown = 24;
    const QStringList each = characters.split(u' ', Qt::SkipEmptyParts);
    if (each.size() <= kMostShown)
        return characters;
    return QStringList(each.mid(0, kMostShown)).join(u' ') + QStringLiteral(" …");
}

} // namespace

void AnalysisScreen::exportTxt() {
    const auto& texts = localizationsOf(this);
    const ReportData data = reportData(localNow());
    ExportJob job;
    try {
        // The text report is built here on the screen's thread, before the job is queued; only the
        // save runs on the pool.
        const QByteArray text = buildTxtReport(data, InterpretationTexts(texts)).toUtf8();
        job.save = [text, data] {
            return saveReport(text, data.person.name, data.time, QStringLiteral(".txt"));
        };
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        job.save = [message]() -> QString { throw ReportError(message.toStdString()); };
    }
    // The notice texts are looked up when the save ends, so they use the language current at that
    // moment.
    job.savedNotice = [this](const QString& path) {
        const auto& now = localizationsOf(this);
        return savedReportNotice(now.txtSaved(path), path, now);
    };
    job.failedText = [this](const QString& error) { return localizationsOf(this).failed(error); };
    // Saving the TXT report also finishes the examination through onFinish_.
    job.finishesExamination = true;
    runExport(std::move(job));
}

void AnalysisScreen::exportJson() {
    const ReportData data = reportData(localNow());
    ExportJob job;
    // The JSON is built inside the save, on the pool, so a failure to build it ends in the failure
    // notice.
    job.save = [data] {
        const std::string json = buildJsonReport(data);
        return saveReport(QByteArray::fromStdString(json), data.person.name, data.time,
                          QStringLiteral(".json"));
    };
    job.savedNotice = [this](const QString& path) {
        const auto& now = localizationsOf(this);
        return savedReportNotice(now.jsonSaved(path), path, now);
    };
    job.failedText = [this](const QString& error) { return localizationsOf(this).failed(error); };
    runExport(std::move(job));
}

void AnalysisScreen::exportPdf() {
    const ReportData data = reportData(localNow());
    // The report's texts in today's interface language, held by the job so a language change while
    // it is being made changes nothing under it.
    auto language = std::make_shared<l10n::LocalizationScope>(l10n::LocalizationScope::current().locale());
    ExportJob job;
    // The characters no font could draw, written by the worker before the saved notice reads them.
    auto leftOut = std::make_shared<QString>();
    // The paths are copied into the job; the images are loaded on the pool together with the PDF.
    job.save = [data, language, leftOut, right = rightImage_, left = leftImage_] {
        const ReportImages images = loadReportImages(right, left);
        const QByteArray pdf =
            buildPdfReport(data, language->localizations(), images.right, images.left, leftOut.get());
        return saveReport(pdf, data.person.name, data.time, QStringLiteral(".pdf"));
    };
    job.savedNotice = [this, leftOut](const QString& path) {
        const auto& now = localizationsOf(this);
        // Two lines: "PDF Saved!" in bold over the path; and, in orange, what it could not draw.
        PageNotice notice = savedReportNotice(path, path, now);
        notice.title = now.pdfSaved();
        // With left-out characters the notice turns to the not-done colour and lists at most 24 of
        // them.
        if (!leftOut->isEmpty()) {
            notice.text += QLatin1Char('\n') + now.pdfCharactersLeftOut(shortenedCharacterList(*leftOut));
            notice.background = theme::noticeNotDone;
        }
        return notice;
    };
    // The PDF has its own failure text, unlike TXT and JSON.
    job.failedText = [this](const QString& error) { return localizationsOf(this).pdfFailed(error); };
    runExport(std::move(job));
}

} // namespace oravel
