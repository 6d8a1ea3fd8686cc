// The stored results rebuilt from a database row: every part in order, damaged and absent JSON texts,
// missing or undecodable images, and the texts that stay English in another interface language.

#include "tests/results/history_fixture.h"

#include "results/history_logic.h"
#include "results/result_cards.h"
#include "results/scan_results_screen.h"
#include "ui/app_bar.h"
#include "ui/picture_loader.h"
#include "ui/progress_spinner.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>

#include <atomic>
#include <semaphore>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Builds an eye result with every optional part filled in. The later tests trace these numbers to
// the shown texts: an offset of 4.25 becomes "4.3%", a diameter of 321.4 becomes "321 px", a
// perimeter of 1009.6 becomes "1010 px" and a confidence of 0.82 becomes "82%". With
// withNerveWreath false, no ANW ratio or assessment is set.
EyeAnalysisResult detailedEye(bool withNerveWreath) {
    EyeAnalysisResult eye;
    eye.pupilIrisRatio = 31.5;
    eye.ellipseness = 93.2;
    eye.circularityScore = 91.0;
    eye.decentralization = 3.4;
    eye.confidence = 0.82;
    eye.qualityGrade = "B";
    eye.ellipseAssessment = EllipseAssessment{};
    eye.ellipseAssessment->formType = PupilFormType::ovalVertical;
    eye.decentrationAssessment = DecentrationAssessment{};
    eye.decentrationAssessment->pattern = DecentrationPattern::upperNasal;
    eye.decentrationAssessment->correctedOffsetPercent = 4.25;
    BorderAnomaly flat;
    flat.zone = "upper-nasal";
    flat.percentage = 6.5;
    flat.clockPosition = "1-2";
    // The same anomaly is stored twice, and the panel is expected to show "Flattenings (2 zones)",
    // so duplicates are counted one by one.
    eye.flattenings = {flat, flat};
    // The protrusion is copied from the flattening, so it keeps the flattening's percentage and
    // clock position and changes only its type and zone.
    BorderAnomaly bulge = flat;
    bulge.anomalyType = AnomalyType::protrusion;
    bulge.zone = "lower-temporal";
    eye.protrusions = {bulge};
    if (withNerveWreath) {
        eye.anwRatio = 22.0;
        ANWAssessment anw;
        anw.diameterPx = 321.4;
        anw.perimeterPx = 1009.6;
        anw.ratio = 22.0;
        anw.ratioStatus = ANWRatioStatus::spastic;
        anw.tonicState = "Sympathotonic";
        anw.tonicStateDescription = "Stored description";
        // The shift zone "upper-nasal" is what the right panel is expected to show as "D:
        // upper-nasal shift.".
        anw.primaryShift = ANWShift{"upper-nasal", "1", 12.0, "Stored association"};
        anw.frontalConstricted = true;
        anw.kestrinFindings = {"First finding", "Second finding"};
        eye.anwAssessment = anw;
    }
    return eye;
}

// Draws a large eye-like JPEG: a 300 px iris disk and a 95 px black pupil, centred on a 1280x720
// frame. A failed save is reported by the EXPECT, but the path is still returned, so the row still
// names the file.
QString writeEyeImage(const QString& path, const QColor& iris) {
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(180, 150, 140));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(iris);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(640, 360), 300, 300);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(640, 360), 95, 95);
    painter.end();
    EXPECT_TRUE(image.save(path, "JPEG", 90));
    return path;
}

