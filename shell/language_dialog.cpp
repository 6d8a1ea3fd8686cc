/*
 * Builds the language picker: a header with a fixed English title and a close button, over a
 * scrollable column with one LanguageListTile per offered language. The selection is tracked by
 * language code, so the tile that matches the controller's current language is marked and focused
 * when the dialog opens. Tapping a tile marks it, removes the dialog's route and schedules
 * applyLanguageChange on qApp 100 ms later. That function calls changeLanguage and, 200 ms after
 * that, sets the window title and shows a notice. The timer callbacks carry only copies and
 * QPointers, because the dialog has left the navigator before they fire.
 */
#include "shell/language_dialog.h"

#include "platform/clock.h"
#include "platform/window_manager.h"
#include "shell/flag_painter.h"
#include "shell/language_tables.h"
#include "ui/localizations.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace oravel {

namespace {

// sizeHint uses these: the width is fixed, and past the height cap the list scrolls.
constexpr int kDialogWidth = 360;
constexpr int kDialogMaxHeight = 450;

} // namespace

LanguageListTile::LanguageListTile(const LanguageOption& option, QWidget* parent)
    : TapArea(parent), option_(option) {
    // For example "language_de" or "language_pt_BR", from the same toString that the preference
    // code uses.
    setObjectName(QString::fromStdString("language_" + option.locale.toString()));
    auto* row = new QHBoxLayout(this);
    // 2 px outside the box above and below, 12 and 10 inside.
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new FlagWidget(option.locale.languageCode(), this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    nativeName_ = makeLabel(option.nativeName, {14, theme::regular, theme::white}, this);
    names->addWidget(nativeName_);
    names->addWidget(makeLabel(option.englishName, {11, theme::regular, theme::whiteAt(0.4)}, this));
    row->addLayout(names, 1);
    // Hidden until setSelected(true).
    check_ = new IconLabel(icons::checkCircle, 20, theme::accent, this);
    check_->hide();
    row->addWidget(check_, 0, Qt::AlignVCenter);
    // Read as one of a set of choices, by the language's own name.
    setAccessibleRole(QAccessible::RadioButton);
    setAccessibleName(option.nativeName);
    setAccessibleDescription(option.englishName);
}

void LanguageListTile::setSelected(bool selected) {
    // Stores the flag for paintEvent, restyles the native name, and toggles the check and the
    // accessible checked state; update() repaints the box behind them.
    selected_ = selected;
    theme::applyTextStyle(nativeName_, selected ? theme::TextStyle{14, theme::semiBold, theme::accent}
                                                : theme::TextStyle{14, theme::regular, theme::white});
    check_->setVisible(selected);
    setAccessibleChecked(selected);
    update();
}

void LanguageListTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BoxStyle style;
    style.radius = 10;
    if (selected_) {
        style.fill = theme::withOpacity(theme::accent, 0.15);
        style.border = theme::withOpacity(theme::accent, 0.5);
        style.borderWidth = 1;
    } else if (isHovered()) {
        style.fill = theme::whiteAt(0.05);
    }
    // The rows have zero spacing, so the 2 px inset at top and bottom leaves a 4 px gap between
    // neighbouring boxes.
    paintBox(painter, QRectF(rect()).adjusted(0, 2, 0, -2), style);
}

