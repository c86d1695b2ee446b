/*
 * Checks how a coroutine's result or error is handed on when the object it is meant for may be
 * gone by then. The test coroutines wait on a Reply that the test answers by hand, so the test
 * decides whether the owner goes before or after the answer. runThenCallback is tried with QObject
 * and weak_ptr owners, with and without an error handler, and LatestLoad with overlapping,
 * invalidated and ownerless loads. The effects are read from lists and flags captured by the
 * continuations.
 */
#include "platform/state/bound_task.h"

#include "fixtures/await.h"

#include <QLoggingCategory>
#include <QObject>
#include <gtest/gtest.h>

#include <coroutine>
#include <ostream>
#include <stdexcept>

namespace {

// An answer the test gives by hand: a task waiting on it resumes inside give().
class Reply {
public:
    // Holds a bare pointer, so the Reply must outlive the coroutine waiting on it; the tests
    // therefore declare the Reply before the task.
    struct Awaiter {
        Reply* reply;
        // Not even an answered Reply counts as ready: a wait suspends each time, which leaves a
        // handle for give() to resume.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { reply->m_waiting = waiting; }
        void await_resume() const
        {
            // Runs on resumption, so the exception comes out of the co_await inside the waiting
            // coroutine and travels on through its task.
            if (reply->m_fail)
                throw std::runtime_error("refused");
        }
    };
    Awaiter wait() { return Awaiter{this}; }
    // The handle is cleared before resuming, so a coroutine that waits again at once does not have
    // its new handle wiped. A coroutine must be waiting, since an empty handle may not be resumed.
    void give() { std::exchange(m_waiting, {}).resume(); }
    void fail()
    {
        // Set before give(), because await_resume() reads it while give() is still running.
        m_fail = true;
        give();
    }
    bool waiting() const { return bool(m_waiting); }

private:
    std::coroutine_handle<> m_waiting;
    bool m_fail = false;
};

QCoro::Task<int> answer(Reply& reply, int value)
{
    co_await reply.wait();
    co_return value;
}

QCoro::Task<void> done(Reply& reply)
{
    co_await reply.wait();
}

Q_LOGGING_CATEGORY(lcLoads, "tarn.test.loads")

struct Logged {
    QString category;
    QString text;
    bool operator==(const Logged&) const = default;
    friend void PrintTo(const Logged& message, std::ostream* out)
    {
        *out << message.category.toStdString() << ": " << message.text.toStdString();
    }
};

// Reached through a function because the message handler has to be a lambda without captures to
// convert to a plain function pointer.
QList<Logged>& logged()
{
    static QList<Logged> messages;
    return messages;
}

struct Controller {
    QList<int> applied;
    rx::LatestLoad load;
};

} // namespace

TEST(BoundTask, TheContinuationRunsOnlyWhileItsOwnerExists)
{
    // Each owner kind, gone or alive when the task answers.
    struct Case {
        const char* owner;
        bool destroyFirst;
    };
    for (const Case& c :
         {Case{"widget", false}, Case{"widget", true}, Case{"controller", false}, Case{"controller", true}}) {
        Reply reply;
        QList<int> seen;
        auto widget = std::make_unique<QObject>();
        auto controller = std::make_shared<int>(0);
        const bool isWidget = QByteArray(c.owner) == "widget";
        // The weak_ptr does not keep the int alive, so controller.reset() really ends this owner.
        const rx::Owner owner = isWidget ? rx::Owner(widget.get()) : rx::Owner(std::weak_ptr<int>(controller));
        // The task has already run up to its wait when this returns; the give() further down
        // relies on that.
        QCoro::Task<void> running = rx::runThenCallback(answer(reply, 7), owner, [&seen](int value) { seen << value; });
        if (c.destroyFirst)
            isWidget ? widget.reset() : controller.reset();
        reply.give();
        await(std::move(running));
        EXPECT_EQ(seen, c.destroyFirst ? QList<int>{} : QList<int>{7})
            << c.owner << " destroyed first: " << c.destroyFirst;
    }
}

