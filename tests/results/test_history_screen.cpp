// The history screen over a real database file: listing, searching, counting, the details sheet, the
// delete confirmation, failures of loading and deleting, overlapping loads and missing images.

#include "tests/results/history_fixture.h"

#include "platform/known_folders.h"
#include "results/history_list.h"
#include "results/history_screen.h"
#include "results/scan_results_screen.h"
#include "results/stored_text.h"
#include "shell/home_screen.h"
#include "storage/eye_image_store.h"
#include "tests/support/announced.h"
#include "tests/support/raw_sql.h"
#include "tests/support/read_only_file.h"
#include "ui/accessibility.h"
#include "ui/app_bar.h"
#include "ui/elided_label.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <chrono>
#include <map>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Builds a local date-time on the given day of March 2026, at 14:07 unless told otherwise;
// march(5) becomes the "Mar 05, 2026 14:07" that the card, sheet and accessible texts below
// expect.
LocalDateTime march(unsigned day, int hour = 14, int minute = 7) {
    return makeLocalDateTime(2026, 3, day, hour, minute);
}

// Maps each record to its id in list order, with -1 for a record without one, so two lists compare
// by identity and order without comparing every field.
std::vector<std::int64_t> ids(const std::vector<ScanRecord>& scans) {
    std::vector<std::int64_t> out;
    for (const ScanRecord& scan : scans)
        out.push_back(scan.id.value_or(-1));
    return out;
}

// Patient names in list order; comparing these checks both which rows the screen holds and how it
// sorted them.
std::vector<std::string> namesOf(const std::vector<ScanRecord>& scans) {
    std::vector<std::string> names;
    for (const ScanRecord& scan : scans)
        names.push_back(scan.patient_name);
    return names;
}

// A source whose loads end only when the test says so, in any order. A load is its first page and
// its counts; the rows given are all there are.
struct HeldLoads {
    // One load the screen started: the query it was asked for and the two promises the test ends
    // by hand; held through shared_ptr so each promise keeps one place however often `loads`
    // grows.
    struct Load {
        QString query;
        std::shared_ptr<QPromise<ScanSummaryPage>> page = std::make_shared<QPromise<ScanSummaryPage>>();
        std::shared_ptr<QPromise<HistoryOverview>> overview = std::make_shared<QPromise<HistoryOverview>>();
    };
    // One entry per loadPage call, in the order the screen asked; the index given to finish and
    // fail counts in this order, so index 0 is the load the screen starts on opening.
    std::vector<Load> loads;

    // A promise dropped unfinished would cancel its load; end the ones still held as empty.
    ~HeldLoads() {
        // Each unfinished promise is finished without a result, so the screen's futures end as
        // empty rather than cancelled when the test ends.
        for (Load& load : loads) {
            if (!load.page->future().isFinished())
                load.page->finish();
            if (!load.overview->future().isFinished())
                load.overview->finish();
        }
    }

    // Only loadPage adds a Load; the position and page-size arguments are ignored, so every held
    // load stands for a first page. loadOverview reuses the newest Load, so it relies on the
    // screen asking for the overview after the page of the same load. A deletion reports one row
    // at once.
    HistorySource source() {
        HistorySource source;
        source.loadPage = [this](const QString& query, std::optional<HistoryPosition>, int,
                                 std::function<bool()>) {
            loads.push_back({query});
            loads.back().page->start();
            return loads.back().page->future();
        };
        source.loadOverview = [this](const QString&, std::function<bool()>) {
            // Pairs the overview with the newest page load, so loadPage must already have been
            // called for this load.
            loads.back().overview->start();
            return loads.back().overview->future();
        };
        // A ready future of 1, so any deletion through this source ends at once without touching a
        // database.
        source.deleteScan = [](const ScanRecord&) { return QtFuture::makeReadyFuture(1); };
        return source;
    }
    // Counts the given rows against the current time as countHistory does, ends the overview with
    // those counts and then the page with the rows and no next position, so the screen treats them
    // as the whole list. processEvents hands the results to the screen before the test checks it.
    void finish(std::size_t index, std::vector<ScanRecord> rows) {
        const HistoryCounts counts = countHistory(rows, localNow());
        loads[index].overview->addResult(
            HistoryOverview{counts.totalScans, counts.thisWeek, counts.patients, {}});
        loads[index].overview->finish();
        loads[index].page->addResult(ScanSummaryPage{std::move(rows), std::nullopt});
        loads[index].page->finish();
        QApplication::processEvents();
    }
    // Both futures end with the same DatabaseError, as a failing database read would report it
    // through the page and the counts.
    void fail(std::size_t index, const std::string& error) {
        loads[index].page->setException(std::make_exception_ptr(DatabaseError(error)));
        loads[index].page->finish();
        loads[index].overview->setException(std::make_exception_ptr(DatabaseError(error)));
        loads[index].overview->finish();
        QApplication::processEvents();
    }
};

// Fixture helpers; HistoryTest supplies the database file, navigator, notices and screenshots
// these build on.
class HistoryScreenTest : public HistoryTest {
protected:
    // Pushes the screen and settles but does not wait for its load, so a test with held loads can
    // still see the first frame.
    HistoryScreen* open(HistorySource source) {
        auto* screen = new HistoryScreen(std::move(source));
        navigator().push(screen);
        settle();
        return screen;
    }
    // Opens the screen over the fixture's database file and returns only once its first load has
    // ended.
    HistoryScreen* openOverDatabase() {
        HistoryScreen* screen = open(databaseHistorySource(database()));
        waitUntilLoaded(screen);
        return screen;
    }
    // The assertion ends only this helper on failure; the extra processEvents handles work posted
    // when loading ended, such as the list and count updates.
    void waitUntilLoaded(HistoryScreen* screen) {
        ASSERT_EVENTUALLY(!screen->isLoading(), 5000);
        QApplication::processEvents();
    }
    // Clears the field and types key by key; each key can start a load of its own, as the
    // overlapping-loads test counts, and only the last one is waited for.
    void type(HistoryScreen* screen, const QString& text) {
        screen->searchField()->lineEdit()->clear();
        QTest::keyClicks(screen->searchField()->lineEdit(), text);
        waitUntilLoaded(screen);
    }
    // Reads the three count labels by object name; text that is not a number, such as "–", reads
    // as 0 through toInt.
    HistoryCounts shownCounts(HistoryScreen* screen) {
        const auto value = [screen](const char* name) {
            return screen->findChild<QLabel*>(QString::fromLatin1(name))->text().toInt();
        };
        return {value("totalScansCount"), value("thisWeekCount"), value("patientsCount")};
    }
    // Clicks the card of `row`, on its delete button or elsewhere.
    void clickCard(HistoryScreen* screen, int row, bool onDelete) {
        // Scrolling first gives the row a visible rect; layoutCard computes the same geometry the
        // delegate uses, so the click lands on the delete button or on the name.
        QListView* list = screen->listView();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        const QRect rect = list->visualRect(index);
        const HistoryCardLayout layout =
            HistoryCardDelegate::layoutCard(rect, screen->scans()[std::size_t(row)]);
        const QPoint at = onDelete ? layout.deleteButton.center() : layout.name.center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // Clicks the centre of the widget and settles, so dialogs and sheets it opens are on the
    // navigator when the caller looks.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }
    // `count` rows "Person 1" to "Person count", written as another program would (at once), two
    // by two with the same date, the newest last.
    void insertPeople(int count) {
        // Opening the database through the fixture makes the file and its schema exist before the
        // raw SQL writes into it.
        database().isReadOnly(); // the file and its schema
        // The recursive CTE yields i from 1 to count; each row's date is 2026-01-01 plus i / 2
        // whole hours, so Person 1 is at midnight, Persons 2 and 3 at 01:00, 4 and 5 at 02:00, and
        // Person 250 at +125 hours is the newest.
        runRawSql(
            databasePath(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date, right_eye_path) "
                "SELECT 'Person ' || i, 'Female', 40, "
                "strftime('%Y-%m-%dT%H:%M:%f', '2026-01-01', '+' || (i / 2) || ' hours'), '/nowhere/r.jpg' "
                "FROM n");
    }
    // Scrolls to the end of the list until it holds `rows` rows.
    void scrollUntil(HistoryScreen* screen, std::size_t rows) {
        // The comma expression scrolls to the bottom on every poll, which lets the list ask for
        // its next page, and then checks whether enough rows have arrived.
        ASSERT_EVENTUALLY((screen->listView()->scrollToBottom(), screen->scans().size() >= rows), 5000);
        QApplication::processEvents();
    }
    // Three rows on March 5, 6 and 7; Dana's sex is stored in lower case and Otto's in capitals,
    // which the sex colour and the details sheet look at.
    void insertAnnaDanaOtto() {
        insert(storedScan("Anna", march(5)));
        insert(storedScan("Dana", march(6), "male", 61));
        insert(storedScan("Otto", march(7), "Male", 33));
    }
};

} // namespace

