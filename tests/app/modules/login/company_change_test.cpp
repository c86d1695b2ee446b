/*
 * Signs in a user of another company while the local store still holds a row that was never
 * uploaded, so that "Delete & Restart" has to ask a second question. The company token, the
 * waiting row and the counting restart hook are all in place before the first sign-in. The "No"
 * round runs first and must leave file and form usable, because the "Yes" round signs in again on
 * the same store.
 */
#include "app/database/inventory_app_database.h"
#include "app/database/schema/tables.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/modules/login/signed_out_window.h"
#include "fixtures/server_accounts.h"

#include <QFile>
#include <QPushButton>

using namespace ScreenDriver;

using CompanyChange = SignedOutWindow;

TEST_F(CompanyChange, DeleteAndRestartAsksFirstWhileRowsWaitForUpload)
{
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Other"));
    ServerAccounts::createUser(server, QStringLiteral("outsider"), company);
    // This token differs from the id of the company just created, which makes the sign-in count as
    // another account's.
    await(PreferenceDB::instance().putString(Preferences::companyToken, QStringLiteral("aaaaaaaaaaaaaaa")));
    // A product of the previous company that never reached the server.
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        c.insert(product_info{QStringLiteral("waiting00000001"), QStringLiteral("Frame"), QStringLiteral("F1"),
                              std::nullopt, true, 1, 1, 0, enumIndex(ActionTypes::create),
                              QDateTime(QDate(2024, 5, 2), QTime(10, 0)), std::nullopt, std::nullopt});
    }));
    const QString file = folder.appDataFolder() + QStringLiteral("/database.db");
    form();
    int restarts = 0;
    // The hook is swapped for a counter, so the test process is not restarted. It is set after
    // form(), when the controller can be found in the registry.
    rx::Registry::instance().find<LoginController>()->restart = [&restarts] { ++restarts; };

    // "No" keeps everything, and the form stays.
    signIn(QStringLiteral("outsider"), ServerAccounts::password);
    QDialog* changed = waitForDialog(QStringLiteral("Another account detected"));
    ASSERT_TRUE(changed);
    QTest::mouseClick(button(changed, QStringLiteral("Delete & Restart")), Qt::LeftButton);
    QDialog* question = waitForDialog(QStringLiteral("Data is not synced"));
    ASSERT_TRUE(question);
    QTest::mouseClick(button(question, QStringLiteral("No")), Qt::LeftButton);
    QTest::qWait(1500); // past the second a restart waits
    // A restart started by mistake would have been counted by now.
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(view() && view()->formShown());

    // "Yes" deletes and restarts as before.
    signIn(QStringLiteral("outsider"), ServerAccounts::password);
    changed = waitForDialog(QStringLiteral("Another account detected"));
    ASSERT_TRUE(changed);
    QTest::mouseClick(button(changed, QStringLiteral("Delete & Restart")), Qt::LeftButton);
    question = waitForDialog(QStringLiteral("Data is not synced"));
    ASSERT_TRUE(question);
    QTest::mouseClick(button(question, QStringLiteral("Yes")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return restarts == 1; }, 5000));
    EXPECT_FALSE(QFile::exists(file));
}
