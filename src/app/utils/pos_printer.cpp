/*
 * Converts a chosen printer to and from JSON and picks the text people see for it. Reading goes
 * from text to object to fields, and a wrong type throws before a POSPrinter is made. An absent
 * vendorId or productId is written as null, which reads back as absent.
 */
#include "pos_printer.h"

#include "platform/core/ordered_json.h"

#include <QJsonDocument>

#include <stdexcept>

namespace {
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A missing key and null both give no value, while an empty text stays a value; shownName and
// pickerLine test for that separately.
std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw std::invalid_argument("selectedPrinter: " + key.toStdString() + " is not a text");
    return value.toString();
}
} // namespace

POSPrinter POSPrinter::fromJson(const QJsonObject& json)
{
    const QJsonValue name = json.value(QStringLiteral("deviceName"));
    if (!name.isString())
        throw std::invalid_argument("selectedPrinter: deviceName is not a text");
    return POSPrinter{name.toString(), optionalText(json, QStringLiteral("vendorId")),
                      optionalText(json, QStringLiteral("productId"))};
}

POSPrinter POSPrinter::fromJsonText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw std::invalid_argument("selectedPrinter is not a JSON object");
    return fromJson(document.object());
}

QJsonObject POSPrinter::toJson() const
{
    return {{QStringLiteral("deviceName"), deviceName},
            {QStringLiteral("vendorId"), orNull(vendorId)},
            {QStringLiteral("productId"), orNull(productId)}};
}

QString POSPrinter::toJsonText() const
{
    const auto text = [](const std::optional<QString>& value) {
        return value ? OrderedJson::quote(*value) : QStringLiteral("null");
    };
    // Written by hand because QJsonObject keeps its keys sorted. One call of arg with three texts
    // fills the places in a single pass, so a %2 inside a printer's name is left as it is.
    return QStringLiteral("{\"deviceName\":%1,\"vendorId\":%2,\"productId\":%3}")
        .arg(OrderedJson::quote(deviceName), text(vendorId), text(productId));
}

QString POSPrinter::shownName() const
{
    return productId && !productId->isEmpty() ? *productId : deviceName;
}

QString POSPrinter::pickerLine() const
{
    // The name Office with the model Laser 2 gives "Office (Laser 2)"; a model equal to the name
    // is not repeated.
    const QString name = shownName();
    return vendorId && !vendorId->isEmpty() && *vendorId != name
        ? name + QStringLiteral(" (") + *vendorId + QLatin1Char(')')
        : name;
}
