/*
 * Reads the current row straight from the SQLite statement. ResultRow finds a column's place by
 * name and hands out a Cell for it, and the Cell converts the engine's value to a Qt type. Reading
 * as another type than the stored one makes SQLite convert, so code that depends on the stored
 * type asks for that first.
 */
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
    // With duplicate names the first one wins; a row without a column list ends in the throw as
    // well.
    const int index = int(names.indexOf(column));
    if (index < 0)
        throw SqlError(QStringLiteral("The result has no column %1").arg(column));
    return index;
}

Cell ResultRow::cell(int index) const
{
    // The connection is used by its worker thread alone, so the value needs no lock of its own.
    return Cell(sqlite3_column_value(m_statement, index));
}

bool Cell::isNull() const
{
    return sqlite3_value_type(m_value) == SQLITE_NULL;
}

qint64 Cell::integer() const
{
    // NULL reads as 0, so a caller that must tell the two apart asks isNull() first.
    return sqlite3_value_int64(m_value);
}

double Cell::real() const
{
    return sqlite3_value_double(m_value);
}

QString Cell::text() const
{
    // The text first, then its size: asking for the text is what converts a value into it.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(m_value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(m_value));
}

Cell::Type Cell::type() const
{
    switch (sqlite3_value_type(m_value)) {
    case SQLITE_INTEGER:
        return Type::integer;
    case SQLITE_FLOAT:
        return Type::real;
    case SQLITE_TEXT:
        return Type::text;
    case SQLITE_BLOB:
        return Type::blob;
    default:
        return Type::null;
    }
}

QByteArrayView Cell::textBytes() const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(m_value));
    return QByteArrayView(bytes, sqlite3_value_bytes(m_value));
}

QByteArray Cell::blob() const
{
    // An empty blob comes as a null pointer with size 0, which gives an empty array.
    const void* data = sqlite3_value_blob(m_value);
    return QByteArray(static_cast<const char*>(data), sqlite3_value_bytes(m_value));
}

QVariant Cell::value() const
{
    // The type is taken before any read, because SQLite leaves it undefined after a conversion.
    switch (sqlite3_value_type(m_value)) {
    case SQLITE_INTEGER:
        return integer();
    case SQLITE_FLOAT:
        return real();
    case SQLITE_TEXT:
        return text();
    case SQLITE_BLOB:
        return blob();
    default:
        return {};
    }
}

} // namespace sql
