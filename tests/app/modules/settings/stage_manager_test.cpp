/*
 * Tests the sale and purchase department lists, from the controller's rules up to the dialog and
 * the navigation drawer. Controller tests store a JSON array as a preference, load it, edit the
 * lists in memory, save, and compare the stored text. Dialog tests take the same road with keys
 * and clicks. The two preferences are the common point: load reads them, save writes both
 * together, and the drawer follows the sale list. The user is signed in before a controller is
 * made or the dialog opened.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/controllers/stage_manager_controller.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/stage_manager_view.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/nav_drawer_controller.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/small_filesystem.h"
#include "app/database/inventory_app_database.h"
#include "platform/state/registry.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the text from the store and not from a controller, so it shows what was really written. A
// key never written gives nullopt, which the tests keep apart from "[]", a saved empty list.
std::optional<QString> stored(Preferences key)
{
    return await(PreferenceDB::instance().getString(key));
}

QStringList titles(const rx::RxList<DrawerItem>& items)
{
    QStringList shown;
    for (const DrawerItem& item : items.values())
        shown.append(item.title);
    return shown;
}

// Opens the department manager and adds "Production" as "Shop floor" by keyboard, as the user
// does; gives the manager's dialog, none when a step failed.
QDialog* openWithShopFloorAdded()
{
    StageManagerView::open();
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Department Manager"));
    // The ASSERT macros of gtest work only in functions that return void, so a failed step is
    // reported by a null result and the caller asserts on it.
    if (!dialog)
        return nullptr;
    ScreenDriver::button(dialog, QStringLiteral("Add"))->click();
    QDialog* add = ScreenDriver::waitForDialog(QStringLiteral("Add Department"));
    if (!add)
        return nullptr;
    auto* stage = add->findChild<QComboBox*>(QStringLiteral("stage"));
    stage->setFocus();
    // The box opens with nothing chosen, so the first Down lands on the first entry and the third
    // on Production. The check after the keys catches a change in the order of the stages.
    QTest::keyClick(stage, Qt::Key_Down); // the first offered: Sale Staging
    QTest::keyClick(stage, Qt::Key_Down); // Sale Cancelled
    QTest::keyClick(stage, Qt::Key_Down); // Production
    EXPECT_EQ(stage->currentText(), QStringLiteral("Production"));
    auto* name = add->findChild<FormLineEdit*>()->lineEdit();
    QTest::keyClicks(name, QStringLiteral("Shop floor"));
    saveScreenshot(*add, QStringLiteral("settings_add_department"));
    QTest::keyClick(name, Qt::Key_Return);
    // The add dialog goes away only when the entry was accepted. If it stays, the toast is
    // printed, since that is where a reason would be shown.
    const bool added = eventually([&] { return ScreenDriver::dialog(QStringLiteral("Add Department")) == nullptr; });
    EXPECT_TRUE(added) << AppBarController::shared()->toastMsg().value_or(QString()).toStdString();
    return added ? dialog : nullptr;
}

// Holds only the store. User, controller and window are locals of each test, so they are already
// gone when TearDown closes the remaining dialogs and empties the registry, which drops a drawer
// controller put there by a test.
class StageManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        QCoreApplication::processEvents();
        rx::Registry::instance().reset();
    }
    EncryptedStore store;
};

TEST_F(StageManagerTest, NothingStoredGivesEmptyGreenListsAndSaveWritesEmptyArrays)
{
    SignedInUser owner = SignedInUser::owner();
    StageManagerController manager;
    await(manager.load());
    EXPECT_TRUE(manager.saleList.isEmpty());
    EXPECT_TRUE(manager.purchaseList.isEmpty());
    // 0 is the indicator of a list with nothing waiting; stored rows that still wait for upload
    // give 2, as the next test shows.
    EXPECT_EQ(manager.saleIndicator(), 0);
    EXPECT_EQ(manager.purchaseIndicator(), 0);
    // save gives nullopt on success and a message when it refuses. Saving two untouched lists
    // still writes them, so both keys go from absent to "[]".
    EXPECT_EQ(await(manager.save()), std::nullopt);
    EXPECT_EQ(stored(Preferences::saleStages), QStringLiteral("[]"));
    EXPECT_EQ(stored(Preferences::purchaseStages), QStringLiteral("[]"));
}

TEST_F(StageManagerTest, AddDialogChecksInOrder)
{
    SignedInUser owner = SignedInUser::owner();
    // Stage 4 is saleFG and 15 is purchaseStock, so each list begins with one stage that a later
    // choice has to refuse as already there.
    await(PreferenceDB::instance().putString(Preferences::saleStages, QStringLiteral(R"([{"stage":4,"name":"FG"}])")));
    await(PreferenceDB::instance().putString(Preferences::purchaseStages,
                                             QStringLiteral(R"([{"stage":15,"name":"Store"}])")));
    StageManagerController manager;
    await(manager.load());
    EXPECT_EQ(manager.saleIndicator(), 2) << "the stored rows still wait for upload";
    // Neither a stage nor a name is set here, and the missing stage is reported first; the missing
    // name is reported only once a stage has been chosen.
    EXPECT_EQ(manager.addDepartment(), StageManagerController::selectStage);
    // A refused choice is not kept: chosenStage stays empty, so the user cannot go on to add the
    // duplicate.
    EXPECT_EQ(manager.chooseStage(Stages::saleFG), StageManagerController::stageExists);
    EXPECT_EQ(manager.chosenStage(), std::nullopt);
    EXPECT_EQ(manager.chooseStage(Stages::saleProduction), std::nullopt);
    EXPECT_EQ(manager.addDepartment(), StageManagerController::enterStageName);
    manager.stageName.text.set(QStringLiteral("Shop"));
    // A successful add puts the entry at the end of the list and clears both the name and the
    // chosen stage, so the next add starts from nothing.
    EXPECT_EQ(manager.addDepartment(), std::nullopt);
    EXPECT_EQ(manager.saleList.values().last(), StageEntry::of(Stages::saleProduction, QStringLiteral("Shop")));
    EXPECT_EQ(manager.stageName.text(), QString());
    EXPECT_EQ(manager.chosenStage(), std::nullopt);

    // The check for duplicates looks at the list of the selected type, so after this switch the
    // stored purchase stage is the one that counts.
    manager.selectedType.set(StageType::purchase);
    EXPECT_EQ(manager.chooseStage(Stages::purchaseStock), StageManagerController::stageExists);
}

TEST_F(StageManagerTest, MovesFollowTheDropPosition)
{
    SignedInUser owner = SignedInUser::owner();
    // The first and third rows are equal on purpose: rows have to be moved and removed by
    // position, since neither stage nor name tells these two apart.
    await(PreferenceDB::instance().putString(
        Preferences::saleStages,
        QStringLiteral(R"([{"stage":3,"name":"A"},{"stage":4,"name":"B"},{"stage":3,"name":"A"}])")));
    StageManagerController manager;
    await(manager.load());
    const auto names = [&] {
        QStringList shown;
        for (const StageEntry& entry : manager.saleList.values())
            shown.append(entry.name + QString::number(entry.number));
        return shown;
    };
    // The target is a gap counted before the row is taken out. With A3, B4, A3, gap 3 is the end
    // of the list, so row 0 lands at index 2 and gives B4, A3, A3.
    manager.move(0, 3);
    EXPECT_EQ(names(), (QStringList{"B4", "A3", "A3"}));
    // Moving up needs no such shift: the row at 2 goes straight to index 0, which gives A3, B4,
    // A3.
    manager.move(2, 0);
    EXPECT_EQ(names(), (QStringList{"A3", "B4", "A3"}));
    manager.removeAt(0);
    EXPECT_EQ(names(), (QStringList{"B4", "A3"}));
}

TEST_F(StageManagerTest, SaveKeepsADepartmentAddedElsewhereMeanwhile)
{
    SignedInUser owner = SignedInUser::owner();
    // The list as last synchronised, so another device's newer list may replace it.
    await(PreferenceDB::instance().upsertPreference(preference_info{
        QStringLiteral("saleStages"), QStringLiteral(R"([{"stage":4,"name":"FG"}])"), std::nullopt, 0}));
    StageManagerController manager;
    // From here the controller holds FG alone, while the store is about to gain S1 as well.
    await(manager.load());
    // Another device's list arrives while the dialog is open.
    await(PreferenceDB::instance().upsertPreference(
        preference_info{QStringLiteral("saleStages"),
                        QStringLiteral(R"([{"stage":4,"name":"FG"},{"stage":6,"name":"S1"}])"), std::nullopt, 0}));
    (void)manager.chooseStage(Stages::saleProduction);
    manager.stageName.text.set(QStringLiteral("Shop"));
    ASSERT_EQ(manager.addDepartment(), std::nullopt);
    // The save has to merge and not overwrite: FG is in both lists, Shop was added here and S1
    // arrived from outside. Writing the controller's own list as it stands would lose S1.
    EXPECT_EQ(await(manager.save()), std::nullopt);
    // The entries of this dialog keep their order, 4 then 3, and the one that arrived meanwhile,
    // 6, follows them.
    EXPECT_EQ(stored(Preferences::saleStages),
              QStringLiteral(R"([{"stage":4,"name":"FG"},{"stage":3,"name":"Shop"},{"stage":6,"name":"S1"}])"));
}

TEST_F(StageManagerTest, AStoredListThatCannotBeReadOpensEmptyAndSavingReplacesIt)
{
    SignedInUser owner = SignedInUser::owner();
    // A readable purchase list stands beside each bad sale list. It must load normally and come
    // out of the save with its text unchanged.
    const QString purchase = QStringLiteral(R"([{"stage":15,"name":"Stock"}])");
    // Four ways to be unreadable: no JSON at all, an object in place of the array, a stage written
    // as a string, and 99, a number that is not accepted as a stage.
    for (const QString& bad :
         {QStringLiteral("not json"), QStringLiteral(R"({"stage":3,"name":"A"})"),
          QStringLiteral(R"([{"stage":"3","name":"A"}])"), QStringLiteral(R"([{"stage":99,"name":"A"}])")}) {
        SCOPED_TRACE(bad.toStdString());
        await(PreferenceDB::instance().putString(Preferences::saleStages, bad));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, purchase));
        // A new controller for each round, so neither the entries nor the unreadable message of
        // the round before carry over.
        StageManagerController manager;
        await(manager.load());
        EXPECT_TRUE(manager.saleList.isEmpty());
        EXPECT_EQ(manager.purchaseList.size(), 1);
        // The message names the list that could not be read, so the user learns which one a save
        // would replace.
        ASSERT_TRUE(manager.unreadable.has_value());
        EXPECT_TRUE(manager.unreadable->contains(QStringLiteral("sale departments")))
            << manager.unreadable->toStdString();
        (void)manager.chooseStage(Stages::saleProduction);
        manager.stageName.text.set(QStringLiteral("Shop"));
        ASSERT_EQ(manager.addDepartment(), std::nullopt);
        EXPECT_EQ(await(manager.save()), std::nullopt);
        // Nothing could be taken over from the bad text, so the stored list now holds the new
        // entry alone.
        EXPECT_EQ(stored(Preferences::saleStages), QStringLiteral(R"([{"stage":3,"name":"Shop"}])"));
        EXPECT_EQ(stored(Preferences::purchaseStages), purchase);
    }
}

TEST_F(StageManagerTest, AListWithAStageTwiceOrOneOfTheOtherFamilyIsRefusedAtSave)
{
    SignedInUser owner = SignedInUser::owner();
    // One list that loads but may not be saved, with the exact message expected. atFault is the
    // row, counted from 0, whose removal makes the list valid.
    struct Case {
        Preferences key;
        QString stored;
        QString refusal;
        int atFault;
    };
    // Unlike 99 in the test above, these numbers are all accepted on loading; the fault lies in
    // the list they stand in. The rows cover a repeated stage, a purchase stage among sales, a
    // sale stage among purchases, and stage 0 among purchases.
    const QList<Case> cases{
        {Preferences::saleStages, R"([{"stage":3,"name":"A"},{"stage":4,"name":"B"},{"stage":3,"name":"C"}])",
         "Production is listed more than once: remove it and save again", 2},
        {Preferences::saleStages, R"([{"stage":4,"name":"B"},{"stage":15,"name":"Stock"}])",
         "\"Stock\" (Purchase Store) is not a sale stage: remove it and save again", 1},
        {Preferences::purchaseStages, R"([{"stage":4,"name":"B"},{"stage":15,"name":"Stock"}])",
         "\"B\" (Finish Good) is not a purchase stage: remove it and save again", 0},
        {Preferences::purchaseStages, R"([{"stage":0,"name":"Nothing"}])",
         "\"Nothing\" (None) is not a purchase stage: remove it and save again", 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.stored.toStdString());
        // Both lists are emptied in each round before the case's own is written, so the refusal
        // can only come from the list under test.
        await(PreferenceDB::instance().putString(Preferences::saleStages, QStringLiteral("[]")));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, QStringLiteral("[]")));
        await(PreferenceDB::instance().putString(each.key, each.stored));
        StageManagerController manager;
        await(manager.load());
        EXPECT_EQ(manager.unreadable, std::nullopt) << "a readable list shows as it is";
        // The refusal comes back as text and not as an exception, and the stored list must still
        // be the one put in above.
        EXPECT_EQ(await(manager.save()), each.refusal);
        EXPECT_EQ(stored(each.key), each.stored) << "nothing written";
        // Removing the entry at fault lets it save.
        manager.selectedType.set(each.key == Preferences::saleStages ? StageType::sales : StageType::purchase);
        // removeAt works on the list of the selected type, which is why the type is set first. In
        // the first case, removing row 2 of the stages 3, 4, 3 leaves 3 and 4, and the save goes
        // through.
        manager.removeAt(each.atFault);
        EXPECT_EQ(await(manager.save()), std::nullopt);
    }
}

TEST_F(StageManagerTest, WithoutTheSettingsRightNothingIsWritten)
{
    // The settings right is there but its value, 2, is too low to change company settings; the
    // last lines of the test show that 4 is enough.
    SignedInUser clerk(4, {{QStringLiteral("settings"), 2}, {QStringLiteral("client"), 2}});
    StageManagerController manager;
    ASSERT_FALSE(manager.canWrite);
    await(manager.load());
    (void)manager.chooseStage(Stages::saleProduction);
    // The outcome of the add does not matter here. Whatever the lists hold in memory, save has to
    // refuse, and the key must stay absent and not become "[]".
    manager.stageName.text.set(QStringLiteral("Shop"));
    (void)manager.addDepartment();
    EXPECT_EQ(await(manager.save()), SettingsAccess::refusal);
    EXPECT_FALSE(stored(Preferences::saleStages).has_value());

    // Signed in while the clerk is still in scope; from here on the right of this user is the one
    // that is asked for.
    SignedInUser allowed(4, {{QStringLiteral("settings"), 4}});
    EXPECT_TRUE(SettingsAccess::canChangeCompanySettings());
}

// The user's road: open, choose "Production", name it, add, save; the drawer follows at once.
TEST_F(StageManagerTest, ByKeyboardADepartmentIsAddedSavedAndReachesTheDrawer)
{
    SignedInUser owner = SignedInUser::owner();
    // Registered before the dialog opens, so the drawer is already there when the save happens and
    // has to follow it without being built anew.
    auto drawer = rx::Registry::instance().put(std::make_shared<NavDrawerController>());
    store.settle();
    // Waiting for a known entry proves that the drawer has loaded. Without it, the absence of
    // "Shop floor" checked next could merely mean that the drawer was still empty.
    ASSERT_TRUE(eventually([&] { return titles(drawer->saleStageItems).contains(QStringLiteral("Batch Update")); }));
    ASSERT_FALSE(titles(drawer->saleStageItems).contains(QStringLiteral("Shop floor")));

    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    QDialog* dialog = openWithShopFloorAdded();
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("departments"));
    ASSERT_EQ(list->count(), 1);
    // The name is read through the accessible text role, the string a screen reader gets, so this
    // also checks that the row can be told by it.
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Shop floor"));
    saveScreenshot(*dialog, QStringLiteral("settings_departments"));

    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    // The manager closes by itself after a successful save, so its absence is the sign that the
    // stored lists can be read.
    ASSERT_TRUE(eventually([&] { return ScreenDriver::dialog(QStringLiteral("Department Manager")) == nullptr; }));
    EXPECT_EQ(stored(Preferences::saleStages), QStringLiteral(R"([{"stage":3,"name":"Shop floor"}])"));
    // The purchase list was never touched, yet it is written too, because one save covers both
    // lists.
    EXPECT_EQ(stored(Preferences::purchaseStages), QStringLiteral("[]"));
    EXPECT_EQ(AppBarController::shared()->toastMsg(), StageManagerController::stagesSaved);
    EXPECT_TRUE(eventually([&] { return titles(drawer->saleStageItems).contains(QStringLiteral("Shop floor")); }));
}

// The two lists are one save: when the second cannot be written, the first is not kept either.
TEST_F(StageManagerTest, BothListsAreStoredOrNeither)
{
    SignedInUser owner = SignedInUser::owner();
    StageManagerController manager;
    await(manager.load());
    // The trigger aborts only the insert of the sale list, so the purchase insert before it
    // succeeds. An ABORT in SQLite undoes the failing statement alone; the purchase row disappears
    // only if save wraps both writes in one transaction. Being TEMP, the trigger is not stored in
    // the database file.
    store.run([](sql::Connection& c) {
        c.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse_sale BEFORE INSERT ON preference_info "
                                       "WHEN NEW.key = 'saleStages' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    // A failure of the database comes out as an exception, unlike a refusal, which save returns as
    // text.
    EXPECT_ANY_THROW(await(manager.save()));
    EXPECT_EQ(stored(Preferences::purchaseStages), std::nullopt) << "the first list went with the second";
    EXPECT_EQ(stored(Preferences::saleStages), std::nullopt);
}

// On a full disk the save names the disk and the dialog keeps what was entered; once space is
// freed the same dialog saves, without a restart.
TEST_F(StageManagerTest, AFullDiskIsNamedAndTheSaveSucceedsOnceSpaceIsFreed)
{
    const QString appFolder = store.folder().appDataFolder();
    // The small filesystem is mounted over this folder, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(appFolder));
    // The open database is closed before the mount. Otherwise it would go on writing to the file
    // on the old disk and never meet the full one.
    InventoryAppDatabase::resetInstance();
    SmallFilesystem disk(2048, appFolder);
    if (!disk.available())
        GTEST_SKIP() << "no right to mount a filesystem here";
    SignedInUser owner = SignedInUser::owner();
    store.settle(); // the store is made on the small disk

    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    QDialog* dialog = openWithShopFloorAdded();
    ASSERT_NE(dialog, nullptr);

    // Filled only after the dialog is open and the department added, so the save is the step that
    // meets the full disk.
    disk.fill();
    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    const QString full = QStringLiteral("The disk that holds Tarn's data is full, so nothing was saved.\n"
                                        "Free some space on it and try again.");
    EXPECT_TRUE(eventually([&] { return AppBarController::shared()->toastMsg() == full; }))
        << AppBarController::shared()->toastMsg().value_or(QString()).toStdString();
    EXPECT_NE(ScreenDriver::dialog(QStringLiteral("Department Manager")), nullptr) << "what was entered stays";

    // Nothing is typed again after the space is freed: the second click saves what the dialog has
    // kept since the failed attempt.
    disk.release();
    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    ASSERT_TRUE(eventually([&] { return ScreenDriver::dialog(QStringLiteral("Department Manager")) == nullptr; }));
    EXPECT_EQ(stored(Preferences::saleStages).value_or(QString()).contains(QStringLiteral("Shop floor")), true);
    EXPECT_EQ(AppBarController::shared()->toastMsg(), StageManagerController::stagesSaved);
    InventoryAppDatabase::resetInstance(); // closed before its disk goes
}

TEST_F(StageManagerTest, CtrlArrowsReorderAndCloseDropsTheChange)
{
    SignedInUser owner = SignedInUser::owner();
    const QString three = QStringLiteral(R"([{"stage":3,"name":"A"},{"stage":4,"name":"B"},{"stage":5,"name":"C"}])");
    await(PreferenceDB::instance().putString(Preferences::saleStages, three));
    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    StageManagerView::open();
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Department Manager"));
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("departments"));
    list->setFocus();
    list->setCurrentRow(0);
    // Each Ctrl+Down moves the current row down by one and the selection goes with it: A, B, C
    // becomes B, A, C and then B, C, A, with the current row at 2.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("B"));
    EXPECT_EQ(list->item(2)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("A"));
    EXPECT_EQ(list->currentRow(), 2);
    // Delete removes the current row, which is now A, and leaves two rows in the dialog.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 2);
    // The moves and the removal exist only in the open dialog until a save, so Close drops them
    // and the stored text must equal the one put in at the start.
    ScreenDriver::button(dialog, QStringLiteral("Close"))->click();
    ASSERT_TRUE(eventually([&] { return ScreenDriver::dialog(QStringLiteral("Department Manager")) == nullptr; }));
    EXPECT_EQ(stored(Preferences::saleStages), three);
}

} // namespace
