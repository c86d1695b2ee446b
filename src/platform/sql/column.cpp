/*
 * Holds the longer text and JSON conversions behind ValueTraits, for doubles and byte arrays.
 */
#include "column.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace sql {

QString doubleText(double x)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("nan") : x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Plain digits for everyday magnitudes, an exponent only for the very small and very large.
    const double magnitude = std::fabs(x);
    // Within these bounds fixed notation stays far below the buffer's 64 characters; 1e300 would
    // need 301 digits.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
    // to_chars writes 1.0 as "1", which becomes "1.0" here; "1e+21" has its exponent and stays.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString ValueTraits<QByteArray>::text(const QByteArray& v)
{
    QStringList bytes;
    bytes.reserve(v.size());
    // The cast matters where char is signed: byte 0xFF must give 255, not -1.
    for (char b : v)
        bytes << QString::number(quint8(b));
    return QLatin1Char('[') + bytes.join(QLatin1String(", ")) + QLatin1Char(']');
}

QJsonValue ValueTraits<QByteArray>::json(const QByteArray& v)
{
    QJsonArray bytes;
    for (char b : v)
        bytes.append(int(quint8(b)));
    return bytes;
}

} // namespace sql
