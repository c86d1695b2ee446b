/*
 * Runs SQL on one SQLite handle through cached prepared statements. A call gets its statement by
 * text, binds values to it, steps it, and a guard resets it on the way out; scripts without
 * parameters skip the cache. Typed inserts take a shorter path that finds the ready statement by
 * table, written columns and conflict rule. Nested transactions are one BEGIN with savepoints
 * inside, tracked by a depth counter that also decides when queued callbacks run or are dropped.
 * Engine failures surface as SqlError, which is what makes the transaction wrapper roll back.
 */
#include "connection.h"

#include <sqlite3.h>

#include <QStringList>

#include <algorithm>
#include <utility>

namespace sql {

namespace {

// Resets a cached statement however the step ends, so it can be reused.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset()
    {
        // The result is ignored because a reset repeats the error of the last step, which has been
        // reported by then. Clearing the bindings sets the parameters back to NULL, so no value of
        // this run reaches the next one.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

} // namespace

// Takes over the handle: the destructor closes it.
Connection::Connection(sqlite3* handle) : m_db(handle)
{
    // Statements are prepared once and rebound: a plan that looked at bound values (a bound
    // LIMIT does) would be compiled again on every rebind.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
}

Connection::~Connection()
{
    // Statements go before the handle: with one still unfinalized, sqlite3_close_v2 would keep the
    // connection alive in the background.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

// Call it before anything else touches the handle, since the engine keeps only its latest message.
// The mask reduces an extended code to its primary one: 2067, a unique violation, becomes 19,
// SQLITE_CONSTRAINT, so callers compare against primary codes.
void Connection::fail(const QString& context, int code) const
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw SqlError(QStringLiteral("%1 (%2)").arg(message, context), code & 0xff);
}

// The same text gives the same statement object, so a text must not be run again while an outer
// read of it is still stepping. Only the first statement in the text is compiled; several at once
// belong in executeScript.
sqlite3_stmt* Connection::prepare(const QString& sql)
{
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return cached;
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(sql, rc);
    // A deep copy: the caller's text may be raw data it frees or reuses after the call.
    m_statements.insert(QString(sql.constData(), sql.size()), statement);
    return statement;
}

void Connection::bindAll(sqlite3_stmt* statement, const QVariantList& binds, const QString& sql)
{
    expectParameters(statement, binds.size(), sql);
    // The engine numbers parameters from 1, the list from 0.
    bindWith(statement, sql, [&binds](Parameters& p) {
        for (int i = 0; i < binds.size(); ++i)
            p.value(i + 1, binds.at(i));
    });
}

void Connection::bindWith(sqlite3_stmt* statement, const QString& sql, const std::function<void(Parameters&)>& bind)
{
    Parameters parameters(statement, m_texts);
    bind(parameters);
    // Checked once after all values are set, so `bind` need not test each one.
    if (parameters.result() != SQLITE_OK)
        fail(sql, parameters.result());
}

void Connection::expectParameters(sqlite3_stmt* statement, qsizetype count, const QString& sql)
{
    // The engine treats an unbound parameter as NULL, so too few values would otherwise run
    // without an error and write or match NULL.
    if (sqlite3_bind_parameter_count(statement) != count) {
        throw SqlError(QStringLiteral("The statement takes %1 values, %2 given (%3)")
                           .arg(sqlite3_bind_parameter_count(statement))
                           .arg(count)
                           .arg(sql));
    }
}

int Connection::execute(const QString& sql, const QVariantList& binds)
{
    sqlite3_stmt* statement = prepare(sql);
    // Set up before binding, so a refused value or a wrong count also leaves the cached statement
    // cleared.
    StatementReset reset{statement};
    bindAll(statement, binds, sql);
    return run(statement, sql);
}

int Connection::run(sqlite3_stmt* statement, const QString& sql)
{
    int rc;
    // Rows are discarded, but stepping must go on to SQLITE_DONE for the statement to complete.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    // The engine counts the latest INSERT, UPDATE or DELETE, so the number has meaning only after
    // one of these.
    return sqlite3_changes(m_db);
}

void Connection::executeScript(const QString& sql)
{
    char* error = nullptr;
    // Stops at the first statement that fails; those before it keep their effect unless an open
    // transaction is rolled back.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied before the engine's buffer is freed below. The buffer can be null, in which case
        // the general text for the code is used.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqlError(QStringLiteral("%1 (%2)").arg(message, sql), rc & 0xff);
    }
}

std::shared_ptr<const QStringList> Connection::columnNames(sqlite3_stmt* statement)
{
    // A statement the engine prepares again after a change of the schema may name other
    // columns, so the kept list is checked against the statement's names before each use.
    const int count = sqlite3_column_count(statement);
    std::shared_ptr<const QStringList>& kept = m_columnNames[statement];
    const auto matches = [&] {
        if (!kept || kept->size() != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!QAnyStringView::equal(kept->at(i), QUtf8StringView(sqlite3_column_name(statement, i))))
                return false;
        return true;
    };
    if (!matches()) {
        QStringList names;
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QString::fromUtf8(sqlite3_column_name(statement, i));
        // Replaced, never edited in place: rows handed out earlier may still share the old list.
        kept = std::make_shared<const QStringList>(std::move(names));
    }
    return kept;
}

QList<SqlRow> Connection::query(const QString& sql, const QVariantList& binds)
{
    QList<SqlRow> rows;
    queryEach(sql, binds, [&rows](const SqlRow& row) { rows.append(row); });
    return rows;
}

void Connection::readEach(const QString& sql, const QVariantList& binds,
                          const std::function<void(const ResultRow&)>& take)
{
    readWhile(sql, binds, [&take](const ResultRow& row) {
        take(row);
        return true;
    });
}

void Connection::readWhile(const QString& sql, const QVariantList& binds,
                           const std::function<bool(const ResultRow&)>& take)
{
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset{statement};
    bindAll(statement, binds, sql);
    // One row object serves the whole loop; it reads whatever row the statement stands on, so its
    // contents change with each step.
    const ResultRow row(statement, columnNames(statement));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        if (!take(row))
            return;
    if (rc != SQLITE_DONE)
        fail(sql, rc);
}

void Connection::queryEach(const QString& sql, const QVariantList& binds,
                           const std::function<void(const SqlRow&)>& take)
{
    SqlRow values;
    readEach(sql, binds, [&](const ResultRow& row) {
        // A row the caller kept shares the values: the next one gets a list of its own.
        if (!values.m_columns)
            values.m_columns = row.sharedColumns();
        // Also true for the first row, when the list is still empty. Without the detached test,
        // the writes below would first copy a kept row's old values only to overwrite them.
        if (values.m_values.size() != row.size() || !values.m_values.isDetached())
            values.m_values = QVariantList(row.size());
        for (int i = 0; i < row.size(); ++i)
            values.m_values[i] = row.value(i);
        take(values);
    });
}

QVariant Connection::queryValue(const QString& sql, const QVariantList& binds)
{
    // Asked once per row by bulk writes: the first value is kept, without building rows, and
    // the statement still runs to its end so a later failure is not lost.
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset{statement};
    bindAll(statement, binds, sql);
    QVariant first;
    int rc = sqlite3_step(statement);
    // Read before the next step, which invalidates the current row. No column names are needed, as
    // the value is taken by position.
    if (rc == SQLITE_ROW && sqlite3_column_count(statement) > 0)
        first = ResultRow(statement, nullptr).value(0);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    return first;
}

// The clause follows WHERE directly, so one that only sorts needs a condition in front, such as `1
// ORDER BY id`.
QString Connection::selectSql(const TableInfo& table, const QString& clause)
{
    QString sql = QLatin1String("SELECT * FROM ") + quoted(table.name);
    if (!clause.isEmpty())
        sql += QLatin1String(" WHERE ") + clause;
    return sql;
}

QString Connection::insertSql(const TableInfo& table, const QStringList& columns, OnConflict conflict,
                              bool withRowid) const
{
    QStringList quotedColumns;
    QStringList placeholders;
    // The row number comes first in both lists, matching writeWhole's callers, which bind it as
    // parameter 1 and the columns from 2.
    if (withRowid) {
        quotedColumns << QStringLiteral("rowid");
        placeholders << QStringLiteral("?");
    }
    for (const QString& column : columns) {
        quotedColumns << quoted(column);
        placeholders << QStringLiteral("?");
    }
    QString sql =
        conflict == OnConflict::Replace ? QLatin1String("INSERT OR REPLACE INTO ") : QLatin1String("INSERT INTO ");
    sql += quoted(table.name);
    sql += columns.isEmpty()
        ? QStringLiteral(" DEFAULT VALUES")
        : QStringLiteral(" (%1) VALUES (%2)")
              .arg(quotedColumns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", ")));
    // For columns id and name with key id this adds, quoting aside, `ON CONFLICT(id) DO UPDATE SET
    // name = excluded.name`, where excluded is the row that was to be inserted. With id alone
    // nothing is left to assign, so the stored row stays as it is.
    if (conflict == OnConflict::Update) {
        const QString key = table.primaryKey();
        QStringList assignments;
        for (const QString& column : columns) {
            if (column != key)
                assignments << QStringLiteral("%1 = excluded.%1").arg(quoted(column));
        }
        sql += QStringLiteral(" ON CONFLICT(%1) DO ").arg(quoted(key));
        sql += assignments.isEmpty() ? QStringLiteral("NOTHING")
                                     : QLatin1String("UPDATE SET ") + assignments.join(QLatin1String(", "));
    }
    return sql;
}

