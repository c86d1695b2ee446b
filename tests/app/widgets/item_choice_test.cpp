/*
 * Checks that a click, a double click and Enter each count as a single choice, in a plain list, in
 * the pick list dialog and on the calendar of the date range picker. The hazard is that a double
 * click also delivers ordinary press and release events, which a careless handler would take for
 * further choices. The tests send real input events and count callbacks or read the range.
 */
#include "app/widgets/date_range_picker.h"
#include "app/widgets/pick_list_dialog.h"
#include "fixtures/user_input.h"
#include "platform/widgets/item_choice.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// A click, a double click and Enter are each one choice.
TEST(ItemChoiceTest, EachWayOfChoosingAnItemChoosesItOnce)
{
    QListWidget list;
    list.addItems({QStringLiteral("Tray"), QStringLiteral("Frame")});
    list.resize(300, 200);
    list.show();
    QList<int> chosen;
    nav::onItemChosen(&list, [&](const QModelIndex& index) { chosen.append(index.row()); });

    UserInput::click(list.viewport(), list.visualItemRect(list.item(1)).center());
    EXPECT_EQ(chosen, QList<int>{1});
    UserInput::doubleClickRow(&list, 0);
    EXPECT_EQ(chosen, (QList<int>{1, 0})) << "a double click is not two choices";
    // Enter takes the current item. The double click was on row 0, so row 1 is made current and
    // the new choice can be told from the last.
    list.setCurrentRow(1);
    UserInput::key(Qt::Key_Return, &list);
    EXPECT_EQ(chosen, (QList<int>{1, 0, 1}));
}

TEST(ItemChoiceTest, ADoubleClickInAPickListPicksOnce)
{
    int picks = 0;
    PickListDialog picker(
        QStringLiteral("Select Product"), QStringLiteral("Search Product"),
        [](const QString&) {
            // The same single entry whatever the search text, so row 0 is there to be clicked.
            return QList<PickListEntry>{{QStringLiteral("Tray"), QStringLiteral("S_001"), {}}};
        },
        [&](int) { ++picks; });
    picker.show();
    UserInput::doubleClickRow(picker.list(), 0);
    EXPECT_EQ(picks, 1);
}

// A double-clicked day starts the range; the next click ends it.
TEST(ItemChoiceTest, ADoubleClickedDayIsOneChoiceOfTheRange)
{
    DateRangePicker picker(QDate(2024, 3, 1), QDate(2024, 3, 1), QDate(2000, 1, 1), QDate(3000, 1, 1));
    picker.show();
    auto* days = picker.calendar()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(days);
    // Selecting a day makes its cell the current one in the calendar's inner view, and its centre
    // is read from there. Such a selection must not count as a choice, or fetching the cell of the
    // 12th would already end the range.
    const auto dayCell = [&](const QDate& day) {
        picker.calendar()->setSelectedDate(day);
        return days->visualRect(days->currentIndex()).center();
    };
    const QPoint fifth = dayCell(QDate(2024, 3, 5));
    QWidget* viewport = days->viewport();
    // The four events Qt delivers for a double click, queued together before settle() runs them.
    // Taken as two choices they would start and end the range on the 5th, and the click on the
    // 12th would start a new one.
    UserInput::postMouse(viewport, QEvent::MouseButtonPress, fifth, Qt::LeftButton);
    UserInput::postMouse(viewport, QEvent::MouseButtonRelease, fifth, Qt::NoButton);
    UserInput::postMouse(viewport, QEvent::MouseButtonDblClick, fifth, Qt::LeftButton);
    UserInput::postMouse(viewport, QEvent::MouseButtonRelease, fifth, Qt::NoButton);
    UserInput::settle();
    EXPECT_EQ(picker.first(), QDate(2024, 3, 5));
    UserInput::click(viewport, dayCell(QDate(2024, 3, 12)));
    EXPECT_EQ(picker.first(), QDate(2024, 3, 5));
    EXPECT_EQ(picker.last(), QDate(2024, 3, 12));
    // Enter on a day is a choice too: it starts a new range there.
    picker.calendar()->setSelectedDate(QDate(2024, 3, 20));
    // The range from the 5th to the 12th is complete, so this choice begins again, with the 20th
    // as both first and last day.
    UserInput::key(Qt::Key_Return, days);
    EXPECT_EQ(picker.first(), QDate(2024, 3, 20));
    EXPECT_EQ(picker.last(), QDate(2024, 3, 20));
}

} // namespace
