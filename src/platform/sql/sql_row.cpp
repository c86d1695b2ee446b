/*
 * Looks values up by column name, scanning the column list that rows share; the place found there
 * is also the value's place in the row.
 */
#include "sql_row.h"

#include "sql_error.h"

namespace sql {

namespace {

template <typename Text>
int indexIn(const QStringList* columns, Text column)
{
    if (!columns)
        return -1;
    // The first match wins when a join repeats a name.
    for (int i = 0; i < columns->size(); ++i) {
        if (columns->at(i) == column)
            return i;
    }
    return -1;
}

} // namespace

int SqlRow::indexOf(QStringView column) const
{
    return indexIn(m_columns.get(), column);
}
int SqlRow::indexOf(QLatin1StringView column) const
{
    return indexIn(m_columns.get(), column);
}

const QVariant& SqlRow::value(QStringView column) const
{
    const int index = indexOf(column);
    if (index < 0)
        throw SqlError(QStringLiteral("The result has no column %1").arg(column));
    return m_values.at(index);
}

const QVariant& SqlRow::value(QLatin1StringView column, int place) const
{
    // The name at the place must match too, so a wrong guess costs a scan and never gives another
    // column's value.
    if (m_columns && place >= 0 && place < m_columns->size() && m_columns->at(place) == column)
        return m_values.at(place);
    const int index = indexOf(column);
    if (index < 0)
        throw SqlError(QStringLiteral("The result has no column %1").arg(column));
    return m_values.at(index);
}

} // namespace sql
