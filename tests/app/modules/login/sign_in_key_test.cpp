/*
 * Tries to sign in with a key that does not fit the store and with one of the wrong form, and
 * expects the key's own message each time. The store is first made with the right key, then closed
 * and recorded as a snapshot of the folder. Both cases compare against that one snapshot, so a
 * change made by the first would also show in the second.
 */
#include "app/modules/login/signed_out_window.h"
#include "app/connection/pocketbase_service.h"
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "app/modules/login/controllers/login_controller.h"
#include "fixtures/server_accounts.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/pocketbase_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using SignInWithABadKey = SignedOutWindow;

} // namespace

TEST_F(SignInWithABadKey, TheKeysOwnMessageIsShownAndNothingChangesOnDisk)
{
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    form(); // the restore has opened the store with the key that made it
    ASSERT_TRUE(QFile::exists(databaseFile()));
    const QString appFolder = folder.appDataFolder();
    // Closed first, so the folder is seen at rest and not with a write of the restore under way.
    InventoryAppDatabase::resetInstance();
    const auto before = folderContents(appFolder);

    struct Case {
        const char* key;
        QString message;
    };
    for (const Case& c :
         {Case{"Wrong1Key234", QStringLiteral("The database cannot be opened with this key")},
          Case{"short", QStringLiteral("The database key from TARN_DB_KEY must be 12 letters and digits")}}) {
        SCOPED_TRACE(c.key);
        // An instance still open would go on with the old key; dropping it makes the sign-in open
        // the store under the key set next.
        InventoryAppDatabase::resetInstance();
        qputenv("TARN_DB_KEY", c.key);
        signIn(QStringLiteral("worker1"), ServerAccounts::password);
        EXPECT_TRUE(waitForMessage(c.message)) << topMessage().toStdString();
        // The message can appear while the sign-in is still winding up, so the checks below wait
        // for its end.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !rx::Registry::instance().find<LoginController>()->isLoading(); }, 5000));
        EXPECT_EQ(nav::Navigator::instance().currentRoute(), AppRoutes::login);
        EXPECT_TRUE(PocketBaseService::instance().pb().authStore().token().isEmpty())
            << "nothing of the refused sign-in is kept";
        EXPECT_EQ(folderContents(appFolder), before);
        // Dismissed so that the next case starts with no message showing.
        window.topMessage()->dismiss();
    }
}
