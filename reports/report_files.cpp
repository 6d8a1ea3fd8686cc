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

#include <algorithm>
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
    const std::string reason = createFolderWithParents(folder);
    if (!reason.empty())
        throw ReportError("Could not create the folder " +
                          shortenedPath(QDir::toNativeSeparators(folder).toStdString()) + ": " + reason);
}

// The longest name part of a report file: with the time and the extension the name stays far below
// the 255 bytes file systems allow, so no person's name can make every export fail.
constexpr qsizetype kMaxNameCharacters = 100;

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

std::string shortenedPath(const std::string& path) {
    constexpr std::size_t kHead = 40, kTail = 60;
    if (path.size() <= kHead + kTail + 3)
        return path;
    // Cut on whole UTF-8 sequences: a continuation byte never starts or ends a kept piece.
    std::size_t head = kHead;
    while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80)
        --head;
    std::size_t tail = path.size() - kTail;
    while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80)
        ++tail;
    return path.substr(0, head) + "…" + path.substr(tail);
}

std::string withShortenedPath(std::string message, const std::string& path) {
    const std::size_t at = message.find(path);
    if (at != std::string::npos && !path.empty())
        message.replace(at, path.size(), shortenedPath(path));
    return message;
}

QString reportsDirectory() {
    const QString folder = documentsOrThrow() + u'/' + kReportsFolderName;
    createFolder(folder);
    return folder;
}

QString reportFileName(const std::string& personName, LocalDateTime time, const QString& extension) {
    QList<uint> characters = QString::fromStdString(personName).toUcs4();
    characters.resize(std::min(kMaxNameCharacters, characters.size()));
    QString name;
    for (const uint c : characters) {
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
        throw ReportError(withShortenedPath(e.what(), QFile::encodeName(path).toStdString()));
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
        // Started and left to itself: on some desktops the file manager stays in the foreground
        // until it is closed, and the window must not wait for that. What becomes of it later is
        // not looked at; a file manager that cannot be started at all is a failure.
        const QString error =
            processRunner().startDetached(program, {QDir::toNativeSeparators(reportsDirectory())});
        if (!error.isEmpty())
            throw ReportError("Could not run " + program.toStdString() + ": " + error.toStdString());
    } catch (const std::exception& e) {
        consoleLog(std::string("Error opening reports folder: ") + e.what());
    }
}

} // namespace oravel
