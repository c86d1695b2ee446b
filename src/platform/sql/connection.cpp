#include "connection.h"

#include <sqlite3.h>

#include <QStringList>

namespace sql {

namespace {

// Resets a cached statement however the step ends, so it can be reused.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

QVariant columnValue(sqlite3_stmt* statement, int i)
{
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                 sqlite3_column_bytes(statement, i));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(statement, i);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(statement, i));
    }
    default:
        return {};
    }
}

} // namespace

Connection::Connection(sqlite3* handle) : m_db(handle)
{
}

Connection::~Connection()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

void Connection::fail(const QString& context, int code) const
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw SqlError(QStringLiteral("%1 (%2)").arg(message, context), code & 0xff);
}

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
    for (int i = 0; i < binds.size(); ++i)
        bind(statement, i + 1, binds.at(i), sql);
}

void Connection::expectParameters(sqlite3_stmt* statement, qsizetype count, const QString& sql)
{
    if (sqlite3_bind_parameter_count(statement) != count) {
        throw SqlError(QStringLiteral("The statement takes %1 values, %2 given (%3)")
                           .arg(sqlite3_bind_parameter_count(statement))
                           .arg(count)
                           .arg(sql));
    }
}

void Connection::bind(sqlite3_stmt* statement, int index, const QVariant& v, const QString& sql)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(statement, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            // The engine reads the bytes in place; the variant outlives the statement's step.
            const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
            rc = sqlite3_bind_blob64(statement, index, bytes.isNull() ? "" : bytes.constData(),
                                     sqlite3_uint64(bytes.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QString:
            rc = bindText(statement, index, *static_cast<const QString*>(v.constData()));
            break;
        default:
            rc = bindText(statement, index, v.toString());
        }
    }
    if (rc != SQLITE_OK)
        fail(sql, rc);
}

int Connection::bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    // The UTF-8 bytes stay in the parameter's own buffer until the statement is next bound, so
    // the engine reads them in place instead of copying them once more.
    if (m_texts.size() < std::size_t(index))
        m_texts.resize(std::size_t(index));
    QByteArray& bytes = m_texts[std::size_t(index) - 1];
    bytes = text.toUtf8();
    return sqlite3_bind_text64(statement, index, bytes.isNull() ? "" : bytes.constData(), sqlite3_uint64(bytes.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

int Connection::execute(const QString& sql, const QVariantList& binds)
{
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset{statement};
    bindAll(statement, binds, sql);
    return run(statement, sql);
}

int Connection::run(sqlite3_stmt* statement, const QString& sql)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    return sqlite3_changes(m_db);
}

void Connection::executeScript(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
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

void Connection::queryEach(const QString& sql, const QVariantList& binds,
                           const std::function<void(const SqlRow&)>& take)
{
    sqlite3_stmt* statement = prepare(sql);
    StatementReset reset{statement};
    bindAll(statement, binds, sql);

    const int count = sqlite3_column_count(statement);
    SqlRow row(columnNames(statement), QVariantList(count));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // A row the caller kept shares the values: the next one gets a list of its own.
        if (!row.m_values.isDetached())
            row.m_values = QVariantList(count);
        for (int i = 0; i < count; ++i)
            row.m_values[i] = columnValue(statement, i);
        take(row);
    }
    if (rc != SQLITE_DONE)
        fail(sql, rc);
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
    if (rc == SQLITE_ROW && sqlite3_column_count(statement) > 0)
        first = columnValue(statement, 0);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    return first;
}

QString Connection::selectSql(const TableInfo& table, const QString& clause)
{
    QString sql = QLatin1String("SELECT * FROM ") + quoted(table.name);
    if (!clause.isEmpty())
        sql += QLatin1String(" WHERE ") + clause;
    return sql;
}

QString Connection::insertSql(const TableInfo& table, const ColumnValues& values, OnConflict conflict) const
{
    QStringList columns;
    QStringList placeholders;
    for (const ColumnValue& v : values) {
        columns << quoted(v.column);
        placeholders << QStringLiteral("?");
    }
    QString sql =
        conflict == OnConflict::Replace ? QLatin1String("INSERT OR REPLACE INTO ") : QLatin1String("INSERT INTO ");
    sql += quoted(table.name);
    sql += columns.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                             : QStringLiteral(" (%1) VALUES (%2)")
                                   .arg(columns.join(QLatin1String(", ")), placeholders.join(QLatin1String(", ")));
    if (conflict == OnConflict::Update) {
        const QString key = table.primaryKey();
        QStringList assignments;
        for (const ColumnValue& v : values) {
            if (v.column != key)
                assignments << QStringLiteral("%1 = excluded.%1").arg(quoted(v.column));
        }
        sql += QStringLiteral(" ON CONFLICT(%1) DO ").arg(quoted(key));
        sql += assignments.isEmpty() ? QStringLiteral("NOTHING")
                                     : QLatin1String("UPDATE SET ") + assignments.join(QLatin1String(", "));
    }
    return sql;
}

void Connection::writeValues(const TableInfo& table, const ColumnValues& values, OnConflict conflict)
{
    const quint64 written = table.validateIntegrity(values, WriteKind::Insert);
    // Values come in column order from records and companions, so the written set names the text.
    auto [entry, isNew] = m_inserts.try_emplace({&table, written, conflict});
    Insert& insert = entry->second;
    if (isNew)
        insert.sql = insertSql(table, values, conflict);
    if (!insert.statement)
        insert.statement = prepare(insert.sql);
    StatementReset reset{insert.statement};
    expectParameters(insert.statement, values.size(), insert.sql);
    for (int i = 0; i < values.size(); ++i)
        bind(insert.statement, i + 1, values.at(i).value, insert.sql);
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
    allBinds << binds;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QLatin1String(", ")));
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    return execute(sql, allBinds);
}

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

void Connection::begin()
{
    executeScript(m_depth == 0 ? QStringLiteral("BEGIN;") : QStringLiteral("SAVEPOINT level%1;").arg(m_depth));
    ++m_depth;
}

// The depth counts only what the engine holds open: it drops after COMMIT or RELEASE has
// succeeded, so a refused COMMIT leaves the transaction to the rollback that follows.
void Connection::commit()
{
    const int level = m_depth - 1;
    executeScript(level == 0 ? QStringLiteral("COMMIT;") : QStringLiteral("RELEASE level%1;").arg(level));
    m_depth = level;
}

void Connection::rollback()
{
    const int level = --m_depth;
    // The engine may have ended the whole transaction itself (a full disk, an I/O error).
    if (sqlite3_get_autocommit(m_db))
        return;
    if (level == 0) {
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = "level" + QByteArray::number(level);
        const QByteArray undo = "ROLLBACK TO " + name + "; RELEASE " + name + ";";
        sqlite3_exec(m_db, undo.constData(), nullptr, nullptr, nullptr);
    }
}

} // namespace sql
