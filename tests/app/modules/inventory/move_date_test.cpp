#include "app/modules/inventory/controllers/move_date.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

// The stage-move and batch-update screens' date: a typed day keeps the time of day of the value
// it replaces, and that time counts for the upper limit.
TEST(MoveDate, TheFirstMinuteOf2030IsTooLateMidnightItselfPasses)
{
    const Clock::Fixed clock(QDateTime(QDate(2024, 3, 9), QTime(0, 1, 30)));
    const QString after = QStringLiteral("Date cannot be in after 2030");
    struct Case {
        QTime time; // of the value before the day is typed
        const char* typed;
        std::optional<QString> problem;
        bool blocks;
    };
    const QList<Case> cases{
        {QTime(0, 0), "01-01-2030", std::nullopt, false},
        {QTime(0, 1), "01-01-2030", after, true},
        {QTime(23, 59), "31-12-2029", std::nullopt, false},
        {QTime(0, 0), "31-12-1999", QStringLiteral("Date cannot be before 2000"), false},
        {QTime(0, 0), "31-02-2024", QStringLiteral("Please enter a valid date"), true},
        {QTime(0, 0), "", QStringLiteral("Please enter a date"), true},
    };
    for (const Case& c : cases) {
        MoveDate date;
        date.reset(QDateTime(QDate(2024, 3, 9), c.time));
        date.setText(QLatin1String(c.typed));
        EXPECT_EQ(date.problem(after), c.problem) << c.typed << " at " << c.time.toString().toStdString();
        EXPECT_EQ(date.blocksSave(), c.blocks) << c.typed;
    }
}
