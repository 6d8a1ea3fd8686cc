#pragma once

// Waiting in a GoogleTest test for what the event loop brings about. QtTest's QTRY_* macros report a
// timeout to QtTest, which a GoogleTest program never reads, and then return: the test passes with
// the rest of it skipped. These wait the same way (QTest::qWaitFor, events processed meanwhile) and
// fail the GoogleTest test with the condition's text, or for _EQ with both values as they stood when
// the time ran out. The ASSERT_ forms return, so they belong in functions returning void.
//
//   ASSERT_EVENTUALLY(navigator().topRouteAs<HomeScreen>() != nullptr, 5000);
//   EXPECT_EVENTUALLY_EQ(window().size(), QSize(500, 650), 5000) << "after un-maximising";
#include <QDebug>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace oravel::testing::detail {

// For the Qt types, which GoogleTest shows only as bytes: QDebug's text of both values.
template <typename A, typename E> std::string qtText(const A& actual, const E& expected) {
    if constexpr (requires(std::ostream & out, const A& a, const E& e) {
                      out << a;
                      out << e;
                  }) {
        return {};
    } else if constexpr (requires(QDebug debug, const A& a, const E& e) {
                             debug << a;
                             debug << e;
                         }) {
        QString text;
        QDebug(&text).nospace().noquote() << "; as Qt shows them: " << actual << " and " << expected;
        return text.toStdString();
    } else {
        return {};
    }
}

} // namespace oravel::testing::detail

#define ORAVEL_EVENTUALLY_(condition, timeoutMs, fail)                                                       \
    switch (0)                                                                                               \
    case 0:                                                                                                  \
    default:                                                                                                 \
        if (::QTest::qWaitFor([&]() -> bool { return static_cast<bool>(condition); }, (timeoutMs))) {        \
        } else                                                                                               \
            fail() << "Still false after " << (timeoutMs) << " ms: " #condition

#define ORAVEL_EVENTUALLY_EQ_(actual, expected, timeoutMs, check)                                            \
    switch (0)                                                                                               \
    case 0:                                                                                                  \
    default:                                                                                                 \
        if (::QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, (timeoutMs))) {              \
        } else                                                                                               \
            check(actual, expected) << "Still different after " << (timeoutMs) << " ms"                      \
                                    << ::oravel::testing::detail::qtText(actual, expected)

#define ASSERT_EVENTUALLY(condition, timeoutMs) ORAVEL_EVENTUALLY_(condition, timeoutMs, FAIL)
#define EXPECT_EVENTUALLY(condition, timeoutMs) ORAVEL_EVENTUALLY_(condition, timeoutMs, ADD_FAILURE)
#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                                    \
    ORAVEL_EVENTUALLY_EQ_(actual, expected, timeoutMs, ASSERT_EQ)
#define EXPECT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                                    \
    ORAVEL_EVENTUALLY_EQ_(actual, expected, timeoutMs, EXPECT_EQ)