TEST(BoundTask, AnErrorReachesItsHandlerOrTheCallerOnlyWhileTheOwnerExists)
{
    {
        Reply reply;
        QObject widget;
        QString handled;
        bool thenRan = false;
        // done() yields no value, so the continuation takes no argument here, unlike those after
        // answer().
        QCoro::Task<void> running = rx::runThenCallback(
            done(reply), &widget, [&] { thenRan = true; },
            [&](const std::exception& error) { handled = QString::fromLatin1(error.what()); });
        reply.fail();
        await(std::move(running));
        EXPECT_EQ(handled, QStringLiteral("refused"));
        EXPECT_FALSE(thenRan);
    }
    {
        Reply reply;
        QObject widget;
        QCoro::Task<void> running = rx::runThenCallback(answer(reply, 1), &widget, [](int) {});
        reply.fail();
        EXPECT_THROW(await(std::move(running)), std::runtime_error) << "without a handler the awaiting caller gets it";
    }
    {
        Reply reply;
        auto widget = std::make_unique<QObject>();
        bool handled = false;
        QCoro::Task<void> running = rx::runThenCallback(
            answer(reply, 1), widget.get(), [](int) {}, [&](const std::exception&) { handled = true; });
        // The owner goes first and the error comes afterwards, so it reaches neither the handler
        // nor the awaiting caller.
        widget.reset();
        reply.fail();
        EXPECT_NO_THROW(await(std::move(running)));
        EXPECT_FALSE(handled) << "nobody is left to tell";
    }
}

TEST(BoundTask, AFailureOnlyLoggedGoesToTheAreaItNames)
{
    // Runs one failing task with a message handler of its own and leaves the caught messages in
    // logged(), which it empties first so that a second call starts afresh.
    const auto failLogged = [] {
        Reply reply;
        QObject widget;
        logged().clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                logged() << Logged{QString::fromLatin1(context.category), text};
            });
        QCoro::Task<void> running = rx::runThenCallback(
            done(reply), &widget, [] {}, rx::LogError{lcLoads, "load:"});
        reply.fail();
        await(std::move(running));
        // Put back only after the task has ended, so a message written at its very end is still
        // caught.
        qInstallMessageHandler(previous);
    };
    failLogged();
    // The text is the given "load:", a blank and the error's what(), "refused".
    const QList<Logged> expected{{QStringLiteral("tarn.test.loads"), QStringLiteral("load: refused")}};
    EXPECT_EQ(logged(), expected);

    // Switched off, the area says nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("tarn.test.loads.warning=false"));
    failLogged();
    // Filter rules hold for the whole process, so they are emptied again before other tests log.
    QLoggingCategory::setFilterRules({});
    EXPECT_TRUE(logged().isEmpty());
}

TEST(BoundTask, OnlyTheNewestLoadApplies)
{
    // Whichever order the answers come in, only the load started last writes.
    for (const bool newestAnswersFirst : {false, true}) {
        Reply older;
        Reply newer;
        Controller owner;
        const auto keep = [&owner](int value) { owner.applied << value; };
        QCoro::Task<void> first = owner.load.run(answer(older, 1), keep);
        // Starting this load makes the first one stale at once, before either has answered. The
        // older answers 1 and the newer 2, so applied must be {2} in both orders.
        QCoro::Task<void> second = owner.load.run(answer(newer, 2), keep);
        if (newestAnswersFirst) {
            newer.give();
            older.give();
        } else {
            older.give();
            newer.give();
        }
        await(std::move(first));
        await(std::move(second));
        EXPECT_EQ(owner.applied, QList<int>{2}) << "newest answers first: " << newestAnswersFirst;
    }
}

TEST(BoundTask, ALoadOfAGoneOrClearedOwnerAppliesNothing)
{
    // Kept outside the owners, so a continuation that ran after its owner had gone would still
    // leave a trace here.
    QList<int> applied;
    {
        Reply reply;
        auto owner = std::make_unique<Controller>();
        QCoro::Task<void> running = owner->load.run(answer(reply, 1), [&applied](int value) { applied << value; });
        owner.reset();
        reply.give();
        await(std::move(running));
    }
    {
        Reply reply;
        Controller owner;
        QCoro::Task<void> running = owner.load.run(answer(reply, 2), [&applied](int value) { applied << value; });
        // Makes the running load stale without starting another, while the owner itself lives on.
        owner.load.invalidate();
        reply.give();
        await(std::move(running));
    }
    EXPECT_TRUE(applied.isEmpty());

    // The error of a stale load is dropped as well; a current load's error is the caller's.
    Reply stale;
    Reply current;
    Controller owner;
    QCoro::Task<void> first = owner.load.run(answer(stale, 1), [](int) {});
    QCoro::Task<void> second = owner.load.run(answer(current, 2), [](int) {});
    // The first load was overtaken by the second, so its failure ends quietly; the second is still
    // the newest, so awaiting it throws.
    stale.fail();
    current.fail();
    EXPECT_NO_THROW(await(std::move(first)));
    EXPECT_THROW(await(std::move(second)), std::runtime_error);
}
