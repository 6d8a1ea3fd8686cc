// The analysis screen in the running program (offscreen): the run's statuses and progress, the eye
// check, the failures that end in the error view, closing the screen during a run, the cards shown
// for each result, and the three exports with their notices.

#include "tests/results/analysis_fixture.h"
#include "tests/shell/gui_harness.h"
#include "tests/support/ink_jpeg.h"
#include "tests/support/manual_clock.h"
#include "tests/support/raw_sql.h"
#include "tests/support/read_only_file.h"
#include "tests/support/wait_until.h"

#include "capture/capture_hub_screen.h"
#include "capture/capture_slots.h"
#include "capture/eye_image_validator.h"
#include "engine/eye_analysis.h"
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "model/model_runner.h"
#include "platform/atomic_file.h"
#include "platform/examination_folder.h"
#include "platform/image_codec.h"
#include "platform/known_folders.h"
#include "results/analysis_run.h"
#include "results/analysis_screen.h"
#include "results/history_screen.h"
#include "results/result_cards.h"
#include "results/scan_results_screen.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/language_controller.h"
#include "shell/root_app.h"
#include "storage/scan_database.h"
#include "ui/app_bar.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/reading_area.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Upper bound for each wait on a whole run: decoding, checking and model analysis of two 640x480
// pictures, plus the run's pauses.
constexpr int kRunTimeoutMs = 30000;

// An unopenable file yields a fixed marker instead of empty bytes. A missing stored copy then
// compares unequal to a readable original.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// An eye check that answers from a table and remembers which files it was asked about.
struct RecordingCheck {
    // The callback runs on the analysis worker thread, so checked is only touched under this
    // mutex. The tests read it after the run has ended.
    std::mutex mutex;
    std::vector<QString> checked;
    QString rejectPath;
    QString message = QStringLiteral("No iris found");

    // Appends every asked path in call order. It rejects, with message, only a path equal to
    // rejectPath; any other path passes with no message.
    EyeImageCheck callback() {
        return [this](const QString& path) {
            std::lock_guard lock(mutex);
            checked.push_back(path);
            return path == rejectPath ? EyeCheck{false, message} : EyeCheck{true, {}};
        };
    }
};

// Fixture that starts the program on its home screen in English and writes two synthetic eyes into
// a temporary folder. It opens AnalysisScreen as the capture hub would, with a scan database in
// the same folder.
class AnalysisScreenTest : public GuiTest {
protected:
    void SetUp() override {
        // Mark the disclaimer as shown and select English before start(), so the program comes up
        // without the dialog and the expected English texts hold.
        GuiTest::SetUp();
        preferences_->setBool(kDisclaimerShownKey, true);
        preferences_->setString(QStringLiteral("selected_language"), QStringLiteral("en"));
        start();
        goHome();
        images_ = std::make_unique<QTemporaryDir>();
        // The right eye keeps the default seed 1 and the left uses seed 2, so the two pictures
        // differ and so do their model results.
        right_ = writeSynthEye(images_->path(), QStringLiteral("right.jpg"), 640, 480, SynthEyeSide::OD);
        left_ =
            writeSynthEye(images_->path(), QStringLiteral("left.jpg"), 640, 480, SynthEyeSide::OS, 1.0, 2);
        // Kept inside images_, so the EyeImages folder where the run keeps its copies lies beside
        // it in the same temporary folder.
        database_ = std::make_unique<ScanDatabase>(
            [path = images_->filePath(QStringLiteral("scans.db")).toStdString()] { return path; });
    }

    Navigator& navigator() { return *app().root().navigator(); }

    // s.model keeps its default. Log lines come from the run on the worker thread and are appended
    // under logMutex_.
    AnalysisServices services() {
        AnalysisServices s;
        s.database = database_.get();
        s.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        };
        return s;
    }

    // Opens the screen as the capture hub does, with callbacks that end the examination the hub's
    // way (the slots cleared, home shown).
    AnalysisScreen* open(bool isGalleryImport = false, EyeImageCheck check = {},
                         std::optional<double> irisDiameter = std::nullopt, Person person = testPerson(),
                         std::optional<AnalysisServices> custom = std::nullopt) {
        // Mirrors the hub's session state, which the two callbacks clear as the hub does.
        currentPerson = person;
        savedRightEyePath = right_;
        auto* screen = new AnalysisScreen(
            left_, right_,
            [this] {
                // The finish callback counts itself and clears both the person and the saved
                // right-eye path before returning home.
                ++finished_;
                savedRightEyePath.reset();
                currentPerson.reset();
                clearToHome();
            },
            [this] {
                // The new-scan callback clears only the saved right-eye path and keeps
                // currentPerson, so retaking photos keeps the person.
                ++newScans_;
                savedRightEyePath.reset();
                clearToHome();
            },
            person, isGalleryImport, check ? check : acceptAll_.callback(), irisDiameter,
            custom ? *custom : services());
        navigator().push(screen);
        return screen;
    }

    // Waits for the run to stop analysing, then settles so the screen has switched to its final
    // view before the test looks.
    static void waitForEnd(AnalysisScreen* screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().isAnalyzing; }, kRunTimeoutMs));
        settle();
    }

    // Every test has its own database file, so this counts only the rows stored during the current
    // test.
    std::size_t rows() { return database_->getAllScans().size(); }

    // A missing label yields a marker naming it. The failed expectation then shows which label was
    // absent instead of dereferencing null.
    static QString labelText(const QWidget* parent, const char* name) {
        const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }

    // Waits up to 5000 ms. On timeout it records a failure and returns nullptr, which callers
    // assert against.
    NoticeWidget* notice() {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return navigator().notices().pageNoticeWidget() != nullptr; }, 5000));
        return navigator().notices().pageNoticeWidget();
    }

    // The folder the exports write into, as the TXT test checks through the saved path.
    QString reportsFolder() const {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QStringLiteral("/OravelReports");
    }

    void screenshot(const QString& name) { saveScreenshot(&app().window(), name); }

    // Screenshots of the whole results list, one window height after another.
    void screenshotsOfResults(AnalysisScreen* screen, const QString& prefix) {
        // Each eye tile must have loaded its picture first, or the screenshots would show empty
        // tiles.
        for (auto* tile : screen->findChildren<EyeTile*>())
            EXPECT_TRUE(QTest::qWaitFor([tile] { return tile->isImageLoaded(); }, 5000));
        QScrollBar* bar = screen->resultsView()->verticalScrollBar();
        int part = 1;
        // Steps by the viewport height less 40 px, so consecutive shots overlap by 40 px. For
        // example, with a viewport of 500 and a maximum of 1200 the positions are 0, 460, 920 and
        // 1380, which is clamped to 1200. That gives four shots, ending because 1380 >= 1200.
        for (int position = 0;; position += screen->resultsView()->viewport()->height() - 40) {
            bar->setValue(std::min(position, bar->maximum()));
            screenshot(QStringLiteral("%1_%2").arg(prefix).arg(part++));
            if (position >= bar->maximum())
                break;
        }
        // Back to the top, so later checks see the list as the run left it.
        bar->setValue(0);
    }

    // Gives the left eye's file bytes no decoder takes.
    bool spoilLeftImage() const {
        // Truncates the file and writes plain text. It returns false if the file could not be
        // opened or nothing was written.
        QFile file(left_);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("not a picture") > 0;
    }

    std::unique_ptr<QTemporaryDir> images_;
    QString right_;
    QString left_;
    std::unique_ptr<ScanDatabase> database_;
    RecordingCheck acceptAll_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    // Counts of the finish and new-scan callbacks.
    int finished_ = 0;
    int newScans_ = 0;
};

