#include "server_record.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace ServerRecord {

namespace {

// A received JSON value as compact JSON text; a text is taken as the JSON it already holds.
QString compact(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

[[noreturn]] void typeError(const Mapping& mapping, const Field& field, const QJsonValue& value)
{
    throw TypeError(QStringLiteral("%1.%2: unexpected %3")
                        .arg(QLatin1String(mapping.collection), QLatin1String(field.key),
                             value.isUndefined() ? QStringLiteral("missing value")
                                                 : QStringLiteral("value ") + QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)))
                        .toStdString());
}

QVariant incoming(const Mapping& mapping, const Field& field, const QJsonValue& value)
{
    const auto requireString = [&] {
        if (!value.isString())
            typeError(mapping, field, value);
        return value.toString();
    };
    switch (field.wire) {
    case Wire::Text: return requireString();
    case Wire::OptionalText:
        if (value.isNull() || value.isUndefined())
            return {};
        [[fallthrough]];
    case Wire::ClientText: {
        const QString text = requireString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Wire::Integer: {
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(qint64(number)))
            typeError(mapping, field, value);
        return qint64(number);
    }
    case Wire::Number:
        if (!value.isDouble())
            typeError(mapping, field, value);
        return value.toDouble();
    case Wire::NumericText: {
        bool ok = value.isDouble();
        const double number = value.isString() ? value.toString().trimmed().toDouble(&ok) : value.toDouble();
        if (!ok)
            typeError(mapping, field, value);
        return number;
    }
    case Wire::Boolean:
        if (!value.isBool())
            typeError(mapping, field, value);
        return qint64(value.toBool() ? 1 : 0);
    case Wire::Date: {
        const QDateTime date = fromWireDate(requireString());
        if (!date.isValid())
            typeError(mapping, field, value);
        return qint64(date.toMSecsSinceEpoch() / 1000);
    }
    case Wire::JsonText:
        if (value.isNull() || value.isUndefined() || value.isBool() || value.isDouble())
            typeError(mapping, field, value);
        return compact(value);
    case Wire::OptionalJsonText:
        if (value.isNull() || value.isUndefined())
            return {};
        return compact(value);
    case Wire::UnitValueText: {
        if (value.isString())
            return value.toString();
        if (!value.isArray())
            typeError(mapping, field, value);
        QStringList parts;
        for (const QJsonValue& element : value.toArray())
            // Measures are reals: always printed with their decimal point ("2.0").
            parts << (element.isDouble() ? sql::doubleText(element.toDouble()) : compact(element));
        return QString(QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']'));
    }
    case Wire::OrderOrZero: {
        if (value.isNull() || value.isUndefined())
            return {};
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(qint64(number)))
            typeError(mapping, field, value);
        return qint64(number);
    }
    case Wire::SentOnly: return {};
    }
    return {};
}

QJsonValue outgoing(const Field& field, const sql::ColumnSpec& column, const QVariant& value)
{
    if (!value.isValid())
        return field.wire == Wire::OrderOrZero ? QJsonValue(0) : QJsonValue(QJsonValue::Null);
    switch (column.type) {
    case sql::ColumnType::Boolean: return value.toLongLong() != 0;
    case sql::ColumnType::DateTime: return toWireDate(QDateTime::fromSecsSinceEpoch(value.toLongLong()));
    case sql::ColumnType::Integer: return value.toLongLong();
    case sql::ColumnType::Real: return value.toDouble();
    default: return value.toString();
    }
}

} // namespace

QString toWireDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime fromWireDate(const QString& text)
{
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(iso, Qt::ISODate);
    return date;
}

QJsonObject toRecordValues(const sql::TableInfo& table, const sql::ColumnValues& values, const Mapping& mapping, bool deleting,
                           const QString& userId)
{
    const auto valueOf = [&](const char* column) {
        for (const sql::ColumnValue& v : values) {
            if (v.column == QLatin1String(column))
                return v.value;
        }
        return QVariant();
    };
    QJsonObject record;
    for (const Field& field : mapping.fields) {
        const QVariant value = valueOf(field.column);
        if (field.wire == Wire::OptionalJsonText && !value.isValid())
            continue;
        record.insert(QLatin1String(field.key), outgoing(field, *table.find(QString::fromLatin1(field.column)), value));
    }
    record.insert(QStringLiteral("user_id"), userId);
    if (mapping.deleted == DeletedKey::Always || (mapping.deleted == DeletedKey::WhenDeleting && deleting))
        record.insert(QStringLiteral("isdeleted"), deleting);
    return record;
}

sql::SqlRow fromRecordValues(const sql::TableInfo& table, const QJsonObject& record, const Mapping& mapping)
{
    QStringList columns;
    QVariantList values;
    for (const sql::ColumnSpec& column : table.columns) {
        const QString name = QLatin1String(column.name);
        QVariant value;
        if (name == QLatin1String("action")) {
            value = qint64(0);  // rows from the server are as on the server
        } else if (mapping.createdColumn && name == QLatin1String(mapping.createdColumn)) {
            value = incoming(mapping, Field{"created", mapping.createdColumn, Wire::Date}, record.value(QStringLiteral("created")));
        } else {
            for (const Field& field : mapping.fields) {
                if (name == QLatin1String(field.column)) {
                    value = incoming(mapping, field, record.value(QLatin1String(field.key)));
                    break;
                }
            }
        }
        columns << name;
        values << value;
    }
    return sql::SqlRow(std::make_shared<const QStringList>(columns), values);
}

} // namespace ServerRecord
