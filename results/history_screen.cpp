/*
 * Builds the scan history screen: a search field, a statistics panel, a button for unreadable rows
 * and a stacked area showing a spinner, the card list or an empty state, along with the details
 * sheet, the unreadable-rows sheet and the delete dialog it opens. All data comes through a
 * HistorySource whose functions return futures; databaseHistorySource runs them on the global
 * thread pool against a ScanDatabase. Each loadScans takes a new ticket from loads_ and starts the
 * first page and the overview together; a result is dropped unless its ticket is still the latest,
 * and later pages follow as the list nears its end. A deletion is confirmed, carried out, then
 * followed by a reload, after which afterReload_ places the focus and shows the notice.
 */
#include "results/history_screen.h"

#include "platform/worker_queue.h"
#include "results/history_list.h"
#include "results/scan_results_screen.h"
#include "results/stored_text.h"
#include "storage/eye_image_store.h"
#include "storage/scan_database.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/elided_label.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/progress_spinner.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace oravel {

namespace {

// How long each page notice of this screen stays, in milliseconds.
constexpr int kNoticeMs = 4000;

// Reads and deletions run on the global pool; queueOnPool's futures cannot pull them onto a thread
// that looks at them.
QThreadPool& historyThreads() {
    return *QThreadPool::globalInstance();
}

QIcon glyphIcon(icons::Glyph glyph, int px, const QColor& color) {
    // The pixmap has twice the pixels and a device pixel ratio of 2, so it is px logical pixels
    // wide yet sharp on dense screens: px 20 gives a 40 × 40 pixmap drawn as 20 × 20.
    QPixmap pixmap(px * 2, px * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    paintIcon(painter, QRectF(0, 0, px, px), glyph, px, color);
    return QIcon(pixmap);
}

bool fileExists(const std::optional<std::string>& path) {
    // An absent path is false without touching the disk; a path naming a directory is false as
    // well, since only a regular file counts.
    return path && QFileInfo(QString::fromStdString(*path)).isFile();
}

// The round close button at the end of a sheet's title row.
Button* makeSheetCloseButton(QWidget* parent) {
    ButtonStyle style = textButtonStyle();
    style.foreground = theme::whiteAt(0.7);
    style.padding = QMargins(8, 8, 8, 8);
    style.radius = 20;
    style.iconPx = 22;
    return new Button(icons::close, QString(), style, parent);
}

// Red text on red at 15 %: the deleting actions and the count of rows that could not be read.
ButtonStyle redOnRedStyle(const QMargins& padding, int textPx) {
    ButtonStyle style = textButtonStyle();
    style.fill = theme::withOpacity(theme::error, 0.15);
    style.foreground = theme::error;
    style.padding = padding;
    style.text = {textPx, theme::bold, theme::error};
    return style;
}

// A bottom sheet's outline: the top corners rounded.
QPainterPath bottomSheetShape(const QRectF& area) {
    const double r = theme::bottomSheetRadius;
    QPainterPath shape;
    // Traced: up the left side to r below the top, a curve through the top-left corner, along the
    // top, a curve through the top-right corner, down the right side; closing the path runs along
    // the bottom, whose corners stay square.
    shape.moveTo(area.bottomLeft());
    shape.lineTo(area.left(), area.top() + r);
    shape.quadTo(area.topLeft(), QPointF(area.left() + r, area.top()));
    shape.lineTo(area.right() - r, area.top());
    shape.quadTo(area.topRight(), QPointF(area.right(), area.top() + r));
    shape.lineTo(area.bottomRight());
    shape.closeSubpath();
    return shape;
}

QString readText(const std::optional<std::string>& text, const l10n::AppLocalizations& texts) {
    // A field that could not be read at all shows as the localized "unknown" text.
    return text ? shownStoredText(*text) : texts.unknown();
}

// "#17 · Anna · yesterday": the id, the name and the stored date text, as far as they could be read.
QString unreadableScanTitle(const UnreadableScan& scan, const l10n::AppLocalizations& texts) {
    return QStringLiteral("#") + QString::number(scan.id) + QStringLiteral(" · ") +
           readText(scan.patient_name, texts) + QStringLiteral(" · ") + readText(scan.scan_date, texts);
}

// Releasing ten thousand rows with their result texts takes a while; the interface does not wait.
void releaseElsewhere(std::vector<ScanRecord> rows) {
    // Up to 1000 rows are freed here when the vector goes out of scope; a larger vector is moved
    // into a task that does nothing but own it, so the rows are released with that task instead.
    // The future is discarded on purpose.
    if (rows.size() > 1000)
        (void)queueOnPool(historyThreads(), [rows = std::move(rows)] {});
}

} // namespace

HistorySource databaseHistorySource(ScanDatabase& database) {
    // Every function captures the database by reference, so the database has to outlive the source
    // and every task it queues.
    HistorySource source;
    source.loadPage = [&database](const QString& query, std::optional<HistoryPosition> after, int limit,
                                  std::function<bool()> stillWanted) {
        // The query is turned into a std::string before queueing so the worker holds its own copy;
        // stillWanted is asked once, before the read, and a stale load returns an empty page
        // without touching the database.
        return queueOnPool(historyThreads(),
                           [&database, query = query.toStdString(), after = std::move(after), limit,
                            stillWanted = std::move(stillWanted)] {
                               if (stillWanted && !stillWanted())
                                   return ScanSummaryPage{};
                               return database.scanSummaryPage(query, after, limit);
                           });
    };
    source.loadOverview = [&database](const QString& query, std::function<bool()> stillWanted) {
        // As for pages: a load that is no longer the newest gets a default overview instead of a
        // database query.
        return queueOnPool(historyThreads(),
                           [&database, query = query.toStdString(), stillWanted = std::move(stillWanted)] {
                               if (stillWanted && !stillWanted())
                                   return HistoryOverview{};
                               // A row that cannot be read is counted apart; it never hides the others.
                               return database.historyOverview(query, localNow());
                           });
    };
    // The row is copied into the task as the dialog named it, so the task does not depend on the
    // list's row staying alive; the result is the count of deleted rows that finishDelete reads.
    source.deleteScan = [&database](const ScanRecord& shown) {
        return queueOnPool(historyThreads(),
                           [&database, shown] { return deleteScanWithOwnPictures(database, shown); });
    };
    source.deleteUnreadableScan = [&database](const UnreadableScan& shown) {
        return queueOnPool(historyThreads(),
                           [&database, shown] { return deleteScanWithOwnPictures(database, shown); });
    };
    // No stillWanted here: the whole row is always read once asked for.
    source.loadScan = [&database](std::int64_t id) {
        return queueOnPool(historyThreads(), [&database, id] { return database.getScan(id); });
    };
    return source;
}

// --- the delete confirmation ---

DeleteScanDialog::DeleteScanDialog(const ScanRecord& scan, QWidget* parent)
    : DeleteScanDialog(shownStoredName(scan.patient_name),
                       formatHistoryDate(scan.scan_date, kDeleteQuestionDatePattern), parent) {}

// Name and date are kept as texts so retranslate can rebuild the question in another language.
DeleteScanDialog::DeleteScanDialog(QString name, QString date, QWidget* parent)
    : DialogFrame(parent), name_(std::move(name)), date_(std::move(date)) {
    setObjectName(QStringLiteral("deleteScanDialog"));
    setTitleStyle({20, theme::bold, theme::white});
    auto* content = new QWidget(this);
    auto* column = columnIn(content);
    question_ = makeLabel(QString(), {15, theme::regular, theme::whiteAt(0.7)}, content, true);
    question_->setObjectName(QStringLiteral("deleteScanQuestion"));
    column->addWidget(question_);
    // One short question: nothing to scroll, and a scroll area would take room from the actions.
    setContent(content, 320, false);
    cancel_ = addAction(QString(), dialogTextActionStyle());
    cancel_->setObjectName(QStringLiteral("cancelDelete"));
    ButtonStyle deleteStyle = dialogTextActionStyle();
    deleteStyle.foreground = theme::error;
    deleteStyle.text.color = theme::error;
    delete_ = addAction(QString(), deleteStyle);
    delete_->setObjectName(QStringLiteral("confirmDelete"));
    // The route's result is the answer confirmDeleteScan reads: false for Cancel, true for Delete.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { popRoute(this, false); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { popRoute(this, true); });
    // The constructor leaves every text empty; retranslate fills all of them.
    retranslate();
}

QString DeleteScanDialog::questionText() const {
    return question_->text();
}

void DeleteScanDialog::retranslate() {
    const auto& texts = localizationsOf(this);
    setTitleText(texts.deleteScanTitle());
    question_->setText(texts.deleteScanQuestion(name_, date_));
    cancel_->setText(texts.cancel());
    delete_->setText(texts.deleteLabel());
}

// --- the details sheet ---

ScanDetailsSheet::ScanDetailsSheet(const ScanRecord& scan, std::function<void()> onViewResults,
                                   std::function<void()> onDelete, QWidget* parent)
    : LocalizedWidget(parent), scan_(scan) {
    setObjectName(QStringLiteral("scanDetailsSheet"));
    auto* column = new QVBoxLayout(this);
    // Tight enough for the whole sheet to fit in half of the window the program opens with.
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(new IconLabel(icons::person, 28, theme::accent, this));
    // One line, a long name ending in "…".
    name_ = new ElidedLabel(this);
    theme::applyTextStyle(name_, {18, theme::bold, theme::white});
    name_->setObjectName(QStringLiteral("detailsName"));
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(name_, 1);
    close_ = makeSheetCloseButton(this);
    close_->setObjectName(QStringLiteral("closeSheet"));
    title->addWidget(close_);
    column->addLayout(title);
    column->addSpacing(8);
    column->addWidget(makeDivider(theme::whiteAt(0.12), 17, this));
    column->addSpacing(8);

    // Four rows, in the order retranslate fills them (date, age, sex, eye); retranslate indexes
    // labels_ and values_ 0 to 3, so this count and that one must stay equal.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 4);
        QLabel* label = makeLabel(QString(), {14, theme::regular, theme::whiteAt(0.54)}, this);
        label->setFixedWidth(110);
        QLabel* value = makeLabel(QString(), {14, theme::medium, theme::white}, this, true);
        // The caption is tied to its value, so the pair is known to belong together.
        label->setBuddy(value);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        labels_ << label;
        values_ << value;
        column->addLayout(row);
    }
    column->addSpacing(16);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    ButtonStyle viewStyle = filledButtonStyle();
    viewStyle.padding = QMargins(16, 12, 16, 12);
    viewStyle.text = {15, theme::bold, theme::onAccent};
    viewResults_ = new Button(icons::visibility, QString(), viewStyle, this);
    viewResults_->setObjectName(QStringLiteral("viewResults"));
    delete_ = new Button(icons::deleteForever, QString(), redOnRedStyle(QMargins(16, 12, 16, 12), 15), this);
    delete_->setObjectName(QStringLiteral("deleteFromSheet"));
    // Both actions take equal shares of the row's width.
    for (Button* button : {viewResults_, delete_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button, 1);
    }
    column->addLayout(actions);
    column->addStretch(1);
    // Opening the sheet puts the focus on "View results" first.
    Navigator::setInitialFocus(this, viewResults_);

