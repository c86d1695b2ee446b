/*
 * Drives the settings dialogs with simulated clicks, typing and key presses over a main window,
 * then checks what reached the store, the toast or the widgets themselves. A test opens a manager,
 * finds its dialog by the window title and works on the controls inside it. Loading and saving
 * finish on later turns of the event loop, so results are polled with eventually instead of being
 * read right after a click. The fixture holds the store, a signed-in owner and the active window
 * that the tests share.
 */
#include "app/database/models/batch_specificationschema_db.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/batch_specs_manager.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/hk_dialog.h"
#include "app/modules/settings/views/category_manager.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/stage_manager_view.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Members are destroyed in reverse order: the window goes first, then the owner, and the store
// last, so neither of the other two outlives the data beneath it.
class SettingsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1366 lies well above the 600 limit at which the switches change, so a test that sets no
        // width of its own runs with the wide layout.
        window.resize(1366, 768);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override
    {
        // topLevelWidgets gives its list by value, so closing a dialog inside the loop does not
        // disturb the iteration. Settling comes after the closes and before the members are
        // destroyed, while the store and the user still exist.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        UserInput::settle();
    }
    // Gives null when the dialog never appears, so a caller has to assert on the pointer before it
    // clicks.
    static QAbstractButton* buttonOf(const QString& dialogTitle, const QString& text)
    {
        QDialog* shown = ScreenDriver::waitForDialog(dialogTitle);
        return shown ? ScreenDriver::button(shown, text) : nullptr;
    }
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    QWidget window;
};

TEST_F(SettingsDialogsTest, ASchemaAddedByClicksIsStored)
{
    BatchSpecsManager::open();
    // The same words name this button and the dialog it opens: the button is looked up inside the
    // manager, the editor by its window title.
    QAbstractButton* add = buttonOf(QStringLiteral("Batch Specifications"), QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(add);
    UserInput::click(add);
    QDialog* editor = ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(editor);
    UserInput::type(QStringLiteral("Lot"), editor->findChild<QLineEdit*>());
    UserInput::click(ScreenDriver::button(editor, QStringLiteral("Save")));
    // The store is read afresh at each poll. Asking for a size of exactly 1 also makes sure that
    // one click stored one schema and not two.
    EXPECT_TRUE(eventually([] {
        const auto schemas = await(BatchSpecificationschemaDB::instance().getDefualtBatchSpecificationSchema());
        return schemas.size() == 1 && schemas.first().name == QStringLiteral("Lot");
    })) << "the save of a dialog closed by a click reaches the store";
}

// Each manager, opened and closed by clicks, ends: it leaves the database's listeners as it
// found them.
TEST_F(SettingsDialogsTest, EveryManagerClosedByAClickLeavesNoListenerBehind)
{
    const struct {
        QString title;
        std::function<void()> open;
    } managers[] = {
        {QStringLiteral("Batch Specifications"), [] { BatchSpecsManager::open(); }},
        {QStringLiteral("Product Category"), [] { CategoryManager::open(); }},
        {QStringLiteral("Department Manager"), [] { StageManagerView::open(); }},
    };
    // Counted once, before the first manager opens. A listener left by one manager therefore fails
    // the later rounds too, and the first title reported is the one to look at.
    const qsizetype before = store.db().listeners().size();
    for (const auto& manager : managers) {
        manager.open();
        QAbstractButton* close = buttonOf(manager.title, QStringLiteral("Close"));
        ASSERT_TRUE(close) << manager.title.toStdString();
        UserInput::click(close);
        EXPECT_TRUE(eventually([&] { return store.db().listeners().size() == before; }))
            << manager.title.toStdString() << " is still listening";
    }
}

TEST_F(SettingsDialogsTest, ASchemaRenamedByClicksIsStored)
{
    // Puts one known schema in the store before the manager opens. Its id is used again at the end
    // to read the row back, which shows that the edit changed this row and did not add another.
    await(BatchSpecificationschemaDB::instance().upsertBatchSpecificationSchema(batch_specification_schema_info{
        QStringLiteral("schema000000001"), QStringLiteral("Lot"), QStringLiteral("[]"), 1,
        enumIndex(ActionTypes::none), enumIndex(ProductType::sales), true}));
    BatchSpecsManager::open();
    ASSERT_TRUE(ScreenDriver::waitForDialog(QStringLiteral("Batch Specifications")));
    auto* schemas = ScreenDriver::dialog(QStringLiteral("Batch Specifications"))->findChild<QListWidget*>();
    // The rows arrive after the dialog is shown, and item(0) is null until then, so the click has
    // to wait for the count.
    ASSERT_TRUE(eventually([&] { return schemas->count() == 1; }));
    // A list view takes its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates, so the centre of the row can be passed on unchanged.
    UserInput::click(schemas->viewport(), schemas->visualItemRect(schemas->item(0)).center());
    QDialog* editor = ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(editor);
    // The typed text joins what the editor already shows: "Lot" and " No" give "Lot No". An editor
    // that opened empty would store a different name and fail the check below.
    UserInput::type(QStringLiteral(" No"), editor->findChild<QLineEdit*>());
    UserInput::click(ScreenDriver::button(editor, QStringLiteral("Save")));
    EXPECT_TRUE(eventually([] {
        const auto stored = await(
            BatchSpecificationschemaDB::instance().getBatchSpecificationSchema(QStringLiteral("schema000000001")));
        return stored && stored->name == QStringLiteral("Lot No");
    }));
}

} // namespace

