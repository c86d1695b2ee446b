/*
 * Runs SQL through a sql::Database that does its work on a worker thread, and checks what the
 * calling thread sees of it. Each test creates its own database file in a temporary directory,
 * hands lambdas to run, transaction or sharedTransaction, and awaits the returned tasks. Most
 * outcomes are read back from table t, whose contents show which writes were kept and in what
 * order. Tests about calls that wait together first block the worker with HeldWorker, then hand
 * over the calls, release it, and only then await the results.
 */
#include "fixtures/await.h"
#include "platform/sql/database.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

sql::OpenOptions plainFile(const QString& path)
{
    sql::OpenOptions options;
    options.path = [path] { return path; };
    options.schemaVersion = 1;
    // NOT NULL gives the tests a statement that fails on demand: inserting NULL raises SqlError,
    // while any integer is accepted.
    options.onCreate = [](sql::Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (n INTEGER NOT NULL)")); };
    return options;
}

} // namespace

TEST(DatabaseWorker, UiThreadKeepsRunningWhileAStatementRuns)
{
    // Declared before the database, so it is destroyed after it and the directory is still there
    // while the database goes away.
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("w.db"))));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    // The count rises only while this thread processes events, so it measures whether await keeps
    // the event loop turning.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    // A statement that keeps the worker busy for a good while.
    const qint64 sum = await(db.run([](sql::Connection& c) {
        // The recursion starts at 1 and adds a row while i is below the bound value, so r holds 1
        // to 8,000,000 and SQLite has to step through all of them.
        return c
            .queryValue(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < ?)"
                                       " SELECT sum(i) FROM r"),
                        {qint64(8'000'000)})
            .toLongLong();
    }));
    // The sum of 1 to n is n(n + 1) / 2, here 32,000,004,000,000. The cast makes the
    // multiplication 64-bit, as the product would overflow an int.
    EXPECT_EQ(sum, qint64(8'000'000) * 8'000'001 / 2);
    // Four ticks at 5 ms need about 20 ms, so the statement above must stay slow enough to span
    // them.
    EXPECT_GT(ticks, 3) << "the UI thread's timer must fire while the worker computes";
}

