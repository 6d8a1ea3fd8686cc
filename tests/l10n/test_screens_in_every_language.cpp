// Every screen, dialog and sheet in each interface language, at the window's minimum size and at its
// start size: pictures for a translator's eye in build/screenshots/, a check that no label or
// button text is cut off and that nothing reaches past the window's or its parent's right edge, and
// a walk through what a screen reader meets: every control named in the interface language with a
// role, every dialog and sheet a modal dialog, no stop of Tab without a name.

#include "tests/reports/report_fixtures.h"
#include "tests/results/analysis_fixture.h"
#include "tests/shell/gui_harness.h"
#include "tests/support/wait_until.h"

#include "capture/capture_files.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/image_file_picker.h"
#include "capture/image_source_screen.h"
#include "capture/person_form_screen.h"
#include "capture/right_eye_review_screen.h"
#include "capture/usb_capture_screen.h"
#include "capture/validation_failed_dialog.h"
#include "engine/scan_record.h"
#include "l10n/app_localizations.h"
#include "results/analysis_screen.h"
#include "results/history_list.h"
#include "results/history_logic.h"
#include "results/history_screen.h"
#include "results/result_cards.h"
#include "results/scan_results_screen.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/help_dialog.h"
#include "shell/home_screen.h"
#include "shell/language_controller.h"
#include "shell/root_app.h"
#include "shell/title_bar.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/reading_area.h"
#include "ui/tab_row.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaEnum>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <QTextDocument>

#include <cmath>
#include <set>

using namespace oravel;
using namespace oravel::testing;

namespace {

void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
}

// Texts on `root` that do not fit the room their widget has: a one-line label, a button or an empty
// field narrower than its text or placeholder, a wrapping label shorter than its lines.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 0)
            continue;
        // It ends what does not fit with "…" by design.
        if (qobject_cast<ElidedLabel*>(label))
            continue;
        const QString text = label->text();
        const bool rich = Qt::mightBeRichText(text);
        const int room =
            label->contentsRect().width() - 2 * label->margin() - 2 * std::max(label->indent(), 0);
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                cut << QStringLiteral("%1 (needs %2 px height, has %3)")
                           .arg(text)
                           .arg(label->heightForWidth(label->width()))
                           .arg(label->height());
            // A word longer than the line (a path) runs past the label's edge.
            if (!rich) {
                QTextLayout layout(text, label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(room);
                    if (line.naturalTextWidth() > room + 1)
                        cut << QStringLiteral("%1 (a line needs %2 px, has %3)")
                                   .arg(text)
                                   .arg(line.naturalTextWidth())
                                   .arg(room);
                }
                layout.endLayout();
            }
        } else if (!rich) {
            int widest = 0;
            for (const QString& line : text.split(u'\n'))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            if (widest > room + 1)
                cut << QStringLiteral("%1 (needs %2 px, has %3)").arg(text).arg(widest).arg(room);
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        int needed = button->fontMetrics().horizontalAdvance(button->text());
        int room = button->width();
        // The theme's buttons paint their text in the style's font inside the padding and the glow,
        // and elide what does not fit.
        if (const auto* themed = qobject_cast<const Button*>(button)) {
            const ButtonStyle& style = themed->buttonStyle();
            const int glow = style.glow.isVisible() ? style.glow.extent() : 0;
            needed =
                int(std::ceil(QFontMetricsF(theme::font(style.text)).horizontalAdvance(button->text()))) + 1 +
                (themed->hasIcon() ? style.iconPx + 8 : 0);
            room = button->width() - 2 * glow - style.padding.left() - style.padding.right();
        }
        if (needed > room)
            cut << QStringLiteral("%1 (button needs %2 px, has %3)")
                       .arg(button->text())
                       .arg(needed)
                       .arg(room);
    }
    // A text drawn under a button beside it (a title under the bar's arrow).
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->parentWidget())
            continue;
        for (QAbstractButton* button :
             label->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (button->isVisibleTo(root) && button->geometry().intersects(label->geometry()))
                cut << QStringLiteral("%1 (under the button %2)").arg(label->text(), button->objectName());
    }
    // An empty field shows its placeholder inside the editor's two-pixel side margins.
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(root) || !field->text().isEmpty() || field->placeholderText().isEmpty())
            continue;
        const QMargins margins = field->textMargins();
        const int room = field->width() - 4 - margins.left() - margins.right();
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
        if (needed > room)
            cut << QStringLiteral("%1 (placeholder needs %2 px, has %3)")
                       .arg(field->placeholderText())
                       .arg(needed)
                       .arg(room);
    }
    return cut;
}

