/*
 * Keeps a typed date text and the value it stands for in step. A text that names no day is stored
 * but leaves the value alone, so the checks parse the text first and look at the value only when
 * it parses.
 */
#include "move_date.h"

#include "app/domain/date_limits.h"
#include "platform/core/clock.h"

namespace {

std::optional<QDate> dayOf(const QString& text)
{
    const QDate day = QDate::fromString(text, MoveDate::format);
    // Formatting back rejects anything the parser takes more loosely than the fixed form.
    if (!day.isValid() || day.toString(MoveDate::format) != text)
        return std::nullopt;
    return day;
}

} // namespace

MoveDate::MoveDate() : value(Clock::now())
{
    text = value().toString(format);
}

bool MoveDate::setText(const QString& typed)
{
    text = typed;
    const std::optional<QDate> day = dayOf(typed);
    if (!day)
        return false;
    const QTime kept = value().time();
    // The seconds come from the present moment, not from the old value.
    value.set(QDateTime(*day, QTime(kept.hour(), kept.minute(), Clock::now().time().second())));
    return true;
}

void MoveDate::pickDay(const QDate& day)
{
    value.set(QDateTime(day, value().time()));
    text = day.toString(format);
}

void MoveDate::setTime(int hour, int minute)
{
    value.set(QDateTime(value().date(), QTime(hour, minute)));
    text = value().toString(format);
}

void MoveDate::reset(const QDateTime& moment)
{
    value.set(moment);
    text = moment.toString(format);
}

std::optional<QString> MoveDate::problem(const QString& afterLimitMessage) const
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a date");
    const std::optional<QDate> day = dayOf(text);
    if (!day)
        return QStringLiteral("Please enter a valid date");
    // A text naming a day has become the value, with its time of day, which counts too.
    return DateLimits::problem(value(), afterLimitMessage);
}

bool MoveDate::blocksSave() const
{
    // An empty text blocks too, as it names no day.
    return !dayOf(text) || DateLimits::afterLimit(value());
}
