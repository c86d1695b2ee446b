#include "pos_printer.h"

#include "platform/core/ordered_json.h"

namespace {
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
} // namespace

QJsonObject POSPrinter::toJson() const
{
    return {{QStringLiteral("deviceName"), deviceName}, {QStringLiteral("vendorId"), orNull(vendorId)},
            {QStringLiteral("productId"), orNull(productId)}};
}

QString POSPrinter::toJsonText() const
{
    const auto text = [](const std::optional<QString>& value) {
        return value ? OrderedJson::quote(*value) : QStringLiteral("null");
    };
    return QStringLiteral("{\"deviceName\":%1,\"vendorId\":%2,\"productId\":%3}")
        .arg(OrderedJson::quote(deviceName), text(vendorId), text(productId));
}
