/*
 * Checks that the user editor's access map survives a stored stage list it cannot parse. The
 * fixture shows a window and holds an encrypted store and a signed-in owner; the test writes
 * broken text under the sale stages preference, opens the editor for a user with four rights, and
 * compares what the editor would save with what the user had. The preference has to be written
 * before the editor opens.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/users/views/create_user_dialog.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class UserEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARN_SERVER_URL", "http://127.0.0.1:1");
        window.resize(1000, 800);
        window.show();
        // A fatal failure here makes the framework skip the test body, though TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }
    void TearDown() override
    {
        // Closes dialogs left open when a failed ASSERT leaves the test before its own close. The
        // list is a copy, so closing a dialog does not disturb the loop.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top))
                top->close();
        qunsetenv("TARN_SERVER_URL");
    }

    // The editor opened for a user with `access`.
    CreateUserDialog* openFor(const QMap<QString, int>& access)
    {
        auto* editor = new CreateUserDialog();
        await(editor->getDialog(UserInfo{QStringLiteral("u00000000000001"), QStringLiteral("Worker"),
                                         QStringLiteral("worker1"), QStringLiteral("98765"), access}));
        return editor;
    }

    // Members are destroyed in reverse order, so the signed-in user goes while the store still
    // exists.
    QWidget window;
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
};

} // namespace

// A department list that cannot be read leaves its stages out of the matrix; the module rows
// stay, and saving sends every right the user had that the matrix did not show.
TEST_F(UserEditorTest, RightsTheMatrixCannotShowAreKeptAsTheUserHadThem)
{
    const QMap<QString, int> had{{QStringLiteral("product"), 15},
                                 {QStringLiteral("inventory"), 2},
                                 {QStringLiteral("saleFG"), 4},
                                 {QStringLiteral("purchaseStock"), 6}};
    // Four ways to be unreadable: numbers instead of objects, an object instead of a list, a stage
    // number held as text, and JSON cut off midway.
    for (const char* unreadable : {"[3,4]", "{\"stage\":3}", "[{\"stage\":\"4\",\"name\":\"FG\"}]", "[{\"stage\":4"}) {
        SCOPED_TRACE(unreadable);
        await(PreferenceDB::instance().putString(Preferences::saleStages, QString::fromLatin1(unreadable)));
        CreateUserDialog* editor = openFor(had);
        ASSERT_NE(editor->dialog(), nullptr);
        EXPECT_EQ(editor->rows.size(), 8) << "every module row";
        EXPECT_NE(editor->dialog()->findChild<QLabel*>(QStringLiteral("stagesUnreadable")), nullptr);
        // Compared before any edit, so a right without a row must come through unchanged instead
        // of being dropped or sent as 0.
        EXPECT_EQ(editor->accessMap(), had);
        // Lowers product from 15 to 3; the other three entries must stay as they were.
        editor->rows[0].setBits(1 | 2); // product: create and read only
        QMap<QString, int> changed = had;
        changed[QStringLiteral("product")] = 1 | 2;
        EXPECT_EQ(editor->accessMap(), changed) << "a shown row sends what it shows";
        editor->dialog()->close();
    }
}