// An empty file ends its load with no rows: the empty state replaces the list and every count
// reads zero.
TEST_F(HistoryScreenTest, AnEmptyDatabaseShowsTheEmptyStateAndZeroCounts) {
    HistoryScreen* screen = openOverDatabase();
    EXPECT_TRUE(screen->emptyState()->isVisible());
    EXPECT_FALSE(screen->listView()->isVisible());
    EXPECT_EQ(shownCounts(screen), (HistoryCounts{0, 0, 0}));
    EXPECT_TRUE(screen->findChildren<QLabel*>().size() > 0);
    screenshot(QStringLiteral("history_empty_en"));
}

// Mary Ann (March 1) is older than the other three, so the full list ends with her.
TEST_F(HistoryScreenTest, SearchListsMatchesNewestFirstAndTheClearButtonListsEveryRowAgain) {
    insertAnnaDanaOtto();
    insert(storedScan("Mary Ann", march(1)));
    HistoryScreen* screen = openOverDatabase();
    // Newest first: Otto (7th), Dana (6th), Anna (5th), Mary Ann (1st).
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Otto", "Dana", "Anna", "Mary Ann"}));
    EXPECT_FALSE(screen->clearAction()->isVisible());
    screenshot(QStringLiteral("history_list_en"));

    // Anna and Mary Ann hold "an" only as "An", so the expected matches show that the search
    // ignores letter case.
    type(screen, QStringLiteral("an"));
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Dana", "Anna", "Mary Ann"}));
    EXPECT_EQ(shownCounts(screen).totalScans, 3);
    EXPECT_TRUE(screen->clearAction()->isVisible());

    // Blanks are searched as typed: only a name with a blank matches.
    type(screen, QStringLiteral(" "));
    // The query keeps the blank as typed rather than trimming it to an empty search.
    EXPECT_EQ(screen->searchQuery(), QStringLiteral(" "));
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Mary Ann"}));

    // Nothing found: the same empty state, and the counts follow the (empty) list.
    type(screen, QStringLiteral("zz"));
    EXPECT_TRUE(screen->emptyState()->isVisible());
    EXPECT_EQ(shownCounts(screen), (HistoryCounts{0, 0, 0}));

    // Triggering the clear action empties the query and reads every row again.
    screen->clearAction()->trigger();
    waitUntilLoaded(screen);
    EXPECT_EQ(screen->searchQuery(), QString());
    EXPECT_FALSE(screen->clearAction()->isVisible());
    EXPECT_EQ(screen->scans().size(), 4u);
    EXPECT_EQ(shownCounts(screen).totalScans, 4);
}

// The counts are all taken against the current time, not against fixed dates.
TEST_F(HistoryScreenTest, CountsThisWeekAndPatientsByExactName) {
    const LocalDateTime now = localNow();
    // One minute older than seven days counts for the total only; one minute newer counts for this
    // week too. Total 3, this week 2 (the second Anna and "anna").
    insert(storedScan("Anna", now - std::chrono::hours(7 * 24) - std::chrono::minutes(1)));
    insert(storedScan("Anna", now - std::chrono::hours(7 * 24) + std::chrono::minutes(1), "Male", 70));
    insert(storedScan("anna", now - std::chrono::hours(1)));
    HistoryScreen* screen = openOverDatabase();
    // Patients 2: "Anna" and "anna" differ in case and count as two, while the two "Anna" rows
    // with different sex and age count as one.
    EXPECT_EQ(shownCounts(screen), (HistoryCounts{3, 2, 2}));
}

// Lena has only a left image and Boris both; the cards and sheet show which eyes a scan has.
TEST_F(HistoryScreenTest, CardsShowTheStoredPathsAndSexAndTheSheetShowsTheDetails) {
    ScanRecord leftOnly = storedScan("Lena", march(5), "Female", 45);
    // Without the right path the card and sheet show "OS" alone, so OS stands for the left image
    // here.
    leftOnly.right_eye_path.reset();
    insert(leftOnly);
    insert(storedScan("Boris", march(6), "mALE", 52));
    HistoryScreen* screen = openOverDatabase();
    ASSERT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Boris", "Lena"}));

    QListView* list = screen->listView();
    const QRect bothRect = list->visualRect(list->model()->index(0, 0));
    const QRect leftRect = list->visualRect(list->model()->index(1, 0));
    const HistoryCardLayout both = HistoryCardDelegate::layoutCard(bothRect, screen->scans()[0]);
    const HistoryCardLayout left = HistoryCardDelegate::layoutCard(leftRect, screen->scans()[1]);
    ASSERT_TRUE(both.odChip && both.osChip);
    // QRect::right() is left + width - 1, so this subtraction counts the pixels between the two
    // chips: a gap of 4.
    EXPECT_EQ(both.osChip->left() - both.odChip->right() - 1, 4);
    EXPECT_FALSE(left.odChip);
    ASSERT_TRUE(left.osChip);
    // The OS chip keeps the same right edge whether or not an OD chip stands before it.
    EXPECT_EQ(left.osChip->right(), both.osChip->right());

    // Blue avatar for any letter case of "male", pink otherwise: the avatar's icon colour.
    const QImage picture = list->viewport()->grab().toImage();
    const auto iconColour = [&picture](const QRect& avatar) {
        // The sex symbol's ring crosses the avatar's centre column a few pixels above the middle.
        std::map<QRgb, int> seen;
        // Walks the avatar's centre column from 8 pixels below its top to its middle, counts each
        // strongly saturated colour and keeps the most frequent one; unsaturated background and
        // text pixels are skipped.
        for (int y = avatar.top() + 8; y < avatar.center().y(); ++y) {
            const QColor c = picture.pixelColor(avatar.center().x(), y);
            if (c.saturation() > 150)
                ++seen[c.rgb()];
        }
        // When no saturated pixel was found the result is an invalid QColor.
        return seen.empty() ? QColor()
                            : QColor(std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                                         return a.second < b.second;
                                     })->first);
    };
    // Boris's sex is "mALE", so blue must outweigh red; Lena's "Female" gives the pink avatar,
    // with red above blue.
    const QColor boris = iconColour(both.avatar);
    const QColor lena = iconColour(left.avatar);
    EXPECT_GT(boris.blue(), boris.red());
    EXPECT_GT(lena.red(), lena.blue());

    // The accessible text of a row is its whole card.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Lena, 45 years • Mar 05, 2026 14:07, OS"));

    // A click on the name, not the delete button, opens the details sheet of that row.
    clickCard(screen, 1, false);
    auto* sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    // The sheet shows the long date, the age, the sex as stored and the eyes; an image on one side
    // only gives "OS".
    EXPECT_EQ(sheet->values(), (QStringList{"March 05, 2026 14:07", "45 years", "Female", "OS"}));
    // The sheet takes at most half the navigator's height.
    EXPECT_LE(sheet->height(), navigator().height() / 2);
    screenshot(QStringLiteral("history_sheet_en"));
    click(sheet->closeButton());
    EXPECT_EQ(navigator().topRoute(), screen);

    clickCard(screen, 0, false);
    sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    // The stored sex "mALE" is shown unchanged, and both images give "OD + OS".
    EXPECT_EQ(sheet->values(), (QStringList{"March 06, 2026 14:07", "52 years", "mALE", "OD + OS"}));
}