// Widgets that reach past the right or left edge of their parent: a card wider than the list it
// stands in, a button row wider than its card. Inside an area that scrolls
// sideways this is how scrolling works, so those are left alone.
QStringList overflowingWidgets(QWidget* window) {
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow() || widget->width() <= 0)
            continue;
        QWidget* parent = widget->parentWidget();
        if (!parent)
            continue;
        bool scrollsSideways = false;
        for (QWidget* up = parent; up && up != window; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                    area->horizontalScrollBar()->maximum() > 0)
                    scrollsSideways = true;
        if (scrollsSideways)
            continue;
        const int left = widget->geometry().left();
        const int right = widget->geometry().right();
        // Only the outermost widget that reaches too far: what it holds moves with it.
        if (left < -1 || right > parent->width())
            found << QStringLiteral("%1 (%2) at x %3..%4 in %5 (%6) of width %7")
                         .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                         .arg(left)
                         .arg(right)
                         .arg(parent->objectName(), QString::fromLatin1(parent->metaObject()->className()))
                         .arg(parent->width());
        else
            continue;
        // What holds it that wide: the widest of what it holds, down the line.
        QStringList why;
        for (QWidget* w = widget; w;) {
            QWidget* widest = nullptr;
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(window) &&
                    (!widest || child->minimumSizeHint().width() > widest->minimumSizeHint().width()))
                    widest = child;
            if (!widest)
                break;
            const auto* label = qobject_cast<QLabel*>(widest);
            const auto* button = qobject_cast<QAbstractButton*>(widest);
            why << QStringLiteral("%1 %2 min %3 \"%4\"")
                       .arg(QString::fromLatin1(widest->metaObject()->className()), widest->objectName())
                       .arg(widest->minimumSizeHint().width())
                       .arg(label    ? label->text().left(40)
                            : button ? button->text()
                                     : QString());
            w = widest;
        }
        found.last() += QStringLiteral("\n      held by: ") + why.join(QStringLiteral(" > "));
    }
    return found;
}

// Every line of every tab label: it fits its label's room and ends where a word does.
QStringList badTabLines(QWidget* root) {
    QStringList bad;
    for (TabRow* row : root->findChildren<TabRow*>()) {
        if (!row->isVisibleTo(root))
            continue;
        const QFontMetricsF metrics(row->labelFont());
        for (int tab = 0; tab < row->count(); ++tab) {
            const QString text = row->tabText(tab);
            const QStringList lines = row->labelLines(tab);
            if (row->labelFont().pixelSize() < 10)
                bad << QStringLiteral("%1 drawn at %2 px").arg(text).arg(row->labelFont().pixelSize());
            int at = 0;
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i];
                if (metrics.horizontalAdvance(line.trimmed()) > row->labelRect(tab).width() + 1)
                    bad << QStringLiteral("%1: line \"%2\" wider than its tab").arg(text, line);
                at += int(line.size());
                if (i + 1 < lines.size()) {
                    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
                    words.setPosition(at);
                    // Only where even the smallest text cannot keep the words whole.
                    if (!words.isAtBoundary() && row->keepsWordsWhole())
                        bad << QStringLiteral("%1: broken inside a word after \"%2\"").arg(text, line);
                }
            }
        }
    }
    return bad;
}

