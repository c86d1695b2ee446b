/*
 * Takes one company user from creation to removal and checks the rights on both sides: what
 * PermissionsManager answers on the device and what the server refuses. The steps build on each
 * other, the session passing from the owner to the user and back. The stored record is read
 * through the admin API, apart from the session being tested.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/connection/auth_manager.h"
#include "app/connection/user_access.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/client_exception.h"
#include "platform/pocketbase/record_service.h"

#include <gtest/gtest.h>

namespace {

// Keeps the list's order, so one comparison covers number, names and order.
QStringList usernames(const QList<UserInfo>& users)
{
    QStringList names;
    for (const UserInfo& user : users)
        names << user.username;
    return names;
}

} // namespace

// The owner manages the company's users; a user made with the read right on products signs in,
// is answered by those bits alone and cannot grant themselves more on the server.
TEST(CompanyUsersTest, TheOwnerMakesChangesAndRemovesAUserWhoseRightsHoldOnTheServer)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    auto& sync = SyncService::instance();

    // The number is a set of right bits: 2 allows reading products but not creating them, as the
    // checks after the sign-in show.
    const QMap<QString, int> readProducts{{QStringLiteral("product"), 2}};
    const pb::RecordModel created =
        await(sync.createUser(QStringLiteral("Ravi"), QStringLiteral("98"), QStringLiteral("ravi"),
                              ServerAccounts::password, ServerAccounts::password, readProducts));
    // None of these three values was passed to createUser, yet the record must carry the owner's
    // company, type 4 and the active mark.
    const QJsonObject record = created.toJson();
    EXPECT_EQ(record.value(QStringLiteral("company_id")).toString(), company);
    EXPECT_EQ(record.value(QStringLiteral("account_type")).toInt(), 4);
    EXPECT_TRUE(record.value(QStringLiteral("active")).toBool());

    EXPECT_THROW(await(sync.createUser(QStringLiteral("Other"), QStringLiteral("1"), QStringLiteral("ravi"),
                                       ServerAccounts::password, ServerAccounts::password, readProducts)),
                 pb::ClientException)
        << "a taken user name is refused";

    EXPECT_EQ(usernames(await(sync.getUsers())), QStringList{QStringLiteral("ravi")}) << "the owner is never listed";
    await(sync.updateUser(QStringLiteral("Ravi"), QStringLiteral("77"), QStringLiteral("ravi"), created.id,
                          readProducts));
    EXPECT_EQ(await(sync.getUsers()).value(0).contactNo, QStringLiteral("77"));

    // The user signs in on a device of their own.
    PocketBaseService::resetInstance();
    ASSERT_EQ(await(AuthManager().signIn(ServerAccounts::password, QStringLiteral("ravi"))), AuthStatus::login);
    EXPECT_TRUE(PermissionsManager::checkModuleAccess(AccessLevel::read, ModuleKey::product));
    EXPECT_FALSE(PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product));
    // The dashboard is not in the rights map at all, and a module without an entry is refused.
    EXPECT_FALSE(PermissionsManager::checkModuleAccess(AccessLevel::read, ModuleKey::dashboard));

    auto users = PocketBaseService::instance().pb().collection(QStringLiteral("users"));
    // 15 is 8 + 4 + 2 + 1, so it would add three bits to the 2 held. After the refusal the record
    // must still say 2.
    const QJsonObject raise{{QStringLiteral("access"), QJsonObject{{QStringLiteral("product"), 15}}}};
    EXPECT_THROW(await(users.update(created.id, raise)), pb::ClientException);
    // Users may not mark their own record deleted either.
    const QJsonObject own{{QStringLiteral("isdeleted"), true}};
    EXPECT_THROW(await(users.update(created.id, own)), pb::ClientException);
    const QJsonObject stored = server.admin("GET", QStringLiteral("/api/collections/users/records/") + created.id);
    EXPECT_EQ(stored.value(QStringLiteral("access")).toObject().value(QStringLiteral("product")).toInt(), 2);

    // The owner removes the user: the record stays, marked deleted, and is listed no more.
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    await(sync.deleteUser(await(sync.getUsers()).value(0)));
    EXPECT_TRUE(await(sync.getUsers()).isEmpty());
    EXPECT_TRUE(server.admin("GET", QStringLiteral("/api/collections/users/records/") + created.id)
                    .value(QStringLiteral("isdeleted"))
                    .toBool());
}
