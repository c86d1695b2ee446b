#include "date_limits.h"

// Both limits are local wall-clock moments, as the fields show them.
bool DateLimits::afterLimit(const QDateTime& value)
{
    return value.toLocalTime() > QDateTime(QDate(2030, 1, 1), QTime(0, 0));
}

std::optional<QString> DateLimits::problem(const QDateTime& value, const QString& afterLimitMessage)
{
    if (afterLimit(value))
        return afterLimitMessage;
    if (value.toLocalTime() < QDateTime(QDate(2000, 1, 1), QTime(0, 0)))
        return beforeMessage;
    return std::nullopt;
}