    // The sheet is gone before its action runs, so the action cannot reach it any more.
    const auto closeThen = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            popRoute(this);
            // An empty action is skipped, so such a button only closes the sheet.
            if (action)
                action();
        };
    };
    connect(close_, &QAbstractButton::clicked, this, [this] { popRoute(this); });
    connect(viewResults_, &QAbstractButton::clicked, this, closeThen(std::move(onViewResults)));
    connect(delete_, &QAbstractButton::clicked, this, closeThen(std::move(onDelete)));
    retranslate();
}

QStringList ScanDetailsSheet::values() const {
    QStringList texts;
    for (const QLabel* value : values_)
        texts << value->text();
    return texts;
}

void ScanDetailsSheet::retranslate() {
    const auto& texts = localizationsOf(this);
    name_->setText(shownStoredName(scan_.patient_name));
    name_->setAccessibleDescription(describedStoredText(scan_.patient_name, kShownStoredNameLength));
    close_->setAccessibleName(texts.close());
    close_->setToolTip(texts.close());
    const QStringList labels{texts.dateLabel(), texts.ageYears(), texts.sexLabel(), texts.eye()};
    // Rebuilt from the kept copy scan_ on each retranslate, so the date, the age unit and the eye
    // names follow the language.
    const QStringList values{formatHistoryDate(scan_.scan_date, kHistorySheetDatePattern),
                             QString::number(scan_.patient_age) + QLatin1Char(' ') + texts.years(),
                             shownStoredText(scan_.patient_sex), historyEyeText(scan_, texts)};
    for (int i = 0; i < 4; ++i) {
        labels_[i]->setText(labels[i]);
        values_[i]->setText(values[i]);
    }
    viewResults_->setText(texts.viewResults());
    delete_->setText(texts.deleteLabel());
}

void ScanDetailsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the top-rounded shape is filled; the corners outside it stay unpainted.
    painter.fillPath(bottomSheetShape(rect()), theme::surface);
}

// --- the sheet of unreadable rows ---

UnreadableScansSheet::UnreadableScansSheet(std::vector<UnreadableScan> scans,
                                           std::function<void(const UnreadableScan&)> onDelete,
                                           QWidget* parent)
    : LocalizedWidget(parent), scans_(std::move(scans)) {
    setObjectName(QStringLiteral("unreadableScansSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(new IconLabel(icons::error, 28, theme::error, this));
    title_ = makeLabel(QString(), {18, theme::bold, theme::white}, this, true);
    title->addWidget(title_, 1);
    close_ = makeSheetCloseButton(this);
    close_->setObjectName(QStringLiteral("closeUnreadableSheet"));
    title->addWidget(close_);
    column->addLayout(title);
    column->addSpacing(8);
    column->addWidget(makeDivider(theme::whiteAt(0.12), 17, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(8);
    const ButtonStyle deleteStyle = redOnRedStyle(QMargins(12, 8, 12, 8), 14);
    // One row per unreadable scan; its label and its button sit at the same index in rows_ and
    // deleteButtons_, a pairing retranslate relies on.
    for (std::size_t i = 0; i < scans_.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* text = makeLabel(QString(), {14, theme::regular, theme::white}, list, true);
        text->setTextFormat(Qt::PlainText);
        auto* remove = new Button(icons::deleteForever, QString(), deleteStyle, list);
        remove->setObjectName(QStringLiteral("deleteUnreadable"));
        row->addWidget(text, 1);
        row->addWidget(remove, 0, Qt::AlignVCenter);
        rows->addLayout(row);
        rows_ << text;
        deleteButtons_ << remove;
        // The sheet is gone before the question is asked, so the action cannot reach it any more.
        connect(remove, &QAbstractButton::clicked, this, [this, scan = scans_[i], onDelete] {
            popRoute(this);
            if (onDelete)
                onDelete(scan);
        });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // With no rows there is nothing to focus first, and no initial focus is set.
    if (!deleteButtons_.isEmpty())
        Navigator::setInitialFocus(this, deleteButtons_.front());
    connect(close_, &QAbstractButton::clicked, this, [this] { popRoute(this); });
    retranslate();
}

QStringList UnreadableScansSheet::rowTexts() const {
    QStringList texts;
    for (const QLabel* row : rows_)
        texts << row->text();
    return texts;
}

void UnreadableScansSheet::retranslate() {
    const auto& texts = localizationsOf(this);
    // The title counts the rows the sheet was built with, not the screen's current list.
    title_->setText(texts.unreadableScans(QString::number(scans_.size())));
    close_->setAccessibleName(texts.close());
    close_->setToolTip(texts.close());
    for (int i = 0; i < rows_.size(); ++i) {
        const UnreadableScan& scan = scans_[std::size_t(i)];
        const QString title = unreadableScanTitle(scan, texts);
        // Why it cannot be read is the engine's own text, as in every failure notice.
        rows_[i]->setText(title + QLatin1Char('\n') + shownStoredText(scan.reason));
        deleteButtons_[i]->setText(texts.deleteLabel());
        // The accessible name joins the delete label to the row's title, so each button says which
        // row it deletes rather than only the delete label.
        deleteButtons_[i]->setAccessibleName(texts.deleteLabel() + QStringLiteral(": ") + title);
    }
}

void UnreadableScansSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bottomSheetShape(rect()), theme::surface);
}

// --- the screen ---

HistoryScreen::HistoryScreen(QWidget* parent)
    : HistoryScreen(databaseHistorySource(ScanDatabase::instance()), parent) {}

// The other constructor passes a source bound to the database singleton; this one accepts any
// source.
HistoryScreen::HistoryScreen(HistorySource source, QWidget* parent)
    : LocalizedWidget(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("historyScreen"));
    setAutoFillBackground(true);
    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    refresh_ = appBar_->addAction(icons::refresh, QString());
    refresh_->setObjectName(QStringLiteral("refreshHistory"));
    page->addWidget(appBar_);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(16);

    search_ = new TextField(icons::search, 1, body);
    search_->setObjectName(QStringLiteral("historySearch"));
    // Filled with the panel colour and rounded, without a border line.
    search_->setBorderless(true);
    // The clear action starts hidden and is shown only while the field holds text.
    clear_ = search_->lineEdit()->addAction(glyphIcon(icons::clear, 20, theme::whiteAt(0.7)),
                                            QLineEdit::TrailingPosition);
    clear_->setObjectName(QStringLiteral("clearSearch"));
    clear_->setVisible(false);
    // The field draws the action as a small button of its own, which Qt leaves out of Tab.
    for (QObject* shown : clear_->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown)) {
            // When no such button is found, clearButton_ stays null; every later use checks it.
            clearButton_ = button;
            button->setObjectName(QStringLiteral("clearSearchButton"));
            button->setFocusPolicy(Qt::TabFocus);
        }
    column->addWidget(search_);

    BoxStyle panel;
    panel.fill = theme::surface;
    panel.radius = theme::cardRadius;
    panel.padding = QMargins(12, 14, 12, 14);
    auto* stats = new Box(panel, body);
    stats->setObjectName(QStringLiteral("historyStatistics"));
    auto* statsRow = rowIn(stats);
    // Three cells in a fixed order: total, this week, patients; countValues_ and countLabels_ are
    // indexed 0 to 2 by updateCounts and retranslate.
    const icons::Glyph statIcons[] = {icons::assessment, icons::dateRange, icons::people};
    for (icons::Glyph glyph : statIcons) {
        auto* cell = new QWidget(stats);
        auto* cellColumn = columnIn(cell, 4);
        cellColumn->addWidget(new IconLabel(glyph, 24, theme::accent, cell), 0, Qt::AlignHCenter);
        // Reads "0" until the first overview arrives.
        QLabel* value = makeLabel(QStringLiteral("0"), {22, theme::bold, theme::white}, cell);
        value->setAlignment(Qt::AlignCenter);
        QLabel* label = makeLabel(QString(), {12, theme::regular, theme::whiteAt(0.54)}, cell);
        label->setAlignment(Qt::AlignCenter);
        cellColumn->addWidget(value);
        cellColumn->addWidget(label);
        countValues_ << value;
        countLabels_ << label;
        statsRow->addWidget(cell, 1);
    }
    countValues_[0]->setObjectName(QStringLiteral("totalScansCount"));
    countValues_[1]->setObjectName(QStringLiteral("thisWeekCount"));
    countValues_[2]->setObjectName(QStringLiteral("patientsCount"));
    column->addWidget(stats);

    // Rows that cannot be read are one line here, not a failure of the whole list.
    unreadableButton_ =
        new Button(icons::error, QString(), redOnRedStyle(QMargins(16, 10, 16, 10), 14), body);
    unreadableButton_->setObjectName(QStringLiteral("unreadableScans"));
    unreadableButton_->setVisible(false);
    column->addWidget(unreadableButton_);

    auto* area = new QWidget(body);
    // Three pages stacked in order: spinner, list, empty state; showListArea chooses among them.
    area_ = new QStackedLayout(area);

    auto* progressPage = new QWidget(area);
    auto* progressLayout = columnIn(progressPage);
    progress_ = new ProgressSpinner(40, progressPage);
    progress_->setObjectName(QStringLiteral("historyProgress"));
    progressLayout->addWidget(progress_, 0, Qt::AlignCenter);
    area_->addWidget(progressPage);

    list_ = new HistoryListView(area);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setFrameShape(QFrame::NoFrame);
    // Every card is kCardHeight plus kGap tall, which readMoreWhenNearTheEnd also assumes when it
    // works out the rows' height.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalScrollBar()->setSingleStep(24);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Model and delegate are children of the list and go with it.
    model_ = new HistoryListModel(list_);
    delegate_ = new HistoryCardDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    area_->addWidget(list_);

    // Scrolls when what it says is taller than the smallest window leaves it.
    emptyArea_ = makeVerticalScrollArea(area);
    empty_ = new QWidget(emptyArea_);
    empty_->setObjectName(QStringLiteral("historyEmptyState"));
    auto* emptyColumn = columnIn(empty_, 12);
    emptyColumn->addStretch(1);
    emptyIcon_ = new IconLabel(icons::history, 80, theme::whiteAt(0.24), empty_);
    emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    emptyTitle_ = makeLabel(QString(), {18, theme::semiBold, theme::whiteAt(0.54)}, empty_, true);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyText_ = makeLabel(QString(), {14, theme::regular, theme::whiteAt(0.38)}, empty_, true);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle_);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addStretch(2);
    emptyArea_->setWidget(empty_);
    area_->addWidget(emptyArea_);
    column->addWidget(area, 1);
    page->addWidget(body, 1);

    // Two ways to the next page: the model's fetchMore, emitting moreWanted, and each movement of
    // the scroll bar.
    connect(model_, &HistoryListModel::moreWanted, this, &HistoryScreen::readNextPage);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HistoryScreen::readMoreWhenNearTheEnd);
    connect(refresh_, &QAbstractButton::clicked, this, &HistoryScreen::loadScans);
    connect(unreadableButton_, &QAbstractButton::clicked, this, &HistoryScreen::showUnreadableScans);
    // Every change of the text, one key at a time, starts a new load; the older loads become
    // stale.
    connect(search_, &TextField::textChanged, this, &HistoryScreen::onSearchChanged);
    // The field takes the focus back: the clear button it had goes away with the text.
    connect(clear_, &QAction::triggered, this, [this] {
        // The focus first: a screen reader that hears of the emptied field's caret before its focus
        // takes it as focused already and does not say where the focus went.
        search_->lineEdit()->setFocus(Qt::OtherFocusReason);
        search_->setText(QString());
    });
    if (clearButton_)
        clearButton_->installEventFilter(this);
    connect(delegate_, &HistoryCardDelegate::detailsRequested, this, [this](int row) {
        // scanAt gives null for a row not in the model, and the request is then ignored.
        if (const ScanRecord* scan = model_->scanAt(row))
            showScanDetails(*scan);
    });
    connect(delegate_, &HistoryCardDelegate::deleteRequested, this, [this](int row) {
        if (const ScanRecord* scan = model_->scanAt(row))
            confirmDeleteScan(*scan);
    });
    // From the keyboard (and assistive technology): Enter opens a card's details, Delete asks to delete it.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const ScanRecord* scan = model_->scanAt(index.row()))
            showScanDetails(*scan);
    });
    // WidgetShortcut: the Delete key acts only while the list itself has the focus.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, list_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (const ScanRecord* scan = model_->scanAt(list_->currentIndex().row()))
            confirmDeleteScan(*scan);
    });

    // Texts are set before the first load, which starts at once.
    retranslate();
    loadScans();
}

