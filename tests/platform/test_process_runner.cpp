// The outside programs the program starts (the file manager for the reports folder): what a run that
// could not start, one that ended with an error code and one that went well report.

#include "platform/process_runner.h"

#include <gtest/gtest.h>

using namespace oravel;

namespace {

TEST(QtProcessRunner, TellsAProgramThatCannotBeStartedFromOneThatEndsWithAnErrorCode) {
    QtProcessRunner runner;
    const ProcessOutcome missing =
        runner.run(QStringLiteral("oravel-no-such-file-manager"), {QStringLiteral("/tmp")});
    EXPECT_FALSE(missing.ranToEnd());
    EXPECT_EQ(missing.exitCode, -2);
    EXPECT_FALSE(missing.error.isEmpty());

    const ProcessOutcome failing =
        runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    EXPECT_TRUE(failing.ranToEnd());
    EXPECT_EQ(failing.exitCode, 3);

    // The argument reaches the program as it is, spaces and quotes included, through no shell.
    const ProcessOutcome exact =
        runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("test \"$0\" = 'a b;\"c'"),
                                          QStringLiteral("a b;\"c")});
    EXPECT_TRUE(exact.ranToEnd());
    EXPECT_EQ(exact.exitCode, 0);
}

} // namespace
