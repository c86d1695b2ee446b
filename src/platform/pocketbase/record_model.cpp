/*
 * Converts records and result pages between the server's JSON and typed members. A record's system
 * fields become members of their own and every other key lands in data, from which the getters
 * read; toJson puts the two back together.
 */
#include "record_model.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pb {

namespace {
// The keys fromJson leaves out of data. A name added here without a member to hold it would be
// lost on reading.
const QStringList systemFields{
    QStringLiteral("id"),           QStringLiteral("created"),        QStringLiteral("updated"),
    QStringLiteral("collectionId"), QStringLiteral("collectionName"), QStringLiteral("expand")};

QString jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // The fewest digits that read back as the same double: 3 gives "3" and 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined both end here, so a missing field reads the same as a null one.
    default:
        return {};
    }
}
} // namespace

RecordModel RecordModel::fromJson(const QJsonObject& json)
{
    RecordModel record;
    record.id = json.value(QStringLiteral("id")).toString();
    record.created = json.value(QStringLiteral("created")).toString();
    record.updated = json.value(QStringLiteral("updated")).toString();
    record.collectionId = json.value(QStringLiteral("collectionId")).toString();
    record.collectionName = json.value(QStringLiteral("collectionName")).toString();
    record.expand = json.value(QStringLiteral("expand")).toObject();
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!systemFields.contains(it.key()))
            record.data.insert(it.key(), it.value());
    }
    return record;
}

QJsonObject RecordModel::toJson() const
{
    // Starts from data and inserts the members over it, so a member wins if data holds the same
    // key.
    QJsonObject json = data;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("created"), created);
    json.insert(QStringLiteral("updated"), updated);
    json.insert(QStringLiteral("collectionId"), collectionId);
    json.insert(QStringLiteral("collectionName"), collectionName);
    json.insert(QStringLiteral("expand"), expand);
    return json;
}

QString RecordModel::getStringValue(const QString& field) const
{
    return jsonText(data.value(field));
}

QStringList RecordModel::getListValue(const QString& field) const
{
    const QJsonValue value = data.value(field);
    // A field with a single text is read as a list of one. Any other value that is no array gives
    // an empty list.
    if (value.isString())
        return {value.toString()};
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << jsonText(item);
    return list;
}

ResultList ResultList::fromJson(const QJsonObject& json)
{
    ResultList result;
    result.page = json.value(QStringLiteral("page")).toInt();
    result.perPage = json.value(QStringLiteral("perPage")).toInt();
    result.totalItems = json.value(QStringLiteral("totalItems")).toInt();
    result.totalPages = json.value(QStringLiteral("totalPages")).toInt();
    // An entry that is no object still becomes a record, with empty members, so the positions
    // match those in the answer.
    for (const QJsonValue& item : json.value(QStringLiteral("items")).toArray())
        result.items << RecordModel::fromJson(item.toObject());
    return result;
}

} // namespace pb
