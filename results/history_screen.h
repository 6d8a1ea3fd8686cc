#pragma once

#include "engine/scan_record.h"
#include "results/history_logic.h"
#include "storage/scan_database.h"
#include "ui/dialog_frame.h"
#include "ui/localizations.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListView;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace oravel {

class AppBar;
class Button;
class HistoryCardDelegate;
class HistoryListModel;
class ScanDatabase;
class TextField;

// Where the history reads and deletes its rows. Every call returns at once: the work runs off the
// interface thread and its result, or its failure as the future's exception, arrives later.
struct HistorySource {
    // Up to `limit` rows for the query (every row for ""), newest first, after `after` (from the
    // newest when nothing). `stillWanted` turns false once a newer load has started; the source may
    // then skip the work.
    std::function<QFuture<ScanSummaryPage>(const QString& query, std::optional<HistoryPosition> after,
                                           int limit, std::function<bool()> stillWanted)>
        loadPage;
    // The counts over the rows for the query and those of them that cannot be read.
    std::function<QFuture<HistoryOverview>(const QString& query, std::function<bool()> stillWanted)>
        loadOverview;
    // Deletes the row shown to the user (its id, name and date must still match); the number of rows
    // deleted, 0 when no such row exists any more.
    std::function<QFuture<int>(const ScanRecord& shown)> deleteScan;
    std::function<QFuture<int>(const UnreadableScan& shown)> deleteUnreadableScan;
    // One whole row with its result texts; nothing when it is gone. The list holds rows without
    // their result texts (they are not drawn on a card); the stored results need them.
    std::function<QFuture<std::optional<ScanRecord>>(std::int64_t id)> loadScan;
};

// The scan database's rows, read and deleted on the global thread pool. The list is read a page at a
// time and without the result texts; the database counts the rows.
HistorySource databaseHistorySource(ScanDatabase& database);

// The confirmation before a stored scan is deleted: its answer is true for delete, false for cancel,
// and no answer when it is closed any other way.
class DeleteScanDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit DeleteScanDialog(const ScanRecord& scan, QWidget* parent = nullptr);
    // A row that could not be read: its name and its stored date text as far as they could be read.
    DeleteScanDialog(QString name, QString date, QWidget* parent = nullptr);

    Button* cancelButton() const { return cancel_; }
    Button* deleteButton() const { return delete_; }
    QString questionText() const;

protected:
    void retranslate() override;

private:
    QString name_;
    QString date_;
    QLabel* question_;
    Button* cancel_;
    Button* delete_;
};

// The bottom sheet with one stored scan's details and its two actions.
class ScanDetailsSheet : public LocalizedWidget {
    Q_OBJECT
public:
    ScanDetailsSheet(const ScanRecord& scan, std::function<void()> onViewResults,
                     std::function<void()> onDelete, QWidget* parent = nullptr);

    Button* viewResultsButton() const { return viewResults_; }
    Button* deleteButton() const { return delete_; }
    Button* closeButton() const { return close_; }
    // The value of each label/value row: date, age, sex, eye.
    QStringList values() const;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    ScanRecord scan_;
    QLabel* name_;
    QList<QLabel*> labels_;
    QList<QLabel*> values_;
    Button* close_;
    Button* viewResults_;
    Button* delete_;
};

// The rows of the history that could not be read, each with its id, what could be read of it, why it
// could not be read, and a button that asks to delete it.
class UnreadableScansSheet : public LocalizedWidget {
    Q_OBJECT
public:
    UnreadableScansSheet(std::vector<UnreadableScan> scans,
                         std::function<void(const UnreadableScan&)> onDelete, QWidget* parent = nullptr);

    Button* closeButton() const { return close_; }
    const QList<Button*>& deleteButtons() const { return deleteButtons_; }
    // The text shown for each row.
    QStringList rowTexts() const;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<UnreadableScan> scans_;
    QLabel* title_;
    Button* close_;
    QList<QLabel*> rows_;
    QList<Button*> deleteButtons_;
};

