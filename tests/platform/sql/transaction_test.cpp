#include "fixtures/await.h"
#include "fixtures/raw_file.h"
#include "platform/sql/database.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

QStringList storedNames(sql::Connection& c)
{
    QStringList names;
    for (const sql::SqlRow& row : c.query(QStringLiteral("SELECT name FROM t ORDER BY rowid")))
        names << row.value(0).toString();
    return names;
}

// A COMMIT the engine refuses. `prepare` runs once on the fresh file; `refuse` runs inside the
// transaction and arranges the refusal (on the writer, or through a second connection that it
// may keep open in `other`); `release` lets the writer go on afterwards.
struct RefusedCommit {
    const char* name;
    int engineCode;
    std::function<void(sql::Connection&)> prepare;
    std::function<void(sql::Connection&, std::optional<RawFile>& other, const QString& path)> refuse;
    std::function<void(std::optional<RawFile>& other)> release;
};

} // namespace

TEST(Transactions, ARefusedCommitLeavesNoTransactionOpenAndLaterWritesLast)
{
    const RefusedCommit cases[] = {
        {"deferred foreign key", SQLITE_CONSTRAINT,
         [](sql::Connection& c) {
             c.executeScript(QStringLiteral(
                 "CREATE TABLE parent (id TEXT PRIMARY KEY);"
                 "CREATE TABLE child (parent_id TEXT REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"));
         },
         [](sql::Connection& c, std::optional<RawFile>&, const QString&) {
             c.execute(QStringLiteral("INSERT INTO child (parent_id) VALUES ('missing')"));
         },
         [](std::optional<RawFile>&) {}},
        {"a reader holds the file (busy)", SQLITE_BUSY, [](sql::Connection&) {},
         [](sql::Connection&, std::optional<RawFile>& other, const QString& path) {
             other.emplace(path);
             (*other)->executeScript(QStringLiteral("BEGIN; SELECT count(*) FROM t;"));
         },
         [](std::optional<RawFile>& other) { (*other)->executeScript(QStringLiteral("COMMIT;")); }},
    };
    for (const RefusedCommit& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.db"));
        std::optional<RawFile> writer(std::in_place, path);
        std::optional<RawFile> other;
        (*writer)->executeScript(QStringLiteral("PRAGMA foreign_keys = ON; CREATE TABLE t (name TEXT);"));
        c.prepare(**writer);

        try {
            (*writer)->transaction([&] {
                (*writer)->execute(QStringLiteral("INSERT INTO t (name) VALUES ('refused')"));
                c.refuse(**writer, other, path);
            });
            ADD_FAILURE() << "the COMMIT was not refused";
        } catch (const sql::SqlError& error) {
            EXPECT_EQ(error.engineCode(), c.engineCode) << error.message().toStdString();
        }
        EXPECT_TRUE(sqlite3_get_autocommit((*writer)->handle())) << "the refused transaction is rolled back";
        c.release(other);

        // The connection carries on as new: a transaction, a nested one and a single write.
        (*writer)->transaction([&] {
            (*writer)->execute(QStringLiteral("INSERT INTO t (name) VALUES ('next')"));
            (*writer)->transaction(
                [&] { (*writer)->execute(QStringLiteral("INSERT INTO t (name) VALUES ('nested')")); });
        });
        (*writer)->execute(QStringLiteral("INSERT INTO t (name) VALUES ('single')"));
        other.reset();
        writer.reset();

        RawFile reopened(path);
        EXPECT_EQ(storedNames(*reopened),
                  (QStringList{QStringLiteral("next"), QStringLiteral("nested"), QStringLiteral("single")}));
    }
}

TEST(Transactions, ATransactionTheEngineEndedItselfIsReportedNotCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.db"));
    {
        RawFile file(path);
        file->executeScript(QStringLiteral("CREATE TABLE t (name TEXT);"));
        // As after a full disk or an I/O error, the engine rolls everything back on its own while
        // the body's inner part swallows the error and goes on.
        EXPECT_THROW(file->transaction([&] {
            file->execute(QStringLiteral("INSERT INTO t (name) VALUES ('lost')"));
            try {
                file->transaction([&] {
                    file->executeScript(QStringLiteral("ROLLBACK;"));
                    throw std::runtime_error("inner");
                });
            } catch (const std::runtime_error&) {
            }
            file->execute(QStringLiteral("INSERT INTO t (name) VALUES ('after')"));
        }),
                     sql::SqlError);
        file->transaction([&] { file->execute(QStringLiteral("INSERT INTO t (name) VALUES ('next')")); });
    }
    RawFile reopened(path);
    // 'after' ran outside any transaction, so it stays; what the caller was told failed is 'lost'.
    EXPECT_EQ(storedNames(*reopened), (QStringList{QStringLiteral("after"), QStringLiteral("next")}));
}

TEST(Transactions, AStatementWaitsForAnotherProcessesLockUpToTheBusyTimeout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.db"));
    const auto options = [&](int busyTimeoutMs) {
        sql::OpenOptions o;
        o.path = [path] { return path; };
        o.onCreate = [](sql::Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (name TEXT)")); };
        o.busyTimeoutMs = busyTimeoutMs;
        return o;
    };
    sql::Database db(options(5000));
    await(db.run([](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (name) VALUES ('first')")); }));

    // Another program writes for a moment: the statement waits and then runs.
    RawFile other(path);
    sqlite3_busy_timeout(other->handle(), 5000); // its COMMIT may meet the waiting statement's read
    other->executeScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t (name) VALUES ('other');"));
    QTimer::singleShot(300, [&] { other->executeScript(QStringLiteral("COMMIT;")); });
    await(db.run([](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (name) VALUES ('waited')")); }));
    EXPECT_EQ(await(db.run([](sql::Connection& c) { return storedNames(c); })),
              (QStringList{QStringLiteral("first"), QStringLiteral("other"), QStringLiteral("waited")}));

    // A lock held past the timeout fails the statement as busy, and the file stays usable.
    await(db.close());
    sql::Database impatient(options(100));
    other->executeScript(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        await(impatient.run(
            [](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (name) VALUES ('refused')")); }));
        ADD_FAILURE() << "the write did not wait for the lock";
    } catch (const sql::SqlError& error) {
        EXPECT_EQ(error.engineCode(), SQLITE_BUSY) << error.message().toStdString();
    }
    other->executeScript(QStringLiteral("COMMIT;"));
    await(
        impatient.run([](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO t (name) VALUES ('later')")); }));
    EXPECT_EQ(await(impatient.run([](sql::Connection& c) { return storedNames(c).last(); })), QStringLiteral("later"));
}
