#pragma once

#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace rx {

// A user's action (Save, Update, Submit, Register, Delete) that runs once at a time: a start
// while a run is going is refused, so a second press, an Enter beside a click or a key repeat
// cannot write twice. `running()` is what the action's button shows as busy. Kept as a member
// of the action's owner; a run outlives its owner safely (it touches only shared state).
class OneRun {
public:
    OneRun() = default;
    OneRun(const OneRun&) = delete;
    OneRun& operator=(const OneRun&) = delete;

    const Rx<bool>& running() const { return m_state->running; }
    bool isRunning() const { return m_state->running(); }

    // Awaits `action()` (a callable handing back a QCoro::Task) unless a run is going; hands back
    // whether it ran. The action's error goes on to the caller; the run has ended either way.
    template <class Action>
    QCoro::Task<bool> run(Action action)
    {
        const std::shared_ptr<State> state = m_state;
        if (state->running())
            co_return false;
        state->running.set(true);
        const Release release{state};
        QCoro::Task<> work = action();
        co_await std::move(work);
        co_return true;
    }

private:
    struct State {
        Rx<bool> running{false};
    };
    struct Release {
        std::shared_ptr<State> state;
        ~Release() { state->running.set(false); }
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace rx
