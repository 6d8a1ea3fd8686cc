#include "platform/process_runner.h"

#include <QProcess>

namespace oravel {

namespace {
ProcessRunner* installedRunner = nullptr;
}

ProcessOutcome QtProcessRunner::run(const QString& program, const QStringList& arguments) {
    // The program gets its arguments as they are; nothing goes through a shell. What it prints goes
    // to our console.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return {-2, process.errorString()};
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit)
        return {-1, process.errorString()};
    return {process.exitCode(), {}};
}

ProcessRunner& processRunner() {
    if (installedRunner)
        return *installedRunner;
    static QtProcessRunner qt;
    return qt;
}

void setProcessRunner(ProcessRunner* runner) {
    installedRunner = runner;
}

} // namespace oravel