HistoryScreen::~HistoryScreen() {
    // Clearing the model hands back its rows, which are released off the interface thread when
    // there are many.
    releaseElsewhere(model_->setScans({}));
}

const std::vector<ScanRecord>& HistoryScreen::scans() const {
    return model_->scans();
}

void HistoryScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    appBar_->setTitle(texts.scanHistory());
    refresh_->setToolTip(texts.refresh());
    refresh_->setAccessibleName(texts.refresh());
    search_->setPlaceholderText(texts.searchByNameOrComplaints());
    search_->lineEdit()->setAccessibleName(texts.searchByNameOrComplaints());
    clear_->setText(texts.clearSearch());
    clear_->setToolTip(texts.clearSearch());
    if (clearButton_)
        clearButton_->setAccessibleName(texts.clearSearch());
    countLabels_[0]->setText(texts.totalScans());
    countLabels_[1]->setText(texts.thisWeek());
    countLabels_[2]->setText(texts.patients());
    // The number stays the label's accessible text; what it counts goes with it as the description.
    for (int i = 0; i < 3; ++i)
        countValues_[i]->setAccessibleDescription(countLabels_[i]->text());
    list_->setAccessibleName(texts.scanHistory());
    // The button reads the count of unreadable rows from the last overview.
    unreadableButton_->setText(texts.unreadableScans(QString::number(unreadable_.size())));
    const HistoryEmptyTexts emptyTexts = historyEmptyTexts(unreadableFolder_, texts);
    emptyTitle_->setText(emptyTexts.title);
    emptyText_->setText(emptyTexts.text);
    // The history icon is hidden while the empty state explains an unreadable folder.
    emptyIcon_->setVisible(!unreadableFolder_);
    emptyArea_->setAccessibleName(emptyTexts.title);
    // The cards are painted, not held as widgets, so the viewport is repainted for them to show
    // the new texts.
    list_->viewport()->update();
}

