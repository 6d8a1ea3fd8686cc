/*
 * Finds Qt's own translation catalogue for a locale name in Qt's translations folder, and keeps at
 * most one such translator installed in the application, replacing it on each call.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace oravel {

namespace {

// Holds the one installed translator for the process, so the next call can remove it before
// installing another.
std::unique_ptr<QTranslator>& installedTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString qtTranslationsFileFor(const QString& localeName) {
    const QLocale locale(localeName);
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return {};
    const QDir folder(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The most specific file first ("qtbase_pt_BR.qm", then "qtbase_pt.qm"), as QTranslator::load
    // looks for them.
    QString name = locale.name();
    // Example: "pt_BR" tries qtbase_pt_BR.qm, then qtbase_pt.qm, then stops. An underscore at
    // index 0, or none at all, empties the name and ends the loop.
    while (!name.isEmpty()) {
        const QString file = folder.filePath(QStringLiteral("qtbase_%1.qm").arg(name));
        if (QFileInfo(file).isFile())
            return file;
        const qsizetype cut = name.lastIndexOf(u'_');
        name = cut > 0 ? name.left(cut) : QString();
    }
    return {};
}

bool useQtTranslationsFor(const QString& localeName) {
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    // The previous translator goes before the lookup, so a failed lookup or load leaves none
    // installed and Qt's texts English.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString file = qtTranslationsFileFor(localeName);
    if (file.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace oravel
