/*
 * Converts a document's extras to and from a JSON object with at most the vehicle number.
 */
#include "doc_extras.h"

#include "platform/core/ordered_json.h"

#include <stdexcept>

QString DocExtras::toJson() const
{
    // Only a missing number gives {}; an empty text is still written under its key.
    if (!vehicleNo)
        return QStringLiteral("{}");
    return QStringLiteral("{\"vehicle_no\":") + OrderedJson::quote(*vehicleNo) + QLatin1Char('}');
}

DocExtras DocExtras::fromJson(const QString& json)
{
    using OrderedJson::Value;
    DocExtras extras;
    // The last "vehicle_no" decides, so a null after a text clears it again.
    for (const auto& [key, value] : OrderedJson::parseObject(json).object) {
        if (key != QLatin1String("vehicle_no"))
            continue;
        if (value.type == Value::Type::string)
            extras.vehicleNo = value.string;
        else if (value.type == Value::Type::null)
            extras.vehicleNo.reset();
        else
            throw std::invalid_argument("Document extras: \"vehicle_no\" is not a text");
    }
    return extras;
}
