#include "platform/process_runner.h"

#include <QProcess>

namespace oravel {

namespace {
ProcessRunner* installedRunner = nullptr;
}

QString QtProcessRunner::startDetached(const QString& program, const QStringList& arguments) {
    // The program gets its arguments as they are; nothing goes through a shell. What it prints goes
    // to our console. Detached, it is nobody's child here: nothing waits for it, nothing has to
    // collect it when it ends, and it outlives the program.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!process.startDetached())
        return process.errorString();
    return {};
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
