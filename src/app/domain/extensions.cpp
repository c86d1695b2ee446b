#include "extensions.h"

#include "platform/sql/column.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace DoubleExtension {

namespace {

// The one rounding rule of both forms: x times 100 (the double product), rounded with halves
// away from zero. None when that is not finite or does not fit a 64-bit integer.
std::optional<long long> hundredths(double x)
{
    const double hundredfold = std::round(x * 100.0); // std::round takes halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit an int64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(hundredfold) || hundredfold >= limit || hundredfold < -limit)
        return std::nullopt;
    return static_cast<long long>(hundredfold);
}

} // namespace

double toDecimalPlaces(double x)
{
    const std::optional<long long> h = hundredths(x);
    if (!h)
        throw std::domain_error("toDecimalPlaces: value out of range");
    return double(*h) / 100.0;
}

QString toDecimalPlacesString(double x)
{
    const std::optional<long long> h = hundredths(x);
    if (!h) {
        // Not finite, or so large that a double holds no fraction: the digits as they are.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.2f", x);
        return QString::fromLatin1(buffer);
    }
    // From the integer, so the text is the very number toDecimalPlaces gives.
    const unsigned long long magnitude =
        *h < 0 ? 0ULL - static_cast<unsigned long long>(*h) : static_cast<unsigned long long>(*h);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", *h < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return QString::fromLatin1(buffer);
}

QString toShortestString(double x)
{
    return sql::doubleText(x);
}

} // namespace DoubleExtension
