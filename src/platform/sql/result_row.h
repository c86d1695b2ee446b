#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3_stmt;
struct sqlite3_value;

namespace sql {

// One value of the current row, taken from the statement once and then read by type: a record
// field asks whether it is NULL and reads it without going back to the statement for each.
// Valid only while the row is current.
class Cell {
public:
    explicit Cell(sqlite3_value* value) : m_value(value) {}

    bool isNull() const;
    qint64 integer() const;
    double real() const;
    QString text() const;
    enum class Type { null, integer, real, text, blob };
    // How the value is stored.
    Type type() const;
    // The text's UTF-8 bytes without a copy, valid while the row is current; a value of another
    // type is converted first, as by text().
    QByteArrayView textBytes() const;
    QByteArray blob() const;
    // By the stored value's type; NULL is an invalid QVariant.
    QVariant value() const;

private:
    sqlite3_value* m_value;
};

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

    Cell cell(int index) const;
    bool isNull(int index) const { return cell(index).isNull(); }
    qint64 integer(int index) const { return cell(index).integer(); }
    double real(int index) const { return cell(index).real(); }
    QString text(int index) const { return cell(index).text(); }
    QByteArray blob(int index) const { return cell(index).blob(); }
    QVariant value(int index) const { return cell(index).value(); }

private:
    sqlite3_stmt* m_statement;
    std::shared_ptr<const QStringList> m_columns;
};

} // namespace sql
