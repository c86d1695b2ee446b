#include "sql_row.h"

#include "sql_error.h"

namespace sql {

int SqlRow::indexOf(QStringView column) const
{
    if (!m_columns)
        return -1;
    for (int i = 0; i < m_columns->size(); ++i) {
        if (m_columns->at(i) == column)
            return i;
    }
    return -1;
}

const QVariant& SqlRow::value(QStringView column) const
{
    const int index = indexOf(column);
    if (index < 0)
        throw SqlError(QStringLiteral("The result has no column %1").arg(column));
    return m_values.at(index);
}

} // namespace sql
