#include "parameters.h"

#include <sqlite3.h>

namespace sql {

void Parameters::null(int index)
{
    keep(sqlite3_bind_null(m_statement, index));
}

void Parameters::integer(int index, qint64 value)
{
    keep(sqlite3_bind_int64(m_statement, index, value));
}

void Parameters::real(int index, double value)
{
    keep(sqlite3_bind_double(m_statement, index, value));
}

void Parameters::text(int index, const QString& value)
{
    if (m_texts.size() < std::size_t(index))
        m_texts.resize(std::size_t(index));
    QByteArray& bytes = m_texts[std::size_t(index) - 1];
    bytes = value.toUtf8();
    keep(sqlite3_bind_text64(m_statement, index, bytes.isNull() ? "" : bytes.constData(), sqlite3_uint64(bytes.size()),
                             SQLITE_STATIC, SQLITE_UTF8));
}

void Parameters::blob(int index, const QByteArray& value)
{
    // The engine reads the bytes in place; the caller's array outlives the statement's step.
    keep(sqlite3_bind_blob64(m_statement, index, value.isNull() ? "" : value.constData(), sqlite3_uint64(value.size()),
                             SQLITE_STATIC));
}

void Parameters::value(int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return null(index);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return integer(index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(index, v.toDouble());
    case QMetaType::QByteArray:
        return blob(index, *static_cast<const QByteArray*>(v.constData()));
    case QMetaType::QString:
        return text(index, *static_cast<const QString*>(v.constData()));
    default:
        return text(index, v.toString());
    }
}

} // namespace sql
