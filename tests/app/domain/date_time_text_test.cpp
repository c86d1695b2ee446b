/*
 * Checks the text form of dates and times in three directions: format writes it, parse reads it
 * back along with related ISO forms, and clockTime and twelveHour make the twelve-hour texts for
 * display. A trailing Z separates UTC from local time in the stored form.
 */
#include "app/domain/date_time_text.h"

#include <gtest/gtest.h>

TEST(DateTimeText, LocalTimesKeepTheirClockAndOthersAreWrittenInUtc)
{
    const QDate day(2024, 3, 5);
    EXPECT_EQ(DateTimeText::format(QDateTime(day, QTime(14, 7, 9, 42), Qt::LocalTime)),
              QStringLiteral("2024-03-05 14:07:09.042"));
    EXPECT_EQ(DateTimeText::format(QDateTime(day, QTime(14, 7, 9, 42), Qt::UTC)),
              QStringLiteral("2024-03-05 14:07:09.042Z"));
    // A fixed offset is written as the same instant in UTC.
    EXPECT_EQ(DateTimeText::format(QDateTime(day, QTime(14, 7, 9), Qt::OffsetFromUTC, 5 * 3600 + 1800)),
              QStringLiteral("2024-03-05 08:37:09.000Z"));
    // The year is filled up to four digits, so 987 is written as 0987.
    EXPECT_EQ(DateTimeText::format(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), Qt::UTC)),
              QStringLiteral("0987-01-02 03:04:05.000Z"));
}

TEST(DateTimeText, ReadsItsOwnFormAndItsIsoRelatives)
{
    const QDate day(2024, 3, 5);
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // QDateTime compares by instant, so an offset may come back in UTC: 14:07:09 at +05:30 is
    // 08:37:09, and at -0100 it is 15:07:09. Digits past the milliseconds are cut, a lone .5 means
    // 500 ms, and February 30 is refused, not rolled over into March.
    const QList<Case> cases{
        {"2024-03-05 14:07:09.042", QDateTime(day, QTime(14, 7, 9, 42), Qt::LocalTime)},
        {"2024-03-05 14:07:09.042Z", QDateTime(day, QTime(14, 7, 9, 42), Qt::UTC)},
        {"2024-03-05T14:07:09.042123Z", QDateTime(day, QTime(14, 7, 9, 42), Qt::UTC)},
        {"2024-03-05T14:07", QDateTime(day, QTime(14, 7), Qt::LocalTime)},
        {"2024-03-05", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"2024-03-05 14:07:09+05:30", QDateTime(day, QTime(8, 37, 9), Qt::UTC)},
        {"2024-03-05 14:07:09.5-0100", QDateTime(day, QTime(15, 7, 9, 500), Qt::UTC)},
        {"2024-02-30 10:00:00", std::nullopt},
        {"2024-03-05 25:00:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DateTimeText::parse(QLatin1String(k.text)), k.expected) << k.text;

    const QDateTime instant(day, QTime(23, 59, 59, 999), Qt::UTC);
    EXPECT_EQ(DateTimeText::parse(DateTimeText::format(instant)), instant);
}

TEST(DateTimeText, TimesBehindDateFieldsAreOnTheTwelveHourClockWithTheirHalfOfTheDay)
{
    const QDate day(2024, 3, 5);
    struct Case {
        QTime time;
        const char* clock;
        const char* withDay;
    };
    // The mark tells 00:05 from 12:05; the other patterns keep their own form.
    const QList<Case> cases{
        {QTime(0, 5), "12 : 05 AM", "5-3-2024 12:05"},   {QTime(1, 30), "01 : 30 AM", "5-3-2024 01:30"},
        {QTime(11, 59), "11 : 59 AM", "5-3-2024 11:59"}, {QTime(12, 0), "12 : 00 PM", "5-3-2024 12:00"},
        {QTime(13, 30), "01 : 30 PM", "5-3-2024 01:30"}, {QTime(23, 9), "11 : 09 PM", "5-3-2024 11:09"},
    };
    // Hours 0 and 12 both show as 12. Qt's own hh runs to 23 when the pattern has no AM/PM mark,
    // so 13:30 coming out as 01:30 shows that twelveHour folds the hour itself.
    for (const Case& c : cases) {
        const QDateTime at(day, c.time);
        EXPECT_EQ(DateTimeText::clockTime(at), QLatin1String(c.clock)) << c.clock;
        EXPECT_EQ(DateTimeText::twelveHour(at, QStringLiteral("d-M-yyyy hh:mm")), QLatin1String(c.withDay));
    }
    // Single h and m stay unpadded: 14:07 becomes 2:7.
    EXPECT_EQ(DateTimeText::twelveHour(QDateTime(day, QTime(14, 7)), QStringLiteral("dd-MMM-yyyy h:m")),
              QStringLiteral("05-Mar-2024 2:7"));
}
