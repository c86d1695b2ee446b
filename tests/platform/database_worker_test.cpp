#include "fixtures/await.h"
#include "platform/sql/database.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

sql::OpenOptions plainFile(const QString& path)
{
    sql::OpenOptions options;
    options.path = [path] { return path; };
    options.schemaVersion = 1;
    options.onCreate = [](sql::Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (n INTEGER NOT NULL)")); };
    return options;
}

} // namespace

TEST(DatabaseWorker, UiThreadKeepsRunningWhileAStatementRuns)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("w.db"))));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    // A statement that keeps the worker busy for a good while.
    const qint64 sum = await(db.run([](sql::Connection& c) {
        return c
            .queryValue(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < ?)"
                                       " SELECT sum(i) FROM r"),
                        {qint64(8'000'000)})
            .toLongLong();
    }));
    EXPECT_EQ(sum, qint64(8'000'000) * 8'000'001 / 2);
    EXPECT_GT(ticks, 3) << "the UI thread's timer must fire while the worker computes";
}

TEST(DatabaseWorker, CallsRunInTheOrderGivenAndResumeOnTheCallersThread)
{
    QTemporaryDir dir;
    sql::Database db(plainFile(dir.filePath(QStringLiteral("o.db"))));

    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(
            db.run([i](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (n) VALUES (?)"), {i}); }));
    for (auto& w : writes)
        await(std::move(w));

    const QThread* caller = QThread::currentThread();
    const QThread* resumedOn = nullptr;
    auto read = [&]() -> QCoro::Task<QList<int>> {
        const auto rows = co_await db.run(
            [](sql::Connection& c) { return c.query(QStringLiteral("SELECT n FROM t ORDER BY rowid")); });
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

    EXPECT_THROW(await(db.transaction([](sql::Connection& c) {
                     c.execute(QStringLiteral("INSERT INTO t (n) VALUES (1)"));
                     c.execute(QStringLiteral("INSERT INTO t (n) VALUES (NULL)")); // NOT NULL fails
                 })),
                 sql::SqlError);
    // A nested transaction undoes only its own part.
    await(db.transaction([](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO t (n) VALUES (2)"));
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
                seen << c.queryValue(QString::fromRawData(chars, utf8.size()), {1}).toLongLong();
                std::fill(chars, chars + utf8.size(), QLatin1Char('x'));
                delete[] chars;
            }
            // The same texts again, now owned here: each finds its own statement.
            for (int i = 0; i < 40; ++i)
                seen << c.queryValue(QStringLiteral("SELECT %1 + ?").arg(i), {1}).toLongLong();
            return seen;
        }));
        ASSERT_EQ(values.size(), 80);
        for (int i = 0; i < 80; ++i)
            EXPECT_EQ(values[i], i % 40 + 1) << i;
    } // the connection and its statement cache go here
}
