// The gallery import without its screens: which dialogs it opens and when, where the copies go and
// under which names, what it says after a cancel or a failure, and that nothing is reported once its
// screen has gone.

#include "capture/capture_files.h"
#include "capture/capture_slots.h"
#include "capture/gallery_import.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "tests/support/gui_application.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace oravel {
namespace {

using Kind = GalleryImport::NoticeKind;

// The arguments of one notice signal, compared member by member so a whole notice can be expected
// at once.
struct Notice {
    QString text;
    Kind kind;
    int durationMs;

    bool operator==(const Notice&) const = default;
};

// Prints a Notice in gtest failure messages, with the kind shown as its integer value.
void PrintTo(const Notice& notice, std::ostream* out) {
    *out << '"' << notice.text.toStdString() << "\" kind " << int(notice.kind) << " for " << notice.durationMs
         << " ms";
}

// Each test gets a fresh GalleryImport whose file dialog is a scripted queue and whose time is a
// manual clock, so pauses end only when a test advances it.
class GalleryImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application must exist before the import is created. The gallery folder is
        // removed so each test's listing starts empty, and savedRightEyePath, which replaceEye can
        // set, is cleared.
        testing::ensureGuiApplication();
        ASSERT_TRUE(files_.isValid());
        QDir(galleryFolder()).removeRecursively();
        savedRightEyePath.reset();
        makeImport();
    }
    void TearDown() override {
        // The import is reset first so its connections, whose lambdas capture this fixture, end
        // before the recording vectors are destroyed; being declared after import_, those vectors
        // would otherwise go first. The examination pictures folder is emptied because replaceEye
        // writes there.
        import_.reset();
        emptyExaminationPicturesFolder();
        savedRightEyePath.reset();
    }

    void makeImport() {
        // The picker counts each call, runs onPick_ (which may destroy the import), then returns
        // the next scripted pick. Each signal is connected with the import as context, so the
        // recording stops when the import is destroyed.
        import_ = std::make_unique<GalleryImport>(
            [this]() -> std::optional<QString> {
                ++pickerCalls_;
                if (onPick_)
                    onPick_();
                // An exhausted queue answers as a cancelled dialog.
                if (picks_.empty())
                    return std::nullopt;
                const std::optional<QString> pick = picks_.front();
                picks_.pop_front();
                return pick;
            },
            clock_);
        QObject::connect(import_.get(), &GalleryImport::notice, import_.get(),
                         [this](const QString& text, Kind kind, int ms) {
                             notices_.push_back({text, kind, ms});
                         });
        QObject::connect(import_.get(), &GalleryImport::imported, import_.get(),
                         [this](const std::optional<QString>& left, const std::optional<QString>& right) {
                             imported_.push_back({left, right});
                         });
        QObject::connect(import_.get(), &GalleryImport::replaced, import_.get(),
                         [this](bool isRightEye, const QString& copy) {
                             replaced_.push_back({isRightEye, copy});
                         });
    }

    static QString galleryFolder() { return documentsDirectory() + QStringLiteral("/GalleryImages"); }
    QStringList galleryFiles() const { return QDir(galleryFolder()).entryList(QDir::Files); }
    // The clock's current milliseconds as text, the form carried by the copies' names.
    QString stamp() const { return QString::number(clock_.nowMs()); }

    // Writes the bytes to a file in the temporary folder and returns its full path for the
    // scripted picker.
    QString picture(const QString& name, const QByteArray& bytes) {
        QFile file(files_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        // A missing or unreadable file reads as empty, so it compares unequal to any expected
        // non-empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every copy started has ended and reported (or its report has been dropped with its import).
    void waitForCopies() {
        // After the copies end, the events are pumped twice around sendPostedEvents so that
        // reports posted during the first pass are delivered too.
        ASSERT_TRUE(waitForFileCopies(60000));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    testing::ManualClock clock_;
    QTemporaryDir files_;
    std::unique_ptr<GalleryImport> import_;
    // Each entry is one dialog's answer, nullopt for a cancel.
    std::deque<std::optional<QString>> picks_;
    std::function<void()> onPick_;
    int pickerCalls_ = 0;
    std::vector<Notice> notices_;
    // Each imported signal as (left copy, right copy).
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> imported_;
    // Each replaced signal as (isRightEye, copy path).
    std::vector<std::pair<bool, QString>> replaced_;
};

TEST_F(GalleryImportTest, OneEyeIsCopiedByteForByteUnderItsEyeAndTheTime) {
    for (const bool isLeftEye : {false, true}) {
        SCOPED_TRACE(isLeftEye ? "left" : "right");
        imported_.clear();
        // The clock moves 1000 ms before each eye, so the two rounds' copies get different names;
        // stamp() after the wait still reads the import's time, since nothing advances the clock
        // meanwhile.
        clock_.advance(1000);
        // Arbitrary bytes of a given length: the copy must match them exactly even though its name
        // ends in .jpg.
        const QByteArray png("\x89PNG not really a picture", 24);
        picks_ = {picture(QStringLiteral("picked.png"), png)};
        ::testing::internal::CaptureStderr();
        import_->importEye(isLeftEye);
        waitForCopies();
        const std::string console = ::testing::internal::GetCapturedStderr();
        const QString copy =
            galleryFolder() +
            (isLeftEye ? QStringLiteral("/gallery_left_") : QStringLiteral("/gallery_right_")) + stamp() +
            QStringLiteral(".jpg");
        ASSERT_EQ(imported_.size(), 1u);
        // A left import fills only the first half of the signal, a right one only the second.
        EXPECT_EQ(imported_[0].first, isLeftEye ? std::optional(copy) : std::nullopt);
        EXPECT_EQ(imported_[0].second, isLeftEye ? std::nullopt : std::optional(copy));
        EXPECT_EQ(bytesOf(copy), png);
        EXPECT_EQ(console, "📁 Gallery image saved to: " + copy.toStdString() + "\n");
        // A successful one-eye import shows no notice.
        EXPECT_TRUE(notices_.empty());
        EXPECT_FALSE(savedRightEyePath.has_value()) << "the hub sets the slot, not the import";
    }
}

TEST_F(GalleryImportTest, CancellingTheOneEyeDialogDoesNothing) {
    // With no scripted pick the dialog counts as cancelled: one call, and no notice, signal or
    // file.
    import_->importEye(false);
    waitForCopies();
    EXPECT_EQ(pickerCalls_, 1);
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(imported_.empty());
    EXPECT_TRUE(galleryFiles().isEmpty());
}

TEST_F(GalleryImportTest, AFailedCopyOrFolderShowsTheRedErrorWithTheReasonAndOpensNothing) {
    const QString missing = files_.filePath(QStringLiteral("vanished.png"));
    // This first import finds an empty queue and cancels silently; only the second, with a file
    // that does not exist, reports, as the single notice shows.
    import_->importEye(true);
    picks_ = {missing};
    import_->importEye(true);
    waitForCopies();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], (Notice{QStringLiteral("Error loading images: Could not read ") + missing +
                                       QStringLiteral(": No such file or directory"),
                                   Kind::error, 4000}));
    EXPECT_TRUE(imported_.empty());
    EXPECT_TRUE(galleryFiles().isEmpty());

    // A file where the folder should be: the one-eye import asks first, the both-eyes import not at all.
    notices_.clear();
    QDir(galleryFolder()).removeRecursively();
    QFile blocker(galleryFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    picks_ = {picture(QStringLiteral("r.png"), "r")};
    pickerCalls_ = 0;
    // Both imports start before the clock moves; the 5000 ms cover the both-eyes pause, so a
    // dialog it opened would be counted. pickerCalls_ stays 1: the one-eye import asked, and the
    // both-eyes import failed before asking.
    import_->importEye(false);
    import_->importBothEyes();
    clock_.advance(5000);
    waitForCopies();
    EXPECT_EQ(pickerCalls_, 1);
    ASSERT_EQ(notices_.size(), 2u);
    for (const Notice& notice : notices_) {
        EXPECT_TRUE(notice.text.startsWith(
            QStringLiteral("Error loading images: Cannot create the folder '") + galleryFolder()))
            << notice.text.toStdString();
        EXPECT_EQ(notice.kind, Kind::error);
    }
    EXPECT_TRUE(imported_.empty());
    // The blocking file is removed so it does not outlive the test.
    QFile::remove(galleryFolder());
}

// The right dialog opens 500 ms after the opening notice, the left 500 ms after the prompt. Both
// copies carry the stamp read at the start, though the clock has moved 1000 ms by the second.
TEST_F(GalleryImportTest, BothEyesPauseBeforeEachDialogAndShareTheFirstTimeStamp) {
    const QString right = picture(QStringLiteral("r.png"), "right eye");
    const QString left = picture(QStringLiteral("l.bmp"), "left eye");
    picks_ = {right, left};
    const QString started = stamp();
    ::testing::internal::CaptureStderr();
    import_->importBothEyes();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0],
              (Notice{QStringLiteral("📷 Select RIGHT eye (OD) image first"), Kind::success, 2000}));
    // At 499 ms the pause has not ended; the 500th millisecond opens the dialog.
    clock_.advance(499);
    EXPECT_EQ(pickerCalls_, 0);
    clock_.advance(1);
    EXPECT_EQ(pickerCalls_, 1);
    waitForCopies();
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[1], (Notice{QStringLiteral("✓ Right eye saved. Now select LEFT eye (OS) image"),
                                   Kind::prompt, 2000}));
    clock_.advance(499);
    EXPECT_EQ(pickerCalls_, 1);
    clock_.advance(1);
    EXPECT_EQ(pickerCalls_, 2);
    waitForCopies();
    const std::string console = ::testing::internal::GetCapturedStderr();
    // One imported signal carries both copies, the left first.
    ASSERT_EQ(imported_.size(), 1u);
    const QString rightCopy =
        galleryFolder() + QStringLiteral("/gallery_right_") + started + QStringLiteral(".jpg");
    const QString leftCopy =
        galleryFolder() + QStringLiteral("/gallery_left_") + started + QStringLiteral(".jpg");
    EXPECT_EQ(imported_[0].first, std::optional(leftCopy));
    EXPECT_EQ(imported_[0].second, std::optional(rightCopy));
    EXPECT_EQ(bytesOf(rightCopy), "right eye");
    EXPECT_EQ(bytesOf(leftCopy), "left eye");
    // One console line names the folder for the pair.
    EXPECT_EQ(console, "📁 Gallery images saved to: " + galleryFolder().toStdString() + "\n");
    // Success adds no notice after the prompt.
    EXPECT_EQ(notices_.size(), 2u);
}