// --- the run ----------------------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    bool isGalleryImport;
    // The distinct (status, progress) pairs expected while the run is analysing, in order.
    std::vector<std::pair<QString, double>> statuses;
    // How many times the eye check is called.
    std::size_t checks;
};

class AnalysisStatusTest : public AnalysisScreenTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AnalysisStatusTest, ShowsEachStatusWithItsProgressThenTheResultsAndStoresOneRow) {
    const StatusCase& c = GetParam();
    // Every image fails this check; imported images are analysed all the same.
    RecordingCheck check;
    // For a gallery import the right picture would be rejected, yet the run must end in results
    // with the check never called.
    check.rejectPath = c.isGalleryImport ? right_ : QString();
    AnalysisScreen* screen = open(c.isGalleryImport, check.callback());
    std::vector<std::pair<QString, double>> seen;
    // Records a pair only while analysing and only when it differs from the last recorded one.
    // Repeated emissions of the same state are ignored, and the final state after analysing is
    // excluded.
    QObject::connect(screen->run(), &AnalysisRun::stateChanged, screen, [&] {
        const auto& s = screen->state();
        if (s.isAnalyzing && (seen.empty() || seen.back() != std::pair(s.statusText, s.progress)))
            seen.emplace_back(s.statusText, s.progress);
    });
    // Right after open, before any event has run, the screen is in its progress view and no status
    // has been shown yet.
    EXPECT_EQ(screen->view(), AnalysisScreen::View::progress);
    EXPECT_EQ(screen->state().statusText, QString());
    waitForEnd(screen);

    EXPECT_EQ(seen, c.statuses);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::results);
    // The recorded statuses stop at 0.8, and the final state, recorded only after analysing ends,
    // has progress 1.0.
    EXPECT_EQ(screen->state().progress, 1.0);
    EXPECT_EQ(check.checked.size(), c.checks);
    if (c.checks == 2) {
        // With both pictures checked, the order must be right eye, then left eye.
        EXPECT_EQ(check.checked, (std::vector<QString>{right_, left_}));
    }
    EXPECT_EQ(rows(), 1u);
    // The run logs this line only when it skips validation for a gallery import.
    const bool skipped =
        std::find(log_.begin(), log_.end(), "📷 Skipping eye validation for gallery import") != log_.end();
    EXPECT_EQ(skipped, c.isGalleryImport);
}