// In the smallest window: the card puts its date on a line of its own rather than cutting it, the
// sheet ends a long name in "…" on one line, and the search field has no border line at rest.
TEST_F(HistoryScreenTest, InANarrowWindowNothingOfACardOrSheetIsCutAndTheSearchFieldHasNoLine) {
    // The window's minimum size is the narrowest layout the card and sheet must fit.
    app().window().resize(app().window().minimumSize());
    const std::string longName = "Maria-Fernanda Villalobos-Castañeda de la Cruz";
    insert(storedScan(longName, march(5), "Female", 45));
    HistoryScreen* screen = openOverDatabase();
    QListView* list = screen->listView();
    const HistoryCardLayout card =
        HistoryCardDelegate::layoutCard(list->visualRect(list->model()->index(0, 0)), screen->scans()[0]);
    EXPECT_EQ(card.subtitleText, QStringLiteral("45 years"));
    ASSERT_TRUE(card.dateLine.has_value());
    EXPECT_EQ(card.dateText, QStringLiteral("Mar 05, 2026 14:07"));
    // The date line starts below the subtitle and ends inside the card, so it is moved rather than
    // cut.
    EXPECT_GT(card.dateLine->top(), card.subtitle.bottom());
    EXPECT_LE(card.dateLine->bottom(), card.card.bottom());

    // Without focus the field is drawn at rest, which is the state whose border is checked.
    screen->searchField()->lineEdit()->clearFocus();
    QApplication::processEvents();
    const QImage field = screen->searchField()->grab().toImage();
    // Compares the top pixel row with row 3 in the same column: a summed channel difference of at
    // most 6 means the edge has the fill's colour.
    const QColor edge = field.pixelColor(field.width() / 2, 0);
    const QColor inside = field.pixelColor(field.width() / 2, 3);
    EXPECT_LE(std::abs(edge.red() - inside.red()) + std::abs(edge.green() - inside.green()) +
                  std::abs(edge.blue() - inside.blue()),
              6)
        << "the field's top edge is its fill, not a line";
    EXPECT_EQ(inside, theme::surface);

    clickCard(screen, 0, false);
    auto* sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    auto* name = sheet->findChild<ElidedLabel*>(QStringLiteral("detailsName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QString::fromStdString(longName));
    // U+2026 is the one-character ellipsis the elided label ends with when the name does not fit.
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
    // Less than two line heights means the name took a single line.
    EXPECT_LE(name->height(), 2 * name->fontMetrics().height() - 1) << "one line";
}

TEST_F(HistoryScreenTest, DeletingAsksFirstFromCardOrSheetAndYesDeletesReloadsAndTellsSo) {
    insertAnnaDanaOtto();
    HistoryScreen* screen = openOverDatabase();
    // "a" matches Dana and Anna but not Otto; Anna, the older, is row 1.
    type(screen, QStringLiteral("a"));
    ASSERT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Dana", "Anna"}));

    // Cancel and a tap beside the dialog delete nothing and say nothing.
    clickCard(screen, 1, true);
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    // The question names the person and the date without the time.
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Delete scan for Anna from Mar 05, 2026?"));
    screenshot(QStringLiteral("history_delete_dialog_en"));
    click(dialog->cancelButton());
    // After Cancel the top route is the screen, so this click has nothing to dismiss.
    QTest::mouseClick(navigator().topRoute(), Qt::LeftButton); // nothing to close: the screen itself
    clickCard(screen, 1, true);
    ASSERT_NE(navigator().topRouteAs<DeleteScanDialog>(), nullptr);
    // A click at (5, 5) of the dialog's parent lands outside the dialog and dismisses it like
    // Cancel.
    QTest::mouseClick(navigator().topRoute()->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    settle();
    EXPECT_EQ(navigator().topRoute(), screen);
    // Both ways back left all three rows in the file and no notice shown.
    EXPECT_EQ(database().getAllScans().size(), 3u);
    EXPECT_EQ(notice(), nullptr);

    // From the sheet: the same dialog; yes removes the row and keeps the search.
    clickCard(screen, 1, false);
    // The sheet's delete button opens the same question as the card's.
    click(navigator().topRouteAs<ScanDetailsSheet>()->deleteButton());
    dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Delete scan for Anna from Mar 05, 2026?"));
    click(dialog->deleteButton());
    // The deletion runs asynchronously, so the notice appears only after its future ends.
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_EQ(notice()->messageText(), QStringLiteral("Scan deleted"));
    EXPECT_EQ(notice()->background(), theme::orange);
    waitUntilLoaded(screen);
    // The reload after a deletion keeps the query, so only Dana matches "a" now.
    EXPECT_EQ(screen->searchQuery(), QStringLiteral("a"));
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Dana"}));
    EXPECT_EQ(shownCounts(screen).totalScans, 1);
    // The file itself, not only the list, lost Anna's row.
    EXPECT_EQ(namesOf(database().getAllScans()), (std::vector<std::string>{"Otto", "Dana"}));
}

TEST_F(HistoryScreenTest, TheGermanDeleteQuestionKeepsTheEnglishDate) {
    insert(storedScan("Anna", march(5)));
    // The language is set before the screen opens, so its texts are German from the first frame.
    useLanguage("de");
    HistoryScreen* screen = openOverDatabase();
    EXPECT_EQ(screen->listView()->model()->index(0, 0).data().toString(),
              QStringLiteral("Anna, 45 Jahre • Mar 05, 2026 14:07, OD, OS"));
    clickCard(screen, 0, true);
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    // The German question keeps the same English date as the card.
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Scan für Anna vom Mar 05, 2026 löschen?"));
}

TEST_F(HistoryScreenTest, AFailedDeletionShowsItsErrorReloadsAndNeverClaimsSuccess) {
    insertAnnaDanaOtto();
    HistorySource source = databaseHistorySource(database());
    int loads = 0;
    // Wraps the database's overview load to count how often the screen reads the counts, once per
    // load.
    const auto load = source.loadOverview;
    source.loadOverview = [&loads, load](const QString& query, std::function<bool()> wanted) {
        ++loads;
        return load(query, std::move(wanted));
    };
    source.deleteScan = [](const ScanRecord&) {
        // The thrown DatabaseError travels in the future returned by QtConcurrent::run, as a
        // deletion failing in the database would.
        return QtConcurrent::run([]() -> int { throw DatabaseError("database disk image is malformed"); });
    };
    HistoryScreen* screen = open(source);
    waitUntilLoaded(screen);
    // One load so far: the one started on opening.
    ASSERT_EQ(loads, 1);

    clickCard(screen, 0, true);
    click(navigator().topRouteAs<DeleteScanDialog>()->deleteButton());
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_EQ(notice()->messageText(), QStringLiteral("Failed: database disk image is malformed"));
    EXPECT_EQ(notice()->background(), theme::error);
    waitUntilLoaded(screen);
    // A second load after the error: the list is read again even though nothing was deleted.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(screen->scans().size(), 3u);
    // No "Scan deleted" waits behind the error either, once the deletion's work is all done.
    clearNotices();
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(HistoryScreenTest, DeletingAScanRemovesItsKeptPicturesAndACopyThatStaysShowsTheRedNotice) {
    // One camera picture outside the program's storage, referenced by both scans below.
    const QString camera = QDir(temporaryDirectory()).filePath(QStringLiteral("usb_right_1.jpg"));
    QFile picture(camera);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("a camera picture");
    picture.close();
    // Stores a scan whose right image is the camera picture through storeScanKeepingPictures and
    // returns the right path the database then holds; the later checks treat this path as the
    // program's own copy.
    const auto storeWithCopy = [&](const char* name, unsigned day) {
        ScanRecord scan = storedScan(name, march(day));
        scan.right_eye_path = camera.toStdString();
        const std::int64_t id =
            storeScanKeepingPictures(database(), scan, temporaryDirectory().toStdString());
        return *database().getScan(id)->right_eye_path;
    };
    const std::string annasCopy = storeWithCopy("Anna", 5);
    const std::string ottosCopy = storeWithCopy("Otto", 7);
    // Something the system refuses to remove stands where Anna's copy was.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(annasCopy)));
    // mkpath with "/inside" makes the copy's path a directory with content, which a plain file
    // removal cannot remove.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(annasCopy + "/inside")));
    HistoryScreen* screen = openOverDatabase();
    ASSERT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Otto", "Anna"}));

    // Row 0 is Otto (March 7), the newer of the two; deleting it removes his copy but not the
    // camera picture.
    clickCard(screen, 0, true);
    click(navigator().topRouteAs<DeleteScanDialog>()->deleteButton());
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_EQ(notice()->messageText(), QStringLiteral("Scan deleted"));
    waitUntilLoaded(screen);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(ottosCopy)));
    EXPECT_TRUE(QFileInfo::exists(camera)) << "not the program's copy";
    clearNotices();

    // Anna is now the only row; her row is deleted but her copy cannot be, so an error notice
    // names the path.
    clickCard(screen, 0, true);
    click(navigator().topRouteAs<DeleteScanDialog>()->deleteButton());
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_TRUE(notice()->messageText().startsWith(QStringLiteral("Failed: Could not delete ") +
                                                   QString::fromStdString(annasCopy) + QStringLiteral(": ")))
        << notice()->messageText().toStdString();
    EXPECT_EQ(notice()->background(), theme::error);
    waitUntilLoaded(screen);
    // The failed file removal leaves the row deleted from both the list and the database.
    EXPECT_TRUE(screen->scans().empty()) << "the row stays deleted";
    EXPECT_TRUE(database().getAllScans().empty());
}

TEST_F(HistoryScreenTest, ALoadFailureShowsTheErrorInTheInterfaceLanguageAndKeepsTheList) {
    insertAnnaDanaOtto();
    HistoryScreen* screen = openOverDatabase();
    ASSERT_EQ(screen->scans().size(), 3u);

    // Another program took the table away: the list cannot be read at all.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE scans", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    // The refresh button starts a new load, which now fails.
    click(screen->refreshButton());
    waitUntilLoaded(screen);
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_TRUE(notice()->messageText().startsWith(QStringLiteral("Error loading images: ")))
        << notice()->messageText().toStdString();
    // The notice holds more than its prefix, so the database's reason follows it.
    EXPECT_GT(notice()->messageText().size(), QStringLiteral("Error loading images: ").size());
    EXPECT_EQ(notice()->background(), theme::error);
    // After the failed load the previous three rows, the list and its counts stay shown.
    EXPECT_EQ(screen->scans().size(), 3u);
    EXPECT_TRUE(screen->listView()->isVisible());
    EXPECT_EQ(shownCounts(screen).totalScans, 3);

    clearNotices();
    // The language is switched on the open screen; the next failure's notice is in Japanese.
    useLanguage("ja");
    click(screen->refreshButton());
    waitUntilLoaded(screen);
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_TRUE(notice()->messageText().startsWith(QStringLiteral("画像の読み込みエラー: ")));
}

// A history an earlier version left with rows in its write-ahead log, in a folder the program may
// only read: the list says that it cannot be read there and why, in the interface language, and
// shows neither "No scans yet" nor counts of zero.
TEST_F(HistoryScreenTest, AHistoryThatCannotBeReadInItsFolderIsNeverShownAsEmpty) {
    const QString folder = homePath() + QStringLiteral("/backup");
    // encodeName turns the folder path into the bytes the file system uses for the database file.
    const std::string path = QFile::encodeName(folder + QStringLiteral("/kestrin_scans.db")).toStdString();
    ASSERT_TRUE(QDir().mkpath(folder));
    writeHistoryWithItsLog(path, {"Anna", "Bob"});
    // With the -shm file gone and the folder read-only, SQLite cannot create the shared-memory
    // file it needs to read the write-ahead log.
    QFile::remove(QString::fromStdString(path + "-shm"));
    const ReadOnlyFile readOnly(QFile::encodeName(folder).toStdString());
    // Some processes can still write into the folder despite ReadOnlyFile; the case cannot be
    // shown there, so the test is skipped.
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this process can write into any folder";
    // A second database whose path is the read-only copy, not the fixture's file.
    ScanDatabase backup([path] { return path; });
    const auto shownTexts = [](HistoryScreen* screen) {
        QStringList texts;
        for (const QLabel* label : screen->emptyState()->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    // Each language opens its own screen and closes it again, so the texts come from that
    // language's localizations.
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        const l10n::AppLocalizations& texts = l10n::localizationsOf();
        HistoryScreen* screen = open(databaseHistorySource(backup));
        waitUntilLoaded(screen);
        EXPECT_TRUE(screen->emptyState()->isVisible());
        // The empty state says the history cannot be read and names the folder that needs write
        // access, not "No scans yet".
        EXPECT_TRUE(shownTexts(screen).contains(texts.historyCannotBeRead()));
        EXPECT_TRUE(shownTexts(screen).contains(texts.historyNeedsWritableFolder(folder)));
        EXPECT_FALSE(shownTexts(screen).contains(texts.noScansYet()));
        // Each count shows "–" rather than 0, so the unread history is not taken for an empty one.
        for (const char* count : {"totalScansCount", "thisWeekCount", "patientsCount"})
            EXPECT_EQ(screen->findChild<QLabel*>(QString::fromLatin1(count))->text(), QStringLiteral("–"));
        screenshot(QStringLiteral("history_unreadable_") + QLatin1String(language));
        navigator().pop();
        settle();
        clearNotices();
    }
    // Sets English back for the tests after this one.
    useLanguage("en");
}

TEST_F(HistoryScreenTest, OnlyTheNewestOfOverlappingLoadsChangesTheList) {
    HeldLoads held;
    // No held load has ended yet, so the screen is still in its first frame.
    HistoryScreen* screen = open(held.source());
    // The first frame: progress and the counts 0, 0, 0.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(screen->progressIndicator()->isVisible());
    EXPECT_EQ(shownCounts(screen), (HistoryCounts{0, 0, 0}));
    const std::vector<ScanRecord> everyone{storedScan("Dana", march(6)), storedScan("Anna", march(5)),
                                           storedScan("Otto", march(4))};
    // Ends the opening load, index 0, with all three rows.
    held.finish(0, everyone);
    ASSERT_EQ(screen->scans().size(), 3u);

    // Typing "a" then "n" starts one load per key: index 1 for "a" and 2 for "an".
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("an"));
    ASSERT_EQ(held.loads.size(), 3u);
    EXPECT_EQ(held.loads[1].query, QStringLiteral("a"));
    EXPECT_EQ(held.loads[2].query, QStringLiteral("an"));
    // While loading, the previous list's counts stay.
    EXPECT_EQ(shownCounts(screen).totalScans, 3);

    // The newest load (index 2) ends first and sets the list to its two rows.
    held.finish(2, {storedScan("Dana", march(6)), storedScan("Anna", march(5))});
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Dana", "Anna"}));
    // The slower, older load for "a" ends last and must not put its list back.
    held.finish(1, everyone);
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Dana", "Anna"}));
    // The counts are the newest load's too: 2, not the 3 of the older load that ended later.
    EXPECT_EQ(shownCounts(screen).totalScans, 2);
    EXPECT_FALSE(screen->isLoading());

    // A stale failure is not reported either.
    screen->loadScans();
    screen->loadScans();
    // The older one fails; the screen stays loading while the newer is pending and shows no error.
    held.fail(3, "stale");
    EXPECT_TRUE(screen->isLoading());
    // The newer load ends with three rows, which the screen takes.
    held.finish(4, everyone);
    // Both loads have been handed back by now (finish and fail run the events they post).
    EXPECT_EQ(screen->scans().size(), 3u);
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(HistoryScreenTest, ALoadEndingAfterTheScreenClosedChangesNothing) {
    HeldLoads held;
    open(held.source());
    // Closes the screen before its only load ends.
    navigator().pop();
    settle();
    // Delivers pending deferred deletions, so any deletion the close scheduled happens before the
    // load fails.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    held.fail(0, "too late");
    // The failure of a load whose screen is gone shows no notice.
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(HistoryScreenTest, MissingImagesShowTheOrangeNoticeAndOneMissingImageOpensTheOther) {
    const QString right = writePicture(QStringLiteral("right.jpg"));
    const QString left = writePicture(QStringLiteral("left.jpg"));
    ScanRecord scan = storedScan("Anna", march(5));
    scan.right_eye_path = right.toStdString();
    scan.left_eye_path = left.toStdString();
    // The left result text holds a ratio of 27.5, which the results screen shows when it opens.
    scan.left_eye_json = R"({"pupilIrisRatio":27.5})";
    insert(scan);
    HistoryScreen* screen = openOverDatabase();
    // The list holds the rows without their result texts.
    EXPECT_FALSE(screen->scans()[0].left_eye_json);

    // With the right image gone, the results still open with the left image alone.
    QFile::remove(right);
    clickCard(screen, 0, false);
    click(navigator().topRouteAs<ScanDetailsSheet>()->viewResultsButton());
    ASSERT_EVENTUALLY(navigator().topRouteAs<ScanResultsScreen>() != nullptr, 5000);
    auto* results = navigator().topRouteAs<ScanResultsScreen>();
    ASSERT_TRUE(results->results().leftResult);
    EXPECT_EQ(results->results().leftResult->pupilIrisRatio, 27.5);
    EXPECT_FALSE(results->hasRightImage());
    EXPECT_TRUE(results->hasLeftImage());
    // storedScan's defaults, sex "Female" and age 45, reach the results screen as a female person
    // of 45.
    EXPECT_EQ(results->person(), (Person{"Anna", Sex::female, 45, std::nullopt}));
    click(results->appBar()->backButton());
    EXPECT_EQ(navigator().topRoute(), screen);

    // With both images gone nothing opens: the screen stays on top and an orange notice says so.
    QFile::remove(left);
    clickCard(screen, 0, false);
    click(navigator().topRouteAs<ScanDetailsSheet>()->viewResultsButton());
    EXPECT_EQ(navigator().topRoute(), screen);
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_EQ(notice()->messageText(), QStringLiteral("Original eye images not found."));
    EXPECT_EQ(notice()->background(), theme::orange);
    // The row stays in the list although its images are missing.
    EXPECT_EQ(screen->scans().size(), 1u);
}

// Another tool may have stored a name, complaints or result texts of any length: the list, the
// sheet and the stored results show at most kShownStoredTextLength characters of each (a name
// fewer), and the sheet and the results give the name, as long as the program's own form takes one,
// as the accessible description of the shortened one.
TEST_F(HistoryScreenTest, AHugeStoredNameAndHugeTextsAreShownShortenedAndTheNameIsReadAtLength) {
    const QString right = writePicture(QStringLiteral("right.jpg"));
    // A name, complaints and sex of a million characters each, and result texts of 20 000.
    const std::string name(1'000'000, 'N');
    ScanRecord scan = storedScan(name, march(5));
    scan.right_eye_path = right.toStdString();
    scan.left_eye_path.reset();
    scan.complaints = std::string(1'000'000, 'c');
    scan.patient_sex = std::string(1'000'000, 's');
    EyeAnalysisResult eye;
    eye.pupilFormTypeName = std::string(20'000, 'f');
    eye.flattenings.resize(2);
    eye.flattenings[0].description = std::string(20'000, 'd');
    // The result with its long texts is stored as JSON text in the right eye's column.
    scan.right_eye_json = encodeJson(eye.toJson());
    insert(scan);
    HistoryScreen* screen = openOverDatabase();
    ASSERT_EQ(screen->scans().size(), 1u);
    // Any text of at most twice the shortened length counts as shortened here, whatever it is
    // joined with.
    const qsizetype most = qsizetype(2 * kShownStoredTextLength);
    const auto longestLabel = [](QWidget* root) {
        qsizetype longest = 0;
        for (const QLabel* label : root->findChildren<QLabel*>())
            longest = std::max(longest, label->text().size());
        return longest;
    };
    // The row's accessible text is built from the shortened texts too.
    EXPECT_LT(screen->listView()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().size(), most);

    clickCard(screen, 0, false);
    auto* sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    auto* shownName = sheet->findChild<ElidedLabel*>(QStringLiteral("detailsName"));
    ASSERT_NE(shownName, nullptr);
    // The sheet's label holds the shortened name, not the million characters.
    EXPECT_EQ(shownName->text(), shownStoredName(name));
    // Read as far as the program's own form takes a name.
    const QString described =
        QString(qsizetype(kDescribedStoredTextLength), QLatin1Char('N')) + QStringLiteral("…");
    EXPECT_EQ(shownName->accessibleDescription(), described);
    EXPECT_LT(longestLabel(sheet), most);
    EXPECT_LE(sheet->height(), navigator().height() / 2);

    click(sheet->viewResultsButton());
    ASSERT_EVENTUALLY(navigator().topRouteAs<ScanResultsScreen>() != nullptr, 5000);
    auto* results = navigator().topRouteAs<ScanResultsScreen>();
    ASSERT_TRUE(results->results().rightResult);
    // The results screen shows the result text shortened as in the list.
    EXPECT_EQ(results->results().rightResult->pupilFormTypeName, shortenedStoredText(eye.pupilFormTypeName));
    // The person's name is cut to kShownStoredNameLength, the name's own limit.
    EXPECT_EQ(results->person().name, shortenedStoredText(name, kShownStoredNameLength));
    EXPECT_EQ(results->appBar()->title(), shownStoredName(name));
    EXPECT_LT(longestLabel(results), most);
    bool nameRead = false;
    // Some label on the results screen gives the name at its described length.
    for (const QLabel* label : results->findChildren<QLabel*>())
        nameRead = nameRead || label->accessibleDescription() == described;
    EXPECT_TRUE(nameRead);
    // The page is no wider than the window: every long word has places to break.
    EXPECT_LE(results->width(), navigator().width());
    // No horizontal scroll bar appears in any of its scroll areas.
    for (const QScrollArea* area : results->findChildren<QScrollArea*>())
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

// A row read for its results that has gone from the database meanwhile opens as the list shows it;
// one gone from the list too is not opened, and the list is read again.
TEST_F(HistoryScreenTest, ARowGoneWhileItsResultsAreReadOpensAsListedOrNotAtAll) {
    const QString right = writePicture(QStringLiteral("right.jpg"));
    ScanRecord listed = storedScan("Anna", march(5));
    // The listed row has id 7, which is what the results read asks for.
    listed.id = 7;
    listed.right_eye_path = right.toStdString();
    listed.left_eye_path.reset();
    HeldLoads held;
    HistorySource source = held.source();
    // Ends only when the test says so; the lambda captures `gone` by reference, so replacing the
    // pointer later hands out the new promise.
    auto gone = std::make_shared<QPromise<std::optional<ScanRecord>>>();
    source.loadScan = [&gone](std::int64_t) {
        gone->start();
        return gone->future();
    };
    HistoryScreen* screen = open(std::move(source));
    held.finish(0, {listed});
    ASSERT_EQ(screen->scans().size(), 1u);

    // The row's own read ends empty: the row left the database, but the list still holds it.
    screen->openScanResults(screen->scans()[0]);
    gone->addResult(std::nullopt);
    gone->finish();
    ASSERT_EVENTUALLY(navigator().topRouteAs<ScanResultsScreen>() != nullptr, 5000);
    // The results open with the name the list shows.
    EXPECT_EQ(navigator().topRouteAs<ScanResultsScreen>()->person().name, "Anna");
    navigator().pop();
    settle();

    // A fresh promise for the second read; the first one has ended.
    gone = std::make_shared<QPromise<std::optional<ScanRecord>>>();
    screen->openScanResults(screen->scans()[0]);
    // The list is read again, without the row, before its read ends.
    screen->loadScans();
    held.finish(held.loads.size() - 1, {});
    ASSERT_TRUE(screen->scans().empty());
    // Counts the loads before the read ends, to show that its empty end starts one more.
    const std::size_t loadsBefore = held.loads.size();
    gone->addResult(std::nullopt);
    gone->finish();
    settle();
    // The row is not opened: the screen stays on top, and one more load has read the list again.
    EXPECT_EQ(navigator().topRoute(), screen);
    EXPECT_EQ(held.loads.size(), loadsBefore + 1);
}

TEST_F(HistoryScreenTest, JapaneseScreenshotsOfListSheetAndDialog) {
    insertAnnaDanaOtto();
    // A Japanese name on March 8, the newest row, so it is row 0.
    insert(storedScan("山田 花子", march(8), "Female", 38));
    useLanguage("ja");
    HistoryScreen* screen = openOverDatabase();
    screenshot(QStringLiteral("history_list_ja"));
    clickCard(screen, 0, false);
    ASSERT_NE(navigator().topRouteAs<ScanDetailsSheet>(), nullptr);
    screenshot(QStringLiteral("history_sheet_ja"));
    click(navigator().topRouteAs<ScanDetailsSheet>()->deleteButton());
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    // The Japanese question also keeps the English form of the date.
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Mar 08, 2026の山田 花子のスキャンを削除しますか？"));
    screenshot(QStringLiteral("history_delete_dialog_ja"));
}

TEST_F(HistoryScreenTest, TheHomeButtonAndCtrlHOpenTheHistoryOfTheProgramsDatabase) {
    // Writes into the program's own database, not the fixture's file, since the home button opens
    // that one.
    ScanDatabase::instance().insertScan(storedScan("Anna", march(5)));
    auto* home = navigator().topRouteAs<HomeScreen>();
    ASSERT_NE(home, nullptr);
    click(home->historyButton());
    auto* screen = navigator().topRouteAs<HistoryScreen>();
    ASSERT_NE(screen, nullptr);
    waitUntilLoaded(screen);
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Anna"}));
    click(screen->appBar()->backButton());
    ASSERT_EQ(navigator().topRoute(), home);

    // Ctrl+H on the window opens the history from the home screen as the button does.
    QTest::keyClick(&app().window(), Qt::Key_H, Qt::ControlModifier);
    settle();
    screen = navigator().topRouteAs<HistoryScreen>();
    ASSERT_NE(screen, nullptr);
    // Over the history the key opens nothing more.
    QTest::keyClick(&app().window(), Qt::Key_H, Qt::ControlModifier);
    settle();
    // Depth 2 is home plus one history: a second Ctrl+H over the history did not push another.
    EXPECT_EQ(navigator().depth(), 2);
    waitUntilLoaded(screen);
}

TEST_F(HistoryScreenTest, TheSearchsClearButtonIsNamedAndReachedByTabFromTheField) {
    insertAnnaDanaOtto();
    HistoryScreen* screen = openOverDatabase();
    type(screen, QStringLiteral("an"));
    // The clear button is only reachable once the field holds text.
    QToolButton* clear = screen->clearButton();
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name),
              QStringLiteral("Clear search"));
    // Space and Enter press it, as on every button, and the focus goes back into the emptied field.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        type(screen, QStringLiteral("an"));
        screen->searchField()->lineEdit()->setFocus(Qt::OtherFocusReason);
        // Tab from the field reaches the clear button next.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), clear);
        QTest::keyClick(clear, key);
        waitUntilLoaded(screen);
        EXPECT_EQ(screen->searchQuery(), QString()) << "key " << key;
        EXPECT_EQ(screen->scans().size(), 3u) << "key " << key;
        // Pressing clear returns the focus to the emptied field.
        EXPECT_EQ(QApplication::focusWidget(), screen->searchField()->lineEdit()) << "key " << key;
    }
}

// What a search found is said as it comes (nothing else shows it where the focus is: in the field).
TEST_F(HistoryScreenTest, ASearchsOutcomeIsAnnounced) {
    insertAnnaDanaOtto();
    HistoryScreen* screen = openOverDatabase();
    const auto announced = [screen] { return announcedIn(screen); };
    // The first load after opening announces nothing.
    EXPECT_EQ(announced(), QString()) << "opening the history is no search";
    type(screen, QStringLiteral("an"));
    const HistoryCounts counts = shownCounts(screen);
    // The announcement reads the counts the search left on screen.
    EXPECT_EQ(announced(), QStringLiteral("Total Scans %1, This Week %2, Patients %3")
                               .arg(counts.totalScans)
                               .arg(counts.thisWeek)
                               .arg(counts.patients));
    type(screen, QStringLiteral("zz"));
    // A search without a match announces the empty state's text.
    EXPECT_EQ(announced(), QStringLiteral("No scans yet"));
}

// After a deletion the focus goes to the card that takes the deleted one's place (the last card when
// the last went), and to the search field when no card is left; not to the window or the title bar.
TEST_F(HistoryScreenTest, AfterADeletionTheFocusGoesToTheCardInItsPlaceOrToTheSearchField) {
    insertAnnaDanaOtto();
    HistoryScreen* screen = openOverDatabase();
    QListView* list = screen->listView();
    // Each deletion presses Delete on `row` and expects the names left and the row to be focused
    // after the reload.
    const struct {
        int row;
        std::vector<std::string> left;
        int focusedRow; // -1: the search field
    } deletions[] = {
        {1, {"Otto", "Anna"}, 1},
        {1, {"Otto"}, 0},
        {0, {}, -1},
    };
    for (const auto& d : deletions) {
        // The list needs focus and a current row for the Delete key to ask about that row.
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(d.row, 0));
        QTest::keyClick(list, Qt::Key_Delete);
        settle();
        auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
        ASSERT_NE(dialog, nullptr) << "row " << d.row;
        // Return on the focused delete button confirms as a click would.
        dialog->deleteButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->deleteButton(), Qt::Key_Return);
        settle();
        waitUntilLoaded(screen);
        // The reload may end after waitUntilLoaded returns, so the rows left are polled for.
        ASSERT_EVENTUALLY(namesOf(screen->scans()) == d.left, 5000);
        QApplication::processEvents();
        if (d.focusedRow < 0) {
            EXPECT_EQ(QApplication::focusWidget(), screen->searchField()->lineEdit());
        } else {
            EXPECT_EQ(QApplication::focusWidget(), list) << "row " << d.row;
            EXPECT_EQ(list->currentIndex().row(), d.focusedRow) << "row " << d.row;
        }
    }
}

TEST_F(HistoryScreenTest, EveryControlHasAnAccessibleNameAndRowsReadAsTheirCards) {
    insert(storedScan("Anna", march(5)));
    HistoryScreen* screen = openOverDatabase();
    clickCard(screen, 0, false);
    auto* sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    for (QWidget* root : {static_cast<QWidget*>(screen), static_cast<QWidget*>(sheet)}) {
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            // Buttons hidden inside the root have nothing to read, so they are left out.
            if (!button->isVisibleTo(root))
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
            EXPECT_EQ(accessible->role(), QAccessible::Button) << button->objectName().toStdString();
        }
    }
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(screen->searchField()->lineEdit());
    // The field's accessible name is the search prompt.
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Search by name or complaints..."));
    EXPECT_EQ(field->role(), QAccessible::EditableText);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->listView());
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Scan History"));
    ASSERT_GE(list->childCount(), 1);
    // A row's accessible name is the whole text of its card.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QStringLiteral("Anna, 45 years • Mar 05, 2026 14:07, OD, OS"));
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);

    QAccessibleInterface* total =
        QAccessible::queryAccessibleInterface(screen->findChild<QLabel*>(QStringLiteral("totalScansCount")));
    // A count label is read with its value as name and its title as description.
    EXPECT_EQ(total->text(QAccessible::Name), QStringLiteral("1"));
    EXPECT_EQ(total->text(QAccessible::Description), QStringLiteral("Total Scans"));

    // From the keyboard: Delete on the current row asks to delete it.
    click(sheet->closeButton());
    // Back on the screen the list gets focus and a current row, so Delete asks to delete that row.
    screen->listView()->setFocus();
    screen->listView()->setCurrentIndex(screen->listView()->model()->index(0, 0));
    QTest::keyClick(screen->listView(), Qt::Key_Delete);
    settle();
    EXPECT_NE(navigator().topRouteAs<DeleteScanDialog>(), nullptr);
}

