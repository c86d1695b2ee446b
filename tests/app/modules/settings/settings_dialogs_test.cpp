#include "app/database/models/batch_specificationschema_db.h"
#include "app/modules/settings/views/batch_specs_manager.h"
#include "app/widgets/hk_dialog.h"
#include "app/modules/settings/views/category_manager.h"
#include "app/modules/settings/views/stage_manager_view.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

class SettingsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1366, 768);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        UserInput::settle();
    }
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
    QAbstractButton* add = buttonOf(QStringLiteral("Batch Specifications"), QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(add);
    UserInput::click(add);
    QDialog* editor = ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications"));
    ASSERT_TRUE(editor);
    UserInput::type(QStringLiteral("Lot"), editor->findChild<QLineEdit*>());
    UserInput::click(ScreenDriver::button(editor, QStringLiteral("Save")));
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

} // namespace
