/*
 * Builds the research disclaimer, whose acceptance is recorded in the preference store under
 * kDisclaimerShownKey. It shows an amber notice, four check-marked points, an acknowledgement box
 * and a single accept button; there is no cancel action. Accepting writes the flag and then asks
 * the navigator to remove this dialog's route, so the dialog closes even when the write fails. As
 * in the other dialogs, all texts are filled in only by retranslate.
 */
#include "shell/disclaimer_dialog.h"

#include "platform/preference_store.h"
#include "ui/navigator.h"
#include "ui/notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace oravel {

// preferences_ is a reference to the caller's store, so the store must outlive the dialog.
DisclaimerDialog::DisclaimerDialog(PreferenceStore& preferences, QWidget* parent)
    : DialogFrame(parent), preferences_(preferences) {
    setObjectName(QStringLiteral("disclaimerDialog"));
    // The dialog's usual box gets a 2 px accent border here, which sets the disclaimer apart from
    // the other dialogs.
    BoxStyle box;
    box.fill = theme::surface;
    box.radius = theme::dialogRadius;
    box.border = theme::accent;
    box.borderWidth = 2;
    setBoxStyle(box);
    setTitle(icons::science, theme::accent, QString(), 28);
    setTitleStyle({20, theme::bold, theme::white});

    auto* content = new QWidget(this);
    auto* column = columnIn(content);

    auto* notice = new Box(tintedBox(theme::amber, 0.15, 1.0, 8, QMargins(12, 12, 12, 12)), content);
    auto* noticeLayout = columnIn(notice);
    researchOnly_ = makeLabel(QString(), {14, theme::bold, theme::amber}, notice, true);
    researchOnly_->setAlignment(Qt::AlignCenter);
    noticeLayout->addWidget(researchOnly_);
    column->addWidget(notice);
    column->addSpacing(16);

    // Four rows, each with an icon aligned to the top so it stays beside the first line of a
    // wrapped point. retranslate fills points_ from a four-entry array in the same order, so the
    // row count and that array must agree.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        row->addWidget(new IconLabel(icons::checkCircle, 20, theme::accent, content), 0, Qt::AlignTop);
        QLabel* text = makeLabel(QString(), {14, theme::regular, theme::white}, content, true);
        points_.push_back(text);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    column->addSpacing(16);

    BoxStyle faintBox;
    faintBox.fill = theme::whiteAt(0.05);
    faintBox.radius = 8;
    faintBox.padding = QMargins(12, 12, 12, 12);
    auto* acknowledgeBox = new Box(faintBox, content);
    auto* acknowledgeLayout = columnIn(acknowledgeBox);
    acknowledge_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.7)}, acknowledgeBox, true);
    acknowledge_->setAlignment(Qt::AlignCenter);
    acknowledgeLayout->addWidget(acknowledge_);
    column->addWidget(acknowledgeBox);

    setContent(content, 400);

    // The only action. Its larger padding and text make it the one prominent button in the dialog.
    ButtonStyle acceptStyle = filledButtonStyle();
    acceptStyle.padding = QMargins(32, 12, 32, 12);
    acceptStyle.radius = 8;
    acceptStyle.text = {16, theme::bold, theme::onAccent};
    accept_ = addAction(QString(), acceptStyle);
    accept_->setObjectName(QStringLiteral("acceptDisclaimer"));
    connect(accept_, &QAbstractButton::clicked, this, &DisclaimerDialog::acceptDisclaimer);
    retranslate();
}

// The navigator removal runs after the try block, so it runs whether or not the write succeeded.
void DisclaimerDialog::acceptDisclaimer() {
    try {
        preferences_.setBool(kDisclaimerShownKey, true);
    } catch (const PreferenceError& e) {
        // The acceptance could not be recorded, so the disclaimer comes back at the next start. It
        // still closes now: with no way to close it the program could not be used at all.
        showPageNotice(this, {localizationsOf(this).failed(QString::fromStdString(e.what())),
                              theme::noticeError, theme::white, 4000, std::nullopt});
    }
    // Navigator::of may find no navigator; the dialog then stays where it is.
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRouteOf(this);
}

void DisclaimerDialog::retranslate() {
    const auto& texts = localizationsOf(this);
    setTitleText(texts.researchEducationalTool());
    researchOnly_->setText(texts.appForResearchOnly());
    // The array's order is the order of the rows on screen.
    const QString points[] = {texts.notAMedicalDevice(), texts.notForClinicalDiagnosis(),
                              texts.resultsAreResearchObservations(), texts.alwaysConsultProfessionals()};
    for (std::size_t i = 0; i < points_.size(); ++i)
        points_[i]->setText(points[i]);
    acknowledge_->setText(texts.acknowledgeResearchTool());
    accept_->setText(texts.iUnderstand());
}

} // namespace oravel