TEST_F(HistoryScreenTest, ACardsAccessibleActionOpensItsDetailsAndItsDeleteButtonAsksToDelete) {
    insert(storedScan("Anna", march(5)));
    insert(storedScan("Dana", march(6), "male", 61));
    HistoryScreen* screen = openOverDatabase();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->listView());
    // Dana is newer than Anna, so she is child 0.
    ASSERT_EQ(list->childCount(), 2);
    QAccessibleInterface* dana = list->child(0);
    ASSERT_NE(dana, nullptr);
    // Asking again returns the same pointer, so a client holding a card keeps a valid interface.
    EXPECT_EQ(list->child(0), dana) << "the same interface each time it is asked for";
    EXPECT_TRUE(dana->text(QAccessible::Name).startsWith(QStringLiteral("Dana, 61 years")));
    EXPECT_EQ(dana->parent(), list);
    EXPECT_EQ(list->indexOfChild(dana), 0);
    ASSERT_NE(dana->actionInterface(), nullptr);
    EXPECT_TRUE(dana->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // A card has one child, its delete button, placed inside the card's rectangle.
    ASSERT_EQ(dana->childCount(), 1);
    QAccessibleInterface* deleteButton = dana->child(0);
    EXPECT_EQ(deleteButton->role(), QAccessible::Button);
    EXPECT_EQ(deleteButton->text(QAccessible::Name), QStringLiteral("Delete"));
    EXPECT_EQ(deleteButton->parent(), dana);
    EXPECT_TRUE(dana->rect().contains(deleteButton->rect()));
    // A hit test at the card's centre finds the card itself, not its delete button.
    EXPECT_EQ(list->childAt(dana->rect().center().x(), dana->rect().center().y()), dana);
    EXPECT_FALSE(dana->state().invisible);

    // The card's press: the details of that row, ready for its main action.
    dana->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    auto* sheet = navigator().topRouteAs<ScanDetailsSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->values()[1], QStringLiteral("61 years"));
    EXPECT_EQ(QApplication::focusWidget(), sheet->viewResultsButton());
    click(sheet->closeButton());
    EXPECT_EQ(navigator().topRoute(), screen);

    // Its delete button: the question for that row, and yes deletes it.
    deleteButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Delete scan for Dana from Mar 06, 2026?"));
    click(dialog->deleteButton());
    waitUntilLoaded(screen);
    EXPECT_EQ(namesOf(screen->scans()), std::vector<std::string>{"Anna"});
    // The list's children follow the reloaded rows.
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("Anna, ")));
}