// A camera run shows both validation steps at 0.1 and 0.2 and checks twice. A gallery run shows
// one validating status, at 0.2, and checks nothing. Both then share the analysing and comparing
// steps at 0.4, 0.6 and 0.8.
INSTANTIATE_TEST_SUITE_P(Sources, AnalysisStatusTest,
                         ::testing::Values(StatusCase{"camera",
                                                      false,
                                                      {{"Validating right eye...", 0.1},
                                                       {"Validating left eye...", 0.2},
                                                       {"Analyzing right eye (OD)...", 0.4},
                                                       {"Analyzing left eye (OS)...", 0.6},
                                                       {"Comparing pupils...", 0.8}},
                                                      2},
                                           StatusCase{"gallery",
                                                      true,
                                                      {{"Validating right eye...", 0.2},
                                                       {"Analyzing right eye (OD)...", 0.4},
                                                       {"Analyzing left eye (OS)...", 0.6},
                                                       {"Comparing pupils...", 0.8}},
                                                      0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalysisScreenTest, TheLeftEyesCheckRunsWhileTheRightEyesStatusIsStillShown) {
    // What the worker did and what the screen showed, in the order they happened.
    std::mutex mutex;
    // Mixes the worker's check calls with the statuses shown on the GUI thread, hence the mutex.
    // Consecutive duplicates are dropped.
    std::vector<QString> events;
    const auto note = [&](QString event) {
        const std::lock_guard lock(mutex);
        if (events.empty() || events.back() != event)
            events.push_back(std::move(event));
    };
    AnalysisScreen* screen = open(false, [&](const QString& path) {
        // Any path that is not left_ counts as the right eye.
        note(path == left_ ? QStringLiteral("left checked") : QStringLiteral("right checked"));
        return EyeCheck{true, {}};
    });
    QObject::connect(screen->run(), &AnalysisRun::stateChanged, screen,
                     [&] { note(screen->state().statusText); });
    waitForEnd(screen);
    ASSERT_EQ(screen->view(), AnalysisScreen::View::results);
    const std::lock_guard lock(mutex);
    const auto at = [&](const char* event) {
        // Index of the first occurrence of an event, or events.size() when it is absent, so a
        // missing event sorts after every present one.
        return std::find(events.begin(), events.end(), QString::fromUtf8(event)) - events.begin();
    };
    // The check has begun in the pause of the first status; its answer is shown in its own step.
    EXPECT_LT(at("left checked"), at("Validating left eye..."))
        << QStringList(events.begin(), events.end()).join(QStringLiteral(" | ")).toStdString();
    // The left check's answer gets its own status step before the right eye's analysis begins.
    EXPECT_LT(at("Validating left eye..."), at("Analyzing right eye (OD)..."));
    EXPECT_EQ(rows(), 1u);
}

TEST_F(AnalysisScreenTest, StoredRowAndConsoleLinesMatchTheRunsResults) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    const std::vector<ScanRecord> stored = database_->getAllScans();
    ASSERT_EQ(stored.size(), 1u);
    const auto& s = screen->state();
    ASSERT_TRUE(s.rightResult && s.leftResult && s.rightMlResult && s.leftMlResult);
    // The name is stored as given, punctuation included.
    EXPECT_EQ(stored[0].patient_name, "Anna-Maria O'Neil");
    // The pictures lie in the temporary folder, so the row stores copies of them.
    ASSERT_TRUE(stored[0].right_eye_path && stored[0].left_eye_path);
    // Compares the stored copies' bytes with the originals. The copies lie elsewhere, but their
    // content must be identical.
    EXPECT_EQ(fileBytes(QString::fromStdString(*stored[0].right_eye_path)), fileBytes(right_));
    EXPECT_EQ(fileBytes(QString::fromStdString(*stored[0].left_eye_path)), fileBytes(left_));
    // The stored JSON round-trips to exactly the results the screen shows.
    EXPECT_EQ(EyeAnalysisResult::fromJson(Json::parse(*stored[0].right_eye_json)), *s.rightResult);
    EXPECT_EQ(EyeAnalysisResult::fromJson(Json::parse(*stored[0].left_eye_json)), *s.leftResult);
    // The screen's results are the engine's own for these files.
    EXPECT_EQ(*s.rightResult, EyeImageAnalyzer().analyzeEyeFile(right_.toStdString(), true, imageDecoder()));
    EXPECT_EQ(*s.leftResult, EyeImageAnalyzer().analyzeEyeFile(left_.toStdString(), false, imageDecoder()));
    // The model saw each eye as it would have decoded the file itself.
    QFile rightFile(right_);
    ASSERT_TRUE(rightFile.open(QIODevice::ReadOnly));
    const QByteArray rightBytes = rightFile.readAll();
    const auto* data = reinterpret_cast<const std::uint8_t*>(rightBytes.constData());
    // The right eye's model result equals a direct analyzeImage call with "OD" on the raw file
    // bytes.
    EXPECT_EQ(s.rightMlResult->toJson(),
              MLModelService::instance()
                  .analyzeImage(std::span(data, std::size_t(rightBytes.size())), "OD")
                  .toJson());
    // The two eyes come from different seeds, so equal model results would mean one eye was
    // analysed twice.
    EXPECT_FALSE(s.leftMlResult->toJson() == s.rightMlResult->toJson());
    ASSERT_GE(log_.size(), 3u);
    EXPECT_TRUE(log_[0].starts_with("👁 RIGHT EYE: Classical=")) << log_[0];
    // No iris diameter was passed to open, so the iris metrics logged last are all null.
    EXPECT_EQ(log_.back(), "📏 IRIS METRICS: OD=nullpx, OS=nullpx, Match=null%");
}

TEST_F(AnalysisScreenTest, CameraPicturesAreKeptBesideTheDatabaseAndTheStoredResultsShowThemLater) {
    // Precondition: images_ must lie under the temporary folder, so the run treats these as camera
    // pictures and keeps copies.
    ASSERT_TRUE(right_.startsWith(temporaryDirectory())) << "camera pictures lie in the temporary folder";
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    ASSERT_EQ(screen->view(), AnalysisScreen::View::results);
    const std::vector<ScanRecord> stored = database_->getAllScans();
    ASSERT_EQ(stored.size(), 1u);
    // Copies go into EyeImages beside scans.db, both inside images_.
    const QString kept = images_->filePath(QStringLiteral("EyeImages"));
    for (const auto& path : {stored[0].right_eye_path, stored[0].left_eye_path}) {
        ASSERT_TRUE(path);
        EXPECT_EQ(QFileInfo(QString::fromStdString(*path)).absolutePath().toStdString(), kept.toStdString());
    }
    // The temporary folder is cleaned (a reboot, a cleaner).
    ASSERT_TRUE(QFile::remove(right_) && QFile::remove(left_));
    auto* history = new HistoryScreen(databaseHistorySource(*database_));
    navigator().push(history);
    settle();
    // Opening the stored scan pushes its results screen, which loads asynchronously, hence the
    // eventual wait.
    history->openScanResults(stored[0]);
    ASSERT_EVENTUALLY(navigator().topRouteAs<ScanResultsScreen>() != nullptr, 10000);
    auto* results = navigator().topRouteAs<ScanResultsScreen>();
    EXPECT_TRUE(results->hasRightImage());
    EXPECT_TRUE(results->hasLeftImage());
    screenshot(QStringLiteral("analysis_kept_pictures_stored_results"));
    // Returns home so the pushed history and results screens are closed before teardown.
    goHome();
}

TEST_F(AnalysisScreenTest, AfterAStoredCameraExaminationNoPictureOfItIsLeftInTheTemporaryFolder) {
    // As the capture screens take them: into the examination's folder.
    for (QString* picture : {&right_, &left_}) {
        // Moves each picture into the examination's folder, as the capture screens take them, and
        // points right_ and left_ at those copies.
        const QString taken = examinationPicturesFolder() + QLatin1Char('/') + QFileInfo(*picture).fileName();
        ASSERT_TRUE(QFile::copy(*picture, taken));
        *picture = taken;
    }
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    ASSERT_EQ(screen->view(), AnalysisScreen::View::results);
    const std::vector<ScanRecord> stored = database_->getAllScans();
    ASSERT_EQ(stored.size(), 1u);
    // Ending the session removes the examination's pictures, while the row's own copies in
    // EyeImages must survive.
    goHomeClearingSession(); // the analysis screen's finish, as the hub gives it
    settle();
    EXPECT_FALSE(QFileInfo::exists(right_));
    EXPECT_FALSE(QFileInfo::exists(left_));
    for (const auto& path : {stored[0].right_eye_path, stored[0].left_eye_path})
        EXPECT_TRUE(path && QFileInfo::exists(QString::fromStdString(*path))) << "the stored scan's own copy";
}

// A disk that is full: every write fails as the system's write does then.
long fullDiskWrite(int, const void*, std::size_t) {
    // Mimics a failing POSIX write: -1 with errno set to ENOSPC. The run's error text then ends in
    // that errno's system message.
    errno = ENOSPC;
    return -1;
}

TEST_F(AnalysisScreenTest, AFullDiskWhileKeepingThePicturesEndsInTheErrorViewWithNothingStored) {
    // Installed before open so every file write of the run fails. It is reset after the run so
    // later writes in the process work again.
    setFileWriteCallForTesting(&fullDiskWrite);
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    setFileWriteCallForTesting(nullptr);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    ASSERT_TRUE(screen->state().errorMessage);
    const QString message = *screen->state().errorMessage;
    // The message names the file that could not be written between the fixed prefix and the errno
    // text.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Analysis failed: Could not write ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(": No space left on device"))) << message.toStdString();
    EXPECT_EQ(rows(), 0u);
    // Hidden files are listed too, so a leftover temporary file from a failed write would count as
    // well.
    EXPECT_TRUE(QDir(images_->filePath(QStringLiteral("EyeImages")))
                    .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "no copy and no partial file";
    goHome();
}

struct RejectCase {
    const char* name;
    // True when the right picture is the one rejected, otherwise the left one.
    bool rightFails;
    QString expected;
    // Check calls before the rejection: one when the right eye fails, two when the left fails
    // after the right passed.
    std::size_t checks;
};

class AnalysisRejectTest : public AnalysisScreenTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(AnalysisRejectTest, AnImageThatFailsTheCheckEndsInTheRejectedViewWithNothingStored) {
    const RejectCase& c = GetParam();
    RecordingCheck check;
    check.rejectPath = c.rightFails ? right_ : left_;
    AnalysisScreen* screen = open(false, check.callback());
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::rejected);
    // The message is the check's text prefixed by the eye's name, and it also appears in the
    // rejected view's label.
    EXPECT_EQ(screen->state().errorMessage, std::optional<QString>(c.expected));
    EXPECT_EQ(labelText(screen, "rejectedMessage"), c.expected);
    EXPECT_EQ(check.checked.size(), c.checks);
    EXPECT_FALSE(screen->state().rightResult.has_value());
    EXPECT_EQ(rows(), 0u);
    if (c.rightFails) {
        screenshot(QStringLiteral("analysis_rejected_en"));
        // Retake runs the new-scan callback, which counts once.
        QTest::mouseClick(screen->retakeButton(), Qt::LeftButton);
        EXPECT_EQ(newScans_, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Eyes, AnalysisRejectTest,
                         ::testing::Values(RejectCase{"right", true, "Right Eye (OD): No iris found", 1},
                                           RejectCase{"left", false, "Left Eye (OS): No iris found", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalysisScreenTest, TheRealEyeCheckRejectsAPictureWithoutAnEye) {
    // A uniform mid-grey 400x300 picture, 400 * 300 * 3 = 360000 bytes of value 128, with nothing
    // eye-like for the real validator to find.
    RgbImage grey;
    grey.width = 400;
    grey.height = 300;
    grey.pixels.assign(std::size_t(400 * 300 * 3), 128);
    const std::vector<std::uint8_t> bytes = encodeJpeg(grey, 90);
    QFile file(images_->filePath(QStringLiteral("wall.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();
    right_ = file.fileName();
    // Uses the real validator, mapping a missing message to an empty one.
    AnalysisScreen* screen = open(false, [](const QString& path) {
        const EyeValidationResult result = EyeImageValidator().validateEyeImageFile(path.toStdString());
        return EyeCheck{result.isValid, QString::fromStdString(result.message.value_or(""))};
    });
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::rejected);
    // Only the prefix is fixed; the rest is the validator's own message.
    EXPECT_TRUE(screen->state().errorMessage->startsWith(QStringLiteral("Right Eye (OD): ")));
    EXPECT_EQ(rows(), 0u);
}

TEST_F(AnalysisScreenTest, AMissingModelFailsAfterTheRightEyesClassicalAnalysis) {
    // A service of the test's own, pointing at a model file that was never written. It is used
    // only through this runner.
    MLModelService::Options options;
    options.modelPath = images_->filePath(QStringLiteral("missing.onnx")).toStdString();
    options.decode = imageDecoder();
    options.resize = modelImageResizer();
    options.log = [](const std::string&) {};
    MLModelService service(options);
    ModelRunner runner(service);
    AnalysisServices s = services();
    s.model = &runner;
    AnalysisScreen* screen = open(false, {}, std::nullopt, testPerson(), s);
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    // The right eye's classical result exists but the left one's does not, so the failure comes
    // when the model is first used on the right eye.
    EXPECT_TRUE(screen->state().rightResult.has_value());
    EXPECT_FALSE(screen->state().leftResult.has_value());
    EXPECT_TRUE(screen->state().errorMessage->startsWith(QStringLiteral("Analysis failed: Exception: ")))
        << screen->state().errorMessage->toStdString();
    EXPECT_EQ(rows(), 0u);
    screenshot(QStringLiteral("analysis_error_en"));
    // The screen's run uses &runner. Popping and flushing deferred deletes destroys the screen
    // while runner and service are still alive in this scope.
    navigator().pop(); // before the runner goes
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AnalysisScreenTest, AFailingDatabaseEndsInTheErrorViewWithoutResults) {
    // A folder where the database file should be: SQLite cannot open it.
    const QString blocked = images_->filePath(QStringLiteral("blocked.db"));
    // A directory occupies the database path.
    ASSERT_TRUE(QDir().mkpath(blocked));
    ScanDatabase broken([path = blocked.toStdString()] { return path; });
    AnalysisServices s = services();
    s.database = &broken;
    AnalysisScreen* screen = open(false, {}, std::nullopt, testPerson(), s);
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    // Both eyes were analysed; the failure comes at storing, and no results list or export button
    // is built.
    EXPECT_TRUE(screen->state().rightResult && screen->state().leftResult);
    EXPECT_TRUE(screen->state().errorMessage->startsWith(QStringLiteral("Analysis failed: ")));
    EXPECT_EQ(screen->resultsContent(), nullptr);
    EXPECT_EQ(screen->exportButton("savePdfButton"), nullptr);
    EXPECT_EQ(rows(), 0u);
    navigator().pop();
    settle();
}

TEST_F(AnalysisScreenTest, AReadOnlyHistorySaysSoBeforeAnyPictureIsCopied) {
    const std::string path = images_->filePath(QStringLiteral("backup/kestrin_scans.db")).toStdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        // Creates the database file, then closes it at the end of this block, before the file is
        // made read-only.
        ScanDatabase writer([path] { return path; });
        writer.getAllScans();
    }
    const ReadOnlyFile readOnlyFile(path);
    // Skipped when read-only permission is not enforced for this process.
    if (!readOnlyFile.isReadOnly())
        GTEST_SKIP() << "this process can write to any file";

    ScanDatabase readOnly([path] { return path; });
    AnalysisServices s = services();
    s.database = &readOnly;
    AnalysisScreen* screen = open(false, {}, std::nullopt, testPerson(), s);
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    EXPECT_EQ(screen->state().errorMessage,
              QStringLiteral("Analysis failed: The scan history is read-only; the results were not stored."));
    // The read-only history is detected before any copy is made, so no EyeImages folder appears
    // beside it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path() / "EyeImages"));
    EXPECT_TRUE(readOnly.getAllScans().empty());
    navigator().pop();
    settle();
}

// A history an earlier version left with rows in its write-ahead log, in a folder the program may
// only read: the analysis says where and why it cannot be stored, before any picture is copied.
TEST_F(AnalysisScreenTest, AHistoryThatCannotBeReadInItsFolderSaysWhyBeforeAnyPictureIsCopied) {
    const QString folder = images_->filePath(QStringLiteral("backup"));
    // encodeName gives the path in the file system's own encoding, so the folder name reaches
    // SQLite and std::filesystem unchanged.
    const std::string path = QFile::encodeName(folder + QStringLiteral("/kestrin_scans.db")).toStdString();
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString());
    writeHistoryWithItsLog(path, {"Anna"});
    std::filesystem::remove(path + "-shm");
    // The folder, not the file, is made read-only.
    const ReadOnlyFile readOnlyFolder(QFile::encodeName(folder).toStdString());
    if (!readOnlyFolder.isReadOnly())
        GTEST_SKIP() << "this process can write into any folder";

    ScanDatabase history([path] { return path; });
    AnalysisServices s = services();
    s.database = &history;
    AnalysisScreen* screen = open(false, {}, std::nullopt, testPerson(), s);
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    // The expected text is built from the English localization with the folder, so it must name
    // that folder.
    const l10n::AppLocalizationsEn english;
    EXPECT_EQ(screen->state().errorMessage,
              std::optional(english.analysisFailed(english.historyNeedsWritableFolder(folder))));
    EXPECT_TRUE(screen->state().errorMessage->contains(folder));
    // No copy folder was created: the failure is found before the pictures are copied.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/EyeImages")));
    navigator().pop();
    settle();
}

TEST_F(AnalysisScreenTest, AnUnreadableImageEndsInTheErrorView) {
    ASSERT_TRUE(spoilLeftImage());
    // A gallery import, so no check runs before the decoder sees the spoiled left picture.
    AnalysisScreen* screen = open(true);
    waitForEnd(screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::error);
    EXPECT_EQ(screen->state().errorMessage,
              std::optional<QString>("Analysis failed: Exception: Could not decode image"));
    EXPECT_EQ(rows(), 0u);
}

// A gallery picture is not checked before its analysis, so the decoder is all that stands between a
// CMYK photo cut short (its missing rows once came out grey) and a stored examination of it.
TEST_F(AnalysisScreenTest, AGalleryCmykPictureCutShortEndsInTheDecodeErrorAndStoresNothing) {
    const RgbImage eye = renderSynthEye(defaultParams(640, 480, SynthEyeSide::OS));
    const std::vector<std::uint8_t> whole = test_pictures::inkJpeg(eye, test_pictures::InkSpace::cmyk);
    // Each case keeps a fraction of the CMYK JPEG. The row count is cumulative: the whole picture
    // stores one row, and the cut cases must leave it at 1.
    const struct {
        double kept;
        std::optional<QString> error;
        std::size_t rows;
    } cases[] = {
        {1.0, std::nullopt, 1},
        {0.3, QStringLiteral("Analysis failed: Exception: Could not decode image"), 1},
        {0.01, QStringLiteral("Analysis failed: Exception: Could not decode image"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        const std::vector<std::uint8_t> bytes = test_pictures::cutShort(whole, c.kept);
        QFile file(left_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        file.close();
        // Opened as a gallery import, so the decoder is the only gate.
        AnalysisScreen* screen = open(true);
        waitForEnd(screen);
        EXPECT_EQ(screen->view(), c.error ? AnalysisScreen::View::error : AnalysisScreen::View::results);
        EXPECT_EQ(screen->state().errorMessage, c.error);
        EXPECT_EQ(rows(), c.rows);
        // Closes the screen before the next case rewrites left_.
        clearToHome();
        settle();
    }
}

// --- leaving during a run ---------------------------------------------------------------------------

// An eye check that holds the worker inside its first call until the test lets it go.
class HeldCheck {
public:
    // Releases on destruction, so a worker still held when the test fails or returns is let go.
    ~HeldCheck() { release(); }

    EyeImageCheck callback() {
        return [this](const QString& path) {
            std::unique_lock lock(mutex_);
            checked_.push_back(path);
            changed_.notify_all();
            // Signals the first arrival, then blocks every call until release. Once released,
            // later calls return at once.
            changed_.wait(lock, [this] { return released_; });
            return EyeCheck{true, {}};
        };
    }
    std::size_t checked() {
        const std::lock_guard lock(mutex_);
        return checked_.size();
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QString> checked_;
    bool released_ = false;
};

TEST_F(AnalysisScreenTest, ClosingTheScreenDuringTheRunStopsItAndStoresNothing) {
    // The run's pauses pass only when the test advances them, so that a run stands in its pause.
    ManualProgramClock clock;
    // Lets the run go on, its pauses passed whenever it has nothing else to wait for, until `done`.
    const auto runUntil = [&clock](const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                if (!done() && analysisWorker().activeThreadCount() == 0)
                    clock.advanceToNext();
                return done();
            },
            kRunTimeoutMs);
    };
    // Closed in the pause after each status; while a check holds the worker; and as the comparison
    // begins, when the pictures' copies for the row have been made ahead (they must go again).
    enum class When { inItsPause, whileTheCheckRuns, asTheComparisonBegins };
    struct Stage {
        QString status;
        When when;
    };
    const QDir kept(images_->filePath(QStringLiteral("EyeImages")));
    // Three pauses after statuses, one close during a held right-eye check, and one at the
    // comparison's start, when the copies for the row already exist.
    for (const Stage& stage : {Stage{"Validating right eye...", When::inItsPause},
                               Stage{"Analyzing right eye (OD)...", When::inItsPause},
                               Stage{"Analyzing left eye (OS)...", When::inItsPause},
                               Stage{"Validating right eye...", When::whileTheCheckRuns},
                               Stage{"Comparing pupils...", When::asTheComparisonBegins}}) {
        SCOPED_TRACE(stage.status.toStdString() + " " + std::to_string(int(stage.when)));
        // A fresh HeldCheck per stage. Only the whileTheCheckRuns stage hands it to the screen;
        // the others use the fixture's accepting check.
        HeldCheck held;
        QPointer<AnalysisScreen> screen =
            open(false, stage.when == When::whileTheCheckRuns ? held.callback() : EyeImageCheck{});
        // QPointers turn null when screen and run are deleted, which the waits below rely on.
        const QPointer<AnalysisRun> run = screen->run();
        if (stage.when == When::asTheComparisonBegins) {
            // At once, from the status itself: nothing of the run's own comes in between.
            QObject::connect(screen->run(), &AnalysisRun::stateChanged, screen, [&] {
                // Clicks from inside the stateChanged handler as soon as the comparison status
                // appears. The topRoute test stops a second click once the screen has been popped.
                if (screen->state().statusText == stage.status && navigator().topRoute() == screen)
                    QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
            });
        } else {
            ASSERT_TRUE(runUntil([&] { return screen->state().statusText == stage.status; }));
        }
        if (stage.when == When::inItsPause) {
            // Exactly one pending timer means the run is waiting in its pause and nothing else is
            // scheduled.
            ASSERT_EQ(clock.pendingTimers(), 1) << "the run stands in its pause";
        }
        if (stage.when == When::whileTheCheckRuns) {
            // Waits until the check has been entered once and is holding the worker.
            ASSERT_TRUE(QTest::qWaitFor([&] { return held.checked() == 1; }, kRunTimeoutMs));
        }
        if (stage.when != When::asTheComparisonBegins)
            QTest::mouseClick(screen->appBar()->backButton(), Qt::LeftButton);
        // Its pauses still pass: a run that went on after its screen had gone would end and store.
        ASSERT_TRUE(runUntil([&] { return screen.isNull() && (run.isNull() || !run->state().isAnalyzing); }));
        // Lets the held check return, so the worker can finish the task it was given.
        held.release();
        // The run went with its screen; the work it had handed to its worker is all that is left.
        ASSERT_TRUE(analysisWorker().waitForDone(kRunTimeoutMs));
        QApplication::processEvents();
        EXPECT_EQ(rows(), 0u);
        EXPECT_EQ(navigator().depth(), 1);
        // Only the held stage ever reached the check, and it reached it once.
        EXPECT_EQ(held.checked(), stage.when == When::whileTheCheckRuns ? 1u : 0u)
            << "no check after the screen closed";
        // Each stage must leave EyeImages empty; copies made ahead for the comparison must be
        // removed again.
        EXPECT_EQ(kept.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
            << "no copy of a picture is left for a row that was never stored";
    }
    // Analysing again stores one row for the examination.
    AnalysisScreen* again = open();
    ASSERT_TRUE(runUntil([again] { return !again->state().isAnalyzing; }));
    settle();
    EXPECT_EQ(rows(), 1u);
    // A full run afterwards stores one row and keeps exactly two copies, one per eye.
    EXPECT_EQ(kept.entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

// --- the pulse and the language -----------------------------------------------------------------------

TEST_F(AnalysisScreenTest, TheRunsTextsKeepTheLanguageItBeganInWhileTheRestFollows) {
    AnalysisScreen* screen = open();
    // The first status has been shown, so the run is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().statusText.isEmpty(); }, kRunTimeoutMs));
    screenshot(QStringLiteral("analysis_progress_en"));
    // The pulse moves while the eyes are analysed.
    const double before = screen->pulse()->value();
    // The pulse animates during analysis, so its value changes within 5000 ms.
    EXPECT_EVENTUALLY(screen->pulse()->value() != before, 5000);

    app().languageController().changeLanguage(l10n::Locale("ja"));
    // The status stays in English after the switch to Japanese, because the run keeps the language
    // it began in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().statusText == "Analyzing left eye (OS)..."; },
                                kRunTimeoutMs));
    // The app bar title follows the new language.
    EXPECT_EQ(screen->appBar()->title(), l10n::localizationsOf().pupilAnalysis());
    EXPECT_NE(screen->appBar()->title(), QStringLiteral("Pupil Analysis"));
    // A screen reader names the pulse with the status the run shows.
    EXPECT_EQ(screen->pulse()->accessibleName(), screen->state().statusText);
    screenshot(QStringLiteral("analysis_progress_ja_run_in_en"));
    waitForEnd(screen);
    // Once the run has ended, the export buttons are built in the current language.
    EXPECT_EQ(screen->exportButton("savePdfButton")->text(), l10n::localizationsOf().savePdf());
    screenshotsOfResults(screen, QStringLiteral("analysis_results_ja"));
}

TEST_F(AnalysisScreenTest, ScreenshotsInJapanese) {
    app().languageController().changeLanguage(l10n::Locale("ja"));
    settle();
    AnalysisScreen* screen = open();
    // At 0.4 or more the run is analysing the right eye, past validation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().progress >= 0.4; }, kRunTimeoutMs));
    screenshot(QStringLiteral("analysis_progress_ja"));
    navigator().pop();
    settle();

    RecordingCheck check;
    check.rejectPath = right_;
    // The rejection message itself is Japanese, to show how the rejected view lays it out.
    check.message = QStringLiteral("虹彩が見つかりません");
    AnalysisScreen* rejected = open(false, check.callback());
    waitForEnd(rejected);
    screenshot(QStringLiteral("analysis_rejected_ja"));
    navigator().pop();
    settle();

    // With the left file deleted and the run a gallery import, it goes straight to the error view.
    QFile::remove(left_);
    AnalysisScreen* failed = open(true);
    waitForEnd(failed);
    EXPECT_EQ(failed->view(), AnalysisScreen::View::error);
    screenshot(QStringLiteral("analysis_error_ja"));
}

// --- cards ------------------------------------------------------------------------------------------

struct CardsCase {
    const char* name;
    // Scale applied to the left pupil's axes; 1.0 gives equal pupils.
    double leftPupilScale;
    // A capture's iris diameter; present only for an automatic capture, and it brings the capture
    // metrics card.
    std::optional<double> irisDiameter;
    // Main complaints; absent and empty both show no complaints row.
    std::optional<std::string> complaints;
    bool anisocoria;
    bool captureMetrics;
    bool complaintsRow;
};

class AnalysisCardsTest : public AnalysisScreenTest, public ::testing::WithParamInterface<CardsCase> {};

TEST_P(AnalysisCardsTest, ShowsTheCardsItsResultsCallFor) {
    const CardsCase& c = GetParam();
    // Rewrites the left eye under a new name with the case's pupil scale and seed 2.
    left_ = writeSynthEye(images_->path(), QStringLiteral("left_scaled.jpg"), 640, 480, SynthEyeSide::OS,
                          c.leftPupilScale, 2);
    AnalysisScreen* screen = open(false, {}, c.irisDiameter, testPerson(c.complaints));
    waitForEnd(screen);
    ASSERT_EQ(screen->view(), AnalysisScreen::View::results);
    const QWidget* list = screen->resultsContent();
    const auto has = [&](const char* name) {
        return list->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr;
    };
    ASSERT_TRUE(screen->state().anisocoria.has_value());
    // The anisocoria card appears exactly when the severity is not none.
    EXPECT_EQ(screen->state().anisocoria->severity != AnisocoriaSeverity::none, c.anisocoria);
    EXPECT_EQ(has("anisocoriaCard"), c.anisocoria);
    EXPECT_EQ(has("captureMetricsCard"), c.captureMetrics);
    EXPECT_EQ(has("complaintsRow"), c.complaintsRow);
    for (const char* always : {"researchNotice", "personCard", "eyeImagesRow", "ageNormCard", "rightEyeCard",
                               "leftEyeCard", "comparisonCard", "exportButtons"})
        EXPECT_TRUE(has(always)) << always;
    // The comparison card in the nerve wreath's cyan, not the accent.
    EXPECT_EQ(list->findChild<Box*>(QStringLiteral("comparisonCard"))->style().border,
              theme::withOpacity(theme::cyan, 0.5));
    // Built from testPerson: female, age 42.
    EXPECT_EQ(labelText(list, "personDetails"), QStringLiteral("Female, 42 years"));
    // The cards stand in their order.
    const auto y = [&](const char* name) {
        // Top of each card in the list's own coordinates, to compare their order.
        return list->findChild<QWidget*>(QString::fromLatin1(name))->mapTo(list, QPoint()).y();
    };
    EXPECT_LT(y("researchNotice"), y("personCard"));
    EXPECT_LT(y("eyeImagesRow"), y("ageNormCard"));
    EXPECT_LT(y("ageNormCard"), y("rightEyeCard"));
    EXPECT_LT(y("rightEyeCard"), y("leftEyeCard"));
    EXPECT_LT(y("comparisonCard"), y("exportButtons"));
    if (c.anisocoria && c.captureMetrics)
        screenshotsOfResults(screen, QStringLiteral("analysis_results_en"));
}

// Equal eyes show only the fixed cards. A 1.35 times wider left pupil with an iris diameter of 812
// and a complaint shows all three optional ones.
INSTANTIATE_TEST_SUITE_P(
    Results, AnalysisCardsTest,
    ::testing::Values(CardsCase{"equal_eyes", 1.0, std::nullopt, std::nullopt, false, false, false},
                      CardsCase{"empty_complaints", 1.0, std::nullopt, std::string(), false, false, false},
                      CardsCase{"larger_left_pupil_after_auto_capture", 1.35, 812.0, std::string("Headaches"),
                                true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- leaving and exports ------------------------------------------------------------------------------

TEST_F(AnalysisScreenTest, RetakePhotosKeepsThePersonAndTheTextReportEndsTheExamination) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    QTest::mouseClick(screen->exportButton("retakePhotosButton"), Qt::LeftButton);
    settle();
    // Retake runs the new-scan callback once, which keeps the person and clears the saved
    // right-eye path.
    EXPECT_EQ(newScans_, 1);
    EXPECT_TRUE(currentPerson.has_value());
    EXPECT_FALSE(savedRightEyePath.has_value());

    AnalysisScreen* second = open();
    waitForEnd(second);
    // The TXT export ends the examination through the finish callback.
    QTest::mouseClick(second->exportButton("txtButton"), Qt::LeftButton);
    NoticeWidget* saved = notice();
    ASSERT_NE(saved, nullptr);
    settle();
    // Finish ran once: the person is cleared and only the home screen is left on the navigator.
    EXPECT_EQ(finished_, 1);
    EXPECT_FALSE(currentPerson.has_value());
    EXPECT_EQ(navigator().depth(), 1);
    // The notice text is the prefix followed by the saved path.
    const QString path = saved->messageText().mid(QStringLiteral("TXT saved: ").size());
    EXPECT_TRUE(saved->messageText().startsWith(QStringLiteral("TXT saved: ")));
    // Each character of the name other than letters becomes an underscore: "Anna-Maria O'Neil"
    // gives "Anna_Maria_O_Neil_" before the rest of the file name.
    EXPECT_TRUE(path.startsWith(reportsFolder() + QStringLiteral("/Anna_Maria_O_Neil_")))
        << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Name: Anna-Maria O'Neil\n"));
    screenshot(QStringLiteral("analysis_txt_saved_home"));
}

TEST_F(AnalysisScreenTest, JsonAndPdfSaveWithTheirNoticesAndLeaveTheScreenAsItWas) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    QTest::mouseClick(screen->exportButton("jsonButton"), Qt::LeftButton);
    NoticeWidget* jsonNotice = notice();
    ASSERT_NE(jsonNotice, nullptr);
    ASSERT_TRUE(jsonNotice->messageText().startsWith(QStringLiteral("JSON saved: ")));
    const QString jsonPath = jsonNotice->messageText().mid(QStringLiteral("JSON saved: ").size());
    QFile json(jsonPath);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const Json document = Json::parse(json.readAll().toStdString());
    // The exported right eye's ratio equals the screen's result.
    EXPECT_EQ(EyeAnalysisResult::fromJson(document["rightEye"]).pupilIrisRatio,
              screen->state().rightResult->pupilIrisRatio);
    // The notice's action opens the saved file through the test's opener, once.
    jsonNotice->triggerAction();
    ASSERT_EQ(opener_.opened.size(), 1u);
    EXPECT_EQ(opener_.opened[0], QUrl::fromLocalFile(jsonPath));
    // The JSON notice has slid out before the next comes.
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);

    // Ctrl + S saves the PDF.
    QTest::keyClick(&app().window(), Qt::Key_S, Qt::ControlModifier);
    // Up to 20000 ms, since building the PDF takes longer than the other exports.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            NoticeWidget* n = navigator().notices().pageNoticeWidget();
            return n && n->titleText() == QStringLiteral("PDF Saved!");
        },
        20000));
    NoticeWidget* pdfNotice = navigator().notices().pageNoticeWidget();
    screenshot(QStringLiteral("analysis_pdf_saved_en"));
    // "PDF Saved!" in bold over the path.
    const auto labels = pdfNotice->findChildren<QLabel*>();
    const auto title = std::find_if(labels.begin(), labels.end(), [](const QLabel* l) {
        return l->text() == QStringLiteral("PDF Saved!");
    });
    ASSERT_NE(title, labels.end());
    EXPECT_GE((*title)->font().weight(), QFont::Bold);
    // The PDF notice's message is the saved path alone.
    QFile pdf(pdfNotice->messageText());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Saving does not leave the screen or end the examination.
    EXPECT_EQ(navigator().topRoute(), screen);
    EXPECT_EQ(screen->view(), AnalysisScreen::View::results);
    EXPECT_EQ(finished_, 0);
}

// A text the report cannot draw (a character no font has) is still saved, without it, and the
// notice says in orange which characters were left out; the console names the text too.
TEST_F(AnalysisScreenTest, APdfThatLeftCharactersOutSaysWhichInItsNotice) {
    // The complaint ends in a character the test expects no font to draw.
    Person person = testPerson("Kopfschmerzen \u0378");
    AnalysisScreen* screen = open(false, {}, std::nullopt, person);
    waitForEnd(screen);
    ::testing::internal::CaptureStderr();
    screen->exportPdf();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            NoticeWidget* n = navigator().notices().pageNoticeWidget();
            return n && n->titleText() == QStringLiteral("PDF Saved!");
        },
        20000));
    const std::string console = ::testing::internal::GetCapturedStderr();
    NoticeWidget* saved = navigator().notices().pageNoticeWidget();
    // Two parts: the saved path, then the list of characters left out.
    const QStringList lines = saved->messageText().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << saved->messageText().toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Left out, no font can draw them: \u0378"));
    // The orange background marks a save that did not carry everything.
    EXPECT_EQ(saved->background(), theme::noticeNotDone);
    screenshot(QStringLiteral("analysis_pdf_left_out_en"));
    QFile pdf(lines[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The console line names the character and the whole text it was dropped from.
    EXPECT_NE(
        console.find("⚠️ PDF: no font can draw \u0378, left out of \"Complaints: Kopfschmerzen \u0378\""),
        std::string::npos)
        << console;
}

// In the smallest window a saved report's notice stays, but the last button can still be scrolled
// clear of it; Esc sends it away, as a click on it does, and with a dialog open Esc closes the
// dialog first.
TEST_F(AnalysisScreenTest, ASavedReportsNoticeNeverHidesAButtonAndGoesByEscOrAClick) {
    // The smallest window leaves the least room between the buttons and the notice.
    app().window().resize(app().window().minimumSize());
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    screen->exportJson();
    NoticeWidget* saved = notice();
    ASSERT_NE(saved, nullptr);
    // Where it rests once slid in.
    ASSERT_EVENTUALLY(!animationsRunning(saved), 5000);
    QApplication::processEvents();
    QScrollBar* bar = screen->resultsView()->verticalScrollBar();
    // Scrolled to the end, each of the last buttons must lie wholly above the notice's top edge.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    for (const char* name : {"savePdfButton", "exitAppButton", "retakePhotosButton"}) {
        Button* button = screen->exportButton(name);
        ASSERT_NE(button, nullptr) << name;
        // The button's bottom edge in the navigator's coordinates, the same space as the notice's
        // geometry.
        const int bottom = button->mapTo(&navigator(), QPoint(0, button->height())).y();
        EXPECT_LE(bottom, saved->geometry().top()) << name << " can be scrolled above the notice";
    }
    // Wherever the view is scrolled, no control lies under the notice.
    for (int value : {bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()}) {
        bar->setValue(value);
        QApplication::processEvents();
        for (QWidget* control : Navigator::focusableControls(screen))
            EXPECT_TRUE(liesClearOfNotices(control)) << "scrolled to " << value;
    }

    // With a dialog open, Esc closes the dialog and the notice stays.
    showDialogFrom(screen, new QWidget);
    settle();
    // The first Esc closes only the dialog; the screen and the notice stay.
    QTest::keyClick(&app().window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigator().topRoute(), screen);
    EXPECT_TRUE(navigator().notices().isPageNoticeShowing());
    // Then Esc sends the notice away and leaves the screen.
    QTest::keyClick(&app().window(), Qt::Key_Escape);
    // The second Esc marks the notice as gone at once, while its widget disappears only later.
    EXPECT_FALSE(navigator().notices().isPageNoticeShowing());
    settle();
    EXPECT_EQ(navigator().topRoute(), screen);
    ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);
    // Neither Esc opened the saved file.
    EXPECT_TRUE(opener_.opened.empty());
}

TEST_F(AnalysisScreenTest, AFailedSaveShowsTheFailureAndLeavesNoFile) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    // A file where the reports folder should be.
    QDir().mkpath(QFileInfo(reportsFolder()).path());
    QFile blocker(reportsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* button;
        QString prefix;
    };
    // Each export reports its own failure prefix: PDF uses "PDF Failed: ", the others "Failed: ".
    for (const Case& c : {Case{"jsonButton", "Failed: "}, Case{"savePdfButton", "PDF Failed: "},
                          Case{"txtButton", "Failed: "}}) {
        SCOPED_TRACE(c.button);
        // Clears any earlier notice, so the wait below can only match this button's notice.
        navigator().notices().clearPageNotices();
        ASSERT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);
        QTest::mouseClick(screen->exportButton(c.button), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                NoticeWidget* n = navigator().notices().pageNoticeWidget();
                return n && n->messageText().startsWith(c.prefix);
            },
            20000));
        settle();
        EXPECT_EQ(navigator().topRoute(), screen);
    }
    EXPECT_EQ(finished_, 0);
    // The blocking file is still a file, so no export replaced it with a folder.
    EXPECT_TRUE(QFileInfo(reportsFolder()).isFile());
}

