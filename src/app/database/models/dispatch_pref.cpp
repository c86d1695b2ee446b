/*
 * Turns an unsaved dispatch form into JSON and back, and loads it from the preferences. One list
 * of keys drives both directions, so a key's position ties it to its field. Decoding is all or
 * nothing: a missing date, a missing batch list or a value of the wrong kind gives no form instead
 * of a partly filled one. A failed read of the preference is logged and also gives none.
 */
#include "dispatch_pref.h"

#include "app/database/models/preference_db.h"
#include "app/domain/date_time_text.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The order is part of the code's contract: toJson and fromJsonString address the keys by index,
// and toJsonString writes them in this sequence. Moving one means changing all three together.
const QStringList keys{QStringLiteral("date"),      QStringLiteral("batches"),   QStringLiteral("client"),
                       QStringLiteral("docNo"),     QStringLiteral("invoiceNo"), QStringLiteral("poNo"),
                       QStringLiteral("vehicleNo"), QStringLiteral("note")};

// One JSON value as compact text.
QString jsonText(const QJsonValue& v)
{
    // A JSON document takes an array or an object at its top, not a bare value. The value is
    // therefore wrapped in an array and the brackets are cut off again: the text A1 becomes
    // `["A1"]`, then `"A1"`, with quoting and escaping done by Qt.
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1).chopped(1));
}

QJsonValue optionalText(const std::optional<QString>& v)
{
    // An empty field is written as an explicit null, so its key still appears in the output.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A text or null field; anything else makes the form unreadable.
bool readOptionalText(const QJsonObject& json, const QString& key, std::optional<QString>& out)
{
    // A missing key reads as undefined and is treated like null. In both cases `out` is left
    // untouched, so it must be empty when passed in.
    const QJsonValue v = json.value(key);
    if (v.isString())
        out = v.toString();
    else if (!v.isNull() && !v.isUndefined())
        return false;
    return true;
}

} // namespace

QJsonObject DispatchPref::toJson() const
{
    return QJsonObject{{keys[0], DateTimeText::format(date)}, {keys[1], QJsonArray::fromStringList(batches)},
                       {keys[2], optionalText(client)},       {keys[3], optionalText(docNo)},
                       {keys[4], optionalText(invoiceNo)},    {keys[5], optionalText(poNo)},
                       {keys[6], optionalText(vehicleNo)},    {keys[7], optionalText(note)}};
}

QString DispatchPref::toJsonString() const
{
    // QJsonObject orders its keys by name; the text lists them in field order.
    const QJsonObject json = toJson();
    QStringList members;
    // The key goes through jsonText too, which supplies its quotes; an empty document number gives
    // `"docNo":null`.
    for (const QString& key : keys)
        members << jsonText(key) + QLatin1Char(':') + jsonText(json.value(key));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<DispatchPref> DispatchPref::fromJsonString(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse yields a null document, which is not an object either, so malformed
    // text and a top-level array both leave here.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();

    DispatchPref pref;
    const QJsonValue date = json.value(keys[0]);
    // A date that is absent or not a text is never parsed and ends like one that fails to parse.
    const std::optional<QDateTime> parsed = date.isString() ? DateTimeText::parse(date.toString()) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    pref.date = *parsed;

    const QJsonValue batches = json.value(keys[1]);
    if (!batches.isArray())
        return std::nullopt;
    for (const QJsonValue& batch : batches.toArray()) {
        // One entry that is not a text rejects the whole form; an empty list is accepted.
        if (!batch.isString())
            return std::nullopt;
        pref.batches << batch.toString();
    }

    // Must stand in the order of keys[2] to keys[7]. With i = 0 the client is read from keys[2],
    // and with i = 5 the note from keys[7].
    std::optional<QString>* fields[] = {&pref.client, &pref.docNo,     &pref.invoiceNo,
                                        &pref.poNo,   &pref.vehicleNo, &pref.note};
    for (int i = 0; i < 6; ++i) {
        if (!readOptionalText(json, keys[i + 2], *fields[i]))
            return std::nullopt;
    }
    return pref;
}

QCoro::Task<std::optional<DispatchPref>> DispatchPref::fromPref()
{
    // A failure while awaiting the preference is thrown here and turned into "no form". Text that
    // cannot be decoded takes the other path: it returns none without a log entry.
    try {
        const std::optional<QString> text =
            co_await PreferenceDB::instance().getString(Preferences::unsavedDispatchBatch);
        co_return text ? fromJsonString(*text) : std::nullopt;
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The unsaved dispatch form cannot be read:" << error.what();
        co_return std::nullopt;
    }
}
