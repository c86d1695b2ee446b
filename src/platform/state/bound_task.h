#pragma once

#include <QCoroTask>
#include <QDebug>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <type_traits>
#include <utility>

// Continuations of asynchronous work that resume into a screen. The work (a task that touches
// no screen) runs on; what it hands back reaches the screen only while the screen exists. UI
// code never keeps a raw `this` across a co_await: it awaits through these instead.
namespace rx {

// Whether the owner of a continuation still exists, asked when a task answers: a QObject (a
// widget) through a QPointer, or an object held by a shared pointer (a controller) through a
// weak one.
class Owner {
public:
    Owner(QObject* object) : m_alive([watched = QPointer<QObject>(object)] { return !watched.isNull(); }) {}
    // Any other test of whether the owner is still there.
    explicit Owner(std::function<bool()> alive) : m_alive(std::move(alive)) {}
    template <class T>
    Owner(const std::shared_ptr<T>& shared) : Owner(std::weak_ptr<T>(shared))
    {
    }
    template <class T>
    Owner(std::weak_ptr<T> weak) : m_alive([weak = std::move(weak)] { return !weak.expired(); })
    {
    }

    bool alive() const { return m_alive(); }

private:
    std::function<bool()> m_alive;
};

// The default error handling of a continuation: the error goes on to whoever awaits.
struct PassError {
    void operator()(const std::exception&) const { throw; }
};

// An error handler that only logs, for work whose failure leaves the screen as it was; the
// message goes to the area of the work that failed.
struct LogError {
    QMessageLogger::CategoryFunction category;
    const char* what;
    void operator()(const std::exception& error) const { qCWarning(category).noquote() << what << error.what(); }
};

namespace detail {

template <class R>
inline constexpr bool isTask = false;
template <class U>
inline constexpr bool isTask<QCoro::Task<U>> = true;

// Calls the continuation with the value when it takes one; a continuation that hands back a
// task (more work for the screen, free of it) is awaited.
template <class Then, class... Value>
QCoro::Task<void> handOver(Then& then, Value&&... value)
{
    const auto call = [&] {
        if constexpr (std::is_invocable_v<Then&, Value...>)
            return then(std::forward<Value>(value)...);
        else
            return then();
    };
    if constexpr (isTask<decltype(call())>)
        co_await call();
    else
        call();
}

// Awaits `task`; `proceed()` decides on the answer whether the continuation may run.
template <class T, class Then, class OnError, class Proceed>
QCoro::Task<void> continueWhen(QCoro::Task<T> task, Proceed proceed, Then then, OnError onError)
{
    if constexpr (std::is_void_v<T>) {
        bool done = false;
        try {
            co_await std::move(task);
            done = true;
        } catch (const std::exception& error) {
            if (proceed())
                onError(error);
        }
        if (done && proceed())
            co_await handOver(then);
    } else {
        std::optional<T> value;
        try {
            T answer = co_await std::move(task);
            value.emplace(std::move(answer));
        } catch (const std::exception& error) {
            if (proceed())
                onError(error);
        }
        if (value && proceed())
            co_await handOver(then, std::move(*value));
    }
}

} // namespace detail

// Awaits `task`, then calls `then(result)` (or `then()`) only if `owner` still exists; an error
// of the task goes to `onError(const std::exception&)` on the same condition (by default it goes
// on to the awaiting caller while the owner exists, and is dropped once it is gone). Neither
// ever runs after the owner is gone, so both may use the owner freely. A `then` that hands back
// a task is awaited (that task must not use the owner). The returned task ends after them; a
// caller may drop it (the work runs on) or await it.
template <class T, class Then, class OnError = PassError>
QCoro::Task<void> runThenCallback(QCoro::Task<T> task, Owner owner, Then then, OnError onError = {})
{
    return detail::continueWhen(
        std::move(task), [owner = std::move(owner)] { return owner.alive(); }, std::move(then), std::move(onError));
}

// Starts work that touches no screen and that nobody waits for; a failure is only logged.
template <class T>
void runLogged(QCoro::Task<T> task, LogError onError)
{
    (void)detail::continueWhen(
        std::move(task), [] { return true; }, [] {}, std::move(onError));
}

// One kind of load of one owner, kept as a member of that owner: the result of a load is
// applied only if no later load of this kind has started meanwhile and the member (so its
// owner) still exists. Overlapping loads therefore end with the newest one's result.
class LatestLoad {
public:
    LatestLoad() = default;
    ~LatestLoad() { m_state->alive = false; }
    LatestLoad(const LatestLoad&) = delete;
    LatestLoad& operator=(const LatestLoad&) = delete;

    // Starts a load: awaits `task`, then `apply(result)` on the terms above; an error reaches
    // `onError` on the same terms. The returned task ends after them.
    template <class T, class Apply, class OnError = PassError>
    QCoro::Task<void> run(QCoro::Task<T> task, Apply apply, OnError onError = {})
    {
        const quint64 ticket = ++m_state->newest;
        return detail::continueWhen(
            std::move(task), [state = m_state, ticket] { return state->alive && state->newest == ticket; },
            std::move(apply), std::move(onError));
    }

    // Makes every load started so far stale: for a screen that empties what it shows at once.
    void invalidate() { ++m_state->newest; }

private:
    // Shared with the running loads, which read it after the owner may be gone.
    struct State {
        quint64 newest = 0;
        bool alive = true;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace rx
