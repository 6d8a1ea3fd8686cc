#pragma once

// What the capture screens' tests share: the running program with fake cameras, a scripted file
// dialog and a manual program clock, and the helpers that drive it through its widgets.

#include "tests/shell/gui_harness.h"

#include "capture/auto_capture_screen.h"
#include "capture/capture_files.h"
#include "capture/capture_hub_screen.h"
#include "capture/capture_introduction.h"
#include "capture/capture_slots.h"
#include "capture/capture_widgets.h"
#include "capture/gallery_import.h"
#include "capture/image_file_picker.h"
#include "capture/image_source_screen.h"
#include "capture/person_form_screen.h"
#include "capture/right_eye_review_screen.h"
#include "capture/usb_capture_screen.h"
#include "platform/examination_folder.h"
#include "platform/known_folders.h"
#include "shell/app_window.h"
#include "shell/disclaimer_dialog.h"
#include "shell/home_screen.h"
#include "shell/root_app.h"
#include "tests/support/manual_clock.h"
#include "tests/support/oriented_pictures.h"
#include "tests/support/pipe_unblocker.h"
#include "tests/support/wait_until.h"
#include "ui/app_bar.h"
#include "ui/dialog_frame.h"
#include "ui/hover.h"
#include "ui/navigation.h"
#include "ui/navigator.h"
#include "ui/notices.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <deque>

#include <sys/stat.h>
namespace oravel::testing {

inline QImage eyePicture(const QColor& iris, QSize size = {320, 240}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 200, 190));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(iris);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() / 3.0,
                        size.height() / 3.0);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() / 9.0,
                        size.height() / 9.0);
    return image;
}

inline FakeCamera camera(const QString& name, const QColor& iris = QColor(70, 110, 160)) {
    FakeCamera fake;
    fake.name = name;
    fake.frames = {eyePicture(iris), eyePicture(iris.darker(130))};
    return fake;
}

inline QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CaptureScreensTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        preferences_->setBool(kDisclaimerShownKey, true);
        files_ = std::make_unique<QTemporaryDir>();
        setImageFilePicker([this](QWidget*) -> std::optional<QString> {
            ++pickerCalls_;
            if (picks_.empty())
                return std::nullopt;
            const std::optional<QString> pick = picks_.front();
            picks_.pop_front();
            return pick;
        });
        start();
        goHome();
    }

    Navigator& navigator() { return *app().root().navigator(); }

    // Lets the queued continuations of the fakes run, the picture copies of the imports finish and
    // the pictures on screen be decoded.
    void pump() {
        EXPECT_TRUE(waitForFileCopies(60000)) << "a picture copy did not finish";
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        settle();
        EXPECT_EVENTUALLY(picturesShown(), 10000);
    }
    bool picturesShown() {
        const QList<ImageView*> views = app().window().findChildren<ImageView*>();
        return std::none_of(views.begin(), views.end(),
                            [](const ImageView* view) { return view->isLoading(); });
    }

    template <typename T> T* top() {
        pump();
        return navigator().topRouteAs<T>();
    }

    template <typename T> T* open(T* page) {
        navigator().push(page);
        pump();
        return page;
    }

    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        pump();
    }

    QString noticeText() {
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        return notice ? notice->messageText() : QString();
    }
    QColor noticeColor() {
        NoticeWidget* notice = navigator().notices().pageNoticeWidget();
        return notice ? notice->background() : QColor();
    }
    void clearNotices() {
        navigator().notices().clearPageNotices();
        EXPECT_EVENTUALLY(navigator().notices().pageNoticeWidget() == nullptr, 5000);
        pump();
    }
    // Waits until the page notice shown is `text`, once those before it have had their time. The
    // manual clock moves on meanwhile too, for notices timed by the program's clock.
    void waitForNotice(const QString& text) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (noticeText() == text)
                    return true;
                clock_.advance(50);
                return false;
            },
            15000))
            << "still \"" << noticeText().toStdString() << "\" instead of \"" << text.toStdString() << '"';
    }
    // Lets `count` of the gallery import's pauses pass, and what follows them run.
    void passPauses(int count = 1) {
        for (int pause = 0; pause < count; ++pause) {
            clock_.advance(GalleryImport::kPauseMs);
            pump();
        }
    }

    // What the language dialog does to the screens: the catalogue changes and every route on the
    // stack reads its texts again.
    void useLanguage(const char* code) {
        l10n::LocalizationScope::current().setLocale(l10n::Locale(code));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&navigator(), &change);
        pump();
    }

    void screenshot(const QString& name) {
        pump();
        saveScreenshot(&app().window(), name);
    }
    // The screenshot in English and again in Japanese.
    void screenshots(const QString& name) {
        screenshot(name + QStringLiteral("_en"));
        useLanguage("ja");
        screenshot(name + QStringLiteral("_ja"));
        useLanguage("en");
        pump();
    }

    // A dialog or sheet reads its texts when it opens: the Japanese picture is of a second one,
    // opened by `reopen` after the language change. The English one stays open afterwards.
    void modalScreenshots(const QString& name, const std::function<void()>& reopen) {
        screenshot(name + QStringLiteral("_en"));
        popRoute(navigator().topRoute());
        pump();
        useLanguage("ja");
        pump();
        reopen();
        screenshot(name + QStringLiteral("_ja"));
        popRoute(navigator().topRoute());
        pump();
        useLanguage("en");
        pump();
        reopen();
        pump();
    }

    QString imageFile(const QString& name, const QColor& iris, const char* format = "PNG") {
        const QString path = files_->filePath(name);
        EXPECT_TRUE(eyePicture(iris).save(path, format));
        return path;
    }

    // The program's clock for the whole test, from before the program starts: the gallery import's
    // pauses pass when a test says so.
    ManualProgramClock clock_;
    std::unique_ptr<QTemporaryDir> files_;
    std::deque<std::optional<QString>> picks_;
    int pickerCalls_ = 0;
};

} // namespace oravel::testing
