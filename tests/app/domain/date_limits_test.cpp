/*
 * Checks which message DateLimits::problem gives for a moment before 2000 or after the start of
 * 2030, and that it gives none in between.
 */
#include "app/domain/date_limits.h"

#include <gtest/gtest.h>

TEST(DateLimits, TheTimeOfDayCountsToTheMinuteSoTheFirstMinuteOf2030IsTooLate)
{
    struct Case {
        QDateTime value;
        std::optional<QString> problem;
    };
    // Seconds are dropped before comparing: 00:00:59 still counts as 00:00 and passes, 00:01 does
    // not.
    const QList<Case> cases{
        {QDateTime(QDate(2030, 1, 1), QTime(0, 0)), std::nullopt},
        {QDateTime(QDate(2030, 1, 1), QTime(0, 0, 59)), std::nullopt}, // shown as 00:00
        {QDateTime(QDate(2030, 1, 1), QTime(0, 1)), DateLimits::afterMessage},
        {QDateTime(QDate(2031, 3, 15), QTime(0, 0)), DateLimits::afterMessage},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), std::nullopt},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59)), DateLimits::beforeMessage},
        {QDateTime(QDate(2024, 3, 9), QTime(12, 0)), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateLimits::problem(c.value), c.problem) << c.value.toString().toStdString();
    // A text passed as second argument takes the place of afterMessage.
    EXPECT_EQ(
        DateLimits::problem(QDateTime(QDate(2030, 1, 1), QTime(0, 1)), QStringLiteral("Date cannot be after 2030")),
        QStringLiteral("Date cannot be after 2030"));
}
