#include "app/widgets/pick_list_dialog.h"
#include "fixtures/user_input.h"
#include "platform/widgets/item_choice.h"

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
            return QList<PickListEntry>{{QStringLiteral("Tray"), QStringLiteral("S_001"), {}}};
        },
        [&](int) { ++picks; });
    picker.show();
    UserInput::doubleClickRow(picker.list(), 0);
    EXPECT_EQ(picks, 1);
}

} // namespace