// The age and date line of every history card fits its room (a long name ends in "…" by design).
QStringList cutHistoryCards(QWidget* root) {
    QStringList cut;
    for (QListView* list : root->findChildren<QListView*>()) {
        const auto* model = qobject_cast<const HistoryListModel*>(list->model());
        if (!model || !list->isVisibleTo(root))
            continue;
        const QFontMetrics metrics(theme::font(13));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect rect = list->visualRect(model->index(row, 0));
            const HistoryCardLayout card = HistoryCardDelegate::layoutCard(rect, *model->scanAt(row));
            if (metrics.horizontalAdvance(card.subtitleText) > card.subtitle.width())
                cut << QStringLiteral("card %1: \"%2\" in %3 px")
                           .arg(row)
                           .arg(card.subtitleText)
                           .arg(card.subtitle.width());
            if (card.dateLine && metrics.horizontalAdvance(card.dateText) > card.dateLine->width())
                cut << QStringLiteral("card %1: \"%2\" in %3 px")
                           .arg(row)
                           .arg(card.dateText)
                           .arg(card.dateLine->width());
        }
    }
    return cut;
}

QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// The roles that tell a screen reader nothing about what a control does.
bool isEmptyRole(QAccessible::Role role) {
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane;
}

// English catalogue texts that `code` writes otherwise, case-folded: a name among them was left in
// English.
std::set<QString> englishOnlyTexts(const std::string& code) {
    std::set<QString> texts;
    if (code == "en")
        return texts;
    const l10n::AppLocalizationsEn english;
    const auto local = l10n::lookupAppLocalizations(l10n::Locale::parse(code));
    for (const l10n::MessageKey key : l10n::allMessageKeys()) {
        if (l10n::argumentCount(key) > 0)
            continue;
        const QString en = english.format(key);
        if (en != local->format(key))
            texts.insert(en.trimmed().toCaseFolded());
    }
    return texts;
}

QString describe(QAccessibleInterface* iface) {
    QString what = roleName(iface->role()) + QStringLiteral(" \"") + iface->text(QAccessible::Name) +
                   QStringLiteral("\"");
    if (auto* widget = qobject_cast<QWidget*>(iface->object()))
        what += QStringLiteral(" (%1 %2)")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    return what;
}

// What a screen reader meets on `window` in the language `code`: focusable objects without a name
// or with a role that says nothing, names and descriptions left in English, dialogs and sheets
// that are no modal dialog, stops of Tab without a name.
QStringList accessibilityProblems(QWidget* window, Navigator& navigator, const std::string& code) {
    QStringList problems;
    const std::set<QString> english = englishOnlyTexts(code);
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        if (!iface || !iface->isValid() || iface->state().invisible)
            return;
        const QAccessible::State state = iface->state();
        const QString name = iface->text(QAccessible::Name);
        if (state.focusable && !state.disabled) {
            if (name.trimmed().isEmpty())
                problems << QStringLiteral("focusable without a name: ") + describe(iface);
            if (isEmptyRole(iface->role()))
                problems << QStringLiteral("focusable without a role: ") + describe(iface);
        }
        // The names of what a screen reader announces as something to use or to hear at once. A
        // label shows what the screen shows (stored texts as stored); a description that is the
        // tooltip is one of the fixed English tooltips.
        const QAccessible::Role role = iface->role();
        const bool announced = state.focusable || role == QAccessible::Dialog ||
                               role == QAccessible::AlertMessage || role == QAccessible::PageTab ||
                               role == QAccessible::PageTabList;
        auto* widget = qobject_cast<QWidget*>(iface->object());
        QStringList spoken{name};
        if (const QString description = iface->text(QAccessible::Description);
            !widget || description != widget->toolTip())
            spoken << description;
        // A control that shows a fixed English text is named by it: what is heard is what is seen.
        const auto shown = [widget](const QString& text) {
            if (!widget)
                return false;
            for (const QLabel* label : widget->findChildren<QLabel*>())
                if (label->isVisibleTo(widget) && label->text() == text)
                    return true;
            return false;
        };
        for (const QString& text : spoken)
            if (announced && !text.isEmpty() && english.contains(text.trimmed().toCaseFolded()) &&
                !shown(text))
                problems << QStringLiteral("English \"%1\" on ").arg(text) + describe(iface);
        if (name.contains(QChar(0x200B)))
            problems << QStringLiteral("zero-width space read aloud: ") + describe(iface);
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));

    // Pages are the navigator's own children; dialogs and sheets sit in a barrier over them.
    for (int i = 0; i < navigator.depth(); ++i) {
        QWidget* route = navigator.routeAt(i);
        if (!route || route->parentWidget() == &navigator)
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(route);
        if (iface->role() != QAccessible::Dialog || !iface->state().modal)
            problems << QStringLiteral("a dialog or sheet that is no modal dialog: ") + describe(iface);
        else if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << QStringLiteral("a dialog without a name: ") + describe(iface);
    }

    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty() || isEmptyRole(iface->role()))
            problems << QStringLiteral("a stop of Tab without a name or role: ") +
                            (iface ? describe(iface) : QString::fromLatin1(w->metaObject()->className()));
    }
    problems.removeDuplicates();
    return problems;
}

