#include "result_row.h"

#include "sql_error.h"

#include <sqlite3.h>

namespace sql {

int ResultRow::indexOf(QLatin1StringView column, int hint) const
{
    static const QStringList none;
    const QStringList& names = m_columns ? *m_columns : none;
    if (hint >= 0 && hint < names.size() && names.at(hint) == column)
        return hint;
    const int index = int(names.indexOf(column));
    if (index < 0)
        throw SqlError(QStringLiteral("The result has no column %1").arg(column));
    return index;
}

bool ResultRow::isNull(int index) const
{
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

qint64 ResultRow::integer(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

double ResultRow::real(int index) const
{
    return sqlite3_column_double(m_statement, index);
}

QString ResultRow::text(int index) const
{
    // The text first, then its size: asking for the text is what converts a value into it.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, index));
}

QByteArray ResultRow::blob(int index) const
{
    const void* data = sqlite3_column_blob(m_statement, index);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, index));
}

QVariant ResultRow::value(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return integer(index);
    case SQLITE_FLOAT:
        return real(index);
    case SQLITE_TEXT:
        return text(index);
    case SQLITE_BLOB:
        return blob(index);
    default:
        return {};
    }
}

} // namespace sql