// Collects the root's own text when the root is a QLabel, then the texts of all QLabel
// descendants. The tests call contains() on this list, which matches only whole label texts.
QStringList labelTexts(const QWidget* root) {
    QStringList texts;
    if (const auto* label = qobject_cast<const QLabel*>(root))
        texts << label->text();
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class ScanResultsScreenTest : public HistoryTest {
protected:
    ScanRecord detailedScan() {
        // The age 45, "Female" and the time given here are what the header check expects to see
        // formatted as "45 years • Female" and a month-day-year time.
        ScanRecord scan = storedScan("Anna Berg", makeLocalDateTime(2026, 3, 5, 14, 7), "Female", 45);
        // Each eye is given a different iris colour so the two tiles can be told apart in
        // screenshots.
        scan.right_eye_path =
            writeEyeImage(homePath() + "/usb_right.jpg", QColor(70, 110, 160)).toStdString();
        scan.left_eye_path = writeEyeImage(homePath() + "/usb_left.jpg", QColor(90, 120, 80)).toStdString();
        // Only the right eye carries a nerve wreath. Because of this, only the right panel has a
        // nerveWreathPanel, and the comparison card has no ANW Ratio row.
        scan.right_eye_json = encodeJson(detailedEye(true).toJson());
        scan.left_eye_json = encodeJson(detailedEye(false).toJson());
        // The relative difference of 8.26 is expected to appear rounded as "8.3%", and the left
        // ratio of 29.0 is expected as "29.0%".
        AnisocoriaResult anisocoria;
        anisocoria.severity = AnisocoriaSeverity::mild;
        anisocoria.rightRatio = 31.5;
        anisocoria.leftRatio = 29.0;
        anisocoria.relativeDiff = 8.26;
        scan.anisocoria_json = encodeJson(anisocoria.toJson());
        return scan;
    }
    // Stores the row, reads it back and opens it as the history would.
    ScanResultsScreen* open(const ScanRecord& scan, bool hasRight = true, bool hasLeft = true) {
        // The screen is given the row as read back from the database, so the JSON texts and paths
        // go through storage before they are decoded.
        insert(scan);
        const ScanRecord stored = database().getAllScans().front();
        auto* screen = new ScanResultsScreen(stored, personOfScan(stored), hasRight, hasLeft);
        navigator().push(screen);
        // Settling lets the pushed screen finish building before the caller checks it.
        settle();
        return screen;
    }
    void scrollTo(ScanResultsScreen* screen, QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        auto* scroll = screen->findChild<QScrollArea*>();
        // Scrolls so that the widget's top, measured in the coordinates of the results column,
        // sits 8 px below the viewport's top edge. The events are then processed so the next
        // screenshot shows the new position.
        scroll->verticalScrollBar()->setValue(widget->mapTo(screen->resultsColumn(), QPoint(0, 0)).y() - 8);
        QApplication::processEvents();
    }
    // Looks up a descendant of the results column by its object name. A null result is how the
    // tests tell that a part was not built.
    template <typename T = QWidget> T* part(ScanResultsScreen* screen, const char* name) {
        return screen->resultsColumn()->findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(ScanResultsScreenTest, ASoundRowShowsEveryPartInOrder) {
    ScanResultsScreen* screen = open(detailedScan());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Anna Berg"));
    ASSERT_NE(part(screen, "scanHeader"), nullptr);
    const QStringList header = labelTexts(part(screen, "scanHeader"));
    EXPECT_TRUE(header.contains(QStringLiteral("45 years • Female")));
    EXPECT_TRUE(header.contains(QStringLiteral("Mar 05, 2026 14:07")));

    // The pictures are decoded after the screen is shown, so the tile checks wait up to 10000 ms
    // for the decoding to finish.
    ASSERT_EVENTUALLY(screen->areImagesLoaded(), 10000);
    auto* right = part<EyeTile>(screen, "rightImageTile");
    auto* left = part<EyeTile>(screen, "leftImageTile");
    ASSERT_TRUE(right && left);
    EXPECT_TRUE(right->hasPicture() && left->hasPicture());
    // The two tiles share the row equally.
    EXPECT_EQ(right->width(), left->width());

    ASSERT_NE(part(screen, "anisocoriaCard"), nullptr);
    EXPECT_TRUE(labelTexts(part(screen, "severityChip")).contains(QStringLiteral("Mild")));
    const QStringList anisocoria = labelTexts(part(screen, "anisocoriaCard"));
    for (const char* value : {"31.5%", "8.3%", "29.0%"})
        EXPECT_TRUE(anisocoria.contains(QString::fromLatin1(value))) << value;

    QWidget* rightPanel = part(screen, "rightEyePanel");
    QWidget* leftPanel = part(screen, "leftEyePanel");
    ASSERT_TRUE(rightPanel && leftPanel);
    const QStringList rightTexts = labelTexts(rightPanel);
    for (const char* text :
         {"Right Eye (OD)", "Grade B", "Decentration Pattern", "4.3%", "Flattenings (2 zones)",
          "Protrusions (1 zones)", "D: upper-nasal shift.", "Tonic State: Sympathotonic",
          "D: Frontal zone of pupillary belt is constricted.", "Second finding", "321 px", "1010 px",
          "Spastic", "82%"})
        EXPECT_TRUE(rightTexts.contains(QString::fromUtf8(text))) << text;
    // The nerve wreath panel is expected only under the eye whose JSON has an ANW assessment.
    EXPECT_NE(rightPanel->findChild<QWidget*>(QStringLiteral("nerveWreathPanel")), nullptr);
    EXPECT_EQ(leftPanel->findChild<QWidget*>(QStringLiteral("nerveWreathPanel")), nullptr);
    // The order of the column: header, images, anisocoria, right, left, comparison.
    EXPECT_LT(rightPanel->y(), leftPanel->y());
    ASSERT_NE(part(screen, "comparisonCard"), nullptr);
    EXPECT_LT(leftPanel->y(), part(screen, "comparisonCard")->y());
    // Only the right eye has a nerve wreath: three comparison rows, no ANW ratio.
    EXPECT_FALSE(labelTexts(part(screen, "comparisonCard")).contains(QStringLiteral("ANW Ratio")));
    // When every text can be read, no warning is built.
    EXPECT_EQ(part(screen, "resultsWarning"), nullptr);
    screenshot(QStringLiteral("stored_results_en"));
    // Each screenshot follows a scroll, so the long column is captured in parts.
    scrollTo(screen, rightPanel);
    screenshot(QStringLiteral("stored_results_right_panel_en"));
    scrollTo(screen, rightPanel->findChild<QWidget*>(QStringLiteral("nerveWreathPanel")));
    screenshot(QStringLiteral("stored_results_nerve_wreath_en"));
    scrollTo(screen, part(screen, "comparisonCard"));
    screenshot(QStringLiteral("stored_results_comparison_en"));
}

TEST_F(ScanResultsScreenTest, DamagedOrAbsentTextsShowWhatCouldBeRead) {
    // Each case sets both eye JSON columns. The string "sound" selects the readable left-eye JSON
    // of detailedScan, and nullopt leaves the column empty. The flags give which parts must exist.
    // A ratio above 100 is expected to be rejected like broken JSON. With both texts absent, the
    // anisocoria card is still expected.
    const struct {
        const char* what;
        std::optional<std::string> right, left;
        bool rightPanel, leftPanel, comparison, anisocoria, warning;
        const char* warningText = "";
    } cases[] = {
        {"bad right", "{\"pupilIrisRatio\":", "sound", false, false, false, false, true,
         "The results of this scan are saved but cannot be shown."},
        {"right out of range", "{\"pupilIrisRatio\":100.5}", "sound", false, false, false, false, true,
         "The results of this scan are saved but cannot be shown."},
        {"bad left", "sound", "[]", true, false, false, false, false},
        {"both absent", std::nullopt, std::nullopt, false, false, false, true, true,
         "Analysis failed: Results not saved"},
    };
    for (const auto& c : cases) {
        ScanRecord scan = detailedScan();
        // The left-eye JSON has no nerve wreath, so copying it to the right eye still gives a
        // valid result.
        const std::string sound = *scan.left_eye_json;
        scan.right_eye_json = c.right == std::optional<std::string>("sound") ? std::optional(sound) : c.right;
        scan.left_eye_json = c.left == std::optional<std::string>("sound") ? std::optional(sound) : c.left;
        ScanResultsScreen* screen = open(scan);
        EXPECT_EQ(part(screen, "rightEyePanel") != nullptr, c.rightPanel) << c.what;
        EXPECT_EQ(part(screen, "leftEyePanel") != nullptr, c.leftPanel) << c.what;
        EXPECT_EQ(part(screen, "comparisonCard") != nullptr, c.comparison) << c.what;
        EXPECT_EQ(part(screen, "anisocoriaCard") != nullptr, c.anisocoria) << c.what;
        // ASSERT stops the test here, so the warning text is compared only when the warning's
        // presence is as expected.
        ASSERT_EQ(part(screen, "resultsWarning") != nullptr, c.warning) << c.what;
        EXPECT_NE(part(screen, "scanHeader"), nullptr);
        // The header and the image row are expected in every case, whatever the JSON holds.
        EXPECT_NE(part(screen, "scanImages"), nullptr);
        if (c.warning) {
            EXPECT_TRUE(labelTexts(part(screen, "resultsWarning")).contains(QString::fromUtf8(c.warningText)))
                << c.what << ": " << labelTexts(part(screen, "resultsWarning")).join(u'|').toStdString();
        }
        if (QString::fromLatin1(c.what) == QStringLiteral("both absent"))
            screenshot(QStringLiteral("stored_results_warning_en"));
        // Each screen is popped so the next case opens a fresh one on top of the same navigator.
        navigator().pop();
        settle();
    }
}

// Two large photos take longer to decode than a frame: the results are on screen first, each picture
// waiting behind a spinner, and the pictures follow, also through a language change meanwhile.
TEST_F(ScanResultsScreenTest, TheResultsAreShownBeforeThePicturesAreDecodedAndThePicturesFollow) {
    // The gate blocks each decode until permits are released. The counter shows how many decodes
    // have started.
    std::counting_semaphore<8> gate(0);
    std::atomic<int> decoding = 0;
    // The replaced decoder ignores the path and the size and returns a small red picture once the
    // gate lets it pass.
    setPictureDecoderForTesting([&](const QString&, QSize) {
        ++decoding;
        gate.acquire();
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    });
    // The guard releases spare permits so that no blocked decoder is left waiting, even when an
    // assertion ends the test early. It then waits for the global thread pool before it resets the
    // decoder. This waiting is needed because the lambda refers to the local gate and counter.
    const auto restore = qScopeGuard([&] {
        gate.release(4);
        QThreadPool::globalInstance()->waitForDone();
        setPictureDecoderForTesting({});
    });

    ScanResultsScreen* screen = open(detailedScan());
    // Both decodes have started and are held at the gate, so the screen is caught in its waiting
    // state.
    ASSERT_EVENTUALLY(decoding == 2, 10000);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_NE(part(screen, "rightEyePanel"), nullptr) << "the results do not wait for the pictures";
    EXPECT_FALSE(screen->areImagesLoaded());
    for (const char* name : {"rightImageTile", "leftImageTile"}) {
        auto* tile = part<EyeTile>(screen, name);
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_FALSE(tile->isImageLoaded()) << name;
        EXPECT_TRUE(tile->spinner()->isVisible()) << name << ": the waiting is seen";
    }
    // The language is changed while both pictures are still pending. The pictures must still reach
    // their tiles afterwards.
    useLanguage("de");
    settle();

    // One permit is released for each blocked decode.
    gate.release(2);
    ASSERT_EVENTUALLY(screen->areImagesLoaded(), 10000);
    for (const char* name : {"rightImageTile", "leftImageTile"}) {
        auto* tile = part<EyeTile>(screen, name);
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_TRUE(tile->hasPicture()) << name;
        EXPECT_FALSE(tile->spinner()->isVisible()) << name;
    }
}

// Overwrites the left JPEG with plain text, so its decode fails. The right eye is opened as having
// no image.
TEST_F(ScanResultsScreenTest, OnlyTheImagesThatExistAreShownAndABrokenFileNeverCrashes) {
    ScanRecord scan = detailedScan();
    QFile broken(QString::fromStdString(*scan.left_eye_path));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    ScanResultsScreen* screen = open(scan, false, true);
    // Loading is expected to count as finished even when a decode fails.
    ASSERT_EVENTUALLY(screen->areImagesLoaded(), 10000);
    EXPECT_EQ(part(screen, "rightImageTile"), nullptr);
    auto* left = part<EyeTile>(screen, "leftImageTile");
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->hasPicture());
    // With a single tile, it takes nearly the whole width of the image row, within 4 px.
    EXPECT_GT(left->width(), part(screen, "scanImages")->width() - 4);
    // Both panels: the texts are sound even though a picture is not.
    EXPECT_NE(part(screen, "rightEyePanel"), nullptr);
    EXPECT_NE(part(screen, "leftEyePanel"), nullptr);
}

// The German interface is switched on before the screen is built.
TEST_F(ScanResultsScreenTest, InGermanTheFixedEnglishTextsStayEnglish) {
    useLanguage("de");
    ScanRecord scan = detailedScan();
    // The stored sex "MALE" is expected to be shown as "Male", in English, next to the German
    // "Jahre".
    scan.patient_sex = "MALE";
    ScanResultsScreen* screen = open(scan);
    EXPECT_TRUE(labelTexts(part(screen, "scanHeader")).contains(QStringLiteral("45 Jahre • Male")));
    const QStringList rightTexts = labelTexts(part(screen, "rightEyePanel"));
    EXPECT_TRUE(rightTexts.contains(QStringLiteral("Spastic")));
    EXPECT_TRUE(rightTexts.contains(QStringLiteral("D: Frontal zone of pupillary belt is constricted.")));
    // The German labels are expected as well, in addition to the English ones, so both kinds of
    // text appear in the same panel.
    const auto german = l10n::lookupAppLocalizations(l10n::Locale("de"));
    EXPECT_TRUE(rightTexts.contains(german->spasticLabel()));
    EXPECT_TRUE(rightTexts.contains(german->rightEyeOd()));
}

// The full Japanese screen is captured only after the pictures have loaded.
TEST_F(ScanResultsScreenTest, JapaneseScreenshot) {
    useLanguage("ja");
    ScanResultsScreen* screen = open(detailedScan());
    ASSERT_EVENTUALLY(screen->areImagesLoaded(), 10000);
    screenshot(QStringLiteral("stored_results_ja"));
    scrollTo(screen, part(screen, "rightEyePanel"));
    screenshot(QStringLiteral("stored_results_right_panel_ja"));
}