class ScreensInEveryLanguage : public GuiTest, public ::testing::WithParamInterface<const char*> {
protected:
    Navigator& navigator() { return *app().root().navigator(); }
    TitleBar& titleBar() { return *app().root().titleBar(); }

    template <typename T> T* top() {
        settle();
        return navigator().topRouteAs<T>();
    }

    // Looks at the window at its start size and then at its minimum size (where it stays): what is
    // cut or reaches past an edge at either. The picture at the minimum size is saved as
    // <screen>_<language>_min.
    void look(const QString& screen) {
        QWidget& window = app().window();
        for (const QSize size : {QSize(500, 650), window.minimumSize()}) {
            window.resize(size);
            settle();
            QApplication::processEvents();
            check(screen, size);
        }
        saveScreenshot(&window, QStringLiteral("%1_%2_min").arg(screen, GetParam()));
    }

    void check(const QString& screen, QSize size) {
        QWidget& window = app().window();
        QStringList problems = cutTexts(&window);
        problems << overflowingWidgets(&window) << badTabLines(&window) << cutHistoryCards(&window)
                 << accessibilityProblems(&window, navigator(), GetParam());
        // At the start size a smaller text keeps every tab's words whole.
        if (size == QSize(500, 650))
            for (TabRow* row : window.findChildren<TabRow*>())
                if (row->isVisibleTo(&window) && !row->keepsWordsWhole())
                    problems << QStringLiteral("tabs break inside words at %1 px")
                                    .arg(row->labelFont().pixelSize());
        EXPECT_TRUE(problems.isEmpty())
            << screen.toStdString() << " in " << GetParam() << " at " << size.width() << "x" << size.height()
            << ":\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
    }

    // A whole scrolling list: looked at, then in French, German and Japanese saved one window
    // height after another.
    void lookThrough(const QString& screen, QScrollArea* area) {
        look(screen);
        if (!QStringList{"fr", "de", "ja"}.contains(QString::fromLatin1(GetParam())))
            return;
        QScrollBar* bar = area->verticalScrollBar();
        const int step = std::max(40, area->viewport()->height() - 40);
        int part = 2;
        for (int position = step; bar->maximum() > 0; position += step) {
            bar->setValue(std::min(position, bar->maximum()));
            QApplication::processEvents();
            saveScreenshot(&app().window(),
                           QStringLiteral("%1_%2_min_%3").arg(screen, GetParam()).arg(part++));
            if (position >= bar->maximum())
                break;
        }
        bar->setValue(0);
    }
};

