/*
 * Builds the dialog shown when a captured eye picture is rejected: a red hint box, one row per
 * validation check, the confidence in percent, an amber tip from the third failed attempt on, and
 * a single Try Again action that pops the dialog's route. showValidationFailedDialog opens it over
 * a screen and, once it is dismissed, runs the caller's closed callback, ignoring the value the
 * dialog returns.
 */
#include "capture/validation_failed_dialog.h"

#include "capture/capture_acceptance.h"
#include "engine/numeric.h"
#include "ui/navigation.h"

namespace oravel {

namespace {

// The width handed to setContent for the content column.
constexpr int kContentWidth = 340;

// Builds one check row: a green tick or red cross with the check's readable label. The label's
// object name tells passed rows from failed ones when labels are looked up by name.
QWidget* checkRow(const std::string& key, bool passed, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = rowIn(row, 8);
    layout->addWidget(new IconLabel(passed ? icons::checkCircle : icons::cancel, 18,
                                    passed ? theme::success : theme::error, row));
    auto* label = makeLabel(QString::fromStdString(checkLabel(key)),
                            {14, theme::regular, passed ? theme::whiteAt(0.7) : theme::lightRed}, row);
    label->setObjectName(passed ? QStringLiteral("passedCheck") : QStringLiteral("failedCheck"));
    layout->addWidget(label, 1);
    return row;
}

} // namespace

ValidationFailedDialog::ValidationFailedDialog(const EyeValidationResult& result, int failedAttempts,
                                               QWidget* parent)
    : DialogFrame(parent) {
    BoxStyle box;
    box.fill = theme::surface;
    box.radius = 20;
    setBoxStyle(box);
    setTitle(icons::warning, theme::white, QStringLiteral("Eye Not Detected"), 22);
    setTitleBadge(theme::error);
    setTitleStyle({20, theme::semiBold, theme::white});

    // It has no parent yet; it is handed to setContent once filled.
    auto* content = new QWidget;
    auto* column = columnIn(content, 10);

    auto* hintBox = new Box(tintedBox(theme::error, 0.1, 0.3, 12, {12, 12, 12, 12}), content);
    auto* hint = makeLabel(QString::fromStdString(validationHint(result)), {15, theme::medium, theme::white},
                           hintBox, true);
    hint->setObjectName(QStringLiteral("validationHint"));
    columnIn(hintBox)->addWidget(hint);
    column->addWidget(hintBox);
    column->addSpacing(6);

    column->addWidget(
        makeLabel(QStringLiteral("Validation Checks:"), {14, theme::bold, theme::whiteAt(0.7)}, content));
    // Adds one row for each entry of result.checks, in the order that container yields them.
    for (const auto& [key, passed] : result.checks)
        column->addWidget(checkRow(key, passed, content));
    column->addSpacing(6);

    // The confidence is a fraction, scaled to percent and formatted with no decimals. For example,
    // 0.87 becomes 87, shown as "Confidence: 87%".
    auto* confidence =
        makeLabel(QStringLiteral("Confidence: %1%")
                      .arg(QString::fromStdString(formatWithDecimals(result.confidence * 100.0, 0))),
                  {13, theme::regular, theme::whiteAt(0.54)}, content);
    confidence->setObjectName(QStringLiteral("confidence"));
    column->addWidget(confidence);

    // The tip appears only when failedAttempts is 3 or more. Otherwise tip_ stays null, which is
    // what showsTip reports.
    if (failedAttempts > 2) {
        auto* tip = new Box(tintedBox(theme::amber, 0.1, 0.3, 12, {12, 10, 12, 10}), content);
        auto* row = rowIn(tip, 8);
        row->addWidget(new IconLabel(icons::lightbulbOutline, 20, theme::amber, tip), 0, Qt::AlignTop);
        row->addWidget(
            makeLabel(
                QStringLiteral("Tip: Ensure good lighting, hold camera 10-15cm from eye, avoid reflections"),
                {13, theme::regular, theme::amber}, tip, true),
            1);
        tip->setObjectName(QStringLiteral("validationTip"));
        column->addWidget(tip);
        tip_ = tip;
    }
    setContent(content, kContentWidth);

    ButtonStyle action = dialogTextActionStyle();
    action.foreground = theme::cyan;
    action.text.color = theme::cyan;
    tryAgain_ = addAction(QStringLiteral("Try Again"), action);
    tryAgain_->setObjectName(QStringLiteral("tryAgainButton"));
    // Try Again pops the dialog's route without passing a result value.
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { popRoute(this); });
}

void showValidationFailedDialog(const QWidget* screen, const EyeValidationResult& result, int failedAttempts,
                                std::function<void()> closed) {
    // The dialog is created without a parent and handed over with an empty value. The QVariant the
    // callback receives is ignored.
    showDialogFrom(screen, new ValidationFailedDialog(result, failedAttempts), {},
                   [closed = std::move(closed)](const QVariant&) {
                       // An empty std::function is skipped, so callers may leave out closed.
                       if (closed)
                           closed();
                   });
}

} // namespace oravel
