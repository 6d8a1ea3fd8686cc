#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace oravel {

// Starts outside programs (the file manager) and leaves them running on their own: the caller never
// waits for their end, so a file manager that stays in the foreground cannot hold up the window.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Empty once the program has been started; otherwise why it could not be, in the system's
    // words. Only the start is waited for (the time an exec takes), never the program's end.
    virtual QString startDetached(const QString& program, const QStringList& arguments) = 0;
};

class QtProcessRunner : public ProcessRunner {
public:
    QString startDetached(const QString& program, const QStringList& arguments) override;
};

// The process-wide runner: Qt's unless setProcessRunner installed another (not owned; nullptr
// restores Qt's).
ProcessRunner& processRunner();
void setProcessRunner(ProcessRunner* runner);

} // namespace oravel