TEST_P(ScreensInEveryLanguage, ShellScreensFitTheWindowAtItsMinimumAndStartSizes) {
    preferences_->setBool(kDisclaimerShownKey, true);
    preferences_->setString(QStringLiteral("selected_language"), QString::fromLatin1(GetParam()));
    start();
    ASSERT_EQ(app().languageController().currentLocale(), l10n::Locale::parse(GetParam()));
    goHome();
    look(QStringLiteral("home"));
    ASSERT_EQ(app().window().size(), app().window().minimumSize());

    top<HomeScreen>()->viewDisclaimer();
    look(QStringLiteral("disclaimer"));
    closeDialog();

    top<HomeScreen>()->beginNewScan();
    look(QStringLiteral("person_form"));
    click(top<PersonFormScreen>()->submitButton());
    look(QStringLiteral("person_form_errors"));
    popRoute(navigator().topRoute());

    click(titleBar().languageButton());
    look(QStringLiteral("language_dialog"));
    closeDialog();
    click(titleBar().cameraSettingsButton());
    look(QStringLiteral("camera_settings"));
    closeDialog();
    click(titleBar().aboutButton());
    look(QStringLiteral("about"));
    closeDialog();
    click(titleBar().helpButton());
    auto* help = top<HelpDialog>();
    ASSERT_NE(help, nullptr);
    for (int tab = 0; tab < help->tabs()->count(); ++tab) {
        help->tabs()->setCurrentIndex(tab);
        look(QStringLiteral("help_tab%1").arg(tab + 1));
    }
    closeDialog();
}

// --- capture, results and history --------------------------------------------------------------------

const std::string kLongName = "Maria-Fernanda Villalobos-Castañeda de la Cruz";
const std::string kLongComplaint =
    "Recurring headaches behind the right eye in the late afternoon, blurred vision when reading for "
    "more than half an hour, sensitivity to bright light and occasional dizziness after standing up";

// An eye drawn with what the cards show findings for: a decentred oval pupil, flattenings and a
// protrusion of its border and a nerve wreath pushed out at one hour.
QString findingsEye(const QString& folder, const QString& name, SynthEyeSide side, double pupilScale) {
    SynthEyeParams params = defaultParams(640, 480, side);
    params.seed = side == SynthEyeSide::OD ? 11 : 12;
    params.pupilMajorAxis *= 1.12 * pupilScale;
    params.pupilMinorAxis *= 0.96 * pupilScale;
    params.pupilAngle = 70;
    params.pupilOffset = 14;
    params.pupilOffsetAngle = 135;
    params.borderBumps = {{SynthBumpKind::flattening, 1.5, 12, 50},
                          {SynthBumpKind::flattening, 9, 9, 50},
                          {SynthBumpKind::protrusion, 5.5, 8, 40}};
    params.collaretteRadius = 150;
    params.collaretteBulgePercent = 14;
    params.collaretteBulgeClockHour = 2;
    const std::vector<std::uint8_t> bytes = encodeJpeg(renderSynthEye(params), 92);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

FakeCamera namedCamera(const QString& name) {
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(90, 70, 60));
    FakeCamera camera;
    camera.name = name;
    camera.frames = {frame};
    return camera;
}

HistorySource fixedHistory(std::vector<ScanRecord> rows) {
    HistorySource source;
    source.loadPage = [rows](const QString&, std::optional<HistoryPosition>, int, std::function<bool()>) {
        return QtFuture::makeReadyFuture(ScanSummaryPage{rows, std::nullopt});
    };
    source.loadOverview = [rows](const QString&, std::function<bool()>) {
        const HistoryCounts counts = countHistory(rows, localNow());
        return QtFuture::makeReadyFuture(
            HistoryOverview{counts.totalScans, counts.thisWeek, counts.patients, {}});
    };
    source.deleteScan = [](const ScanRecord&) { return QtFuture::makeReadyFuture(1); };
    source.loadScan = [rows](std::int64_t id) {
        for (const ScanRecord& row : rows)
            if (row.id == id)
                return QtFuture::makeReadyFuture(std::optional<ScanRecord>(row));
        return QtFuture::makeReadyFuture(std::optional<ScanRecord>());
    };
    return source;
}