TEST(DatabaseWorker, CallsRunInTheOrderGivenAndResumeOnTheCallersThread)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("o.db"))));

    // All twenty writes are handed over before the first is awaited, so their order comes from the
    // database and not from this thread waiting between them.
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(
            db.run([i](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (n) VALUES (?)"), {i}); }));
    for (auto& w : writes)
        await(std::move(w));

    const QThread* caller = QThread::currentThread();
    const QThread* resumedOn = nullptr;
    // The captures live in the lambda object, not in the coroutine's frame, so `read` has to stay
    // alive until the task has finished. Calling a temporary lambda here could leave them dangling
    // after the co_await.
    auto read = [&]() -> QCoro::Task<QList<int>> {
        // Rows get increasing rowids as they are inserted, so sorting by rowid shows the order in
        // which the writes ran.
        const auto rows = co_await db.run(
            [](sql::Connection& c) { return c.query(QStringLiteral("SELECT n FROM t ORDER BY rowid")); });
        // Taken after the co_await, this is the thread the coroutine continues on, not the one
        // that ran the query.
        resumedOn = QThread::currentThread();
        QList<int> values;
        for (const auto& r : rows)
            values << r.value(0).toInt();
        co_return values;
    };
    const QList<int> values = await(read());
    ASSERT_EQ(values.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(values[i], i);
    EXPECT_EQ(resumedOn, caller);
}

TEST(DatabaseWorker, ATransactionThatThrowsLeavesNothingAndTheErrorReachesTheCaller)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("t.db"))));

    // The first insert is valid by itself. It has to vanish with the second, which the final read
    // confirms by finding no 1.
    EXPECT_THROW(await(db.transaction([](sql::Connection& c) {
                     c.execute(QStringLiteral("INSERT INTO t (n) VALUES (1)"));
                     c.execute(QStringLiteral("INSERT INTO t (n) VALUES (NULL)")); // NOT NULL fails
                 })),
                 sql::SqlError);
    // A nested transaction undoes only its own part.
    await(db.transaction([](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t (n) VALUES (2)"));
        // The exception is caught inside the outer transaction's body. If it escaped, the outer
        // transaction would fail too and the 2 would be lost with the 3.
        try {
            c.transaction([&] {
                c.execute(QStringLiteral("INSERT INTO t (n) VALUES (3)"));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    }));
    const auto count =
        await(db.run([](sql::Connection& c) { return c.queryValue(QStringLiteral("SELECT group_concat(n) FROM t")); }));
    EXPECT_EQ(count.toString(), QStringLiteral("2"));
}

TEST(DatabaseWorker, AStatementTextTheCallerFreesAfterTheCallLeavesTheStatementCacheSound)
{
    QTemporaryDir dir;
    {
        sql::Database db(plainFile(dir.filePath(QStringLiteral("k.db"))));
        const QList<qint64> values = await(db.run([](sql::Connection& c) {
            QList<qint64> seen;
            for (int i = 0; i < 40; ++i) {
                // Text in memory the caller owns, handed over without a copy, then freed and
                // its memory reused for a different text.
                const QByteArray utf8 = QStringLiteral("SELECT %1 + ?").arg(i).toUtf8();
                auto* chars = new QChar[utf8.size()];
                for (int k = 0; k < utf8.size(); ++k)
                    chars[k] = QLatin1Char(utf8[k]);
                // fromRawData points at chars instead of copying it, so a statement cache that
                // kept this string as its key would hold a pointer into memory freed just below.
                seen << c.queryValue(QString::fromRawData(chars, utf8.size()), {1}).toLongLong();
                // Overwriting the text first changes any key still pointing here, even if the
                // allocator does not reuse the block.
                std::fill(chars, chars + utf8.size(), QLatin1Char('x'));
                delete[] chars;
            }
            // The same texts again, now owned here: each finds its own statement.
            for (int i = 0; i < 40; ++i)
                seen << c.queryValue(QStringLiteral("SELECT %1 + ?").arg(i), {1}).toLongLong();
            return seen;
        }));
        ASSERT_EQ(values.size(), 80);
        // Both rounds yield 1 to 40. Index 45, for example, is the second run of "SELECT 5 + ?"
        // with 1 bound, so it must be 45 % 40 + 1 = 6.
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(values[i], i % 40 + 1) << i;
    } // the connection and its statement cache go here
}

namespace {

// Keeps the worker busy until released, so that what is handed over meanwhile waits together.
class HeldWorker {
public:
    // The job captures `this` and waits on the promise from the worker thread, so the object must
    // stay where it is until release has returned.
    explicit HeldWorker(sql::Database& db)
        : m_holding(db.run([this](sql::Connection&) { m_released.get_future().wait(); }))
    {
    }
    void release()
    {
        // A promise can be set only once, so each object serves for one hold and a second hold
        // needs a new HeldWorker.
        m_released.set_value();
        await(std::move(m_holding));
    }

private:
    // Must stay above m_holding: members are initialised in declaration order, and the job started
    // by m_holding's initialiser may use the promise at once.
    std::promise<void> m_released;
    QCoro::Task<void> m_holding;
};

// A shared write of `n` that answers the number of the transaction it ran in.
QCoro::Task<quint64> writeShared(sql::Database& db, std::optional<int> n)
{
    // `n` is captured by value because the job may run after this function has returned. The
    // number is read inside the transaction, so writes that share a commit answer the same one.
    return db.sharedTransaction([n](sql::Connection& c) {
        // An empty optional becomes a null QVariant, which is bound as NULL and breaks the
        // column's NOT NULL rule.
        c.execute(QStringLiteral("INSERT INTO t (n) VALUES (?)"), {n ? QVariant(*n) : QVariant()}); // none: refused
        return c.transactionNumber();
    });
}

// The inner query sorts first, so the joined text lists the numbers in insertion order.
QString storedNumbers(sql::Database& db)
{
    return await(db.run([](sql::Connection& c) {
                     return c.queryValue(QStringLiteral("SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY rowid)"));
                 }))
        .toString();
}

} // namespace

TEST(DatabaseWorker, SharedWritesWaitingTogetherCommitOnceAndEachFailsAlone)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("s.db"))));
    await(db.run([](sql::Connection&) {})); // opened

    HeldWorker held(db);
    auto first = writeShared(db, 1);
    auto second = writeShared(db, 2);
    auto third = writeShared(db, 3);
    held.release();
    const quint64 shared = await(std::move(first));
    // Rules out zero, since three equal zeros would also pass the two comparisons below.
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(await(std::move(second)), shared);
    EXPECT_EQ(await(std::move(third)), shared);

    // One refused among them: the others commit as they would alone, in order, and only the
    // refused one hears of the failure.
    HeldWorker heldAgain(db);
    auto four = writeShared(db, 4);
    auto refused = writeShared(db, std::nullopt);
    auto five = writeShared(db, 5);
    heldAgain.release();
    const quint64 fourIn = await(std::move(four));
    EXPECT_THROW(await(std::move(refused)), sql::SqlError);
    const quint64 fiveIn = await(std::move(five));
    // Had all three succeeded they would have shared one number, as above. Different numbers show
    // that 4 and 5 were committed separately once the write between them failed.
    EXPECT_NE(fourIn, fiveIn);
    EXPECT_EQ(storedNumbers(db), QStringLiteral("1,2,3,4,5"));
}

