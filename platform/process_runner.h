#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace oravel {

// What became of an outside program that was run.
struct ProcessOutcome {
    int exitCode = 0;
    // Why the program did not run to its end (it could not be started, or it crashed), in the
    // system's words; empty when it ended by itself, whatever its exit code.
    QString error;

    bool ranToEnd() const { return error.isEmpty(); }
};

// Starts an outside program and waits until it has ended. Callers that report nothing may ignore
// the outcome.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutcome run(const QString& program, const QStringList& arguments) = 0;
};

class QtProcessRunner : public ProcessRunner {
public:
    ProcessOutcome run(const QString& program, const QStringList& arguments) override;
};

// Remembers every call and answers `result`; for tests.
class RecordingProcessRunner : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };

    ProcessOutcome run(const QString& program, const QStringList& arguments) override {
        calls.push_back({program, arguments});
        return result;
    }

    std::vector<Call> calls;
    ProcessOutcome result;
};

// The process-wide runner: Qt's unless setProcessRunner installed another (not owned; nullptr
// restores Qt's).
ProcessRunner& processRunner();
void setProcessRunner(ProcessRunner* runner);

} // namespace oravel
