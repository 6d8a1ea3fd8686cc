/*
 * Checks what engine setup prints to stderr and returns: success prints one line naming the
 * operating system, and a loader that throws yields its message and two warnings.
 */
#include "storage/database_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using namespace oravel;

namespace {

TEST(DatabaseEngineTest, ReportsTheEngineOnTheConsole) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(initDatabaseFactory(), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "✅ SQLite FFI initialized for " + operatingSystemName() + "\n");

    ::testing::internal::CaptureStderr();
    // Once the factory is set up, this prints nothing.
    setUpDatabaseEngine();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(DatabaseEngineTest, AMissingEngineIsReportedToTheCallerAndNeverThrown) {
    const auto broken = [] { throw std::runtime_error("libsqlite3 not found"); };
    const std::string expected =
        "⚠️ SQLite FFI failed: libsqlite3 not found\n⚠️ Scan history disabled on this platform\n";
    ::testing::internal::CaptureStderr();
    std::optional<std::string> failure;
    EXPECT_NO_THROW(failure = initDatabaseFactory(broken));
    EXPECT_EQ(failure, std::optional<std::string>("libsqlite3 not found"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    ::testing::internal::CaptureStderr();
    // The same failing loader gives setUpDatabaseEngine the same two warnings.
    EXPECT_NO_THROW(setUpDatabaseEngine(broken));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
}

} // namespace
