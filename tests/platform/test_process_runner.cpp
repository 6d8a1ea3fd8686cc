// The outside programs the program starts (the file manager for the reports folder): a program that
// cannot be started says why, one that starts is left to itself and gets its arguments as they are.

#include "platform/process_runner.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace oravel;

namespace {

TEST(QtProcessRunner, SaysWhyAProgramCannotBeStartedAndLeavesOneThatStartsToItself) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QtProcessRunner runner;
    EXPECT_FALSE(runner.startDetached(QStringLiteral("oravel-no-such-file-manager"), {QStringLiteral("/tmp")})
                     .isEmpty());

    // Its exit code is nobody's business: a program that fails once running was still started.
    EXPECT_EQ(runner.startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}),
              QString());

    // The argument reaches the program as it is, spaces and quotes included, through no shell.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("same"));
    EXPECT_EQ(
        runner.startDetached(QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("test \"$0\" = 'a b;\"c' && touch \"$1\""),
                              QStringLiteral("a b;\"c"), marker}),
        QString());
    EXPECT_EVENTUALLY(QFileInfo::exists(marker), 10000);
}

} // namespace