TEST_F(HistoryScreenTest, TheCardReachedByTabIsRingedAndEnterOpensIt) {
    insert(storedScan("Anna", march(5)));
    HistoryScreen* screen = openOverDatabase();
    QListView* list = screen->listView();
    const QRect card = list->visualRect(list->model()->index(0, 0));
    screen->searchField()->editor()->setFocus();
    // The card as drawn while the search field has focus.
    const QImage unfocused = list->viewport()->grab(card).toImage();
    // Tab from the field moves focus into the list and makes row 0 current.
    QTest::keyClick(screen->searchField()->editor(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), 0);
    (void)QTest::qWaitFor([&] { return list->viewport()->grab(card).toImage() != unfocused; }, 2000);
    EXPECT_NE(list->viewport()->grab(card).toImage(), unfocused);
    saveScreenshot(screen->window(), QStringLiteral("history_card_keyboard_focus"));

    // Return on the focused card opens its sheet.
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_NE(navigator().topRouteAs<ScanDetailsSheet>(), nullptr);
}

// Rows another tool or a damaged disk left: the others are listed, one line counts the unreadable
// ones, and each of them can be deleted from its sheet.
TEST_F(HistoryScreenTest, UnreadableRowsAreCountedOnOneLineAndEachCanBeDeleted) {
    insertAnnaDanaOtto();
    ScanRecord damagedJson = storedScan("Erik", march(8));
    // Broken JSON alone does not make a row unreadable here: Erik is still listed, since the list
    // reads no result texts.
    damagedJson.right_eye_json = "{not json";
    insert(damagedJson);
    // A date not in ISO-8601 form makes the row unreadable.
    runRawSql(databasePath(), "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) "
                              "VALUES ('Bad date', 'Male', 30, '16.12.2026')");
    // A blob where text is expected makes the row unreadable too.
    runRawSql(databasePath(),
              "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date, right_eye_json) "
              "VALUES ('Blob eye', 'Male', 30, '2026-03-09T10:00:00.000', x'00ff')");
    HistoryScreen* screen = openOverDatabase();
    // Only the two unreadable rows are left out; the list and its counts hold the four readable
    // ones.
    EXPECT_EQ(namesOf(screen->scans()), (std::vector<std::string>{"Erik", "Otto", "Dana", "Anna"}));
    EXPECT_EQ(shownCounts(screen).totalScans, 4);
    EXPECT_EQ(notice(), nullptr) << "nothing failed";
    ASSERT_TRUE(screen->unreadableButton()->isVisible());
    EXPECT_EQ(screen->unreadableButton()->text(), QStringLiteral("Scans that could not be read: 2"));

    // Deletes one unreadable row per pass until none is left.
    for (int left = 2; left > 0; --left) {
        SCOPED_TRACE(left);
        click(screen->unreadableButton());
        auto* sheet = navigator().topRouteAs<UnreadableScansSheet>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->deleteButtons().size(), left);
        if (left == 2) {
            QStringList rows = sheet->rowTexts();
            // Sorting makes the check independent of the order the sheet lists its rows in.
            rows.sort();
            EXPECT_TRUE(rows[0].contains(QStringLiteral("Bad date · 16.12.2026\nscan_date: not an ISO-8601")))
                << rows[0].toStdString();
            EXPECT_TRUE(rows[1].contains(QStringLiteral("Blob eye · 2026-03-09T10:00:00.000\n"
                                                        "right_eye_json: expected text, found blob")))
                << rows[1].toStdString();
            screenshot(QStringLiteral("history_unreadable_sheet_en"));
        }
        // Each unreadable row has its own delete button, which opens the usual question.
        click(sheet->deleteButtons().front());
        auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
        ASSERT_NE(dialog, nullptr);
        click(dialog->deleteButton());
        ASSERT_EVENTUALLY(notice() != nullptr, 5000);
        EXPECT_EQ(notice()->messageText(), QStringLiteral("Scan deleted"));
        waitUntilLoaded(screen);
        clearNotices();
        EXPECT_EQ(screen->unreadableScans().size(), std::size_t(left - 1));
    }
    EXPECT_FALSE(screen->unreadableButton()->isVisible());
    // Deleting the unreadable rows left the four readable ones in the list and the file.
    EXPECT_EQ(screen->scans().size(), 4u);
    EXPECT_EQ(database().getAllScans().size(), 4u);
}

