#pragma once

#include "companion.h"
#include "record.h"
#include "sql_row.h"

#include <QHash>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

enum class OnConflict { Fail, Replace, Update };

// The open engine connection. Lives on the database worker thread and is only ever used there;
// values always reach the engine as bound parameters.
class Connection {
public:
    explicit Connection(sqlite3* handle);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement; returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& binds = {});
    // Runs several statements without parameters (schema scripts, pragmas).
    void executeScript(const QString& sql);
    QList<SqlRow> query(const QString& sql, const QVariantList& binds = {});
    // Each row handed to `take` as the engine holds it, read by type (the path of record reads).
    void readEach(const QString& sql, const QVariantList& binds, const std::function<void(const ResultRow&)>& take);
    // The same until `take` answers false: a reader that needs the first rows of a long ordered
    // result leaves the rest unread.
    void readWhile(const QString& sql, const QVariantList& binds, const std::function<bool(const ResultRow&)>& take);
    // The same, each row handed to `take` as it is read instead of all rows kept: a large read
    // builds its records without first holding every row's values. The row passed is valid
    // during the call; a copy of it may be kept.
    void queryEach(const QString& sql, const QVariantList& binds, const std::function<void(const SqlRow&)>& take);
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant queryValue(const QString& sql, const QVariantList& binds = {});

    // Runs `body` inside a transaction (a savepoint when one is already open): everything it
    // did is undone when it throws, and the error goes on to the caller.
    template <class F>
    auto transaction(F&& body) -> decltype(body())
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Typed writes; each runs the integrity check of its table first.
    void writeValues(const TableInfo& table, const ColumnValues& values, OnConflict conflict);
    int updateValues(const TableInfo& table, const ColumnValues& values, const QString& where,
                     const QVariantList& binds);
    int deleteWhere(const TableInfo& table, const QString& where, const QVariantList& binds);

    template <Record R>
    void insert(const R& record)
    {
        writeValues(tableInfo<R>(), toValues(record), OnConflict::Fail);
    }
    template <Record R>
    void insert(const Companion<R>& companion)
    {
        writeValues(tableInfo<R>(), companion.values(), OnConflict::Fail);
    }
    // On a conflict of the primary key, updates the stored row with the written (non-empty) values.
    template <Record R>
    void upsert(const R& record)
    {
        writeValues(tableInfo<R>(), toValues(record), OnConflict::Update);
    }
    // The same with exactly the companion's present slots (a present NULL is written).
    template <Record R>
    void upsert(const Companion<R>& companion)
    {
        writeValues(tableInfo<R>(), companion.values(), OnConflict::Update);
    }
    // On a conflict of the primary key, overwrites every column of the stored row with the
    // record's, an empty optional field as NULL (what upserting Companion::of(record) does), each
    // field bound from its member: the path of bulk writes.
    template <Record R>
    void upsertWhole(const R& record)
    {
        validateWhole(record);
        writeWhole(tableInfo<R>(), OnConflict::Update, [&record](Parameters& p) {
            int index = 1;
            Schema<R>::table.forEachColumn([&](const auto& c) { c.bind(p, index++, record); });
        });
    }
    // The same, but a new row is stored under the row number `rowid` (a stored row keeps its
    // own). Fails with a constraint error when another row holds that number.
    template <Record R>
    void upsertWholeAt(const R& record, qint64 rowid)
    {
        validateWhole(record);
        writeWhole(
            tableInfo<R>(), OnConflict::Update,
            [&record, rowid](Parameters& p) {
                p.integer(1, rowid);
                int index = 2;
                Schema<R>::table.forEachColumn([&](const auto& c) { c.bind(p, index++, record); });
            },
            true);
    }
    // On a conflict of the primary key, replaces the whole stored row; empty fields become NULL.
    template <Record R>
    void insertOrReplace(const R& record)
    {
        writeValues(tableInfo<R>(), toValues(record), OnConflict::Replace);
    }
    template <Record R>
    int update(const Companion<R>& companion, const QString& where, const QVariantList& binds = {})
    {
        return updateValues(tableInfo<R>(), companion.values(), where, binds);
    }
    template <Record R>
    int remove(const QString& where, const QVariantList& binds = {})
    {
        return deleteWhere(tableInfo<R>(), where, binds);
    }

    // SELECT * FROM the record's table WHERE `clause` (which may carry ORDER BY and LIMIT).
    template <Record R>
    QList<R> select(const QString& clause = {}, const QVariantList& binds = {})
    {
        QList<R> records;
        RecordReader<R> reader;
        readEach(selectSql(tableInfo<R>(), clause), binds,
                 [&](const ResultRow& row) { records.append(reader.read(row)); });
        return records;
    }
    // Exactly one row, else an error.
    template <Record R>
    R selectSingle(const QString& clause, const QVariantList& binds = {})
    {
        auto rows = select<R>(clause, binds);
        if (rows.size() != 1)
            throw SqlError(
                QStringLiteral("Expected exactly one row of %1, found %2").arg(tableInfo<R>().name).arg(rows.size()));
        return rows.first();
    }
    // One row or none; several rows are an error.
    template <Record R>
    std::optional<R> selectSingleOrNull(const QString& clause, const QVariantList& binds = {})
    {
        auto rows = select<R>(clause, binds);
        if (rows.size() > 1)
            throw SqlError(
                QStringLiteral("Expected at most one row of %1, found %2").arg(tableInfo<R>().name).arg(rows.size()));
        return rows.isEmpty() ? std::nullopt : std::optional<R>(rows.first());
    }

    // The number of the outermost transaction open now (each one begun gets the next); 0 when
    // none is open.
    quint64 transactionNumber() const { return m_depth > 0 ? m_transactions : 0; }
    // Runs `done` once what was written so far is committed: after the outermost transaction
    // commits, or at once when none is open. Dropped when the part of the transaction it was
    // given in rolls back.
    void afterCommit(std::function<void()> done);

    int userVersion();
    void setUserVersion(int version);

    sqlite3* handle() const { return m_db; }

