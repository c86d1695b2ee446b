#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_filter.h"
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/record_service.h"

#include <gtest/gtest.h>

// Every value placed into a filter matches exactly the records holding it on a real server,
// whatever quotes and backslashes it carries, and never widens the filter.
TEST(SyncFilterOnTheServer, EveryValueMatchesExactlyItselfQuotesAndBackslashesIncluded)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    auto& clients = PocketBaseService::instance().pb().collection(QStringLiteral("client_info"));

    const QStringList values{
        QStringLiteral("a\"b"), // a quote
        QStringLiteral("a\\b"), // a backslash
        QStringLiteral("a\\"), // a trailing backslash
        QStringLiteral("a\\\"b"), // a backslash before a quote
        QStringLiteral("a\\\\"), // two trailing backslashes
        QStringLiteral("\\"), // a backslash alone
        QStringLiteral("\""), // a quote alone
        QStringLiteral("a\\\""), // ending in a backslash and a quote
        QStringLiteral("A\\"), // differs from a trailing-backslash value by case only
        QStringLiteral("a\\x"), // longer than one
        QStringLiteral("%_\\"), // the like operator's wildcards before a trailing backslash
        QStringLiteral("x\" || name != \""), // an attempt to widen the filter
        QStringLiteral("plain"),
    };
    for (int i = 0; i < values.size(); ++i) {
        const QJsonObject body{{QStringLiteral("name"), values[i]}, {QStringLiteral("user_id"), owner}};
        await(clients.create(body));
    }
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString filter = SyncFilter::equals(QStringLiteral("name"), value);
        QList<pb::RecordModel> found;
        ASSERT_NO_THROW(found = await(clients.getFullList(filter))) << filter.toStdString();
        ASSERT_EQ(found.size(), 1) << filter.toStdString();
        EXPECT_EQ(found.first().getStringValue(QStringLiteral("name")), value);
    }
    PocketBaseService::resetInstance();
}