Connection::Insert& Connection::insertStatement(const TableInfo& table, quint64 written, OnConflict conflict,
                                                const std::function<QStringList()>& columns, bool withRowid)
{
    // Tables are told apart by address, so a TableInfo must outlive the connection's use of it.
    // Map nodes do not move, so the returned reference stays good when other entries are added.
    auto [entry, isNew] = m_inserts.try_emplace({&table, written, conflict, withRowid});
    Insert& insert = entry->second;
    if (isNew)
        insert.sql = insertSql(table, columns(), conflict, withRowid);
    // Tested apart from `isNew`: if preparing threw last time, the entry has its text but no
    // statement, and this call tries again.
    if (!insert.statement)
        insert.statement = prepare(insert.sql);
    return insert;
}

void Connection::writeValues(const TableInfo& table, const ColumnValues& values, OnConflict conflict)
{
    const quint64 written = table.validateIntegrity(values, WriteKind::Insert);
    // Values come in column order from records and companions, so the written set names the text.
    Insert& insert = insertStatement(table, written, conflict, [&values] {
        QStringList columns;
        for (const ColumnValue& v : values)
            columns << v.column;
        return columns;
    });
    StatementReset reset{insert.statement};
    expectParameters(insert.statement, values.size(), insert.sql);
    bindWith(insert.statement, insert.sql, [&values](Parameters& p) {
        for (int i = 0; i < values.size(); ++i)
            p.value(i + 1, values.at(i).value);
    });
    run(insert.statement, insert.sql);
}

