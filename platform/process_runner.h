#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace oravel {

// Starts an outside program and waits until it has ended. Returns its exit code, -1 when it crashed
// or -2 when it could not be started; callers that report nothing may ignore it.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual int run(const QString& program, const QStringList& arguments) = 0;
};

class QtProcessRunner : public ProcessRunner {
public:
    int run(const QString& program, const QStringList& arguments) override;
};

// Remembers every call and answers `result`; for tests.
class RecordingProcessRunner : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };

    int run(const QString& program, const QStringList& arguments) override {
        calls.push_back({program, arguments});
        return result;
    }

    std::vector<Call> calls;
    int result = 0;
};

// The process-wide runner: Qt's unless setProcessRunner installed another (not owned; nullptr
// restores Qt's).
ProcessRunner& processRunner();
void setProcessRunner(ProcessRunner* runner);

} // namespace oravel
