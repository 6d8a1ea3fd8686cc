/*
 * Looks up the current user's folders through QStandardPaths and, on Unix, makes HOME usable
 * before start-up. settleHomeFolder keeps a HOME that is absolute and not just slashes. Otherwise
 * it asks the lookup it is given (accountHomeFolder by default) for the account's home from the
 * user database, and either sets HOME to it with a log notice or returns a refusal.
 * temporaryDirectory keeps an absolute TMPDIR even when that folder does not exist.
 * createFolderWithParents reports failure as message text rather than throwing.
 */
#include "platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace oravel {

QString applicationSupportDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documentsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString temporaryDirectory() {
    // The toolkit gives nothing when TMPDIR names a folder that is not there (it resolves the path);
    // the name itself is kept, so that a caller can make the folder or say which one is missing.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#if defined(Q_OS_UNIX)
    // An empty result is the only case that falls back, and only to an absolute TMPDIR; a relative
    // one still gives empty.
    if (folder.isEmpty()) {
        const QString named = qEnvironmentVariable("TMPDIR");
        if (QDir::isAbsolutePath(named))
            return QDir::cleanPath(named);
    }
#endif
    return folder;
}

std::optional<std::string> accountHomeFolder() {
#if defined(Q_OS_UNIX)
    // sysconf returns -1 when the limit is indeterminate, so 16384 bytes is used instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A zero return with found left null means the uid has no entry; that and a failing call both
    // give nothing.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::nullopt;
    std::error_code error;
    const std::string home = found->pw_dir;
    // The error_code form does not throw; a failed check counts as no folder.
    if (home.empty() || !std::filesystem::is_directory(home, error))
        return std::nullopt;
    return home;
#else
    return std::nullopt;
#endif
}

HomeFolderCheck settleHomeFolder(const std::function<std::optional<std::string>()>& accountHome) {
#if defined(Q_OS_UNIX)
    const auto usable = [](const std::string& folder) {
        // Absolute and not only slashes: "/" and "//" fail, as does "home/a", while "/home/a"
        // passes.
        return !folder.empty() && folder.front() == '/' && folder.find_first_not_of('/') != std::string::npos;
    };
    const char* home = std::getenv("HOME");
    if (home && usable(home))
        return {};
    // An empty function object gives no fallback, which leads to the refusal.
    const std::optional<std::string> fallback = accountHome ? accountHome() : std::nullopt;
    const std::string was = home ? "HOME is \"" + std::string(home) + "\"" : std::string("HOME is not set");
    if (!fallback || !usable(*fallback))
        return {std::nullopt, "Oravel cannot start: " + was +
                                  " and the account has no home folder, so there is no place for the scan "
                                  "database, the reports and the preferences. Set HOME to your home folder."};
    ::setenv("HOME", fallback->c_str(), 1);
    // The notice carries the old HOME value (or its absence) so the start-up log shows what was
    // replaced.
    return {was + "; using the account's home folder " + *fallback, std::nullopt};
#else
    (void)accountHome;
    return {};
#endif
}

std::string createFolderWithParents(const QString& folder) {
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // This catches only a path that is not a folder yet produced no error from either call; it is
    // then reported as not_a_directory.
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error ? error.message() : std::string();
}

} // namespace oravel
