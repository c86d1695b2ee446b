#pragma once

#include "connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sql {

// How to open a database file: where it is, its cipher key and its migrations. The callbacks
// run on the worker thread.
struct OpenOptions {
    std::function<QString()> path;
    std::function<QString()> key; // empty: a plain, unencrypted file
    int schemaVersion = 1;
    std::function<void(Connection&)> onCreate;
    std::function<void(Connection&, int from, int to)> onUpgrade;
    std::function<void(Connection&)> beforeOpen;
    // How long a statement waits for a lock another process holds (a backup tool, a second
    // reader) before it fails as busy.
    int busyTimeoutMs = 5000;
};

// The asynchronous face of one database file. A single worker thread owns the connection and
// runs every call in the order it was handed over; the awaiting coroutine resumes on its own
// (UI) thread. The file is opened, keyed and migrated by the first call.
class Database {
public:
    explicit Database(OpenOptions options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs `work(Connection&)` on the worker; its result or exception reaches the awaiting caller.
    template <class F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        using Result = std::invoke_result_t<F&, Connection&>;
        QFuture<Outcome<Result>> future = handOver([this, work = std::move(work)]() mutable {
            Outcome<Result> outcome;
            try {
                Connection& connection = open();
                if constexpr (std::is_void_v<Result>) {
                    work(connection);
                } else {
                    outcome.value.emplace(work(connection));
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        auto outcome = co_await future;
        co_return unpacked(std::move(outcome));
    }

    // Runs `work` whole inside one transaction on the worker.
    template <class F>
    auto transaction(F work) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        return run([work = std::move(work)](Connection& c) mutable { return c.transaction([&] { return work(c); }); });
    }

    // The same for a write of many rows that may share its transaction: such writes handed over
    // one right after another, with nothing else between them, that wait together for the worker
    // commit once. A commit's disk syncs cost more than hundreds of rows, so a burst of writes
    // then costs about what one larger write costs. Each write still commits or fails as it would
    // alone, in the order handed over: when one of them fails, the shared transaction is rolled
    // back and each runs again in a transaction of its own. So `work` must give the same outcome
    // when it runs a second time after a rollback.
    template <class F>
    auto sharedTransaction(F work) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        using Result = std::invoke_result_t<F&, Connection&>;
        struct Kept {
            QPromise<Outcome<Result>> promise;
            Outcome<Result> outcome;
        };
        const auto kept = std::make_shared<Kept>();
        kept->promise.start();
        QFuture<Outcome<Result>> future = kept->promise.future();
        join(SharedWrite{[kept, work = std::move(work)](Connection& c) mutable {
                             if constexpr (std::is_void_v<Result>)
                                 work(c);
                             else
                                 kept->outcome.value.emplace(work(c));
                         },
                         [kept](std::exception_ptr error) {
                             kept->outcome.error = std::move(error);
                             if (kept->outcome.error)
                                 kept->outcome.value.reset();
                             kept->promise.addResult(std::move(kept->outcome));
                             kept->promise.finish();
                         }});
        auto outcome = co_await future;
        co_return unpacked(std::move(outcome));
    }

    // Closes the file once every call handed over before has finished.
    QCoro::Task<void> close();

private:
    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    template <class T>
    static T unpacked(Outcome<T> outcome)
    {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        return std::move(*outcome.value);
    }
    static void unpacked(Outcome<void> outcome);

    // A write that may share a transaction: the write itself, and how its caller hears of the
    // outcome (no error: what the write kept is its result).
    struct SharedWrite {
        std::function<void(Connection&)> write;
        std::function<void(std::exception_ptr)> settle;
    };
    struct SharedGroup;

    // Every call reaches the worker through here, so that a shared write knows whether anything
    // was handed over since the write before it.
    template <class Job>
    auto handOver(Job job)
    {
        const std::lock_guard lock(m_handing);
        ++m_handedOver;
        return QtConcurrent::run(&m_worker, std::move(job));
    }
    void join(SharedWrite write);
    void runShared(const std::shared_ptr<SharedGroup>& group);

    Connection& open();
    void migrate(Connection& c);

    OpenOptions m_options;
    QThreadPool m_worker;
    std::unique_ptr<Connection> m_connection; // touched by the worker thread only
    std::mutex m_handing;
    quint64 m_handedOver = 0; // calls handed to the worker so far
    std::shared_ptr<SharedGroup> m_openGroup; // the shared writes still waiting for the worker
};

template <>
struct Database::Outcome<void> {
    std::exception_ptr error;
};

inline void Database::unpacked(Outcome<void> outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace sql
