#include "extensions.h"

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
    if (!std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("nan") : x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double magnitude = std::fabs(x);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

} // namespace DoubleExtension
