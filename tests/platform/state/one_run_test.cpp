/*
 * Checks that a OneRun lets one coroutine run at a time and answers true for a run that took
 * place, false for a refused start. Short sleeps keep a run pending while the test starts another
 * or destroys the object.
 */
#include "fixtures/await.h"
#include "platform/state/one_run.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

TEST(OneRunTest, ASecondStartWhileTheFirstRunsIsRefusedAndTheNextOneRuns)
{
    rx::OneRun save;
    int writes = 0;
    QList<bool> busySeen;
    QObject context;
    save.running().listen(&context, [&] { busySeen.append(save.isRunning()); });
    const auto write = [&writes]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(20ms);
        ++writes;
    };
    // Not awaited yet, so the run stays pending at its 20 ms sleep and the next start meets it.
    QCoro::Task<bool> first = save.run(write);
    EXPECT_TRUE(save.isRunning());
    EXPECT_FALSE(await(save.run(write))) << "pressed again while the first still writes";
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(save.isRunning());
    // One change to busy and one back: the refused start announces nothing.
    EXPECT_EQ(busySeen, (QList<bool>{true, false}));
    EXPECT_TRUE(await(save.run(write)));
    EXPECT_EQ(writes, 2);
}

TEST(OneRunTest, AFailedRunEndsAndItsErrorReachesTheCaller)
{
    rx::OneRun save;
    const auto failing = []() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("refused");
    };
    EXPECT_THROW(await(save.run(failing)), std::runtime_error);
    // The flag must fall after an error too, or later starts would be refused.
    EXPECT_FALSE(save.isRunning());
}

TEST(OneRunTest, TheOwnerMayGoWhileItsRunIsPending)
{
    auto owner = std::make_unique<rx::OneRun>();
    QCoro::Task<bool> pending = owner->run([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(10ms); });
    // The task has to finish its 10 ms without the OneRun and still answer true.
    owner.reset();
    EXPECT_TRUE(await(std::move(pending)));
}

} // namespace
