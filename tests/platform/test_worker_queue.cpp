// Handing a future's answer or failure back to a context: always through the context's event loop,
// once, with a failure as its text or as the exception itself, and never once the context has gone.
#include "platform/worker_queue.h"
#include "tests/support/gui_application.h"

#include <QPromise>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace oravel {
namespace {

struct Answer {
    std::optional<int> value;
    std::optional<QString> error;
    int calls = 0;
};

class WhenFinishedTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureGuiApplication(); }

    void await(QObject* context, QFuture<int> future, bool valueThrows = false) {
        whenFinished(
            context, std::move(future),
            [this, valueThrows](int value) {
                ++answer_.calls;
                if (valueThrows)
                    throw std::runtime_error("the answer could not be shown");
                answer_.value = value;
            },
            [this](const QString& error) {
                ++answer_.calls;
                answer_.error = error;
            });
    }

    bool answered() const { return answer_.value || answer_.error; }

    Answer answer_;
};

TEST_F(WhenFinishedTest, EachFutureIsAnsweredOnceLaterThroughTheEventLoop) {
    QObject context;
    const struct {
        const char* what;
        QFuture<int> future;
        bool valueThrows;
        std::optional<int> value;
        std::optional<QString> error;
    } cases[] = {
        {"a value", QtFuture::makeReadyFuture(7), false, 7, std::nullopt},
        {"a failure",
         QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("no camera"))),
         false, std::nullopt, QStringLiteral("no camera")},
        {"a failure with no text",
         QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error(""))), false,
         std::nullopt, QStringLiteral("Unknown error")},
        {"a value whose handling throws", QtFuture::makeReadyFuture(7), true, std::nullopt,
         QStringLiteral("the answer could not be shown")},
        {"work on the pool", queueOnPool(*QThreadPool::globalInstance(), [] { return 5; }), false, 5,
         std::nullopt},
        {"work on the pool that throws",
         queueOnPool(*QThreadPool::globalInstance(), []() -> int { throw std::out_of_range("too far"); }),
         false, std::nullopt, QStringLiteral("too far")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer_ = {};
        await(&context, c.future, c.valueThrows);
        EXPECT_FALSE(answered()) << "not from inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered(); }, 5000));
        EXPECT_EQ(answer_.value, c.value);
        EXPECT_EQ(answer_.error, c.error);
        QCoreApplication::processEvents();
        EXPECT_EQ(answer_.calls, c.valueThrows ? 2 : 1);
    }
}

TEST_F(WhenFinishedTest, AnAbandonedOrCancelledFutureIsAnsweredAsCancelled) {
    QObject context;
    QFuture<int> abandoned;
    {
        QPromise<int> dropped;
        dropped.start();
        abandoned = dropped.future();
    }
    QPromise<int> cancelled;
    cancelled.start();
    for (QFuture<int> future : {abandoned, cancelled.future()}) {
        answer_ = {};
        await(&context, future);
        if (!future.isFinished()) {
            cancelled.future().cancel();
            cancelled.finish();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered(); }, 5000));
        EXPECT_FALSE(answer_.value);
        EXPECT_EQ(answer_.error, QStringLiteral("Cancelled"));
    }
}

TEST_F(WhenFinishedTest, AFailureCanBeTakenAsTheExceptionItself) {
    struct CameraGone : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    QObject context;
    std::exception_ptr failure;
    whenFinished(
        &context, QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(CameraGone("unplugged"))),
        [] { FAIL() << "no value"; }, [&](std::exception_ptr e) { failure = std::move(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(failure); }, 5000));
    EXPECT_THROW(std::rethrow_exception(failure), CameraGone);
}

TEST_F(WhenFinishedTest, NothingIsCalledOnceTheContextHasGone) {
    QPromise<int> later;
    later.start();
    {
        QObject context;
        await(&context, later.future());
        QObject gone;
        await(&gone, QtFuture::makeReadyFuture(1));
    }
    later.addResult(3);
    later.finish();

    // Whatever was to come has been delivered once the posted events are handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(answer_.calls, 0);
}

} // namespace
} // namespace oravel