bool HistoryScreen::eventFilter(QObject* watched, QEvent* event) {
    // Enter presses the clear button as Space does, as on every other button.
    if (watched == clearButton_ && event->type() == QEvent::KeyPress &&
        pressedByEnter(clearButton_, static_cast<QKeyEvent*>(event)))
        return true;
    return LocalizedWidget::eventFilter(watched, event);
}

void HistoryScreen::onSearchChanged(const QString& text) {
    searchQuery_ = text;
    clear_->setVisible(!text.isEmpty());
    // The overview of this load is then announced to assistive technology.
    searchOutcomeWanted_ = true;
    loadScans();
}

void HistoryScreen::announceSearchOutcome() {
    // While the screen is hidden the flag stays set, so the next overview that arrives with the
    // screen visible is announced instead.
    if (!searchOutcomeWanted_ || !isVisible())
        return;
    searchOutcomeWanted_ = false;
    const auto& texts = localizationsOf(this);
    // An empty result says "no scans yet", even when only the search found nothing.
    if (counts_.totalScans == 0) {
        announce(this, texts.noScansYet());
        return;
    }
    // With counts 12, 3 and 5 this reads "<total label> 12, <this week label> 3, <patients label>
    // 5".
    announce(this, QStringLiteral("%1 %2, %3 %4, %5 %6")
                       .arg(texts.totalScans())
                       .arg(counts_.totalScans)
                       .arg(texts.thisWeek())
                       .arg(counts_.thisWeek)
                       .arg(texts.patients())
                       .arg(counts_.patients));
}