TEST(DatabaseWorker, ACallHandedOverBetweenSharedWritesKeepsItsPlaceInTheOrder)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("p.db"))));
    await(db.run([](sql::Connection&) {}));

    HeldWorker held(db);
    auto first = writeShared(db, 1);
    // A plain call rather than a shared write. Its answer "1" shows that the first write was
    // already done and the second had not yet run.
    auto between = db.run([](sql::Connection& c) {
        // Runs after the first shared write and before the second, which may not join the first.
        return c.queryValue(QStringLiteral("SELECT group_concat(n) FROM t")).toString();
    });
    auto second = writeShared(db, 2);
    held.release();
    const quint64 firstIn = await(std::move(first));
    EXPECT_EQ(await(std::move(between)), QStringLiteral("1"));
    EXPECT_NE(await(std::move(second)), firstIn);
}

TEST(DatabaseWorker, WhatWaitsForTheCommitRunsOnceItCommitsAndNeverAfterARollback)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("c.db"))));
    const QStringList heard = await(db.run([](sql::Connection& c) {
        QStringList said;
        c.afterCommit([&] { said << QStringLiteral("at once, outside a transaction"); });
        c.transaction([&] {
            c.afterCommit([&] { said << QStringLiteral("outer"); });
            // This inner transaction succeeds, but its callback still waits for the outer commit,
            // so it is heard after "before the commit".
            c.transaction([&] { c.afterCommit([&] { said << QStringLiteral("released savepoint"); }); });
            try {
                c.transaction([&] {
                    c.afterCommit([&] { said << QStringLiteral("rolled-back savepoint"); });
                    throw std::runtime_error("undone");
                });
            } catch (const std::runtime_error&) {
            }
            said << QStringLiteral("before the commit");
        });
        try {
            c.transaction([&] {
                // The inner transaction ends normally here. Its callback is dropped because the
                // enclosing transaction then throws.
                c.transaction([&] { c.afterCommit([&] { said << QStringLiteral("rolled back with its parent"); }); });
                throw std::runtime_error("undone");
            });
        } catch (const std::runtime_error&) {
        }
        return said;
    }));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("at once, outside a transaction"), QStringLiteral("before the commit"),
                                  QStringLiteral("outer"), QStringLiteral("released savepoint")}));
}
