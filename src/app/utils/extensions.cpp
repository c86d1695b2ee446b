#include "extensions.h"

#include "platform/sql/column.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace DoubleExtension {

double toDecimalPlaces(double x)
{
    const double hundredfold = std::round(x * 100.0);  // std::round takes halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit an int64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(hundredfold) || hundredfold >= limit || hundredfold < -limit)
        throw std::domain_error("toDecimalPlaces: value out of range");
    return double(static_cast<long long>(hundredfold)) / 100.0;
}

QString toDecimalPlacesString(double x)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    return QString::fromLatin1(buffer);
}

QString toShortestString(double x)
{
    return sql::doubleText(x);
}

} // namespace DoubleExtension
