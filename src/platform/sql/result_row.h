#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3_stmt;

namespace sql {

// The current row of a statement being stepped, read column by column and by type: a table's
// records are built from it without a QVariant per value. Valid only while the row is current.
class ResultRow {
public:
    ResultRow(sqlite3_stmt* statement, std::shared_ptr<const QStringList> columns)
        : m_statement(statement), m_columns(std::move(columns))
    {
    }

    int size() const { return m_columns ? int(m_columns->size()) : 0; }
    // The names of the columns, shared by every row of the statement.
    const std::shared_ptr<const QStringList>& sharedColumns() const { return m_columns; }
    // The place of `column`, looked for at `hint` first (a select of a table gives its columns in
    // their declared order); a column the row lacks throws.
    int indexOf(QLatin1StringView column, int hint) const;

    bool isNull(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;
    QString text(int index) const;
    QByteArray blob(int index) const;
    // By the stored value's type; NULL is an invalid QVariant.
    QVariant value(int index) const;

private:
    sqlite3_stmt* m_statement;
    std::shared_ptr<const QStringList> m_columns;
};

} // namespace sql
