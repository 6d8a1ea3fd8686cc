#include "reports/report_fonts.h"

#include "platform/console_log.h"
#include "platform/font_files.h"

#include <QtGlobal>

// Outside the namespace: Q_INIT_RESOURCE names a global function. Calling it also keeps the linker
// from dropping the fonts' object file out of the static library.
static void initReportFontResources() {
    Q_INIT_RESOURCE(oravel_report_fonts);
}

namespace oravel {

namespace {

const QString kShippedFamily = QStringLiteral("DejaVu Sans");

bool registerShippedFaces() {
    initReportFontResources();
    return registerFontFiles(
        QStringLiteral(":/report-fonts"), QStringLiteral("*.ttf"), [](const QString& face) {
            consoleLog("⚠️ The report font " + face.toStdString() + " could not be registered");
        });
}

} // namespace

bool reportFontsLoaded() {
    static const bool loaded = registerShippedFaces();
    return loaded;
}

const QStringList& reportFontFamilies() {
    static const QStringList families = [] {
        reportFontsLoaded();
        return QStringList{kShippedFamily,
                           QStringLiteral("Noto Sans CJK JP"),
                           QStringLiteral("Noto Sans CJK KR"),
                           QStringLiteral("Yu Gothic"),
                           QStringLiteral("Meiryo"),
                           QStringLiteral("Malgun Gothic"),
                           QStringLiteral("Hiragino Sans"),
                           QStringLiteral("Apple SD Gothic Neo")};
    }();
    return families;
}

} // namespace oravel