LanguageDialog::LanguageDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("languageDialog"));
    // Named by its header, the same words in every language.
    setAccessibleName(QStringLiteral("Select Language"));
    controller_ = &languageController();
    // Only the language code is compared, so any Portuguese locale marks the pt tile.
    selectedCode_ = controller_->currentLocale().languageCode();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 12, 12);
    header->setSpacing(12);
    header->addWidget(new IconLabel(icons::language, 24, theme::accent, this), 0, Qt::AlignVCenter);
    // The same words in every language, so anyone can find their way back.
    header->addWidget(makeLabel(QStringLiteral("Select Language"), {18, theme::bold, theme::white}, this), 1);
    ButtonStyle closeStyle = textButtonStyle();
    closeStyle.foreground = theme::whiteAt(0.54);
    closeStyle.padding = QMargins(8, 8, 8, 8);
    closeStyle.iconPx = 20;
    auto* close = new Button(icons::close, QString(), closeStyle, this);
    close->setObjectName(QStringLiteral("languageDialogClose"));
    nameInInterfaceLanguage(close, &l10n::AppLocalizations::closeButton, true);
    close_ = close;
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(makeDivider(theme::withOpacity(theme::accent, 0.2), 1, this));

    auto* scroll = makeVerticalScrollArea(this);
    list_ = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(0);
    for (const LanguageOption& option : controller_->languages()) {
        auto* tile = new LanguageListTile(option, list_);
        // Copying `option` into the lambda keeps each tile's handler independent of the loop
        // variable.
        tile->setSelected(option.locale.languageCode() == selectedCode_);
        connect(tile, &TapArea::tapped, this, [this, option] { onLanguageSelected(option); });
        rows->addWidget(tile);
        tiles_.push_back(tile);
        // The marked tile gets the initial focus; if no option matches, no tile is marked and no
        // initial focus is set.
        if (tile->isSelected())
            Navigator::setInitialFocus(this, tile);
    }
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    connect(close, &QAbstractButton::clicked, this, [] { closeDialog(); });
}

QSize LanguageDialog::sizeHint() const {
    // Header height: 16 top margin, 24 icon and 12 bottom margin, plus 1 for the divider and 2 for
    // the outer 1 px margins.
    const int header = 16 + 24 + 12 + 1 + 2;
    // With a list hint of 600, this gives 55 + 12 + 600 = 667, which is capped to 450.
    return {kDialogWidth, std::min(kDialogMaxHeight, header + 12 + list_->sizeHint().height())};
}

void LanguageDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BoxStyle style;
    style.gradientTop = theme::surface;
    style.gradientBottom = theme::pageBackground;
    style.radius = 16;
    style.border = theme::withOpacity(theme::accent, 0.3);
    style.borderWidth = 1;
    paintBox(painter, rect(), style);
}

void LanguageDialog::onLanguageSelected(const LanguageOption& option) {
    const std::string code = option.locale.languageCode();
    selectedCode_ = code;
    for (LanguageListTile* tile : tiles_)
        tile->setSelected(tile->option().locale.languageCode() == code);
    // Everything the timer needs is copied into locals first, because `this` must not be used once
    // the route is removed.
    QPointer<QWidget> window = this->window();
    QPointer<LanguageController> controller = controller_;
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRouteOf(this);
    // The dialog is gone by now; the change runs on the application's behalf.
    programClock().singleShot(qApp, 100, [controller, option, code, window] {
        applyLanguageChange(controller, option, code, window);
    });
}

void applyLanguageChange(QPointer<LanguageController> controller, const LanguageOption& option,
                         const std::string& code, QPointer<QWidget> window) {
    // A destroyed controller skips the change, but the title and notice still follow.
    if (controller)
        controller->changeLanguage(option.locale);
    // The title and notice texts come from the language tables by `code`, not from the catalogue,
    // so they appear in the chosen language even if changeLanguage failed.
    programClock().singleShot(qApp, 200, [option, code, window] {
        WindowManager(window).setTitle(windowTitleForLanguage(code));
        ContextFreeNotice notice;
        notice.title = languageNoticeTitle(code);
        // For "de" this gives "App-Sprache eingestellt auf Deutsch".
        notice.message = languageNoticeMessageStart(code) + QLatin1Char(' ') + option.nativeName;
        notice.background = theme::noticeLanguage;
        notice.textColor = theme::black;
        notice.durationMs = 2000;
        notice.margin = QMargins(12, 12, 12, 12);
        notice.radius = 12;
        showContextFreeNotice(notice);
    });
}

} // namespace oravel
