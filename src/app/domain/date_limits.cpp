/*
 * Checks a date against a lower and an upper limit, both read as local time and both inclusive.
 */
#include "date_limits.h"

namespace {

// Local wall-clock time to the minute, as the fields show it.
QDateTime shown(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    // Dropping the seconds keeps 00:00:45 on 1 January 2030 within the limit, as it compares as
    // 00:00.
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
}

} // namespace

bool DateLimits::afterLimit(const QDateTime& value)
{
    return shown(value) > QDateTime(QDate(2030, 1, 1), QTime(0, 0));
}

std::optional<QString> DateLimits::problem(const QDateTime& value, const QString& afterLimitMessage)
{
    if (afterLimit(value))
        return afterLimitMessage;
    if (shown(value) < QDateTime(QDate(2000, 1, 1), QTime(0, 0)))
        return beforeMessage;
    return std::nullopt;
}
