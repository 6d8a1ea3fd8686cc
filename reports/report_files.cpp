#include "reports/report_files.h"

#include "platform/atomic_file.h"
#include "platform/console_log.h"
#include "platform/known_folders.h"
#include "platform/process_runner.h"
#include "platform/url_opener.h"
#include "reports/date_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <span>
#include <system_error>

namespace oravel {

namespace {

const QString kReportsFolderName = QStringLiteral("OravelReports");

QString documentsOrThrow() {
    const QString documents = documentsDirectory();
    if (documents.isEmpty())
        throw ReportError("The Documents folder could not be found");
    return documents;
}

void createFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw ReportError("Could not create the folder " + QDir::toNativeSeparators(folder).toStdString());
}

// The program that shows a folder: Windows' file explorer, the Finder, or the desktop's default.
QString fileManagerProgram() {
#if defined(Q_OS_WIN)
    return QStringLiteral("explorer");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

} // namespace

QString reportsDirectory() {
    const QString folder = documentsOrThrow() + u'/' + kReportsFolderName;
    createFolder(folder);
    return folder;
}

QString reportFileName(const std::string& personName, LocalDateTime time, const QString& extension) {
    QString name;
    for (const char32_t c : QString::fromStdString(personName).toUcs4()) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += keep ? QChar(static_cast<char16_t>(c)) : QChar(u'_');
    }
    return name + u'_' + QString::fromStdString(formatDatePattern(time, "yyyy-MM-dd_HH-mm-ss")) + extension;
}

void writeReportFile(const QString& path, const QByteArray& content) {
    try {
        writeFileAtomically(QFile::encodeName(path).toStdString(),
                            std::span(reinterpret_cast<const std::uint8_t*>(content.constData()),
                                      static_cast<std::size_t>(content.size())));
    } catch (const std::system_error& e) {
        // "Could not write PATH: No space left on device"
        throw ReportError(e.what());
    }
}

QString saveReport(const QByteArray& content, const std::string& personName, LocalDateTime time,
                   const QString& extension) {
    const QString path = reportsDirectory() + u'/' + reportFileName(personName, time, extension);
    writeReportFile(path, content);
    return path;
}

int removeStaleReportTemporaries(std::chrono::seconds olderThan) {
    const QString documents = documentsDirectory();
    if (documents.isEmpty())
        return 0;
    const QDir folder(documents + u'/' + kReportsFolderName);
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-olderThan.count());
    int removed = 0;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = file.fileName();
        const QString target = name.left(name.lastIndexOf(QStringLiteral(".tmp-")));
        const bool ofAReport = target.endsWith(QStringLiteral(".pdf")) ||
                               target.endsWith(QStringLiteral(".txt")) ||
                               target.endsWith(QStringLiteral(".json"));
        if (!ofAReport || file.isSymLink() ||
            !isAtomicWriterTemporaryName(QFile::encodeName(name).toStdString()) ||
            file.lastModified().toUTC() >= limit)
            continue;
        QFile stale(file.filePath());
        if (stale.remove())
            ++removed;
        else
            consoleLog("Could not delete " + file.filePath().toStdString() + ": " +
                       stale.errorString().toStdString());
    }
    return removed;
}

void openReportFile(const QString& path) {
    urlOpener().openUrl(QUrl::fromLocalFile(path));
}

void openReportsFolder() {
    try {
        const QString program = fileManagerProgram();
        // Its exit code is not looked at; a file manager that cannot be started at all is a failure.
        const ProcessOutcome outcome =
            processRunner().run(program, {QDir::toNativeSeparators(reportsDirectory())});
        if (!outcome.ranToEnd())
            throw ReportError("Could not run " + program.toStdString() + ": " + outcome.error.toStdString());
    } catch (const std::exception& e) {
        consoleLog(std::string("Error opening reports folder: ") + e.what());
    }
}

} // namespace oravel