// The question named JOANNA; meanwhile another file with the same id for someone else was put in
// place of the history. Nothing is deleted, and the user is told so.
TEST_F(HistoryScreenTest, ADeletionOfARowThatIsNoLongerThereDeletesNothingAndSaysSo) {
    insert(storedScan("JOANNA", march(16)));
    HistoryScreen* screen = openOverDatabase();
    ASSERT_EQ(namesOf(screen->scans()), std::vector<std::string>{"JOANNA"});

    const std::string other = homePath().toStdString() + "/other.db";
    {
        // A new file, whose first inserted row gets the same id as JOANNA's row.
        ScanDatabase b([other] { return other; });
        ASSERT_EQ(b.insertScan(storedScan("Other Person B", march(16))), *screen->scans().front().id);
    }
    // The other file replaces the history under its path, so the id now belongs to someone else.
    ASSERT_EQ(std::rename(other.c_str(), databasePath().c_str()), 0);

    clickCard(screen, 0, true);
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->questionText(), QStringLiteral("Delete scan for JOANNA from Mar 16, 2026?"));
    click(dialog->deleteButton());
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    // The deletion deletes nothing: the row with that id is someone else's, and the user is told
    // so.
    EXPECT_EQ(notice()->messageText(),
              QStringLiteral("This scan is no longer in the history. Nothing was deleted."));
    EXPECT_EQ(notice()->background(), theme::error);
    waitUntilLoaded(screen);
    // After the error the list is read again from the replaced file.
    EXPECT_EQ(namesOf(screen->scans()), std::vector<std::string>{"Other Person B"});
    EXPECT_EQ(namesOf(database().getAllScans()), std::vector<std::string>{"Other Person B"});
}