TEST_F(GalleryImportTest, ACancelOrFailureOfTheBothEyesImportSaysWhichAndKeepsTheRightCopy) {
    // Each case expects one dialog per scripted answer, a last notice naming the cancel or the
    // failure, and no imported signal. The right copy is kept only when a right eye was picked.
    const struct {
        const char* name;
        std::deque<std::optional<QString>> picks;
        Notice last;
        QStringList files;
    } cases[] = {
        {"right cancelled",
         {std::nullopt},
         {QStringLiteral("Cancelled - no right eye selected"), Kind::notDone, 4000},
         {}},
        {"left cancelled",
         {files_.filePath(QStringLiteral("r.png")), std::nullopt},
         {QStringLiteral("Cancelled - no left eye selected"), Kind::notDone, 4000},
         {QStringLiteral("gallery_right_")}},
        {"left unreadable",
         {files_.filePath(QStringLiteral("r.png")), files_.path()},
         {QStringLiteral("Error loading images: Could not read ") + files_.path() +
              QStringLiteral(": Is a directory"),
          Kind::error, 4000},
         {QStringLiteral("gallery_right_")}},
    };
    picture(QStringLiteral("r.png"), "right eye");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(galleryFolder()).removeRecursively();
        notices_.clear();
        picks_ = c.picks;
        pickerCalls_ = 0;
        import_->importBothEyes();
        // Two pauses, each followed by its copy: enough for both dialogs if the import gets that
        // far.
        for (int pause = 0; pause < 2; ++pause) {
            clock_.advance(500);
            waitForCopies();
        }
        EXPECT_EQ(pickerCalls_, int(c.picks.size()));
        ASSERT_FALSE(notices_.empty());
        EXPECT_EQ(notices_.back(), c.last);
        EXPECT_TRUE(imported_.empty());
        QStringList prefixes;
        // Names are cut to the prefix's length so the time stamp does not matter.
        for (const QString& file : galleryFiles())
            prefixes << file.left(QStringLiteral("gallery_right_").size());
        EXPECT_EQ(prefixes, c.files);
        // A long wait after the end must open no further dialog.
        clock_.advance(10000);
        EXPECT_EQ(pickerCalls_, int(c.picks.size())) << "nothing more is asked";
    }
}