// Lets queued continuations of the fakes run and the navigator settle.
void runPendingEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    settle();
}

TEST_P(ScreensInEveryLanguage, CaptureResultsAndHistoryScreensFitTheWindowAtBothSizes) {
    preferences_->setBool(kDisclaimerShownKey, true);
    preferences_->setString(QStringLiteral("selected_language"), QString::fromLatin1(GetParam()));
    start();
    goHome();
    QTemporaryDir files;
    const QString right = findingsEye(files.path(), QStringLiteral("right.jpg"), SynthEyeSide::OD, 1.0);
    const QString left = findingsEye(files.path(), QStringLiteral("left.jpg"), SynthEyeSide::OS, 1.25);
    Person person{kLongName, Sex::female, 39, kLongComplaint};
    currentPerson = person;
    const auto push = [this](QWidget* page) {
        navigator().push(page);
        runPendingEvents();
    };
    const auto closeTop = [this] {
        popRoute(navigator().topRoute());
        runPendingEvents();
    };

    // Image source, with three cameras (the badge and the dialog's rows), its sheet and dialog.
    cameras_.setCameras(
        {namedCamera(QStringLiteral("Integrated Webcam")),
         namedCamera(QStringLiteral("USB 2.0 Digital Microscope with a very long device name")),
         namedCamera(QStringLiteral("Virtual Camera"))});
    auto* source = new ImageSourceScreen;
    push(source);
    look(QStringLiteral("image_source"));
    source->showGallerySheet();
    runPendingEvents();
    look(QStringLiteral("gallery_sheet"));
    closeTop();
    source->showDetectedCamerasDialog();
    runPendingEvents();
    look(QStringLiteral("detected_cameras"));
    closeTop();
    // The both-eyes import's first prompt, with its camera emoji; the file dialog is cancelled.
    bool picked = false;
    setImageFilePicker([&picked](QWidget*) -> std::optional<QString> {
        picked = true;
        return std::nullopt;
    });
    source->importBothEyesFromGallery();
    runPendingEvents();
    ASSERT_NE(navigator().notices().pageNoticeWidget(), nullptr);
    ASSERT_EVENTUALLY(!animationsRunning(navigator().notices().pageNoticeWidget()), 5000);
    look(QStringLiteral("gallery_prompt"));
    // After its pause the import asks for the file, which is cancelled.
    ASSERT_EVENTUALLY(picked, 5000);
    navigator().notices().clearPageNotices();
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);

    // USB capture: the camera strip with a long name, then the error view without a camera.
    auto* usb = new UsbCaptureScreen(true);
    push(usb);
    ASSERT_TRUE(QTest::qWaitFor([usb] { return usb->isInitialized(); }, 5000));
    runPendingEvents();
    look(QStringLiteral("usb_capture"));
    closeTop();
    cameras_.setCameras({});
    push(new UsbCaptureScreen(false));
    look(QStringLiteral("usb_capture_no_camera"));
    closeTop();

    // The review, the left-missing hub with its capture-method dialog, the hub with both images.
    auto* review = new RightEyeReviewScreen(right, true);
    push(review);
    look(QStringLiteral("review"));
    navigator().clearAndShow(homeScreenRoute());
    runPendingEvents();
    auto* waiting = new CaptureHubScreen(std::nullopt, right, true, false);
    push(waiting);
    look(QStringLiteral("hub_left_missing"));
    waiting->showCaptureMethodDialog(false);
    runPendingEvents();
    look(QStringLiteral("capture_method"));
    closeTop();
    auto* hub = new CaptureHubScreen(left, right, false, true);
    push(hub);
    lookThrough(QStringLiteral("hub_both_eyes"), hub->findChild<QScrollArea*>());
    EyeValidationResult failedCheck;
    failedCheck.message =
        "Not a valid eye image. Failed: hasCircularShape, hasIrisPupilContrast (4/6 checks passed)";
    failedCheck.confidence = 4.0 / 6.0;
    failedCheck.checks = {
        {"hasCircularShape", false}, {"hasIrisPupilContrast", false}, {"hasEyeColors", true}};
    showValidationFailedDialog(navigator().topRoute(), failedCheck, 3);
    runPendingEvents();
    look(QStringLiteral("validation_failed"));
    closeTop();

    // The analysis: its progress, then the full results with their findings, a saved report's notice.
    auto* analysis = new AnalysisScreen(left, right, {}, {}, person, true, {}, 812.0);
    push(analysis);
    look(QStringLiteral("analysis_progress"));
    ASSERT_TRUE(QTest::qWaitFor([analysis] { return !analysis->state().isAnalyzing; }, 60000));
    runPendingEvents();
    ASSERT_EQ(analysis->view(), AnalysisScreen::View::results)
        << analysis->state().errorMessage->toStdString();
    for (auto* tile : analysis->findChildren<EyeTile*>())
        EXPECT_TRUE(QTest::qWaitFor([tile] { return tile->isImageLoaded(); }, 5000));
    lookThrough(QStringLiteral("analysis_results"), analysis->resultsView());
    analysis->exportJson();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return navigator().notices().pageNoticeWidget() != nullptr; }, 10000));
    ASSERT_EVENTUALLY(!animationsRunning(navigator().notices().pageNoticeWidget()), 5000);
    look(QStringLiteral("saved_notice"));
    navigator().notices().clearPageNotices();
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);
    auto* rejected = new AnalysisScreen(
        left, right, {}, {}, person, false,
        [](const QString&) {
            return EyeCheck{
                false, QStringLiteral("Not a valid eye image. Failed: hasCircularShape (5/6 checks passed)")};
        },
        std::nullopt);
    push(rejected);
    ASSERT_TRUE(QTest::qWaitFor([rejected] { return !rejected->state().isAnalyzing; }, 30000));
    runPendingEvents();
    look(QStringLiteral("analysis_rejected"));

    // The history with long names and complaints, its details sheet and delete question, and the
    // stored results of a row with every kind of finding.
    navigator().clearAndShow(homeScreenRoute());
    runPendingEvents();
    std::vector<ScanRecord> rows;
    for (int i = 0; i < 3; ++i) {
        ScanRecord row;
        row.id = i + 1;
        row.patient_name = i == 0 ? kLongName : "Anna Berg";
        row.patient_sex = i == 1 ? "Male" : "Female";
        row.patient_age = 39 + i * 30;
        row.complaints = kLongComplaint;
        row.scan_date = makeLocalDateTime(2026, 12, 28, 14, 7);
        row.right_eye_path = right.toStdString();
        row.left_eye_path = left.toStdString();
        row.right_eye_json = readFixture("report_right_eye.json");
        row.left_eye_json = readFixture("report_left_eye.json");
        rows.push_back(row);
    }
    auto* history = new HistoryScreen(fixedHistory(rows));
    push(history);
    ASSERT_TRUE(QTest::qWaitFor([history] { return !history->isLoading(); }, 5000));
    runPendingEvents();
    look(QStringLiteral("history"));
    history->showScanDetails(rows.front());
    runPendingEvents();
    look(QStringLiteral("history_details"));
    closeTop();
    history->confirmDeleteScan(rows.front());
    runPendingEvents();
    look(QStringLiteral("history_delete"));
    closeTop();
    ScanRecord stored = rows.front();
    const ReportData sample = sampleReportData();
    stored.anisocoria_json = encodeJson(sample.anisocoria->toJson());
    auto* results = new ScanResultsScreen(stored, personOfScan(stored), true, true);
    push(results);
    lookThrough(QStringLiteral("stored_results"), results->findChild<QScrollArea*>());
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensInEveryLanguage,
                         ::testing::Values("de", "en", "es", "fr", "it", "ja", "ko", "pt_BR"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