TEST_F(SettingsDialogsTest, AUserWithoutTheSettingsRightIsToldSoAtAnUnusedSchema)
{
    store.run([](sql::Connection& c) {
        c.insert(batch_specification_schema_info{QStringLiteral("colour000000001"), QStringLiteral("Colour"),
                                                 QStringLiteral("[]"), 1, 0, 1, true});
    });
    // Signed in over the fixture's owner with an empty list of rights, which is why the save at
    // the end has to be refused. Opening the manager and the editor still works for this user.
    SignedInUser clerk(4, {});
    BatchSpecsManager::open();
    QDialog* manager = ScreenDriver::waitForDialog(QStringLiteral("Batch Specifications"));
    ASSERT_TRUE(manager);
    auto* list = manager->findChild<QListWidget*>(QStringLiteral("schemas"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(eventually([list] { return list->count() == 1; }));
    // The Return key sent below acts on the current row of the list, so both the focus and the row
    // are set first.
    list->setFocus();
    list->setCurrentRow(0);
    // The chosen row's sync sign stays readable on the selection.
    const ThemedApp theme;
    // Selection colours can differ between an active and an inactive window, so the manager is
    // activated and its events are handled before the words are measured.
    QApplication::setActiveWindow(manager);
    QCoreApplication::processEvents();
    EXPECT_EQ(LayoutCheck::unreadableWords(manager), QStringList());
    UserInput::key(Qt::Key_Return, list);
    QDialog* editor = ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(editor);
    // The toast is shared by the whole process. Clearing it first means that the refusal found
    // below comes from this save.
    AppBarController::shared()->toastMsg.set(std::nullopt);
    UserInput::click(ScreenDriver::button(editor, QStringLiteral("Save")));
    EXPECT_TRUE(eventually([] { return AppBarController::shared()->toastMsg() == SettingsAccess::refusal; }))
        << AppBarController::shared()->toastMsg().value_or(QString()).toStdString();
}

// The switches' words are 15 pixels on a wide window; on one 600 wide or narrower the add
// dialog's "Sales" / "Purchase" take 12 and "Text" / "Options" 10, and its halves grow to 45
// high. What counts is the application's window, not the 500-wide manager it opens over.
TEST_F(SettingsDialogsTest, TheSwitchesWordsFollowTheWindowsWidth)
{
    const ThemedApp theme;
    struct Case {
        int width;
        int managerSize, productSize, typeSize, height;
    };
    // 600 is the limit itself, so the second case shows that it belongs to the narrow layout. The
    // manager's own switch keeps its 15 pixel words in both cases, while its height still grows
    // from 30 to 45.
    for (const Case& c : {Case{1366, 15, 15, 15, 30}, Case{600, 15, 12, 10, 45}}) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 700);
        // The dialogs of the round before may have taken the activation, so the window gets it
        // back before the next manager opens.
        QApplication::setActiveWindow(&window);
        UserInput::settle();
        BatchSpecsManager::open();
        QDialog* manager = ScreenDriver::waitForDialog(QStringLiteral("Batch Specifications"));
        ASSERT_TRUE(manager);
        const auto labelSizes = [](const SegmentToggle* toggle) {
            QList<int> sizes;
            for (int half = 0; half < 2; ++half)
                sizes << toggle->segment(half)->findChild<QLabel*>(QStringLiteral("segmentLabel"))->font().pixelSize();
            return sizes;
        };
        const auto* managerSwitch = manager->findChild<SegmentToggle*>();
        ASSERT_TRUE(managerSwitch);
        EXPECT_EQ(labelSizes(managerSwitch), (QList<int>{c.managerSize, c.managerSize}));
        EXPECT_EQ(managerSwitch->height(), c.height);
        UserInput::click(ScreenDriver::button(manager, QStringLiteral("Add Batch Specifications")));
        QDialog* editor = ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications"));
        ASSERT_TRUE(editor);
        // The order matters: the first switch is "Sales" / "Purchase" and the second "Text" /
        // "Options", and both the sizes and the click below go by index.
        const QList<SegmentToggle*> switches = editor->findChildren<SegmentToggle*>();
        ASSERT_EQ(switches.size(), 2);
        EXPECT_EQ(labelSizes(switches.at(0)), (QList<int>{c.productSize, c.productSize}));
        EXPECT_EQ(labelSizes(switches.at(1)), (QList<int>{c.typeSize, c.typeSize}));
        for (const SegmentToggle* toggle : switches)
            EXPECT_EQ(toggle->height(), c.height);
        // The chosen half alone is bold, and its words fit whole.
        UserInput::click(switches.at(1)->segment(1));
        // Bold words are wider, so the fit is measured after the click. Half 1 must now be bold
        // and half 0 plain, and neither label may be narrower than its size hint.
        for (int half = 0; half < 2; ++half) {
            const auto* words = switches.at(1)->segment(half)->findChild<QLabel*>(QStringLiteral("segmentLabel"));
            EXPECT_EQ(words->font().bold(), half == 1) << words->text().toStdString();
            EXPECT_GE(words->width(), words->sizeHint().width()) << words->text().toStdString();
        }
        // Both dialogs are closed and settled before the next round, because that round looks for
        // new dialogs under the same two titles.
        editor->close();
        manager->close();
        UserInput::settle();
    }
}
