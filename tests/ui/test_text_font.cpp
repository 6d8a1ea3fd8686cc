// A machine without any text font: the program says so and draws text with the font it carries,
// never with the icon font. Its own program, since the font set-up must be in place before the
// application object exists.
#include "ui/app_fonts.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace oravel;

namespace {

class WithoutTextFonts : public ::testing::Test {
protected:
    // The program's start-up, once in the process as in the program itself: the font configuration,
    // the application object, the icon font and the text-font check. A repeat of the test looks at
    // what that start-up found and at the fonts as it left them.
    static void SetUpTestSuite() {
        if (started_)
            return;
        started_ = true;
        folder_ = new QTemporaryDir;
        // A font configuration that lists no font folder at all.
        const QString conf = folder_->filePath(QStringLiteral("fonts.conf"));
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>" +
            QFile::encodeName(folder_->path()) + "/cache</cachedir></fontconfig>\n");
        file.close();
        ::setenv("FONTCONFIG_FILE", QFile::encodeName(conf).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_text_font";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);

        iconFontLoaded_ = loadApplicationFonts();
        for (const QString& family : interfaceFontFamilies())
            if (family != emojiFontFamily() && QFontDatabase::families().contains(family))
                foundBefore_.append(family);
        notice_ = ensureTextFont();
    }

    static inline bool started_ = false;
    static inline QTemporaryDir* folder_ = nullptr;
    static inline bool iconFontLoaded_ = false;
    static inline QStringList foundBefore_;
    static inline std::optional<QString> notice_;
};

} // namespace

TEST_F(WithoutTextFonts, TheStartUpSaysSoAndTextIsNeverDrawnWithTheIconFont) {
    ASSERT_TRUE(iconFontLoaded_);
    ASSERT_TRUE(foundBefore_.isEmpty()) << "the machine has " << foundBefore_.join(", ").toStdString();

    ASSERT_TRUE(notice_.has_value());
    EXPECT_TRUE(notice_->contains(QStringLiteral("No text font found"))) << notice_->toStdString();
    EXPECT_TRUE(notice_->endsWith(QStringLiteral("drawing text with Manrope"))) << notice_->toStdString();

    for (const QFont& font :
         {theme::font(14, QFont::Normal), QApplication::font(), QFont(), QFont(QStringLiteral("Noto Sans"))})
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Manrope")) << font.toString().toStdString();
    // The icons keep their own font.
    EXPECT_EQ(QFontInfo(iconFont(24)).family(), QStringLiteral("Material Icons"));
    // A second call finds the stand-in and says nothing more.
    EXPECT_FALSE(ensureTextFont().has_value());
}