void HistoryScreen::loadScans() {
    // Both halves of the load are pending; morePending_ is cleared so a next page of the new list
    // can be asked for, the older page's result being dropped by its ticket.
    listPending_ = overviewPending_ = true;
    morePending_ = false;
    // With listPending_ set this shows the spinner.
    showListArea();
    // Beginning a load makes every earlier ticket stale, and their workers skip queries not yet
    // started.
    const int ticket = loads_.begin();
    // A reload of the same search (after a deletion, or the refresh button) reads as many rows as
    // were read, so the place in the list stays; a new search starts at its top with one page.
    const int rows = searchQuery_ == shownQuery_ ? std::max(kPageRows, model_->rowCount()) : kPageRows;
    // Page and overview are separate futures; either may arrive first, and each is matched against
    // the same ticket.
    whenFinished(
        this, source_.loadPage(searchQuery_, std::nullopt, rows, loads_.stillWanted(ticket)),
        [this, ticket](ScanSummaryPage page) { finishFirstPage(ticket, std::move(page), nullptr); },
        [this, ticket](std::exception_ptr failure) { finishFirstPage(ticket, std::nullopt, failure); });
    whenFinished(
        this, source_.loadOverview(searchQuery_, loads_.stillWanted(ticket)),
        [this, ticket](HistoryOverview overview) { finishOverview(ticket, std::move(overview), nullptr); },
        [this, ticket](std::exception_ptr failure) { finishOverview(ticket, std::nullopt, failure); });
}

void HistoryScreen::finishFirstPage(int ticket, std::optional<ScanSummaryPage> page,
                                    const std::exception_ptr& failure) {
    // A load overtaken by a newer one would put a list for an older search text on screen.
    if (!loads_.isLatest(ticket))
        return;
    listPending_ = false;
    // Runs afterReload_ on every exit past the ticket check, the failure branch included;
    // std::exchange empties it first, so it runs once even if it starts another reload.
    const auto reloaded = qScopeGuard([this] {
        if (auto then = std::exchange(afterReload_, {}))
            then();
    });
    // On failure the model keeps the rows it had, and the area shows them or the empty state.
    if (!page) {
        showListArea();
        showLoadFailure(ticket, errorTextOf(failure), folderOfUnreadableHistory(failure));
        return;
    }
    // Taken before setScans replaces the rows, which moves the view.
    const int scrolled = list_->verticalScrollBar()->value();
    next_ = page->next;
    // next_ is where the following page starts; absent means the list is complete, and the model's
    // `more` flag follows it.
    releaseElsewhere(model_->setScans(std::move(page->scans), next_.has_value()));
    // A reload after a deletion keeps the place in the list; a new search starts at its top.
    if (searchQuery_ == shownQuery_)
        list_->verticalScrollBar()->setValue(scrolled);
    else
        list_->scrollToTop();
    shownQuery_ = searchQuery_;
    showListArea();
    // When the first page does not fill the view, the next one is asked for at once.
    readMoreWhenNearTheEnd();
}

void HistoryScreen::finishOverview(int ticket, std::optional<HistoryOverview> overview,
                                   const std::exception_ptr& failure) {
    // An overview for an older search is dropped, like its page.
    if (!loads_.isLatest(ticket))
        return;
    overviewPending_ = false;
    if (!overview) {
        showListArea();
        showLoadFailure(ticket, errorTextOf(failure), folderOfUnreadableHistory(failure));
        return;
    }
    // A successful overview ends the unreadable-folder state; retranslate runs only when it was
    // set, to bring back the normal empty texts, icon and counts.
    if (std::exchange(unreadableFolder_, std::nullopt))
        retranslate();
    // The overview's counts are narrowed to int for the panel.
    counts_ = {int(overview->totalScans), int(overview->thisWeek), int(overview->patients)};
    unreadable_ = std::move(overview->unreadable);
    // Set here as well because retranslate does not run for every overview.
    unreadableButton_->setText(localizationsOf(this).unreadableScans(QString::number(unreadable_.size())));
    unreadableButton_->setVisible(!unreadable_.empty());
    updateCounts();
    showListArea();
    // Counts are updated first, so the announcement reads the new ones.
    announceSearchOutcome();
}

void HistoryScreen::showLoadFailure(int ticket, const QString& failure,
                                    const std::optional<QString>& unreadableFolder) {
    // An unreadable folder switches the empty texts and shows dashes for the counts; other
    // failures leave an earlier folder state as it is.
    if (unreadableFolder) {
        unreadableFolder_ = unreadableFolder;
        retranslate();
        updateCounts();
    }
    // The page and the counts of one load fail together; the user hears of it once.
    if (failureShownFor_ == ticket)
        return;
    failureShownFor_ = ticket;
    // The engine's text of a history that cannot be read in its folder is what the list says, in
    // the interface language.
    const QString reason = unreadableFolder ? localizationsOf(this).historyCannotBeRead() : failure;
    // The notice wraps the reason in the errorLoadingImages text.
    showPageNotice(this, {localizationsOf(this).errorLoadingImages(reason), theme::noticeError, theme::white,
                          kNoticeMs, std::nullopt});
}