TEST_F(AnalysisScreenTest, TheKeyboardFocusMovesOntoTheResultsOrTheErrorWhenTheyCome) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    ASSERT_EQ(screen->view(), AnalysisScreen::View::results);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    auto* results = screen->findChild<QWidget*>(QStringLiteral("analysisResults"));
    ASSERT_NE(results, nullptr);
    // Focus lands on the results view or a widget inside it.
    EXPECT_TRUE(focus == results || results->isAncestorOf(focus)) << focus->objectName().toStdString();
    navigator().pop();
    settle();

    ASSERT_TRUE(spoilLeftImage());
    AnalysisScreen* failed = open(true);
    waitForEnd(failed);
    ASSERT_EQ(failed->view(), AnalysisScreen::View::error);
    auto* errorView = failed->findChild<QWidget*>(QStringLiteral("errorView"));
    ASSERT_NE(errorView, nullptr);
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(errorView->isAncestorOf(focus)) << focus->objectName().toStdString();
    // In the error view the retake button receives the focus.
    EXPECT_EQ(focus->objectName(), QStringLiteral("retakeButton"));
}

TEST_F(AnalysisScreenTest, EveryControlHasANameForAssistiveTechnology) {
    AnalysisScreen* screen = open();
    waitForEnd(screen);
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(screen))
            continue;
        // A visible button passes if it has any of a text, an accessible name or a tooltip.
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty() &&
                     button->toolTip().isEmpty())
            << button->objectName().toStdString();
    }
}

} // namespace