// A long history: the first page, then one page after the other as the list is scrolled towards its
// end, in the order of the whole list read at once; the counts are the database's from the start.
TEST_F(HistoryScreenTest, ALongHistoryIsReadAPageAtATimeInTheOrderOfTheWholeList) {
    insertPeople(250);
    HistoryScreen* screen = openOverDatabase();
    // Only the first page is read on opening.
    EXPECT_EQ(screen->scans().size(), std::size_t(HistoryScreen::kPageRows));
    // The counts come from the database at once: 250 rows and 250 distinct names.
    EXPECT_EQ(shownCounts(screen), (HistoryCounts{250, 0, 250}));
    // Assistive technology is told of the rows read, not of every row of the history.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->listView());
    // The list reports only the rows read so far as its children.
    EXPECT_EQ(list->childCount(), HistoryScreen::kPageRows);
    QAccessibleInterface* card = list->child(42);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(list->indexOfChild(card), 42);

    scrollUntil(screen, 250);
    EXPECT_FALSE(screen->isReadingMore());
    // The pages put together give the same ids in the same order as one full read.
    EXPECT_EQ(ids(screen->scans()), ids(database().getAllScanSummaries()));
    // Person 250 is the newest at +125 hours; 248 and 249 share +124.
    EXPECT_EQ(screen->scans().front().patient_name, "Person 250");
    EXPECT_EQ(list->childCount(), 250);
    // The pages added after the cards leave the cards a client holds as they were.
    EXPECT_EQ(list->child(42), card);
    EXPECT_EQ(list->indexOfChild(list->child(220)), 220);
    EXPECT_TRUE(list->child(220)
                    ->text(QAccessible::Name)
                    .startsWith(QString::fromStdString(screen->scans()[220].patient_name + ", ")));
    EXPECT_EQ(shownCounts(screen).totalScans, 250);
}

