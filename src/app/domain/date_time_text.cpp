#include "date_time_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cstdlib>

namespace DateTimeText {

QString format(const QDateTime& value)
{
    const bool local = value.timeSpec() == Qt::LocalTime;
    const QDateTime shown = local ? value : value.toUTC();
    const int year = shown.date().year();
    // Four digits at least, the sign in front of a padded year before 1000.
    const QString yearText = std::abs(year) >= 1000 ? QString::number(year)
                                                    : (year < 0 ? QStringLiteral("-") : QString())
            + QString::number(std::abs(year)).rightJustified(4, QLatin1Char('0'));
    // QDateTime holds milliseconds, so the microsecond digits (written only when not zero) never appear.
    QString text = yearText + shown.toString(QStringLiteral("-MM-dd HH:mm:ss.zzz"));
    if (!local)
        text += QLatin1Char('Z');
    return text;
}

std::optional<QDateTime> parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d\d)-(\d\d)(?:[ T](\d\d)(?::(\d\d)(?::(\d\d)(?:[.,](\d{1,6}))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    auto number = [&](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QString fraction = m.captured(7);
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (m.captured(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    QDateTime utc(date, time, Qt::UTC);
    if (!m.captured(9).isEmpty()) {
        // The written time is this far ahead of UTC.
        const int offset = (number(10) * 60 + number(11)) * 60;
        utc = utc.addSecs(m.captured(9) == QLatin1String("+") ? -offset : offset);
    }
    return utc;
}

QString listDate(const QDateTime& value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(value.toLocalTime(), QStringLiteral("dd-MMM-yyyy"));
}

QString twelveHour(const QDateTime& value, const QString& pattern)
{
    const QDateTime local = value.toLocalTime();
    const QTime time = local.time();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // Written as a UTC wall clock, so no zone shift touches the changed hour.
    const QDateTime shown(local.date(), QTime(hour, time.minute(), time.second(), time.msec()), Qt::UTC);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(shown, pattern);
}

QString clockTime(const QDateTime& value)
{
    // Without the mark 00:35 reads as 12:35 in the day.
    const QDateTime local = value.toLocalTime();
    return twelveHour(local, QStringLiteral("hh : mm"))
        + (local.time().hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}

} // namespace DateTimeText
