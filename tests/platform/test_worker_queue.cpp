// Handing a future's answer or failure back to a context: at once when the future has finished, on
// the context's event loop when it finishes later, and never once the context has gone.
#include "platform/worker_queue.h"
#include "tests/support/gui_application.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace oravel {
namespace {

struct Answer {
    std::optional<int> value;
    std::optional<QString> error;
};

class WhenFinishedTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureGuiApplication(); }

    void await(QObject* context, QFuture<int> future, bool valueThrows = false) {
        whenFinished(
            context, std::move(future),
            [this, valueThrows](int value) {
                if (valueThrows)
                    throw std::runtime_error("the answer could not be shown");
                answer_.value = value;
            },
            [this](const QString& error) { answer_.error = error; });
    }

    Answer answer_;
};

TEST_F(WhenFinishedTest, AFinishedFutureIsAnsweredAtOnce) {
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
        {"a value whose handling throws", QtFuture::makeReadyFuture(7), true, std::nullopt,
         QStringLiteral("the answer could not be shown")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answer_ = {};
        await(&context, c.future, c.valueThrows);
        EXPECT_EQ(answer_.value, c.value);
        EXPECT_EQ(answer_.error, c.error);
    }
}

TEST_F(WhenFinishedTest, ALaterAnswerComesThroughTheEventLoop) {
    QObject context;
    QPromise<int> promise;
    promise.start();
    await(&context, promise.future());
    promise.addResult(3);
    promise.finish();
    EXPECT_FALSE(answer_.value) << "not from inside the finishing call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer_.value.has_value(); }, 5000));
    EXPECT_EQ(answer_.value, std::optional(3));
    EXPECT_FALSE(answer_.error);
}

TEST_F(WhenFinishedTest, NothingIsCalledOnceTheContextHasGoneOrTheFutureIsCancelled) {
    QPromise<int> gone;
    gone.start();
    {
        QObject context;
        await(&context, gone.future());
    }
    gone.addResult(3);
    gone.finish();

    QObject context;
    QPromise<int> cancelled;
    cancelled.start();
    await(&context, cancelled.future());
    cancelled.future().cancel();
    cancelled.finish();

    // Whatever was to come has been delivered once the posted events are handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer_.value);
    EXPECT_FALSE(answer_.error);
}

} // namespace
} // namespace oravel