void Connection::writeWhole(const TableInfo& table, OnConflict conflict,
                            const std::function<void(Parameters&)>& bindRow, bool withRowid)
{
    // One bit per column: three columns give (1 << 3) - 1 = 7, the same form writeValues uses for
    // a partial set. The shift holds for up to 63 columns.
    const quint64 every = (quint64(1) << table.columns.size()) - 1;
    Insert& insert = insertStatement(
        table, every, conflict, [&table] { return table.columnNames; }, withRowid);
    StatementReset reset{insert.statement};
    bindWith(insert.statement, insert.sql, bindRow);
    run(insert.statement, insert.sql);
}

int Connection::updateValues(const TableInfo& table, const ColumnValues& values, const QString& where,
                             const QVariantList& binds)
{
    table.validateIntegrity(values, WriteKind::Update);
    if (values.isEmpty())
        return 0;
    QStringList assignments;
    QVariantList allBinds;
    for (const ColumnValue& v : values) {
        assignments << quoted(v.column) + QLatin1String(" = ?");
        allBinds << v.value;
    }
    // Placeholders are matched by position, and SET stands before WHERE, so the new values must
    // precede the caller's. Two columns and one condition value bind as 1, 2 and 3.
    allBinds << binds;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QLatin1String(", ")));
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    return execute(sql, allBinds);
}

// An empty `where` deletes all rows of the table.
int Connection::deleteWhere(const TableInfo& table, const QString& where, const QVariantList& binds)
{
    QString sql = QLatin1String("DELETE FROM ") + quoted(table.name);
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    return execute(sql, binds);
}

int Connection::userVersion()
{
    return queryValue(QStringLiteral("PRAGMA user_version")).toInt();
}

void Connection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the version is our own integer.
    executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

// Nested calls run as BEGIN (depth 1), SAVEPOINT level1 (depth 2), then RELEASE level1 and COMMIT.
// The depth rises only after the engine accepted the statement.
void Connection::begin()
{
    executeScript(m_depth == 0 ? QStringLiteral("BEGIN;") : QStringLiteral("SAVEPOINT level%1;").arg(m_depth));
    if (m_depth == 0)
        ++m_transactions;
    ++m_depth;
}

// The depth counts only what the engine holds open: it drops after COMMIT or RELEASE has
// succeeded, so a refused COMMIT leaves the transaction to the rollback that follows.
void Connection::commit()
{
    const int level = m_depth - 1;
    executeScript(level == 0 ? QStringLiteral("COMMIT;") : QStringLiteral("RELEASE level%1;").arg(level));
    m_depth = level;
    if (level > 0) {
        // Released into the enclosing part: they go when that one rolls back.
        for (auto& [depth, done] : m_afterCommit)
            depth = std::min(depth, level);
        return;
    }
    // Emptied before the callbacks run, so one that opens a transaction and queues more does not
    // alter the list being walked.
    const auto committed = std::exchange(m_afterCommit, {});
    for (const auto& [depth, done] : committed)
        done();
}

void Connection::afterCommit(std::function<void()> done)
{
    if (m_depth == 0)
        done();
    else
        m_afterCommit.emplace_back(m_depth, std::move(done));
}

void Connection::rollback()
{
    const int level = --m_depth;
    // Undoing level1 goes from depth 2 to 1: callbacks given at depth 2 are dropped, those given
    // at 1 wait on.
    std::erase_if(m_afterCommit, [&](const auto& entry) { return entry.first > level; });
    // The engine may have ended the whole transaction itself (a full disk, an I/O error).
    if (sqlite3_get_autocommit(m_db)) {
        m_afterCommit.clear();
        return;
    }
    if (level == 0) {
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = "level" + QByteArray::number(level);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it,
        // so the engine's nesting matches the depth again.
        const QByteArray undo = "ROLLBACK TO " + name + "; RELEASE " + name + ";";
        sqlite3_exec(m_db, undo.constData(), nullptr, nullptr, nullptr);
    }
}

} // namespace sql
