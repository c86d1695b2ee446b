#pragma once

#include "column.h"
#include "sql_row.h"

#include <QList>
#include <QString>

namespace sql {

enum class WriteKind { Insert, Update };

// The untyped description of one table: what DDL generation and the integrity check need.
struct TableInfo {
    QString name;
    QString recordName;
    QString companionName;
    QString serverCollection; // empty for a table kept on the device only
    QList<ColumnSpec> columns;
    // The columns' names as text, in the same order, so writes name their values without copying.
    QStringList columnNames;

    const ColumnSpec* find(QStringView column) const;
    QString primaryKey() const;

    // CREATE TABLE with every column in order, its constraints and the primary key.
    QString createSql() const;
    // The definition of one column as CREATE TABLE and ALTER TABLE ADD COLUMN spell it.
    static QString columnSql(const ColumnSpec& column);
    QString addColumnSql(QStringView column) const;
    // The select list of a joined select: each column as "table"."column" AS "table.column",
    // the names under which fromRow(row, table name) reads it back.
    QString prefixedColumns() const;

    // Refuses a write whose values break a length check, or an insert that lacks a required
    // column, with an InvalidDataError naming every offending column. Throws before any SQL runs.
    // Values come in column order, each column at most once (as records and companions give
    // them). Returns the set of written columns as a bit mask of their positions.
    quint64 validateIntegrity(const ColumnValues& values, WriteKind kind) const;
    // Adds to `problems` what is wrong with a value of `length` characters in `column`.
    static void checkLength(const ColumnSpec& column, qsizetype length, QStringList& problems);
    // Throws the InvalidDataError that lists `problems`.
    [[noreturn]] void refuse(const QStringList& problems) const;
};

// Quotes an identifier for SQL ("order" is a keyword and a column name here).
QString quoted(QStringView identifier);

} // namespace sql
