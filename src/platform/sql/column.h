#pragma once

#include "parameters.h"
#include "result_row.h"
#include "sql_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

namespace sql {

// How a record field is stored. Booleans and date-times live in INTEGER columns.
enum class ColumnType { Text, Integer, Real, Blob, Boolean, DateTime };

// Everything the schema and the integrity check need to know about one column.
struct ColumnSpec {
    const char* name = nullptr; // SQL name, snake_case
    const char* field = nullptr; // record field, camelCase
    ColumnType type = ColumnType::Text;
    bool nullable = false;
    bool primaryKey = false;
    int minLength = 0; // length check in UTF-16 code units; maxLength 0 means none
    int maxLength = 0;
    const char* constraint = nullptr; // "UNIQUE" or "REFERENCES table (id)"
    const char* defaultSql = nullptr; // literal SQL default

    bool hasLengthCheck() const { return maxLength > 0; }
    bool requiredOnInsert() const { return !nullable && !defaultSql; }
};

// Conversion of one field type to and from its SQL value (as a QVariant, or bound and read by
// type), text form and JSON form.
template <class T>
struct ValueTraits;

template <>
struct ValueTraits<QString> {
    static constexpr ColumnType type = ColumnType::Text;
    static QVariant toSql(const QString& v) { return v; }
    static QString fromSql(const QVariant& v) { return v.toString(); }
    static void bind(Parameters& p, int i, const QString& v) { p.text(i, v); }
    static QString read(const Cell& v) { return v.text(); }
    static QString text(const QString& v) { return v; }
    static QJsonValue json(const QString& v) { return v; }
};

template <>
struct ValueTraits<int> {
    static constexpr ColumnType type = ColumnType::Integer;
    static QVariant toSql(int v) { return qint64(v); }
    static int fromSql(const QVariant& v) { return int(v.toLongLong()); }
    static void bind(Parameters& p, int i, int v) { p.integer(i, v); }
    static int read(const Cell& v) { return int(v.integer()); }
    static QString text(int v) { return QString::number(v); }
    static QJsonValue json(int v) { return v; }
};

template <>
struct ValueTraits<qint64> {
    static constexpr ColumnType type = ColumnType::Integer;
    static QVariant toSql(qint64 v) { return v; }
    static qint64 fromSql(const QVariant& v) { return v.toLongLong(); }
    static void bind(Parameters& p, int i, qint64 v) { p.integer(i, v); }
    static qint64 read(const Cell& v) { return v.integer(); }
    static QString text(qint64 v) { return QString::number(v); }
    static QJsonValue json(qint64 v) { return v; }
};

// Shortest text that reads back as the same double, always with a decimal point ("1.0").
QString doubleText(double v);

template <>
struct ValueTraits<double> {
    static constexpr ColumnType type = ColumnType::Real;
    static QVariant toSql(double v) { return v; }
    static double fromSql(const QVariant& v) { return v.toDouble(); }
    static void bind(Parameters& p, int i, double v) { p.real(i, v); }
    static double read(const Cell& v) { return v.real(); }
    static QString text(double v) { return doubleText(v); }
    static QJsonValue json(double v) { return v; }
};

template <>
struct ValueTraits<bool> {
    static constexpr ColumnType type = ColumnType::Boolean;
    static qint64 stored(bool v) { return v ? 1 : 0; }
    static bool fromStored(qint64 v) { return v != 0; }
    static QVariant toSql(bool v) { return stored(v); }
    static bool fromSql(const QVariant& v) { return fromStored(v.toLongLong()); }
    static void bind(Parameters& p, int i, bool v) { p.integer(i, stored(v)); }
    static bool read(const Cell& v) { return fromStored(v.integer()); }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QJsonValue json(bool v) { return v; }
};

// Date-times are whole seconds since the epoch; the milliseconds are dropped, and they read
// back as local time.
template <>
struct ValueTraits<QDateTime> {
    static constexpr ColumnType type = ColumnType::DateTime;
    static qint64 stored(const QDateTime& v) { return v.toMSecsSinceEpoch() / 1000; }
    static QDateTime fromStored(qint64 v) { return QDateTime::fromSecsSinceEpoch(v); }
    static QVariant toSql(const QDateTime& v) { return stored(v); }
    static QDateTime fromSql(const QVariant& v) { return fromStored(v.toLongLong()); }
    static void bind(Parameters& p, int i, const QDateTime& v) { p.integer(i, stored(v)); }
    static QDateTime read(const Cell& v) { return fromStored(v.integer()); }
    static QString text(const QDateTime& v) { return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
    static QJsonValue json(const QDateTime& v) { return double(v.toMSecsSinceEpoch()); }
};

// A date-time as the store keeps it, for binding beside values of other types.
inline qint64 storedSeconds(const QDateTime& v)
{
    return ValueTraits<QDateTime>::stored(v);
}

template <>
struct ValueTraits<QByteArray> {
    static constexpr ColumnType type = ColumnType::Blob;
    static QVariant toSql(const QByteArray& v) { return v; }
    static QByteArray fromSql(const QVariant& v) { return v.toByteArray(); }
    static void bind(Parameters& p, int i, const QByteArray& v) { p.blob(i, v); }
    static QByteArray read(const Cell& v) { return v.blob(); }
    static QString text(const QByteArray& v);
    static QJsonValue json(const QByteArray& v);
};

template <class T>
struct ValueTraits<std::optional<T>> {
    static constexpr ColumnType type = ValueTraits<T>::type;
};

template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

// One column of a record type R, bound to the field that holds it.
template <class R, class T>
struct Column {
    using Record = R;
    using Value = T;
    static constexpr bool optional = IsOptional<T>::value;