void HistoryScreen::readNextPage() {
    // Nothing to read, a page already being read, or the first page of a load still pending: no
    // second request.
    if (!next_ || morePending_ || listPending_)
        return;
    morePending_ = true;
    // The current ticket, not a new one: a loadScans started meanwhile makes this page stale.
    const int ticket = loads_.current();
    whenFinished(
        this, source_.loadPage(shownQuery_, next_, kPageRows, loads_.stillWanted(ticket)),
        [this, ticket](ScanSummaryPage page) { finishNextPage(ticket, std::move(page)); },
        [this, ticket](const QString& failure) {
            if (!loads_.isLatest(ticket))
                return;
            // Clearing it lets a later scroll ask again.
            morePending_ = false;
            // The rows read stay; scrolling to the end asks for the page again.
            showLoadFailure(ticket, failure);
        });
}

void HistoryScreen::finishNextPage(int ticket, ScanSummaryPage page) {
    if (!loads_.isLatest(ticket))
        return;
    morePending_ = false;
    next_ = page.next;
    model_->appendScans(std::move(page.scans), next_.has_value());
    // The empty state can be up while rows are still to come, when a page held only unreadable
    // rows; rows arriving now bring the list up.
    if (area_->currentWidget() != list_ && model_->rowCount() > 0)
        showListArea();
    // Chains page reads until the view is filled ahead or next_ runs out.
    readMoreWhenNearTheEnd();
}

void HistoryScreen::readMoreWhenNearTheEnd() {
    // Half a page ahead of the last card in view, so that scrolling never waits at the end of the
    // rows read (a page of unreadable rows only moves the place on).
    constexpr int kAheadPx = kPageRows / 2 * (HistoryCardDelegate::kCardHeight + HistoryCardDelegate::kGap);
    // Every row is assumed kCardHeight plus kGap tall: 100 rows give 9200 px.
    const int rowsHeight =
        model_->rowCount() * (HistoryCardDelegate::kCardHeight + HistoryCardDelegate::kGap);
    const int shownBottom = list_->verticalScrollBar()->value() + list_->viewport()->height();
    // With those 9200 px, a scroll value of 6000 and an 800 px viewport, 2400 px remain below the
    // view; a page is read once that falls under kAheadPx, and readNextPage turns away repeated
    // calls.
    if (rowsHeight - shownBottom < kAheadPx)
        readNextPage();
}

void HistoryScreen::showListArea() {
    // A pending first page shows the spinner even while older rows are held; otherwise the list
    // when it has rows, the empty state when not.
    if (listPending_)
        area_->setCurrentWidget(progress_->parentWidget());
    else if (model_->rowCount() > 0)
        area_->setCurrentWidget(list_);
    else
        area_->setCurrentWidget(emptyArea_);
    // Emitted on every call, also when the page shown did not change.
    emit listShown();
}

void HistoryScreen::updateCounts() {
    // Each count turns into a dash while unreadableFolder_ is set.
    countValues_[0]->setText(historyCountText(counts_.totalScans, unreadableFolder_));
    countValues_[1]->setText(historyCountText(counts_.thisWeek, unreadableFolder_));
    countValues_[2]->setText(historyCountText(counts_.patients, unreadableFolder_));
}

void HistoryScreen::showScanDetails(const ScanRecord& scan) {
    // The sheet's actions can run after the screen is gone; the guarded pointer lets them check.
    QPointer<HistoryScreen> self(this);
    // One copy for both actions: a row another tool wrote may hold a name of any length.
    auto shown = std::make_shared<const ScanRecord>(scan);
    auto* sheet = new ScanDetailsSheet(
        scan,
        [self, shown] {
            if (self)
                self->openScanResults(*shown);
        },
        [self, shown] {
            if (self)
                self->confirmDeleteScan(*shown);
        });
    // The sheet is at most half the window's height, and a tap outside it closes it.
    showBottomSheetFrom(this, sheet, ModalOptions{.barrierDismissible = true, .sheetMaxHeightFraction = 0.5});
}

void HistoryScreen::confirmDeleteScan(const ScanRecord& scan) {
    QPointer<HistoryScreen> self(this);
    // The row is taken when the dialog opens and used after the deletion to place the focus; a
    // scan without an id has none.
    const std::optional<int> row = scan.id ? model_->rowOf(*scan.id) : std::nullopt;
    showDialogFrom(this, new DeleteScanDialog(scan), {}, [self, scan, row](const QVariant& answer) {
        // A dialog closed without an answer gives an invalid value; that and Cancel both leave
        // everything as it is.
        if (!self || !answer.isValid() || !answer.toBool())
            return;
        if (!scan.id) {
            // A row without an id cannot be deleted in the database; zero deleted brings the "no
            // longer in history" notice and a reload.
            self->finishDelete(0, std::nullopt, row);
            return;
        }
        // The row as the question named it: when the file changed meanwhile, nothing else goes.
        whenFinished(
            self.data(), self->source_.deleteScan(scan),
            [self, row](int deleted) { self->finishDelete(deleted, std::nullopt, row); },
            [self, row](const QString& failure) { self->finishDelete(0, failure, row); });
    });
}