// The screen closes while the import waits: in a pause, in a dialog or during a copy.
TEST_F(GalleryImportTest, NothingHappensOnceTheImportHasGone) {
    // Destroyed during the opening pause: the dialog never opens.
    picks_ = {picture(QStringLiteral("r.png"), "right eye")};
    import_->importBothEyes();
    import_.reset();
    clock_.advance(5000);
    EXPECT_EQ(pickerCalls_, 0);

    // Destroyed from within the picker: only the opening prompt was recorded, and no second dialog
    // follows.
    makeImport();
    notices_.clear();
    onPick_ = [this] { import_.reset(); };
    import_->importBothEyes();
    clock_.advance(500);
    waitForCopies();
    EXPECT_EQ(pickerCalls_, 1);
    EXPECT_EQ(notices_.size(), 1u) << "only the opening prompt";
    clock_.advance(5000);
    EXPECT_EQ(pickerCalls_, 1);

    // Destroyed right after a one-eye import starts: the copy may still finish, but neither
    // imported nor a notice reaches the fixture.
    makeImport();
    onPick_ = {};
    picks_ = {picture(QStringLiteral("l.png"), "left eye")};
    notices_.clear();
    import_->importEye(true);
    import_.reset();
    waitForCopies();
    EXPECT_TRUE(imported_.empty());
    EXPECT_TRUE(notices_.empty());
}