    ColumnSpec spec;
    T R::*member;

    constexpr Column primaryKey() const
    {
        auto c = *this;
        c.spec.primaryKey = true;
        return c;
    }
    constexpr Column unique() const
    {
        auto c = *this;
        c.spec.constraint = "UNIQUE";
        return c;
    }
    constexpr Column references(const char* clause) const
    {
        auto c = *this;
        c.spec.constraint = clause;
        return c;
    }
    constexpr Column defaultsTo(const char* sqlLiteral) const
    {
        auto c = *this;
        c.spec.defaultSql = sqlLiteral;
        return c;
    }
    constexpr Column length(int min, int max) const
    {
        auto c = *this;
        c.spec.minLength = min;
        c.spec.maxLength = max;
        return c;
    }

    // The field's SQL value; an empty optional is NULL.
    QVariant toSql(const R& record) const
    {
        const T& v = record.*member;
        if constexpr (optional) {
            return v ? ValueTraits<typename IsOptional<T>::Inner>::toSql(*v) : QVariant();
        } else {
            return ValueTraits<T>::toSql(v);
        }
    }

    // Binds the field to parameter `index`; an empty optional as NULL.
    void bind(Parameters& p, int index, const R& record) const
    {
        const T& v = record.*member;
        if constexpr (optional) {
            if (v)
                ValueTraits<typename IsOptional<T>::Inner>::bind(p, index, *v);
            else
                p.null(index);
        } else {
            ValueTraits<T>::bind(p, index, v);
        }
    }
    bool isEmpty(const R& record) const
    {
        if constexpr (optional)
            return !(record.*member).has_value();
        else
            return false;
    }

    void fromSql(R& record, const QVariant& v) const
    {
        if constexpr (optional) {
            using Inner = typename IsOptional<T>::Inner;
            record.*member = v.isValid() ? std::optional<Inner>(ValueTraits<Inner>::fromSql(v)) : std::nullopt;
        } else {
            if (!v.isValid())
                refuseNull();
            record.*member = ValueTraits<T>::fromSql(v);
        }
    }
    // The same from column `index` of a result row.
    void read(R& record, const ResultRow& row, int index) const
    {
        const Cell cell = row.cell(index);
        if constexpr (optional) {
            using Inner = typename IsOptional<T>::Inner;
            record.*member = cell.isNull() ? std::nullopt : std::optional<Inner>(ValueTraits<Inner>::read(cell));
        } else {
            if (cell.isNull())
                refuseNull();
            record.*member = ValueTraits<T>::read(cell);
        }
    }
    [[noreturn]] void refuseNull() const
    {
        throw SqlError(QStringLiteral("Column %1 holds NULL but requires a value").arg(QLatin1String(spec.name)));
    }
    QString text(const R& record) const
    {
        const T& v = record.*member;
        if constexpr (optional)
            return v ? ValueTraits<typename IsOptional<T>::Inner>::text(*v) : QStringLiteral("null");
        else
            return ValueTraits<T>::text(v);
    }

    QJsonValue json(const R& record) const
    {
        const T& v = record.*member;
        if constexpr (optional)
            return v ? ValueTraits<typename IsOptional<T>::Inner>::json(*v) : QJsonValue(QJsonValue::Null);
        else
            return ValueTraits<T>::json(v);
    }
};

// column(&record::field, "sql_name", "recordField"): type and nullability follow the field type.
template <class R, class T>
constexpr Column<R, T> column(T R::*member, const char* name, const char* field)
{
    ColumnSpec spec;
    spec.name = name;
    spec.field = field;
    spec.type = ValueTraits<T>::type;
    spec.nullable = IsOptional<T>::value;
    return Column<R, T>{spec, member};
}

} // namespace sql