private:
    static QString selectSql(const TableInfo& table, const QString& clause);
    sqlite3_stmt* prepare(const QString& sql);
    void bindAll(sqlite3_stmt* statement, const QVariantList& binds, const QString& sql);
    // Sets the statement's parameters through `bind`; a value the engine refuses fails the call.
    void bindWith(sqlite3_stmt* statement, const QString& sql, const std::function<void(Parameters&)>& bind);
    void expectParameters(sqlite3_stmt* statement, qsizetype count, const QString& sql);
    // Steps a bound statement to its end; returns the number of rows it changed.
    int run(sqlite3_stmt* statement, const QString& sql);
    [[noreturn]] void fail(const QString& context, int code) const;

    void begin();
    void commit();
    void rollback();

    // With `withRowid`, the row number is the first value written.
    QString insertSql(const TableInfo& table, const QStringList& columns, OnConflict conflict,
                      bool withRowid = false) const;
    struct Insert;
    // The cached INSERT of the columns in `written` (a bit per column position); `columns` names
    // them when it is first built.
    Insert& insertStatement(const TableInfo& table, quint64 written, OnConflict conflict,
                            const std::function<QStringList()>& columns, bool withRowid = false);
    // Runs the INSERT of every column of the table with the parameters `bindRow` sets.
    void writeWhole(const TableInfo& table, OnConflict conflict, const std::function<void(Parameters&)>& bindRow,
                    bool withRowid = false);
    // The result's column names, shared by its rows and kept per statement while they match.
    std::shared_ptr<const QStringList> columnNames(sqlite3_stmt* statement);

    sqlite3* m_db;
    QHash<QString, sqlite3_stmt*> m_statements;
    QHash<sqlite3_stmt*, std::shared_ptr<const QStringList>> m_columnNames;
    // The INSERT per table, written columns and conflict rule, so bulk writes build and look it up once.
    struct Insert {
        QString sql;
        sqlite3_stmt* statement = nullptr;
    };
    std::map<std::tuple<const TableInfo*, quint64, OnConflict, bool>, Insert> m_inserts;
    // The UTF-8 bytes of each bound text parameter, kept until the parameter is bound again.
    std::vector<QByteArray> m_texts;
    int m_depth = 0;
    quint64 m_transactions = 0; // outermost transactions begun
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit; // at the depth each was given
};

} // namespace sql
