#include "ui/app_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

// Outside the namespace: Q_INIT_RESOURCE names a global function. Calling it also keeps the linker
// from dropping the fonts' object file out of the static library.
static void initFontResources() {
    Q_INIT_RESOURCE(oravel_fonts);
}

namespace oravel {

namespace {
const QString kIconFamily = QStringLiteral("Material Icons");
}

namespace {

// Registers the compiled-in fonts whose file names start with `prefix`.
bool registerFonts(const QString& prefix) {
    initFontResources();
    bool ok = true;
    int count = 0;
    QDirIterator it(QStringLiteral(":/fonts"), {prefix + QLatin1Char('*')}, QDir::Files);
    while (it.hasNext()) {
        ok = QFontDatabase::addApplicationFont(it.next()) >= 0 && ok;
        ++count;
    }
    return ok && count > 0;
}

} // namespace

bool loadApplicationFonts() {
    static const bool loaded = registerFonts(QStringLiteral("MaterialIcons"));
    return loaded;
}

bool loadManropeFonts() {
    static const bool loaded = registerFonts(QStringLiteral("manrope"));
    return loaded;
}

QStringList interfaceFontFamilies() {
    // The colour emoji font comes last: the text fonts before it draw every letter, digit and
    // symbol they have, and only the pictographs they lack ("📷", "📁") fall through to it.
#if defined(Q_OS_WIN)
    return {QStringLiteral("Segoe UI"), QStringLiteral("Yu Gothic UI"), QStringLiteral("Malgun Gothic"),
            emojiFontFamily()};
#else
    // Noto Sans CJK carries Latin letters as well; listing it first keeps Latin and CJK texts in
    // one consistent face instead of a mix of two.
    return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
            emojiFontFamily()};
#endif
}

QString emojiFontFamily() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Segoe UI Emoji");
#else
    return QStringLiteral("Noto Color Emoji");
#endif
}

void installEmojiFallback() {
    // Fonts made without a family list (a plain QFont, the style's own) find the emoji there too.
    for (const QString& family : interfaceFontFamilies())
        if (family != emojiFontFamily())
            QFont::insertSubstitution(family, emojiFontFamily());
}

QFont iconFont(int px) {
    QFont f(kIconFamily);
    f.setPixelSize(px);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace oravel
