#pragma once

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace oravel {

// Remembers every program it is asked to start and answers `error` (empty: started).
class RecordingProcessRunner : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };

    QString startDetached(const QString& program, const QStringList& arguments) override {
        calls.push_back({program, arguments});
        return error;
    }

    std::vector<Call> calls;
    QString error;
};

} // namespace oravel