TEST_F(GalleryImportTest, TheHubsReplacementGoesToTheTemporaryFolderAndLeavesWithTheExamination) {
    // replaceEye copies into the examination pictures folder and reports through replaced; a
    // right-eye replacement also sets savedRightEyePath, while a left one leaves it as it was.
    const QString left = picture(QStringLiteral("l.png"), "new left");
    const QString right = picture(QStringLiteral("r.png"), "new right");
    savedRightEyePath = QStringLiteral("/earlier/right.jpg");
    picks_ = {left};
    import_->replaceEye(false);
    waitForCopies();
    const QString leftCopy =
        examinationPicturesFolder() + QStringLiteral("/gallery_left_") + stamp() + QStringLiteral(".jpg");
    ASSERT_EQ(replaced_.size(), 1u);
    EXPECT_EQ(replaced_[0], std::pair(false, leftCopy));
    EXPECT_EQ(savedRightEyePath, std::optional(QStringLiteral("/earlier/right.jpg")));
    EXPECT_EQ(bytesOf(leftCopy), "new left");

    // 7 ms later, so the right copy's name differs from the left's.
    clock_.advance(7);
    picks_ = {right};
    import_->replaceEye(true);
    waitForCopies();
    const QString rightCopy =
        examinationPicturesFolder() + QStringLiteral("/gallery_right_") + stamp() + QStringLiteral(".jpg");
    ASSERT_EQ(replaced_.size(), 2u);
    EXPECT_EQ(replaced_[1], std::pair(true, rightCopy));
    EXPECT_EQ(savedRightEyePath, std::optional(rightCopy));

    // Cancelled, or failing: the slot and the earlier copies stay, only a failure says why.
    import_->replaceEye(true);
    picks_ = {QStringLiteral("/dev/null")};
    import_->replaceEye(true);
    waitForCopies();
    EXPECT_EQ(replaced_.size(), 2u);
    EXPECT_EQ(savedRightEyePath, std::optional(rightCopy));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text,
              QStringLiteral("Error loading images: Could not read /dev/null (not a regular "
                             "file but a pipe or a device): Invalid argument"));
    EXPECT_EQ(notices_[0].kind, Kind::error);

    // Both copies are pictures of the examination, removed when it is left.
    emptyExaminationPicturesFolder();
    EXPECT_FALSE(QFileInfo::exists(leftCopy));
    EXPECT_FALSE(QFileInfo::exists(rightCopy));
}

} // namespace
} // namespace oravel
