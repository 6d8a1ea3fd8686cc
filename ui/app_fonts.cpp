#include "ui/app_fonts.h"

#include "platform/font_files.h"

#include <QFontDatabase>
#include <QGuiApplication>

// Outside the namespace: Q_INIT_RESOURCE names a global function. Calling it also keeps the linker
// from dropping the fonts' object file out of the static library.
static void initFontResources() {
    Q_INIT_RESOURCE(oravel_fonts);
}

namespace oravel {

namespace {
const QString kIconFamily = QStringLiteral("Material Icons");
const QString kStandInFamily = QStringLiteral("Manrope");

// Set once ensureTextFont found no text font of the platform's.
bool textFontStandsIn = false;
} // namespace

namespace {

// Registers the compiled-in fonts whose file names start with `prefix`.
bool registerFonts(const QString& prefix) {
    initFontResources();
    return registerFontFiles(QStringLiteral(":/fonts"), prefix + QLatin1Char('*'));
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
    QStringList families{QStringLiteral("Segoe UI"), QStringLiteral("Yu Gothic UI"),
                         QStringLiteral("Malgun Gothic"), emojiFontFamily()};
#else
    // Noto Sans CJK carries Latin letters as well; listing it first keeps Latin and CJK texts in
    // one consistent face instead of a mix of two.
    QStringList families{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans"),
                         QStringLiteral("DejaVu Sans"), emojiFontFamily()};
#endif
    if (textFontStandsIn)
        families.insert(families.size() - 1, kStandInFamily);
    return families;
}

std::optional<QString> ensureTextFont() {
    if (textFontStandsIn)
        return std::nullopt;
    QStringList wanted = interfaceFontFamilies();
    wanted.removeAll(emojiFontFamily());
    wanted.removeAll(kStandInFamily);
    const QStringList available = QFontDatabase::families();
    for (const QString& family : wanted)
        if (available.contains(family, Qt::CaseInsensitive))
            return std::nullopt;
    const QString missing = wanted.join(QStringLiteral(", "));
    if (!loadManropeFonts() || !QFontDatabase::families().contains(kStandInFamily))
        return QStringLiteral("⚠️ No text font found (") + missing +
               QStringLiteral(") and the built-in one could not be loaded; text may not be readable");
    textFontStandsIn = true;
    // Fonts asked for by a family the platform lacks fall back to its default families, which now
    // resolve to the icon font; those names are pointed at the stand-in instead.
    for (const QString& family : wanted + QStringList{QStringLiteral("sans-serif"), QStringLiteral("serif"),
                                                      QStringLiteral("monospace"), QFont().defaultFamily(),
                                                      QGuiApplication::font().family()})
        QFont::insertSubstitution(family, kStandInFamily);
    QFont font = QGuiApplication::font();
    font.setFamilies(interfaceFontFamilies());
    QGuiApplication::setFont(font);
    return QStringLiteral("⚠️ No text font found (") + missing + QStringLiteral("); drawing text with ") +
           kStandInFamily;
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
