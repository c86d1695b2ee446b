#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>

namespace sql {

// One result row: values by column name. Rows of one statement share their column list.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }

    // The value of a column; an invalid QVariant is SQL NULL. A missing column throws.
    const QVariant& value(QStringView column) const;
    // The same, looking at `place` first.
    const QVariant& value(QLatin1StringView column, int place) const;
    const QVariant& value(int index) const { return m_values.at(index); }
    bool contains(QStringView column) const { return indexOf(column) >= 0; }
    int size() const { return int(m_values.size()); }
    QStringList columns() const { return m_columns ? *m_columns : QStringList{}; }

private:
    friend class Connection; // reads rows into one SqlRow, its values replaced row by row
    int indexOf(QStringView column) const;
    int indexOf(QLatin1StringView column) const;

    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

// A column name with the value written to it; an invalid QVariant writes NULL.
struct ColumnValue {
    QString column;
    QVariant value;
};
using ColumnValues = QList<ColumnValue>;

} // namespace sql