// Every stored examination as a card, newest first, with search, three counts, a details sheet,
// the stored results and deletion after confirmation. The list shows its first page as soon as it is
// read and reads the next ones as it is scrolled towards them; the counts and the unreadable rows
// come beside it. Only the newest of overlapping loads may change the list; the reads run off the
// interface thread.
class HistoryScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit HistoryScreen(QWidget* parent = nullptr);
    explicit HistoryScreen(HistorySource source, QWidget* parent = nullptr);
    ~HistoryScreen() override;

    // Reloads the list for the current search text.
    void loadScans();
    void showScanDetails(const ScanRecord& scan);
    void confirmDeleteScan(const ScanRecord& scan);
    void confirmDeleteUnreadableScan(const UnreadableScan& scan);
    void openScanResults(const ScanRecord& scan);
    void showUnreadableScans();

    // The rows a load reads at a time.
    static constexpr int kPageRows = 100;

    // Whether the first page or the counts of the current load are still being read.
    bool isLoading() const { return listPending_ || overviewPending_; }
    // Whether a further page is being read.
    bool isReadingMore() const { return morePending_; }
    const QString& searchQuery() const { return searchQuery_; }
    // The rows read so far, in the order of the list.
    const std::vector<ScanRecord>& scans() const;
    // The rows of the last load that could not be read.
    const std::vector<UnreadableScan>& unreadableScans() const { return unreadable_; }
    // The counts as the statistics panel shows them.
    const HistoryCounts& counts() const { return counts_; }

    AppBar* appBar() const { return appBar_; }
    Button* refreshButton() const { return refresh_; }
    TextField* searchField() const { return search_; }
    QAction* clearAction() const { return clear_; }
    QToolButton* clearButton() const { return clearButton_; }
    QListView* listView() const { return list_; }
    HistoryCardDelegate* cardDelegate() const { return delegate_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* progressIndicator() const { return progress_; }
    // The one line that counts the unreadable rows and opens their sheet; hidden when there are none.
    Button* unreadableButton() const { return unreadableButton_; }

signals:
    // The list area changed what it shows (a load ended or started).
    void listShown();

protected:
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSearchChanged(const QString& text);
    // A load's answer, or its failure when there is none.
    void finishFirstPage(int ticket, std::optional<ScanSummaryPage> page, const std::exception_ptr& failure);
    void finishNextPage(int ticket, ScanSummaryPage page);
    void finishOverview(int ticket, std::optional<HistoryOverview> overview,
                        const std::exception_ptr& failure);
    void readNextPage();
    void readMoreWhenNearTheEnd();
    // The notice of a failed load; a history that cannot be read in its folder also says so in place of
    // the list and its counts.
    void showLoadFailure(int ticket, const QString& failure,
                         const std::optional<QString>& unreadableFolder = std::nullopt);
    // `row` is where the deleted card stood in the list: the focus goes to the card that takes its place.
    void finishDelete(int deleted, const std::optional<QString>& failure, std::optional<int> row);
    // Where the focus goes once the list is read again after a deletion.
    void focusAfterDeletion(int row);
    // Whether the focus may be moved within the screen (it is on it, or nowhere, and no dialog is up).
    bool ownsTheFocus() const;
    // Has screen readers say what a search found.
    void announceSearchOutcome();
    void showScanResults(ScanRecord scan, bool hasRightImage, bool hasLeftImage);
    void showListArea();
    void updateCounts();

    HistorySource source_;
    LatestLoad loads_;
    bool listPending_ = true;
    bool overviewPending_ = true;
    bool morePending_ = false;
    int failureShownFor_ = 0;             // the load whose failure is on screen
    std::optional<HistoryPosition> next_; // where the next page starts
    QString searchQuery_;
    QString shownQuery_; // the search text of the list on screen
    HistoryCounts counts_;
    std::vector<UnreadableScan> unreadable_;
    // Work that waits for the next first page: the focus and the notice after a deletion.
    std::function<void()> afterReload_;
    bool searchOutcomeWanted_ = false;        // the search text changed since its outcome was last said
    std::optional<QString> unreadableFolder_; // the history cannot be read in this folder

    AppBar* appBar_;
    Button* refresh_;
    TextField* search_;
    QAction* clear_;
    QToolButton* clearButton_ = nullptr;
    QList<QLabel*> countValues_;
    QList<QLabel*> countLabels_;
    Button* unreadableButton_;
    QStackedLayout* area_;
    QWidget* progress_;
    QListView* list_;
    HistoryListModel* model_;
    HistoryCardDelegate* delegate_;
    QWidget* empty_;
    QScrollArea* emptyArea_;
    QWidget* emptyIcon_;
    QLabel* emptyTitle_;
    QLabel* emptyText_;
};

} // namespace oravel
