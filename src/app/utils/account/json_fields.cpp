/*
 * Reads single keys from a JSON object and checks their type. Readers share wrongType, which
 * throws with the key's name, so callers need no checks of their own for a wrong type.
 */
#include "json_fields.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace json_fields {

namespace {
[[noreturn]] void wrongType(QStringView key, const char* expected)
{
    throw std::invalid_argument(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)).toStdString());
}
} // namespace

QString requiredText(const QJsonObject& json, QStringView key)
{
    const auto value = json.value(key);
    // A missing key reads as undefined and null is not a string either, so both are refused here.
    if (!value.isString())
        wrongType(key, "text");
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& json, QStringView key)
{
    const auto value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "text");
    return value.toString();
}

std::optional<int> optionalInt(const QJsonObject& json, QStringView key)
{
    const auto value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Accepts 3 and 3.0 as 3, and refuses 3.5 and 2147483648, which is one above the largest
    // 32-bit int.
    const double number = value.toDouble(std::nan(""));
    // The range is checked before the cast: a double beyond int has no defined conversion.
    if (!value.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        wrongType(key, "an integer");
    return static_cast<int>(number);
}

} // namespace json_fields
