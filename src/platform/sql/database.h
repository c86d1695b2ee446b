#pragma once

#include "connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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
        QFuture<Outcome<Result>> future = QtConcurrent::run(&m_worker, [this, work = std::move(work)]() mutable {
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
        Outcome<Result> outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*outcome.value);
    }

    // Runs `work` whole inside one transaction on the worker.
    template <class F>
    auto transaction(F work) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        return run([work = std::move(work)](Connection& c) mutable { return c.transaction([&] { return work(c); }); });
    }

    // Closes the file once every call handed over before has finished.
    QCoro::Task<void> close();

private:
    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    Connection& open();

    OpenOptions m_options;
    QThreadPool m_worker;
    std::unique_ptr<Connection> m_connection; // touched by the worker thread only
};

template <>
struct Database::Outcome<void> {
    std::exception_ptr error;
};

} // namespace sql
