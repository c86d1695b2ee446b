/*
 * Signs a user in through the auth store of PocketBaseService and asks PermissionsManager, whose
 * checks take no user, what that user may do. The verdict therefore follows whatever record the
 * shared store holds when a check runs. One test reads an access map bit by bit for a user who is
 * not the owner; the other covers the owner, nobody signed in, and a user without a map.
 */
#include "app/connection/user_access.h"
#include "fixtures/signed_in_user.h"

#include <QJsonArray>
#include <gtest/gtest.h>

TEST(PermissionsManager, TheBitsOfTheAccessMapDecide)
{
    // client holds 5, which is 4 + 1, so update and create pass while delete fails. The fraction
    // 2.5 grants nothing: cut down to 2 it would have let read pass, as it does for product.
    SignedInUser user(4,
                      {{QStringLiteral("product"), 2},
                       {QStringLiteral("inventory"), 0},
                       {QStringLiteral("client"), 5},
                       {QStringLiteral("dashboard"), QStringLiteral("2")},
                       {QStringLiteral("stockupdate"), 2.5},
                       {QStringLiteral("saleFG"), 11},
                       {QStringLiteral("purchaseStock"), 4}});
    struct Case {
        AccessLevel level;
        ModuleKey module;
        bool allowed;
    };
    for (const Case& c :
         {Case{AccessLevel::read, ModuleKey::product, true}, Case{AccessLevel::create, ModuleKey::product, false},
          Case{AccessLevel::read, ModuleKey::inventory, false}, Case{AccessLevel::create, ModuleKey::client, true},
          Case{AccessLevel::update, ModuleKey::client, true}, Case{AccessLevel::delete_, ModuleKey::client, false},
          Case{AccessLevel::read, ModuleKey::dashboard, false} /* text is no bit mask */,
          Case{AccessLevel::read, ModuleKey::stockupdate, false}, Case{AccessLevel::read, ModuleKey::settings, false}})
        EXPECT_EQ(PermissionsManager::checkModuleAccess(c.level, c.module), c.allowed)
            << enumText(c.level).toStdString() << " " << enumText(c.module).toStdString();

    EXPECT_TRUE(PermissionsManager::moduleHasAnyPermission(ModuleKey::inventory))
        << "an entry of 0 still shows its group";
    EXPECT_FALSE(PermissionsManager::moduleHasAnyPermission(ModuleKey::settings));
    EXPECT_FALSE(PermissionsManager::checkStageAccess(Stages::saleFG)) << "11 lacks the update bit";
    EXPECT_TRUE(PermissionsManager::checkStageAccess(Stages::purchaseStock));
    EXPECT_FALSE(PermissionsManager::checkStageAccess(Stages::saleLFG));
}

TEST(PermissionsManager, TheOwnerPassesEveryCheckAndNobodySignedInPassesNone)
{
    // None of these three values can grant a bit, so the passes below come from the owner role
    // alone.
    for (const auto& access :
         {QJsonValue(QJsonObject{}), QJsonValue(QStringLiteral("unreadable")), QJsonValue(QJsonArray{1})}) {
        PocketBaseService::instance().pb().authStore().save(SignedInUser::token(60), [&] {
            auto owner = SignedInUser::record(0, {});
            owner.data.insert(QStringLiteral("access"), access);
            return owner;
        }());
        EXPECT_TRUE(PermissionsManager::checkModuleAccess(AccessLevel::delete_, ModuleKey::purchaseBulkUpdate));
        EXPECT_TRUE(PermissionsManager::checkStageAccess(Stages::saleReturn));
        EXPECT_TRUE(PermissionsManager::moduleHasAnyPermission(ModuleKey::settings));
    }
    // The signed-in owner goes with the old instance; otherwise the three checks below would still
    // pass.
    PocketBaseService::resetInstance();
    EXPECT_FALSE(PermissionsManager::checkModuleAccess(AccessLevel::read, ModuleKey::dashboard));
    EXPECT_FALSE(PermissionsManager::checkStageAccess(Stages::saleFG));
    EXPECT_FALSE(PermissionsManager::moduleHasAnyPermission(ModuleKey::product));

    SignedInUser noMap(4, {});
    // Removing the key differs from storing an empty map: a record with no access entry at all
    // must also grant nothing.
    PocketBaseService::instance().pb().authStore().save(SignedInUser::token(60), [] {
        auto user = SignedInUser::record(4, {});
        user.data.remove(QStringLiteral("access"));
        return user;
    }());
    EXPECT_FALSE(PermissionsManager::moduleHasAnyPermission(ModuleKey::product));
}
