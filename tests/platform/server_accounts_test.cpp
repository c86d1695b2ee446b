#include "app/connection/pocketbase_service.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/client_exception.h"

#include <gtest/gtest.h>

// A second sign-in as the same user renews the first one's token instead of asking the password
// again: it must still give the user as the server holds them now, and fail for a user the server
// no longer has.
TEST(ServerAccounts, ASignInAgainGivesTheUserAsTheServerHoldsThemNow)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString id = ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    ServerAccounts::signIn(server, QStringLiteral("worker1"));

    server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + id,
                 {{QStringLiteral("name"), QStringLiteral("Asha")},
                  {QStringLiteral("access"), QJsonObject{{QStringLiteral("inventory"), 1}}}});
    ServerAccounts::signIn(server, QStringLiteral("worker1"));
    const pb::AuthStore& auth = PocketBaseService::instance().pb().authStore();
    ASSERT_TRUE(auth.model().has_value());
    EXPECT_EQ(auth.model()->id, id);
    EXPECT_EQ(auth.model()->data.value(QStringLiteral("name")).toString(), QStringLiteral("Asha"));
    EXPECT_EQ(auth.model()->data.value(QStringLiteral("access")).toObject(),
              (QJsonObject{{QStringLiteral("inventory"), 1}}));
    EXPECT_TRUE(pb::AuthStore::isTokenValid(auth.token()));

    server.admin("DELETE", QStringLiteral("/api/collections/users/records/") + id);
    EXPECT_THROW(ServerAccounts::signIn(server, QStringLiteral("worker1")), pb::ClientException);
    PocketBaseService::resetInstance();
}
