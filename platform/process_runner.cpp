#include "platform/process_runner.h"

#include <QProcess>

namespace oravel {

namespace {
ProcessRunner* installedRunner = nullptr;
}

int QtProcessRunner::run(const QString& program, const QStringList& arguments) {
    // The program gets its arguments as they are; nothing goes through a shell.
    return QProcess::execute(program, arguments);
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
