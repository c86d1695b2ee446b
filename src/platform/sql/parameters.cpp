#include "parameters.h"

#include <sqlite3.h>

#include <algorithm>

namespace sql {

namespace {

// Copies `value` into `bytes` when it is ASCII alone, as most values are (ids, times, numbers,
// JSON), into the storage the buffer kept from the value bound before at its place, so that a
// write of many rows allocates nothing per value. Gives the length, or -1 for a text beyond ASCII,
// which Qt's own encoder takes. A buffer far larger than the value is let go.
qsizetype copyAscii(QByteArray& bytes, QStringView value)
{
    const qsizetype length = value.size();
    if (bytes.size() < length || bytes.size() > std::max<qsizetype>(4 * length, 4096))
        bytes = QByteArray(std::max<qsizetype>(length, 64), Qt::Uninitialized);
    char* out = bytes.data();
    const char16_t* in = value.utf16();
    for (qsizetype i = 0; i < length; ++i) {
        if (in[i] >= 0x80)
            return -1;
        out[i] = char(in[i]);
    }
    return length;
}

} // namespace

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
    qsizetype length = copyAscii(bytes, value);
    if (length < 0) {
        bytes = value.toUtf8();
        length = bytes.size();
    }
    keep(
        sqlite3_bind_text64(m_statement, index, bytes.constData(), sqlite3_uint64(length), SQLITE_STATIC, SQLITE_UTF8));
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