// The search lists its matches a page at a time too; its counts cover every match at once.
TEST_F(HistoryScreenTest, ASearchIsReadAPageAtATimeAndCountedWhole) {
    insertPeople(250);
    HistoryScreen* screen = openOverDatabase();
    // Searches a name that is a prefix of many others.
    type(screen, QStringLiteral("Person 1"));
    // Person 1, 10 to 19 and 100 to 199.
    EXPECT_EQ(shownCounts(screen).totalScans, 111);
    EXPECT_EQ(shownCounts(screen).patients, 111);
    EXPECT_EQ(screen->scans().size(), std::size_t(HistoryScreen::kPageRows));
    // Scrolling reads the remaining matches page by page.
    scrollUntil(screen, 111);
    EXPECT_EQ(ids(screen->scans()), ids(database().searchScanSummaries("Person 1")));
    // At the end of the matches the model has nothing more to fetch.
    EXPECT_EQ(screen->listView()->model()->canFetchMore({}), false);
}

// Deleting a row that only a later page brought: the list is read again as far as it was, without
// that row, and stays where it was.
TEST_F(HistoryScreenTest, DeletingARowOfALaterPageKeepsTheOtherRowsAndThePlace) {
    insertPeople(250);
    HistoryScreen* screen = openOverDatabase();
    // Rows up to 250 are read, so row 180 came with a later page.
    scrollUntil(screen, 250);
    std::vector<ScanRecord> expected = screen->scans();
    const std::string name = expected[180].patient_name;
    expected.erase(expected.begin() + 180);
    clickCard(screen, 180, true);
    // The scroll position read after clickCard has scrolled row 180 into view.
    const int place = screen->listView()->verticalScrollBar()->value();
    auto* dialog = navigator().topRouteAs<DeleteScanDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->questionText().contains(QString::fromStdString(name)));
    click(dialog->deleteButton());
    ASSERT_EVENTUALLY(notice() != nullptr, 5000);
    EXPECT_EQ(notice()->messageText(), QStringLiteral("Scan deleted"));
    waitUntilLoaded(screen);
    // The reload covers as many rows as before, less the deleted one.
    EXPECT_EQ(ids(screen->scans()), ids(expected));
    EXPECT_EQ(screen->listView()->verticalScrollBar()->value(), place);
    // The total follows the file: 250 - 1 = 249.
    EXPECT_EQ(shownCounts(screen).totalScans, 249);
}

// Unreadable rows among the pages: counted on the one line from the first page on, listed in its
// sheet, and never a gap or an end of the list.
TEST_F(HistoryScreenTest, UnreadableRowsAmongThePagesAreCountedFromTheStart) {
    insertPeople(250);
    // Rows 3 and 240 get a non-date, row 120 a blob in its left result: three unreadable rows.
    runRawSql(databasePath(),
              "UPDATE scans SET scan_date = 'soon' WHERE patient_name IN ('Person 3', 'Person 240')");
    runRawSql(databasePath(), "UPDATE scans SET left_eye_json = x'00' WHERE patient_name = 'Person 120'");
    HistoryScreen* screen = openOverDatabase();
    // "soon" sorts before every date: the two take their places in the first page, left out of it.
    EXPECT_EQ(screen->scans().size(), std::size_t(HistoryScreen::kPageRows - 2));
    ASSERT_TRUE(screen->unreadableButton()->isVisible());
    // All three are counted after the first page, including ones far beyond it.
    EXPECT_EQ(screen->unreadableButton()->text(), QStringLiteral("Scans that could not be read: 3"));
    // 250 - 3 = 247 readable rows.
    EXPECT_EQ(shownCounts(screen).totalScans, 247);
    scrollUntil(screen, 247);
    std::vector<UnreadableScan> unreadable;
    // The summaries read at once give the same readable ids in the same order, collecting the
    // unreadable ones aside.
    EXPECT_EQ(ids(screen->scans()), ids(database().getAllScanSummaries(&unreadable)));
    EXPECT_EQ(screen->scans().size(), 247u);
    click(screen->unreadableButton());
    auto* sheet = navigator().topRouteAs<UnreadableScansSheet>();
    ASSERT_NE(sheet, nullptr);
    // The sheet lists every unreadable row, each with its own delete button.
    EXPECT_EQ(sheet->deleteButtons().size(), 3);
}