void HistoryScreen::confirmDeleteUnreadableScan(const UnreadableScan& scan) {
    const auto& texts = localizationsOf(this);
    QPointer<HistoryScreen> self(this);
    // The dialog is built from the texts that could be read, "unknown" standing for the rest.
    auto* dialog = new DeleteScanDialog(readText(scan.patient_name, texts), readText(scan.scan_date, texts));
    showDialogFrom(this, dialog, {}, [self, scan](const QVariant& answer) {
        if (!self || !answer.isValid() || !answer.toBool())
            return;
        if (!self->source_.deleteUnreadableScan) {
            // A source with no function for unreadable rows counts as nothing deleted.
            self->finishDelete(0, std::nullopt, std::nullopt);
            return;
        }
        whenFinished(
            self.data(), self->source_.deleteUnreadableScan(scan),
            [self](int deleted) { self->finishDelete(deleted, std::nullopt, std::nullopt); },
            [self](const QString& failure) { self->finishDelete(0, failure, std::nullopt); });
    });
}

void HistoryScreen::showUnreadableScans() {
    if (unreadable_.empty())
        return;
    QPointer<HistoryScreen> self(this);
    // The sheet gets its own copy of the unreadable rows, so a reload while it is open does not
    // change it.
    auto* sheet = new UnreadableScansSheet(unreadable_, [self](const UnreadableScan& scan) {
        if (self)
            self->confirmDeleteUnreadableScan(scan);
    });
    showBottomSheetFrom(this, sheet, ModalOptions{.barrierDismissible = true, .sheetMaxHeightFraction = 0.5});
}

void HistoryScreen::finishDelete(int deleted, const std::optional<QString>& failure, std::optional<int> row) {
    const auto& texts = localizationsOf(this);
    // The success notice is the default; a failure or a count of zero replaces it.
    PageNotice notice{texts.scanDeleted(), theme::noticeNotDone, theme::white, kNoticeMs, std::nullopt};
    if (failure)
        notice = {texts.failed(*failure), theme::noticeError, theme::white, kNoticeMs, std::nullopt};
    else if (deleted == 0)
        // The row the question named is gone (or the file was replaced): nothing was deleted.
        notice = {texts.scanNoLongerInHistory(), theme::noticeError, theme::white, kNoticeMs, std::nullopt};
    const bool wasDeleted = !failure && deleted > 0;
    // Once the list is read again: the focus onto the card that took the deleted one's place, then the
    // notice, which a screen reader then says after the card rather than being cut short by it.
    afterReload_ = [this, notice, wasDeleted, row] {
        if (wasDeleted && row)
            focusAfterDeletion(*row);
        showPageNotice(this, notice);
    };
    loadScans();
}

bool HistoryScreen::ownsTheFocus() const {
    const Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->topRoute() != this)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // True when nothing has the focus, the focus is in this screen, there is no navigator, or the
    // focus sits outside the navigator; focus in another of the navigator's widgets keeps it
    // false.
    return !focus || focus == this || isAncestorOf(focus) || !navigator || !navigator->isAncestorOf(focus);
}

void HistoryScreen::focusAfterDeletion(int row) {
    if (!ownsTheFocus())
        return;
    if (model_->rowCount() == 0) {
        // No cards left: the search field is the place the focus goes.
        search_->lineEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Clamped to the last row: deleting row 9 of 10 leaves 9 rows and focuses row 8.
    const QModelIndex next = model_->index(std::min(row, model_->rowCount() - 1), 0);
    list_->setCurrentIndex(next);
    list_->setFocus(Qt::OtherFocusReason);
}

void HistoryScreen::openScanResults(const ScanRecord& scan) {
    // The files are checked on disk at the time of the click.
    const bool hasRightImage = fileExists(scan.right_eye_path);
    const bool hasLeftImage = fileExists(scan.left_eye_path);
    if (!hasRightImage && !hasLeftImage) {
        showPageNotice(this, {localizationsOf(this).originalEyeImagesNotFound(), theme::noticeNotDone,
                              theme::white, kNoticeMs, std::nullopt});
        return;
    }
    // Any stored result text counts the row as whole; list rows may come without them.
    const bool complete = scan.right_eye_json || scan.left_eye_json || scan.anisocoria_json;
    // Without an id or a way to read the row, the results open from what the list row holds.
    if (complete || !scan.id || !source_.loadScan) {
        showScanResults(scan, hasRightImage, hasLeftImage);
        return;
    }
    // The list row lacks its result texts; the whole row is read first. Only its id is held
    // meanwhile: a row another tool wrote may hold a name of any length, not to be copied here.
    whenFinished(
        this, source_.loadScan(*scan.id),
        // Moved, never copied: its result texts may be as long as another tool made them.
        [this, id = *scan.id, hasRightImage, hasLeftImage](std::optional<ScanRecord> whole) {
            if (!whole) {
                // Gone from the database meanwhile: the row as the list still shows it, or a
                // list without it.
                const std::optional<int> listed = model_->rowOf(id);
                // In neither the database nor the list: the list is read again instead of opening
                // anything.
                if (!listed) {
                    loadScans();
                    return;
                }
                // Falls back to a copy of the row as the list still holds it.
                whole = *model_->scanAt(*listed);
            }
            showScanResults(std::move(*whole), hasRightImage, hasLeftImage);
        },
        [this](const QString& failure) {
            showPageNotice(this, {localizationsOf(this).errorLoadingImages(failure), theme::noticeError,
                                  theme::white, kNoticeMs, std::nullopt});
        });
}

void HistoryScreen::showScanResults(ScanRecord scan, bool hasRightImage, bool hasLeftImage) {
    // The person is taken from the row before the row is moved into the results screen.
    Person person = personOfScan(scan);
    pushPageFrom(this,
                 new ScanResultsScreen(std::move(scan), std::move(person), hasRightImage, hasLeftImage));
}

} // namespace oravel
